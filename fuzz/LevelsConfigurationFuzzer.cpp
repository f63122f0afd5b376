// Feeds arbitrary bytes to the levels configuration as a levels document, over object
// configurations read from the same bytes (so that wish lists and resources the input names can
// be found), then chooses every level and looks up its boosts and chain bonuses.
//   python3 fuzz/corpus/make_game_data_seeds.py
//   levels_configuration_fuzzer fuzz/corpus/levels_configuration
#include <cstddef>
#include <cstdint>

#include "fuzz/GameDataFuzzing.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    velmora::ObjectConfigurations objects;
    objects.read(fuzzing::readerOver(data, size).get());
    objects.linkResources();
    objects.linkLocations();

    velmora::LevelsConfiguration levels;
    levels.read(fuzzing::readerOver(data, size).get(), objects);
    // Every level element takes at least its name's length of the input.
    check(levels.getLevelCount() <= size);
    check(levels.chooseLevel(0) == nullptr);
    check(levels.chooseLevel(static_cast<int32_t>(levels.getLevelCount()) + 1) == nullptr);
    for (uint32_t n = 1; n <= levels.getLevelCount(); ++n) {
        velmora::LevelConfig* level = levels.chooseLevel(static_cast<int32_t>(n));
        check(level != nullptr && level->LevelIndex == static_cast<int32_t>(n));
        check(level->ColorsCount >= 2 && level->ColorsCount <= 5);
        check(!(level->TargetMoney > level->TargetExpertMoney));
        check(!(level->TargetExpertMoney > level->TargetMasterMoney));
        for (const velmora::ClientsQueueEntry& entry : level->Queue) {
            for (const velmora::QueueClient& client : entry.clients) {
                check(client.orders.get() != nullptr);
                check(client.orders->orders.size() <= 256);
            }
            if (!level->Queue.empty())
                level->findNextClientPlaceBoost(entry.Client, level->Queue[0].Client);
        }
        for (const auto& chain : levels.chainBonuses)
            check(level->findChainBonus(chain.key) != nullptr);
    }
    levels.releaseRecords();
    check(levels.getLevelCount() == 0);
    return 0;
}
