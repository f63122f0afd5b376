/*
 * Tests the OpenGL texture class through a test driver: each test builds textures with addTexture
 * or addRenderTargetTexture, then reads the GL's own copy of a level back with glGetTexImage and
 * compares it with pixels computed in the test. The helpers at the top bind the texture's GL name,
 * query or read a level, and bind 0 again, so no binding is left behind for the driver's next
 * call. The tests cover padding to power-of-two sizes, format conversion under creation flags, mip
 * chains, lock and unlock round trips, colour keys, alpha-only images, render targets with and
 * without frame buffer objects, and screenshot row order. Every test calls makeDriver before it
 * touches m_driver. Features and creation flags set on the driver stay set across loop rounds.
 */
#include "engine/video/opengl/OpenGLTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/video/Image.h"
#include "tests/video/opengl/GLTestDriver.h"
#include "tools/support/StubTexture.h"

namespace vyk {
namespace {

using test::colorNear;
using test::GLDriverOptions;

// A pixel that tells where it came from: red = x, green = y, opaque.
uint32_t positionPixel(int32_t x, int32_t y) {
    // Worked example: positionPixel(2, 3) = 0xFF000000 | 0x020000 | 0x0300 | 0x40 = 0xFF020340.
    // Coordinates are masked to eight bits, so x = 256 gives the same red as x = 0.
    return 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) |
           (static_cast<uint32_t>(y & 0xFF) << 8) | 0x40u;
}

// The GL's level of a texture, read in the layout of format.
std::vector<uint8_t> readLevel(const COpenGLTexture& texture, GLint level, PixelFormat format) {
    // Both sizes start at 0, so a level the GL does not have comes out as 0 x 0 (the mip test
    // expects this past the chain). That gives an empty vector, and the read below is skipped.
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture.getOpenGLTextureName());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    // GL_BGRA with UNSIGNED_INT_8_8_8_8_REV packs each texel as one 32-bit word with alpha in the
    // top byte, which is the 0xAARRGGBB value argbAt returns. The cases below choose the packed
    // 16-bit or byte layouts matching the other formats.
    GLenum pixelFormat = GL_BGRA;
    GLenum pixelType = GL_UNSIGNED_INT_8_8_8_8_REV;
    switch (format) {
        case A1R5G5B5:
            pixelType = GL_UNSIGNED_SHORT_1_5_5_5_REV;
            break;
        case A4R4G4B4:
            pixelType = GL_UNSIGNED_SHORT_4_4_4_4_REV;
            break;
        case R5G6B5:
            pixelFormat = GL_RGB;
            pixelType = GL_UNSIGNED_SHORT_5_6_5;
            break;
        case R8G8B8:
            pixelFormat = GL_RGB;
            pixelType = GL_UNSIGNED_BYTE;
            break;
        default:
            break;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bytesPerPixelOf(format));
    // Rows are packed with no padding, to match the vector's size. With the default alignment of
    // 4, a 5-pixel R8G8B8 row (15 bytes) would be padded to 16 and the read would run past the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, level, pixelFormat, pixelType, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Returns the GL's width and height for one level. Levels past the end of the chain read as 0 x 0,
// which the mip tests check.
dimension2du levelSize(const COpenGLTexture& texture, GLint level) {
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture.getOpenGLTextureName());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    return dimension2du(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// Reads the texel at (x, y) from a tightly packed buffer of 4-byte texels that is width texels
// wide; for example, width 4 and (0, 3) reads bytes 48 to 51. memcpy copies the bytes without
// treating the vector's storage as uint32_t.
uint32_t argbAt(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
    uint32_t value = 0;
    std::memcpy(&value, pixels.data() + (static_cast<size_t>(y) * width + x) * 4, 4);
    return value;
}

// The ARGB value an alpha byte is expected to become when an alpha-only image is uploaded as
// white; for example, 0x80 gives 0x80FFFFFF.
uint32_t alphaToWhite(uint8_t alpha) {
    return static_cast<uint32_t>(alpha) << 24 | 0x00FFFFFFu;
}

// An unchecked downcast: it is only valid for textures this OpenGL driver created, whose driver
// type the padding test checks.
COpenGLTexture* asGL(ITexture* texture) {
    return static_cast<COpenGLTexture*>(texture);
}

// Adds nothing; the tests use makeDriver and m_driver from GLDriverTest.
class OpenGLTextureTest : public test::GLDriverTest {};

// ---------------------------------------------------------------------------------------------
// Upload, padding and formats

TEST_F(OpenGLTextureTest, PaddedTextureHoldsTheImageInItsTopLeftCorner) {
    // Two feature switches, and the texture size a 100 x 60 image must get under them.
    struct Case {
        bool nonPowerOfTwo;
        bool nonSquare;
        dimension2du textureSize;
    };
    // Traced: with non-power-of-two textures off, 100 x 60 rounds up to 128 x 64; if squares are
    // also required, the larger side gives 128 x 128; with non-power-of-two textures on but
    // squares required, it is 100 x 100.
    const Case cases[] = {
        {true, true, {100, 60}},
        {false, true, {128, 64}},
        {false, false, {128, 128}},
        {true, false, {100, 100}},
    };
    makeDriver();
    const RefPtr<CImage> image = makeImage(100, 60, positionPixel);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textureSize.width << "x" << c.textureSize.height);
        m_driver->setFeatureEnabled(kFeatureTextureNonPowerOfTwo, c.nonPowerOfTwo);
        m_driver->setFeatureEnabled(kFeatureTextureNonSquare, c.nonSquare);
        auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
        ASSERT_TRUE(texture);
        // The image size stays 100 x 60 while getSize reports the padded size.
        EXPECT_EQ(texture->getImageSize(), dimension2du(100, 60));
        EXPECT_EQ(texture->getSize(), c.textureSize);
        EXPECT_EQ(texture->getColorFormat(), A8R8G8B8);
        EXPECT_EQ(texture->getDriverType(), kDriverOpenGL);

        const std::vector<uint8_t> level0 = readLevel(*asGL(texture.get()), 0, A8R8G8B8);
        // Level 0 has the padded size, not the image size.
        ASSERT_EQ(level0.size(), size_t{c.textureSize.width} * c.textureSize.height * 4);
        // allMatch ends both loops at the first wrong texel, so a bad upload reports one failure
        // instead of one per texel.
        bool allMatch = true;
        for (uint32_t y = 0; y < c.textureSize.height && allMatch; ++y) {
            for (uint32_t x = 0; x < c.textureSize.width && allMatch; ++x) {
                // Padding texels outside the 100 x 60 image must be zero in every channel,
                // including alpha.
                const uint32_t expected = x < 100 && y < 60 ? positionPixel(static_cast<int32_t>(x),
                                                                            static_cast<int32_t>(y))
                                                            : 0u;
                const uint32_t actual = argbAt(level0, c.textureSize.width, x, y);
                EXPECT_EQ(actual, expected) << "at " << x << "," << y;
                allMatch = actual == expected;
            }
        }
    }
}

