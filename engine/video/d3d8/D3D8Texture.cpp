/*
 * Wraps a Direct3D 8 texture that is either filled from an image or used as a render target. The
 * image constructor picks a size and format, creates a managed texture, copies the pixels into
 * level 0 and optionally box-filters the lower mip levels. The render-target constructor registers
 * with the driver and builds a default-pool texture matching the back buffer. releaseDeviceObjects
 * and recreateRenderTarget drop and rebuild those render-target objects. lock and unlock give CPU
 * access, and render targets are read through a system-memory copy.
 */
#include "engine/video/d3d8/D3D8Texture.h"

#include "engine/core/Logger.h"
#include "engine/video/Image.h"
#include "engine/video/d3d8/D3D8Driver.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

namespace {

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

}  // namespace

CD3D8Texture::CD3D8Texture(CImage* image, CD3D8Driver* driver)
    : m_image(RefPtr<CImage>::share(image)), m_device(driver->getDevice()), m_driver(driver) {
    // The texture holds its own device reference, which the destructor releases.
    if (m_device) m_device->AddRef();
    // createTexture reads the same flag again to choose the level count; here it decides whether
    // the lower levels get filled.
    const bool mipMaps = driver->getTextureCreationFlag(kTextureCreateMipMaps);
    // Any failure is only logged, and the object is still constructed.
    if (!image || !image->m_data || !m_device ||
        !createTexture(dimension2du(static_cast<uint32_t>(image->m_width),
                                    static_cast<uint32_t>(image->m_height)),
                       image->m_format)) {
        logLine("Could not create DIRECT3D8 Texture.", kLogWarning);
    } else if (uploadImage() && mipMaps) {
        m_hasMipMaps = createMipLevels();
    }
    // When the driver asks for it, the image reference is dropped and only the device copy
    // remains.
    if (driver->getTextureCreationFlag(kTextureReleaseImage)) m_image.release();
}

CD3D8Texture::CD3D8Texture(CD3D8Driver* driver, const dimension2du& size, PixelFormat)
    : m_device(driver->getDevice()), m_driver(driver) {
    // This is set first so that releaseDeviceObjects, called from recreateRenderTarget, also frees
    // the texture and surfaces.
    m_isRenderTarget = true;
    if (m_device) m_device->AddRef();
    m_imageSize = size;
    // The destructor undoes this registration.
    driver->registerRenderTarget(this);
    recreateRenderTarget();
}

CD3D8Texture::~CD3D8Texture() {
    if (m_isRenderTarget && m_driver) m_driver->unregisterRenderTarget(this);
    releaseDeviceObjects();
    // releaseDeviceObjects frees the texture only for render targets, so image textures release it
    // here.
    if (m_texture) m_texture->Release();
    if (m_device) m_device->Release();
}

void CD3D8Texture::releaseDeviceObjects() {
    if (m_systemSurface) {
        m_systemSurface->Release();
        m_systemSurface = nullptr;
    }
    // Image textures keep their managed texture; only a render target's default-pool texture and
    // surface are released.
    if (!m_isRenderTarget) return;
    if (m_renderTargetSurface) {
        m_renderTargetSurface->Release();
        m_renderTargetSurface = nullptr;
    }
    if (m_texture) {
        m_texture->Release();
        m_texture = nullptr;
    }
}

void CD3D8Texture::applySize(const dimension2du& requested) {
    // Adjusts the requested size to the driver's support for non-power-of-two and non-square
    // textures and to its maximum width. m_imageSize is not touched.
    m_textureSize = d3d::chooseTextureSize(
        requested, m_driver->queryFeature(kFeatureTextureNonPowerOfTwo),
        m_driver->queryFeature(kFeatureTextureNonSquare), m_driver->getCaps().MaxTextureWidth);
}

