/*
 * Makes and manages OpenGL textures of three kinds: textures uploaded from a CImage, colour
 * targets drawn into through a frame buffer object, and depth or depth-stencil buffers attached to
 * such targets. An image texture goes from the constructor to uploadTexture, which asks the driver
 * for the GL size and format, builds the upload image with createUploadImage, binds to unit 0 and
 * sends the mip levels (from the GL or uploadMipMapLevels) and then level 0. lock and unlock move
 * level 0 through m_lockImage, which is made at the first lock; render targets read it afresh at
 * every lock and flip it. The render-target constructors and attachDepthTexture save the bound
 * frame buffer and put it back. A depth texture starts unattached; attachDepthTexture attaches it,
 * and on success the colour texture holds a reference to it.
 */
#include "engine/video/opengl/OpenGLTexture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/video/opengl/OpenGLPixelTransfer.h"

namespace vyk {

namespace {

// The GL storage of a render-target texture by colour format.
struct RenderTargetFormat {
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
    // GL_NEAREST for every float format; only the 8-bit default gets GL_LINEAR.
    GLint minFilter;
};

// Any format outside the six float cases falls to 8-bit RGBA. The two-channel float formats take
// three-channel storage.
RenderTargetFormat renderTargetFormatOf(PixelFormat format) {
    switch (format) {
        case R16F:
            return {GL_RGB16F_ARB, GL_RED, GL_FLOAT, GL_NEAREST};
        case G16R16F:
            return {GL_RGB16F_ARB, GL_RGB, GL_FLOAT, GL_NEAREST};
        case A16B16G16R16F:
            return {GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT, GL_NEAREST};
        case R32F:
            return {GL_RGB32F_ARB, GL_RED, GL_FLOAT, GL_NEAREST};
        case G32R32F:
            return {GL_RGB32F_ARB, GL_RGB, GL_FLOAT, GL_NEAREST};
        case A32B32G32R32F:
            return {GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT, GL_NEAREST};
        default:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR};
    }
}

// The frame buffer bound now, to put back after work on another one.
GLuint boundFrameBuffer() {
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
    return static_cast<GLuint>(name);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// COpenGLTexture

COpenGLTexture::COpenGLTexture(CImage* image, COpenGLDriver* driver) : m_driver(driver) {
    // Read before the null check, so a texture without contents still reports the driver's mip-map
    // setting through hasMipMaps.
    m_hasMipMaps = driver->getTextureCreationFlag(kTextureCreateMipMaps);
    // A null image leaves m_textureName at 0, which the destructor and unbindRenderTarget test
    // before touching the GL.
    if (image == nullptr) return;
    m_image = RefPtr<CImage>::share(image);
    // The name must exist before uploadTexture, whose setActiveTexture call binds this texture.
    glGenTextures(1, &m_textureName);
    uploadTexture();
    // Dropped only after the upload; without the image, createUploadImage returns null and
    // regenerateMipMapLevels does nothing.
    if (driver->getTextureCreationFlag(kTextureReleaseImage)) m_image.release();
}

// Leaves all GL objects to the derived constructors; m_hasMipMaps keeps its default until they
// clear it.
COpenGLTexture::COpenGLTexture(COpenGLDriver* driver) : m_driver(driver) {}

COpenGLTexture::~COpenGLTexture() {
    // Name 0 means no GL texture was generated, so nothing is deleted.
    if (m_textureName != 0) glDeleteTextures(1, &m_textureName);
}

GLuint COpenGLTexture::getOpenGLTextureName() const {
    return m_textureName;
}

// Three outcomes: the kept image itself when size and format match, a copy in m_colorFormat when
// only the format differs, or a zeroed texture-size image with the original at its top-left. For
// example, a 100 x 60 image in a 128 x 64 texture leaves columns 100 to 127 and rows 60 to 63 at
// zero, and coordinates up to 100/128 = 0.78125 cover the picture.
RefPtr<CImage> COpenGLTexture::createUploadImage() const {
    // No kept image (released or never given), or one without pixels, gives a null result that
    // callers treat as failure.
    if (!m_image || m_image->m_data == nullptr) return {};
    const bool sameSize = m_textureSize == m_imageSize;
    if (sameSize && m_image->m_format == m_colorFormat) return m_image;

    RefPtr<CImage> upload;
    if (sameSize) {
        upload = RefPtr<CImage>::adopt(new CImage(NameKey(), m_colorFormat, m_image.get()));
    } else {
        upload = RefPtr<CImage>::adopt(new CImage(NameKey(), m_colorFormat,
                                                  static_cast<int32_t>(m_textureSize.width),
                                                  static_cast<int32_t>(m_textureSize.height)));
        // Allocation can fail; the check at the end turns a null buffer into an empty result.
        if (upload->m_data != nullptr) {
            // Zero bytes are transparent black in every format; CImage::fill would leave a
            // 24-bit padding uncleared.
            std::memset(
                upload->m_data, 0,
                static_cast<size_t>(upload->m_pitch) * static_cast<size_t>(upload->m_height));
            m_image->copyTo(upload.get(), 0, 0);
        }
    }
    // Catches a failed allocation in either branch.
    if (upload->m_data == nullptr) return {};
    return upload;
}

// Needs a non-null m_image and a generated texture name; the image constructor provides both
// before calling it.
void COpenGLTexture::uploadTexture() {
    // Negative sides clamp to 0 and so reach the invalid-size check, not a huge unsigned value.
    const auto width = static_cast<uint32_t>(std::max(m_image->m_width, 0));
    const auto height = static_cast<uint32_t>(std::max(m_image->m_height, 0));
    // Recorded before the check, so getImageSize reports the clamped size even when the upload is
    // refused.
    m_imageSize = dimension2du(width, height);
    if (width == 0 || height == 0) {
        getLogger()->logNarrow("Invalid size of image for OpenGL Texture.", kLogError);
        return;
    }

    // When no padding is needed this equals m_imageSize, which is what createUploadImage compares.
    m_textureSize = m_driver->getTextureSizeFor(m_imageSize);
    // Must be set before createUploadImage, which converts to this format.
    m_colorFormat = m_driver->getBestTextureFormat(m_image->m_format);

    RefPtr<CImage> upload = createUploadImage();
    if (!upload) {
        getLogger()->logNarrow("Could not create the image for an OpenGL Texture.", kLogError);
        return;
    }

    GLUploadFormat glFormat;
    // When the format has no GL mapping, the three members keep their current values (GL_RGBA,
    // GL_BGRA and unsigned bytes on a new texture), and the upload goes on after the error is
    // logged.
    if (getGLUploadFormat(m_colorFormat, m_driver->getExtensionSet().m_version, &glFormat)) {
        m_internalFormat = glFormat.internalFormat;
        m_pixelFormat = glFormat.pixelFormat;
        m_pixelType = glFormat.pixelType;
    } else {
        getLogger()->logNarrow(string::concatChars("Unsupported texture format: ",
                                                   string::fromUnsigned(m_colorFormat)),
                               kLogError);
    }

    // If the driver cannot bind this texture, nothing is uploaded and the name stays allocated
    // without storage.
    if (!m_driver->setActiveTexture(0, this)) return;
    // setActiveTexture leaves the unit alone when it already holds this texture.
    m_driver->selectTextureUnit(0);
    // A GL error from the bind is logged, but the upload continues.
    if (m_driver->testGLError()) getLogger()->logNarrow("Could not bind Texture", kLogError);
    if (m_colorFormat == A8) {
        // One byte of alpha that every stage reads as white under that alpha, as the same
        // picture in A8R8G8B8 would be read (a bare alpha texture is black in the combiners).
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }

    // The GL makes the levels only when both the texture's flag and the driver feature are set;
    // otherwise they are built on the CPU.
    if (m_hasMipMaps && m_driver->queryFeature(kFeatureMipMapAutoUpdate)) {
        glHint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST);
        // Set before the level 0 upload below, so that upload also fills the lower levels.
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
        m_automaticMipMaps = true;
    } else {
        m_automaticMipMaps = false;
        // Levels 1 and below are sent before level 0; each glTexImage2D call defines its own
        // level.
        uploadMipMapLevels(*upload);
    }

    // A mip-map filter with no levels would leave the texture incomplete, so plain GL_LINEAR is
    // used when m_hasMipMaps is off.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_hasMipMaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    {
        // Alignment 4 only when the pitch is a multiple of 4; a 10-pixel row of 3 bytes has pitch
        // 30, and 30 % 4 = 2 selects alignment 1.
        ScopedPixelStore unpack(GL_UNPACK_ALIGNMENT, upload->m_pitch % 4 != 0 ? 1 : 4);
        // Uses the texture size with the padded upload image, so the storage covers the whole
        // texture.
        glTexImage2D(GL_TEXTURE_2D, 0, m_internalFormat, static_cast<GLsizei>(m_textureSize.width),
                     static_cast<GLsizei>(m_textureSize.height), 0, m_pixelFormat, m_pixelType,
                     upload->m_data);
    }
    if (m_driver->testGLError()) getLogger()->logNarrow("Could not glTexImage2D", kLogError);
}

