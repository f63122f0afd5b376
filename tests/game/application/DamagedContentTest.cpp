// One shipped file damaged (left out, cut short, a button renamed, its steps removed) before the
// game starts: the player meets the screen the file belongs to as a person does, the game's log
// names the file and what was skipped, and the player still has a way on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "engine/content/Profile.h"
#include "engine/device/Device.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/SceneManager.h"
#include "game/base/AppGlobals.h"
#include "game/base/SceneNavigation.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/ShopScene.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/DamagedAssets.h"
#include "tests/game/application/ScreensPlayer.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using namespace vyk;

namespace fs = std::filesystem;

// Where the player stands when the game starts, and what they do there.
enum class Route {
    // A new player: Play on the main menu, the opening comic read, then level 1.
    FirstLevel,
    // A new player: Play on the main menu; the opening comic stands over the map.
    OpeningComic,
    // Levels 1 and 2 won: Play opens the shop of level 3.
    Shop,
    // As Shop, with the tutorials on.
    ShopTutorial,
    // A new player in level 1 presses Escape.
    EscapeInALevel,
    // Levels 1 and 2 won, with the cheats: keys 3 and 5 on the map open those comics.
    MapComicKeys,
    // A new player: Play on the main menu, the opening comic read, level 1 opened; the built
    // archive lies beside the assets folder.
    FrontEnd,
    // A new player: Play on the main menu, the opening comic read and its Next pressed, then
    // the map's Play: level 1 cannot be opened, and each time the player is left on the map.
    RefusedFirstLevel,
};

struct DamagedFile {
    const char* name;
    const char* file;  // inside the assets folder
    // Makes the damaged text from the built one; null leaves the file out.
    std::string (*change)(const std::string& built);
    const char* told;  // the warning after "<file>: "
    Route route;
    // A line the log must not hold: what did not happen.
    const char* untold = nullptr;
};

std::string cutInHalf(const std::string& built) {
    return built.substr(0, built.size() / 2);
}

// One bit flipped halfway through: the closing tag there no longer closes its element.
std::string bitFlippedHalfway(const std::string& built) {
    std::string text = built;
    const std::string tag = "</SceneNode>";
    const size_t at = text.find(tag, text.size() / 2);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text[at + tag.size() - 2] ^= 0x01;
    return text;
}

// The first button of that name renamed.
std::string renamed(const std::string& built, const char* name) {
    std::string text = built;
    const std::string from = std::string("<string Name=\"Name\" Value=\"") + name + "\"/>";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << name;
    if (at != std::string::npos)
        text.replace(at, from.size(), "<string Name=\"Name\" Value=\"RenamedButton\"/>");
    return text;
}

std::string withoutActions(const std::string& built) {
    return std::regex_replace(built, std::regex("<Actions>[^]*?</Actions>"), "");
}

std::string withUnknownActionType(const std::string& built) {
    return std::regex_replace(built, std::regex("Type=\"MouseClick\""), "Type=\"MouseClack\"",
                              std::regex_constants::format_first_only);
}

class DamagedContent : public testing::TestWithParam<DamagedFile> {
protected:
    void pressKey(int32_t key) {
        game.backend()->pushMessage(makeKeyMessage(PlatformMessageType::KeyDown, key, 0, {}));
        game.backend()->pushMessage(makeKeyMessage(PlatformMessageType::KeyUp, key, 0, {}));
        while (game.backend()->getPendingMessageCount() > 0)
            game.device()->run();
        game.update(30, 10);
    }

    // Frames pass until the main layer shows a scene of the type on top.
    bool reaches(int32_t typeId) { return game.waitForScene(typeId, 300) != nullptr; }

