// The roulette game opened over level 1 as an opener must and stopped with a click through the
// fake window system at chosen moments: inside the green sector it is won, on its edges or
// outside lost; the verdict shows, the game closes half a second after the stop, with and
// without its configuration file, and from scene files that lack some of its nodes.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"
#include "game/minigames/RouletteScene.h"
#include "game/widgets/EllipseSectorNode.h"
#include "tests/game/minigames/MiniGameOpener.h"
#include "tests/game/minigames/MiniGamePlay.h"

namespace velmora {
namespace {

using namespace vyk;
using test::MiniGameOpener;

constexpr const char16_t* kRouletteScene = u"scenes/MiniGameRoulette.vscn";
constexpr const char* kConfigurationFile = "levels/minigames/roul/MiniGameConfiguration.xml";

std::string configuration(const std::string& levels) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MiniGame>\n" + levels + "</MiniGame>\n";
}

// A level element with the values as the file holds them.
std::string level(const std::string& angle1, const std::string& angle2, const std::string& speed) {
    return "<level><angle1 value=\"" + angle1 + "\"/><angle2 value=\"" + angle2 +
           "\"/><speed value=\"" + speed + "\"/></level>\n";
}

std::string level(int32_t angle1, int32_t angle2, int32_t speed) {
    return level(std::to_string(angle1), std::to_string(angle2), std::to_string(speed));
}

class RouletteGame : public testing::Test {
protected:
    // Level 1 with the given configuration file (none: the games' files are missing).
    void open(int32_t seed, const std::string* configurationText) {
        opener = std::make_unique<MiniGameOpener>();
        if (configurationText != nullptr)
            test::writeFile(folder, kConfigurationFile, *configurationText);
        ASSERT_TRUE(
            opener->openLevel(1, seed, folder.path().string(), configurationText != nullptr))
            << opener->failure;
        client = opener->someClient();
        ASSERT_NE(client, nullptr);
    }
    GMiniGameRoulScene* start(uint32_t position, const char16_t* file = kRouletteScene) {
        GMiniGameScene* game = opener->openGame(stringw(file), position, client);
        EXPECT_NE(game, nullptr) << opener->failure;
        if (game == nullptr) return nullptr;
        EXPECT_EQ(game->getClassName(), stringw(u"GMiniGameRoulScene"));
        return static_cast<GMiniGameRoulScene*>(game);
    }
    // The player clicks the middle of the dial.
    void click() { opener->click(512, 330); }
    static std::u16string infoText(GMiniGameRoulScene* game) {
        return game->getInfoText() != nullptr
                   ? std::u16string(game->getInfoText()->getText().c_str())
                   : std::u16string();
    }

    vyk::test::TempDir folder;
    std::unique_ptr<MiniGameOpener> opener;
    GClientNode* client = nullptr;
};

TEST_F(RouletteGame, AClickWhileTheNeedleIsInTheGreenWinsAndTheGameClosesHalfASecondLater) {
    const std::string file = configuration(level(90, 150, 2));
    for (const bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "lose");
        open(21, &file);
        GMiniGameRoulScene* game = start(0);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getWinFrom(), game->getStartAngle() + 90);
        EXPECT_EQ(game->getWinTo(), game->getStartAngle() + 150);
        // The player sees the dial once it has faded in.
        opener->frames(12);
        // The needle turns speed x 30 degrees a second: 1.2 degrees a frame, kept whole.
        int32_t frames = 0;
        auto inGreen = [&] {
            return game->getWinFrom() < game->getNeedle() && game->getNeedle() < game->getWinTo();
        };
        while (inGreen() != win && frames < 2000) {
            opener->frame();
            ++frames;
        }
        ASSERT_EQ(inGreen(), win);
        const int32_t stopped = game->getNeedle();
        click();
        EXPECT_FALSE(game->isSpinning());
        EXPECT_EQ(game->getResult(), win ? 1 : 0);
        EXPECT_EQ(infoText(game), win ? u"YOU WIN!" : u"YOU LOSER!");
        // The needle stands where it was stopped, and the game waits before closing.
        opener->frames(20);
        EXPECT_EQ(game->getNeedle(), stopped);
        EXPECT_FALSE(game->isOver());
        ASSERT_TRUE(opener->waitUntilClosed(60));
        EXPECT_EQ(game->getResult(), win ? 1 : 0);
        EXPECT_EQ(opener->levelReturns(), 1);
    }
}

