#include "engine/platform/OpenURL.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"

extern char** environ;

namespace vyk {

namespace {

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool hasBadUnits(const stringw& url) {
    for (uint32_t i = 0; i < url.size(); ++i) {
        const char16_t c = url[i];
        if (isControl(c)) return true;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= url.size() || url[i + 1] < 0xDC00 || url[i + 1] > 0xDFFF) return true;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return true;
        }
    }
    return false;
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

}  // namespace

array<string> buildOpenURLCommand(const stringw& url) {
    array<string> argv;
    if (url.size() > kMaxURLLength || hasBadUnits(url)) return argv;
    const uint32_t prefix = schemePrefixLength(url);
    if (prefix == 0) return argv;
    // A host must follow.
    if (prefix >= url.size()) return argv;
    const char16_t first = url[prefix];
    if (first == u'/' || first == u'?' || first == u'#') return argv;
    argv.push_back(string::fromChars("xdg-open"));
    argv.push_back(toUtf8(url));
    return argv;
}

bool openURL(const stringw& url) {
    const array<string> command = buildOpenURLCommand(url);
    if (command.empty()) {
        logRefused(url);
        return false;
    }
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
    // xdg-open may run as long as the browser does; reap it without holding up the game.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace vyk
