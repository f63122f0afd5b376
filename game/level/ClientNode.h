#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/level/ButtonBoxes.h"
#include "game/level/CharacterNode.h"
#include "game/widgets/MagnetMovableNode.h"

namespace vyk {
class CEventNodeControlSignal;
class CXMLReader;
class CXMLWriter;
class CEventNodeTreeStateFinished;
class CEventNodeTreeStateStarted;
class ProgressBarNode;
class SpriteNode;
class TemplateCollectionNode;
class TextNode;
}  // namespace vyk

namespace velmora {

class ClientConfig;
class ClientWishListConfig;
class GLocationNode;
class GStaffNode;
class ResourceConfig;
struct QueueClient;
struct ResourceTiming;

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

// An item the client will ask for during its current order; time in ms of service time, -1 at
// once.
struct ItemRequest {
    NameId name;
    int32_t time = 0;
};

// A club client: a walking character with a configuration, hearts, a wish list of orders, a
// location and a serving staff member. It walks through numbered states (waiting, served,
// wanting items, leaving), pays at the check-out, and shows its hearts, wishes and action panel
// above its head. Neighbouring clients on paired places affect each other (talk, street dance,
// heart gifts, discarding).
//
// The magnet mover that carries a heart to the client calls setHeartsHidden and
// onHeartDelivered (the hearts-receiver interface of the widgets library).
class GClientNode : public GCharacterNode, public IHeartsReceiver {
public:
    static constexpr int32_t kIdleMin = 4000;
    static constexpr int32_t kIdleMax = 11000;

    VYK_NODE_CLASS(kNodeTypeIdClient);

    GClientNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GClientNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    bool OnUpdate(int32_t elapsed) override;
    // The character's link, then the first wish when a configuration is set.
    void setLevelScene(GGameLevelScene* scene) override;
    // A negative index is taken as 0 (neutral).
    void setColor(int32_t colorIndex) override;
    // The client's element of the level save file.
    void saveState(vyk::CXMLWriter* writer) override;
    void loadState(vyk::CXMLReader* reader) override;
    // Reads a saved AdditionalItemRequests element (the reader stands on it) into the requests.
    void loadItemRequests(vyk::CXMLReader* reader);
    // Saved item requests stop at this many.
    static constexpr uint32_t kMaxItemRequests = 256;
    static const vyk::EventHandlerMap& getEventHandlerMap();

    // The name labels (a cheat display) are cloned only while this is on.
    static void setShowNames(bool on) { s_showNames = on; }
    static bool showsNames() { return s_showNames; }

    int32_t getStandAnimationsCount() const { return m_standAnimationsCount; }
    void setStandAnimationsCount(int32_t count) { m_standAnimationsCount = count; }

    // ---- creation ----------------------------------------------------------------------------
    // Binds the ability nodes and clones the name label, hearts holder and wish icons from the
    // level's templates (null: the scene manager's collection).
    void OnPostSceneNodeInit(vyk::TemplateCollectionNode* templates);
    // Holds the configuration and wish tree (the queue record is only pointed at) and sets the
    // hearts to the configuration's InitialHearts.
    void setClientData(ClientConfig* config, QueueClient* record, ClientWishListConfig* wishTree);
    ClientConfig* getClientConfig() const { return m_config.get(); }
    // Keeps the wish tree; for tests and simple set-ups.
    void setClientConfig(ClientConfig* config);
    QueueClient* getQueueClient() const { return m_queueClient; }
    ClientWishListConfig* getWishTree() const { return m_wishTree.get(); }
    // The configuration's Name (the client kind).
    NameId getConfigName() const;
    void setConfigName(NameId name) { m_configName = name; }

