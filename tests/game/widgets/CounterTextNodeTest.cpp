/*
 * Tests a text node that counts from StartValue to EndValue over a counting time, and the number,
 * money and minutes:seconds formatting it shows. The counter is driven either by the world's timer
 * through step or by direct OnUpdate calls. The fixture makes counters in a WidgetWorld and resets
 * the digit-group separator to a comma after every test. The tests cover timing, restart rules, a
 * zero-length count, the display modes, and a loaded start flag that is neither acted on nor
 * saved.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Dictionary.h"
#include "game/widgets/CounterTextNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

using test::narrow;

class CounterTextNodeTest : public ::testing::Test {
protected:
    // TheDisplayModesShowMoneyAndTimes changes the separator through the dictionary, so resetting
    // it here keeps later formatting tests from seeing that change.
    ~CounterTextNodeTest() override { setDigitGroupSeparator(u','); }

    // With mode 0 the counting tests below see plain digits.
    GCounterTextNode* makeCounter(int32_t from, int32_t to, int32_t mode = 0) {
        auto* counter = m_world.make<GCounterTextNode>();
        counter->StartValue = from;
        counter->EndValue = to;
        counter->ValueDisplayMode = mode;
        return counter;
    }

    test::WidgetWorld m_world;
};

TEST_F(CounterTextNodeTest, ItCountsToTheEndValueInTheCountingTime) {
    GCounterTextNode* counter = makeCounter(0, 100);
    // Starting by name through the property table, the way a scene would, and not through
    // setStartCounting.
    setPropertyByName(counter, string("StartCounting"), makeBoolProperty(true));
    EXPECT_EQ(narrow(counter->getText()), "0");
    test::WidgetWorld::collect(counter);
    // Once collected, a running counter has the world's timer as its updater.
    ASSERT_EQ(counter->getUpdater(), m_world.timed.timer.get());
    // The life time later stops at 1000, so a quarter of the time gives 0 + 100 * 250 / 1000 = 25.
    m_world.step(250);
    EXPECT_EQ(narrow(counter->getText()), "25");
    m_world.step(750);
    EXPECT_EQ(narrow(counter->getText()), "100");
    // The step after the end stops counting but leaves the StartCounting flag set, keeps the life
    // time at 1000 and detaches the node from the timer.
    m_world.step(30);
    EXPECT_FALSE(counter->isCounting());
    EXPECT_TRUE(counter->getStartCounting());
    m_world.step(500);
    EXPECT_EQ(narrow(counter->getText()), "100");
    EXPECT_EQ(counter->getLifeTime(), 1000);
    EXPECT_EQ(counter->getUpdater(), nullptr);
}

TEST_F(CounterTextNodeTest, ACountDownwardRunsBackwards) {
    GCounterTextNode* counter = makeCounter(100, 0);
    counter->setStartCounting(true);
    // Counting down gives 100 - 100 * 250 / 1000 = 75.
    counter->OnUpdate(250);
    EXPECT_EQ(narrow(counter->getText()), "75");
}

TEST_F(CounterTextNodeTest, StartingTwiceRestartsNothingStoppingAndStartingDoes) {
    GCounterTextNode* counter = makeCounter(0, 100);
    counter->setStartCounting(true);
    counter->OnUpdate(600);
    // A second start while running changes nothing, so the life time stays at 600.
    counter->setStartCounting(true);
    EXPECT_EQ(counter->getLifeTime(), 600);
    // Stopping keeps the last shown value, and a later OnUpdate returns false because nothing is
    // counting.
    counter->setStartCounting(false);
    EXPECT_EQ(narrow(counter->getText()), "60");
    EXPECT_FALSE(counter->OnUpdate(30));
    // Starting after a stop resets the life time to 0 and the text to StartValue.
    counter->setStartCounting(true);
    EXPECT_EQ(counter->getLifeTime(), 0);
    EXPECT_EQ(narrow(counter->getText()), "0");
}

TEST_F(CounterTextNodeTest, ACountWithoutLengthShowsItsEndAtOnce) {
    GCounterTextNode* counter = makeCounter(0, 40);
    // With no counting time, the first update jumps straight to EndValue, returns true and ends
    // the count.
    counter->CountingTime = 0;
    counter->setStartCounting(true);
    EXPECT_TRUE(counter->OnUpdate(30));
    EXPECT_EQ(narrow(counter->getText()), "40");
    EXPECT_FALSE(counter->isCounting());
}

TEST(CounterTextFormatTest, NumbersAreGroupedByThreeOutsideThreeDigits) {
    struct Row {
        int32_t value;
        char16_t separator;
        const char* text;
    };
    // Grouping starts at 1000. The most negative int32 is formatted with its full magnitude, and a
    // zero separator turns grouping off.
    const Row rows[] = {{1234567, u',', "1,234,567"}, {-999, u',', "-999"},
                        {999, u',', "999"},           {1000, u',', "1,000"},
                        {-1000, u' ', "-1 000"},      {-2147483647 - 1, u'.', "-2.147.483.648"},
                        {123456, 0, "123456"},        {0, u',', "0"}};
    for (const Row& row : rows)
        EXPECT_EQ(narrow(formatGroupedNumber(row.value, row.separator)), row.text) << row.value;
}

TEST(CounterTextFormatTest, TimesAreMinutesAndSecondsWrappingAtAnHour) {
    // 65000 ms is 1 min 5 s. 3600000 ms is 60 minutes, which wraps to 00:00. 599999 ms is
    // truncated to 09:59, not rounded up.
    EXPECT_EQ(narrow(formatMinutesSeconds(65000)), "01:05");
    EXPECT_EQ(narrow(formatMinutesSeconds(3600000)), "00:00");
    EXPECT_EQ(narrow(formatMinutesSeconds(599999)), "09:59");
}

TEST_F(CounterTextNodeTest, TheDisplayModesShowMoneyAndTimes) {
    // The money text comes from the "MoneyDollar" entry. The "$12'500" expectation shows that only
    // the first character of "ThousandsDelimiter" becomes the separator.
    getDictionary()->setText(string("MoneyDollar"), stringw(u"$#p#p"));
    getDictionary()->setText(string("ThousandsDelimiter"), stringw(u"'x"));
    updateDigitGroupSeparator(getDictionary());
    GCounterTextNode* money = makeCounter(0, 0, GCounterTextNode::kMoney);
    money->showValue(12500);
    EXPECT_EQ(narrow(money->getText()), "$12'500");
    GCounterTextNode* clock = makeCounter(0, 0, GCounterTextNode::kMinutesSeconds);
    clock->showValue(65000);
    EXPECT_EQ(narrow(clock->getText()), "01:05");
    // Mode 7 is not a known display mode, so showValue leaves the existing text untouched.
    GCounterTextNode* other = makeCounter(0, 0, 7);
    other->setText(stringw(u"kept"));
    other->showValue(5);
    EXPECT_EQ(narrow(other->getText()), "kept");
    // An empty delimiter entry falls back to a space.
    getDictionary()->setText(string("ThousandsDelimiter"), stringw());
    updateDigitGroupSeparator(getDictionary());
    EXPECT_EQ(getDigitGroupSeparator(), u' ');
}

TEST_F(CounterTextNodeTest, ALoadedStartFlagNeverStartsACount) {
    // A loaded StartCounting of true shows in the getter but does not start a count. On saving,
    // EndValue and LifeTime are written, while StartCounting and CountingTime, which was never
    // set, are not.
    BaseNode* node = m_world.load(R"(<SceneNode Type="GCounterTextNode"><Properties>
        <int Name="EndValue" Value="500"/><bool Name="StartCounting" Value="true"/>
        <int Name="LifeTime" Value="20"/></Properties></SceneNode>)");
    auto* counter = dynamic_cast<GCounterTextNode*>(node);
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->getStartCounting());
    EXPECT_FALSE(counter->isCounting());
    EXPECT_EQ(counter->EndValue, 500);
    EXPECT_EQ(counter->getLifeTime(), 20);
    const RefPtr<PropertyCollection> out = test::saved(counter);
    RefPtr<IPropertyData> value;
    EXPECT_TRUE(findPropertyKey(*out, "EndValue", value));
    EXPECT_TRUE(findPropertyKey(*out, "LifeTime", value));
    EXPECT_FALSE(findPropertyKey(*out, "StartCounting", value));
    EXPECT_FALSE(findPropertyKey(*out, "CountingTime", value));
}

}  // namespace
}  // namespace velmora
