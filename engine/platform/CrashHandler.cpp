#include "engine/platform/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/core/Logger.h"
#include "engine/platform/UserFolders.h"

namespace vyk {

namespace {

// Everything the handler reads is prepared here beforehand: inside it only system calls that
// are safe in a signal handler run, on fixed buffers.

constexpr size_t kPathCapacity = 4096;
constexpr int kMaxFrames = 64;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// "<folder>/<executable>", the report name without ".<seconds>.dmp". Two slots, so that a new
// folder is written beside the one a crash might be reading, then switched to.
struct ReportPrefix {
    char text[kPathCapacity];
    size_t length;
};
ReportPrefix g_prefixes[2];
std::atomic<int> g_currentPrefix{-1};

char g_executablePath[kPathCapacity];
char g_executableName[256];
std::atomic<bool> g_installed{false};
std::atomic<pid_t> g_handlerThread{0};  // the thread writing the report

// Room to run the handler when the crash was a stack overflow.
alignas(16) char g_alternateStack[64 * 1024];

// Appends text to a fixed buffer, cutting what does not fit.
class FixedText {
public:
    FixedText(char* data, size_t capacity) : m_data(data), m_capacity(capacity) { m_data[0] = 0; }

    void add(const char* text) {
        for (; text && *text; ++text)
            addChar(*text);
    }
    void addChar(char c) {
        if (m_length + 1 >= m_capacity) return;
        m_data[m_length++] = c;
        m_data[m_length] = 0;
    }
    void addUnsigned(uint64_t value) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            addChar(digits[--count]);
    }
    void addSigned(int64_t value) {
        if (value < 0) {
            addChar('-');
            addUnsigned(static_cast<uint64_t>(-(value + 1)) + 1);
        } else {
            addUnsigned(static_cast<uint64_t>(value));
        }
    }
    void addHex(uintptr_t value) {
        add("0x");
        static const char kDigits[] = "0123456789abcdef";
        for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
            addChar(kDigits[(value >> shift) & 0xF]);
        }
    }
    const char* text() const { return m_data; }
    size_t length() const { return m_length; }

private:
    char* m_data;
    size_t m_capacity;
    size_t m_length = 0;
};

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

// Builds "<prefix>.<seconds>.dmp" into path; false when no folder is set.
bool buildReportPath(FixedText& path, int64_t seconds) {
    const int slot = g_currentPrefix.load();
    if (slot < 0) return false;
    path.add(g_prefixes[slot].text);
    path.addChar('.');
    path.addSigned(seconds);
    path.add(".dmp");
    return true;
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
    // One report per process: a second thread crashing meanwhile waits for the exit, and a
    // crash inside the handler itself (abort unblocks SIGABRT) ends the process at once.
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    pid_t owner = 0;
    if (!g_handlerThread.compare_exchange_strong(owner, thread)) {
        if (owner == thread) _exit(128 + signal);
        for (;;)
            pause();
    }
    const int64_t seconds = static_cast<int64_t>(time(nullptr));

    char pathData[kPathCapacity + 64];
    FixedText path(pathData, sizeof pathData);
    int fd = -1;
    if (buildReportPath(path, seconds)) {
        fd = open(path.text(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        // An older file of the same name may have had other rights.
        if (fd >= 0) fchmod(fd, 0600);
    }

    if (fd >= 0) {
        char reportData[kPathCapacity + 512];
        FixedText report(reportData, sizeof reportData);
        report.add("Crash report\nSignal: ");
        report.addSigned(signal);
        report.add(" (");
        report.add(signalName(signal));
        report.add(")\n");
        if (info) {
            report.add("Code: ");
            report.addSigned(info->si_code);
            report.add("\nAddress: ");
            report.addHex(reinterpret_cast<uintptr_t>(info->si_addr));
            report.addChar('\n');
        }
        report.add("Process: ");
        report.addSigned(getpid());
        report.add("\nExecutable: ");
        report.add(g_executablePath);
        report.add("\nTime: ");
        report.addSigned(seconds);
        report.add("\nBacktrace:\n");
        writeAll(fd, report.text(), report.length());
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        backtrace_symbols_fd(frames, count, fd);
        close(fd);
    }

    char messageData[kPathCapacity + 160];
    FixedText message(messageData, sizeof messageData);
    message.add("Fatal signal ");
    message.addSigned(signal);
    message.add(" (");
    message.add(signalName(signal));
    if (fd >= 0) {
        message.add("): crash report written to ");
        message.add(path.text());
    } else {
        message.add("): no crash report could be written");
    }
    message.addChar('\n');
    writeAll(STDERR_FILENO, message.text(), message.length());
    _exit(128 + signal);
}

void readExecutable() {
    const ssize_t length =
        readlink("/proc/self/exe", g_executablePath, sizeof g_executablePath - 1);
    g_executablePath[length > 0 ? length : 0] = 0;
    const char* name = std::strrchr(g_executablePath, '/');
    name = name ? name + 1 : g_executablePath;
    if (*name == 0) name = program_invocation_short_name;
    std::strncpy(g_executableName, name, sizeof g_executableName - 1);
    g_executableName[sizeof g_executableName - 1] = 0;
}

void installAlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    sigaltstack(&stack, nullptr);
}

}  // namespace

bool setCrashReportFolder(const string& folder) {
    if (folder.empty() || !createFolders(folder, FolderAccess::Private)) return false;
    const int slot = g_currentPrefix.load() == 0 ? 1 : 0;
    ReportPrefix& prefix = g_prefixes[slot];
    FixedText text(prefix.text, sizeof prefix.text);
    text.add(folder.c_str());
    if (folder[folder.size() - 1] != '/') text.addChar('/');
    text.add(g_executableName[0] ? g_executableName : program_invocation_short_name);
    // Room is left for ".<seconds>.dmp"; a cut path would name another file.
    if (text.length() + 32 >= sizeof prefix.text) return false;
    prefix.length = text.length();
    g_currentPrefix.store(slot);
    return true;
}

string getCrashReportPath(int64_t secondsSince1970) {
    char data[kPathCapacity + 64];
    FixedText path(data, sizeof data);
    if (!buildReportPath(path, secondsSince1970)) return {};
    return string::fromChars(path.text());
}

bool isCrashHandlerInstalled() {
    return g_installed.load();
}

void installCrashHandler(bool askUser, int32_t fullMemory) {
    if (g_installed.exchange(true)) return;
    // Nothing may ask the user from inside a signal handler, and no memory is dumped.
    (void)askUser;
    (void)fullMemory;
    readExecutable();
    if (!setCrashReportFolder(getUserDataFolder())) {
        getLogger()->logNarrow("Crash handler: no folder for crash reports", kLogWarning);
    }
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* frames[4];
    backtrace(frames, 4);
    installAlternateStack();

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
}

}  // namespace vyk
