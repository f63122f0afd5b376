#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/CharacterNode.h"

namespace vyk {
class SpriteNode;
class SoundNode;
}  // namespace vyk

namespace velmora {

class GClientNode;
class GLocationNode;

// Staff states.
inline constexpr int32_t kStaffIdle = 1;
inline constexpr int32_t kStaffWalking = 2;
inline constexpr int32_t kStaffWorking = 3;

// Staff orders.
inline constexpr int32_t kOrderReturnToClient = 0;
inline constexpr int32_t kOrderServeClient = 1;
inline constexpr int32_t kOrderItems = 2;
inline constexpr int32_t kOrderRecharge = 3;

// One order of a staff member's queue.
struct QueueEntry {
    GLocationNode* location = nullptr;
    // The location's node name while a saved queue waits for its locations to be loaded.
    vyk::NameId locationName;
    // The client's node name for a serve order; else the location's selected item or -1.
    vyk::NameId name;
    int32_t order = kOrderItems;
};

// A member of the club's staff, and through GHeroNode the heroine: a queue of orders at
// locations, walked one after the other; items carried in hand slots shown as icons; timed
// services and recharges at locations with a progress icon.
class GStaffNode : public GCharacterNode {
public:
    // Entries read back from a save beyond this many are dropped.
    static constexpr uint32_t kMaxSavedQueue = 1024;
    // Carried items read back from a save beyond this many slots are dropped.
    static constexpr uint32_t kMaxCarrySlots = 8;

    VYK_NODE_CLASS(kNodeTypeIdStaffNode);

    GStaffNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GStaffNode() override;

    bool onLoaded() override;
    bool OnUpdate(int32_t elapsed) override;
    void setLevelScene(GGameLevelScene* scene) override;
    void showUpgradeUi(bool on, const UpgradeEntry* entry) override;
    // The shop passes the current and the next upgrade entry.
    void showUpgradeUi(bool on, const UpgradeEntry* current, const UpgradeEntry* next);
    void onWalkStarted() override;
    void onWalkFinished() override;
    // The "Staff" element of the level save.
    void saveState(vyk::CXMLWriter* writer) override;
    void loadState(vyk::CXMLReader* reader) override;

    // ---- virtual operations of staff, in table order -----------------------------------------

    virtual void setCurrentLocation(GLocationNode* location);
    virtual bool isAvailable() const;
    virtual bool canServeAt(GLocationNode* location) const;
    virtual void enqueueOrder(GLocationNode* location, vyk::NameId name, int32_t order);
    // The first order is never dropped.
    virtual void dropLastOrder();
    virtual void clearOrders();
    virtual void continueServing(GClientNode* client);
    virtual void standWhileWorking();
    virtual void finishWork(GClientNode* client);
    virtual void onRechargeDone(GLocationNode* location);
    // The saved queue; each entry keeps its location's name until that location is loaded.
    virtual void readLocationsQueue(vyk::CXMLReader* reader);
    virtual void showServiceIcon(GClientNode* client, ResourceConfig* resource);
    virtual void onWorkFinished(GClientNode* client);
    virtual void setStaffState(int32_t state);
    virtual void advanceOrders();
    virtual void walkToFirstOrder();
    virtual void groupItemOrders();
    virtual void onOrdersChanged(GLocationNode* location);
    // handled (may be null) says whether the staff member could act at all; true when it
    // starts working with the client.
    virtual bool serveClient(GClientNode* client, bool* handled, bool finishPending);
    virtual bool actAtLocation(bool* handled);
    virtual void playIdleAnimation();

    // ---- plain operations --------------------------------------------------------------------

    void setStaffConfig(StaffConfig* config);
    StaffConfig* getStaffConfig() const { return m_config.get(); }
    bool hasFreeCarrySlot() const { return firstFreeCarrySlot() >= 0; }
    int32_t firstFreeCarrySlot() const;
    bool providesWaterOrTowel(GLocationNode* location) const;
    // Negative hides the progress icon.
    void setServiceProgress(float fraction);
    void refreshCarriedIcons();
    bool giveItemsTo(GLocationNode* location);
    bool takeItemFrom(GLocationNode* location, vyk::NameId name);
    // Whether the location is busy with an action that ends by itself; then the staff member
    // waits there (retryWhenLocationFree runs the arrival again).
    bool waitForBusyLocation(GLocationNode* location);
    void retryWhenLocationFree();

    int32_t getStaffState() const { return m_staffState; }
    int32_t getStaffStateTime() const { return m_staffStateTime; }
    void setStaffStateTime(int32_t time) { m_staffStateTime = time; }
    GLocationNode* getCurrentLocation() const { return m_currentLocation; }
    const array<QueueEntry>& getLocationsQueue() const { return m_queue; }
    array<QueueEntry>& locationsQueue() { return m_queue; }
    const array<vyk::NameId>& getCarriedItems() const { return m_carried; }
    array<vyk::NameId>& carriedItems() { return m_carried; }
    bool getReturnHome() const { return m_returnHome; }
    int32_t getIdleCountdown() const { return m_idleCountdown; }
    vyk::BaseNode* getProgressIcon() const { return m_progressIcon; }

protected:
    // Game message 4115 to the parent's listener.
    void sendStaffAction();
    // The stand animation for the carry slots: Stand, StandR, StandL or StandLR.
    vyk::NameId standAnimation() const;

    int32_t m_staffState = 0;

private:
    void walkHome();

    int32_t m_staffStateTime = 0;
    GLocationNode* m_currentLocation = nullptr;
    array<QueueEntry> m_queue;
    bool m_returnHome = false;
    // The location of the first order, busy with the item just taken: the next take there
    // waits for it instead of giving up the orders.
    GLocationNode* m_waitingAt = nullptr;
    RefPtr<StaffConfig> m_config;
    array<vyk::NameId> m_carried;
    vyk::BaseNode* m_progressIcon = nullptr;
    array<vyk::SpriteNode*> m_carriedIcons;
    vyk::SoundNode* m_sound = nullptr;
    int32_t m_idleCountdown = 0;
};

}  // namespace velmora
