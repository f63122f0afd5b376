/*
 * Builds an act's map-slot profile key; act 0 gives "S1_LevelIndex".
 */
#include "game/base/ProfileKeys.h"

namespace velmora {

vyk::string actSlotKey(int32_t act) {
    vyk::string key("S");
    key.appendInt(act + 1);
    key.append(vyk::string("_LevelIndex"));
    return key;
}

}  // namespace velmora
