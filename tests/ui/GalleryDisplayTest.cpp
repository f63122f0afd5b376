// The controls gallery of the demo content drawn by the OpenGL driver in a real window (Mesa's
// software renderer under a private Xvfb server): the screenshot shows the controls' art, and a
// click on a check box shows its tick in the next frame. The screenshot is also written to the
// build folder as "controls_opengl.png".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Array.h"
#include "engine/core/InputEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/CheckBoxNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"

namespace vyk {
namespace {

const color kClearColor(0xFF203040u);

stringw wide(const std::string& utf8) {
    return fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

template <class T>
RefPtr<T> adoptAs(ContentObject* object) {
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

uint32_t channel(color c, int shift) {
    return (c.getArgb() >> shift) & 0xFFu;
}

// The gold of the knob, the ticks and the progress fill: strong red, some green, little blue.
bool isGold(color c) {
    return channel(c, 16) > 200 && channel(c, 8) > 120 && channel(c, 0) < 110;
}

// The slate of panels and grooves: blue above red.
bool isSlate(color c) {
    return channel(c, 0) > channel(c, 16) && channel(c, 16) < 120;
}

// Whether any pixel of the square around (x, y) passes the test.
template <class Test>
bool anyAround(const CImage* image, uint32_t x, uint32_t y, uint32_t radius, Test test) {
    for (uint32_t py = y - radius; py <= y + radius; ++py) {
        for (uint32_t px = x - radius; px <= x + radius; ++px) {
            if (test(image->getPixel(px, py))) return true;
        }
    }
    return false;
}

// The focus ring's gold (gold_light): red high, green well up, blue clearly below.
bool isRingGold(color c) {
    return channel(c, 16) > 215 && channel(c, 8) > 160 && channel(c, 0) < 160 &&
           channel(c, 16) > channel(c, 0) + 70;
}

// A disabled button's flat grey: the channels close together.
bool isGrey(color c) {
    const uint32_t r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
    return std::max({r, g, b}) - std::min({r, g, b}) < 25 && r > 60;
}

// The resting button's slate: clearly blue.
bool isBlueSlate(color c) {
    return channel(c, 0) > channel(c, 16) + 30;
}

class GalleryDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registerUiNodeClasses(getNodeFactory()));
        m_device = test::createOpenGLTestDevice();
        ASSERT_TRUE(m_device);
        m_driver = m_device->getVideoDriver();
        ASSERT_TRUE(registerSceneContentProcessors(m_device->getContentProcessorsManager()));
        ASSERT_NE(m_device->getFileSystem()->addArchive(wide(VYK_ASSETS_DIR), nullptr), nullptr);
        m_content = RefPtr<CContentManager>::adopt(m_device->createContentManager());
    }

    void TearDown() override {
        m_content.release();
        m_device.release();
    }

    RefPtr<CImage> drawFrame(SceneManager* layer) {
        if (!m_driver->beginScene(true, true, kClearColor)) return RefPtr<CImage>();
        layer->render(m_driver);
        if (!m_driver->endScene()) return RefPtr<CImage>();
        return RefPtr<CImage>::adopt(m_driver->createScreenShot());
    }

    RefPtr<CVYKDevice> m_device;
    IVideoDriver* m_driver = nullptr;
    RefPtr<CContentManager> m_content;
};

TEST_F(GalleryDisplayTest, TheGalleryShowsItsControlsAndAClickTicksTheCheckBox) {
    RefPtr<CImage> before;
    RefPtr<CImage> after;
    RefPtr<CImage> boxShot;
    bool checked = false;
    {
        auto templates = adoptAs<TemplateCollectionNode>(
            m_content->load(kContentTypeSceneNode, stringw(u"scenes/templates.vscn"), false));
        ASSERT_TRUE(templates);
        auto scene = adoptAs<SceneNode>(
            m_content->load(kContentTypeSceneNode, stringw(u"scenes/controls.vscn"), false));
        ASSERT_TRUE(scene);
        auto layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setTemplateCollection(templates.get());
        ASSERT_TRUE(layer->showScene(scene.get()));
        layer->OnUpdate(0);
        before = drawFrame(layer.get());

        // "Music" is the check box at (40, 150); a click on its caption ticks it.
        for (CEvent* event : {static_cast<CEvent*>(new CEventMouseMove(120, 170)),
                              static_cast<CEvent*>(new CEventMouseLeftDown(120, 170)),
                              static_cast<CEvent*>(new CEventMouseLeftUp(120, 170))}) {
            const auto held = RefPtr<CEvent>::adopt(event);
            layer->dispatch(kDispatchOwnThenChildren, held.get());
            layer->OnUpdate(0);
        }
        auto* music = kindCast<CheckBoxNode>(scene->findChild(NameId("MusicCheck"), 1));
        ASSERT_NE(music, nullptr);
        checked = music->isChecked();
        after = drawFrame(layer.get());

        array<stringw> captions;
        captions.push_back(stringw(u"OK"));
        captions.push_back(stringw(u"Cancel"));
        ASSERT_NE(scene->showMessageBox(NameId("MessageBox"), captions, stringw(u"Message box"),
                                        stringw(u"Two buttons below.")),
                  nullptr);
        layer->OnUpdate(0);
        boxShot = drawFrame(layer.get());
        layer->showScene(nullptr);
        layer->OnUpdate(0);
    }
    ASSERT_TRUE(before);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->m_width, 1024u);
    ASSERT_EQ(after->m_height, 768u);
    const std::string shotPath = std::string(VYK_BUILD_DIR) + "/controls_opengl.png";
    test::writePng(after.get(), shotPath);

