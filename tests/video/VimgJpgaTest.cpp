// vimg and jpga containers assembled here around PNG and JPEG parts made by ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/io/MemoryFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderJpga.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/ImageLoaderVimg.h"
#include "engine/video/PixelFormat.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using Bytes = std::vector<uint8_t>;

// The convert on PATH may be a stand-in; only ImageMagick's own makes real files.
constexpr const char* kVimgConvert = "/usr/bin/convert";

// Every generated image is kSide by kSide, but the convert command below hard-codes "-size 16x16"
// for its raw inputs, so changing kSide also means changing that string.
constexpr int kSide = 16;

// The numeric values are written straight into the vimg footer's encoding bytes and also index the
// names array in encodingPairName, so their order and values must stay as they are.
enum Encoding : uint8_t { kNone = 0, kRaw = 1, kPng = 2, kJpeg = 3 };

// Smooth colours, which JPEG keeps within a few steps.
uint32_t colourAt(int x, int y) {
    // Each channel stays within 0..255 for x and y in 0..15 (red 40..160, green 60..180, blue 200
    // down to 80), so no channel spills into its neighbour; for example x = 1, y = 2 gives red 48,
    // green 76, blue 188, which is 0x304CBC.
    const auto red = static_cast<uint32_t>(40 + x * 8);
    const auto green = static_cast<uint32_t>(60 + y * 8);
    const auto blue = static_cast<uint32_t>(200 - x * 4 - y * 4);
    return red << 16 | green << 8 | blue;
}

// x = 7, y = 15 gives 127 and x = 8, y = 0 gives 128: both sides of the one-bit alpha.
uint8_t alphaAt(int x, int y) {
    // Over the 16x16 grid this gives every value from 0 to 255 exactly once, with x = 15, y = 15
    // reaching 255, so each pixel has its own alpha level.
    return static_cast<uint8_t>(x * 16 + y);
}

Bytes vimgReadBytes(const std::filesystem::path& path) {
    // Reads the whole file into memory; a file that cannot be opened yields an empty vector rather
    // than an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void vimgWriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, lowest byte first: 0x01020304 is appended as 04 03 02 01, the byte order the
// container headers and footers use.
void putU32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Little-endian as well: 0x0102 becomes 02 01.
void putU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// u32 width, u32 height, then the pixels as given.
Bytes rawPart(uint32_t width, uint32_t height, const Bytes& pixels) {
    // The 8-byte width and height header is what the loader's raw-size checks read, so tests can
    // lie in it independently of the pixel count that follows.
    Bytes out;
    putU32(out, width);
    putU32(out, height);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Pixels of the test colour (opaque) or of the alpha levels as grey, in an image format.
Bytes rawPixels(PixelFormat format, bool alphaLevels, int side = kSide) {
    Bytes out;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // For alpha levels the grey level is copied into R, G and B by the 0x010101 multiply,
            // so 0x7F becomes 0x7F7F7F; the pixel itself is always opaque.
            const uint32_t argb = alphaLevels ? 0xFF000000u | alphaAt(x, y) * 0x010101u
                                              : 0xFF000000u | colourAt(x, y);
            uint8_t pixel[4];
            // Each pixel is converted on its own into a four-byte scratch buffer, and only
            // bytesPerPixelOf(format) bytes are kept, so a 16-bit target adds two bytes per pixel.
            convertPixels(&argb, A8R8G8B8, 1, pixel, format);
            out.insert(out.end(), pixel, pixel + bytesPerPixelOf(format));
        }
    }
    return out;
}

// The defaults describe a raw colour part with no alpha part in A8R8G8B8 at version 0x0102 with
// flag 0; tests change only the fields they vary.
struct VimgFooter {
    uint8_t colourEncoding = kRaw;
    uint8_t alphaEncoding = kNone;
    uint16_t format = A8R8G8B8;
    uint16_t version = 0x0102;
    uint8_t flag = 0;
    // The colour part's real length unless set.
    std::optional<uint32_t> colourLength;
};

Bytes makeVimg(const Bytes& colour, const Bytes& alpha, const VimgFooter& footer) {
    // The alpha part carries no length of its own; it simply fills the space between the colour
    // part and the footer.
    Bytes out = concat(colour, alpha);
    // These eight zero bytes open a 24-byte footer: 8 zero bytes, the u32 colour length, four
    // single bytes, the u16 format, the u16 version and the four-byte magic.
    out.insert(out.end(), 8, 0);
    // An explicit colourLength lets tests write a length that disagrees with the real colour part.
    putU32(out, footer.colourLength.value_or(static_cast<uint32_t>(colour.size())));
    out.push_back(footer.alphaEncoding);
    out.push_back(footer.colourEncoding);
    out.push_back(footer.flag);
    out.push_back(0);
    putU16(out, footer.format);
    putU16(out, footer.version);
    // The magic sits in the last four bytes; ProbesLookForTheMagic accepts the magic alone and
    // rejects it when one byte follows it.
    out.insert(out.end(), {'G', 'M', 'I', 'V'});
    return out;
}

