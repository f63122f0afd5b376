#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/video/PixelFormat.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class CImage;

// A texture owned by one video driver. Drivers refuse textures whose getDriverType is not
// their own. Created with one reference for the caller of addTexture and its kin.
class ITexture : public IRefCounted {
public:
    ~ITexture() override = default;

    // The pixel data for reading or writing, or null; every successful lock is paired with
    // unlock.
    virtual void* lock(bool readOnly = false) = 0;
    virtual void unlock() = 0;
    // The size of the image the texture was made from.
    virtual const dimension2du& getImageSize() const = 0;
    // The size of the texture itself, after power-of-two and square adjustment; the image
    // sits unscaled in its top-left corner.
    virtual const dimension2du& getSize() const = 0;
    virtual DriverType getDriverType() const = 0;
    virtual PixelFormat getColorFormat() const = 0;
    // Bytes per row of the locked data; 0 while nothing is locked.
    virtual uint32_t getPitch() const = 0;
    virtual bool hasMipMaps() const;
    virtual void regenerateMipMapLevels();
    virtual bool isRenderTarget() const;
    // The source image the texture keeps, or null; the texture keeps the reference.
    virtual CImage* getImage() const;
    // Drops the kept source image.
    virtual void releaseImage();
    virtual bool isFrameBufferObject() const;
    // Makes the texture the drawing target.
    virtual void bindRenderTarget();
    virtual void unbindRenderTarget();

    void setIsRenderTarget(bool isTarget) { m_isRenderTarget = isTarget; }

protected:
    ITexture() = default;

    bool m_isRenderTarget = false;
};

}  // namespace vyk
