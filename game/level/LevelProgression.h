#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "game/base/ProfileKeys.h"

namespace vyk {
class CProfile;
class CProfileManager;
}  // namespace vyk

namespace velmora {

class IAchievementReporter;

// Levels run from 1 to 43 in acts of eleven numbers; the eleventh number of an act is passed
// over and marks the opening of the next act.
constexpr int32_t kLevelsPerAct = 11;
constexpr int32_t kLastLevelIndex = 43;

// What the end of a successful level hands to the progression.
struct LevelResult {
    int32_t levelIndex = 0;     // the LevelIndex of the level's configuration
    float totalMoney = 0.0f;    // all six money categories
    float penaltyMoney = 0.0f;  // money category 4
    int32_t elapsedTime = 0;    // ms
    float hearts = 0.0f;
    int32_t lostClients = 0;
    int32_t moneyRank = 0;  // 0 to 3
};

// The level that follows completed level c: c + 1, or the first level of the next act after
// the tenth level of an act (and after its eleventh number).
int32_t nextLevelIndex(int32_t completed);
// Whether the progression lets a player play this level number.
bool isPlayableLevel(int32_t levelIndex);
// "money;elapsed;hearts", money not below 0 and both truncated to whole numbers.
vyk::string formatLevelStats(const LevelResult& result);
// The first number of a stored result record (0 when there is none).
int32_t levelStatsMoney(const vyk::string& record);

// Brings back among the levels that exist a place that a damaged profile put outside them
// (a hand edit, a copy from another version): MaxUnlockedLevelIndex into 0 .. levelCount - 1,
// and up to the levels that LastCompletedLevelIndex and the result records show won when it
// was below; LevelIndex into 1 .. MaxUnlockedLevelIndex + 1, else onto the highest unlocked
// level. One warning line for each key changed, naming it with the value as the file held it
// and the new one; values in range stay. A profile read without any of its progress keys
// starts at level 1 with a line too. Without levels (levelCount below 1) nothing is judged.
// True when something changed.
bool settleLevelPlace(vyk::CProfile* player, int32_t levelCount);

// Records a successful level in the current player's profile (completed level, unlocking,
// result record, the final credits after the first win of the last level), reports the end-of-level
// awards in their order and saves the tracker with the profile. Returns the award indexes the
// reports unlocked; without a current player nothing is recorded or reported.
vyk::array<int32_t> recordLevelSuccess(vyk::CProfileManager* profiles, const LevelResult& result,
                                       IAchievementReporter& awards);

}  // namespace velmora
