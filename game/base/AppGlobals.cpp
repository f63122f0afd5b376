/*
 * Holds the process-wide settings and the windowed-mode desktop height test.
 */
#include "game/base/AppGlobals.h"

namespace velmora {

vyk::stringw g_exePath;
vyk::stringw g_baseDirectory;
bool g_cheatsEnabled = false;

bool canRunWindowed(int32_t desktopHeight) {
    // Example: 768 gives false, 800 true.
    return desktopHeight <= 0 || desktopHeight > kWindowedDesktopHeightLimit;
}

}  // namespace velmora
