// The comics as a player sees them: the game itself (application, start-up, intro) on the
// OpenGL driver under a private Xvfb, each comic opened over the main menu and read by clicks
// on its page. Screenshots "comic<n>_reading.png" (a speech bubble up in the second panel) and
// "comic<n>_page.png" (the whole page at the end) are written to the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/io/DiskFile.h"
#include "engine/io/WriteFile.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/ui/SoundNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/ImageWriterPNG.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"
#include "game/app/AppGlobals.h"
#include "game/application/Application.h"
#include "game/frontend/ComicsScene.h"
#include "tests/support/XvfbDisplay.h"

namespace velmora {
namespace {

using namespace vyk;

class ComicsDisplay : public testing::Test {
protected:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(vyk::test::ensureDisplay()) << "could not start a private Xvfb server";
        registerOpenGLDriver();
        registerSceneLayer();
        registerUiNodeClasses(getNodeFactory());
        registerSoundNode(getNodeFactory());
        g_baseDirectory = fromUtf8(string(VYK_BUILD_DIR "/"));
        device = RefPtr<CVYKDevice>::adopt(createDevice(DeviceCreationParameters()));
        ASSERT_TRUE(device);
        registerSceneContentProcessors(device->getContentProcessorsManager());
        registerParticleContentProcessors(device->getContentProcessorsManager());
        app = RefPtr<GApplication>::adopt(new GApplication(device.get()));
        ASSERT_TRUE(app->init(stringw(), stringw()));
        CProfileManager* profiles = device->getProfileManager();
        profiles->addProfile(stringw(u"Mira"));
        profiles->setCurrentProfile(profiles->getProfileCount() - 1);
        CProfile* player = profiles->getCurrentProfile();
        player->setInt("MaxUnlockedLevelIndex", 11);
        // A window for the design area itself: the shots are 1024 x 768.
        player->setBool("FullScreen", false);
        app->applyDisplaySettings();
        layer = app->getMainSceneManager();
        for (int i = 0; i < 3000 && menu == nullptr; ++i) {
            frame();
            SceneNode* scene = layer->getCurrentScene();
            if (scene != nullptr && scene->getTypeId() == kNodeTypeIdMainMenuScene &&
                !layer->isInTransition(scene))
                menu = scene;
        }
        ASSERT_NE(menu, nullptr) << "the game did not reach its main menu";
        frames(40);
    }
    void TearDown() override {
        app.release();
        device.release();
        g_baseDirectory = stringw();
    }

    void frame() {
        auto update = RefPtr<CEvent>::adopt(new CEventUpdate(30));
        device->dispatch(kDispatchOwnThenChildren, update.get());
        auto render = RefPtr<CEvent>::adopt(new CEventRender());
        device->dispatch(kDispatchOwnThenChildren, render.get());
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }

    // The next text, as a click on the page gives it.
    void turn(GComicsScene* comic) {
        comic->nextText();
        frames(40);
    }

    RefPtr<CImage> shot(const std::string& name) {
        frame();
        auto image = RefPtr<CImage>::adopt(device->getVideoDriver()->createScreenShot());
        if (!image) return image;
        const std::string path = std::string(VYK_BUILD_DIR) + "/" + name + ".png";
        auto out = RefPtr<IWriteFile>::adopt(
            createWriteFile(fromUtf8(path.c_str(), static_cast<uint32_t>(path.size())), false));
        auto writer = RefPtr<CImageWriterPNG>::adopt(new CImageWriterPNG());
        EXPECT_TRUE(out && writer->write(out.get(), image.get(), 0)) << path;
        std::printf("screenshot: %s\n", path.c_str());
        return image;
    }

