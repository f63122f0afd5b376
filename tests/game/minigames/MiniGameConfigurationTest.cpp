// The three mini-game configuration files: inline documents for the reading rules, files in a
// folder for loading, reloading and the missing-file log line, and the real act-1 files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "game/minigames/BallScene.h"
#include "game/minigames/DanceScene.h"
#include "game/minigames/MiniGameConfiguration.h"
#include "tests/game/minigames/MiniGameOpener.h"
#include "tests/game/minigames/MiniGameTestScenes.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
using vyk::test::readerOver;
using vyk::test::str;

// Parses the inline text and hands readMiniGameLevels a callback that appends one record per level
// it reports, so the result holds the records in the order the callbacks arrive.
template <class Record>
array<Record> readAll(const std::string& text, Record (*readLevel)(CXMLReader*)) {
    array<Record> levels;
    const RefPtr<CXMLReader> reader = readerOver(text);
    readMiniGameLevels(reader.get(), [&](CXMLReader* r) { levels.push_back(readLevel(r)); });
    return levels;
}

// Only the later prefix element counts, picture names pile up in order, and unknown elements are
// passed over. The root is not named MiniGame here and is still read.
TEST(MiniGameConfigurationTest, BallsLevelsKeepTheirPlacesAndListTheirPictures) {
    const auto levels = readAll<BallsLevelConfig>(R"(<?xml version="1.0"?>
<AnyRoot>
  <level>
    <CorrectImagePngPrefixPath value="first/"/>
    <CorrectImagePngPrefixPath value="balls/Ball"/>
    <ImageFilenames value="a.png"/>
    <Other value="ignored"/>
    <ImageFilenames value="b.png"/>
  </level>
  <level/>
  <level><ImageFilenames value="only.png"/></level>
  <imagefilenames value="case matters"/>
</AnyRoot>)",
                                                  &readBallsLevel);
    // Three level elements give three records; the lower-case element outside any level adds none.
    ASSERT_EQ(levels.size(), 3u);
    // "first/" comes before "balls/Ball", so the later value replaces the earlier one.
    EXPECT_EQ(str(levels[0].correctImagePrefix), "balls/Ball");
    ASSERT_EQ(levels[0].imageFileNames.size(), 2u);
    EXPECT_EQ(str(levels[0].imageFileNames[0]), "a.png");
    EXPECT_EQ(str(levels[0].imageFileNames[1]), "b.png");
    // The empty element still takes its place and takes nothing from the next one.
    EXPECT_TRUE(levels[1].imageFileNames.empty());
    EXPECT_EQ(str(levels[1].correctImagePrefix), "");
    ASSERT_EQ(levels[2].imageFileNames.size(), 1u);
    EXPECT_EQ(str(levels[2].imageFileNames[0]), "only.png");
}

// The same text goes into an integer field of each game, e.g. "12.5" gives 12, "9x9" gives 9, "+7"
// gives 7 and " 3" gives 0, so a leading space is not skipped.
TEST(MiniGameConfigurationTest, IntegersReadTheirLeadingDigits) {
    struct Row {
        const char* value;
        int32_t expected;
    };
    const Row rows[] = {{"12", 12}, {"12.5", 12}, {"-20", -20}, {"+7", 7},
                        {"abc", 0}, {"", 0},      {"9x9", 9},   {" 3", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const std::string doc = std::string("<MiniGame><level><angle1 value=\"") + row.value +
                                "\"/><speed value=\"" + row.value + "\"/></level></MiniGame>";
        const auto roul = readAll<RoulLevelConfig>(doc, &readRoulLevel);
        ASSERT_EQ(roul.size(), 1u);
        EXPECT_EQ(roul[0].angle1, row.expected);
        // A setting with no element keeps 0.
        EXPECT_EQ(roul[0].angle2, 0) << "absent";
        EXPECT_EQ(roul[0].speed, row.expected);
        const auto dance = readAll<DanceLevelConfig>(doc, &readDanceLevel);
        // The dance speed is a float but is read as a whole number, so "12.5" gives 12.0f there
        // too.
        EXPECT_FLOAT_EQ(dance[0].speed, static_cast<float>(row.expected));
    }
}

// The first level has no speed element and gets 250. Repeated BlockWidths keep every entry,
// including the zero. The level after the root closes adds nothing.
TEST(MiniGameConfigurationTest, DanceSpeedDefaultsTo250AndWidthsKeepZeros) {
    const auto levels = readAll<DanceLevelConfig>(R"(<MiniGame>
  <level><BlockWidths value="120"/><BlockWidths value="0"/><BlockWidths value="80"/></level>
  <level><speed value="300"/><speed value="180"/></level>
</MiniGame>
<level><speed value="1"/></level>)",
                                                  &readDanceLevel);
    // Reading stops at the end of "MiniGame".
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_FLOAT_EQ(levels[0].speed, 250.0f);
    ASSERT_EQ(levels[0].blockWidths.size(), 3u);
    EXPECT_FLOAT_EQ(levels[0].blockWidths[1], 0.0f);
    // Speeds 300 then 180 give 180.
    EXPECT_FLOAT_EQ(levels[1].speed, 180.0f) << "the last occurrence wins";
    EXPECT_TRUE(levels[1].blockWidths.empty());
}

