// PNG and JPEG codecs and the loader registry, against files made by ImageMagick at test time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/EngineServices.h"
#include "engine/core/NameRegistry.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoader.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/PixelFormat.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::HasSubstr;
using ::testing::Not;

// The convert on PATH may be a stand-in; only ImageMagick's own makes real files.
constexpr const char* kCodecConvert = "/usr/bin/convert";

// Reads the whole file as bytes. A file that is missing or cannot be opened gives an empty vector
// and no exception, so callers see it as a size or content mismatch.
Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes as they are and truncates any earlier file of that name. It is used both for
// raw RGBA input to convert and for our own encoded files handed back to it.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Packs one RGBA byte quadruple into the A8R8G8B8 word the image API compares against: {0x10,
// 0x20, 0x30, 0x40} becomes 0x40102030.
uint32_t argbOf(const uint8_t* rgba) {
    return static_cast<uint32_t>(rgba[3]) << 24 | static_cast<uint32_t>(rgba[0]) << 16 |
           static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
}

// Takes the largest absolute difference over the four 8-bit lanes of two packed pixels, so one bad
// channel is not averaged away. For example, 0xFF102030 against 0xFF122A30 differs by 0, 2, 10 and
// 0, giving 10.
int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        worst = std::max(worst, std::abs(d));
    }
    return worst;
}

// Big-endian 32-bit read, the byte order of PNG chunk lengths and IHDR fields. The caller must
// keep at + 3 inside the vector.
uint32_t readU32Be(const Bytes& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Big-endian store into at..at + 3, the mirror of readU32Be. The vector must already be that long.
void writeU32Be(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Bitwise CRC-32 with the reflected polynomial PNG uses, an all-ones start and a final inversion,
// so its result can replace a chunk's stored CRC. The term 0u - (crc & 1u) is all ones when the
// low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32Of(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Offset of the first PNG chunk of the given type (at its length field).
size_t findPngChunk(const Bytes& png, const char* type) {
    // Chunks start after the 8-byte signature. Each takes 12 bytes of length, type and CRC plus
    // its data, so at hops from chunk to chunk. The test at + 8 <= size keeps the type field
    // readable. npos comes back when the type is absent or the bytes run out first.
    size_t at = 8;
    while (at + 8 <= png.size()) {
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
        at += 12 + readU32Be(png, at);
    }
    return std::string::npos;
}

// Rewrites the IHDR size and its CRC, so only the size is wrong.
Bytes withPngSize(Bytes png, uint32_t width, uint32_t height) {
    // IHDR data starts at 16 (8 signature, 4 length, 4 type), with width at 16 and height at 20.
    // Its CRC at 29 covers the type and the 13 data bytes, which is 17 bytes from offset 12. So a
    // decoder passes the CRC check and meets only the new size, while the image data still fits
    // the old one.
    writeU32Be(png, 16, width);
    writeU32Be(png, 20, height);
    writeU32Be(png, 29, crc32Of(&png[12], 17));
    return png;
}

// Offset of the first marker FF xx (xx = code) outside entropy-coded data.
size_t findJpegMarker(const Bytes& jpeg, uint8_t code) {
    // Skips the 2-byte SOI. A segment's length counts its own two length bytes, so the next marker
    // sits at at + 2 + length. The walk stops at SOS (0xDA) because entropy-coded data with no
    // length follows it. Asking for 0xDA itself still succeeds, since the match is tested first.
    // Any byte other than 0xFF where a marker should be ends the search with npos.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == code) return at;
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + (static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    return std::string::npos;
}

Bytes withJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
    // Tries the baseline frame header (0xC0) first, then the progressive one (0xC2). In both,
    // height is at sof + 5 and width at sof + 7, each big-endian 16 bits, so these four writes
    // change only the declared size.
    size_t sof = findJpegMarker(jpeg, 0xC0);
    if (sof == std::string::npos) sof = findJpegMarker(jpeg, 0xC2);
    EXPECT_NE(sof, std::string::npos);
    jpeg[sof + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[sof + 6] = static_cast<uint8_t>(height);
    jpeg[sof + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[sof + 8] = static_cast<uint8_t>(width);
    return jpeg;
}

// Test images are odd-sized so that a wrong pitch shows.
constexpr int kWidth = 37;
// 37 x 23 gives an RGBA row of 148 bytes at four bytes per pixel and 111 at three. Neither is a
// multiple of 4 or 8.
constexpr int kHeight = 23;

// RGBA bytes. Alpha never reaches 0, so no tool may drop the colour of a transparent pixel.
Bytes makeRgba(int width, int height) {
    // Each channel follows a different formula of x and y, so swapped channels or rows show. Red
    // wraps through uint8_t: at (36, 22), 252 + 66 = 318 becomes 62. Alpha is 1 + (x * 13 + y *
    // 17) % 255, so it stays in 1..255.
    Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.push_back(static_cast<uint8_t>(x * 7 + y * 3));
            rgba.push_back(static_cast<uint8_t>(255 - x * 5));
            rgba.push_back(static_cast<uint8_t>(y * 11 + (x & 3) * 40));
            rgba.push_back(static_cast<uint8_t>(1 + (x * 13 + y * 17) % 255));
        }
    }
    return rgba;
}

// Smooth colours, which JPEG keeps within a few steps.
Bytes makeSmoothRgba(int width, int height) {
    // At 37 x 23 no channel wraps: red runs 40..184, green 30..162 and blue from 200 down to 84,
    // all opaque.
    Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.push_back(static_cast<uint8_t>(40 + x * 4));
            rgba.push_back(static_cast<uint8_t>(30 + y * 6));
            rgba.push_back(static_cast<uint8_t>(200 - x * 2 - y * 2));
            rgba.push_back(255);
        }
    }
    return rgba;
}

// Grey levels (red = green = blue, opaque) from the given set of values.
Bytes makeGreyRgba(int width, int height, int levels, bool withAlpha) {
    // Below 256 levels, step cycles along x and y and is spread over 0..255. With 4 levels the
    // greys are 0, 85, 170 and 255, which a 2-bit grey PNG holds exactly. At 256 levels the grey
    // is a free pattern instead. Alpha lies in 1..255 with withAlpha and is 255 without it.
    Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int step = (x + 2 * y) % levels;
            const auto grey = static_cast<uint8_t>(levels >= 256 ? (x * 9 + y * 5) % 256
                                                                 : step * 255 / (levels - 1));
            rgba.insert(rgba.end(), {grey, grey, grey});
            rgba.push_back(withAlpha ? static_cast<uint8_t>(1 + (x * 29 + y) % 255) : 255);
        }
    }
    return rgba;
}