    // ---- state machine -----------------------------------------------------------------------
    // The node-state form stays reachable beside the client state.
    using GCharacterNode::setState;
    // Stores the state, sends 4111 up when it changed, runs the entry actions.
    virtual void setState(int32_t state);
    int32_t getClientState() const { return m_state; }
    // Sets the state without message or entry actions (tests and loading).
    void setClientState(int32_t state) { m_state = state; }
    int32_t getStateTime() const { return m_stateTime; }
    int32_t getAge() const { return m_age; }
    // ReadyForService -> WaitingForStaff, WantsItem -> WaitingForItem; server may be null.
    virtual void requestService(vyk::BaseNode* server);
    // A staff member takes the client on: it becomes the server, then as requestService.
    virtual void assignServer(GStaffNode* staff);
    virtual void beginStaffService(GStaffNode* staff);
    // Starts the current service step at the location (WaitingForStaff with a staff, else
    // SelfServing).
    void startService(bool force, float speed);
    void updateHearts(int32_t elapsed, bool waiting);
    void updateIdleAnimation(int32_t elapsed);
    bool onTemplateStateFinished(vyk::CEventNodeTreeStateFinished* event) override;
    bool onAnimationFinished(vyk::CEventNodeTreeStateFinished* event);
    bool onAnimationStarted(vyk::CEventNodeTreeStateStarted* event);

    // ---- orders, items and payment ------------------------------------------------------------
    // Drops the wishes no location of the level can serve; false when no group is left.
    bool prepareWishList(GGameLevelScene* scene);
    void dropUnavailableWishes(GGameLevelScene* scene);
    void nextWish();
    // Enters a location (null: leaves its location) and starts its order there.
    void arriveAtLocation(GLocationNode* location);
    void startOrder(NameId resource, int32_t choice);
    bool raiseDueItemRequest(int32_t serviceTime, NameId resource);
    void rotateItemRequests(int32_t elapsed);
    // The client takes an item as if served when it wants or can use it; true when taken.
    virtual bool receiveItem(GStaffNode* giver, NameId item);
    void applyFirstAid();
    void finishOrder(ResourceConfig* resource, ClientWishListConfig* order);
    virtual void finishSpedUpOrder();
    // Pays at the check-out (only in CheckingOut).
    virtual void checkOut(GStaffNode* staff = nullptr);
    // The check-out payment: the earned money scaled by the whole hearts left.
    static int32_t checkOutAmount(float money, float hearts);
    // The staff form of checkOut.
    virtual void completeServiceByStaff(GStaffNode* staff);
    // Settles a sped-up order that a staff member finds finished.
    virtual void finishPendingService();
    void showActionPanel(bool show);
    bool onActionButton(vyk::CEventNodeControlSignal* event);
    ResourceConfig* currentResource() const;
    ResourceConfig* currentItemRequestResource() const;
    ResourceConfig* currentOrderResource() const;
    // The staff's name for currentResource.
    virtual ResourceConfig* getCurrentWish() const { return currentResource(); }
    bool canBeServedAt(GLocationNode* location) const;
    NameId wantedResourceName() const;
    bool isMoodHoldingService() const;
    void listOrderResources(vyk::array<NameId>& out) const;
    virtual void releaseMoodLock();
    // The current order node, or null.
    ClientWishListConfig* currentOrder() const;
    ClientWishListConfig* getCurrentGroup() const { return m_currentGroup; }
    int32_t getCurrentOrderIndex() const { return m_currentOrderIndex; }
    const vyk::array<int32_t>& getOtherOrderIndices() const { return m_otherOrders; }
    const vyk::array<ItemRequest>& getItemRequests() const { return m_itemRequests; }
    vyk::array<ItemRequest>& itemRequests() { return m_itemRequests; }
    int32_t getCurrentItemIndex() const { return m_currentItemIndex; }
    void setCurrentItemIndex(int32_t index) { m_currentItemIndex = index; }
    int32_t getTotalStaffServeTime() const { return m_totalStaffServeTime; }
    int32_t getTotalSelfServeTime() const { return m_totalSelfServeTime; }
    int32_t getAdditionalStaffTime() const { return m_additionalStaffTime; }
    float getServingSpeedMul() const { return m_servingSpeedMul; }
    float getMoney() const { return m_money; }
    void setMoney(float money) { m_money = money; }
    int32_t getVisitedLocationCount() const { return m_visitedLocationCount; }
    bool isActionPanelPending() const { return m_actionPanelPending; }
    int32_t getPreferredAction() const { return m_preferredAction; }
    void setPreferredAction(int32_t action) { m_preferredAction = action; }
    vyk::BaseNode* getActionPanel() const { return m_actionPanel; }
    bool isSpedUp() const { return m_spedUp; }