    // Pixels in the box close to the colour (each channel within 40).
    static int count(const CImage* image, int x0, int y0, int x1, int y1, uint32_t rgb) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t p =
                    image->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb();
                bool near = true;
                for (int shift : {0, 8, 16}) {
                    const int a = static_cast<int>((p >> shift) & 0xFFu);
                    const int b = static_cast<int>((rgb >> shift) & 0xFFu);
                    if (std::abs(a - b) > 40) near = false;
                }
                if (near) ++n;
            }
        }
        return n;
    }

    // The mean of the red, green and blue values in the box.
    static double brightness(const CImage* image, int x0, int y0, int x1, int y1) {
        double sum = 0.0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t p =
                    image->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb();
                sum += ((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu);
            }
        }
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }

    RefPtr<CVYKDevice> device;
    RefPtr<GApplication> app;
    SceneManager* layer = nullptr;
    SceneNode* menu = nullptr;
};

// Each comic: its panels drawn where they stand on the page, the page's paper between them, a
// speech bubble with its words while a panel is read, and every panel back in full light at the
// end beside the replay and next buttons.
TEST_F(ComicsDisplay, EachComicIsDrawnPanelByPanel) {
    constexpr uint32_t kPaper = 0xfff8ee;
    constexpr uint32_t kInk = 0x26324a;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const std::string file = "scenes/ComicsScene" + std::to_string(n) + ".vscn";
        SceneNode* scene = menu->openScene(fromUtf8(string(file.c_str())), false);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->getTypeId(), kNodeTypeIdComicsScene);
        auto* comic = static_cast<GComicsScene*>(scene);
        frames(40);
        // Through the first panel into the second, its first text up.
        while (comic->getPartIndex() < 1)
            turn(comic);
        frames(20);
        const auto reading = shot("comic" + std::to_string(n) + "_reading");
        ASSERT_TRUE(reading);
        const BaseNode* bg = comic->getPart(1)->findChild(NameId("Bg"), 1);
        ASSERT_NE(bg, nullptr);
        const vector3d at = comic->getPart(1)->getPosition();
        const vector3d size = comic->getPart(1)->getBounds();
        const int px = static_cast<int>(at.x), py = static_cast<int>(at.y);
        const int pw = static_cast<int>(size.x), ph = static_cast<int>(size.y);
        // The panel is a picture, not the page.
        EXPECT_LT(count(reading.get(), px + 20, py + 20, px + pw - 20, py + ph - 20, kPaper),
                  pw * ph / 4);
        // The current frame's box, with dark words on it.
        const BaseNode* current =
            comic->getFrames()[static_cast<uint32_t>(comic->getFrameIndex())].get();
        const vector3d fAt =
            current->getPosition() - vector3d(current->getPivot().x, current->getPivot().y, 0.0f);
        const vector3d fSize = current->getBounds();
        const int fx = px + static_cast<int>(fAt.x), fy = py + static_cast<int>(fAt.y);
        const int fx1 = fx + static_cast<int>(fSize.x), fy1 = fy + static_cast<int>(fSize.y);
        EXPECT_GT(count(reading.get(), fx + 8, fy + 8, fx1 - 8, fy1 - 8, kInk), 30);

        while (!comic->getReplayButton()->isVisible()) {
            turn(comic);
            ASSERT_LT(comic->getPartIndex(), 10);
        }
        frames(40);
        const auto page = shot("comic" + std::to_string(n) + "_page");
        ASSERT_TRUE(page);
        // Paper between the rows of panels, none of it darkened.
        EXPECT_GT(count(page.get(), 30, 343, 1000, 353, kPaper), 10 * 600);
        // The first panel, dimmed while the second was read, is back in full light.
        const BaseNode* first = comic->getPart(0);
        const int x0 = static_cast<int>(first->getPosition().x);
        const int y0 = static_cast<int>(first->getPosition().y);
        const int x1 = x0 + static_cast<int>(first->getBounds().x);
        const int y1 = y0 + static_cast<int>(first->getBounds().y);
        const double dimmed = brightness(reading.get(), x0, y0, x1, y1);
        const double lit = brightness(page.get(), x0, y0, x1, y1);
        std::printf("comic %d: first panel brightness %.1f while dimmed, %.1f at the end\n", n,
                    dimmed, lit);
        EXPECT_GT(lit, dimmed * 1.15);
        comic->closeScenes(0);
        frames(40);
        ASSERT_EQ(layer->getCurrentScene(), menu);
    }
}

}  // namespace
}  // namespace velmora