bool CD3D8Texture::recreateRenderTarget() {
    // Previous objects are freed first, so this can be called again to rebuild them.
    releaseDeviceObjects();
    if (!m_device) return false;
    IDirect3DSurface8* backBuffer = nullptr;
    if (FAILED(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        logLine("Could not create RenderTarget texture: could not get BackBuffer.", kLogWarning);
        return false;
    }
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
    // X8R8G8B8 is replaced by its alpha-carrying counterpart so the target has an alpha channel.
    // Other back-buffer formats are used as they are.
    m_d3dFormat = desc.Format == D3DFMT_X8R8G8B8 ? D3DFMT_A8R8G8B8 : desc.Format;
    applySize(m_imageSize);
    const d3d::D3D8TextureFormat label = d3d::fromD3D8Format(m_d3dFormat);
    m_colorFormat = label.colorFormat;
    // For example, 256 pixels wide at 4 bytes per pixel gives a pitch of 1024.
    m_pitch = m_textureSize.width * label.bytesPerPixel;
    if (FAILED(m_device->CreateTexture(m_textureSize.width, m_textureSize.height, 1,
                                       D3DUSAGE_RENDERTARGET, m_d3dFormat, D3DPOOL_DEFAULT,
                                       &m_texture))) {
        m_texture = nullptr;
        logLine("Could not create render target texture", kLogInformation);
        return false;
    }
    // If the level-0 surface cannot be fetched, the method still returns true and leaves
    // m_renderTargetSurface null.
    if (FAILED(m_texture->GetSurfaceLevel(0, &m_renderTargetSurface)))
        m_renderTargetSurface = nullptr;
    return true;
}

bool CD3D8Texture::createTexture(const dimension2du& imageSize, PixelFormat imageFormat) {
    m_imageSize = imageSize;
    applySize(imageSize);
    // This preferred format picks the D3D format, and it is replaced below by the label of the
    // format actually created.
    m_colorFormat = m_driver->getBestTextureFormat(imageFormat);
    D3DFORMAT format = static_cast<D3DFORMAT>(d3d::textureFormatForImage(m_colorFormat));
    // A level count of 0 asks Direct3D for a full mip chain down to 1x1; 1 gives only the base
    // level.
    const UINT levels = m_driver->getTextureCreationFlag(kTextureCreateMipMaps) ? 0 : 1;
    if (FAILED(m_device->CreateTexture(m_textureSize.width, m_textureSize.height, levels, 0, format,
                                       D3DPOOL_MANAGED, &m_texture))) {
        // On failure, A8R8G8B8 falls back to A1R5G5B5 and R8G8B8 to R5G6B5, and creation is tried
        // once more. Any other format gives up.
        if (format == D3DFMT_A8R8G8B8)
            format = D3DFMT_A1R5G5B5;
        else if (format == D3DFMT_R8G8B8)
            format = D3DFMT_R5G6B5;
        else
            return false;
        if (FAILED(m_device->CreateTexture(m_textureSize.width, m_textureSize.height, levels, 0,
                                           format, D3DPOOL_MANAGED, &m_texture))) {
            m_texture = nullptr;
            return false;
        }
    }
    m_d3dFormat = format;
    // R8G8B8 used to be labelled colour format 0 with pitch 0.
    const d3d::D3D8TextureFormat label = d3d::fromD3D8Format(format);
    m_colorFormat = label.colorFormat;
    // This is a first estimate; uploadImage and lock replace it with the pitch Direct3D reports.
    m_pitch = m_textureSize.width * label.bytesPerPixel;
    return true;
}

bool CD3D8Texture::uploadImage() {
    D3DSURFACE_DESC desc;
    // The created size is read back, so the copy uses the actual level-0 dimensions, which can
    // differ from the image.
    m_texture->GetLevelDesc(0, &desc);
    m_textureSize = dimension2du(desc.Width, desc.Height);
    D3DLOCKED_RECT locked;
    if (FAILED(m_texture->LockRect(0, &locked, nullptr, 0))) {
        logLine("Could not lock D3D8 Texture.", kLogError);
        return false;
    }
    m_pitch = static_cast<uint32_t>(locked.Pitch);
    // The image writes its pixels in m_colorFormat and uses the locked pitch as the row stride.
    m_image->copyToBuffer(locked.pBits, static_cast<int32_t>(m_textureSize.width),
                          static_cast<int32_t>(m_textureSize.height), m_colorFormat,
                          static_cast<int32_t>(m_pitch));
    if (FAILED(m_texture->UnlockRect(0))) {
        logLine("Could not unlock D3D8 Texture.", kLogError);
        return false;
    }
    return true;
}

// Starting at the given level, each pass box-filters level-1 into level until the result is 1x1 or
// no lower level exists. For example, a 256x256 base fills 128, 64 and so on down to 1.
bool CD3D8Texture::createMipLevels(uint32_t level) {
    for (;; ++level) {
        IDirect3DSurface8* upperSurface = nullptr;
        IDirect3DSurface8* lowerSurface = nullptr;
        if (FAILED(m_texture->GetSurfaceLevel(level - 1, &upperSurface))) {
            logLine("Could not get upper surface level for mip map generation", kLogWarning);
            return false;
        }
        if (FAILED(m_texture->GetSurfaceLevel(level, &lowerSurface))) {
            upperSurface->Release();
            // Running out of levels ends the chain, and counts as success only when level is above
            // 1. For example, a chain that filled levels 1 and 2 stops at 3 and returns true.
            return level > 1;
        }
        D3DSURFACE_DESC upperDesc, lowerDesc;
        upperSurface->GetDesc(&upperDesc);
        lowerSurface->GetDesc(&lowerDesc);
        D3DLOCKED_RECT upperLocked, lowerLocked;
        bool ok = true;
        bool supported = true;
        // If the lower lock fails, the upper surface is unlocked at once, so neither stays locked
        // when released.
        if (FAILED(upperSurface->LockRect(&upperLocked, nullptr, 0))) {
            logLine("Could not lock upper texture for mip map generation", kLogWarning);
            ok = false;
        } else if (FAILED(lowerSurface->LockRect(&lowerLocked, nullptr, 0))) {
            logLine("Could not lock lower texture for mip map generation", kLogWarning);
            upperSurface->UnlockRect();
            ok = false;
        }
        if (ok) {
            const auto* upper = static_cast<const uint8_t*>(upperLocked.pBits);
            auto* lower = static_cast<uint8_t*>(lowerLocked.pBits);
            // Only levels of the same format, A8R8G8B8 or A1R5G5B5, can be filtered.
            if (upperDesc.Format != lowerDesc.Format) {
                logLine("Cannot copy mip maps with different formats.", kLogWarning);
                supported = false;
            } else if (upperDesc.Format == D3DFMT_A8R8G8B8) {
                d3d::boxFilter32(upper, upperLocked.Pitch, upperDesc.Width, upperDesc.Height, lower,
                                 lowerLocked.Pitch, lowerDesc.Width, lowerDesc.Height);
            } else if (upperDesc.Format == D3DFMT_A1R5G5B5) {
                d3d::boxFilter1555(upper, upperLocked.Pitch, upperDesc.Width, upperDesc.Height,
                                   lower, lowerLocked.Pitch, lowerDesc.Width, lowerDesc.Height);
            } else {
                logLine("Unsupported mipmap format, cannot copy.", kLogWarning);
                supported = false;
            }
            // Both unlocks run even if the first fails, and the result combines the two.
            ok = SUCCEEDED(upperSurface->UnlockRect());
            ok = SUCCEEDED(lowerSurface->UnlockRect()) && ok;
        }
        upperSurface->Release();
        lowerSurface->Release();
        // Once per texture: the other levels would fail the same way.
        if (!ok || !supported) return false;
        // A 1x1 lower level is the end of a chain; for example 4x1 goes to 2x1 and then 1x1.
        if (lowerDesc.Width <= 1 && lowerDesc.Height <= 1) return true;
    }
}

void CD3D8Texture::regenerateMipMapLevels() {
    // Refills the lower levels from level 0, for instance after a write through lock. This happens
    // only when the first generation succeeded.
    if (m_hasMipMaps && m_texture) createMipLevels();
}

void* CD3D8Texture::lock(bool readOnly) {
    if (!m_texture) return nullptr;
    const DWORD flags = readOnly ? D3DLOCK_READONLY : 0;
    D3DLOCKED_RECT locked;
    HRESULT result;
    // Render-target memory cannot be locked directly. Level 0 is copied into a system-memory
    // surface, which is created once and reused, and that copy is locked.
    if (m_isRenderTarget) {
        D3DSURFACE_DESC desc;
        m_texture->GetLevelDesc(0, &desc);
        result = S_OK;
        if (!m_systemSurface)
            result = m_device->CreateImageSurface(desc.Width, desc.Height, desc.Format,
                                                  &m_systemSurface);
        // Each step runs only if the previous one succeeded, so any failure ends in the log line
        // below.
        if (SUCCEEDED(result))
            result =
                m_device->CopyRects(m_renderTargetSurface, nullptr, 0, m_systemSurface, nullptr);
        if (SUCCEEDED(result)) result = m_systemSurface->LockRect(&locked, nullptr, flags);
    } else {
        result = m_texture->LockRect(0, &locked, nullptr, flags);
    }
    if (FAILED(result)) {
        logLine("Could not lock DIRECT3D8 Texture.", kLogError);
        return nullptr;
    }
    // The pitch reflects the surface just locked, so callers should read it after locking.
    m_pitch = static_cast<uint32_t>(locked.Pitch);
    return locked.pBits;
}

void CD3D8Texture::unlock() {
    if (!m_texture) return;
    if (m_isRenderTarget) {
        // Only the system-memory copy is unlocked; nothing is copied back to the render target.
        if (m_systemSurface) m_systemSurface->UnlockRect();
    } else {
        m_texture->UnlockRect(0);
    }
}

}  // namespace vyk
