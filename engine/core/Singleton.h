#pragma once

#include <atomic>
#include <cstdlib>

#include "engine/core/Mutex.h"

namespace vyk {

// The lock that guards the creation and the exit of the heap singletons. Created on first use;
// freed at process exit.
CMutex& getSingletonLock();

// Bookkeeping for a lazily created, process-wide heap object of type T (an IRefCounted).
// get() creates the object on first use under the singleton lock and registers exitHandler with
// the run time; exitHandler releases it, and a later get() creates a new one.
template <typename T>
class HeapSingleton {
public:
    using DeleteFunction = void (*)(T*);

    // The instance, created when there is none.
    static T* get();
    // The instance, or null; never creates.
    static T* peek() { return s_instance.load(std::memory_order_acquire); }
    // True once the exit handler (or the instance's destruction) has ended an instance, until
    // the next creation.
    static bool isDestroyed() { return s_destroyed.load(std::memory_order_acquire); }
    // Replaces the drop in exitHandler; reset by every creation.
    static void setDeleteFunction(DeleteFunction deleteFunction);
    // Called by the destructor of T: clears the bookkeeping when object is the instance, so a
    // privately created object never touches it.
    static void forget(const T* object);
    // Registered with atexit at each creation; safe to call when there is no instance.
    static void exitHandler();

private:
    static inline std::atomic<T*> s_instance{nullptr};
    static inline std::atomic<bool> s_destroyed{false};
    static inline DeleteFunction s_deleteFunction = nullptr;
};

template <typename T>
T* HeapSingleton<T>::get() {
    T* instance = s_instance.load(std::memory_order_acquire);
    if (instance) return instance;

    MutexGuard guard(getSingletonLock());
    instance = s_instance.load(std::memory_order_acquire);
    if (!instance) {
        s_destroyed.store(false, std::memory_order_release);
        s_deleteFunction = nullptr;
        instance = new T();
        s_instance.store(instance, std::memory_order_release);
        std::atexit(&HeapSingleton::exitHandler);
    }
    return instance;
}

template <typename T>
void HeapSingleton<T>::setDeleteFunction(DeleteFunction deleteFunction) {
    MutexGuard guard(getSingletonLock());
    s_deleteFunction = deleteFunction;
}

template <typename T>
void HeapSingleton<T>::forget(const T* object) {
    T* expected = const_cast<T*>(object);
    if (s_instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
        s_destroyed.store(true, std::memory_order_release);
    }
}

template <typename T>
void HeapSingleton<T>::exitHandler() {
    if (!s_instance.load(std::memory_order_acquire)) return;

    MutexGuard guard(getSingletonLock());
    T* instance = s_instance.load(std::memory_order_acquire);
    if (!instance) return;
    if (s_deleteFunction) {
        s_deleteFunction(instance);
    } else {
        instance->drop();
    }
    s_instance.store(nullptr, std::memory_order_release);
    s_destroyed.store(true, std::memory_order_release);
}

}  // namespace vyk