Bytes makeJpga(const Bytes& colour, const Bytes& alpha, uint32_t version = 0x100,
               std::optional<uint32_t> alphaOffset = std::nullopt) {
    // The 12-byte header holds the magic, a u32 version and a u32 offset of the alpha part; the
    // colour part starts at byte 12, so by default the alpha part begins right after it.
    Bytes out = {'A', 'G', 'P', 'J'};
    putU32(out, version);
    putU32(out, alphaOffset.value_or(static_cast<uint32_t>(12 + colour.size())));
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), alpha.begin(), alpha.end());
    return out;
}

using test::StdoutCapture;

RefPtr<CImage> loadWith(IImageLoader& loader, const Bytes& bytes, const char* name) {
    // The loader reads from a buffer local to this call, so the caller's bytes cannot be changed
    // by decoding, and the file is dropped before returning.
    Bytes copy = bytes;
    auto* file =
        new CMemoryFile(copy.data(), static_cast<int32_t>(copy.size()), stringw(name), false);
    CImage* image = loader.load(file, NameKey());
    file->drop();
    // A loader that refuses the bytes returns null, which the tests check through the RefPtr's
    // bool conversion.
    return RefPtr<CImage>::adopt(image);
}

// Returns the largest absolute difference over the bytes the mask selects; for a = 0x00102030, b =
// 0x00142A30 and mask 0x00FFFFFF the differences are 4, 10 and 0, giving 10.
int channelDistance(uint32_t a, uint32_t b, uint32_t mask) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        if (((mask >> shift) & 0xFF) == 0) continue;
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        worst = std::max(worst, std::abs(d));
    }
    return worst;
}

// Every pixel of an A8R8G8B8 image against the test colour and the given alpha per pixel;
// JPEG parts are compared within a tolerance.
template <class AlphaOf>
void expectArgb(const CImage& image, int colourTolerance, int alphaTolerance, AlphaOf alphaOf) {
    // Only the worst colour and worst alpha distances are reported, so a failure does not name the
    // pixel that caused it.
    ASSERT_EQ(image.m_format, A8R8G8B8);
    ASSERT_EQ(image.m_width, kSide);
    ASSERT_EQ(image.m_height, kSide);
    int worstColour = 0;
    int worstAlpha = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t actual = image.getPixel(x, y).getArgb();
            // The expected pixel joins the caller's alpha in the top byte with the test colour
            // below it.
            const uint32_t expected = static_cast<uint32_t>(alphaOf(x, y)) << 24 | colourAt(x, y);
            worstColour = std::max(worstColour, channelDistance(actual, expected, 0x00FFFFFF));
            worstAlpha = std::max(worstAlpha, channelDistance(actual, expected, 0xFF000000));
        }
    }
    EXPECT_LE(worstColour, colourTolerance);
    EXPECT_LE(worstAlpha, alphaTolerance);
}

