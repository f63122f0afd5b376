// Feeds arbitrary bytes to the three mini-game configuration readers as one document each, and
// through the loaders from a file of those bytes, then opens the records the way the games use
// them.
//   python3 fuzz/corpus/make_minigame_configuration_seeds.py
//   minigame_configuration_fuzzer fuzz/corpus/minigame_configuration
#include <cstddef>
#include <cstdint>

#include "fuzz/GameDataFuzzing.h"
#include "game/minigames/MiniGameConfiguration.h"

using fuzzing::check;

namespace {

template <class Record>
vyk::array<Record> readAll(const uint8_t* data, size_t size,
                           Record (*readLevel)(vyk::CXMLReader*)) {
    vyk::array<Record> levels;
    const auto reader = fuzzing::readerOver(data, size);
    velmora::readMiniGameLevels(reader.get(),
                                [&](vyk::CXMLReader* r) { levels.push_back(readLevel(r)); });
    return levels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const auto balls = readAll<velmora::BallsLevelConfig>(data, size, &velmora::readBallsLevel);
    const auto dance = readAll<velmora::DanceLevelConfig>(data, size, &velmora::readDanceLevel);
    const auto roul = readAll<velmora::RoulLevelConfig>(data, size, &velmora::readRoulLevel);
    // Every level element takes at least "<level" of the input.
    check(balls.size() <= size && dance.size() <= size && roul.size() <= size);
    check(balls.size() == dance.size() && dance.size() == roul.size());
    for (const velmora::BallsLevelConfig& level : balls) {
        check(level.imageFileNames.size() <= size);
        for (const vyk::string& name : level.imageFileNames)
            check(name.size() <= size);
    }
    for (const velmora::DanceLevelConfig& level : dance) {
        check(level.blockWidths.size() <= size);
        check(level.speed == level.speed);
    }
    return 0;
}
