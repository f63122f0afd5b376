#include "engine/core/Singleton.h"

namespace vyk {

namespace {

// Plain pointer with constant initialisation, so it stays readable after the owner below has
// been destroyed at exit.
CMutex* g_singletonLock = nullptr;

struct SingletonLockOwner {
    SingletonLockOwner() { g_singletonLock = new CMutex(); }
    ~SingletonLockOwner() {
        CMutex* lock = g_singletonLock;
        g_singletonLock = nullptr;
        if (lock) lock->drop();
    }
};

}  // namespace

CMutex& getSingletonLock() {
    static SingletonLockOwner owner;
    // A singleton re-created by code that runs after the owner's exit handler (a message logged
    // from a later static destructor) gets a fresh lock that lives until the process ends.
    if (!g_singletonLock) g_singletonLock = new CMutex();
    return *g_singletonLock;
}

}  // namespace vyk
