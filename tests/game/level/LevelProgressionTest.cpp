/*
 * Checks the level progression rules against a real profile stored in a temporary folder. It
 * covers which level numbers are playable and what follows each, and how recordLevelSuccess moves
 * the player's place and unlocked level, writes the per-level result record and reports awards. It
 * also covers how settleLevelPlace brings a damaged place back into range. The fixture gives each
 * test one current profile, and a recording reporter captures award calls in order while deciding
 * which of them count as unlocked. Results are read back through the profile's integer, string and
 * bool keys.
 */
#include "game/level/LevelProgression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "game/level/AchievementReporter.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using vyk::RefPtr;

// Answers "unlocked" for the awards it is told to and remembers every call.
class RecordingReporter : public IAchievementReporter {
public:
    // Logs every call before answering, so tests also see reports that came back false; the answer
    // is true only when the index is listed in unlocking.
    bool report(int32_t index, int32_t value) override {
        reports.emplace_back(index, value);
        for (int32_t u : unlocking) {
            if (u == index) return true;
        }
        return false;
    }
    void save(vyk::CProfileManager* profiles) override { saved.push_back(profiles); }

    // Award indices that report answers true for; empty by default, so every report returns false.
    std::vector<int32_t> unlocking;
    std::vector<std::pair<int32_t, int32_t>> reports;
    // One entry per save call, so a test can check that awards are saved once and against which
    // manager.
    std::vector<vyk::CProfileManager*> saved;
};

class LevelProgressionTest : public testing::Test {
protected:
    // Points the user data folder at the temporary folder, then builds the profile manager on that
    // file system and makes the single profile Ann current.
    LevelProgressionTest()
        : m_fileSystem(RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem())) {
        m_fileSystem->setUserDataFolder(vyk::stringw(m_temp.path().string().c_str()));
        m_profiles =
            RefPtr<vyk::CProfileManager>::adopt(new vyk::CProfileManager(m_fileSystem.get()));
        m_profiles->addProfile(vyk::stringw(u"Ann"));
        m_profiles->setCurrentProfile(0);
    }

    // Dereferences the current profile without a check; a test that removes the profile must not
    // call it.
    vyk::CProfile& player() { return *m_profiles->getCurrentProfile(); }

    vyk::test::TempDir m_temp;
    RefPtr<vyk::CLinuxFileSystem> m_fileSystem;
    RefPtr<vyk::CProfileManager> m_profiles;
    RecordingReporter m_awards;
};

TEST(LevelNumbersTest, NextLevelSkipsTheEleventhSlotOfEachAct) {
    // Completed level and the level offered next: multiples of 11 are skipped, so 10 leads to 12
    // and 21 to 23. A completed skipped slot leads to the playable level after the next skipped
    // slot, so 11 gives 23 and 22 gives 34.
    const std::pair<int32_t, int32_t> cases[] = {{1, 2},   {9, 10},  {10, 12}, {11, 23}, {12, 13},
                                                 {21, 23}, {22, 34}, {32, 34}, {33, 45}, {42, 43}};
    for (const auto& [completed, next] : cases)
        EXPECT_EQ(nextLevelIndex(completed), next) << completed;
    // Samples of the playable ranges, including first and last slots of acts such as 12 and 21,
    // and 43 as the last level.
    for (int32_t n : {1, 10, 12, 21, 23, 32, 34, 43})
        EXPECT_TRUE(isPlayableLevel(n)) << n;
    // Zero, a negative number, the skipped slots and 44, one past the last level, are all refused.
    for (int32_t n : {0, 11, 22, 33, 44, -1})
        EXPECT_FALSE(isPlayableLevel(n)) << n;
}