TEST_F(RouletteGame, ASecondClickJudgesTheSameNeedleAndKeepsTheCountdown) {
    open(4, nullptr);
    GMiniGameRoulScene* game = start(0);
    ASSERT_NE(game, nullptr);
    opener->frames(30);
    click();
    const int32_t verdict = game->getResult();
    const std::u16string shown = infoText(game);
    opener->frames(15);
    click();
    EXPECT_EQ(game->getResult(), verdict);
    EXPECT_EQ(infoText(game), shown);
    // 500 ms from the first click: 300 have passed, the rest and a frame close it.
    opener->frames(11);
    EXPECT_TRUE(game->isOver());
    ASSERT_TRUE(opener->waitUntilClosed(40));
    EXPECT_EQ(opener->levelReturns(), 1);
}

TEST_F(RouletteGame, WithoutItsFileOrALevelElementTheDialUsesItsOwnAngles) {
    const std::string file = configuration(level(100, 300, 1));
    struct Case {
        const char* name;
        bool withFile;
        uint32_t position;
        int32_t angle1, angle2, speed;
    };
    const Case cases[] = {
        {"no file", false, 0, 20, 40, 10},
        {"past the levels", true, 1, 20, 40, 10},
        {"from the file", true, 0, 100, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(9, c.withFile ? &file : nullptr);
        GMiniGameRoulScene* game = start(c.position);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getAngle1(), c.angle1);
        EXPECT_EQ(game->getAngle2(), c.angle2);
        EXPECT_EQ(game->getSpeed(), c.speed);
        const int32_t dial = game->getStartAngle();
        EXPECT_GE(dial, 0);
        EXPECT_LE(dial, 360);
        const int32_t bounds[4] = {dial, dial + c.angle1, dial + c.angle2, dial + 360};
        const uint32_t tints[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
        for (int32_t i = 0; i < 3; ++i) {
            GEllipseSectorNode* sector = game->getSector(i);
            ASSERT_NE(sector, nullptr);
            EXPECT_EQ(sector->getAngle1(), bounds[i]);
            EXPECT_EQ(sector->getAngle2(), bounds[i + 1]);
            EXPECT_EQ(sector->getTintColor().getArgb(), tints[i]);
        }
        // Frame by frame the needle turns by elapsed x speed x 0.03 whole degrees, shown 225
        // degrees further on, and goes back to the dial's start after a whole turn.
        opener->frames(15);
        bool wrapped = false;
        for (int32_t i = 0; i < 200; ++i) {
            const int32_t before = game->getNeedle();
            opener->frame();
            const int32_t turned = before + c.speed * 20 * 3 / 100;
            if (turned > dial + 360) {
                EXPECT_EQ(game->getNeedle(), dial);
                wrapped = true;
            } else {
                EXPECT_EQ(game->getNeedle(), turned);
            }
            EXPECT_EQ(game->getNeedleNode()->getRotation().z, static_cast<float>(turned + 225));
        }
        if (c.speed == 10) {
            EXPECT_TRUE(wrapped);
        }
        click();
        ASSERT_TRUE(opener->waitUntilClosed(60));
    }
}

TEST_F(RouletteGame, TheGreenSectorsEdgesLoseAndAnEmptyGreenSectorAlwaysLoses) {
    // A needle that does not turn (speed 0) stands at a distance from the dial's start that
    // the seed fixes; the level elements put the green sector's edges on it.
    const std::string still = configuration(level(0, 0, 0));
    open(33, &still);
    GMiniGameRoulScene* probe = start(0);
    ASSERT_NE(probe, nullptr);
    const int32_t d = probe->getNeedle() - probe->getStartAngle();
    ASSERT_GE(d, 2);
    opener.reset();

    struct Case {
        const char* name;
        int32_t angle1, angle2;
        int32_t result;
    };
    const Case cases[] = {
        {"inside", d - 1, d + 1, 1},   {"on its start", d, d + 20, 0},
        {"on its end", d - 20, d, 0},  {"empty sector", d + 1, d - 1, 0},
        {"outside", d + 1, d + 40, 0},
    };
    std::string levels;
    for (const Case& c : cases)
        levels += level(c.angle1, c.angle2, 0);
    const std::string file = configuration(levels);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        open(33, &file);
        GMiniGameRoulScene* game = start(i);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->getNeedle() - game->getStartAngle(), d);
        opener->frames(20);
        EXPECT_EQ(game->getNeedle() - game->getStartAngle(), d) << "a speed of 0 keeps it still";
        click();
        EXPECT_EQ(game->getResult(), cases[i].result);
        ASSERT_TRUE(opener->waitUntilClosed(60));
        opener.reset();
    }
}

