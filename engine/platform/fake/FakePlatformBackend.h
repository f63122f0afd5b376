#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/platform/PlatformBackend.h"

namespace vyk {

// What the program asked of the fake window system, for tests to read back.
struct FakePlatformState {
    // The window.
    bool windowExists = false;
    int32_t windowsCreated = 0;
    int32_t windowsDestroyed = 0;
    int32_t windowsRemade = 0;       // made again for another OpenGL pixel format
    PlatformWindowDesc createdDesc;  // as passed to the last createWindow
    std::vector<stringw> titles;     // every title set, the creation title first
    int32_t iconWidth = 0;           // 0: no icon set
    int32_t iconHeight = 0;
    int32_t width = 0;  // current client size
    int32_t height = 0;
    int32_t x = 0;  // client area on the desktop
    int32_t y = 0;
    bool fullscreen = false;
    bool resizable = false;
    bool visible = false;
    bool minimized = false;
    int32_t raiseCount = 0;
    int32_t restoreCount = 0;
    int32_t centerCount = 0;

    // Messages.
    std::vector<int32_t> waitTimeouts;  // the timeout of every waitMessage call

    // Drawing.
    int32_t glContextsCreated = 0;
    GLContextAttributes lastGLAttributes;
    int32_t presentCount = 0;
    PlatformRect lastPresentSource;  // the clipped source rectangle

    // Gamma; the ramps start as the identity.
    bool gammaSet = false;
    uint16_t gammaRed[kGammaRampSize] = {};
    uint16_t gammaGreen[kGammaRampSize] = {};
    uint16_t gammaBlue[kGammaRampSize] = {};

    // The pointer.
    bool cursorVisible = true;
    int32_t cursorX = 0;  // relative to the client area
    int32_t cursorY = 0;
    int32_t warpCount = 0;
    bool colorCursor = false;  // a colour cursor is in use (else the system arrow)
    std::vector<uint32_t> cursorPixels;
    int32_t cursorWidth = 0;
    int32_t cursorHeight = 0;
    int32_t cursorHotX = 0;
    int32_t cursorHotY = 0;
    int32_t systemCursorCount = 0;
    bool mouseCaptured = false;

    struct MessageBox {
        PlatformMessageBoxKind kind;
        stringw title;
        stringw text;
    };
    std::vector<MessageBox> messageBoxes;
};

// What a fake OpenGL context was asked to do.
struct FakeGLContextState {
    int32_t makeCurrentCount = 0;
    int32_t swapCount = 0;
    int32_t swapInterval = 0;
};

// A window system without a display for tests: they push the messages the "user" causes, run
// the code under test and read back what it asked for. Operations that change the window answer
// with the messages a real window system sends (minimise: Minimized; a new size: Resized;
// destroyWindow: Destroyed; ...), queued behind those already waiting.
class FakePlatformBackend final : public IPlatformBackend {
public:
    FakePlatformBackend();
    ~FakePlatformBackend() override;

    // --- Scripting
    void pushMessage(const PlatformMessage& message);
    size_t getPendingMessageCount() const { return m_pending.size(); }
    void clearPendingMessages() { m_pending.clear(); }
    void setWindowCreationFails(bool fails) { m_windowCreationFails = fails; }
    // Like a desktop without a window manager: a window that goes full screen keeps its size
    // and place, and no resize is reported.
    void setFullscreenKeepsSize(bool keeps) { m_fullscreenKeepsSize = keeps; }
    void setDisplayModes(const array<PlatformDisplayMode>& modes,
                         const PlatformDisplayMode& desktop);
    // Whether setGammaRamp succeeds (true by default).
    void setGammaSupported(bool supported) { m_gammaSupported = supported; }
    // Whether OpenGL contexts can be made (true by default), and the extensions they report.
    void setGLAvailable(bool available) { m_glAvailable = available; }
    void setGLExtensions(std::vector<string> extensions) { m_glExtensions = std::move(extensions); }
    // The user moves the pointer (no message is queued).
    void movePointer(int32_t x, int32_t y);

    // --- Reading back
    const FakePlatformState& state() const { return m_state; }
    // The context made last, or null.
    const FakeGLContextState* getLastGLContextState() const;

    // --- IPlatformBackend
    const char* getName() const override { return "Fake"; }
    bool createWindow(const PlatformWindowDesc& desc) override;
    void destroyWindow() override;
    bool hasWindow() const override { return m_state.windowExists; }
    void setWindowTitle(const stringw& title) override;
    bool setWindowIcon(const uint32_t* argb, int32_t width, int32_t height) override;
    void showWindow() override;
    void hideWindow() override;
    void raiseWindow() override;
    void restoreWindow() override;
    void minimizeWindow() override;
    bool isWindowMinimized() const override;
    bool setFullscreen(bool fullscreen) override;
    bool isFullscreen() const override;
    void setResizable(bool resizable) override;
    bool setWindowSize(int32_t width, int32_t height) override;
    void centerWindow() override;
    bool getWindowSize(int32_t* width, int32_t* height) const override;
    bool getDrawableSize(int32_t* width, int32_t* height) const override;
    bool getWindowPosition(int32_t* x, int32_t* y) const override;

    bool pollMessage(PlatformMessage* out) override;
    // Never blocks: answers what is queued and records the timeout.
    bool waitMessage(PlatformMessage* out, int32_t timeoutMs) override;
    void postQuitMessage(int32_t exitCode) override;
    void setPollHook(std::function<void()> hook) override;

    RefPtr<IGLContext> createGLContext(const GLContextAttributes& attributes) override;
    bool presentImage(const PlatformImageView& image, const PlatformRect* source) override;

    array<PlatformDisplayMode> getDisplayModes() override;
    bool getDesktopMode(PlatformDisplayMode* out) override;
    bool setGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    bool getGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) override;

    void setCursorVisible(bool visible) override;
    bool isCursorVisible() const override { return m_state.cursorVisible; }
    bool getCursorPosition(int32_t* x, int32_t* y) override;
    bool warpCursor(int32_t x, int32_t y) override;
    bool setColorCursor(const uint32_t* argb, int32_t width, int32_t height, int32_t hotX,
                        int32_t hotY) override;
    void setSystemCursor() override;
    void setMouseCapture(bool capture) override;
    bool hasMouseCapture() const override;

    bool showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                        const stringw& text) override;

    // Used by the fake contexts.
    uint32_t getWindowGeneration() const { return m_generation; }
    bool hasGLExtension(const char* name) const;

private:
    bool takeMessage(PlatformMessage* out);
    void runPollHook();
    void queue(const PlatformMessage& message) { m_pending.push_back(message); }

    FakePlatformState m_state;
    std::deque<PlatformMessage> m_pending;
    std::function<void()> m_pollHook;
    bool m_inPollHook = false;
    bool m_windowCreationFails = false;
    bool m_fullscreenKeepsSize = false;
    bool m_gammaSupported = true;
    bool m_glAvailable = true;
    std::vector<string> m_glExtensions;
    array<PlatformDisplayMode> m_modes;
    PlatformDisplayMode m_desktop;
    uint32_t m_generation = 0;
    int32_t m_windowedWidth = 0;  // the size to go back to when full screen ends
    int32_t m_windowedHeight = 0;
    std::vector<std::shared_ptr<FakeGLContextState>> m_glContexts;
};

}  // namespace vyk
