/*
 * Tests ShopOffers against a small upgrade catalogue written inline. The fixture loads the
 * catalogue and applies level 1's purchases. It then gives the catalogue to the offers and makes
 * four bare object nodes, which chains() pairs with chain names. Each test reloads the purchases
 * for the level it checks, then rebuilds or queries the offers. It compares the listed names and
 * prices, what the purse can buy, how paying moves the purse, and the act earnings read from a
 * profile.
 */
#include "game/screens/ShopOffers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/content/Profile.h"
#include "game/level/ObjectNode.h"
#include "game/level/UpgradeCatalogue.h"
#include "tests/support/InlineDocument.h"

namespace velmora {
namespace {

using vyk::NameId;
using vyk::NameKey;
using vyk::RefPtr;
using vyk::test::readerOver;

// A pad bought at level 2 and better at level 5, the heroine's second look at level 3, the
// masseur (whose first hire waits for the massage table), the table itself at level 4, and two
// of the club's environment upgrades.
constexpr const char* kCatalogue =
    "<?xml version=\"1.0\"?><Upgrades>"
    "<Level Index=\"1\">"
    "<Locations><U Name=\"Pad\" Price=\"0\"/><U Name=\"MassageTable1\" Price=\"0\"/></Locations>"
    "<Staff><U Name=\"Hero\" Type=\"Hero1\" Price=\"0\" Required=\"1\"/>"
    "<U Name=\"Masseur\" Price=\"0\"/></Staff>"
    "<Env><U Name=\"Up1\" Price=\"0\"/><U Name=\"Up2\" Price=\"0\"/></Env>"
    "</Level>"
    "<Level Index=\"2\">"
    "<Locations><U Name=\"Pad\" Type=\"Pad1\" Price=\"100\" RecommendedLevel=\"3\"/></Locations>"
    "<Staff><U Name=\"Masseur\" Type=\"Masseur1\" Price=\"80\"/></Staff>"
    "<Env><U Name=\"Up1\" Type=\"Plants\" Price=\"150\"/></Env>"
    "</Level>"
    "<Level Index=\"3\">"
    "<Staff><U Name=\"Hero\" Type=\"Hero2\" Price=\"120\"/></Staff>"
    "<Env><U Name=\"Up2\" Type=\"Lights\" Price=\"40\" RecommendedLevel=\"3\"/></Env>"
    "</Level>"
    "<Level Index=\"4\">"
    "<Locations><U Name=\"MassageTable1\" Type=\"Table1\" Price=\"200\"/></Locations>"
    "</Level>"
    "</Upgrades>";

class ShopOffersTest : public testing::Test {
protected:
    // The catalogue is filled and its level 1 purchases applied before setCatalogue, so the offers
    // start over loaded data. The four nodes line up with the four names in chains().
    ShopOffersTest() {
        auto reader = readerOver(kCatalogue);
        catalogue.load(reader.get());
        catalogue.loadPurchases(1, vyk::string("Level1"), nullptr);
        offers.setCatalogue(&catalogue);
        for (int i = 0; i < 4; ++i) {
            objects.push_back(
                RefPtr<GObjectNode>::adopt(new GObjectNode(NameKey(), nullptr, nullptr)));
        }
    }

    // Pairs each object with the name at the same index. The names array holds exactly four
    // entries, matching the four nodes the constructor makes.
    vyk::array<ShopOffers::Chain> chains() const {
        vyk::array<ShopOffers::Chain> all;
        const char* names[] = {"Pad", "Hero", "Masseur", "MassageTable1"};
        for (size_t i = 0; i < objects.size(); ++i)
            all.push_back(ShopOffers::Chain{NameId(names[i]), objects[i].get()});
        return all;
    }

    // The offers as "name:price", the environment's marked with a star.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const RefPtr<GShopItem>& item : offers.getItems()) {
            // The card's label is the name of the step for sale (getNext), not of the step already
            // held.
            std::string text(item->getNext()->Name.getString().c_str());
            if (item->isEnvironment()) text += "*";
            out.push_back(text + ":" + std::to_string(item->getPrice()));
        }
        return out;
    }

    UpgradeCatalogue catalogue;
    ShopOffers offers;
    std::vector<RefPtr<GObjectNode>> objects;
};

TEST_F(ShopOffersTest, EachLevelOffersTheStepsItGrantsSorted) {
    struct Row {
        int32_t level;
        const char* bought;  // a chain's step set before the shop opens (name, type)
        std::vector<std::string> offered;
    };
    // Recommended first, then the level's objects before the environment, then dearer first.
    const Row rows[] = {
        {1, nullptr, {}},
        {2, nullptr, {"Pad:100", "Up1*:150"}},
        {3, nullptr, {"Pad:100", "Up2*:40", "Hero:120", "Up1*:150"}},
        {4, nullptr, {"Pad:100", "Up2*:40", "MassageTable1:200", "Hero:120", "Up1*:150"}},
        // The masseur is offered once the massage table stands.
        {4, "Table1", {"Pad:100", "Up2*:40", "Hero:120", "Masseur:80", "Up1*:150"}},
    };
    // The rows run in order over one fixture, and loadPurchases resets the catalogue to each row's
    // level before rebuild. In the last row the massage table is already held, so its offer drops
    // out and the masseur's first hire, which waited for it, appears.
    for (const Row& row : rows) {
        catalogue.loadPurchases(row.level, vyk::string("Level1"), nullptr);
        if (row.bought != nullptr)
            catalogue.setCurrentByType(NameId("MassageTable1"), NameId(row.bought));
        offers.rebuild(chains(), row.level);
        EXPECT_EQ(shown(), row.offered) << "level " << row.level;
    }
}

