/*
 * Checks MoneyLedger. The ledger keeps real money per category, a shown amount that follows it at
 * a fixed rate per frame, delayed credits, counts of served and lost clients with their hearts,
 * and the current chain matched against the level's chain bonuses. The fixture gives the ledger a
 * LevelConfig with goals of 100, 200 and 300 and one chain bonus. Tests that need a ledger without
 * a configuration build a fresh one. catchUp moves the shown money toward the real money and
 * reports whether anything moved and whether the rank changed. creditDue moves time forward for
 * delayed entries and returns how many were credited.
 */
#include "game/level/MoneyLedger.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/RefCounted.h"
#include "game/level/LevelsConfiguration.h"

namespace velmora {
namespace {

using vyk::NameId;
using vyk::stringw;

// Goals of 100, 200 and 300, and a chain bonus of 5 for "Drinks".
class MoneyLedgerTest : public testing::Test {
protected:
    MoneyLedgerTest() : config(vyk::RefPtr<LevelConfig>::adopt(new LevelConfig())) {
        config->TargetMoney = 100.0f;
        config->TargetExpertMoney = 200.0f;
        config->TargetMasterMoney = 300.0f;
        bonuses[NameId("Drinks")] = ChainBonus{NameId("Drinks"), vyk::string("Drinks"), 5.0f};
        // The config points at bonuses, and the ledger points at config. Members are destroyed in
        // reverse order, so bonuses, declared first, outlives both of them.
        config->chainBonuses = &bonuses;
        ledger.setLevelConfig(config.get());
    }

    // Frames until the shown money stands still.
    void settle() {
        // At 8 per 20 ms frame, 1000 frames cover 8000 of difference. The cap also ends the loop
        // if the shown money never stands still.
        for (int i = 0; i < 1000 && ledger.catchUp(20).moved; ++i) {
        }
    }