// White under an alpha of every value, 0 included (the shape of a glyph page); with
// oneGrey, one pixel's grey is 254 instead.
Bytes makeWhiteAlphaRgba(int width, int height, bool oneGrey) {
    // Alpha is 0 at (0, 0), so every image holds fully transparent white.
    Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {255, 255, 255, static_cast<uint8_t>((x * 37 + y * 11) % 256)});
    }
    if (oneGrey) {
        // Picks the middle pixel by index. For 37 x 23 that is 851 / 2 = 425 pixels in, at byte
        // 1700. Only its red, green and blue change, so alpha keeps its full range.
        const size_t middle = 4 * static_cast<size_t>(width * height / 2);
        rgba[middle] = rgba[middle + 1] = rgba[middle + 2] = 254;
    }
    return rgba;
}

// A few colours, some with partial or no alpha.
Bytes makePaletteRgba(int width, int height, int colours, bool withAlpha) {
    // i picks one of the first colours entries, so the image has at most that many distinct pixels
    // and ImageMagick can keep a palette. With withAlpha, alpha cycles through six values, 0
    // included.
    const uint8_t alphas[] = {255, 128, 0, 200, 255, 60};
    Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = (x + 3 * y) % colours;
            rgba.push_back(static_cast<uint8_t>(i * 40));
            rgba.push_back(static_cast<uint8_t>(255 - i * 9));
            rgba.push_back(static_cast<uint8_t>(i * 150));
            rgba.push_back(withAlpha ? alphas[i % 6] : 255);
        }
    }
    return rgba;
}

using test::StdoutCapture;

class ImageCodecTest : public ::testing::Test {
protected:
    // Runs /usr/bin/convert with the arguments; paths are under the temp folder.
    void convert(const std::string& arguments) {
        // std::system runs the line through the shell, hence the single quotes callers put around
        // paths. Any nonzero status fails the test and prints the command.
        const std::string command = std::string(kCodecConvert) + " " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Writes rgba as a raw file and converts it with the options into a file of the given
    // name; returns the file's bytes.
    Bytes makeFile(const Bytes& rgba, int width, int height, const std::string& options,
                   const std::string& name) {
        // The raw input sits beside the output as name + ".rgba". -size and -depth 8 tell convert
        // how to read the headerless RGBA bytes, and options come after the input so they shape
        // the output file.
        const auto raw = m_dir / (name + ".rgba");
        writeBytes(raw, rgba);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        convert("-size " + size + " -depth 8 rgba:'" + raw.string() + "' " + options + " '" +
                (m_dir / name).string() + "'");
        return readBytes(m_dir / name);
    }

    // Loads bytes through the registry as a file of the given name.
    RefPtr<CImage> load(const Bytes& bytes, const char* name) {
        // The copy gives the memory file a writable buffer. It stays alive until after both
        // loadImage and drop, because copy outlives them in this scope.
        Bytes copy = bytes;
        auto* file =
            new CMemoryFile(copy.data(), static_cast<int32_t>(copy.size()), stringw(name), false);
        // Uses an empty NameKey; the name a loaded image carries is tested on its own in
        // LoadedImageCarriesTheGivenName.
        CImage* image = m_registry.loadImage(file, NameKey());
        file->drop();
        // loadImage may return null. adopt holds the returned image without adding a reference of
        // its own.
        return RefPtr<CImage>::adopt(image);
    }

    // Writes through the registry into a growing memory file; the bytes, or nothing on false.
    bool write(const CImage* image, const char* name, const uint32_t* parameter, Bytes* out) {
        // The name's extension is what the registry uses to choose a writer.
        auto* file = new CVirtualFile(stringw(name), 4096);
        const bool written = m_registry.writeImage(image, file, parameter);
        // The file's size after writing sets how many bytes come back. The seek to 0 is needed
        // because writing left the position at the end.
        out->assign(static_cast<size_t>(file->getSize()), 0);
        file->seek(0, false);
        if (!out->empty()) file->read(out->data(), static_cast<int32_t>(out->size()));
        file->drop();
        return written;
    }

    test::TempDir m_dir;
    CImageLoaderRegistry m_registry;
};

// An image of the given format filled from RGBA bytes through the buffer conversions.
RefPtr<CImage> imageFromRgba(const Bytes& rgba, int width, int height, PixelFormat format) {
    // Pixel i is written at i * m_bytesPerPixel, so rows are taken as packed back to back. Each
    // pixel goes through convertPixels from A8R8G8B8, so the packing of 16-bit and A8 formats
    // comes from the engine and not from this test.
    auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), format, width, height));
    for (int i = 0; i < width * height; ++i) {
        const uint32_t argb = argbOf(&rgba[static_cast<size_t>(i) * 4]);
        convertPixels(&argb, A8R8G8B8, 1, image->m_data + i * image->m_bytesPerPixel, format);
    }
    return image;
}

