/*
 * Implements the platform backend on Win32 with one window at a time. The registered window
 * procedure turns Windows messages into PlatformMessage values and appends them to m_queue;
 * pollMessage hands that queue out in order and pumps the thread's message queue only when it has
 * run dry, while waitMessage repeats pollMessage between bounded sleeps. The fullscreen and
 * resizable flags are kept in members, and windowStyle derives the window style from them, so each
 * change sets the flags before the style is rebuilt. Frames are shown by a software blit through
 * StretchDIBits, and no OpenGL contexts are made.
 */
#include "engine/platform/win32/Win32PlatformBackend.h"

#include <windowsx.h>

#include <vector>

#include "engine/core/Logger.h"

namespace vyk {

namespace {

// The constructor registers this class name and createWindow creates windows of it, so both must
// use the same name.
const wchar_t kWindowClass[] = L"VelmoraWindow";

// The pointer aims into the engine string's own buffer, so it stays valid only while that string
// lives unchanged; the static_assert stops the build where wchar_t is not 16 bits.
const wchar_t* wideText(const stringw& text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// GetKeyState sets the high bit of its result when a key is down, which makes the value negative;
// it reports the state as of the message being handled, not the live keyboard.
KeyModifiers currentModifiers() {
    KeyModifiers modifiers;
    modifiers.shift = GetKeyState(VK_SHIFT) < 0;
    modifiers.control = GetKeyState(VK_CONTROL) < 0;
    modifiers.alt = GetKeyState(VK_MENU) < 0;
    return modifiers;
}

}  // namespace

// windowProcedure is static, so it finds this backend through GWLP_USERDATA, which createWindow
// sets.
CWin32PlatformBackend::CWin32PlatformBackend() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CWin32PlatformBackend::windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    // A second backend finds the class registered already; that is fine.
    RegisterClassExW(&windowClass);
}

// The window is destroyed directly rather than through destroyWindow, so no Destroyed message is
// queued for an object that is going away.
CWin32PlatformBackend::~CWin32PlatformBackend() {
    if (m_window) DestroyWindow(m_window);
    if (m_colorCursor) DestroyCursor(m_colorCursor);
}

// Full screen is a bare popup whatever m_resizable says; otherwise a fixed frame, with a sizing
// border and maximize box added only when resizable.
DWORD CWin32PlatformBackend::windowStyle() const {
    if (m_fullscreen) return WS_POPUP;
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (m_resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    return style;
}

// The flags are stored first because windowStyle reads them both for AdjustWindowRect and for
// CreateWindowExW.
bool CWin32PlatformBackend::createWindow(const PlatformWindowDesc& desc) {
    if (m_window) destroyWindow();
    m_fullscreen = desc.fullscreen;
    m_resizable = desc.resizable;
    RECT rect{0, 0, desc.width, desc.height};
    // The description gives the client size; this grows the rectangle by the frame of the chosen
    // style, which can make left and top negative, so the outer size is taken as right minus left.
    AdjustWindowRect(&rect, windowStyle(), FALSE);
    int32_t x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    // In full screen the adjusted size is dropped and the window covers the primary screen from
    // its origin.
    if (m_fullscreen) {
        x = 0;
        y = 0;
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
    }
    // this is passed as the creation parameter, but windowProcedure reads only GWLP_USERDATA, so
    // messages sent during creation see no backend and get default handling.
    m_window = CreateWindowExW(0, kWindowClass, wideText(desc.title), windowStyle(), x, y, width,
                               height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!m_window) {
        char line[96];
        std::snprintf(line, sizeof line, "Could not create the window (error %lu).",
                      static_cast<unsigned long>(GetLastError()));
        getLogger()->logNarrow(line, kLogError);
        return false;
    }
    // From here on windowProcedure translates and queues this window's messages.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

// m_window is cleared before Destroyed is queued, so a reader of that message already sees no
// window.
void CWin32PlatformBackend::destroyWindow() {
    if (!m_window) return;
    DestroyWindow(m_window);
    m_window = nullptr;
    m_queue.push_back(makeMessage(PlatformMessageType::Destroyed));
}

void CWin32PlatformBackend::setWindowTitle(const stringw& title) {
    if (m_window) SetWindowTextW(m_window, wideText(title));
}

// Builds an icon from 32-bit pixels with an all-zero mask; the two bitmaps are freed once the icon
// is made, whether or not making it succeeded.
bool CWin32PlatformBackend::setWindowIcon(const uint32_t* argb, int32_t width, int32_t height) {
    if (!m_window || !argb || width <= 0 || height <= 0) return false;
    HBITMAP color = CreateBitmap(width, height, 1, 32, argb);
    // Monochrome bitmap rows are padded to 16 bits: a width of 20 gives (20 + 15) / 16 = 2 words,
    // so 4 bytes per row.
    std::vector<uint8_t> maskBits(static_cast<size_t>((width + 15) / 16 * 2) * height, 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    DeleteObject(mask);
    if (!icon) return false;
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return true;
}

void CWin32PlatformBackend::showWindow() {
    if (m_window) ShowWindow(m_window, SW_SHOW);
}

void CWin32PlatformBackend::hideWindow() {
    if (m_window) ShowWindow(m_window, SW_HIDE);
}

void CWin32PlatformBackend::raiseWindow() {
    if (!m_window) return;
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
}

void CWin32PlatformBackend::restoreWindow() {
    if (m_window) ShowWindow(m_window, SW_RESTORE);
}

void CWin32PlatformBackend::minimizeWindow() {
    if (m_window) ShowWindow(m_window, SW_MINIMIZE);
}

bool CWin32PlatformBackend::isWindowMinimized() const {
    return m_window && IsIconic(m_window);
}

// The outer rectangle is saved only on entering full screen, so leaving it puts back the last
// windowed position and size.
bool CWin32PlatformBackend::setFullscreen(bool fullscreen) {
    if (!m_window) return false;
    if (fullscreen == m_fullscreen) return true;
    if (fullscreen) GetWindowRect(m_window, &m_windowedRect);
    m_fullscreen = fullscreen;
    // Replacing the style would drop WS_VISIBLE, so it is added back; SWP_FRAMECHANGED below makes
    // the new frame take effect.
    SetWindowLongPtrW(m_window, GWL_STYLE, static_cast<LONG_PTR>(windowStyle() | WS_VISIBLE));
    if (fullscreen) {
        SetWindowPos(m_window, HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN), SWP_FRAMECHANGED);
    } else {
        SetWindowPos(m_window, nullptr, m_windowedRect.left, m_windowedRect.top,
                     m_windowedRect.right - m_windowedRect.left,
                     m_windowedRect.bottom - m_windowedRect.top, SWP_FRAMECHANGED | SWP_NOZORDER);
    }
    return true;
}

// The flag is kept even with no window or in full screen, where it is applied by the next
// createWindow or when setFullscreen leaves full screen.
void CWin32PlatformBackend::setResizable(bool resizable) {
    m_resizable = resizable;
    if (m_window && !m_fullscreen) {
        SetWindowLongPtrW(m_window, GWL_STYLE, static_cast<LONG_PTR>(windowStyle() | WS_VISIBLE));
        SetWindowPos(m_window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
}

// Takes a client size and converts it to the outer size of the current style; in full screen the
// popup style has no frame, so the two are equal.
bool CWin32PlatformBackend::setWindowSize(int32_t width, int32_t height) {
    if (!m_window || width <= 0 || height <= 0) return false;
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, windowStyle(), FALSE);
    return SetWindowPos(m_window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                        SWP_NOMOVE | SWP_NOZORDER) != FALSE;
}

// Centers on the primary screen; a window larger than the screen gets a negative offset, e.g.
// screen width 1920 and window width 2000 give x = -40.
void CWin32PlatformBackend::centerWindow() {
    if (!m_window) return;
    RECT rect;
    GetWindowRect(m_window, &rect);
    const int32_t x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    const int32_t y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(m_window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Reports the client area; either out pointer may be null.
bool CWin32PlatformBackend::getWindowSize(int32_t* width, int32_t* height) const {
    if (!m_window) return false;
    RECT rect;
    if (!GetClientRect(m_window, &rect)) return false;
    if (width) *width = rect.right - rect.left;
    if (height) *height = rect.bottom - rect.top;
    return true;
}

// Equal to the client size because this backend does no scaling between window and drawable.
bool CWin32PlatformBackend::getDrawableSize(int32_t* width, int32_t* height) const {
    return getWindowSize(width, height);
}

// Gives the screen position of the client area's top-left corner, not of the outer frame.
bool CWin32PlatformBackend::getWindowPosition(int32_t* x, int32_t* y) const {
    if (!m_window) return false;
    POINT corner{0, 0};
    if (!ClientToScreen(m_window, &corner)) return false;
    if (x) *x = corner.x;
    if (y) *y = corner.y;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Messages

bool CWin32PlatformBackend::translate(UINT message, WPARAM wParam, LPARAM lParam,
                                      PlatformMessage* out) const {
    // Decoded for every message but used only by the mouse cases; the signed macros keep positions
    // left of or above the window negative.
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    switch (message) {
        // Only a request: windowProcedure returns 0 for WM_CLOSE so the default handler does not
        // destroy the window.
        case WM_CLOSE:
            *out = makeMessage(PlatformMessageType::CloseRequest);
            return true;
        case WM_QUERYENDSESSION:
            *out = makeMessage(PlatformMessageType::Terminate);
            return true;
        case WM_PAINT:
            *out = makeMessage(PlatformMessageType::Paint);
            return true;
        // The low and high words of lParam are the new client width and height.
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) {
                *out = makeMessage(PlatformMessageType::Minimized);
            } else {
                *out =
                    makeSizeMessage(PlatformMessageType::Resized, LOWORD(lParam), HIWORD(lParam));
            }
            return true;
        // The words are cast to int16_t so positions on screens left of or above the primary one
        // stay negative, e.g. 0xFFF6 becomes -10.
        case WM_MOVE:
            *out = makeMovedMessage(static_cast<int16_t>(LOWORD(lParam)),
                                    static_cast<int16_t>(HIWORD(lParam)));
            return true;
        // The low word says whether the window became active; a nonzero high word says it is
        // minimized.
        case WM_ACTIVATE:
            *out = makeActivateMessage(PlatformMessageType::WindowActivate,
                                       LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
            return true;
        case WM_ACTIVATEAPP:
            *out = makeActivateMessage(PlatformMessageType::ApplicationActivate, wParam != FALSE,
                                       false);
            return true;
        // lParam carries the new resolution and wParam its bits per pixel.
        case WM_DISPLAYCHANGE:
            *out = makeSizeMessage(PlatformMessageType::DisplayChange, LOWORD(lParam),
                                   HIWORD(lParam), static_cast<int32_t>(wParam));
            return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            BYTE keyState[256] = {};
            GetKeyboardState(keyState);
            wchar_t typed[4] = {};
            // Bits 16 to 23 of lParam hold the scan code.
            const UINT scanCode = (lParam >> 16) & 0xFF;
            // Only a result of exactly one UTF-16 unit is kept as the typed character; dead keys,
            // nothing typed and multi-unit results all give u'\0'.
            const int count = ToUnicode(static_cast<UINT>(wParam), scanCode, keyState, typed, 4, 0);
            *out = makeKeyMessage(down ? PlatformMessageType::KeyDown : PlatformMessageType::KeyUp,
                                  static_cast<int32_t>(wParam),
                                  count == 1 ? static_cast<char16_t>(typed[0]) : u'\0',
                                  currentModifiers());
            // Bit 30 says the key was already down, so it marks auto-repeat only on key-down; bit
            // 24 marks an extended key.
            out->repeat = down && (lParam & (1 << 30)) != 0;
            out->extended = (lParam & (1 << 24)) != 0;
            out->system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
            return true;
        }
        case WM_MOUSEMOVE:
            *out = makeMouseMessage(PlatformMessageType::MouseMove, x, y);
            return true;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            const bool down =
                message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
            const MouseButton button =
                message == WM_RBUTTONDOWN || message == WM_RBUTTONUP   ? MouseButton::Right
                : message == WM_MBUTTONDOWN || message == WM_MBUTTONUP ? MouseButton::Middle
                                                                       : MouseButton::Left;
            *out = makeMouseMessage(
                down ? PlatformMessageType::MouseButtonDown : PlatformMessageType::MouseButtonUp, x,
                y, button);
            return true;
        }
        // Wheel positions come in screen coordinates, so they are converted to client ones when a
        // window exists.
        case WM_MOUSEWHEEL: {
            // Wheel positions come in screen coordinates.
            POINT point{x, y};
            if (m_window) ScreenToClient(m_window, &point);
            *out = makeWheelMessage(point.x, point.y, GET_WHEEL_DELTA_WPARAM(wParam));
            return true;
        }
        default:
            return false;
    }
}

// Every message is first offered to translate; the close and paint cases are then handled here,
// and everything else, including messages before the backend is attached, falls through to default
// handling.
LRESULT CALLBACK CWin32PlatformBackend::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                        LPARAM lParam) {
    auto* self = reinterpret_cast<CWin32PlatformBackend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        PlatformMessage translated;
        if (self->translate(message, wParam, lParam, &translated))
            self->m_queue.push_back(translated);
        // The program decides whether a close request closes the window.
        if (message == WM_CLOSE) return 0;
        // BeginPaint and EndPaint validate the dirty region; without them Windows would keep
        // sending WM_PAINT.
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Dispatching runs windowProcedure, which appends to m_queue; WM_QUIT never reaches a window, so
// it is queued here with its exit code and the loop goes on until the system queue is empty.
void CWin32PlatformBackend::pumpSystemQueue() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            m_queue.push_back(makeQuitMessage(static_cast<int32_t>(message.wParam)));
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The hook runs on every call; the system queue is pumped only when the backlog is empty, so
// earlier messages always come out first.
bool CWin32PlatformBackend::pollMessage(PlatformMessage* out) {
    if (m_pollHook) m_pollHook();
    if (m_queue.empty()) pumpSystemQueue();
    if (m_queue.empty()) return false;
    *out = m_queue.front();
    m_queue.pop_front();
    return true;
}

// A negative timeout waits without end; sleeps last at most 250 ms so the hook keeps running. With
// a timeout of 600 and 500 ms gone, the slice is min(250, 100) = 100.
bool CWin32PlatformBackend::waitMessage(PlatformMessage* out, int32_t timeoutMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (pollMessage(out)) return true;
        const ULONGLONG waited = GetTickCount64() - start;
        if (timeoutMs >= 0 && waited >= static_cast<ULONGLONG>(timeoutMs)) return false;
        DWORD slice = 250;
        if (timeoutMs >= 0) slice = std::min<DWORD>(slice, static_cast<DWORD>(timeoutMs - waited));
        MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT);
    }
}

// Goes straight into m_queue rather than through the system queue, so it comes out after messages
// already queued.
void CWin32PlatformBackend::postQuitMessage(int32_t exitCode) {
    m_queue.push_back(makeQuitMessage(exitCode));
}

// ---------------------------------------------------------------------------------------------
// Drawing and display

RefPtr<IGLContext> CWin32PlatformBackend::createGLContext(const GLContextAttributes&) {
    getLogger()->logNarrow("The Win32 backend makes no OpenGL contexts.", kLogError);
    return RefPtr<IGLContext>();
}

// Accepts only 32-bit pixels and stretches the source area, or the whole image, over the whole
// client area.
bool CWin32PlatformBackend::presentImage(const PlatformImageView& image,
                                         const PlatformRect* source) {
    if (!m_window || !image.pixels || image.width <= 0 || image.height <= 0 ||
        image.bitsPerPixel != 32)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    // The row width comes from the pitch so padded rows line up: a pitch of 2560 bytes gives 640
    // pixels per row.
    info.bmiHeader.biWidth = image.pitch / 4;
    // A negative height makes the bitmap top-down, matching rows stored from the top.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const PlatformRect whole{0, 0, image.width, image.height};
    const PlatformRect& area = source ? *source : whole;
    int32_t width = 0, height = 0;
    getWindowSize(&width, &height);
    HDC dc = GetDC(m_window);
    const int lines = StretchDIBits(dc, 0, 0, width, height, area.x, area.y, area.width,
                                    area.height, image.pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(m_window, dc);
    return lines != 0;
}

// Lists the primary display's modes, skipping repeats by a linear search of those already found.
array<PlatformDisplayMode> CWin32PlatformBackend::getDisplayModes() {
    array<PlatformDisplayMode> modes;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i) {
        PlatformDisplayMode entry{
            static_cast<int32_t>(mode.dmPelsWidth), static_cast<int32_t>(mode.dmPelsHeight),
            static_cast<int32_t>(mode.dmBitsPerPel), static_cast<int32_t>(mode.dmDisplayFrequency)};
        bool known = false;
        for (uint32_t j = 0; j < modes.size() && !known; ++j)
            known = modes[j] == entry;
        if (!known) modes.push_back(entry);
    }
    return modes;
}

bool CWin32PlatformBackend::getDesktopMode(PlatformDisplayMode* out) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return false;
    *out = PlatformDisplayMode{
        static_cast<int32_t>(mode.dmPelsWidth), static_cast<int32_t>(mode.dmPelsHeight),
        static_cast<int32_t>(mode.dmBitsPerPel), static_cast<int32_t>(mode.dmDisplayFrequency)};
    return true;
}

// red, green and blue must each hold kGammaRampSize entries; they are copied into the three-row
// layout the device call takes.
bool CWin32PlatformBackend::setGammaRamp(const uint16_t* red, const uint16_t* green,
                                         const uint16_t* blue) {
    if (!m_window) return false;
    WORD ramp[3][kGammaRampSize];
    for (int32_t i = 0; i < kGammaRampSize; ++i) {
        ramp[0][i] = red[i];
        ramp[1][i] = green[i];
        ramp[2][i] = blue[i];
    }
    HDC dc = GetDC(m_window);
    const BOOL ok = SetDeviceGammaRamp(dc, ramp);
    ReleaseDC(m_window, dc);
    return ok != FALSE;
}

bool CWin32PlatformBackend::getGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) {
    if (!m_window) return false;
    WORD ramp[3][kGammaRampSize];
    HDC dc = GetDC(m_window);
    const BOOL ok = GetDeviceGammaRamp(dc, ramp);
    ReleaseDC(m_window, dc);
    if (!ok) return false;
    for (int32_t i = 0; i < kGammaRampSize; ++i) {
        red[i] = ramp[0][i];
        green[i] = ramp[1][i];
        blue[i] = ramp[2][i];
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pointer and dialogs

void CWin32PlatformBackend::setCursorVisible(bool visible) {
    if (visible == m_cursorVisible) return;
    m_cursorVisible = visible;
    ShowCursor(visible ? TRUE : FALSE);
}

// Gives the position relative to the client area; unlike getWindowSize, both out pointers must be
// non-null.
bool CWin32PlatformBackend::getCursorPosition(int32_t* x, int32_t* y) {
    if (!m_window) return false;
    POINT point;
    if (!GetCursorPos(&point) || !ScreenToClient(m_window, &point)) return false;
    *x = point.x;
    *y = point.y;
    return true;
}

bool CWin32PlatformBackend::warpCursor(int32_t x, int32_t y) {
    if (!m_window) return false;
    POINT point{x, y};
    return ClientToScreen(m_window, &point) && SetCursorPos(point.x, point.y);
}

// The hotspot is clamped into the image, e.g. hotX 40 with width 32 becomes 31, and FALSE in the
// ICONINFO makes a cursor rather than an icon.
bool CWin32PlatformBackend::setColorCursor(const uint32_t* argb, int32_t width, int32_t height,
                                           int32_t hotX, int32_t hotY) {
    if (!argb || width < 1 || height < 1 || width > kMaxCursorSize || height > kMaxCursorSize)
        return false;
    HBITMAP color = CreateBitmap(width, height, 1, 32, argb);
    std::vector<uint8_t> maskBits(static_cast<size_t>((width + 15) / 16 * 2) * height, 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
    ICONINFO info{FALSE, static_cast<DWORD>(std::clamp(hotX, 0, width - 1)),
                  static_cast<DWORD>(std::clamp(hotY, 0, height - 1)), mask, color};
    HCURSOR cursor = CreateIconIndirect(&info);
    DeleteObject(color);
    DeleteObject(mask);
    if (!cursor) return false;
    // The previous color cursor is destroyed only once the new one exists, so a failure keeps the
    // old one.
    if (m_colorCursor) DestroyCursor(m_colorCursor);
    m_colorCursor = cursor;
    SetCursor(cursor);
    return true;
}

// The arrow is set before the color cursor is destroyed, so that cursor is no longer current when
// it goes.
void CWin32PlatformBackend::setSystemCursor() {
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    if (m_colorCursor) {
        DestroyCursor(m_colorCursor);
        m_colorCursor = nullptr;
    }
}

// Capture is taken only when a window exists, but released in any case.
void CWin32PlatformBackend::setMouseCapture(bool capture) {
    if (capture && m_window)
        SetCapture(m_window);
    else if (!capture)
        ReleaseCapture();
}

bool CWin32PlatformBackend::hasMouseCapture() const {
    return m_window && GetCapture() == m_window;
}

// m_window may be null, which leaves the box without an owner; the result is true when the box was
// shown.
bool CWin32PlatformBackend::showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                                           const stringw& text) {
    const UINT icon = kind == PlatformMessageBoxKind::Error     ? MB_ICONERROR
                      : kind == PlatformMessageBoxKind::Warning ? MB_ICONWARNING
                                                                : MB_ICONINFORMATION;
    return MessageBoxW(m_window, wideText(text), wideText(title), MB_OK | icon) != 0;
}

}  // namespace vyk