void COpenGLTexture::uploadMipMapLevels(const CImage& uploadImage) {
    // Repeats the callers' conditions, so a texture whose levels come from the GL is never
    // overwritten here.
    if (m_automaticMipMaps || !m_hasMipMaps) return;
    int32_t width = uploadImage.m_width;
    int32_t height = uploadImage.m_height;
    // A 1 x 1 image has only level 0.
    if (width <= 1 && height <= 1) return;

    // Every level is smaller than the upload image, so its buffer serves them all. Levels are
    // packed tightly, hence alignment 1.
    std::vector<uint8_t> buffer(static_cast<size_t>(uploadImage.m_pitch) *
                                static_cast<size_t>(uploadImage.m_height));
    ScopedPixelStore unpack(GL_UNPACK_ALIGNMENT, 1);
    GLint level = 0;
    // Trace for 8 x 2: level 1 is 4 x 1, level 2 is 2 x 1, level 3 is 1 x 1, and the loop stops. A
    // side that reaches 1 stays at 1 while the other halves.
    do {
        if (width > 1) width /= 2;
        if (height > 1) height /= 2;
        ++level;
        // Every level is scaled from the full upload image in its own format, not from the level
        // before.
        uploadImage.copyToBufferScaled(buffer.data(), width, height, uploadImage.m_format, 0);
        glTexImage2D(GL_TEXTURE_2D, level, m_internalFormat, width, height, 0, m_pixelFormat,
                     m_pixelType, buffer.data());
    } while (width != 1 || height != 1);
}