TEST_F(OpenGLTextureTest, UploadsEveryImageFormatInTheChosenFormat) {
    struct Case {
        PixelFormat imageFormat;
        TextureCreationFlag flag;  // 0: none
        PixelFormat textureFormat;
    };
    // No flag keeps the image format. kTextureAlways16Bit narrows A8R8G8B8 to A4R4G4B4 and R8G8B8
    // to R5G6B5, kTextureAlways32Bit widens A1R5G5B5 to A8R8G8B8, and kTextureNoAlphaChannel turns
    // A8R8G8B8 into R8G8B8.
    const Case cases[] = {
        {A8R8G8B8, TextureCreationFlag(0), A8R8G8B8}, {R8G8B8, TextureCreationFlag(0), R8G8B8},
        {A1R5G5B5, TextureCreationFlag(0), A1R5G5B5}, {R5G6B5, TextureCreationFlag(0), R5G6B5},
        {A4R4G4B4, TextureCreationFlag(0), A4R4G4B4}, {A8R8G8B8, kTextureAlways16Bit, A4R4G4B4},
        {R8G8B8, kTextureAlways16Bit, R5G6B5},        {A1R5G5B5, kTextureAlways32Bit, A8R8G8B8},
        {A8R8G8B8, kTextureNoAlphaChannel, R8G8B8},
    };
    makeDriver();
    // Odd widths: rows of 16- and 24-bit pixels are not multiples of four bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "image format " << c.imageFormat << ", flag " << c.flag);
        // Flags stay set on the driver, so all three are cleared before this round's one flag is
        // set.
        m_driver->setTextureCreationFlag(kTextureAlways16Bit, false);
        m_driver->setTextureCreationFlag(kTextureAlways32Bit, false);
        m_driver->setTextureCreationFlag(kTextureNoAlphaChannel, false);
        if (c.flag != 0) m_driver->setTextureCreationFlag(c.flag, true);
        const RefPtr<CImage> image = makeImage(
            5, 3,
            [](int32_t x, int32_t y) {
                // x * 40 and y * 80 spread the channels over the 5 x 3 image; for example, (2, 1)
                // gives 0xFF505040. Column 1 flips the top alpha bit, giving alpha 0x7F, so
                // formats with alpha see one texel column that is not opaque.
                return positionPixel(x * 40, y * 80) ^ (x == 1 ? 0x80000000u : 0u);
            },
            c.imageFormat);
        auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getColorFormat(), c.textureFormat);

        // The expected bytes come from the CImage conversion constructor into the texture's
        // format. The GL level and the lock must both equal its first m_pitch * m_height bytes.
        CImage expected(NameKey(), c.textureFormat, image.get());
        const size_t bytes = static_cast<size_t>(expected.m_pitch) * expected.m_height;
        EXPECT_EQ(readLevel(*asGL(texture.get()), 0, c.textureFormat),
                  std::vector<uint8_t>(expected.m_data, expected.m_data + bytes));

        // The lock hands out the same layout.
        const auto* locked = static_cast<const uint8_t*>(texture->lock(true));
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(texture->getPitch(), static_cast<uint32_t>(expected.m_pitch));
        EXPECT_EQ(std::memcmp(locked, expected.m_data, bytes), 0);
        texture->unlock();
    }
}

