// The Direct3D 9 driver on Wine's Direct3D (OpenGL on Mesa under Xvfb): pixels are drawn and
// read back from the driver's render target.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/core/Matrix4.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/d3d9/D3D9Driver.h"
#include "engine/video/d3d9/D3D9ShaderRenderer.h"
#include "engine/video/d3d9/D3D9Texture.h"
#include "engine/video/d3d9/Direct3DRules.h"
#include "tests/d3d/ReferenceScene.h"
#include "tests/d3d/WineTestSupport.h"

using namespace vyk;
using namespace vyk::test;

namespace {

// Windows keeps captioned windows above a minimum width, and a windowed back buffer takes the
// client size: stay above it.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// A window and a Direct3D 9 driver on it, with the read-back and drawing helpers of the tests.
class D3D9Context {
public:
    // The driver is dropped before the window is fetched and the new device is made, so calling
    // make() a second time does not keep the old device alive beside the new one. An ASSERT
    // failure here returns from make() only, which leaves m_driver empty for the caller to check.
    void make(int32_t width, int32_t height) {
        m_driver.release();
        m_window = sharedWindow(width, height);
        ASSERT_TRUE(m_window) << "no window: is DISPLAY set for Wine?";
        IVideoDriver* driver = createDirect3D9Driver(
            windowParameters(m_window->getWindow(), width, height, kDriverDirect3D9), nullptr);
        ASSERT_NE(driver, nullptr) << "Direct3D 9 could not be created";
        // The factory returns the interface, but the tests also reach members only CD3D9Driver
        // offers, such as getCaps, OnResize and wasDeviceReset, so the pointer is narrowed once
        // here.
        m_driver = RefPtr<CD3D9Driver>::adopt(static_cast<CD3D9Driver*>(driver));
    }
    // The driver goes first, then the window it was created on, the reverse of make().
    void release() {
        m_driver.release();
        m_window.release();
    }

    // The driver's render target as an image; the frame stays open.
    RefPtr<CImage> shot() { return RefPtr<CImage>::adopt(m_driver->createScreenShot()); }

    // Each call takes a full screenshot of the target, so reading several pixels of one frame is
    // cheaper through a single shot(). If no image comes back, the result is 0, which colorNear
    // compares like a black, transparent pixel.
    uint32_t pixelAt(int32_t x, int32_t y) {
        RefPtr<CImage> image = shot();
        return image ? image->getPixel(x, y).getArgb() : 0;
    }

    RefPtr<ITexture> texture(CImage* image) {
        return RefPtr<ITexture>::adopt(m_driver->createDeviceTexture(image));
    }

    // A quad through the quad batch with material (texture on layer 0), the whole target by
    // default.
    void drawQuad(const Material& material, color vertexColor, int32_t x1 = 0, int32_t y1 = 0,
                  int32_t x2 = kWidth, int32_t y2 = kHeight) {
        // begin() and end() wrap one quad, so the quad is drawn before drawQuad returns and a
        // following pixelAt sees it.
        CQuadBatch2D* batch = m_driver->getQuadBatch2D();
        batch->begin();
        // Corners go clockwise from top left, and the texture coordinates (0,0), (1,0), (1,1),
        // (0,1) follow them, so the whole texture covers the quad once at depth 0.
        batch->addQuad(&material, vector2d(x1, y1), vector2d(x2, y1), vector2d(x2, y2),
                       vector2d(x1, y2), vector2d(0, 0), vector2d(1, 0), vector2d(1, 1),
                       vector2d(0, 1), 0.0f, vertexColor);
        batch->end();
    }

