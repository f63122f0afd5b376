#pragma once

#include <d3d8.h>

#include "engine/core/RefCounted.h"
#include "engine/video/Texture.h"

namespace vyk {

class CD3D8Driver;

// The Direct3D 9 texture: image textures live in the managed pool with box-filtered mip
// levels; render targets live in the default pool and are rebuilt by the driver after a reset.
class CD3D8Texture : public ITexture {
public:
    // From an image, with the driver's texture creation flags.
    CD3D8Texture(CImage* image, CD3D8Driver* driver);
    // An empty render target, always in the back buffer's format (the format asked for is not
    // used).
    CD3D8Texture(CD3D8Driver* driver, const dimension2du& size, PixelFormat unused = A8R8G8B8);
    ~CD3D8Texture() override;

    void* lock(bool readOnly = false) override;
    void unlock() override;
    const dimension2du& getImageSize() const override { return m_imageSize; }
    const dimension2du& getSize() const override { return m_textureSize; }
    DriverType getDriverType() const override { return kDriverDirect3D8; }
    PixelFormat getColorFormat() const override { return m_colorFormat; }
    uint32_t getPitch() const override { return m_pitch; }
    bool hasMipMaps() const override { return m_hasMipMaps; }
    void regenerateMipMapLevels() override;
    bool isRenderTarget() const override { return m_isRenderTarget; }
    CImage* getImage() const override { return m_image.get(); }
    void releaseImage() override { m_image.release(); }

    IDirect3DTexture8* getD3DTexture() const { return m_texture; }
    // Level 0 of a render target (the texture keeps the reference); null otherwise.
    IDirect3DSurface8* getRenderTargetSurface() const { return m_renderTargetSurface; }
    // A reset drops default-pool objects; the render target is made again afterwards.
    void releaseDeviceObjects();
    bool recreateRenderTarget();

private:
    bool createTexture(const dimension2du& imageSize, PixelFormat imageFormat);
    bool uploadImage();
    bool createMipLevels(uint32_t level = 1);
    void applySize(const dimension2du& requested);

    RefPtr<CImage> m_image;
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DTexture8* m_texture = nullptr;
    IDirect3DSurface8* m_renderTargetSurface = nullptr;
    IDirect3DSurface8* m_systemSurface = nullptr;
    CD3D8Driver* m_driver = nullptr;
    dimension2du m_textureSize;
    dimension2du m_imageSize;
    uint32_t m_pitch = 0;
    PixelFormat m_colorFormat = A8R8G8B8;
    D3DFORMAT m_d3dFormat = D3DFMT_UNKNOWN;
    bool m_hasMipMaps = false;
    bool m_isRenderTarget = false;
    bool m_lockedSystemSurface = false;
};

}  // namespace vyk
