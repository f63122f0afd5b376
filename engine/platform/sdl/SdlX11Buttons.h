#pragma once

#include <cstdint>

struct SDL_Window;

namespace vyk {

// SDL counts a mouse button as held until it sees the button's release, and drops a press of a
// button it counts as held. When the window loses the focus with a button down, the release
// usually goes to the window that took the focus, so SDL would swallow the next press. This
// hands SDL's X11 connection the releases of the buttons in sdlButtons (SDL_BUTTON masks of the
// left, middle and right buttons) at the pointer's position, ahead of whatever it has queued;
// SDL then reports them as releases. False when the window is not an X11 one or nothing was
// held.
bool releaseSdlButtonsOnX11(SDL_Window* window, uint32_t sdlButtons);

}  // namespace vyk