// A 0 x 0 image still gives a texture, but one with zero sizes and zero pitch whose lock returns
// null.
TEST_F(OpenGLTextureTest, EmptyImageGivesATextureWithoutContents) {
    makeDriver();
    auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, 0, 0));
    auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getImageSize(), dimension2du(0, 0));
    EXPECT_EQ(texture->getSize(), dimension2du(0, 0));
    EXPECT_EQ(texture->lock(false), nullptr);
    EXPECT_EQ(texture->getPitch(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Mip maps

TEST_F(OpenGLTextureTest, MipLevelsComeFromThePaddedConvertedImage) {
    makeDriver();
    // With automatic mip-map updates off, the texture must build its levels itself; the assertion
    // on hasAutomaticMipMaps checks this.
    m_driver->setFeatureEnabled(kFeatureMipMapAutoUpdate, false);
    m_driver->setFeatureEnabled(kFeatureTextureNonPowerOfTwo, false);
    m_driver->setTextureCreationFlag(kTextureCreateMipMaps, true);
    // The 16-bit flag converts the R8G8B8 image to R5G6B5 before upload.
    m_driver->setTextureCreationFlag(kTextureAlways16Bit, true);
    // 6 x 3, padded to 8 x 4 and converted from 24 to 16 bits.
    const RefPtr<CImage> image = makeImage(
        6, 3, [](int32_t, int32_t) { return 0xFFFF0000u; }, R8G8B8);
    auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    ASSERT_TRUE(texture);
    COpenGLTexture& gl = *asGL(texture.get());
    ASSERT_TRUE(texture->hasMipMaps());
    ASSERT_FALSE(gl.hasAutomaticMipMaps());
    ASSERT_EQ(texture->getColorFormat(), R5G6B5);

    // Each level halves both sides, never going below 1: 8 x 4, 4 x 2, 2 x 1, 1 x 1. Level 4 does
    // not exist and reads as 0 x 0.
    const dimension2du expectedSizes[] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (GLint level = 0; level < 4; ++level) {
        EXPECT_EQ(levelSize(gl, level), expectedSizes[level]) << "level " << level;
    }
    EXPECT_EQ(levelSize(gl, 4), dimension2du(0, 0));

    // Level 1 samples the upload image: red where the image lies, black in the padding.
    const std::vector<uint8_t> level1 = readLevel(gl, 1, R5G6B5);
    // Level 1 is 4 x 2 texels at 2 bytes each, which is 16 bytes.
    ASSERT_EQ(level1.size(), 4u * 2u * 2u);
    auto pixel565 = [&](uint32_t x, uint32_t y) {
        uint16_t value = 0;
        std::memcpy(&value, level1.data() + (y * 4 + x) * 2, 2);
        return value;
    };
    // 0xF800 is full red in 5:6:5. Each level-1 texel must take one level-0 texel, not an average.
    // Texel (2, 1) spans level-0 rows 2 and 3, and row 3 is padding, yet it must read full red.
    // Texel (3, 0) spans columns 6 and 7, which are all padding, so it reads 0.
    EXPECT_EQ(pixel565(0, 0), 0xF800u);
    EXPECT_EQ(pixel565(2, 1), 0xF800u);
    EXPECT_EQ(pixel565(3, 0), 0u);

    // Rebuilding the levels gives the same chain.
    texture->regenerateMipMapLevels();
    EXPECT_EQ(readLevel(gl, 1, R5G6B5), level1);
    EXPECT_EQ(levelSize(gl, 3), dimension2du(1, 1));
}

TEST_F(OpenGLTextureTest, AutomaticMipMapsAndReleasedImages) {
    makeDriver();
    // The test is skipped, not failed, when the GL cannot update mip maps itself.
    if (!m_driver->queryFeature(kFeatureMipMapAutoUpdate)) GTEST_SKIP() << "no SGIS mip maps";
    m_driver->setTextureCreationFlag(kTextureCreateMipMaps, true);
    m_driver->setTextureCreationFlag(kTextureReleaseImage, true);
    const RefPtr<CImage> image = makeImage(16, 8, positionPixel);
    auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    ASSERT_TRUE(texture);
    EXPECT_TRUE(asGL(texture.get())->hasAutomaticMipMaps());
    // With kTextureReleaseImage, the texture keeps no image, and the test's RefPtr becomes the
    // image's only reference.
    EXPECT_EQ(texture->getImage(), nullptr);
    EXPECT_EQ(image->getReferenceCount(), 1);
    texture->regenerateMipMapLevels();
    // For 16 x 8 the chain is 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1, so level 4 is the last level.
    EXPECT_EQ(levelSize(*asGL(texture.get()), 1), dimension2du(8, 4));
    EXPECT_EQ(levelSize(*asGL(texture.get()), 4), dimension2du(1, 1));

    // Without the flag the texture keeps its image.
    m_driver->setTextureCreationFlag(kTextureReleaseImage, false);
    auto kept = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    EXPECT_EQ(kept->getImage(), image.get());
}

// ---------------------------------------------------------------------------------------------
// Lock and unlock

TEST_F(OpenGLTextureTest, ReadOnlyLockUploadsNothingAndAWritingLockUploads) {
    makeDriver();
    const RefPtr<CImage> image = makeImage(4, 4, positionPixel);
    auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    ASSERT_TRUE(texture);
    const COpenGLTexture& gl = *asGL(texture.get());
    const std::vector<uint8_t> original = readLevel(gl, 0, A8R8G8B8);

    // The lock buffer is row-major with the top image row first, 4 texels wide, so index 3 * 4 + 2
    // is texel (2, 3).
    auto* pixels = static_cast<uint32_t*>(texture->lock(true));
    ASSERT_NE(pixels, nullptr);
    // Top row first, as the image shows it.
    EXPECT_EQ(pixels[0], positionPixel(0, 0));
    EXPECT_EQ(pixels[3 * 4 + 2], positionPixel(2, 3));
    // This write lands in the lock buffer only. A read-only unlock must not upload it, so level 0
    // still equals the original.
    pixels[0] = 0xFF00FF00u;
    texture->unlock();
    EXPECT_EQ(readLevel(gl, 0, A8R8G8B8), original);

    // The lock image is kept: the change made above is still in it and now goes up.
    pixels = static_cast<uint32_t*>(texture->lock(false));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    texture->unlock();
    const std::vector<uint8_t> changed = readLevel(gl, 0, A8R8G8B8);
    EXPECT_EQ(argbAt(changed, 4, 0, 0), 0xFF00FF00u);
    // Nothing else moved (no rows turned over).
    EXPECT_EQ(argbAt(changed, 4, 0, 3), positionPixel(0, 3));
    EXPECT_EQ(argbAt(changed, 4, 3, 0), positionPixel(3, 0));
}

// ---------------------------------------------------------------------------------------------
// Colour keys

TEST_F(OpenGLTextureTest, ColourKeysReadTheLockedDataInItsFormat) {
    struct Case {
        PixelFormat format;
        bool keyFromPixel;
        // A kept pixel after keying, in the texture's format.
        uint32_t opaque;
    };
    const Case cases[] = {
        {A1R5G5B5, false, 0x801Fu},
        {A1R5G5B5, true, 0x801Fu},
        {A8R8G8B8, false, 0xFF0000F8u},
        {A8R8G8B8, true, 0xFF0000F8u},
    };
    // Green 0xF8 has its low three bits clear, so it survives the reduction to five or six bits
    // unchanged and still matches after a 16-bit round trip.
    const uint32_t key = 0xFF00F800u;  // exact in 16 bits too
    makeDriver();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << c.format << (c.keyFromPixel ? " pixel" : ""));
        // The key colour sits in the top-left corner only; the rest is blue with a clear
        // alpha so keying has to set it.
        const RefPtr<CImage> image = makeImage(
            4, 2, [&](int32_t x, int32_t y) { return x == 0 && y == 0 ? key : 0x000000F8u; },
            c.format);
        auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
        ASSERT_TRUE(texture);
        ASSERT_EQ(texture->getColorFormat(), c.format);
        // The key is either given as a colour, or read from texel (0, 0), which holds that colour.
        if (c.keyFromPixel)
            m_driver->makeColorKeyTexture(texture.get(), vector2di(0, 0));
        else
            m_driver->makeColorKeyTexture(texture.get(), color(key));

        const std::vector<uint8_t> level0 = readLevel(*asGL(texture.get()), 0, c.format);
        const size_t pixelSize = static_cast<size_t>(bytesPerPixelOf(c.format));
        ASSERT_EQ(level0.size(), 8 * pixelSize);
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                uint32_t actual = 0;
                std::memcpy(&actual, level0.data() + (y * 4 + x) * pixelSize, pixelSize);
                // The keyed texel must become zero in every channel, and every other texel must
                // gain full alpha.
                const uint32_t expected = x == 0 && y == 0 ? 0u : c.opaque;
                EXPECT_EQ(actual, expected) << "at " << x << "," << y;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// One-byte alpha pictures

// An alpha-only picture: every alpha from 0 to 255 somewhere in 16 x 16, clear corners.
RefPtr<CImage> makeAlphaImage() {
    // The value uses x * 16 + y while the index is y * 16 + x, so values are stored transposed.
    // Multiplying by the odd number 7 modulo 256 gives each of the 256 cells a different value
    // before the two corner writes below; for example, x = 1, y = 0 stores 112 at index 1.
    auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8, 16, 16));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            image->m_data[y * 16 + x] = static_cast<uint8_t>((x * 16 + y) * 7 % 256);
    image->m_data[0] = 0;
    image->m_data[255] = 0;
    return image;
}

