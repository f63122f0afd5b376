#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace velmora {

// The game's process-wide settings live in the base library, so that every game library can
// read them. What the screens need of the application itself is IScreenServices.

// The executable's path and the folder the game was started in (with a trailing "/").
extern vyk::stringw g_exePath;
extern vyk::stringw g_baseDirectory;
// Switched on by the typed code; only builds with cheats can switch it.
extern bool g_cheatsEnabled;

// Whether the build has the typed code and the debug keys.
#ifdef VELMORA_CHEATS
inline constexpr bool kCheatsBuilt = true;
#else
inline constexpr bool kCheatsBuilt = false;
#endif

// The design area the screens are laid out in, fitted into the back buffer.
inline constexpr int32_t kDesignWidth = 1024;
inline constexpr int32_t kDesignHeight = 768;

// A 1024 x 768 window needs a desktop taller than this; on a lower one the game runs full
// screen. One threshold for the start, the display settings and the options screen.
inline constexpr int32_t kWindowedDesktopHeightLimit = 788;
// Unknown (0) desktop heights count as tall enough.
bool canRunWindowed(int32_t desktopHeight);

}  // namespace velmora
