#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "game/level/ConfigReading.h"

namespace vyk {
class CXMLReader;
class CXMLWriter;
}  // namespace vyk

namespace velmora {

using vyk::map;
using vyk::RefPtr;
using vyk::vector2d;
using vyk::vector3d;

// A location's or staff member's stock of one resource.
struct ProvidedResource {
    NameId name;
    int32_t initialAmount = -1;
    int32_t maxAmount = -1;
    float currentAmount = -1.0f;
};

// An item a client may ask for on top of a service.
struct AdditionalItem {
    NameId name;
    array<int32_t> modifications;
    IntPair timeRange;
    float probability = 0.0f;
};

class LocationConfig : public vyk::IRefCounted {
public:
    // The default client mount point plus the offset stored for that client kind.
    vector2d getClientMountPoint(NameId clientName) const;
    vector2d getActionClientMountPoint(NameId clientName) const;
    float getActionClientRotation(NameId clientName) const;

    NameId Name;
    NameId NextLevelTemplate;
    NameId PrevLevelTemplate;
    float ColorMatchBonus = 0.0f;
    float ColorMatchHeartsBonus = 0.0f;
    int32_t StaffRechargeTime = 1000;
    int32_t SelfRechargeTime = 1000;
    bool AutoActivation = false;
    float ServingMul = 1.0f;
    float HeartsDecMul = 1.0f;
    float DirtyProbability = 0.0f;
    float MoneyMul = 1.0f;
    int32_t MaxServingClients = 1;
    vector2d HeroMountPoint;
    vector2d StaffMountPoint;
    array<vector2d> ItemMountPoints;
    array<ProvidedResource> ProvidedResources;
    NameId ActionCue;
    NameId RechargingCue;
    NameId RechargedCue;
    map<NameId, vector2d> ClientMountOffsets;
    vector2d ClientMountPoint;
    map<NameId, vector3d> ActionClientMountOffsets;
    vector3d ActionClientMountPoint;
};

class ResourceConfig : public vyk::IRefCounted {
public:
    // Every value copied but UnmodifiedResource (-1) and ModificationsCount (empty).
    RefPtr<ResourceConfig> clone() const;

    NameId Name;
    int32_t WaveIndex = 0;
    string IconName;
    NameId ActionAnimationName;
    int32_t ActionAnimationTime = 0;
    NameId WaitAnimationName;
    NameId ActionCue;
    int32_t ItemType = 0;
    int32_t ClientBoostType = 0;
    float MiniGameProbability = 0.0f;
    float MiniGameHeartsBoost = 0.0f;
    float MiniGameHeartsBoostFail = 0.0f;
    int32_t MiniGameServedByStaffTime = 0;
    array<NameId> SpecificResources;
    float MoneyBoost = 0.0f;
    float HeartsBoost = 0.0f;
    float ServingSpeedBoost = 1.0f;
    float RecycleMoneyPenalty = 0.0f;
    NameId ConvertsFrom;
    array<AdditionalItem> AdditionalItems;
    NameId ChainType;
    NameId UnmodifiedResource;
    array<int32_t> ModificationsCount;
};

struct ResourceTiming {
    NameId resource;
    int32_t servedByStaffTime = 0;
    int32_t servedBySelfTime = 0;
};

struct TalkAction {
    NameId client;
    float secondsPerHeart = 0.0f;
    bool stop = false;
};

class ClientConfig : public vyk::IRefCounted {
public:
    NameId Name;
    NameId TemplateName;
    float InitialHearts = 5.0f;
    float SecondsPerHeartQueue = 15.0f;
    float SecondsPerHeartScene = 15.0f;
    float SuperPadMinHearts = 4.0f;
    int32_t SuperPadClicks = 3;
    int32_t AdditionalItemsRotationTime = -1;
    int32_t PatienceLevel = 0;
    map<NameId, ResourceTiming> ResourceTimings;
    int32_t TalksWaitTime = -1;
    array<TalkAction> TalkActions;
    float NeigbhoursServMul = 1.0f;
    bool CanDiscardNeigbhoursAbilities = false;
    bool IsMan = true;
};

enum class WishListFilter : int32_t { Sequental = 0, Any = 1, Any1 = 2, Any2 = 3, Any3 = 4 };

// Any name that is none of the five gives Sequental.
WishListFilter wishListFilterFromName(const stringw& name);
const char16_t* wishListFilterName(WishListFilter filter);

// One node of a wish-list tree; only roots are entered in the registry.
class ClientWishListConfig : public vyk::IRefCounted {
public:
    ClientWishListConfig() = default;
    ~ClientWishListConfig() override;
    ClientWishListConfig(const ClientWishListConfig&) = delete;
    ClientWishListConfig& operator=(const ClientWishListConfig&) = delete;

    // Trees nest no deeper than this; deeper nodes are skipped with a warning when read.
    static constexpr int32_t kMaxDepth = 32;

    // Reads the element the reader stands on (a root "ClientWishList" or a nested "Resource")
    // up to its own closing tag.
    static RefPtr<ClientWishListConfig> read(vyk::CXMLReader* reader);
    // The element "ClientWishList" for a root, "Resource" for a child, each followed by a line
    // break.
    void write(vyk::CXMLWriter* writer) const;
    // A copy of the whole subtree below a new root (the copy's parent is null).
    RefPtr<ClientWishListConfig> clone() const;

    ClientWishListConfig* getParent() const { return m_parent; }
    const array<RefPtr<ClientWishListConfig>>& getChildren() const { return m_children; }
    void addChild(const RefPtr<ClientWishListConfig>& child);

    NameId Name;
    WishListFilter Filter = WishListFilter::Sequental;
    array<AdditionalItem> AdditionalItems;
    // Service time of the order while it is served.
    float ServiceTime = 0.0f;

private:
    // Not held: a child lives no longer than its parent's list of children.
    ClientWishListConfig* m_parent = nullptr;
    array<RefPtr<ClientWishListConfig>> m_children;
};

class StaffConfig : public vyk::IRefCounted {
public:
    NameId Name;
    NameId Template;
    NameId NextLevelName;
    int32_t Level = 0;
    float Velocity = 250.0f;
    int32_t StandAnimationsCount = 0;
    array<ProvidedResource> ProvidedResources;
};

}  // namespace velmora
