#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/PlatformMessage.h"

namespace vyk {

struct PlatformDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    // Colour depth as Windows counts it: bytes per pixel x 8 (a 24-bit desktop in 4-byte pixels
    // is 32).
    int32_t bits = 0;
    int32_t refreshRate = 0;  // Hz, 0 when unknown

    bool operator==(const PlatformDisplayMode& other) const = default;
};

struct PlatformWindowDesc {
    stringw title;
    int32_t width = 800;  // client size
    int32_t height = 600;
    // Desktop full screen: the window covers its monitor at the monitor's own mode; the display
    // mode is never switched.
    bool fullscreen = false;
    bool resizable = false;
    bool openGL = true;  // made to carry an OpenGL context with the format below
    GLContextAttributes gl;
};

// A software image to show on the window: rows of width pixels, pitch bytes apart, in 16, 24 or
// 32 bits per pixel with the given channel masks.
struct PlatformImageView {
    const void* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t bitsPerPixel = 32;
    uint32_t redMask = 0x00FF0000;
    uint32_t greenMask = 0x0000FF00;
    uint32_t blueMask = 0x000000FF;
    uint32_t alphaMask = 0xFF000000;
};

struct PlatformRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

enum class PlatformMessageBoxKind : uint8_t { Information, Warning, Error };

constexpr int32_t kGammaRampSize = 256;
constexpr int32_t kMaxCursorSize = 256;

// The window system under the device: one window, its messages, the display, the pointer and
// simple dialogs. Failures are answered with false (or null) plus, where the cause is worth
// knowing, one log line. Main thread only.
class IPlatformBackend : public IRefCounted {
public:
    // "SDL", "Fake".
    virtual const char* getName() const = 0;

    // --- The window
    // One window per backend: false when one exists already or the window system refuses.
    virtual bool createWindow(const PlatformWindowDesc& desc) = 0;
    // Queues a Destroyed message; nothing when there is no window.
    virtual void destroyWindow() = 0;
    virtual bool hasWindow() const = 0;
    virtual void setWindowTitle(const stringw& title) = 0;
    // The window's icon from width x height pixels 0xAARRGGBB; false without a window or image.
    virtual bool setWindowIcon(const uint32_t* argb, int32_t width, int32_t height) = 0;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // Brings the window to the front and asks for the input focus.
    virtual void raiseWindow() = 0;
    virtual void restoreWindow() = 0;
    virtual void minimizeWindow() = 0;
    virtual bool isWindowMinimized() const = 0;
    // Desktop full screen on or off.
    virtual bool setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() const = 0;
    virtual void setResizable(bool resizable) = 0;
    // Client size in window coordinates; the window keeps its place.
    virtual bool setWindowSize(int32_t width, int32_t height) = 0;
    virtual void centerWindow() = 0;
    virtual bool getWindowSize(int32_t* width, int32_t* height) const = 0;
    // The client area in pixels (differs from the window size on scaled displays).
    virtual bool getDrawableSize(int32_t* width, int32_t* height) const = 0;
    // The client area's top-left corner on the desktop.
    virtual bool getWindowPosition(int32_t* x, int32_t* y) const = 0;

    // --- Messages
    // Takes the next message without waiting; false when none is waiting.
    virtual bool pollMessage(PlatformMessage* out) = 0;
    // Waits up to timeoutMs (negative: until one arrives) for the next message; false when the
    // time ran out, or at once when there is no window system to wait on.
    virtual bool waitMessage(PlatformMessage* out, int32_t timeoutMs) = 0;
    // Queues a Quit message.
    virtual void postQuitMessage(int32_t exitCode) = 0;
    // Called on the main thread at every poll and at least every 250 ms while waiting, so that
    // work outside the window system (a second program instance asking to be raised) is seen
    // even while the loop sleeps in waitMessage. An empty function removes it.
    virtual void setPollHook(std::function<void()> hook) = 0;

    // --- Drawing
    // Null (and a log line) without a window made for OpenGL. When the attributes differ from
    // the window's pixel format, the window is made again with the new format first (same
    // title, size, place and mode); contexts made before then stop working.
    virtual RefPtr<IGLContext> createGLContext(const GLContextAttributes& attributes) = 0;
    // Stretches the source rectangle of the image (the whole image when null) over the whole
    // client area. False without a window or for an unusable image.
    virtual bool presentImage(const PlatformImageView& image, const PlatformRect* source) = 0;

    // --- The display the window is on (the first display without a window)
    virtual array<PlatformDisplayMode> getDisplayModes() = 0;
    virtual bool getDesktopMode(PlatformDisplayMode* out) = 0;
    // Three ramps of kGammaRampSize entries. False when the system refuses (e.g. a virtual X
    // server without gamma support) or there is no window.
    virtual bool setGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) = 0;
    virtual bool getGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) = 0;

    // --- The mouse pointer
    virtual void setCursorVisible(bool visible) = 0;
    virtual bool isCursorVisible() const = 0;
    // The pointer relative to the client area's top-left corner (negative or beyond the size
    // when outside); false without a window.
    virtual bool getCursorPosition(int32_t* x, int32_t* y) = 0;
    virtual bool warpCursor(int32_t x, int32_t y) = 0;
    // A pointer shape from width x height pixels 0xAARRGGBB, row by row; the hot spot is
    // clamped into the image. It stays in use until replaced or the window goes. False for a
    // missing image, a size outside 1..kMaxCursorSize or when the system refuses.
    virtual bool setColorCursor(const uint32_t* argb, int32_t width, int32_t height, int32_t hotX,
                                int32_t hotY) = 0;
    // Back to the system arrow.
    virtual void setSystemCursor() = 0;
    // Keeps mouse messages coming while a button is held outside the window.
    virtual void setMouseCapture(bool capture) = 0;
    virtual bool hasMouseCapture() const = 0;

    // --- Dialogs
    // A modal message with an OK button; false when it could not be shown.
    virtual bool showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                                const stringw& text) = 0;
};

// The scriptable backend for tests (FakePlatformBackend) is not among these: tests make it
// themselves from the vyk_platform_fake library.
enum class PlatformBackendKind : uint8_t {
    Sdl,  // the real window system
};

// The one place that picks a backend implementation. Never null: a backend whose window system
// is unavailable still exists, and its window creation fails.
RefPtr<IPlatformBackend> createPlatformBackend(PlatformBackendKind kind);

}  // namespace vyk