// The GL's level 0 of an alpha texture, one byte per texel.
std::vector<uint8_t> readAlphaLevel(const COpenGLTexture& texture) {
    // The buffer is sized from the texture's reported size, one byte per texel, and filled by
    // reading only the GL_ALPHA channel.
    std::vector<uint8_t> alpha(static_cast<size_t>(texture.getSize().width) *
                               texture.getSize().height);
    glBindTexture(GL_TEXTURE_2D, texture.getOpenGLTextureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return alpha;
}

TEST_F(OpenGLTextureTest, AlphaOnlyImagesBecomeOneByteTextures) {
    makeDriver();
    const RefPtr<CImage> image = makeAlphaImage();
    // A copy of the source bytes, taken before upload, used as the reference for both the GL level
    // and the lock.
    const std::vector<uint8_t> alpha(image->m_data, image->m_data + 256);
    auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getColorFormat(), A8);
    const COpenGLTexture& gl = *asGL(texture.get());

    GLint internalFormat = 0;
    GLint alphaBits = 0;
    // redBits starts at -1, so if the query leaves it unchanged, the check against 0 fails.
    GLint redBits = -1;
    glBindTexture(GL_TEXTURE_2D, gl.getOpenGLTextureName());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &redBits);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(internalFormat, GL_ALPHA8);
    EXPECT_EQ(alphaBits, 8);
    EXPECT_EQ(redBits, 0) << "the texture stores the alpha alone";
    EXPECT_EQ(readAlphaLevel(gl), alpha);

    // A lock hands out the bytes in the texture's own format.
    auto* locked = static_cast<uint8_t*>(texture->lock(true));
    ASSERT_NE(locked, nullptr);
    // One byte per texel across 16 texels gives a pitch of 16.
    EXPECT_EQ(texture->getPitch(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(locked, locked + 256), alpha);
    texture->unlock();

    // Keys act as on the same picture in A8R8G8B8: a white key (or one read from a pixel,
    // which is white) clears everything, any other leaves everything opaque.
    struct KeyCase {
        const char* name;
        bool fromPixel;
        uint32_t key;
        uint8_t expected;
    };
    // The white key has alpha 0, yet it must clear texels of every alpha, so keying on this
    // texture ignores the key's alpha. The red key must also raise texels whose alpha was 0 to
    // 0xFF.
    const KeyCase keys[] = {
        {"red key", false, 0xFFFF0000u, 0xFF},
        {"white key", false, 0x00FFFFFFu, 0x00},
        {"key from a pixel", true, 0, 0x00},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.name);
        auto keyed = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
        if (k.fromPixel)
            m_driver->makeColorKeyTexture(keyed.get(), vector2di(3, 2));
        else
            m_driver->makeColorKeyTexture(keyed.get(), color(k.key));
        EXPECT_EQ(readAlphaLevel(*asGL(keyed.get())), std::vector<uint8_t>(256, k.expected));
    }
}