    RefPtr<CWin32PlatformBackend> m_window;
    RefPtr<CD3D9Driver> m_driver;
};

// SetUp makes a fresh device for every test, so a feature or flag switched in one test never
// reaches another; TearDown releases the driver before the window.
class D3D9DriverTest : public ::testing::Test, public D3D9Context {
protected:
    void SetUp() override { make(kWidth, kHeight); }
    void TearDown() override { release(); }
};

TEST_F(D3D9DriverTest, IdentifiesItselfAndAnswersFeatures) {
    EXPECT_EQ(m_driver->getDriverType(), kDriverDirect3D9);
    EXPECT_EQ(std::u16string(m_driver->getName()), u"Direct3D 9.0");
    EXPECT_EQ(m_driver->getColorFormat(), A8R8G8B8);
    EXPECT_TRUE(m_driver->queryFeature(kFeatureMultitexture));
    EXPECT_TRUE(m_driver->queryFeature(kFeatureBilinearFilter));
    EXPECT_FALSE(m_driver->queryFeature(kFeatureMipMapAutoUpdate));
    EXPECT_FALSE(m_driver->queryFeature(kFeatureArbGlsl));
    // The switch is read back at once: queryFeature reports the enabled state, not just what the
    // device could do.
    m_driver->setFeatureEnabled(kFeatureMultitexture, false);
    EXPECT_FALSE(m_driver->queryFeature(kFeatureMultitexture));
    EXPECT_GT(m_driver->getMaximalPrimitiveCount(), 0u);
    // Wine makes up its adapter, so only the form of the vendor text is known.
    EXPECT_FALSE(m_driver->getVendorInfo().empty());
    EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(kWidth, kHeight));
}

TEST_F(D3D9DriverTest, ClearsAndReadsItsOwnRenderTarget) {
    // Both clears run with 0xFF336699, and the screenshot is taken before endScene, while the
    // frame is still open.
    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF336699u)));
    RefPtr<CImage> image = shot();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->m_width, kWidth);
    EXPECT_EQ(image->m_height, kHeight);
    // Alpha is 0xFF in every pixel of an X8R8G8B8 target.
    EXPECT_EQ(image->getPixel(0, 0).getArgb(), 0xFF336699u);
    EXPECT_EQ(image->getPixel(kWidth - 1, kHeight - 1).getArgb(), 0xFF336699u);
    EXPECT_TRUE(m_driver->endScene());
    // A plain begin, clear and end must not count as a device reset; the reset test checks the
    // opposite after OnResize.
    EXPECT_FALSE(m_driver->wasDeviceReset());
}

// One row of the blend table: a material type with its parameter and additive flag, the vertex
// colour of the quad, and the expected RGB at the centre of the target.
struct BlendCase {
    const char* name;
    uint32_t materialType;
    float parameter;
    bool additive;
    uint32_t vertexColor;
    uint32_t expected;
};

// One driver for the whole table: making a device under Wine takes about two seconds.
class D3D9BlendTest : public ::testing::TestWithParam<BlendCase> {
protected:
    // Runs once for the whole table, before the first case; every case then shares this device and
    // window.
    static void SetUpTestSuite() { s_context.make(kWidth, kHeight); }
    static void TearDownTestSuite() { s_context.release(); }
    // If the suite's device could not be made, each case stops here rather than dereferencing an
    // empty driver.
    void SetUp() override { ASSERT_TRUE(s_context.m_driver); }

    static D3D9Context s_context;
};

D3D9Context D3D9BlendTest::s_context;

// Texture 0x80C08040 over the background 0xFF404040; a = 128 / 255.
TEST_P(D3D9BlendTest, BlendsKnownColours) {
    const BlendCase& c = GetParam();
    D3D9Context& context = s_context;
    CD3D9Driver* driver = context.m_driver.get();
    // 0xC08040 at alpha 128 over 0x404040 blends at about one half: red 0xC0*0.5 + 0x40*0.5 =
    // 0x80, green 0x60, blue 0x40, giving the 0x806040 expected by most alpha cases.
    auto image = makeImage(4, 4, [](int32_t, int32_t) { return 0x80C08040u; });
    RefPtr<ITexture> tex = context.texture(image.get());
    auto imageTexture =
        RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(), tex.get()));
    // The parameter and additive flag are set after plainMaterial, so they override whatever
    // defaults it gives the type.
    Material material = plainMaterial(c.materialType);
    material.m_materialTypeParam = c.parameter;
    material.m_additiveBlending = c.additive;
    material.setTexture(0, imageTexture.get());
    ASSERT_TRUE(driver->beginScene(true, true, color(0xFF404040u)));
    context.drawQuad(material, color(c.vertexColor));
    // The case's name is streamed on failure because all cases run through this one test body.
    EXPECT_TRUE(colorNear(context.pixelAt(kWidth / 2, kHeight / 2), c.expected)) << c.name;
    driver->endScene();
}

