/*
 * Checks the award tracker: each award's threshold and kind, how reports raise a counter and
 * unlock the award, how the progress and view-state texts load from strings of any length, and how
 * saving goes into the current player's profile. Sum counters add reports up to the threshold,
 * while the other awards keep the best value reported. An unlock sets the award's view state to 1.
 * Progress and view state travel as semicolon-separated texts with one number per award.
 */
#include "game/frontend/AchievementsTracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using vyk::RefPtr;

// Turns an engine string into std::string so gtest can compare and print it.
std::string text(const vyk::string& s) {
    return s.c_str();
}

TEST(AchievementsTrackerTest, ThresholdsAndKinds) {
    const AchievementsTracker tracker;
    // One threshold per award, 17 in all; an index past the last answers 0.
    const int32_t thresholds[] = {1,     30,    30,    8,  6,  5,  9,  7, 5,
                                  10000, 12500, 15000, 20, 30, 10, 15, 5};
    for (int32_t i = 0; i < AchievementsTracker::kAwardCount; ++i) {
        EXPECT_EQ(tracker.getThreshold(i), thresholds[i]) << i;
        // Awards 0 to 2 and 12 to 16 add reports up; the others keep a best value.
        EXPECT_EQ(AchievementsTracker::isSumCounter(i), i <= 2 || i >= 12) << i;
    }
    EXPECT_EQ(tracker.getThreshold(17), 0);
    // Text keys count awards from 1, so index 0 reads AwardBefore_1 and index 16 reads
    // AwardAfter_17.
    EXPECT_EQ(tracker.getBeforeText(0), vyk::stringw(u"%AwardBefore_1%"));
    EXPECT_EQ(tracker.getAfterText(16), vyk::stringw(u"%AwardAfter_17%"));
}

// Reports applied in order to one award: each row gives the value, the counter after it and
// whether that report unlocked the award.
TEST(AchievementsTrackerTest, CountersReachTheirThresholds) {
    struct Step {
        int32_t value, counter;
        bool unlocked;
    };
    struct Case {
        int32_t index;
        int32_t start;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // Sum counter at 29 of 30: 2 would pass the threshold and changes nothing.
        {1, 29, {{2, 29, false}, {-1, 29, false}, {1, 30, true}, {1, 30, false}}},
        // Best counter: nothing below the threshold, then the best value.
        {3, 0, {{7, 0, false}, {9, 9, true}, {12, 12, false}, {10, 12, false}}},
        // Award 16 counts clean levels in a row; a level with penalties sets it back to 0.
        {16,
         0,
         {{1, 1, false},
          {1, 2, false},
          {0, 0, false},
          {1, 1, false},
          {1, 2, false},
          {1, 3, false},
          {1, 4, false},
          {1, 5, true},
          {0, 0, false},
          {1, 1, false},
          {1, 2, false},
          {1, 3, false},
          {1, 4, false},
          {1, 5, true}}},
    };
    for (const Case& c : cases) {
        AchievementsTracker tracker;
        std::string progress;
        // Builds one progress text with the case's start at its index and 0 elsewhere, such as
        // "0;29;0;…" for award 1.
        for (int32_t i = 0; i < AchievementsTracker::kAwardCount; ++i)
            progress += (i ? ";" : "") + std::to_string(i == c.index ? c.start : 0);
        tracker.loadProgress(vyk::string(progress.c_str()));
        for (const Step& step : c.steps) {
            EXPECT_EQ(tracker.report(c.index, step.value), step.unlocked)
                << c.index << " " << step.value;
            EXPECT_EQ(tracker.getCounter(c.index), step.counter) << c.index << " " << step.value;
            // An unlock leaves the view state at 1; setting it to 2 afterwards shows that a later
            // unlock, like award 16's second run, sets it back to 1.
            if (step.unlocked) {
                EXPECT_EQ(tracker.getViewState(c.index), 1);
                tracker.setViewState(c.index, 2);
            }
        }
    }
    AchievementsTracker tracker;
    // Out-of-range indices are ignored: reports answer false and the view state reads 0.
    EXPECT_FALSE(tracker.report(-1, 5));
    EXPECT_FALSE(tracker.report(17, 5));
    tracker.setViewState(40, 1);
    EXPECT_EQ(tracker.getViewState(40), 0);
}

TEST(AchievementsTrackerTest, ProfileTextsOfAnyLength) {
    struct Case {
        const char* text;
        const char* loaded;
    };
    // Shorter texts are padded with zeros to 17 fields and longer ones are cut to 17; a letter
    // separates numbers like a semicolon, 2.9 loads as 2, and a number past the int32 range clamps
    // to 2147483647.
    const Case cases[] = {
        {"", "0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0"},
        {"5x7", "5;7;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0"},
        {"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19",
         "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17"},
        {"2.9;-4;99999999999", "2;-4;2147483647;0;0;0;0;0;0;0;0;0;0;0;0;0;0"},
    };
    for (const Case& c : cases) {
        AchievementsTracker tracker;
        tracker.loadProgress(vyk::string(c.text));
        // View state is read by the same rules as progress, so both texts come back equal.
        tracker.loadViewState(vyk::string(c.text));
        EXPECT_EQ(text(tracker.getProgressText()), c.loaded) << c.text;
        EXPECT_EQ(text(tracker.getViewStateText()), c.loaded) << c.text;
    }
    // A counter loaded near the top of the range cannot overflow a sum.
    AchievementsTracker tracker;
    tracker.loadProgress(vyk::string("2147483647"));
    // Adding to a counter already at the maximum neither wraps nor reports an unlock.
    EXPECT_FALSE(tracker.report(0, 2147483647));
    EXPECT_EQ(tracker.getCounter(0), 2147483647);
}

TEST(AchievementsTrackerTest, SavesIntoTheCurrentPlayerOnly) {
    vyk::test::TempDir temp;
    auto fileSystem = RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem());
    fileSystem->setUserDataFolder(vyk::stringw(temp.path().string().c_str()));
    auto profiles = RefPtr<vyk::CProfileManager>::adopt(new vyk::CProfileManager(fileSystem.get()));
    AchievementsTracker tracker;
    tracker.report(0, 1);
    // With no current profile, and with no manager at all, saving writes nothing.
    tracker.save(profiles.get());
    tracker.save(nullptr);
    EXPECT_FALSE(std::filesystem::exists(temp / "profile.dat"));

    ASSERT_TRUE(profiles->addProfile(vyk::stringw(u"Ann")));
    ASSERT_TRUE(profiles->setCurrentProfile(0));
    // Once a current profile exists, saving writes the profile file.
    tracker.save(profiles.get());
    EXPECT_TRUE(std::filesystem::exists(temp / "profile.dat"));

    auto reloaded = RefPtr<vyk::CProfileManager>::adopt(new vyk::CProfileManager(fileSystem.get()));
    ASSERT_TRUE(reloaded->load());
    ASSERT_EQ(reloaded->getProfileCount(), 1);
    AchievementsTracker again;
    again.loadFromProfile(reloaded->getProfile(0));
    EXPECT_EQ(again.getCounter(0), 1);
    // The reloaded tracker sees award 0 counted and unlocked but not yet viewed.
    EXPECT_EQ(again.getViewState(0), 1);
    EXPECT_EQ(text(reloaded->getProfile(0)->getString("AchievementsProgress")),
              "1;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0");
    // Loading from no profile clears the counters back to 0.
    again.loadFromProfile(nullptr);
    EXPECT_EQ(again.getCounter(0), 0);
}

}  // namespace
}  // namespace velmora
