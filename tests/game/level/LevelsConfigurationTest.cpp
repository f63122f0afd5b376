/*
 * Checks that reading a levels document fills each LevelConfig as expected: goal ordering,
 * per-element defaults, lists, client queues expanded through wish lists, pair entries, shared
 * chain bonuses and boosts, choosing a level by number, and which document a difficulty picks. The
 * fixture first reads a small object document and links its resources, so that wish lists and
 * resource names used by level documents can be looked up. Each test then parses an inline
 * document through read or level, and both read into the same m_levels member. level wraps its
 * text in a single Level element and returns the last level read.
 */
#include "game/level/LevelsConfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/Profile.h"
#include "game/level/ObjectConfigurations.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using vyk::test::readerOver;
using vyk::test::str;

class LevelsConfigurationTest : public testing::Test {
protected:
    LevelsConfigurationTest() {
        // The object document has two resources, Dance and Fitness, where Fitness carries the
        // items Towel (with a time range) and Water. Wish list W asks for Fitness and then for a
        // filter group that holds Dance and Unknown, a name with no resource of its own.
        auto reader = readerOver(
            "<ObjectConfigurations>"
            "<Resource><Name Value=\"Dance\"/></Resource>"
            "<Resource><Name Value=\"Fitness\"/><AdditionalItems>"
            "<Item Name=\"Towel\" TimeRange=\"100;200\"/><Item Name=\"Water\"/></AdditionalItems>"
            "</Resource>"
            "<ClientWishList Name=\"W\"><Resource Name=\"Fitness\"/>"
            "<Resource Filter=\"Any1\"><Resource Name=\"Dance\"/><Resource Name=\"Unknown\"/>"
            "</Resource></ClientWishList>"
            "</ObjectConfigurations>");
        m_objects.read(reader.get());
        // Runs after read, so the whole object document is known before any links are made.
        m_objects.linkResources();
    }

    // The levels of a document whose root holds body.
    LevelsConfiguration& read(const std::string& body, const std::string& rootAttributes = "") {
        // The XML declaration and the optional root attributes let a test set root-level values
        // such as SwapBonus, which every level then carries.
        auto reader = readerOver("<?xml version=\"1.0\"?><LevelsConfiguration" + rootAttributes +
                                 ">" + body + "</LevelsConfiguration>");
        // Each call reads into the same m_levels. Callers that need the level just read take the
        // last one instead of relying on a fixed index.
        m_levels.read(reader.get(), m_objects);
        return m_levels;
    }

    LevelConfig& level(const std::string& inner) {
        read("<Level>" + inner + "</Level>");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_GE(m_levels.getLevelCount(), 1u);
        return *m_levels.getLevel(m_levels.getLevelCount() - 1);
    }

    ObjectConfigurations m_objects;
    LevelsConfiguration m_levels;
};

// A higher goal that is below the one before it is raised to one more than that goal, and an equal
// goal is kept. For example, Money 500 with master 400 and expert 500 gives 500, 500, 501. With no
// goals at all, everything stays 0.
TEST_F(LevelsConfigurationTest, GoalsAreOrderedAfterReading) {
    struct Case {
        const char* goals;
        float money, expert, master;
    };
    const Case cases[] = {
        {"<TargetMoney Value=\"500\"/>", 500, 501, 502},
        {"<TargetMoney Value=\"500\"/><TargetExpertMoney Value=\"500\"/>"
         "<TargetMasterMoney Value=\"400\"/>",
         500, 500, 501},
        {"<TargetMoney Value=\"100\"/><TargetExpertMoney Value=\"200\"/>"
         "<TargetMasterMoney Value=\"300\"/>",
         100, 200, 300},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const LevelConfig& config = level(c.goals);
        EXPECT_EQ(config.TargetMoney, c.money) << c.goals;
        EXPECT_EQ(config.TargetExpertMoney, c.expert) << c.goals;
        EXPECT_EQ(config.TargetMasterMoney, c.master) << c.goals;
    }
}