TEST_F(OpenGLTextureTest, WithoutTextureSwizzleAlphaOnlyImagesGoUpAsWhiteArgb) {
    GLDriverOptions options;
    // With both swizzle extensions off, the A8 image must be uploaded as A8R8G8B8: white colour,
    // with the image byte as alpha.
    options.extensionsOff = {kGL_ARB_texture_swizzle, kGL_EXT_texture_swizzle};
    makeDriver(options);
    const RefPtr<CImage> image = makeAlphaImage();
    auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getColorFormat(), A8R8G8B8);
    const std::vector<uint8_t> level0 = readLevel(*asGL(texture.get()), 0, A8R8G8B8);
    // i % 16 and i / 16 give the x and y that match the image's index y * 16 + x.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(argbAt(level0, 16, i % 16, i / 16), alphaToWhite(image->m_data[i])) << i;
}

// ---------------------------------------------------------------------------------------------
// Render targets

TEST_F(OpenGLTextureTest, FrameBufferObjectTargetReceivesTheDrawing) {
    // Each round calls makeDriver with that round's options, once with MESA pack invert available
    // and once with it switched off.
    for (const bool packInvert : {true, false}) {
        SCOPED_TRACE(packInvert ? "rows inverted by the GL" : "rows swapped");
        GLDriverOptions options;
        if (!packInvert) options.extensionsOff = {kGL_MESA_pack_invert};
        makeDriver(options);
        if (!m_driver->queryFeature(kFeatureFrameBufferObject)) GTEST_SKIP() << "no FBOs";
        auto target = RefPtr<ITexture>::adopt(
            m_driver->addRenderTargetTexture(dimension2du(32, 16), A16B16G16R16F));
        ASSERT_TRUE(target);
        EXPECT_TRUE(target->isFrameBufferObject());
        EXPECT_TRUE(target->isRenderTarget());
        EXPECT_FALSE(target->hasMipMaps());
        EXPECT_EQ(target->getColorFormat(), A8R8G8B8);
        EXPECT_EQ(target->getSize(), dimension2du(32, 16));
        // The creation flag comes back.
        EXPECT_TRUE(m_driver->getTextureCreationFlag(kTextureCreateMipMaps));

        // The target is cleared to red and a green 8 x 4 rectangle is drawn at its top-left.
        // Switching back to null returns to the 64 x 48 frame buffer.
        ASSERT_TRUE(m_driver->setRenderTarget(target.get(), true, true, color(0xFFFF0000u)));
        EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(32, 16));
        m_driver->draw2DRectangle(color(0xFF00FF00u), recti(0, 0, 8, 4));
        ASSERT_TRUE(
            m_driver->setRenderTarget(static_cast<ITexture*>(nullptr), false, false, color()));
        EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(64, 48));

        // The lock shows the target top row first, and a writing lock keeps it that way.
        for (int round = 0; round < 2; ++round) {
            auto* pixels = static_cast<uint32_t*>(target->lock(false));
            ASSERT_NE(pixels, nullptr);
            EXPECT_TRUE(colorNear(pixels[0], 0xFF00FF00u));
            EXPECT_TRUE(colorNear(pixels[3 * 32 + 7], 0xFF00FF00u));
            // Index 3 * 32 + 7 is the last green texel; 4 * 32 + 7 is the texel below it, in the
            // first red row; 15 * 32 + 31 is the last texel. colorNear allows small colour
            // differences.
            EXPECT_TRUE(colorNear(pixels[4 * 32 + 7], 0xFFFF0000u));
            EXPECT_TRUE(colorNear(pixels[15 * 32 + 31], 0xFFFF0000u));
            target->unlock();
        }
    }
}

