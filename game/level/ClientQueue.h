#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "game/level/LevelsConfiguration.h"

namespace velmora {

class ClientWishListConfig;
class GClientNode;
class ObjectConfigurations;

// One queue entry's progress: released, counting down, entered. Copies share the client nodes
// (each copy holds its own reference to every created client).
struct TrackedClient {
    bool WasInGame = false;
    // -1 while not released.
    int32_t TimeBeforeInGame = -1;
    // One slot per created client once the group entered; null for a skipped or departed one.
    vyk::array<GClientNode*> inGame;
    vyk::array<vyk::RefPtr<GClientNode>> created;
    vyk::array<NameId> names;
};

// The node name of client j of entry i (both 0-based): "3" alone, "4_2" in a group.
vyk::string queueClientName(int32_t entry, int32_t client, int32_t clientsInEntry);

// The wish list of one queued client: a group per wave index (ascending), an order per queued
// order, and the closing "CheckOut". Orders whose resource is unknown are left out.
vyk::RefPtr<ClientWishListConfig> buildWishList(const QueueOrderList* orders,
                                                const ObjectConfigurations& configurations);

}  // namespace velmora
