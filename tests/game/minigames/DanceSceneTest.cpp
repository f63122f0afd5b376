// The dance game over level 1: the strip scrolls on the level's scene manager's clock and the
// one press that counts is a left-button press through the window.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/scene/SpriteNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/ClientNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/minigames/DanceScene.h"
#include "tests/game/minigames/MiniGameOpener.h"
#include "tests/game/minigames/MiniGameTestScenes.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
using test::MiniGameOpener;

constexpr char16_t kDanceScene[] = u"scenes/TestDance.vscn";
// The line's x in the strip's coordinates: the line at 300, the strip at 100.
constexpr float kLineInStrip = 200.0f;

class DanceSceneTest : public testing::Test {
protected:
    void SetUp() override {
        test::writeText(dir / "scenes/TestDance.vscn", test::danceScene(50));
        test::writeText(dir / "scenes/TestDanceNoClient.vscn", test::danceScene(50, false));
        test::writeText(dir / "levels/minigames/dance/MiniGameConfiguration.xml", R"(<MiniGame>
  <level><speed value="500"/><BlockWidths value="60"/><BlockWidths value="40"/>
    <BlockWidths value="0"/><BlockWidths value="30"/></level>
  <level><speed value="100"/></level>
</MiniGame>)");
        ASSERT_TRUE(test::makePicture(dir / "levels/minigames/dance/block_c.png", "orange"));
    }

    bool open(bool withConfigurations = true) {
        opener = std::make_unique<MiniGameOpener>();
        if (!opener->openLevel(1, 11, dir.path().string(), withConfigurations)) return false;
        client = opener->someClient();
        return client != nullptr;
    }
    GMiniGameDanceScene* start(uint32_t position, const char16_t* scene = kDanceScene) {
        return static_cast<GMiniGameDanceScene*>(opener->openGame(scene, position, client));
    }
    // Frames until the first block's left edge is at or left of x (strip coordinates).
    bool scrollFirstBlockTo(GMiniGameDanceScene* game, float x) {
        for (int32_t i = 0; i < 400; ++i) {
            const auto& blocks = game->getBlocks();
            if (!blocks.empty() && blocks[0]->getPosition().x <= x) return true;
            opener->frame();
        }
        return false;
    }
    void press() { opener->mouseDown(700, 100); }

    vyk::test::TempDir dir;
    std::unique_ptr<MiniGameOpener> opener;
    GClientNode* client = nullptr;
};

TEST_F(DanceSceneTest, WithoutItsFileTheStripIsOneBlockAndAPressOnItWins) {
    ASSERT_TRUE(open(false)) << opener->failure;
    GMiniGameDanceScene* game = start(0);
    ASSERT_NE(game, nullptr) << opener->failure;
    EXPECT_FLOAT_EQ(game->getSpeed(), 250.0f);
    // 250 pixels a second, 5 a frame: the block enters at the right edge and reaches the line.
    ASSERT_TRUE(scrollFirstBlockTo(game, kLineInStrip - 40.0f));
    // One block of 100, laid out a line's width (50) at a time.
    float length = 0.0f;
    for (const SpriteNode* piece : game->getBlocks())
        length += piece->getBounds().x;
    EXPECT_FLOAT_EQ(length, 100.0f);
    press();
    EXPECT_EQ(game->getPresses(), 1);
    const int32_t result = game->getResult();
    // The null driver loads no block picture, so the block counts as a gap there.
    EXPECT_EQ(result, game->getBlocks()[0]->getImage() != nullptr ? 1 : 0);
    ASSERT_TRUE(opener->waitUntilClosed(400));
    EXPECT_EQ(game->getResult(), result);
    EXPECT_EQ(opener->levelReturns(), 1);
}

TEST_F(DanceSceneTest, TheStripRunsOutWithoutAPressAndTheGameClosesOnce) {
    ASSERT_TRUE(open()) << opener->failure;
    GMiniGameDanceScene* game = start(0);
    ASSERT_NE(game, nullptr);
    // 400 pixels to the left edge and 130 of strip at 500 a second: about 53 frames.
    int32_t frames = 0;
    for (; frames < 200 && !game->isOver(); ++frames)
        opener->frame();
    EXPECT_TRUE(game->isOver());
    EXPECT_GE(frames, 45);
    EXPECT_LE(frames, 60);
    ASSERT_TRUE(opener->waitUntilClosed());
    EXPECT_EQ(game->getResult(), 0);
    EXPECT_EQ(opener->levelReturns(), 1);

    // A level element without widths lays out nothing: the game ends on its first updates.
    GMiniGameDanceScene* empty = start(1);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(opener->waitUntilClosed(50));
    EXPECT_TRUE(empty->getBlocks().empty());
    EXPECT_EQ(opener->levelReturns(), 2);
}