TEST_F(OpenGLTextureTest, CopyTargetSizesWithoutFrameBufferObjects) {
    struct Case {
        dimension2du requested;
        bool nonPowerOfTwo;
        dimension2du imageSize;
        dimension2du textureSize;
    };
    // The screen is 160 x 120.
    const Case cases[] = {
        {{1024, 1024}, true, {128, 64}, {128, 64}},   {{1000, 500}, true, {160, 120}, {160, 120}},
        {{1000, 500}, false, {160, 120}, {256, 128}}, {{64, 32}, false, {64, 32}, {64, 32}},
        {{100, 30}, true, {100, 30}, {100, 30}},
    };
    GLDriverOptions options;
    options.width = 160;
    options.height = 120;
    makeDriver(options);
    // With frame buffer objects off, each target below is a copy target, as isFrameBufferObject
    // returning false confirms.
    m_driver->setFeatureEnabled(kFeatureFrameBufferObject, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested.width << "x" << c.requested.height);
        m_driver->setFeatureEnabled(kFeatureTextureNonPowerOfTwo, c.nonPowerOfTwo);
        auto target = RefPtr<ITexture>::adopt(m_driver->addRenderTargetTexture(c.requested, R16F));
        ASSERT_TRUE(target);
        EXPECT_FALSE(target->isFrameBufferObject());
        EXPECT_TRUE(target->isRenderTarget());
        EXPECT_FALSE(target->hasMipMaps());
        EXPECT_EQ(target->getImageSize(), c.imageSize);
        EXPECT_EQ(target->getSize(), c.textureSize);
    }
}

