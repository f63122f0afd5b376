// The edit field from translated key messages: masks, maximum length, Backspace and Delete,
// Enter and the cursor keys, the key guard after the text was set, and the cursor's visibility.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/PropertyCollection.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/EditNode.h"
#include "engine/ui/UiHelpers.h"
#include "tests/ui/UiTemplates.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

// The scene is built in open and not in SetUp, so that each test can give the edit field its own
// properties.
class EditNodeTest : public ::testing::Test, public UiSceneFixture {
protected:
    // The properties are appended to those of the edit field "Name"; "Ok" is there for the field
    // to lose the focus to.
    void open(const std::string& properties = "") {
        loadTemplates(uiTemplates());
        ASSERT_NE(
            showScene(node(
                "SceneNode", "Main", "0;0;0", prop("vector3d", "Bounds", "1024;768;0"),
                node("EditNode", "Name", "100;100;0",
                     prop("string", "TemplateName", "Edit") + properties) +
                    node("ButtonNode", "Ok", "100;300;0", prop("string", "TemplateName", "Btn")))),
            nullptr);
        m_edit = find<EditNode>("Name");
        ASSERT_NE(m_edit, nullptr);
        ASSERT_NE(m_edit->getTextNode(), nullptr);
        // Id 67 is recorded: the field reports its edits with it.
        m_log = std::make_unique<EventLog>(std::set<int32_t>{67});
        scene()->addHandlerBefore(m_log.get());
        // The click gives the field the focus, so that the key messages go to it.
        click(150, 120);
        advance(200);  // past the key guard
    }
    void TearDown() override {
        if (m_log) scene()->removeHandlerBefore(m_log.get());
    }

    // Maps a lowercase letter to the matching uppercase key code ('a', 97, becomes 65) and passes
    // the character as typed; digits and other characters keep their code.
    void type(const char* text) {
        for (const char* c = text; *c != 0; ++c) {
            const char upper = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 32) : *c;
            key(static_cast<int32_t>(upper), static_cast<char16_t>(*c));
        }
    }
    // Each UTF-16 unit is narrowed to a char, which holds only for the ASCII text these tests
    // type.
    std::string text() const {
        std::string out;
        for (uint32_t i = 0; i < m_edit->getText().size(); ++i)
            out.push_back(static_cast<char>(m_edit->getText()[i]));
        return out;
    }

    EditNode* m_edit = nullptr;
    std::unique_ptr<EventLog> m_log;
};

TEST_F(EditNodeTest, TypedCharactersGoInAtTheCursorAndEachEditIsReported) {
    open();
    type("abc");
    EXPECT_EQ(text(), "abc");
    // The column is the index of the character left of the cursor: after "abc" it is 2, and at the
    // very start it is -1.
    EXPECT_EQ(m_edit->getCursorColumn(), 2);
    // Two Lefts put the cursor after "a" (column 0), so "X" goes in there.
    key(kVkLeft);
    key(kVkLeft);
    type("X");
    EXPECT_EQ(text(), "aXbc");
    // Backspace erases "X" on the left; Delete then erases "b" on the right.
    key(kVkBack);
    EXPECT_EQ(text(), "abc");
    key(kVkDelete);
    EXPECT_EQ(text(), "ac");
    key(kVkHome);
    EXPECT_EQ(m_edit->getCursorColumn(), -1);
    key(kVkBack);  // at the very start: nothing, no event
    key(kVkEnd);
    EXPECT_EQ(m_edit->getCursorColumn(), 1);
    m_log->events.clear();
    key(kVkDelete);  // at the very end: nothing erased, but reported
    EXPECT_EQ(text(), "ac");
    EXPECT_EQ(m_log->events.size(), 1u);
    // The shown text node always holds the field's text.
    EXPECT_EQ(m_edit->getTextNode()->getText(), m_edit->getText());
}

