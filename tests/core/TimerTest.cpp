#include "engine/core/Timer.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>

namespace vyk {
namespace {

// A clock the test moves by hand.
class TimerTest : public testing::Test {
protected:
    explicit TimerTest(uint32_t start = 1000) : m_now(start), m_timer([this] { return m_now; }) {}

    // Moves real time; the timer sees it at the next refresh.
    void advance(uint32_t ms) { m_now += ms; }
    void advanceAndRefresh(uint32_t ms) {
        advance(ms);
        m_timer.refresh();
    }

    uint32_t m_now;
    CTimer m_timer;
};

TEST_F(TimerTest, RunningClockFollowsRefreshOnly) {
    EXPECT_EQ(m_timer.getRealTime(), 1000u);
    EXPECT_EQ(m_timer.getTime(), 0u);
    EXPECT_FALSE(m_timer.isStopped());

    advance(40);
    EXPECT_EQ(m_timer.getTime(), 0u) << "getTime must not read the counter";
    m_timer.refresh();
    EXPECT_EQ(m_timer.getTime(), 40u);
    advanceAndRefresh(25);
    EXPECT_EQ(m_timer.getTime(), 65u);
}

TEST_F(TimerTest, StoppedTimeDoesNotCount) {
    advanceAndRefresh(100);
    m_timer.stop();
    EXPECT_TRUE(m_timer.isStopped());
    advanceAndRefresh(5000);
    EXPECT_EQ(m_timer.getTime(), 100u);

    m_timer.start();
    EXPECT_FALSE(m_timer.isStopped());
    EXPECT_EQ(m_timer.getTime(), 100u) << "continues from the time of the stop";
    advanceAndRefresh(30);
    EXPECT_EQ(m_timer.getTime(), 130u);
}

TEST_F(TimerTest, StopsNest) {
    advanceAndRefresh(10);
    m_timer.stop();
    advanceAndRefresh(10);
    m_timer.stop();
    advanceAndRefresh(10);
    m_timer.start();
    EXPECT_TRUE(m_timer.isStopped()) << "two stops need two starts";
    advanceAndRefresh(10);
    EXPECT_EQ(m_timer.getTime(), 10u);

    m_timer.start();
    EXPECT_FALSE(m_timer.isStopped());
    advanceAndRefresh(7);
    EXPECT_EQ(m_timer.getTime(), 17u);

    // Starting a running clock changes nothing, and does not bank a start for later.
    m_timer.start();
    advanceAndRefresh(3);
    EXPECT_EQ(m_timer.getTime(), 20u);
    m_timer.stop();
    EXPECT_TRUE(m_timer.isStopped());
}

TEST_F(TimerTest, StopRightAfterStartAddsNothing) {
    advanceAndRefresh(50);
    m_timer.stop();
    advanceAndRefresh(50);
    m_timer.start();  // samples the clock itself
    advance(80);      // not refreshed: lastRead is still the start time
    m_timer.stop();
    EXPECT_EQ(m_timer.getTime(), 50u);
    m_timer.start();
    advanceAndRefresh(5);
    EXPECT_EQ(m_timer.getTime(), 55u);
}

class TimerWrapTest : public TimerTest {
protected:
    TimerWrapTest() : TimerTest(0xFFFFFF00u) {}
};

TEST_F(TimerWrapTest, DifferencesSurviveTheWrapOfTheRealTime) {
    advanceAndRefresh(0x80);
    EXPECT_EQ(m_timer.getTime(), 0x80u);
    advanceAndRefresh(0x100);  // real time wraps to 0x80
    EXPECT_EQ(m_now, 0x80u);
    EXPECT_EQ(m_timer.getTime(), 0x180u);

    m_timer.stop();
    advanceAndRefresh(0xFFFFFF00u);  // stopped across a second wrap
    m_timer.start();
    advanceAndRefresh(0x200);
    EXPECT_EQ(m_timer.getTime(), 0x380u);
}

uint32_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

TEST(TimerRealClockTest, RealTimeIsMonotonicMilliseconds) {
    const uint32_t before = monotonicMs();
    CTimer timer;
    const uint32_t real = timer.getRealTime();
    const uint32_t after = monotonicMs();
    // Compared as wrapping differences: the sample lies between the two readings.
    EXPECT_LE(real - before, after - before);

    EXPECT_FALSE(timer.isStopped());
    timer.refresh();
    EXPECT_LE(timer.getTime(), monotonicMs() - before);
}

}  // namespace
}  // namespace vyk
