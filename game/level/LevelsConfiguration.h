#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "game/level/ConfigReading.h"

namespace vyk {
class CProfile;
class CXMLReader;
class IFileSystem;
}  // namespace vyk

namespace velmora {

using vyk::map;
using vyk::RefPtr;

class ObjectConfigurations;

struct QueueOrderItem {
    NameId R;
    array<int32_t> RM;
    bool A = false;
    IntPair T;
    bool D = false;
};

struct QueueOrder {
    NameId Resource;
    array<QueueOrderItem> Items;
};

// Shared by reference so that queue records copy cheaply.
class QueueOrderList : public vyk::IRefCounted {
public:
    array<QueueOrder> orders;
};

struct QueueClient {
    RefPtr<QueueOrderList> orders;
    int32_t Colour = 0;
    bool SD = false;
    float S = 0.0f;
    bool ClD = false;
    int32_t Cl = 2;
};

// One group of clients that enters the club together.
struct ClientsQueueEntry {
    NameId Client;
    int32_t Time = 0;
    array<int32_t> RefClient;
    int32_t RefClientInPair = -1;
    array<NameId> RefClientStartActions;
    array<NameId> RefClientEndActions;
    array<QueueClient> clients;
};

using ClientsQueue = array<ClientsQueueEntry>;

struct LocationType {
    NameId Place;
    NameId Template;
    int32_t Color = 0;
};

struct ChainBonus {
    NameId Name;
    string Text;
    float Money = 0.0f;
};

struct NextClientPlaceBoost {
    NameId Name1;
    array<NameId> Name2;
    float Hearts1 = 0.0f;
    float Hearts2 = 0.0f;
    float Probability = 0.0f;
};

using ChainBonuses = map<NameId, ChainBonus>;
using NextClientPlaceBoosts = array<NextClientPlaceBoost>;

class LevelConfig : public vyk::IRefCounted {
public:
    // Reads the Level element the reader stands on up to its end tag, then orders the goals
    // and clamps ColorsCount to 2..5.
    void read(vyk::CXMLReader* reader, const ObjectConfigurations& objects);
    // Empties queue and reads the ClientsQueue element the reader stands on into it.
    static void readClientsQueue(ClientsQueue& queue, vyk::CXMLReader* reader,
                                 const ObjectConfigurations& objects);
    // The first boost pairing client kinds a and b (either way round), or null.
    const NextClientPlaceBoost* findNextClientPlaceBoost(NameId a, NameId b) const;
    // The chain bonus of a chain type, or null.
    const ChainBonus* findChainBonus(NameId chainType) const;
    // The goal rank (stars) of a money total: 3 from TargetMasterMoney, 2 from
    // TargetExpertMoney, 1 from TargetMoney, else 0.
    int32_t moneyRank(float total) const;
    // The money goal of a rank: 1 TargetMoney, 2 TargetExpertMoney, 3 TargetMasterMoney; 0 for
    // any other rank.
    float moneyGoal(int32_t rank) const;

    int32_t LevelIndex = 0;
    int32_t SettingIndex = 0;
    int32_t ColorsCount = 2;
    int32_t LevelTime = 0;
    float TargetMoney = 0.0f;
    float TargetExpertMoney = 0.0f;
    float TargetMasterMoney = 0.0f;
    int32_t TargetHearts = 0;
    int32_t TargetExpertHearts = 0;
    NameId HeroType;
    NameId MasseurType;
    NameId FitnessType;
    NameId NewClientName;
    float ClientHappinessDecreaseMul = 1.0f;
    float SwapBonus = 10.0f;
    int32_t SuperDanceClickWaitTime = 5000;
    ClientsQueue Queue;
    array<LocationType> LocationTypes;
    array<NameId> Upgrades;
    // Point into the LevelsConfiguration, which outlives every level.
    const ChainBonuses* chainBonuses = nullptr;
    const NextClientPlaceBoosts* nextClientPlaceBoosts = nullptr;
};

class LevelsConfiguration : public vyk::IRefCounted {
public:
    static constexpr const char16_t* kNormalPath = u"levels/common/LevelConfigs.xml";
    static constexpr const char16_t* kEasyPath = u"levels/common/LevelConfigsEasy.xml";
    // The clubs a level's SettingIndex chooses from: levels/setting1/ to levels/setting4/.
    static constexpr int32_t kSettingCount = 4;

    LevelsConfiguration() = default;
    LevelsConfiguration(const LevelsConfiguration&) = delete;
    LevelsConfiguration& operator=(const LevelsConfiguration&) = delete;

    // Reads one levels document (the reader stands before its first node) and appends its
    // levels; the object configurations must be loaded already. False when the document ends
    // before its closing tag.
    bool read(vyk::CXMLReader* reader, const ObjectConfigurations& objects);
    // Drops every level; the shared settings, chain bonuses and boosts stay.
    void releaseRecords();
    // The document of the player's difficulty: "PlayerDifficulty" not 0 reads the easy one (no
    // player: the normal one). False when it cannot be opened.
    bool load(vyk::IFileSystem* fileSystem, const vyk::CProfile* player,
              const ObjectConfigurations& objects);
    static const char16_t* documentFor(const vyk::CProfile* player);

    // Level number n (1-based) with its LevelIndex set to n; null for 0 or beyond the count.
    LevelConfig* chooseLevel(int32_t n);
    uint32_t getLevelCount() const { return m_levels.size(); }
    LevelConfig* getLevel(uint32_t index) const {
        return index < m_levels.size() ? m_levels[index].get() : nullptr;
    }

    float SwapBonus = 10.0f;
    int32_t SuperDanceClickWaitTime = 5000;
    ChainBonuses chainBonuses;
    NextClientPlaceBoosts nextClientPlaceBoosts;

private:
    array<RefPtr<LevelConfig>> m_levels;
};

}  // namespace velmora
