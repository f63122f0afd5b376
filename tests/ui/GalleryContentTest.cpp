// The controls gallery of the built demo content, shown headless through the scene manager and
// worked as a player would: arrow keys between the controls, a slider step, typing into the
// name field, a click on a list row and on a tab button.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/ui/CheckBoxNode.h"
#include "engine/ui/EditNode.h"
#include "engine/ui/ListNode.h"
#include "engine/ui/SliderNode.h"
#include "engine/ui/TabSceneNode.h"
#include "engine/video/ContentProcessorsVideo.h"
#include "tests/ui/UiTestSupport.h"

namespace vyk::test {
namespace {

template <class T>
RefPtr<T> adoptAs(ContentObject* object) {
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

class GalleryContentTest : public ::testing::Test, public UiSceneFixture {
protected:
    void SetUp() override {
        // The recording driver makes textures from the images; the device's null driver does not.
        m_fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
        const std::string assets(VYK_ASSETS_DIR);
        ASSERT_NE(m_fileSystem->addArchive(
                      fromUtf8(assets.c_str(), static_cast<uint32_t>(assets.size())), nullptr),
                  nullptr);
        m_processors = RefPtr<CContentProcessorsManager>::adopt(new CContentProcessorsManager(
            &driver(), nullptr, m_fileSystem.get(), getNodeFactory()));
        ASSERT_TRUE(registerVideoContentProcessors(m_processors.get()));
        ASSERT_TRUE(registerSceneContentProcessors(m_processors.get()));
        m_content = RefPtr<CContentManager>::adopt(
            new CContentManager(&driver(), m_fileSystem.get(), m_processors.get()));
        auto templates = adoptAs<TemplateCollectionNode>(
            m_content->load(kContentTypeSceneNode, stringw(u"scenes/templates.vscn"), false));
        ASSERT_TRUE(templates);
        useTemplates(templates.get());
        auto gallery = adoptAs<SceneNode>(
            m_content->load(kContentTypeSceneNode, stringw(u"scenes/controls.vscn"), false));
        ASSERT_TRUE(gallery);
        ASSERT_NE(showLoadedScene(gallery.get()), nullptr);
    }

    RefPtr<CLinuxFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_content;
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

}  // namespace
}  // namespace vyk::test
