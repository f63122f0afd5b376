/*
 * Tests the timer manager: a clock advanced by update(dt) times a speed, timers registered on it
 * that fire once their interval has passed on that clock, and the rules for adding, removing,
 * moving and releasing timers, also from inside a firing. RecordingTimer logs the elapsed value of
 * each firing and answers with onFire, which tests use to change the manager mid-update; a false
 * answer ends the timer. Reference counts and a destroyed flag show when the manager holds or has
 * let go of a timer.
 */
#include "engine/device/TimerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "engine/core/DeviceEvents.h"

namespace vyk {
namespace {

// Records every firing; what it answers (and does meanwhile) is up to the test.
class RecordingTimer : public GUpdatable {
public:
    // The optional flag is set on destruction, so a test can see when the last reference went.
    explicit RecordingTimer(int32_t interval, bool* destroyed = nullptr) : m_destroyed(destroyed) {
        setUpdateInterval(interval);
    }
    ~RecordingTimer() override {
        if (m_destroyed) *m_destroyed = true;
    }

    // Without an onFire hook the timer keeps running; false asks the manager to drop it.
    bool OnUpdate(int32_t elapsed) override {
        firings.push_back(elapsed);
        return onFire ? onFire() : true;
    }

    std::vector<int32_t> firings;
    std::function<bool()> onFire;

private:
    bool* m_destroyed;
};

RefPtr<RecordingTimer> makeTimer(int32_t interval, bool* destroyed = nullptr) {
    // adopt takes over the reference new created, so the returned pointer starts as the only
    // holder.
    return RefPtr<RecordingTimer>::adopt(new RecordingTimer(interval, destroyed));
}

class TimerManagerTest : public ::testing::Test {
protected:
    void updateTimes(int count, uint32_t dt) {
        for (int i = 0; i < count; ++i)
            m_manager->update(dt);
    }

