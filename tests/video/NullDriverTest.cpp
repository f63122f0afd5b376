/*
 * Exercises the null video driver and the drawing, colour-key, frame-counting and shader-loading
 * paths of its base class. Plain tests build a CNullDriver through makeNullDriver and read its
 * defaults and bookkeeping. NullDriverDrawingTest sends draws to CRecordingVideoDriver and checks
 * the lines, images, rectangles and draws it recorded. FlagWatchingDriver and ShaderWatchingDriver
 * each override a virtual to see what the base implementation passes on, and StdoutCapture
 * collects the log lines written by refused calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Timer.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/video/FPSCounter.h"
#include "engine/video/Image.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/NullDriver.h"
#include "engine/video/QuadBatch.h"
#include "tests/support/RecordingVideoDriver.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using test::CRecordingVideoDriver;
using test::CSoftwareTexture;

using test::StdoutCapture;

// createNullDriver hands back a reference the caller owns, which adopt takes over without another
// grab; the 800 x 600, 16-bit screen is what the defaults test expects.
RefPtr<CNullDriver> makeNullDriver(IFileSystem* fileSystem = nullptr) {
    return RefPtr<CNullDriver>::adopt(createNullDriver(fileSystem, dimension2du(800, 600), 16));
}

// The capture starts before the driver exists because the renderer line is written while the
// driver is created; it is found before any other call is made.
TEST(NullDriverTest, AFreshDriverAnswersItsDefaults) {
    StdoutCapture log;
    RefPtr<CNullDriver> driver = makeNullDriver();
    EXPECT_NE(log.take().find("Using renderer: Null Device"), std::string::npos);

    EXPECT_EQ(std::u16string(driver->getName()), u"Null Device");
    EXPECT_EQ(driver->getDriverType(), kDriverNull);
    // 29 built-in renderers at indices 0 to 28 carry the built-in type names, and index 29 answers
    // null.
    EXPECT_EQ(driver->getMaterialRendererCount(), 29u);
    EXPECT_STREQ(driver->getMaterialRendererName(9), "detail_map");
    EXPECT_STREQ(driver->getMaterialRendererName(28), "sprite_2t_alpha_modulate_color2");
    EXPECT_EQ(driver->getMaterialRendererName(29), nullptr);
    EXPECT_NE(driver->getMaterialRenderer(0), nullptr);
    // No frame has been registered yet, so getFPS answers the counter's starting value of 60.
    EXPECT_EQ(driver->getFPS(), 60);
    // A 16-bit screen gives the R5G6B5 colour format.
    EXPECT_EQ(driver->getColorFormat(), R5G6B5);
    EXPECT_EQ(driver->getColorBits(), 16u);
    EXPECT_EQ(driver->getScreenSize(), dimension2du(800, 600));
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), dimension2du(800, 600));
    EXPECT_EQ(driver->getViewPort(), recti(0, 0, 800, 600));
    EXPECT_EQ(driver->getMaximalPrimitiveCount(), 0xFFFFFFFFu);
    EXPECT_EQ(driver->getMaximalDynamicLightAmount(), 0u);
    EXPECT_EQ(driver->getReservedValue(), 0);
    EXPECT_STREQ(driver->getVendorInfo().c_str(), "Not available on this driver.");
    EXPECT_EQ(driver->getShaderProgramServices(), nullptr);
    EXPECT_NE(driver->getQuadBatch2D(), nullptr);
    for (void* word : driver->getVideoWindowData().words)
        EXPECT_EQ(word, nullptr);
    // Of the creation flags only mip-map creation starts on; flags 1, 2, 8 and 16 start off.
    for (uint32_t flag : {1u, 2u, 8u, 16u})
        EXPECT_FALSE(driver->getTextureCreationFlag(static_cast<TextureCreationFlag>(flag)));
    EXPECT_TRUE(driver->getTextureCreationFlag(kTextureCreateMipMaps));
    // queryFeature reports none of the features for the null driver, while every feature starts
    // enabled for use.
    for (uint32_t feature = 0; feature < kVideoFeatureCount; ++feature) {
        EXPECT_FALSE(driver->queryFeature(static_cast<VideoFeature>(feature)));
        EXPECT_TRUE(driver->isFeatureEnabled(static_cast<VideoFeature>(feature)));
    }
    const FogSettings& fog = driver->getFog();
    EXPECT_EQ(fog.fogColor, color(0x00FFFFFFu));
    EXPECT_TRUE(fog.linearFog);
    EXPECT_EQ(fog.start, 50.0f);
    EXPECT_EQ(fog.end, 100.0f);
    EXPECT_EQ(fog.density, 0.01f);
    EXPECT_FALSE(fog.pixelFog);
    EXPECT_FALSE(fog.rangeFog);
    // Every transform state starts as the identity.
    for (uint32_t state = 0; state < kTransformStateCount; ++state)
        EXPECT_TRUE(driver->getTransform(static_cast<TransformState>(state)).isIdentity());
}

// By default the null driver makes nothing: textures from a null or real image, blank and
// render-target textures and screenshots all answer null, and render targets and clip planes are
// refused.
TEST(NullDriverTest, TheNullDriverMakesNoTexturesTargetsOrScreenShots) {
    RefPtr<CNullDriver> driver = makeNullDriver();
    RefPtr<CImage> image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, 4, 4));
    EXPECT_EQ(driver->addTexture(nullptr), nullptr);
    EXPECT_EQ(driver->addTexture(image.get()), nullptr);
    EXPECT_EQ(driver->addTexture(dimension2du(4, 4), A8R8G8B8), nullptr);
    EXPECT_EQ(driver->addRenderTargetTexture(dimension2du(4, 4), A8R8G8B8), nullptr);
    EXPECT_EQ(driver->createScreenShot(), nullptr);
    EXPECT_FALSE(driver->setRenderTarget(kRenderTargetFrameBuffer, true, true, color(0u)));
    EXPECT_FALSE(driver->setRenderTarget(kRenderTargetStereoRightBuffer, true, true, color(0u)));
    EXPECT_FALSE(driver->setClipPlane(0, ClipPlane(), true));
}

// Benchmarks ask for stand-ins so that sprites reach the batch; the draws are counted per frame.
TEST(NullDriverTest, StandInTexturesTakeTheImagesSizeAndDrawsAreCountedPerFrame) {
    RefPtr<CNullDriver> driver = makeNullDriver();
    // These textures are off until setMakesStandInTextures(true).
    EXPECT_FALSE(driver->makesStandInTextures());
    driver->setMakesStandInTextures(true);
    // 30 x 7 is not a power of two; the texture keeps that exact size and the image's format.
    RefPtr<CImage> image = RefPtr<CImage>::adopt(new CImage(NameKey(), R8G8B8, 30, 7));
    RefPtr<ITexture> texture = RefPtr<ITexture>::adopt(driver->addTexture(image.get()));
    ASSERT_NE(texture.get(), nullptr);
    EXPECT_EQ(texture->getImageSize(), dimension2du(30, 7));
    EXPECT_EQ(texture->getSize(), dimension2du(30, 7));
    EXPECT_EQ(texture->getColorFormat(), R8G8B8);
    EXPECT_EQ(texture->getDriverType(), kDriverNull);
    // The texture holds no pixels, so lock and getImage answer null.
    EXPECT_EQ(texture->lock(), nullptr);
    EXPECT_EQ(texture->getImage(), nullptr);
    // A null image still gives no texture.
    EXPECT_EQ(driver->addTexture(nullptr), nullptr);
    RefPtr<ITexture> blank =
        RefPtr<ITexture>::adopt(driver->addTexture(dimension2du(16, 8), A8R8G8B8));
    ASSERT_NE(blank.get(), nullptr);
    EXPECT_EQ(blank->getSize(), dimension2du(16, 8));

    Vertex2D quad[4];
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Three draws between beginScene and endScene give 3; the next beginScene resets the count to
    // 0, so it must be read before the next frame starts.
    driver->beginScene(true, true, color(0u));
    for (int i = 0; i < 3; ++i)
        driver->drawVertexPrimitiveList(quad, 4, indices, 2, kVertexType2D, kIndex16Bit,
                                        kPrimitiveTriangles);
    driver->endScene();
    EXPECT_EQ(driver->getDrawCallCount(), 3u);
    driver->beginScene(true, true, color(0u));
    EXPECT_EQ(driver->getDrawCallCount(), 0u);
}

// Only in-range features and transforms are stored: writes at kVideoFeatureCount or 1000 are
// dropped and leave the colour mask enabled, an out-of-range feature reads as false and an
// out-of-range transform as the identity.
TEST(NullDriverTest, OutOfRangeStatesAndFeaturesAreIgnored) {
    RefPtr<CNullDriver> driver = makeNullDriver();
    driver->setFeatureEnabled(kFeatureStencilBuffer, false);
    EXPECT_FALSE(driver->isFeatureEnabled(kFeatureStencilBuffer));
    driver->setFeatureEnabled(static_cast<VideoFeature>(kVideoFeatureCount), false);
    driver->setFeatureEnabled(static_cast<VideoFeature>(1000), false);
    EXPECT_FALSE(driver->isFeatureEnabled(static_cast<VideoFeature>(kVideoFeatureCount)));
    EXPECT_TRUE(driver->isFeatureEnabled(kFeatureColorMask));
    EXPECT_TRUE(
        driver->getTransform(static_cast<TransformState>(kTransformStateCount)).isIdentity());
    EXPECT_TRUE(driver->getTransform(static_cast<TransformState>(0xFFFFFFFFu)).isIdentity());
}

// A driver that sees every flag change, as a derived driver overriding the setter would.
class FlagWatchingDriver : public CNullDriver {
public:
    // Each instance starts from the constructor's flags, where only mip-map creation (4) is set.
    FlagWatchingDriver() : CNullDriver(nullptr, dimension2du(64, 64), 32) {}
    // Records the call before passing it on, so calls the base setter makes through this virtual
    // appear after the outer one.
    void setTextureCreationFlag(TextureCreationFlag flag, bool enabled) override {
        m_calls.emplace_back(static_cast<uint32_t>(flag), enabled);
        CNullDriver::setTextureCreationFlag(flag, enabled);
    }
    // Exposes the raw flag bits for comparison with each case's expected mask.
    uint32_t flags() const { return m_textureCreationFlags; }
    std::vector<std::pair<uint32_t, bool>> m_calls;
};

// Bit 4 starts set, so most expected masks include it. Enabling 1 after 2, or 2 after 1, leaves
// only the later one, while disabling one leaves the other; a call with several bits sets or
// clears all of them, so 8|16 on, then 16|4 off, leaves 8.
TEST(NullDriverTest, TextureCreationFlagsKeep16And32BitsExclusive) {
    struct Step {
        uint32_t flag;
        bool enabled;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint32_t expected;
    };
    const Case cases[] = {
        {"32 then 16", {{2, true}, {1, true}}, 4 | 1},
        {"16 then 32", {{1, true}, {2, true}}, 4 | 2},
        {"16 on then off", {{1, true}, {1, false}}, 4},
        {"disabling 16 keeps 32", {{2, true}, {1, false}}, 4 | 2},
        {"mip maps off", {{4, false}}, 0},
        {"no alpha and release image", {{8, true}, {16, true}}, 4 | 8 | 16},
        {"several bits at once", {{8 | 16, true}, {16 | 4, false}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<FlagWatchingDriver> driver =
            RefPtr<FlagWatchingDriver>::adopt(new FlagWatchingDriver());
        for (const Step& step : c.steps)
            driver->setTextureCreationFlag(static_cast<TextureCreationFlag>(step.flag),
                                           step.enabled);
        EXPECT_EQ(driver->flags(), c.expected);
    }

    // Enabling 16 or 32 bits clears both through the overridable setter first.
    RefPtr<FlagWatchingDriver> driver = RefPtr<FlagWatchingDriver>::adopt(new FlagWatchingDriver());
    driver->setTextureCreationFlag(kTextureAlways32Bit, true);
    const std::vector<std::pair<uint32_t, bool>> expected = {{2, true}, {1, false}, {2, false}};
    EXPECT_EQ(driver->m_calls, expected);
}

// With no flags the image format is kept, except R32F, which becomes A8R8G8B8; bit 2 widens 16-bit
// formats to A8R8G8B8 but keeps R8G8B8; bit 1 narrows R8G8B8 to R5G6B5 and A8R8G8B8 to A4R4G4B4;
// bit 8 drops alpha, giving R5G6B5 or R8G8B8; 8|1 turns A8R8G8B8 into R5G6B5, and 8|2 turns
// A1R5G5B5 into A8R8G8B8.
TEST(NullDriverTest, BestTextureFormatFollowsTheCreationFlags) {
    struct Case {
        uint32_t flags;
        PixelFormat image;
        PixelFormat texture;
    };
    const Case cases[] = {
        {0, A1R5G5B5, A1R5G5B5}, {0, A4R4G4B4, A4R4G4B4},   {0, R5G6B5, R5G6B5},
        {0, R8G8B8, R8G8B8},     {0, A8R8G8B8, A8R8G8B8},   {0, R32F, A8R8G8B8},
        {2, A1R5G5B5, A8R8G8B8}, {2, A4R4G4B4, A8R8G8B8},   {2, R5G6B5, A8R8G8B8},
        {2, R8G8B8, R8G8B8},     {1, R8G8B8, R5G6B5},       {1, A8R8G8B8, A4R4G4B4},
        {1, A1R5G5B5, A1R5G5B5}, {8, A1R5G5B5, R5G6B5},     {8, A4R4G4B4, R5G6B5},
        {8, A8R8G8B8, R8G8B8},   {8 | 1, A8R8G8B8, R5G6B5}, {8 | 2, A1R5G5B5, A8R8G8B8},
    };
    for (const Case& c : cases) {
        RefPtr<FlagWatchingDriver> driver =
            RefPtr<FlagWatchingDriver>::adopt(new FlagWatchingDriver());
        // Mip maps are turned off first so each case's flags are exactly the listed bits, which
        // are then enabled one at a time.
        driver->setTextureCreationFlag(kTextureCreateMipMaps, false);
        for (uint32_t bit : {1u, 2u, 8u}) {
            if (c.flags & bit)
                driver->setTextureCreationFlag(static_cast<TextureCreationFlag>(bit), true);
        }
        EXPECT_EQ(driver->getBestTextureFormat(c.image), c.texture)
            << "flags " << c.flags << " image format " << c.image;
    }
}

TEST(NullDriverTest, MaterialRendererTableGrowsWithPlaceholdersAndHoldsReferences) {
    RefPtr<CNullDriver> driver = makeNullDriver();
    RefPtr<IMaterialRenderer> renderer = RefPtr<IMaterialRenderer>::adopt(new IMaterialRenderer());

    // A null renderer is refused with -1 and does not grow the table.
    EXPECT_EQ(driver->addMaterialRenderer(40, nullptr), -1);
    EXPECT_EQ(driver->getMaterialRendererCount(), 29u);

    // Adding at 40 grabs the renderer (count 2: the test's and the table's) and grows the table to
    // 41 entries, filling 29 to 39 with placeholders named null that hold no renderer.
    EXPECT_EQ(driver->addMaterialRenderer(40, renderer.get()), 40);
    EXPECT_EQ(renderer->getReferenceCount(), 2);
    EXPECT_EQ(driver->getMaterialRendererCount(), 41u);
    for (uint32_t type = 29; type < 40; ++type) {
        EXPECT_STREQ(driver->getMaterialRendererName(type), "null");
        EXPECT_EQ(driver->getMaterialRenderer(type), nullptr);
    }
    // No name was given and 40 has no built-in name, so it answers an empty string; 41 is past the
    // end.
    EXPECT_STREQ(driver->getMaterialRendererName(40), "");
    EXPECT_EQ(driver->getMaterialRenderer(40), renderer.get());
    EXPECT_EQ(driver->getMaterialRenderer(41), nullptr);

    // Only types added at run time can be renamed.
    driver->setMaterialRendererName(5, "renamed");
    EXPECT_STREQ(driver->getMaterialRendererName(5), "lightmap_m4");
    driver->setMaterialRendererName(40, "renamed");
    EXPECT_STREQ(driver->getMaterialRendererName(40), "renamed");
    // 41 is outside the table, so the rename is ignored and no entry is created.
    driver->setMaterialRendererName(41, "renamed");
    EXPECT_EQ(driver->getMaterialRendererName(41), nullptr);

    // A name given overrides the built-in one; replacing an entry releases the old renderer.
    IMaterialRenderer* old = driver->getMaterialRenderer(3);
    old->grab();
    EXPECT_EQ(driver->addMaterialRenderer(3, renderer.get(), "mine"), 3);
    EXPECT_STREQ(driver->getMaterialRendererName(3), "mine");
    EXPECT_EQ(old->getReferenceCount(), 1);
    old->drop();
    // The test's reference plus those of entries 3 and 40.
    EXPECT_EQ(renderer->getReferenceCount(), 3);

    // addAndDrop takes over the caller's reference.
    auto* dropped = new IMaterialRenderer();
    dropped->grab();
    EXPECT_EQ(driver->addAndDropMaterialRenderer(41, dropped), 41);
    EXPECT_EQ(dropped->getReferenceCount(), 2);
    // A null renderer is refused here too.
    EXPECT_EQ(driver->addAndDropMaterialRenderer(42, nullptr), -1);

    // Clearing the table drops every entry's reference, each count falls back to the test's own,
    // and the last drop frees the renderer added with addAndDrop.
    driver->deleteMaterialRenderers();
    EXPECT_EQ(driver->getMaterialRendererCount(), 0u);
    EXPECT_EQ(renderer->getReferenceCount(), 1);
    EXPECT_EQ(dropped->getReferenceCount(), 1);
    dropped->drop();
}

// Lights are numbered from 0 in the order they are added; getDynamicLight answers null at or past
// the count, and deleteAllDynamicLights empties the list.
TEST(NullDriverTest, DynamicLightsAreIndexedAndBoundsChecked) {
    RefPtr<CNullDriver> driver = makeNullDriver();
    DynamicLight light;
    light.radius = 7.0f;
    EXPECT_EQ(driver->addDynamicLight(light), 0);
    light.radius = 9.0f;
    EXPECT_EQ(driver->addDynamicLight(light), 1);
    EXPECT_EQ(driver->getDynamicLightCount(), 2u);
    ASSERT_NE(driver->getDynamicLight(1), nullptr);
    EXPECT_EQ(driver->getDynamicLight(1)->radius, 9.0f);
    EXPECT_EQ(driver->getDynamicLight(2), nullptr);
    driver->deleteAllDynamicLights();
    EXPECT_EQ(driver->getDynamicLightCount(), 0u);
    EXPECT_EQ(driver->getDynamicLight(0), nullptr);
}

// OnResize moves the viewport to the new screen only when it equalled the old 1024 x 768 screen; a
// smaller viewport keeps its rectangle, and the screen size changes either way.
TEST(NullDriverTest, ResizeMovesOnlyAViewportThatCoveredTheScreen) {
    struct Case {
        const char* name;
        recti viewport;
        recti expected;
    };
    const Case cases[] = {
        {"whole screen", recti(0, 0, 1024, 768), recti(0, 0, 640, 480)},
        {"part of the screen", recti(10, 10, 500, 400), recti(10, 10, 500, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<CRecordingVideoDriver> driver =
            RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver());
        driver->setViewPort(c.viewport);
        driver->OnResize(dimension2du(640, 480));
        EXPECT_EQ(driver->getViewPort(), c.expected);
        EXPECT_EQ(driver->getScreenSize(), dimension2du(640, 480));
    }
}

// Each call returns a new collection with no owner, and a value set in one does not appear in the
// other.
TEST(NullDriverTest, PropertyCollectionsAreFreshAndOwnerless) {
    RefPtr<CNullDriver> driver = makeNullDriver();
    RefPtr<PropertyCollection> first =
        RefPtr<PropertyCollection>::adopt(driver->createPropertyCollection(nullptr));
    RefPtr<PropertyCollection> second =
        RefPtr<PropertyCollection>::adopt(driver->createPropertyCollection(nullptr));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    first->setInt("a", 1);
    EXPECT_EQ(second->getCount(), 0);
    EXPECT_EQ(first->getOwner(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Drawing paths of the base class, seen through the recording driver.

class NullDriverDrawingTest : public ::testing::Test {
protected:
    // Each test gets a new recording driver, so its records start empty.
    NullDriverDrawingTest()
        : m_driver(RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver())) {}

    // Zeroes the image's rows up to its pitch before adding it, so the texture's content is fixed;
    // the test's reference to the image is released on return.
    RefPtr<ITexture> makeTexture(PixelFormat format, int32_t width, int32_t height) {
        RefPtr<CImage> image = RefPtr<CImage>::adopt(new CImage(NameKey(), format, width, height));
        std::memset(image->m_data, 0, static_cast<size_t>(image->m_pitch) * image->m_height);
        return RefPtr<ITexture>::adopt(m_driver->addTexture(image.get()));
    }

    RefPtr<CRecordingVideoDriver> m_driver;
};

// The vertices are (100, 110), below the centre in y-down screen space, then (110, 100), (100, 90)
// and (90, 100); line k runs from vertex k + 1 back to vertex k for k below 3, and the last line
// closes from vertex 3 to vertex 0.
TEST_F(NullDriverDrawingTest, PolygonVerticesStartBelowTheCentreAndCloseTheLoop) {
    m_driver->draw2DPolygon(vector2d(100, 100), 10.0f, color(0xFF00FF00u), 4);
    const auto& lines = m_driver->getLines();
    ASSERT_EQ(lines.size(), 4u);
    const vector2d expected[4][2] = {{{110, 100}, {100, 110}},
                                     {{100, 90}, {110, 100}},
                                     {{90, 100}, {100, 90}},
                                     {{90, 100}, {100, 110}}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(lines[i].start.x, expected[i][0].x, 1e-4) << i;
        EXPECT_NEAR(lines[i].start.y, expected[i][0].y, 1e-4) << i;
        EXPECT_NEAR(lines[i].end.x, expected[i][1].x, 1e-4) << i;
        EXPECT_NEAR(lines[i].end.y, expected[i][1].y, 1e-4) << i;
        EXPECT_EQ(lines[i].lineColor, color(0xFF00FF00u));
    }
    m_driver->clearRecords();
    // A polygon of one vertex draws no line.
    m_driver->draw2DPolygon(vector2d(0, 0), 10.0f, color(0u), 1);
    EXPECT_TRUE(m_driver->getLines().empty());
}

// Widths are 5 and 7 with kerning 2 from x = 10: index 1 covers 10 to 17 and moves to 19, index 0
// covers 19 to 24 and moves to 26; -1, 2 and 1000 match no rectangle and are skipped without
// advancing, so the last index 1 lands at 26 to 33, keeping the clip, colour and alpha flag.
TEST_F(NullDriverDrawingTest, ImageBatchAdvancesByWidthPlusKerningAndSkipsUnknownIndices) {
    RefPtr<ITexture> texture = makeTexture(A8R8G8B8, 32, 32);
    array<recti> rects;
    rects.push_back(recti(0, 0, 5, 8));
    rects.push_back(recti(5, 0, 12, 8));
    array<int32_t> indices;
    for (int32_t index : {1, 0, -1, 2, 1000, 1})
        indices.push_back(index);
    const recti clip(0, 0, 50, 50);
    m_driver->draw2DImageBatch(texture.get(), vector2di(10, 20), rects, indices, 2, &clip,
                               color(0x80FFFFFFu), true);

    const auto& images = m_driver->getImages();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].destination, recti(10, 20, 17, 28));
    EXPECT_EQ(images[1].destination, recti(19, 20, 24, 28));
    EXPECT_EQ(images[2].destination, recti(26, 20, 33, 28));
    EXPECT_EQ(images[2].source, rects[1]);
    EXPECT_TRUE(images[2].hasClip);
    EXPECT_EQ(images[2].colors[0], color(0x80FFFFFFu));
    EXPECT_TRUE(images[2].useAlphaChannel);
}

// With power-of-two textures a 5 x 3 image gives an 8 x 4 texture, yet the draw covers only the 5
// x 3 image, from (1, 2) to (6, 5); a null texture draws nothing, and the defaults are no clip,
// white corners and no alpha channel.
TEST_F(NullDriverDrawingTest, ImageAtAPositionCoversTheImageNotThePaddedTexture) {
    m_driver->setPowerOfTwoTextures(true);
    RefPtr<ITexture> texture = makeTexture(A8R8G8B8, 5, 3);
    ASSERT_EQ(texture->getSize(), dimension2du(8, 4));
    m_driver->draw2DImage(texture.get(), vector2di(1, 2));
    m_driver->draw2DImage(nullptr, vector2di(1, 2));
    ASSERT_EQ(m_driver->getImages().size(), 1u);
    const auto& image = m_driver->getImages()[0];
    EXPECT_EQ(image.source, recti(0, 0, 5, 3));
    EXPECT_EQ(image.destination, recti(1, 2, 6, 5));
    EXPECT_FALSE(image.hasClip);
    EXPECT_EQ(image.colors[3], color(0xFFFFFFFFu));
    EXPECT_FALSE(image.useAlphaChannel);
}

// Each convenience overload takes its vertex type from its argument type and uses 16-bit indices;
// list overloads draw triangles and fan overloads triangle fans.
TEST_F(NullDriverDrawingTest, ConvenienceDrawsForwardWithTheirFixedArguments) {
    const Vertex3D vertices3d[3] = {};
    const Vertex3DTwoCoords verticesTwo[3] = {};
    const Vertex3DTangents verticesTangents[3] = {};
    const uint16_t indices[3] = {0, 1, 2};
    m_driver->drawIndexedTriangleList(verticesTangents, 3, indices, 1);
    m_driver->drawIndexedTriangleList(verticesTwo, 3, indices, 1);
    m_driver->drawIndexedTriangleList(vertices3d, 3, indices, 1);
    m_driver->drawIndexedTriangleFan(verticesTwo, 3, indices, 1);
    m_driver->drawIndexedTriangleFan(vertices3d, 3, indices, 1);
    const std::pair<VertexType, PrimitiveType> expected[] = {
        {kVertexType3DTangents, kPrimitiveTriangles},
        {kVertexType3DTwoCoords, kPrimitiveTriangles},
        {kVertexType3D, kPrimitiveTriangles},
        {kVertexType3DTwoCoords, kPrimitiveTriangleFan},
        {kVertexType3D, kPrimitiveTriangleFan}};
    const auto& draws = m_driver->getDraws();
    ASSERT_EQ(draws.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(draws[i].vertexType, expected[i].first) << i;
        EXPECT_EQ(draws[i].primitiveType, expected[i].second) << i;
        EXPECT_EQ(draws[i].indexType, kIndex16Bit) << i;
        EXPECT_EQ(draws[i].primitiveCount, 1u) << i;
    }

    m_driver->clearRecords();
    // A one-colour rectangle records that colour at all four corners.
    m_driver->draw2DRectangle(color(0xFF102030u), recti(1, 2, 3, 4));
    ASSERT_EQ(m_driver->getRectangles().size(), 1u);
    for (const color& corner : m_driver->getRectangles()[0].colors)
        EXPECT_EQ(corner, color(0xFF102030u));
}

// With a limit of 100 a draw of 101 is refused and logged with its count and the limit, while
// exactly 100 goes through, so the limit is inclusive.
TEST_F(NullDriverDrawingTest, DrawsBeyondThePrimitiveLimitAreRefusedWithALogLine) {
    m_driver->setMaximalPrimitiveCount(100);
    StdoutCapture log;
    m_driver->drawVertexPrimitiveList(nullptr, 0, nullptr, 101, kVertexType2D, kIndex16Bit,
                                      kPrimitivePoints);
    m_driver->drawVertexPrimitiveList(nullptr, 0, nullptr, 100, kVertexType2D, kIndex16Bit,
                                      kPrimitivePoints);
    EXPECT_NE(log.take().find("Could not draw triangles, too many primitives(101), maxium is 100."),
              std::string::npos);
    EXPECT_EQ(m_driver->getRefusedDrawCount(), 1u);
    EXPECT_EQ(m_driver->getDraws().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Colour keys

// A texture of the given pixels (row by row) in A8R8G8B8 or A1R5G5B5.
template <class Pixel>
RefPtr<CSoftwareTexture> makeKeyTexture(CRecordingVideoDriver& driver, PixelFormat format,
                                        int32_t width, const std::vector<Pixel>& pixels) {
    // The height is the pixel count divided by the width, so the pixels must fill whole rows; the
    // cast needs the recording driver's addTexture to return a CSoftwareTexture.
    const auto height = static_cast<int32_t>(pixels.size()) / width;
    RefPtr<CImage> image = RefPtr<CImage>::adopt(new CImage(NameKey(), format, width, height));
    std::memcpy(image->m_data, pixels.data(), pixels.size() * sizeof(Pixel));
    return RefPtr<CSoftwareTexture>::adopt(
        static_cast<CSoftwareTexture*>(driver.addTexture(image.get())));
}

template <class Pixel>
std::vector<Pixel> texturePixels(const CSoftwareTexture& texture) {
    // Copies width x height pixels of the texture's own storage, which includes the padding of a
    // power-of-two texture.
    const CImage* pixels = texture.getPixels();
    std::vector<Pixel> result(static_cast<size_t>(pixels->m_width) * pixels->m_height);
    std::memcpy(result.data(), pixels->m_data, result.size() * sizeof(Pixel));
    return result;
}

// Matching compares colour only: 0x00FF00FF and 0x80FF00FF share the key's colour and become 0,
// whatever their alpha and the key's alpha of 0x40; the other pixels keep their colour and gain
// full alpha, even one differing only in the lowest blue bit, and the texture ends unlocked.
TEST_F(NullDriverDrawingTest, ColourKeyClearsMatchingPixelsWhateverTheirAlphaAndOpaquesTheRest) {
    RefPtr<CSoftwareTexture> texture = makeKeyTexture<uint32_t>(
        *m_driver, A8R8G8B8, 2, {0x00FF00FFu, 0x80FF00FFu, 0x00123456u, 0xFFFF00FEu});
    m_driver->makeColorKeyTexture(texture.get(), color(0x40FF00FFu));
    EXPECT_EQ(texturePixels<uint32_t>(*texture),
              (std::vector<uint32_t>{0u, 0u, 0xFF123456u, 0xFFFF00FEu}));
    EXPECT_FALSE(texture->isLocked());

    // 16 bits: the key is the colour's top five bits per channel.
    RefPtr<CSoftwareTexture> texture16 =
        makeKeyTexture<uint16_t>(*m_driver, A1R5G5B5, 2, {0x7C1Fu, 0xFC1Fu, 0x7C1Eu, 0x0000u});
    // Keeping five bits of 0x00FF07FF gives red and blue 31 and green 0, that is 0x7C1F; it and
    // its alpha-set form 0xFC1F clear to 0, 0x7C1E gains the alpha bit, and black 0x0000 becomes
    // 0x8000.
    m_driver->makeColorKeyTexture(texture16.get(), color(0x00FF07FFu));
    EXPECT_EQ(texturePixels<uint16_t>(*texture16),
              (std::vector<uint16_t>{0u, 0u, 0xFC1Eu, 0x8000u}));
}

TEST_F(NullDriverDrawingTest, ColourKeyFromAPixelTakesThatPixelsColour) {
    // Pixel (1, 2) of a 3 x 3 image is the key.
    RefPtr<CSoftwareTexture> texture = makeKeyTexture<uint32_t>(
        *m_driver, A8R8G8B8, 3, {1u, 2u, 3u, 4u, 0x00ABCDEFu, 6u, 7u, 0x7FABCDEFu, 9u});
    // Pixel (1, 2) is index 2 x 3 + 1 = 7, colour ABCDEF with alpha 0x7F; index 4 has that colour
    // with alpha 0 and is cleared too, while the others become opaque.
    m_driver->makeColorKeyTexture(texture.get(), vector2di(1, 2));
    const std::vector<uint32_t> pixels = texturePixels<uint32_t>(*texture);
    EXPECT_EQ(pixels[4], 0u);
    EXPECT_EQ(pixels[7], 0u);
    EXPECT_EQ(pixels[0], 0xFF000001u);
    EXPECT_EQ(pixels[8], 0xFF000009u);
}

// The key pixel must lie inside the image: a position outside it would read padding or memory
// beyond the locked rows. Such a position is refused with a log line and the texture is left
// alone, never locked.
TEST_F(NullDriverDrawingTest, ColourKeyPositionOutsideTheImageIsRefused) {
    // Power-of-two storage makes the 3 x 3 image a 4 x 4 texture, so positions such as (3, 0) lie
    // inside the texture yet outside the image and must still be refused.
    m_driver->setPowerOfTwoTextures(true);
    const vector2di outside[] = {{-1, 0},      {0, -1},      {3, 0},
                                 {0, 3},       {3, 3},       {4, 0},
                                 {1000000, 0}, {0, 1000000}, {-2147483647 - 1, 0}};
    for (const vector2di& position : outside) {
        SCOPED_TRACE(testing::Message() << position.x << ", " << position.y);
        RefPtr<CSoftwareTexture> texture =
            makeKeyTexture<uint32_t>(*m_driver, A8R8G8B8, 3, std::vector<uint32_t>(9, 0x11u));
        ASSERT_EQ(texture->getSize(), dimension2du(4, 4));
        const std::vector<uint32_t> before = texturePixels<uint32_t>(*texture);
        StdoutCapture log;
        m_driver->makeColorKeyTexture(texture.get(), position);
        EXPECT_NE(log.take().find("Color key pixel position lies outside the texture image"),
                  std::string::npos);
        EXPECT_EQ(texturePixels<uint32_t>(*texture), before);
        // A lock count of 0 shows that the refusal comes before any lock.
        EXPECT_EQ(texture->getLockCount(), 0u);
    }
    // The last pixel of the image is fine.
    RefPtr<CSoftwareTexture> texture =
        makeKeyTexture<uint32_t>(*m_driver, A8R8G8B8, 3, std::vector<uint32_t>(9, 0x11u));
    // The key from (2, 2) is 0x11, the value of every image pixel, so pixel 0 clears.
    m_driver->makeColorKeyTexture(texture.get(), vector2di(2, 2));
    EXPECT_EQ(texturePixels<uint32_t>(*texture)[0], 0u);
    // Padding outside the image was zero, not the key: it becomes opaque black.
    EXPECT_EQ(texturePixels<uint32_t>(*texture)[3], 0xFF000000u);
}

// An R5G6B5 texture is refused by both overloads with the same log line, a texture whose lock
// fails logs and keeps its pixels, and for null textures the test only requires both overloads to
// return.
TEST_F(NullDriverDrawingTest, ColourKeyFailuresLogAndLeaveTheTextureAlone) {
    RefPtr<ITexture> wrongFormat = makeTexture(R5G6B5, 2, 2);
    RefPtr<CSoftwareTexture> unlockable =
        makeKeyTexture<uint32_t>(*m_driver, A8R8G8B8, 2, std::vector<uint32_t>(4, 0x22u));
    unlockable->setLockFails(true);
    {
        StdoutCapture log;
        m_driver->makeColorKeyTexture(wrongFormat.get(), color(0u));
        m_driver->makeColorKeyTexture(wrongFormat.get(), vector2di(0, 0));
        const std::string text = log.take();
        const std::string line =
            "Error: Unsupported texture color format for making color key channel.";
        const size_t first = text.find(line);
        ASSERT_NE(first, std::string::npos);
        // Searching again from just past the first match shows the line was logged once for each
        // overload.
        EXPECT_NE(text.find(line, first + 1), std::string::npos);
    }
    {
        StdoutCapture log;
        m_driver->makeColorKeyTexture(unlockable.get(), color(0x22u));
        EXPECT_NE(log.take().find("Could not lock texture for making color key channel."),
                  std::string::npos);
        EXPECT_EQ(texturePixels<uint32_t>(*unlockable), std::vector<uint32_t>(4, 0x22u));
    }
    m_driver->makeColorKeyTexture(nullptr, color(0u));
    m_driver->makeColorKeyTexture(nullptr, vector2di(0, 0));
}

// ---------------------------------------------------------------------------------------------
// Frame counter

TEST(FPSCounterTest, MeasuresWindowsOfAtLeastOneAndAHalfSecondsRoundingUp) {
    // A window closes at the first frame at least 1500 ms after it started; fps is the frames
    // counted divided by the elapsed seconds, rounded up, and the primitive average is the
    // primitive sum divided the same way. Until a window closes, fps stays 60 and the average 0.
    struct Frame {
        uint32_t now;
        uint32_t primitives;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        int32_t fps;
        uint32_t perSecond;
    };
    // Four frames in 1.5 s give 2.67, reported as 3; two frames with 300 primitives give 1.33 and
    // 200. A new window starts at the closing frame and counts the frames after it: 3 frames with
    // 90 primitives in 1.5 s give 2 and 60. Elapsed time is an unsigned difference, so 1600 ms
    // across the wrap gives 3 / 1.6, rounded up to 2.
    const Case cases[] = {
        {"window still open at 1499 ms", {{0, 1}, {500, 1}, {1000, 1}, {1499, 1}}, 60, 0},
        {"4 frames in 1500 ms", {{0, 1}, {500, 1}, {1000, 1}, {1500, 1}}, 3, 3},
        {"exact rate", {{0, 100}, {1500, 200}}, 2, 200},
        // 1000 x 1000 x (1 / 2000 in single precision) lies just above 500.
        {"single-precision product", {{0, 0}, {2000, 1000}}, 1, 501},
        {"second window starts at the close",
         {{0, 0}, {1500, 0}, {2000, 30}, {2500, 30}, {3000, 30}},
         2,
         60},
        {"window across the clock's wrap",
         {{0xFFFFFF00u, 0}, {0xFFFFFF00u + 1000u, 0}, {0xFFFFFF00u + 1600u, 0}},
         2,
         0},
    };
    // Each case uses a new counter; the running total and the last frame's primitives are checked
    // against what was registered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFPSCounter counter;
        uint32_t total = 0;
        for (const Frame& frame : c.frames) {
            counter.registerFrame(frame.now, frame.primitives);
            total += frame.primitives;
        }
        EXPECT_EQ(counter.getFPS(), c.fps);
        EXPECT_EQ(counter.getPrimitiveAverage(), c.perSecond);
        EXPECT_EQ(counter.getPrimitiveTotal(), total);
        EXPECT_EQ(counter.getPrimitive(), c.frames.back().primitives);
    }
}

// The timer's callback reads now, and the test refreshes the timer after each change so that
// endScene registers the frame at that time.
TEST(NullDriverTest, EndSceneRegistersFramesAtTheDeviceClock) {
    uint32_t now = 0;
    RefPtr<CTimer> clock = RefPtr<CTimer>::adopt(new CTimer([&now] { return now; }));
    RefPtr<CNullDriver> driver = makeNullDriver();
    driver->setTimer(clock.get());

    const std::pair<uint32_t, uint32_t> frames[] = {{0, 10}, {750, 20}, {1500, 30}, {1600, 5}};
    for (const auto& [time, primitives] : frames) {
        now = time;
        clock->refresh();
        driver->beginScene(true, true, color(0u));
        // Half the frame's primitives, twice: beginScene resets the frame's count.
        driver->drawVertexPrimitiveList(nullptr, 0, nullptr, primitives / 2, kVertexType2D,
                                        kIndex16Bit, kPrimitivePoints);
        driver->drawVertexPrimitiveList(nullptr, 0, nullptr, primitives - primitives / 2,
                                        kVertexType2D, kIndex16Bit, kPrimitivePoints);
        EXPECT_TRUE(driver->endScene());
    }
    EXPECT_EQ(driver->getFPS(), 2);                // 3 frames in 1500 ms
    EXPECT_EQ(driver->getPrimitiveCount(0), 5u);   // the last frame
    EXPECT_EQ(driver->getPrimitiveCount(1), 40u);  // 60 in 1.5 s
    EXPECT_EQ(driver->getPrimitiveCount(7), 65u);  // everything
}

// ---------------------------------------------------------------------------------------------
// Shader materials

// Sees the program texts the stream and file variants pass on.
class ShaderWatchingDriver : public CNullDriver {
public:
    explicit ShaderWatchingDriver(IFileSystem* fileSystem)
        : CNullDriver(fileSystem, dimension2du(64, 64), 32) {}
    // Records the program texts and returns the user data, so a result equal to the userData
    // passed shows the call reached this override.
    int32_t addHighLevelShaderMaterial(const char* vertexProgram, const char*, VertexShaderTarget,
                                       const char* pixelProgram, const char*, PixelShaderTarget,
                                       IShaderCallback*, int32_t, int32_t userData) override {
        record(vertexProgram, pixelProgram);
        return userData;
    }
    int32_t addShaderMaterial(const char* vertexProgram, const char* pixelProgram, IShaderCallback*,
                              int32_t, int32_t userData) override {
        record(vertexProgram, pixelProgram);
        return userData;
    }
    // A null program is stored as <null> so that it can be told apart from an empty text.
    void record(const char* vertexProgram, const char* pixelProgram) {
        m_vertex = vertexProgram != nullptr ? vertexProgram : "<null>";
        m_pixel = pixelProgram != nullptr ? pixelProgram : "<null>";
    }
    std::string m_vertex;
    std::string m_pixel;
};

// Both base shader entry points answer -1, and each writes its own log line.
TEST(NullDriverTest, ShaderMaterialsAreUnavailableInTheNullDriver) {
    RefPtr<CNullDriver> driver = makeNullDriver();
    StdoutCapture log;
    EXPECT_EQ(driver->addShaderMaterial("v", "p", nullptr, 0, 0), -1);
    EXPECT_EQ(driver->addHighLevelShaderMaterial("v", "main", kVertexShader1_1, "p", "main",
                                                 kPixelShader1_1, nullptr, 0, 0),
              -1);
    const std::string text = log.take();
    EXPECT_NE(text.find("Shader materials not implemented yet in this driver, sorry."),
              std::string::npos);
    EXPECT_NE(text.find("High level shader materials not available (yet) in this driver, sorry"),
              std::string::npos);
}

// One memory stream serves both the vertex and the pixel stage, and each receives the whole text.
TEST(NullDriverTest, ShaderStreamsAreReadWholeAndOneStreamMayServeBothStages) {
    RefPtr<ShaderWatchingDriver> driver =
        RefPtr<ShaderWatchingDriver>::adopt(new ShaderWatchingDriver(nullptr));
    char text[] = "program text";
    RefPtr<CMemoryFile> stream = RefPtr<CMemoryFile>::adopt(
        new CMemoryFile(text, static_cast<int32_t>(std::strlen(text)), stringw("mem"), false));

    EXPECT_EQ(driver->addHighLevelShaderMaterialFromStreams(stream.get(), "main", kVertexShader2_0,
                                                            stream.get(), "main", kPixelShader2_0,
                                                            nullptr, 0, 7),
              7);
    EXPECT_EQ(driver->m_vertex, "program text");
    EXPECT_EQ(driver->m_pixel, "program text");

    // Rewound so this call reads the text from its start, wherever the earlier call left the
    // stream.
    stream->seek(0);
    // A null pixel stream passes a null pixel program on.
    EXPECT_EQ(driver->addShaderMaterialFromStreams(stream.get(), nullptr, nullptr, 0, 8), 8);
    EXPECT_EQ(driver->m_vertex, "program text");
    EXPECT_EQ(driver->m_pixel, "<null>");
}

// The vertex file is read through the file system and its text passed on; a null pixel path passes
// a null pixel program.
TEST(NullDriverTest, ShaderFilesAreOpenedThroughTheFileSystem) {
    test::TempDir dir;
    const std::string vertexPath = (dir / "shader.vert").string();
    std::ofstream(vertexPath) << "vertex program";
    const std::string missingPath = (dir / "missing.frag").string();

    RefPtr<CFileSystem> fileSystem = RefPtr<CFileSystem>::adopt(new CFileSystem());
    RefPtr<ShaderWatchingDriver> driver =
        RefPtr<ShaderWatchingDriver>::adopt(new ShaderWatchingDriver(fileSystem.get()));

    EXPECT_EQ(driver->addHighLevelShaderMaterialFromFiles(vertexPath.c_str(), "main",
                                                          kVertexShader1_1, nullptr, "main",
                                                          kPixelShader1_1, nullptr, 0, 5),
              5);
    EXPECT_EQ(driver->m_vertex, "vertex program");
    EXPECT_EQ(driver->m_pixel, "<null>");

    // A missing pixel file fails the call with -1 and a log line even though the vertex file
    // exists, and a missing vertex file fails the same way; m_vertex is cleared first and stays
    // empty, showing neither failing call reached the override.
    StdoutCapture log;
    driver->m_vertex.clear();
    EXPECT_EQ(
        driver->addShaderMaterialFromFiles(vertexPath.c_str(), missingPath.c_str(), nullptr, 0, 5),
        -1);
    EXPECT_EQ(driver->addShaderMaterialFromFiles(missingPath.c_str(), nullptr, nullptr, 0, 5), -1);
    const std::string text = log.take();
    EXPECT_NE(text.find("Could not open pixel shader program file: " + missingPath),
              std::string::npos);
    EXPECT_NE(text.find("Could not open vertex shader program file: " + missingPath),
              std::string::npos);
    EXPECT_TRUE(driver->m_vertex.empty());
}

}  // namespace
}  // namespace vyk
