/*
 * Checks the money, heart, chain, award and colour rules as a running level applies them, using
 * the QueueLevelTest fixture's level, HUD recorder and message manager. Labels and amounts reach
 * hud only after manager->OnUpdate(0) runs, so tests act on the level first and check hud
 * afterwards. Awards takes the place of the achievement reporter: it records every report and
 * unlocks only one chosen index and value. The last test reads the installed sound pack file and
 * checks that each cue name the level uses appears in it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "engine/content/Dictionary.h"
#include "game/level/AchievementReporter.h"
#include "game/level/ClientColors.h"
#include "tests/game/level/ClientQueueFixture.h"
#include "tests/support/InlineDocument.h"

namespace velmora::test {
namespace {

using vyk::NameId;
using vyk::RefPtr;
using vyk::vector3d;
using vyk::test::readerOver;

// Unlocks the award it is told to, at the value it is told to.
class Awards : public IAchievementReporter {
public:
    bool report(int32_t index, int32_t value) override {
        reports.push_back({index, value});
        // With the default -1 values, nothing is ever unlocked until a test sets both fields.
        return index == unlockIndex && value == unlockValue;
    }
    void save(vyk::CProfileManager*) override {}
    std::vector<std::pair<int32_t, int32_t>> reports;
    int32_t unlockIndex = -1;
    int32_t unlockValue = -1;
};

class MoneyRulesTest : public QueueLevelTest {
protected:
    GClientNode* clientWithHearts(float hearts) {
        auto* client = addNode<GClientNode>(level->getCharactersNode(), "C");
        client->setHearts(hearts);
        return client;
    }
    // Sends the message a leaving client produces through the level's own event handler.
    void leave(GClientNode* client) {
        auto message = RefPtr<vyk::CEvent>::adopt(new GClientFreedMessage(client));
        level->handleLevelEvent(message.get());
    }
};

TEST_F(MoneyRulesTest, LeavingClientsCountAsServedOrLostByTheirHearts) {
    struct Case {
        float hearts;
        int32_t served;
        int32_t lost;
        float total;
    };
    // Hearts are rounded up; exactly none is a lost client.
    const Case cases[] = {
        {0.2f, 1, 0, 1.0f}, {0.0f, 0, 1, 0.0f}, {4.5f, 1, 0, 5.0f}, {5.0f, 1, 0, 5.0f}};
    for (const Case& c : cases) {
        // Resetting before each case makes the served and lost counts start from zero.
        level->resetLevel(true);
        leave(clientWithHearts(c.hearts));
        EXPECT_EQ(level->getServedClients(), c.served) << c.hearts;
        EXPECT_EQ(level->getLostClients(), c.lost) << c.hearts;
        EXPECT_EQ(level->getHearts(), c.total) << c.hearts;
    }
}

// Category 5 is used throughout. A labelled amount of 12 gives one HUD label and no credit, while
// a zero amount gives neither, with or without a label.
TEST_F(MoneyRulesTest, ALabelledAmountGoesToTheHudAndAPlainOneIsCreditedTruncated) {
    struct Case {
        float amount;
        const char16_t* label;
        float credited;
        int32_t shown;
    };
    const Case cases[] = {{2.7f, u"", 2.0f, 0},
                          {-2.7f, u"", -2.0f, 0},
                          {0.0f, u"", 0.0f, 0},
                          {0.0f, u"Tip", 0.0f, 0},
                          {12.0f, u"Tip", 0.0f, 1}};
    for (const Case& c : cases) {
        level->resetLevel(true);
        hud->labels.clear();
        level->addMoney(c.amount, 5, vector3d(1, 2, 3), vyk::stringw(c.label));
        manager->OnUpdate(0);
        EXPECT_EQ(level->getRealMoney(5), c.credited) << c.amount;
        EXPECT_EQ(static_cast<int32_t>(hud->labels.size()), c.shown) << c.amount;
    }
    // A category outside the six credits nothing.
    level->addMoney(5.0f, 6, vector3d(), vyk::stringw());
    level->addMoney(5.0f, -1, vector3d(), vyk::stringw());
    for (int32_t i = 0; i < kMoneyCategoryCount; ++i)
        EXPECT_EQ(level->getRealMoney(i), 0.0f);
}

// A damaged LocationConfigs.xml with a colour match bonus far beyond what an int holds: the
// shown money still runs after the real money at its rate (400 a second), up and then down,
// never jumping by -2^31; an overflowed amount is no money at all.
TEST_F(MoneyRulesTest, AHugeColourMatchBonusMovesTheShownMoneyByItsUsualStep) {
    ObjectConfigurations damaged;
    ASSERT_TRUE(damaged.read(readerOver(R"(<ObjectConfigurations><Location><Name Value="Pad"/>
        <ColorMatchBonus Value="4000000000"/></Location></ObjectConfigurations>)")
                                 .get()));
    const LocationConfig* read = damaged.findLocation(NameId("Pad"));
    ASSERT_NE(read, nullptr);
    // The huge value read from the damaged document is copied onto pad1's own location config.
    pad1->getLocationConfig()->ColorMatchBonus = read->ColorMatchBonus;
    pad1->setColor(2);
    pad1->setColor(2);
    auto* client = addNode<GClientNode>(level->getCharactersNode(), "C");
    client->setLevelScene(level);
    client->arriveAtLocation(pad1);
    manager->OnUpdate(0);
    ASSERT_EQ(hud->amounts.size(), 1u);
    // The HUD receives 8e9, twice the 4e9 that was read.
    EXPECT_EQ(hud->amounts[0], 8.0e9f);
    // Credited as the HUD does once the effect has flown.
    level->addMoney(hud->amounts[0], 1, vector3d(), vyk::stringw());
    // Each 20 ms frame moves the shown money by 8, not by the huge difference.
    level->OnUpdate(20);
    EXPECT_EQ(level->getMoney(1), 8.0f);
    level->OnUpdate(20);
    EXPECT_EQ(level->getMoney(1), 16.0f);
    // Taking away twice the amount sets the real money to -8e9. The shown money then steps back
    // from 16 to 8.
    level->addMoney(-2.0f * hud->amounts[0], 1, vector3d(), vyk::stringw());
    level->OnUpdate(20);
    EXPECT_EQ(level->getMoney(1), 8.0f);

    const float real = level->getRealMoney(1);
    // Positive infinity, negative infinity and NaN all leave the real money as it was.
    for (const float overflowed :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()})
        level->addMoney(overflowed, 1, vector3d(), vyk::stringw());
    EXPECT_EQ(level->getRealMoney(1), real);
}

TEST_F(MoneyRulesTest, DelayedMoneyArrivesInTheFrameThatPassesItsDelay) {
    level->addMoneyDelayed(0, 40, 30);
    level->OnUpdate(20);
    EXPECT_EQ(level->getRealMoney(0), 0.0f);
    level->OnUpdate(10);  // exactly 30 ms: not yet past
    EXPECT_EQ(level->getRealMoney(0), 0.0f);
    level->OnUpdate(1);
    EXPECT_EQ(level->getRealMoney(0), 40.0f);
    manager->OnUpdate(0);
    // Crediting the delayed amount also sends exactly one kMsgDelayedMoneyAdded message to the
    // HUD.
    EXPECT_EQ(hud->count(kMsgDelayedMoneyAdded), 1);
}

TEST_F(MoneyRulesTest, TheSwapBonusIsShownAboveTheTarget) {
    config->SwapBonus = 15.0f;
    level->paySwapBonus(pad1);
    manager->OnUpdate(0);
    ASSERT_EQ(hud->labels.size(), 1u);
    // The label is the %Swap% key, and the amount is the config's SwapBonus.
    EXPECT_EQ(hud->labels[0], vyk::stringw(u"%Swap%"));
    EXPECT_EQ(hud->amounts[0], 15.0f);
    EXPECT_EQ(hud->positions[0].x, 295.0f);
    EXPECT_EQ(hud->positions[0].y, 260.0f);
}

TEST_F(MoneyRulesTest, ChainsReportTheirLengthToTheThreeChainAwards) {
    // The label's text comes from the shared dictionary, which earlier tests of the process may
    // have made and filled: the key is this test's own.
    vyk::CDictionary* dictionary = vyk::getDictionary();
    ASSERT_NE(dictionary, nullptr);
    dictionary->setText("MoneyRulesTestChain", vyk::stringw(u"Chain"));
    ChainBonuses bonuses;
    bonuses[NameId("Dance")] =
        ChainBonus{NameId("Dance"), vyk::string("MoneyRulesTestChain"), 5.0f};
    config->chainBonuses = &bonuses;
    Awards awards;
    awards.unlockIndex = 4;
    awards.unlockValue = 2;
    level->setAchievementReporter(&awards);
    level->addChainStep(NameId("Dance"), vector3d());
    EXPECT_TRUE(awards.reports.empty());  // the first step pays nothing
    level->addChainStep(NameId("Dance"), vector3d());
    // The second step reports chain length 2 to awards 3, 4 and 5 in turn. Only award 4 matches
    // the unlock, and that award alone reaches the HUD.
    ASSERT_EQ(awards.reports.size(), 3u);
    EXPECT_EQ(awards.reports[0], std::make_pair(3, 2));
    EXPECT_EQ(awards.reports[2], std::make_pair(5, 2));
    ASSERT_EQ(hud->awards.size(), 1u);
    EXPECT_EQ(hud->awards[0], 4);
    manager->OnUpdate(0);
    ASSERT_EQ(hud->labels.size(), 1u);
    // The label is the dictionary text followed by " x2", and the amount is 10, the bonus of 5
    // times the chain length of 2.
    EXPECT_EQ(hud->labels[0], vyk::stringw(u"Chain x2"));
    EXPECT_EQ(hud->amounts[0], 10.0f);
    level->setAchievementReporter(nullptr);
    config->chainBonuses = nullptr;
}

TEST_F(MoneyRulesTest, AClientServedWithFiveHeartsCountsForTheAward) {
    Awards awards;
    awards.unlockIndex = 13;
    awards.unlockValue = 1;
    level->setAchievementReporter(&awards);
    GClientNode* client = clientWithHearts(5.0f);
    auto served = RefPtr<vyk::CEvent>::adopt(new GClientServedMessage(client, NameId("Dance")));
    level->handleLevelEvent(served.get());
    client->setHearts(4.0f);
    // The same served message, sent with 4 hearts, reports nothing more.
    level->handleLevelEvent(served.get());
    ASSERT_EQ(awards.reports.size(), 1u);
    EXPECT_EQ(hud->awards, std::vector<int32_t>{13});
    level->setAchievementReporter(nullptr);
}

TEST_F(MoneyRulesTest, NewClientsTakeTheLeastUsedColour) {
    config->ColorsCount = 2;
    EXPECT_EQ(level->pickColour(3), 3);  // asked for: kept
    clientWithHearts(1.0f)->setColor(1);
    // Colour 1 is in use, so both an empty request and an out-of-range request of 9 get colour 2,
    // the least used of 1..ColorsCount.
    EXPECT_EQ(level->pickColour(0), 2);
    EXPECT_EQ(level->pickColour(9), 2);
    clientWithHearts(1.0f)->setColor(2);
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t colour = level->pickColour(0);
        EXPECT_TRUE(colour == 1 || colour == 2);  // never neutral
    }
    // A colour index outside the table is neither counted nor used as an index.
    clientWithHearts(1.0f)->setColor(-4);
    // Colour -4 falls back to colour 0's value, and out-of-range colours have an empty name.
    EXPECT_EQ(clientColorArgb(-4), clientColorArgb(0));
    EXPECT_EQ(colorName(-4), vyk::string());
    EXPECT_EQ(colorName(6), vyk::string());
    const int32_t colour = level->pickColour(0);
    EXPECT_TRUE(colour == 1 || colour == 2);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// Every cue the level and its play input ask for is in the installed sound pack.
TEST(LevelSounds, EveryCueOfTheLevelIsInTheSoundPack) {
    // VYK_ASSETS_DIR is a build-time path prefix joined by string-literal concatenation.
    std::FILE* file = std::fopen(VYK_ASSETS_DIR "/sounds/SoundPack.xml", "rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char buffer[4096];
    // Reads the whole file in 4096-byte chunks until fread returns 0.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    for (const char* cue :
         {"DayStarted", "DayOver", "Money2", "NewClient", "ClientClick", "LocationClick",
          "QueueBoxAction", "BoomboxAction", "ClientHeartPlus", "ClientHeartMinus"}) {
        // A plain text search for each cue's Name attribute; the XML is not parsed.
        EXPECT_NE(text.find(std::string("SoundCue Name=\"") + cue + "\""), std::string::npos)
            << cue;
    }
}

}  // namespace
}  // namespace velmora::test
