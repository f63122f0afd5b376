// Buttons, back buttons, check boxes and message boxes, driven through the scene manager by
// mouse messages of the fake window system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "engine/ui/CheckBoxNode.h"
#include "tests/ui/UiTemplates.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

// Wraps the children in a 1024 x 768 scene named "Main" at the origin; the message box tests
// depend on these bounds, since a 400 x 200 box is centred at ((1024 - 400) / 2, (768 - 200) / 2)
// = (312, 284).
std::string sceneXml(const std::string& children) {
    return node("SceneNode", "Main", "0;0;0", prop("vector3d", "Bounds", "1024;768;0"), children);
}

// Every button here uses the "Btn" template, and the extra properties go into the same property
// list after TemplateName.
std::string buttonAt(const char* type, const char* name, const char* position,
                     const std::string& extra = "") {
    return node(type, name, position, prop("string", "TemplateName", "Btn") + extra);
}

// The name of the state a node plays now, or "" without one.
std::string stateOf(const BaseNode* node) {
    // Finds the state by pointer identity: the first entry of the node's state table whose value
    // is the current state gives its key.
    const NodeState* current = node->getCurrentState();
    for (auto it = node->getStates().begin(); !it.atEnd(); ++it) {
        if (it.getValue() == current) return it.getKey().getString().c_str();
    }
    // Reached when no entry of the table is the current state.
    return "";
}

// Each test starts with the UI templates loaded, so a scene built with sceneXml can instantiate
// "Btn" and "Check".
class ButtonNodeTest : public ::testing::Test, public UiSceneFixture {
protected:
    void SetUp() override { loadTemplates(uiTemplates()); }

    // Assigning m_log destroys any earlier log, so a test that listens again must first unhook the
    // old one from the scene, as the message box loop does before its next round.
    EventLog& listen(std::set<int32_t> ids) {
        m_log = std::make_unique<EventLog>(std::move(ids));
        scene()->addHandlerBefore(m_log.get());
        return *m_log;
    }
    // The log is unhooked before the fixture's scene goes; m_log is null when the test never
    // listened.
    void TearDown() override {
        if (m_log) scene()->removeHandlerBefore(m_log.get());
    }

    std::unique_ptr<EventLog> m_log;
};