class ContainerTest : public testing::Test {
protected:
    // Runs once for the whole suite: the raw sources are written to a temporary directory,
    // converted by ImageMagick, and the resulting files are read into the static parts before the
    // directory goes out of scope.
    static void SetUpTestSuite() {
        test::TempDir dir;
        Bytes rgb;
        Bytes grey;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const uint32_t c = colourAt(x, y);
                // Bytes go in R, G, B order, which is what the "rgb:" input prefix reads.
                rgb.insert(rgb.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                       static_cast<uint8_t>(c)});
                grey.push_back(alphaAt(x, y));
            }
        }
        vimgWriteBytes(dir / "colour.rgb", rgb);
        vimgWriteBytes(dir / "alpha.gray", grey);
        // Full-resolution chroma keeps the colour JPEG within a few steps of the source.
        const std::string jpeg = " -quality 100 -sampling-factor 1x1 ";
        // "png24:" asks for a 24-bit colour PNG, while the grey inputs are written through plain
        // "png:".
        s_colourPng = convert(dir, "rgb:colour.rgb", "", "png24:colour.png");
        s_colourJpeg = convert(dir, "rgb:colour.rgb", jpeg, "jpg:colour.jpg");
        s_alphaPng = convert(dir, "gray:alpha.gray", "", "png:alpha.png");
        s_alphaJpeg = convert(dir, "gray:alpha.gray", jpeg, "jpg:alpha.jpg");
        // A smaller grey image for size mismatches.
        s_smallPng = convert(dir, "gray:alpha.gray", " -crop 8x8+0+0 ", "png:small.png");
        // The crop string has no trailing space because the JPEG option string starts with one.
        s_smallJpeg = convert(dir, "gray:alpha.gray", " -crop 8x8+0+0" + jpeg, "jpg:small.jpg");
    }

    static Bytes convert(const test::TempDir& dir, const std::string& input,
                         const std::string& options, const std::string& output) {
        // The "-size 16x16 -depth 8" options describe the headerless raw inputs, and running
        // inside the directory lets input and output be plain file names.
        const std::string command = "cd '" + dir.path().string() + "' && " + kVimgConvert +
                                    " -size 16x16 -depth 8 " + input + options + " " + output;
        // A failing command is recorded with its text, but the output is still read and is empty
        // when no file was made.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // The "format:" prefix is stripped to find the written file, so "jpg:colour.jpg" is read
        // back from colour.jpg.
        return vimgReadBytes(dir / output.substr(output.find(':') + 1));
    }

    // Raw parts are built fresh in the requested pixel format, while PNG and JPEG parts are the
    // fixed suite files whatever the format; kNone gives an empty part.
    static Bytes colourPart(Encoding encoding, PixelFormat format) {
        switch (encoding) {
            case kRaw:
                return rawPart(kSide, kSide, rawPixels(format, false));
            case kPng:
                return s_colourPng;
            case kJpeg:
                return s_colourJpeg;
            default:
                return {};
        }
    }

    // The raw alpha part holds the alpha levels as opaque grey pixels, the same form as the grey
    // PNG and JPEG parts.
    static Bytes alphaPart(Encoding encoding, PixelFormat format) {
        switch (encoding) {
            case kRaw:
                return rawPart(kSide, kSide, rawPixels(format, true));
            case kPng:
                return s_alphaPng;
            case kJpeg:
                return s_alphaJpeg;
            default:
                return {};
        }
    }

    // The names matter: loader errors quote them, as in "test.vimg: vimg colour part runs past the
    // footer".
    RefPtr<CImage> loadVimg(const Bytes& bytes) { return loadWith(m_vimg, bytes, "test.vimg"); }
    RefPtr<CImage> loadJpga(const Bytes& bytes) { return loadWith(m_jpga, bytes, "test.jpga"); }

    static inline Bytes s_colourPng;
    static inline Bytes s_colourJpeg;
    static inline Bytes s_alphaPng;
    static inline Bytes s_alphaJpeg;
    static inline Bytes s_smallPng;
    static inline Bytes s_smallJpeg;

    // Google Test builds a new fixture for each test, so every test gets fresh loader objects.
    CImageLoaderVIMG m_vimg;
    CImageLoaderJPGA m_jpga;
};

// ---------------------------------------------------------------------------------------------
// vimg: every colour encoding with every alpha encoding, target A8R8G8B8.

struct EncodingPair {
    Encoding colour;
    Encoding alpha;
};

// Each parameter is one colour and alpha encoding pair, and the test expects the same image from
// every pair.
class VimgEncodingTest : public ContainerTest, public testing::WithParamInterface<EncodingPair> {};

TEST_P(VimgEncodingTest, ColourAndAlphaPartsMerge) {
    const EncodingPair pair = GetParam();
    VimgFooter footer;
    footer.colourEncoding = pair.colour;
    footer.alphaEncoding = pair.alpha;
    // Any nonzero footer flag is expected to come out as m_flag == 1; 0x40 here and 0xFF in
    // VimgVersionAndFlag both do.
    footer.flag = 0x40;
    const Bytes file =
        makeVimg(colourPart(pair.colour, A8R8G8B8), alphaPart(pair.alpha, A8R8G8B8), footer);
    RefPtr<CImage> image = loadVimg(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->m_flag, 1);
    // JPEG parts may drift by up to 6 steps per channel; raw and PNG parts must match exactly.
    const int colourTolerance = pair.colour == kJpeg ? 6 : 0;
    const int alphaTolerance = pair.alpha == kJpeg ? 6 : 0;
    // Without an alpha part every encoding here is opaque (the raw colour is written opaque).
    expectArgb(*image, colourTolerance, alphaTolerance,
               [&](int x, int y) { return pair.alpha == kNone ? 255 : alphaAt(x, y); });
}

std::string encodingPairName(const testing::TestParamInfo<EncodingPair>& info) {
    // Indexed by the Encoding values, so the pair {kPng, kJpeg} is named "PngWithJpeg".
    const char* names[] = {"None", "Raw", "Png", "Jpeg"};
    return std::string(names[info.param.colour]) + "With" + names[info.param.alpha];
}

