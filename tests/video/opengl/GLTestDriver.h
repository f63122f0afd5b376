#pragma once

// A real OpenGL driver on Mesa's software renderer under a private Xvfb server, for tests that
// draw and read pixels back.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/device/DeviceCreationParameters.h"
#include "engine/platform/PlatformBackend.h"
#include "engine/video/Image.h"
#include "engine/video/Material.h"
#include "engine/video/opengl/OpenGLDriver.h"
#include "tests/support/XvfbDisplay.h"

namespace vyk::test {

struct GLDriverOptions {
    int32_t width = 64;
    int32_t height = 48;
    bool stencil = false;
    // Kept off whatever Mesa offers.
    std::vector<OpenGLExtension> extensionsOff;
};

class GLDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(ensureDisplay()) << "could not start a private Xvfb server";
    }

    void TearDown() override {
        m_driver.release();
        m_backend.release();
    }

    // Makes m_driver on a new window; a fatal failure when no context can be made.
    void makeDriver(const GLDriverOptions& options = {}) {
        m_driver.release();
        m_backend.release();
        m_backend = createPlatformBackend(PlatformBackendKind::Sdl);
        PlatformWindowDesc desc;
        desc.width = options.width;
        desc.height = options.height;
        desc.openGL = true;
        ASSERT_TRUE(m_backend->createWindow(desc));

        DeviceCreationParameters parameters;
        parameters.driverType = kDriverOpenGL;
        parameters.width = options.width;
        parameters.height = options.height;
        parameters.bits = 32;
        parameters.stencilBuffer = options.stencil;
        m_driver =
            RefPtr<COpenGLDriver>::adopt(new COpenGLDriver(parameters, nullptr, m_backend.get()));
        for (OpenGLExtension extension : options.extensionsOff)
            m_driver->getExtensionSet().forceExtensionOff(extension);
        ASSERT_TRUE(m_driver->initDriver(parameters));
        // Plain 2D states: no lighting, no depth test, the vertex colour as it is.
        Material material;
        material.m_lighting = false;
        material.m_depthTest = kDepthTestOff;
        material.m_depthWrite = false;
        material.m_backfaceCulling = false;
        m_driver->setMaterial(material);
    }

    // The pixel of the bound frame buffer at (x, y) counted from the top, as ARGB. The alpha
    // byte is forced to 0xFF: the window may have no alpha channel.
    uint32_t readPixel(int32_t x, int32_t y, GLenum buffer = GL_BACK) const {
        GLint previous = 0;
        glGetIntegerv(GL_READ_BUFFER, &previous);
        glReadBuffer(buffer);
        uint32_t pixel = 0;
        const int32_t height = static_cast<int32_t>(m_driver->getCurrentRenderTargetSize().height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, height - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
        glReadBuffer(static_cast<GLenum>(previous));
        return pixel | 0xFF000000u;
    }

    // A new A8R8G8B8 image whose pixels come from pixel(x, y).
    static RefPtr<CImage> makeImage(int32_t width, int32_t height,
                                    const std::function<uint32_t(int32_t, int32_t)>& pixel,
                                    PixelFormat format = A8R8G8B8) {
        auto argb = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, width, height));
        auto* data = reinterpret_cast<uint32_t*>(argb->m_data);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                data[y * width + x] = pixel(x, y);
        if (format == A8R8G8B8) return argb;
        return RefPtr<CImage>::adopt(new CImage(NameKey(), format, argb.get()));
    }

    RefPtr<IPlatformBackend> m_backend;
    RefPtr<COpenGLDriver> m_driver;
};

// Colour channels within tolerance of each other (alpha ignored).
inline ::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected,
                                            int32_t tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t a = static_cast<int32_t>((actual >> shift) & 0xFF);
        const int32_t e = static_cast<int32_t>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not near 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vyk::test