    // The player walks the row's route; true when the way on is found.
    void walk(Route route, CProfile* player, test::ScreensPlayer& screens) {
        const bool wonTwo =
            route == Route::Shop || route == Route::ShopTutorial || route == Route::MapComicKeys;
        player->setBool("ShowTutorialOn", route == Route::ShopTutorial);
        if (wonTwo) test::setWonFirstTwoLevels(player);
        switch (route) {
            case Route::FrontEnd:
                ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
                EXPECT_NE(screens.hud(), nullptr);
                break;
            case Route::FirstLevel: {
                ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
                GGamePlayScene* hud = screens.hud();
                ASSERT_NE(hud, nullptr);
                game.update(30, 20);
                EXPECT_TRUE(hud->isBriefingDone());
                break;
            }
            case Route::OpeningComic: {
                ASSERT_TRUE(screens.openMapFromMenu()) << screens.failure();
                if (game.currentScene()->getTypeId() == kNodeTypeIdComicsScene) {
                    // Only Escape is left to the reader: it goes on as Next would.
                    pressKey(kVkEscape);
                    ASSERT_TRUE(screens.waitForLevelScreen()) << screens.failure();
                } else {
                    ASSERT_TRUE(screens.playFromMap()) << screens.failure();
                }
                EXPECT_NE(screens.hud(), nullptr) << "level 1 has no shop";
                break;
            }
            case Route::Shop: {
                ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
                ASSERT_NE(game.currentScene(), nullptr);
                ASSERT_EQ(game.currentScene()->getTypeId(), kNodeTypeIdGameShopScene);
                pressKey(kVkEscape);
                EXPECT_TRUE(reaches(kNodeTypeIdGamePlayScene)) << "Escape stands for Continue";
                break;
            }
            case Route::ShopTutorial: {
                ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
                ASSERT_EQ(screens.hud(), nullptr) << "level 3 opens the shop first";
                auto* shop = static_cast<GGameShopScene*>(game.currentScene());
                ASSERT_EQ(shop->getTypeId(), kNodeTypeIdGameShopScene);
                // Left out, there is no tutorial; damaged, its hints wait for Skip.
                EXPECT_EQ(shop->getTutorial() != nullptr, GetParam().change != nullptr);
                if (shop->getTutorial() != nullptr) {
                    ASSERT_TRUE(game.clickNamed("SkipTutorialButton"));
                    game.update(30, 10);
                    EXPECT_EQ(shop->getTutorial(), nullptr);
                }
                ASSERT_TRUE(screens.buyOneUpgradeAndContinue()) << screens.failure();
                EXPECT_NE(screens.hud(), nullptr);
                break;
            }
            case Route::EscapeInALevel: {
                ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
                ASSERT_NE(screens.hud(), nullptr);
                // The start pop-ups closed by their buttons first: Escape is the HUD's then.
                screens.waitForHint(200);
                ASSERT_EQ(game.currentScene(), screens.hud());
                pressKey(kVkEscape);
                EXPECT_TRUE(reaches(kNodeTypeIdMapScene)) << "the map stands in for the menu";
                break;
            }
            case Route::RefusedFirstLevel: {
                ASSERT_TRUE(screens.openMapFromMenu()) << screens.failure();
                ASSERT_TRUE(screens.readComicAndNext()) << screens.failure();
                // Back on the map, the comic gone: its Next would open the level again.
                ASSERT_TRUE(reaches(kNodeTypeIdMapScene));
                EXPECT_FALSE(hasSceneOfTypeBelow(game.currentScene(), kNodeTypeIdComicsScene));
                EXPECT_FALSE(screens.playFromMap());
                EXPECT_TRUE(reaches(kNodeTypeIdMapScene)) << screens.failure();
                EXPECT_FALSE(hasSceneOfTypeBelow(game.currentScene(), kNodeTypeIdComicsScene));
                break;
            }
            case Route::MapComicKeys: {
                g_cheatsEnabled = true;
                ASSERT_TRUE(screens.openMapFromMenu()) << screens.failure();
                SceneNode* map = screens.map();
                pressKey(GetParam().file[std::string(GetParam().file).size() - 6]);
                EXPECT_EQ(game.currentScene(), map);
                ASSERT_TRUE(screens.playFromMap()) << screens.failure();
                break;
            }
        }
    }

    test::GameHarness game;
};