void COpenGLTexture::regenerateMipMapLevels() {
    // Returns quietly when the GL makes the levels, when there are none, when the image was
    // released or when there is no GL texture.
    if (m_automaticMipMaps || !m_hasMipMaps || !m_image || m_textureName == 0) return;
    // A 1 x 1 texture has no level below 0.
    if (m_textureSize.width <= 1 && m_textureSize.height <= 1) return;
    RefPtr<CImage> upload = createUploadImage();
    if (!upload) return;
    // uploadMipMapLevels writes to the texture bound to GL_TEXTURE_2D, so this texture is bound
    // first.
    ScopedTextureBinding binding(m_textureName);
    uploadMipMapLevels(*upload);
}

void* COpenGLTexture::lock(bool readOnly) {
    // Set only here and cleared in unlock or when the lock fails.
    if (readOnly) m_readOnlyLock = true;
    // A texture that is not a render target reuses the lock image from an earlier lock, so it
    // holds what the last unlock sent, not a fresh read.
    if (m_lockImage && !isRenderTarget()) return m_lockImage->m_data;

    if (!m_lockImage) {
        const PixelFormat lockFormat = getColorFormat();
        // Texture-size; a colour format that isImageFormat rejects falls back to A8R8G8B8.
        m_lockImage = RefPtr<CImage>::adopt(new CImage(
            NameKey(), isImageFormat(lockFormat) ? lockFormat : A8R8G8B8,
            static_cast<int32_t>(m_textureSize.width), static_cast<int32_t>(m_textureSize.height)));
        if (m_lockImage->m_data == nullptr) {
            m_lockImage.release();
            // The caller will not unlock a failed lock.
            m_readOnlyLock = false;
            return nullptr;
        }
    }

    GLUploadFormat glFormat;
    // The read format follows the lock image's format, so glGetTexImage converts from the
    // texture's internal storage.
    getGLUploadFormat(m_lockImage->m_format, m_driver->getExtensionSet().m_version, &glFormat);
    // Render targets hold their picture bottom up in the image's area. The GL can turn over
    // only the whole texture, which is the same thing when nothing is padded.
    const int32_t pictureRows = static_cast<int32_t>(m_imageSize.height);
    // With a 100 x 60 image in a 128 x 64 texture the GL may not invert, so flipRows turns over
    // the first 60 rows instead. Render-target constructors set both sizes equal.
    const bool invertRows = isRenderTarget() && m_imageSize.height == m_textureSize.height &&
                            m_driver->getExtensionSet().hasExtension(kGL_MESA_pack_invert);
    {
        ScopedTextureBinding binding(m_textureName);
        ScopedPixelStore pack(GL_PACK_ALIGNMENT, 1);
        ScopedPixelStore invert(GL_PACK_INVERT_MESA, GL_TRUE, invertRows);
        // Reads the whole of level 0, padding included, with pack alignment 1.
        glGetTexImage(GL_TEXTURE_2D, 0, glFormat.pixelFormat, glFormat.pixelType,
                      m_lockImage->m_data);
    }
    if (isRenderTarget() && !invertRows)
        flipRows(m_lockImage->m_data, m_lockImage->m_pitch, pictureRows);
    return m_lockImage->m_data;
}

