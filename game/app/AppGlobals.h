#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace velmora {

// The application's globals live in the base library, so that the screens below the
// application (game/application) can read them.

class GApplication;

// The one application (set by its constructor, cleared by its destructor).
extern GApplication* g_application;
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

// A 1024 x 768 window needs a desktop taller than this; on a lower one the game runs full
// screen. One threshold for the start, the display settings and the options screen.
inline constexpr int32_t kWindowedDesktopHeightLimit = 788;
// Unknown (0) desktop heights count as tall enough.
bool canRunWindowed(int32_t desktopHeight);

}  // namespace velmora
