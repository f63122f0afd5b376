// The comics as a player sees them: the game itself (application, start-up, intro) on the
// OpenGL driver under a private Xvfb, each comic opened over the main menu and read by clicks
// on its page. Screenshots "comic<n>_reading.png" (a speech bubble up in the second panel) and
// "comic<n>_page.png" (the whole page at the end) are written to the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/application/Application.h"
#include "game/base/AppGlobals.h"
#include "game/frontend/ComicsScene.h"
#include "tests/game/application/GameWindowTest.h"

namespace velmora {
namespace {

using namespace vyk;

class ComicsDisplay : public test::GameWindowTest {
protected:
    void SetUp() override {
        startGame([](CProfile* mira) { mira->setInt("MaxUnlockedLevelIndex", 11); });
    }

    // The next text, as a click on the page gives it.
    void turn(GComicsScene* comic) {
        comic->nextText();
        frames(40);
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
};

// Each comic: its panels drawn where they stand on the page, the page's paper between them, a
// speech bubble with its words while a panel is read, and every panel back in full light at the
// end beside the replay and next buttons.
TEST_F(ComicsDisplay, EachComicIsDrawnPanelByPanel) {
    constexpr uint32_t kPaper = 0xfff8ee;
    constexpr uint32_t kInk = 0x26324a;
    constexpr uint32_t kBar = 0xd6336c;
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
        // Reading on past the first panel, the page is shaded, never greyed, and the bar at
        // its foot with the next button keeps its colour.
        EXPECT_GT(brightness(reading.get(), 30, 343, 1000, 353), 170.0);
        EXPECT_GT(count(reading.get(), 300, 700, 800, 760, kBar), 500 * 60 * 9 / 10);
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