// Traced cases: additive one-texture blending adds 0xC08040 to 0x404040 and clamps red to 0xFF,
// giving 0xFFC080. Additive sprite modulate adds the half-weighted texture to the full background:
// 0x60 + 0x40 = 0xA0. Sprite add first adds the vertex colour 0x202020 to the texel, then blends
// at one half: (0xE0 + 0x40) / 2 = 0x90.
INSTANTIATE_TEST_SUITE_P(
    Materials, D3D9BlendTest,
    ::testing::Values(
        BlendCase{"solid", kMaterialSolid, 0, false, 0xFFFFFFFF, 0xC08040},
        BlendCase{"trans_add", kMaterialTransparentAddColor, 0, false, 0xFFFFFFFF, 0xD0A070},
        BlendCase{"trans_alphach", kMaterialTransparentAlphaChannel, 0, false, 0xFFFFFFFF,
                  0x806040},
        // Reference 1.0 (255) rejects the texture's alpha of 128.
        BlendCase{"trans_alphach ref 1", kMaterialTransparentAlphaChannel, 1.0f, false, 0xFFFFFFFF,
                  0x404040},
        BlendCase{"trans_alphach_ref", kMaterialTransparentAlphaChannelRef, 0, false, 0xFFFFFFFF,
                  0xC08040},
        BlendCase{"trans_vertex_alpha", kMaterialTransparentVertexAlpha, 0, false, 0x80FFFFFF,
                  0x806040},
        BlendCase{"onetexture_blend alpha", kMaterialOneTextureBlend,
                  packTextureBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha), false, 0xFFFFFFFF,
                  0x806040},
        BlendCase{"onetexture_blend add", kMaterialOneTextureBlend,
                  packTextureBlendFunc(kBlendOne, kBlendOne), false, 0xFFFFFFFF, 0xFFC080},
        BlendCase{"onetexture_blend off", kMaterialOneTextureBlend,
                  packTextureBlendFunc(kBlendSrcColor, kBlendZero), false, 0xFFFFFFFF, 0xC08040},
        BlendCase{"sprite modulate", kMaterialSpriteColorModulate, 0, false, 0xFFFFFFFF, 0x806040},
        BlendCase{"sprite modulate additive", kMaterialSpriteColorModulate, 0, true, 0xFFFFFFFF,
                  0xA08060},
        BlendCase{"sprite add", kMaterialSpriteColorAdd, 0, false, 0xFF202020, 0x907050}),
    [](const ::testing::TestParamInfo<BlendCase>& param) {
        // Test names may hold only letters, digits and underscores, so "trans_alphach ref 1" is
        // registered as trans_alphach_ref_1. Two cases that map to the same name would clash when
        // registered.
        std::string name = param.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(D3D9DriverTest, TexturesArePaddedAndGetBoxFilteredMipLevels) {
    // The flag applies to textures made after it, so it is set before both textures below.
    m_driver->setTextureCreationFlag(kTextureCreateMipMaps, true);
    // Each texel encodes its own position, x in the green byte and y in the blue byte, so the
    // texel at (9, 7) reads 0xFF000907. That shows the image sits unscaled at the top left of the
    // padded texture.
    auto wide = makeImage(100, 50, [](int32_t x, int32_t y) { return 0xFF000000u | (x << 8) | y; });
    RefPtr<ITexture> padded = texture(wide.get());
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->getImageSize(), dimension2du(100, 50));
    EXPECT_EQ(
        padded->getSize(),
        d3d::chooseTextureSize({100, 50}, m_driver->queryFeature(kFeatureTextureNonPowerOfTwo),
                               m_driver->queryFeature(kFeatureTextureNonSquare),
                               m_driver->getCaps().MaxTextureWidth));
    const auto* pixels = static_cast<const uint8_t*>(padded->lock(true));
    ASSERT_NE(pixels, nullptr);
    uint32_t value;
    // Row 7 starts 7 pitches in, because the padded texture's rows are wider than 100 pixels; the
    // column offset is 9 texels of 4 bytes each.
    std::memcpy(&value, pixels + 7 * padded->getPitch() + 9 * 4, 4);
    EXPECT_EQ(value, 0xFF000907u);
    padded->unlock();

    // Non-square levels: 4 x 2, then 2 x 1 and 1 x 1 made from clamped neighbours.
    auto strip = makeImage(4, 2, [](int32_t x, int32_t) { return 0xFF000000u | (x * 0x40); });
    // Blue runs 0x00, 0x40, 0x80, 0xC0 across each row. Level 1 (2 x 1) averages pairs to 0x20 and
    // 0xA0, and level 2 averages those to 0x60.
    RefPtr<ITexture> mipped = texture(strip.get());
    ASSERT_TRUE(mipped && mipped->hasMipMaps());
    IDirect3DTexture9* d3dTexture = static_cast<CD3D9Texture*>(mipped.get())->getD3DTexture();
    // The levels are checked only when the texture keeps its 4 x 2 size; if the device pads it to
    // a square, the level count and values differ and this part is skipped.
    if (mipped->getSize() == dimension2du(4, 2)) {
        ASSERT_EQ(d3dTexture->GetLevelCount(), 3u);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(d3dTexture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* level1 = static_cast<const uint32_t*>(locked.pBits);
        EXPECT_EQ(level1[0], 0xFF000020u);
        EXPECT_EQ(level1[1], 0xFF0000A0u);
        d3dTexture->UnlockRect(1);
        ASSERT_EQ(d3dTexture->LockRect(2, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(*static_cast<const uint32_t*>(locked.pBits), 0xFF000060u);
        d3dTexture->UnlockRect(2);
    }
}

// A one-byte alpha picture becomes a white A8R8G8B8 texture here and draws as its white twin:
// the same pixels, tinted by the vertex colour and blended by its alpha.
TEST_F(D3D9DriverTest, AlphaOnlyPicturesAreWhiteArgbTextures) {
    // An A8 image holds one byte per pixel, so 16 bytes fill the 4 x 4 picture with alpha 0x80.
    auto alphaImage = RefPtr<CImage>::adopt(new CImage(NameKey(), A8, 4, 4));
    std::memset(alphaImage->m_data, 0x80, 16);
    auto twinImage = makeImage(4, 4, [](int32_t, int32_t) { return 0x80FFFFFFu; });
    uint32_t drawn[2] = {};
    CImage* images[2] = {alphaImage.get(), twinImage.get()};
    for (int i = 0; i < 2; ++i) {
        auto tex = RefPtr<ITexture>::adopt(m_driver->createDeviceTexture(images[i]));
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->getColorFormat(), A8R8G8B8);
        const auto* pixels = static_cast<const uint8_t*>(tex->lock(true));
        ASSERT_NE(pixels, nullptr);
        uint32_t value = 0;
        // Row 1, column 2: any texel will do, because every one should read 0x80FFFFFF.
        std::memcpy(&value, pixels + tex->getPitch() + 2 * 4, 4);
        EXPECT_EQ(value, 0x80FFFFFFu);
        tex->unlock();
        auto imageTexture =
            RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(), tex.get()));
        Material material = plainMaterial(kMaterialTransparentAlphaChannel);
        material.setTexture(0, imageTexture.get());
        ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF404040u)));
        // White texels are tinted to 0xC08040 by the vertex colour and blended at alpha 0x80 over
        // 0x404040, which gives 0x806040.
        drawQuad(material, color(0xFFC08040u));
        drawn[i] = pixelAt(kWidth / 2, kHeight / 2);
        m_driver->endScene();
    }
    EXPECT_TRUE(colorNear(drawn[1], 0x806040u)) << std::hex << drawn[1];
    // Exact equality is required: the A8 picture must draw bit for bit like its ARGB twin.
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(D3D9DriverTest, RenderTargetIsDrawnAndSampled) {
    // 32 x 32 fits inside the 160 x 120 back buffer; the 128 x 128 target at the end does not,
    // because it is taller than the screen.
    RefPtr<ITexture> target =
        RefPtr<ITexture>::adopt(m_driver->addRenderTargetTexture({32, 32}, A8R8G8B8));
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->isRenderTarget());
    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF000000u)));
    m_driver->setMaterial(plainMaterial());
    // The target is cleared to green on entry, and its size replaces the screen's while it is
    // bound.
    ASSERT_TRUE(m_driver->setRenderTarget(target.get(), true, true, color(0xFF00FF00u)));
    EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(32, 32));
    m_driver->draw2DRectangle(color(0xFFFF0000u), recti(0, 0, 16, 16));
    // Binding null returns drawing to the back buffer, and the reported size goes back to the
    // screen's.
    ASSERT_TRUE(m_driver->setRenderTarget(nullptr, false, false, color(0)));
    EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(kWidth, kHeight));

    // Read back through the texture...
    const auto* pixels = static_cast<const uint8_t*>(target->lock(true));
    ASSERT_NE(pixels, nullptr);
    uint32_t corner, distant;
    // (4, 4) lies inside the red 16 x 16 square; (24, 24) lies in the green clear outside it.
    std::memcpy(&corner, pixels + 4 * target->getPitch() + 4 * 4, 4);
    std::memcpy(&distant, pixels + 24 * target->getPitch() + 24 * 4, 4);
    EXPECT_TRUE(colorNear(corner, 0xFF0000));
    EXPECT_TRUE(colorNear(distant, 0x00FF00));
    target->unlock();

    // ...and sampled as an image.
    m_driver->draw2DImage(target.get(), vector2di(8, 8), recti(0, 0, 32, 32));
    // The target is drawn at (8, 8), so screen (12, 12) shows target (4, 4), which is red. Screen
    // (34, 34) shows target (26, 26), which is green. (50, 4) and (100, 100) lie outside the drawn
    // image and keep the black clear.
    RefPtr<CImage> image = shot();
    EXPECT_TRUE(colorNear(image->getPixel(12, 12).getArgb(), 0xFF0000));
    EXPECT_TRUE(colorNear(image->getPixel(34, 34).getArgb(), 0x00FF00));
    EXPECT_TRUE(colorNear(image->getPixel(50, 4).getArgb(), 0x000000));
    EXPECT_TRUE(colorNear(image->getPixel(100, 100).getArgb(), 0x000000));
    m_driver->endScene();

    // A target bigger than the screen is refused.
    RefPtr<ITexture> big =
        RefPtr<ITexture>::adopt(m_driver->addRenderTargetTexture({128, 128}, A8R8G8B8));
    ASSERT_TRUE(big);
    // Creating the texture succeeds; only binding it as the render target is refused.
    EXPECT_FALSE(m_driver->setRenderTarget(big.get(), false, false, color(0)));
}