// Only level 0 is written; lower levels change only when the GL makes them or
// regenerateMipMapLevels runs.
void COpenGLTexture::unlock() {
    if (m_lockImage && !m_readOnlyLock) {
        GLUploadFormat glFormat;
        getGLUploadFormat(m_lockImage->m_format, m_driver->getExtensionSet().m_version, &glFormat);
        // A render target reads its lock image afresh at every lock, so turning it over in
        // place loses nothing.
        if (isRenderTarget())
            flipRows(m_lockImage->m_data, m_lockImage->m_pitch,
                     static_cast<int32_t>(m_imageSize.height));
        ScopedTextureBinding binding(m_textureName);
        ScopedPixelStore unpack(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_lockImage->m_width, m_lockImage->m_height,
                        glFormat.pixelFormat, glFormat.pixelType, m_lockImage->m_data);
    }
    // Cleared whether or not anything was uploaded, so the next lock is writable unless it asks
    // otherwise.
    m_readOnlyLock = false;
}

const dimension2du& COpenGLTexture::getImageSize() const {
    return m_imageSize;
}

const dimension2du& COpenGLTexture::getSize() const {
    return m_textureSize;
}

DriverType COpenGLTexture::getDriverType() const {
    return kDriverOpenGL;
}

PixelFormat COpenGLTexture::getColorFormat() const {
    return m_colorFormat;
}

uint32_t COpenGLTexture::getPitch() const {
    return m_lockImage ? static_cast<uint32_t>(m_lockImage->m_pitch) : 0u;
}

bool COpenGLTexture::hasMipMaps() const {
    return m_hasMipMaps;
}

CImage* COpenGLTexture::getImage() const {
    return m_image.get();
}

void COpenGLTexture::releaseImage() {
    m_image.release();
}

void COpenGLTexture::bindRenderTarget() {
    // The image size, not the texture size, so the drawing covers exactly the region that
    // unbindRenderTarget copies.
    glViewport(0, 0, static_cast<GLsizei>(m_imageSize.width),
               static_cast<GLsizei>(m_imageSize.height));
}

void COpenGLTexture::unbindRenderTarget() {
    // With no GL texture there is nothing to copy into.
    if (m_textureName == 0) return;
    if (!m_driver->setActiveTexture(0, this)) return;
    m_driver->selectTextureUnit(0);
    // The drawing went to the draw buffer; the driver otherwise reads from the front one.
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    ScopedReadBuffer readBuffer(static_cast<GLenum>(drawBuffer));
    // Only the image's area lies inside the frame buffer; a padded rest stays as it is.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(m_imageSize.width),
                        static_cast<GLsizei>(m_imageSize.height));
}

// ---------------------------------------------------------------------------------------------
// COpenGLRenderTargetTexture

