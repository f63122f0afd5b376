// The balls and dance games over level 1 in a real OpenGL window on the private Xvfb: pictures
// load, so the balls are hit by their pictures and the dance strip's blocks carry their texture.
// The balls are clicked with xdotool on the X server; the dance presses go into SDL's event
// queue for the window. Both go through the engine's SDL backend.
// The device's clock stands still; the tests step the games' time themselves.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/level/ClientNode.h"
#include "game/minigames/BallScene.h"
#include "game/minigames/DanceScene.h"
#include "tests/game/minigames/MiniGameOpener.h"
#include "tests/game/minigames/MiniGameTestScenes.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
using test::MiniGameOpener;

RefPtr<CVYKDevice> frozenClockDevice() {
    DevicePlatform platform;
    platform.realTime = [] { return 0u; };
    platform.sleep = [](uint32_t) {};
    return vyk::test::createOpenGLTestDevice(platform);
}

class MiniGameWindowTest : public testing::Test {
protected:
    bool open(int32_t seed, bool withConfigurations = true) {
        opener.reset();
        device.release();
        device = frozenClockDevice();
        if (!device) return false;
        opener = std::make_unique<MiniGameOpener>();
        if (!opener->openLevel(1, seed, dir.path().string(), withConfigurations, device.get()))
            return false;
        client = opener->someClient();
        return client != nullptr;
    }
    void TearDown() override {
        opener.reset();
        device.release();
    }

    vyk::test::TempDir dir;
    RefPtr<CVYKDevice> device;
    std::unique_ptr<MiniGameOpener> opener;
    GClientNode* client = nullptr;
};

// --- Balls: four balls 120 pixels apart from (100, 300), 64 × 48 each.

class BallsInWindow : public MiniGameWindowTest {
protected:
    void SetUp() override {
        // A control is hit where its look is drawn: each ball wears the look "TestBallLook",
        // the built white picture at 64 × 48, which the level's template collection is given.
        std::string balls = test::ballsScene(4);
        const std::string bounds = R"(<vector3d Name="Bounds" Value="64;48;0"/></Properties>)";
        const std::string look = R"(<string Name="TemplateName" Value="TestBallLook"/>)";
        for (size_t at = balls.find(bounds); at != std::string::npos;
             at = balls.find(bounds, at + look.size() + bounds.size()))
            balls.insert(at, look);
        test::writeText(dir / "scenes/TestBalls.vscn", balls);
        test::writeText(dir / "scenes/TestBallLook.vscn", R"(<?xml version="1.0" encoding="UTF-8"?>
<SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="TestBallLook"/>
  <vector3d Name="Scale" Value="0.25;0.25;1"/>
  <atlasTexture Name="AtlasTexture" Value="images/White.png"/></Properties></SceneNode>
)");
        test::writeText(dir / "levels/minigames/balls/MiniGameConfiguration.xml", R"(<MiniGame>
  <level><CorrectImagePngPrefixPath value="pics/Ball"/>
    <ImageFilenames value="pics/A.png"/><ImageFilenames value="pics/B.png"/></level>
</MiniGame>)");
        for (const char* colour : {"Neutral", "Blue", "Red", "Green", "Magenta", "Yellow"})
            ASSERT_TRUE(
                test::makePicture(dir / (std::string("pics/Ball") + colour + ".png"), "red"));
        ASSERT_TRUE(test::makePicture(dir / "pics/A.png", "blue"));
        ASSERT_TRUE(test::makePicture(dir / "pics/B.png", "green"));
    }
    bool addBallLook() {
        ContentObject* loaded = opener->content()->load(
            kContentTypeSceneNode, stringw(u"scenes/TestBallLook.vscn"), false);
        auto* look = dynamic_cast<BaseNode*>(loaded);
        TemplateCollectionNode* templates = opener->layer()->getTemplateCollection();
        if (look == nullptr || templates == nullptr) {
            if (loaded != nullptr) loaded->drop();
            return false;
        }
        templates->addChild(look);
        look->drop();
        // A collection finds only the children it has indexed: those of its file, and any added
        // later once it indexes them too.
        templates->onLoaded();
        return templates->findTemplate(NameId("TestBallLook")) == look;
    }
    static int32_t indexOf(GMiniGameBallScene* game, ButtonNode* ball) {
        for (uint32_t i = 0; i < game->getBalls().size(); ++i)
            if (game->getBalls()[i] == ball) return static_cast<int32_t>(i);
        return -1;
    }
    bool clickBall(int32_t index) {
        const bool delivered = opener->clickOnScreen(100 + 120 * index + 32, 300 + 24);
        opener->frames(2);
        return delivered;
    }
};

