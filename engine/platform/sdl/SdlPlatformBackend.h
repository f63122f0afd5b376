#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "engine/platform/PlatformBackend.h"
#include "engine/platform/sdl/SdlEventTranslator.h"

struct SDL_Window;
struct SDL_Cursor;

namespace vyk {

// The window system through SDL2's video subsystem (X11 or Wayland).
class SdlPlatformBackend final : public IPlatformBackend {
public:
    // Starts SDL's video subsystem; when that fails (no display), the reason is logged once and
    // every operation that needs it fails.
    SdlPlatformBackend();
    ~SdlPlatformBackend() override;
    SdlPlatformBackend(const SdlPlatformBackend&) = delete;
    SdlPlatformBackend& operator=(const SdlPlatformBackend&) = delete;

    const char* getName() const override { return "SDL"; }

    bool createWindow(const PlatformWindowDesc& desc) override;
    void destroyWindow() override;
    bool hasWindow() const override;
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
    bool isCursorVisible() const override;
    bool getCursorPosition(int32_t* x, int32_t* y) override;
    bool warpCursor(int32_t x, int32_t y) override;
    bool setColorCursor(const uint32_t* argb, int32_t width, int32_t height, int32_t hotX,
                        int32_t hotY) override;
    void setSystemCursor() override;
    void setMouseCapture(bool capture) override;
    bool hasMouseCapture() const override;

    bool showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                        const stringw& text) override;

    // For the OpenGL context and the tests: the window (null when there is none), its SDL id
    // and a count that changes whenever the window is made again.
    SDL_Window* getSdlWindow() const { return m_window; }
    uint32_t getSdlWindowId() const;
    uint32_t getWindowGeneration() const { return m_generation; }

private:
    void releaseWindow();
    void freeColorCursor();
    void runPollHook();
    // Translates one event taken from SDL's queue into m_pending.
    void translate(const SDL_Event& event);
    SdlWindowSnapshot snapshot(bool withDisplay) const;
    int displayIndex() const;

    bool m_videoReady = false;
    SDL_Window* m_window = nullptr;
    PlatformWindowDesc m_desc;  // what the window was made with (title and mode kept current)
    uint32_t m_generation = 0;
    int m_windowedWidth = 0;  // the size to go back to when full screen ends
    int m_windowedHeight = 0;
    SDL_Cursor* m_colorCursor = nullptr;
    std::deque<PlatformMessage> m_pending;
    SdlEventTranslator m_translator;
    std::function<void()> m_pollHook;
    bool m_inPollHook = false;
};

}  // namespace vyk
