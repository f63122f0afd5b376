/*
 * Enforces one running copy per name on POSIX. acquire builds the lock and socket paths from the
 * name and folder, creates the folder as private, and takes a non-blocking exclusive flock on the
 * lock file. The copy that wins binds a listening UNIX socket. A copy that loses connects to that
 * socket once and marks itself as another instance. The winner sees those connections only when
 * pollRaiseRequest runs, which setWindow arranges through the backend's poll hook; the destructor
 * removes the hook first, then the socket, and drops the lock last.
 */
#include "engine/platform/SingleInstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/platform/PlatformBackend.h"
#include "engine/platform/UserFolders.h"

namespace vyk {

namespace {

// Letters, digits, '.', '_' and '-' stay; anything else becomes '-'.
string fileStem(const char* name) {
    string stem;
    for (const char* p = name; p && *p; ++p) {
        const char c = *p;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        stem.appendChar(keep ? c : '-');
    }
    // An empty stem, or one starting with '.', gets "instance" in front, so "" gives "instance"
    // and ".cfg" gives "instance.cfg", never a nameless or hidden file.
    if (stem.empty() || stem[0] == '.') stem = string::plus(string::fromChars("instance"), stem);
    return stem;
}

// The error number is passed in because the caller reads errno right after the failing call,
// before the string building here could change it.
void logGuardError(const char* what, const string& path, int error) {
    string line = string::fromChars("Single-instance guard: ");
    line.appendChars(what);
    line.appendChars(" ");
    line.append(path);
    line.appendChars(": ");
    line.appendChars(std::strerror(error));
    getLogger()->logNarrow(line, kLogWarning);
}

bool fillAddress(const string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path and its terminating NUL must both fit in sun_path, so a path as long as the array
    // or longer is refused rather than cut; the memset leaves the unused tail zero.
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const char* name) {
    acquire(name, getRuntimeFolder());
}

SingleInstanceGuard::SingleInstanceGuard(const char* name, const string& folder) {
    acquire(name, folder);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    setWindow(nullptr);
    if (m_listenFd >= 0) {
        // Still holding the lock, so no later copy has bound its own socket there yet.
        unlink(m_socketPath.c_str());
        close(m_listenFd);
    }
    if (m_lockFd >= 0) close(m_lockFd);
}

void SingleInstanceGuard::acquire(const char* name, const string& folder) {
    if (folder.empty()) {
        getLogger()->logNarrow("Single-instance guard: no folder for the lock file", kLogWarning);
        return;
    }
    const string stem = fileStem(name);
    string base = folder;
    // Indexing the last character is sound because an empty folder returned above; "/run/user/5"
    // and "/run/user/5/" both give "/run/user/5/" before the stem.
    if (base[base.size() - 1] != '/') base.appendChar('/');
    base.append(stem);
    m_lockPath = string::plusChars(base, ".lock");
    m_socketPath = string::plusChars(base, ".sock");

    if (!createFolders(folder, FolderAccess::Private)) {
        logGuardError("cannot make the folder", folder, errno);
        return;
    }
    // O_NOFOLLOW refuses to open through a symbolic link at the lock path; the descriptor stays
    // open for the guard's whole life because closing it releases the flock.
    m_lockFd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        logGuardError("cannot open the lock file", m_lockPath, errno);
        return;
    }
    int result;
    // Only EINTR is retried; LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK
    // instead of waiting for the other copy to end.
    while ((result = flock(m_lockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const int error = errno;
        close(m_lockFd);
        m_lockFd = -1;
        if (error == EWOULDBLOCK) {
            // The second copy leaves quietly: nothing is logged before it ends.
            m_another = true;
            askFirstInstanceToRaise();
        } else {
            logGuardError("cannot lock", m_lockPath, error);
        }
        return;
    }
    // Reached only while holding the lock, which startListening needs before it removes an old
    // socket file.
    startListening();
}

void SingleInstanceGuard::startListening() {
    sockaddr_un address;
    if (!fillAddress(m_socketPath, &address)) {
        getLogger()->logNarrow(
            string::plus(string::fromChars("Single-instance guard: socket path too long: "),
                         m_socketPath),
            kLogWarning);
        return;
    }
    // Non-blocking, so accept4 in pollRaiseRequest returns at once when no copy is waiting.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        logGuardError("cannot make the socket", m_socketPath, errno);
        return;
    }
    // A socket left by a copy that crashed; only the lock holder may remove it.
    unlink(m_socketPath.c_str());
    // chmod after bind narrows the socket file to its owner. Any failure closes the socket and
    // leaves m_listenFd at -1, so the guard keeps the lock but never hears raise requests.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(m_socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        logGuardError("cannot listen on", m_socketPath, errno);
        close(fd);
        return;
    }
    m_listenFd = fd;
}

void SingleInstanceGuard::askFirstInstanceToRaise() const {
    sockaddr_un address;
    if (!fillAddress(m_socketPath, &address)) return;
    // A failed socket or connect, as when the first copy could not listen, is ignored; this copy
    // still reports isAnotherInstance.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // The connection is the request; the byte only makes it visible to tools.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in this process.
        const char request = 'R';
        (void)send(fd, &request, 1, MSG_NOSIGNAL);
    }
    close(fd);
}

void SingleInstanceGuard::setWindow(IPlatformBackend* window) {
    // The old window's hook is cleared first, because it calls back into this guard.
    if (m_window) m_window->setPollHook({});
    m_window = RefPtr<IPlatformBackend>::share(window);
    // The hook captures this, so it must be cleared with setWindow(nullptr) before the guard goes,
    // as the destructor does.
    if (m_window && m_listenFd >= 0) m_window->setPollHook([this] { pollRaiseRequest(); });
}

bool SingleInstanceGuard::pollRaiseRequest() {
    if (m_listenFd < 0) return false;
    bool requested = false;
    // Accepts until the queue is empty (EAGAIN on the non-blocking socket), so three waiting
    // copies still give a single restore and raise.
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A connection whose peer credentials cannot be read, or whose user differs from the
        // effective user, is accepted and closed but not counted.
        ucred peer{};
        socklen_t length = sizeof peer;
        // Only a copy run by the same user may bring the window up.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid()) {
            requested = true;
        }
        close(fd);
    }
    if (requested && m_window) {
        if (m_window->isWindowMinimized()) m_window->restoreWindow();
        m_window->raiseWindow();
    }
    return requested;
}

}  // namespace vyk
