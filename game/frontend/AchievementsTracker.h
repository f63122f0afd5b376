#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "game/level/AchievementReporter.h"

namespace vyk {
class CProfile;
}

namespace velmora {

// The seventeen awards: a counter per award that play feeds, its threshold and whether the
// player has seen the award unlocked. Stored in the player's profile as two texts.
class AchievementsTracker : public vyk::IRefCounted, public IAchievementReporter {
public:
    static constexpr int32_t kAwardCount = 17;
    static constexpr const char* kProgressKey = "AchievementsProgress";
    static constexpr const char* kViewStateKey = "AchievementsViewState";

    AchievementsTracker();

    // Sum counters add the value (0 resets them, and no report carries them past the
    // threshold); best counters keep the best value from the threshold on.
    bool report(int32_t index, int32_t value) override;
    void save(vyk::CProfileManager* profiles) override;

    // 0 locked, 1 unlocked and not yet seen, 2 seen. 0 outside the awards.
    int32_t getViewState(int32_t index) const;
    void setViewState(int32_t index, int32_t value);
    int32_t getCounter(int32_t index) const;
    int32_t getThreshold(int32_t index) const;
    static bool isSumCounter(int32_t index);

    // "%AwardBefore_<n>%" and "%AwardAfter_<n>%", n = index + 1.
    vyk::stringw getBeforeText(int32_t index) const;
    vyk::stringw getAfterText(int32_t index) const;

    // The first 17 numbers of the text; missing ones are 0.
    void loadProgress(const vyk::string& text);
    void loadViewState(const vyk::string& text);
    // Both texts of the player (zeros without one).
    void loadFromProfile(const vyk::CProfile* player);

    vyk::string getProgressText() const;
    vyk::string getViewStateText() const;

private:
    static bool isValidIndex(int32_t index) { return index >= 0 && index < kAwardCount; }

    int32_t m_counters[kAwardCount] = {};
    int32_t m_thresholds[kAwardCount] = {};
    int32_t m_viewStates[kAwardCount] = {};
};

}  // namespace velmora
