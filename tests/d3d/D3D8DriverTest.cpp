// The Direct3D 8 driver on Wine's Direct3D 8: the differences from the Direct3D 9 driver and the
// faults mended in it, with pixels read back.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/video/ImageTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/d3d8/D3D8Driver.h"
#include "engine/video/d3d8/D3D8Texture.h"
#include "tests/d3d/ReferenceScene.h"
#include "tests/d3d/WineTestSupport.h"

using namespace vyk;
using namespace vyk::test;

namespace {

// Size of the shared window and of the back buffer; every pixel position read below lies inside
// it.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// Shares one window and one driver across all tests; if either could not be made, SetUp fails each
// test instead of letting it run on a null driver.
class D3D8DriverTest : public ::testing::Test {
protected:
    // One driver for the suite: making a device under Wine takes about two seconds.
    static void SetUpTestSuite() {
        s_window = sharedWindow(kWidth, kHeight);
        if (!s_window) return;
        IVideoDriver* driver = createDirect3D8Driver(
            windowParameters(s_window->getWindow(), kWidth, kHeight, kDriverDirect3D8), nullptr);
        // adopt takes over the reference the factory returned; the cast is needed because the
        // factory hands back the interface type.
        s_driver = RefPtr<CD3D8Driver>::adopt(static_cast<CD3D8Driver*>(driver));
    }
    static void TearDownTestSuite() {
        // Releases the driver before the window it was created on.
        s_driver.release();
        s_window.release();
    }
    void SetUp() override { ASSERT_TRUE(s_driver) << "Direct3D 8 could not be created"; }

    CD3D8Driver* driver() { return s_driver.get(); }

    RefPtr<CImage> shot() { return RefPtr<CImage>::adopt(driver()->createScreenShot()); }

    // Takes a full screenshot for every pixel read, and returns 0 when none could be taken.
    uint32_t pixelAt(int32_t x, int32_t y) {
        RefPtr<CImage> image = shot();
        return image ? image->getPixel(x, y).getArgb() : 0;
    }

    // Draws one textured quad through the 2D batch, with texture coordinates spanning the whole
    // texture and, by default, covering the whole target.
    void drawQuad(const Material& material, color vertexColor, int32_t x1 = 0, int32_t y1 = 0,
                  int32_t x2 = kWidth, int32_t y2 = kHeight) {
        CQuadBatch2D* batch = driver()->getQuadBatch2D();
        batch->begin();
        batch->addQuad(&material, vector2d(x1, y1), vector2d(x2, y1), vector2d(x2, y2),
                       vector2d(x1, y2), vector2d(0, 0), vector2d(1, 0), vector2d(1, 1),
                       vector2d(0, 1), 0.0f, vertexColor);
        batch->end();
    }