    // ---- hearts --------------------------------------------------------------------------------
    // Hearts += amount, snapped and capped at the maximum; 0 only snaps and redraws.
    virtual void addHearts(float amount);
    void snapHearts();
    bool canGainHearts() const;
    float getHearts() const { return m_hearts; }
    void setHearts(float hearts) { m_hearts = hearts; }
    float getMaxHearts() const { return static_cast<float>(m_maxHearts); }
    void setMaxHearts(int32_t count);
    // Hearts owed for a staff service (the service resource's HeartsBoost).
    float getOwedHearts() const { return m_owedHearts; }
    void setOwedHearts(float hearts) { m_owedHearts = hearts; }
    vyk::BaseNode* heartIconAt(float hearts) const;
    // The hearts receiver of the magnet mover.
    void setHeartsHidden(bool hidden) override;
    void onHeartDelivered() override;
    bool areHeartsHidden() const { return m_heartsHidden; }
    void setHeartsShownByEffect(bool on) { m_heartsShownByEffect = on; }
    void updateHeartIcons();

    // ---- display -------------------------------------------------------------------------------
    void refreshWantIcons(bool skipImages);
    void updateBodyHighlight(const vyk::array<NameId>& carried);
    void setItemHighlight(NameId state);
    void updateItemHighlight(const vyk::array<NameId>& carried);
    // The heroine's load changed: body and item highlights.
    virtual void refreshWishDisplay();
    // The hover look (mouse over the client or its location).
    virtual void refreshDisplay();
    void updateHover();
    vyk::BaseNode* getHeartsHolder() const { return m_heartsHolder; }
    vyk::BaseNode* getIconsHolder() const { return m_iconsHolder; }
    // Slides the hearts and the wish icons sideways (or down) just enough that they lie whole
    // inside the level's area and off the buttons of the machines; run before every drawing.
    void keepIconsInView();
    void collectRenderables(vyk::RenderList& list) override;
    vyk::TextNode* getNameLabel() const { return m_nameLabel; }

    // ---- animations ----------------------------------------------------------------------------
    // Stops the children's states and plays the look as a tree state; a talk cloud flying in
    // goes on flying.
    void playAnimation(NameId name);
    virtual void playStandAnimation();
    void playIdleAnimation();
    void playWantItemAnimation();
    virtual void playMoodAnimation(bool happy, bool lock);
    void playHappyMusic();
    void setMouseOverAnimation(bool over);
    // Plays the resource's look with its key frames running at speed (1.0 the normal pace).
    void startServiceAnimation(ResourceConfig* resource, float speed);
    // Sets the pace of the key frames of the service look last started.
    void setServiceAnimationSpeed(float speed);
    void playGoodbye();
    NameId getCurrentAnimation() const { return m_currentAnimation; }
    NameId getLockedAnimation() const { return m_lockedAnimation; }
    NameId getPendingAnimation() const { return m_pendingAnimation; }
    NameId getGoodbyeAnimation() const { return m_goodbyeAnimation; }
    virtual bool isMoodLocked() const { return !m_lockedAnimation.isEmpty(); }
    // A named activity the client is engaged in ("CheckOut", "SuperDance"), or none.
    bool hasActivity() const { return !m_activity.isEmpty(); }
    NameId getActivity() const { return m_activity; }
    void setActivity(NameId activity) { m_activity = activity; }
    virtual void endActivity();