// A missing element and an element without a Value give different defaults. SettingIndex is 0 when
// missing but 1 when it has no Value, and ClientHappinessDecreaseMul is 1 when missing but 0 when
// it has no Value. ColorsCount is kept within 2..5, so 7 becomes 5 and 1 becomes 2, and
// non-numeric text gives the default 2.
TEST_F(LevelsConfigurationTest, MissingElementsAndElementsWithoutValueHaveTheirOwnDefaults) {
    struct Case {
        const char* inner;
        int32_t colors, setting;
        float happiness;
    };
    const Case cases[] = {
        {"", 2, 0, 1.0f},
        {"<ColorsCount Value=\"7\"/>", 5, 0, 1.0f},
        {"<ColorsCount Value=\"1\"/>", 2, 0, 1.0f},
        {"<ColorsCount Value=\"4\"/><SettingIndex/>", 4, 1, 1.0f},
        {"<SettingIndex Value=\"3\"/><ClientHappinessDecreaseMul/>", 2, 3, 0.0f},
        {"<ClientHappinessDecreaseMul Value=\"0.5\"/>", 2, 0, 0.5f},
        {"<ColorsCount Value=\"x\"/>", 2, 0, 1.0f},
    };
    for (const Case& c : cases) {
        const LevelConfig& config = level(c.inner);
        EXPECT_EQ(config.ColorsCount, c.colors) << c.inner;
        EXPECT_EQ(config.SettingIndex, c.setting) << c.inner;
        EXPECT_EQ(config.ClientHappinessDecreaseMul, c.happiness) << c.inner;
    }
}

// A second Upgrades element replaces the first, so only C is left. A Location without Color or
// Template gets colour 0 and an empty template, and an absent MasseurType stays empty.
TEST_F(LevelsConfigurationTest, SimpleValuesNamesAndLists) {
    const LevelConfig& config = level(
        "<LevelTime Value=\"180\"/><TargetHearts Value=\"20\"/><HeroType Value=\"Hero1\"/>"
        "<NewClientName Value=\"Waver\"/><Upgrades Value=\" A ; ;B\"/><Upgrades Value=\"C\"/>"
        "<LocationTypes><Location Place=\"P1\" Template=\"T\" Color=\"2\"/><Location Place=\"P2\"/>"
        "</LocationTypes>");
    EXPECT_EQ(config.LevelTime, 180);
    EXPECT_EQ(config.TargetHearts, 20);
    EXPECT_EQ(str(config.HeroType), "Hero1");
    EXPECT_TRUE(config.MasseurType.isEmpty());
    EXPECT_EQ(str(config.NewClientName), "Waver");
    ASSERT_EQ(config.Upgrades.size(), 1u);
    EXPECT_EQ(str(config.Upgrades[0]), "C");
    ASSERT_EQ(config.LocationTypes.size(), 2u);
    EXPECT_EQ(config.LocationTypes[0].Color, 2);
    EXPECT_EQ(config.LocationTypes[1].Color, 0);
    EXPECT_TRUE(config.LocationTypes[1].Template.isEmpty());
}

