/*
 * Finds the per-user folders from the XDG environment variables, falling back to the home folder
 * from HOME or the password database, and creates chains of folders with a chosen mode.
 * getRuntimeFolder checks the runtime folder's owner and permissions before using it. Every
 * returned path passes through withoutTrailingSlashes.
 */
#include "engine/platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace vyk {

namespace {

bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

string withoutTrailingSlashes(std::string path) {
    // The loop stops at one character, so "/" stays "/", while "/run/user/5//" becomes
    // "/run/user/5".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return string::fromChars(path.c_str());
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the limit is indeterminate; 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        isAbsolute(result->pw_dir)) {
        return result->pw_dir;
    }
    return {};
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

string getUserDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome)) return withoutTrailingSlashes(dataHome);
    const std::string home = homeFolder();
    if (home.empty()) return {};
    std::string path = home;
    if (path.back() != '/') path += '/';
    path += ".local/share";
    return withoutTrailingSlashes(path);
}

string getRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsolute(runtime)) {
        // Mode bits 077 cover group and other access, so a 0700 folder passes while a 0750 one
        // falls back to the data folder.
        struct stat info {};
        // A folder others can enter or that is not ours would let them take the lock and the
        // socket kept there.
        if (stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
            (info.st_mode & 077) == 0) {
            return withoutTrailingSlashes(runtime);
        }
    }
    return getUserDataFolder();
}

bool createFolders(const string& path, FolderAccess access) {
    const std::string full = path.c_str();
    if (full.empty()) return false;
    const mode_t mode = access == FolderAccess::Shared ? 0755 : 0700;
    // Each prefix ending before a slash, then the whole path.
    size_t position = 0;
    // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one before the leading slash is
    // skipped.
    for (;;) {
        const size_t slash = full.find('/', position);
        const std::string prefix = slash == std::string::npos ? full : full.substr(0, slash);
        if (!prefix.empty() && !isDirectory(prefix)) {
            // EEXIST is accepted only when the path is now a folder. A folder made by another
            // process in between counts as success, while a file of that name fails.
            if (mkdir(prefix.c_str(), mode) != 0 && !(errno == EEXIST && isDirectory(prefix))) {
                return false;
            }
        }
        if (slash == std::string::npos) return true;
        position = slash + 1;
    }
}

}  // namespace vyk
