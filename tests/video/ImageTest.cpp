/*
 * Unit tests for the pixel-format tables, pixel conversion and CImage construction, sampling,
 * filling, copying and blitting, mostly driven by tables of rows checked under SCOPED_TRACE. Small
 * helpers turn a value written in a format's own notation into its bytes in memory (pixelBytes)
 * and back (pixelValue), so expectations read as hex pixels. imageOf and valueAt build and probe
 * images directly through the m_data, m_pitch and m_bytesPerPixel fields. BlitTest gives each test
 * a fresh 4 x 3 ramp source and a 5 x 4 background-filled target, and checks every target pixel
 * against where the source should land.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/content/ContentType.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoader.h"
#include "engine/video/PixelFormat.h"

namespace vyk {
namespace {

using Bytes = std::vector<uint8_t>;

// A pixel value in the notation of its format: 16-bit words, 0xRRGGBB for R8G8B8, 0xAARRGGBB.
Bytes pixelBytes(PixelFormat format, uint32_t value) {
    // R8G8B8 bytes are stored red first, so its notation is written high byte first; A8R8G8B8 and
    // the 16-bit formats are little-endian words, low byte first. Example: 0x123456 as R8G8B8
    // gives {0x12, 0x34, 0x56}, while 0x11223344 as A8R8G8B8 gives {0x44, 0x33, 0x22, 0x11}.
    switch (format) {
        case R8G8B8:
            return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value)};
        case A8R8G8B8:
            return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        case A8:
            return {static_cast<uint8_t>(value)};
        // Any other format falls back to two bytes, which fits the three 16-bit formats these
        // tests pass.
        default:
            return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    }
}

// Inverse of pixelBytes: reads the format's bytes at p and rebuilds the value in the same
// notation. So pixelValue(f, pixelBytes(f, v).data()) returns v cut to the format's width, e.g.
// 0x5555 comes back as 0x55 for A8.
uint32_t pixelValue(PixelFormat format, const uint8_t* p) {
    switch (format) {
        case R8G8B8:
            return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        case A8R8G8B8:
            return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        case A8:
            return p[0];
        default:
            return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    }
}

// Builds a blank image of the given format and size with an empty NameKey. Unusable sizes or
// formats give an empty image rather than failing, as the construction tests below expect.
RefPtr<CImage> makeImage(PixelFormat format, int32_t width, int32_t height) {
    return RefPtr<CImage>::adopt(new CImage(NameKey(), format, width, height));
}

// An image whose pixel i holds values[i].
RefPtr<CImage> imageOf(PixelFormat format, int32_t width, int32_t height,
                       const std::vector<uint32_t>& values) {
    RefPtr<CImage> image = makeImage(format, width, height);
    // Pixels are written back to back from the start of m_data. This matches pixel i only because
    // these images have no row padding. values must hold at most width * height entries.
    const int32_t bytes = bytesPerPixelOf(format);
    for (size_t i = 0; i < values.size(); ++i) {
        const Bytes pixel = pixelBytes(format, values[i]);
        // pixel.size() equals bytesPerPixelOf(format) for the six formats used here, so each value
        // fills exactly one pixel slot.
        std::memcpy(image->m_data + i * bytes, pixel.data(), pixel.size());
    }
    return image;
}

uint32_t valueAt(const CImage& image, int32_t x, int32_t y) {
    // Finds row y through m_pitch and column x through m_bytesPerPixel, so it stays correct where
    // a pitch is wider than a row. There is no bounds check: x and y must lie inside the image.
    return pixelValue(image.m_format, image.m_data + y * image.m_pitch + x * image.m_bytesPerPixel);
}

// Consecutive ARGB values, so every pixel of a test image is different.
std::vector<uint32_t> ramp(int32_t count, uint32_t base = 0xFF000000u) {
    std::vector<uint32_t> values;
    for (int32_t i = 0; i < count; ++i)
        values.push_back(base + static_cast<uint32_t>(i) * 0x010203u);
    return values;
}

TEST(PixelFormatTest, SizesAndMasksPerFormat) {
    struct Row {
        // Formats are kept as raw uint32_t codes so values that are no enumerator, 12 and
        // 0xFFFFFFFF, can sit beside named ones before being cast for the queries.
        uint32_t format;
        int32_t bits;
        PixelFormatMasks masks;
    };
    const Row rows[] = {
        {A1R5G5B5, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {A4R4G4B4, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {R5G6B5, 16, {0xF800, 0x07E0, 0x001F, 0}},
        {R8G8B8, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0}},
        {A8R8G8B8, 32, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}},
        {A8, 8, {0, 0, 0, 0xFF}},
        {R16F, 0, {0, 0, 0, 0}},
        {12, 0, {0, 0, 0, 0}},
        {A32B32G32R32F, 0, {0, 0, 0, 0}},
        {0xFFFFFFFF, 0, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const auto format = static_cast<PixelFormat>(row.format);
        EXPECT_EQ(bitsPerPixelOf(format), row.bits);
        // Bytes per pixel is checked as bits / 8, so formats that report 0 bits must also report 0
        // bytes.
        EXPECT_EQ(bytesPerPixelOf(format), row.bits / 8);
        const PixelFormatMasks masks = masksOf(format);
        EXPECT_EQ(masks.red, row.masks.red);
        EXPECT_EQ(masks.green, row.masks.green);
        EXPECT_EQ(masks.blue, row.masks.blue);
        EXPECT_EQ(masks.alpha, row.masks.alpha);
        // isImageFormat takes the raw code and must be true exactly for the rows with a non-zero
        // size.
        EXPECT_EQ(isImageFormat(row.format), row.bits != 0);

        RefPtr<CImage> image = makeImage(format, 3, 2);
        // A format with no pixel size must leave m_data null instead of allocating. The field
        // checks that follow apply only to usable formats.
        if (row.bits == 0) {
            EXPECT_EQ(image->m_data, nullptr) << "no image of a render-target format";
            continue;
        }
        ASSERT_NE(image->m_data, nullptr);
        EXPECT_EQ(image->m_bitsPerPixel, row.bits);
        EXPECT_EQ(image->m_bytesPerPixel, row.bits / 8);
        // Pitch is width times bytes per pixel with no row padding: 3 * 24 / 8 = 9 bytes for
        // R8G8B8.
        EXPECT_EQ(image->m_pitch, 3 * row.bits / 8);
        EXPECT_EQ(image->m_redMask, row.masks.red);
        EXPECT_EQ(image->m_greenMask, row.masks.green);
        EXPECT_EQ(image->m_blueMask, row.masks.blue);
        EXPECT_EQ(image->m_alphaMask, row.masks.alpha);
    }
}

// One pixel through the buffer conversions; pairs without a rule leave the target as it was.
TEST(PixelFormatTest, ConvertPixelsFollowsTheBufferTable) {
    // kUntouched is both the expected value and the 0xFF fill of the target, so a pair with no
    // conversion rule passes only if convertPixels writes nothing.
    constexpr uint32_t kUntouched = 0xFFFFFFFF;
    struct Row {
        PixelFormat source;
        uint32_t value;
        PixelFormat target;
        uint32_t expected;
    };
    // Worked row: A8R8G8B8 0x80FF8011 to A1R5G5B5 keeps the top 5 bits of each channel. Red 0xFF
    // becomes 31, green 0x80 becomes 16 and blue 0x11 becomes 2, giving 0x7E02. Alpha 0x80 sets
    // the top bit, giving 0xFE02; alpha 0x7F leaves it clear. To A4R4G4B4 the same pixel keeps top
    // nibbles 8, F, 8, 1, giving 0x8F81.
    const Row rows[] = {
        {A1R5G5B5, 0xFC30, R5G6B5, 0xF850},        // green 1 becomes 2
        {A1R5G5B5, 0xFC30, R8G8B8, 0xF80880},      // shifted: 31 -> 248, 16 -> 128
        {A1R5G5B5, 0xFC30, A8R8G8B8, 0xFFFF0884},  // replicated: 31 -> 255, 16 -> 132
        {A1R5G5B5, 0x7C30, A8R8G8B8, 0x00FF0884},  // alpha bit clear
        {A1R5G5B5, 0xFC30, A4R4G4B4, kUntouched},
        {R5G6B5, 0xF841, A1R5G5B5, 0xFC21},  // green 2 becomes 1, opaque
        {R5G6B5, 0xF841, R8G8B8, 0xF80808},
        {R5G6B5, 0xFFFF, A8R8G8B8, 0xFFF8FCF8},  // shifted, no replication
        {R5G6B5, 0xF841, A4R4G4B4, kUntouched},
        {R8G8B8, 0xFF8001, A1R5G5B5, 0xFE00},
        {R8G8B8, 0xFF8001, R5G6B5, 0xFC00},
        {R8G8B8, 0xFF8001, A8R8G8B8, 0xFFFF8001},
        {R8G8B8, 0xFF8001, A4R4G4B4, kUntouched},
        {A8R8G8B8, 0x80FF8011, A1R5G5B5, 0xFE02},
        {A8R8G8B8, 0x7FFF8011, A1R5G5B5, 0x7E02},
        {A8R8G8B8, 0x80FF8011, A4R4G4B4, 0x8F81},
        {A8R8G8B8, 0x80FF8011, R5G6B5, 0xFC02},
        {A8R8G8B8, 0x80FF8011, R8G8B8, 0xFF8011},
        {A4R4G4B4, 0x8F81, A8R8G8B8, kUntouched},
        {A4R4G4B4, 0x8F81, R8G8B8, kUntouched},
        {A4R4G4B4, 0x8F81, A1R5G5B5, kUntouched},
        {A4R4G4B4, 0x1234, A4R4G4B4, 0x1234},
        {R8G8B8, 0x123456, R8G8B8, 0x123456},
        // A8 is white under its alpha in every other format; to A8 only from A8R8G8B8.
        {A8, 0x80, A8R8G8B8, 0x80FFFFFF},
        {A8, 0x00, A8R8G8B8, 0x00FFFFFF},
        {A8, 0x80, A1R5G5B5, 0xFFFF},
        {A8, 0x7F, A1R5G5B5, 0x7FFF},
        {A8, 0x9C, A4R4G4B4, 0x9FFF},
        {A8, 0x12, R5G6B5, 0xFFFF},
        {A8, 0x12, R8G8B8, 0xFFFFFF},
        {A8, 0x42, A8, 0x42},
        {A8R8G8B8, 0x80123456, A8, 0x80},
        {R8G8B8, 0x123456, A8, kUntouched},
        {A1R5G5B5, 0xFFFF, A8, kUntouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.source << " -> " << row.target);
        const Bytes source = pixelBytes(row.source, row.value);
        // Four bytes hold the widest, 32-bit pixel. The 0xFF fill shows which bytes the conversion
        // left alone.
        uint8_t target[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        convertPixels(source.data(), row.source, 1, target, row.target);
        // The expectation is cut to the target's width because pixelValue reads only that many
        // bytes. For example, kUntouched against a 16-bit target becomes 0xFFFF, the two fill
        // bytes.
        const uint32_t mask = bitsPerPixelOf(row.target) == 32   ? 0xFFFFFFFFu
                              : bitsPerPixelOf(row.target) == 24 ? 0xFFFFFFu
                              : bitsPerPixelOf(row.target) == 8  ? 0xFFu
                                                                 : 0xFFFFu;
        EXPECT_EQ(pixelValue(row.target, target), row.expected & mask);
        // Exactly one pixel is written.
        EXPECT_EQ(target[3], bitsPerPixelOf(row.target) == 32 ? (row.expected >> 24) & 0xFF : 0xFF);
        // For a one-byte target, byte 1 must also keep its fill, which tells an 8-bit write apart
        // from a 16-bit one.
        if (bitsPerPixelOf(row.target) == 8) {
            EXPECT_EQ(target[1], 0xFF);
        }
    }
}

TEST(PixelFormatTest, ConvertPixelsConvertsEveryPixelOfARun) {
    // Pure red, green and blue as R8G8B8, each stored red byte first.
    const uint8_t source[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    uint8_t target[12] = {};
    // R8G8B8 has no alpha, so each converted pixel comes out with alpha 0xFF.
    convertPixels(source, R8G8B8, 3, target, A8R8G8B8);
    EXPECT_EQ(pixelValue(A8R8G8B8, target), 0xFFFF0000u);
    EXPECT_EQ(pixelValue(A8R8G8B8, target + 4), 0xFF00FF00u);
    EXPECT_EQ(pixelValue(A8R8G8B8, target + 8), 0xFF0000FFu);
    // A count of 0 or less writes nothing.
    uint8_t untouched[2] = {7, 7};
    convertPixels(source, R8G8B8, 0, untouched, R5G6B5);
    convertPixels(source, R8G8B8, -5, untouched, R5G6B5);
    EXPECT_EQ(untouched[0], 7);
}

// One pixel through the converting constructor; pairs without a blitter come out zero-filled
// and blitImage refuses them.
TEST(ImageTest, ConvertingConstructorFollowsTheBlitterTable) {
    // kNoBlitter marks pairs the converting constructor cannot handle. For these, the converted
    // image must read zero, and blitImage must return false and keep the target's 0x5555 pixel.
    constexpr uint32_t kNoBlitter = 0xFFFFFFFF;
    struct Row {
        PixelFormat target;
        PixelFormat source;
        uint32_t value;
        uint32_t expected;
    };
    // Worked row: A4R4G4B4 0x8F81 to A8R8G8B8 moves each nibble to the top of its byte without
    // repeating it: 8, F, 8, 1 become 0x80, 0xF0, 0x80, 0x10, giving 0x80F08010.
    const Row rows[] = {
        {A1R5G5B5, A8R8G8B8, 0x80FF8011, 0xFE02},
        {A1R5G5B5, A8R8G8B8, 0x7FFF8011, 0x7E02},
        {A1R5G5B5, R8G8B8, 0xFF8001, 0xFE00},
        {A1R5G5B5, R5G6B5, 0xF841, 0xFC21},
        {R5G6B5, R8G8B8, 0xFF8001, 0xFC00},
        {A4R4G4B4, A8R8G8B8, 0x80FF8011, 0x8F81},
        {A8R8G8B8, A1R5G5B5, 0xFC30, 0xFFFF0884},
        {A8R8G8B8, A1R5G5B5, 0x7C30, 0x00FF0884},
        {A8R8G8B8, A4R4G4B4, 0x8F81, 0x80F08010},
        {A8R8G8B8, R8G8B8, 0xFF8001, 0xFFFF8001},
        {R8G8B8, A1R5G5B5, 0xFC30, 0xFF0884},  // replicated, unlike convertPixels
        {R8G8B8, A8R8G8B8, 0x80FF8011, 0xFF8011},
        {R5G6B5, R5G6B5, 0xF841, 0xF841},
        {A4R4G4B4, A4R4G4B4, 0x1234, 0x1234},
        {A8R8G8B8, R5G6B5, 0xFFFF, kNoBlitter},
        {R8G8B8, R5G6B5, 0xFFFF, kNoBlitter},
        {R5G6B5, A8R8G8B8, 0xFFFFFFFF, kNoBlitter},
        {R5G6B5, A1R5G5B5, 0xFFFF, kNoBlitter},
        {A4R4G4B4, R8G8B8, 0xFFFFFF, kNoBlitter},
        {A1R5G5B5, A4R4G4B4, 0xFFFF, kNoBlitter},
        {R8G8B8, A4R4G4B4, 0xFFFF, kNoBlitter},
        {A8R8G8B8, A8, 0x80, 0x80FFFFFF},
        {A1R5G5B5, A8, 0x80, 0xFFFF},
        {A4R4G4B4, A8, 0x9C, 0x9FFF},
        {R5G6B5, A8, 0x12, kNoBlitter},
        {R8G8B8, A8, 0x12, 0xFFFFFF},
        {A8, A8, 0x42, 0x42},
        {A8, A8R8G8B8, 0x80123456, 0x80},
        {A8, R8G8B8, 0x123456, kNoBlitter},
        {A8, A1R5G5B5, 0xFFFF, kNoBlitter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.source << " -> " << row.target);
        // Two pixels rather than one, so a converter that handles only the first pixel of a row
        // fails. m_flag is set so the test can check it carries over into the converted image.
        RefPtr<CImage> source = imageOf(row.source, 2, 1, {row.value, row.value});
        source->m_flag = 1;
        RefPtr<CImage> converted =
            RefPtr<CImage>::adopt(new CImage(NameKey(), row.target, source.get()));
        ASSERT_NE(converted->m_data, nullptr);
        EXPECT_EQ(converted->m_format, row.target);
        EXPECT_EQ(converted->m_width, 2);
        EXPECT_EQ(converted->m_height, 1);
        EXPECT_EQ(converted->m_flag, 1);
        // Pairs without a blitter still yield an allocated image of the right size, only
        // zero-filled.
        const uint32_t expected = row.expected == kNoBlitter ? 0 : row.expected;
        EXPECT_EQ(valueAt(*converted, 0, 0), expected);
        EXPECT_EQ(valueAt(*converted, 1, 0), expected);

        // A 1 x 1 target holding 0x5555 in its own format. This blitImage call gives no position,
        // and its result must match whether the pair has a blitter.
        RefPtr<CImage> target = imageOf(row.target, 1, 1, {0x5555});
        EXPECT_EQ(blitImage(target.get(), source.get()), row.expected != kNoBlitter);
        if (row.expected == kNoBlitter) {
            // Rebuilding the value through pixelBytes and pixelValue cuts 0x5555 to the target's
            // width, so the expectation matches what imageOf stored.
            EXPECT_EQ(valueAt(*target, 0, 0),
                      pixelValue(row.target, pixelBytes(row.target, 0x5555).data()));
        }
    }
}

// Worked rows: A4R4G4B4 0x1234 moves nibbles 1, 2, 3, 4 to the top of their bytes, giving
// 0x10203040. R5G6B5 white gives 0xF8, 0xFC, 0xF8 with opaque alpha. A8 reads as white under its
// alpha.
TEST(ImageTest, GetPixelExpandsEachFormatToArgb) {
    struct Row {
        PixelFormat format;
        uint32_t value;
        uint32_t argb;
    };
    const Row rows[] = {
        {A1R5G5B5, 0x8421, 0xFF080808},  // lowest bit of each channel: 1 -> 8
        {A1R5G5B5, 0x7FFF, 0x00FFFFFF}, {A4R4G4B4, 0xFFFF, 0xF0F0F0F0},
        {A4R4G4B4, 0x1234, 0x10203040}, {R5G6B5, 0xFFFF, 0xFFF8FCF8},
        {R8G8B8, 0x123456, 0xFF123456}, {A8R8G8B8, 0x7F123456, 0x7F123456},
        {A8, 0x7F, 0x7FFFFFFF},         {A8, 0x00, 0x00FFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        // Only pixel (1, 1) holds the value, so a read from a neighbouring pixel yields 0 and
        // fails.
        RefPtr<CImage> image = imageOf(row.format, 2, 2, {0, 0, 0, row.value});
        EXPECT_EQ(image->getPixel(1, 1).getArgb(), row.argb);
        // Coordinates equal to the size, or -1 wrapped to UINT32_MAX, are out of range and must
        // read as 0.
        EXPECT_EQ(image->getPixel(2, 1).getArgb(), 0u) << "x = width";
        EXPECT_EQ(image->getPixel(1, 2).getArgb(), 0u) << "y = height";
        EXPECT_EQ(image->getPixel(static_cast<uint32_t>(-1), 1).getArgb(), 0u);
        EXPECT_EQ(image->getPixel(1, static_cast<uint32_t>(-1)).getArgb(), 0u);
    }
}

TEST(ImageTest, R5G6B5ImageConvertsOnlyThroughBuffers) {
    RefPtr<CImage> image = imageOf(R5G6B5, 2, 2, {0xFFFF, 0xF800, 0x07E0, 0x001F});
    // The converting constructor has no R5G6B5 to A8R8G8B8 blitter and leaves zeros. copyToBuffer
    // goes through convertPixels, which does have that rule.
    RefPtr<CImage> converted = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, image.get()));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(valueAt(*converted, i % 2, i / 2), 0u);

    uint8_t buffer[16] = {};
    // Pitch 0 stands for a packed row, here 2 * 4 bytes. Each primary is shifted without repeating
    // bits, e.g. red 0xF800 becomes 0xF8.
    image->copyToBuffer(buffer, 2, 2, A8R8G8B8, 0);
    EXPECT_EQ(pixelValue(A8R8G8B8, buffer), 0xFFF8FCF8u);
    EXPECT_EQ(pixelValue(A8R8G8B8, buffer + 4), 0xFFF80000u);
    EXPECT_EQ(pixelValue(A8R8G8B8, buffer + 8), 0xFF00FC00u);
    EXPECT_EQ(pixelValue(A8R8G8B8, buffer + 12), 0xFF0000F8u);
}

// kMaxImageSide is accepted as either side with 1 as the other. Zero, negative and oversized
// sides, including INT32_MAX by INT32_MAX, must all give an empty image.
TEST(ImageTest, ConstructionRefusesUnusableSizes) {
    struct Row {
        int32_t width;
        int32_t height;
        bool usable;
    };
    const Row rows[] = {
        {1, 1, true},
        {kMaxImageSide, 1, true},
        {1, kMaxImageSide, true},
        {0, 5, false},
        {5, 0, false},
        {-1, 5, false},
        {5, INT32_MIN, false},
        {kMaxImageSide + 1, 1, false},
        {INT32_MAX, INT32_MAX, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        RefPtr<CImage> image = makeImage(A8R8G8B8, row.width, row.height);
        EXPECT_EQ(image->m_data != nullptr, row.usable);
        EXPECT_EQ(image->m_ownsData, row.usable);
        EXPECT_EQ(image->m_width, row.usable ? row.width : 0);
        EXPECT_EQ(image->m_height, row.usable ? row.height : 0);
        // A refused size resets width, height and pitch to 0 rather than keeping the requested
        // values.
        EXPECT_EQ(image->m_pitch, row.usable ? row.width * 4 : 0);
        if (!row.usable) {
            // An empty image is safe to use everywhere.
            EXPECT_EQ(image->getPixel(0, 0).getArgb(), 0u);
            image->fill(color(0xFFFFFFFF));
            uint8_t buffer[4] = {9, 9, 9, 9};
            image->copyToBuffer(buffer, 1, 1, A8R8G8B8, 0);
            image->copyToBufferScaled(buffer, 1, 1, A8R8G8B8, 0);
            // buffer[0] still holding 9 shows that neither copy wrote anything from the empty
            // image.
            EXPECT_EQ(buffer[0], 9);
            RefPtr<CImage> target = makeImage(A8R8G8B8, 1, 1);
            // copyTo from an empty image reports failure instead of copying.
            EXPECT_FALSE(image->copyTo(target.get(), 0, 0));
        }
    }
}

TEST(ImageTest, ImageIsSharedContentOfTypeImag) {
    RefPtr<CImage> image = makeImage(R8G8B8, 1, 1);
    // Images report the content type made from the tag imag, count as shared content and start
    // with m_flag at 0.
    EXPECT_EQ(image->getContentType(), makeContentType("imag"));
    EXPECT_TRUE(image->isSharedContent());
    EXPECT_EQ(image->m_flag, 0);
}

// As the three cases show, the two bool arguments are whether to use the caller's buffer in place
// and whether the image then owns it. false, false copies into a buffer of the image's own.
TEST(ImageTest, DataConstructorCopiesOrAdopts) {
    uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};

    RefPtr<CImage> copy =
        RefPtr<CImage>::adopt(new CImage(NameKey(), R5G6B5, 2, 2, pixels, false, false));
    ASSERT_NE(copy->m_data, pixels);
    EXPECT_TRUE(copy->m_ownsData);
    pixels[0] = 99;
    EXPECT_EQ(copy->m_data[0], 1) << "the copy does not follow the caller's buffer";
    EXPECT_EQ(copy->m_data[7], 8);

    {
        // Without the delete flag the buffer stays the caller's.
        RefPtr<CImage> borrowed =
            RefPtr<CImage>::adopt(new CImage(NameKey(), R5G6B5, 2, 2, pixels, true, false));
        EXPECT_EQ(borrowed->m_data, pixels);
        EXPECT_FALSE(borrowed->m_ownsData);
        // fill writes through the borrowed buffer. When the image goes out of scope at the brace,
        // it must not free pixels, so the check below stays valid.
        borrowed->fill(color(0xFFFFFFFF));
    }
    EXPECT_EQ(pixels[7], 0xFF) << "written through, and still ours to read";

    // With it, the image frees the buffer (the leak checker would report it otherwise).
    void* heap = std::malloc(8);
    // heap is released when owner is destroyed at the end of the test. The test itself never frees
    // it.
    RefPtr<CImage> owner =
        RefPtr<CImage>::adopt(new CImage(NameKey(), R5G6B5, 2, 2, heap, true, true));
    EXPECT_EQ(owner->m_data, heap);
    EXPECT_TRUE(owner->m_ownsData);

    // An adopted buffer of an unusable size is released, not kept with a size of 0.
    void* refused = std::malloc(8);
    RefPtr<CImage> empty =
        RefPtr<CImage>::adopt(new CImage(NameKey(), R5G6B5, 0, 2, refused, true, true));
    EXPECT_EQ(empty->m_data, nullptr);
}

TEST(ImageTest, ConvertingNullGivesAnEmptyImage) {
    // A null source image gives a 0 x 0 image with no data.
    RefPtr<CImage> image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, nullptr));
    EXPECT_EQ(image->m_data, nullptr);
    EXPECT_EQ(image->m_width, 0);
    EXPECT_EQ(image->m_height, 0);
}

TEST(ImageTest, CopyToBufferPlacesTheImageTopLeft) {
    RefPtr<CImage> image =
        imageOf(A8R8G8B8, 2, 2, {0x11111111, 0x22222222, 0x33333333, 0x44444444});

    // Same format, equal pitch: one block.
    uint32_t exact[4] = {};
    image->copyToBuffer(exact, 2, 2, A8R8G8B8, 0);
    // Comparing with m_data directly works because the source pitch is also 2 * 4 bytes.
    EXPECT_EQ(std::memcmp(exact, image->m_data, 16), 0);

    // Same format into a wider and higher buffer: rows at the target pitch, the rest untouched.
    uint32_t wide[3 * 3];
    std::fill(std::begin(wide), std::end(wide), 0xEEEEEEEEu);
    // Pitch 12 is one 3-pixel target row, so image row 1 starts at wide[3]. Column 2 and the whole
    // of row 2 keep 0xEE.
    image->copyToBuffer(wide, 3, 3, A8R8G8B8, 12);
    const uint32_t expectedWide[9] = {0x11111111, 0x22222222, 0xEEEEEEEE, 0x33333333, 0x44444444,
                                      0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};
    EXPECT_EQ(std::memcmp(wide, expectedWide, sizeof(wide)), 0);

    // Converting, with an explicit pitch of 8 bytes for 3-byte pixels (2 bytes of padding).
    uint8_t rgb[16];
    std::memset(rgb, 0xEE, sizeof(rgb));
    // Each A8R8G8B8 pixel drops its alpha byte. Rows start 8 bytes apart, so bytes 6 and 7 are
    // padding and keep 0xEE.
    image->copyToBuffer(rgb, 2, 2, R8G8B8, 8);
    EXPECT_EQ(pixelValue(R8G8B8, rgb + 0), 0x111111u);
    EXPECT_EQ(pixelValue(R8G8B8, rgb + 3), 0x222222u);
    EXPECT_EQ(rgb[6], 0xEE);
    EXPECT_EQ(pixelValue(R8G8B8, rgb + 8), 0x333333u);
    EXPECT_EQ(pixelValue(R8G8B8, rgb + 11), 0x444444u);
}

// The buffer is 64 bytes filled with 0xEE. Every row asks for a target smaller than the 2 x 2
// image, non-positive sizes, or a pitch below one row, and each must leave the whole buffer
// untouched.
TEST(ImageTest, CopyToBufferRefusesTargetsItCannotFill) {
    RefPtr<CImage> image = imageOf(A8R8G8B8, 2, 2, ramp(4));
    struct Row {
        const char* what;
        int32_t width;
        int32_t height;
        int32_t pitch;
    };
    const Row rows[] = {
        {"narrower", 1, 2, 0},
        {"lower", 2, 1, 0},
        {"zero width", 0, 2, 0},
        {"negative height", 2, -2, 0},
        // A pitch below one image row would run the last row past the caller's buffer.
        {"pitch shorter than a row", 2, 2, 3},
        {"negative pitch", 2, 2, -8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        uint8_t buffer[64];
        std::memset(buffer, 0xEE, sizeof(buffer));
        image->copyToBuffer(buffer, row.width, row.height, A8R8G8B8, row.pitch);
        // The R5G6B5 call takes the converting path, so both the same-format path and the
        // conversion path must refuse the same targets.
        image->copyToBuffer(buffer, row.width, row.height, R5G6B5, row.pitch);
        for (uint8_t b : buffer)
            ASSERT_EQ(b, 0xEE);
    }
    image->copyToBuffer(nullptr, 2, 2, A8R8G8B8, 0);  // must not crash
}

TEST(ImageTest, CopyToBufferScaledSamplesNearestPixels) {
    // 4 x 4, pixel value = index.
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 16; ++i)
        values.push_back(0xFF000000u | i);
    RefPtr<CImage> image = imageOf(A8R8G8B8, 4, 4, values);

    uint32_t half[4] = {};
    // Halving steps by 2 in each direction. Target (1, 0) samples source column 2, and target (0,
    // 1) samples row 2, which is index 8.
    image->copyToBufferScaled(half, 2, 2, A8R8G8B8, 0);
    EXPECT_EQ(half[0], 0xFF000000u | 0);
    EXPECT_EQ(half[1], 0xFF000000u | 2);
    EXPECT_EQ(half[2], 0xFF000000u | 8);
    EXPECT_EQ(half[3], 0xFF000000u | 10);

    // 4 -> 3 steps by 1.333: columns 0, 1, 2 (1.33 and 2.67 truncated).
    uint8_t third[3 * 3 * 3] = {};
    // Rows step like columns, so target row 2 samples source row 2, indices 8 to 10. R8G8B8 keeps
    // the low byte, the index, and drops alpha.
    image->copyToBufferScaled(third, 3, 3, R8G8B8, 0);
    const uint32_t expected[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(pixelValue(R8G8B8, third + 3 * i), expected[i]) << i;

    // Enlarging repeats pixels.
    RefPtr<CImage> two = imageOf(R5G6B5, 2, 1, {0x1111, 0x2222});
    uint16_t wide[4] = {};
    // Step 0.5: target columns 0 to 3 sample source positions 0, 0.5, 1 and 1.5, truncated to
    // columns 0, 0, 1, 1.
    two->copyToBufferScaled(wide, 4, 1, R5G6B5, 0);
    EXPECT_EQ(wide[0], 0x1111);
    EXPECT_EQ(wide[1], 0x1111);
    EXPECT_EQ(wide[2], 0x2222);
    EXPECT_EQ(wide[3], 0x2222);
}

TEST(ImageTest, CopyToBufferScaledSameSizeZeroesRowPadding) {
    RefPtr<CImage> image = imageOf(R5G6B5, 2, 2, {0x1111, 0x2222, 0x3333, 0x4444});
    uint8_t buffer[12];
    std::memset(buffer, 0xEE, sizeof(buffer));
    // At equal size, each row writes 2 * 2 pixel bytes, and the 2 remaining bytes of the 6-byte
    // pitch must be zeroed rather than keep 0xEE.
    image->copyToBufferScaled(buffer, 2, 2, R5G6B5, 6);
    const uint8_t expected[12] = {0x11, 0x11, 0x22, 0x22, 0, 0, 0x33, 0x33, 0x44, 0x44, 0, 0};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof(buffer)), 0);

    uint8_t untouched[4] = {5, 5, 5, 5};
    // Zero width, zero height and a null buffer must each leave the target untouched.
    image->copyToBufferScaled(untouched, 0, 2, R5G6B5, 0);
    image->copyToBufferScaled(untouched, 2, 0, R5G6B5, 0);
    image->copyToBufferScaled(nullptr, 2, 2, R5G6B5, 0);
    EXPECT_EQ(untouched[0], 5);
}

// The running float sums of the sampling positions drift: 2 / 8194 added 8193 times reaches
// 2.0, one column past a two-pixel image.
TEST(ImageTest, CopyToBufferScaledStaysInsideTheImageWhenSumsDrift) {
    RefPtr<CImage> row = imageOf(A8R8G8B8, 2, 1, {0xFF000001, 0xFF000002});
    std::vector<uint32_t> wide(8194);
    // The last of 8194 columns must still sample source column 1 and stay inside the row. The
    // column image repeats the same check along y.
    row->copyToBufferScaled(wide.data(), 8194, 1, A8R8G8B8, 0);
    EXPECT_EQ(wide.front(), 0xFF000001u);
    EXPECT_EQ(wide.back(), 0xFF000002u);

    RefPtr<CImage> column = imageOf(A8R8G8B8, 1, 2, {0xFF000001, 0xFF000002});
    std::vector<uint32_t> tall(8194);
    column->copyToBufferScaled(tall.data(), 1, 8194, A8R8G8B8, 0);
    EXPECT_EQ(tall.front(), 0xFF000001u);
    EXPECT_EQ(tall.back(), 0xFF000002u);
}

TEST(ImageTest, FillConvertsTheColourOnce) {
    struct Row {
        PixelFormat format;
        uint32_t argb;
        uint32_t pixel;
    };
    // Worked row: R5G6B5 from 0x00FF8011 drops alpha. Red 0xFF becomes 31, green 0x80 becomes 32
    // of 63 and blue 0x11 becomes 2, giving 0xF800 | 0x400 | 2 = 0xFC02.
    const Row rows[] = {
        {A1R5G5B5, 0x80FF8011, 0xFE02},     {A1R5G5B5, 0x7FFF8011, 0x7E02},
        {A4R4G4B4, 0x80FF8011, 0x8F81},     {R5G6B5, 0x00FF8011, 0xFC02},
        {A8R8G8B8, 0x12345678, 0x12345678}, {A8, 0x9A345678, 0x9A},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        // 3 x 3 16-bit pixels end in half a 32-bit word, and one-byte pixels in a quarter; those
        // pixels are set too.
        RefPtr<CImage> image = makeImage(row.format, 3, 3);
        image->fill(color(row.argb));
        for (int32_t i = 0; i < 9; ++i)
            EXPECT_EQ(valueAt(*image, i % 3, i / 3), row.pixel) << i;
    }

    RefPtr<CImage> rgb = imageOf(R8G8B8, 2, 1, {0x123456, 0x789ABC});
    // R8G8B8 is expected to ignore fill: both pixels must keep their values.
    rgb->fill(color(0xFFFFFFFF));
    EXPECT_EQ(valueAt(*rgb, 0, 0), 0x123456u);
    EXPECT_EQ(valueAt(*rgb, 1, 0), 0x789ABCu);
}

// Fixture with a 4 x 3 A8R8G8B8 source whose ramp base 0xFF000100 makes every pixel non-zero and
// unlike the background. The 5 x 4 target is filled with kBackground. Both are rebuilt by SetUp
// for each test.
class BlitTest : public testing::Test {
protected:
    static constexpr uint32_t kBackground = 0xEEEEEEEE;

    void SetUp() override {
        m_source = imageOf(A8R8G8B8, 4, 3, ramp(12, 0xFF000100));
        m_target = makeImage(A8R8G8B8, 5, 4);
        m_target->fill(color(kBackground));
    }

    // The source pixel that should land on target (x, y) for a copy placed at (px, py), or the
    // background.
    uint32_t expectedAt(int32_t x, int32_t y, int32_t px, int32_t py) const {
        const int32_t sx = x - px;
        const int32_t sy = y - py;
        // Target pixels outside the placed rectangle must still hold the background.
        if (sx < 0 || sy < 0 || sx >= m_source->m_width || sy >= m_source->m_height) {
            return kBackground;
        }
        return valueAt(*m_source, sx, sy);
    }

    // Checks every target pixel, so stray writes anywhere fail. A placement far outside, such as
    // (1000, 1000), asserts that the whole target is background.
    void expectPlacedAt(int32_t px, int32_t py) const {
        for (int32_t y = 0; y < m_target->m_height; ++y) {
            for (int32_t x = 0; x < m_target->m_width; ++x) {
                EXPECT_EQ(valueAt(*m_target, x, y), expectedAt(x, y, px, py)) << x << ", " << y;
            }
        }
    }

    RefPtr<CImage> m_source;
    RefPtr<CImage> m_target;
};

TEST_F(BlitTest, ClipsToTheTargetOnEverySide) {
    // Covers the unclipped case, each edge and the corners. (-2, -2) keeps only the source's
    // bottom-right 2 x 1, (3, 2) leaves 2 x 2 in the target's bottom right, and (1, 1) fits
    // exactly against the bottom-right corner.
    const struct {
        int32_t x;
        int32_t y;
    } positions[] = {{0, 0}, {-2, -2}, {3, 2}, {-3, 3}, {4, -2}, {1, 1}};
    for (const auto& p : positions) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        m_target->fill(color(kBackground));
        // copyTo must return true whenever any part of the source lands in the target.
        EXPECT_TRUE(m_source->copyTo(m_target.get(), p.x, p.y));
        expectPlacedAt(p.x, p.y);
    }
}

TEST_F(BlitTest, CopyWhollyOutsideWritesNothing) {
    // Each position puts the source just past one edge or far away. For example, x = 5 equals the
    // target width, and x = -4 makes the source end at column -1.
    const struct {
        int32_t x;
        int32_t y;
    } positions[] = {{5, 0},
                     {0, 4},
                     {-4, 0},
                     {0, -3},
                     {100, 100},
                     // Sums near the s32 limits must not wrap round into the target.
                     {INT32_MAX, 0},
                     {0, INT32_MAX},
                     {INT32_MIN, 0},
                     {INT32_MIN, INT32_MIN}};
    for (const auto& p : positions) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_FALSE(m_source->copyTo(m_target.get(), p.x, p.y));
        // Nothing may be written, so the whole target must still be background.
        expectPlacedAt(1000, 1000);
    }
}

TEST_F(BlitTest, ConvertsRowByRowAndRefusesPairsWithoutBlitter) {
    RefPtr<CImage> rgb = imageOf(R8G8B8, 2, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C});
    // R8G8B8 onto A8R8G8B8 gains alpha 0xFF. Placed at (3, 2), source (0, 0) lands on (3, 2) and
    // source (1, 1) on (4, 3), while (2, 2) stays background.
    EXPECT_TRUE(blitImage(m_target.get(), rgb.get(), 3, 2));
    EXPECT_EQ(valueAt(*m_target, 3, 2), 0xFF010203u);
    EXPECT_EQ(valueAt(*m_target, 4, 3), 0xFF0A0B0Cu);
    EXPECT_EQ(valueAt(*m_target, 2, 2), kBackground);

    m_target->fill(color(kBackground));
    RefPtr<CImage> r565 = imageOf(R5G6B5, 2, 2, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    // R5G6B5 onto A8R8G8B8 has no blitter, so the call fails and the target must keep its fill.
    EXPECT_FALSE(blitImage(m_target.get(), r565.get(), 0, 0));
    expectPlacedAt(1000, 1000);

    // A null target or a null source must return false.
    EXPECT_FALSE(blitImage(nullptr, rgb.get(), 0, 0));
    EXPECT_FALSE(blitImage(m_target.get(), nullptr, 0, 0));
}

TEST_F(BlitTest, ImageBlittedOntoItselfKeepsItsRows) {
    RefPtr<CImage> image = imageOf(A8R8G8B8, 2, 4, ramp(8));
    const std::vector<uint32_t> before = ramp(8);
    // The 2 x 4 image is blitted one row down onto itself. Rows 1 to 3 must get the rows 0 to 2 as
    // they were before the blit, not a row already overwritten; the last source row is clipped.
    EXPECT_TRUE(blitImage(image.get(), image.get(), 0, 1));
    for (int32_t y = 1; y < 4; ++y) {
        for (int32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(valueAt(*image, x, y), before[(y - 1) * 2 + x]) << x << ", " << y;
        }
    }
    // Moving up and left by one puts source (1, 1) on (0, 0). After the first blit, (1, 1) holds
    // before[1].
    EXPECT_TRUE(blitImage(image.get(), image.get(), -1, -1));
    EXPECT_EQ(valueAt(*image, 0, 0), before[1]);
}

}  // namespace
}  // namespace vyk
