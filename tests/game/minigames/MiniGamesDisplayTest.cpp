// The four mini-games drawn over level 1 by the OpenGL driver in a real window (Mesa under a
// private Xvfb server), each opened as an opener must: the balls with the client's ball, the
// dance strip scrolling under the line between its speakers, the drink's cup, face and
// tokens, and the roulette dial with the needle stopped. Screenshots "minigame_<game>.png" in
// the build folder.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/content/Dictionary.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/level/ClientColors.h"
#include "game/level/ClientNode.h"
#include "game/minigames/BallScene.h"
#include "game/minigames/DanceScene.h"
#include "game/minigames/DrinkScene.h"
#include "game/minigames/RouletteScene.h"
#include "tests/game/minigames/MiniGameOpener.h"
#include "tests/game/minigames/MiniGamePlay.h"
#include "tests/support/DepthTies.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"

namespace velmora {
namespace {

using namespace vyk;

using vyk::test::colourDistance;
using vyk::test::writePng;

int32_t channel(color c, int shift) {
    return static_cast<int32_t>((c.getArgb() >> shift) & 0xFFu);
}

// Pixels within tolerance of a colour in a rectangle of the screenshot.
int32_t count(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, color wanted,
              int32_t tolerance = 24) {
    return vyk::test::countNear(shot, x0, y0, x1, y1, wanted, tolerance);
}

int32_t colours(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::set<uint32_t> seen;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            seen.insert(
                shot->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb() &
                0xFFFFFFu);
    return static_cast<int32_t>(seen.size());
}

void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class MiniGamesDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        device = vyk::test::createOpenGLTestDevice();
        ASSERT_TRUE(device);
        driver = device->getVideoDriver();
        // Frames, buttons and texts of the scenes, as the application registers them.
        registerUiNodeClasses(getNodeFactory());
        ASSERT_TRUE(opener.openLevel(1, 17, {}, true, device.get())) << opener.failure;
        auto dictionary = RefPtr<CXMLReader>::adopt(
            device->getFileSystem()->createXMLReader(stringw(u"strings/Dictionary.xml")));
        ASSERT_TRUE(dictionary);
        getDictionary()->readXml(dictionary.get());
        client = opener.someClient();
        ASSERT_NE(client, nullptr);
    }

    template <class Game>
    Game* open(const char16_t* file) {
        GMiniGameScene* game = opener.openGame(stringw(file), 0, client);
        EXPECT_NE(game, nullptr) << opener.failure;
        opener.frames(20);
        return static_cast<Game*>(game);
    }

    // Nothing the game draws may depend on the order the depth sort gives equal depths: two
    // overlapping pictures of different textures at one depth swap places between builds.
    static void expectNoDepthTies(BaseNode* game) {
        EXPECT_EQ(vyk::test::overlappingDepthTies(game), std::vector<std::string>());
    }

