// Feeds arbitrary bytes to the upgrade catalogue as its file and the same bytes as the stored
// purchase texts of a player, then asks every chain for its steps. The first byte picks the
// level the purchases are loaded for.
//   python3 fuzz/corpus/make_game_data_seeds.py
//   upgrade_catalogue_fuzzer fuzz/corpus/upgrade_catalogue
#include <cstddef>
#include <cstdint>

#include "engine/content/Profile.h"
#include "fuzz/GameDataFuzzing.h"
#include "game/level/UpgradeCatalogue.h"

using fuzzing::check;
using velmora::UpgradeCatalogue;
using velmora::UpgradeEntry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    const int32_t level = static_cast<int8_t>(data[0]);
    UpgradeCatalogue catalogue;
    catalogue.load(fuzzing::readerOver(data, size).get());

    vyk::string text;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] != 0) text.appendChar(static_cast<char>(data[i]));
    }
    vyk::CProfile player(nullptr, vyk::stringw(u"P"));
    player.setString("Level3Locations", text);
    player.setString("Level3Staff", text);
    catalogue.loadPurchases(level, vyk::string("Level3"), &player);

    int64_t total = 0;
    for (const auto& node : catalogue.getChains()) {
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        if (catalogue.getValues(node.key, current, next)) {
            check(current != nullptr);
            total += current->cumulativePrice;
        } else {
            check(current == nullptr && next == nullptr);
        }
    }
    if (total >= INT32_MIN && total <= INT32_MAX) check(catalogue.getTotalSpent() == total);
    catalogue.isNextStepAvailable(level);

    // The stored texts read back the pairs they were written from.
    const vyk::array<vyk::NameId> parts = UpgradeCatalogue::parsePurchases(text);
    vyk::array<velmora::UpgradeChoice> choices;
    for (uint32_t i = 0; i + 1 < parts.size(); i += 2)
        choices.push_back({parts[i], parts[i + 1]});
    const vyk::array<vyk::NameId> again =
        UpgradeCatalogue::parsePurchases(UpgradeCatalogue::formatPurchases(choices));
    check(again.size() == choices.size() * 2);
    for (uint32_t i = 0; i < again.size(); ++i)
        check(again[i] == parts[i]);
    return 0;
}
