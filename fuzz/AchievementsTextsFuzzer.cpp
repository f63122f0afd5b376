// Feeds arbitrary bytes to the achievements tracker as its two profile texts, then reports the
// bytes' numbers to it; texts the tracker writes read back to the same values (within float
// precision, as the texts are read).
//   python3 fuzz/corpus/make_game_data_seeds.py
//   achievements_texts_fuzzer fuzz/corpus/achievements_texts
#include <cstddef>
#include <cstdint>

#include "fuzz/GameDataFuzzing.h"
#include "game/frontend/AchievementsTracker.h"

using fuzzing::check;
using velmora::AchievementsTracker;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    vyk::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) text.appendChar(static_cast<char>(data[i]));
    }
    AchievementsTracker tracker;
    tracker.loadProgress(text);
    tracker.loadViewState(text);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const int32_t index = data[i] % 20 - 1;
        const int32_t before = tracker.getCounter(index);
        const bool unlocked = tracker.report(index, static_cast<int8_t>(data[i + 1]) * 100);
        if (unlocked) {
            check(before < tracker.getThreshold(index) && tracker.getViewState(index) == 1);
            check(tracker.getCounter(index) >= tracker.getThreshold(index));
        }
    }
    AchievementsTracker copy;
    copy.loadProgress(tracker.getProgressText());
    copy.loadViewState(tracker.getViewStateText());
    // Numbers are read as floats, so only values within float precision come back exactly.
    const auto exact = [](int32_t v) { return v >= -(1 << 24) && v <= (1 << 24); };
    for (int32_t i = 0; i < AchievementsTracker::kAwardCount; ++i) {
        if (exact(tracker.getCounter(i))) check(copy.getCounter(i) == tracker.getCounter(i));
        if (exact(tracker.getViewState(i))) check(copy.getViewState(i) == tracker.getViewState(i));
    }
    return 0;
}
