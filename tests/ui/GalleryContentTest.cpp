// The controls gallery of the built demo content, shown headless through the scene manager and
// worked as a player would: arrow keys between the controls, a slider step, typing into the
// name field, a click on a list row and on a tab button.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/VirtualKeys.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "engine/ui/CheckBoxNode.h"
#include "engine/ui/EditNode.h"
#include "engine/ui/ListNode.h"
#include "engine/ui/SliderNode.h"
#include "engine/ui/TabSceneNode.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

class GalleryContentTest : public ::testing::Test, public UiSceneFixture {
protected:
    void SetUp() override {
        // The recording driver makes textures from the images; the device's null driver does not.
        m_built = std::make_unique<BuiltContent>(&driver(), VYK_ASSETS_DIR);
        ASSERT_TRUE(m_built->ready);
        auto templates = m_built->loadScene<TemplateCollectionNode>(u"scenes/templates.vscn");
        ASSERT_TRUE(templates);
        useTemplates(templates.get());
        auto gallery = m_built->loadScene<SceneNode>(u"scenes/controls.vscn");
        ASSERT_TRUE(gallery);
        ASSERT_NE(showLoadedScene(gallery.get()), nullptr);
    }

    std::unique_ptr<BuiltContent> m_built;
};

TEST_F(GalleryContentTest, ArrowKeysWalkTheControlsAndEachOneWorks) {
    auto* button = find<ControlNode>("PlainButton");
    auto* music = find<CheckBoxNode>("MusicCheck");
    auto* volume = find<SliderNode>("Volume");
    auto* name = find<EditNode>("PlayerName");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(button->isFocused());

    key(kVkDown);
    EXPECT_TRUE(music->isFocused());
    key(kVkDown);
    key(kVkDown);
    ASSERT_TRUE(volume->isFocused());
    EXPECT_FLOAT_EQ(volume->getValue(), 70.0f);
    key(kVkRight);
    EXPECT_FLOAT_EQ(volume->getValue(), 80.0f);
    key(kVkDown);
    ASSERT_TRUE(name->isFocused());
    advance(200);
    key(kVkEnd);
    key('A', u'a');
    key('7', u'7');
    key(189, u'-');  // not admitted by the mask "AS0"
    EXPECT_EQ(name->getText(), stringw(u"Miraa7"));
}

TEST_F(GalleryContentTest, TheMouseWorksTheListTheCheckBoxesAndTheTabs) {
    auto* styles = find<ListNode>("Styles");
    auto* rooms = find<TabSceneNode>("Rooms");
    auto* music = find<CheckBoxNode>("MusicCheck");
    ASSERT_NE(styles, nullptr);
    ASSERT_NE(rooms, nullptr);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(styles->getElementCount(), 6);
    EXPECT_EQ(rooms->getPendingCount(), 0);

    click(650, 116 + 34 * 2 + 17);  // the third row: "Salsa"
    EXPECT_EQ(styles->getSelectedIndex(), 2);
    click(860, 308);  // the down arrow scrolls one row
    advance(200);
    EXPECT_EQ(styles->getTopItem(), 1);

    click(120, 170);
    EXPECT_TRUE(music->isChecked());

    EXPECT_EQ(rooms->getActiveTabIndex(), 0);
    // Buttons report their press once their "Press" state has played on the scene's clock.
    click(560 + 250, 352 + 24);  // "Gym"
    advance(200);
    EXPECT_EQ(rooms->getActiveTabIndex(), 1);
    EXPECT_EQ(rooms->getPendingCount(), 2);
    advance(400);
    EXPECT_EQ(rooms->getPendingCount(), 0);
    EXPECT_FALSE(rooms->getTab(0)->isVisible());
}

