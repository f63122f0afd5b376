/*
 * Helpers for checking screenshots: writing an image to a PNG file and counting pixels close to a
 * given colour.
 */
#include "tests/support/ImageChecks.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/WriteFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageWriterPNG.h"

namespace vyk::test {

bool writePng(const CImage* image, const std::string& path) {
    auto file = RefPtr<IWriteFile>::adopt(
        createWriteFile(fromUtf8(path.c_str(), static_cast<uint32_t>(path.size())), false));
    // A file that cannot be opened gives false before any encoding is tried.
    if (!file) return false;
    auto writer = RefPtr<CImageWriterPNG>::adopt(new CImageWriterPNG());
    return writer->write(file.get(), image, 0);
}

int32_t colourDistance(color a, color b) {
    int32_t largest = 0;
    // Shifts 0, 8 and 16 take blue, green and red; alpha at 24 is ignored. For 0xFF102030 against
    // 0x00152010 the differences are 32, 0 and 5, so the result is 32.
    for (int shift = 0; shift < 24; shift += 8) {
        const auto ca = static_cast<int32_t>((a.getArgb() >> shift) & 0xFFu);
        const auto cb = static_cast<int32_t>((b.getArgb() >> shift) & 0xFFu);
        largest = std::max(largest, std::abs(ca - cb));
    }
    return largest;
}

int32_t countNear(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, color wanted,
                  int32_t tolerance) {
    const int32_t width = shot->m_width;
    const int32_t height = shot->m_height;
    int32_t n = 0;
    // The box is clamped to the image, so a box that lies wholly outside it, or has its corners
    // reversed, counts 0.
    for (int32_t y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(width, x1); ++x)
            if (colourDistance(shot->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)),
                               wanted) <= tolerance)
                ++n;
    return n;
}

}  // namespace vyk::test
