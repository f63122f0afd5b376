#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

#include "engine/core/String.h"

namespace vyk {

// Stand-ins for the system calls the atomic writer makes, so tests can fail any step. An empty
// function means the real call. Each behaves like its POSIX namesake (-1 with errno set on
// failure); write may also write fewer bytes than asked. A close stand-in must close the
// descriptor even when it reports failure.
struct AtomicFileHooks {
    std::function<ssize_t(int fd, const void* data, size_t count)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* oldPath, const char* newPath)> rename;
};

// Replaces the file at path with size bytes without ever leaving a partial file there: the
// bytes go to a new temporary file in the same folder, which is synced to disk, closed and then
// renamed over path. A file being replaced keeps its permissions; a new one gets the usual ones
// (0666 less the umask). Any failure, including a short write or a failed sync or close, removes
// the temporary file, leaves path as it was, logs one error line naming path and returns false.
// After a successful write, temporary files of this kind ("<name>.tmp-<pid>-<n>") that earlier
// interrupted saves left in the folder are removed when the process that made them is gone.
bool writeFileAtomically(const stringw& path, const void* data, size_t size,
                         const AtomicFileHooks& hooks = {});

}  // namespace vyk