// Every pair whose colour encoding is not kNone; colour encoding 0 is refused, as
// VimgRefusesUnknownFormatsAndEncodings shows.
INSTANTIATE_TEST_SUITE_P(AllPairs, VimgEncodingTest,
                         testing::Values(EncodingPair{kRaw, kNone}, EncodingPair{kRaw, kRaw},
                                         EncodingPair{kRaw, kPng}, EncodingPair{kRaw, kJpeg},
                                         EncodingPair{kPng, kNone}, EncodingPair{kPng, kRaw},
                                         EncodingPair{kPng, kPng}, EncodingPair{kPng, kJpeg},
                                         EncodingPair{kJpeg, kNone}, EncodingPair{kJpeg, kRaw},
                                         EncodingPair{kJpeg, kPng}, EncodingPair{kJpeg, kJpeg}),
                         encodingPairName);

TEST_F(ContainerTest, VimgJpegColourPngAlphaToOneBitAlpha) {
    VimgFooter footer;
    footer.colourEncoding = kJpeg;
    footer.alphaEncoding = kPng;
    // A one-bit-alpha target: the PNG alpha levels must be thresholded, not just copied.
    footer.format = A1R5G5B5;
    RefPtr<CImage> image = loadVimg(makeVimg(s_colourJpeg, s_alphaPng, footer));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->m_format, A1R5G5B5);
    ASSERT_EQ(image->m_width, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t pixel = image->getPixel(x, y).getArgb();
            // The split is at 128: x = 7, y = 15 has alpha 127 and must read 0, while x = 8, y = 0
            // has alpha 128 and must read 255.
            EXPECT_EQ(pixel >> 24, alphaAt(x, y) >= 128 ? 255u : 0u) << x << ", " << y;
            // Five-bit channels drop three low bits, so the allowed 14 covers that truncation on
            // top of the JPEG drift.
            EXPECT_LE(channelDistance(pixel, colourAt(x, y), 0x00FFFFFF), 14) << x << ", " << y;
        }
    }
}

// For targets without alpha the alpha part must be skipped entirely; the garbage part would make
// the PNG decoder log, so seeing no "png" in the output shows it was never decoded.
TEST_F(ContainerTest, VimgWithoutAlphaInTheTargetNeverReadsTheAlphaPart) {
    // Not a PNG at all: decoding it would log the PNG loader's complaint.
    const Bytes garbage(64, 0x5A);
    for (PixelFormat format : {R8G8B8, R5G6B5}) {
        // The trace prints the format value, so a failure shows which of the two targets it came
        // from.
        SCOPED_TRACE(format);
        VimgFooter footer;
        footer.colourEncoding = kJpeg;
        footer.alphaEncoding = kPng;
        footer.format = static_cast<uint16_t>(format);
        StdoutCapture log;
        RefPtr<CImage> image = loadVimg(makeVimg(s_colourJpeg, garbage, footer));
        const std::string lines = log.take();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->m_format, format);
        EXPECT_EQ(lines.find("png"), std::string::npos) << lines;
    }
    // With a valid alpha part the same R8G8B8 load still gives the test colour, checked along the
    // diagonal.
    VimgFooter footer;
    footer.colourEncoding = kJpeg;
    footer.alphaEncoding = kPng;
    footer.format = R8G8B8;
    RefPtr<CImage> image = loadVimg(makeVimg(s_colourJpeg, s_alphaPng, footer));
    ASSERT_TRUE(image);
    for (int i = 0; i < kSide; ++i) {
        // The 0xFFFFFF mask compares only the colour channels, since an R8G8B8 target has no alpha
        // to compare.
        EXPECT_LE(channelDistance(image->getPixel(i, i).getArgb(), colourAt(i, i), 0xFFFFFF), 6);
    }
}

// A raw alpha part in a 16-bit target is itself 16-bit and is not merged: the colour goes to
// A8R8G8B8 and back unchanged, alpha bits included.
TEST_F(ContainerTest, VimgRawPartsInOneBitFormatKeepTheColourPixels) {
    // Two bytes per pixel; stepping four bytes touches every second pixel, and clearing bit 7 of
    // byte i + 1, the pixel's high byte, clears its alpha bit.
    Bytes colour = rawPixels(A1R5G5B5, false);
    for (size_t i = 0; i < colour.size(); i += 4)
        colour[i + 1] &= 0x7F;  // every other alpha 0
    // An all-0xFF alpha part would make every pixel opaque if it were merged, so an unchanged
    // result shows it was left out.
    const Bytes alpha(colour.size(), 0xFF);
    VimgFooter footer;
    footer.colourEncoding = kRaw;
    footer.alphaEncoding = kRaw;
    footer.format = A1R5G5B5;
    RefPtr<CImage> image =
        loadVimg(makeVimg(rawPart(kSide, kSide, colour), rawPart(kSide, kSide, alpha), footer));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->m_format, A1R5G5B5);
    // 16 pixels of 2 bytes in each of 16 rows is 512 bytes, so the rows must have no padding for
    // the byte comparison to be valid.
    ASSERT_EQ(colour.size(), static_cast<size_t>(image->m_pitch * image->m_height));
    EXPECT_EQ(std::memcmp(image->m_data, colour.data(), colour.size()), 0);
}