// Clicks made with xdotool on the X server: each wrong ball clicked disappears and leaves the
// game open; the right one closes it and the level takes the return, whatever ball the seed
// made the right one.
TEST_F(BallsInWindow, OnlyAClickOnTheRightBallEndsTheGame) {
    for (int32_t seed : {7, 2}) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(open(seed)) << (opener ? opener->failure : "no OpenGL device");
        ASSERT_TRUE(addBallLook());
        auto* game =
            static_cast<GMiniGameBallScene*>(opener->openGame(u"scenes/TestBalls.vscn", 0, client));
        ASSERT_NE(game, nullptr) << opener->failure;
        opener->frames(15);
        ASSERT_NE(game->getCorrectBall(), nullptr);
        const int32_t correct = indexOf(game, game->getCorrectBall());
        for (int32_t i = 0; i < 4; ++i) {
            auto* image =
                static_cast<SpriteNode*>(game->getBalls()[i]->findChild(NameId("Image"), 1));
            ASSERT_NE(image->getImage(), nullptr) << "ball " << i << " shows no picture";
        }

        for (int32_t i = 0; i < 4; ++i) {
            if (i == correct) continue;
            ASSERT_TRUE(clickBall(i)) << opener->failure;
            EXPECT_FALSE(game->getBalls()[i]->isVisible()) << "wrong ball " << i;
            EXPECT_FALSE(game->isOver()) << "wrong ball " << i;
        }
        // The spot of a hidden ball and the empty floor take no press.
        ASSERT_TRUE(clickBall((correct + 1) % 4)) << opener->failure;
        ASSERT_TRUE(opener->clickOnScreen(20, 700)) << opener->failure;
        opener->frames(2);
        EXPECT_FALSE(game->isOver());
        EXPECT_TRUE(game->getCorrectBall()->isVisible());

        ASSERT_TRUE(clickBall(correct)) << opener->failure;
        EXPECT_TRUE(game->isOver());
        ASSERT_TRUE(opener->waitUntilClosed());
        EXPECT_EQ(opener->levelReturns(), 1);
    }
}

// --- Dance: the strip "Blocks" at x = 100 (400 wide), the line's left edge at x = 300, so the
// line meets the strip 200 pixels into it. At 1000 pixels a second a frame of n milliseconds
// moves the strip n pixels.

constexpr float kLineInStrip = 200.0f;

class DanceInWindow : public MiniGameWindowTest {
protected:
    void SetUp() override {
        test::writeText(dir / "scenes/TestDance.vscn", test::danceScene(50));
        test::writeText(dir / "scenes/TestDanceNoClient.vscn", test::danceScene(50, false));
        // A block of 60, a gap of 40, a block of 30, no gap, a block of 50; then a long strip
        // at 100 pixels a second: a block of 1000 and a gap of 1000.
        test::writeText(dir / "levels/minigames/dance/MiniGameConfiguration.xml", R"(<MiniGame>
  <level><speed value="1000"/><BlockWidths value="60"/><BlockWidths value="40"/>
    <BlockWidths value="30"/><BlockWidths value="0"/><BlockWidths value="50"/></level>
  <level><speed value="100"/><BlockWidths value="1000"/><BlockWidths value="1000"/></level>
</MiniGame>)");
        ASSERT_TRUE(test::makePicture(dir / "levels/minigames/dance/block_c.png", "orange"));
    }
    GMiniGameDanceScene* start(const char16_t* scene, uint32_t level = 0) {
        return static_cast<GMiniGameDanceScene*>(opener->openGame(scene, level, client));
    }
    // Steps the game until the strip's start is at x (strip coordinates); the game fires every
    // 20 ms, so the last step is between 20 and 39 ms.
    bool scrollStripTo(GMiniGameDanceScene* game, float x) {
        for (int32_t i = 0; i < 100 && game->getBlocks().empty(); ++i)
            opener->frame();
        if (game->getBlocks().empty()) return false;
        const SpriteNode* first = game->getBlocks()[0];
        for (int32_t i = 0; i < 100; ++i) {
            if (game->getBlocks().empty() || game->getBlocks()[0] != first) return false;
            const float rest = first->getPosition().x - x;
            if (rest == 0.0f) return true;
            if (rest < 20.0f) return false;
            opener->frame(rest >= 40.0f ? 20 : static_cast<int32_t>(rest));
        }
        return false;
    }
    void press() { ASSERT_TRUE(opener->mouseDown(700, 100)) << opener->failure; }
};

