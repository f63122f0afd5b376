#pragma once

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class IPlatformBackend;

// Keeps a second copy of the program from running: the first copy holds an exclusive lock on a
// file named after the guard's name in the runtime folder, and listens on a UNIX socket beside
// it. A second copy finds the lock taken, asks the first through the socket to bring its window
// to the front, and reports isAnotherInstance so that it can end. A guard that cannot work (no
// folder, no lock file) logs why and lets the program start.
class SingleInstanceGuard {
public:
    // In the runtime folder (getRuntimeFolder), e.g. "Velmora Game Instance" gives
    // "Velmora-Game-Instance.lock" and "Velmora-Game-Instance.sock".
    explicit SingleInstanceGuard(const char* name);
    // In the given folder, made (0700) when missing.
    SingleInstanceGuard(const char* name, const string& folder);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True only when another copy holds the lock.
    bool isAnotherInstance() const { return m_another; }

    // The window to raise when a later copy asks. The guard polls for requests through the
    // backend's poll hook, so they are seen even while the main loop waits for messages with
    // the window minimised. Null stops that; call it before the backend's window goes for good.
    void setWindow(IPlatformBackend* window);

    // Takes the waiting raise requests; when there was one and a window is set, restores the
    // window if minimised and raises it. True when there was a request. Called by the poll hook.
    bool pollRaiseRequest();

    const string& getLockPath() const { return m_lockPath; }
    const string& getSocketPath() const { return m_socketPath; }

private:
    void acquire(const char* name, const string& folder);
    void startListening();
    void askFirstInstanceToRaise() const;

    int m_lockFd = -1;
    int m_listenFd = -1;
    bool m_another = false;
    string m_lockPath;
    string m_socketPath;
    RefPtr<IPlatformBackend> m_window;
};

}  // namespace vyk