// A reset used to leave the render-target textures and the saved back buffer alive, so it
// failed and every later frame was skipped.
TEST_F(D3D9DriverTest, ResetKeepsTexturesAndRebuildsRenderTargets) {
    // The blue managed texture is expected to come through the reset with its contents; the render
    // target must be recreated.
    auto image = makeImage(8, 8, [](int32_t, int32_t) { return 0xFF0000FFu; });
    RefPtr<ITexture> managed = texture(image.get());
    RefPtr<ITexture> target =
        RefPtr<ITexture>::adopt(m_driver->addRenderTargetTexture({16, 16}, A8R8G8B8));
    ASSERT_TRUE(managed && target);
    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF000000u)));
    // Binding the target during the frame means it is live and in use when the reset happens.
    ASSERT_TRUE(m_driver->setRenderTarget(target.get(), true, false, color(0xFFFF0000u)));
    m_driver->endScene();

    LogCapture log;
    // Resizing to the same size still makes the driver reset the device, which is what this test
    // needs.
    m_driver->OnResize(dimension2du(kWidth, kHeight));
    EXPECT_TRUE(m_driver->wasDeviceReset());
    EXPECT_FALSE(m_driver->isDeviceLost());
    EXPECT_FALSE(log.contains("Resetting failed")) << log.text();
    // After the reset the target holds a new device texture, not none.
    EXPECT_NE(static_cast<CD3D9Texture*>(target.get())->getD3DTexture(), nullptr);
    EXPECT_EQ(m_driver->getCurrentRenderTargetSize(), dimension2du(kWidth, kHeight));

    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF000000u)));
    m_driver->setMaterial(plainMaterial());
    // The recreated target is cleared to green, then unbound at once, so the draw below shows only
    // that clear.
    ASSERT_TRUE(m_driver->setRenderTarget(target.get(), true, false, color(0xFF00FF00u)));
    ASSERT_TRUE(m_driver->setRenderTarget(nullptr, false, false, color(0)));
    m_driver->draw2DImage(managed.get(), vector2di(0, 0), recti(0, 0, 8, 8));
    m_driver->draw2DImage(target.get(), vector2di(20, 20), recti(0, 0, 16, 16));
    // (4, 4) lies in the blue 8 x 8 texture drawn at the origin, and (28, 28) lies in the target
    // drawn at (20, 20).
    EXPECT_TRUE(colorNear(pixelAt(4, 4), 0x0000FF));
    EXPECT_TRUE(colorNear(pixelAt(28, 28), 0x00FF00));
    EXPECT_TRUE(m_driver->endScene());
}

