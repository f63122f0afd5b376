// A profile damaged by hand (a crash of another program, a copy from another version, an edit)
// still lets its player play: the profile file is written by the test before the game starts,
// then the player goes from the main menu to the city map and presses Play there (or, starting
// anew, reads the opening comic), as a person would, and must reach the level's shop or HUD.
// Each damaged value leaves its warning in the game's log, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Profile.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using namespace vyk;

namespace fs = std::filesystem;

// One value of a player who has won the first four levels, replaced by what a damaged profile
// holds.
struct Damage {
    const char* name;  // the test's name
    const char* key;   // or keys, separated by commas
    const char* type;  // the element's type name; empty: the keys are left out
    const char* text;
    int32_t level;        // the level reached from the map
    const char* logLine;  // or lines, separated by line breaks
    // How the value reads back once the game has settled it.
    const char* settled;
};

// The place of a player who has won levels 1 to 4: level 5 is current, with its shop first.
const char* const kPlayerValues[][3] = {
    {"int", "MaxUnlockedLevelIndex", "4"},
    {"int", "LevelIndex", "5"},
    {"int", "LastCompletedLevelIndex", "4"},
    {"int", "S1_LevelIndex", "4"},
    {"int", "S2_LevelIndex", "-1"},
    {"int", "S3_LevelIndex", "-1"},
    {"int", "S4_LevelIndex", "-1"},
    {"bool", "SoundOn", "true"},
    {"bool", "MusicOn", "true"},
    {"float", "SoundVolume", "50"},
    {"float", "MusicVolume", "50"},
    {"bool", "WindowsCursor", "false"},
    {"bool", "FullScreen", "true"},
    {"bool", "DragViaClick", "true"},
    {"bool", "ShowTutorialOn", "true"},
    {"int", "PlayerDifficulty", "1"},
    {"string", "Level1Stats", "900;60000;10"},
    {"string", "Level2Stats", "900;60000;10"},
    {"string", "Level3Stats", "900;60000;10"},
    {"string", "Level4Stats", "900;60000;10"},
    {"bool", "ShownTutorialMapLevel-1", "true"},
    {"bool", "ShownTutorialMapLevel1", "true"},
    {"bool", "ShownTutorialShopLevel3", "true"},
};

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"')
            out += "&quot;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// The damaged keys.
std::vector<std::string> keysOf(const Damage& damage) {
    std::vector<std::string> keys(1);
    for (const char* c = damage.key; *c != 0; ++c) {
        if (*c == ',')
            keys.emplace_back();
        else
            keys.back() += *c;
    }
    return keys;
}

// The user profile file as the game writes it (UTF-16 with its byte-order mark), the damaged
// value in place of the sound one.
void writeProfile(const fs::path& file, const Damage& damage) {
    std::string xml =
        "<?xml version=\"1.0\"?>\r\n<Profiles>\r\n<CommonProfile>\r\n<Parameters>\r\n"
        "</Parameters>\r\n</CommonProfile>\r\n<Profile Name=\"Vera\" Active=\"true\">"
        "\r\n<Parameters>\r\n";
    const std::vector<std::string> keys = keysOf(damage);
    const bool leftOut = *damage.type == '\0';
    bool replaced = leftOut;
    for (const auto& value : kPlayerValues) {
        const bool damaged = std::find(keys.begin(), keys.end(), value[1]) != keys.end();
        replaced = replaced || damaged;
        if (damaged && leftOut) continue;
        xml += "<" + std::string(damaged ? damage.type : value[0]) + " Name=\"" + value[1] +
               "\" Value=\"" + xmlEscaped(damaged ? damage.text : value[2]) + "\"/>\r\n";
    }
    if (!replaced) {
        xml += "<" + std::string(damage.type) + " Name=\"" + damage.key + "\" Value=\"" +
               xmlEscaped(damage.text) + "\"/>\r\n";
    }
    xml += "</Parameters>\r\n</Profile>\r\n</Profiles>\r\n";
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.put(static_cast<char>(0xFF));
    out.put(static_cast<char>(0xFE));
    for (const char c : xml) {
        out.put(c);
        out.put('\0');
    }
}

std::string testName(const testing::TestParamInfo<Damage>& param) {
    return param.param.name;
}

class DamagedProfile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedProfile, ThePlayerStillReachesALevelFromTheMap) {
    const Damage& damage = GetParam();
    test::GameHarness game;
    test::FakeOpenGL::textures = true;
    const fs::path folder = game.home().path() / "data" / "Korvath" / "Velmora";
    writeProfile(folder / "profile.dat", damage);
    ASSERT_TRUE(game.init());
    CProfile* player = game.app()->getCurrentPlayer();
    ASSERT_NE(player, nullptr) << "the profile file was not read";
    ASSERT_EQ(player->getName(), stringw(u"Vera"));

