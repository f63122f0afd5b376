/*
 * Checks the device's frame loop against FakeDeviceTest's controlled clock, sleeps and messages.
 * RunFrameTest calls runFrame directly with a chosen clock time and step sizes, then reads which
 * update steps and render events the recorder saw and how far the last update trails the timer.
 * RunTest calls the whole run() on a windowed device, where messages, window activity, visibility
 * and sleeping decide whether a frame runs at all. Tests clear the recorder before the calls they
 * check, so only those calls' events are compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/platform/PlatformMessage.h"
#include "tests/device/DeviceTestSupport.h"

namespace vyk {
namespace {

using test::FakeDeviceTest;

constexpr int32_t kUpdate = CEventUpdate::kTypeId;
constexpr int32_t kRender = CEventRender::kTypeId;
// Lag cap passed to every runFrame call here: a longer gap since the last update is cut to 200 ms
// before it is split into steps.
constexpr uint32_t kMaxLag = 200;

// Frames run straight through runFrame on a device without a window; the clock is virtual time
// since the device was made.
class RunFrameTest : public FakeDeviceTest {
protected:
    void SetUp() override { ASSERT_TRUE(makeDevice(DeviceCreationParameters())); }

    // One frame at the given clock time.
    void frameAt(uint32_t now, uint32_t minStep, uint32_t fixedStep) {
        m_clock->now = now;
        // The timer is refreshed after the clock is set so that runFrame sees the new time.
        m_device->getTimer()->refresh();
        m_device->runFrame(true, minStep, fixedStep, kMaxLag);
    }
    uint32_t behind() const {
        // The lag the next frame starts from; being unsigned, the difference stays right when the
        // 32-bit clock wraps between the two values.
        return m_device->getTimer()->getTime() - m_device->getLastUpdateTime();
    }
};

// One runFrame call on a fresh device made at clock 0, so elapsed is the whole lag of that frame.
struct FrameCase {
    const char* name;
    uint32_t minStep;
    uint32_t fixedStep;
    uint32_t elapsed;  // since the last update
    std::vector<uint32_t> updates;
    uint32_t behind;  // left for the next frame
};

class RunFrameCaseTest : public RunFrameTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(RunFrameCaseTest, PostsTheDueUpdatesAndOneRenderAfterThem) {
    const FrameCase& c = GetParam();
    frameAt(c.elapsed, c.minStep, c.fixedStep);
    EXPECT_EQ(m_recorder->updateSteps(), c.updates);
    // A render follows every frame that updated, and only those.
    if (c.updates.empty()) {
        EXPECT_TRUE(m_recorder->events.empty());
    } else {
        ASSERT_FALSE(m_recorder->events.empty());
        EXPECT_EQ(m_recorder->events.back().id, kRender);
        EXPECT_EQ(m_recorder->count(kRender), 1);
    }
    EXPECT_EQ(behind(), c.behind);
}

// A lag at least the minimum but under the fixed step goes out as one short step (5 gives {5}); a
// longer one goes out as whole fixed steps with the rest kept (47 = 3×15 + 2). The cap comes
// first: 1000 becomes 200 = 13×15 + 5, and those 5 stay behind although they reach the minimum.
// With fixed step 1000, 350 is cut to 200 and posted as one step, and the 150 beyond the cap is
// dropped. Zero steps act as 1 ms, so 3 gives three 1 ms steps.
INSTANTIATE_TEST_SUITE_P(
    Frames, RunFrameCaseTest,
    testing::Values(FrameCase{"GameStepsCappedLag", 20, 1000, 350, {200}, 0},
                    FrameCase{"CatchUpInFixedSteps", 5, 15, 47, {15, 15, 15}, 2},
                    FrameCase{"ExactlyOneFixedStep", 5, 15, 15, {15}, 0},
                    FrameCase{"JustOverOneFixedStep", 5, 15, 16, {15}, 1},
                    FrameCase{"BelowTheMinimumStep", 5, 15, 3, {}, 3},
                    FrameCase{"AtTheMinimumStep", 5, 15, 5, {5}, 0},
                    FrameCase{"LongGapCappedThenCut", 5, 15, 1000, std::vector<uint32_t>(13, 15),
                              5},
                    FrameCase{"ZeroFixedStepCountsAsOne", 0, 0, 3, {1, 1, 1}, 0}),
    [](const testing::TestParamInfo<FrameCase>& param) { return param.param.name; });

// The first frame leaves the last update at 995; at 700 the unsigned 700 − 995 wraps to a huge
// lag, which the cap cuts to 200 again, so a backward jump costs at most one capped catch-up. From
// 695, a frame at 710 is a normal 15.
TEST_F(RunFrameTest, ClockGoingBackwardsCatchesUpNoMoreThanTheCap) {
    frameAt(1000, 5, 15);
    m_recorder->clear();

    frameAt(700, 5, 15);
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>(13, 15));
    EXPECT_EQ(behind(), 5u);

    m_recorder->clear();
    frameAt(710, 5, 15);
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>{15});
}

// The first frame sees all the time since creation, capped to 13 steps with 5 left; 10 more make
// exactly 15, then 9 twice, the second across the wrap since 0xFFFFFFFF + 9 is 8 in 32 bits, then
// 32 gives two fixed steps and leaves 2.
TEST_F(RunFrameTest, StepsStayRightAcrossTheClockWrap) {
    // 49.7 days in: the 32-bit clock is about to wrap.
    frameAt(0xFFFFFFECu, 5, 15);
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>(13, 15));

    const struct {
        uint32_t now;
        std::vector<uint32_t> updates;
    } frames[] = {
        {0xFFFFFFF6u, {15}},
        // Nine milliseconds before the wrap: one short step, not a flood of fixed ones.
        {0xFFFFFFFFu, {9}},
        {8u, {9}},
        {40u, {15, 15}},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.now);
        m_recorder->clear();
        frameAt(frame.now, 5, 15);
        EXPECT_EQ(m_recorder->updateSteps(), frame.updates);
        EXPECT_EQ(m_recorder->count(kRender), 1);
    }
    EXPECT_EQ(behind(), 2u);
}

// 100 ms posts six 15 ms steps and leaves 10. A frame without update stops the timer, so the 5000
// ms before the next updating frame never reach it; that frame restarts the timer and posts just
// the 10 from before.
TEST_F(RunFrameTest, AFrameWithoutUpdateStopsTheClockUntilTheNextUpdatingFrame) {
    frameAt(100, 5, 15);
    EXPECT_EQ(behind(), 10u);
    m_device->runFrame(false, 5, 15, kMaxLag);
    EXPECT_TRUE(m_device->getTimer()->isStopped());
    // A stopped clock is not stopped twice, so one updating frame starts it again.
    m_device->runFrame(false, 5, 15, kMaxLag);

    m_recorder->clear();
    frameAt(5100, 5, 15);
    EXPECT_FALSE(m_device->getTimer()->isStopped());
    // Only the time before the stop counts.
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>{10});
    m_recorder->clear();
    frameAt(5120, 5, 15);
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>{15});
}

// Both setters turn 0 into 1, so no step is ever 0 ms; other values are stored as given.
TEST_F(RunFrameTest, UpdateIntervalsNeverStoreZero) {
    m_device->setMinUpdateInterval(0);
    m_device->setFixedUpdateStep(0);
    EXPECT_EQ(m_device->getMinUpdateInterval(), 1u);
    EXPECT_EQ(m_device->getFixedUpdateStep(), 1u);
    m_device->setMinUpdateInterval(20);
    m_device->setFixedUpdateStep(1000);
    EXPECT_EQ(m_device->getMinUpdateInterval(), 20u);
    EXPECT_EQ(m_device->getFixedUpdateStep(), 1000u);
}

// Here each sleep moves the clock by the slept time. A sleep with pause hides those 100 ms from
// the timer and leaves it running afterwards; a plain sleep lets them show.
TEST_F(RunFrameTest, SleepWithPauseKeepsTheClockStill) {
    m_sleepAdvancesClock = true;
    CTimer* timer = m_device->getTimer();
    timer->refresh();
    const uint32_t start = timer->getTime();

    m_device->sleep(100, true);
    timer->refresh();
    EXPECT_EQ(timer->getTime(), start);
    EXPECT_FALSE(timer->isStopped());

    m_device->sleep(100, false);
    timer->refresh();
    EXPECT_EQ(timer->getTime(), start + 100);
    EXPECT_EQ(m_sleeps, (std::vector<uint32_t>{100, 100}));
}

// The whole loop: messages, activity and sleeping, on a device with a window.
class RunTest : public FakeDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeDevice(windowed()));
        // The game's settings: every step lasts 20 to 200 ms.
        m_device->setMinUpdateInterval(20);
        m_device->setFixedUpdateStep(1000);
        // Startup messages are handled and both logs cleared, so each test sees only its own
        // frames and sleeps.
        ASSERT_TRUE(handleQueued());
        m_recorder->clear();
        m_sleeps.clear();
    }
};

// A run() that finds a message handles it and returns with no frame and no sleep; the next run()
// posts the 50 ms as one update and a render, then sleeps 1 ms.
TEST_F(RunTest, AWaitingMessageDelaysTheFrame) {
    advance(50);
    push(makeMouseMessage(PlatformMessageType::MouseMove, 3, 4));
    ASSERT_TRUE(m_device->run());
    EXPECT_EQ(m_recorder->ids(), std::vector<int32_t>{CEventMouseMove::kTypeId});
    EXPECT_TRUE(m_sleeps.empty());

    m_recorder->clear();
    ASSERT_TRUE(m_device->run());
    EXPECT_EQ(m_recorder->ids(), (std::vector<int32_t>{kUpdate, kRender}));
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>{50});
    EXPECT_EQ(m_sleeps, std::vector<uint32_t>{1});
}

// While inactive, each run() posts nothing and sleeps 20 ms, and the 6000 ms advanced meanwhile
// never become game time: after reactivation one run posts nothing and the next posts only the 30
// ms since.
TEST_F(RunTest, AnInactivePauseDoesNotAdvanceGameTime) {
    advance(100);
    ASSERT_TRUE(m_device->run());
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>{100});

    push(makeActivateMessage(PlatformMessageType::ApplicationActivate, false, false));
    ASSERT_TRUE(m_device->run());
    EXPECT_FALSE(m_device->isWindowActive());
    m_recorder->clear();
    m_sleeps.clear();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_device->run());
        advance(2000);
    }
    EXPECT_TRUE(m_recorder->events.empty());
    EXPECT_EQ(m_sleeps, (std::vector<uint32_t>{20, 20, 20}));

    push(makeActivateMessage(PlatformMessageType::ApplicationActivate, true, false));
    ASSERT_TRUE(m_device->run());
    m_recorder->clear();
    ASSERT_TRUE(m_device->run());
    EXPECT_TRUE(m_recorder->events.empty()) << "no game time passed during the pause";
    advance(30);
    ASSERT_TRUE(m_device->run());
    // Short: the time since the clock started again, not the lag cap.
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>{30});
}

// After minimising, each run() waits for messages with timeout −1, sleeps 20 ms and keeps the
// timer stopped, so the 500 ms advanced post nothing.
TEST_F(RunTest, AMinimisedWindowRunsNoFramesAndWaitsForMessages) {
    advance(100);
    ASSERT_TRUE(m_device->run());
    m_backend->minimizeWindow();
    ASSERT_TRUE(m_device->run());
    EXPECT_FALSE(m_device->isWindowVisible());
    EXPECT_FALSE(m_device->isWindowActive());

    m_recorder->clear();
    m_sleeps.clear();
    ASSERT_TRUE(m_device->run());
    advance(500);
    ASSERT_TRUE(m_device->run());
    EXPECT_TRUE(m_recorder->events.empty());
    EXPECT_TRUE(m_device->getTimer()->isStopped());
    EXPECT_EQ(m_backend->state().waitTimeouts, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(m_sleeps, (std::vector<uint32_t>{20, 20}));

    // Restoring makes the window active again and has it resized before the next frame.
    m_backend->restoreWindow();
    ASSERT_TRUE(m_device->run());
    EXPECT_TRUE(m_device->isWindowVisible());
    EXPECT_TRUE(m_device->isWindowActive());
    ASSERT_TRUE(m_device->run());
    // The resize to 800×600 arrives alone on the run after the restore; updates resume on the
    // following run.
    ASSERT_EQ(m_recorder->ids(), std::vector<int32_t>{CEventWindowResized::kTypeId});
    EXPECT_EQ(m_recorder->events[0].width, 800);
    EXPECT_EQ(m_recorder->events[0].height, 600);
    m_recorder->clear();
    advance(40);
    ASSERT_TRUE(m_device->run());
    EXPECT_EQ(m_recorder->ids(), (std::vector<int32_t>{kUpdate, kRender}));
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>{40});
}

// Hiding stops frames like minimising does: 100 ms pass and nothing is posted.
TEST_F(RunTest, AHiddenWindowStopsFramesUntilShown) {
    m_backend->hideWindow();
    ASSERT_TRUE(m_device->run());
    EXPECT_FALSE(m_device->isWindowVisible());
    advance(100);
    ASSERT_TRUE(m_device->run());
    EXPECT_TRUE(m_recorder->events.empty());

    m_backend->showWindow();
    ASSERT_TRUE(m_device->run());
    EXPECT_TRUE(m_device->isWindowVisible());
    EXPECT_TRUE(m_device->isWindowActive());
}

// No mouse message is pushed, so the cursor position can only come from the frame's refresh.
TEST_F(RunTest, EachFrameRefreshesThePointerPosition) {
    m_backend->movePointer(33, 44);
    advance(25);
    ASSERT_TRUE(m_device->run());
    ASSERT_NE(m_device->getCursorControl(), nullptr);
    EXPECT_EQ(m_device->getCursorControl()->getPosition(), vector2di(33, 44));
}

TEST_F(RunTest, RunEndsOnceTheWindowIsDestroyed) {
    m_device->closeDevice();
    int32_t steps = 0;
    // The bound keeps a run() that never returns false from hanging; the window must be destroyed,
    // reported once, within ten calls.
    while (m_device->run() && steps < 10)
        ++steps;
    EXPECT_LT(steps, 10);
    EXPECT_EQ(m_recorder->count(CEventWindowDestroyed::kTypeId), 1);
    EXPECT_FALSE(m_device->run());
}

}  // namespace
}  // namespace vyk