TEST_P(DamagedContent, TheLogNamesTheFileAndThePlayerGoesOn) {
    const DamagedFile& damage = GetParam();
    const test::DamagedAssets assets(damage.file, damage.change, damage.route == Route::FrontEnd);
    assets.use();
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    CProfile* player = game.addCurrentPlayer(u"Ines");
    ASSERT_NE(player, nullptr);
    test::ScreensPlayer screens(game);
    walk(damage.route, player, screens);

    const fs::path log = game.home().path() / "data" / "Korvath" / "Velmora" / "Velmora.log";
    const std::string text = vyk::test::LogFileCapture::readLogFile(log);
    const std::string line = std::string("WRN: ") + damage.file + ": " + damage.told;
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    if (damage.untold != nullptr) {
        EXPECT_EQ(text.find(damage.untold), std::string::npos) << damage.untold << "\n" << text;
    }
    g_cheatsEnabled = false;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedContent,
    testing::Values(
        DamagedFile{"BriefingLeftOut", "scenes/BriefingScene.vscn", nullptr,
                    "is missing; the level starts without its briefing", Route::FirstLevel},
        DamagedFile{"OpeningComicLeftOut", "scenes/ComicsScene1.vscn", nullptr,
                    "is missing; the map opens without it", Route::OpeningComic},
        DamagedFile{"OpeningComicWithoutNext", "scenes/ComicsScene1.vscn",
                    [](const std::string& built) { return renamed(built, "NextButton"); },
                    "the comic has no NextButton to go on; Escape goes on in its place",
                    Route::OpeningComic},
        DamagedFile{"OpeningComicCutShort", "scenes/ComicsScene1.vscn", &cutInHalf,
                    "gives no scene; the map opens without it", Route::OpeningComic,
                    "has no NextButton"},
        DamagedFile{"GamePlayCutShort", "scenes/GamePlayScene.vscn", &cutInHalf,
                    "ends inside a SceneNode element (cut short); the scene is not used",
                    Route::RefusedFirstLevel},
        DamagedFile{"GamePlayBitFlipped", "scenes/GamePlayScene.vscn", &bitFlippedHalfway,
                    "ends inside a SceneNode element (cut short); the scene is not used",
                    Route::RefusedFirstLevel},
        DamagedFile{"LoadingLevelCutShort", "scenes/LoadingLevelScene.vscn", &cutInHalf,
                    "gives no scene; level 1 cannot be opened; the comic leaves for the map",
                    Route::RefusedFirstLevel, "Comics:"},
        DamagedFile{"ThirdComicLeftOut", "scenes/ComicsScene3.vscn", nullptr,
                    "is missing; it is not shown", Route::MapComicKeys},
        DamagedFile{"FifthComicLeftOut", "scenes/ComicsScene5.vscn", nullptr,
                    "is missing; it is not shown", Route::MapComicKeys},
        DamagedFile{"ShopWithoutContinue", "scenes/GameShopScene.vscn",
                    [](const std::string& built) { return renamed(built, "ContinueButton"); },
                    "the shop has no ContinueButton to go on to the level; Escape goes on to the "
                    "level in its place",
                    Route::Shop},
        DamagedFile{"ShopTutorialLeftOut", "levels/tutorials/ShopLevel3.xml", nullptr,
                    "is missing; the shop's tutorial is skipped", Route::ShopTutorial},
        DamagedFile{"ShopTutorialWithoutActions", "levels/tutorials/ShopLevel3.xml",
                    &withoutActions,
                    "has hints with no action to end them (1, 2, 3); each waits until the "
                    "tutorial is skipped",
                    Route::ShopTutorial},
        DamagedFile{"ShopTutorialUnknownAction", "levels/tutorials/ShopLevel3.xml",
                    &withUnknownActionType,
                    "hint 1 has an Action of unknown type \"MouseClack\"; it is left out and the "
                    "hint waits until the tutorial is skipped",
                    Route::ShopTutorial},
        DamagedFile{"FrontEndTemplatesCutShort", "scenes/TemplateCollection.vscn", &cutInHalf,
                    "does not read; the copy in ", Route::FrontEnd},
        DamagedFile{"InGameMenuCutShort", "scenes/InGameMenuScene.vscn", &cutInHalf,
                    "gives no scene; Escape leaves the level for the map", Route::EscapeInALevel},
        DamagedFile{"InGameMenuLeftOut", "scenes/InGameMenuScene.vscn", nullptr,
                    "is missing; Escape leaves the level for the map", Route::EscapeInALevel}),
    [](const testing::TestParamInfo<DamagedFile>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora
