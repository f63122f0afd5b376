#pragma once

#include <cstdint>

#include "game/base/GameNodeTypes.h"
#include "game/level/StaffNode.h"

namespace velmora {

// The heroine: the staff member the player commands. Her queued locations show their place in
// her queue, her move and stand states show which hands carry something ("MoveRightLR",
// "StandR2"), she stands at a location's hero spot and plays her own footstep and queue cues.
class GHeroNode : public GStaffNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdHero);

    GHeroNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GHeroNode() override;

    // Direction name plus the hands suffix; refreshes the carried icons when it switches.
    void setDirection(const vyk::vector2d& heading) override;
    // A return walk advances the queue; any other walk is the staff's arrival.
    void onWalkFinished() override;
    // Links the location's hero link instead of its staff link.
    void setCurrentLocation(GLocationNode* location) override;
    void dropLastOrder() override;
    // Also plays "HeroLocationsQueueBroken".
    void clearOrders() override;
    // Puts the client's location first in her queue and goes there when idle.
    void continueServing(GClientNode* client) override;
    // She does not wait beside a served client: her part is over at once.
    void standWhileWorking() override;
    // With nothing queued she walks back to the location's hero spot.
    void onWorkFinished(GClientNode* client) override;
    void walkToFirstOrder() override;
    // Renumbers the queue icons of her queued locations.
    void onOrdersChanged(GLocationNode* location) override;
    // "Stand" + hands suffix + a number from 1 to StandAnimationsCount.
    void playIdleAnimation() override;
    // The staff's tick; she never leaves her updater.
    bool OnUpdate(int32_t elapsed) override;

    // "", "R", "L" or "LR" for the carried slots (first slot: right hand).
    const char16_t* handsSuffix() const;
    bool isReturning() const { return m_returning; }

private:
    void renumberQueue();

    bool m_returning = false;
};

}  // namespace velmora
