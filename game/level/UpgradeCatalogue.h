#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {
class CProfile;
class CXMLReader;
class IFileSystem;
}  // namespace vyk

namespace velmora {

using vyk::array;
using vyk::map;
using vyk::NameId;
using vyk::string;
using vyk::stringw;

struct UpgradeEntry {
    int32_t levelIndex = 0;
    int32_t step = 0;
    int32_t Price = 0;
    int32_t cumulativePrice = 0;
    NameId Type;
    NameId Name;
    bool Required = false;
    int32_t RecommendedLevel = 1000000;
};

struct UpgradeLevel {
    int32_t Index = 0;
    array<UpgradeEntry> Staff;
    array<UpgradeEntry> Locations;
    array<UpgradeEntry> Env;
};

struct UpgradeChain {
    int32_t currentIndex = 0;
    // Point into the catalogue's levels, which stay unchanged until the next load.
    array<UpgradeEntry*> entries;
};

// One chain's choice as the shop stores it: the upgrade name and the Type of its current step
// (the empty name for a step without Type).
struct UpgradeChoice {
    NameId name;
    NameId type;
};

// What can be bought in one club setting, level by level, and what the player has bought.
class UpgradeCatalogue : public vyk::IRefCounted {
public:
    // Replaces the levels with those of the document; the chains are emptied until
    // loadPurchases rebuilds them.
    void load(vyk::CXMLReader* reader);
    // "levels/setting<s>/Upgrades.xml", or UpgradesEasy.xml for an easy player; false when it
    // cannot be opened (the catalogue is then empty).
    bool loadFile(vyk::IFileSystem* fileSystem, int32_t setting, const vyk::CProfile* player);
    static stringw filePath(int32_t setting, bool easy);

    // Rebuilds the chains and sets their current steps from the player's texts under prefix
    // ("Level<N>") and from the free steps offered up to levelIndex. No player: free steps only.
    void loadPurchases(int32_t levelIndex, const string& prefix, const vyk::CProfile* player);

    bool getValues(NameId name, const UpgradeEntry*& current, const UpgradeEntry*& next) const;
    // "None" stands for the step without Type.
    void setCurrentByType(NameId name, NameId type);
    // Pairs (name, type); an odd last element is ignored.
    void setCurrentFromList(const array<NameId>& pairs);
    bool isNextStepAvailable(int32_t levelIndex) const;
    // Whether the chain's current step has a Type (something stands there, bought or free).
    bool hasTypedCurrent(NameId name) const;
    int32_t getTotalSpent() const;

    const array<UpgradeLevel>& getLevels() const { return m_levels; }
    const map<NameId, UpgradeChain>& getChains() const { return m_chains; }
    bool hasChain(NameId name) const;

    // The stored purchase text of a group: name;type pairs joined by ';', "None" for a missing
    // name or type, so that every pair keeps two parts.
    static string formatPurchases(const array<UpgradeChoice>& choices);
    // The pairs of a stored text. An empty part (written by older versions for a location
    // without configuration) reads as "None", so the pairs after it stay in step.
    static array<NameId> parsePurchases(const string& text);

private:
    void addToChain(UpgradeEntry& entry);

    array<UpgradeLevel> m_levels;
    map<NameId, UpgradeChain> m_chains;
};

}  // namespace velmora
