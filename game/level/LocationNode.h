#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Vector.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/level/ObjectNode.h"

namespace vyk {
class BaseProgressBarNode;
}

namespace velmora {

class GClientNode;
class GStaffNode;

// Location states.
inline constexpr int32_t kLocationNotSetUp = 0;
inline constexpr int32_t kLocationReady = 1;
inline constexpr int32_t kLocationAction = 2;
inline constexpr int32_t kLocationWantsRecharge = 3;
inline constexpr int32_t kLocationRechargeStaff = 4;
inline constexpr int32_t kLocationRechargeSelf = 5;
inline constexpr int32_t kLocationActionAnimation = 6;

// The looks a place that takes clients is given by name. The club's templates draw them; a
// template without one stays as it is.
//
// Tree states while the player drags a client: lit (the place would take her), placed on (she
// is shown set on it), off.
enum class DragHighlight : uint8_t { DraggingOn, PlacedOn, Off };
inline constexpr std::array<const char*, 3> kDragHighlightStates = {"HLDraggingOn", "HLPlacedOn",
                                                                    "HLOff"};
// The part of the template that shows the place's colour (the first of that name), and the
// tree states it is given when the place takes a colour: neutral (0), any other.
inline constexpr const char* kColourPart = "Color";
inline constexpr std::array<const char*, 2> kColourPartStates = {"Neutral", "Colored"};
// Tree states when an item speeds a client's service up, and when her service ends.
inline constexpr std::array<const char*, 2> kSpeedUpStates = {"SpeedUpBegin", "SpeedUpEnd"};
// The indicator row, and the states an indicator in it is started with to show and to hide.
inline constexpr const char* kIndicatorRow = "Indicators";
inline constexpr std::array<const char*, 2> kIndicatorStates = {"Appear", "Disappear"};
// Indicators of the row shown while a neighbour's ability acts on the client there, each named
// after the client kind whose ability it shows.
enum class AbilityIndicator : uint8_t { Waver, StreetDancer, HipHop, Tecktonik };
inline constexpr std::array<const char*, 4> kAbilityIndicators = {"Waver", "StreetDancer", "HipHop",
                                                                  "Tecktonik"};

// A service place of the club: a dance pad, a fitness place, a massage table, a machine. It
// holds the clients placed on it, the heroine, staff member and recharger working at it and a
// stock of provided resources that service uses up and recharges refill. Every state change is
// posted to the level as game message 4112.
class GLocationNode : public GObjectNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdLocationNode);

    // A saved colour-match count beyond this is taken as this.
    static constexpr int32_t kMaxColorStreak = 1000000;

    GLocationNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GLocationNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void instantiateTemplate() override;
    void updateState() override;

    bool OnUpdate(int32_t elapsed) override;
    void setLevelScene(GGameLevelScene* scene) override;
    void showUpgradeUi(bool on, const UpgradeEntry* entry) override;
    void setColor(int32_t colorIndex) override;
    void saveState(vyk::CXMLWriter* writer) override;
    void loadState(vyk::CXMLReader* reader) override;

    // ---- virtual operations of locations, in table order ------------------------------------

    // False: a click on a client waiting here may take it.
    virtual bool isClientHeld() const;
    // Appends the client unless present; its index in the list.
    virtual int32_t addClient(GClientNode* client);
    virtual void removeClient(GClientNode* client);
    // Empties the list; a dirty ready location then wants cleaning (state 3).
    virtual void onClientsEmptied();
    // No clients, ready and enabled.
    virtual bool isFree() const;
    // The item a click asks the heroine to fetch; -1 here.
    virtual void getOfferedItem(vyk::NameId& item) const;
    virtual void startAction(vyk::NameId resource);
    virtual void onServiceEnded(vyk::NameId resource);
    // Asked before a staff member takes an item; true lets the take go on.
    virtual bool selectItem(GStaffNode* staff, vyk::NameId item);
    // Called when the take is over.
    virtual void resetItem(GStaffNode* staff, vyk::NameId item, bool taken);
    virtual bool needsRecharge() const;
    // recharger: the staff member doing the staff phase, null for a self-refill.
    virtual bool startRecharge(GStaffNode* recharger);
    virtual bool providesConvertedItem() const;
    virtual bool acceptsItem(vyk::NameId item) const;
    virtual bool takeItem(GStaffNode* staff, ResourceConfig* item);
    virtual float getMoneyFactor() const;
    // True where the location's own game serves its clients (they wait ready until it ends).
    virtual bool handlesOwnService() const;
    virtual bool isDirty() const;
    virtual vyk::vector2d getClientMountPoint(GClientNode* client) const;
    virtual vyk::vector2d getActionClientMountPoint(GClientNode* client) const;
    virtual void setState(int32_t state);
    // The node states stay reachable beside the location state.
    using GObjectNode::setState;
    virtual void showRecharging();
    virtual void showRechargeEnded();

    // ---- plain operations --------------------------------------------------------------------

    void setLocationConfig(LocationConfig* config);
    LocationConfig* getLocationConfig() const { return m_config.get(); }
    void consumeResource(vyk::NameId resource);
    void rechargeFully();
    void rollDirty(vyk::NameId resource);
    GClientNode* findClientByName(vyk::NameId nodeName) const;
    GClientNode* findNearestClient(const vyk::vector3d& point) const;
    GClientNode* findNearestClientInState(const vyk::vector3d& point, int32_t clientState) const;
    float getActionClientRotation(GClientNode* client) const;
    // The heroine's and staff's spots: configuration offsets, (0, 0) without one.
    vyk::vector2d getHeroMountPoint() const;
    vyk::vector2d getStaffMountPoint() const;

    // Display (indicators, capacity, recharge progress, highlights, queue icons).
    void showIndicator(vyk::NameId name);
    // -1: every visible indicator but the colour match.
    void hideIndicator(vyk::NameId name);
    void showAbility(AbilityIndicator which);
    void hideAbility(AbilityIndicator which);
    // On: an item sped the service up; off: the service ended.
    void showSpeedUp(bool on);
    void updateCapacity();
    void updateRechargeProgress();
    void setDraggingHighlight(bool on);
    void setPlacedHighlight(bool on);
    // 0 clears the icons.
    void addHeroQueueIcon(int32_t position);

    int32_t getState() const { return m_state; }
    int32_t getStateTime() const { return m_stateTime; }
    const array<GClientNode*>& getClients() const { return m_clients; }
    bool hasClients() const { return !m_clients.empty(); }
    // The walk area the location stamps on the grid, -1 when none.
    vyk::NameId getAreaName() const { return m_areaName; }
    void setAreaName(vyk::NameId name) { m_areaName = name; }
    GStaffNode* getHero() const { return m_hero; }
    void setHero(GStaffNode* hero) { m_hero = hero; }
    GStaffNode* getStaff() const { return m_staff; }
    void setStaff(GStaffNode* staff) { m_staff = staff; }
    GStaffNode* getRecharger() const { return m_recharger; }
    void setRecharger(GStaffNode* recharger) { m_recharger = recharger; }
    const array<ProvidedResource>& getProvidedResources() const { return m_providedResources; }
    array<ProvidedResource>& providedResources() { return m_providedResources; }
    vyk::NameId getActionResource() const { return m_actionResource; }
    int32_t getActionTime() const { return m_actionTime; }
    int32_t getStaffRechargeTime() const { return m_staffRechargeTime; }
    int32_t getSelfRechargeTime() const { return m_selfRechargeTime; }
    int32_t getColorStreak() const { return m_colorStreak; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    bool isSwapping() const { return m_swapping; }
    void setSwapping(bool swapping) { m_swapping = swapping; }
    int32_t getLevel() const { return m_level; }
    void setLevel(int32_t level) { m_level = level; }
    int32_t getShownCapacity() const { return m_shownCapacity; }
    const array<int32_t>& getQueuePositions() const { return m_queuePositions; }
    const array<vyk::BaseNode*>& getItems() const { return m_items; }
    vyk::BaseNode* getColorPart() const { return m_colorPart; }
    vyk::BaseNode* getCapacityIcons() const { return m_capacityIcons; }
    vyk::BaseNode* getIndicators() const { return m_indicators; }

protected:
    // Applies the state to the node and, when bound, to its Color child.
    void setTreeStateWithColor(vyk::NameId state);

    int32_t m_state = kLocationNotSetUp;
    int32_t m_stateTime = 0;
    array<ProvidedResource> m_providedResources;

private:
    void layoutIndicators();
    void releaseCapacityIcons();
    void relinkStaffQueues();

    array<GClientNode*> m_clients;
    GStaffNode* m_hero = nullptr;
    GStaffNode* m_staff = nullptr;
    GStaffNode* m_recharger = nullptr;
    vyk::NameId m_actionResource;
    int32_t m_actionTime = 0;
    int32_t m_staffRechargeTime = 0;
    int32_t m_selfRechargeTime = 0;
    RefPtr<LocationConfig> m_config;
    int32_t m_colorStreak = 0;
    bool m_dirty = false;
    bool m_swapping = false;
    int32_t m_level = 0;
    vyk::NameId m_areaName;

    // Display parts, bound at every template instantiation.
    vyk::BaseNode* m_colorPart = nullptr;
    vyk::BaseNode* m_queueIndex = nullptr;
    array<int32_t> m_queuePositions;
    vyk::BaseProgressBarNode* m_rechargeProgress = nullptr;
    array<vyk::BaseNode*> m_items;
    // A child of the location, held through its parent link.
    vyk::BaseNode* m_capacityIcons = nullptr;
    vyk::BaseNode* m_indicators = nullptr;
    vyk::BaseNode* m_colorMatch = nullptr;
    int32_t m_indicatorTimer = -1;
    int32_t m_shownCapacity = -1;
    bool m_draggingHighlight = false;
};

}  // namespace velmora