    RefPtr<CTimerManager> m_manager = RefPtr<CTimerManager>::adopt(new CTimerManager());
};

// One run: a timer of the given interval on a fresh manager at the given speed, updated the given
// number of times by dt.
struct SpeedCase {
    float speed;
    uint32_t dt;
    int32_t interval;
    int updates;
    std::vector<int32_t> expectedFirings;  // the elapsed argument of each
    double expectedTime;
};

TEST_F(TimerManagerTest, FiresAtItsIntervalOnTheScaledClock) {
    // With dt 20 and interval 30 the clock reads 20, 40, 60, 80: the timer fires at 40 and, next
    // due at 70, at 80, each time with 40 ms elapsed. At speed 0.5 and interval 0 the clock reads
    // 7.5, 15, 22.5, whose truncations 7, 15, 22 give 7, 8, 7. Speed 0 holds the clock at 0, so
    // interval 30 never comes due.
    const SpeedCase cases[] = {
        {1.0f, 15, 30, 4, {30, 30}, 60.0},
        // At most once per update; elapsed tells how much time really passed.
        {1.0f, 20, 30, 4, {40, 40}, 80.0},
        {2.0f, 15, 30, 3, {30, 30, 30}, 90.0},
        {0.5f, 15, 15, 2, {15}, 15.0},
        {0.5f, 15, 15, 4, {15, 15}, 30.0},
        // Interval 0 fires on every update with the truncated clock difference.
        {1.0f, 15, 0, 3, {15, 15, 15}, 45.0},
        {0.5f, 15, 0, 3, {7, 8, 7}, 22.5},
        {0.0f, 15, 0, 3, {0, 0, 0}, 0.0},
        {0.0f, 15, 30, 5, {}, 0.0},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "speed " << c.speed << " dt " << c.dt << " interval " << c.interval);
        m_manager = RefPtr<CTimerManager>::adopt(new CTimerManager());
        m_manager->setSpeed(c.speed);
        RefPtr<RecordingTimer> timer = makeTimer(c.interval);
        m_manager->addTimer(timer.get());

        updateTimes(c.updates, c.dt);

        EXPECT_EQ(timer->firings, c.expectedFirings);
        EXPECT_DOUBLE_EQ(m_manager->getTime(), c.expectedTime);
    }
}

TEST_F(TimerManagerTest, ClockKeepsAdvancingBy20MsStepsAfterDaysOfRunning) {
    constexpr uint32_t kDayMs = 24u * 60u * 60u * 1000u;
    // 10 days lost 20 ms steps to a float clock; 30 and 400 days pass 2^31 ms.
    for (int days : {10, 30, 400}) {
        SCOPED_TRACE(testing::Message() << days << " days");
        m_manager = RefPtr<CTimerManager>::adopt(new CTimerManager());
        RefPtr<RecordingTimer> timer = makeTimer(20);
        m_manager->addTimer(timer.get());
        // One update per day jumps the clock to days × kDayMs; 400 days is 34,560,000,000 ms,
        // beyond 32 bits, yet 20 ms steps must still register.
        updateTimes(days, kDayMs);
        const double start = static_cast<double>(days) * kDayMs;
        ASSERT_DOUBLE_EQ(m_manager->getTime(), start);

        timer->firings.clear();
        updateTimes(3, 20);

        EXPECT_DOUBLE_EQ(m_manager->getTime(), start + 60.0);
        EXPECT_EQ(timer->firings, (std::vector<int32_t>{20, 20, 20}));
    }
}

// NaN and infinity leave the last finite speed in place, so 10 ms at speed 2 still moves the clock
// by 20.
TEST_F(TimerManagerTest, NonFiniteSpeedIsIgnored) {
    m_manager->setSpeed(2.0f);
    m_manager->setSpeed(std::numeric_limits<float>::quiet_NaN());
    m_manager->setSpeed(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_manager->getSpeed(), 2.0f);
    m_manager->update(10);
    EXPECT_DOUBLE_EQ(m_manager->getTime(), 20.0);
}

TEST_F(TimerManagerTest, TimerAnsweringFalseIsDroppedAtTheEndOfThatUpdate) {
    bool destroyed = false;
    RecordingTimer* timer = new RecordingTimer(0, &destroyed);
    timer->onFire = [] { return false; };
    m_manager->addTimer(timer);
    RefPtr<RecordingTimer> other = makeTimer(0);
    m_manager->addTimer(other.get());
    // From here the manager's reference is the last, so ending the timer destroys it within the
    // update while the other timer stays and keeps firing.
    timer->drop();  // the manager holds the only reference now

    m_manager->update(10);

    EXPECT_TRUE(destroyed);
    EXPECT_EQ(m_manager->getTimerCount(), 1u);
    EXPECT_EQ(other->getUpdater(), m_manager.get());
    m_manager->update(10);
    EXPECT_EQ(other->firings.size(), 2u);
}

// The ended timer fires once, then is unregistered and released, leaving only the test's
// reference.
TEST_F(TimerManagerTest, EndedTimerStillHeldElsewhereIsUnregisteredButAlive) {
    RefPtr<RecordingTimer> timer = makeTimer(0);
    timer->onFire = [] { return false; };
    m_manager->addTimer(timer.get());

    updateTimes(3, 10);

    EXPECT_EQ(timer->firings.size(), 1u);
    EXPECT_EQ(timer->getUpdater(), nullptr);
    EXPECT_EQ(timer->getReferenceCount(), 1);
    EXPECT_EQ(m_manager->getTimerCount(), 0u);
}

// The adder fires on each update and registers the other timer on its second firing, at clock 40.
// That timer does not fire in the same update and counts from 40: due at 70, it fires at 80 with
// 40 elapsed.
TEST_F(TimerManagerTest, TimerAddedDuringAnUpdateWaitsAndCountsFromTheClockThen) {
    RefPtr<RecordingTimer> added = makeTimer(30);
    RefPtr<RecordingTimer> adder = makeTimer(0);
    adder->onFire = [&] {
        if (adder->firings.size() == 2) m_manager->addTimer(added.get());
        return true;
    };
    m_manager->addTimer(adder.get());

    m_manager->update(20);
    m_manager->update(20);  // clock 40: added here
    EXPECT_EQ(added->getUpdater(), m_manager.get());
    EXPECT_TRUE(added->firings.empty());
    EXPECT_EQ(m_manager->getTimerCount(), 2u);

    m_manager->update(20);  // 60: only 20 since it was added
    EXPECT_TRUE(added->firings.empty());
    m_manager->update(20);  // 80
    EXPECT_EQ(added->firings, (std::vector<int32_t>{40}));
}

// The remover is listed first, so it unlists the other timer before its turn; the entry and its
// reference go only when the update ends.
TEST_F(TimerManagerTest, TimerRemovedDuringAnUpdateDoesNotFireAndLeavesAtItsEnd) {
    bool destroyed = false;
    RecordingTimer* removed = new RecordingTimer(0, &destroyed);
    RefPtr<RecordingTimer> remover = makeTimer(0);
    remover->onFire = [&] {
        m_manager->removeTimer(removed);
        EXPECT_FALSE(destroyed);  // still listed until the update ends
        return true;
    };
    m_manager->addTimer(remover.get());
    m_manager->addTimer(removed);
    removed->drop();

    m_manager->update(10);

    EXPECT_TRUE(destroyed);
    EXPECT_EQ(m_manager->getTimerCount(), 1u);
}

// Removing and re-adding inside one update leaves one entry and keeps the last firing at 0, so the
// timer fires once at 30, not at 55 as a restart at 25 would give.
TEST_F(TimerManagerTest, TimerRemovedAndAddedAgainInOneUpdateKeepsOneEntryAndItsPhase) {
    RefPtr<RecordingTimer> juggled = makeTimer(30);
    RefPtr<RecordingTimer> juggler = makeTimer(0);
    m_manager->addTimer(juggled.get());
    m_manager->addTimer(juggler.get());
    m_manager->update(20);  // juggled last fired at 0

    juggler->onFire = [&] {
        m_manager->removeTimer(juggled.get());
        m_manager->addTimer(juggled.get());
        return true;
    };
    m_manager->update(5);  // 25
    juggler->onFire = nullptr;

    EXPECT_EQ(m_manager->getTimerCount(), 2u);
    EXPECT_EQ(juggled->getUpdater(), m_manager.get());
    m_manager->update(5);  // 30: due by the old phase, once
    EXPECT_EQ(juggled->firings, (std::vector<int32_t>{30}));
}

// Adding and removing inside one update leaves nothing listed and no reference held by the
// manager.
TEST_F(TimerManagerTest, TimerAddedAndRemovedInOneUpdateIsNotListedAfterwards) {
    RefPtr<RecordingTimer> transient = makeTimer(0);
    RefPtr<RecordingTimer> driver = makeTimer(0);
    driver->onFire = [&] {
        m_manager->addTimer(transient.get());
        m_manager->removeTimer(transient.get());
        return true;
    };
    m_manager->addTimer(driver.get());
    m_manager->update(10);
    driver->onFire = nullptr;

    EXPECT_EQ(m_manager->getTimerCount(), 1u);
    EXPECT_EQ(transient->getUpdater(), nullptr);
    EXPECT_EQ(transient->getReferenceCount(), 1);

    // Registering it afterwards gives exactly one firing per update.
    m_manager->addTimer(transient.get());
    m_manager->update(10);
    EXPECT_EQ(transient->firings.size(), 1u);
}

// Re-adding is ignored: one entry, phase from 0 kept, and count 2 for the test's pointer plus the
// manager's.
TEST_F(TimerManagerTest, AddingARegisteredTimerAgainChangesNothing) {
    RefPtr<RecordingTimer> timer = makeTimer(30);
    m_manager->addTimer(timer.get());
    m_manager->update(20);

    m_manager->addTimer(timer.get());
    m_manager->update(10);

    // One entry, phase kept: fires once, at 30.
    EXPECT_EQ(timer->firings, (std::vector<int32_t>{30}));
    EXPECT_EQ(m_manager->getTimerCount(), 1u);
    EXPECT_EQ(timer->getReferenceCount(), 2);
}

// Interval 1000 keeps the timer from firing, so only the update's release of a timer held by the
// manager alone can destroy it.
TEST_F(TimerManagerTest, TimerReleasedByItsOtherHoldersDisappearsAtTheNextUpdate) {
    // Also while disabled: a hidden scene still lets go of what its nodes released.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        m_manager = RefPtr<CTimerManager>::adopt(new CTimerManager());
        m_manager->setEnabled(enabled);
        bool destroyed = false;
        RecordingTimer* timer = new RecordingTimer(1000, &destroyed);
        m_manager->addTimer(timer);
        timer->drop();

        m_manager->update(10);

        EXPECT_TRUE(destroyed);
        EXPECT_EQ(m_manager->getTimerCount(), 0u);
    }
}