// Entering the 2D material mode for another type must undo the alpha test an alpha-reference
// material switched on.
TEST_F(D3D9DriverTest, TwoDModeUnsetsThePreviousRenderer) {
    // Every texel has alpha 0, so the alpha-reference material rejects all of them, while the
    // solid material ignores alpha and shows white.
    auto image = makeImage(4, 4, [](int32_t, int32_t) { return 0x00FFFFFFu; });
    RefPtr<ITexture> tex = texture(image.get());
    auto imageTexture =
        RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(), tex.get()));
    Material reference = plainMaterial(kMaterialTransparentAlphaChannelRef);
    reference.setTexture(0, imageTexture.get());
    Material solid = plainMaterial(kMaterialSolid);
    solid.setTexture(0, imageTexture.get());
    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF000000u)));
    drawQuad(reference, color(0xFFFFFFFFu), 0, 0, 32, kHeight);
    // Nothing passes the alpha test, so the left strip keeps the black clear.
    EXPECT_TRUE(colorNear(pixelAt(16, 16), 0x000000));
    drawQuad(solid, color(0xFFFFFFFFu), 32, 0, kWidth, kHeight);
    // If the alpha test were still on from the previous quad, this would read black as well.
    EXPECT_TRUE(colorNear(pixelAt(48, 16), 0xFFFFFF));
    m_driver->endScene();
}

