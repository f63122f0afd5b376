/*
 * Builds the list of upgrades the shop offers and tracks the money to buy them. rebuild asks
 * offerFor about each chain and each environment upgrade, keeping those whose next catalogue step
 * is unlocked at the level, then orders them with sort. buyableStep checks a purchase against
 * m_money, and pay deducts it. actEarnings sums the money recorded for the earlier levels of the
 * current act, less what was spent.
 */
#include "game/screens/ShopOffers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/content/Profile.h"
#include "game/level/LevelProgression.h"
#include "game/level/ObjectNode.h"
#include "game/level/UpgradeCatalogue.h"

namespace velmora {

using namespace vyk;

namespace {

// Built once, on first use, by names(), so the NameIds are not constructed again at each lookup.
struct OfferNames {
    NameId masseur{"Masseur"};
    NameId massageTable1{"MassageTable1"};
    NameId fitness{"Fitness"};
    NameId fitnessPlace1{"FitnessPlace1"};
    NameId ups[ShopOffers::kEnvironmentUpgradeCount] = {
        NameId("Up1"), NameId("Up2"), NameId("Up3"), NameId("Up4"), NameId("Up5"), NameId("Up6")};
};

const OfferNames& names() {
    static const OfferNames n;
    return n;
}

// Clamps to 0..INT32_MAX, e.g. -50 gives 0 and 3000000000 gives 2147483647.
int32_t heldWithinInt(int64_t money) {
    return static_cast<int32_t>(std::clamp<int64_t>(money, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

GShopItem::GShopItem(const UpgradeEntry* current, const UpgradeEntry* next, GObjectNode* object)
    : m_current(current), m_next(next), m_object(RefPtr<GObjectNode>::share(object)) {}

GShopItem::~GShopItem() = default;

// Without a next step there is nothing to buy, so the price reads 0.
int32_t GShopItem::getPrice() const {
    return m_next != nullptr ? m_next->Price : 0;
}

bool GShopItem::isRecommendedAt(int32_t levelIndex) const {
    return m_next != nullptr && levelIndex >= m_next->RecommendedLevel;
}

NameId ShopOffers::environmentUpgrade(int32_t index) {
    return index >= 0 && index < kEnvironmentUpgradeCount ? names().ups[index] : NameId();
}

// Returns null with no catalogue, an unknown name, no next step, or a next step that unlocks after
// levelIndex.
RefPtr<GShopItem> ShopOffers::offerFor(NameId name, GObjectNode* object, int32_t levelIndex) const {
    const UpgradeEntry* current = nullptr;
    const UpgradeEntry* next = nullptr;
    if (m_catalogue == nullptr || !m_catalogue->getValues(name, current, next))
        return RefPtr<GShopItem>();
    if (next == nullptr || levelIndex < next->levelIndex) return RefPtr<GShopItem>();
    // The first hire of the masseur and the fitness trainer waits for their place.
    if (current != nullptr && current->Type.isEmpty() && !next->Type.isEmpty()) {
        if (current->Name == names().masseur &&
            !m_catalogue->hasTypedCurrent(names().massageTable1))
            return RefPtr<GShopItem>();
        if (current->Name == names().fitness &&
            !m_catalogue->hasTypedCurrent(names().fitnessPlace1))
            return RefPtr<GShopItem>();
    }
    return RefPtr<GShopItem>::adopt(new GShopItem(current, next, object));
}

void ShopOffers::rebuild(const array<Chain>& chains, int32_t levelIndex) {
    array<RefPtr<GShopItem>> items;
    for (const Chain& chain : chains) {
        RefPtr<GShopItem> item = offerFor(chain.name, chain.object, levelIndex);
        if (item) items.push_back(item);
    }
    for (int32_t u = 0; u < kEnvironmentUpgradeCount; ++u) {
        RefPtr<GShopItem> item = offerFor(environmentUpgrade(u), nullptr, levelIndex);
        if (item) items.push_back(item);
    }
    sort(items, levelIndex);
    // The list is built locally and assigned at the end, so m_items is replaced whole.
    m_items = items;
}

// Each pair p < w is swapped when the later item is recommended and the earlier is not, or the
// earlier is environment and the later is not. Otherwise, if both match on both tests, they swap
// when the earlier is cheaper, so recommended items priced 100 and 300 end up 300 first.
void ShopOffers::sort(array<RefPtr<GShopItem>>& items, int32_t levelIndex) {
    const uint32_t count = items.size();
    for (uint32_t p = 0; p < count; ++p) {
        for (uint32_t w = p + 1; w < count; ++w) {
            const GShopItem& a = *items[p];
            const GShopItem& b = *items[w];
            const bool aRecommended = a.isRecommendedAt(levelIndex);
            const bool bRecommended = b.isRecommendedAt(levelIndex);
            const bool exchange =
                (!aRecommended && bRecommended) || (a.isEnvironment() && !b.isEnvironment()) ||
                (aRecommended == bRecommended && a.isEnvironment() == b.isEnvironment() &&
                 a.getPrice() < b.getPrice());
            if (exchange) std::swap(items[p], items[w]);
        }
    }
}

const UpgradeEntry* ShopOffers::buyableStep(NameId name, int32_t levelIndex) const {
    const UpgradeEntry* current = nullptr;
    const UpgradeEntry* next = nullptr;
    // The held money must also cover the price, e.g. 250 against a price of 300 gives null.
    if (m_catalogue == nullptr || !m_catalogue->getValues(name, current, next) || next == nullptr ||
        levelIndex < next->levelIndex || m_money < next->Price)
        return nullptr;
    return next;
}

void ShopOffers::pay(int64_t price) {
    // The subtraction is done in 64 bits and then clamped, so a price above the purse leaves 0
    // instead of a negative amount.
    m_money = heldWithinInt(static_cast<int64_t>(m_money) - price);
}

int32_t ShopOffers::actEarnings(const CProfile* player, int32_t levelIndex, int32_t spent) {
    int64_t money = 0;
    if (player != nullptr) {
        // First level of the act that holds levelIndex. With 10 levels per act, level 15 gives 14
        // / 10 * 10 + 1 = 11, so levels 11 to 14 are summed.
        const int32_t first = (levelIndex - 1) / kLevelsPerAct * kLevelsPerAct + 1;
        for (int32_t i = first; i < levelIndex; ++i) {
            // Keys take the form Level<i>Stats, e.g. Level12Stats.
            string key("Level");
            key.appendInt(i);
            key.appendChars("Stats");
            money += levelStatsMoney(player->getString(key));
        }
    }
    // A damaged record cannot make the purse negative or wrap it round.
    return heldWithinInt(money - spent);
}

}  // namespace velmora
