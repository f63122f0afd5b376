#pragma once

// Helpers of the Windows test program: a real Win32 window to draw on, and the process log
// captured into a file and read back.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/io/FileSystem.h"
#include "engine/platform/win32/Win32PlatformBackend.h"
#include "engine/video/Image.h"
#include "engine/video/Material.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"
#include "tests/d3d/ReferenceScene.h"

namespace vyk::test {

// A shown window of the given client size, made once per size and kept for the whole run:
// without a window manager on Xvfb each DestroyWindow under Wine waits about two seconds.
inline RefPtr<CWin32PlatformBackend> makeWindow(int32_t width, int32_t height);

inline RefPtr<CWin32PlatformBackend> sharedWindow(int32_t width, int32_t height) {
    struct Entry {
        int32_t width, height;
        CWin32PlatformBackend* backend;
    };
    static std::vector<Entry> windows;
    for (const Entry& entry : windows)
        if (entry.width == width && entry.height == height)
            return RefPtr<CWin32PlatformBackend>::share(entry.backend);
    RefPtr<CWin32PlatformBackend> backend = makeWindow(width, height);
    if (backend) {
        // Never dropped: the window ends with the process.
        backend->grab();
        windows.push_back({width, height, backend.get()});
    }
    return backend;
}

inline RefPtr<CWin32PlatformBackend> makeWindow(int32_t width, int32_t height) {
    auto backend = RefPtr<CWin32PlatformBackend>::adopt(new CWin32PlatformBackend());
    PlatformWindowDesc desc;
    desc.title = stringw::fromChars("Velmora Direct3D test");
    desc.width = width;
    desc.height = height;
    desc.openGL = false;
    if (!backend->createWindow(desc)) return {};
    backend->showWindow();
    PlatformMessage message;
    while (backend->pollMessage(&message)) {
    }
    return backend;
}

inline DeviceCreationParameters windowParameters(HWND window, int32_t width, int32_t height,
                                                 int32_t driverType) {
    DeviceCreationParameters parameters;
    parameters.driverType = driverType;
    parameters.width = width;
    parameters.height = height;
    parameters.bits = 32;
    parameters.windowHandle = window;
    return parameters;
}

// The 2D states every pixel test starts from.
inline Material plainMaterial(uint32_t type = kMaterialSolid) {
    Material material;
    material.m_materialType = type;
    material.m_lighting = false;
    material.m_depthTest = kDepthTestOff;
    material.m_depthWrite = false;
    material.m_backfaceCulling = false;
    material.m_layerCount = 1;
    material.m_textureLayers[0].m_bilinearFilter = false;
    return material;
}

// A new A8R8G8B8 image filled by pixel(x, y).
template <typename PixelFunction>
RefPtr<CImage> makeImage(int32_t width, int32_t height, PixelFunction pixel) {
    auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, width, height));
    auto* data = reinterpret_cast<uint32_t*>(image->m_data);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            data[y * width + x] = pixel(x, y);
    return image;
}

// Channels within tolerance (alpha ignored).
inline ::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected,
                                            int32_t tolerance = 3) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t a = static_cast<int32_t>((actual >> shift) & 0xFF);
        const int32_t e = static_cast<int32_t>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

using DriverCreator = IVideoDriver* (*)(const DeviceCreationParameters&, IFileSystem*);

// Draws the reference scene through a driver made by create, writes it as scene-<name>.raw next
// to the OpenGL driver's and expects at most 1 % of the pixels to differ from that by more
// than 12 in a channel.
inline void expectReferenceSceneMatches(DriverCreator create, int32_t driverType,
                                        const char* name) {
    const std::string folder = referenceDirectory();
    RefPtr<CImage> atlas = readRawImage(folder + "/atlas.raw");
    RefPtr<CImage> reference = readRawImage(folder + "/scene-gl.raw");
    ASSERT_TRUE(atlas && reference)
        << "no OpenGL reference in " << folder << " (the Linux tests make it)";
    auto window = sharedWindow(kSceneWidth, kSceneHeight);
    ASSERT_TRUE(window);
    auto driver = RefPtr<IVideoDriver>::adopt(create(
        windowParameters(window->getWindow(), kSceneWidth, kSceneHeight, driverType), nullptr));
    ASSERT_TRUE(driver);
    auto texture = RefPtr<ITexture>::adopt(driver->createDeviceTexture(atlas.get()));
    ASSERT_TRUE(driver->beginScene(true, true, color(kSceneClearColor)));
    drawReferenceScene(driver.get(), texture.get());
    auto frame = RefPtr<CImage>::adopt(driver->createScreenShot());
    driver->endScene();
    ASSERT_TRUE(frame);
    writeRawImage(folder + "/scene-" + name + ".raw", *frame);
    const uint32_t different = countDifferentPixels(*frame, *reference, 12);
    EXPECT_LE(different, static_cast<uint32_t>(kSceneWidth * kSceneHeight / 100))
        << different << " pixels differ from the OpenGL driver's";
}

// The process log goes to a file of its own while this lives.
class LogCapture {
public:
    LogCapture() {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        char name[MAX_PATH];
        GetTempFileNameA(folder, "vyk", 0, name);
        m_path = name;
        getLogger()->openFile(stringw::fromChars(m_path.c_str()), false);
    }
    ~LogCapture() { DeleteFileA(m_path.c_str()); }

    // The log as narrow text (UTF-16 read back, non-ASCII as '?').
    std::string text() const {
        std::string result;
        std::FILE* file = std::fopen(m_path.c_str(), "rb");
        if (!file) return result;
        unsigned char pair[2];
        while (std::fread(pair, 1, 2, file) == 2) {
            const unsigned value = pair[0] | (pair[1] << 8);
            if (value == 0xFEFF) continue;
            result.push_back(value < 128 ? static_cast<char>(value == '\r' ? '\n' : value) : '?');
        }
        std::fclose(file);
        return result;
    }
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }

private:
    std::string m_path;
};

}  // namespace vyk::test
