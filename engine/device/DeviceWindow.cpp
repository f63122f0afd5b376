#include <cstdio>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Logger.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/platform/GLContextCandidates.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

void logSize(const char* format, int32_t width, int32_t height) {
    char line[96];
    std::snprintf(line, sizeof line, format, static_cast<long>(width), static_cast<long>(height));
    logLine(line, kLogInformation);
}

// Windows reports wheel turns in units of 120 per notch.
constexpr float kWheelUnitsPerNotch = 120.0f;

}  // namespace

bool CVYKDevice::createWindow() {
    if (m_backend->hasWindow()) {
        m_parameters.windowHandle = m_backend.get();
        return true;
    }
    if (m_parameters.driverType == kDriverNull) return false;

    PlatformWindowDesc desc;
    desc.title = m_settings->getStringW("TitleCaption");
    desc.width = m_parameters.width;
    desc.height = m_parameters.height;
    desc.fullscreen = m_parameters.fullscreen;
    desc.resizable = m_parameters.resizable;
    // Every driver chain ends at OpenGL, so the window is made able to carry a context.
    desc.openGL = true;
    // The pixel format the OpenGL driver tries first: on X11 it is fixed when the window is
    // made, and any other would make the driver replace the window (without a window manager
    // each full-screen window costs SDL a tenth of a second of waiting).
    const std::vector<GLContextCandidate> candidates =
        buildGLContextCandidates(m_parameters.bits, m_parameters.zBufferBits,
                                 m_parameters.stencilBuffer, m_parameters.antiAlias);
    if (!candidates.empty()) desc.gl = candidates.front().attributes;
    if (!m_backend->createWindow(desc)) {
        logLine("Can't create window", kLogError);
        return false;
    }
    m_parameters.windowHandle = m_backend.get();
    m_visible = true;
    m_active = true;
    m_cursorControl = RefPtr<CCursorControl>::adopt(new CCursorControl(m_backend.get()));
    m_cursorControl->setFullscreen(m_parameters.fullscreen);
    return true;
}

void CVYKDevice::applyWindowStyle() {
    if (!m_backend->hasWindow()) return;
    m_backend->setResizable(m_parameters.resizable && !m_parameters.fullscreen);
    if (m_backend->setFullscreen(m_parameters.fullscreen)) return;
    if (!m_parameters.fullscreen) return;
    logLine("An unknown error occured while changing to fullscreen.", kLogError);
    // The window stays a window; say so to everyone who asks.
    m_parameters.fullscreen = false;
    if (m_cursorControl) m_cursorControl->setFullscreen(false);
}

void CVYKDevice::resizeWindow() {
    // In full screen the window covers its monitor whatever the parameters' size.
    if (!m_backend->hasWindow() || m_parameters.fullscreen) return;
    m_backend->setWindowSize(m_parameters.width, m_parameters.height);
    m_backend->centerWindow();
    m_backend->showWindow();
}

