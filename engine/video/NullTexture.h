#pragma once

#include "engine/video/Texture.h"

namespace vyk {

class CImage;

// What the null driver hands out for an image when asked to make stand-in textures: the image's
// size and format without its pixels, so that whatever is drawn with it is collected and
// batched as on a real driver.
class CNullTexture : public ITexture {
public:
    // A null image gives an empty texture.
    explicit CNullTexture(const CImage* image);

    // No pixels to lock.
    void* lock(bool readOnly = false) override;
    void unlock() override;
    const dimension2du& getImageSize() const override { return m_size; }
    const dimension2du& getSize() const override { return m_size; }
    DriverType getDriverType() const override { return kDriverNull; }
    PixelFormat getColorFormat() const override { return m_format; }
    uint32_t getPitch() const override { return 0; }

private:
    dimension2du m_size;
    PixelFormat m_format = A8R8G8B8;
};

}  // namespace vyk