TEST_F(D3D9DriverTest, DrawsTheTwoDPrimitives) {
    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF000000u)));
    m_driver->setMaterial(plainMaterial());
    // Red corner colours multiply the texels: green or blue times red gives black, so the
    // stretched image should be black apart from filtering at its edge.
    const color corners[4] = {color(0xFFFF0000u), color(0xFFFF0000u), color(0xFFFF0000u),
                              color(0xFFFF0000u)};
    auto image =
        makeImage(8, 8, [](int32_t x, int32_t) { return x < 4 ? 0xFF00FF00u : 0xFF0000FFu; });
    RefPtr<ITexture> tex = texture(image.get());
    // Stretched: 8 x 8 over 16 x 16, then clipped by the rectangle.
    m_driver->draw2DImage(tex.get(), recti(0, 0, 16, 16), recti(0, 0, 8, 8), nullptr, corners);
    // The image starts two pixels left of the screen, so source columns 2 and 3 (green) land at x
    // 0 and 1, and blue starts at x 2.
    m_driver->draw2DImage(tex.get(), vector2di(-2, 20), recti(0, 0, 8, 8));
    m_driver->draw2DRectangle(color(0xFFFFFF00u), recti(40, 0, 50, 10));
    m_driver->draw2DRectangle(color(0xFFFFFF00u), recti(50, 20, 60, 30), nullptr);
    m_driver->drawPixel(60, 40, color(0xFFFFFFFFu));
    RefPtr<CImage> frame = shot();
    // Either colour is accepted at this point of the stretched image.
    EXPECT_TRUE(colorNear(frame->getPixel(2, 8).getArgb(), 0xFF0000) ||
                colorNear(frame->getPixel(2, 8).getArgb(), 0x000000))
        << "a red tint over green is black";
    EXPECT_TRUE(colorNear(frame->getPixel(12, 8).getArgb(), 0x000000));
    // Drawn from source x 2 at target x 0: two green columns, then blue (filtered between).
    EXPECT_TRUE(colorNear(frame->getPixel(0, 22).getArgb(), 0x00FF00, 40));
    EXPECT_TRUE(colorNear(frame->getPixel(5, 22).getArgb(), 0x0000FF, 40));
    EXPECT_TRUE(colorNear(frame->getPixel(45, 5).getArgb(), 0xFFFF00));
    EXPECT_TRUE(colorNear(frame->getPixel(55, 25).getArgb(), 0xFFFF00));
    // Only the RGB bits are compared, and the brightest of the 3 x 3 pixels around (60, 40) must
    // be pure white, which allows the point to land one pixel off.
    uint32_t brightest = 0;
    for (int32_t y = 39; y <= 41; ++y)
        for (int32_t x = 59; x <= 61; ++x)
            brightest = std::max(brightest, frame->getPixel(x, y).getArgb() & 0xFFFFFFu);
    EXPECT_EQ(brightest, 0xFFFFFFu) << "the pixel lands within one of (60, 40)";
    m_driver->endScene();

    // A viewport beyond the screen is clipped to it.
    m_driver->setViewPort(recti(-5, -5, 2000, 2000));
    // The requested rectangle reaches past every edge, so getViewPort reports the whole 160 x 120
    // screen.
    EXPECT_EQ(m_driver->getViewPort(), recti(0, 0, kWidth, kHeight));
}