// While disabled, updates neither move the clock nor fire timers; re-enabled, the clock resumes at
// 20 and 10 more reach the 30 that fires.
TEST_F(TimerManagerTest, DisabledManagerFreezesItsClockAndResumesWhereItStopped) {
    RefPtr<RecordingTimer> timer = makeTimer(30);
    m_manager->addTimer(timer.get());
    m_manager->update(20);

    m_manager->setEnabled(false);
    EXPECT_FALSE(m_manager->isEnabled());
    updateTimes(5, 20);
    EXPECT_TRUE(timer->firings.empty());
    EXPECT_DOUBLE_EQ(m_manager->getTime(), 20.0);

    m_manager->setEnabled(true);
    m_manager->update(10);
    EXPECT_EQ(timer->firings, (std::vector<int32_t>{30}));
}

// setUpdater to the current manager keeps the phase; to another manager it moves the entry, which
// counts from that manager's clock 0, so 30 there fires it while 100 here does not; to null it
// unregisters and releases the manager's reference.
TEST_F(TimerManagerTest, SetUpdaterMovesBetweenManagersAndKeepsPhaseWhenUnchanged) {
    RefPtr<RecordingTimer> timer = makeTimer(30);
    timer->setUpdater(m_manager.get());
    EXPECT_EQ(timer->getUpdater(), m_manager.get());
    m_manager->update(20);

    timer->setUpdater(m_manager.get());  // no remove and add: the phase stays
    m_manager->update(10);
    EXPECT_EQ(timer->firings, (std::vector<int32_t>{30}));

    RefPtr<CTimerManager> other = RefPtr<CTimerManager>::adopt(new CTimerManager());
    timer->setUpdater(other.get());
    EXPECT_EQ(timer->getUpdater(), other.get());
    EXPECT_EQ(m_manager->getTimerCount(), 0u);
    EXPECT_EQ(other->getTimerCount(), 1u);
    m_manager->update(100);
    other->update(30);
    EXPECT_EQ(timer->firings, (std::vector<int32_t>{30, 30}));

    timer->setUpdater(nullptr);
    EXPECT_EQ(timer->getUpdater(), nullptr);
    EXPECT_EQ(other->getTimerCount(), 0u);
    EXPECT_EQ(timer->getReferenceCount(), 1);
}