// Cut-off, nested, misplaced or unreadable text must not stop the reader, and any record it yields
// holds only what a well-formed angle1 value gave.
TEST(MiniGameConfigurationTest, UnfinishedAndOddDocumentsReadWhatTheyHold) {
    const char* const docs[] = {
        "<MiniGame><level><angle1 value=\"5\"/>",
        "<MiniGame><level><level><angle2 value=\"7\"/></level></level>",
        "<MiniGame></level><level angle1=\"9\"><angle1/></level>",
        "",
        "<<<>>>",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        const auto levels = readAll<RoulLevelConfig>(doc, &readRoulLevel);
        // The doubly nested level can give at most two records.
        EXPECT_LE(levels.size(), 2u);
        for (const RoulLevelConfig& level : levels)
            EXPECT_TRUE(level.angle1 == 0 || level.angle1 == 5);
    }
}

// Each test gets a fresh temporary folder, mounted as the mini-game file system, so the scenes'
// loadConfiguration reads files that the test writes.
class MiniGameFilesTest : public testing::Test {
protected:
    void SetUp() override {
        files = RefPtr<IFileSystem>::adopt(new CLinuxFileSystem());
        // A null archive means the folder could not be mounted, and the test stops before any
        // load.
        ASSERT_NE(files->addArchive(stringw(dir.path().c_str()), nullptr), nullptr);
        setMiniGameFileSystem(files.get());
    }
    // The mini-game file system is cleared so that no later test reads through the file system
    // this fixture releases.
    void TearDown() override { setMiniGameFileSystem(nullptr); }

    void write(const std::string& relative, const std::string& text) {
        // The parent folders are made first, since the stream does not create them.
        std::filesystem::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative) << text;
    }

    vyk::test::TempDir dir;
    RefPtr<IFileSystem> files;
};

// A second load replaces the levels instead of adding to them. A missing file empties them and
// logs its relative path.
TEST_F(MiniGameFilesTest, EachLoadStartsAfreshAndAMissingFileIsLogged) {
    write("levels/minigames/balls/MiniGameConfiguration.xml",
          "<MiniGame><level><ImageFilenames value=\"x.png\"/></level><level/></MiniGame>");
    GMiniGameBallScene::loadConfiguration();
    ASSERT_EQ(GMiniGameBallScene::getLevels().size(), 2u);
    GMiniGameBallScene::loadConfiguration();
    EXPECT_EQ(GMiniGameBallScene::getLevels().size(), 2u) << "not appended to the last load";

    std::filesystem::remove(dir / "levels/minigames/balls/MiniGameConfiguration.xml");
    // The capture starts after the removal, so it holds the lines from the loads that follow.
    vyk::test::LogFileCapture log;
    GMiniGameBallScene::loadConfiguration();
    EXPECT_TRUE(GMiniGameBallScene::getLevels().empty());
    EXPECT_TRUE(
        log.contains("Unable to find configuration for the minigame: "
                     "levels/minigames/balls/MiniGameConfiguration.xml"))
        << log.text();

    // No dance file was ever written, so this load takes the same missing-file path.
    GMiniGameDanceScene::loadConfiguration();
    EXPECT_TRUE(
        log.contains("Unable to find configuration for the minigame: "
                     "levels/minigames/dance/MiniGameConfiguration.xml"));
}

