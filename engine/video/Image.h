#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/Color.h"
#include "engine/core/NameRegistry.h"
#include "engine/video/PixelFormat.h"

namespace vyk {

// A software image: width x height pixels of one PixelFormat, rows top to bottom without gaps.
// Drivers, codecs and sprites read the fields directly. An image never changes format or size;
// conversion makes a new one.
//
// Invariant: m_data is null exactly when the image has no pixels, and then width, height and
// pitch are 0. A side outside 1..kMaxImageSide (ImageLoader.h), a format a CImage cannot hold
// or a failed allocation gives such an empty image, so callers check m_data after construction.
// Pixel buffers are allocated with std::malloc and released with std::free.
class CImage : public ContentObject {
public:
    // Allocates an uncleared buffer of pitch x height bytes.
    CImage(const NameKey& name, PixelFormat format, int32_t width, int32_t height);
    // adopt: the image uses data itself and frees it (std::free) at destruction only when
    // deleteData is set. Otherwise the image copies pitch x height bytes from data into a buffer
    // of its own (left uncleared when data is null, adopted or not).
    CImage(const NameKey& name, PixelFormat format, int32_t width, int32_t height, void* data,
           bool adopt, bool deleteData);
    // A copy of source converted to format through blitImage. Width, height and flag come from
    // source. A pair without a blitter gives a zero-filled image; a null or empty source an
    // empty image.
    CImage(const NameKey& name, PixelFormat format, const CImage* source);
    ~CImage() override;

    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    uint32_t getContentType() const override;

    // The pixel expanded to ARGB; 0 outside the image (negative coordinates arrive as large
    // unsigned values).
    color getPixel(uint32_t x, uint32_t y) const;

    // Copies the whole image into the top-left corner of a caller buffer of width x height
    // pixels, converting pixel by pixel when the formats differ. pitch 0 means width times the
    // target's bytes per pixel. Nothing is written for a null or empty target or one smaller
    // than the image; target pixels outside the image stay as they are.
    void copyToBuffer(void* target, int32_t width, int32_t height, PixelFormat format,
                      int32_t pitch) const;

    // Copies the image into a buffer of another size by nearest-pixel sampling (mip-map
    // levels). pitch 0 means width times the target's bytes per pixel.
    void copyToBufferScaled(void* target, int32_t width, int32_t height, PixelFormat format,
                            int32_t pitch) const;

    // Sets every pixel to the colour converted to the image's format. R8G8B8 images are left
    // unchanged.
    void fill(color value);

    // blitImage(target, this, x, y).
    bool copyTo(CImage* target, int32_t x, int32_t y) const;

    uint8_t* m_data = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    int32_t m_bytesPerPixel = 0;
    // Always m_width * m_bytesPerPixel.
    int32_t m_pitch = 0;
    PixelFormat m_format = A1R5G5B5;
    // Set by the vimg loader from its footer and carried over by conversion; 0 or 1.
    uint8_t m_flag = 0;
    // When set, the destructor frees m_data.
    bool m_ownsData = false;
    uint32_t m_redMask = 0;
    uint32_t m_greenMask = 0;
    uint32_t m_blueMask = 0;
    uint32_t m_alphaMask = 0;

private:
    // Sets the masks, bits and bytes per pixel and pitch from the format and width, and
    // allocates pitch x height bytes when m_data is null. Leaves an empty image when the size
    // or format is unusable or the allocation fails.
    void setupFormat();
};

// Copies the whole source into target with its top-left pixel at (x, y), clipped to the target,
// converting each row by the image blitter of the (target, source) format pair. False, with
// nothing written, when the pair has no blitter or nothing of the source lands in the target.
bool blitImage(CImage* target, const CImage* source, int32_t x = 0, int32_t y = 0);

}  // namespace vyk
