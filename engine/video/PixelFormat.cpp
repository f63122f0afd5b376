/*
 * Converts pixels between the software image formats and answers per-format questions about size,
 * channel masks, ARGB value and fill value. Pixel words are read and written byte by byte,
 * per-pixel rules repack one word into another, and row converters apply a rule to count pixels
 * while stepping each pointer by its format's byte size. Two lookup tables choose a row converter
 * for a format pair: findBufferConverter, reached through convertPixels, and
 * findImageRowConverter, handed out for image-to-image copies. They share the row functions but
 * not every pair or widening rule, so a change to one table does not carry over to the other.
 */
#include "engine/video/PixelFormat.h"

#include <cstring>

namespace vyk {

namespace {

// Pixels are little-endian whatever the host, so words are assembled byte by byte.
uint32_t read16(const uint8_t* p) {
    // The bytes 0x34, 0x12 read as 0x1234; reading byte by byte also means no pointer has to be
    // aligned to two bytes.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

void write16(uint8_t* p, uint32_t value) {
    // The cast keeps only the low byte, so bits of value above 15 are dropped.
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t read32(const uint8_t* p) {
    // Same order on four bytes: byte 3 holds bits 24 to 31, which for A8R8G8B8 is the alpha.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void write32(uint8_t* p, uint32_t value) {
    // Each cast keeps the low eight bits of the shifted value, so the four stores together hold
    // the whole word.
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

void writeRgb(uint8_t* p, uint32_t red, uint32_t green, uint32_t blue) {
    // Byte order red, green, blue; each channel is expected in 0-255 and the cast drops any higher
    // bits.
    p[0] = static_cast<uint8_t>(red);
    p[1] = static_cast<uint8_t>(green);
    p[2] = static_cast<uint8_t>(blue);
}

// Channel widening: shifting leaves the low bits 0 (31 -> 248); replication repeats the top
// bits below (31 -> 255, 1 -> 8).
constexpr uint32_t expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

// Per-pixel rules, named source-to-target.

uint32_t a1r5g5b5ToArgbReplicated(uint32_t p) {
    // Bit 15 becomes a full or empty alpha byte and the channels are widened by replication, so
    // 0xFC00 (alpha set, red 31) gives 0xFFFF0000.
    const uint32_t alpha = (p & 0x8000u) != 0 ? 0xFFu : 0u;
    return alpha << 24 | expand5((p >> 10) & 0x1Fu) << 16 | expand5((p >> 5) & 0x1Fu) << 8 |
           expand5(p & 0x1Fu);
}

uint32_t a4r4g4b4ToArgbShifted(uint32_t p) {
    // Each nibble lands in the top of its byte with the low nibble 0, so 0xF84C gives 0xF08040C0
    // and a full channel reads 0xF0, not 0xFF.
    return ((p >> 12) & 0xFu) << 28 | ((p >> 8) & 0xFu) << 20 | ((p >> 4) & 0xFu) << 12 |
           (p & 0xFu) << 4;
}

uint32_t r5g6b5ToArgbShifted(uint32_t p) {
    // Always opaque. Red bits 11-15 move to 19-23, green 5-10 to 10-15 and blue 0-4 to 3-7, so
    // white 0xFFFF gives 0xFFF8FCF8.
    return 0xFF000000u | ((p >> 11) & 0x1Fu) << 19 | ((p >> 5) & 0x3Fu) << 10 | (p & 0x1Fu) << 3;
}

// g6 = g5 * 2; the alpha bit is dropped.
uint32_t a1r5g5b5ToR5g6b5(uint32_t p) {
    // Bits 5-14 (red and green) move up one and bit 5 is left 0, so 0xFFFF gives 0xFFDF, green 62
    // rather than 63.
    return (p & 0x7FE0u) << 1 | (p & 0x1Fu);
}

// Green loses its lowest bit; opaque.
uint32_t r5g6b5ToA1r5g5b5(uint32_t p) {
    // Bits 6-15 move down one, so bit 5 falls off; 0xFFFF gives 0xFFFF.
    return 0x8000u | (p & 0xFFC0u) >> 1 | (p & 0x1Fu);
}

uint32_t rgbToA1r5g5b5(uint32_t alphaBit, uint32_t red, uint32_t green, uint32_t blue) {
    // Keeps the top five bits of each channel, so 255, 128 and 7 become 31, 16 and 0; alphaBit
    // must be 0 or 1, since it is not masked before the shift.
    return alphaBit << 15 | (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
}

uint32_t rgbToR5g6b5(uint32_t red, uint32_t green, uint32_t blue) {
    // Green keeps its top six bits, red and blue five: 255, 128 and 7 give 0xFC00.
    return (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3);
}

uint32_t argbToA4r4g4b4(uint32_t c) {
    // Takes the top nibble of each byte; c >> 28 needs no mask because the word is unsigned.
    return (c >> 28) << 12 | ((c >> 20) & 0xFu) << 8 | ((c >> 12) & 0xFu) << 4 | ((c >> 4) & 0xFu);
}

uint32_t argbToA1r5g5b5(uint32_t c) {
    // c >> 31 is the top bit of the alpha byte, so alpha 0x80 or more is opaque and 0x7F or less
    // transparent.
    return rgbToA1r5g5b5(c >> 31, (c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu);
}

uint32_t argbToR5g6b5(uint32_t c) {
    // The alpha byte is dropped, as R5G6B5 has no alpha.
    return rgbToR5g6b5((c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu);
}

// White under the alpha of an A8 pixel.
constexpr uint32_t alphaToArgb(uint32_t alpha) {
    return alpha << 24 | 0x00FFFFFFu;
}

// Row converters: count pixels from s to t.

template <int32_t kBytes>
void copyRow(const void* s, void* t, int32_t count) {
    // memmove rather than memcpy, so an equal or overlapping source and target still end up
    // holding the source bytes.
    std::memmove(t, s, static_cast<size_t>(count) * kBytes);
}

void rowA1r5g5b5ToR5g6b5(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // Source and target step by their own pixel sizes; with two bytes on each side the same buffer
    // works in place, since each pixel is read before its slot is written.
    for (int32_t i = 0; i < count; ++i, in += 2, out += 2)
        write16(out, a1r5g5b5ToR5g6b5(read16(in)));
}

void rowA1r5g5b5ToR8g8b8Shifted(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // Alpha is dropped and channels are widened by shifting, so 31 becomes 248; the image table
    // uses the replicated row below for this pair.
    for (int32_t i = 0; i < count; ++i, in += 2, out += 3) {
        const uint32_t p = read16(in);
        writeRgb(out, ((p >> 10) & 0x1Fu) << 3, ((p >> 5) & 0x1Fu) << 3, (p & 0x1Fu) << 3);
    }
}

void rowA1r5g5b5ToR8g8b8Replicated(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // Widened with expand5 instead, so 31 becomes 255.
    for (int32_t i = 0; i < count; ++i, in += 2, out += 3) {
        const uint32_t p = read16(in);
        writeRgb(out, expand5((p >> 10) & 0x1Fu), expand5((p >> 5) & 0x1Fu), expand5(p & 0x1Fu));
    }
}

void rowA1r5g5b5ToA8r8g8b8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 2, out += 4) {
        write32(out, a1r5g5b5ToArgbReplicated(read16(in)));
    }
}

void rowA4r4g4b4ToA8r8g8b8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // The only rule from A4R4G4B4: findBufferConverter has no A4R4G4B4 source, so only the image
    // table reaches it.
    for (int32_t i = 0; i < count; ++i, in += 2, out += 4) {
        write32(out, a4r4g4b4ToArgbShifted(read16(in)));
    }
}

void rowR5g6b5ToA1r5g5b5(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 2, out += 2)
        write16(out, r5g6b5ToA1r5g5b5(read16(in)));
}

void rowR5g6b5ToR8g8b8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // Widened by shifting: red and blue 31 become 248, green 63 becomes 252.
    for (int32_t i = 0; i < count; ++i, in += 2, out += 3) {
        const uint32_t p = read16(in);
        writeRgb(out, ((p >> 11) & 0x1Fu) << 3, ((p >> 5) & 0x3Fu) << 2, (p & 0x1Fu) << 3);
    }
}

void rowR5g6b5ToA8r8g8b8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 2, out += 4) {
        write32(out, r5g6b5ToArgbShifted(read16(in)));
    }
}

void rowR8g8b8ToA1r5g5b5(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 3, out += 2) {
        // R8G8B8 has no alpha, so every pixel gets alpha bit 1 (opaque).
        write16(out, rgbToA1r5g5b5(1, in[0], in[1], in[2]));
    }
}