    RefPtr<CImage> draw(const char* name) {
        EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
        opener.layer()->render(driver);
        EXPECT_TRUE(driver->endScene());
        auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
        if (shot) {
            const std::string path = std::string(VYK_BUILD_DIR) + "/minigame_" + name + ".png";
            EXPECT_TRUE(writePng(shot.get(), path)) << path;
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    }

    // The player's click in the game's window: SDL's mouse events, read and dispatched by the
    // device as the game's main loop does.
    void click(int32_t x, int32_t y) {
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        ASSERT_NE(window, nullptr);
        const Uint32 id = SDL_GetWindowID(window);
        SDL_Event motion{};
        motion.motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = id;
        motion.motion.x = x;
        motion.motion.y = y;
        push(motion);
        SDL_Event button{};
        button.button.type = SDL_MOUSEBUTTONDOWN;
        button.button.windowID = id;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state = SDL_PRESSED;
        button.button.clicks = 1;
        button.button.x = x;
        button.button.y = y;
        push(button);
        button.button.type = SDL_MOUSEBUTTONUP;
        button.button.state = SDL_RELEASED;
        push(button);
        for (int32_t i = 0; i < 8; ++i)
            device->run();
        opener.frames(2);
    }
    // A control clicked in the window: the click itself presses it.
    void press(BaseNode* control) {
        ASSERT_NE(control, nullptr);
        test::PressWatch watch(control);
        const test::ScreenPoint at = test::screenCentre(control);
        click(at.x, at.y);
        // The control signals once its press look has played.
        for (int32_t i = 0; i < 50 && !watch.pressed; ++i)
            opener.frame();
        EXPECT_TRUE(watch.pressed) << "the click did not reach the control";
        watch.completeByHand();
        opener.frames(2);
    }

    // The level still shows around the game's panel, dimmed: a corner of the club keeps its
    // detail.
    static void expectLevelBehind(const CImage* shot) {
        EXPECT_GT(colours(shot, 0, 600, 140, 768), 40);
    }

    RefPtr<CVYKDevice> device;
    IVideoDriver* driver = nullptr;
    test::MiniGameOpener opener;
    GClientNode* client = nullptr;
};

TEST_F(MiniGamesDisplayTest, BallsShowTheClientsColourOnTheRightBall) {
    auto* game = open<GMiniGameBallScene>(u"scenes/MiniGameBalls.vscn");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->getCorrectBall(), nullptr);
    const auto shot = draw("balls");
    ASSERT_TRUE(shot);
    expectNoDepthTies(game);
    expectLevelBehind(shot.get());
    const color tint = clientColorArgb(client->getColor());
    const color wanted =
        client->getColor() == 0 ? color(0xFFE9EEF6u) : color(tint.getArgb() | 0xFF000000u);
    for (ButtonNode* ball : game->getBalls()) {
        const test::ScreenPoint at = test::screenCentre(ball);
        const int32_t matching =
            count(shot.get(), at.x - 30, at.y - 30, at.x + 30, at.y + 30, wanted, 40);
        if (ball == game->getCorrectBall()) {
            EXPECT_GT(matching, 300) << "the right ball shows the client's colour";
        } else {
            EXPECT_LT(matching, 100) << "a wrong ball looks like the right one";
        }
    }
    // A click on the right ball ends the game.
    press(game->getCorrectBall());
    EXPECT_TRUE(game->isOver());
    EXPECT_TRUE(opener.waitUntilClosed());
}

TEST_F(MiniGamesDisplayTest, DanceScrollsBlocksUnderTheLineBesideTheClient) {
    auto* game = open<GMiniGameDanceScene>(u"scenes/MiniGameDance.vscn");
    ASSERT_NE(game, nullptr);
    opener.frames(60);
    const auto shot = draw("dance");
    ASSERT_TRUE(shot);
    expectNoDepthTies(game);
    expectLevelBehind(shot.get());
    // Magenta blocks in the strip, none past the right speaker.
    EXPECT_GT(count(shot.get(), 252, 282, 772, 322, color(0xFFD6336Cu), 60), 500);
    EXPECT_EQ(count(shot.get(), 840, 282, 1024, 322, color(0xFFD6336Cu), 30), 0);
    // A block laid out of several pieces is one even band: inside each run of block pixels
    // along a row, no column differs from its neighbours (the runs' ends may be blended).
    for (const uint32_t y : {288u, 300u}) {
        SCOPED_TRACE(y);
        int32_t runs = 0;
        for (uint32_t x = 252; x < 772;) {
            const auto isBlock = [&](uint32_t at) {
                const color c = shot->getPixel(at, y);
                return channel(c, 16) > 120 && channel(c, 16) > channel(c, 8) + 50;
            };
            if (!isBlock(x)) {
                ++x;
                continue;
            }
            uint32_t end = x;
            while (end < 772 && isBlock(end))
                ++end;
            ++runs;
            for (uint32_t at = x + 2; at + 2 < end; ++at)
                EXPECT_LE(colourDistance(shot->getPixel(at, y), shot->getPixel(at - 1, y)), 6)
                    << "a seam at x = " << at;
            x = end;
        }
        EXPECT_GE(runs, 1);
    }
    // The client's copy, made from the look its configuration names, stands on the stage.
    ASSERT_NE(game->getClientClone(), nullptr);
    EXPECT_GT(colours(shot.get(), 452, 430, 572, 566), 60);
}