    // ---- placement and groups ------------------------------------------------------------------
    // Moves the client to its place at its location (serving or waiting place by state).
    virtual void placeAtLocation();
    void placeAtLocationOf(GLocationNode* location);
    void placeFollowers();
    GLocationNode* getLocation() const { return m_location; }
    void setLocation(GLocationNode* location) { m_location = location; }
    // The staff member serving it or coming to.
    GStaffNode* getServer() const { return m_staff; }
    void setServer(GStaffNode* staff) { m_staff = staff; }
    vyk::BaseNode* getCalledServer() const { return m_calledServer; }
    GClientNode* getLeader() const { return m_leader; }
    GClientNode* getFollower() const { return m_follower; }
    // Null unlinks the chain of followers.
    void setFollower(GClientNode* follower);
    void setLeader(GClientNode* leader) { m_leader = leader; }
    bool hasFollower(const GClientNode* client) const;
    GLocationNode* getDropTarget() const { return m_dropTarget; }
    void setDropTarget(GLocationNode* location) { m_dropTarget = location; }
    void updateCommonOrders();
    const vyk::array<int32_t>& getCommonOrders() const { return m_commonOrders; }

    // ---- neighbour effects ---------------------------------------------------------------------
    void addTalkRateSource(GClientNode* client, float secondsPerHeart);
    void removeTalkRateSource(GClientNode* client);
    void addStreetDancerSource(GClientNode* client, float multiplier);
    void removeStreetDancerSource(GClientNode* client);
    bool addHipHopSource(GClientNode* client);
    void removeHipHopSource(GClientNode* client);
    bool addTecktonikSource(GClientNode* client);
    void removeTecktonikSource(GClientNode* client);
    bool addDiscarder(GClientNode* client);
    void removeDiscarder(GClientNode* client);
    void addStopper(GClientNode* client);
    void removeStopper(GClientNode* client);
    void applyTalk(bool on);
    void withdrawAbilities();
    void refreshNeighbourEffects(bool leaving);
    void onDancePadArrival();
    void sendHeartTo(GClientNode* target, float hearts);
    // Takes the heart of effect (hip-hop or boombox hearts) nearest to nearX and flies it to
    // the icon for hearts more; false when there is no heart, icon or effects holder.
    bool receiveFlyingHeart(vyk::BaseNode* effect, float hearts, float nearX,
                            const vyk::vector2d& velocity, float pull);
    void spawnCloudEffect(GClientNode* talker);
    void setTalkIndicator(bool on);
    void showAbilityBlocker();
    bool isTalking() const { return m_talkActive; }
    float getTalkRate() const { return m_talkRate; }
    float getStreetDancerMul() const { return m_streetDancerMul; }
    bool hasDiscarders() const { return !m_discarders.empty(); }
    const vyk::array<GClientNode*>& getStoppers() const { return m_stoppers; }

protected:
    // The level's neighbours of this client (empty without a level).
    void neighbours(vyk::array<GClientNode*>& out) const;
    bool isKind(NameId name) const;
    // The client stands on a dance pad (abilities show only there).
    bool onPad() const;
    bool isHoveredOrLocation() const;
    // The "ActionProgress2" sector of a wish slot: the share of the order's service done.
    void showServiceProgress(vyk::BaseNode* slot, const ClientWishListConfig* order);
    const vyk::array<NameId>& heroCarried() const;
    NameId cueByGender(NameId man, NameId woman) const;
    void postUp(vyk::CEvent* message);
    bool isDraggedOrFollowsDragged() const;
    int32_t drawIdleCountdown() const;
    void releaseWishTree();
    // Forgets the group and order pointers into a replaced tree.
    void releaseGroupPointers();
    // The current group becomes the parent of the tree's first leaf (none without one).
    void takeFirstGroup();
    // Hearts ran out: frees staff and location, then leaves.
    void giveUp();
    // A variant (Drink1, Sandwich12) without its own entry takes its base resource's timing.
    const ResourceTiming* timingFor(NameId resource) const;
    ResourceConfig* findResource(NameId name) const;
    void clearNeighbourLists();
    // The icon image of a resource on a sprite; true when the image changed.
    bool showIcon(vyk::SpriteNode* sprite, const ResourceConfig* resource) const;

private:
    struct RateSource {
        GClientNode* client = nullptr;
        float value = 0.0f;
    };