TEST_F(ShopOffersTest, NoCatalogueOffersNothing) {
    ShopOffers none;
    none.rebuild(chains(), 4);
    EXPECT_TRUE(none.getItems().empty());
    // Without a catalogue, no chain has a step to offer or buy, even with money in the purse.
    EXPECT_FALSE(none.offerFor(NameId("Pad"), objects[0].get(), 4));
    none.setMoney(1000);
    EXPECT_EQ(none.buyableStep(NameId("Pad"), 4), nullptr);
}

TEST_F(ShopOffersTest, AStepCanBeBoughtWhenItsLevelIsReachedAndThePurseHoldsItsPrice) {
    struct Row {
        const char* name;
        int32_t level;
        int32_t money;
        const char* buyable;  // the Type of the step, or null
    };
    // Pad needs level 2 and 100: at 99 it is too dear, and at level 1 its step is not reached yet.
    // "Nothing" is no chain of the catalogue.
    const Row rows[] = {
        {"Pad", 2, 100, "Pad1"},   {"Pad", 2, 99, nullptr},   {"Pad", 1, 1000, nullptr},
        {"Hero", 3, 120, "Hero2"}, {"Up1", 2, 150, "Plants"}, {"Nothing", 4, 1000, nullptr},
    };
    for (const Row& row : rows) {
        catalogue.loadPurchases(row.level, vyk::string("Level1"), nullptr);
        offers.setMoney(row.money);
        const UpgradeEntry* step = offers.buyableStep(NameId(row.name), row.level);
        if (row.buyable == nullptr) {
            EXPECT_EQ(step, nullptr) << row.name << " " << row.money;
        } else {
            ASSERT_NE(step, nullptr) << row.name << " " << row.money;
            EXPECT_EQ(step->Type, NameId(row.buyable));
        }
    }
    catalogue.loadPurchases(3, vyk::string("Level1"), nullptr);
    offers.rebuild(chains(), 3);
    offers.setMoney(100);
    std::vector<bool> affordable;
    for (const RefPtr<GShopItem>& item : offers.getItems())
        affordable.push_back(offers.canAfford(*item));
    // At level 3 the order is Pad:100, Up2:40, Hero:120, Up1:150. With 100 in the purse, only the
    // first two can be paid, which gives true, true, false, false.
    EXPECT_EQ(affordable, (std::vector<bool>{true, true, false, false}));
}

TEST_F(ShopOffersTest, ThePurseStaysBetweenZeroAndTheLargestInt) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Row {
        int32_t money;
        int64_t price;
        int32_t after;
    };
    // 500 - 120 = 380. An overdraft (100 - 250) stops at 0. A negative price adds: 100 + 10000 =
    // 10100. Near the top, kMax - 5 + 10000 stops at kMax. A price of half of int64's minimum must
    // not wrap round, and gives kMax.
    const Row rows[] = {{500, 120, 380},
                        {100, 100, 0},
                        {100, 250, 0},
                        {100, -10000, 10100},
                        {kMax - 5, -10000, kMax},
                        {0, std::numeric_limits<int64_t>::min() / 2, kMax}};
    for (const Row& row : rows) {
        offers.setMoney(row.money);
        offers.pay(row.price);
        EXPECT_EQ(offers.getMoney(), row.after) << row.money << " - " << row.price;
    }
}

TEST_F(ShopOffersTest, ThePurseHoldsTheActsEarningsBeforeTheLevelLessWhatWasSpent) {
    vyk::CProfile player(nullptr, vyk::stringw(u"P"));
    // The records give level 1 = 300, level 2 = 250, level 3 and level 4 = 0, and level 5 = -50.
    // So level 6 gets 300 + 250 - 50 = 500. At level 3, 550 - 600 stops at 0. Level 14 gets 900 +
    // 400 - 50 = 1250 from the second act's records alone.
    const char* records[] = {"300;61000;40", "250;60000;38", "", "none", "-50;1;1"};
    for (int32_t i = 0; i < 5; ++i) {
        vyk::string key("Level");
        key.appendInt(i + 1);
        key.appendChars("Stats");
        player.setString(key, vyk::string(records[i]));
    }
    player.setString("Level12Stats", vyk::string("900;1;1"));
    player.setString("Level13Stats", vyk::string("400;1;1"));
    struct Row {
        int32_t level;
        int32_t spent;
        int32_t purse;
    };
    const Row rows[] = {
        {1, 0, 0},
        {2, 0, 300},
        {3, 0, 550},
        {3, 100, 450},
        {3, 600, 0},
        // A record without numbers counts nothing, a negative one takes away.
        {6, 0, 500},
        // The second act starts at level 12 with an empty purse.
        {12, 0, 0},
        {13, 0, 900},
        {14, 50, 1250},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ShopOffers::actEarnings(&player, row.level, row.spent), row.purse) << row.level;
    // A missing profile earns nothing.
    EXPECT_EQ(ShopOffers::actEarnings(nullptr, 5, 0), 0);
}

}  // namespace
}  // namespace velmora
