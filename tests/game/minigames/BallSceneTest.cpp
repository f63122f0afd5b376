// The balls game over level 1, its balls pressed with the mouse through the window.
#include <gtest/gtest.h>

#include <set>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/NodeEvents.h"
#include "engine/scene/SpriteNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/level/ClientNode.h"
#include "game/minigames/BallScene.h"
#include "tests/game/minigames/MiniGameOpener.h"
#include "tests/game/minigames/MiniGameTestScenes.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
using test::MiniGameOpener;

constexpr char16_t kScene[] = u"scenes/TestBalls.vscn";

// Each test writes its own scene, configuration and pictures into a temporary folder. It then
// opens level 1 over that folder through a MiniGameOpener and plays the balls game for one of the
// level's clients.
class BallSceneTest : public testing::Test {
protected:
    void SetUp() override {
        test::writeText(dir / "scenes/TestBalls.vscn", test::ballsScene(4));
        // Two level elements. Position 0 names the ball prefix and two wrong pictures; position 1
        // names only the prefix. Opening at 1 gives a level without pictures, and opening at 2 a
        // position past the levels.
        test::writeText(dir / "levels/minigames/balls/MiniGameConfiguration.xml", R"(<MiniGame>
  <level><CorrectImagePngPrefixPath value="pics/Ball"/>
    <ImageFilenames value="pics/A.png"/><ImageFilenames value="pics/B.png"/></level>
  <level><CorrectImagePngPrefixPath value="pics/Ball"/></level>
</MiniGame>)");
        // One picture per colour name, each found as the prefix plus the colour plus ".png".
        for (const char* colour : {"Neutral", "Blue", "Red", "Green", "Magenta", "Yellow"})
            ASSERT_TRUE(
                test::makePicture(dir / (std::string("pics/Ball") + colour + ".png"), "red"));
        ASSERT_TRUE(test::makePicture(dir / "pics/A.png", "blue"));
        ASSERT_TRUE(test::makePicture(dir / "pics/B.png", "green"));
    }

    // Replaces any earlier opener, so each call starts a fresh level with the given seed. Returns
    // false when the level fails to open or has no client, with the reason left in
    // opener->failure.
    bool open(int32_t seed, bool withConfigurations = true) {
        opener = std::make_unique<MiniGameOpener>();
        if (!opener->openLevel(1, seed, dir.path().string(), withConfigurations)) return false;
        client = opener->someClient();
        return client != nullptr;
    }
    // Opens the game at the given configuration position for the chosen client and runs 15 frames
    // before returning whatever openGame gave, null included.
    GMiniGameBallScene* start(uint32_t position) {
        auto* game = static_cast<GMiniGameBallScene*>(opener->openGame(kScene, position, client));
        opener->frames(15);
        return game;
    }
    // load hands out a reference, which is dropped at once; the pointer is kept only to compare it
    // with a ball's image.
    CAtlasTexture* picture(const char* name) {
        ContentObject* object =
            opener->content()->load(kContentTypeAtlasTexture, stringw(name), false);
        auto* texture = dynamic_cast<CAtlasTexture*>(object);
        if (object != nullptr) object->drop();
        return texture;
    }
    // The ball's picture sits on its child named Image; a ball without one gives null.
    static CAtlasTexture* imageOf(ButtonNode* ball) {
        auto* sprite = static_cast<SpriteNode*>(ball->findChild(NameId("Image"), 1));
        return sprite != nullptr ? sprite->getImage() : nullptr;
    }
    // The ball's position in the game's list, or -1 when it is not in the list.
    static int32_t indexOf(GMiniGameBallScene* game, ButtonNode* ball) {
        for (uint32_t i = 0; i < game->getBalls().size(); ++i)
            if (game->getBalls()[i] == ball) return static_cast<int32_t>(i);
        return -1;
    }
    // The click goes in through the window; the null driver loads no pictures for the ball's
    // sprites to be hit by, so a click that does not get through ends as the press the
    // control would have sent, as the headless player's presses do.
    void clickBall(GMiniGameBallScene* game, int32_t index) {
        ButtonNode* ball = game->getBalls()[index];
        const bool shown = ball->isVisible();
        // Aims at x = 100 + 120 * index + 32 and y = 324, so ball 2 is clicked at (372, 324).
        opener->click(100 + 120 * index + 32, 300 + 24);
        opener->frames(2);
        // The fallback press is sent only when a visible ball is still visible after the click and
        // the game is still running. A ball that was already hidden, or one the click has handled,
        // gets no second press.
        if (!shown || !ball->isVisible() || game->isOver()) return;
        const RefPtr<CEvent> signal = RefPtr<CEvent>::adopt(new CEventNodeControlSignal(ball));
        ball->dispatch(kDispatchOwnThenParent, signal.get());
    }