    static bool s_showNames;

    int32_t m_standAnimationsCount = 0;
    int32_t m_state = ClientNone;
    int32_t m_stateTime = 0;
    int32_t m_age = 0;
    float m_hearts = 0.0f;
    int32_t m_maxHearts = 5;
    bool m_heartsHidden = false;
    bool m_heartsShownByEffect = false;
    float m_owedHearts = 0.0f;
    GLocationNode* m_location = nullptr;
    GStaffNode* m_staff = nullptr;
    vyk::BaseNode* m_calledServer = nullptr;
    GClientNode* m_leader = nullptr;
    GClientNode* m_follower = nullptr;
    GLocationNode* m_dropTarget = nullptr;
    vyk::array<int32_t> m_commonOrders;
    int32_t m_visitedLocationCount = 0;
    NameId m_configName;
    NameId m_activity;
    vyk::RefPtr<ClientConfig> m_config;
    QueueClient* m_queueClient = nullptr;
    vyk::RefPtr<ClientWishListConfig> m_wishTree;
    float m_money = 0.0f;

    // Orders.
    ClientWishListConfig* m_currentGroup = nullptr;
    int32_t m_currentOrderIndex = -1;
    vyk::array<int32_t> m_otherOrders;
    int32_t m_totalStaffServeTime = 0;
    int32_t m_totalSelfServeTime = 0;
    int32_t m_additionalStaffTime = 0;
    vyk::array<ItemRequest> m_itemRequests;
    int32_t m_currentItemIndex = -1;
    int32_t m_rotationTimer = 0;
    bool m_itemHighlight = false;
    bool m_highlightChanged = false;
    bool m_itemBringsServer = false;
    bool m_spedUp = false;
    float m_servingSpeedMul = 1.0f;
    bool m_actionPanelPending = false;
    int32_t m_preferredAction = -1;
    vyk::BaseNode* m_actionPanel = nullptr;
    NameId m_chosenDance;

    // Bound children.
    vyk::TextNode* m_nameLabel = nullptr;
    vyk::BaseNode* m_iconsHolder = nullptr;
    vyk::ProgressBarNode* m_progressBar = nullptr;
    vyk::BaseNode* m_heartsHolder = nullptr;
    // How far keepIconsInView moved the holders from their template places.
    vyk::vector2d m_heartsShift;
    vyk::vector2d m_iconsShift;
    // What they were last placed from.
    GIconPlacement m_heartsPlacement;
    GIconPlacement m_iconsPlacement;
    vyk::BaseNode* m_ability = nullptr;
    vyk::BaseNode* m_waverAbility = nullptr;
    vyk::BaseNode* m_abilityBlocker = nullptr;
    vyk::BaseNode* m_cwalkAbility = nullptr;
    vyk::BaseNode* m_cloudEffect = nullptr;

    // Animations.
    NameId m_goodbyeAnimation;
    NameId m_lockedAnimation;
    NameId m_pendingAnimation;
    NameId m_pendingCue;
    NameId m_serviceAnimation;
    NameId m_currentAnimation;
    int32_t m_idleCountdown = 0;
    bool m_animSwitching = false;

    // Neighbour effects.
    bool m_talkActive = false;
    vyk::array<GClientNode*> m_stoppers;
    vyk::array<RateSource> m_talkRateSources;
    float m_talkRate = 0.0f;
    vyk::array<RateSource> m_streetDancerSources;
    float m_streetDancerMul = 1.0f;
    vyk::array<GClientNode*> m_discarders;
    vyk::array<GClientNode*> m_hipHopSources;
    vyk::array<GClientNode*> m_tecktonikSources;
};

}  // namespace velmora
