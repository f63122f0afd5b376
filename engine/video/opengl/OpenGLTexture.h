#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/video/Image.h"
#include "engine/video/opengl/OpenGLDriver.h"

namespace vyk {

class COpenGLDepthTexture;

// An OpenGL texture made from a CImage. Without non-power-of-two support the GL texture is
// padded (and made square when non-square textures are off); the image then sits unscaled in
// its top-left corner and the rest is transparent black.
//
// An A8 image (white under its alpha) becomes a one-byte alpha texture whose samples read as
// white with that alpha, when the driver chooses A8 for it (getBestTextureFormat).
//
// lock hands out the texture's pixels in its own colour format (getColorFormat), rows top to
// bottom as the image shows them, getPitch bytes apart. Render targets hold their picture
// bottom up in the GL; lock and unlock turn it over so callers see the same layout everywhere.
class COpenGLTexture : public IOpenGLTexture {
public:
    // Holds one reference to image (null leaves a texture without GL contents) and uploads it.
    // With the driver's creation flag kTextureReleaseImage the image is dropped afterwards.
    COpenGLTexture(CImage* image, COpenGLDriver* driver);
    ~COpenGLTexture() override;

    // The pixels in the texture's colour format, or null when no lock image can be made. A
    // texture that is not a render target reads its level 0 from the GL only the first time.
    void* lock(bool readOnly = false) override;
    // Uploads the lock image into level 0 unless the lock was read only.
    void unlock() override;
    const dimension2du& getImageSize() const override;
    const dimension2du& getSize() const override;
    DriverType getDriverType() const override;
    PixelFormat getColorFormat() const override;
    // The lock image's pitch; 0 before the first lock.
    uint32_t getPitch() const override;
    bool hasMipMaps() const override;
    // Rebuilds the levels below 0 from the kept image, as uploaded (padded and converted).
    void regenerateMipMapLevels() override;
    CImage* getImage() const override;
    void releaseImage() override;
    // Viewport over the image's area (the part the frame buffer can fill).
    void bindRenderTarget() override;
    // Copies the frame buffer's lower-left image-size region into level 0.
    void unbindRenderTarget() override;

    // 0 when the texture has no GL contents.
    GLuint getOpenGLTextureName() const override;
    // True while the GL generates the levels below 0 itself.
    bool hasAutomaticMipMaps() const { return m_automaticMipMaps; }

protected:
    // For render-target textures: sizes and GL objects are set up by the derived class.
    explicit COpenGLTexture(COpenGLDriver* driver);

    void uploadTexture();
    // The image as it goes to the GL: padded to the texture size and in the colour format. The
    // kept image itself when nothing changes; null when no image is kept or memory runs out.
    RefPtr<CImage> createUploadImage() const;
    // Uploads the levels 1, 2, ... down to 1 x 1, each half the size of the one before, scaled
    // from the upload image. The texture must be bound.
    void uploadMipMapLevels(const CImage& uploadImage);

    dimension2du m_imageSize;
    dimension2du m_textureSize;
    PixelFormat m_colorFormat = A8R8G8B8;
    // Not reference counted: the driver holds its current textures.
    COpenGLDriver* m_driver;
    RefPtr<CImage> m_image;
    RefPtr<CImage> m_lockImage;
    GLuint m_textureName = 0;
    GLint m_internalFormat = GL_RGBA;
    GLenum m_pixelFormat = GL_BGRA;
    GLenum m_pixelType = GL_UNSIGNED_BYTE;
    bool m_hasMipMaps = true;
    bool m_automaticMipMaps = false;
    bool m_readOnlyLock = false;
};

// A texture drawn into through a frame buffer object, with a depth buffer attached.
class COpenGLRenderTargetTexture : public COpenGLTexture {
public:
    // Float formats (5 to 10) get float storage; any other format 8-bit RGBA.
    COpenGLRenderTargetTexture(const dimension2du& size, COpenGLDriver* driver, PixelFormat format);
    ~COpenGLRenderTargetTexture() override;

    // A8R8G8B8 whatever format was asked for.
    PixelFormat getColorFormat() const override;
    bool isFrameBufferObject() const override;
    // Binds the frame buffer.
    void bindRenderTarget() override;
    // Binds frame buffer 0.
    void unbindRenderTarget() override;

    GLuint getFrameBuffer() const { return m_frameBuffer; }
    COpenGLDepthTexture* getDepthTexture() const { return m_depthTexture.get(); }

protected:
    // No GL objects (for the depth texture).
    COpenGLRenderTargetTexture(const dimension2du& size, COpenGLDriver* driver);

private:
    friend class COpenGLDepthTexture;

    GLuint m_frameBuffer = 0;
    RefPtr<COpenGLDepthTexture> m_depthTexture;
    // Kept so that destruction does not need the driver.
    PFNGLDELETEFRAMEBUFFERSEXTPROC m_deleteFrameBuffers = nullptr;
};

// The depth (or depth and stencil) buffer of a frame-buffer-object render target.
class COpenGLDepthTexture : public COpenGLRenderTargetTexture {
public:
    COpenGLDepthTexture(const dimension2du& size, COpenGLDriver* driver, bool useStencil);
    ~COpenGLDepthTexture() override;

    // Attaches this buffer to the colour texture's frame buffer; on success the colour texture
    // holds a reference to this one. False (logged) when the frame buffer is incomplete.
    bool attachDepthTexture(COpenGLRenderTargetTexture* colorTexture);

    // A depth buffer is never a drawing target itself.
    void bindRenderTarget() override;
    void unbindRenderTarget() override;

private:
    // A render buffer without stencil; a texture with stencil.
    GLuint m_depthBuffer = 0;
    // Equal to m_depthBuffer for a packed depth-stencil texture; 0 when none.
    GLuint m_stencilBuffer = 0;
    bool m_useStencil;
    PFNGLDELETERENDERBUFFERSEXTPROC m_deleteRenderBuffers = nullptr;
};

// The status of the bound frame buffer: true when complete, else the reason and "FBO error"
// are logged.
bool checkFrameBufferStatus(COpenGLDriver* driver);

}  // namespace vyk
