/*
 * Checks the pure rule functions that the Direct3D drivers consult, with no device: format
 * mapping, texture size choice, blend and state values, presentation and multisample choice, mip
 * box filters, filter choice and depth format choice. Each test feeds fixed inputs and compares
 * against hand-worked results, many in tables walked by a loop. The box-filter tests build pixel
 * buffers as byte vectors through the bytesOf and pixelAt helpers. Depth format choice is driven
 * by lambdas that stand in for the device's format queries, so each branch can be reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/video/d3d9/Direct3DRules.h"

using namespace vyk;
using namespace vyk::d3d;

// Each row gives an engine format, the texture format chosen for an image in it, and the format
// used for a render target in it.
TEST(Direct3DRulesTest, FormatTables) {
    struct Case {
        PixelFormat engine;
        uint32_t fromImage;
        uint32_t renderTarget;
    };
    // The float formats have no image texture format and fall back to A1R5G5B5. Format 12 falls
    // back the same way and has no render-target format at all.
    const Case cases[] = {
        {A1R5G5B5, kFormatA1R5G5B5, kFormatA1R5G5B5},
        {A4R4G4B4, kFormatA4R4G4B4, kFormatA4R4G4B4},
        {R5G6B5, kFormatR5G6B5, kFormatR5G6B5},
        {R8G8B8, kFormatR8G8B8, kFormatR8G8B8},
        {A8R8G8B8, kFormatA8R8G8B8, kFormatA8R8G8B8},
        {R16F, kFormatA1R5G5B5, kFormatR16F},
        {A32B32G32R32F, kFormatA1R5G5B5, kFormatA32B32G32R32F},
        {static_cast<PixelFormat>(12), kFormatA1R5G5B5, kFormatUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.engine));
        EXPECT_EQ(textureFormatForImage(c.engine), c.fromImage);
        EXPECT_EQ(renderTargetFormat(c.engine), c.renderTarget);
        // Only rows with a render-target format are mapped back; for those the round trip must
        // return the engine format.
        if (c.renderTarget != kFormatUnknown) {
            EXPECT_EQ(fromD3D9Format(c.renderTarget), c.engine);
        }
    }
    // Several Direct3D formats map to one engine format: both 8-bit-per-channel orders become
    // A8R8G8B8, and D16 becomes A1R5G5B5.
    EXPECT_EQ(fromD3D9Format(kFormatX8R8G8B8), A8R8G8B8);
    EXPECT_EQ(fromD3D9Format(kFormatA8B8G8R8), A8R8G8B8);
    EXPECT_EQ(fromD3D9Format(kFormatD16), A1R5G5B5);
}

TEST(Direct3DRulesTest, BytesPerPixelAndDirect3D8Labels) {
    EXPECT_EQ(bytesPerPixel(kFormatR8G8B8), 3u);
    EXPECT_EQ(bytesPerPixel(kFormatX8R8G8B8), 4u);
    EXPECT_EQ(bytesPerPixel(kFormatA4R4G4B4), 2u);
    // Formats with no packed byte size, such as R16F, report 0.
    EXPECT_EQ(bytesPerPixel(kFormatR16F), 0u);
    // R8G8B8 used to come out as colour format 0 with pitch 0.
    EXPECT_EQ(fromD3D8Format(kFormatR8G8B8).colorFormat, R8G8B8);
    EXPECT_EQ(fromD3D8Format(kFormatR8G8B8).bytesPerPixel, 3u);
    EXPECT_EQ(fromD3D8Format(kFormatX1R5G5B5).colorFormat, A1R5G5B5);
    EXPECT_EQ(fromD3D8Format(kFormatA4R4G4B4).colorFormat, A4R4G4B4);
    EXPECT_EQ(fromD3D8Format(kFormatX8R8G8B8).bytesPerPixel, 4u);
    // Depth formats also report 0 bytes per pixel.
    EXPECT_EQ(fromD3D8Format(kFormatD24S8).bytesPerPixel, 0u);
}

TEST(Direct3DRulesTest, TextureSizeChoice) {
    struct Case {
        dimension2du image;
        bool nonPowerOfTwo, nonSquare;
        uint32_t maxSide;
        dimension2du expected;
    };
    // Rows with maxSide 0 keep the rounded size, so 0 sets no cap here. 2000 x 10 is capped to
    // 1024 wide while 10 still rounds up to 16. 3 x 5 made square would round to 8, and the cap of
    // 4 gives 4 x 4.
    const Case cases[] = {
        {{100, 50}, false, true, 0, {128, 64}}, {{100, 50}, false, false, 0, {128, 128}},
        {{100, 50}, true, true, 0, {100, 50}},  {{2000, 10}, false, true, 1024, {1024, 16}},
        {{1, 1}, false, true, 0, {1, 1}},       {{3, 5}, false, false, 4, {4, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseTextureSize(c.image, c.nonPowerOfTwo, c.nonSquare, c.maxSide), c.expected)
            << c.image.width << "x" << c.image.height;
    }
}

TEST(Direct3DRulesTest, BlendFactorsVertexSizesAndStates) {
    // Indexed by engine blend factor: entry i is the Direct3D blend value that toD3DBlend must
    // return for factor i.
    const uint32_t blends[] = {1, 2, 9, 10, 3, 4, 5, 6, 7, 8, 11, 0};
    for (uint32_t factor = 0; factor < std::size(blends); ++factor)
        EXPECT_EQ(toD3DBlend(factor), blends[factor]) << factor;
    // Vertex size in bytes for vertex types 0 to 5.
    const uint32_t sizes[] = {24, 32, 36, 44, 60, 24};
    for (uint32_t type = 0; type < std::size(sizes); ++type)
        EXPECT_EQ(vertexSizeOfType(type), sizes[type]) << type;

    // Any value below 1.0 (0, 0.5, even a negative one) gives 127; only 1.0 gives 255.
    EXPECT_EQ(alphaReference(0.0f), 127u);
    EXPECT_EQ(alphaReference(0.5f), 127u);
    EXPECT_EQ(alphaReference(1.0f), 255u);
    EXPECT_EQ(alphaReference(-1.0f), 127u);
    // The four mask bits come back in reverse order: 0001 becomes 1000 (8), and 1110 becomes 0111
    // (7).
    EXPECT_EQ(colorWriteMask(0b0001), 8u);
    EXPECT_EQ(colorWriteMask(0b1110), 7u);
    EXPECT_EQ(addressMode(0), 1u);
    EXPECT_EQ(addressMode(1), 3u);
    EXPECT_EQ(addressMode(2), 3u);
    EXPECT_EQ(addressMode(3), 4u);
    EXPECT_EQ(addressMode(4), 2u);
    EXPECT_STREQ(knownVendorName(0x10DE), "NVIDIA Corporation");
    EXPECT_EQ(knownVendorName(0x1234), nullptr);
}

TEST(Direct3DRulesTest, PresentationAndMultisampleChoice) {
    // Full screen keeps the requested size and, at 32 bits, X8R8G8B8.
    PresentationChoice full = choosePresentation(true, {1024, 768}, 32, false, kFormatX8R8G8B8);
    EXPECT_FALSE(full.windowed);
    EXPECT_EQ(full.backBufferWidth, 1024u);
    EXPECT_EQ(full.backBufferHeight, 768u);
    EXPECT_EQ(full.backBufferFormat, static_cast<uint32_t>(kFormatX8R8G8B8));
    // At 16 bits the full-screen back buffer becomes R5G6B5 whatever format is passed in.
    EXPECT_EQ(choosePresentation(true, {640, 480}, 16, true, kFormatX8R8G8B8).backBufferFormat,
              static_cast<uint32_t>(kFormatR5G6B5));
    PresentationChoice window = choosePresentation(false, {1024, 768}, 32, true, kFormatR5G6B5);
    EXPECT_TRUE(window.windowed);
    // A windowed back buffer takes the window's client size.
    EXPECT_EQ(window.backBufferWidth, 0u);
    EXPECT_EQ(window.backBufferHeight, 0u);
    EXPECT_EQ(window.backBufferFormat, static_cast<uint32_t>(kFormatR5G6B5));
    EXPECT_TRUE(window.waitForVerticalBlank);

    // Asking for 20 samples starts at 16 and counts down to 1, which is 16 candidates.
    EXPECT_EQ(antiAliasCandidates(20, 1).front(), 16u);
    EXPECT_EQ(antiAliasCandidates(20, 1).size(), 16u);
    // Candidates run from the request down to the minimum, both included; a request below the
    // minimum, or of 0, gives none.
    EXPECT_EQ(antiAliasCandidates(4, 2), (std::vector<uint32_t>{4, 3, 2}));
    EXPECT_TRUE(antiAliasCandidates(1, 2).empty());
    EXPECT_TRUE(antiAliasCandidates(0, 1).empty());
}

namespace {

// The bytes are copied with memcpy, so the filter tests get plain byte buffers with each pixel's
// bytes in memory order.
template <typename Pixel>
std::vector<uint8_t> bytesOf(const std::vector<Pixel>& pixels) {
    std::vector<uint8_t> bytes(pixels.size() * sizeof(Pixel));
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return bytes;
}

// Reads pixel index by copying its bytes out, so no aligned pointer cast into the byte buffer is
// needed.
template <typename Pixel>
Pixel pixelAt(const std::vector<uint8_t>& bytes, size_t index) {
    Pixel value;
    std::memcpy(&value, bytes.data() + index * sizeof(Pixel), sizeof value);
    return value;
}

}  // namespace

TEST(Direct3DRulesTest, BoxFilter32AveragesChannels) {
    const std::vector<uint32_t> upper = {0xFF000000, 0xFF0000FF, 0x00FFFFFF, 0x000000FF,
                                         0xFF000000, 0xFF000000, 0x00000000, 0x00000000,
                                         0x40404040, 0x40404040, 0x80808080, 0x80808080,
                                         0x40404040, 0x40404040, 0x80808080, 0x80808081};
    const auto upperBytes = bytesOf(upper);
    std::vector<uint8_t> lower(2 * 2 * 4);
    // Pitches are in bytes: 16 for four 32-bit pixels and 8 for two.
    boxFilter32(upperBytes.data(), 16, 4, 4, lower.data(), 8, 2, 2);
    // The top-left 2 x 2 block has alpha 0xFF in all four pixels and blue 0xFF in one, so blue is
    // 0xFF / 4 = 0x3F, rounded down.
    EXPECT_EQ(pixelAt<uint32_t>(lower, 0), 0xFF00003Fu);
    // Alpha is 0 in all four pixels; red and green 0xFF appear once (0x3F), and blue 0xFF twice
    // (0x7F).
    EXPECT_EQ(pixelAt<uint32_t>(lower, 1), 0x003F3F7Fu);
    EXPECT_EQ(pixelAt<uint32_t>(lower, 2), 0x40404040u);
    // The single extra 1 in blue gives 0x201 / 4, which rounds down to 0x80, so the result stays
    // 0x80808080.
    EXPECT_EQ(pixelAt<uint32_t>(lower, 3), 0x80808080u);
}

TEST(Direct3DRulesTest, BoxFilterClampsNonSquareAndOddLevels) {
    // A 3 x 1 level filtered into 2 x 1: the second lower pixel must not read a fourth column
    // or a second row.
    std::vector<uint8_t> upper(3 * 4 + 4, 0xEE);
    // The row is copied into the first 12 bytes; the last 4 bytes keep 0xEE, so reading past
    // column 2 or row 0 would show in the result.
    const uint32_t row[3] = {0x10101010, 0x30303030, 0x50505050};
    std::memcpy(upper.data(), row, sizeof row);
    std::vector<uint8_t> lower(2 * 4);
    // Lower pixel 0 averages 0x10 and 0x30 to 0x20. Lower pixel 1 covers column 2 alone, so it
    // must equal 0x50 exactly.
    boxFilter32(upper.data(), 12, 3, 1, lower.data(), 8, 2, 1);
    EXPECT_EQ(pixelAt<uint32_t>(lower, 0), 0x20202020u);
    EXPECT_EQ(pixelAt<uint32_t>(lower, 1), 0x50505050u);

    // A 1 x 2 level into 1 x 1 reads one column only.
    const std::vector<uint16_t> column = {0x7C00, 0x001F};
    const auto columnBytes = bytesOf(column);
    std::vector<uint8_t> one(2);
    boxFilter16(columnBytes.data(), 2, 1, 2, one.data(), 2, 1, 1, true);
    // 0x7C00 has red 31 and 0x001F has blue 31. Averaged, each becomes 15, so red 15 << 10 and
    // blue 15 give 0x3C0F, with no alpha bit.
    EXPECT_EQ(pixelAt<uint16_t>(one, 0), 0x3C0Fu);
}

TEST(Direct3DRulesTest, BoxFilter16Variants) {
    // Two alpha bits of four average to alpha 0x7F, which packs to no alpha bit.
    const std::vector<uint16_t> twoAlpha = {0x8000 | 0x7FFF, 0x8000 | 0x7FFF, 0x7FFF, 0x7FFF};
    // All four colours are 0x7FFF, so only the alpha bit is in question.
    auto bytes = bytesOf(twoAlpha);
    std::vector<uint8_t> lower(2);
    boxFilter16(bytes.data(), 4, 2, 2, lower.data(), 2, 1, 1, true);
    EXPECT_EQ(pixelAt<uint16_t>(lower, 0), 0x7FFFu);
    // Three alpha bits of four average above one half and set the bit; the colours are all zero.
    const std::vector<uint16_t> threeAlpha = {0x8000, 0x8000, 0x8000, 0};
    bytes = bytesOf(threeAlpha);
    boxFilter16(bytes.data(), 4, 2, 2, lower.data(), 2, 1, 1, true);
    EXPECT_EQ(pixelAt<uint16_t>(lower, 0), 0x8000u);

    const std::vector<uint16_t> rgb565 = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    bytes = bytesOf(rgb565);
    boxFilter16(bytes.data(), 4, 2, 2, lower.data(), 2, 1, 1, false);
    // Red is (31 + 31) / 4 = 15, green (63 + 63) / 4 = 31 and blue (31 + 31) / 4 = 15.
    EXPECT_EQ(pixelAt<uint16_t>(lower, 0), static_cast<uint16_t>((15u << 11) | (31u << 5) | 15u));

    // The Direct3D 8 filter keeps alpha only when all four pixels have it.
    boxFilter1555(bytesOf(threeAlpha).data(), 4, 2, 2, lower.data(), 2, 1, 1);
    // Three of four alpha pixels is not enough here, so this filter's result is 0.
    EXPECT_EQ(pixelAt<uint16_t>(lower, 0), 0u);
    const std::vector<uint16_t> allAlpha = {0xFC00, 0x8000, 0x8000, 0x8000};
    boxFilter1555(bytesOf(allAlpha).data(), 4, 2, 2, lower.data(), 2, 1, 1);
    // All four pixels have alpha, and red (31 + 0 + 0 + 0) / 4 rounds down to 7.
    EXPECT_EQ(pixelAt<uint16_t>(lower, 0), static_cast<uint16_t>(0x8000 | (7u << 10)));
}

TEST(Direct3DRulesTest, FilterChoice) {
    struct Case {
        bool bilinear, trilinear;
        uint8_t anisotropic;
        bool anisoMag, anisoMin;
        uint32_t mag, min, mip, anisotropy;
    };
    // Each row gives the options and caps passed in, then the expected magnification,
    // minification, mip filter and anisotropy; the maximum anisotropy passed to chooseFilters is
    // 8.
    const Case cases[] = {
        // No filter: point sampling, no mip filter.
        {false, false, 0, true, true, 1, 1, 0, 0},
        {true, false, 0, true, true, 2, 2, 1, 0},
        {false, true, 0, true, true, 2, 2, 2, 0},
        // Anisotropic only where the caps offer it, capped at the caps' maximum of 8.
        {false, false, 16, true, false, 3, 2, 1, 8},
        {true, false, 4, false, false, 2, 2, 1, 0},
    };
    // In the fourth row the caps offer anisotropy for magnification only, so minification takes
    // the bilinear value 2 while magnification takes 3.
    for (const Case& c : cases) {
        const FilterChoice choice =
            chooseFilters(c.bilinear, c.trilinear, c.anisotropic, c.anisoMag, c.anisoMin, 8);
        EXPECT_EQ(choice.magnification, c.mag);
        EXPECT_EQ(choice.minification, c.min);
        EXPECT_EQ(choice.mip, c.mip);
        EXPECT_EQ(choice.anisotropy, c.anisotropy);
    }
}

TEST(Direct3DRulesTest, DepthFormatChoice) {
    // Builds a query that accepts exactly the given formats, standing in for the device's format
    // support.
    auto only = [](std::vector<uint32_t> formats) {
        return [formats](uint32_t format) {
            return std::find(formats.begin(), formats.end(), format) != formats.end();
        };
    };
    auto yes = [] { return true; };
    auto no = [] { return false; };
    // With stencil wanted, D24S8 supported and the match test passing, D24S8 is chosen without a
    // warning.
    DepthChoice choice = chooseDepthFormat(true, only({kFormatD24S8, kFormatD32}), yes);
    EXPECT_EQ(choice.format, static_cast<uint32_t>(kFormatD24S8));
    EXPECT_TRUE(choice.stencil);
    EXPECT_TRUE(choice.warnings.empty());
    // D24S8 that does not match the back buffer gives the stencil up.
    choice = chooseDepthFormat(true, only({kFormatD24S8, kFormatD24X8}), no);
    // The one warning records that the stencil was given up.
    EXPECT_EQ(choice.format, static_cast<uint32_t>(kFormatD24X8));
    EXPECT_FALSE(choice.stencil);
    ASSERT_EQ(choice.warnings.size(), 1u);
    // D24X4S4 keeps the stencil without the match test.
    choice = chooseDepthFormat(true, only({kFormatD24X4S4}), no);
    // No match test is needed for D24X4S4, so the failing test does not cost the stencil.
    EXPECT_EQ(choice.format, static_cast<uint32_t>(kFormatD24X4S4));
    EXPECT_TRUE(choice.stencil);
    // Only D16 is available, so there is depth without stencil, and the first warning says why.
    choice = chooseDepthFormat(true, only({kFormatD16}), yes);
    EXPECT_EQ(choice.format, static_cast<uint32_t>(kFormatD16));
    EXPECT_FALSE(choice.stencil);
    EXPECT_STREQ(choice.warnings.at(0),
                 "Device does not support stencilbuffer, disabling stencil buffer.");
    // With no format supported there is no depth buffer: the format is unknown and the last
    // warning says so.
    choice = chooseDepthFormat(false, only({}), yes);
    EXPECT_EQ(choice.format, static_cast<uint32_t>(kFormatUnknown));
    EXPECT_STREQ(choice.warnings.back(), "Device does not support required depth buffer.");
}
