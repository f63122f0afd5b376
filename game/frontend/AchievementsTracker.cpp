/*
 * Keeps a counter, a threshold and a view state per award, and updates counters from play reports.
 * The moment a counter first reaches its threshold, the award is marked unlocked and unseen.
 * Counters and view states are each kept as a semicolon-separated list of integers under two
 * profile keys; loading parses them back and sets missing entries to zero. Thresholds come from a
 * fixed table copied in the constructor.
 */
#include "game/frontend/AchievementsTracker.h"

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/NumberText.h"

namespace velmora {

namespace {

// One threshold per award, in index order; the sum counters are indices 0 to 2 and 12 to 16.
constexpr int32_t kThresholds[AchievementsTracker::kAwardCount] = {
    1, 30, 30, 8, 6, 5, 9, 7, 5, 10000, 12500, 15000, 20, 30, 10, 15, 5};

// Every slot is zeroed first, so a short or empty text leaves the rest at 0; numbers past the
// seventeenth are ignored.
void loadNumbers(const vyk::string& text, int32_t (&values)[AchievementsTracker::kAwardCount]) {
    for (int32_t& value : values)
        value = 0;
    const vyk::array<int32_t> numbers = vyk::parseIntList(text.c_str());
    for (uint32_t i = 0; i < numbers.size() && i < AchievementsTracker::kAwardCount; ++i)
        values[i] = numbers[i];
}

vyk::string joinNumbers(const int32_t (&values)[AchievementsTracker::kAwardCount]) {
    vyk::string text;
    for (int32_t i = 0; i < AchievementsTracker::kAwardCount; ++i) {
        // Example: counters 1, 5, 0 and so on are joined as "1;5;0;..." with no trailing
        // separator.
        if (i > 0) text.appendChar(';');
        text.appendInt(values[i]);
    }
    return text;
}

vyk::stringw awardKey(const char* prefix, int32_t index) {
    vyk::stringw key(prefix);
    // Index 0 with prefix "%AwardAfter_" gives "%AwardAfter_1%".
    key.appendInt(index + 1);
    key.appendChar(u'%');
    return key;
}

}  // namespace

AchievementsTracker::AchievementsTracker() {
    for (int32_t i = 0; i < kAwardCount; ++i)
        m_thresholds[i] = kThresholds[i];
}

bool AchievementsTracker::isSumCounter(int32_t index) {
    return (index >= 0 && index <= 2) || (index >= 12 && index <= 16);
}

bool AchievementsTracker::report(int32_t index, int32_t value) {
    if (!isValidIndex(index)) return false;
    int32_t& counter = m_counters[index];
    const int32_t old = counter;
    const int32_t threshold = m_thresholds[index];
    // A sum counter adds a positive value only while the total stays at or under the threshold, so
    // an overshooting report is dropped whole; 0 resets it and a negative value changes nothing. A
    // best counter moves only when the value beats the old one and reaches the threshold.
    if (isSumCounter(index)) {
        // 64-bit: a counter loaded from a profile may be anything.
        if (value > 0 && static_cast<int64_t>(old) + value <= threshold)
            counter = old + value;
        else if (value == 0)
            counter = 0;
    } else if (value > old && value >= threshold) {
        counter = value;
    }
    // True only on the crossing. A counter already at or past its threshold, such as one loaded
    // from a profile, never reports again. Example: threshold 30, old 25 and value 5 give 30 and
    // return true.
    if (old < threshold && counter >= threshold) {
        m_viewStates[index] = 1;
        return true;
    }
    return false;
}

void AchievementsTracker::save(vyk::CProfileManager* profiles) {
    vyk::CProfile* player = profiles != nullptr ? profiles->getCurrentProfile() : nullptr;
    if (player == nullptr) return;
    player->setString(kProgressKey, getProgressText());
    player->setString(kViewStateKey, getViewStateText());
    profiles->saveProfile(player);
}

int32_t AchievementsTracker::getViewState(int32_t index) const {
    return isValidIndex(index) ? m_viewStates[index] : 0;
}

void AchievementsTracker::setViewState(int32_t index, int32_t value) {
    if (isValidIndex(index)) m_viewStates[index] = value;
}

int32_t AchievementsTracker::getCounter(int32_t index) const {
    return isValidIndex(index) ? m_counters[index] : 0;
}

int32_t AchievementsTracker::getThreshold(int32_t index) const {
    return isValidIndex(index) ? m_thresholds[index] : 0;
}

vyk::stringw AchievementsTracker::getBeforeText(int32_t index) const {
    return awardKey("%AwardBefore_", index);
}

vyk::stringw AchievementsTracker::getAfterText(int32_t index) const {
    return awardKey("%AwardAfter_", index);
}

void AchievementsTracker::loadProgress(const vyk::string& text) {
    loadNumbers(text, m_counters);
}

void AchievementsTracker::loadViewState(const vyk::string& text) {
    loadNumbers(text, m_viewStates);
}

void AchievementsTracker::loadFromProfile(const vyk::CProfile* player) {
    loadProgress(player != nullptr ? player->getString(kProgressKey) : vyk::string());
    loadViewState(player != nullptr ? player->getString(kViewStateKey) : vyk::string());
}

vyk::string AchievementsTracker::getProgressText() const {
    return joinNumbers(m_counters);
}

vyk::string AchievementsTracker::getViewStateText() const {
    return joinNumbers(m_viewStates);
}

}  // namespace velmora
