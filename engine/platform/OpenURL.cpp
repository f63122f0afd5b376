#include "engine/platform/OpenURL.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/core/Shutdown.h"
#include "engine/core/Utf.h"

extern char** environ;

namespace vyk {

namespace {

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Why the units of the URL cannot go to xdg-open; null when they can.
const char* badUnits(const stringw& url) {
    for (uint32_t i = 0; i < url.size(); ++i) {
        const char16_t c = url[i];
        if (isControl(c)) return "it holds a control character";
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= url.size() || url[i + 1] < 0xDC00 || url[i + 1] > 0xDFFF)
                return "it holds an unpaired surrogate";
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return "it holds an unpaired surrogate";
        }
    }
    return nullptr;
}

// Length of the "http://" or "https://" prefix (scheme in any case), 0 for anything else.
uint32_t schemePrefixLength(const stringw& url) {
    static const char* const kPrefixes[] = {"http://", "https://"};
    for (const char* prefix : kPrefixes) {
        uint32_t i = 0;
        for (; prefix[i] != '\0'; ++i) {
            if (i >= url.size()) break;
            char16_t c = url[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != static_cast<char16_t>(prefix[i])) break;
        }
        if (prefix[i] == '\0') return i;
    }
    return 0;
}

// why, when given, follows the URL in brackets.
void logRefused(const stringw& url, const char* why = nullptr) {
    // The text may come from outside: it must not be able to break the log's lines.
    stringw shown = stringw::fromChars("Unable to open URL: ");
    for (uint32_t i = 0; i < url.size() && i < kMaxURLLength; ++i) {
        shown.appendChar(isControl(url[i]) ? u'?' : url[i]);
    }
    if (why != nullptr) {
        shown.appendWide(u" (");
        shown.append(stringw::fromChars(why));
        shown.appendWide(u")");
    }
    getLogger()->write(shown, kLogWarning);
}

// What keeps xdg-open from starting, for the log: a desktop without it must say so, or the
// player only learns that the link did not open.
std::string spawnFailure(int error) {
    if (error == ENOENT) return "the program xdg-open was not found in PATH";
    return std::string("the program xdg-open could not be started: ") + std::strerror(error);
}

// How an ended xdg-open did, for the log; empty when it opened the link.
std::string openerFailure(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "xdg-open ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
    return std::string();
}

// The watchers of the started xdg-open programs. Each waits on its own detached thread, so that
// the game never waits for a browser and no ended program is left a zombie. Once the engine
// shuts down they only reap: the logger may be closing, and nobody would read the line.
class OpenerWatch final : public IShutdownHandler {
public:
    // Never destroyed: a watcher may still wake while the process's exit handlers run.
    static OpenerWatch& get() {
        static OpenerWatch* const watch = new OpenerWatch;
        return *watch;
    }

    void watch(pid_t pid, const stringw& url) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_quiet = false;
            ++m_running;
        }
        addShutdownHandler(this);
        try {
            std::thread([this, pid, url] { waitFor(pid, url); }).detach();
        } catch (const std::system_error&) {
            {
                const std::lock_guard<std::mutex> lock(m_lock);
                --m_running;
            }
            getLogger()->logNarrow("xdg-open was started, but no thread could await its end",
                                   kLogWarning);
        }
    }

    uint32_t running() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_running;
    }

    void onEngineShutdown() override {
        // Waits for a watcher that is writing its line.
        const std::lock_guard<std::mutex> lock(m_lock);
        m_quiet = true;
    }

private:
    void waitFor(pid_t pid, const stringw& url) {
        int status = 0;
        pid_t ended = -1;
        while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        const std::lock_guard<std::mutex> lock(m_lock);
        if (ended == pid && !m_quiet) {
            const std::string failure = openerFailure(status);
            if (!failure.empty()) logRefused(url, failure.c_str());
        }
        --m_running;
    }

    std::mutex m_lock;
    bool m_quiet = false;
    uint32_t m_running = 0;
};

// Why the URL is not handed to xdg-open; empty when it is.
std::string refusalOf(const stringw& url) {
    if (url.size() > kMaxURLLength)
        return "it is longer than " + std::to_string(kMaxURLLength) + " characters";
    if (const char* bad = badUnits(url)) return bad;
    const uint32_t prefix = schemePrefixLength(url);
    if (prefix == 0) return "it is no http or https link";
    // A host must follow.
    if (prefix >= url.size()) return "it names no host";
    const char16_t first = url[prefix];
    if (first == u'/' || first == u'?' || first == u'#') return "it names no host";
    return std::string();
}

// The argument vector for a link that is not refused.
array<string> commandFor(const stringw& url) {
    array<string> argv;
    argv.push_back(string::fromChars("xdg-open"));
    argv.push_back(toUtf8(url));
    return argv;
}

}  // namespace

array<string> buildOpenURLCommand(const stringw& url) {
    if (!refusalOf(url).empty()) return array<string>();
    return commandFor(url);
}

bool openURL(const stringw& url) {
    const std::string refusal = refusalOf(url);
    if (!refusal.empty()) {
        logRefused(url, refusal.c_str());
        return false;
    }
    const array<string> command = commandFor(url);
    std::vector<char*> argv;
    for (const string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The browser gets no terminal input and the signal set of a fresh program.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, "xdg-open", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        logRefused(url, spawnFailure(result).c_str());
        return false;
    }
    // xdg-open may run as long as the browser does: its end is awaited off the game's thread.
    OpenerWatch::get().watch(pid, url);
    return true;
}

uint32_t countWatchedURLOpeners() {
    return OpenerWatch::get().running();
}

}  // namespace vyk