// The name field holds 32 characters, far more than its width shows: typed through the
// keyboard's way in, the text scrolls so that the cursor stays inside the field, and the glyphs
// are drawn clipped to the field.
TEST_F(GalleryContentTest, ALongNameScrollsAndTheCursorStaysInsideTheField) {
    auto* name = find<EditNode>("PlayerName");
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->getMaxTextLength(), 32);
    ASSERT_NE(name->getCursorNode(), nullptr);
    const BaseNode* frame = name->getTemplateRoot()->findChild(NameId("Frame"), 1);
    ASSERT_NE(frame, nullptr);
    // The field's frame on the screen: (40, 432) to (340, 476).
    const float left = frame->getAbsoluteTransform()[12];
    const float right = left + frame->getBounds().x;
    ASSERT_FLOAT_EQ(left, 40.0f);

    const auto cursorInside = [&] {
        renderFrame();
        const float x = name->getCursorNode()->getAbsoluteTransform()[12];
        return x >= left + 4.0f && x + 4.0f <= right - 4.0f;
    };
    click(60, 454);
    ASSERT_TRUE(name->isFocused());
    advance(200);
    key(kVkEnd);
    for (int32_t i = 0; i < 40; ++i) {
        key('W', u'W');
        EXPECT_TRUE(cursorInside()) << "after " << i + 1 << " letters";
    }
    EXPECT_EQ(name->getText().size(), 32u);
    EXPECT_GT(name->getScrollX(), 0.0f);

    // The text is drawn scissored to the field's frame.
    renderFrame();
    int32_t clipped = 0;
    for (const RecordedDraw& draw : driver().getDraws()) {
        if (!draw.scissorEnabled) continue;
        EXPECT_GE(draw.scissorRect.x1, static_cast<int32_t>(left));
        EXPECT_LE(draw.scissorRect.x2, static_cast<int32_t>(right));
        ++clipped;
    }
    EXPECT_GT(clipped, 0);

    key(kVkHome);
    EXPECT_TRUE(cursorInside());
    EXPECT_EQ(name->getScrollX(), 0.0f);
    key(kVkEnd);
    EXPECT_TRUE(cursorInside());
    EXPECT_GT(name->getScrollX(), 0.0f);
    // Erased back to a short name, the whole text shows again.
    for (int32_t i = 0; i < 28; ++i)
        key(kVkBack);
    EXPECT_TRUE(name->getText().equalsChars(u"Mira"));
    EXPECT_EQ(name->getScrollX(), 0.0f);
    EXPECT_TRUE(cursorInside());
}

// The gallery's message box (what sceneview's F2 opens), answered by a click that takes the
// device's way in. Its buttons play an animated "Press" on the box's own clock; the box must end
// with the clicked button's index and hand the mouse and the keys back to the gallery.
TEST_F(GalleryContentTest, AClickOnAMessageBoxButtonClosesItAndTheGalleryWorksAgain) {
    auto* music = find<CheckBoxNode>("MusicCheck");
    ASSERT_NE(music, nullptr);
    for (int32_t answer = 0; answer < 2; ++answer) {
        SCOPED_TRACE(answer);
        EventLog log({47});
        scene()->addHandlerBefore(&log);
        array<stringw> captions;
        captions.push_back(stringw(u"OK"));
        captions.push_back(stringw(u"Cancel"));
        MessageBoxNode* shown = scene()->showMessageBox(NameId("MessageBox"), captions,
                                                        stringw(u"Title"), stringw(u"Body"));
        ASSERT_NE(shown, nullptr);
        const RefPtr<MessageBoxNode> box = RefPtr<MessageBoxNode>::share(shown);
        advance(20);
        advance(20);
        ASSERT_EQ(box->getButtonNodes().size(), 2u);
        // The box is 480 x 240, centred: its buttons' middles sit at (416, 458) and (608, 458).
        EXPECT_EQ(box->getPosition(), vector3d(272.0f, 264.0f, 0.0f));

        // While the box is up, the gallery below hears nothing.
        const bool checked = music->isChecked();
        click(120, 170);
        EXPECT_EQ(music->isChecked(), checked);

        click(416 + 192 * answer, 458);
        for (int32_t i = 0; i < 20; ++i)
            advance(20);
        for (ControlNode* button : box->getButtonNodes())
            EXPECT_FALSE(button->isPressed() || button->isPressPending());
        EXPECT_EQ(box->getResult(), answer);
        EXPECT_EQ(log.events, (std::vector<HeardEvent>{{47, "", answer}}));
        EXPECT_EQ(manager()->getCurrentScene(), scene());
        EXPECT_EQ(box->getParent(), nullptr);
        scene()->removeHandlerBefore(&log);

        // The gallery takes the mouse and the keys again.
        click(120, 170);
        EXPECT_NE(music->isChecked(), checked);
        auto* button = find<ControlNode>("PlainButton");
        button->setFocused(true);
        key(kVkDown);
        EXPECT_TRUE(music->isFocused());
    }
}

}  // namespace
}  // namespace vyk::test