// Compares every pixel as packed ARGB, reports at most the first three mismatches and counts them
// all. Without alpha the expected alpha is forced to 0xFF, because a format without alpha reads
// back opaque whatever the source held.
void expectPixels(const CImage& image, const Bytes& rgba, int width, int height, bool withAlpha) {
    ASSERT_EQ(image.m_width, width);
    ASSERT_EQ(image.m_height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t expected = argbOf(&rgba[(static_cast<size_t>(y) * width + x) * 4]);
            if (!withAlpha) expected |= 0xFF000000u;
            const uint32_t actual = image.getPixel(x, y).getArgb();
            if (actual != expected && ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << actual
                              << " != " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------------------------
// PNG decoding of every colour type, checked against the file header so that each row really
// exercises the transform it names.

struct PngCase {
    // Becomes the suffix of the parameterised test's name.
    const char* label;
    // Chooses which generator in this file fills the RGBA source.
    enum Source {
        kRgba,
        kGrey256,
        kGrey4,
        kGreyAlpha,
        kWhiteAlpha,
        kNearlyWhiteAlpha,
        kPalette4Opaque,
        kPalette6Alpha,
        kPalette20Alpha
    } source;
    // Extra convert options, placed after the input file.
    const char* options;
    // bitDepth, colourType and interlaced are the IHDR bytes at 24, 25 and 28 that the made file
    // must have. transparencyChunk says whether a tRNS chunk must be present.
    int bitDepth;
    int colourType;
    bool interlaced;
    bool transparencyChunk;
    // The pixel format the loader must choose for this file.
    PixelFormat expectedFormat;
};

class PngDecodeTest : public ImageCodecTest, public ::testing::WithParamInterface<PngCase> {};

// Builds a PNG with convert, checks its header, then loads it through the registry and compares
// every pixel with the source.
TEST_P(PngDecodeTest, LoadsEveryPixel) {
    const PngCase& c = GetParam();
    Bytes rgba;
    switch (c.source) {
        case PngCase::kRgba:
            rgba = makeRgba(kWidth, kHeight);
            break;
        case PngCase::kGrey256:
            rgba = makeGreyRgba(kWidth, kHeight, 256, false);
            break;
        case PngCase::kGrey4:
            rgba = makeGreyRgba(kWidth, kHeight, 4, false);
            break;
        case PngCase::kGreyAlpha:
            rgba = makeGreyRgba(kWidth, kHeight, 256, true);
            break;
        case PngCase::kWhiteAlpha:
            rgba = makeWhiteAlphaRgba(kWidth, kHeight, false);
            break;
        case PngCase::kNearlyWhiteAlpha:
            rgba = makeWhiteAlphaRgba(kWidth, kHeight, true);
            break;
        case PngCase::kPalette4Opaque:
            rgba = makePaletteRgba(kWidth, kHeight, 4, false);
            break;
        case PngCase::kPalette6Alpha:
            rgba = makePaletteRgba(kWidth, kHeight, 6, true);
            break;
        case PngCase::kPalette20Alpha:
            rgba = makePaletteRgba(kWidth, kHeight, 20, true);
            break;
    }
    const Bytes png = makeFile(rgba, kWidth, kHeight, c.options, "case.png");
    // 33 bytes are the signature plus the whole IHDR chunk, so the header reads below stay inside
    // the file.
    ASSERT_GT(png.size(), 33u);
    // These checks fail a case when convert chose an encoding other than the one asked for, so a
    // pass means the decoder really took the named path.
    ASSERT_EQ(png[24], c.bitDepth) << "fixture bit depth";
    ASSERT_EQ(png[25], c.colourType) << "fixture colour type";
    ASSERT_EQ(png[28], c.interlaced ? 1 : 0) << "fixture interlace";
    ASSERT_EQ(findPngChunk(png, "tRNS") != std::string::npos, c.transparencyChunk);

    // The capture must be live before load so that any error line printed while decoding is
    // caught.
    StdoutCapture log;
    const RefPtr<CImage> image = load(png, "case.png");
    EXPECT_THAT(log.take(), Not(HasSubstr("ERR:")));
    ASSERT_TRUE(image);
    // Each colour type has its own expected format, e.g. grey-and-alpha of pure white gives A8 and
    // any other grey gives A8R8G8B8.
    EXPECT_EQ(image->m_format, c.expectedFormat);
    // Only R8G8B8 drops alpha from the comparison. A8 and A8R8G8B8 are compared against the source
    // alpha, and for A8 the colour must also come back as the source's white.
    expectPixels(*image, rgba, kWidth, kHeight, c.expectedFormat != R8G8B8);
}

// Test names come from each case's label through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngDecodeTest,
    ::testing::Values(
        PngCase{"rgba8", PngCase::kRgba, "-define png:color-type=6", 8, 6, false, false, A8R8G8B8},
        PngCase{"rgb8", PngCase::kRgba, "-alpha off -define png:color-type=2", 8, 2, false, false,
                R8G8B8},
        PngCase{"rgba16", PngCase::kRgba,
                "-depth 16 -define png:color-type=6 -define png:bit-depth=16", 16, 6, false, false,
                A8R8G8B8},
        PngCase{"interlaced", PngCase::kRgba, "-interlace PNG -define png:color-type=6", 8, 6, true,
                false, A8R8G8B8},
        PngCase{"grey8", PngCase::kGrey256, "-alpha off -define png:color-type=0", 8, 0, false,
                false, R8G8B8},
        PngCase{"grey2", PngCase::kGrey4,
                "-alpha off -define png:color-type=0 -define png:bit-depth=2", 2, 0, false, false,
                R8G8B8},
        PngCase{"greyAlpha", PngCase::kGreyAlpha, "-define png:color-type=4", 8, 4, false, false,
                A8R8G8B8},
        // White grey with alpha keeps one byte per pixel; a single grey that is not white
        // makes it a colour picture again.
        PngCase{"whiteAlpha", PngCase::kWhiteAlpha, "-define png:color-type=4", 8, 4, false, false,
                A8},
        PngCase{"whiteAlpha16", PngCase::kWhiteAlpha,
                "-depth 16 -define png:color-type=4 -define png:bit-depth=16", 16, 4, false, false,
                A8},
        PngCase{"whiteAlphaInterlaced", PngCase::kWhiteAlpha,
                "-interlace PNG -define png:color-type=4", 8, 4, true, false, A8},
        PngCase{"nearlyWhiteAlpha", PngCase::kNearlyWhiteAlpha, "-define png:color-type=4", 8, 4,
                false, false, A8R8G8B8},
        PngCase{"palette4", PngCase::kPalette4Opaque, "-alpha off", 4, 3, false, false, R8G8B8},
        PngCase{"palette4Transparency", PngCase::kPalette6Alpha, "", 4, 3, false, true, A8R8G8B8},
        PngCase{"palette8Transparency", PngCase::kPalette20Alpha, "", 8, 3, false, true, A8R8G8B8}),
    [](const ::testing::TestParamInfo<PngCase>& param) { return param.param.label; });

// ---------------------------------------------------------------------------------------------
// JPEG decoding.

TEST_F(ImageCodecTest, JpegColourAndGreyDecodeWithinTolerance) {
    const Bytes rgba = makeSmoothRgba(kWidth, kHeight);
    // Copying red into green and blue makes the source exactly representable in a one-component
    // JPEG.
    Bytes grey = rgba;
    for (size_t i = 0; i < grey.size(); i += 4) {
        grey[i + 1] = grey[i + 2] = grey[i];
    }
    struct Row {
        const char* label;
        const Bytes& source;
        const char* options;
        int components;
    };
    // -sampling-factor 1x1 keeps full chroma resolution, which holds the error within the
    // tolerance used below.
    const Row rows[] = {
        {"colour", rgba, "-alpha off -quality 95 -sampling-factor 1x1", 3},
        {"grey", grey, "-alpha off -colorspace Gray -quality 95", 1},
        {"progressive", rgba, "-alpha off -quality 95 -sampling-factor 1x1 -interlace JPEG", 3},
    };
    // Each row writes the same case.jpg, so each file is read before the next row replaces it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Bytes jpeg = makeFile(row.source, kWidth, kHeight, row.options, "case.jpg");
        // Frame header as in withJpegSize. sof + 9 holds the component count: 3 for colour, 1 for
        // grey.
        size_t sof = findJpegMarker(jpeg, 0xC0);
        if (sof == std::string::npos) sof = findJpegMarker(jpeg, 0xC2);
        ASSERT_NE(sof, std::string::npos);
        // Fails the row when convert did not produce the asked-for colour layout.
        ASSERT_EQ(jpeg[sof + 9], row.components) << "fixture components";

        StdoutCapture log;
        const RefPtr<CImage> image = load(jpeg, "case.jpg");
        EXPECT_THAT(log.take(), Not(HasSubstr("ERR:")));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->m_format, R8G8B8);
        ASSERT_EQ(image->m_width, kWidth);
        ASSERT_EQ(image->m_height, kHeight);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t actual = image->getPixel(x, y).getArgb();
                worst = std::max(
                    worst, channelDistance(actual, argbOf(&row.source[(y * kWidth + x) * 4])));
                // A grey JPEG must decode to red, green and blue that are exactly equal, not
                // merely close.
                if (row.components == 1) {
                    ASSERT_EQ(actual >> 16 & 255, actual & 255);
                    ASSERT_EQ(actual >> 8 & 255, actual & 255);
                }
            }
        }
        // The worst single-channel error over all pixels must be at most 6 steps.
        EXPECT_LE(worst, 6);
    }
}

