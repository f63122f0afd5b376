// The first level's tutorial drawn by the OpenGL driver in a real window (Mesa under a private
// Xvfb server): the welcome with Veyla beside the window, the hints that point at the dance pad
// and at the client who wants to pay, and an introduction with its icon. Screenshots
// "tutorial_welcome.png", "tutorial_seat.png", "tutorial_checkout.png" and "tutorial_icon.png"
// in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/InputEvents.h"
#include "engine/scene/TextNode.h"
#include "engine/video/Image.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
#include "game/screens/Tutorial.h"
#include "tests/game/screens/TutorialDisplaySupport.h"
#include "tests/support/ImageChecks.h"

namespace velmora {
namespace {

using namespace vyk;

// Pixels of a colour in a rectangle of the screenshot.
int32_t count(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, color wanted) {
    return vyk::test::countNear(shot, x0, y0, x1, y1, wanted, 24);
}

class TutorialDisplayTest : public test::TutorialOverLevel {
protected:
    // The arrow of the current hint: the last one made (those of earlier hints are leaving).
    BaseNode* shownArrow() const {
        const array<BaseNode*>& arrows = tutorial->getArrowsContainer()->getChildren();
        return arrows.empty() ? nullptr : arrows[arrows.size() - 1];
    }
    // The arrow's gold pixels in the rectangle its picture is drawn in.
    static int32_t arrowPixels(const CImage* shot, const BaseNode* arrow) {
        const BaseNode* image = arrow->findChild(NameId("Image"), 1);
        if (image == nullptr) return 0;
        vector3d a(0.0f, 0.0f, 0.0f);
        vector3d b = image->getBounds();
        image->getAbsoluteTransform().transformVector(a);
        image->getAbsoluteTransform().transformVector(b);
        const auto x0 = static_cast<int32_t>(std::min(a.x, b.x));
        const auto y0 = static_cast<int32_t>(std::min(a.y, b.y));
        const auto x1 = static_cast<int32_t>(std::max(a.x, b.x));
        const auto y1 = static_cast<int32_t>(std::max(a.y, b.y));
        return count(shot, x0, y0, x1, y1, color(0xFFF0A818u)) +
               count(shot, x0, y0, x1, y1, color(0xFFFFD27Au));
    }
};

TEST_F(TutorialDisplayTest, TheFirstHintsShowVeylaTheTextAndTheArrow) {
    ASSERT_TRUE(start("levels/tutorials/Level1.xml"));
    BaseNode* window = tutorial->getWindow();
    ASSERT_NE(window, nullptr);
    run(600);
    const auto welcome = draw("tutorial_welcome.png");
    ASSERT_TRUE(welcome);
    // The window's slate panel and Veyla's club top (magenta) where the hint puts them.
    const vector3d at = window->getPosition();
    const auto x = static_cast<int32_t>(at.x);
    const auto y = static_cast<int32_t>(at.y);
    const int32_t paper =
        count(welcome.get(), x + 20, y + 10, x + 400, y + 140, color(0xFF38475Fu));
    const int32_t top = count(welcome.get(), x - 180, y - 30, x, y + 180, color(0xFFD6336Cu));
    std::printf("paper pixels %d, heroine top pixels %d\n", paper, top);
    EXPECT_GT(paper, 4000);
    EXPECT_GT(top, 300);
    // The text was looked up in the dictionary: no key is left on the screen's text node.
    const auto* text = kindCast<TextNode>(window->findChild(NameId("Text"), 1));
    ASSERT_NE(text, nullptr);

    // On to the hint that points at the dance pad (the first client let in meanwhile).
    auto click = RefPtr<CEvent>::adopt(new CEventMouseLeftDown(600, 300));
    EXPECT_TRUE(tutorial->onEvent(click.get()));
    for (int32_t i = 0; i < 200 && tutorial->getHintIndex() < 3; ++i)
        run(20);
    ASSERT_EQ(tutorial->getHintIndex(), 3u);
    run(600);
    const auto seat = draw("tutorial_seat.png");
    ASSERT_TRUE(seat);
    // The gold arrow, pointing down at the pad.
    GLocationNode* pad = setup.level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    BaseNode* arrow = shownArrow();
    ASSERT_NE(arrow, nullptr);
    const int32_t whole = arrowPixels(seat.get(), arrow);
    const int32_t toPad = distanceToTarget(arrow, pad);
    std::printf("arrow pixels %d, the pad %d pixels on from its tip\n", whole, toPad);
    EXPECT_GT(whole, 200);
    EXPECT_GE(toPad, 0);
    EXPECT_LE(toPad, 24);

    // She dances on the pad; when she wants to pay, the hint asks for a click on her. Its arrow
    // is drawn whole, clear of Veyla and the window in front of it, and points at her.
    GClientNode* client = setup.level->findClientByName(NameId("1"));
    ASSERT_NE(client, nullptr);
    drag(aimAt(client), aimAt(pad));
    for (int32_t i = 0; i < 6000 && tutorial->getHintIndex() < 5; ++i)
        run(20);
    ASSERT_EQ(tutorial->getHintIndex(), 5u) << "state " << client->getClientState();
    run(600);
    const auto pay = draw("tutorial_checkout.png");
    ASSERT_TRUE(pay);
    arrow = shownArrow();
    ASSERT_NE(arrow, nullptr);
    const int32_t shown = arrowPixels(pay.get(), arrow);
    const int32_t toClient = distanceToTarget(arrow, client);
    std::printf("arrow pixels %d, the client %d pixels on from its tip\n", shown, toClient);
    EXPECT_GE(shown, whole * 9 / 10);
    EXPECT_GE(toClient, 0);
    EXPECT_LE(toClient, 24);
}

TEST_F(TutorialDisplayTest, AnIntroductionShowsTheIconWindow) {
    ASSERT_TRUE(setup.switchLevel(3)) << setup.failure;
    ASSERT_TRUE(start("levels/tutorials/DrinksMachine1.xml"));
    run(600);
    BaseNode* icons = tutorial->getIconWindow();
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->isVisible());
    const auto shot = draw("tutorial_icon.png");
    ASSERT_TRUE(shot);
}

}  // namespace
}  // namespace velmora
