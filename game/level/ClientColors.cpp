/*
 * Maps client colour indices to ARGB values and to names. Both are indexed 0 to 5 in the same
 * order.
 */
#include "game/level/ClientColors.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"

namespace velmora {

namespace {

constexpr uint32_t kColors[kClientColorCount] = {0x00FFFFFFu, 0xFF0068F5u, 0xFFF50000u,
                                                 0xFF22CD00u, 0xFFC200EBu, 0xFF00C4D0u};

}  // namespace

vyk::color clientColorArgb(int32_t index) {
    // Negative indices give the table's first entry.
    if (index < 0) return vyk::color(kColors[0]);
    if (index >= kClientColorCount) {
        vyk::CEngineServices* services = vyk::getEngineServices();
        vyk::CRandom* random = services != nullptr ? services->getRandom() : nullptr;
        // Without engine services or a generator the index falls back to 0. The modulo can also
        // draw 0.
        index = random != nullptr ? static_cast<int32_t>(random->next() % kClientColorCount) : 0;
    }
    return vyk::color(kColors[index]);
}

const vyk::string& colorName(int32_t index) {
    static const vyk::string names[kClientColorCount] = {"Neutral", "Blue",    "Red",
                                                         "Green",   "Magenta", "Yellow"};
    static const vyk::string empty;
    return index >= 0 && index < kClientColorCount ? names[index] : empty;
}

}  // namespace velmora
