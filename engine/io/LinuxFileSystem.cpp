#include "engine/io/LinuxFileSystem.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/Utf.h"
#include "engine/io/FileArchive.h"

namespace vyk {

namespace {

// Creates each missing level of path with the given mode; levels that exist are left alone.
// Returns whether the whole path is a folder afterwards.
bool makeFolders(const string& path, mode_t mode) {
    if (path.empty()) return false;
    std::string partial;
    const char* text = path.c_str();
    for (uint32_t i = 0; i <= path.size(); ++i) {
        const char c = text[i];
        if ((c == '/' || c == 0) && !partial.empty() && partial != "/") {
            if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        if (c != 0) partial += c;
    }
    struct stat info {};
    return stat(text, &info) == 0 && S_ISDIR(info.st_mode);
}

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty without a home.
string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return string(xdg);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return string();
    return string::plusChars(string(home), "/.local/share");
}

void appendLevel(string& path, const stringw& name) {
    if (name.empty()) return;
    path.appendChars("/");
    path.append(toUtf8(name));
}

}  // namespace

void CLinuxFileSystem::setPublisherName(const stringw& name) {
    m_publisherName = name;
}

void CLinuxFileSystem::setTitleName(const stringw& name) {
    m_titleName = name;
}

void CLinuxFileSystem::setNameSource(NameSource source) {
    m_nameSource = std::move(source);
}

stringw CLinuxFileSystem::getPublisherName() const {
    return m_nameSource ? m_nameSource("PublisherName") : m_publisherName;
}

stringw CLinuxFileSystem::getTitleName() const {
    return m_nameSource ? m_nameSource("TitleName") : m_titleName;
}

bool CLinuxFileSystem::existFile(const stringw& path, bool checkArchives) {
    if (checkArchives) {
        for (uint32_t i = 0; i < getArchiveCount(); ++i) {
            if (getArchive(i)->findFile(path) != -1) return true;
        }
    }
    if (path.empty()) return false;
    struct stat info {};
    return stat(toUtf8(path).c_str(), &info) == 0;
}

stringw CLinuxFileSystem::getUserDataFolder() {
    if (!m_userDataFolder.empty()) return m_userDataFolder;
    string path = dataHome();
    if (path.empty()) return stringw();
    appendLevel(path, getPublisherName());
    appendLevel(path, getTitleName());
    // Profiles and logs are private to the user.
    makeFolders(path, 0700);
    return fromUtf8(path);
}

stringw CLinuxFileSystem::getCommonDataFolder() {
    if (!m_commonDataFolder.empty()) return m_commonDataFolder;
    const stringw user = getUserDataFolder();
    if (user.empty()) return stringw();
    stringw path = stringw::plusChars(user, "/common");
    // Shared data is readable by others but never writable by them. Only this level is made
    // here: a missing user folder was set explicitly and is not ours to create.
    mkdir(toUtf8(path).c_str(), 0755);
    return path;
}

stringw CLinuxFileSystem::getCacheFolder() {
    if (!m_cacheFolder.empty()) return m_cacheFolder;
    mkdir("cache", 0700);
    return stringw(u"cache");
}

}  // namespace vyk