// Versions 0x0000 to 0x0102 load here and 0x0103 and 0xFFFF do not; the flag byte maps to m_flag
// as zero or one.
TEST_F(ContainerTest, VimgVersionAndFlag) {
    const struct {
        uint16_t version;
        uint8_t flag;
        bool loads;
    } rows[] = {{0x0100, 0, true},
                {0x0102, 1, true},
                {0x0000, 0xFF, true},
                {0x0103, 0, false},
                {0xFFFF, 0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        VimgFooter footer;
        footer.colourEncoding = kPng;
        footer.version = row.version;
        footer.flag = row.flag;
        // The empty alpha part with the default kNone alpha encoding makes the file the colour
        // part plus the footer.
        RefPtr<CImage> image = loadVimg(makeVimg(s_colourPng, {}, footer));
        ASSERT_EQ(static_cast<bool>(image), row.loads);
        if (image) {
            EXPECT_EQ(image->m_flag, row.flag != 0 ? 1 : 0);
        }
    }
}

TEST_F(ContainerTest, VimgColourPartThatDoesNotDecodeFails) {
    VimgFooter footer;
    footer.colourEncoding = kPng;
    StdoutCapture log;
    // JPEG bytes declared as PNG fail to decode, and the error names the colour part "rgb.vimg"
    // rather than the file.
    EXPECT_FALSE(loadVimg(makeVimg(s_colourJpeg, {}, footer)));
    EXPECT_NE(log.take().find("ERR: Not really a png: rgb.vimg"), std::string::npos);
    // Twenty-three bytes are one fewer than the 24-byte footer, so there is not even room for the
    // footer.
    EXPECT_FALSE(loadVimg(Bytes(23, 0)));
}

TEST_F(ContainerTest, VimgAlphaPartThatDoesNotDecodeLeavesTheColour) {
    VimgFooter footer;
    footer.colourEncoding = kPng;
    footer.alphaEncoding = kJpeg;
    StdoutCapture log;
    // Forty bytes of 0x11 declared as JPEG make the JPEG decoder fail on the alpha part only.
    RefPtr<CImage> image = loadVimg(makeVimg(s_colourPng, Bytes(40, 0x11), footer));
    EXPECT_NE(log.take().find("ERR: JPEG FATAL ERROR: Not a JPEG file"), std::string::npos);
    ASSERT_TRUE(image);
    // The PNG colour survives exactly and the whole image is opaque, as if there had been no alpha
    // part.
    expectArgb(*image, 0, 0, [](int, int) { return 255; });
}

// ---------------------------------------------------------------------------------------------
// vimg: damaged footers and parts.

TEST_F(ContainerTest, VimgColourLengthMustStayBeforeTheFooter) {
    const Bytes colour = colourPart(kRaw, A8R8G8B8);
    VimgFooter footer;
    // Exactly up to the footer is the whole file and loads.
    footer.colourLength = static_cast<uint32_t>(colour.size());
    EXPECT_TRUE(loadVimg(makeVimg(colour, {}, footer)));

    // One byte over, exactly 24 over (which covers the whole footer), and values near the 32-bit
    // limit must all be refused with the same message.
    for (uint32_t length : {static_cast<uint32_t>(colour.size() + 1),
                            static_cast<uint32_t>(colour.size() + 24), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        footer.colourLength = length;
        StdoutCapture log;
        EXPECT_FALSE(loadVimg(makeVimg(colour, {}, footer)));
        EXPECT_NE(log.take().find("ERR: test.vimg: vimg colour part runs past the footer"),
                  std::string::npos);
    }
}

// The format rows check the format against a range, and the encoding rows check every value
// outside 1..3; colour encoding 0 is refused even though alpha encoding 0 means no alpha.
TEST_F(ContainerTest, VimgRefusesUnknownFormatsAndEncodings) {
    const struct {
        const char* what;
        uint16_t format;
        uint8_t colourEncoding;
        uint8_t alphaEncoding;
        const char* line;
    } rows[] = {
        {"float format", R16F, kPng, kNone, "vimg pixel format out of range"},
        {"format 0xFFFF", 0xFFFF, kPng, kNone, "vimg pixel format out of range"},
        {"one-byte alpha format", A8, kPng, kNone, "vimg pixel format out of range"},
        {"colour encoding 0", A8R8G8B8, kNone, kNone, "vimg part encoding unknown"},
        {"colour encoding 4", A8R8G8B8, 4, kNone, "vimg part encoding unknown"},
        {"alpha encoding 4", A8R8G8B8, kPng, 4, "vimg part encoding unknown"},
        {"alpha encoding 0xFF", R8G8B8, kPng, 0xFF, "vimg part encoding unknown"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        VimgFooter footer;
        footer.format = row.format;
        footer.colourEncoding = row.colourEncoding;
        footer.alphaEncoding = row.alphaEncoding;
        StdoutCapture log;
        EXPECT_FALSE(loadVimg(makeVimg(s_colourPng, s_alphaPng, footer)));
        EXPECT_NE(log.take().find(row.line), std::string::npos);
    }
}

// Raw headers are checked against the bytes of their own part, and problems are reported under the
// part's internal name "rgb.vimg".
TEST_F(ContainerTest, VimgRawPartsAreCheckedAgainstTheirWindow) {
    const Bytes pixels = rawPixels(A8R8G8B8, false);
    const struct {
        const char* what;
        Bytes part;
        const char* line;
    } rows[] = {
        {"zero width", rawPart(0, kSide, pixels), "rgb.vimg RAW image size out of range"},
        {"zero height", rawPart(kSide, 0, pixels), "rgb.vimg RAW image size out of range"},
        {"side above the cap", rawPart(16385, 1, pixels), "rgb.vimg RAW image size out of range"},
        // 0x40000001 x 4 bytes wraps to 4 in 32 bits.
        {"side that wraps a 32-bit size", rawPart(0x40000001, 2, pixels),
         "rgb.vimg RAW image size out of range"},
        {"pixels short by one byte", rawPart(kSide, kSide, Bytes(pixels.begin(), pixels.end() - 1)),
         "WRN: rgb.vimg RAW data size mismatch!"},
        {"no room for the header", Bytes(7, 1), "WRN: rgb.vimg RAW data size mismatch!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        StdoutCapture log;
        EXPECT_FALSE(loadVimg(makeVimg(row.part, {}, VimgFooter{})));
        EXPECT_NE(log.take().find(row.line), std::string::npos);
    }
    // Trailing bytes beyond the pixels are allowed.
    EXPECT_TRUE(
        loadVimg(makeVimg(concat(rawPart(kSide, kSide, pixels), Bytes(5, 0)), {}, VimgFooter{})));
}

TEST_F(ContainerTest, VimgShortRawAlphaKeepsTheColour) {
    const Bytes alpha = rawPixels(A8R8G8B8, true);
    VimgFooter footer;
    footer.colourEncoding = kPng;
    footer.alphaEncoding = kRaw;
    StdoutCapture log;
    RefPtr<CImage> image = loadVimg(makeVimg(
        s_colourPng, rawPart(kSide, kSide, Bytes(alpha.begin(), alpha.end() - 4)), footer));
    // The warning names the alpha part "alpha.vimg", and loading carries on with an opaque colour
    // image.
    EXPECT_NE(log.take().find("WRN: alpha.vimg RAW data size mismatch!"), std::string::npos);
    ASSERT_TRUE(image);
    expectArgb(*image, 0, 0, [](int, int) { return 255; });
}

TEST_F(ContainerTest, VimgAlphaOfAnotherSizeIsIgnored) {
    const struct {
        const char* what;
        uint8_t encoding;
        Bytes alpha;
    } rows[] = {
        {"smaller PNG", kPng, s_smallPng},
        {"smaller JPEG", kJpeg, s_smallJpeg},
        {"smaller raw", kRaw, rawPart(8, 8, rawPixels(A8R8G8B8, true, 8))},
        {"larger raw", kRaw, rawPart(kSide + 1, kSide, Bytes((kSide + 1) * kSide * 4, 0))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        VimgFooter footer;
        footer.colourEncoding = kPng;
        footer.alphaEncoding = row.encoding;
        StdoutCapture log;
        RefPtr<CImage> image = loadVimg(makeVimg(s_colourPng, row.alpha, footer));
        EXPECT_NE(log.take().find("WRN: alpha.vimg size differs from the colour part"),
                  std::string::npos);
        ASSERT_TRUE(image);
        // Colour from PNG stays exact and alpha stays fully opaque once the mismatching alpha part
        // is ignored.
        expectArgb(*image, 0, 0, [](int, int) { return 255; });
    }
}

// ---------------------------------------------------------------------------------------------
// jpga

TEST_F(ContainerTest, JpgaAlphaComesFromTheRedChannel) {
    // The alpha JPEG is grey, so its red, green and blue carry the same level; both parts are
    // JPEG, hence the tolerance of 6 on each.
    RefPtr<CImage> image = loadJpga(makeJpga(s_colourJpeg, s_alphaJpeg));
    ASSERT_TRUE(image);
    expectArgb(*image, 6, 6, alphaAt);
}

TEST_F(ContainerTest, JpgaVersionMustBe0x100) {
    // The whole 32-bit field is compared: 0x10000100 has 0x0100 in its low half and is still
    // refused.
    for (uint32_t version : {0x101u, 0xFFu, 0u, 0x10000100u}) {
        SCOPED_TRACE(version);
        EXPECT_FALSE(loadJpga(makeJpga(s_colourJpeg, s_alphaJpeg, version)));
    }
}

TEST_F(ContainerTest, JpgaAlphaOffsetMustLieInsideTheFile) {
    const uint32_t size = static_cast<uint32_t>(12 + s_colourJpeg.size() + s_alphaJpeg.size());
    // Offsets 0, 4 and 11 fall inside the 12-byte header, and offsets from the file's size upward
    // leave no alpha bytes; all must report the same error.
    for (uint32_t offset : {0u, 4u, 11u, size, size + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(offset);
        StdoutCapture log;
        EXPECT_FALSE(loadJpga(makeJpga(s_colourJpeg, s_alphaJpeg, 0x100, offset)));
        EXPECT_NE(log.take().find("ERR: test.jpga: jpga alpha offset outside the file"),
                  std::string::npos);
    }
    // Offset 12 leaves an empty colour part: a decoding failure, not a bad window.
    StdoutCapture log;
    // Offset 12 passes the window check, so the failure must come from decoding and the offset
    // message must not appear.
    EXPECT_FALSE(loadJpga(makeJpga(s_colourJpeg, s_alphaJpeg, 0x100, 12)));
    EXPECT_EQ(log.take().find("jpga alpha offset"), std::string::npos);
    // Seven bytes hold only part of the 12-byte header.
    EXPECT_FALSE(loadJpga(Bytes{'A', 'G', 'P', 'J', 0, 1, 0}));
}

TEST_F(ContainerTest, JpgaPartsMustDecodeAndMatch) {
    StdoutCapture log;
    // Unlike vimg, where an alpha part of another size is ignored with a warning, a size mismatch
    // in jpga fails the load with an error.
    EXPECT_FALSE(loadJpga(makeJpga(s_colourJpeg, s_smallJpeg)));
    EXPECT_NE(log.take().find("ERR: alpha.jpga size differs from the colour part"),
              std::string::npos);
    StdoutCapture quiet;
    // The remaining cases must fail too: a small colour part against a full-size alpha part, and a
    // PNG part in either slot; their messages are captured and thrown away.
    EXPECT_FALSE(loadJpga(makeJpga(s_smallJpeg, s_alphaJpeg)));
    EXPECT_FALSE(loadJpga(makeJpga(s_colourJpeg, s_alphaPng)));
    EXPECT_FALSE(loadJpga(makeJpga(s_colourPng, s_alphaJpeg)));
    quiet.take();
}

// ---------------------------------------------------------------------------------------------
// Registration, probes and arbitrary bytes.

TEST_F(ContainerTest, RegistryFindsBothFormatsByExtensionAndByContent) {
    VimgFooter footer;
    footer.colourEncoding = kJpeg;
    footer.alphaEncoding = kPng;
    const Bytes vimg = makeVimg(s_colourJpeg, s_alphaPng, footer);
    // Found by its footer only when no earlier loader recognises the colour part at the start.
    footer.colourEncoding = kRaw;
    const Bytes rawVimg = makeVimg(colourPart(kRaw, A8R8G8B8), s_alphaPng, footer);
    const Bytes jpga = makeJpga(s_colourJpeg, s_alphaJpeg);
    CImageLoaderRegistry registry;
    for (const auto& [bytes, name] : {std::pair{vimg, "a.vimg"}, std::pair{rawVimg, "a.png"},
                                      std::pair{jpga, "a.jpga"}, std::pair{jpga, "a.dat"}}) {
        SCOPED_TRACE(name);
        Bytes copy = bytes;
        auto* file =
            new CMemoryFile(copy.data(), static_cast<int32_t>(copy.size()), stringw(name), false);
        // Capture starts before the load so the PNG loader's complaint about "a.png" stays off the
        // console.
        StdoutCapture log;  // the PNG loader's complaint about "a.png"
        RefPtr<CImage> image = RefPtr<CImage>::adopt(registry.loadImage(file, NameKey()));
        log.take();
        file->drop();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->m_format, A8R8G8B8);
        // alphaAt(15, 15) is 255, so every file must give a fully opaque bottom-right pixel in
        // A8R8G8B8.
        EXPECT_EQ(image->getPixel(15, 15).getArgb() >> 24, alphaAt(15, 15));
    }
}

// vimg is recognised by the last four bytes and jpga by the first four, so reversed or shortened
// magics and a byte after the vimg magic must fail.
TEST_F(ContainerTest, ProbesLookForTheMagic) {
    const struct {
        IImageLoader* loader;
        Bytes bytes;
        bool accepted;
    } rows[] = {
        {&m_vimg, makeVimg(s_colourPng, {}, VimgFooter{}), true},
        {&m_vimg, Bytes{'G', 'M', 'I', 'V'}, true},
        {&m_vimg, Bytes{'M', 'I', 'V'}, false},
        {&m_vimg, Bytes{'G', 'M', 'I', 'V', 0}, false},
        {&m_jpga, makeJpga(s_colourJpeg, s_alphaJpeg), true},
        {&m_jpga, Bytes{'A', 'G', 'P'}, false},
        {&m_jpga, Bytes{'J', 'P', 'G', 'A'}, false},
    };
    for (const auto& row : rows) {
        Bytes copy = row.bytes;
        auto* file = new CMemoryFile(copy.data(), static_cast<int32_t>(copy.size()),
                                     stringw("probe"), false);
        EXPECT_EQ(row.loader->probe(file), row.accepted);
        file->drop();
    }
    // Extensions are matched per loader: "jpg" does not count as "jpga".
    EXPECT_TRUE(m_vimg.acceptsExtension(stringw("vimg")));
    EXPECT_FALSE(m_vimg.acceptsExtension(stringw("jpga")));
    EXPECT_TRUE(m_jpga.acceptsExtension(stringw("jpga")));
    EXPECT_FALSE(m_jpga.acceptsExtension(stringw("jpg")));
}

// Truncated and bit-flipped containers must fail or load, never read outside their buffers
// (the sanitizers watch) or hand out an image without pixels.
TEST_F(ContainerTest, DamagedContainersNeverCrash) {
    VimgFooter rawFooter;
    rawFooter.alphaEncoding = kRaw;
    VimgFooter pngFooter;
    pngFooter.colourEncoding = kJpeg;
    pngFooter.alphaEncoding = kPng;
    // The three seeds cover a raw/raw vimg, a JPEG/PNG vimg and a jpga, each complete and loadable
    // before damage.
    const Bytes seeds[] = {
        makeVimg(colourPart(kRaw, A8R8G8B8), alphaPart(kRaw, A8R8G8B8), rawFooter),
        makeVimg(s_colourJpeg, s_alphaPng, pngFooter),
        makeJpga(s_colourJpeg, s_alphaJpeg),
    };
    // A fixed seed makes every run damage the files in the same way, so a failure can be repeated.
    std::mt19937 random(1234);
    StdoutCapture log;  // keeps the decoders' complaints off the console
    for (const Bytes& seed : seeds) {
        for (int round = 0; round < 150; ++round) {
            Bytes bytes = seed;
            // Every third round truncates to a random shorter length, possibly zero; the other
            // rounds overwrite one to four bytes.
            if (round % 3 == 0) {
                bytes.resize(random() % bytes.size());
            } else {
                const int flips = 1 + static_cast<int>(random() % 4);
                for (int i = 0; i < flips; ++i) {
                    // Mostly the headers and footers, where the sizes live.
                    const size_t at = random() % 2 == 0
                                          ? random() % std::min<size_t>(16, bytes.size())
                                          : bytes.size() - 1 - random() % 24;
                    bytes[at] = static_cast<uint8_t>(random());
                }
            }
            // Each damaged buffer goes to both loaders, so each one also sees the other
            // container's bytes.
            for (IImageLoader* loader :
                 {static_cast<IImageLoader*>(&m_vimg), static_cast<IImageLoader*>(&m_jpga)}) {
                RefPtr<CImage> image = loadWith(*loader, bytes, "fuzz");
                if (!image) continue;
                ASSERT_NE(image->m_data, nullptr);
                // An image that loads must have data spanning pitch times height bytes.
                const size_t size = static_cast<size_t>(image->m_pitch) * image->m_height;
                // Reading the last byte through a volatile lets the sanitizers flag a buffer
                // shorter than that span.
                volatile uint8_t last = image->m_data[size - 1];
                (void)last;
            }
        }
    }
    // The collected decoder messages are discarded without being checked.
    log.take();
}

}  // namespace
}  // namespace vyk