// Numbers a damaged install or a modder may leave in the file: no overflow (the sanitizers of
// the test build stop at any), the strip keeps a bounded number of pieces and takes the press.
TEST_F(DanceSceneTest, HostileNumbersInTheFileGiveNoOverflowAndABoundedStrip) {
    struct Row {
        const char* name;
        const char* speed;
        std::vector<const char*> widths;
    };
    const Row rows[] = {
        {"largest speed", "2147483647", {"40"}},
        {"largest width", "500", {"2147483647"}},
        {"largest", "2147483647", {"2147483647", "2147483647"}},
        {"negative", "-2147483648", {"-2147483648", "-5", "40"}},
        {"NaN", "NaN", {"NaN", "40"}},
        {"1e309", "1e309", {"1e309", "1e309"}},
        {"empty", "", {"", "40"}},
        {"beyond int", "99999999999", {"99999999999"}},
    };
    std::string file = "<MiniGame>\n";
    for (const Row& row : rows) {
        file += std::string("<level><speed value=\"") + row.speed + "\"/>";
        for (const char* width : row.widths)
            file += std::string("<BlockWidths value=\"") + width + "\"/>";
        file += "</level>\n";
    }
    test::writeText(dir / "levels/minigames/dance/MiniGameConfiguration.xml", file + "</MiniGame>");
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_TRUE(open()) << opener->failure;
        GMiniGameDanceScene* game = start(i);
        ASSERT_NE(game, nullptr) << opener->failure;
        for (int32_t frame = 0; frame < 200 && !game->isOver(); ++frame) {
            opener->frame();
            EXPECT_LE(game->getBlocks().size(), 64u);
            if (frame == 60) press();
        }
        EXPECT_LE(game->getPresses(), 1);
        opener->frames(100);
        opener.reset();
    }
}

// Without a client copy the press closes the game at once; the strip running out afterwards,
// or a second press, does not close it again.
TEST_F(DanceSceneTest, APressWithoutAClientCopyClosesTheGameOnce) {
    ASSERT_TRUE(open()) << opener->failure;
    GMiniGameDanceScene* game = start(0, u"scenes/TestDanceNoClient.vscn");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getClientClone(), nullptr);
    ASSERT_TRUE(scrollFirstBlockTo(game, kLineInStrip - 10.0f));
    press();
    EXPECT_TRUE(game->isOver());
    const int32_t result = game->getResult();
    press();
    EXPECT_EQ(game->getPresses(), 1);
    ASSERT_TRUE(opener->waitUntilClosed());
    opener->frames(100);
    EXPECT_EQ(opener->levelReturns(), 1);
    EXPECT_EQ(game->getResult(), result) << "the second press changed nothing";
}

// The level's client stands in the game's holder as a copy of its own look (the template its
// configuration names; the client itself is named for its queue place). A winning press and a
// losing one each let the copy react, then close the game once.
TEST_F(DanceSceneTest, TheClientsCopyReactsToThePressAndThenTheGameCloses) {
    ASSERT_TRUE(open()) << opener->failure;
    ASSERT_NE(client->getClientConfig(), nullptr);
    ASSERT_NE(client->getName(), client->getClientConfig()->TemplateName);
    int32_t returns = 0;
    for (const float lineAt : {40.0f, 61.0f + 20.0f}) {
        SCOPED_TRACE(lineAt);
        GMiniGameDanceScene* game = start(0);
        ASSERT_NE(game, nullptr);
        BaseNode* copy = game->getClientClone();
        ASSERT_NE(copy, nullptr) << "no copy of the client in the holder";
        EXPECT_TRUE(copy->isKindOf(kNodeTypeIdClient));
        EXPECT_EQ(copy->getParent(), game->findChild(NameId("Client"), -1));
        EXPECT_TRUE(copy->isVisible());
        EXPECT_NE(copy, client);
        ASSERT_TRUE(scrollFirstBlockTo(game, kLineInStrip - lineAt));
        press();
        EXPECT_EQ(game->getPresses(), 1);
        EXPECT_FALSE(game->isOver()) << "the copy reacts first";
        ASSERT_TRUE(opener->waitUntilClosed(400)) << "the game stayed open after the press";
        EXPECT_EQ(opener->levelReturns(), ++returns);
    }
}

// The update hook runs only while the game is on screen: loaded and set up but not shown, its
// strip stands still.
TEST_F(DanceSceneTest, AGameNotEnteredGetsNoUpdates) {
    ASSERT_TRUE(open(false)) << opener->failure;
    ContentObject* loaded =
        opener->content()->load(kContentTypeSceneNode, stringw(kDanceScene), false);
    const RefPtr<GMiniGameDanceScene> game =
        RefPtr<GMiniGameDanceScene>::adopt(dynamic_cast<GMiniGameDanceScene*>(loaded));
    ASSERT_TRUE(game);
    MiniGameLaunchRecord launch;
    launch.client = client;
    game->setUp(launch);
    opener->frames(30);
    EXPECT_TRUE(game->getBlocks().empty());
    EXPECT_FLOAT_EQ(game->getScrolled(), 0.0f);
    EXPECT_EQ(game->getUpdater(), nullptr);
}

}  // namespace
}  // namespace velmora