void rowR8g8b8ToR5g6b5(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 3, out += 2) {
        write16(out, rgbToR5g6b5(in[0], in[1], in[2]));
    }
}

void rowR8g8b8ToA8r8g8b8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // in[0] is red, so it goes to bits 16-23; alpha is full.
    for (int32_t i = 0; i < count; ++i, in += 3, out += 4) {
        write32(out, 0xFF000000u | static_cast<uint32_t>(in[0]) << 16 |
                         static_cast<uint32_t>(in[1]) << 8 | in[2]);
    }
}

void rowA8r8g8b8ToA1r5g5b5(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 4, out += 2)
        write16(out, argbToA1r5g5b5(read32(in)));
}

void rowA8r8g8b8ToA4r4g4b4(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 4, out += 2)
        write16(out, argbToA4r4g4b4(read32(in)));
}

void rowA8r8g8b8ToR5g6b5(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 4, out += 2)
        write16(out, argbToR5g6b5(read32(in)));
}

void rowA8r8g8b8ToR8g8b8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // The whole word is read and its alpha byte dropped; red, green and blue are written in byte
    // order.
    for (int32_t i = 0; i < count; ++i, in += 4, out += 3) {
        const uint32_t c = read32(in);
        writeRgb(out, (c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu);
    }
}