// Where along the strip the line stands at the press, and whether that wins.
TEST_F(DanceInWindow, APressWinsExactlyWhenTheLineIsOnATexturedBlock) {
    struct Row {
        float atStrip;
        int32_t result;
        const char* what;
    };
    const Row rows[] = {
        {-1.0f, 0, "before the strip"},
        {0.0f, 1, "the first block's left edge"},
        {25.0f, 1, "inside the first block"},
        {50.0f, 1, "where the first block's two pieces meet"},
        {60.0f, 1, "the first block's right edge"},
        {61.0f, 0, "just into the gap"},
        {80.0f, 0, "the middle of the gap"},
        {99.0f, 0, "the end of the gap"},
        {100.0f, 1, "the second block's left edge"},
        {130.0f, 1, "two blocks with no gap between"},
        {155.0f, 1, "inside the last block"},
    };
    ASSERT_TRUE(open(11)) << (opener ? opener->failure : "no OpenGL device");
    int32_t returns = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GMiniGameDanceScene* game = start(u"scenes/TestDanceNoClient.vscn");
        ASSERT_NE(game, nullptr) << opener->failure;
        EXPECT_FLOAT_EQ(game->getSpeed(), 1000.0f);
        ASSERT_TRUE(scrollStripTo(game, kLineInStrip - row.atStrip));
        press();
        EXPECT_EQ(game->getResult(), row.result);
        EXPECT_TRUE(game->isOver()) << "without a client copy the press ends the game";
        ASSERT_TRUE(opener->waitUntilClosed());
        EXPECT_EQ(opener->levelReturns(), ++returns);
        EXPECT_EQ(game->getResult(), row.result);
    }
}

// With the client's copy in the holder, a press on a textured block wins and one in a gap
// loses; either way the copy reacts (dances or sulks) and the game then closes, once.
TEST_F(DanceInWindow, TheClientsCopyReactsAndTheGameClosesAfterAWinOrALoss) {
    ASSERT_TRUE(open(11)) << (opener ? opener->failure : "no OpenGL device");
    int32_t returns = 0;
    for (const auto& [atStrip, result] : {std::pair{25.0f, 1}, std::pair{80.0f, 0}}) {
        SCOPED_TRACE(atStrip);
        GMiniGameDanceScene* game = start(u"scenes/TestDance.vscn");
        ASSERT_NE(game, nullptr) << opener->failure;
        ASSERT_NE(game->getClientClone(), nullptr);
        ASSERT_TRUE(scrollStripTo(game, kLineInStrip - atStrip));
        press();
        EXPECT_EQ(game->getResult(), result);
        EXPECT_FALSE(game->isOver()) << "the copy reacts before the game closes";
        ASSERT_TRUE(opener->waitUntilClosed(400)) << "the game stayed open after the press";
        EXPECT_EQ(opener->levelReturns(), ++returns);
        EXPECT_EQ(game->getResult(), result);
    }
}