    // The clear colour in a corner no control covers.
    EXPECT_EQ(after->getPixel(4, 4).getArgb() & 0xFFFFFFu, kClearColor.getArgb() & 0xFFFFFFu);
    // The progress bar: gold fill up to 60 %, slate groove beyond.
    EXPECT_TRUE(isGold(after->getPixel(100, 376)));
    EXPECT_TRUE(isSlate(after->getPixel(300, 376)));
    // The volume knob at 70 % of the groove, gold.
    EXPECT_TRUE(anyAround(after.get(), 225, 300, 4, isGold));
    // "Sound effects" starts ticked; "Music" is ticked by the click only.
    EXPECT_TRUE(anyAround(before.get(), 58, 222, 3, isGold));
    EXPECT_FALSE(anyAround(before.get(), 58, 176, 3, isGold));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(anyAround(after.get(), 58, 176, 3, isGold));
    // Nine-grid frames keep their rim: the tall frame's light edge and slate middle.
    EXPECT_TRUE(isSlate(after->getPixel(400, 612)));

    // The message box: a 480 x 240 panel centred over the scene, covering the list's corner.
    ASSERT_TRUE(boxShot);
    const std::string boxPath = std::string(VYK_BUILD_DIR) + "/controls_message_box_opengl.png";
    test::writePng(boxShot.get(), boxPath);
    EXPECT_TRUE(isSlate(boxShot->getPixel(300, 400)));
    EXPECT_NE(boxShot->getPixel(300, 400).getArgb(), after->getPixel(300, 400).getArgb());
}

// Normal, hover, focus, focus with hover and disabled each look different: the focus is a gold
// ring around a button that keeps its colour, hover lightens without a second ring, and a
// disabled button is flat grey without a ring.
TEST_F(GalleryDisplayTest, FocusIsAGoldRingAndDisabledIsGrey) {
    RefPtr<CImage> focused;
    RefPtr<CImage> hovered;
    {
        auto templates = adoptAs<TemplateCollectionNode>(
            m_content->load(kContentTypeSceneNode, stringw(u"scenes/templates.vscn"), false));
        ASSERT_TRUE(templates);
        auto scene = adoptAs<SceneNode>(
            m_content->load(kContentTypeSceneNode, stringw(u"scenes/controls.vscn"), false));
        ASSERT_TRUE(scene);
        auto layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setTemplateCollection(templates.get());
        ASSERT_TRUE(layer->showScene(scene.get()));
        layer->OnUpdate(0);
        // "Button" (40, 84) holds the focus as the gallery opens; "Back" (220, 84) is disabled.
        auto* plain = kindCast<ControlNode>(scene->findChild(NameId("PlainButton"), 1));
        auto* back = kindCast<ControlNode>(scene->findChild(NameId("Back"), 1));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(back, nullptr);
        plain->setFocused(true);
        back->setEnabled(false);
        layer->OnUpdate(0);
        focused = drawFrame(layer.get());
        plain->setHovered(true);
        layer->OnUpdate(0);
        hovered = drawFrame(layer.get());
        layer->showScene(nullptr);
        layer->OnUpdate(0);
    }
    ASSERT_TRUE(focused);
    ASSERT_TRUE(hovered);
    const std::string shotPath = std::string(VYK_BUILD_DIR) + "/controls_focus_opengl.png";
    test::writePng(focused.get(), shotPath);
    // The focused button: its ring left of and above it, its slate body unchanged.
    EXPECT_TRUE(anyAround(focused.get(), 37, 108, 1, isRingGold));
    EXPECT_TRUE(anyAround(focused.get(), 120, 81, 1, isRingGold));
    EXPECT_TRUE(isBlueSlate(focused->getPixel(50, 112)));
    EXPECT_FALSE(isGrey(focused->getPixel(50, 112)));
    // The disabled button: grey, no ring.
    EXPECT_TRUE(isGrey(focused->getPixel(230, 112)));
    EXPECT_FALSE(anyAround(focused.get(), 217, 108, 2, isRingGold));
    EXPECT_FALSE(anyAround(focused.get(), 300, 81, 1, isRingGold));
    // Hover on top of the focus: the body lightens, the one ring stays, and the button's own
    // rim just inside it is not a second gold ring.
    EXPECT_TRUE(anyAround(hovered.get(), 37, 108, 1, isRingGold));
    EXPECT_FALSE(anyAround(hovered.get(), 43, 108, 1, isRingGold));
    EXPECT_GT(channel(hovered->getPixel(50, 112), 0), channel(focused->getPixel(50, 112), 0));
}

}  // namespace
}  // namespace vyk