// A stream cut inside the scan decodes with the rest taken as ended; what was there is intact.
TEST_F(ImageCodecTest, JpegCutShortLoadsWithWarning) {
    const Bytes rgba = makeSmoothRgba(64, 64);
    const Bytes jpeg = makeFile(rgba, 64, 64, "-alpha off -quality 95", "full.jpg");
    const RefPtr<CImage> full = load(jpeg, "full.jpg");
    ASSERT_TRUE(full);

    // Drops the last quarter of the stream, which removes the EOI marker along with the end of the
    // scan data.
    const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 3 / 4));
    StdoutCapture log;
    const RefPtr<CImage> image = load(cut, "cut.jpg");
    // The line is logged as an error, yet the loader still returns an image.
    EXPECT_THAT(log.take(), HasSubstr("ERR: JPEG FATAL ERROR: Premature end of JPEG file"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->m_width, 64);
    ASSERT_EQ(image->m_height, 64);
    // Compares only the first eight rows, m_pitch bytes each, with the full decode. These rows
    // must match byte for byte.
    EXPECT_EQ(std::memcmp(image->m_data, full->m_data, static_cast<size_t>(image->m_pitch) * 8), 0);
}

// A progressive stream with hundreds of scans is refused rather than decoded for minutes.
TEST_F(ImageCodecTest, JpegWithTooManyScansIsRefused) {
    const Bytes rgba = makeSmoothRgba(32, 32);
    const Bytes jpeg =
        makeFile(rgba, 32, 32, "-alpha off -quality 90 -interlace JPEG", "progressive.jpg");
    // Finds the first scan of the progressive file; the other scans follow it.
    const size_t scanStart = findJpegMarker(jpeg, 0xDA);
    ASSERT_NE(scanStart, std::string::npos);
    // scanEnd walks from the scan header to the next real marker. 0xFF followed by 0x00 is a
    // stuffed data byte, and 0xFF followed by D0..D7 is a restart marker; both belong to the scan.
    size_t scanEnd = scanStart + 2;
    while (scanEnd + 1 < jpeg.size() && !(jpeg[scanEnd] == 0xFF && jpeg[scanEnd + 1] != 0 &&
                                          (jpeg[scanEnd + 1] < 0xD0 || jpeg[scanEnd + 1] > 0xD7))) {
        ++scanEnd;
    }
    // The prefix already holds the first scan once. 600 more copies follow, then the rest of the
    // file, so the first scan appears 601 times.
    Bytes many(jpeg.begin(), jpeg.begin() + static_cast<long>(scanEnd));
    for (int i = 0; i < 600; ++i) {
        many.insert(many.end(), jpeg.begin() + static_cast<long>(scanStart),
                    jpeg.begin() + static_cast<long>(scanEnd));
    }
    many.insert(many.end(), jpeg.begin() + static_cast<long>(scanEnd), jpeg.end());

    // The unmodified file must load, so the refusal below comes from the repeated scans alone.
    EXPECT_TRUE(load(jpeg, "progressive.jpg"));
    StdoutCapture log;
    // The load must give null rather than an image.
    EXPECT_FALSE(load(many, "many.jpg"));
    EXPECT_THAT(log.take(), HasSubstr("ERR: JPEG FATAL ERROR: Too many progressive scans"));
}

// ---------------------------------------------------------------------------------------------
// The registry's two passes.

TEST_F(ImageCodecTest, ExtensionFirstThenContent) {
    const Bytes rgba = makeRgba(kWidth, kHeight);
    const Bytes png = makeFile(rgba, kWidth, kHeight, "-define png:color-type=6", "a.png");
    const Bytes jfif = makeFile(makeSmoothRgba(kWidth, kHeight), kWidth, kHeight,
                                "-alpha off -quality 90", "a.jpg");
    // The same stream without its JFIF segment: only the extension leads to the JPEG loader.
    const size_t app0 = findJpegMarker(jfif, 0xE0);
    // The rows below need a JFIF segment to remove.
    ASSERT_NE(app0, std::string::npos);
    // Erasing from the APP0 marker through its length-counted payload leaves the next segment
    // directly after SOI.
    Bytes bare = jfif;
    bare.erase(bare.begin() + static_cast<long>(app0),
               bare.begin() + static_cast<long>(app0 + 2 + (jfif[app0 + 2] << 8 | jfif[app0 + 3])));

    struct Row {
        const Bytes& bytes;
        const char* name;
        bool loads;
        const char* logged;  // expected in the log, or null for no error at all
    };
    // The rows require the following. The PNG loads under .PNG, with no extension, and under .jpg
    // after the JPEG loader logs its refusal. The JFIF file loads under .png after the PNG loader
    // logs its own. Without JFIF, the stream loads only as pic.JPG, and fails quietly as pic.jpeg
    // and pic.
    const Row rows[] = {
        {png, "pic.PNG", true, nullptr},
        {png, "pic", true, nullptr},
        // The JPEG loader fails by extension, the PNG probe finds it.
        {png, "pic.jpg", true, "ERR: JPEG FATAL ERROR: Not a JPEG file"},
        {jfif, "pic.png", true, "ERR: Not really a png: pic.png"},
        {jfif, "pic.jpeg", true, nullptr},
        {bare, "pic.JPG", true, nullptr},
        {bare, "pic.jpeg", false, nullptr},
        {bare, "pic", false, nullptr},
    };
    // A fresh capture per row keeps one row's log lines out of the next row's check.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StdoutCapture log;
        const RefPtr<CImage> image = load(row.bytes, row.name);
        const std::string text = log.take();
        EXPECT_EQ(static_cast<bool>(image), row.loads);
        if (row.logged) {
            EXPECT_THAT(text, HasSubstr(row.logged));
        } else {
            EXPECT_THAT(text, Not(HasSubstr("ERR:")));
        }
        // Only PNG rows are checked pixel by pixel. The addresses are compared because Row holds
        // references to the byte vectors.
        if (image && &row.bytes == &png) expectPixels(*image, rgba, kWidth, kHeight, true);
    }
    // A null file gives a null image.
    EXPECT_EQ(m_registry.loadImage(nullptr, NameKey()), nullptr);
}