void rowA8ToA1r5g5b5(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // White under the alpha: alpha 0x80 or more gives 0xFFFF, less gives 0x7FFF.
    for (int32_t i = 0; i < count; ++i, ++in, out += 2)
        write16(out, argbToA1r5g5b5(alphaToArgb(*in)));
}

void rowA8ToA4r4g4b4(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // The alpha's top nibble over white: 0x9A gives 0x9FFF.
    for (int32_t i = 0; i < count; ++i, ++in, out += 2)
        write16(out, argbToA4r4g4b4(alphaToArgb(*in)));
}

void rowA8ToR5g6b5(const void* s, void* t, int32_t count) {
    auto* out = static_cast<uint8_t*>(t);
    // R5G6B5 cannot hold the alpha, so every pixel is white 0xFFFF and the source is never read.
    static_cast<void>(s);
    for (int32_t i = 0; i < count; ++i, out += 2)
        write16(out, 0xFFFFu);
}

void rowA8ToR8g8b8(const void* s, void* t, int32_t count) {
    static_cast<void>(s);
    // Likewise every byte becomes 0xFF: white with the alpha dropped.
    std::memset(t, 0xFF, static_cast<size_t>(count) * 3);
}

void rowA8ToA8r8g8b8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    // 0x40 gives 0x40FFFFFF.
    for (int32_t i = 0; i < count; ++i, ++in, out += 4)
        write32(out, alphaToArgb(*in));
}

void rowA8r8g8b8ToA8(const void* s, void* t, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(s);
    auto* out = static_cast<uint8_t*>(t);
    for (int32_t i = 0; i < count; ++i, in += 4, ++out)
        *out = in[3];
}

// The rules from A8: white A8R8G8B8's pairs. The image table, like A8R8G8B8's, has no rule to
// R5G6B5.
ImageRowConverter fromA8(PixelFormat targetFormat, bool imageTable) {
    if (imageTable && targetFormat == R5G6B5) return nullptr;
    switch (targetFormat) {
        case A1R5G5B5:
            return rowA8ToA1r5g5b5;
        case A4R4G4B4:
            return rowA8ToA4r4g4b4;
        case R5G6B5:
            return rowA8ToR5g6b5;
        case R8G8B8:
            return rowA8ToR8g8b8;
        case A8R8G8B8:
            return rowA8ToA8r8g8b8;
        // A8 to A8 never gets here, because both tables test for equal formats first; float
        // targets get null.
        default:
            return nullptr;
    }
}