TEST_F(OpenGLTextureTest, CopyTargetReceivesTheFrameBufferWhenLeft) {
    makeDriver();
    m_driver->setFeatureEnabled(kFeatureFrameBufferObject, false);
    m_driver->setFeatureEnabled(kFeatureTextureNonPowerOfTwo, false);
    auto target =
        RefPtr<ITexture>::adopt(m_driver->addRenderTargetTexture(dimension2du(40, 20), A8R8G8B8));
    ASSERT_TRUE(target);
    // With non-power-of-two textures off, the 40 x 20 target is stored in 64 x 32, while the
    // current target size reports 40 x 20.
    ASSERT_EQ(target->getSize(), dimension2du(64, 32));

    // The target is cleared to blue and a yellow 10 x 5 rectangle is drawn. The texture must hold
    // this drawing once the frame buffer is made current again.
    ASSERT_TRUE(m_driver->setRenderTarget(target.get(), true, false, color(0xFF0000FFu)));
    EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(40, 20));
    m_driver->draw2DRectangle(color(0xFFFFFF00u), recti(0, 0, 10, 5));
    ASSERT_TRUE(m_driver->setRenderTarget(kRenderTargetFrameBuffer, false, false, color()));

    const auto* pixels = static_cast<const uint32_t*>(target->lock(true));
    ASSERT_NE(pixels, nullptr);
    // The lock covers the whole texture; the target's drawing is its top-left 40 x 20.
    EXPECT_EQ(target->getPitch(), 64u * 4u);
    EXPECT_TRUE(colorNear(pixels[0], 0xFFFFFF00u));
    // (9, 4) is the last yellow texel; (9, 5) is the blue texel below it; (39, 19) is the last
    // texel of the 40 x 20 drawing.
    EXPECT_TRUE(colorNear(pixels[4 * 64 + 9], 0xFFFFFF00u));
    EXPECT_TRUE(colorNear(pixels[5 * 64 + 9], 0xFF0000FFu));
    EXPECT_TRUE(colorNear(pixels[19 * 64 + 39], 0xFF0000FFu));
    target->unlock();
}