// The jpga and vimg loaders sit in the registry: by extension and by their magic.
TEST_F(ImageCodecTest, ContainerFormatsAreRegistered) {
    const Bytes jpeg = makeFile(makeSmoothRgba(8, 8), 8, 8, "-alpha off -quality 90", "c.jpg");
    // Writes little-endian, unlike the PNG helpers above.
    const auto appendU32 = [](Bytes& out, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // A header of three 32-bit words. The last word, 12 + jpeg.size(), equals the offset at which
    // the second copy of the JPEG starts, since the header is 12 bytes and the first copy fills
    // the rest up to there.
    Bytes jpga = {'A', 'G', 'P', 'J'};
    appendU32(jpga, 0x100);
    appendU32(jpga, static_cast<uint32_t>(12 + jpeg.size()));
    jpga.insert(jpga.end(), jpeg.begin(), jpeg.end());
    jpga.insert(jpga.end(), jpeg.begin(), jpeg.end());

    // A raw 2 x 1 R8G8B8 colour part, no alpha part, then the footer.
    Bytes vimg;
    // Width 2 and height 1, little-endian.
    appendU32(vimg, 2);
    appendU32(vimg, 1);
    vimg.insert(vimg.end(), {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF});
    // 8 header bytes plus 6 pixel bytes make 14.
    const auto colourLength = static_cast<uint32_t>(vimg.size());
    vimg.insert(vimg.end(), 8, 0);
    appendU32(vimg, colourLength);
    vimg.insert(vimg.end(), {0, 1, 0, 0, R8G8B8, 0, 0x02, 0x01, 'G', 'M', 'I', 'V'});

    struct Row {
        const Bytes& bytes;
        const char* name;
        PixelFormat format;
    };
    // The .dat rows reach these loaders only through content probing.
    const Row rows[] = {
        {jpga, "c.jpga", A8R8G8B8},
        {jpga, "c.dat", A8R8G8B8},
        {vimg, "c.vimg", R8G8B8},
        {vimg, "c.dat", R8G8B8},
    };
    // Only the format is checked, as the loaders' pixels are left to their own tests.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RefPtr<CImage> image = load(row.bytes, row.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->m_format, row.format);
    }
}

TEST_F(ImageCodecTest, LoadedImageCarriesTheGivenName) {
    const Bytes png = makeFile(makeRgba(4, 4), 4, 4, "", "named.png");
    Bytes copy = png;
    auto* file = new CMemoryFile(copy.data(), static_cast<int32_t>(copy.size()),
                                 stringw("named.png"), false);
    // The key differs from the file's name, so the check can tell the two apart.
    const NameKey key(nullptr, stringw("textures/named.png"));
    const auto image = RefPtr<CImage>::adopt(m_registry.loadImage(file, key));
    file->drop();
    ASSERT_TRUE(image);
    // The image takes its name from the key given to loadImage, not from the file.
    EXPECT_EQ(image->getNameKey(), key);
}

// ---------------------------------------------------------------------------------------------
// Bad input: a logged failure, never a crash or an over-read (the ASan build checks that).

TEST_F(ImageCodecTest, TruncatedAndCorruptFilesFailWithTheLoadersLine) {
    const Bytes png = makeFile(makeRgba(kWidth, kHeight), kWidth, kHeight,
                               "-define png:color-type=6", "good.png");
    const Bytes jpeg = makeFile(makeSmoothRgba(kWidth, kHeight), kWidth, kHeight,
                                "-alpha off -quality 90", "good.jpg");
    // The IDAT offset is used both to cut inside the compressed data and to corrupt it.
    const size_t idat = findPngChunk(png, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    const auto cut = [](const Bytes& bytes, size_t size) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
    };
    Bytes badCrc = png;
    // idat + 8 + length is the first byte of IDAT's CRC. Flipping bits there leaves the data
    // intact but makes the check fail.
    badCrc[idat + 8 + readU32Be(png, idat)] ^= 0x55;
    Bytes badDeflate = png;
    // Overwriting the first six data bytes with 0xFF makes the zlib header invalid. The CRC over
    // type and data (from idat + 4, 4 + length bytes) is then recomputed, so the failure comes
    // from inflate and not from the CRC.
    for (size_t i = 0; i < 6; ++i)
        badDeflate[idat + 8 + i] = 0xFF;
    writeU32Be(badDeflate, idat + 8 + readU32Be(png, idat),
               crc32Of(&badDeflate[idat + 4], 4 + readU32Be(png, idat)));
    // Grey with alpha, so that a cut inside IDAT is also tried on that decoding path.
    const Bytes whitePng = makeFile(makeWhiteAlphaRgba(kWidth, kHeight, false), kWidth, kHeight,
                                    "-define png:color-type=4", "white.png");
    const size_t whiteIdat = findPngChunk(whitePng, "IDAT");
    ASSERT_NE(whiteIdat, std::string::npos);
    Bytes badColourType = png;
    // 5 is not one of the colour types PNG defines (0, 2, 3, 4, 6). The IHDR CRC is refreshed so
    // that the type check is what fails.
    badColourType[25] = 5;
    writeU32Be(badColourType, 29, crc32Of(&badColourType[12], 17));
    Bytes junkAfterSoi = jpeg;
    // Bytes 2..39 become a fixed pattern. This keeps the SOI marker but destroys the segments
    // after it.
    for (size_t i = 2; i < 40; ++i)
        junkAfterSoi[i] = static_cast<uint8_t>(i * 37);
    // Begins with neither the PNG signature nor a JPEG marker.
    const Bytes noise = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 1, 2, 3, 4, 5, 6};

    struct Row {
        const char* label;
        Bytes bytes;
        const char* name;
        const char* logged;
    };
    // Rows: 5 bytes cannot hold the 8-byte signature, and 8 bytes are the signature alone. 20
    // bytes stop inside IHDR. Dropping the last 12 bytes removes IEND, whose empty data leaves
    // only length, type and CRC. Where the exact message is not fixed, only the loader's prefix is
    // expected.
    const Row rows[] = {
        {"png under 8 bytes", cut(png, 5), "bad.png", "ERR: Can't read png file: bad.png"},
        {"not a png", noise, "bad.png", "ERR: Not really a png: bad.png"},
        {"png signature only", cut(png, 8), "bad.png", "ERR: PNG FATAL ERROR: Read Error"},
        {"png cut in IHDR", cut(png, 20), "bad.png", "ERR: PNG FATAL ERROR: Read Error"},
        {"png cut in IDAT", cut(png, idat + 30), "bad.png", "ERR: PNG FATAL ERROR: "},
        {"grey and alpha png cut in IDAT", cut(whitePng, whiteIdat + 30), "bad.png",
         "ERR: PNG FATAL ERROR: "},
        {"png without IEND", cut(png, png.size() - 12), "bad.png",
         "ERR: PNG FATAL ERROR: Read Error"},
        {"png IDAT crc", badCrc, "bad.png", "ERR: PNG FATAL ERROR: IDAT: CRC error"},
        {"png bad deflate", badDeflate, "bad.png", "ERR: PNG FATAL ERROR: "},
        {"png bad colour type", badColourType, "bad.png", "ERR: PNG FATAL ERROR: "},
        {"jpeg cut in header", cut(jpeg, 30), "bad.jpg", "ERR: JPEG FATAL ERROR: "},
        {"jpeg junk after SOI", junkAfterSoi, "bad.jpg", "ERR: JPEG FATAL ERROR: "},
        {"jpeg SOI only", cut(jpeg, 2), "bad.jpg", "ERR: JPEG FATAL ERROR: "},
        {"empty file", Bytes(), "bad.png", "ERR: Can't read png file: bad.png"},
    };
    // Each row needs a null image and the logged line.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        StdoutCapture log;
        EXPECT_FALSE(load(row.bytes, row.name));
        EXPECT_THAT(log.take(), HasSubstr(row.logged));
    }
}