// The mover is listed first, so the moved timer leaves this manager before its turn and fires only
// when the other manager updates.
TEST_F(TimerManagerTest, TimerMovedAwayDuringAnUpdateFiresOnlyInItsNewManager) {
    RefPtr<CTimerManager> other = RefPtr<CTimerManager>::adopt(new CTimerManager());
    RefPtr<RecordingTimer> mover = makeTimer(0);
    RefPtr<RecordingTimer> moved = makeTimer(0);
    mover->onFire = [&] {
        moved->setUpdater(other.get());
        return true;
    };
    m_manager->addTimer(mover.get());
    m_manager->addTimer(moved.get());

    m_manager->update(10);
    EXPECT_TRUE(moved->firings.empty());
    EXPECT_EQ(m_manager->getTimerCount(), 1u);
    other->update(10);
    EXPECT_EQ(moved->firings.size(), 1u);
}

// Away to another manager and back within one update: still one entry here, with its phase.
TEST_F(TimerManagerTest, TimerMovedAwayAndBackInOneUpdateKeepsOneEntryAndItsPhase) {
    RefPtr<CTimerManager> other = RefPtr<CTimerManager>::adopt(new CTimerManager());
    RefPtr<RecordingTimer> juggled = makeTimer(30);
    RefPtr<RecordingTimer> juggler = makeTimer(0);
    m_manager->addTimer(juggled.get());
    m_manager->addTimer(juggler.get());
    m_manager->update(20);

    juggler->onFire = [&] {
        juggled->setUpdater(other.get());
        juggled->setUpdater(m_manager.get());
        return true;
    };
    m_manager->update(5);  // 25
    juggler->onFire = nullptr;
    EXPECT_EQ(m_manager->getTimerCount(), 2u);
    EXPECT_EQ(juggled->getUpdater(), m_manager.get());
    other->update(10);  // lets the other manager drop its left-over entry
    EXPECT_EQ(other->getTimerCount(), 0u);
    // The timer did not fire during the other manager's update either.
    EXPECT_TRUE(juggled->firings.empty());

    m_manager->update(5);  // 30: due by the old phase, once
    EXPECT_EQ(juggled->firings, (std::vector<int32_t>{30}));
    // Outside an update removal takes effect at once and releases the manager's reference.
    m_manager->removeTimer(juggled.get());
    EXPECT_EQ(m_manager->getTimerCount(), 1u);
    EXPECT_EQ(juggled->getReferenceCount(), 1);
}