COpenGLRenderTargetTexture::COpenGLRenderTargetTexture(const dimension2du& size,
                                                       COpenGLDriver* driver)
    : COpenGLTexture(driver),
      m_deleteFrameBuffers(driver->getExtensionSet().m_glDeleteFramebuffersEXT) {
    // Both sizes are equal, so a render target has no padding; lock relies on this when it lets
    // the GL invert the rows.
    m_imageSize = size;
    m_textureSize = size;
    // No mip levels, so regenerateMipMapLevels returns at once.
    m_hasMipMaps = false;
    setIsRenderTarget(true);
}

COpenGLRenderTargetTexture::COpenGLRenderTargetTexture(const dimension2du& size,
                                                       COpenGLDriver* driver, PixelFormat format)
    : COpenGLRenderTargetTexture(size, driver) {
    const RenderTargetFormat glFormat = renderTargetFormatOf(format);
    m_internalFormat = glFormat.internalFormat;
    m_pixelFormat = glFormat.pixelFormat;
    m_pixelType = glFormat.pixelType;

    const COpenGLExtensionSet& extensions = driver->getExtensionSet();
    // Saved before the new frame buffer is bound, so the caller's binding can be put back at the
    // end.
    const GLuint previousFrameBuffer = boundFrameBuffer();
    extensions.extGlGenFramebuffers(1, &m_frameBuffer);
    extensions.extGlBindFramebuffer(GL_FRAMEBUFFER_EXT, m_frameBuffer);

    glGenTextures(1, &m_textureName);
    // Storage and parameters are set only when the driver can bind the texture to unit 0.
    if (driver->setActiveTexture(0, this)) {
        driver->selectTextureUnit(0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFormat.minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A null data pointer allocates storage without sending pixels; the contents are undefined
        // until drawn into.
        glTexImage2D(GL_TEXTURE_2D, 0, m_internalFormat, static_cast<GLsizei>(size.width),
                     static_cast<GLsizei>(size.height), 0, m_pixelFormat, m_pixelType, nullptr);
    }
    // Attaches level 0 as colour attachment 0 of the frame buffer bound above.
    extensions.extGlFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                         GL_TEXTURE_2D, m_textureName, 0);
    // A target that is current keeps receiving the drawing.
    extensions.extGlBindFramebuffer(GL_FRAMEBUFFER_EXT, previousFrameBuffer);
}

COpenGLRenderTargetTexture::~COpenGLRenderTargetTexture() {
    // Drops the reference that attachDepthTexture gave this target.
    m_depthTexture.release();
    // m_frameBuffer stays 0 for a depth texture, whose constructor chain makes no frame buffer.
    if (m_frameBuffer != 0 && m_deleteFrameBuffers != nullptr)
        m_deleteFrameBuffers(1, &m_frameBuffer);
}

PixelFormat COpenGLRenderTargetTexture::getColorFormat() const {
    return A8R8G8B8;
}

bool COpenGLRenderTargetTexture::isFrameBufferObject() const {
    return true;
}

void COpenGLRenderTargetTexture::bindRenderTarget() {
    m_driver->getExtensionSet().extGlBindFramebuffer(GL_FRAMEBUFFER_EXT, m_frameBuffer);
}

void COpenGLRenderTargetTexture::unbindRenderTarget() {
    // Binds the default frame buffer, not whichever one was bound before bindRenderTarget.
    m_driver->getExtensionSet().extGlBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

// ---------------------------------------------------------------------------------------------
// COpenGLDepthTexture

COpenGLDepthTexture::COpenGLDepthTexture(const dimension2du& size, COpenGLDriver* driver,
                                         bool useStencil)
    : COpenGLRenderTargetTexture(size, driver),
      m_useStencil(useStencil),
      m_deleteRenderBuffers(driver->getExtensionSet().m_glDeleteRenderbuffersEXT) {
    // Built on the size-only base constructor, so there is no colour texture or frame buffer, only
    // the depth storage made here.
    const COpenGLExtensionSet& extensions = driver->getExtensionSet();
    const auto width = static_cast<GLsizei>(size.width);
    const auto height = static_cast<GLsizei>(size.height);
    if (useStencil) {
        // With stencil the depth buffer is a texture, and attachDepthTexture attaches it as one.
        glGenTextures(1, &m_depthBuffer);
        ScopedTextureBinding binding(m_depthBuffer);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (extensions.hasExtension(kGL_EXT_packed_depth_stencil)) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8_EXT, width, height, 0,
                         GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, nullptr);
            // Packed storage holds both, so the same name serves as the stencil attachment, and
            // the destructor deletes it only once.
            m_stencilBuffer = m_depthBuffer;
        } else {
            // Without packed support only depth storage is made, and m_stencilBuffer stays 0.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0,
                         GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
        }
    } else {
        // The render buffer is left bound afterwards.
        extensions.extGlGenRenderbuffers(1, &m_depthBuffer);
        extensions.extGlBindRenderbuffer(GL_RENDERBUFFER_EXT, m_depthBuffer);
        extensions.extGlRenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width,
                                            height);
    }
}