TEST_F(LevelProgressionTest, UnlockingAcrossActs) {
    struct Case {
        // MaxUnlockedLevelIndex runs one below the level it opens, so a win of 10 moves the place
        // to 12 with 11 unlocked.
        int32_t levelIndex, maxUnlocked;
        int32_t nextIndex, nextMax;
    };
    // {5, 8} replays a level below the unlocked one and {43, 42} wins the last level, and neither
    // moves the place. {0, -1} wins an unplayable slot, which is still stored as last completed
    // but unlocks nothing.
    const Case cases[] = {
        {1, 0, 2, 1},     {10, 9, 12, 11},  {21, 20, 23, 22}, {32, 31, 34, 33}, {5, 8, 5, 8},
        {43, 42, 43, 42}, {12, 11, 13, 12}, {42, 41, 43, 42}, {0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        // Both keys are set on every case because the one profile is shared across cases and each
        // win rewrites them.
        player().setInt("LevelIndex", c.levelIndex);
        player().setInt("MaxUnlockedLevelIndex", c.maxUnlocked);
        LevelResult result;
        result.levelIndex = c.levelIndex;
        recordLevelSuccess(m_profiles.get(), result, m_awards);
        EXPECT_EQ(player().getInt("LastCompletedLevelIndex"), c.levelIndex);
        EXPECT_EQ(player().getInt("LevelIndex"), c.nextIndex) << c.levelIndex;
        EXPECT_EQ(player().getInt("MaxUnlockedLevelIndex"), c.nextMax) << c.levelIndex;
    }
}

TEST_F(LevelProgressionTest, ResultRecordAndAwardReportsInOrder) {
    player().setInt("LevelIndex", 43);
    player().setInt("MaxUnlockedLevelIndex", 42);
    LevelResult result;
    result.levelIndex = 43;
    // The stats keep the whole part of money and hearts, so 12345.6 stores 12345 and 27.9 stores
    // 27; the elapsed time is stored as given.
    result.totalMoney = 12345.6f;
    result.elapsedTime = 301000;
    result.hearts = 27.9f;
    result.lostClients = 0;
    result.moneyRank = 3;
    // Only awards 1 and 16 are answered as unlocked, so the returned array holds those two, in
    // report order.
    m_awards.unlocking = {1, 16};
    const vyk::array<int32_t> unlocked = recordLevelSuccess(m_profiles.get(), result, m_awards);
    EXPECT_EQ(std::string(player().getString("Level43Stats").c_str()), "12345;301000;27");
    // For this result on level 43 with no lost clients and rank 3, four awards are reported in
    // this order, each with value 1.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{14, 1}, {1, 1}, {0, 1}, {16, 1}};
    EXPECT_EQ(m_awards.reports, expected);
    ASSERT_EQ(unlocked.size(), 2u);
    EXPECT_EQ(unlocked[0], 1);
    EXPECT_EQ(unlocked[1], 16);
    // Reporting ends with exactly one save, handed the same profile manager.
    ASSERT_EQ(m_awards.saved.size(), 1u);
    EXPECT_EQ(m_awards.saved[0], m_profiles.get());
}

TEST_F(LevelProgressionTest, PenaltiesLostClientsAndRanks) {
    struct Case {
        int32_t lost, rank;
        float penalty, money;
        std::vector<std::pair<int32_t, int32_t>> reports;
        const char* stats;
    };
    // Money is truncated and held within the int range: 80.9 stores 80, -20 stores 0 and 3e12
    // stores 2147483647, and the penalty leaves the stored figure alone. Award 14 appears only
    // with no lost clients. Award 16 carries 1 for rank 1 but 0 for ranks 2 and 0.
    const Case cases[] = {
        {2, 2, -15.0f, 80.9f, {{2, 1}, {16, 0}}, "80;1000;4"},
        {0, 1, 0.0f, -20.0f, {{14, 1}, {16, 1}}, "0;1000;4"},
        {1, 0, 5.0f, 3e12f, {{16, 0}}, "2147483647;1000;4"},
    };
    for (const Case& c : cases) {
        // Reports pile up across cases, so each case clears them first.
        m_awards.reports.clear();
        player().setInt("LevelIndex", 3);
        LevelResult result;
        result.levelIndex = 3;
        result.lostClients = c.lost;
        result.moneyRank = c.rank;
        result.penaltyMoney = c.penalty;
        result.totalMoney = c.money;
        result.elapsedTime = 1000;
        result.hearts = 4.5f;
        recordLevelSuccess(m_profiles.get(), result, m_awards);
        EXPECT_EQ(m_awards.reports, c.reports) << c.stats;
        EXPECT_EQ(std::string(player().getString("Level3Stats").c_str()), c.stats);
        // levelStatsMoney must read the stored record the same way as the expected text.
        EXPECT_EQ(levelStatsMoney(player().getString("Level3Stats")),
                  levelStatsMoney(vyk::string(c.stats)));
    }
}

// Each win stores its own result, a worse one too: the map's stars and the shop's budget
// follow the last win of a level.
TEST_F(LevelProgressionTest, AWorseReplayReplacesTheStoredResult) {
    // Levels up to 8 are unlocked, so both wins of level 5 are replays, and the place is reset to
    // 5 before each one.
    player().setInt("MaxUnlockedLevelIndex", 8);
    LevelResult result;
    result.levelIndex = 5;
    result.elapsedTime = 1000;
    for (const auto& [money, stats] : {std::pair<float, const char*>{9000.0f, "9000;1000;0"},
                                       std::pair<float, const char*>{1200.0f, "1200;1000;0"}}) {
        player().setInt("LevelIndex", 5);
        result.totalMoney = money;
        recordLevelSuccess(m_profiles.get(), result, m_awards);
        EXPECT_EQ(std::string(player().getString("Level5Stats").c_str()), stats);
    }
}

// A place that a damaged profile put outside the 43 levels comes back to the highest unlocked
// level (level 1 when nothing sound is unlocked), one warning per key naming both values;
// places in range, a replay of an earlier level among them, stay as they are. An unlocked level
// below the range comes back up to what the last level won and the result records show.
TEST_F(LevelProgressionTest, ADamagedPlaceComesBackAmongTheLevels) {
    struct Case {
        int32_t levelIndex, maxUnlocked;
        int32_t settledIndex, settledMax;
        std::vector<std::string> lines;
        int32_t lastCompleted = -1;
        std::vector<int32_t> won = {};  // the levels with a result record
    };
    // Shared middle of every warning; each expected line is searched for after "WRN: The player's
    // ".
    const std::string outside = " lies outside the levels that can be played; set to ";
    // {7, 4} lies past the unlocked level, so LevelIndex becomes 5, one above the maximum, and a
    // maximum of 9999 drops to 42. A maximum below range is rebuilt from the last completed level
    // and the records. Last completed 4 gives 4, records {2, 6} raise that to 6, last completed 10
    // gives 11 and 43 gives 42. Unplayable records 22, 44 and 0, or a last completed of 11 or
    // 9999, leave 0. The warning for the maximum comes before the one for the place.
    const Case cases[] = {
        {5, 4, 5, 4, {}},
        {2, 8, 2, 8, {}},
        {12, 11, 12, 11, {}},
        {43, 42, 43, 42, {}},
        {1, 0, 1, 0, {}},
        {0, 4, 5, 4, {"LevelIndex 0" + outside + "5"}},
        {-1, 4, 5, 4, {"LevelIndex -1" + outside + "5"}},
        {9999, 4, 5, 4, {"LevelIndex 9999" + outside + "5"}},
        {2147483647, 4, 5, 4, {"LevelIndex 2147483647" + outside + "5"}},
        {-2147483647 - 1, 4, 5, 4, {"LevelIndex -2147483648" + outside + "5"}},
        {7, 4, 5, 4, {"LevelIndex 7" + outside + "5"}},
        {44, 42, 43, 42, {"LevelIndex 44" + outside + "43"}},
        {5, 9999, 5, 42, {"MaxUnlockedLevelIndex 9999" + outside + "42"}},
        {5, 1000, 5, 42, {"MaxUnlockedLevelIndex 1000" + outside + "42"}},
        {3, -1, 1, 0, {"MaxUnlockedLevelIndex -1" + outside + "0", "LevelIndex 3" + outside + "1"}},
        {0,
         -2147483647 - 1,
         1,
         0,
         {"MaxUnlockedLevelIndex -2147483648" + outside + "0", "LevelIndex 0" + outside + "1"}},
        // The wins on record.
        {5,
         -2147483647 - 1,
         5,
         4,
         {"MaxUnlockedLevelIndex -2147483648" + outside + "4"},
         4,
         {1, 2, 3, 4}},
        {5, -1, 5, 4, {"MaxUnlockedLevelIndex -1" + outside + "4"}, 4},
        {5, -1, 5, 4, {"MaxUnlockedLevelIndex -1" + outside + "4"}, -1, {1, 2, 3, 4}},
        {5, -1, 5, 6, {"MaxUnlockedLevelIndex -1" + outside + "6"}, 4, {2, 6}},
        {0,
         -5,
         12,
         11,
         {"MaxUnlockedLevelIndex -5" + outside + "11", "LevelIndex 0" + outside + "12"},
         10},
        {0,
         -5,
         43,
         42,
         {"MaxUnlockedLevelIndex -5" + outside + "42", "LevelIndex 0" + outside + "43"},
         43},
        {3,
         -1,
         1,
         0,
         {"MaxUnlockedLevelIndex -1" + outside + "0", "LevelIndex 3" + outside + "1"},
         11,
         {22, 44, 0}},
        {3,
         -1,
         1,
         0,
         {"MaxUnlockedLevelIndex -1" + outside + "0", "LevelIndex 3" + outside + "1"},
         9999},
        // A sound number stays, the records notwithstanding; a number past the end comes down to
        // the last level.
        {1, 0, 1, 0, {}, 4, {1, 2, 3, 4}},
        {5, 9999, 5, 42, {"MaxUnlockedLevelIndex 9999" + outside + "42"}, 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "LevelIndex " << c.levelIndex
                                        << ", MaxUnlockedLevelIndex " << c.maxUnlocked);
        player().setInt("LevelIndex", c.levelIndex);
        player().setInt("MaxUnlockedLevelIndex", c.maxUnlocked);
        // Each case rewrites the last completed level and every stats key from 0 to 44, so records
        // from an earlier case never carry into the next.
        player().setInt("LastCompletedLevelIndex", c.lastCompleted);
        for (int32_t level = 0; level <= 44; ++level) {
            const bool won = std::find(c.won.begin(), c.won.end(), level) != c.won.end();
            const std::string key = "Level" + std::to_string(level) + "Stats";
            player().setString(key.c_str(), vyk::string(won ? "900;60000;10" : ""));
        }
        // The capture spans only settleLevelPlace, whose return value must be true exactly when it
        // warned.
        const vyk::test::LogFileCapture log;
        EXPECT_EQ(settleLevelPlace(&player(), 43), !c.lines.empty());
        EXPECT_EQ(player().getInt("LevelIndex"), c.settledIndex);
        EXPECT_EQ(player().getInt("MaxUnlockedLevelIndex"), c.settledMax);
        const std::string text = log.text();
        // Counts every "WRN: " in the log, so an extra warning fails the case as surely as a
        // missing one.
        size_t warnings = 0;
        for (size_t at = text.find("WRN: "); at != std::string::npos;
             at = text.find("WRN: ", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.lines.size()) << text;
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find("WRN: The player's " + line), std::string::npos) << text;
    }
    // Without levels nothing is judged.
    player().setInt("LevelIndex", 0);
    // A level count of zero leaves nothing to judge, so the unplayable place 0 is kept; a null
    // profile is refused with false.
    EXPECT_FALSE(settleLevelPlace(&player(), 0));
    EXPECT_EQ(player().getInt("LevelIndex"), 0);
    EXPECT_FALSE(settleLevelPlace(nullptr, 43));
}

// Only the first win of the last level asks for the final credits; a replay of it, once they
// were shown (the result screen clears the flag), and any other level leave the flag alone.
TEST_F(LevelProgressionTest, TheFirstWinOfTheLastLevelAsksForTheFinalCredits) {
    struct Case {
        int32_t level;
        bool wonBefore;
        bool flagBefore;
        bool flagAfter;
    };
    // Only {43, not won before} raises the flag. {43, won before, flag set} shows that a flag
    // already set is kept, not cleared.
    const Case cases[] = {
        {43, false, false, true},  {43, true, false, false},  {43, true, true, true},
        {42, false, false, false}, {10, false, false, false}, {32, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << (c.wonBefore ? ", won before" : ""));
        vyk::string key("Level");
        key.appendInt(c.level);
        key.appendChars("Stats");
        // Writing an empty record clears any win of this level left by an earlier case.
        player().setString(key, c.wonBefore ? vyk::string("900;1000;4") : vyk::string());
        player().setBool(kShowFinalCreditsKey, c.flagBefore);
        player().setInt("LevelIndex", c.level);
        player().setInt("MaxUnlockedLevelIndex", c.level - 1);
        LevelResult result;
        result.levelIndex = c.level;
        result.totalMoney = 1000.0f;
        recordLevelSuccess(m_profiles.get(), result, m_awards);
        EXPECT_EQ(player().getBool(kShowFinalCreditsKey), c.flagAfter);
        // The record is rewritten by every win, whether a first win or a replay.
        EXPECT_EQ(levelStatsMoney(player().getString(key)), 1000);
    }
}

TEST_F(LevelProgressionTest, NothingWithoutACurrentPlayer) {
    // With its only profile removed, the manager has no current player, so player() must not be
    // used after this.
    m_profiles->removeProfile(0);
    LevelResult result;
    result.levelIndex = 4;
    // Neither a manager without a current player nor a null manager yields anything, and no award
    // is reported or saved.
    EXPECT_TRUE(recordLevelSuccess(m_profiles.get(), result, m_awards).empty());
    EXPECT_TRUE(recordLevelSuccess(nullptr, result, m_awards).empty());
    EXPECT_TRUE(m_awards.reports.empty());
    EXPECT_TRUE(m_awards.saved.empty());
}

}  // namespace
}  // namespace velmora