ImageRowConverter sameFormatCopy(PixelFormat format) {
    // The bytes per pixel come from the template argument; float and unknown formats get null, so
    // even equal float formats are not copied by either table.
    switch (format) {
        case A8:
            return copyRow<1>;
        case A1R5G5B5:
        case A4R4G4B4:
        case R5G6B5:
            return copyRow<2>;
        case R8G8B8:
            return copyRow<3>;
        case A8R8G8B8:
            return copyRow<4>;
        default:
            return nullptr;
    }
}

// The buffer conversion table; it differs from the image blitter table below.
ImageRowConverter findBufferConverter(PixelFormat sourceFormat, PixelFormat targetFormat) {
    // Equality is tested before the A8 branch, so A8 to A8 is a one-byte copy.
    if (sourceFormat == targetFormat) return sameFormatCopy(sourceFormat);
    if (sourceFormat == A8) return fromA8(targetFormat, false);
    // A4R4G4B4 has no case here and falls to default, so this table converts nothing from it.
    switch (sourceFormat) {
        case A1R5G5B5:
            switch (targetFormat) {
                case R5G6B5:
                    return rowA1r5g5b5ToR5g6b5;
                case R8G8B8:
                    return rowA1r5g5b5ToR8g8b8Shifted;
                case A8R8G8B8:
                    return rowA1r5g5b5ToA8r8g8b8;
                default:
                    return nullptr;
            }
        case R5G6B5:
            switch (targetFormat) {
                case A1R5G5B5:
                    return rowR5g6b5ToA1r5g5b5;
                case R8G8B8:
                    return rowR5g6b5ToR8g8b8;
                case A8R8G8B8:
                    return rowR5g6b5ToA8r8g8b8;
                default:
                    return nullptr;
            }
        case R8G8B8:
            switch (targetFormat) {
                case A1R5G5B5:
                    return rowR8g8b8ToA1r5g5b5;
                case R5G6B5:
                    return rowR8g8b8ToR5g6b5;
                case A8R8G8B8:
                    return rowR8g8b8ToA8r8g8b8;
                default:
                    return nullptr;
            }
        case A8R8G8B8:
            switch (targetFormat) {
                case A1R5G5B5:
                    return rowA8r8g8b8ToA1r5g5b5;
                case A4R4G4B4:
                    return rowA8r8g8b8ToA4r4g4b4;
                case R5G6B5:
                    return rowA8r8g8b8ToR5g6b5;
                case R8G8B8:
                    return rowA8r8g8b8ToR8g8b8;
                // The only rule to A8 in this table.
                case A8:
                    return rowA8r8g8b8ToA8;
                default:
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

}  // namespace

int32_t bitsPerPixelOf(PixelFormat format) {
    switch (format) {
        case A1R5G5B5:
        case A4R4G4B4:
        case R5G6B5:
            return 16;
        case R8G8B8:
            return 24;
        case A8R8G8B8:
            return 32;
        case A8:
            return 8;
        default:
            return 0;
    }
}

int32_t bytesPerPixelOf(PixelFormat format) {
    // Integer division: R8G8B8 gives 3, and formats with 0 bits give 0.
    return bitsPerPixelOf(format) / 8;
}

PixelFormatMasks masksOf(PixelFormat format) {
    switch (format) {
        case A1R5G5B5:
            // Masks mark bit positions in the pixel word and match the shifts of the rules above:
            // A1R5G5B5 red 0x7C00 is bits 10-14, read as (p >> 10) & 0x1F.
            return {0x7C00u, 0x03E0u, 0x001Fu, 0x8000u};
        case A4R4G4B4:
            return {0x0F00u, 0x00F0u, 0x000Fu, 0xF000u};
        case R5G6B5:
            return {0xF800u, 0x07E0u, 0x001Fu, 0u};
        case R8G8B8:
            return {0xFF0000u, 0x00FF00u, 0x0000FFu, 0u};
        case A8R8G8B8:
            return {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFF000000u};
        case A8:
            // A8 has only the alpha mask, over its one byte.
            return {0u, 0u, 0u, 0xFFu};
        default:
            return {0u, 0u, 0u, 0u};
    }
}

void convertPixels(const void* source, PixelFormat sourceFormat, int32_t count, void* target,
                   PixelFormat targetFormat) {
    // Returns before the table lookup when a pointer is null or count is 0 or less, so the row
    // functions never get a negative count to cast to size_t.
    if (source == nullptr || target == nullptr || count <= 0) return;
    if (ImageRowConverter convert = findBufferConverter(sourceFormat, targetFormat)) {
        convert(source, target, count);
    }
}

uint32_t pixelToArgb(const void* pixel, PixelFormat format) {
    const auto* p = static_cast<const uint8_t*>(pixel);
    switch (format) {
        case A1R5G5B5:
            // A1R5G5B5 widens by replication while A4R4G4B4 and R5G6B5 shift, so white 0xFFFF
            // reads as 0xFFFFFFFF here but as 0xFFF8FCF8 in R5G6B5.
            return a1r5g5b5ToArgbReplicated(read16(p));
        case A4R4G4B4:
            return a4r4g4b4ToArgbShifted(read16(p));
        case R5G6B5:
            return r5g6b5ToArgbShifted(read16(p));
        case R8G8B8:
            // p[0] is red, matching the byte order of the R8G8B8 rows.
            return 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 |
                   static_cast<uint32_t>(p[1]) << 8 | p[2];
        case A8R8G8B8:
            return read32(p);
        case A8:
            return alphaToArgb(p[0]);
        default:
            return 0;
    }
}

// 0x80FF8000 gives 0xFE00 in A1R5G5B5, 0x8F80 in A4R4G4B4 and 0x80 in A8; R8G8B8 and float formats
// fall to default.
uint32_t argbToFillValue(uint32_t argb, PixelFormat format) {
    switch (format) {
        case A1R5G5B5:
            return argbToA1r5g5b5(argb);
        case A4R4G4B4:
            return argbToA4r4g4b4(argb);
        case R5G6B5:
            return argbToR5g6b5(argb);
        case A8R8G8B8:
            return argb;
        case A8:
            return argb >> 24;
        default:
            return 0;
    }
}

ImageRowConverter findImageRowConverter(PixelFormat targetFormat, PixelFormat sourceFormat) {
    // Takes target before source, the reverse of convertPixels. Equal formats are tested first,
    // then an A8 source, then an A8 target, so the switch below sees neither A8 nor equal formats.
    if (targetFormat == sourceFormat) return sameFormatCopy(sourceFormat);
    if (sourceFormat == A8) return fromA8(targetFormat, true);
    // An A8 target is reached only from A8R8G8B8, keeping its alpha byte.
    if (targetFormat == A8) return sourceFormat == A8R8G8B8 ? rowA8r8g8b8ToA8 : nullptr;
    switch (targetFormat) {
        case A1R5G5B5:
            switch (sourceFormat) {
                case A8R8G8B8:
                    return rowA8r8g8b8ToA1r5g5b5;
                case R8G8B8:
                    return rowR8g8b8ToA1r5g5b5;
                case R5G6B5:
                    return rowR5g6b5ToA1r5g5b5;
                default:
                    return nullptr;
            }
        case R5G6B5:
            // Only R8G8B8 converts to R5G6B5 here; A1R5G5B5 and A8R8G8B8, which the buffer table
            // converts, get null.
            return sourceFormat == R8G8B8 ? rowR8g8b8ToR5g6b5 : nullptr;
        case A4R4G4B4:
            // A8 sources were handled above, so A8R8G8B8 is the only source left with a rule.
            return sourceFormat == A8R8G8B8 ? rowA8r8g8b8ToA4r4g4b4 : nullptr;
        case A8R8G8B8:
            // R5G6B5 has no case here, although the buffer table converts it to A8R8G8B8.
            switch (sourceFormat) {
                case A1R5G5B5:
                    return rowA1r5g5b5ToA8r8g8b8;
                case A4R4G4B4:
                    return rowA4r4g4b4ToA8r8g8b8;
                case R8G8B8:
                    return rowR8g8b8ToA8r8g8b8;
                default:
                    return nullptr;
            }
        case R8G8B8:
            switch (sourceFormat) {
                // Replicates, unlike the buffer conversion of the same pair.
                case A1R5G5B5:
                    return rowA1r5g5b5ToR8g8b8Replicated;
                case A8R8G8B8:
                    return rowA8r8g8b8ToR8g8b8;
                default:
                    // R5G6B5 to R8G8B8 gets null in this table.
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

}  // namespace vyk
