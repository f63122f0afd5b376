/*
 * Checks that CMutex keeps a read-modify-write on a shared counter from losing updates across
 * threads, and that it is re-entrant. The holding thread may lock it again, while other threads
 * get it only once every lock has been unlocked, whether the locks were taken by hand or by nested
 * MutexGuard scopes.
 */
#include "engine/core/Mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vyk {
namespace {

TEST(MutexTest, ThreadsIncrementingUnderTheLockLoseNothing) {
    RefPtr<CMutex> mutex = RefPtr<CMutex>::adopt(new CMutex());
    constexpr int kThreads = 6;
    constexpr int kIterations = 20000;
    long counter = 0;  // deliberately not atomic

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIterations; ++i) {
                MutexGuard guard(*mutex);
                // Read, give the other threads a chance, write: without the lock updates vanish.
                const long seen = counter;
                if (i % 128 == 0) std::this_thread::yield();
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Six threads of 20000 increments each must total 120000; any update lost to an interleaved
    // read and write would leave less.
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIterations);
}

TEST(MutexTest, OwnerMayRelockAndOthersWaitForTheLastUnlock) {
    CMutex mutex;
    // Probes from a fresh thread, since the owner's own tryLock would succeed re-entrantly; a
    // successful probe unlocks at once, and the join finishes before locked is read.
    auto othersCanLock = [&mutex] {
        bool locked = false;
        std::thread other([&] {
            locked = mutex.tryLock();
            if (locked) mutex.unlock();
        });
        other.join();
        return locked;
    };

    mutex.lock();
    mutex.lock();  // re-entrant: must not deadlock
    EXPECT_FALSE(othersCanLock());
    mutex.unlock();
    EXPECT_FALSE(othersCanLock()) << "still held once";
    mutex.unlock();
    EXPECT_TRUE(othersCanLock());

    {
        MutexGuard outer(mutex);
        MutexGuard inner(mutex);
        EXPECT_FALSE(othersCanLock());
    }
    EXPECT_TRUE(othersCanLock()) << "the guards released both holds";
}

}  // namespace
}  // namespace vyk
