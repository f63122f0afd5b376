/*
 * Tests for the OpenGL driver's 2D drawing, dynamic lights, clip planes and stencil shadows, run
 * against a real software-rendered context from GLDriverTest. Each test first calls makeDriver2D,
 * because every helper here uses m_driver. It then clears to opaque black, draws through the
 * driver, and either reads the whole back buffer with readFrame or queries GL state directly.
 * expectFrame compares every pixel against an expected(x, y) function. Texture tests fill images
 * with texel(), so each screen pixel's colour shows which source texel landed on it.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Matrix4.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/opengl/OpenGLDriver.h"
#include "tests/video/opengl/GLTestDriver.h"
#include "tools/support/StubTexture.h"

namespace vyk {
namespace {

using test::colorNear;
using test::GLDriverOptions;

// Window size; readFrame and expectFrame assume the back buffer is exactly kWidth x kHeight.
constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;
constexpr uint32_t kBlack = 0xFF000000u;
// No zero-extended 32-bit ARGB value can equal -1 in int64_t, so expected() can return it to mean
// "not checked".
constexpr int64_t kAnyColor = -1;

// Each texel tells its position: red = 5x, green = 10y.
uint32_t texel(int32_t x, int32_t y) {
    // Example: texel(3, 2) is 0xFF0F1400 (red 15, green 20). Over a 48 x 20 image, red reaches at
    // most 235 and green at most 190, so neither channel spills into the next byte.
    return 0xFF000000u | static_cast<uint32_t>(x * 5) << 16 | static_cast<uint32_t>(y * 10) << 8;
}

// Adds frame-wide readback and comparison to the fixture; every drawing test uses this 128 x 96
// window.
class OpenGLDraw2DTest : public test::GLDriverTest {
protected:
    // Passes the stencil request on so that the stencil shadow tests get a stencil buffer.
    void makeDriver2D(bool stencil = false) {
        GLDriverOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.stencil = stencil;
        makeDriver(options);
    }

    // A 48 x 20 image of texel(); without non-power-of-two textures it is padded to 64 x 32.
    RefPtr<ITexture> makePaddedTexture() {
        // Must come before addTexture, since the texture's size is chosen when it is created; this
        // forces the driver to pad and address only the used part.
        m_driver->setFeatureEnabled(kFeatureTextureNonPowerOfTwo, false);
        // Gives the texture only its base level, so the stretched test sees exact texels rather
        // than mip-level averages.
        m_driver->setTextureCreationFlag(kTextureCreateMipMaps, false);
        const RefPtr<CImage> image = makeImage(48, 20, texel);
        auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
        // 64 and 32 are the next powers of two above 48 and 20. EXPECT rather than ASSERT keeps
        // the helper returning the texture on failure.
        EXPECT_EQ(texture->getSize(), dimension2du(64, 32));
        return texture;
    }

    // Clears the back buffer and depth to opaque black; a failed ASSERT here returns only from
    // this helper.
    void clear() { ASSERT_TRUE(m_driver->beginScene(true, true, color(kBlack))); }

    // The whole back buffer, top row first, alpha forced opaque.
    std::vector<uint32_t> readFrame() const {
        // 128 * 96 = 12288 pixels, read in one call.
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        // Leaves GL_BACK as the read buffer; unlike readPixel, the previous read buffer is not
        // restored.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL_BGRA with UNSIGNED_INT_8_8_8_8_REV packs each pixel as A<<24 | R<<16 | G<<8 | B, the
        // same ARGB layout as color. GL returns the bottom row first.
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        std::vector<uint32_t> topFirst(pixels.size());
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // Flips rows so that screen row 0 comes from GL row 95. Alpha is forced opaque
                // because the window may have no alpha channel.
                topFirst[static_cast<size_t>(y) * kWidth + x] =
                    pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x] | 0xFF000000u;
            }
        }
        return topFirst;
    }

    // Every pixel of the frame against expected(x, y), which answers kAnyColor for pixels left
    // to the rasteriser; reports the first few differences.
    void expectFrame(const std::function<int64_t(int32_t, int32_t)>& expected,
                     int32_t tolerance = 1) const {
        const std::vector<uint32_t> frame = readFrame();
        int32_t failures = 0;
        // The failures < 5 test stops both loops after five mismatches, keeping the output short.
        for (int32_t y = 0; y < kHeight && failures < 5; ++y) {
            for (int32_t x = 0; x < kWidth && failures < 5; ++x) {
                const int64_t wanted = expected(x, y);
                if (wanted == kAnyColor) continue;
                const uint32_t actual = frame[static_cast<size_t>(y) * kWidth + x];
                // Defaults to a tolerance of 1 per channel, tighter than colorNear's own default
                // of 2.
                const testing::AssertionResult near =
                    colorNear(actual, static_cast<uint32_t>(wanted), tolerance);
                if (!near) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << near.message();
                    ++failures;
                }
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Images

TEST_F(OpenGLDraw2DTest, UnscaledImageIsClippedAndAddressesThePaddedTexture) {
    // A drawing case: where the image goes, which part of the source, an optional clip, and what
    // should appear.
    struct Case {
        const char* name;
        vector2di position;
        recti source;
        std::optional<recti> clip;
        // What is drawn: the screen rectangle and the source texel at its top-left corner.
        recti drawn;
        vector2di firstTexel;
    };
    // "left of the screen": x runs -10..22, so columns 0..21 show texels from 10. "beyond the
    // right edge": 120 + 48 is cut at 128. Empty clips and inverted sources draw nothing.
    const Case cases[] = {
        {"whole image", {4, 4}, {0, 0, 48, 20}, {}, {4, 4, 52, 24}, {0, 0}},
        {"part of the image", {30, 30}, {16, 4, 40, 12}, {}, {30, 30, 54, 38}, {16, 4}},
        {"left of the screen", {-10, 0}, {0, 0, 32, 20}, {}, {0, 0, 22, 20}, {10, 0}},
        {"beyond the right edge", {120, 50}, {0, 0, 48, 20}, {}, {120, 50, 128, 70}, {0, 0}},
        {"clipped", {0, 0}, {0, 0, 48, 20}, recti(10, 10, 20, 15), {10, 10, 20, 15}, {10, 10}},
        {"clip of width 0", {0, 0}, {0, 0, 48, 20}, recti(10, 0, 10, 30), {0, 0, 0, 0}, {0, 0}},
        {"inverted source", {0, 0}, {20, 0, 10, 20}, {}, {0, 0, 0, 0}, {0, 0}},
    };
    makeDriver2D();
    const RefPtr<ITexture> texture = makePaddedTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // &*c.clip points into the optional; nullptr means no clip rectangle.
        m_driver->draw2DImage(texture.get(), c.position, c.source, c.clip ? &*c.clip : nullptr);
        expectFrame([&](int32_t x, int32_t y) {
            const bool inside =
                x >= c.drawn.x1 && x < c.drawn.x2 && y >= c.drawn.y1 && y < c.drawn.y2;
            // Each pixel inside the drawn rectangle shows the texel offset from firstTexel. For
            // example, "left of the screen" pixel (0, 0) expects texel(10, 0).
            return inside ? texel(c.firstTexel.x + x - c.drawn.x1, c.firstTexel.y + y - c.drawn.y1)
                          : kBlack;
        });
    }
}

TEST_F(OpenGLDraw2DTest, StretchedImageAddressesThePaddedTexture) {
    makeDriver2D();
    const RefPtr<ITexture> texture = makePaddedTexture();
    clear();
    // Half size: every second texel of the whole image.
    m_driver->draw2DImage(texture.get(), recti(0, 0, 24, 10), recti(0, 0, 48, 20));
    expectFrame(
        [](int32_t x, int32_t y) { return x < 24 && y < 10 ? texel(2 * x, 2 * y) : kBlack; });
}

TEST_F(OpenGLDraw2DTest, StretchedImageClipRects) {
    struct Case {
        const char* name;
        recti clip;
        recti visible;
    };
    // The inverted clip has x1 = 20 > x2 = 8, so it is empty.
    const Case cases[] = {
        {"valid clip scissors", {8, 4, 20, 10}, {8, 4, 20, 10}},
        {"inverted clip draws nothing", {20, 4, 8, 10}, {0, 0, 0, 0}},
    };
    makeDriver2D();
    const RefPtr<ITexture> texture = makePaddedTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // Destination and source are the same size, so screen (x, y) shows texel(x, y) inside the
        // clip.
        m_driver->draw2DImage(texture.get(), recti(0, 0, 48, 20), recti(0, 0, 48, 20), &c.clip);
        expectFrame([&](int32_t x, int32_t y) {
            const bool inside =
                x >= c.visible.x1 && x < c.visible.x2 && y >= c.visible.y1 && y < c.visible.y2;
            return inside ? texel(x, y) : kBlack;
        });
        // The scissor used for a clip must be switched off again once the draw is done.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(OpenGLDraw2DTest, StretchedImageCornerColoursAndAlphaChannel) {
    makeDriver2D();
    // Set before addTexture, as in makePaddedTexture.
    m_driver->setTextureCreationFlag(kTextureCreateMipMaps, false);
    // Opaque white on the right half, fully transparent white on the left.
    const RefPtr<CImage> image =
        makeImage(8, 8, [](int32_t x, int32_t) { return x < 4 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
    auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    ASSERT_TRUE(texture);

    // Stored top-left, bottom-left, bottom-right, top-right.
    const color corners[4] = {color(0xFFFF0000u), color(0xFF00FF00u), color(0xFF0000FFu),
                              color(0xFFFFFFFFu)};
    clear();
    // Source x 4..8 is only the opaque half, stretched to 64 x 64. Texel colour times corner
    // colour gives the corner colours. Corner pixel centres lie half a pixel inside the quad, so a
    // tolerance of 12 allows for the interpolated colour being a little off.
    m_driver->draw2DImage(texture.get(), recti(0, 0, 64, 64), recti(4, 0, 8, 8), nullptr, corners);
    const std::vector<uint32_t> frame = readFrame();
    auto at = [&](int32_t x, int32_t y) { return frame[static_cast<size_t>(y) * kWidth + x]; };
    EXPECT_TRUE(colorNear(at(0, 0), 0xFFFF0000u, 12));
    EXPECT_TRUE(colorNear(at(0, 63), 0xFF00FF00u, 12));
    EXPECT_TRUE(colorNear(at(63, 63), 0xFF0000FFu, 12));
    EXPECT_TRUE(colorNear(at(63, 0), 0xFFFFFFFFu, 12));
    // The right edge is exclusive: column 64 lies outside the quad.
    EXPECT_EQ(at(64, 0), kBlack);

    // With the texture's alpha channel the transparent half leaves the background.
    clear();
    // The whole 8 x 8 image is stretched to 64 x 8, and the final true uses the alpha channel.
    // Texel columns 0-3 (screen x < 32) are transparent; columns 4-7 (x 32..63) are white.
    m_driver->draw2DImage(texture.get(), recti(0, 0, 64, 8), recti(0, 0, 8, 8), nullptr, nullptr,
                          true);
    expectFrame(
        [](int32_t x, int32_t y) { return x >= 32 && x < 64 && y < 8 ? 0xFFFFFFFFu : kBlack; });
}

// A picture kept as one byte of alpha draws every pixel exactly as the same picture in white
// A8R8G8B8: tinted, blended, filtered between texels, minified through mip maps, and on the
// paths that combine the texture's colour with the vertex colour.
TEST_F(OpenGLDraw2DTest, AlphaOnlyPictureDrawsAsItsWhiteArgbTwin) {
    // Both textures must be created by the same driver so the two frames can be compared.
    makeDriver2D();
    // Soft-edged shapes: every alpha from 0 to 255, clear borders as on a glyph page.
    auto alphaImage = RefPtr<CImage>::adopt(new CImage(NameKey(), A8, 32, 32));
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // inside is the distance to the nearest border. Example: at (3, 16) it is 3, giving
            // (3-1)*40 + 9 = 89. At (10, 12) it is 10, giving 390, clamped to 255. The two
            // outermost rings stay 0.
            const int32_t inside = std::min(std::min(x, 31 - x), std::min(y, 31 - y));
            alphaImage->m_data[y * 32 + x] =
                static_cast<uint8_t>(inside < 2 ? 0 : std::min(255, (inside - 1) * 40 + x * 3));
        }
    }
    // Converting A8 to A8R8G8B8 gives white colour channels, as the next two assertions confirm.
    const auto argbImage = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, alphaImage.get()));
    ASSERT_EQ(argbImage->getPixel(10, 12), alphaImage->getPixel(10, 12));
    ASSERT_EQ(alphaImage->getPixel(10, 12).getArgb() & 0x00FFFFFFu, 0x00FFFFFFu);

    struct Case {
        const char* name;
        bool mipMaps;
        std::function<void(ITexture*, CImageTexture*)> draw;
    };
    // Semi-transparent tint (alpha 0xC0), so blending and colour modulation both take part.
    const color tint(0xC0E04010u);
    // Returns a draw function that captures its arguments by value and this. It sends one quad,
    // with texture coordinates 0..1, through the driver's 2D quad batch, using the page as the
    // material's texture.
    auto batchQuad = [&](uint32_t materialType, float x, float y, float side, color c) {
        return [=, this](ITexture*, CImageTexture* page) {
            Material material;
            material.m_materialType = materialType;
            material.m_lighting = false;
            material.m_backfaceCulling = false;
            material.setTexture(0, page);
            CQuadBatch2D* batch = m_driver->getQuadBatch2D();
            batch->begin();
            batch->addQuad(&material, vector2d(x, y), vector2d(x + side, y),
                           vector2d(x + side, y + side), vector2d(x, y + side), vector2d(0, 0),
                           vector2d(1, 0), vector2d(1, 1), vector2d(0, 1), 0.0f, c);
            batch->end();
        };
    };
    // Fractional positions put texel centres between pixels so that filtering mixes neighbours.
    // The side of 11 shrinks the 32-texel picture, so mip levels are sampled, which is why that
    // case turns mip maps on.
    const Case cases[] = {
        {"stretched with corner colours and alpha", false,
         [&](ITexture* texture, CImageTexture*) {
             const color corners[4] = {color(0xFFFF0000u), color(0x8000FF00u), color(0xFF0000FFu),
                                       color(0xC0FFFFFFu)};
             m_driver->draw2DImage(texture, recti(3, 5, 90, 70), recti(0, 0, 32, 32), nullptr,
                                   corners, true);
         }},
        {"unscaled and tinted", false,
         [&](ITexture* texture, CImageTexture*) {
             m_driver->draw2DImage(texture, vector2di(7, 9), recti(0, 0, 32, 32), nullptr, tint,
                                   true);
         }},
        {"without the alpha channel", false,
         [&](ITexture* texture, CImageTexture*) {
             m_driver->draw2DImage(texture, vector2di(7, 9), recti(0, 0, 32, 32), nullptr, tint,
                                   false);
         }},
        {"batched text quad, between texels", false,
         batchQuad(kMaterialTransparentAlphaChannel, 10.3f, 4.6f, 57.5f, tint)},
        {"batched with the vertex alpha", false,
         batchQuad(kMaterialTransparentVertexAlpha, 10.3f, 4.6f, 57.5f, tint)},
        {"batched, minified through mip maps", true,
         batchQuad(kMaterialTransparentAlphaChannel, 20.25f, 30.5f, 11.0f, tint)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Applies to both textures, since both are created afterwards in this iteration.
        m_driver->setTextureCreationFlag(kTextureCreateMipMaps, c.mipMaps);
        std::vector<uint32_t> frames[2];
        // Index 0 is the A8 picture and index 1 its ARGB twin; frames[i] holds each result.
        CImage* images[2] = {alphaImage.get(), argbImage.get()};
        for (int i = 0; i < 2; ++i) {
            auto texture = RefPtr<ITexture>::adopt(m_driver->addTexture(images[i]));
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture->getColorFormat(), i == 0 ? A8 : A8R8G8B8);
            auto page = RefPtr<CImageTexture>::adopt(
                new CImageTexture(NameKey(), stringw(), texture.get()));
            // A background colour that no case draws, so the pixels left unchanged by the draw can
            // be counted.
            ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF336699u)));
            c.draw(texture.get(), page.get());
            frames[i] = readFrame();
            // Resets the material so states left by one draw do not carry over into the next; each
            // of the two draws starts from the same state.
            m_driver->setMaterial(Material());
        }
        size_t drawn = 0;
        size_t differing = 0;
        for (size_t p = 0; p < frames[0].size(); ++p) {
            // Counts drawn pixels on the ARGB frame. Requiring more than 60 keeps two empty frames
            // from passing as equal.
            drawn += frames[1][p] != 0xFF336699u ? 1 : 0;
            differing += frames[0][p] != frames[1][p] ? 1 : 0;
        }
        EXPECT_GT(drawn, 60u) << "the picture is drawn";
        // An exact comparison with no tolerance: the two textures must produce identical frames.
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(OpenGLDraw2DTest, ImageListDrawsRectsSideBySide) {
    makeDriver2D();
    const RefPtr<ITexture> texture = makePaddedTexture();
    array<recti> rects;
    rects.push_back(recti(0, 0, 8, 20));
    rects.push_back(recti(16, 0, 24, 20));
    // Rect 2 is inverted (x1 = 30 > x2 = 20).
    rects.push_back(recti(30, 0, 20, 20));  // inverted: the list stops there
    array<int32_t> indices;
    indices.push_back(1);
    indices.push_back(7);  // no such rect: skipped
    indices.push_back(0);
    indices.push_back(2);
    indices.push_back(1);
    clear();
    // Trace: index 1 draws columns 16..24 at x 4..12. Index 7 is skipped without moving on. Index
    // 0 draws columns 0..8 at x 12..20. Index 2 stops the list, so the final 1 never draws. All
    // rects are 20 high, starting at y 2.
    m_driver->draw2DImageList(texture.get(), vector2di(4, 2), rects, indices, nullptr,
                              color(0xFFFFFFFFu), false);
    expectFrame([](int32_t x, int32_t y) {
        if (y < 2 || y >= 22) return kBlack;
        if (x >= 4 && x < 12) return texel(16 + x - 4, y - 2);
        if (x >= 12 && x < 20) return texel(x - 12, y - 2);
        return kBlack;
    });
}

TEST_F(OpenGLDraw2DTest, ImagesOfAnotherDriverAreRefused) {
    makeDriver2D();
    // A texture made by a second driver: the first one refuses it by its type alone only when
    // the type differs, so use a texture type of no driver.
    test::StubTexture foreign;
    clear();
    // The unscaled form draws nothing at all with the foreign texture.
    m_driver->draw2DImage(&foreign, vector2di(0, 0), recti(0, 0, 4, 4));
    expectFrame([](int32_t, int32_t) { return kBlack; });
    // The stretched form still draws its quad, untextured in the corner colours.
    const color red[4] = {color(0xFFFF0000u), color(0xFFFF0000u), color(0xFFFF0000u),
                          color(0xFFFF0000u)};
    m_driver->draw2DImage(&foreign, recti(0, 0, 4, 4), recti(0, 0, 4, 4), nullptr, red);
    // Only the 4 x 4 quad turns red.
    expectFrame([](int32_t x, int32_t y) { return x < 4 && y < 4 ? 0xFFFF0000u : kBlack; });
}

// ---------------------------------------------------------------------------------------------
// Rectangles, lines and pixels

TEST_F(OpenGLDraw2DTest, RectanglesAreClipped) {
    struct Case {
        const char* name;
        recti area;
        std::optional<recti> clip;
        recti visible;
    };
    // "clipped": area 0..40 intersected with clip 10..20 x 12..50 gives 10..20 x 12..40. The
    // disjoint clip and the inverted area leave nothing visible.
    const Case cases[] = {
        {"no clip", {5, 6, 40, 30}, {}, {5, 6, 40, 30}},
        {"clipped", {0, 0, 40, 40}, recti(10, 12, 20, 50), {10, 12, 20, 40}},
        {"disjoint clip", {0, 0, 10, 10}, recti(50, 50, 60, 60), {0, 0, 0, 0}},
        {"inverted", {30, 0, 10, 10}, {}, {0, 0, 0, 0}},
    };
    makeDriver2D();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        m_driver->draw2DRectangle(color(0xFF20C040u), c.area, c.clip ? &*c.clip : nullptr);
        expectFrame([&](int32_t x, int32_t y) {
            const bool inside =
                x >= c.visible.x1 && x < c.visible.x2 && y >= c.visible.y1 && y < c.visible.y2;
            return inside ? 0xFF20C040u : kBlack;
        });
    }
}

TEST_F(OpenGLDraw2DTest, RectangleCornerColours) {
    makeDriver2D();
    clear();
    // Arguments run top-left, top-right, bottom-left, bottom-right, as the checks below confirm.
    m_driver->draw2DRectangle(recti(0, 0, 100, 80), color(0xFFFF0000u), color(0xFF00FF00u),
                              color(0xFF0000FFu), color(0xFFFFFFFFu));
    const std::vector<uint32_t> frame = readFrame();
    auto at = [&](int32_t x, int32_t y) { return frame[static_cast<size_t>(y) * kWidth + x]; };
    EXPECT_TRUE(colorNear(at(0, 0), 0xFFFF0000u, 8));
    EXPECT_TRUE(colorNear(at(99, 0), 0xFF00FF00u, 8));
    EXPECT_TRUE(colorNear(at(0, 79), 0xFF0000FFu, 8));
    EXPECT_TRUE(colorNear(at(99, 79), 0xFFFFFFFFu, 8));
    // The right and bottom edges are exclusive, so columns 100 and row 80 stay black.
    EXPECT_EQ(at(100, 0), kBlack);
    EXPECT_EQ(at(0, 80), kBlack);
}

TEST_F(OpenGLDraw2DTest, LinesAndPixelsLandOnTheirPixels) {
    makeDriver2D();
    clear();
    // A horizontal line along row 5 from x 10 to 40, and below it a vertical line along column 60.
    m_driver->draw2DLine(vector2d(10.0f, 5.0f), vector2d(40.0f, 5.0f), color(0xFFFFFF00u));
    m_driver->draw2DLine(vector2d(60.0f, 10.0f), vector2d(60.0f, 50.0f), color(0xFF00FFFFu));
    m_driver->drawPixel(3, 70, color(0xFFFF00FFu));
    // On and beyond the right edge: nothing visible, nothing broken.
    m_driver->drawPixel(kWidth, 0, color(0xFFFFFFFFu));
    m_driver->drawPixel(kWidth + 1, 0, color(0xFFFFFFFFu));
    m_driver->drawPixel(0, kHeight + 1, color(0xFFFFFFFFu));
    // Line end points are left to the rasteriser; the pixels between them are fixed.
    expectFrame([](int32_t x, int32_t y) -> int64_t {
        // Interior pixels are fixed; the end pixels and their neighbours are checked further down
        // as kAnyColor.
        if (y == 5 && x >= 11 && x < 39) return 0xFFFFFF00u;
        if (x == 60 && y >= 11 && y < 49) return 0xFF00FFFFu;
        if (x == 3 && y == 70) return 0xFFFF00FFu;
        if ((y == 5 && (x == 10 || x == 39 || x == 40)) ||
            (x == 60 && (y == 10 || y == 49 || y == 50)))
            return kAnyColor;
        return kBlack;
    });
}

// ---------------------------------------------------------------------------------------------
// Lights and clip planes

TEST_F(OpenGLDraw2DTest, LightsBeyondTheHardwareWaitForAFreeLight) {
    makeDriver2D();
    // The driver's light limit must equal GL_MAX_LIGHTS. At least two are needed, because the test
    // frees lights 0 and 1 in turn.
    const uint32_t hardwareLights = m_driver->getMaximalDynamicLightAmount();
    GLint glLights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &glLights);
    ASSERT_EQ(hardwareLights, static_cast<uint32_t>(glLights));
    ASSERT_GE(hardwareLights, 2u);

    // Each light is told apart by its x position.
    auto lightAt = [](float x) {
        DynamicLight light;
        light.position = vector3d(x, 2.0f, 3.0f);
        return light;
    };
    auto glPosition = [](uint32_t glLight) {
        GLfloat position[4] = {};
        // With an identity view matrix, the eye-space position GL stores equals the given one, so
        // x reads back as the light's index.
        glGetLightfv(GL_LIGHT0 + glLight, GL_POSITION, position);
        return position[0];
    };
    m_driver->setTransform(kTransformView, Matrix4::identity());
    // Adds one more light than the hardware has. Ids come back as 0..n, and the last light gets no
    // GL light yet.
    for (uint32_t i = 0; i <= hardwareLights; ++i) {
        EXPECT_EQ(m_driver->addDynamicLight(lightAt(static_cast<float>(i))),
                  static_cast<int32_t>(i));
    }
    EXPECT_EQ(m_driver->getDynamicLightCount(), hardwareLights + 1);
    for (uint32_t i = 0; i < hardwareLights; ++i) {
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i));
        EXPECT_FLOAT_EQ(glPosition(i), static_cast<float>(i));
    }

    // Light 0 gives its GL light to the waiting one.
    m_driver->turnLightOn(0, false);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    // GL light 0 now holds x = hardwareLights, the position of the light that was waiting.
    EXPECT_FLOAT_EQ(glPosition(0), static_cast<float>(hardwareLights));
    // Light 0 now waits; freeing light 1 gives it back a light.
    m_driver->turnLightOn(0, true);
    m_driver->turnLightOn(1, false);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    // GL light 1 now holds x = 0, the position of light 0.
    EXPECT_FLOAT_EQ(glPosition(1), 0.0f);
    // An index with no light; the test only needs the call to return.
    m_driver->turnLightOn(99, false);

    m_driver->deleteAllDynamicLights();
    EXPECT_EQ(m_driver->getDynamicLightCount(), 0u);
    for (uint32_t i = 0; i < hardwareLights; ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i));
}

TEST_F(OpenGLDraw2DTest, ClipPlanesUploadWhenTheyChange) {
    makeDriver2D();
    // Identity view and world matrices keep GL from transforming the plane equations, so they read
    // back exactly as given.
    m_driver->setRenderStates3DMode();
    m_driver->setTransform(kTransformView, Matrix4::identity());
    m_driver->setTransform(kTransformWorld, Matrix4::identity());
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    ASSERT_GE(planes, 1);
    auto glPlaneD = [](uint32_t index) {
        GLdouble equation[4] = {};
        glGetClipPlane(GL_CLIP_PLANE0 + index, equation);
        return equation[3];
    };

    // An index equal to GL_MAX_CLIP_PLANES is one past the last plane and is refused. Enabling it
    // must only return.
    EXPECT_FALSE(m_driver->setClipPlane(static_cast<uint32_t>(planes), ClipPlane{0, 0, 1, 5}));
    m_driver->enableClipPlane(static_cast<uint32_t>(planes), true);

    // The third argument enables the plane along with setting it.
    ASSERT_TRUE(m_driver->setClipPlane(0, ClipPlane{0, 0, 1, 1}, true));
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_DOUBLE_EQ(glPlaneD(0), 1.0);
    // A new equation for an enabled plane takes effect at once.
    ASSERT_TRUE(m_driver->setClipPlane(0, ClipPlane{0, 0, 1, 2}, true));
    EXPECT_DOUBLE_EQ(glPlaneD(0), 2.0);
    // Stored while off, sent when enabled.
    ASSERT_TRUE(m_driver->setClipPlane(0, ClipPlane{0, 0, 1, 3}, false));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_DOUBLE_EQ(glPlaneD(0), 2.0);
    m_driver->enableClipPlane(0, true);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_DOUBLE_EQ(glPlaneD(0), 3.0);
    m_driver->enableClipPlane(0, false);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

// ---------------------------------------------------------------------------------------------
// Stencil shadows

class StencilShadowTest : public OpenGLDraw2DTest, public testing::WithParamInterface<bool> {};

TEST_P(StencilShadowTest, VolumeMarksTheStencilAndTheShadowShadesIt) {
    // true runs depth-fail (zFail), false depth-pass.
    const bool zFail = GetParam();
    makeDriver2D(true);
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Some displays give no stencil bits even when asked for them, and then the test cannot run.
    if (stencilBits == 0) GTEST_SKIP() << "no stencil buffer on this display";
    // A 3D material: the volume is tested against the depth buffer.
    Material material;
    material.m_lighting = false;
    material.m_depthWrite = false;
    material.m_backfaceCulling = false;
    m_driver->setMaterial(material);

    // Clip space is screen space: identity transforms in 3D mode.
    m_driver->setTransform(kTransformView, Matrix4::identity());
    m_driver->setTransform(kTransformWorld, Matrix4::identity());
    m_driver->setTransform(kTransformProjection, Matrix4::identity());
    m_driver->setRenderStates3DMode();
    clear();
    // Sets the stencil to zero explicitly, so the volume's count starts from zero.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);

    // One triangle over the left half of the screen, wound so that the pass that counts sees
    // it: front-facing for depth-pass, back-facing behind the depth buffer for depth-fail.
    GLint frontFace = GL_CCW;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    // Example: with GL_CCW front faces and depth-pass, clockwise is false and the order a, c, b
    // runs counter-clockwise, so it is front-facing. Depth-fail flips it to back-facing.
    const bool clockwise = (frontFace == GL_CW) != zFail;
    const vector3d a(-1.0f, -1.0f, 0.0f);
    const vector3d b(-1.0f, 1.0f, 0.0f);
    const vector3d c(0.0f, 1.0f, 0.0f);
    // (-1,-1) -> (-1,1) -> (0,1) runs clockwise with y up.
    const vector3d triangle[3] = {a, clockwise ? b : c, clockwise ? c : b};
    if (zFail) {
        // Everything already drawn is nearer than the volume.
        glClearDepth(0.25);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
    }
    m_driver->drawStencilShadowVolume(triangle, 3, zFail);
    // Shades in red the pixels whose stencil the volume marked; the checks below also find the
    // stencil zero again afterwards.
    m_driver->drawStencilShadow(true, color(0xFFFF0000u), color(0xFFFF0000u), color(0xFFFF0000u),
                                color(0xFFFF0000u));

    const std::vector<uint32_t> frame = readFrame();
    auto at = [&](int32_t x, int32_t y) { return frame[static_cast<size_t>(y) * kWidth + x]; };
    // Inside the triangle (top-left), outside it (bottom-left and the right half).
    EXPECT_TRUE(colorNear(at(4, 4), 0xFFFF0000u));
    EXPECT_TRUE(colorNear(at(30, 10), 0xFFFF0000u));
    EXPECT_EQ(at(4, kHeight - 4), kBlack);
    EXPECT_EQ(at(kWidth - 4, 4), kBlack);
    // The stencil was cleared afterwards.
    GLubyte stencil = 1;
    // GL row kHeight - 5 is screen row 4, the same pixel as at(4, 4).
    glReadPixels(4, kHeight - 5, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 0);
    // The state came back.
    GLboolean colorMask[4] = {};
    // The colour mask must be restored and the stencil test switched off once the shadow is drawn.
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_TRUE(colorMask[0]);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

// Names the two instances DepthFail and DepthPass instead of the default numbers.
INSTANTIATE_TEST_SUITE_P(Passes, StencilShadowTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "DepthFail" : "DepthPass";
                         });

}  // namespace
}  // namespace vyk
