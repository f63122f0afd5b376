#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"

namespace vyk {
class CProfile;
}  // namespace vyk

namespace velmora {

class GObjectNode;
class UpgradeCatalogue;
struct UpgradeEntry;

// One offer of the shop: the chain's current step, the step offered, and the level object the
// upgrade is for (none for the club's environment upgrades Up1 to Up6).
class GShopItem : public vyk::IRefCounted {
public:
    GShopItem(const UpgradeEntry* current, const UpgradeEntry* next, GObjectNode* object);
    ~GShopItem() override;

    const UpgradeEntry* getCurrent() const { return m_current; }
    const UpgradeEntry* getNext() const { return m_next; }
    GObjectNode* getObject() const { return m_object.get(); }
    bool isEnvironment() const { return !m_object; }
    int32_t getPrice() const;
    // Offered from its step's level on, recommended from the step's RecommendedLevel on.
    bool isRecommendedAt(int32_t levelIndex) const;

private:
    // Point into the catalogue, which the shop holds and does not reload while it is open.
    const UpgradeEntry* m_current;
    const UpgradeEntry* m_next;
    vyk::RefPtr<GObjectNode> m_object;
};

// What the shop sells before a level and what the player can pay: one offer per upgrade chain
// whose next step this level grants, in the order the list shows them, and the purse. It holds
// no scene, so its rules are tested on a catalogue alone; the shop scene shows what it finds.
class ShopOffers {
public:
    static constexpr int32_t kEnvironmentUpgradeCount = 6;

    // A chain the level could sell: its upgrade name and the object of the level it is for.
    struct Chain {
        vyk::NameId name;
        GObjectNode* object = nullptr;
    };

    // The names of the club's environment upgrades: "Up1" to "Up6" for 0 to 5.
    static vyk::NameId environmentUpgrade(int32_t index);

    // The catalogue offers come from (not held: the shop holds it; null offers nothing).
    void setCatalogue(const UpgradeCatalogue* catalogue) { m_catalogue = catalogue; }

    // ---- what is offered -----------------------------------------------------------------------

    // The offer for one chain at a level, or null when the chain has nothing to sell there: no
    // next step, a step of a later level, or the first hire of the masseur or the fitness
    // trainer before their place is bought.
    vyk::RefPtr<GShopItem> offerFor(vyk::NameId name, GObjectNode* object,
                                    int32_t levelIndex) const;
    // The offers of the level's chains, in their order, then of the environment's Up1 to Up6,
    // sorted.
    void rebuild(const vyk::array<Chain>& chains, int32_t levelIndex);
    const vyk::array<vyk::RefPtr<GShopItem>>& getItems() const { return m_items; }
    void clear() { m_items.clear(); }
    // Recommended offers first, the level's objects before the environment, then dearer first.
    static void sort(vyk::array<vyk::RefPtr<GShopItem>>& items, int32_t levelIndex);

    // ---- what can be paid ----------------------------------------------------------------------

    int32_t getMoney() const { return m_money; }
    void setMoney(int32_t money) { m_money = money; }
    bool canAfford(const GShopItem& item) const { return m_money >= item.getPrice(); }
    // The next step of a chain when it can be bought now: granted at this level and affordable.
    const UpgradeEntry* buyableStep(vyk::NameId name, int32_t levelIndex) const;
    // The purse after paying (a negative price in the catalogue adds), held within 0 .. int max.
    void pay(int64_t price);
    // The act's earnings before levelIndex (the first number of each Level<i>Stats record of
    // the player) minus what is spent, never below 0; 0 without a player.
    static int32_t actEarnings(const vyk::CProfile* player, int32_t levelIndex, int32_t spent);

private:
    const UpgradeCatalogue* m_catalogue = nullptr;
    vyk::array<vyk::RefPtr<GShopItem>> m_items;
    int32_t m_money = 0;
};

}  // namespace velmora
