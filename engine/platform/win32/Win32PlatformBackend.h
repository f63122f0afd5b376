#pragma once

#include <windows.h>

#include <deque>

#include "engine/platform/PlatformBackend.h"

namespace vyk {

// The platform backend on a real Win32 window: the window, its messages in the device's terms,
// the display and the pointer. It carries no OpenGL context (the Windows build draws through
// Direct3D), so createGLContext answers null.
class CWin32PlatformBackend : public IPlatformBackend {
public:
    CWin32PlatformBackend();
    ~CWin32PlatformBackend() override;

    const char* getName() const override { return "Win32"; }
    bool createWindow(const PlatformWindowDesc& desc) override;
    void destroyWindow() override;
    bool hasWindow() const override { return m_window != nullptr; }
    void setWindowTitle(const stringw& title) override;
    bool setWindowIcon(const uint32_t* argb, int32_t width, int32_t height) override;
    void showWindow() override;
    void hideWindow() override;
    void raiseWindow() override;
    void restoreWindow() override;
    void minimizeWindow() override;
    bool isWindowMinimized() const override;
    bool setFullscreen(bool fullscreen) override;
    bool isFullscreen() const override { return m_fullscreen; }
    void setResizable(bool resizable) override;
    bool setWindowSize(int32_t width, int32_t height) override;
    void centerWindow() override;
    bool getWindowSize(int32_t* width, int32_t* height) const override;
    bool getDrawableSize(int32_t* width, int32_t* height) const override;
    bool getWindowPosition(int32_t* x, int32_t* y) const override;
    bool pollMessage(PlatformMessage* out) override;
    bool waitMessage(PlatformMessage* out, int32_t timeoutMs) override;
    void postQuitMessage(int32_t exitCode) override;
    void setPollHook(std::function<void()> hook) override { m_pollHook = std::move(hook); }
    RefPtr<IGLContext> createGLContext(const GLContextAttributes& attributes) override;
    bool presentImage(const PlatformImageView& image, const PlatformRect* source) override;
    array<PlatformDisplayMode> getDisplayModes() override;
    bool getDesktopMode(PlatformDisplayMode* out) override;
    bool setGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    bool getGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) override;
    void setCursorVisible(bool visible) override;
    bool isCursorVisible() const override { return m_cursorVisible; }
    bool getCursorPosition(int32_t* x, int32_t* y) override;
    bool warpCursor(int32_t x, int32_t y) override;
    bool setColorCursor(const uint32_t* argb, int32_t width, int32_t height, int32_t hotX,
                        int32_t hotY) override;
    void setSystemCursor() override;
    void setMouseCapture(bool capture) override;
    bool hasMouseCapture() const override;
    bool showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                        const stringw& text) override;

    // The native window for the Direct3D drivers (DeviceCreationParameters::windowHandle).
    HWND getWindow() const { return m_window; }

    // Turns one window message into the device's record; false for messages it does not
    // carry. Public so tests can feed messages without a message loop.
    bool translate(UINT message, WPARAM wParam, LPARAM lParam, PlatformMessage* out) const;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void pumpSystemQueue();
    DWORD windowStyle() const;

    HWND m_window = nullptr;
    std::deque<PlatformMessage> m_queue;
    std::function<void()> m_pollHook;
    HCURSOR m_colorCursor = nullptr;
    bool m_fullscreen = false;
    bool m_resizable = false;
    bool m_cursorVisible = true;
    RECT m_windowedRect{};
};

}  // namespace vyk