TEST_F(MiniGamesDisplayTest, DrinkShowsTheCupWorthOneWithItsFaceAndToken) {
    auto* game = open<GMiniGameDrinkScene>(u"scenes/MiniGameDrink.vscn");
    ASSERT_NE(game, nullptr);
    const auto shot = draw("drink");
    ASSERT_TRUE(shot);
    expectNoDepthTies(game);
    expectLevelBehind(shot.get());
    // The face (gold_light) above the cup, one gold token below it, none further right.
    EXPECT_GT(count(shot.get(), 464, 166, 560, 262, color(0xFFFFD27Au), 20), 2500);
    EXPECT_GT(count(shot.get(), 394, 458, 438, 502, color(0xFFF0A818u), 30), 300);
    EXPECT_LT(count(shot.get(), 442, 458, 630, 502, color(0xFFF0A818u), 30), 20);
    // The cup and the take button's caption.
    EXPECT_GT(colours(shot.get(), 452, 272, 572, 440), 100);
    EXPECT_GT(count(shot.get(), 420, 576, 604, 612, color(0xFFFFFFFFu), 30), 80);
    // The two arrows beside the cup (teal).
    EXPECT_GT(count(shot.get(), 350, 324, 414, 388, color(0xFF1FA3A3u), 40), 400);
    EXPECT_GT(count(shot.get(), 610, 324, 674, 388, color(0xFF1FA3A3u), 40), 400);
    // A click on the caption takes the cup.
    press(game->findChild(NameId("Button3"), -1));
    EXPECT_EQ(game->getResult(), 1);
    EXPECT_EQ(game->getValue(), 1);
    EXPECT_TRUE(opener.waitUntilClosed());
}

TEST_F(MiniGamesDisplayTest, RouletteNeedleStopsOverTheSectorItWasJudgedIn) {
    auto* game = open<GMiniGameRoulScene>(u"scenes/MiniGameRoulette.vscn");
    ASSERT_NE(game, nullptr);
    // Stop the needle in the middle of the green sector.
    const int32_t middle = (game->getWinFrom() + game->getWinTo()) / 2;
    for (int32_t i = 0; i < 400 && std::abs(game->getNeedle() - middle) > 3; ++i)
        opener.frame();
    click(512, 330);
    ASSERT_FALSE(game->isSpinning()) << "the click did not reach the game";
    ASSERT_EQ(game->getResult(), 1);
    opener.frames(2);
    const auto shot = draw("roulette");
    ASSERT_TRUE(shot);
    expectNoDepthTies(game);
    expectLevelBehind(shot.get());
    auto at = [&](int32_t degrees, float radius) {
        const double a = degrees * 3.14159265358979 / 180.0;
        return shot->getPixel(static_cast<uint32_t>(512.0 + radius * std::sin(a)),
                              static_cast<uint32_t>(330.0 - radius * std::cos(a)));
    };
    // Blue, green and red where the game put its sectors (the needle elsewhere).
    const color blue = at(game->getStartAngle() + game->getAngle1() / 2, 120.0f);
    EXPECT_GT(channel(blue, 0), 120);
    EXPECT_LT(channel(blue, 8), 80);
    const color red = at(game->getStartAngle() + 200, 120.0f);
    EXPECT_GT(channel(red, 16), 120);
    EXPECT_LT(channel(red, 8), 80);
    // The needle itself (gold) lies over the green sector, where it was judged.
    const color needle = at(game->getNeedle(), 90.0f);
    EXPECT_LE(colourDistance(needle, color(0xFFF0A818u)), 40) << std::hex << needle.getArgb();
    const int32_t aside = std::max(3, (game->getWinTo() - game->getWinFrom()) * 3 / 10);
    const color green = at(game->getNeedle() + aside, 110.0f);
    EXPECT_GT(channel(green, 8), 120);
    EXPECT_LT(channel(green, 16), 80);
    // The verdict is written under the dial.
    EXPECT_GT(count(shot.get(), 262, 510, 762, 566, color(0xFFFFFFFFu), 30), 200);
}

}  // namespace
}  // namespace velmora