// On the long strip the game closes half a second after the copy's reaction ends, whether it
// danced (a press on the block) or sulked (a press before the strip reached the line), long
// before the strip would run out; without a press it closes when the strip has run out.
TEST_F(DanceInWindow, TheGameClosesHalfASecondAfterTheCopysReactionOrWhenTheStripEnds) {
    ASSERT_TRUE(open(11)) << (opener ? opener->failure : "no OpenGL device");
    constexpr int32_t kFrameMs = MiniGameOpener::kFrameMs;
    // The strip runs out when its last piece, a line's width (50) long, has its left edge past
    // the strip's start: (400 + 2000 - 50) / 100 s.
    constexpr int32_t kStripFrames = 23500 / kFrameMs;
    const struct {
        const char* what;
        int32_t framesBeforePress;  // -1: no press
        int32_t result;
    } rows[] = {
        // The block enters at the strip's right edge (400) and reaches the line (200) in 2 s.
        {"a press on the block", 2500 / kFrameMs, 1},
        {"a press before the strip", 10, 0},
        {"no press", -1, 0},
    };
    int32_t returns = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        GMiniGameDanceScene* game = start(u"scenes/TestDance.vscn", 1);
        ASSERT_NE(game, nullptr) << opener->failure;
        ASSERT_NE(game->getClientClone(), nullptr);
        ASSERT_FLOAT_EQ(game->getSpeed(), 100.0f);
        int32_t frames = 0;
        if (row.framesBeforePress >= 0) {
            opener->frames(row.framesBeforePress);
            frames += row.framesBeforePress;
            press();
            EXPECT_EQ(game->getResult(), row.result);
            // The copy reacts; the countdown starts when its look has ended.
            int32_t reacting = 0;
            for (; reacting < 200 && game->getCloseCountdown() < 0 && !game->isOver(); ++reacting)
                opener->frame();
            EXPECT_GT(game->getCloseCountdown(), 0)
                << "the copy's reaction did not start the countdown";
            EXPECT_GE(reacting, 5) << "the copy's look takes its time";
            frames += reacting;
            int32_t counting = 0;
            for (; counting < 100 && !game->isOver(); ++counting)
                opener->frame();
            EXPECT_NEAR(counting, GMiniGameDanceScene::kCloseDelayMs / kFrameMs, 1);
            frames += counting;
            EXPECT_LT(frames, kStripFrames / 2) << "the game waited for the strip";
            EXPECT_FALSE(game->getBlockWidths().empty() && game->getBlocks().empty());
        } else {
            for (; frames < 2 * kStripFrames && !game->isOver(); ++frames)
                opener->frame();
            EXPECT_GE(frames, kStripFrames - 5);
            EXPECT_LE(frames, kStripFrames + 25);
            EXPECT_TRUE(game->getBlockWidths().empty() && game->getBlocks().empty());
        }
        EXPECT_TRUE(game->isOver());
        ASSERT_TRUE(opener->waitUntilClosed());
        EXPECT_EQ(opener->levelReturns(), ++returns);
        EXPECT_EQ(game->getResult(), row.result);
    }
}

// Without its file the strip is one block of 100 at 250 pixels a second, and a press on it wins.
TEST_F(DanceInWindow, WithoutItsFileAPressOnTheOneBlockWins) {
    ASSERT_TRUE(open(11, false)) << (opener ? opener->failure : "no OpenGL device");
    GMiniGameDanceScene* game = start(u"scenes/TestDanceNoClient.vscn");
    ASSERT_NE(game, nullptr) << opener->failure;
    EXPECT_FLOAT_EQ(game->getSpeed(), 250.0f);
    // 5 pixels a frame: the block's left edge passes the line.
    for (int32_t i = 0; i < 200; ++i) {
        if (!game->getBlocks().empty() && game->getBlocks()[0]->getPosition().x <= 150.0f) break;
        opener->frame();
    }
    ASSERT_FALSE(game->getBlocks().empty());
    ASSERT_NE(game->getBlocks()[0]->getImage(), nullptr);
    press();
    EXPECT_EQ(game->getResult(), 1);
    ASSERT_TRUE(opener->waitUntilClosed());
    EXPECT_EQ(opener->levelReturns(), 1);
}

// A block whose picture does not load is no block to land on.
TEST_F(DanceInWindow, ABlockWithoutItsPictureLoses) {
    test::writeText(dir / "levels/minigames/dance/block_c.png", "not a picture");
    ASSERT_TRUE(open(11)) << (opener ? opener->failure : "no OpenGL device");
    GMiniGameDanceScene* game = start(u"scenes/TestDanceNoClient.vscn");
    ASSERT_NE(game, nullptr) << opener->failure;
    ASSERT_TRUE(scrollStripTo(game, kLineInStrip - 20.0f));
    ASSERT_EQ(game->getBlocks()[0]->getImage(), nullptr);
    press();
    EXPECT_EQ(game->getResult(), 0);
    ASSERT_TRUE(opener->waitUntilClosed());
    EXPECT_EQ(opener->levelReturns(), 1);
}

}  // namespace
}  // namespace velmora