// Reads the shipped files from the assets folder and checks that each has ten levels with values a
// player can use.
TEST(MiniGameContentTest, TheActOneFilesHaveALevelElementForEveryLevel) {
    const RefPtr<IFileSystem> files = RefPtr<IFileSystem>::adopt(new CLinuxFileSystem());
    ASSERT_NE(files->addArchive(stringw(VYK_ASSETS_DIR), nullptr), nullptr);
    setMiniGameFileSystem(files.get());
    array<BallsLevelConfig> balls;
    array<DanceLevelConfig> dance;
    array<RoulLevelConfig> roul;
    EXPECT_TRUE(loadMiniGameLevels(kBallsConfigurationFile, &readBallsLevel, balls));
    EXPECT_TRUE(loadMiniGameLevels(kDanceConfigurationFile, &readDanceLevel, dance));
    EXPECT_TRUE(loadMiniGameLevels(kRoulConfigurationFile, &readRoulLevel, roul));
    // Cleared before the size assertions, so an early return cannot leave it pointing at files,
    // which is released at the end of the test.
    setMiniGameFileSystem(nullptr);
    ASSERT_EQ(balls.size(), 10u);
    ASSERT_EQ(dance.size(), 10u);
    ASSERT_EQ(roul.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(balls[i].imageFileNames.empty());
        EXPECT_FALSE(balls[i].correctImagePrefix.empty());
        EXPECT_GT(dance[i].speed, 0.0f);
        EXPECT_FALSE(dance[i].blockWidths.empty());
        // The roulette needs angle1 below angle2.
        EXPECT_LT(roul[i].angle1, roul[i].angle2) << "a green sector to hit";
        EXPECT_GT(roul[i].speed, 0);
    }
}

// ---- damaged shipped files ----------------------------------------------------------------------

struct DamagedConfiguration {
    // Used as the test name's suffix.
    const char* name;
    // Path relative to the assets folder.
    const char16_t* file;
    const char16_t* scene;  // the game's scene file
    // Turns the shipped text into the damaged text that is written out.
    std::string (*change)(const std::string& built);
    const char* told;  // the warning after "<file>: "
};