// Hostile numbers in the file, as a damaged install or a modder may leave them: the dial's sums
// stay within int (the sanitizers of the test build stop at any overflow), the verdict is what the
// file's angles say, and the game closes as usual.
TEST_F(RouletteGame, HostileNumbersInTheFileGiveNoOverflowAndTheFilesVerdict) {
    struct Case {
        const char* name;
        const char* angle1;
        const char* angle2;
        const char* speed;
        int32_t result;  // -1: either, the needle ends wherever the speed takes it
    };
    const Case cases[] = {
        {"largest angles", "2147483647", "2147483647", "0", 0},
        {"the whole int range green", "-2147483648", "2147483647", "0", 1},
        {"largest angle2", "0", "2147483647", "0", 1},
        {"negative angles", "-400", "-1", "0", 0},
        {"largest speed", "0", "2147483647", "2147483647", -1},
        {"negative speed", "-2147483648", "2147483647", "-2147483648", 1},
        {"NaN, 1e309, empty", "NaN", "1e309", "", 0},
        {"beyond int", "99999999999", "-99999999999", "99999999999", -1},
    };
    std::string levels;
    for (const Case& c : cases)
        levels += level(c.angle1, c.angle2, c.speed);
    const std::string file = configuration(levels);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        open(17, &file);
        GMiniGameRoulScene* game = start(i);
        ASSERT_NE(game, nullptr);
        opener->frames(20);
        click();
        if (cases[i].result >= 0) {
            EXPECT_EQ(game->getResult(), cases[i].result);
        }
        EXPECT_LE(game->getWinFrom() - game->getStartAngle(), 1 << 30);
        ASSERT_TRUE(opener->waitUntilClosed(60));
        opener.reset();
    }
}

// A roulette scene with only the named children of "Scene" (and of "sectorNode").
std::string rouletteScene(bool needle, bool info, const std::string& sectors) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SceneNode Type=\"GMiniGameRoulScene\"><Properties>"
        "<vector3d Name=\"Bounds\" Value=\"1024;768;0\"/></Properties>"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" Value=\"Scene\"/>"
        "<vector3d Name=\"Bounds\" Value=\"1024;768;0\"/></Properties>";
    if (needle)
        xml +=
            "<SceneNode Type=\"SpriteNode\"><Properties><string Name=\"Name\" Value=\"Fg\"/>"
            "</Properties></SceneNode>";
    if (info)
        xml +=
            "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" "
            "Value=\"InfoText\"/></Properties></SceneNode>";
    if (sectors != "-") {
        xml +=
            "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" "
            "Value=\"sectorNode\"/></Properties>";
        for (char n : sectors)
            xml += std::string(
                       "<SceneNode Type=\"GEllipseSectorNode\"><Properties><string "
                       "Name=\"Name\" Value=\"c") +
                   n + "\"/></Properties></SceneNode>";
        xml += "</SceneNode>";
    }
    xml += "</SceneNode></SceneNode>\n";
    return xml;
}

TEST_F(RouletteGame, AScenesMissingNodesAreLeftOutAndTheGameStillPlays) {
    struct Case {
        const char* name;
        bool needle, info;
        const char* sectors;
    };
    const Case cases[] = {
        {"Bare", false, false, "-"},
        {"NoNeedle", false, true, "123"},
        {"OneSector", true, true, "2"},
        {"NoSectors", true, false, ""},
    };
    for (const Case& c : cases)
        test::writeFile(folder, std::string("scenes/Roulette") + c.name + ".vscn",
                        rouletteScene(c.needle, c.info, c.sectors));
    open(2, nullptr);
    int32_t returns = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("scenes/Roulette") + c.name + ".vscn";
        GMiniGameRoulScene* game = start(0, std::u16string(name.begin(), name.end()).c_str());
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getNeedleNode() != nullptr, c.needle);
        EXPECT_EQ(game->getInfoText() != nullptr, c.info);
        const int32_t before = game->getNeedle();
        opener->frames(20);
        EXPECT_NE(game->getNeedle(), before) << "the needle turns without its picture";
        if (GEllipseSectorNode* green = game->getSector(1)) {
            EXPECT_EQ(green->getAngle1(), game->getWinFrom());
        }
        click();
        EXPECT_FALSE(game->isSpinning());
        if (c.info) {
            EXPECT_FALSE(infoText(game).empty());
        }
        ASSERT_TRUE(opener->waitUntilClosed(60));
        EXPECT_EQ(opener->levelReturns(), ++returns);
    }
}

}  // namespace
}  // namespace velmora
