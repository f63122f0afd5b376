/*
 * Exercises CThread's lifecycle and priority handling and the sleepMs helper on a POSIX system.
 * Gate is a latch built on a mutex and condition variable that holds a worker at a point the test
 * chooses; Blocker pairs one with a call counter for the plain start function, and NiceProbe
 * overrides run() to sample its own nice value before and after a gate. The tests pin down the
 * order start, finish, join, start again, and whether setPriority reports that a priority reached
 * a live thread.
 */
#include "engine/core/Thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyk {
namespace {

// Lets waiting threads through while open.
class Gate {
public:
    void open() { set(true); }
    void close() { set(false); }
    // The predicate makes wait return at once if the gate is already open and ignores spurious
    // wakeups; an open gate lets every later waiter through until close.
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    void set(bool open) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = open;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Reads the calling thread's nice value by passing its kernel thread id to getpriority. errno is
// cleared first because -1 is a valid nice value, and 1000, outside the nice range, marks a failed
// read.
int currentThreadNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? nice : 1000;
}

// A worker that reports its nice value at two points the test controls.
class NiceProbe : public CThread {
public:
    // Joins here so the worker has finished before the gates it waits on are destroyed.
    ~NiceProbe() override { join(); }

    void run() override {
        niceAtStart = currentThreadNice();
        started.open();
        proceed.wait();
        niceLater = currentThreadNice();
    }

    Gate started;
    Gate proceed;
    std::atomic<int> niceAtStart{1000};
    std::atomic<int> niceLater{1000};
};

struct Blocker {
    Gate release;
    std::atomic<int> calls{0};
};

void blockingStart(void* argument) {
    auto* blocker = static_cast<Blocker*>(argument);
    ++blocker->calls;
    blocker->release.wait();
}

TEST(ThreadTest, SecondStartFailsWhileAThreadExists) {
    Blocker blocker;
    CThread thread(&blockingStart, &blocker);
    ASSERT_TRUE(thread.start());
    // Refused while the first worker is still blocked on the gate.
    EXPECT_FALSE(thread.start());
    EXPECT_FALSE(thread.isFinished());
    blocker.release.open();
    thread.join();
    EXPECT_EQ(blocker.calls.load(), 1);
    EXPECT_TRUE(thread.isFinished());

    // Even a finished thread must be joined before the next start.
    Blocker again;
    // Opened before start, so the worker returns at once.
    again.release.open();
    CThread other(&blockingStart, &again);
    ASSERT_TRUE(other.start());
    // Waits for the finished flag without joining, to test start in exactly that state.
    while (!other.isFinished())
        std::this_thread::yield();
    EXPECT_FALSE(other.start());
    other.join();
    EXPECT_EQ(again.calls.load(), 1);
}

TEST(ThreadTest, RestartAfterJoinClearsTheFinishedFlag) {
    Blocker first;
    first.release.open();
    CThread thread(&blockingStart, &first);
    ASSERT_TRUE(thread.start());
    thread.join();
    ASSERT_TRUE(thread.isFinished());

    // Same start function and argument; block this time to see the cleared flag.
    first.release.close();
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.isFinished());
    first.release.open();
    thread.join();
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(first.calls.load(), 2);
}

TEST(ThreadTest, OverriddenRunReplacesTheStartFunction) {
    struct Worker : CThread {
        explicit Worker(Blocker* b) : CThread(&blockingStart, b) {}
        ~Worker() override { join(); }
        void run() override { ranOn = std::this_thread::get_id(); }
        std::thread::id ranOn;
    };
    Blocker blocker;  // never opened: calling the start function would hang the test
    Worker worker(&blocker);
    ASSERT_TRUE(worker.start());
    worker.join();
    EXPECT_TRUE(worker.isFinished());
    EXPECT_EQ(blocker.calls.load(), 0);
    // run() set the id, and it differs from the test thread's, so the override ran on the new
    // thread.
    EXPECT_NE(worker.ranOn, std::thread::id());
    EXPECT_NE(worker.ranOn, std::this_thread::get_id());
}