// Sets pixel shader constant 0 to opaque green, by name when one is given and by register 0
// otherwise, and counts how often it is called.
class ConstantColor : public IShaderCallback {
public:
    explicit ConstantColor(const char* name = nullptr) : m_name(name) {}
    void OnSetConstants(IRendererServices* services, int32_t) override {
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        // A named set reports whether the name was found, and m_named keeps that result so the
        // test can check it.
        if (m_name)
            m_named = services->setPixelShaderConstant(m_name, green, 4);
        else
            services->setPixelShaderConstant(green, 0, 1);
        ++calls;
    }
    const char* m_name;
    bool m_named = false;
    int calls = 0;
};

TEST_F(D3D9DriverTest, ShaderMaterialsAreAssembledCompiledAndDrawn) {
    auto callback = RefPtr<ConstantColor>::adopt(new ConstantColor());
    // The vertex shader transforms the position by c0..c3 and passes the vertex colour through;
    // the pixel shader outputs c0, which the callback sets to green.
    const int32_t assembled = m_driver->addShaderMaterial(
        "vs.1.1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n",
        "ps.1.1\nmov r0, c0\n", callback.get(), kMaterialSolid, 0);
    // The first free type after the built-in ones, and the next one after it.
    EXPECT_EQ(assembled, static_cast<int32_t>(kBuiltInMaterialTypeCount));
    auto named = RefPtr<ConstantColor>::adopt(new ConstantColor("tint"));
    const int32_t compiled = m_driver->addHighLevelShaderMaterial(
        nullptr, nullptr, kVertexShader1_1,
        "float4 tint;\nfloat4 main() : COLOR { return tint; }\n", "main", kPixelShader2_0,
        named.get(), kMaterialSolid, 0);
    // Material types are handed out in order, so the compiled shader gets the next type after the
    // assembled one.
    EXPECT_EQ(compiled, assembled + 1);

    // The vertex shader transforms by c0..c3: the 2D projection, set by a second callback pass.
    ASSERT_TRUE(m_driver->beginScene(true, true, color(0xFF000000u)));
    Material material = plainMaterial(static_cast<uint32_t>(compiled));
    drawQuad(material, color(0xFFFFFFFFu));
    // The quad is drawn with the compiled material, so only the named callback must have run and
    // found "tint".
    EXPECT_TRUE(named->m_named);
    EXPECT_TRUE(colorNear(pixelAt(kWidth / 2, kHeight / 2), 0x00FF00));
    m_driver->endScene();
    // The counts are summed because only the compiled material is drawn here.
    EXPECT_GT(callback->calls + named->calls, 0);

    // A pixel target beyond the table is refused like a bad vertex target.
    EXPECT_EQ(m_driver->addHighLevelShaderMaterial(
                  nullptr, nullptr, kVertexShader1_1, "float4 main() : COLOR { return 1; }", "main",
                  static_cast<PixelShaderTarget>(9), nullptr, kMaterialSolid, 0),
              -1);
    // A vertex target past the table is refused too, even with no vertex source at all.
    EXPECT_EQ(m_driver->addHighLevelShaderMaterial(
                  nullptr, nullptr, static_cast<VertexShaderTarget>(5), nullptr, nullptr,
                  kPixelShader2_0, nullptr, kMaterialSolid, 0),
              -1);
    // A syntax error fails with the assembler's message.
    LogCapture log;
    // The invalid instruction makes the assembler fail; the material is refused with -1 and the
    // assembler's message is logged.
    EXPECT_EQ(m_driver->addShaderMaterial(nullptr, "ps.1.1\nbogus r0\n", nullptr, 0, 0), -1);
    EXPECT_TRUE(log.contains("Pixel shader compilation failed:")) << log.text();
}

