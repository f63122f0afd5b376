#pragma once

#include <cstdint>

namespace vyk {
class CProfileManager;
}

namespace velmora {

// What play needs of the achievements tracker, which lives higher up (the front end): the
// reporters of the level and its screens see only this.
class IAchievementReporter {
public:
    virtual ~IAchievementReporter() = default;
    // True exactly when this report unlocked the award.
    virtual bool report(int32_t index, int32_t value) = 0;
    // Stores the progress in the current player's profile and saves it; nothing without one.
    virtual void save(vyk::CProfileManager* profiles) = 0;
};

}  // namespace velmora