    static RefPtr<CWin32PlatformBackend> s_window;
    static RefPtr<CD3D8Driver> s_driver;
};

RefPtr<CWin32PlatformBackend> D3D8DriverTest::s_window;
RefPtr<CD3D8Driver> D3D8DriverTest::s_driver;

// Named constants need HLSL, which this driver reports as unsupported, so setting one fails with a
// log line and a high-level material is refused with -1.
TEST_F(D3D8DriverTest, IdentifiesItselfAndRefusesNamedConstants) {
    EXPECT_EQ(driver()->getDriverType(), kDriverDirect3D8);
    EXPECT_EQ(std::u16string(driver()->getName()), u"Direct3D 8.1");
    EXPECT_TRUE(driver()->queryFeature(kFeatureRenderToTarget));
    EXPECT_FALSE(driver()->queryFeature(kFeatureHlsl));
    LogCapture log;
    const float value[4] = {};
    EXPECT_FALSE(driver()->setPixelShaderConstant("tint", value, 4));
    EXPECT_TRUE(log.contains("Cannot set constant, no HLSL supported in D3D8")) << log.text();
    EXPECT_EQ(driver()->addHighLevelShaderMaterial(nullptr, nullptr, kVertexShader1_1,
                                                   "float4 main() : COLOR { return 1; }", "main",
                                                   kPixelShader2_0, nullptr, 0, 0),
              -1);
}

TEST_F(D3D8DriverTest, BlendsAndReadsBack) {
    auto image = makeImage(4, 4, [](int32_t, int32_t) { return 0x80C08040u; });
    auto tex = RefPtr<ITexture>::adopt(driver()->createDeviceTexture(image.get()));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->getDriverType(), kDriverDirect3D8);
    auto imageTexture =
        RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(), tex.get()));
    struct Case {
        uint32_t type;
        bool additive;
        uint32_t expected;
    };
    // Worked expectations for the texel 0x80C08040 over the grey 0x404040 clear: solid shows the
    // texel colour; alpha blending gives half of 0xC0 plus half of 0x40 = 0x80, then 0x60 and
    // 0x40; additive adds half the texel to the background, 0x40 + 0x60 = 0xA0, then 0x80 and
    // 0x60.
    const Case cases[] = {{kMaterialSolid, false, 0xC08040},
                          {kMaterialTransparentAlphaChannel, false, 0x806040},
                          {kMaterialSpriteColorModulate, true, 0xA08060}};
    for (const Case& c : cases) {
        Material material = plainMaterial(c.type);
        material.m_additiveBlending = c.additive;
        material.setTexture(0, imageTexture.get());
        ASSERT_TRUE(driver()->beginScene(true, true, color(0xFF404040u)));
        drawQuad(material, color(0xFFFFFFFFu));
        EXPECT_TRUE(colorNear(pixelAt(kWidth / 2, kHeight / 2), c.expected)) << c.type;
        // The alpha read back must stay 0xFF even where a translucent quad was blended over it.
        EXPECT_EQ(pixelAt(0, 0) >> 24, 0xFFu);
        driver()->endScene();
    }
}

// A one-byte alpha picture becomes a white A8R8G8B8 texture here and draws as its white twin:
// the same pixels, tinted by the vertex colour and blended by its alpha.
TEST_F(D3D8DriverTest, AlphaOnlyPicturesAreWhiteArgbTextures) {
    auto alphaImage = RefPtr<CImage>::adopt(new CImage(NameKey(), A8, 4, 4));
    // One byte per pixel, so 16 bytes fill the 4 by 4 picture with alpha 0x80.
    std::memset(alphaImage->m_data, 0x80, 16);
    auto twinImage = makeImage(4, 4, [](int32_t, int32_t) { return 0x80FFFFFFu; });
    uint32_t drawn[2] = {};
    CImage* images[2] = {alphaImage.get(), twinImage.get()};
    for (int i = 0; i < 2; ++i) {
        auto tex = RefPtr<ITexture>::adopt(driver()->createDeviceTexture(images[i]));
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->getColorFormat(), A8R8G8B8);
        const auto* pixels = static_cast<const uint8_t*>(tex->lock(true));
        ASSERT_NE(pixels, nullptr);
        uint32_t value = 0;
        // Reads the pixel at column 2 of row 1: one pitch down, then 4 bytes per A8R8G8B8 pixel.
        std::memcpy(&value, pixels + tex->getPitch() + 2 * 4, 4);
        EXPECT_EQ(value, 0x80FFFFFFu);
        tex->unlock();
        auto imageTexture =
            RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(), tex.get()));
        Material material = plainMaterial(kMaterialTransparentAlphaChannel);
        material.setTexture(0, imageTexture.get());
        ASSERT_TRUE(driver()->beginScene(true, true, color(0xFF404040u)));
        // The vertex colour 0xC08040 tints white texels to itself, and alpha 0x80 over the
        // 0x404040 clear gives 0x806040, as in the blend test above.
        drawQuad(material, color(0xFFC08040u));
        drawn[i] = pixelAt(kWidth / 2, kHeight / 2);
        driver()->endScene();
    }
    EXPECT_TRUE(colorNear(drawn[1], 0x806040u)) << std::hex << drawn[1];
    // Exact equality: the alpha-only texture must draw exactly like its white twin.
    EXPECT_EQ(drawn[0], drawn[1]);
}