TEST_F(EditNodeTest, EnterBreaksTheLineAndTheCursorKeysCrossLines) {
    open();
    type("ab");
    key(kVkReturn);
    type("c");
    EXPECT_EQ(text(), "ab\nc");
    EXPECT_EQ(m_edit->getCursorLine(), 1);
    key(kVkUp);
    EXPECT_EQ(m_edit->getCursorLine(), 0);
    EXPECT_EQ(m_edit->getCursorColumn(), 0);
    key(kVkRight);
    key(kVkRight);  // past the end of the line: to the start of the next
    EXPECT_EQ(m_edit->getCursorLine(), 1);
    EXPECT_EQ(m_edit->getCursorColumn(), -1);
    key(kVkBack);  // joins the lines again
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(m_edit->getCursorLine(), 0);
    EXPECT_EQ(m_edit->getCursorColumn(), 1);
}

TEST_F(EditNodeTest, TheMaskAdmitsItsClassesAndLeavesOtherKeysToTheControl) {
    // With mask "0", digits are admitted and "a" is dropped; Return adds no line break either, so
    // the key goes to the control.
    open(prop("string", "InputMask", "0"));
    type("7a8");
    EXPECT_EQ(text(), "78");
    key(kVkReturn);
    EXPECT_EQ(text(), "78");
}

TEST_F(EditNodeTest, TheMaximumLengthSwallowsFurtherCharactersButNotErasing) {
    open(prop("int", "MaxTextLength", "3"));
    // "d", the fourth character, is swallowed by the limit of 3.
    type("abcd");
    EXPECT_EQ(text(), "abc");
    m_log->events.clear();
    type("e");
    key(kVkReturn);
    // Neither the swallowed "e" nor Return is reported.
    EXPECT_TRUE(m_log->events.empty());
    key(kVkBack);
    EXPECT_EQ(text(), "ab");
}

TEST_F(EditNodeTest, ZeroLengthAdmitsNothingAndAHugeLengthIsCut) {
    open(prop("int", "MaxTextLength", "0"));
    type("a");
    key(kVkReturn);
    EXPECT_EQ(text(), "");
    // A huge length is clamped to kMaxEditTextLength.
    m_edit->setMaxTextLength(2000000000);
    EXPECT_EQ(m_edit->getMaxTextLength(), kMaxEditTextLength);
}

TEST_F(EditNodeTest, KeysRightAfterTheTextWasSetAreIgnored) {
    open();
    // After setText the cursor sits at the start, so the key that is finally admitted gives "xgo".
    // Keys are ignored for 100 ticks and accepted from the 101st.
    m_edit->setText(stringw(u"go"));
    type("x");
    EXPECT_EQ(text(), "go");
    advance(100);
    type("x");
    EXPECT_EQ(text(), "go");
    advance(1);
    type("x");
    EXPECT_EQ(text(), "xgo");
}

TEST_F(EditNodeTest, TheCursorShowsOnlyWhileTheFieldHasTheFocus) {
    open();
    ASSERT_NE(m_edit->getCursorNode(), nullptr);
    EXPECT_TRUE(m_edit->isFocused());
    EXPECT_TRUE(m_edit->getCursorNode()->isVisible());
    // (150, 320) is on the "Ok" button at (100, 300).
    click(150, 320);  // the button takes the focus
    EXPECT_FALSE(m_edit->isFocused());
    EXPECT_FALSE(m_edit->getCursorNode()->isVisible());
}

TEST_F(EditNodeTest, SavingWritesOnlyWhatDiffersFromTheStart) {
    open();
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    // A freshly opened field saves neither its maximum length nor its empty text; only a changed
    // length is written.
    m_edit->saveProperties(saved.get());
    EXPECT_LT(saved->indexOf(string("MaxTextLength")), 0);
    EXPECT_LT(saved->indexOf(string("Text")), 0);
    m_edit->setMaxTextLength(64);
    m_edit->saveProperties(saved.get());
    EXPECT_EQ(saved->getInt(string("MaxTextLength")), 64);
}

}  // namespace
}  // namespace vyk::test
