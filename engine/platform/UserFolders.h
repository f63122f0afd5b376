#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace vyk {

// The per-user folders, as UTF-8 paths without a trailing slash; empty when unknown.

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the home folder from the
// password database when HOME is unset or relative).
string getUserDataFolder();

// $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user closed to everyone else;
// otherwise the user data folder.
string getRuntimeFolder();

enum class FolderAccess : uint8_t {
    Private,  // 0700
    Shared,   // 0755: others may read, never write
};

// Creates path and every missing folder above it with the access given (the umask may only
// narrow it). Folders that exist are left as they are. False when a part cannot be made or is
// not a folder.
bool createFolders(const string& path, FolderAccess access);

}  // namespace vyk