void CVYKDevice::followDrawableSize() {
    int32_t width = 0;
    int32_t height = 0;
    if (!m_videoDriver || !m_backend->getDrawableSize(&width, &height)) return;
    if (width < 2 || height < 2) return;
    const dimension2du size(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // The parameters' size is only a wish: a full-screen switch that no window manager carries
    // out leaves the window as it was, and drawing for another size would crop the picture.
    if (m_videoDriver->getScreenSize() == size) return;
    logSize("The window is (%ld %ld): the driver follows it", width, height);
    m_videoDriver->OnResize(size);
}

void CVYKDevice::onWindowResize() {
    if (!m_resizePending) return;
    m_resizePending = false;
    int32_t width = 0;
    int32_t height = 0;
    if (!m_videoDriver || !m_backend->getDrawableSize(&width, &height)) return;
    if (width < 2 || height < 2) {
        logSize("Ignoring resize operation to (%ld %ld)", width, height);
        return;
    }
    // In desktop full screen the client area is the monitor's, and the driver is told that
    // size: the game letterboxes its design area into it.
    logSize("Resizing window (%ld %ld)", width, height);
    m_videoDriver->OnResize(
        dimension2du(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    post<CEventWindowResized>(width, height);
}

void CVYKDevice::destroyWindow() {
    restoreGammaRamp();
    m_backend->destroyWindow();
}

void CVYKDevice::closeDevice() {
    logLine("closeDevice() was called", kLogInformation);
    // Without a window no destroy message would ever come to end the loop.
    if (m_backend->hasWindow()) {
        destroyWindow();
    } else {
        m_quitRequested = true;
    }
}

void CVYKDevice::setWindowCaption(const stringw& caption) {
    m_backend->setWindowTitle(caption);
}

bool CVYKDevice::isWindowMinimized() const {
    return m_backend->isWindowMinimized();
}

void CVYKDevice::hideWindow() {
    m_backend->hideWindow();
}

void CVYKDevice::handleMessage(const PlatformMessage& message) {
    // The capture was lost elsewhere (another window, the window system): no button is held.
    if (m_captureCount > 0 && !m_backend->hasMouseCapture()) m_captureCount = 0;

    switch (message.type) {
        case PlatformMessageType::Destroyed:
            logLine("WM_DESTROY command received", kLogInformation);
            post<CEventWindowDestroyed>();
            m_backend->postQuitMessage(0);
            m_quitRequested = true;
            break;
        case PlatformMessageType::Minimized:
        case PlatformMessageType::Hidden:
            m_visible = false;
            m_active = false;
            break;
        case PlatformMessageType::Restored:
        case PlatformMessageType::Resized:
            if (m_backend->isWindowMinimized()) {
                m_visible = false;
                m_active = false;
            } else {
                m_visible = true;
                m_active = true;
                m_resizePending = true;
            }
            break;
        case PlatformMessageType::WindowActivate:
            post<CEventWindowActivated>(message.active && !message.minimized);
            break;
        case PlatformMessageType::Paint:
            // While frames run, the next render paints the window anyway.
            if (!m_parameters.fullscreen && m_videoDriver && !m_active) post<CEventRender>();
            break;
        case PlatformMessageType::ApplicationActivate:
            if (message.active) {
                m_active = true;
                post<CEventApplicationActivated>(true);
                logLine("Application activated.", kLogInformation);
            } else if (m_active) {
                m_active = false;
                post<CEventApplicationActivated>(false);
                logLine("Application deactivated.", kLogInformation);
            }
            break;
        case PlatformMessageType::DisplayChange:
            post<CEventDisplayChanged>(message.bits, message.width, message.height);
            break;
        case PlatformMessageType::CloseRequest:
            logLine("SC_CLOSE command received", kLogInformation);
            // A listener that handles the request keeps the window open.
            if (!post<CEventCloseRequested>()) destroyWindow();
            break;
        case PlatformMessageType::Terminate:
            if (m_backend->hasWindow()) {
                destroyWindow();
            } else {
                m_quitRequested = true;
            }
            break;
        case PlatformMessageType::KeyDown:
        case PlatformMessageType::KeyUp:
            handleKey(message);
            break;
        case PlatformMessageType::MouseMove:
            if (m_visible) post<CEventMouseMove>(message.x, message.y);
            break;
        case PlatformMessageType::MouseButtonDown:
        case PlatformMessageType::MouseButtonUp:
            handleMouseButton(message);
            break;
        case PlatformMessageType::MouseWheel:
            if (m_active) {
                post<CEventMouseWheel>(
                    message.x, message.y,
                    static_cast<float>(message.wheelDelta) / kWheelUnitsPerNotch);
            }
            break;
        case PlatformMessageType::Moved:
            // Moving the window does not hold up the message loop here (no modal move loop),
            // so the clock keeps running and the lag cap covers any stall.
            break;
        case PlatformMessageType::None:
        case PlatformMessageType::Quit:
            break;
    }
}

void CVYKDevice::handleKey(const PlatformMessage& message) {
    const bool down = message.type == PlatformMessageType::KeyDown;
    const KeyModifiers& modifiers = message.modifiers;
    if (message.system) {
        // Of the system keys only Alt+Enter reaches the game: its first press on the main
        // Enter key, which the game turns into the full-screen switch.
        if (down && message.virtualKey == kVkReturn && modifiers.alt && !message.repeat &&
            !message.extended) {
            post<CEventKeyDown>(u'\r', kVkReturn, false, false, true);
        }
        return;
    }
    if (down) {
        post<CEventKeyDown>(message.character, message.virtualKey, modifiers.shift,
                            modifiers.control, modifiers.alt);
    } else {
        post<CEventKeyUp>(message.character, message.virtualKey, modifiers.shift, modifiers.control,
                          modifiers.alt);
    }
}

void CVYKDevice::handleMouseButton(const PlatformMessage& message) {
    const int32_t x = message.x;
    const int32_t y = message.y;
    if (message.type == PlatformMessageType::MouseButtonDown) {
        ++m_captureCount;
        m_backend->setMouseCapture(true);
        switch (message.button) {
            case MouseButton::Left:
                post<CEventMouseLeftDown>(x, y);
                break;
            case MouseButton::Right:
                post<CEventMouseRightDown>(x, y);
                break;
            case MouseButton::Middle:
                post<CEventMouseMiddleDown>(x, y);
                break;
        }
        return;
    }
    // The capture goes with the last held button.
    if (m_captureCount-- <= 1) {
        m_captureCount = 0;
        m_backend->setMouseCapture(false);
    }
    switch (message.button) {
        case MouseButton::Left:
            post<CEventMouseLeftUp>(x, y);
            break;
        case MouseButton::Right:
            post<CEventMouseRightUp>(x, y);
            break;
        case MouseButton::Middle:
            post<CEventMouseMiddleUp>(x, y);
            break;
    }
}

}  // namespace vyk
