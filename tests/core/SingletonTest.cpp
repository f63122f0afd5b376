/*
 * Tests HeapSingleton: lazy creation on the first get, peek that only looks, exitHandler that
 * releases the instance and marks it destroyed, re-creation by a later get, a replaceable delete
 * function, and creation under contention. Probe is ref-counted, counts its constructions and
 * destructions, and calls HeapSingleton::forget when it dies, so a late drop of an old instance
 * can be checked against the current one. Each test uses its own Probe number, which gives it
 * separate static counters and separate singleton state.
 */
#include "engine/core/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/RefCounted.h"

namespace vyk {
namespace {

// Each test uses its own instantiation so that the bookkeeping starts empty.
template <int N>
class Probe : public IRefCounted {
public:
    Probe() {
        // Widens the window in which an unlocked creation would run twice.
        for (int i = 0; i < 200; ++i)
            std::this_thread::yield();
        ++s_constructed;
    }
    ~Probe() override {
        ++s_destroyed;
        // Reports the death to the singleton; the third test shows that forget on an object that
        // is not the current instance leaves peek and isDestroyed unchanged.
        HeapSingleton<Probe>::forget(this);
    }

    // The counters live for the whole process, so each test resets those of its own instantiation
    // before starting.
    static void resetCounts() {
        s_constructed = 0;
        s_destroyed = 0;
    }

    static inline std::atomic<int> s_constructed{0};
    static inline std::atomic<int> s_destroyed{0};
};

TEST(SingletonTest, CreatedOnceAndAgainAfterTheExitHandler) {
    using P = Probe<1>;
    using S = HeapSingleton<P>;
    P::resetCounts();
    EXPECT_EQ(S::peek(), nullptr);
    P* first = S::get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(S::get(), first);
    EXPECT_EQ(S::peek(), first);
    EXPECT_EQ(P::s_constructed, 1);
    EXPECT_FALSE(S::isDestroyed());

    // With only the singleton's reference left, exitHandler destroys the object, peek turns null
    // and isDestroyed true.
    S::exitHandler();
    EXPECT_EQ(P::s_destroyed, 1);
    EXPECT_EQ(S::peek(), nullptr);
    EXPECT_TRUE(S::isDestroyed());

    // A get after the exit handler builds a new object and clears the destroyed flag.
    P* second = S::get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(P::s_constructed, 2);
    EXPECT_FALSE(S::isDestroyed());

    S::exitHandler();
    S::exitHandler();  // nothing left to release
    EXPECT_EQ(P::s_destroyed, 2);
}

int g_customDeletes = 0;
// The replacement deleter still has to drop the object itself; the test checks both that it ran
// once and that the Probe died.
void customDelete(Probe<2>* object) {
    ++g_customDeletes;
    object->drop();
}

TEST(SingletonTest, CustomDeleteFunctionIsUsedOnceAndClearedByCreation) {
    using P = Probe<2>;
    using S = HeapSingleton<P>;
    P::resetCounts();
    g_customDeletes = 0;
    S::get();
    // Set after get, so it applies to the instance that now exists.
    S::setDeleteFunction(&customDelete);
    S::exitHandler();
    EXPECT_EQ(g_customDeletes, 1);
    EXPECT_EQ(P::s_destroyed, 1);

    S::get();
    S::exitHandler();
    EXPECT_EQ(g_customDeletes, 1) << "a new instance starts without the custom function";
    EXPECT_EQ(P::s_destroyed, 2);
}

TEST(SingletonTest, OldInstanceDroppedLateLeavesTheNewOneRegistered) {
    using P = Probe<3>;
    using S = HeapSingleton<P>;
    P::resetCounts();
    P* old = S::get();
    old->grab();  // someone still holds it at exit
    // exitHandler gives up only the singleton's reference, so the object survives at count 1 while
    // peek already reports null.
    S::exitHandler();
    EXPECT_EQ(P::s_destroyed, 0);
    EXPECT_EQ(S::peek(), nullptr);

    P* fresh = S::get();
    // The old object's destructor calls forget(old); the fresh instance must stay registered.
    old->drop();
    EXPECT_EQ(P::s_destroyed, 1);
    EXPECT_EQ(S::peek(), fresh);
    EXPECT_FALSE(S::isDestroyed());

    // An object made directly is not the singleton either.
    (new P())->drop();
    EXPECT_EQ(S::peek(), fresh);
    EXPECT_FALSE(S::isDestroyed());
    S::exitHandler();
}

TEST(SingletonTest, ConcurrentFirstUseCreatesOneObject) {
    using P = Probe<4>;
    using S = HeapSingleton<P>;
    P::resetCounts();
    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<P*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Every thread spins on go so they all call get at about the same moment; one construction
        // and one pointer seen by all show that creation is serialised.
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            seen[t] = S::get();
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(P::s_constructed, 1);
    for (P* p : seen)
        EXPECT_EQ(p, seen[0]);
    S::exitHandler();
}

TEST(SingletonTest, SingletonLockIsOneReentrantMutex) {
    CMutex& lock = getSingletonLock();
    EXPECT_EQ(&getSingletonLock(), &lock);
    // get takes the same lock that is already held here, which only works if the lock is
    // reentrant.
    MutexGuard outer(lock);
    // Creating a singleton while holding the lock must not deadlock.
    EXPECT_NE(HeapSingleton<Probe<5>>::get(), nullptr);
    HeapSingleton<Probe<5>>::exitHandler();
}

}  // namespace
}  // namespace vyk
