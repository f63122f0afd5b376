#pragma once

// What the level and its objects tell the HUD: every game message that reaches the recorder, in
// order, with the parts the tests look at. It stands as the parent the level or an object posts
// to, or as a handler before another listener's own handling.
#include <vector>

#include "engine/core/EventListener.h"
#include "engine/scene/BaseNode.h"
#include "game/level/ClientNode.h"
#include "game/level/GameMessages.h"
#include "game/level/LocationNode.h"

namespace velmora::test {

struct ClientStateChange {
    int32_t newState;
    int32_t oldState;
    bool operator==(const ClientStateChange&) const = default;
};

struct LocationStateChange {
    int32_t location;  // the location's name id
    int32_t newState;
    int32_t oldState;
    bool operator==(const LocationStateChange&) const = default;
};

// A served wish: the resource and the client's hearts when it was reported.
struct ServedWish {
    vyk::NameId resource;
    float hearts;
};

class GameMessageRecorder : public vyk::BaseNode, public vyk::IEventHandler {
public:
    explicit GameMessageRecorder(vyk::SceneManager* manager = nullptr,
                                 vyk::BaseNode* parent = nullptr)
        : BaseNode(vyk::NameKey(), parent, manager) {}

    // As a parent: every game message is recorded and ends here.
    bool onEvent(vyk::CEvent* event) override {
        if (event->getCategory() != vyk::kEventCategoryGameMessage) return BaseNode::onEvent(event);
        record(event);
        return true;
    }
    // As a handler before a listener: recorded, then left to the listener.
    bool handle(vyk::CEvent* event) override {
        if (event->getCategory() == vyk::kEventCategoryGameMessage) record(event);
        return false;
    }

    int32_t count(int32_t id) const {
        int32_t n = 0;
        for (int32_t seen : ids)
            n += seen == id ? 1 : 0;
        return n;
    }

    std::vector<int32_t> ids;
    // The last level-finished message's flag.
    bool success = false;
    std::vector<vyk::stringw> labels;
    std::vector<float> amounts;
    std::vector<vyk::vector3d> positions;
    std::vector<int32_t> awards;
    std::vector<ClientStateChange> changes;
    std::vector<LocationStateChange> locationChanges;
    std::vector<ServedWish> servedWishes;
    int32_t served = 0;
    int32_t staffActions = 0;

private:
    void record(vyk::CEvent* event) {
        const int32_t id = event->getTypeId();
        ids.push_back(id);
        if (id == kMsgLevelFinished) {
            success = static_cast<GLevelFinishedMessage*>(event)->isSuccess();
        } else if (id == kMsgMoneyEarned) {
            auto* earned = static_cast<GMoneyEarnedMessage*>(event);
            labels.push_back(earned->getLabel());
            amounts.push_back(earned->getAmount());
            positions.push_back(earned->getPosition());
        } else if (id == kMsgAwardUnlocked) {
            awards.push_back(static_cast<GAwardUnlockedMessage*>(event)->getAward());
        } else if (id == kMsgClientStateChanged) {
            auto* change = static_cast<GClientStateChangedMessage*>(event);
            changes.push_back({change->getNewState(), change->getOldState()});
        } else if (id == kMsgLocationStateChanged) {
            auto* change = static_cast<GLocationStateChangedMessage*>(event);
            locationChanges.push_back({change->getLocation()->getName().getId(),
                                       change->getNewState(), change->getOldState()});
        } else if (id == kMsgClientServed) {
            auto* servedMessage = static_cast<GClientServedMessage*>(event);
            GClientNode* client = servedMessage->getClient();
            servedWishes.push_back(
                {servedMessage->getResource(), client != nullptr ? client->getHearts() : 0.0f});
            ++served;
        } else if (id == kMsgStaffAction) {
            ++staffActions;
        }
    }
};

}  // namespace velmora::test
