#include "engine/io/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"

namespace vyk {

namespace {

// Stale temporary files left by a crash only cost a few names; give up long before looping.
constexpr int kMaxNameAttempts = 100;

void logFailure(const stringw& path, const char* step, int error) {
    stringw message("Could not write file: ");
    message.append(path);
    message.append(stringw(" ("));
    message.append(stringw(step));
    message.append(stringw(": "));
    const char* reason = std::strerror(error);
    message.append(fromUtf8(reason, static_cast<uint32_t>(std::strlen(reason))));
    message.appendChar(u')');
    getLogger()->write(message, kLogError);
}

string folderOf(const string& path) {
    const int32_t slash = path.findLastChar('/');
    if (slash < 0) return string(".");
    if (slash == 0) return string("/");
    return path.subString(0, slash);
}

// Creates a file that did not exist before, named after target, and stores its name.
int createTemporary(const string& target, string& temporary) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        temporary = target;
        temporary.appendChars(".tmp-");
        temporary.appendUnsigned(static_cast<uint32_t>(::getpid()));
        temporary.appendChar('-');
        temporary.appendUnsigned(counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The process id in a temporary name "<file>.tmp-<pid>-<n>", or 0 when name is not one.
pid_t temporaryOwner(const char* name) {
    const char* marker = nullptr;
    for (const char* p = std::strstr(name, ".tmp-"); p != nullptr; p = std::strstr(p + 1, ".tmp-"))
        marker = p;
    if (marker == nullptr || marker == name) return 0;
    const char* p = marker + 5;
    uint64_t pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid <= 0x7FFFFFFF) {
        pid = pid * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    if (p == digits || *p != '-' || pid == 0 || pid > 0x7FFFFFFF) return 0;
    ++p;
    if (*p == 0) return 0;
    while (*p >= '0' && *p <= '9')
        ++p;
    return *p == 0 ? static_cast<pid_t>(pid) : 0;
}

bool isProcessGone(pid_t pid) {
    // EPERM means the process exists under another user: not ours to judge.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that interrupted saves left in folder: those whose writer no
// longer runs. A file of this process, or of any live one, may be a save in progress.
void removeStaleTemporaries(const string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner == 0 || owner == self || !isProcessGone(owner)) continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

class Writer {
public:
    explicit Writer(const AtomicFileHooks& hooks) : m_hooks(hooks) {}

    bool writeAll(int fd, const uint8_t* data, size_t size) const {
        while (size > 0) {
            const ssize_t written =
                m_hooks.write ? m_hooks.write(fd, data, size) : ::write(fd, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return false;
            // A write that makes no progress would loop for ever.
            if (written == 0 || static_cast<size_t>(written) > size) {
                errno = EIO;
                return false;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }
    int sync(int fd) const { return m_hooks.fsync ? m_hooks.fsync(fd) : ::fsync(fd); }
    int close(int fd) const { return m_hooks.close ? m_hooks.close(fd) : ::close(fd); }
    int rename(const char* from, const char* to) const {
        return m_hooks.rename ? m_hooks.rename(from, to) : ::rename(from, to);
    }

private:
    const AtomicFileHooks& m_hooks;
};

}  // namespace

bool writeFileAtomically(const stringw& path, const void* data, size_t size,
                         const AtomicFileHooks& hooks) {
    if (path.empty()) {
        logFailure(path, "name", ENOENT);
        return false;
    }
    if (size > 0 && data == nullptr) {
        logFailure(path, "data", EINVAL);
        return false;
    }
    const Writer writer(hooks);
    const string target = toUtf8(path);
    string temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) {
        logFailure(path, "create", errno);
        return false;
    }

    const char* step = nullptr;
    int error = 0;
    // A file being replaced keeps its permissions.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0) {
        step = "chmod";
        error = errno;
    }
    if (step == nullptr && !writer.writeAll(fd, static_cast<const uint8_t*>(data), size)) {
        step = "write";
        error = errno;
    }
    if (step == nullptr && writer.sync(fd) != 0) {
        step = "sync";
        error = errno;
    }
    // Closed whatever happened before; a failed close may mean lost data.
    if (writer.close(fd) != 0 && step == nullptr) {
        step = "close";
        error = errno;
    }
    if (step == nullptr && writer.rename(temporary.c_str(), target.c_str()) != 0) {
        step = "rename";
        error = errno;
    }
    if (step != nullptr) {
        ::unlink(temporary.c_str());
        logFailure(path, step, error);
        return false;
    }

    // Makes the rename itself durable; the new file is complete either way, so best effort.
    const string folderPath = folderOf(target);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    removeStaleTemporaries(folderPath);
    return true;
}

}  // namespace vyk
