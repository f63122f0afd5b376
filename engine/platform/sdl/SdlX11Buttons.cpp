#include "engine/platform/sdl/SdlX11Buttons.h"

// SDL_syswm.h brings in Xlib, whose macros (None, Bool, Status) would clash with the engine's
// names: this file keeps them to itself.
#include <SDL.h>
#include <SDL_syswm.h>

#include <iterator>

namespace vyk {

bool releaseSdlButtonsOnX11(SDL_Window* window, uint32_t sdlButtons) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    struct Held {
        uint32_t sdl;
        unsigned int x11;
        unsigned int mask;
    };
    static constexpr Held kButtons[] = {{SDL_BUTTON_LMASK, Button1, Button1Mask},
                                        {SDL_BUTTON_MMASK, Button2, Button2Mask},
                                        {SDL_BUTTON_RMASK, Button3, Button3Mask}};
    unsigned int state = 0;
    for (const Held& held : kButtons)
        if ((sdlButtons & held.sdl) != 0) state |= held.mask;
    if (state == 0) return false;

    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int pointerState = 0;
    // Where the pointer is now; the release carries it as X would.
    XQueryPointer(display, xwindow, &root, &child, &rootX, &rootY, &x, &y, &pointerState);
    // Each event goes to the head of the queue, so the last one put back is read first: the
    // releases are put back from the right button to the left one, each with the buttons held
    // before it as its state, and read from the left one on.
    for (int i = static_cast<int>(std::size(kButtons)) - 1; i >= 0; --i) {
        const Held& held = kButtons[i];
        if ((state & held.mask) == 0) continue;
        // Not yet released: this button and those read after it (higher mask bits).
        const unsigned int before = state & ~(held.mask - 1);
        XEvent release{};
        release.xbutton.type = ButtonRelease;
        release.xbutton.display = display;
        release.xbutton.window = xwindow;
        release.xbutton.root = root;
        release.xbutton.time = CurrentTime;
        release.xbutton.x = x;
        release.xbutton.y = y;
        release.xbutton.x_root = rootX;
        release.xbutton.y_root = rootY;
        release.xbutton.state = before;
        release.xbutton.button = held.x11;
        release.xbutton.same_screen = True;
        XPutBackEvent(display, &release);
    }
    return true;
#else
    (void)window;
    (void)sdlButtons;
    return false;
#endif
}

}  // namespace vyk
