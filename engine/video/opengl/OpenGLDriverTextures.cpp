// The driver's texture, render-target and screenshot operations.

#include <algorithm>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/video/Image.h"
#include "engine/video/opengl/OpenGLDriver.h"
#include "engine/video/opengl/OpenGLPixelTransfer.h"
#include "engine/video/opengl/OpenGLTexture.h"

namespace vyk {

namespace {

bool isPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

uint32_t powerOfTwoBelow(uint32_t value) {
    uint32_t result = 1;
    while (result <= value / 2)
        result <<= 1;
    return result;
}

constexpr const char* kForeignTexture =
    "Fatal Error: Tried to set a texture not owned by this driver.";

}  // namespace

dimension2du COpenGLDriver::getTextureSizeFor(const dimension2du& imageSize) const {
    dimension2du size = imageSize;
    if (!queryFeature(kFeatureTextureNonPowerOfTwo)) {
        const auto nextPowerOfTwo = [](uint32_t value) {
            uint32_t result = 1;
            while (result < value && result < 0x80000000u)
                result <<= 1;
            return result;
        };
        size = dimension2du(nextPowerOfTwo(size.width), nextPowerOfTwo(size.height));
    }
    if (!queryFeature(kFeatureTextureNonSquare)) {
        const uint32_t side = std::max(size.width, size.height);
        size = dimension2du(side, side);
    }
    return size;
}

ITexture* COpenGLDriver::createDeviceTexture(CImage* image) {
    return new COpenGLTexture(image, this);
}

bool COpenGLDriver::hasTextureSwizzle() const {
    // Asked by extension only (GLs of version 3.3 and later list it too), so that it can be
    // forced off.
    return m_extensions.hasExtension(kGL_ARB_texture_swizzle) ||
           m_extensions.hasExtension(kGL_EXT_texture_swizzle);
}

PixelFormat COpenGLDriver::getBestTextureFormat(PixelFormat imageFormat) const {
    const PixelFormat format = CNullDriver::getBestTextureFormat(imageFormat);
    // A plain alpha texture samples black in the combiners, so without a swizzle the picture
    // goes up as white A8R8G8B8.
    if (imageFormat == A8 && format == A8R8G8B8 && hasTextureSwizzle()) return A8;
    return format;
}

ITexture* COpenGLDriver::createDepthTexture(ITexture* colorTexture) {
    if (colorTexture == nullptr || !colorTexture->isRenderTarget() ||
        !colorTexture->isFrameBufferObject())
        return nullptr;
    return new COpenGLDepthTexture(colorTexture->getSize(), this, false);
}

ITexture* COpenGLDriver::addRenderTargetTexture(const dimension2du& size, PixelFormat format) {
    // Render targets are redrawn as a whole; levels below 0 would only go stale.
    const bool mipMaps = getTextureCreationFlag(kTextureCreateMipMaps);
    setTextureCreationFlag(kTextureCreateMipMaps, false);

    ITexture* texture = nullptr;
    if (queryFeature(kFeatureFrameBufferObject)) {
        auto* colorTexture = new COpenGLRenderTargetTexture(size, this, format);
        auto* depthTexture = static_cast<COpenGLDepthTexture*>(createDepthTexture(colorTexture));
        const bool attached =
            depthTexture != nullptr && depthTexture->attachDepthTexture(colorTexture);
        if (depthTexture != nullptr) depthTexture->drop();
        if (attached)
            texture = colorTexture;
        else
            colorTexture->drop();
    } else {
        // The copy fallback reads the frame buffer, so the target cannot be larger.
        dimension2du targetSize(std::min(size.width, m_screenSize.width),
                                std::min(size.height, m_screenSize.height));
        if (isPowerOfTwo(size.width) && isPowerOfTwo(size.height)) {
            targetSize.width = powerOfTwoBelow(targetSize.width);
            targetSize.height = powerOfTwoBelow(targetSize.height);
        }
        texture = addTexture(targetSize, A8R8G8B8);
        if (texture != nullptr) texture->setIsRenderTarget(true);
    }

    setTextureCreationFlag(kTextureCreateMipMaps, mipMaps);
    return texture;
}

bool COpenGLDriver::setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                                    color clearColor) {
    if (texture != nullptr && texture->getDriverType() != kDriverOpenGL) {
        getLogger()->logNarrow(kForeignTexture, kLogError);
        return false;
    }

    setActiveTexture(0, nullptr);
    m_resetRenderStates = true;
    // The 2D projection follows the target's size.
    m_transformationChanged = true;
    if (m_renderTargetTexture) {
        // A frame buffer object unbinds; a copy target receives the frame buffer's contents.
        m_renderTargetTexture->unbindRenderTarget();
    }

    if (texture != nullptr) {
        // Copy targets only own the image's area of their texture.
        const dimension2du& size =
            texture->isFrameBufferObject() ? texture->getSize() : texture->getImageSize();
        glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
        m_renderTargetTexture = RefPtr<ITexture>::share(texture);
        texture->bindRenderTarget();
        m_currentRenderTargetSize = size;
        m_currentTarget = kRenderTargetRenderTexture;
    } else {
        glViewport(0, 0, static_cast<GLsizei>(m_screenSize.width),
                   static_cast<GLsizei>(m_screenSize.height));
        m_renderTargetTexture.release();
        m_currentRenderTargetSize = dimension2du(0, 0);
        m_currentTarget = kRenderTargetFrameBuffer;
    }
    const dimension2du& targetSize = getCurrentRenderTargetSize();
    m_viewPort = recti(0, 0, static_cast<int32_t>(targetSize.width),
                       static_cast<int32_t>(targetSize.height));

    clearBuffers(clearBackBuffer, clearZBuffer, false, clearColor);
    return true;
}