TEST_F(ButtonNodeTest, AClickPressesOnReleaseAndTheSceneHearsEvents64And66) {
    ASSERT_NE(showScene(sceneXml(
                  buttonAt("ButtonNode", "Ok", "100;100;0", prop("stringw", "Text", "Fine")))),
              nullptr);
    EventLog& log = listen({64, 66});
    auto* ok = find<ButtonNode>("Ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(ok->getTextNode(), nullptr);
    EXPECT_EQ(ok->getTextNode()->getText(), stringw(u"Fine"));

    // The move first hovers the button, so the press that follows lands on it.
    mouseMove(150, 120);
    mouseDown(150, 120);
    // The button is down but nothing is reported yet: both events wait for the release.
    EXPECT_TRUE(ok->isPressed());
    EXPECT_TRUE(log.events.empty());
    mouseUp(150, 120);
    // On the release both ids arrive, 64 before 66, each naming the button.
    EXPECT_EQ(log.events, (std::vector<HeardEvent>{{64, "Ok"}, {66, "Ok"}}));

    // Released elsewhere, the press is dropped.
    log.events.clear();
    // The press starts on the button but ends at (600, 600), outside it.
    mouseDown(150, 120);
    mouseUp(600, 600);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(ok->isPressed());
}

// The button held when the window loses the focus: the release goes to the window that took
// it. The button is let go, so with the focus back a press elsewhere that ends on it presses
// nothing, while a click on it presses it as ever.
TEST_F(ButtonNodeTest, AButtonHeldWhenTheFocusGoesIsLetGo) {
    ASSERT_NE(showScene(sceneXml(buttonAt("ButtonNode", "Ok", "100;100;0"))), nullptr);
    EventLog& log = listen({64, 66});
    auto* ok = find<ButtonNode>("Ok");
    ASSERT_NE(ok, nullptr);
    // Losing or regaining the focus takes both a window and an application activate message; the
    // device runs until the backend's queue is empty, and then the scene is drained.
    const auto focus = [&](bool active) {
        for (const PlatformMessageType type :
             {PlatformMessageType::WindowActivate, PlatformMessageType::ApplicationActivate})
            backend()->pushMessage(makeActivateMessage(type, active, false));
        while (backend()->getPendingMessageCount() > 0)
            device()->run();
        drain();
    };

    mouseMove(150, 120);
    mouseDown(150, 120);
    ASSERT_TRUE(ok->isPressed());
    focus(false);
    EXPECT_FALSE(ok->isPressed()) << "still held after the focus went";
    focus(true);
    // This press starts outside the button and is carried onto it before the release.
    mouseMove(600, 600);
    mouseDown(600, 600);
    mouseMove(150, 120);
    mouseUp(150, 120);
    EXPECT_TRUE(log.events.empty()) << "a press elsewhere ended on the button pressed it";

    advance(20);
    click(150, 120);
    EXPECT_EQ(log.events, (std::vector<HeardEvent>{{64, "Ok"}, {66, "Ok"}}));
}

// For one PressMode value, whether id 64 is expected on the mouse down and whether on the mouse
// up.
struct PressModeCase {
    int32_t mode;
    bool pressOnDown;
    bool pressOnUp;
};

class ButtonPressModeTest : public ButtonNodeTest,
                            public ::testing::WithParamInterface<PressModeCase> {};

TEST_P(ButtonPressModeTest, PressesWhereTheModeSays) {
    const PressModeCase& c = GetParam();
    ASSERT_NE(showScene(sceneXml(buttonAt("ButtonNode", "Ok", "100;100;0",
                                          prop("int", "PressMode", std::to_string(c.mode))))),
              nullptr);
    EventLog& log = listen({64});
    mouseMove(150, 120);
    mouseDown(150, 120);
    // The down alone must give exactly one event or none; the log is cleared so that the up is
    // counted on its own.
    EXPECT_EQ(log.events.size(), c.pressOnDown ? 1u : 0u);
    log.events.clear();
    advance(20);
    mouseUp(150, 120);
    EXPECT_EQ(log.events.size(), c.pressOnUp ? 1u : 0u);
}

// Modes 0 and 2 report on the release only, mode 1 on the press only, and mode 3 on both.
INSTANTIATE_TEST_SUITE_P(Modes, ButtonPressModeTest,
                         ::testing::Values(PressModeCase{0, false, true},
                                           PressModeCase{1, true, false},
                                           PressModeCase{2, false, true},
                                           PressModeCase{3, true, true}));

TEST_F(ButtonNodeTest, CaptionAndImageFollowTheTemplateAndSavingSkipsAnEmptyCaption) {
    ASSERT_NE(showScene(sceneXml(buttonAt("ButtonNode", "Ok", "100;100;0"))), nullptr);
    auto* ok = find<ButtonNode>("Ok");
    ASSERT_NE(ok, nullptr);
    // With the parts bound, setText shows at once on the text node.
    ok->setText(stringw(u"Later"));
    EXPECT_EQ(ok->getTextNode()->getText(), stringw(u"Later"));
    // Instantiating again binds fresh parts and shows the stored caption on them.
    TextNode* before = ok->getTextNode();
    // Setting the same template name again instantiates it afresh; the stored caption is put on
    // the new text part.
    ok->setTemplateName(NameId("Btn"));
    ASSERT_NE(ok->getTextNode(), nullptr);
    EXPECT_EQ(ok->getTextNode()->getText(), stringw(u"Later"));
    (void)before;

    // A template without the parts: nothing bound, nothing shown, the caption kept.
    ok->setTemplateName(NameId("Check"));
    // The "Check" template has neither a text part nor an image part, so both getters give null.
    EXPECT_EQ(ok->getTextNode(), nullptr);
    EXPECT_EQ(ok->getImageNode(), nullptr);
    EXPECT_EQ(ok->getText(), stringw(u"Later"));

    // One collection takes both saves, so the second save overwrites the "Text" entry or adds it.
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    ok->setText(stringw());
    ok->saveProperties(saved.get());
    // An empty caption is left out of the save: indexOf is negative.
    EXPECT_LT(saved->indexOf(string("Text")), 0);
    ok->setText(stringw(u" "));
    ok->saveProperties(saved.get());
    // A single space counts as a caption and is written as it is.
    EXPECT_EQ(saved->getStringW(string("Text")), stringw(u" "));
}

TEST_F(ButtonNodeTest, ABackButtonClosesThePopUpAndTheSceneStillHearsThePress) {
    SceneNode* main = showScene(sceneXml(""));
    ASSERT_NE(main, nullptr);
    RefPtr<BaseNode> popUpNode =
        loadNode(node("SceneNode", "PopUp", "0;0;0", prop("vector3d", "Bounds", "1024;768;0"),
                      buttonAt("BackButtonNode", "Back", "10;10;0")));
    // kindCast gives null if the loaded root is not a SceneNode, and the assert stops the test
    // then.
    auto* popUp = kindCast<SceneNode>(popUpNode.get());
    ASSERT_NE(popUp, nullptr);
    // The log hangs on the pop-up, not on "Main": this is where the back button's 66 is heard.
    EventLog log({66});
    popUp->addHandlerBefore(&log);
    ASSERT_TRUE(manager()->openSceneOver(main, popUp));
    // The pop-up is opened over "Main"; the assert below checks that it is current after these two
    // ticks.
    advance(20);
    advance(20);
    ASSERT_EQ(manager()->getCurrentScene(), popUp);

    // (50, 30) is 40 right of and 20 below the back button's origin at (10, 10).
    click(50, 30);
    advance(20);
    advance(20);
    EXPECT_EQ(log.events, (std::vector<HeardEvent>{{66, "Back"}}));
    // Closing the pop-up makes "Main" current again.
    EXPECT_EQ(manager()->getCurrentScene(), main);
    // The log lives on the stack, so it is unhooked before it goes out of scope.
    popUp->removeHandlerBefore(&log);
}

TEST_F(ButtonNodeTest, CheckBoxFlipsOnEveryPressAndShowsItsCheckStates) {
    ASSERT_NE(showScene(sceneXml(node("CheckBoxNode", "Music", "100;300;0",
                                      prop("string", "TemplateName", "Check")))),
              nullptr);
    EventLog& log = listen({67});
    auto* box = find<CheckBoxNode>("Music");
    ASSERT_NE(box, nullptr);
    // "Face" is the template part whose states show the check box's look.
    const BaseNode* face = box->getTemplateRoot()->findChild(NameId("Face"), 1);
    ASSERT_NE(face, nullptr);
    // Shown, the scene hands its only control the focus.
    EXPECT_EQ(stateOf(face), "Focus");

    // Hovering takes the focus.
    mouseMove(110, 310);
    EXPECT_TRUE(box->isFocused());
    EXPECT_EQ(stateOf(face), "FocusHover");

    mouseDown(110, 310);
    mouseUp(110, 310);
    // A full press on the box flips it to checked.
    EXPECT_TRUE(box->isChecked());
    // "FocusCheckHover" falls back to "NormalCheckHover".
    EXPECT_EQ(stateOf(face), "NormalCheckHover");
    advance(20);
    mouseDown(110, 310);
    mouseUp(110, 310);
    EXPECT_FALSE(box->isChecked());
    // Id 67 comes once per press, when checking as well as when unchecking.
    EXPECT_EQ(log.events, (std::vector<HeardEvent>{{67, "Music"}, {67, "Music"}}));

    // Moving away ends the hover, so the checked state plays without "Hover".
    mouseMove(600, 600);
    box->setChecked(true);
    EXPECT_EQ(stateOf(face), "FocusCheck");
    // Disabling keeps the focus state shown, because no "FocusCheckDisable" state exists.
    box->setEnabled(false);
    // "FocusCheckDisable" falls back to "FocusCheck".
    EXPECT_EQ(stateOf(face), "FocusCheck");
}

TEST_F(ButtonNodeTest, CheckBoxReadsOnlyABoolAsChecked) {
    // A bare check box, not in any scene, with an empty key; focus on hover is on by default.
    auto box = RefPtr<CheckBoxNode>::adopt(new CheckBoxNode(NameKey(), nullptr, nullptr));
    EXPECT_TRUE(box->isFocusOnHover());
    auto values = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    values->setBool(string("IsChecked"), true);
    box->loadProperties(values.get());
    EXPECT_TRUE(box->isChecked());
    // Loading an int under "IsChecked" leaves the box unchecked, even though it was checked
    // before, so the load resets the value instead of keeping it.
    values->setInt(string("IsChecked"), 1);
    box->loadProperties(values.get());
    EXPECT_FALSE(box->isChecked());
}

TEST_F(ButtonNodeTest, MessageBoxReturnsTheIndexOfThePressedButtonToTheSceneBelow) {
    // Each round shows a new "Main" and its own box and presses a different button: 0, 1 or 2.
    for (int32_t pressed = 0; pressed < 3; ++pressed) {
        SCOPED_TRACE(pressed);
        SceneNode* main = showScene(sceneXml(""));
        ASSERT_NE(main, nullptr);
        EventLog& log = listen({47});
        // Two captions but three buttons from the "Box" template: the third button's caption stays
        // empty.
        array<stringw> captions;
        captions.push_back(stringw(u"Yes"));
        captions.push_back(stringw(u"No"));
        MessageBoxNode* box =
            main->showMessageBox(NameId("Box"), captions, stringw(u"Title"), stringw(u"Body"));
        ASSERT_NE(box, nullptr);
        // The extra reference keeps the box alive after it closes, so getResult can still be read
        // at the end.
        const RefPtr<MessageBoxNode> held = RefPtr<MessageBoxNode>::share(box);
        ASSERT_NE(box->getTitleNode(), nullptr);
        EXPECT_EQ(box->getTitleNode()->getText(), stringw(u"Title"));
        EXPECT_EQ(box->getBodyNode()->getText(), stringw(u"Body"));
        ASSERT_EQ(box->getButtonNodes().size(), 3u);
        // The casts rely on each button of the "Box" template being a ButtonNode.
        auto* third = static_cast<ButtonNode*>(box->getButtonNodes()[2]);
        EXPECT_EQ(static_cast<ButtonNode*>(box->getButtonNodes()[1])->getText(), stringw(u"No"));
        EXPECT_TRUE(third->getText().empty());
        // The box is current only after these two ticks; the click that follows relies on that.
        advance(20);
        advance(20);
        // The box sits centred: (312, 284) to (712, 484); its buttons on its row at y 150.
        const vector3d at = box->getPosition();
        EXPECT_EQ(at, vector3d(312.0f, 284.0f, 0.0f));
        // A button not named "Button" does not close the box.
        click(312 + 340, 284 + 160);
        advance(20);
        EXPECT_EQ(manager()->getCurrentScene(), box);

        EXPECT_TRUE(log.events.empty());
        // Buttons are 110 apart and each click lands 10 inside one, on a row 160 below the box's
        // top: x is 322, 432 or 542 for buttons 0, 1 and 2, and y is 444.
        click(312 + 110 * pressed + 10, 284 + 160);
        advance(20);
        advance(20);
        EXPECT_EQ(box->getResult(), pressed);
        // Id 47 comes with an empty name and the pressed index as its value.
        EXPECT_EQ(log.events, (std::vector<HeardEvent>{{47, "", pressed}}));
        EXPECT_EQ(manager()->getCurrentScene(), main);
        // The log is unhooked and freed before the next round calls listen again.
        scene()->removeHandlerBefore(m_log.get());
        m_log.reset();
    }
}

TEST_F(ButtonNodeTest, MessageBoxWithNoCaptionsClearsEveryButton) {
    SceneNode* main = showScene(sceneXml(""));
    array<stringw> captions;
    captions.push_back(stringw(u"A"));
    MessageBoxNode* box =
        main->showMessageBox(NameId("Box"), captions, stringw(u"T"), stringw(u"B"));
    ASSERT_NE(box, nullptr);
    // An empty caption list clears the caption of every button, not only the first.
    box->setButtonTexts(array<stringw>());
    for (ControlNode* button : box->getButtonNodes())
        EXPECT_TRUE(static_cast<ButtonNode*>(button)->getText().empty());
    // A template name that names no template gives null and no box.
    EXPECT_EQ(main->showMessageBox(NameId("Missing"), captions, stringw(), stringw()), nullptr);
}

}  // namespace
}  // namespace vyk::test