// Sizes from headers are refused before anything is allocated from them; the largest accepted
// side still loads.
TEST_F(ImageCodecTest, OversizeDimensionsAreRefused) {
    // ImageMagick's policy stops short of the limit, so the files at the limit are our own.
    const RefPtr<CImage> edge =
        imageFromRgba(makeSmoothRgba(kMaxImageSide, 1), kMaxImageSide, 1, A8R8G8B8);
    // The at-limit files come from the engine's own writers over a kMaxImageSide x 1 image.
    Bytes edgePng;
    Bytes edgeJpeg;
    ASSERT_TRUE(write(edge.get(), "edge.png", nullptr, &edgePng));
    ASSERT_TRUE(write(edge.get(), "edge.jpg", nullptr, &edgeJpeg));
    // Small files whose headers get rewritten. Their image data is still 8 x 8, so only the header
    // size check stands between the decoder and a huge allocation.
    const Bytes smallPng = makeFile(makeRgba(8, 8), 8, 8, "-define png:color-type=6", "s.png");
    const Bytes smallJpeg = makeFile(makeSmoothRgba(8, 8), 8, 8, "-alpha off", "s.jpg");
    const Bytes progressiveJpeg =
        makeFile(makeSmoothRgba(8, 8), 8, 8, "-alpha off -interlace JPEG", "p.jpg");

    // The two loaders word their refusals differently, so each has its own expected line.
    const char* pngRefusal = "ERR: PNG FATAL ERROR: Image width or height above 16384";
    const char* jpegRefusal =
        "ERR: JPEG FATAL ERROR: Maximum supported image dimension is 16384 pixels";
    struct Row {
        const char* label;
        Bytes bytes;
        const char* name;
        const char* refusal;  // null: loads
    };
    // 0x7FFFFFFF is the largest value PNG allows in an IHDR field; only the loader's prefix is
    // expected for that row. 65500 still fits JPEG's 16-bit size fields.
    const Row rows[] = {
        {"png at the limit", edgePng, "edge.png", nullptr},
        {"png one wider", withPngSize(smallPng, kMaxImageSide + 1, 1), "w.png", pngRefusal},
        {"png one taller", withPngSize(smallPng, 1, kMaxImageSide + 1), "h.png", pngRefusal},
        // 4 bytes per pixel overflow 32 bits many times over.
        {"png a million square", withPngSize(smallPng, 1000000, 1000000), "m.png", pngRefusal},
        {"png 2^31-1 square", withPngSize(smallPng, 0x7FFFFFFF, 0x7FFFFFFF), "x.png",
         "ERR: PNG FATAL ERROR: "},
        {"jpeg at the limit", edgeJpeg, "edge.jpg", nullptr},
        {"jpeg one wider", withJpegSize(smallJpeg, kMaxImageSide + 1, 8), "w.jpg", jpegRefusal},
        {"jpeg one taller", withJpegSize(smallJpeg, 8, kMaxImageSide + 1), "h.jpg", jpegRefusal},
        {"jpeg 65500 square", withJpegSize(smallJpeg, 65500, 65500), "m.jpg", jpegRefusal},
        // Within the sides, but its coefficient buffers alone would take most of a gigabyte.
        {"progressive jpeg at the limit",
         withJpegSize(progressiveJpeg, kMaxImageSide, kMaxImageSide), "p.jpg",
         "ERR: JPEG FATAL ERROR: Backing store not supported"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        StdoutCapture log;
        const RefPtr<CImage> image = load(row.bytes, row.name);
        const std::string text = log.take();
        // Null refusal means the row must load.
        if (row.refusal) {
            EXPECT_FALSE(image);
            EXPECT_THAT(text, HasSubstr(row.refusal));
        } else {
            ASSERT_TRUE(image);
            // Every row that loads is an at-limit file of kMaxImageSide x 1.
            EXPECT_EQ(image->m_width, kMaxImageSide);
            EXPECT_EQ(image->m_height, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Writing.

struct RoundTripCase {
    PixelFormat format;
    PixelFormat pngFormat;  // what the PNG reads back as
};

class WriteReadTest : public ImageCodecTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The written PNG reads back as the source converted to 8 bits per channel, exactly.
TEST_P(WriteReadTest, PngRoundTrip) {
    // Copied, since it is only read.
    const RoundTripCase c = GetParam();
    const RefPtr<CImage> source =
        imageFromRgba(makeRgba(kWidth, kHeight), kWidth, kHeight, c.format);
    Bytes png;
    // A null parameter leaves the writer at its defaults.
    ASSERT_TRUE(write(source.get(), "out.png", nullptr, &png));
    const RefPtr<CImage> back = load(png, "out.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_format, c.pngFormat);
    ASSERT_EQ(back->m_width, kWidth);
    ASSERT_EQ(back->m_height, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Four bytes hold the widest format tested.
            uint8_t converted[4] = {};
            // The expected value is the source pixel converted to the read-back format by the
            // engine's own conversion. So a 5-bit source must come back expanded exactly as
            // convertPixels does it.
            convertPixels(source->m_data + (y * kWidth + x) * source->m_bytesPerPixel, c.format, 1,
                          converted, c.pngFormat);
            ASSERT_EQ(back->getPixel(x, y).getArgb(), pixelToArgb(converted, c.pngFormat))
                << x << ", " << y;
        }
    }
}

TEST_P(WriteReadTest, JpegRoundTrip) {
    const RoundTripCase c = GetParam();
    const RefPtr<CImage> source =
        imageFromRgba(makeSmoothRgba(kWidth, kHeight), kWidth, kHeight, c.format);
    Bytes jpeg;
    ASSERT_TRUE(write(source.get(), "out.jpg", nullptr, &jpeg));
    const RefPtr<CImage> back = load(jpeg, "out.jpg");
    ASSERT_TRUE(back);
    // JPEG has no alpha, so every source format reads back as R8G8B8.
    EXPECT_EQ(back->m_format, R8G8B8);
    ASSERT_EQ(back->m_width, kWidth);
    // Only the width is checked here; the loops below read all kHeight rows.
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t rgb[3];
            // The reference drops alpha the same way the JPEG does.
            convertPixels(source->m_data + (y * kWidth + x) * source->m_bytesPerPixel, c.format, 1,
                          rgb, R8G8B8);
            worst = std::max(
                worst, channelDistance(back->getPixel(x, y).getArgb(), pixelToArgb(rgb, R8G8B8)));
        }
    }
    // Halved chroma resolution costs a few steps more at the colour edges of 5-bit sources.
    EXPECT_LE(worst, 12);
}

// A8 is named apart. Every other format indexes names by its enum value, so that array's order has
// to follow PixelFormat.
std::string formatName(const ::testing::TestParamInfo<RoundTripCase>& param) {
    const char* const names[] = {"A1R5G5B5", "A4R4G4B4", "R5G6B5", "R8G8B8", "A8R8G8B8"};
    return param.param.format == A8 ? "A8" : names[param.param.format];
}

// Each row pairs a source format with what its PNG reads back as. The 16-bit formats widen to 8
// bits per channel, keeping alpha when the source has it and dropping it otherwise.
INSTANTIATE_TEST_SUITE_P(Formats, WriteReadTest,
                         ::testing::Values(RoundTripCase{A8R8G8B8, A8R8G8B8},
                                           RoundTripCase{R8G8B8, R8G8B8},
                                           RoundTripCase{A1R5G5B5, A8R8G8B8},
                                           RoundTripCase{R5G6B5, R8G8B8}, RoundTripCase{A8, A8}),
                         formatName);

// Another reader sees what was written: ImageMagick decodes our files.
TEST_F(ImageCodecTest, WrittenFilesReadByImageMagick) {
    const Bytes rgba = makeRgba(kWidth, kHeight);
    const RefPtr<CImage> image = imageFromRgba(rgba, kWidth, kHeight, A8R8G8B8);
    Bytes png;
    ASSERT_TRUE(write(image.get(), "ours.png", nullptr, &png));
    // ImageMagick reads files, so the written bytes go to disk first.
    writeBytes(m_dir / "ours.png", png);
    convert("'" + (m_dir / "ours.png").string() + "' -depth 8 rgba:'" +
            (m_dir / "ours.rgba").string() + "'");
    // PNG is lossless, so ImageMagick's 8-bit RGBA dump must equal the source bytes exactly.
    EXPECT_EQ(readBytes(m_dir / "ours.rgba"), rgba);

    // An alpha-only picture is a grey-and-alpha file of white.
    const Bytes white = makeWhiteAlphaRgba(kWidth, kHeight, false);
    // A8 keeps only alpha, which suits the white source.
    const RefPtr<CImage> alphaOnly = imageFromRgba(white, kWidth, kHeight, A8);
    Bytes alphaPng;
    ASSERT_TRUE(write(alphaOnly.get(), "alpha.png", nullptr, &alphaPng));
    ASSERT_GT(alphaPng.size(), 25u);
    // Byte 25 is the IHDR colour type; 4 is grey with alpha.
    EXPECT_EQ(alphaPng[25], 4) << "grey and alpha";
    writeBytes(m_dir / "alpha.png", alphaPng);
    convert("'" + (m_dir / "alpha.png").string() + "' -depth 8 rgba:'" +
            (m_dir / "alpha.rgba").string() + "'");
    // Pixels with alpha 0 must come back white too, so the grey written under alpha 0 must be 255.
    EXPECT_EQ(readBytes(m_dir / "alpha.rgba"), white);

    const Bytes smooth = makeSmoothRgba(kWidth, kHeight);
    const RefPtr<CImage> photo = imageFromRgba(smooth, kWidth, kHeight, A8R8G8B8);
    Bytes jpeg;
    ASSERT_TRUE(write(photo.get(), "ours.jpg", nullptr, &jpeg));
    writeBytes(m_dir / "ours.jpg", jpeg);
    convert("'" + (m_dir / "ours.jpg").string() + "' -depth 8 rgba:'" +
            (m_dir / "ours-jpg.rgba").string() + "'");
    const Bytes decoded = readBytes(m_dir / "ours-jpg.rgba");
    ASSERT_EQ(decoded.size(), smooth.size());
    int worst = 0;
    for (size_t i = 0; i < decoded.size(); i += 4) {
        worst = std::max(worst, channelDistance(argbOf(&decoded[i]), argbOf(&smooth[i])));
    }
    // The same tolerance as for decoding ImageMagick's own JPEGs above.
    EXPECT_LE(worst, 6);
}

// Quality from the luminance quantisation table: all ones at 100, 8 at 75, 16 at 50.
TEST_F(ImageCodecTest, JpegQualityFromTheParameter) {
    const RefPtr<CImage> image = imageFromRgba(makeSmoothRgba(16, 16), 16, 16, R8G8B8);
    struct Row {
        const char* label;
        bool useParameter;
        uint32_t parameter;
        int firstEntry;
        bool allOnes;
    };
    // The rows expect: null gives 100, 0 gives 75, and 1000 is held at 100. At 100 every entry is
    // 1.
    const Row rows[] = {
        {"null means 100", false, 0, 1, true},
        {"0 means 75", true, 0, 8, false},
        {"50", true, 50, 16, false},
        {"100", true, 100, 1, true},
        {"above 100 is 100", true, 1000, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Bytes jpeg;
        // The parameter is passed by pointer, so null is a case of its own, apart from a pointer
        // to 0.
        ASSERT_TRUE(
            write(image.get(), "q.jpg", row.useParameter ? &row.parameter : nullptr, &jpeg));
        // First DQT segment. Byte dqt + 4 holds the precision in its high nibble and the table id
        // in its low one.
        const size_t dqt = findJpegMarker(jpeg, 0xDB);
        ASSERT_NE(dqt, std::string::npos);
        // 0 means 8-bit table 0, so 64 one-byte entries follow from dqt + 5.
        ASSERT_EQ(jpeg[dqt + 4], 0) << "8-bit table 0";
        // The first entry is the DC value compared per row.
        EXPECT_EQ(jpeg[dqt + 5], row.firstEntry);
        const bool allOnes =
            std::all_of(&jpeg[dqt + 5], &jpeg[dqt + 5 + 64], [](uint8_t q) { return q == 1; });
        EXPECT_EQ(allOnes, row.allOnes);
    }
}

// A compressed stream larger than the image's own pixels (headers of a tiny image, noise at
// quality 100) still comes out whole.
TEST_F(ImageCodecTest, JpegLargerThanItsPixelsIsWritten) {
    struct Row {
        int width;
        int height;
    };
    // 1 x 1 and 2 x 3 images hold only 3 and 18 bytes of R8G8B8 pixels. 64 x 64 noise is written
    // at the default quality of 100 against 12288 pixel bytes.
    for (const Row row : {Row{1, 1}, Row{2, 3}, Row{64, 64}}) {
        SCOPED_TRACE(row.width);
        // Four bytes per pixel because imageFromRgba reads RGBA; R8G8B8 drops the alpha byte.
        Bytes noise(static_cast<size_t>(row.width) * row.height * 4);
        uint32_t seed = 99;
        for (uint8_t& b : noise) {
            // A fixed linear congruential sequence from seed 99 makes the noise the same on every
            // run. seed >> 16 takes the higher bits, which vary more than the low ones in such a
            // generator.
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        const RefPtr<CImage> image = imageFromRgba(noise, row.width, row.height, R8G8B8);
        Bytes jpeg;
        ASSERT_TRUE(write(image.get(), "noise.jpg", nullptr, &jpeg));
        const RefPtr<CImage> back = load(jpeg, "noise.jpg");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->m_width, row.width);
        EXPECT_EQ(back->m_height, row.height);
    }
}

TEST_F(ImageCodecTest, WriterChosenByFileName) {
    const RefPtr<CImage> image = imageFromRgba(makeRgba(8, 8), 8, 8, A8R8G8B8);
    struct Row {
        const char* name;
        bool written;
        uint8_t firstByte;
    };
    // Extensions match in any case. 0xFF is the first byte of the JPEG SOI marker and 0x89 the
    // first of the PNG signature. No writer takes .bmp or a name without an extension.
    const Row rows[] = {
        {"shot.JPEG", true, 0xFF}, {"shot.Jpg", true, 0xFF}, {"shot.jpeg", true, 0xFF},
        {"shot.PNG", true, 0x89},  {"shot.bmp", false, 0},   {"shot", false, 0},
    };
    // A fresh output per row, so bytes from an earlier row cannot make an empty result look
    // filled.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes out;
        EXPECT_EQ(write(image.get(), row.name, nullptr, &out), row.written);
        if (row.written) {
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out[0], row.firstByte);
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST_F(ImageCodecTest, UnwritableImagesAreRefused) {
    // Both writers must refuse A4R4G4B4 and leave the file empty.
    const RefPtr<CImage> a4r4g4b4(RefPtr<CImage>::adopt(new CImage(NameKey(), A4R4G4B4, 4, 4)));
    for (const char* name : {"a.png", "a.jpg"}) {
        SCOPED_TRACE(name);
        Bytes out;
        EXPECT_FALSE(write(a4r4g4b4.get(), name, nullptr, &out));
        EXPECT_TRUE(out.empty());
        // A null image is refused under either extension.
        EXPECT_FALSE(write(nullptr, name, nullptr, &out));
    }
    const RefPtr<CImage> image = imageFromRgba(makeRgba(4, 4), 4, 4, R8G8B8);
    // A null file is refused as well.
    EXPECT_FALSE(m_registry.writeImage(image.get(), nullptr, nullptr));
}

// A stream that takes fewer bytes than offered is a failed write, with a line saying so.
TEST_F(ImageCodecTest, ShortWriteFails) {
    const RefPtr<CImage> image =
        imageFromRgba(makeRgba(kWidth, kHeight), kWidth, kHeight, A8R8G8B8);
    struct Row {
        const char* name;
        const char* logged;
    };
    const Row rows[] = {
        {"short.png", "ERR: PNG FATAL ERROR: Write Error"},
        {"short.jpg", "ERR: Can't write jpeg file: short.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A 100-byte memory file, too small for the encoded 37 x 23 image. Each writer must fail
        // and log its own line.
        Bytes block(100);
        auto* file = new CMemoryFile(block.data(), static_cast<int32_t>(block.size()),
                                     stringw(row.name), false);
        StdoutCapture log;
        EXPECT_FALSE(m_registry.writeImage(image.get(), file, nullptr));
        EXPECT_THAT(log.take(), HasSubstr(row.logged));
        file->drop();
    }
}

// ---------------------------------------------------------------------------------------------

TEST(ImageLoaderRegistryServiceTest, CreatedOnceInTheEngineServices) {
    // Every call must return the same registry, and the engine services must hand out that one as
    // well.
    CImageLoaderRegistry* registry = getImageLoaderRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(getImageLoaderRegistry(), registry);
    EXPECT_EQ(getEngineServices()->getImageLoaderRegistry(), registry);
    // These counts fix how many loaders and writers the registry holds; adding one changes them.
    EXPECT_EQ(registry->getLoaderCount(), 4u);
    EXPECT_EQ(registry->getWriterCount(), 2u);
}

}  // namespace
}  // namespace vyk
