/*
 * Implements the platform backend on SDL's video subsystem: one window at a time, its OpenGL
 * contexts, software image presentation, display modes, gamma, the cursor and message boxes.
 * Messages flow from SDL's queue through translate. translate peeks at the following event so a
 * key's text can be merged, takes a snapshot of the window, and passes both to the
 * SdlEventTranslator, which appends to m_pending. pollMessage and waitMessage hand out m_pending
 * first and pull from SDL only when it is empty. m_generation goes up whenever the window is
 * destroyed or remade; each SdlGLContext compares it with the value it was made under to tell
 * whether its window still exists. Most window operations check m_window first and do nothing, or
 * return false, without one.
 */
#include "engine/platform/sdl/SdlPlatformBackend.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/platform/sdl/SdlX11Buttons.h"

namespace vyk {

namespace {

// How long one wait on SDL's queue lasts before the poll hook runs again.
constexpr int32_t kWaitSliceMs = 250;

// Appends SDL's last error text to the message. It must run right after the failing SDL call,
// before another call can replace that error.
void logSdlFailure(const char* what, int32_t level = kLogError) {
    string line = string::fromChars(what);
    line.appendChars(": ");
    line.appendChars(SDL_GetError());
    getLogger()->logNarrow(line, level);
}

// Formats of two bytes or more report their storage size in bits. So 15-bit colour stored in 2
// bytes reports 16, and 24-bit colour stored in 4 bytes reports 32. Smaller formats keep SDL's own
// bit count.
int32_t bitsOf(Uint32 format) {
    const int32_t bytes = SDL_BYTESPERPIXEL(format);
    if (bytes >= 2) return bytes * 8;
    return SDL_BITSPERPIXEL(format);
}

PlatformDisplayMode modeOf(const SDL_DisplayMode& mode) {
    PlatformDisplayMode result;
    result.width = mode.w;
    result.height = mode.h;
    result.bits = bitsOf(mode.format);
    result.refreshRate = mode.refresh_rate;
    return result;
}

void applyGLAttributes(const GLContextAttributes& gl) {
    // The reset keeps attributes from an earlier window or context from carrying over. This is
    // called before the window is opened and again before each context is made. Multisampling is
    // on only for a positive sample count, and a negative count is sent as 0. The profile is
    // always compatibility.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, gl.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, gl.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, gl.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, gl.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gl.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gl.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, gl.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, gl.multisampleSamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, std::max(gl.multisampleSamples, 0));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl.majorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl.minorVersion);
}

// The window is at least 1x1 whatever the description asks. Full screen uses the desktop mode
// rather than a change of display mode.
SDL_Window* openWindow(const PlatformWindowDesc& desc, int x, int y) {
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (desc.openGL) {
        flags |= SDL_WINDOW_OPENGL;
        applyGLAttributes(desc.gl);
    }
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const string title = toUtf8(desc.title);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, std::max(desc.width, 1),
                                          std::max(desc.height, 1), flags);
    if (!window) logSdlFailure("Could not create the SDL window");
    return window;
}

// The part of the rectangle that lies inside a width x height image.
PlatformRect clipRect(const PlatformRect& rect, int32_t width, int32_t height) {
    // 64-bit arithmetic keeps rect.x + rect.width from wrapping. Example: {-10, 5, 50, 100} in a
    // 30x60 image clips to x 0..30 and y 5..60, giving {0, 5, 30, 55}. A rectangle wholly outside
    // the image gives a default-constructed one.
    const int64_t x0 = std::max<int64_t>(rect.x, 0);
    const int64_t y0 = std::max<int64_t>(rect.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{rect.x} + rect.width, width);
    const int64_t y1 = std::min<int64_t>(int64_t{rect.y} + rect.height, height);
    PlatformRect clipped;
    if (x1 <= x0 || y1 <= y0) return clipped;
    clipped.x = static_cast<int32_t>(x0);
    clipped.y = static_cast<int32_t>(y0);
    clipped.width = static_cast<int32_t>(x1 - x0);
    clipped.height = static_cast<int32_t>(y1 - y0);
    return clipped;
}

// An OpenGL context tied to the backend's window. It holds a reference to the backend, and every
// window operation fails once the window it was made for is gone or remade.
class SdlGLContext final : public IGLContext {
public:
    SdlGLContext(SdlPlatformBackend* backend, SDL_GLContext context,
                 const GLContextAttributes& attributes)
        : m_backend(RefPtr<SdlPlatformBackend>::share(backend)),
          m_context(context),
          m_attributes(attributes),
          m_generation(backend->getWindowGeneration()) {}
    // The SDL context is deleted even when its window is already gone.
    ~SdlGLContext() override { SDL_GL_DeleteContext(m_context); }

    bool makeCurrent() override {
        SDL_Window* window = currentWindow();
        return window && SDL_GL_MakeCurrent(window, m_context) == 0;
    }
    // Takes effect only while this context is current, because SDL sets the interval on the
    // current context.
    bool setSwapInterval(int32_t interval) override {
        return currentWindow() && SDL_GL_GetCurrentContext() == m_context &&
               SDL_GL_SetSwapInterval(interval) == 0;
    }
    bool swapBuffers() override {
        SDL_Window* window = currentWindow();
        if (!window) return false;
        SDL_GL_SwapWindow(window);
        return true;
    }
    void* getProcAddress(const char* name) override {
        return name ? SDL_GL_GetProcAddress(name) : nullptr;
    }
    // SDL's extension query reads the current context, so this answers false unless this context
    // is current.
    bool isExtensionSupported(const char* name) override {
        return name && SDL_GL_GetCurrentContext() == m_context &&
               SDL_GL_ExtensionSupported(name) == SDL_TRUE;
    }
    bool getDrawableSize(int32_t* width, int32_t* height) override {
        SDL_Window* window = currentWindow();
        if (!window) return false;
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (width) *width = w;
        if (height) *height = h;
        return true;
    }
    const GLContextAttributes& getAttributes() const override { return m_attributes; }

private:
    // The window this context was made for, or null once it is gone or was made again.
    SDL_Window* currentWindow() const {
        return m_backend->getWindowGeneration() == m_generation ? m_backend->getSdlWindow()
                                                                : nullptr;
    }

    RefPtr<SdlPlatformBackend> m_backend;
    SDL_GLContext m_context;
    GLContextAttributes m_attributes;
    uint32_t m_generation;
};

}  // namespace

// The hints are set before the video subsystem is started. If the start fails, m_videoReady stays
// false, and every method that checks it does nothing or fails.
SdlPlatformBackend::SdlPlatformBackend() {
    // A close button only asks; whether the program ends is the device's decision.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The device counts the buttons held and captures the mouse itself.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // A presented image goes to the window directly: an OpenGL renderer behind the window's
    // surface would share the window with the OpenGL driver's own context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logSdlFailure("Could not start the SDL video subsystem");
        return;
    }
    m_videoReady = true;
}

// Mouse capture is released while the window still exists, then the colour cursor is freed, then
// the window. The video subsystem is quit only if this object started it.
SdlPlatformBackend::~SdlPlatformBackend() {
    if (m_window && hasMouseCapture()) SDL_CaptureMouse(SDL_FALSE);
    freeColorCursor();
    releaseWindow();
    if (m_videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// One window at a time: this fails while a window exists.
bool SdlPlatformBackend::createWindow(const PlatformWindowDesc& desc) {
    if (m_window) return false;
    if (!m_videoReady) {
        getLogger()->logNarrow("Could not create the SDL window: no video subsystem", kLogError);
        return false;
    }
    SDL_Window* window = openWindow(desc, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (!window) return false;
    m_window = window;
    m_desc = desc;
    // The size restored after full screen uses the same minimum of 1 as openWindow.
    m_windowedWidth = std::max(desc.width, 1);
    m_windowedHeight = std::max(desc.height, 1);
    // Contexts made for an earlier window now find no window. The translator forgets the keys and
    // buttons of the old one.
    ++m_generation;
    m_translator.reset();
    return true;
}

// Used by destroyWindow and the destructor. It queues no Destroyed message and does not reset the
// translator.
void SdlPlatformBackend::releaseWindow() {
    if (!m_window) return;
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    ++m_generation;
}

void SdlPlatformBackend::destroyWindow() {
    if (!m_window) return;
    if (hasMouseCapture()) SDL_CaptureMouse(SDL_FALSE);
    freeColorCursor();
    releaseWindow();
    m_translator.reset();
    // Destroyed is queued behind the messages already pending, so the program sees it after any
    // earlier events.
    m_pending.push_back(makeMessage(PlatformMessageType::Destroyed));
}

bool SdlPlatformBackend::hasWindow() const {
    return m_window != nullptr;
}

uint32_t SdlPlatformBackend::getSdlWindowId() const {
    return m_window ? SDL_GetWindowID(m_window) : 0;
}

void SdlPlatformBackend::setWindowTitle(const stringw& title) {
    // Kept in m_desc so that a window remade by createGLContext gets the current title.
    m_desc.title = title;
    if (m_window) SDL_SetWindowTitle(m_window, toUtf8(title).c_str());
}

bool SdlPlatformBackend::setWindowIcon(const uint32_t* argb, int32_t width, int32_t height) {
    // Accepts 1..1024 pixels in each direction. The pixels are read as 32-bit ARGB, width * 4
    // bytes per row.
    if (!m_window || !argb || width < 1 || height < 1 || width > 1024 || height > 1024) {
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(argb), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    // SDL copies the pixels.
    SDL_SetWindowIcon(m_window, surface);
    SDL_FreeSurface(surface);
    return true;
}

void SdlPlatformBackend::showWindow() {
    if (m_window) SDL_ShowWindow(m_window);
}

void SdlPlatformBackend::hideWindow() {
    if (m_window) SDL_HideWindow(m_window);
}

void SdlPlatformBackend::raiseWindow() {
    if (m_window) SDL_RaiseWindow(m_window);
}

void SdlPlatformBackend::restoreWindow() {
    if (m_window) SDL_RestoreWindow(m_window);
}

void SdlPlatformBackend::minimizeWindow() {
    if (m_window) SDL_MinimizeWindow(m_window);
}

bool SdlPlatformBackend::isWindowMinimized() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

// Order: save the windowed size, place the window over its monitor, switch the flag, and when
// leaving full screen restore the saved size. Example: an 800x600 window on a 1920x1080 monitor
// saves 800x600, grows to 1920x1080, and goes back to 800x600 when full screen is turned off.
bool SdlPlatformBackend::setFullscreen(bool fullscreen) {
    if (!m_window) return false;
    const bool wasFullscreen = isFullscreen();
    if (fullscreen && !wasFullscreen) {
        SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
        // Without a window manager nobody makes the window cover its monitor: SDL would count
        // it as full screen while it keeps its old size. It is placed over the monitor first;
        // a window manager then takes it over as usual.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(displayIndex(), &bounds) == 0) {
            SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
            SDL_SetWindowSize(m_window, bounds.w, bounds.h);
        }
    }
    if (SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logSdlFailure("Could not switch the window's full-screen state");
        return false;
    }
    // Without a window manager nobody gives the window its old size back.
    if (!fullscreen && wasFullscreen && m_windowedWidth > 0) {
        SDL_SetWindowSize(m_window, m_windowedWidth, m_windowedHeight);
    }
    m_desc.fullscreen = fullscreen;
    return true;
}

bool SdlPlatformBackend::isFullscreen() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlPlatformBackend::setResizable(bool resizable) {
    m_desc.resizable = resizable;
    if (m_window) SDL_SetWindowResizable(m_window, resizable ? SDL_TRUE : SDL_FALSE);
}

// A new size also becomes the size restored when full screen ends.
bool SdlPlatformBackend::setWindowSize(int32_t width, int32_t height) {
    if (!m_window || width < 1 || height < 1) return false;
    SDL_SetWindowSize(m_window, width, height);
    m_desc.width = width;
    m_desc.height = height;
    m_windowedWidth = width;
    m_windowedHeight = height;
    return true;
}

// Centres the window on the monitor it is on now, or on the first monitor when SDL cannot tell
// which.
void SdlPlatformBackend::centerWindow() {
    if (!m_window) return;
    const int display = displayIndex();
    SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

bool SdlPlatformBackend::getWindowSize(int32_t* width, int32_t* height) const {
    if (!m_window) return false;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool SdlPlatformBackend::getDrawableSize(int32_t* width, int32_t* height) const {
    if (!m_window) return false;
    int w = 0;
    int h = 0;
    // Measured in pixels, which can exceed getWindowSize's answer on high-density displays.
    SDL_GetWindowSizeInPixels(m_window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool SdlPlatformBackend::getWindowPosition(int32_t* x, int32_t* y) const {
    if (!m_window) return false;
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(m_window, &wx, &wy);
    if (x) *x = wx;
    if (y) *y = wy;
    return true;
}

void SdlPlatformBackend::runPollHook() {
    // The hook may itself look at the window; it never runs inside itself.
    if (!m_pollHook || m_inPollHook) return;
    m_inPollHook = true;
    m_pollHook();
    m_inPollHook = false;
}

// Reads the window's ID, its minimised flag and SDL's modifier state at the moment the event is
// handled. The desktop mode is read only when asked for, because only window and display events
// use it.
SdlWindowSnapshot SdlPlatformBackend::snapshot(bool withDisplay) const {
    SdlWindowSnapshot window;
    if (m_window) {
        window.windowId = SDL_GetWindowID(m_window);
        window.minimized = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
    }
    const SDL_Keymod mod = SDL_GetModState();
    window.modifiers.shift = (mod & KMOD_SHIFT) != 0;
    window.modifiers.control = (mod & KMOD_CTRL) != 0;
    window.modifiers.alt = (mod & KMOD_ALT) != 0;
    if (withDisplay) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(displayIndex(), &mode) == 0)
            window.desktopMode = modeOf(mode);
    }
    return window;
}

// Only a key-down peeks at the next event. The translator decides whether that event is the key's
// text.
void SdlPlatformBackend::translate(const SDL_Event& event) {
    SDL_Event next;
    const SDL_Event* nextEvent = nullptr;
    // SDL queues a key press's text right behind it (both come from the same window-system
    // event), so it is already there to be merged.
    if (event.type == SDL_KEYDOWN &&
        SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        nextEvent = &next;
    }
    // A button held when the focus goes is let go: its release may never come here, and SDL,
    // still counting it as held, would drop the next press of it.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
        m_window != nullptr && event.window.windowID == SDL_GetWindowID(m_window)) {
        releaseSdlButtonsOnX11(m_window, SDL_GetMouseState(nullptr, nullptr));
    }
    const bool withDisplay = event.type == SDL_WINDOWEVENT || event.type == SDL_DISPLAYEVENT;
    // After a merge, the first queued text event is removed. That is the peeked event, which was
    // at the head of the queue.
    if (m_translator.translate(event, nextEvent, snapshot(withDisplay), m_pending)) {
        SDL_Event merged;
        SDL_PeepEvents(&merged, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    }
}

// Runs the hook once, then takes SDL events one at a time until one yields a message. Events that
// translate to nothing are consumed and the loop goes on. Returns false once both queues are
// empty.
bool SdlPlatformBackend::pollMessage(PlatformMessage* out) {
    if (!out) return false;
    runPollHook();
    for (;;) {
        if (!m_pending.empty()) {
            *out = m_pending.front();
            m_pending.pop_front();
            return true;
        }
        if (!m_videoReady) return false;
        SDL_Event event;
        if (SDL_PollEvent(&event) != 1) return false;
        translate(event);
    }
}

// A negative timeout waits without end, in slices of kWaitSliceMs, running the poll hook between
// them. Example: with timeout 600 and no events, it waits 250, 250 and then 100 ms. Once 600 ms
// have passed, it only drains what SDL already holds and returns false when that is empty.
bool SdlPlatformBackend::waitMessage(PlatformMessage* out, int32_t timeoutMs) {
    if (!out) return false;
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        runPollHook();
        if (!m_pending.empty()) {
            *out = m_pending.front();
            m_pending.pop_front();
            return true;
        }
        if (!m_videoReady) return false;
        SDL_Event event;
        int32_t slice = kWaitSliceMs;
        if (timeoutMs >= 0) {
            const Uint64 elapsed = SDL_GetTicks64() - start;
            if (elapsed >= static_cast<Uint64>(timeoutMs)) {
                // Out of time: only what is already there.
                if (SDL_PollEvent(&event) != 1) return false;
                translate(event);
                continue;
            }
            slice = std::min<int32_t>(slice, timeoutMs - static_cast<int32_t>(elapsed));
        }
        if (SDL_WaitEventTimeout(&event, slice) == 1) translate(event);
    }
}

void SdlPlatformBackend::postQuitMessage(int32_t exitCode) {
    // The quit message goes behind the pending messages, not in front of them.
    m_pending.push_back(makeQuitMessage(exitCode));
}

void SdlPlatformBackend::setPollHook(std::function<void()> hook) {
    m_pollHook = std::move(hook);
}

RefPtr<IGLContext> SdlPlatformBackend::createGLContext(const GLContextAttributes& attributes) {
    if (!m_window || !m_desc.openGL) {
        getLogger()->logNarrow("Could not create the OpenGL context: no OpenGL window", kLogError);
        return {};
    }
    // Different attributes need a new window. It is opened at the old position (centred when full
    // screen) before the old window is destroyed, so a failed open leaves the old window in place.
    // Contexts made for the old window then find no window.
    if (!(attributes == m_desc.gl)) {
        // The pixel format belongs to the window: make a new one in the old one's place.
        PlatformWindowDesc desc = m_desc;
        desc.gl = attributes;
        int x = SDL_WINDOWPOS_CENTERED;
        int y = SDL_WINDOWPOS_CENTERED;
        if (!desc.fullscreen) SDL_GetWindowPosition(m_window, &x, &y);
        SDL_Window* window = openWindow(desc, x, y);
        if (!window) return {};
        SDL_DestroyWindow(m_window);
        m_window = window;
        m_desc = desc;
        ++m_generation;
        m_translator.reset();
    }
    // Set again right before the context is made, so the context gets these attributes whether or
    // not the window was remade.
    applyGLAttributes(attributes);
    SDL_GLContext context = SDL_GL_CreateContext(m_window);
    if (!context) {
        logSdlFailure("Could not create the OpenGL context");
        return {};
    }
    // The context holds a reference to this backend.
    return RefPtr<IGLContext>::adopt(new SdlGLContext(this, context, attributes));
}

bool SdlPlatformBackend::presentImage(const PlatformImageView& image, const PlatformRect* source) {
    // Only 16, 24 and 32 bits per pixel are accepted, and the pitch must cover one row: 640 pixels
    // at 24 bits need a pitch of at least 1920. A source rectangle wholly outside the image fails.
    // The clipped part is scaled to fill the whole window surface.
    if (!m_window || !image.pixels || image.width <= 0 || image.height <= 0) return false;
    if (image.bitsPerPixel != 16 && image.bitsPerPixel != 24 && image.bitsPerPixel != 32) {
        return false;
    }
    const int64_t rowBytes = int64_t{image.width} * (image.bitsPerPixel / 8);
    if (image.pitch < rowBytes) return false;
    PlatformRect whole;
    whole.width = image.width;
    whole.height = image.height;
    const PlatformRect rect = clipRect(source ? *source : whole, image.width, image.height);
    if (rect.width == 0) return false;

    // SDL only reads the pixels of a source surface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(
        const_cast<void*>(image.pixels), image.width, image.height, image.bitsPerPixel, image.pitch,
        image.redMask, image.greenMask, image.blueMask, image.alphaMask);
    if (!surface) {
        logSdlFailure("Could not present the image");
        return false;
    }
    // No blending, so the image's pixels replace what the window shows instead of mixing with it.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    bool ok = false;
    if (SDL_Surface* target = SDL_GetWindowSurface(m_window)) {
        SDL_Rect from{rect.x, rect.y, rect.width, rect.height};
        ok = SDL_BlitScaled(surface, &from, target, nullptr) == 0 &&
             SDL_UpdateWindowSurface(m_window) == 0;
    }
    if (!ok) logSdlFailure("Could not present the image", kLogWarning);
    SDL_FreeSurface(surface);
    return ok;
}

// SDL answers a negative index on failure. The first display is used then, and when there is no
// window.
int SdlPlatformBackend::displayIndex() const {
    if (m_window) {
        const int index = SDL_GetWindowDisplayIndex(m_window);
        if (index >= 0) return index;
    }
    return 0;
}

// The list is empty without video. Modes that SDL fails to describe are skipped.
array<PlatformDisplayMode> SdlPlatformBackend::getDisplayModes() {
    array<PlatformDisplayMode> modes;
    if (!m_videoReady) return modes;
    const int display = displayIndex();
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0) modes.push_back(modeOf(mode));
    }
    return modes;
}

bool SdlPlatformBackend::getDesktopMode(PlatformDisplayMode* out) {
    if (!m_videoReady || !out) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(displayIndex(), &mode) != 0) return false;
    *out = modeOf(mode);
    return true;
}

bool SdlPlatformBackend::setGammaRamp(const uint16_t* red, const uint16_t* green,
                                      const uint16_t* blue) {
    // Fails without a window or without any one of the three arrays; otherwise SDL's answer
    // decides.
    if (!m_window || !red || !green || !blue) return false;
    return SDL_SetWindowGammaRamp(m_window, red, green, blue) == 0;
}

bool SdlPlatformBackend::getGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) {
    if (!m_window || !red || !green || !blue) return false;
    return SDL_GetWindowGammaRamp(m_window, red, green, blue) == 0;
}

void SdlPlatformBackend::setCursorVisible(bool visible) {
    if (m_videoReady) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlPlatformBackend::isCursorVisible() const {
    // SDL_QUERY reads the state without changing it.
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

bool SdlPlatformBackend::getCursorPosition(int32_t* x, int32_t* y) {
    if (!m_window) return false;
    // The global position also tells where the pointer is when it is outside the window.
    int globalX = 0;
    int globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(m_window, &windowX, &windowY);
    // Example: the pointer at 500,300 on the desktop with the window at 400,200 gives 100,100.
    // Negative values mean left of or above the window.
    if (x) *x = globalX - windowX;
    if (y) *y = globalY - windowY;
    return true;
}

bool SdlPlatformBackend::warpCursor(int32_t x, int32_t y) {
    if (!m_window) return false;
    SDL_WarpMouseInWindow(m_window, x, y);
    return true;
}

bool SdlPlatformBackend::setColorCursor(const uint32_t* argb, int32_t width, int32_t height,
                                        int32_t hotX, int32_t hotY) {
    if (!m_videoReady || !argb || width < 1 || height < 1 || width > kMaxCursorSize ||
        height > kMaxCursorSize) {
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(argb), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        logSdlFailure("Could not make the cursor image");
        return false;
    }
    // The hot spot is clamped into the image: hotX 40 on a cursor 32 wide becomes 31.
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1),
                                               std::clamp(hotY, 0, height - 1));
    SDL_FreeSurface(surface);
    if (!cursor) {
        logSdlFailure("Could not make the cursor");
        return false;
    }
    // The new cursor is made current before the old one is freed, so the cursor being freed is
    // never the current one.
    SDL_SetCursor(cursor);
    freeColorCursor();
    m_colorCursor = cursor;
    return true;
}

void SdlPlatformBackend::freeColorCursor() {
    if (!m_colorCursor) return;
    // SDL falls back to its default cursor when the current one is freed.
    SDL_FreeCursor(m_colorCursor);
    m_colorCursor = nullptr;
}

void SdlPlatformBackend::setSystemCursor() {
    if (!m_videoReady) return;
    // Switches to the default cursor first, so the colour cursor is no longer current when it is
    // freed.
    SDL_SetCursor(SDL_GetDefaultCursor());
    freeColorCursor();
}

void SdlPlatformBackend::setMouseCapture(bool capture) {
    if (!m_window) return;
    // Fails while no window of ours has the focus; hasMouseCapture tells.
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool SdlPlatformBackend::hasMouseCapture() const {
    // Reads SDL's capture flag rather than remembering setMouseCapture's argument, because capture
    // can fail or end on its own.
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MOUSE_CAPTURE) != 0;
}

bool SdlPlatformBackend::showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                                        const stringw& text) {
    // The kind picks the icon: information unless it is Warning or Error. The window is the parent
    // when there is one.
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (kind == PlatformMessageBoxKind::Warning) flags = SDL_MESSAGEBOX_WARNING;
    if (kind == PlatformMessageBoxKind::Error) flags = SDL_MESSAGEBOX_ERROR;
    if (SDL_ShowSimpleMessageBox(flags, toUtf8(title).c_str(), toUtf8(text).c_str(), m_window) !=
        0) {
        logSdlFailure("Could not show the message box", kLogWarning);
        return false;
    }
    return true;
}

}  // namespace vyk
