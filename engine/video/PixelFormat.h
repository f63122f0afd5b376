#pragma once

#include <cstdint>

namespace vyk {

// Pixel layouts of software images and textures. 16- and 32-bit pixels are little-endian words;
// R8G8B8 is three bytes in the order red, green, blue; an A8R8G8B8 pixel is the same u32 as an
// ARGB `color`. The float formats exist only for render-target textures. An A8 pixel is one
// byte of alpha over white: it reads as the ARGB colour alpha << 24 | 0xFFFFFF (glyph pages and
// other white pictures whose shape is all in their alpha, at a quarter of the memory).
enum PixelFormat : uint32_t {
    A1R5G5B5 = 0,
    A4R4G4B4 = 1,
    R5G6B5 = 2,
    R8G8B8 = 3,
    A8R8G8B8 = 4,
    R16F = 5,
    G16R16F = 6,
    A16B16G16R16F = 7,
    R32F = 8,
    G32R32F = 9,
    A32B32G32R32F = 10,
    // Not 12: that asks the Direct3D 9 render targets for the back buffer's format.
    A8 = 11,
};

// The last of the formats 0 to 4, which every image file format and driver knows.
inline constexpr uint32_t kLastImageFormat = A8R8G8B8;

// True for the formats a CImage can hold: 0 to 4 and A8.
constexpr bool isImageFormat(uint32_t format) {
    return format <= kLastImageFormat || format == A8;
}

// 16 for formats 0-2, 24 for R8G8B8, 32 for A8R8G8B8, 8 for A8, 0 for anything else.
int32_t bitsPerPixelOf(PixelFormat format);
// bitsPerPixelOf / 8.
int32_t bytesPerPixelOf(PixelFormat format);

struct PixelFormatMasks {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};
// The channel masks of a format; all zero for formats a CImage cannot hold.
PixelFormatMasks masksOf(PixelFormat format);

// Buffer conversion of count consecutive pixels from source to target. Same formats copy bytes;
// pairs without a rule (everything from A4R4G4B4, everything to A4R4G4B4 except from A8R8G8B8
// and A8, everything to A8 except from A8R8G8B8) leave the target untouched. A8 becomes white
// with its alpha in every other format, and A8R8G8B8 to A8 keeps the alpha alone. Source and
// target must not overlap unless they are equal.
void convertPixels(const void* source, PixelFormat sourceFormat, int32_t count, void* target,
                   PixelFormat targetFormat);

// Expands the pixel at pixel (bytesPerPixelOf(format) bytes) to ARGB. 0 for unknown formats.
uint32_t pixelToArgb(const void* pixel, PixelFormat format);

// The ARGB colour in the layout CImage::fill writes: A1R5G5B5 and R5G6B5 by truncation,
// A4R4G4B4 by the top four bits, A8R8G8B8 unchanged, A8 its alpha byte. Meaningless for R8G8B8
// (fill leaves such images alone) and returns 0 there.
uint32_t argbToFillValue(uint32_t argb, PixelFormat format);

// One row of the image-to-image copy: count pixels from source to target.
using ImageRowConverter = void (*)(const void* source, void* target, int32_t count);

// The image blitter for a (target, source) pair, or null when the pair has no rule. Same-format
// pairs of image formats copy bytes. A8 pairs are those of white A8R8G8B8.
ImageRowConverter findImageRowConverter(PixelFormat targetFormat, PixelFormat sourceFormat);

}  // namespace vyk
