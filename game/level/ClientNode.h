#pragma once

#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "game/level/CharacterNode.h"

namespace velmora {

class ClientConfig;
class GLocationNode;
class GStaffNode;
class ResourceConfig;

inline constexpr int32_t kNodeTypeIdClient = 1149;

enum ClientState : int32_t {
    ClientNone = 0,
    Waiting = 1,
    ReadyForService = 2,
    WaitingForStaff = 3,
    ServedByStaff = 4,
    SelfServing = 5,
    Stopped = 6,
    WantsItem = 7,
    WaitingForItem = 8,
    Leaving = 9,
    ChoosingAction = 10,
    CheckingOut = 11,
};

// A club client: a walking character with a state, hearts, a location and a serving staff
// member. This is the part the level and its objects already rely on; the state machine,
// orders, items and payment fill the virtual operations later (their defaults take nothing
// and change nothing beyond the fields below).
class GClientNode : public GCharacterNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdClient);

    GClientNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GClientNode() override;

    void copyFrom(const vyk::BaseNode* source, vyk::SceneManager* sceneManager) override;

    // The node-state form stays reachable beside the client state.
    using GCharacterNode::setState;
    // Stores the state and sends the client-state-changed message (4111) up when it changes.
    virtual void setState(int32_t state);
    int32_t getClientState() const { return m_state; }
    // Sets the state without message or entry actions (tests and loading).
    void setClientState(int32_t state) { m_state = state; }

    // Hearts += amount, capped at the maximum; 0 only refreshes the display.
    virtual void addHearts(float amount);
    float getHearts() const { return m_hearts; }
    void setHearts(float hearts) { m_hearts = hearts; }
    float getMaxHearts() const { return m_maxHearts; }
    void setMaxHearts(float hearts) { m_maxHearts = hearts; }
    // Hearts owed for a staff service (the service resource's HeartsBoost).
    float getOwedHearts() const { return m_owedHearts; }
    void setOwedHearts(float hearts) { m_owedHearts = hearts; }

    // The client takes an item as if served when it wants or can use it; true when taken.
    virtual bool receiveItem(GStaffNode* giver, NameId item);
    // The service requested from a staff member (or the heroine): 2 becomes 3, 7 becomes 8.
    virtual void requestService(vyk::BaseNode* server);
    virtual void assignServer(GStaffNode* staff);
    virtual void beginStaffService(GStaffNode* staff);
    virtual void completeServiceByStaff(GStaffNode* staff);
    virtual void checkOut(GStaffNode* staff);
    virtual void releaseMoodLock();
    virtual void finishSpedUpOrder();
    virtual void finishPendingService();
    virtual void playMoodAnimation(bool happy, bool keepAsActivity);
    virtual void playStandAnimation();
    // Moves the client to its mount point at its location.
    virtual void placeAtLocation();
    // Compares the wishes shown with the items the heroine carries.
    virtual void refreshWishDisplay();
    virtual void refreshDisplay();
    // The resource of the current wish or order step, or null.
    virtual ResourceConfig* getCurrentWish() const;
    virtual bool isMoodLocked() const { return false; }
    // A named activity the client is engaged in ("CheckOut", "SuperDance"), or none.
    bool hasActivity() const { return !m_activity.isEmpty(); }
    NameId getActivity() const { return m_activity; }
    void setActivity(NameId activity) { m_activity = activity; }
    virtual void endActivity();
    ClientConfig* getClientConfig() const { return m_config.get(); }
    void setClientConfig(ClientConfig* config);

    GLocationNode* getLocation() const { return m_location; }
    void setLocation(GLocationNode* location) { m_location = location; }
    // The staff member serving it or coming to.
    GStaffNode* getServer() const { return m_staff; }
    void setServer(GStaffNode* staff) { m_staff = staff; }
    vyk::BaseNode* getCalledServer() const { return m_calledServer; }
    GClientNode* getLeader() const { return m_leader; }
    GClientNode* getFollower() const { return m_follower; }
    void setFollower(GClientNode* follower) { m_follower = follower; }
    void setLeader(GClientNode* leader) { m_leader = leader; }
    NameId getConfigName() const { return m_configName; }
    void setConfigName(NameId name) { m_configName = name; }

private:
    int32_t m_state = ClientNone;
    float m_hearts = 0.0f;
    float m_maxHearts = 5.0f;
    float m_owedHearts = 0.0f;
    GLocationNode* m_location = nullptr;
    GStaffNode* m_staff = nullptr;
    vyk::BaseNode* m_calledServer = nullptr;
    GClientNode* m_leader = nullptr;
    GClientNode* m_follower = nullptr;
    NameId m_configName;
    NameId m_activity;
    vyk::RefPtr<ClientConfig> m_config;
};

}  // namespace velmora