    test::ScreensPlayer screens(game);
    // A player starting anew reads the opening comic, whose Next starts level 1.
    ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
    // The level the shop or the HUD stands over.
    SceneNode* shown = game.app()->getLevelSceneManager()->getCurrentScene();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->isKindOf(kNodeTypeIdGameLevelScene));
    const LevelConfig* config = static_cast<GGameLevelScene*>(shown)->getLevelConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->LevelIndex, damage.level);
    EXPECT_EQ(std::string(player->getString(keysOf(damage)[0].c_str()).c_str()), damage.settled);

    const std::string log = vyk::test::LogFileCapture::readLogFile(folder / "Velmora.log");
    const std::string lines = damage.logLine;
    for (size_t start = 0, end; start <= lines.size(); start = end + 1) {
        end = std::min(lines.find('\n', start), lines.size());
        const std::string line = "WRN: " + lines.substr(start, end - start);
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        // One line for each damage, however often the place is judged.
        EXPECT_EQ(log.find(line), log.rfind(line)) << line << "\n" << log;
    }
    // The harness has no audio device, so only the level's own error lines are looked for.
    EXPECT_EQ(log.find("does not open"), std::string::npos) << log;
    EXPECT_EQ(log.find("Level loading stopped"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DamagedProfile,
    testing::Values(
        Damage{"LevelIndexZero", "LevelIndex", "int", "0", 5,
               "The player's LevelIndex 0 lies outside the levels that can be played; set to 5",
               "5"},
        Damage{"LevelIndexMinusOne", "LevelIndex", "int", "-1", 5,
               "The player's LevelIndex -1 lies outside the levels that can be played; set to 5",
               "5"},
        Damage{"LevelIndexPastTheLast", "LevelIndex", "int", "9999", 5,
               "The player's LevelIndex 9999 lies outside the levels that can be played; set to 5",
               "5"},
        Damage{"LevelIndexTwoToThe31", "LevelIndex", "int", "2147483648", 5,
               "The player's LevelIndex \"2147483648\" lies outside the levels that can be "
               "played; set to 5",
               "5"},
        Damage{"LevelIndexMinusTwoToThe31", "LevelIndex", "int", "-2147483648", 5,
               "The player's LevelIndex -2147483648 lies outside the levels that can be played; "
               "set to 5",
               "5"},
        Damage{"LevelIndexLetters", "LevelIndex", "int", "abc", 5,
               "Profile of Vera: LevelIndex holds \"abc\", not a whole number of 32 bits; read "
               "as 0\n"
               "The player's LevelIndex \"abc\" lies outside the levels that can be played; set "
               "to 5",
               "5"},
        Damage{"LevelIndexAsText", "LevelIndex", "string", "abc", 5,
               "Profile of Vera: LevelIndex is stored as string \"abc\" where int belongs; read "
               "as 0\n"
               "The player's LevelIndex \"abc\" lies outside the levels that can be played; set "
               "to 5",
               "5"},
        Damage{"LevelIndexAboveTheUnlocked", "LevelIndex", "int", "9", 5,
               "The player's LevelIndex 9 lies outside the levels that can be played; set to 5",
               "5"},
        Damage{"MaxUnlockedPastTheLast", "MaxUnlockedLevelIndex", "int", "9999", 5,
               "The player's MaxUnlockedLevelIndex 9999 lies outside the levels that can be "
               "played; set to 42",
               "42"},
        Damage{"MaxUnlockedMinusTwoToThe31", "MaxUnlockedLevelIndex", "int", "-2147483648", 5,
               "The player's MaxUnlockedLevelIndex -2147483648 lies outside the levels that can "
               "be played; set to 4",
               "4"},
        Damage{"ProgressMissing", "MaxUnlockedLevelIndex,LevelIndex,LastCompletedLevelIndex", "",
               "", 1,
               "The player's progress is missing (no MaxUnlockedLevelIndex, LevelIndex or "
               "LastCompletedLevelIndex); starts at level 1",
               "0"},
        Damage{"ActSlotLetters", "S1_LevelIndex", "int", "abc", 5,
               "Profile of Vera: S1_LevelIndex holds \"abc\", not a whole number of 32 bits; "
               "read as 0",
               "4"},
        Damage{"ActSlotTwoToThe31", "S4_LevelIndex", "int", "2147483648", 5,
               "Profile of Vera: S4_LevelIndex holds \"2147483648\", not a whole number of 32 "
               "bits; read as 2147483647",
               "2147483647"},
        Damage{"SoundVolumeNaN", "SoundVolume", "float", "NaN", 5,
               "Profile of Vera: SoundVolume holds \"NaN\", not a finite number; read as 0", "0"},
        Damage{"MusicVolumeNaN", "MusicVolume", "float", "NaN", 5,
               "Profile of Vera: MusicVolume holds \"NaN\", not a finite number; read as 0", "0"},
        Damage{"ShowTutorialOnAsTextTrue", "ShowTutorialOn", "string", "true", 5,
               "Profile of Vera: ShowTutorialOn is stored as string \"true\" where bool belongs; "
               "read as true",
               "true"},
        Damage{"ShowTutorialOnYes", "ShowTutorialOn", "bool", "yes", 5,
               "Profile of Vera: ShowTutorialOn holds \"yes\", neither true nor false; read as "
               "true, its default",
               "true"},
        Damage{"FullScreenYes", "FullScreen", "bool", "yes", 5,
               "Profile of Vera: FullScreen holds \"yes\", neither true nor false; read as true, "
               "its default",
               "true"},
        Damage{"DragViaClickAsTextYes", "DragViaClick", "string", "yes", 5,
               "Profile of Vera: DragViaClick is stored as string \"yes\" where bool belongs; "
               "read as true, its default",
               "true"},
        Damage{"SoundOnAsTextFalse", "SoundOn", "string", "false", 5,
               "Profile of Vera: SoundOn is stored as string \"false\" where bool belongs; read "
               "as false",
               "false"}),
    testName);

}  // namespace
}  // namespace velmora
