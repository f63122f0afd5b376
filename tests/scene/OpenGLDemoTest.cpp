// The demo scene from the built assets drawn by the OpenGL driver in a real window (Mesa's
// software renderer under a private Xvfb server), checked on the screenshot's pixels against
// the atlas art. The screenshot is also written to the build folder as "demo_opengl.png".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"

namespace vyk {
namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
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

int32_t channel(color c, int shift) {
    return static_cast<int32_t>((c.getArgb() >> shift) & 0xFFu);
}

// The largest difference of the red, green and blue channels.
int32_t distance(color a, color b) {
    int32_t largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
        largest = std::max(largest, std::abs(channel(a, shift) - channel(b, shift)));
    return largest;
}

// src over dst with src's alpha, as the sprite material blends.
color blendOver(color src, color dst) {
    const int32_t alpha = channel(src, 24);
    int32_t out[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        out[i] = (channel(src, shift) * alpha + channel(dst, shift) * (255 - alpha) + 127) / 255;
    }
    return color(0xFF, static_cast<uint32_t>(out[0]), static_cast<uint32_t>(out[1]),
                 static_cast<uint32_t>(out[2]));
}

// Per-channel mean of an image area.
struct MeanColor {
    double rgb[3] = {0, 0, 0};
    int32_t distanceTo(const MeanColor& other) const {
        double largest = 0;
        for (int i = 0; i < 3; ++i)
            largest = std::max(largest, std::abs(rgb[i] - other.rgb[i]));
        return static_cast<int32_t>(largest + 0.5);
    }
};

class OpenGLDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene's node factory must exist before the device hands it to its processors.
        ASSERT_NE(getNodeFactory(), nullptr);
        m_device = test::createOpenGLTestDevice();
        ASSERT_TRUE(m_device);
        m_driver = m_device->getVideoDriver();

        ASSERT_TRUE(registerSceneContentProcessors(m_device->getContentProcessorsManager()));
        ASSERT_NE(m_device->getFileSystem()->addArchive(wide(VYK_ASSETS_DIR), nullptr), nullptr);
        m_manager = RefPtr<CContentManager>::adopt(m_device->createContentManager());
    }

    void TearDown() override {
        // Content first: its textures belong to the driver the device releases.
        m_manager.release();
        m_device.release();
    }

    template <class T>
    RefPtr<T> load(uint32_t type, const stringw& name) {
        return adoptAs<T>(m_manager->load(type, name, false));
    }

    CAtlasTexture* cachedAtlas(const char16_t* name) const {
        return dynamic_cast<CAtlasTexture*>(
            m_manager->findInCache(kContentTypeAtlasTexture, NameKey(m_manager.get(), name)));
    }

    RefPtr<CVYKDevice> m_device;
    IVideoDriver* m_driver = nullptr;
    RefPtr<CContentManager> m_manager;
};

TEST_F(OpenGLDemoTest, DemoSceneDrawsTheButtonTitleAndClearColour) {
    RefPtr<CImage> shot;
    RefPtr<CImage> atlasPage;
    CAtlasTexture* buttonLook = nullptr;
    color buttonTint;
    {
        auto templates =
            load<TemplateCollectionNode>(kContentTypeSceneNode, stringw(u"scenes/templates.vscn"));
        ASSERT_TRUE(templates);
        auto scene = load<SceneNode>(kContentTypeSceneNode, stringw(u"scenes/demo.vscn"));
        ASSERT_TRUE(scene);
        auto layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setTemplateCollection(templates.get());
        ASSERT_TRUE(layer->showScene(scene.get()));
        layer->OnUpdate(0);

        // Shown, the scene focuses the button, which then wears the hover art.
        auto* button = dynamic_cast<ControlNode*>(scene->findChild(NameId("StartButton"), 1));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->getTemplateRoot(), nullptr);
        auto* background = dynamic_cast<SpriteNode*>(
            button->getTemplateRoot()->findChild(NameId("Background"), 2));
        ASSERT_NE(background, nullptr);
        buttonLook = background->getImage();
        ASSERT_NE(buttonLook, nullptr);
        ASSERT_EQ(buttonLook, cachedAtlas(u"button_hover.png"));
        ASSERT_NE(buttonLook->m_imageTexture->m_texture.get(), nullptr);
        // The texture's own pixels came from this file; the art is read back from it.
        atlasPage = load<CImage>(kContentTypeImage, buttonLook->m_imageTexture->m_fileName);
        ASSERT_TRUE(atlasPage);
        ASSERT_NE(atlasPage->m_data, nullptr);

        ASSERT_TRUE(m_driver->beginScene(true, true, kClearColor));
        layer->render(m_driver);
        ASSERT_TRUE(m_driver->endScene());
        // The focus look keeps the art's own colours (no tint); the art is modulated by the
        // tint before blending.
        buttonTint = background->getAbsoluteTint();
        EXPECT_EQ(buttonTint.getArgb(), 0xFFFFFFFFu);
        shot = RefPtr<CImage>::adopt(m_driver->createScreenShot());
        layer->showScene(nullptr);
        layer->OnUpdate(0);
    }
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->m_width, kWidth);
    ASSERT_EQ(shot->m_height, kHeight);
    const std::string shotPath = std::string(VYK_BUILD_DIR) + "/demo_opengl.png";
    EXPECT_TRUE(test::writePng(shot.get(), shotPath)) << shotPath;
    std::printf("screenshot: %s\n", shotPath.c_str());

    // Nothing is drawn in the corners: the clear colour shows.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{40, 720}, std::pair{1000, 740}}) {
        const color seen = shot->getPixel(x, y);
        EXPECT_LE(distance(seen, kClearColor), 2)
            << "(" << x << ", " << y << ") 0x" << std::hex << seen.getArgb();
    }

    // The button's art sits 1:1 at (432, 400), 160 x 48; its texels start at the atlas
    // rectangle's top-left corner in the page image.
    const dimension2du& textureSize = buttonLook->m_imageTexture->m_texture->getSize();
    const int32_t artX = static_cast<int32_t>(
        buttonLook->m_textureRect.x1 * static_cast<float>(textureSize.width) + 0.5f);
    const int32_t artY = static_cast<int32_t>(
        buttonLook->m_textureRect.y1 * static_cast<float>(textureSize.height) + 0.5f);
    ASSERT_EQ(buttonLook->getPixelSize(), vector2d(160.0f, 48.0f));
    constexpr int32_t kButtonX = 432;
    constexpr int32_t kButtonY = 400;
    auto art = [&](int32_t x, int32_t y) {
        return atlasPage->getPixel(static_cast<uint32_t>(artX + x),
                                   static_cast<uint32_t>(artY + y));
    };

    // A transparent texel of the art (its rounded corner) lets the clear colour through.
    ASSERT_EQ(channel(art(0, 0), 24), 0) << "the art's corner is expected transparent";
    {
        const color seen = shot->getPixel(kButtonX, kButtonY);
        EXPECT_LE(distance(seen, kClearColor), 2) << "0x" << std::hex << seen.getArgb();
    }

    // The button's fill: the mean of its body left and right of the label matches the tinted
    // art blended over the clear colour, and is plainly not the clear colour.
    MeanColor seenMean;
    MeanColor artMean;
    int32_t samples = 0;
    for (int32_t y = 24; y < 40; ++y) {
        for (int32_t x = 8; x < 152; ++x) {
            if (x >= 40 && x < 120) continue;  // the label
            const color seen = shot->getPixel(kButtonX + x, kButtonY + y);
            const color expected = blendOver(art(x, y).modulate(buttonTint), kClearColor);
            for (int i = 0; i < 3; ++i) {
                seenMean.rgb[i] += channel(seen, 16 - 8 * i);
                artMean.rgb[i] += channel(expected, 16 - 8 * i);
            }
            ++samples;
        }
    }
    for (int i = 0; i < 3; ++i) {
        seenMean.rgb[i] /= samples;
        artMean.rgb[i] /= samples;
    }
    MeanColor clearMean;
    for (int i = 0; i < 3; ++i)
        clearMean.rgb[i] = channel(kClearColor, 16 - 8 * i);
    std::printf("button fill mean: seen (%.1f, %.1f, %.1f), art (%.1f, %.1f, %.1f)\n",
                seenMean.rgb[0], seenMean.rgb[1], seenMean.rgb[2], artMean.rgb[0], artMean.rgb[1],
                artMean.rgb[2]);
    EXPECT_LE(seenMean.distanceTo(artMean), 4);
    EXPECT_GE(seenMean.distanceTo(clearMean), 30);

    // The title "Velmora", centred in the band from y 260 to 308: glyph pixels stand out from
    // the clear colour there, and only near the centre.
    int32_t titlePixels = 0;
    int32_t titleOutside = 0;
    for (int32_t y = 260; y < 308; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (distance(shot->getPixel(x, y), kClearColor) <= 40) continue;
            if (x >= 362 && x < 662)
                ++titlePixels;
            else
                ++titleOutside;
        }
    }
    std::printf("title: %d glyph pixels, %d outside\n", titlePixels, titleOutside);
    EXPECT_GE(titlePixels, 200);
    EXPECT_EQ(titleOutside, 0);
}

}  // namespace
}  // namespace vyk
