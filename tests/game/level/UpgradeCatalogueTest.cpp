/*
 * Tests a catalogue that groups upgrade entries by level into chains, one chain per name, with
 * step numbers and cumulative prices. It then reads a profile's stored purchases for a given level
 * to choose each chain's current and next entry and the total spent. The fixture loads kCatalogue
 * once, and each purchases() call rewrites all three Level7 strings before loadPurchases.
 * current() renders a chain as "current/next". The tests also cover the semicolon-separated
 * purchase text, which formatPurchases writes and parsePurchases reads.
 */
#include "game/level/UpgradeCatalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/content/Profile.h"
#include "tests/support/InlineDocument.h"

namespace velmora {
namespace {

using vyk::test::readerOver;
using vyk::test::str;

// The chain of the catalogue's edge cases: the pad as it comes (untyped, free), then two steps
// to buy; a free step offered from level 5; and a chain whose later group replaces the first.
constexpr const char* kCatalogue =
    "<?xml version=\"1.0\"?><Upgrades>"
    "<Level Index=\"1\">"
    "<Locations><U Name=\"Pad\" Price=\"0\"/></Locations>"
    "<Staff><U Name=\"Hero\" Type=\"Hero1\" Price=\"0\" Required=\"1\"/></Staff>"
    "<Env><U Name=\"Up1\" Price=\"0\"/></Env>"
    "</Level>"
    "<Level Index=\"2\">"
    "<Locations><U Name=\"Pad\" Type=\"Pad1\" Price=\"100\" RecommendedLevel=\"3\"/></Locations>"
    "</Level>"
    "<Level Index=\"5\">"
    "<Locations><U Name=\"Pad\" Type=\"Pad2\" Price=\"250\"/></Locations>"
    "<Staff><U Name=\"Hero\" Type=\"Hero2\" Price=\"0\"/></Staff>"
    "<Env><U Name=\"Up1\" Type=\"Gone\" Price=\"9\"/></Env><Env><U Name=\"Up1\" Type=\"Flowers\" "
    "Price=\"60\"/></Env>"
    "</Level>"
    "</Upgrades>";

class UpgradeCatalogueTest : public testing::Test {
protected:
    UpgradeCatalogueTest() : m_player(nullptr, stringw(u"P")) {
        auto reader = readerOver(kCatalogue);
        m_catalogue.load(reader.get());
    }

    // All three strings are overwritten on every call, so one case's purchases never carry into
    // the next.
    void purchases(int32_t level, const char* locations, const char* staff = "",
                   const char* env = "") {
        m_player.setString("Level7Locations", string(locations));
        m_player.setString("Level7Staff", string(staff));
        m_player.setString("Level7Env", string(env));
        m_catalogue.loadPurchases(level, string("Level7"), &m_player);
    }

    // Gives "-" when getValues fails, "untyped" for an entry with an empty Type, and "end" when
    // there is no next entry.
    std::string current(const char* name) const {
        const UpgradeEntry* now = nullptr;
        const UpgradeEntry* next = nullptr;
        if (!m_catalogue.getValues(NameId(name), now, next)) return "-";
        return (now->Type.isEmpty() ? "untyped" : str(now->Type)) + "/" +
               (next == nullptr ? "end" : str(next->Type));
    }