// The stretched image used to build normalised positions but draw them in the pixel mode, so
// it landed in the top-left pixel.
TEST_F(D3D8DriverTest, StretchedImageLandsWhereAsked) {
    auto image = makeImage(4, 4, [](int32_t, int32_t) { return 0xFF00FF00u; });
    auto tex = RefPtr<ITexture>::adopt(driver()->createDeviceTexture(image.get()));
    ASSERT_TRUE(driver()->beginScene(true, true, color(0xFF000000u)));
    driver()->setMaterial(plainMaterial());
    // Stretches the whole 4 by 4 source over the 40-pixel square from (40,40) to (80,80); the
    // checks then read its centre and points to its left and right.
    driver()->draw2DImage(tex.get(), recti(40, 40, 80, 80), recti(0, 0, 4, 4));
    EXPECT_TRUE(colorNear(pixelAt(60, 60), 0x00FF00));
    EXPECT_TRUE(colorNear(pixelAt(20, 20), 0x000000));
    EXPECT_TRUE(colorNear(pixelAt(100, 60), 0x000000));
    // The pixel mode after it has its own projection again.
    driver()->draw2DRectangle(color(0xFFFF0000u), recti(100, 10, 120, 30));
    EXPECT_TRUE(colorNear(pixelAt(110, 20), 0xFF0000));
    driver()->endScene();
}

TEST_F(D3D8DriverTest, ScissorIsMadeOfClipPlanes) {
    ASSERT_TRUE(driver()->beginScene(true, true, color(0xFF000000u)));
    driver()->setMaterial(plainMaterial());
    // The scissor spans x 20 to 60 and y 30 to 70; the four black checks below sit just outside
    // each of its sides.
    driver()->setScissorRect(recti(20, 30, 60, 70));
    driver()->enableScissor(true);
    driver()->draw2DRectangle(color(0xFF0000FFu), recti(0, 0, kWidth, kHeight));
    driver()->enableScissor(false);
    EXPECT_TRUE(colorNear(pixelAt(40, 50), 0x0000FF));
    EXPECT_TRUE(colorNear(pixelAt(10, 50), 0x000000));
    EXPECT_TRUE(colorNear(pixelAt(40, 20), 0x000000));
    EXPECT_TRUE(colorNear(pixelAt(70, 50), 0x000000));
    EXPECT_TRUE(colorNear(pixelAt(40, 80), 0x000000));
    // Off again: the whole target.
    driver()->draw2DRectangle(color(0xFF00FF00u), recti(0, 0, kWidth, kHeight));
    EXPECT_TRUE(colorNear(pixelAt(10, 50), 0x00FF00));
    driver()->endScene();
}

