#include "game/level/LevelProgression.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/Logger.h"
#include "engine/core/NumberText.h"
#include "game/base/ProfileKeys.h"
#include "game/level/AchievementReporter.h"
#include "game/level/ConfigReading.h"

namespace velmora {

int32_t nextLevelIndex(int32_t completed) {
    const int32_t slot = completed % kLevelsPerAct;  // 1-based slot within the act, 0 for 11
    if (slot == 10 || slot == 0) return (completed / kLevelsPerAct) * kLevelsPerAct + 12;
    return completed + 1;
}

bool isPlayableLevel(int32_t levelIndex) {
    return levelIndex >= 1 && levelIndex <= kLastLevelIndex && levelIndex % kLevelsPerAct != 0;
}

vyk::string formatLevelStats(const LevelResult& result) {
    const double money = result.totalMoney > 0.0f ? result.totalMoney : 0.0;
    vyk::string text = vyk::string::fromInt(truncateToInt32(money));
    text.appendChar(';');
    text.appendInt(result.elapsedTime);
    text.appendChar(';');
    text.appendInt(truncateToInt32(result.hearts));
    return text;
}

int32_t levelStatsMoney(const vyk::string& record) {
    const vyk::array<int32_t> numbers = vyk::parseIntList(record.c_str());
    return numbers.empty() ? 0 : numbers[0];
}

namespace {

// The value as the profile file held it: its text when that did not read as a whole number
// ("abc" read as 0), else the number.
vyk::string storedValue(const vyk::CProfile* player, const char* key, int32_t value) {
    const vyk::string text = player->getMisreadText(key);
    if (text.empty()) return vyk::string::fromInt(value);
    vyk::string quoted("\"");
    quoted.append(text);
    quoted.appendChars("\"");
    return quoted;
}

void logSettled(const vyk::CProfile* player, const char* key, int32_t was, int32_t now) {
    vyk::string line("The player's ");
    line.appendChars(key);
    line.appendChars(" ");
    line.append(storedValue(player, key, was));
    line.appendChars(" lies outside the levels that can be played; set to ");
    line.appendInt(now);
    vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
}

// The highest level index (0-based) that the wins on record unlock: the one after the last level
// won by LastCompletedLevelIndex or by a result record; 0 without any.
int32_t unlockedByWins(const vyk::CProfile* player, int32_t levelCount) {
    int32_t won = player->getInt(kLastCompletedLevelIndexKey);
    if (!isPlayableLevel(won)) won = 0;
    for (int32_t level = std::min(levelCount, kLastLevelIndex); level > won; --level) {
        vyk::string key("Level");
        key.appendInt(level);
        key.appendChars("Stats");
        if (isPlayableLevel(level) && !player->getString(key).empty()) won = level;
    }
    return won > 0 ? nextLevelIndex(won) - 1 : 0;
}

}  // namespace

bool settleLevelPlace(vyk::CProfile* player, int32_t levelCount) {
    if (player == nullptr || levelCount < 1) return false;
    bool changed = false;
    const char* const progressKeys[] = {kMaxUnlockedLevelIndexKey, kLevelIndexKey,
                                        kLastCompletedLevelIndexKey};
    if (std::all_of(std::begin(progressKeys), std::end(progressKeys),
                    [&](const char* key) { return player->wasMissing(key); })) {
        vyk::string line("The player's progress is missing (no ");
        line.appendChars(kMaxUnlockedLevelIndexKey);
        line.appendChars(", ");
        line.appendChars(kLevelIndexKey);
        line.appendChars(" or ");
        line.appendChars(kLastCompletedLevelIndexKey);
        line.appendChars("); starts at level ");
        line.appendInt(player->getInt(kLevelIndexKey));
        vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
        // Stored as the player's own, so the line comes once and the file holds them.
        for (const char* key : progressKeys)
            player->setInt(key, player->getInt(key));
        changed = true;
    }
    const int32_t maxUnlocked = player->getInt(kMaxUnlockedLevelIndexKey);
    int32_t highest = std::clamp(maxUnlocked, 0, levelCount - 1);
    if (highest != maxUnlocked) {
        // The wins on record outlast a damaged number.
        highest = std::max(highest, std::min(unlockedByWins(player, levelCount), levelCount - 1));
        // Said first: the line names the text the stored value came from.
        logSettled(player, kMaxUnlockedLevelIndexKey, maxUnlocked, highest);
        player->setInt(kMaxUnlockedLevelIndexKey, highest);
        changed = true;
    }
    // Compared before any arithmetic: the stored number may be either end of the int range.
    const int32_t level = player->getInt(kLevelIndexKey);
    if (level < 1 || level > highest + 1) {
        logSettled(player, kLevelIndexKey, level, highest + 1);
        player->setInt(kLevelIndexKey, highest + 1);
        changed = true;
    }
    return changed;
}

vyk::array<int32_t> recordLevelSuccess(vyk::CProfileManager* profiles, const LevelResult& result,
                                       IAchievementReporter& awards) {
    vyk::array<int32_t> unlocked;
    vyk::CProfile* player = profiles != nullptr ? profiles->getCurrentProfile() : nullptr;
    if (player == nullptr) return unlocked;

    const int32_t completed = player->getInt(kLevelIndexKey);
    player->setInt(kLastCompletedLevelIndexKey, completed);
    const int32_t maxUnlocked = player->getInt(kMaxUnlockedLevelIndexKey);
    // A damaged profile may hold a level number below 1: nothing is unlocked from it.
    if (maxUnlocked < completed && completed >= 1 && completed < kLastLevelIndex) {
        const int32_t next = nextLevelIndex(completed);
        player->setInt(kLevelIndexKey, next);
        player->setInt(kMaxUnlockedLevelIndexKey, next - 1);
    }

    vyk::string key("Level");
    key.appendInt(result.levelIndex);
    key.appendChars("Stats");
    // The first win of the last level (it has no result yet) ends the story: the result
    // screen's Next then rolls the final credits once.
    if (result.levelIndex == kLastLevelIndex && player->getString(key).empty())
        player->setBool(kShowFinalCreditsKey, true);
    player->setString(key, formatLevelStats(result));

    const auto reportAward = [&](int32_t index, int32_t value) {
        if (awards.report(index, value)) unlocked.push_back(index);
    };
    if (result.lostClients == 0) reportAward(14, 1);
    if (result.moneyRank == 3)
        reportAward(1, 1);
    else if (result.moneyRank == 2)
        reportAward(2, 1);
    if (result.levelIndex == kLastLevelIndex) reportAward(0, 1);
    reportAward(16, result.penaltyMoney != 0.0f ? 0 : 1);
    awards.save(profiles);
    return unlocked;
}

}  // namespace velmora
