#pragma once

#include <cstdint>

namespace vyk {

// What the window system reported, already in the terms the device's window logic works with:
// Windows virtual-key numbers (see VirtualKeys.h), UTF-16 characters, client coordinates and
// wheel units of 120 per notch. Every backend delivers the same record, so the device's
// handling can be tested on the fake backend.
enum class PlatformMessageType : uint8_t {
    None,
    // The program gained or lost the user's attention (active). With one window this follows
    // the window's input focus: on gain it comes before WindowActivate, on loss after it.
    ApplicationActivate,
    // The window gained or lost the input focus (active); minimized tells whether it shows
    // minimised at that moment.
    WindowActivate,
    Minimized,      // iconified: nothing is seen of it until it is restored
    Hidden,         // unmapped without being minimised
    Restored,       // shown, restored or maximised again
    Resized,        // width, height: the new client size (also after a full-screen switch)
    Moved,          // x, y: the client area's new top-left corner on the desktop
    Paint,          // part of the window must be drawn again
    DisplayChange,  // bits, width, height: the desktop mode of the window's display
    // The user asked to close the window (close button, window manager). Nothing happens unless
    // the program calls destroyWindow.
    CloseRequest,
    // The system asks the program to end (termination signal, session ending): close without
    // asking.
    Terminate,
    Destroyed,  // the window is gone (queued by destroyWindow)
    Quit,       // exitCode: queued by postQuitMessage
    KeyDown,    // key fields; a typed text without a key of its own comes as virtual key 0
    KeyUp,
    MouseMove,        // x, y
    MouseButtonDown,  // x, y, button
    MouseButtonUp,    // x, y, button
    MouseWheel,       // x, y, wheelDelta
};

enum class MouseButton : uint8_t { Left, Right, Middle };

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

struct PlatformMessage {
    PlatformMessageType type = PlatformMessageType::None;

    // Activation.
    bool active = false;
    bool minimized = false;

    // Mouse position in client pixels; for Moved the window position.
    int32_t x = 0;
    int32_t y = 0;
    MouseButton button = MouseButton::Left;
    // Windows wheel units: 120 per notch, positive when turned away from the user.
    int32_t wheelDelta = 0;

    // Resized and DisplayChange.
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;

    // Keys.
    int32_t virtualKey = 0;
    char16_t character = 0;  // one UTF-16 unit, 0 when the key types nothing
    KeyModifiers modifiers;  // state at the time of the message
    bool repeat = false;     // auto-repeat of a held key
    bool extended = false;   // Windows' extended-key flag (navigation block, keypad Enter, ...)
    // Windows would report it as a system key (Alt held without Control, F10, or Alt itself):
    // such keys reach the window logic only for Alt+Enter.
    bool system = false;

    int32_t exitCode = 0;  // Quit
};

PlatformMessage makeMessage(PlatformMessageType type);
PlatformMessage makeActivateMessage(PlatformMessageType type, bool active, bool minimized);
// Resized and DisplayChange (bits only for the latter).
PlatformMessage makeSizeMessage(PlatformMessageType type, int32_t width, int32_t height,
                                int32_t bits = 0);
PlatformMessage makeMovedMessage(int32_t x, int32_t y);
PlatformMessage makeKeyMessage(PlatformMessageType type, int32_t virtualKey, char16_t character,
                               KeyModifiers modifiers);
PlatformMessage makeMouseMessage(PlatformMessageType type, int32_t x, int32_t y,
                                 MouseButton button = MouseButton::Left);
PlatformMessage makeWheelMessage(int32_t x, int32_t y, int32_t wheelDelta);
PlatformMessage makeQuitMessage(int32_t exitCode);

// "KeyDown" and the like, for logs and test output.
const char* getPlatformMessageTypeName(PlatformMessageType type);

}  // namespace vyk