// A reset used to leave render targets and the saved back buffer alive, so it failed and every
// later frame was skipped.
TEST_F(D3D8DriverTest, RenderTargetSurvivesAReset) {
    auto target = RefPtr<ITexture>::adopt(driver()->addRenderTargetTexture({32, 32}, R5G6B5));
    ASSERT_TRUE(target);
    // Always the back buffer's format.
    EXPECT_EQ(target->getColorFormat(), A8R8G8B8);
    ASSERT_TRUE(driver()->beginScene(true, true, color(0xFF000000u)));
    // Makes the target current with red as the clear colour, so it holds content when the reset
    // comes.
    ASSERT_TRUE(driver()->setRenderTarget(target.get(), true, true, color(0xFFFF0000u)));
    EXPECT_EQ(driver()->getCurrentRenderTargetSize(), dimension2du(32, 32));
    driver()->endScene();

    LogCapture log;
    // The resize resets the device, which must succeed and leave the target with a device texture,
    // as the next checks confirm.
    driver()->OnResize(dimension2du(kWidth, kHeight));
    EXPECT_FALSE(log.contains("Resetting failed")) << log.text();
    EXPECT_FALSE(driver()->isDeviceLost());
    EXPECT_NE(static_cast<CD3D8Texture*>(target.get())->getD3DTexture(), nullptr);

    ASSERT_TRUE(driver()->beginScene(true, true, color(0xFF000000u)));
    driver()->setMaterial(plainMaterial());
    // Green this time, so any pixel the blue rectangle misses shows green.
    ASSERT_TRUE(driver()->setRenderTarget(target.get(), true, false, color(0xFF00FF00u)));
    driver()->draw2DRectangle(color(0xFF0000FFu), recti(0, 0, 8, 8));
    // A null target switches drawing back to the back buffer before the target is locked.
    ASSERT_TRUE(driver()->setRenderTarget(nullptr, false, false, color(0)));
    const auto* pixels = static_cast<const uint8_t*>(target->lock(true));
    ASSERT_NE(pixels, nullptr);
    uint32_t inside, outside;
    // Pixel (2,2) lies inside the 8 by 8 blue rectangle and pixel (20,20) outside it; each pixel
    // is 4 bytes.
    std::memcpy(&inside, pixels + 2 * target->getPitch() + 2 * 4, 4);
    std::memcpy(&outside, pixels + 20 * target->getPitch() + 20 * 4, 4);
    target->unlock();
    EXPECT_TRUE(colorNear(inside, 0x0000FF));
    EXPECT_TRUE(colorNear(outside, 0x00FF00));
    // Drawn at (50,50), the target's pixel (20,20) appears at screen position (70,70), which must
    // be green.
    driver()->draw2DImage(target.get(), vector2di(50, 50), recti(0, 0, 32, 32));
    EXPECT_TRUE(colorNear(pixelAt(70, 70), 0x00FF00));
    EXPECT_TRUE(driver()->endScene());
}

// Writes green into pixel shader constant register 0 whenever the material's constants are set.
class GreenConstant : public IShaderCallback {
public:
    void OnSetConstants(IRendererServices* services, int32_t) override {
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        services->setPixelShaderConstant(green, 0, 1);
    }
};

TEST_F(D3D8DriverTest, AssemblyShaderMaterialIsDrawn) {
    auto callback = RefPtr<GreenConstant>::adopt(new GreenConstant());
    // A pixel shader alone that outputs constant c0, so the callback's green is what reaches the
    // screen.
    const int32_t pixelOnly = driver()->addShaderMaterial(nullptr, "ps.1.1\nmov r0, c0\n",
                                                          callback.get(), kMaterialSolid, 0);
    // New materials are numbered after the built-in types, and a second one takes the next number.
    ASSERT_GE(pixelOnly, static_cast<int32_t>(kBuiltInMaterialTypeCount));
    // Transforms positions by the matrix in c0 to c3 and passes the vertex colour to a pixel
    // shader that outputs it.
    const int32_t both =
        driver()->addShaderMaterial("vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v2\n",
                                    "ps.1.1\nmov r0, v0\n", nullptr, kMaterialSolid, 0);
    EXPECT_EQ(both, pixelOnly + 1);
    ASSERT_TRUE(driver()->beginScene(true, true, color(0xFF000000u)));
    drawQuad(plainMaterial(static_cast<uint32_t>(pixelOnly)), color(0xFFFFFFFFu));
    EXPECT_TRUE(colorNear(pixelAt(kWidth / 2, kHeight / 2), 0x00FF00));
    // Back to a fixed-function material: the pixel shader is switched off again.
    drawQuad(plainMaterial(), color(0xFFFF0000u));
    EXPECT_TRUE(colorNear(pixelAt(kWidth / 2, kHeight / 2), 0xFF0000));
    driver()->endScene();
}

TEST_F(D3D8DriverTest, ReferenceSceneMatchesTheOpenGLDriver) {
    expectReferenceSceneMatches(&createDirect3D8Driver, kDriverDirect3D8, "d3d8");
}

}  // namespace
