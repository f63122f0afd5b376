#include "engine/core/Shutdown.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/core/Singleton.h"

namespace vyk {

namespace {

// Never destroyed: exit handlers may still take it (std::mutex is not constant-initialised by every
// standard library).
std::mutex& shutdownLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
std::atomic<bool> g_shuttingDown{false};
bool g_exitHandlerRegistered = false;

// Made on first use, after whatever registered exit handlers before it; freed after the exit
// handler below has run.
std::vector<IShutdownHandler*>& handlers() {
    static std::vector<IShutdownHandler*> list;
    return list;
}

void runAtExit() {
    runShutdownHandlers();
}

}  // namespace

void addShutdownHandler(IShutdownHandler* handler) {
    if (handler == nullptr) return;
    const std::lock_guard<std::mutex> lock(shutdownLock());
    std::vector<IShutdownHandler*>& list = handlers();
    if (std::find(list.begin(), list.end(), handler) != list.end()) return;
    list.push_back(handler);
    if (!g_exitHandlerRegistered) {
        g_exitHandlerRegistered = true;
        // Exit handlers run in reverse order: the singleton lock and the logger must be made
        // before the runner is registered, or a thread still logging at exit would find them
        // freed before its handler joined it.
        getSingletonLock();
        getLogger();
        std::atexit(&runAtExit);
    }
}

void removeShutdownHandler(IShutdownHandler* handler) {
    const std::lock_guard<std::mutex> lock(shutdownLock());
    std::vector<IShutdownHandler*>& list = handlers();
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

void runShutdownHandlers() {
    g_shuttingDown.store(true, std::memory_order_release);
    for (;;) {
        IShutdownHandler* handler = nullptr;
        {
            const std::lock_guard<std::mutex> lock(shutdownLock());
            std::vector<IShutdownHandler*>& list = handlers();
            if (list.empty()) return;
            handler = list.back();
            list.pop_back();
        }
        // Called without the lock: the handler may remove itself or others.
        handler->onEngineShutdown();
    }
}

bool isShuttingDown() {
    return g_shuttingDown.load(std::memory_order_acquire);
}

}  // namespace vyk
