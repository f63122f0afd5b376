/*
 * Holds CImage pixel buffers and copies pixels between images and caller buffers. Each constructor
 * ends in setupFormat, which derives masks, sizes and pitch from the format and either allocates
 * the buffer or leaves the image empty; the other methods then begin by checking m_data. Copies
 * within one format use memcpy, other format pairs go through convertPixels per row or pixel, and
 * image-to-image copies go through the row converter that findImageRowConverter picks for the
 * (target, source) pair.
 */
#include "engine/video/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/content/ContentType.h"
#include "engine/video/ImageLoader.h"

namespace vyk {

namespace {

// Shared by image buffers and caller buffers, whose row step may differ from the image pitch.
uint8_t* pixelAt(uint8_t* data, int64_t pitch, int64_t bytesPerPixel, int64_t x, int64_t y) {
    return data + y * pitch + x * bytesPerPixel;
}

// The row length a caller buffer must have for width pixels of format; pitch 0 asks for exactly
// that. -1 when the given pitch cannot hold a row, so the last row would run past the buffer.
int64_t targetPitch(int64_t pitch, int64_t width, PixelFormat format) {
    // Example: width 10 in a 4-byte format gives rowBytes 40; pitch 0 yields 40, pitch 48 yields
    // 48, pitch 32 yields -1.
    const int64_t rowBytes = width * bytesPerPixelOf(format);
    if (pitch == 0) return rowBytes;
    return pitch >= rowBytes ? pitch : -1;
}

}  // namespace

CImage::CImage(const NameKey& name, PixelFormat format, int32_t width, int32_t height)
    : ContentObject(kContentFlagShared, name), m_width(width), m_height(height), m_format(format) {
    setupFormat();
}

CImage::CImage(const NameKey& name, PixelFormat format, int32_t width, int32_t height, void* data,
               bool adopt, bool deleteData)
    : ContentObject(kContentFlagShared, name), m_width(width), m_height(height), m_format(format) {
    // The adopted pointer is stored before setupFormat so that no buffer is allocated over it; if
    // the size or format is refused, setupFormat frees it only when deleteData made the image its
    // owner.
    if (adopt && data != nullptr) {
        m_data = static_cast<uint8_t*>(data);
        m_ownsData = deleteData;
        setupFormat();
        return;
    }
    setupFormat();
    // A null m_data here means the size was refused or malloc failed; otherwise the fresh buffer
    // is exactly pitch x height bytes.
    if (m_data != nullptr && data != nullptr) {
        std::memcpy(m_data, data, static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height));
    }
}

CImage::CImage(const NameKey& name, PixelFormat format, const CImage* source)
    : ContentObject(kContentFlagShared, name), m_format(format) {
    // Without a source the sides stay 0, so setupFormat leaves the image empty and the return
    // below is taken before source is read.
    if (source != nullptr) {
        m_width = source->m_width;
        m_height = source->m_height;
        m_flag = source->m_flag;
    }
    setupFormat();
    if (m_data == nullptr) return;
    // A pair without a blitter would otherwise hand out whatever the allocator left there.
    if (findImageRowConverter(m_format, source->m_format) == nullptr) {
        std::memset(m_data, 0, static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height));
        return;
    }
    blitImage(this, source, 0, 0);
}

CImage::~CImage() {
    if (m_ownsData) std::free(m_data);
}

uint32_t CImage::getContentType() const {
    return kContentTypeImage;
}

void CImage::setupFormat() {
    const PixelFormatMasks masks = masksOf(m_format);
    m_redMask = masks.red;
    m_greenMask = masks.green;
    m_blueMask = masks.blue;
    m_alphaMask = masks.alpha;
    m_bitsPerPixel = bitsPerPixelOf(m_format);
    m_bytesPerPixel = m_bitsPerPixel / 8;

    // The side cap bounds the buffer at 1 GiB, so every byte count below fits in 32 bits.
    if (!isImageFormat(m_format) || !isImageSideAcceptable(m_width, m_height)) {
        if (m_ownsData) std::free(m_data);
        m_data = nullptr;
        m_ownsData = false;
        m_width = 0;
        m_height = 0;
        m_pitch = 0;
        return;
    }
    m_pitch = m_width * m_bytesPerPixel;
    if (m_data != nullptr) return;

    m_data = static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height)));
    m_ownsData = m_data != nullptr;
    // A failed allocation ends in the same empty state as a refused size.
    if (m_data == nullptr) {
        m_width = 0;
        m_height = 0;
        m_pitch = 0;
    }
}

color CImage::getPixel(uint32_t x, uint32_t y) const {
    if (m_data == nullptr || x >= static_cast<uint32_t>(m_width) ||
        y >= static_cast<uint32_t>(m_height)) {
        return color(0);
    }
    return color(pixelToArgb(pixelAt(m_data, m_pitch, m_bytesPerPixel, x, y), m_format));
}

void CImage::copyToBuffer(void* target, int32_t width, int32_t height, PixelFormat format,
                          int32_t pitch) const {
    if (target == nullptr || width == 0 || height == 0) return;
    // The image is never clipped here, so the caller's buffer must be at least as large as the
    // image on both sides.
    if (width < m_width || height < m_height || m_data == nullptr) return;
    const int64_t rowStep = targetPitch(pitch, width, format);
    if (rowStep < 0) return;

    auto* out = static_cast<uint8_t*>(target);
    const auto rowBytes = static_cast<size_t>(m_pitch);
    if (format == m_format) {
        // Packed target rows take one memcpy; longer ones are copied row by row, leaving each
        // row's tail untouched.
        if (rowStep == m_pitch) {
            std::memcpy(out, m_data, rowBytes * static_cast<size_t>(m_height));
            return;
        }
        for (int32_t row = 0; row < m_height; ++row) {
            std::memcpy(out + row * rowStep, m_data + static_cast<size_t>(row) * rowBytes,
                        rowBytes);
        }
        return;
    }
    // Different formats: convertPixels turns the m_width pixels of each row into the target format
    // at the target's row step.
    for (int32_t row = 0; row < m_height; ++row) {
        convertPixels(m_data + static_cast<size_t>(row) * rowBytes, m_format, m_width,
                      out + row * rowStep, format);
    }
}