TEST_F(OpenGLTextureTest, RenderTargetKindsAndForeignTextures) {
    makeDriver();
    auto target =
        RefPtr<ITexture>::adopt(m_driver->addRenderTargetTexture(dimension2du(16, 16), A8R8G8B8));
    ASSERT_TRUE(target);
    ASSERT_TRUE(m_driver->setRenderTarget(target.get(), false, false, color()));
    ASSERT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(16, 16));

    // Kind 1 is refused, and still ends the texture target.
    EXPECT_FALSE(m_driver->setRenderTarget(kRenderTargetRenderTexture, false, false, color()));
    EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(64, 48));

    // Kinds the frame buffer does not have are refused; the frame buffer itself is fine.
    EXPECT_FALSE(
        m_driver->setRenderTarget(kRenderTargetMultiRenderTextures, false, false, color()));
    EXPECT_TRUE(m_driver->setRenderTarget(kRenderTargetFrameBuffer, false, false, color()));

    // A texture the driver did not create is refused, and the frame buffer stays current.
    test::StubTexture foreign;
    EXPECT_FALSE(m_driver->setRenderTarget(&foreign, false, false, color()));
    EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(64, 48));
}

// ---------------------------------------------------------------------------------------------
// Screenshots

class ScreenShotTest : public test::GLDriverTest, public testing::WithParamInterface<bool> {};

TEST_P(ScreenShotTest, RowsComeTopFirst) {
    GLDriverOptions options;
    options.width = 20;
    options.height = 3;
    if (!GetParam()) options.extensionsOff = {kGL_MESA_pack_invert};
    makeDriver(options);
    // When GetParam() is false the extension is switched off, so the two sides agree. The test is
    // skipped only when pack invert is wanted but this GL lacks it.
    if (GetParam() != m_driver->getExtensionSet().hasExtension(kGL_MESA_pack_invert))
        GTEST_SKIP() << "this GL has no MESA pack invert";
    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF000000u)));
    // Red, green and blue rows run from top to bottom, with a white texel at the right end of the
    // top row.
    m_driver->draw2DRectangle(color(0xFFFF0000u), recti(0, 0, 20, 1));
    m_driver->draw2DRectangle(color(0xFF00FF00u), recti(0, 1, 20, 2));
    m_driver->draw2DRectangle(color(0xFF0000FFu), recti(0, 2, 20, 3));
    // A marker tells left from right.
    m_driver->draw2DRectangle(color(0xFFFFFFFFu), recti(19, 0, 20, 1));
    ASSERT_TRUE(m_driver->endScene());

    auto shot = RefPtr<CImage>::adopt(m_driver->createScreenShot());
    ASSERT_TRUE(shot);
    // The screenshot is R8G8B8. Full alpha in the expected values comes from getArgb. Pixel (0, 0)
    // being red shows the top row comes first, and (19, 0) being white shows left and right are
    // not swapped.
    EXPECT_EQ(shot->m_format, R8G8B8);
    ASSERT_EQ(shot->m_width, 20);
    ASSERT_EQ(shot->m_height, 3);
    EXPECT_EQ(shot->getPixel(0, 0).getArgb(), 0xFFFF0000u);
    EXPECT_EQ(shot->getPixel(19, 0).getArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(shot->getPixel(5, 1).getArgb(), 0xFF00FF00u);
    EXPECT_EQ(shot->getPixel(5, 2).getArgb(), 0xFF0000FFu);
}

// The suite runs twice, with and without MESA pack invert, and each run is named after its
// parameter.
INSTANTIATE_TEST_SUITE_P(PackInvert, ScreenShotTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "MesaPackInvert" : "RowsSwapped";
                         });

}  // namespace
}  // namespace vyk