// Without the extension library shader materials used to be reported as made without any
// shader in them.
TEST_F(D3D9DriverTest, MissingShaderLibraryFails) {
    // The library name is process-wide state, read when a shader material is added, so the missing
    // name takes effect for the calls below.
    setD3D9ShaderLibraryName("d3dx9_missing.dll");
    LogCapture log;
    EXPECT_EQ(m_driver->addShaderMaterial(nullptr, "ps.1.1\nmov r0, c0\n", nullptr, 0, 0), -1);
    EXPECT_TRUE(
        log.contains("Could not load shader function D3DXAssembleShader from dll, shaders "
                     "disabled: d3dx9_missing.dll"))
        << log.text();
    EXPECT_EQ(m_driver->addHighLevelShaderMaterial(nullptr, nullptr, kVertexShader1_1,
                                                   "float4 main() : COLOR { return 1; }", "main",
                                                   kPixelShader2_0, nullptr, 0, 0),
              -1);
    // The name is set back before returning so that later tests in this process can load shaders
    // again; the checks above are EXPECTs, so a failure does not skip this line.
    setD3D9ShaderLibraryName("d3dx9_30.dll");
}

TEST(D3D9ReferenceSceneTest, MatchesTheOpenGLDriver) {
    // The shared comparison is handed this driver's factory, its type and the label "d3d9".
    expectReferenceSceneMatches(&createDirect3D9Driver, kDriverDirect3D9, "d3d9");
}

}  // namespace