    UpgradeCatalogue m_catalogue;
    vyk::CProfile m_player;
};

TEST_F(UpgradeCatalogueTest, StepsAndCumulativePrices) {
    purchases(1, "");
    const UpgradeChain& pad = m_catalogue.getChains().find(NameId("Pad")).getValue();
    ASSERT_EQ(pad.entries.size(), 3u);
    EXPECT_EQ(pad.entries[0]->step, 0);
    EXPECT_EQ(pad.entries[2]->step, 2);
    EXPECT_EQ(pad.entries[1]->cumulativePrice, 100);
    // The cumulative price adds each step's Price, so 0 + 100 + 250 = 350. An entry without
    // RecommendedLevel reads 1000000.
    EXPECT_EQ(pad.entries[2]->cumulativePrice, 350);
    EXPECT_EQ(pad.entries[1]->RecommendedLevel, 3);
    EXPECT_EQ(pad.entries[0]->RecommendedLevel, 1000000);
    // A chain that starts typed numbers its first step 1.
    const UpgradeChain& hero = m_catalogue.getChains().find(NameId("Hero")).getValue();
    EXPECT_EQ(hero.entries[0]->step, 1);
    EXPECT_TRUE(hero.entries[0]->Required);
    EXPECT_EQ(current("Pad"), "untyped/Pad1");
    EXPECT_EQ(m_catalogue.getTotalSpent(), 0);
    // The second Env group of level 5 replaced the first.
    EXPECT_EQ(current("Up1"), "untyped/Flowers");
}

TEST_F(UpgradeCatalogueTest, PurchasesAndFreeSteps) {
    struct Case {
        int32_t level;
        const char* locations;
        const char* staff;
        const char* pad;
        const char* hero;
        int32_t spent;
    };
    // At level 4 Pad1 is next and Hero2 is not yet offered; from level 5 the free Hero2 is current
    // without a purchase. Buying Pad2 at level 5 counts the chain's cumulative 350. In the
    // malformed texts, the later pair "Pad;None", an unknown type and an unknown chain all leave
    // Pad untyped and nothing spent.
    const Case cases[] = {
        {4, "", "", "untyped/Pad1", "Hero1/Hero2", 0},
        {5, "", "", "untyped/Pad1", "Hero2/end", 0},
        {5, "Pad;Pad2", "", "Pad2/end", "Hero2/end", 350},
        {9, "Pad;Pad1", "Hero;Hero1", "Pad1/Pad2", "Hero2/end", 100},
        {4, "Pad;Pad1;Pad;None", "", "untyped/Pad1", "Hero1/Hero2", 0},
        {4, "Pad;Unknown;Pad", "", "untyped/Pad1", "Hero1/Hero2", 0},
        {4, "Ghost;Pad1", "", "untyped/Pad1", "Hero1/Hero2", 0},
    };
    for (const Case& c : cases) {
        purchases(c.level, c.locations, c.staff);
        EXPECT_EQ(current("Pad"), c.pad) << c.locations << " at " << c.level;
        EXPECT_EQ(current("Hero"), c.hero) << c.locations << " at " << c.level;
        EXPECT_EQ(m_catalogue.getTotalSpent(), c.spent) << c.locations << " at " << c.level;
    }
    // A purchase naming an upgrade the file lacks makes an empty chain that answers nothing.
    EXPECT_TRUE(m_catalogue.hasChain(NameId("Ghost")));
    EXPECT_EQ(current("Ghost"), "-");
    EXPECT_EQ(current("Nothing"), "-");
}

TEST_F(UpgradeCatalogueTest, NextStepAvailability) {
    purchases(1, "");
    // Nothing can be bought at level 1, and Pad1 becomes buyable at level 2. With Pad2 and Flowers
    // bought, nothing is left even at level 43.
    EXPECT_FALSE(m_catalogue.isNextStepAvailable(1));
    EXPECT_TRUE(m_catalogue.isNextStepAvailable(2));
    purchases(9, "Pad;Pad2", "", "Up1;Flowers");
    EXPECT_FALSE(m_catalogue.isNextStepAvailable(43));
}

TEST_F(UpgradeCatalogueTest, StoredTextsKeepEveryPairInStep) {
    // A location without configuration is stored as "None", never as an empty part.
    array<UpgradeChoice> choices;
    choices.push_back({NameId("Pad"), NameId()});
    choices.push_back({NameId("Hero"), NameId("Hero2")});
    choices.push_back({NameId("Up1"), NameId("Flowers")});
    const string text = UpgradeCatalogue::formatPurchases(choices);
    EXPECT_EQ(str(text), "Pad;None;Hero;Hero2;Up1;Flowers");

    struct Case {
        const char* text;
        const char* parts;
    };
    // Whitespace is trimmed, an empty or trailing part reads as None so the pairs keep their
    // places, and blank text yields no parts.
    const Case cases[] = {
        {"Pad;None;Hero;Hero2", "Pad,None,Hero,Hero2"},
        // Written before the fix: the empty part still counts, so the later pairs do not shift.
        {"Pad;;Hero;Hero2", "Pad,None,Hero,Hero2"},
        {" Pad ; ; Hero ;Hero2 ", "Pad,None,Hero,Hero2"},
        {"", ""},
        {"   ", ""},
        {"Pad;Pad1;", "Pad,Pad1,None"},
    };
    for (const Case& c : cases) {
        std::string parts;
        for (NameId part : UpgradeCatalogue::parsePurchases(string(c.text)))
            parts += (parts.empty() ? "" : ",") + str(part);
        EXPECT_EQ(parts, c.parts) << c.text;
    }

    purchases(4, "Pad;;Hero;Hero1");
    EXPECT_EQ(current("Pad"), "untyped/Pad1");
    EXPECT_EQ(current("Hero"), "Hero1/Hero2");
}

TEST_F(UpgradeCatalogueTest, AnEmptyOrMissingFileLeavesNothing) {
    UpgradeCatalogue empty;
    // An empty document and a null profile leave no levels, nothing spent and no step to buy.
    empty.load(readerOver("").get());
    empty.loadPurchases(5, string("Level5"), nullptr);
    EXPECT_TRUE(empty.getLevels().empty());
    EXPECT_EQ(empty.getTotalSpent(), 0);
    EXPECT_FALSE(empty.isNextStepAvailable(43));
    EXPECT_EQ(UpgradeCatalogue::filePath(1, false), stringw(u"levels/setting1/Upgrades.xml"));
    EXPECT_EQ(UpgradeCatalogue::filePath(3, true), stringw(u"levels/setting3/UpgradesEasy.xml"));
    // Loading again drops the chains, which pointed into the old levels.
    purchases(5, "");
    // Reloading empties the chains along with the levels.
    m_catalogue.load(readerOver("<Upgrades/>").get());
    EXPECT_TRUE(m_catalogue.getChains().empty());
}

}  // namespace
}  // namespace velmora