// The string "W;W;Missing" makes three clients: two are built from W, and the third, from an
// unknown list, gets no orders and a log message. Colors is applied only to the first client. A
// client with an empty WishLists gets no clients, and its RefClientInPair defaults to -1.
TEST_F(LevelsConfigurationTest, WishListEntriesExpandIntoClientsAndOrders) {
    // Captures the log, so that the message about the missing wish list can be checked below.
    vyk::test::LogFileCapture log;
    const LevelConfig& config = level(
        "<ClientsQueue>"
        "<Client Name=\"Waver\" Time=\"1500\" WishLists=\"W;W;Missing\" Colors=\"3\" "
        "RefClient=\"1;2\" RefClientInPair=\"2\" RefClientEndActions=\"Dance;Jump\"/>"
        "<Client Name=\"Cwalk\" WishLists=\"\"/>"
        "</ClientsQueue>");
    ASSERT_EQ(config.Queue.size(), 2u);
    const ClientsQueueEntry& entry = config.Queue[0];
    EXPECT_EQ(str(entry.Client), "Waver");
    EXPECT_EQ(entry.Time, 1500);
    ASSERT_EQ(entry.RefClient.size(), 2u);
    EXPECT_EQ(entry.RefClient[1], 2);
    EXPECT_EQ(entry.RefClientInPair, 2);
    EXPECT_EQ(entry.RefClientEndActions.size(), 2u);
    ASSERT_EQ(entry.clients.size(), 3u);
    EXPECT_EQ(entry.clients[0].Colour, 3);
    EXPECT_EQ(entry.clients[1].Colour, 0);
    EXPECT_TRUE(entry.clients[0].SD && entry.clients[0].ClD);
    EXPECT_EQ(entry.clients[0].Cl, 3);
    // Depth first below the root: Fitness (with its two items), then Dance and Unknown.
    const array<QueueOrder>& orders = entry.clients[0].orders->orders;
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(str(orders[0].Resource), "Fitness");
    ASSERT_EQ(orders[0].Items.size(), 2u);
    EXPECT_EQ(str(orders[0].Items[0].R), "Towel");
    EXPECT_TRUE(orders[0].Items[0].A && orders[0].Items[0].D);
    // The TimeRange text "100;200" becomes the pair T, and Water, which has no range, is the
    // second item.
    EXPECT_EQ(orders[0].Items[0].T, (IntPair{100, 200}));
    EXPECT_EQ(str(orders[1].Resource), "Dance");
    EXPECT_EQ(str(orders[2].Resource), "Unknown");
    EXPECT_TRUE(orders[2].Items.empty());
    EXPECT_TRUE(entry.clients[2].orders->orders.empty());
    EXPECT_TRUE(log.contains("unknown wish list: Missing"));
    EXPECT_TRUE(config.Queue[1].clients.empty());
    EXPECT_EQ(config.Queue[1].RefClientInPair, -1);
}

// A Pair entry maps CI, AT, ARCP and ARCSA onto Client, Time, RefClientInPair and
// RefClientStartActions. Each nested Client reads its own Order elements, and the CheckOut order
// is dropped, which leaves Dance and Fitness.
TEST_F(LevelsConfigurationTest, PairEntriesReadTheirOrdersAndDropTheCheckOut) {
    const LevelConfig& config = level(
        "<ClientsQueue><Pair CI=\"HipHop\" AT=\"200\" ARC=\"1\" ARCP=\"2\" ARCSA=\"Dance\">"
        "<Client C=\"2\" SD=\"1\" S=\"3.5\" ClD=\"true\">"
        "<Order Res=\"Dance\"><Item R=\"Drink\" RM=\"2;-1\" A=\"1\" T=\"3000\" D=\"0\"/></Order>"
        "<Order Res=\"CheckOut\"/><Order Res=\"Fitness\"/>"
        "</Client><Client/></Pair></ClientsQueue>");
    ASSERT_EQ(config.Queue.size(), 1u);
    const ClientsQueueEntry& entry = config.Queue[0];
    EXPECT_EQ(str(entry.Client), "HipHop");
    EXPECT_EQ(entry.Time, 200);
    EXPECT_EQ(entry.RefClientInPair, 2);
    EXPECT_EQ(str(entry.RefClientStartActions[0]), "Dance");
    ASSERT_EQ(entry.clients.size(), 2u);
    const QueueClient& first = entry.clients[0];
    EXPECT_EQ(first.Colour, 2);
    EXPECT_TRUE(first.SD);
    EXPECT_EQ(first.S, 3.5f);
    // ClD="true" is expected to read as false here, while SD="1" reads as true.
    EXPECT_FALSE(first.ClD);
    EXPECT_EQ(first.Cl, 2);
    const array<QueueOrder>& orders = first.orders->orders;
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(str(orders[1].Resource), "Fitness");
    EXPECT_TRUE(orders[1].Items.empty());
    const QueueOrderItem& item = orders[0].Items[0];
    ASSERT_EQ(item.RM.size(), 2u);
    EXPECT_EQ(item.RM[0], 2);
    EXPECT_EQ(item.RM[1], -1);
    // A single number such as "3000" fills only the first half of the pair, and the second half is
    // 0.
    EXPECT_EQ(item.T, (IntPair{3000, 0}));
    EXPECT_TRUE(item.A);
    EXPECT_FALSE(item.D);
    EXPECT_TRUE(entry.clients[1].orders->orders.empty());
}