    vyk::test::TempDir dir;
    std::unique_ptr<MiniGameOpener> opener;
    GClientNode* client = nullptr;
};

TEST_F(BallSceneTest, WrongBallsDisappearAndTheRightOneClosesTheGameBackToTheLevel) {
    ASSERT_TRUE(open(7)) << opener->failure;
    GMiniGameBallScene* game = start(0);
    ASSERT_NE(game, nullptr) << opener->failure;
    ASSERT_EQ(game->getBalls().size(), 4u) << "the non-button child is no ball";
    ASSERT_NE(game->getCorrectBall(), nullptr);
    const int32_t correct = indexOf(game, game->getCorrectBall());

    // The right picture is the client's colour; the others go by position through the names.
    const std::string right = std::string("pics/Ball") + ballColorName(client->getColor()) + ".png";
    EXPECT_EQ(imageOf(game->getCorrectBall()), picture(right.c_str()));
    for (int32_t i = 0; i < 4; ++i) {
        if (i == correct) continue;
        // The wrong pictures alternate by index: even balls show A and odd ones show B.
        EXPECT_EQ(imageOf(game->getBalls()[i]), picture(i % 2 == 0 ? "pics/A.png" : "pics/B.png"))
            << "ball " << i;
    }

    // The next ball round the list, wrapping: correct 3 gives 0.
    const int32_t wrong = (correct + 1) % 4;
    clickBall(game, wrong);
    opener->frames(2);
    EXPECT_FALSE(game->getBalls()[wrong]->isVisible());
    EXPECT_FALSE(game->isOver());
    // A hidden ball takes no more presses, and an empty spot none at all.
    clickBall(game, wrong);
    opener->click(20, 700);
    opener->frames(2);
    EXPECT_FALSE(game->isOver());

    clickBall(game, correct);
    ASSERT_TRUE(opener->waitUntilClosed());
    EXPECT_TRUE(game->isClosed());
    EXPECT_EQ(game->getResult(), 0) << "the balls game sets no result";
    EXPECT_EQ(game->getClient(), client);
    EXPECT_EQ(opener->levelReturns(), 1);
}

TEST_F(BallSceneTest, TheRightBallMovesWithTheSeedWhileTheWrongPicturesStay) {
    std::set<int32_t> positions;
    // Five seeds must put the right ball in at least two places, while each wrong ball keeps the
    // picture its index gives.
    for (int32_t seed : {1, 2, 3, 4, 5}) {
        ASSERT_TRUE(open(seed)) << opener->failure;
        GMiniGameBallScene* game = start(0);
        ASSERT_NE(game, nullptr);
        const int32_t correct = indexOf(game, game->getCorrectBall());
        positions.insert(correct);
        for (int32_t i = 0; i < 4; ++i) {
            if (i == correct) continue;
            EXPECT_EQ(imageOf(game->getBalls()[i]),
                      picture(i % 2 == 0 ? "pics/A.png" : "pics/B.png"));
        }
        // Releases this seed's opener before the next one opens a fresh level.
        opener.reset();
    }
    EXPECT_GT(positions.size(), 1u);
}

// Without a right ball no press could end the game: it closes by itself, result 0.
TEST_F(BallSceneTest, AGameWithoutARightBallClosesAtOnce) {
    struct Row {
        const char* what;
        bool withConfigurations;
        uint32_t position;
        int ballCount;
    };
    // Each row takes away one thing the right ball needs: the configuration file, a level element
    // at the position, the pictures, or the balls themselves.
    const Row rows[] = {
        {"no configuration file", false, 0, 4},
        {"a position past the levels", true, 2, 4},
        {"a level without pictures", true, 1, 4},
        {"no balls", true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rewrites the scene for this row before opening, so the no-balls row gets a scene with
        // zero balls.
        test::writeText(dir / "scenes/TestBalls.vscn", test::ballsScene(row.ballCount));
        ASSERT_TRUE(open(3, row.withConfigurations)) << opener->failure;
        GMiniGameBallScene* game = start(row.position);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getCorrectBall(), nullptr);
        // Passes a smaller wait to waitUntilClosed, since the game should close with no input at
        // all.
        ASSERT_TRUE(opener->waitUntilClosed(50));
        EXPECT_EQ(game->getResult(), 0);
        EXPECT_EQ(opener->levelReturns(), 1);
        opener.reset();
    }
}

}  // namespace
}  // namespace velmora