void CImage::copyToBufferScaled(void* target, int32_t width, int32_t height, PixelFormat format,
                                int32_t pitch) const {
    if (target == nullptr || width <= 0 || height <= 0 || m_data == nullptr) return;
    const int64_t rowStep = targetPitch(pitch, width, format);
    if (rowStep < 0) return;
    auto* out = static_cast<uint8_t*>(target);

    if (format == m_format && width == m_width && height == m_height) {
        if (rowStep == m_pitch) {
            std::memcpy(out, m_data, static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height));
            return;
        }
        for (int32_t row = 0; row < m_height; ++row) {
            uint8_t* targetRow = out + row * rowStep;
            std::memcpy(targetRow, m_data + static_cast<int64_t>(row) * m_pitch,
                        static_cast<size_t>(m_pitch));
            // Unlike copyToBuffer, the padding after each row is zeroed.
            std::memset(targetRow + m_pitch, 0, static_cast<size_t>(rowStep - m_pitch));
        }
        return;
    }

    const int64_t targetBytes = bytesPerPixelOf(format);
    // Each target pixel takes source column floor(i * stepX), kept as a running sum: 4 source
    // columns into 8 give stepX 0.5 and columns 0,0,1,1,2,2,3,3; 8 into 3 give about 2.67 and
    // columns 0, 2, 5.
    const float stepX = static_cast<float>(m_width) / static_cast<float>(width);
    const float stepY = static_cast<float>(m_height) / static_cast<float>(height);
    float sourceY = 0.0f;
    for (int32_t j = 0; j < height; ++j, sourceY += stepY) {
        // Rounding in the running sums can reach the image's edge when enlarging.
        const int64_t row = std::min<int64_t>(static_cast<int64_t>(sourceY), m_height - 1);
        float sourceX = 0.0f;
        for (int32_t i = 0; i < width; ++i, sourceX += stepX) {
            const int64_t column = std::min<int64_t>(static_cast<int64_t>(sourceX), m_width - 1);
            convertPixels(pixelAt(m_data, m_pitch, m_bytesPerPixel, column, row), m_format, 1,
                          pixelAt(out, rowStep, targetBytes, i, j), format);
        }
    }
}

void CImage::fill(color value) {
    // Three-byte pixels do not tile into the 4-byte pattern written below, so R8G8B8 is skipped.
    if (m_data == nullptr || m_format == R8G8B8) return;
    uint32_t word = argbToFillValue(value.getArgb(), m_format);
    // Repeat the pixel value across 32 bits: a 2-byte value v becomes v v and a 1-byte value b
    // becomes b b b b; 4-byte formats use the word as is.
    if (m_bytesPerPixel == 2) word = (word & 0xFFFFu) | word << 16;
    if (m_bytesPerPixel == 1) word = (word & 0xFFu) * 0x01010101u;

    const size_t total = static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height);
    // Split low byte first, so the first byte in memory holds the low bits of the fill value.
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    size_t offset = 0;
    for (; offset + 4 <= total; offset += 4)
        std::memcpy(m_data + offset, bytes, 4);
    // An odd count of 16-bit pixels leaves half a word, which still holds a pixel; one-byte
    // pixels leave up to three.
    if (offset < total) std::memcpy(m_data + offset, bytes, total - offset);
}

bool CImage::copyTo(CImage* target, int32_t x, int32_t y) const {
    return blitImage(target, this, x, y);
}

bool blitImage(CImage* target, const CImage* source, int32_t x, int32_t y) {
    if (target == nullptr || source == nullptr) return false;
    const ImageRowConverter convert = findImageRowConverter(target->m_format, source->m_format);
    if (convert == nullptr || target->m_data == nullptr || source->m_data == nullptr) return false;

    // In 64 bits: a position near the s32 limits must not wrap into the target.
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    // Example: a 10-wide source at x = -3 on an 8-wide target gives x0 = 0 and x1 = min(7, 8) = 7,
    // so 7 pixels per row are copied from source column 3.
    const int64_t x1 = std::min<int64_t>(int64_t{x} + source->m_width, target->m_width);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + source->m_height, target->m_height);
    if (x0 >= x1 || y0 >= y1) return false;

    // At most the target width, so the narrowing keeps the value.
    const auto count = static_cast<int32_t>(x1 - x0);
    const int64_t sourceX = x0 - x;
    const int64_t sourceY = y0 - y;
    const int64_t rows = y1 - y0;
    // An image blitted onto itself further down must be copied bottom-up, or rows it has
    // already written would be read again.
    const bool bottomUp = target == source && y > 0;
    for (int64_t k = 0; k < rows; ++k) {
        const int64_t r = bottomUp ? rows - 1 - k : k;
        convert(
            pixelAt(source->m_data, source->m_pitch, source->m_bytesPerPixel, sourceX, sourceY + r),
            pixelAt(target->m_data, target->m_pitch, target->m_bytesPerPixel, x0, y0 + r), count);
    }
    return true;
}

}  // namespace vyk
