#pragma once

namespace vyk {

// Work that must be over before the process's exit handlers and static destructors run, while
// the logger and the registries are still whole: a driver's streaming thread is stopped and
// joined here. The audio driver registers itself when it starts its thread:
//
//     COpenALDriver::COpenALDriver(...) { ... m_thread->start(); addShutdownHandler(this); }
//     void COpenALDriver::onEngineShutdown() { stopStreaming(); m_thread->join(); }
//     COpenALDriver::~COpenALDriver() { removeShutdownHandler(this); onEngineShutdown(); ... }
//
// The handlers run from shutdownEngine (engine/device/Device.h), which the game and the tools
// call on their way out, and at the latest from an exit handler registered with the first
// handler, which runs before every exit handler registered earlier (the logger's among them).
class IShutdownHandler {
public:
    // Stops and joins; called once per registration, on the thread that shuts down.
    virtual void onEngineShutdown() = 0;

protected:
    ~IShutdownHandler() = default;
};

// Null and handlers already registered are ignored. Any thread.
void addShutdownHandler(IShutdownHandler* handler);
// A handler that goes before the shutdown removes itself. Any thread.
void removeShutdownHandler(IShutdownHandler* handler);
// Runs and forgets every registered handler, the last registered first. A handler may add or
// remove handlers; those added meanwhile run too.
void runShutdownHandlers();
// True from the first runShutdownHandlers on: code that would start a thread then should not.
bool isShuttingDown();

}  // namespace vyk