// Keeps only the low byte of each UTF-16 unit, so it suits paths written in ASCII.
std::string ascii(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string shippedText(const char16_t* file) {
    std::ifstream in(std::filesystem::path(VYK_ASSETS_DIR) / ascii(file), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps the first half, e.g. 1000 bytes become 500, so the closing root element is lost.
std::string cutShort(const std::string& built) {
    return built.substr(0, built.size() / 2);
}

// One bit of the first setting's name flipped: "speed" reads "Speed".
std::string byteFlipped(const std::string& built) {
    std::string text = built;
    // The search starts at the first level. Any '<' not followed by a letter, such as "</" or
    // "<!", is skipped, so the first opening element inside the level is found.
    size_t at = text.find("<level>");
    do {
        at = text.find('<', at + 1);
    } while (at != std::string::npos && !std::isalpha(static_cast<unsigned char>(text[at + 1])));
    EXPECT_NE(at, std::string::npos);
    // XOR with 0x20 flips the case of an ASCII letter, e.g. 'C' becomes 'c'.
    if (at != std::string::npos) text[at + 1] = static_cast<char>(text[at + 1] ^ 0x20);
    return text;
}

// Replaces every whole-number value, negative ones included, e.g. value="-20" becomes value="NaN".
// A value such as "12.5" is left alone, because the digits must be followed by the quote.
std::string allNumbers(const std::string& built, const char* number) {
    return std::regex_replace(built, std::regex("value=\"-?[0-9]+\""),
                              std::string("value=\"") + number + "\"");
}

class DamagedConfigurationTest : public testing::TestWithParam<DamagedConfiguration> {};

// A damaged file says what was wrong, naming itself and the level; the game it configures still
// opens over the level and ends on the player's press (the balls game: has its right ball).
TEST_P(DamagedConfigurationTest, IsToldAndTheGameStillEnds) {
    const DamagedConfiguration& damage = GetParam();
    vyk::test::TempDir dir;
    const std::string file = ascii(damage.file);
    // The damaged copy goes to the shipped file's relative path inside the temporary folder, which
    // the opener takes as its front folder.
    test::writeText(dir / file, damage.change(shippedText(damage.file)));
    // The warning is written while the level opens, so the capture must exist before openLevel.
    const vyk::test::LogFileCapture log;
    test::MiniGameOpener opener;
    // Opens level 1 with random seed 11.
    ASSERT_TRUE(opener.openLevel(1, 11, dir.path().string())) << opener.failure;
    const std::string line = "WRN: " + file + ": " + damage.told;
    EXPECT_NE(log.text().find(line), std::string::npos) << line << "\n" << log.text();

    // Frames run until a client node appears under the level, or the opener gives up.
    GClientNode* client = opener.someClient();
    ASSERT_NE(client, nullptr);
    GMiniGameScene* game = opener.openGame(stringw(damage.scene), 0, client);
    ASSERT_NE(game, nullptr) << opener.failure;
    opener.frames(40);
    if (game->isKindOf(kNodeTypeIdMiniGameBallScene)) {
        // Its balls are hit by their pictures, which the null driver does not load: a right
        // ball to press is the way on.
        EXPECT_NE(static_cast<GMiniGameBallScene*>(game)->getCorrectBall(), nullptr);
        return;
    }
    // If the game has not already handed back to the level, a press in the window plays the
    // player's part. The test then allows up to 400 frames for the level to be current again with
    // the game detached.
    if (!opener.isLevelCurrent()) opener.mouseDown(512, 300);
    EXPECT_TRUE(opener.waitUntilClosed(400)) << "the game never ended";
}

// Each shipped file is cut short and has its first setting's case flipped. The roulette and dance
// files also have every number set to NaN or to the largest int32. The expected texts give the
// ranges: -10000 to 10000 for dance speed, -360 to 720 for angle1. A value outside them is kept as
// it stands.
INSTANTIATE_TEST_SUITE_P(
    ShippedFiles, DamagedConfigurationTest,
    testing::Values(
        DamagedConfiguration{"DanceCutShort", kDanceConfigurationFile, u"scenes/MiniGameDance.vscn",
                             &cutShort,
                             "ends before its MiniGame element closes; the levels after the cut "
                             "take the built-in values"},
        DamagedConfiguration{"DanceByteFlipped", kDanceConfigurationFile,
                             u"scenes/MiniGameDance.vscn", &byteFlipped,
                             "level 1: unknown setting \"Speed\"; it is left out"},
        DamagedConfiguration{"DanceNaN", kDanceConfigurationFile, u"scenes/MiniGameDance.vscn",
                             [](const std::string& built) { return allNumbers(built, "NaN"); },
                             "level 1: speed \"NaN\" is not a whole number; 0 is taken"},
        DamagedConfiguration{
            "DanceLargest", kDanceConfigurationFile, u"scenes/MiniGameDance.vscn",
            [](const std::string& built) { return allNumbers(built, "2147483647"); },
            "level 1: speed 2147483647 lies outside -10000 to 10000; taken as it stands"},
        DamagedConfiguration{"RouletteCutShort", kRoulConfigurationFile,
                             u"scenes/MiniGameRoulette.vscn", &cutShort,
                             "ends before its MiniGame element closes; the levels after the cut "
                             "take the built-in values"},
        DamagedConfiguration{"RouletteByteFlipped", kRoulConfigurationFile,
                             u"scenes/MiniGameRoulette.vscn", &byteFlipped,
                             "level 1: unknown setting \"Angle1\"; it is left out"},
        DamagedConfiguration{"RouletteNaN", kRoulConfigurationFile, u"scenes/MiniGameRoulette.vscn",
                             [](const std::string& built) { return allNumbers(built, "NaN"); },
                             "level 1: angle1 \"NaN\" is not a whole number; 0 is taken"},
        DamagedConfiguration{
            "RouletteLargest", kRoulConfigurationFile, u"scenes/MiniGameRoulette.vscn",
            [](const std::string& built) { return allNumbers(built, "2147483647"); },
            "level 1: angle1 2147483647 lies outside -360 to 720; taken as it stands"},
        DamagedConfiguration{"BallsCutShort", kBallsConfigurationFile, u"scenes/MiniGameBalls.vscn",
                             &cutShort,
                             "ends before its MiniGame element closes; the levels after the cut "
                             "take the built-in values"},
        DamagedConfiguration{"BallsByteFlipped", kBallsConfigurationFile,
                             u"scenes/MiniGameBalls.vscn", &byteFlipped,
                             "level 1: unknown setting \"correctImagePngPrefixPath\"; it is left "
                             "out"}),
    [](const testing::TestParamInfo<DamagedConfiguration>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora
