/*
 * Implements IPlatformBackend in memory for tests. Each call updates m_state, counts what it did,
 * and queues the PlatformMessage the window logic expects; pollMessage and waitMessage hand those
 * out first in, first out. Tests steer it through pushMessage, setDisplayModes, movePointer and
 * fields such as m_windowCreationFails, m_glAvailable and m_gammaSupported. m_generation ties each
 * OpenGL context to one window: creating or destroying the window, or remaking it for new context
 * attributes, bumps it, and a FakeGLContext refuses work once its recorded generation no longer
 * matches.
 */
#include "engine/platform/fake/FakePlatformBackend.h"

#include <algorithm>
#include <cstring>

namespace vyk {

namespace {

PlatformDisplayMode mode(int32_t width, int32_t height, int32_t bits, int32_t refreshRate) {
    PlatformDisplayMode result;
    result.width = width;
    result.height = height;
    result.bits = bits;
    result.refreshRate = refreshRate;
    return result;
}

// Each context shares its FakeGLContextState with the backend's m_glContexts list, so tests can
// read its counts even after the context is released; it also holds a shared reference to the
// backend.
class FakeGLContext final : public IGLContext {
public:
    FakeGLContext(FakePlatformBackend* backend, std::shared_ptr<FakeGLContextState> state,
                  const GLContextAttributes& attributes)
        : m_backend(RefPtr<FakePlatformBackend>::share(backend)),
          m_state(std::move(state)),
          m_attributes(attributes),
          m_generation(backend->getWindowGeneration()) {}

    bool makeCurrent() override {
        if (!alive()) return false;
        ++m_state->makeCurrentCount;
        return true;
    }
    bool setSwapInterval(int32_t interval) override {
        if (!alive()) return false;
        m_state->swapInterval = interval;
        return true;
    }
    bool swapBuffers() override {
        if (!alive()) return false;
        ++m_state->swapCount;
        return true;
    }
    // Always null, with or without a live window.
    void* getProcAddress(const char*) override { return nullptr; }
    // Unlike the other calls this still works after the window is gone, checking only the
    // backend's extension list.
    bool isExtensionSupported(const char* name) override {
        return name && m_backend->hasGLExtension(name);
    }
    bool getDrawableSize(int32_t* width, int32_t* height) override {
        return alive() && m_backend->getDrawableSize(width, height);
    }
    const GLContextAttributes& getAttributes() const override { return m_attributes; }

private:
    // A context is alive only while a window exists and no window has been created, destroyed or
    // remade since the context was made.
    bool alive() const {
        return m_backend->hasWindow() && m_backend->getWindowGeneration() == m_generation;
    }

    RefPtr<FakePlatformBackend> m_backend;
    std::shared_ptr<FakeGLContextState> m_state;
    GLContextAttributes m_attributes;
    uint32_t m_generation;
};

}  // namespace

FakePlatformBackend::FakePlatformBackend() {
    m_modes.push_back(mode(640, 480, 32, 60));
    m_modes.push_back(mode(800, 600, 32, 60));
    m_modes.push_back(mode(1024, 768, 32, 60));
    m_modes.push_back(mode(1280, 1024, 32, 60));
    m_desktop = mode(1280, 1024, 32, 60);
    // i * 257 spreads an 8-bit index over the 16-bit range (index 255 gives 65535), so the
    // starting ramp is the identity.
    for (int32_t i = 0; i < kGammaRampSize; ++i) {
        const uint16_t value = static_cast<uint16_t>(i * 257);
        m_state.gammaRed[i] = value;
        m_state.gammaGreen[i] = value;
        m_state.gammaBlue[i] = value;
    }
}

FakePlatformBackend::~FakePlatformBackend() = default;

void FakePlatformBackend::pushMessage(const PlatformMessage& message) {
    queue(message);
}

void FakePlatformBackend::setDisplayModes(const array<PlatformDisplayMode>& modes,
                                          const PlatformDisplayMode& desktop) {
    m_modes = modes;
    m_desktop = desktop;
}

void FakePlatformBackend::movePointer(int32_t x, int32_t y) {
    m_state.cursorX = x;
    m_state.cursorY = y;
}

const FakeGLContextState* FakePlatformBackend::getLastGLContextState() const {
    return m_glContexts.empty() ? nullptr : m_glContexts.back().get();
}

bool FakePlatformBackend::createWindow(const PlatformWindowDesc& desc) {
    // A second createWindow while one exists fails rather than replacing it.
    if (m_state.windowExists || m_windowCreationFails) return false;
    m_state.windowExists = true;
    ++m_state.windowsCreated;
    m_state.createdDesc = desc;
    m_state.titles.push_back(desc.title);
    // Sizes below 1 are raised to 1 and kept as the windowed size that setFullscreen(false)
    // returns to.
    m_windowedWidth = std::max(desc.width, 1);
    m_windowedHeight = std::max(desc.height, 1);
    m_state.fullscreen = desc.fullscreen;
    m_state.width = desc.fullscreen ? m_desktop.width : m_windowedWidth;
    m_state.height = desc.fullscreen ? m_desktop.height : m_windowedHeight;
    m_state.resizable = desc.resizable;
    m_state.visible = true;
    m_state.minimized = false;
    // centerWindow needs windowExists and the size set above; its count is reset so that
    // centerCount shows only later, explicit centering. An 800x600 window on a 1280x1024 desktop
    // lands at 240, 212.
    centerWindow();
    m_state.centerCount = 0;
    ++m_generation;
    return true;
}

void FakePlatformBackend::destroyWindow() {
    if (!m_state.windowExists) return;
    m_state.windowExists = false;
    ++m_state.windowsDestroyed;
    m_state.visible = false;
    // The colour cursor and the mouse capture belong to the window, so they go with it.
    m_state.colorCursor = false;
    m_state.mouseCaptured = false;
    ++m_generation;
    queue(makeMessage(PlatformMessageType::Destroyed));
}

void FakePlatformBackend::setWindowTitle(const stringw& title) {
    m_state.titles.push_back(title);
}

// Only the icon's size is recorded; the pixels are not kept.
bool FakePlatformBackend::setWindowIcon(const uint32_t* argb, int32_t width, int32_t height) {
    if (!m_state.windowExists || !argb || width < 1 || height < 1) return false;
    m_state.iconWidth = width;
    m_state.iconHeight = height;
    return true;
}

void FakePlatformBackend::showWindow() {
    if (!m_state.windowExists || m_state.visible) return;
    m_state.visible = true;
    // Showing a hidden window reports Restored, the same message as leaving the minimised state.
    queue(makeMessage(PlatformMessageType::Restored));
}

void FakePlatformBackend::hideWindow() {
    if (!m_state.windowExists || !m_state.visible) return;
    m_state.visible = false;
    queue(makeMessage(PlatformMessageType::Hidden));
}

void FakePlatformBackend::raiseWindow() {
    if (m_state.windowExists) ++m_state.raiseCount;
}

void FakePlatformBackend::restoreWindow() {
    if (!m_state.windowExists) return;
    // restoreCount counts every call while a window exists, but Restored is queued only when the
    // window was minimised.
    ++m_state.restoreCount;
    if (!m_state.minimized) return;
    m_state.minimized = false;
    queue(makeMessage(PlatformMessageType::Restored));
}

void FakePlatformBackend::minimizeWindow() {
    if (!m_state.windowExists || m_state.minimized) return;
    m_state.minimized = true;
    queue(makeMessage(PlatformMessageType::Minimized));
}

bool FakePlatformBackend::isWindowMinimized() const {
    return m_state.windowExists && m_state.minimized;
}

bool FakePlatformBackend::setFullscreen(bool fullscreen) {
    if (!m_state.windowExists) return false;
    // Asking for the mode the window is already in succeeds without a message.
    if (fullscreen == m_state.fullscreen) return true;
    m_state.fullscreen = fullscreen;
    // With m_fullscreenKeepsSize set, going full screen changes only the flag: no new size, no
    // position and no Resized. Leaving full screen still resizes.
    if (fullscreen && m_fullscreenKeepsSize) return true;
    // An 800x600 window on a 1280x1024 desktop goes to 1280x1024 at 0, 0 and queues Resized(1280,
    // 1024); leaving queues Resized(800, 600) and keeps the position 0, 0.
    m_state.width = fullscreen ? m_desktop.width : m_windowedWidth;
    m_state.height = fullscreen ? m_desktop.height : m_windowedHeight;
    if (fullscreen) {
        m_state.x = 0;
        m_state.y = 0;
    }
    queue(makeSizeMessage(PlatformMessageType::Resized, m_state.width, m_state.height));
    return true;
}

bool FakePlatformBackend::isFullscreen() const {
    return m_state.windowExists && m_state.fullscreen;
}

void FakePlatformBackend::setResizable(bool resizable) {
    m_state.resizable = resizable;
}

bool FakePlatformBackend::setWindowSize(int32_t width, int32_t height) {
    if (!m_state.windowExists || width < 1 || height < 1) return false;
    // The windowed size is stored even when no Resized is queued, so setting 1024x768 in full
    // screen and then leaving full screen gives 1024x768.
    m_windowedWidth = width;
    m_windowedHeight = height;
    // In full screen the size waits until the window goes back to a window.
    if (m_state.fullscreen || (width == m_state.width && height == m_state.height)) return true;
    m_state.width = width;
    m_state.height = height;
    queue(makeSizeMessage(PlatformMessageType::Resized, width, height));
    return true;
}

void FakePlatformBackend::centerWindow() {
    if (!m_state.windowExists) return;
    ++m_state.centerCount;
    // A window larger than the desktop gets a negative position.
    m_state.x = (m_desktop.width - m_state.width) / 2;
    m_state.y = (m_desktop.height - m_state.height) / 2;
}

bool FakePlatformBackend::getWindowSize(int32_t* width, int32_t* height) const {
    if (!m_state.windowExists) return false;
    if (width) *width = m_state.width;
    if (height) *height = m_state.height;
    return true;
}

bool FakePlatformBackend::getDrawableSize(int32_t* width, int32_t* height) const {
    return getWindowSize(width, height);
}

bool FakePlatformBackend::getWindowPosition(int32_t* x, int32_t* y) const {
    if (!m_state.windowExists) return false;
    if (x) *x = m_state.x;
    if (y) *y = m_state.y;
    return true;
}

void FakePlatformBackend::runPollHook() {
    // m_inPollHook stops a hook that polls this backend itself from running the hook again inside
    // it.
    if (!m_pollHook || m_inPollHook) return;
    m_inPollHook = true;
    m_pollHook();
    m_inPollHook = false;
}

bool FakePlatformBackend::takeMessage(PlatformMessage* out) {
    if (!out || m_pending.empty()) return false;
    *out = m_pending.front();
    // Messages leave in the order they were queued.
    m_pending.pop_front();
    return true;
}

bool FakePlatformBackend::pollMessage(PlatformMessage* out) {
    runPollHook();
    return takeMessage(out);
}

bool FakePlatformBackend::waitMessage(PlatformMessage* out, int32_t timeoutMs) {
    // The timeout is recorded and nothing ever blocks: with no message queued after the hook, the
    // call returns false at once.
    m_state.waitTimeouts.push_back(timeoutMs);
    runPollHook();
    return takeMessage(out);
}

void FakePlatformBackend::postQuitMessage(int32_t exitCode) {
    queue(makeQuitMessage(exitCode));
}

void FakePlatformBackend::setPollHook(std::function<void()> hook) {
    m_pollHook = std::move(hook);
}

RefPtr<IGLContext> FakePlatformBackend::createGLContext(const GLContextAttributes& attributes) {
    if (!m_state.windowExists || !m_state.createdDesc.openGL || !m_glAvailable) return {};
    // Different attributes mean the window is remade: windowsRemade counts it, and the generation
    // bump makes every earlier context fail alive().
    if (!(attributes == m_state.createdDesc.gl)) {
        m_state.createdDesc.gl = attributes;
        ++m_state.windowsRemade;
        ++m_generation;
    }
    ++m_state.glContextsCreated;
    m_state.lastGLAttributes = attributes;
    auto contextState = std::make_shared<FakeGLContextState>();
    m_glContexts.push_back(contextState);
    return RefPtr<IGLContext>::adopt(new FakeGLContext(this, contextState, attributes));
}

bool FakePlatformBackend::hasGLExtension(const char* name) const {
    return std::any_of(m_glExtensions.begin(), m_glExtensions.end(),
                       [name](const string& extension) { return extension.equalsChars(name); });
}

bool FakePlatformBackend::presentImage(const PlatformImageView& image, const PlatformRect* source) {
    if (!m_state.windowExists || !image.pixels || image.width <= 0 || image.height <= 0) {
        return false;
    }
    if (image.bitsPerPixel != 16 && image.bitsPerPixel != 24 && image.bitsPerPixel != 32) {
        return false;
    }
    // The row pitch is checked in 64 bits so that a huge width cannot overflow; a 100-pixel,
    // 24-bit image needs a pitch of at least 300 bytes.
    if (image.pitch < int64_t{image.width} * (image.bitsPerPixel / 8)) return false;
    PlatformRect rect;
    rect.width = image.width;
    rect.height = image.height;
    if (source) {
        // The source rectangle is clipped to the image: x -10 with width 50 on a 100-wide image
        // gives x 0 with width 40. A rectangle with nothing left after clipping fails.
        const int64_t x0 = std::max<int64_t>(source->x, 0);
        const int64_t y0 = std::max<int64_t>(source->y, 0);
        const int64_t x1 = std::min<int64_t>(int64_t{source->x} + source->width, image.width);
        const int64_t y1 = std::min<int64_t>(int64_t{source->y} + source->height, image.height);
        if (x1 <= x0 || y1 <= y0) return false;
        rect.x = static_cast<int32_t>(x0);
        rect.y = static_cast<int32_t>(y0);
        rect.width = static_cast<int32_t>(x1 - x0);
        rect.height = static_cast<int32_t>(y1 - y0);
    }
    ++m_state.presentCount;
    m_state.lastPresentSource = rect;
    return true;
}

array<PlatformDisplayMode> FakePlatformBackend::getDisplayModes() {
    return m_modes;
}

bool FakePlatformBackend::getDesktopMode(PlatformDisplayMode* out) {
    if (!out) return false;
    *out = m_desktop;
    return true;
}

bool FakePlatformBackend::setGammaRamp(const uint16_t* red, const uint16_t* green,
                                       const uint16_t* blue) {
    if (!m_state.windowExists || !m_gammaSupported || !red || !green || !blue) return false;
    const size_t bytes = sizeof(uint16_t) * kGammaRampSize;
    std::memcpy(m_state.gammaRed, red, bytes);
    std::memcpy(m_state.gammaGreen, green, bytes);
    std::memcpy(m_state.gammaBlue, blue, bytes);
    m_state.gammaSet = true;
    return true;
}

bool FakePlatformBackend::getGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) {
    if (!m_state.windowExists || !m_gammaSupported || !red || !green || !blue) return false;
    const size_t bytes = sizeof(uint16_t) * kGammaRampSize;
    std::memcpy(red, m_state.gammaRed, bytes);
    std::memcpy(green, m_state.gammaGreen, bytes);
    std::memcpy(blue, m_state.gammaBlue, bytes);
    return true;
}

void FakePlatformBackend::setCursorVisible(bool visible) {
    m_state.cursorVisible = visible;
}

bool FakePlatformBackend::getCursorPosition(int32_t* x, int32_t* y) {
    if (!m_state.windowExists) return false;
    if (x) *x = m_state.cursorX;
    if (y) *y = m_state.cursorY;
    return true;
}

bool FakePlatformBackend::warpCursor(int32_t x, int32_t y) {
    if (!m_state.windowExists) return false;
    ++m_state.warpCount;
    movePointer(x, y);
    return true;
}

bool FakePlatformBackend::setColorCursor(const uint32_t* argb, int32_t width, int32_t height,
                                         int32_t hotX, int32_t hotY) {
    // Unlike most calls this needs no window; both sides of the image must lie between 1 and
    // kMaxCursorSize.
    if (!argb || width < 1 || height < 1 || width > kMaxCursorSize || height > kMaxCursorSize) {
        return false;
    }
    m_state.colorCursor = true;
    m_state.cursorPixels.assign(argb, argb + static_cast<size_t>(width) * height);
    m_state.cursorWidth = width;
    m_state.cursorHeight = height;
    // The hot spot is clamped into the image, so hotX 40 on a 32-wide cursor becomes 31.
    m_state.cursorHotX = std::clamp(hotX, 0, width - 1);
    m_state.cursorHotY = std::clamp(hotY, 0, height - 1);
    return true;
}

void FakePlatformBackend::setSystemCursor() {
    m_state.colorCursor = false;
    m_state.cursorPixels.clear();
    // Counts every switch back, even when no colour cursor was set.
    ++m_state.systemCursorCount;
}

void FakePlatformBackend::setMouseCapture(bool capture) {
    if (m_state.windowExists) m_state.mouseCaptured = capture;
}

bool FakePlatformBackend::hasMouseCapture() const {
    return m_state.windowExists && m_state.mouseCaptured;
}

bool FakePlatformBackend::showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                                         const stringw& text) {
    // Every box is recorded and reported as accepted; none is shown.
    m_state.messageBoxes.push_back({kind, title, text});
    return true;
}

}  // namespace vyk