    ChainBonuses bonuses;
    vyk::RefPtr<LevelConfig> config;
    MoneyLedger ledger;
};

// A plain amount is credited truncated toward zero: 2.7 gives 2 and -2.7 gives -2. Any label,
// including the effect-only one, passes the amount to the HUD and credits nothing. A zero amount,
// a category outside 0..kMoneyCategoryCount-1, infinity and NaN are all refused.
TEST_F(MoneyLedgerTest, AnAmountIsRefusedCreditedOrLeftToTheHudToShow) {
    using Earned = MoneyLedger::Earned;
    struct Case {
        float amount;
        int32_t category;
        const char16_t* label;
        Earned earned;
        float credited;
    };
    const Case cases[] = {
        {2.7f, kMoneyItemBoost, u"", Earned::Credited, 2.0f},
        {-2.7f, kMoneyPenalty, u"", Earned::Credited, -2.0f},
        {12.0f, kMoneyService, kMoneyEffectOnly, Earned::ToShow, 0.0f},
        {12.0f, kMoneyChain, u"Drinks x2", Earned::ToShow, 0.0f},
        {0.0f, kMoneyService, u"", Earned::Refused, 0.0f},
        {0.0f, kMoneyService, u"Tip", Earned::Refused, 0.0f},
        {5.0f, kMoneyCategoryCount, u"", Earned::Refused, 0.0f},
        {5.0f, -1, u"", Earned::Refused, 0.0f},
        {std::numeric_limits<float>::infinity(), kMoneyService, u"", Earned::Refused, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), kMoneyService, u"Tip", Earned::Refused, 0.0f},
    };
    for (const Case& c : cases) {
        MoneyLedger fresh;
        EXPECT_EQ(fresh.earn(c.amount, c.category, stringw(c.label)), c.earned) << c.amount;
        float total = 0.0f;
        for (int32_t i = 0; i < kMoneyCategoryCount; ++i)
            total += fresh.real(i);
        EXPECT_EQ(total, c.credited) << c.amount;
        if (c.earned == Earned::Credited) {
            EXPECT_EQ(fresh.real(c.category), c.credited);
        }
    }
}

// Each frame the shown money moves by 400 × ms / 1000, rounded, and never past the real money. So
// 2 ms gives 0.8, rounded to 1. At 1 ms the step of 0.4 rounds to 0, yet moved is still reported.
// A step of 8 toward 5 stops at 5.
TEST_F(MoneyLedgerTest, TheShownMoneyRunsAfterTheRealMoneyAt400ASecond) {
    struct Case {
        int32_t amount;
        int32_t frameMs;
        float shownAfterOneFrame;
    };
    const Case cases[] = {{50, 1, 0.0f}, {50, 2, 1.0f},    {1000, 1000, 400.0f}, {50, 20, 8.0f},
                          {5, 20, 5.0f}, {-30, 20, -8.0f}, {-3, 1000, -3.0f}};
    for (const Case& c : cases) {
        MoneyLedger fresh;
        fresh.addDelayed(kMoneyPenalty, c.amount, 0);
        EXPECT_TRUE(fresh.catchUp(c.frameMs).moved) << c.amount << " / " << c.frameMs;
        EXPECT_EQ(fresh.shown(kMoneyPenalty), c.shownAfterOneFrame) << c.amount;
        EXPECT_EQ(fresh.real(kMoneyPenalty), static_cast<float>(c.amount));
    }
    // Caught up: nothing moves and nothing is reported.
    MoneyLedger still;
    EXPECT_FALSE(still.catchUp(20).moved);
}

// A total ranks by how many goals it reaches: 99 gives 0, 100 gives 1 and 199.9 gives 1. moneyGoal
// returns 0 for index 0 and for any index past the master goal.
TEST_F(MoneyLedgerTest, TheTotalIsClampedAtZeroAndRanksAgainstTheGoals) {
    struct Case {
        float total;
        int32_t rank;
    };
    const Case cases[] = {{-50.0f, 0}, {0.0f, 0},   {99.0f, 0},  {100.0f, 1},
                          {199.9f, 1}, {200.0f, 2}, {300.0f, 3}, {1e9f, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(ledger.rankOf(c.total), c.rank) << c.total;
        EXPECT_EQ(config->moneyRank(c.total), c.rank) << c.total;
    }
    EXPECT_EQ(config->moneyGoal(0), 0.0f);
    EXPECT_EQ(config->moneyGoal(1), 100.0f);
    EXPECT_EQ(config->moneyGoal(2), 200.0f);
    EXPECT_EQ(config->moneyGoal(3), 300.0f);
    EXPECT_EQ(config->moneyGoal(4), 0.0f);
    // Without goals every total ranks 0.
    EXPECT_EQ(MoneyLedger().rankOf(1e9f), 0);

    ledger.addDelayed(kMoneyService, 150, 0);
    ledger.addDelayed(kMoneyPenalty, -200, 0);
    settle();
    // Here 150 - 200 = -50, and the shown total is clamped to 0.
    EXPECT_EQ(ledger.shown(kMoneyTotal), 0.0f);
    EXPECT_EQ(ledger.shown(kMoneyTotal + 1), 0.0f);
    EXPECT_EQ(ledger.rank(), 0);
}

TEST_F(MoneyLedgerTest, TheRankChangesAsTheShownTotalCrossesAGoal) {
    ledger.addDelayed(kMoneyService, 210, 0);
    // 8 a frame: the bronze goal is crossed in the 13th frame, silver in the 25th.
    int32_t frame = 0;
    int32_t changes[4] = {};
    for (MoneyLedger::CatchUp step; (step = ledger.catchUp(20)).moved;) {
        ++frame;
        if (step.rankChanged) changes[ledger.rank()] = frame;
    }
    // changes is indexed by the rank reached. Rank 3 stays 0, because 210 never reaches 300.
    EXPECT_EQ(changes[1], 13);
    EXPECT_EQ(changes[2], 25);
    EXPECT_EQ(changes[3], 0);
    EXPECT_EQ(ledger.rank(), 2);
}

// Delays of 30, 50 and 10 are traced here. At 20 ms the swap entry of 40 is credited. At 30 ms
// nothing is credited. At 40 ms the service entry of 10 brings the total to 50, and at 60 ms the
// chain entry of 20 brings it to 70.
TEST_F(MoneyLedgerTest, DelayedAmountsAreCreditedOnceTheirDelayHasRunOut) {
    ledger.addDelayed(kMoneyService, 10, 30);
    ledger.addDelayed(kMoneyChain, 20, 50);
    ledger.addDelayed(kMoneySwap, 40, 10);
    struct Step {
        int32_t elapsed;
        int32_t credited;
        float real;  // the three categories together
    };
    // 30 ms is credited in the frame in which the time first exceeds 30 ms; the last entry,
    // moved into the place of a credited one, is examined in the same pass.
    const Step steps[] = {{10, 0, 0.0f},  {10, 1, 40.0f}, {10, 0, 40.0f},
                          {10, 1, 50.0f}, {20, 1, 70.0f}, {100, 0, 70.0f}};
    for (const Step& s : steps) {
        EXPECT_EQ(ledger.creditDue(s.elapsed), s.credited) << s.real;
        EXPECT_EQ(ledger.real(kMoneyService) + ledger.real(kMoneyChain) + ledger.real(kMoneySwap),
                  s.real);
    }
    EXPECT_FALSE(ledger.hasDelayed());

    ledger.addDelayed(kMoneyService, 1, 5);
    ledger.addDelayed(kMoneyService, 2, 5);
    ledger.addDelayed(kMoneyService, 4, 500);
    // Both 5 ms entries are due at 6 ms, and the 500 ms entry keeps waiting.
    EXPECT_EQ(ledger.creditDue(6), 2);
    EXPECT_TRUE(ledger.hasDelayed());
    // A level started again keeps what was earned and still waits.
    ledger.reset();
    EXPECT_EQ(ledger.real(kMoneyService), 0.0f);
    // With 6 ms already passed, another 500 ms takes this entry past its delay.
    EXPECT_EQ(ledger.creditDue(500), 1);
    EXPECT_EQ(ledger.real(kMoneyService), 4.0f);
}

// creditShown waits until the time exceeds the effect's 600 ms. The amount is then truncated
// toward zero, and values beyond int32 are held at its limits.
TEST_F(MoneyLedgerTest, TheHudCreditsAShownAmountTruncatedAfterItsEffect) {
    struct Case {
        float amount;
        float credited;
    };
    const Case cases[] = {
        {12.9f, 12.0f}, {-7.5f, -7.0f}, {8.0e9f, 2147483647.0f}, {-8.0e9f, -2147483648.0f}};
    for (const Case& c : cases) {
        MoneyLedger fresh;
        fresh.creditShown(kMoneyColourMatch, c.amount, 600);
        EXPECT_EQ(fresh.creditDue(600), 0) << c.amount;
        EXPECT_EQ(fresh.creditDue(1), 1) << c.amount;
        EXPECT_EQ(fresh.real(kMoneyColourMatch), c.credited) << c.amount;
    }
}

// Any positive hearts count as a served client and are rounded up, so 0.2 gives 1 and 4.5 gives 5.
// Zero or negative hearts count as a lost client and add none.
TEST_F(MoneyLedgerTest, LeavingClientsCountAsServedOrLostWithTheirHeartsRoundedUp) {
    struct Case {
        float hearts;
        int32_t served;
        int32_t lost;
        float total;
    };
    const Case cases[] = {{0.2f, 1, 0, 1.0f},
                          {0.0f, 0, 1, 0.0f},
                          {-1.0f, 0, 1, 0.0f},
                          {4.5f, 1, 0, 5.0f},
                          {5.0f, 1, 0, 5.0f}};
    for (const Case& c : cases) {
        ledger.reset();
        ledger.clientLeft(c.hearts);
        EXPECT_EQ(ledger.servedClients(), c.served) << c.hearts;
        EXPECT_EQ(ledger.lostClients(), c.lost) << c.hearts;
        EXPECT_EQ(ledger.hearts(), c.total) << c.hearts;
    }
}

// The same key makes the chain longer, and a different key starts again at size 1. A bonus is
// returned from size 2 on, and only when the level has one for the key, so Dance never pays.
TEST_F(MoneyLedgerTest, AChainPaysFromItsSecondStepWhenTheLevelHasABonusForIt) {
    struct Step {
        const char* key;
        int32_t size;
        bool pays;
    };
    const Step steps[] = {{"Drinks", 1, false}, {"Drinks", 2, true}, {"Drinks", 3, true},
                          {"Dance", 1, false},  {"Dance", 2, false}, {"Drinks", 1, false}};
    for (const Step& s : steps) {
        const ChainBonus* bonus = ledger.addChainStep(NameId(s.key));
        EXPECT_EQ(bonus != nullptr, s.pays) << s.key << " " << s.size;
        if (bonus != nullptr) {
            EXPECT_EQ(bonus->Money, 5.0f);
        }
        EXPECT_EQ(ledger.chainType(), NameId(s.key));
        EXPECT_EQ(ledger.chainSize(), s.size);
    }
    ledger.reset();
    EXPECT_TRUE(ledger.chainType().isEmpty());
    EXPECT_EQ(ledger.chainSize(), 0);
}

// restoreAmount sets the real and the shown money together, so catchUp has nothing to move. The
// category past the last is ignored, which leaves a total of 120 - 20 = 100.
TEST_F(MoneyLedgerTest, ASavedAmountIsShownAsItIsWithNothingToCatchUp) {
    ledger.restoreAmount(kMoneyService, 120);
    ledger.restoreAmount(kMoneyPenalty, -20);
    ledger.restoreAmount(kMoneyCategoryCount, 999);
    EXPECT_EQ(ledger.shown(kMoneyTotal), 100.0f);
    EXPECT_EQ(ledger.real(kMoneyService), 120.0f);
    EXPECT_FALSE(ledger.catchUp(20).moved);
}

}  // namespace
}  // namespace velmora