// Both chains are named DanceChain, so they give one entry, and the later one wins with %New% and
// 7. The root value SuperDanceClickWaitTime of 2500.9 is truncated to 2500.
TEST_F(LevelsConfigurationTest, SharedSettingsChainsAndBoosts) {
    read(
        "<ChainBonuses><Chain Name=\"DanceChain\" Text=\"Old\" Money=\"5\"/>"
        "<Chain Name=\"DanceChain\" Text=\"%New%\" Money=\"7\"/></ChainBonuses>"
        "<NextClientPlaceBoosts><Client Name1=\"A\" Name2=\"B;C\" Hearts1=\"1\" "
        "Probability=\"0.5\"/>"
        "<Client Name1=\"A\" Name2=\"A\" Hearts1=\"2\"/></NextClientPlaceBoosts>"
        "<Level/><Level></Level>",
        " SwapBonus=\"12.5\" SuperDanceClickWaitTime=\"2500.9\"");
    ASSERT_EQ(m_levels.getLevelCount(), 2u);
    EXPECT_EQ(m_levels.chainBonuses.size(), 1u);
    const LevelConfig& config = *m_levels.getLevel(1);
    EXPECT_EQ(config.SwapBonus, 12.5f);
    EXPECT_EQ(config.SuperDanceClickWaitTime, 2500);
    const ChainBonus* bonus = config.findChainBonus(NameId("DanceChain"));
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(str(bonus->Text), "%New%");
    EXPECT_EQ(bonus->Money, 7.0f);
    EXPECT_EQ(config.findChainBonus(NameId("Other")), nullptr);

    // The lookup finds a boost whose Name1 is one of the two clients and whose Name2 list holds
    // the other. B and C appear only in Name2 lists, so no boost matches that pair.
    const NextClientPlaceBoost* boost = config.findNextClientPlaceBoost(NameId("C"), NameId("A"));
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->Hearts1, 1.0f);
    EXPECT_EQ(config.findNextClientPlaceBoost(NameId("A"), NameId("A"))->Hearts1, 2.0f);
    EXPECT_EQ(config.findNextClientPlaceBoost(NameId("B"), NameId("C")), nullptr);
}

// chooseLevel counts from 1. Numbers 0, -1 and one past the last level give null. The position
// replaces the LevelIndex of 9 written in the document.
TEST_F(LevelsConfigurationTest, ChoosingALevelByNumber) {
    read("<Level><LevelIndex Value=\"9\"/></Level><Level/><Level/>");
    EXPECT_EQ(m_levels.chooseLevel(0), nullptr);
    EXPECT_EQ(m_levels.chooseLevel(4), nullptr);
    EXPECT_EQ(m_levels.chooseLevel(-1), nullptr);
    LevelConfig* first = m_levels.chooseLevel(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->LevelIndex, 1);
    EXPECT_EQ(m_levels.chooseLevel(3), m_levels.getLevel(2));
    // After releaseRecords no level is left to choose.
    m_levels.releaseRecords();
    EXPECT_EQ(m_levels.getLevelCount(), 0u);
    EXPECT_EQ(m_levels.chooseLevel(1), nullptr);
}

TEST_F(LevelsConfigurationTest, TheDifficultyChoosesTheDocument) {
    // A profile that has no PlayerDifficulty set picks the same document as having no profile at
    // all.
    vyk::CProfile player(nullptr, stringw(u"P"));
    EXPECT_EQ(stringw(LevelsConfiguration::documentFor(nullptr)),
              stringw(u"levels/common/LevelConfigs.xml"));
    EXPECT_EQ(stringw(LevelsConfiguration::documentFor(&player)),
              stringw(u"levels/common/LevelConfigs.xml"));
    player.setInt("PlayerDifficulty", 1);
    EXPECT_EQ(stringw(LevelsConfiguration::documentFor(&player)),
              stringw(u"levels/common/LevelConfigsEasy.xml"));
}

// formatIntPair joins the two numbers with ';', and parseIntPair reads them back, negative signs
// included.
TEST_F(LevelsConfigurationTest, PairTextsFormatAsTheyRead) {
    EXPECT_EQ(formatIntPair(3000, -5), stringw(u"3000;-5"));
    EXPECT_EQ(parseIntPair(narrowText(formatIntPair(-7, 12))), (IntPair{-7, 12}));
}

}  // namespace
}  // namespace velmora
