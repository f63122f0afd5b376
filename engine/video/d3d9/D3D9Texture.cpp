/*
 * Wraps a Direct3D 9 texture in one of two forms: a managed texture filled from an engine image,
 * or a render-target texture in the default pool. Image textures are built in the order
 * createTexture, uploadImage, createMipLevels; the last fills each lower level from the one above
 * with the d3d box filters. Render targets register with the driver and are built by
 * recreateRenderTarget, which releaseDeviceObjects undoes. The device is AddRef'd on construction
 * and Released on destruction.
 */
#include "engine/video/d3d9/D3D9Texture.h"

#include "engine/core/Logger.h"
#include "engine/video/Image.h"
#include "engine/video/d3d9/D3D9Driver.h"
#include "engine/video/d3d9/Direct3DRules.h"

namespace vyk {

namespace {

void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

}  // namespace

// The image is released only after upload, so uploadImage can still read m_image. A missing image,
// image data or device skips createTexture and logs a warning, and mip levels are built only after
// a successful upload.
CD3D9Texture::CD3D9Texture(CImage* image, CD3D9Driver* driver)
    : m_image(RefPtr<CImage>::share(image)), m_device(driver->getDevice()), m_driver(driver) {
    if (m_device) m_device->AddRef();
    const bool mipMaps = driver->getTextureCreationFlag(kTextureCreateMipMaps);
    if (!image || !image->m_data || !m_device ||
        !createTexture(dimension2du(static_cast<uint32_t>(image->m_width),
                                    static_cast<uint32_t>(image->m_height)),
                       image->m_format)) {
        logLine("Could not create DIRECT3D9 Texture.", kLogWarning);
    } else if (uploadImage() && mipMaps) {
        m_hasMipMaps = createMipLevels();
    }
    // The image is dropped whether or not creation succeeded.
    if (driver->getTextureCreationFlag(kTextureReleaseImage)) m_image.release();
}

CD3D9Texture::CD3D9Texture(CD3D9Driver* driver, const dimension2du& size, PixelFormat format)
    : m_device(driver->getDevice()), m_driver(driver) {
    m_isRenderTarget = true;
    if (m_device) m_device->AddRef();
    m_imageSize = size;
    if (format == 12) {
        // The back buffer's format.
        m_colorFormat = driver->getColorFormat();
        m_d3dFormat = driver->getBackBufferFormat();
    } else {
        m_colorFormat = format;
        // Engine formats with no render-target format become D3DFMT_UNKNOWN, which
        // recreateRenderTarget turns into an invalid-call failure without calling the device.
        m_d3dFormat = static_cast<D3DFORMAT>(d3d::renderTargetFormat(format));
    }
    driver->registerRenderTarget(this);
    recreateRenderTarget();
}

// Unregistering comes first so the driver keeps no pointer to this object. For render targets
// releaseDeviceObjects already nulls m_texture, so the Release below only reaches image textures.
CD3D9Texture::~CD3D9Texture() {
    if (m_isRenderTarget && m_driver) m_driver->unregisterRenderTarget(this);
    releaseDeviceObjects();
    if (m_texture) m_texture->Release();
    if (m_device) m_device->Release();
}

// Drops the system-memory copy that lock makes, and for render targets also the surface and
// texture. Pointers are nulled, so a repeated call or the destructor releases nothing twice.
void CD3D9Texture::releaseDeviceObjects() {
    if (m_systemSurface) {
        m_systemSurface->Release();
        m_systemSurface = nullptr;
    }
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

// Example: a 300 x 200 request, with neither non-power-of-two nor non-square support and
// MaxTextureWidth 2048, gives 512 x 256 and then 512 x 512.
void CD3D9Texture::applySize(const dimension2du& requested) {
    const D3DCAPS9& caps = m_driver->getCaps();
    m_textureSize = d3d::chooseTextureSize(
        requested, m_driver->queryFeature(kFeatureTextureNonPowerOfTwo),
        m_driver->queryFeature(kFeatureTextureNonSquare), caps.MaxTextureWidth);
}

bool CD3D9Texture::recreateRenderTarget() {
    releaseDeviceObjects();
    if (!m_device) return false;
    applySize(m_imageSize);
    // bytesPerPixel returns 0 for float formats, so m_pitch stays 0 for them until lock reads the
    // real pitch.
    m_pitch = m_textureSize.width * d3d::bytesPerPixel(m_d3dFormat);
    HRESULT result = D3DERR_INVALIDCALL;
    if (m_d3dFormat != D3DFMT_UNKNOWN) {
        result = m_device->CreateTexture(m_textureSize.width, m_textureSize.height, 1,
                                         D3DUSAGE_RENDERTARGET, m_d3dFormat, D3DPOOL_DEFAULT,
                                         &m_texture, nullptr);
    }
    if (FAILED(result)) {
        m_texture = nullptr;
        if (result == D3DERR_INVALIDCALL)
            logLine("Could not create render target texture: Invalid Call", kLogInformation);
        else if (result == D3DERR_OUTOFVIDEOMEMORY)
            logLine("Could not create render target texture: Out of Video Memory", kLogInformation);
        else if (result == E_OUTOFMEMORY)
            logLine("Could not create render target texture: Out of Memory", kLogInformation);
        else
            logLine("Could not create render target texture", kLogInformation);
        return false;
    }
    if (FAILED(m_texture->GetSurfaceLevel(0, &m_renderTargetSurface)))
        m_renderTargetSurface = nullptr;
    return true;
}

bool CD3D9Texture::createTexture(const dimension2du& imageSize, PixelFormat imageFormat) {
    m_imageSize = imageSize;
    applySize(imageSize);
    m_colorFormat = m_driver->getBestTextureFormat(imageFormat);
    D3DFORMAT format = static_cast<D3DFORMAT>(d3d::textureFormatForImage(m_colorFormat));
    const bool mipMaps = m_driver->getTextureCreationFlag(kTextureCreateMipMaps);
    // The driver never reports automatic mip-map generation, so levels are always ours.
    m_hardwareMipMaps = false;
    // A level count of 0 makes Direct3D build the full chain down to 1 x 1, which createMipLevels
    // then fills. A count of 1 makes a single level.
    const UINT levels = mipMaps ? 0 : 1;
    HRESULT result = m_device->CreateTexture(m_textureSize.width, m_textureSize.height, levels, 0,
                                             format, D3DPOOL_MANAGED, &m_texture, nullptr);
    // If the device refuses the format, A8R8G8B8 and R8G8B8 are retried once as 16-bit formats.
    // Any other format fails at once.
    if (FAILED(result)) {
        if (format == D3DFMT_A8R8G8B8)
            format = D3DFMT_A1R5G5B5;
        else if (format == D3DFMT_R8G8B8)
            format = D3DFMT_R5G6B5;
        else
            return false;
        result = m_device->CreateTexture(m_textureSize.width, m_textureSize.height, levels, 0,
                                         format, D3DPOOL_MANAGED, &m_texture, nullptr);
        if (FAILED(result)) {
            m_texture = nullptr;
            return false;
        }
    }
    // The colour format is taken from the format actually created, so after a fallback uploadImage
    // converts the image to the 16-bit layout.
    m_d3dFormat = format;
    m_colorFormat = d3d::fromD3D9Format(format);
    m_pitch = m_textureSize.width * d3d::bytesPerPixel(format);
    return true;
}

// Level 0's real size replaces the size chosen by applySize. The image is then converted at the
// locked pitch, which can exceed width times bytes per pixel.
bool CD3D9Texture::uploadImage() {
    D3DSURFACE_DESC desc;
    m_texture->GetLevelDesc(0, &desc);
    m_textureSize = dimension2du(desc.Width, desc.Height);
    D3DLOCKED_RECT locked;
    if (FAILED(m_texture->LockRect(0, &locked, nullptr, 0))) {
        logLine("Could not lock D3D9 Texture.", kLogError);
        return false;
    }
    m_pitch = static_cast<uint32_t>(locked.Pitch);
    m_image->copyToBuffer(locked.pBits, static_cast<int32_t>(m_textureSize.width),
                          static_cast<int32_t>(m_textureSize.height), m_colorFormat,
                          static_cast<int32_t>(m_pitch));
    if (FAILED(m_texture->UnlockRect(0))) {
        logLine("Could not unlock D3D9 Texture.", kLogError);
        return false;
    }
    return true;
}

// Fills `level` from `level - 1`, then moves down one level at a time. The loop ends with true
// once a 1 x 1 level is written or the chain runs out. It ends with false on any lock or unlock
// failure, or when the texture has only one level. A format mismatch or an unsupported format is
// only logged, and that level is left unfilled.
bool CD3D9Texture::createMipLevels(uint32_t level) {
    if (m_hardwareMipMaps) return true;
    for (;; ++level) {
        IDirect3DSurface9* upperSurface = nullptr;
        IDirect3DSurface9* lowerSurface = nullptr;
        if (FAILED(m_texture->GetSurfaceLevel(level - 1, &upperSurface))) {
            logLine("Could not get upper surface level for mip map generation", kLogWarning);
            return false;
        }
        if (FAILED(m_texture->GetSurfaceLevel(level, &lowerSurface))) {
            upperSurface->Release();
            // Past the last level of the chain: the levels are complete.
            return level > 1;
        }
        D3DSURFACE_DESC upperDesc, lowerDesc;
        upperSurface->GetDesc(&upperDesc);
        lowerSurface->GetDesc(&lowerDesc);
        D3DLOCKED_RECT upperLocked, lowerLocked;
        bool ok = true;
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
            if (upperDesc.Format != lowerDesc.Format) {
                logLine("Cannot copy mip maps with different formats.", kLogWarning);
            } else if (upperDesc.Format == D3DFMT_A8R8G8B8) {
                d3d::boxFilter32(upper, upperLocked.Pitch, upperDesc.Width, upperDesc.Height, lower,
                                 lowerLocked.Pitch, lowerDesc.Width, lowerDesc.Height);
            } else if (upperDesc.Format == D3DFMT_R5G6B5 || upperDesc.Format == D3DFMT_A1R5G5B5) {
                d3d::boxFilter16(upper, upperLocked.Pitch, upperDesc.Width, upperDesc.Height, lower,
                                 lowerLocked.Pitch, lowerDesc.Width, lowerDesc.Height,
                                 m_colorFormat == A1R5G5B5);
            } else {
                logLine("Unsupported mipmap format, cannot copy.", kLogWarning);
            }
            // Both surfaces are unlocked even if the first unlock fails, and either failure stops
            // the loop.
            ok = SUCCEEDED(upperSurface->UnlockRect());
            ok = SUCCEEDED(lowerSurface->UnlockRect()) && ok;
        }
        upperSurface->Release();
        lowerSurface->Release();
        // Every level down to 1 x 1 is made: levels below 3 x 3 still need contents.
        if (!ok) return false;
        if (lowerDesc.Width <= 1 && lowerDesc.Height <= 1) return true;
    }
}

void CD3D9Texture::regenerateMipMapLevels() {
    if (m_hasMipMaps && m_texture) createMipLevels();
}

// A render target's contents are copied on every lock into a system-memory surface with the same
// size and format. That surface is made on the first lock and kept until releaseDeviceObjects.
// Image textures lock level 0 directly. m_pitch becomes the locked pitch.
void* CD3D9Texture::lock(bool readOnly) {
    if (!m_texture) return nullptr;
    const DWORD flags = readOnly ? D3DLOCK_READONLY : 0;
    D3DLOCKED_RECT locked;
    HRESULT result;
    if (m_isRenderTarget) {
        D3DSURFACE_DESC desc;
        m_texture->GetLevelDesc(0, &desc);
        result = S_OK;
        if (!m_systemSurface) {
            result = m_device->CreateOffscreenPlainSurface(
                desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &m_systemSurface, nullptr);
        }
        if (SUCCEEDED(result))
            result = m_device->GetRenderTargetData(m_renderTargetSurface, m_systemSurface);
        if (SUCCEEDED(result)) result = m_systemSurface->LockRect(&locked, nullptr, flags);
    } else {
        result = m_texture->LockRect(0, &locked, nullptr, flags);
    }
    if (FAILED(result)) {
        logLine("Could not lock DIRECT3D9 Texture.", kLogError);
        return nullptr;
    }
    m_pitch = static_cast<uint32_t>(locked.Pitch);
    return locked.pBits;
}

void CD3D9Texture::unlock() {
    if (!m_texture) return;
    if (m_isRenderTarget) {
        if (m_systemSurface) m_systemSurface->UnlockRect();
    } else {
        m_texture->UnlockRect(0);
    }
}

}  // namespace vyk
