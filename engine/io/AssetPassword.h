#pragma once

#include "engine/core/String.h"

namespace vyk {

// The one definition of the asset archive password, shared by the game and the packer. Neither
// the value nor any part of it is ever logged or printed.

// Environment variable holding the password itself.
constexpr const char* kAssetPasswordEnv = "VELMORA_ASSET_PASSWORD";
// Environment variable naming a file whose first line is the password.
constexpr const char* kAssetPasswordFileEnv = "VELMORA_ASSET_PASSWORD_FILE";

// The built-in password: 60 printable ASCII characters.
const string& getDefaultAssetArchivePassword();

// The password to use: the value of VELMORA_ASSET_PASSWORD when it is set and not empty, else
// the first line (line end removed) of the file named by VELMORA_ASSET_PASSWORD_FILE when that is
// set and not empty, else the default. A password file that cannot be read or whose first line
// is empty logs one error line naming the file, sets *ok to false and gives the default, so a
// caller that must not fall back (the packer) can refuse. *ok is true otherwise.
string resolveAssetArchivePassword(bool* ok = nullptr);

}  // namespace vyk