// Removal moves the last timer into the gap: the firing order follows the list.
TEST_F(TimerManagerTest, RemovalMovesTheLastTimerIntoTheGap) {
    std::vector<int> order;
    std::vector<RefPtr<RecordingTimer>> timers;
    for (int i = 0; i < 5; ++i) {
        timers.push_back(makeTimer(0));
        timers.back()->onFire = [&order, i] {
            order.push_back(i);
            return true;
        };
        m_manager->addTimer(timers.back().get());
    }
    // Five timers 0 to 4: removing 1 moves 4 into its slot (0, 4, 2, 3), removing 0 moves 3 into
    // slot 0 (3, 4, 2), which is the firing order.
    m_manager->removeTimer(timers[1].get());
    m_manager->removeTimer(timers[0].get());
    m_manager->update(10);
    EXPECT_EQ(order, (std::vector<int>{3, 4, 2}));
}

TEST_F(TimerManagerTest, DestroyingTheManagerUnregistersAndReleasesItsTimers) {
    bool destroyed = false;
    RecordingTimer* owned = new RecordingTimer(0, &destroyed);
    RefPtr<RecordingTimer> shared = makeTimer(0);
    m_manager->addTimer(owned);
    m_manager->addTimer(shared.get());
    owned->drop();

    // Dropping the fixture's only reference destroys the manager: the timer it alone held is
    // destroyed, the shared one unregistered with its reference returned.
    m_manager.release();

    EXPECT_TRUE(destroyed);
    EXPECT_EQ(shared->getUpdater(), nullptr);
    EXPECT_EQ(shared->getReferenceCount(), 1);
}

TEST_F(TimerManagerTest, TimerMayReleaseTheLastReferenceToItsManager) {
    RefPtr<RecordingTimer> timer = makeTimer(0);
    timer->onFire = [&] {
        m_manager.release();
        return true;
    };
    // A raw pointer, because the fixture's RefPtr is emptied inside the update.
    CTimerManager* manager = m_manager.get();
    manager->addTimer(timer.get());

    manager->update(10);  // must finish the update before the manager goes

    // Afterwards the timer is unregistered and holds only the test's reference, so the manager let
    // go of it.
    EXPECT_EQ(timer->getUpdater(), nullptr);
    EXPECT_EQ(timer->getReferenceCount(), 1);
}

TEST_F(TimerManagerTest, UpdateEventsDriveTheManagerAndGoOnToOtherListeners) {
    // The manager listens to system events; an update event advances its clock and fires timers, a
    // render event does neither, and dispatch returns false both times, so the event goes on to
    // other listeners.
    EXPECT_EQ(m_manager->getEventMask(), kEventCategorySystem);
    RefPtr<RecordingTimer> timer = makeTimer(0);
    m_manager->addTimer(timer.get());

    CEvent* update = new CEventUpdate(25);
    EXPECT_FALSE(m_manager->dispatch(kDispatchOwnThenChildren, update));
    update->drop();
    CEvent* render = new CEventRender();
    EXPECT_FALSE(m_manager->dispatch(kDispatchOwnThenChildren, render));
    render->drop();

    EXPECT_EQ(timer->firings, (std::vector<int32_t>{25}));
    EXPECT_DOUBLE_EQ(m_manager->getTime(), 25.0);
}

}  // namespace
}  // namespace vyk
