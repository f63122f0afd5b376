#pragma once

#include <cstdint>

namespace vyk {

// What the device is asked to build: the window, the video driver and the audio driver. A
// plain record the device copies; a new one holds the engine's defaults (the null driver,
// 800 x 600, 16 colour and depth bits, the null audio driver). Header-only, so that the driver
// libraries can read it without linking the device.
struct DeviceCreationParameters {
    // 0 null, 1 Direct3D 8, 2 Direct3D 9, 3 OpenGL, 4 OpenGL ES 1, 5 OpenGL ES 2 (DriverType).
    int32_t driverType = 0;
    // The window's client size, and the size asked of the video driver.
    int32_t width = 800;
    int32_t height = 600;
    int32_t bits = 16;
    // For the video drivers.
    uint8_t zBufferBits = 16;
    bool fullscreen = false;
    // A sizing frame and a maximise box on the window.
    bool resizable = false;
    bool stencilBuffer = false;
    bool vsync = false;
    uint8_t antiAlias = 0;
    // In full screen, the desktop's width and height replace width and height.
    bool useDesktopResolution = false;
    // Copied through to the video drivers, which give them their meaning.
    uint8_t driverFlags[5] = {0, 1, 0, 0, 0};
    bool preserveFpuPrecision = false;
    // In: ignored (the window system here cannot adopt a foreign window). Out: the device
    // writes an opaque handle of the window it made, or null when it has none.
    void* windowHandle = nullptr;
    // 0 null audio driver, 1 OpenAL, 3 a type that only yields a message.
    int32_t audioDriverType = 0;
    int32_t audioOption = 0;
    // The engine version; a device keeps its own and never takes a caller's.
    const char* versionText = "0.9.5";
};

}  // namespace vyk
