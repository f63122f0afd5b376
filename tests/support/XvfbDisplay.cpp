#include "tests/support/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace vyk::test {

namespace {

constexpr int kStartTimeoutMs = 20000;

std::mutex g_mutex;
pid_t g_pid = -1;
std::string g_display;
bool g_exitHandlerRegistered = false;

void stopServer() {
    if (g_pid <= 0) return;
    kill(g_pid, SIGTERM);
    while (waitpid(g_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_pid = -1;
    g_display.clear();
}

void stopAtExit() {
    std::lock_guard<std::mutex> lock(g_mutex);
    stopServer();
}

bool serverAlive() {
    if (g_pid <= 0) return false;
    pid_t r = waitpid(g_pid, nullptr, WNOHANG);
    if (r == 0) return true;
    g_pid = -1;
    g_display.clear();
    return false;
}

// The full path of a program on PATH, looked up before fork so the child only calls exec.
std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        begin = end + 1;
    }
    return {};
}

// Reads the display number Xvfb writes to the fd once it accepts connections.
// Returns -1 when the server exits, closes the fd or takes too long.
int readDisplayNumber(int fd) {
    std::string text;
    int waitedMs = 0;
    while (waitedMs < kStartTimeoutMs) {
        pollfd pfd{fd, POLLIN, 0};
        int r = poll(&pfd, 1, 100);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) {
            waitedMs += 100;
            continue;
        }
        char buf[32];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        text.append(buf, static_cast<size_t>(n));
        size_t nl = text.find('\n');
        if (nl != std::string::npos) {
            text.resize(nl);
            if (text.empty() || text.size() > 6) return -1;
            for (char c : text) {
                if (c < '0' || c > '9') return -1;
            }
            return std::atoi(text.c_str());
        }
    }
    return -1;
}

bool startServer() {
    std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) {
        std::fprintf(stderr, "ensureDisplay: Xvfb not found on PATH (run scripts/setup)\n");
        return false;
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "ensureDisplay: pipe failed: %s\n", std::strerror(errno));
        return false;
    }
    // The child gets the write end as fd 3, without close-on-exec.
    constexpr int kChildFd = 3;
    std::string fdText = std::to_string(kChildFd);
    // -noreset: the server would otherwise reset, refusing connections for a moment, each time
    // its last client disconnects.
    const char* argv[] = {xvfb.c_str(),   "-displayfd", fdText.c_str(), "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp",          "-noreset", nullptr};
    pid_t parent = getpid();

    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "ensureDisplay: fork failed: %s\n", std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        // The server dies with us even when the test process crashes before its exit handler.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        // dup2 clears close-on-exec; when the fd is already in place, clear it by hand.
        if (fds[1] == kChildFd) {
            if (fcntl(kChildFd, F_SETFD, 0) < 0) _exit(127);
        } else if (dup2(fds[1], kChildFd) < 0) {
            _exit(127);
        }
        int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }

    close(fds[1]);
    int number = readDisplayNumber(fds[0]);
    close(fds[0]);
    g_pid = pid;
    if (number < 0) {
        std::fprintf(stderr, "ensureDisplay: %s did not report a display\n", xvfb.c_str());
        stopServer();
        return false;
    }
    g_display = ":" + std::to_string(number);
    return true;
}

}  // namespace

bool ensureDisplay() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!serverAlive() && !startServer()) return false;
    if (!g_exitHandlerRegistered) {
        std::atexit(stopAtExit);
        g_exitHandlerRegistered = true;
    }
    // Set on every call: a test may have changed them.
    setenv("DISPLAY", g_display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Keep SDL off the desktop's session bus (no screensaver inhibit, no input-method daemon);
    // an address that cannot exist also spares libdbus its leaky X11 autolaunch attempt.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus", 1);
    return true;
}

}  // namespace vyk::test