bool COpenGLDriver::setRenderTarget(RenderTargetKind target, bool clearBackBuffer,
                                    bool clearZBuffer, color clearColor) {
    // Asking for a render texture by kind also ends a texture target that is current.
    if (target != m_currentTarget || target == kRenderTargetRenderTexture)
        setRenderTarget(static_cast<ITexture*>(nullptr), false, false, color(0));

    if (target == kRenderTargetRenderTexture) {
        getLogger()->logNarrow(
            "Fatal Error: For render textures call setRenderTarget with the actual texture as "
            "first parameter.",
            kLogError);
        return false;
    }

    bool accepted = true;
    const uint32_t auxBuffers = m_extensions.m_maxAuxBuffers;
    if (m_stereoBuffer && target == kRenderTargetStereoRightBuffer) {
        glDrawBuffer(m_doubleBuffered ? GL_BACK_RIGHT : GL_FRONT_RIGHT);
    } else if (m_stereoBuffer && target == kRenderTargetStereoBothBuffers) {
        glDrawBuffer(m_doubleBuffered ? GL_BACK : GL_FRONT);
    } else if (target >= kRenderTargetAuxBuffer0 && target - kRenderTargetAuxBuffer0 < auxBuffers) {
        glDrawBuffer(GL_AUX0 + (target - kRenderTargetAuxBuffer0));
    } else {
        glDrawBuffer(m_doubleBuffered ? GL_BACK_LEFT : GL_FRONT_LEFT);
        accepted = target == kRenderTargetFrameBuffer;
    }
    if (!accepted) return false;

    m_currentTarget = target;
    clearBuffers(clearBackBuffer, clearZBuffer, false, clearColor);
    return true;
}

CImage* COpenGLDriver::createScreenShot() {
    auto* image = new CImage(NameKey(), R8G8B8, static_cast<int32_t>(m_screenSize.width),
                             static_cast<int32_t>(m_screenSize.height));
    if (image->m_data == nullptr) {
        image->drop();
        return nullptr;
    }
    // Nothing uninitialised leaves here, even if the read fails.
    std::memset(image->m_data, 0,
                static_cast<size_t>(image->m_pitch) * static_cast<size_t>(image->m_height));

    // The window's pixels, also while a texture target is bound.
    GLint frameBuffer = 0;
    if (m_extensions.hasExtension(kGL_EXT_framebuffer_object))
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &frameBuffer);
    if (frameBuffer != 0) m_extensions.extGlBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);

    const bool invertRows = m_extensions.hasExtension(kGL_MESA_pack_invert);
    {
        // The frame just finished stays in the back buffer; the front buffer of a
        // double-buffered window cannot be read back everywhere (Mesa's software renderer
        // answers black).
        ScopedReadBuffer readBuffer(m_doubleBuffered ? GL_BACK : GL_FRONT);
        ScopedPixelStore pack(GL_PACK_ALIGNMENT, 1);
        ScopedPixelStore invert(GL_PACK_INVERT_MESA, GL_TRUE, invertRows);
        glReadPixels(0, 0, image->m_width, image->m_height, GL_RGB, GL_UNSIGNED_BYTE,
                     image->m_data);
    }
    if (frameBuffer != 0)
        m_extensions.extGlBindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(frameBuffer));
    // The GL counts rows from the bottom.
    if (!invertRows) flipRows(image->m_data, image->m_pitch, image->m_height);
    return image;
}

}  // namespace vyk