TEST(ThreadTest, DefaultRunWithoutStartFunctionFinishes) {
    CThread thread;
    ASSERT_TRUE(thread.start());
    thread.join();
    EXPECT_TRUE(thread.isFinished());
    thread.join();  // a second join has nothing to wait for
}

TEST(ThreadTest, DestructorJoins) {
    Blocker blocker;
    auto* thread = new CThread(&blockingStart, &blocker);
    ASSERT_TRUE(thread->start());
    // Opens the gate only after 20 ms, so drop has to block for the worker; the call count is read
    // only after drop returns.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        blocker.release.open();
    });
    thread->drop();  // must wait for the worker, which still reads blocker
    EXPECT_EQ(blocker.calls.load(), 1);
    releaser.join();
}

TEST(ThreadTest, PrioritySetBeforeStartIsStoredAndAppliedAtStart) {
    NiceProbe probe;
    EXPECT_FALSE(probe.setPriority(kThreadPriorityLowest));  // no thread to apply it to yet
    EXPECT_EQ(probe.getPriority(), kThreadPriorityLowest);
    ASSERT_TRUE(probe.start());
    probe.started.wait();
    // Applied before run() begins.
    EXPECT_EQ(probe.niceAtStart.load(), 19);
    probe.proceed.open();
    probe.join();
}

TEST(ThreadTest, PriorityChangeReachesARunningThread) {
    NiceProbe probe;
    ASSERT_TRUE(probe.start());
    probe.started.wait();
    // Accepted this time because a running thread exists to apply it to.
    EXPECT_TRUE(probe.setPriority(kThreadPriorityLowest));
    probe.proceed.open();
    probe.join();
    EXPECT_EQ(probe.niceLater.load(), 19);
    EXPECT_EQ(probe.getPriority(), kThreadPriorityLowest);
}

TEST(ThreadTest, HighestPriorityReportsWhetherItTookEffect) {
    NiceProbe probe;
    ASSERT_TRUE(probe.start());
    probe.started.wait();
    const int before = probe.niceAtStart.load();
    // Raising the priority needs privilege; the answer must match what happened.
    const bool applied = probe.setPriority(kThreadPriorityHighest);
    probe.proceed.open();
    probe.join();
    // If the call reported success the worker must see nice -10, otherwise its nice value must be
    // unchanged; the stored priority is updated either way.
    EXPECT_EQ(probe.niceLater.load(), applied ? -10 : before);
    EXPECT_EQ(probe.getPriority(), kThreadPriorityHighest);
}

TEST(ThreadTest, SetPriorityWithoutARunningThreadIsNotApplied) {
    Blocker blocker;
    blocker.release.open();
    CThread thread(&blockingStart, &blocker);
    ASSERT_TRUE(thread.start());
    while (!thread.isFinished())
        std::this_thread::yield();
    EXPECT_FALSE(thread.setPriority(kThreadPriorityLowest));  // finished, not yet joined
    thread.join();
    // After the join there is no thread either, yet the value is still stored, as the next line
    // shows.
    EXPECT_FALSE(thread.setPriority(0));
    EXPECT_EQ(thread.getPriority(), 0);
}

TEST(SleepTest, SleepsAtLeastTheRequestedTime) {
    const auto before = std::chrono::steady_clock::now();
    sleepMs(30);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

void ignoreSignal(int) {}

TEST(SleepTest, ResumesAfterASignalInterruptsIt) {
    struct sigaction action {};
    action.sa_handler = &ignoreSignal;  // no SA_RESTART: nanosleep returns EINTR
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    const pthread_t sleeper = pthread_self();
    std::thread interrupter([sleeper] {
        // Five signals 10 ms apart all land inside the 120 ms sleep, so sleepMs must keep sleeping
        // after each interruption.
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pthread_kill(sleeper, SIGUSR1);
        }
    });
    const auto before = std::chrono::steady_clock::now();
    sleepMs(120);
    const auto slept = std::chrono::steady_clock::now() - before;
    interrupter.join();
    // Puts back the handler that was installed before the test.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(slept, std::chrono::milliseconds(120));
}

}  // namespace
}  // namespace vyk