COpenGLDepthTexture::~COpenGLDepthTexture() {
    if (m_depthBuffer != 0) {
        // m_useStencil records whether m_depthBuffer is a texture or a render buffer, and so which
        // delete call applies.
        if (m_useStencil)
            glDeleteTextures(1, &m_depthBuffer);
        else if (m_deleteRenderBuffers != nullptr)
            m_deleteRenderBuffers(1, &m_depthBuffer);
    }
    // Skips the packed case, where both names are the same and the texture was deleted above.
    if (m_stencilBuffer != 0 && m_stencilBuffer != m_depthBuffer)
        glDeleteTextures(1, &m_stencilBuffer);
}

// Empty, so the base versions neither change the viewport nor bind a frame buffer for a depth
// texture.
void COpenGLDepthTexture::bindRenderTarget() {}

void COpenGLDepthTexture::unbindRenderTarget() {}

bool COpenGLDepthTexture::attachDepthTexture(COpenGLRenderTargetTexture* colorTexture) {
    if (colorTexture == nullptr) return false;
    const COpenGLExtensionSet& extensions = m_driver->getExtensionSet();
    // Binding the colour target replaces the current frame buffer; this binding is restored on
    // both the failure and the success path.
    const GLuint previousFrameBuffer = boundFrameBuffer();
    // Makes the colour target's frame buffer current, so the attachments below go to it.
    colorTexture->bindRenderTarget();
    if (m_useStencil) {
        // Without packed support m_stencilBuffer is 0, so this call attaches no stencil texture.
        extensions.extGlFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                             GL_TEXTURE_2D, m_stencilBuffer, 0);
        extensions.extGlFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_TEXTURE_2D, m_depthBuffer, 0);
    } else {
        extensions.extGlFramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                                GL_RENDERBUFFER_EXT, m_depthBuffer);
    }
    // Checked while the colour frame buffer is still bound, since the status refers to the bound
    // one.
    const bool complete = checkFrameBufferStatus(m_driver);
    extensions.extGlBindFramebuffer(GL_FRAMEBUFFER_EXT, previousFrameBuffer);
    if (!complete) {
        getLogger()->logNarrow("FBO incomplete", kLogInformation);
        return false;
    }
    // On failure the attachments stay on the colour frame buffer, but no reference is taken.
    colorTexture->m_depthTexture = RefPtr<COpenGLDepthTexture>::share(this);
    return true;
}

// A status outside the listed cases logs only the generic message.
bool checkFrameBufferStatus(COpenGLDriver* driver) {
    const GLenum status = driver->getExtensionSet().extGlCheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    const char* reason = nullptr;
    switch (status) {
        case GL_FRAMEBUFFER_COMPLETE_EXT:
            return true;
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
            reason = "FBO has one or several incomplete image attachments";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
            reason = "FBO missing an image attachment";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
            reason = "FBO has one or several image attachments with different dimensions";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
            reason = "FBO has one or several image attachments with different internal formats";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
            reason = "FBO has invalid draw buffer";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
            reason = "FBO has invalid read buffer";
            break;
        case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
            reason = "FBO format unsupported";
            break;
        default:
            break;
    }
    if (reason != nullptr) getLogger()->logNarrow(reason, kLogError);
    getLogger()->logNarrow("FBO error", kLogError);
    return false;
}

}  // namespace vyk
