/*
 * Drives SpriteNode through its setters, rebuilds and queries, and checks the four-vertex quad it
 * builds from an atlas region, stretch modes, flips and transform, along with how it collects,
 * batches, hit-tests, loads, saves and clones. Every fixture builds one chain of objects in order:
 * a 128 x 64 image, a software texture over it, an image texture wrapping that, an atlas frame
 * pointing into it, and a sprite. Most checks change settings and then call refresh, which
 * collects into a throwaway render list so the sprite's quad is up to date before getQuad is read.
 * The hit-test fixture writes chosen alpha values into the otherwise transparent image and
 * rebuilds the texture before each test.
 */
#include "engine/scene/SpriteNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/PropertyTable.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "engine/video/QuadBatch.h"
#include "tests/support/RecordingVideoDriver.h"

namespace vyk {
namespace {

using test::CRecordingVideoDriver;
using test::CSoftwareTexture;
using Value = RefPtr<IPropertyData>;

// The source image is 128 x 64 and sits in the top-left corner of a 256 x 128 texture, so
// texture coordinates are fractions of 256 and 128 while texels index the image. The sprite's
// region is the image's pixels (32, 16) to (96, 48): 64 x 32 pixels, texture rectangle
// (0.125, 0.125) to (0.375, 0.375).
constexpr int32_t kImageWidth = 128;
constexpr int32_t kImageHeight = 64;
// The texture is twice the image on each axis, so one image pixel is 1/256 of u and 1/128 of v;
// the clip cases below move texture coordinates by these steps.
const dimension2du kTextureSize(256, 128);
const rectf kRegion(0.125f, 0.125f, 0.375f, 0.375f);

// One expected vertex: its screen position x, y and texture coordinates u, v; expectQuad checks z
// separately.
struct Corner {
    float x, y, u, v;
};

// Members are destroyed in reverse order of declaration, so the sprite lets go of its image before
// the atlas, image texture, texture and image are released.
class SpriteNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each constructor below is handed the object made just before it, so the image must exist
        // before the texture, the texture before the image texture, and the image texture before
        // the atlas.
        m_image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, kImageWidth, kImageHeight));
        // Zeroing pitch times height bytes gives every pixel alpha 0, so only pixels that setAlpha
        // writes later can be opaque.
        std::memset(m_image->m_data, 0, static_cast<size_t>(m_image->m_pitch) * kImageHeight);
        m_texture = makeTexture(true);
        m_imageTexture = RefPtr<CImageTexture>::adopt(new CImageTexture(
            NameKey(nullptr, u"sheet.png"), stringw(u"sheet.png"), m_texture.get()));
        // No spacing before or after, so the logical image is exactly the 64 x 32 region.
        m_atlas = makeAtlas(kRegion, vector2d(), vector2d());
        // The sprite starts without an image; tests call setImage or useCentredNaturalSprite
        // themselves.
        m_sprite = makeSprite();
    }

    // keepSource says whether the texture keeps the image as its source; the tests that pass false
    // show that without a source the whole region hits.
    RefPtr<ITexture> makeTexture(bool keepSource) {
        return RefPtr<ITexture>::adopt(
            new CSoftwareTexture(m_image.get(), A8R8G8B8, kTextureSize, keepSource));
    }

    // rect is in texture coordinates, while before and after are pixel spacings that widen the
    // logical image around the region, e.g. 4 + 64 + 6 = 74.
    RefPtr<CAtlasTexture> makeAtlas(const rectf& rect, const vector2d& before,
                                    const vector2d& after) {
        return RefPtr<CAtlasTexture>::adopt(new CAtlasTexture(
            NameKey(nullptr, u"hero.png"), m_imageTexture.get(), rect, before, after));
    }

    // Static so that the capture-free lambdas in the material-change test can call it.
    static RefPtr<SpriteNode> makeSprite(BaseNode* parent = nullptr) {
        // A parent takes a reference of its own; the creation reference is the test's.
        return RefPtr<SpriteNode>::adopt(new SpriteNode(NameKey(), parent, nullptr));
    }

    // Writes the alpha of one image pixel (the colour stays white).
    void setAlpha(int32_t x, int32_t y, uint32_t alpha) {
        // Alpha goes in the top byte of the ARGB word: alpha 21 gives 0x15FFFFFF.
        const uint32_t argb = (alpha << 24) | 0x00FFFFFFu;
        // Row y starts y * pitch bytes in, and each A8R8G8B8 pixel is 4 bytes; the word is copied
        // in native byte order.
        std::memcpy(m_image->m_data + y * m_image->m_pitch + x * 4, &argb, 4);
    }

    // The 64 x 32 region with its pivot in the middle, natural on both axes.
    void useCentredNaturalSprite() {
        // A pivot of (32, 16) puts the region's centre on the node's origin, so the corners run
        // from (-32, -16) to (32, 16).
        m_sprite->setImage(m_atlas.get());
        m_sprite->setImageStretchX(kImageStretchNatural);
        m_sprite->setImageStretchY(kImageStretchNatural);
        m_sprite->setImagePivotPoint(vector2d(32.0f, 16.0f));
        // Rebuilds now so callers can read the quad straight away.
        refresh();
    }

    void refresh(SpriteNode* sprite = nullptr) {
        // Collecting is what brings the sprite's transform and quad up to date; the list itself is
        // never examined.
        RenderList list;
        (sprite != nullptr ? sprite : m_sprite.get())->collectRenderables(list);
    }

    // Compares the four vertices in the order the tables list them (unflipped: top-left,
    // top-right, bottom-right, bottom-left); z is expected to be 1 in every case.
    static void expectQuad(const SpriteNode& sprite, const Corner (&expected)[4]) {
        for (int i = 0; i < 4; ++i) {
            // Names the failing corner, since the same checks run four times.
            SCOPED_TRACE("corner " + std::to_string(i));
            const Vertex2D& vertex = sprite.getQuad().vertices[i];
            EXPECT_FLOAT_EQ(vertex.position.x, expected[i].x);
            EXPECT_FLOAT_EQ(vertex.position.y, expected[i].y);
            EXPECT_FLOAT_EQ(vertex.position.z, 1.0f);
            EXPECT_FLOAT_EQ(vertex.texCoord.x, expected[i].u);
            EXPECT_FLOAT_EQ(vertex.texCoord.y, expected[i].v);
        }
    }

    RefPtr<CImage> m_image;
    RefPtr<ITexture> m_texture;
    RefPtr<CImageTexture> m_imageTexture;
    RefPtr<CAtlasTexture> m_atlas;
    RefPtr<SpriteNode> m_sprite;
};

// ---- identity and defaults ------------------------------------------------------------------

TEST_F(SpriteNodeTest, NewSpriteHasSpriteMaterialAndDefaults) {
    const SpriteNode& sprite = *m_sprite;
    EXPECT_EQ(sprite.getTypeId(), 3);
    EXPECT_TRUE(sprite.isKindOf(3));
    EXPECT_TRUE(sprite.isKindOf(0));
    EXPECT_FALSE(sprite.isKindOf(5));
    EXPECT_EQ(std::u16string(sprite.getClassName().c_str()), u"SpriteNode");

    EXPECT_EQ(sprite.getImage(), nullptr);
    // Stretch modes pack ImageStretchX into bits 12 to 15 and ImageStretchY into bits 8 to 11, as
    // the 0x3F00 from X 3 and Y 15 shows later; 0x2200 is mode 2, fit bounds, on both axes.
    EXPECT_EQ(sprite.getStretchModes(), 0x2200u);
    EXPECT_EQ(sprite.getWrapType(), 1);
    EXPECT_FALSE(sprite.getFlipX());
    EXPECT_FALSE(sprite.getFlipY());
    EXPECT_EQ(sprite.getBlendType(), 0);

    // A new sprite's material before any image: one texture layer, no lighting or depth writes,
    // bilinear filtering on.
    const Material& material = sprite.getMaterial();
    EXPECT_EQ(material.m_materialType, 24u);
    EXPECT_EQ(material.m_layerCount, 1u);
    EXPECT_FALSE(material.m_gouraudShading);
    EXPECT_FALSE(material.m_lighting);
    EXPECT_FALSE(material.m_depthWrite);
    EXPECT_EQ(material.m_depthTest, 0);
    EXPECT_FALSE(material.m_additiveBlending);
    EXPECT_TRUE(material.m_textureLayers[0].m_bilinearFilter);
    EXPECT_FALSE(material.m_textureLayers[0].m_trilinearFilter);
    // The quad points at the sprite's own material, so the batch sees material changes through
    // that pointer.
    EXPECT_EQ(sprite.getQuad().material, &material);
}

TEST_F(SpriteNodeTest, NodeFactoryCreatesSprites) {
    NodeFactory factory;
    // The factory builds a node from a class name; adopt takes over the creation reference it
    // returns.
    auto node = RefPtr<BaseNode>::adopt(factory.create(stringw(u"SpriteNode"), NameKey()));
    ASSERT_NE(node.get(), nullptr);
    EXPECT_EQ(node->getTypeId(), kNodeTypeIdSpriteNode);
}

TEST_F(SpriteNodeTest, ImageIsHeldAndDrawnOnLayerZero) {
    // Compared against the starting count, because the fixture already holds its own references to
    // the atlas.
    const int32_t before = m_atlas->getReferenceCount();
    m_sprite->setImage(m_atlas.get());
    EXPECT_EQ(m_atlas->getReferenceCount(), before + 1);
    // Layer 0 gets the atlas's image texture, not the atlas itself.
    EXPECT_EQ(m_sprite->getMaterial().m_textureLayers[0].m_texture, m_imageTexture.get());
    // Setting the held image again must not free it on the way.
    m_sprite->setImage(m_atlas.get());
    EXPECT_EQ(m_atlas->getReferenceCount(), before + 1);
    // Clearing the image returns the sprite's one reference and empties layer 0.
    m_sprite->setImage(nullptr);
    EXPECT_EQ(m_atlas->getReferenceCount(), before);
    EXPECT_EQ(m_sprite->getMaterial().m_textureLayers[0].m_texture, nullptr);

    m_sprite->setImage(m_atlas.get());
    // Destroying a sprite that holds an image must also release that reference.
    m_sprite = RefPtr<SpriteNode>();
    EXPECT_EQ(m_atlas->getReferenceCount(), before);
}

// ---- the quad -------------------------------------------------------------------------------

TEST_F(SpriteNodeTest, NaturalQuadPlacesPivotAtOriginForEachFlip) {
    // Region 64 x 32, spacing before (4, 2) and after (6, 8): the logical image is 74 x 42.
    // Image pivot (10, 5). Unflipped, the region starts at b: x from 4 - 10 = -6 to 58, y from
    // 2 - 5 = -3 to 29. Flipped, the trailing space comes first: x from 6 - 10 = -4 to 60, y
    // from 8 - 5 = 3 to 35, and the texture coordinates swap.
    struct Case {
        bool flipX, flipY;
        Corner corners[4];
    };
    const Case cases[] = {
        {false,
         false,
         {{-6, -3, 0.125f, 0.125f},
          {58, -3, 0.375f, 0.125f},
          {58, 29, 0.375f, 0.375f},
          {-6, 29, 0.125f, 0.375f}}},
        {true,
         false,
         {{-4, -3, 0.375f, 0.125f},
          {60, -3, 0.125f, 0.125f},
          {60, 29, 0.125f, 0.375f},
          {-4, 29, 0.375f, 0.375f}}},
        {false,
         true,
         {{-6, 3, 0.125f, 0.375f},
          {58, 3, 0.375f, 0.375f},
          {58, 35, 0.375f, 0.125f},
          {-6, 35, 0.125f, 0.125f}}},
        {true,
         true,
         {{-4, 3, 0.375f, 0.375f},
          {60, 3, 0.125f, 0.375f},
          {60, 35, 0.125f, 0.125f},
          {-4, 35, 0.375f, 0.125f}}},
    };
    // One atlas for all four cases, while each case builds a fresh sprite so no flip carries over
    // from an earlier case.
    const auto atlas = makeAtlas(kRegion, vector2d(4, 2), vector2d(6, 8));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("flipX ") + (c.flipX ? "on" : "off") + ", flipY " +
                     (c.flipY ? "on" : "off"));
        // A fresh sprite has never been rebuilt, so its first refresh builds the quad from all the
        // settings below at once.
        auto sprite = makeSprite();
        sprite->setImageStretchX(kImageStretchNatural);
        sprite->setImageStretchY(kImageStretchNatural);
        sprite->setImagePivotPoint(vector2d(10, 5));
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        sprite->setImage(atlas.get());
        refresh(sprite.get());
        expectQuad(*sprite, c.corners);
    }
}

TEST_F(SpriteNodeTest, CornersFollowTheAbsoluteTransform) {
    // The centred 64 x 32 quad spans (-32, -16) to (32, 16) in the node's frame.
    useCentredNaturalSprite();
    expectQuad(*m_sprite, {{-32, -16, 0.125f, 0.125f},
                           {32, -16, 0.375f, 0.125f},
                           {32, 16, 0.375f, 0.375f},
                           {-32, 16, 0.125f, 0.375f}});

    // Scaled by 2 and moved to (100, 50).
    m_sprite->setScale(vector3d(2, 2, 1));
    // The z of 7 does not reach the vertices, which expectQuad still expects at z 1.
    m_sprite->setPosition(vector3d(100, 50, 7));
    refresh();
    // Scale 2 doubles the corners to (-64, -32) and (64, 32), and adding (100, 50) gives x 36 to
    // 164 and y 18 to 82.
    expectQuad(*m_sprite, {{36, 18, 0.125f, 0.125f},
                           {164, 18, 0.375f, 0.125f},
                           {164, 82, 0.375f, 0.375f},
                           {36, 82, 0.125f, 0.375f}});

    // A quarter turn maps (x, y) to (-y, x): the top-left corner (-32, -16) lands at (16, -32).
    m_sprite->setScale(vector3d(1, 1, 1));
    // The scale goes back to 1 but the position stays (100, 50), so the rotated corners are offset
    // by it.
    m_sprite->setRotation(vector3d(0, 0, 90));
    refresh();
    // A tolerance is used because a 90-degree rotation in floating point leaves tiny errors; the
    // bottom-right corner (32, 16) turns to (-16, 32).
    const Vertex2D* v = m_sprite->getQuad().vertices;
    EXPECT_NEAR(v[0].position.x, 100 + 16, 1e-4);
    EXPECT_NEAR(v[0].position.y, 50 - 32, 1e-4);
    EXPECT_NEAR(v[2].position.x, 100 - 16, 1e-4);
    EXPECT_NEAR(v[2].position.y, 50 + 32, 1e-4);

    // Inside a parent at (1000, 0) with a node pivot of (10, 0).
    auto parent = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    parent->setPosition(vector3d(1000, 0, 0));
    auto child = makeSprite(parent.get());
    child->setImageStretchX(kImageStretchNatural);
    child->setImageStretchY(kImageStretchNatural);
    // With a zero image pivot the natural quad runs x 0 to 64; the node pivot shifts it by -10 and
    // the parent's 1000 moves it to 990 to 1054.
    child->setPivot(vector2d(10, 0));
    child->setImage(m_atlas.get());
    RenderList list;
    // Only the parent is collected, yet the child's quad is rebuilt with the parent's transform.
    parent->collectRenderables(list);
    expectQuad(*child, {{990, 0, 0.125f, 0.125f},
                        {1054, 0, 0.375f, 0.125f},
                        {1054, 32, 0.375f, 0.375f},
                        {990, 32, 0.125f, 0.375f}});
}

TEST_F(SpriteNodeTest, FlipShowsOnlyAfterTheNextRebuild) {
    useCentredNaturalSprite();
    // setFlipX alone does not mark the transform dirty, so this refresh keeps the old texture
    // coordinates.
    m_sprite->setFlipX(true);
    refresh();
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[0].texCoord.x, 0.125f);

    // Setting the position marks the transform dirty, so the next refresh rebuilds the quad with
    // the flip.
    m_sprite->setPosition(vector3d(0, 0, 0));
    refresh();
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[0].texCoord.x, 0.375f);
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[1].texCoord.x, 0.125f);
}

TEST_F(SpriteNodeTest, ImagePivotTakesEffectWithTheNextTransformUpdate) {
    useCentredNaturalSprite();
    m_sprite->setImagePivotPoint(vector2d(0, 0));
    // The pivot setter marks the transform dirty but leaves the quad alone until the next refresh.
    EXPECT_TRUE(m_sprite->isTransformDirty());
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[0].position.x, -32.0f);
    refresh();
    // With pivot (0, 0) the quad spans 0 to 64 by 0 to 32.
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[2].position.y, 32.0f);
}

TEST_F(SpriteNodeTest, HorizontalStretchModes) {
    // X axis only; y stays natural with pivot 0, so y spans 0 to 32 at v 0.125 to 0.375.
    struct Case {
        const char* name;
        int32_t mode;
        // rect is the atlas region in texture coordinates, pivotX the image pivot, boundsX the
        // bound set before the rebuild.
        rectf rect;
        float pivotX;
        float boundsX;
        // wrap is the WrapType: 0 is repeat (kWrapRepeat saves as 0) and 1 is the default.
        int32_t wrap;
        bool flipX;
        // left and right are the quad's x edges and uLeft and uRight their u; boundsAfter is the
        // Bounds.x expected after the rebuild.
        float left, right, uLeft, uRight;
        float boundsAfter;
    };
    // Clip cases traced: pivot 10 puts the natural edges at -10 and 54; cutting at 0 adds 10/256 =
    // 0.0390625 to u, giving 0.1640625, and a bound of 40 cuts 14 more pixels, 14/256 = 0.0546875
    // off 0.375, giving 0.3203125; flipped, the same cuts come from the other end: 0.375 -
    // 0.0390625 and 0.125 + 0.0546875.
    const Case cases[] = {
        // The region keeps its 64 pixels; bounds stay.
        {"natural", 0, kRegion, 0, 300, 1, false, 0, 64, 0.125f, 0.375f, 300},
        // Modes 4 to 15 act as natural.
        {"mode 9", 9, kRegion, 0, 300, 1, false, 0, 64, 0.125f, 0.375f, 300},
        // Fill: from the pivot's edge to Bounds.x.
        {"fill", 1, kRegion, 0, 300, 1, false, 0, 300, 0.125f, 0.375f, 300},
        // Fill with repeat but a partial region stretches.
        {"fill partial repeat", 1, kRegion, 0, 300, 0, false, 0, 300, 0.125f, 0.375f, 300},
        // Fill with repeat across the whole texture width (256): twice across for 512.
        {"fill repeat", 1, rectf(0, 0.125f, 1, 0.375f), 0, 512, 0, false, 0, 512, 0, 2, 512},
        // Fit bounds: Bounds.x becomes the logical width.
        {"fit bounds", 2, kRegion, 0, 300, 1, false, 0, 64, 0.125f, 0.375f, 64},
        // Clip, left edge at -10: cut at 0 and uL moves 10 pixels (10 / 256) right.
        {"clip left", 3, kRegion, 10, 300, 1, false, 0, 54, 0.1640625f, 0.375f, 300},
        // Clip at both ends: right edge 54 cut to 40, uR moves 14 pixels left.
        {"clip both", 3, kRegion, 10, 40, 1, false, 0, 40, 0.1640625f, 0.3203125f, 40},
        // Flipped and clipped: the left edge shows the texel that was at x = 0 before the cut,
        // which is 10 pixels in from the region's right edge.
        {"clip flipped", 3, kRegion, 10, 40, 1, true, 0, 40, 0.3359375f, 0.1796875f, 40},
        // Wholly beyond the bound: nothing left to draw.
        {"clip outside", 3, kRegion, -100, 40, 1, false, 100, 100, 0.125f, 0.125f, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh atlas and sprite per case, so bounds, wrap and flip never leak between cases.
        const auto atlas = makeAtlas(c.rect, vector2d(), vector2d());
        auto sprite = makeSprite();
        // No y mode here touches the 77, so checking it afterwards shows that an X mode changes
        // only Bounds.x.
        sprite->setBounds(vector3d(c.boundsX, 77, 0));
        sprite->setWrapType(c.wrap);
        sprite->setFlipX(c.flipX);
        sprite->setImagePivotPoint(vector2d(c.pivotX, 0));
        sprite->setImageStretchY(kImageStretchNatural);
        sprite->setImageStretchX(c.mode);
        sprite->setImage(atlas.get());
        refresh(sprite.get());
        expectQuad(*sprite, {{c.left, 0, c.uLeft, 0.125f},
                             {c.right, 0, c.uRight, 0.125f},
                             {c.right, 32, c.uRight, 0.375f},
                             {c.left, 32, c.uLeft, 0.375f}});
        // Only fit bounds rewrites Bounds.x, to the logical width 64; the other modes keep the
        // value given.
        EXPECT_FLOAT_EQ(sprite->getBounds().x, c.boundsAfter);
        EXPECT_FLOAT_EQ(sprite->getBounds().y, 77);
    }
}

TEST_F(SpriteNodeTest, VerticalStretchModesUseTheVerticalSpacingAndBound) {
    // Spacing before (0, 3) and after (0, 5): the logical height is 3 + 32 + 5 = 40.
    const auto atlas = makeAtlas(kRegion, vector2d(0, 3), vector2d(0, 5));
    m_sprite->setImageStretchX(kImageStretchNatural);
    m_sprite->setBounds(vector3d(10, 500, 0));
    m_sprite->setImage(atlas.get());  // ImageStretchY 2 by default
    EXPECT_FLOAT_EQ(m_sprite->getBounds().y, 40);
    EXPECT_FLOAT_EQ(m_sprite->getBounds().x, 10);

    // Fill: from y = 3 down to Bounds.y - a.y = 95.
    m_sprite->setBounds(vector3d(10, 100, 0));
    m_sprite->setImageStretchY(kImageStretchFill);
    refresh();
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[0].position.y, 3);
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[3].position.y, 95);

    // Clip with the image pivot 13 pixels down: the top edge at -10 moves vT 10 texels (10/128).
    m_sprite->setImageStretchY(kImageStretchClip);
    // Pivot 13 puts the natural top at 3 - 13 = -10 and the bottom at 35 - 13 = 22, inside the
    // bound of 100, so only the top is cut.
    m_sprite->setImagePivotPoint(vector2d(0, 13));
    refresh();
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[0].position.y, 0);
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[0].texCoord.y, 0.203125f);
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[3].position.y, 22);
    // The bottom is not cut, so its v stays 0.375.
    EXPECT_FLOAT_EQ(m_sprite->getQuad().vertices[3].texCoord.y, 0.375f);
}

TEST_F(SpriteNodeTest, FitBoundsOverridesLoadedBoundsAtEveryRebuild) {
    // In the default fit-bounds mode on both axes, setImage writes the 64 x 32 region size into
    // Bounds.
    m_sprite->setImage(m_atlas.get());
    EXPECT_FLOAT_EQ(m_sprite->getBounds().x, 64);
    EXPECT_FLOAT_EQ(m_sprite->getBounds().y, 32);

    auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
    collection->setVector3d("Bounds", vector3d(300, 200, 0));
    // Loading writes Bounds as given and does not rebuild, so 300 shows until the next refresh.
    m_sprite->loadProperties(collection.get());
    EXPECT_FLOAT_EQ(m_sprite->getBounds().x, 300);
    refresh();
    // The rebuild in fit-bounds mode puts 64 x 32 back over the loaded value.
    EXPECT_FLOAT_EQ(m_sprite->getBounds().x, 64);
    EXPECT_FLOAT_EQ(m_sprite->getBounds().y, 32);
    // Once the bounds agree, a refresh leaves the transform clean.
    refresh();
    EXPECT_FALSE(m_sprite->isTransformDirty());
}

// ---- colour, collecting and drawing ---------------------------------------------------------

TEST_F(SpriteNodeTest, VerticesTakeTheAbsoluteTint) {
    auto parent = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    // Tints combine channel by channel: parent 0xFF00FFFF with sprite 0xFFFF00FF leaves only alpha
    // and blue at full, 0xFF0000FF.
    parent->setTintColor(color(0xFF00FFFFu));
    auto sprite = makeSprite(parent.get());
    sprite->setImage(m_atlas.get());
    sprite->setTintColor(color(0xFFFF00FFu));
    RenderList list;
    // The colour reaches the vertices when the parent is collected, which works out the child's
    // absolute tint.
    parent->collectRenderables(list);
    for (const Vertex2D& vertex : sprite->getQuad().vertices)
        EXPECT_EQ(vertex.vertexColor.getArgb(), 0xFF0000FFu);
}

TEST_F(SpriteNodeTest, CollectAddsOnlyDrawableSpritesButAlwaysTheirChildren) {
    // A child sprite with its own image at z 5; its render item comes after its parent's.
    auto child = makeSprite(m_sprite.get());
    child->setImage(m_atlas.get());
    child->setPosition(vector3d(0, 0, 5));

    // The sprite clips its children, which must not matter for a sprite.
    m_sprite->setChildrenClipped(true);
    struct Case {
        const char* name;
        bool hasImage;
        uint32_t tint;
        bool visible;
        size_t expectedCount;
    };
    // Each case sets image, tint and visibility, so no case depends on the one before; alpha 1 is
    // already enough to draw.
    const Case cases[] = {
        {"drawable", true, 0xFFFFFFFFu, true, 2},
        {"no image", false, 0xFFFFFFFFu, true, 1},
        // The child's absolute alpha is 0 as well.
        {"alpha 0", true, 0x00FFFFFFu, true, 0},
        {"alpha 1", true, 0x01FFFFFFu, true, 2},
        {"hidden", true, 0xFFFFFFFFu, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sprite->setImage(c.hasImage ? m_atlas.get() : nullptr);
        m_sprite->setTintColor(color(c.tint));
        m_sprite->setVisible(c.visible);
        RenderList list;
        m_sprite->collectRenderables(list);
        // A wrong count ends the test here, before the list is indexed.
        ASSERT_EQ(list.size(), c.expectedCount);
        if (c.expectedCount == 0) continue;
        const RenderItem& last = list[list.size() - 1];
        EXPECT_EQ(last.node, child.get());
        // The item carries the z of the child's position.
        EXPECT_FLOAT_EQ(last.z, 5.0f);
        // The sort key equals the address of the image texture the sprite draws.
        EXPECT_EQ(last.sortKey, reinterpret_cast<uintptr_t>(m_imageTexture.get()));
        if (c.expectedCount == 2) {
            EXPECT_EQ(list[0].node, m_sprite.get());
        }
    }
}

TEST_F(SpriteNodeTest, SpritesWithOneMaterialShareOneBatchedDraw) {
    // The recording driver keeps each draw's vertices and material for inspection.
    CRecordingVideoDriver driver;
    useCentredNaturalSprite();
    auto second = makeSprite();
    second->setImage(m_atlas.get());
    // Set before refresh, so the quad is rebuilt at x 200.
    second->setPosition(vector3d(200, 0, 0));
    refresh(second.get());
    auto added = makeSprite();
    added->setImage(m_atlas.get());
    // Blend type 1 switches the material type from 24 to 25, so this sprite cannot join the other
    // two sprites' draw.
    added->setBlendType(1);
    refresh(added.get());

    CQuadBatch2D* batch = driver.getQuadBatch2D();
    // Between begin and end each render call adds its quad to the batch, and consecutive quads
    // with equal materials end up in one draw.
    batch->begin();
    m_sprite->render(&driver, nullptr);
    second->render(&driver, nullptr);
    added->render(&driver, nullptr);
    batch->end();

    const auto& draws = driver.getDraws();
    // Two draws: the first two sprites merged, then the sprite with the other blend type.
    ASSERT_EQ(draws.size(), 2u);
    // Eight vertices for two quads, drawn as four triangles.
    ASSERT_EQ(draws[0].vertices.size(), 8u);
    EXPECT_EQ(draws[0].primitiveCount, 4u);
    EXPECT_EQ(draws[0].material.m_materialType, 24u);
    EXPECT_EQ(draws[0].material.m_textureLayers[0].m_texture, m_imageTexture.get());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[0].vertices[i], m_sprite->getQuad().vertices[i]);
        EXPECT_EQ(draws[0].vertices[4 + i], second->getQuad().vertices[i]);
    }
    // Untinted vertices are opaque white.
    EXPECT_EQ(draws[0].vertices[0].vertexColor.getArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(draws[1].material.m_materialType, 25u);

    // Without an image nothing reaches the batch.
    driver.clearRecords();
    batch->begin();
    // A null image clears layer 0, and render then adds nothing.
    m_sprite->setImage(nullptr);
    m_sprite->render(&driver, nullptr);
    batch->end();
    EXPECT_TRUE(driver.getDraws().empty());
}

// Sprites drawn frame after frame through one batch: whatever a sprite's setters change in its
// material between two frames, the next frame draws it apart from an unchanged neighbour, and
// after the change is undone they share one draw again.
TEST_F(SpriteNodeTest, AMaterialChangedBetweenFramesShowsInTheNextFramesDraws) {
    // A second image texture over a texture of its own, so a frame into it gives layer 0 a
    // different texture.
    auto otherImageTexture = RefPtr<CImageTexture>::adopt(new CImageTexture(
        NameKey(nullptr, u"other.png"), stringw(u"other.png"), makeTexture(true).get()));
    auto otherAtlas = RefPtr<CAtlasTexture>::adopt(new CAtlasTexture(
        NameKey(nullptr, u"other.png"), otherImageTexture.get(), kRegion, vector2d(), vector2d()));
    struct Case {
        const char* name;
        // change alters the second sprite's material and undo restores it; both are plain function
        // pointers, so the lambdas capture nothing.
        void (*change)(SpriteNode&, CAtlasTexture* other);
        void (*undo)(SpriteNode&, CAtlasTexture* original);
    };
    const Case cases[] = {
        {"texture", [](SpriteNode& s, CAtlasTexture* other) { s.setImage(other); },
         [](SpriteNode& s, CAtlasTexture* original) { s.setImage(original); }},
        {"blend type", [](SpriteNode& s, CAtlasTexture*) { s.setBlendType(1); },
         [](SpriteNode& s, CAtlasTexture*) { s.setBlendType(0); }},
        {"additive blending", [](SpriteNode& s, CAtlasTexture*) { s.setAdditiveBlending(true); },
         [](SpriteNode& s, CAtlasTexture*) { s.setAdditiveBlending(false); }},
        {"wrap", [](SpriteNode& s, CAtlasTexture*) { s.setWrapType(kWrapRepeat); },
         [](SpriteNode& s, CAtlasTexture*) { s.setWrapType(kWrapClamp); }},
        {"copied from a sprite that adds",
         [](SpriteNode& s, CAtlasTexture*) {
             // copyFrom takes the blend type from a temporary sprite with the same image, so only
             // the material type differs afterwards.
             auto adding = makeSprite();
             adding->setImage(s.getImage());
             adding->setBlendType(1);
             s.copyFrom(adding.get(), nullptr);
         },
         [](SpriteNode& s, CAtlasTexture*) { s.setBlendType(0); }},
    };
    CRecordingVideoDriver driver;
    CQuadBatch2D* batch = driver.getQuadBatch2D();
    auto first = makeSprite();
    auto second = makeSprite();
    first->setImage(m_atlas.get());
    second->setImage(m_atlas.get());
    second->setPosition(vector3d(200, 0, 0));
    // One frame: the sprites' quads in a row, as the render list hands them to the batch.
    auto drawFrame = [&] {
        driver.clearRecords();
        refresh(first.get());
        refresh(second.get());
        batch->begin();
        first->render(&driver, nullptr);
        second->render(&driver, nullptr);
        batch->end();
        return driver.getDraws();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At the start of each case the two sprites agree and share one draw.
        ASSERT_EQ(drawFrame().size(), 1u);

        c.change(*second, otherAtlas.get());
        // Inequality is checked before drawing, so a change that does nothing fails here rather
        // than in the draw count.
        ASSERT_NE(second->getMaterial(), first->getMaterial());
        const std::vector<test::RecordedDraw> changed = drawFrame();
        ASSERT_EQ(changed.size(), 2u);
        EXPECT_EQ(changed[0].material, first->getMaterial());
        // The second draw holds exactly the changed sprite's material and quad.
        EXPECT_EQ(changed[1].material, second->getMaterial());
        EXPECT_EQ(changed[1].vertices[0], second->getQuad().vertices[0]);

        c.undo(*second, m_atlas.get());
        const std::vector<test::RecordedDraw> undone = drawFrame();
        ASSERT_EQ(undone.size(), 1u);
        // Back to one draw that holds both quads.
        EXPECT_EQ(undone[0].vertices.size(), 8u);
    }
    // The tint lives in the vertices: the sprites keep sharing their draw, in the new colour.
    second->setTintColor(color(0x80FF0000u));
    const std::vector<test::RecordedDraw> tinted = drawFrame();
    ASSERT_EQ(tinted.size(), 1u);
    // Vertex 4 is the first of the second sprite's quad, after the first sprite's four.
    EXPECT_EQ(tinted[0].vertices[4].vertexColor.getArgb(), 0x80FF0000u);
}

// A sprite of a picture whose pixels are made on use: laid out and hit from the picture's sizes
// alone, made when a frame collects it to draw, made again after its pixels were let go, and left
// out of the frame for good when the picture cannot be made.
class CountingTextureMaker : public ITextureMaker {
public:
    // Keeps the callback that makes each texture; a callback that returns null stands for a
    // picture that cannot be made.
    explicit CountingTextureMaker(std::function<RefPtr<ITexture>()> make)
        : m_make(std::move(make)) {}
    bool canMakeTextures() const override { return true; }
    // Counts every request, successful or not, so the tests can see how often the picture was
    // made.
    RefPtr<ITexture> makeTextureOf(const CImageTexture&) override {
        ++m_made;
        return m_make();
    }
    int32_t made() const { return m_made; }

private:
    std::function<RefPtr<ITexture>()> m_make;
    int32_t m_made = 0;
};

TEST_F(SpriteNodeTest, APictureMadeOnUseIsMadeWhenASpriteIsCollectedToDraw) {
    // The eager sprite's quad, to compare with.
    useCentredNaturalSprite();
    // The eager sprite's vertices, kept to compare with the made-on-use sprite's.
    Vertex2D eager[4];
    std::copy(std::begin(m_sprite->getQuad().vertices), std::end(m_sprite->getQuad().vertices),
              eager);

    // The maker hands out textures without a source image, so hits cover the whole region.
    auto maker = RefPtr<CountingTextureMaker>::adopt(
        new CountingTextureMaker([this] { return makeTexture(false); }));
    // The picture is given its 128 x 64 size and 256 x 128 texture size but has no texture yet.
    auto picture = RefPtr<CImageTexture>::adopt(CImageTexture::createMadeOnUse(
        NameKey(nullptr, u"later.png"), stringw(u"later.png"),
        dimension2du(kImageWidth, kImageHeight), kTextureSize, maker.get()));
    auto frame = RefPtr<CAtlasTexture>::adopt(
        new CAtlasTexture(NameKey(nullptr, u"later_hero.png"), picture.get(), kRegion, {}, {}));
    auto sprite = makeSprite();
    sprite->setImage(frame.get());
    sprite->setImageStretchX(kImageStretchNatural);
    sprite->setImageStretchY(kImageStretchNatural);
    sprite->setImagePivotPoint(vector2d(32.0f, 16.0f));
    // Updating the transform directly builds the quad without collecting, so nothing is made yet.
    sprite->updateTransform();
    // Laid out and hit without pixels: the whole rectangle hits, as for a picture without its
    // source image.
    EXPECT_EQ(frame->getPixelSize(), vector2d(64.0f, 32.0f));
    // (0, 0) lies inside the -32 to 32 span and (40, 0) lies outside it.
    EXPECT_TRUE(sprite->isDrawnAt(vector3d(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(sprite->isDrawnAt(vector3d(40.0f, 0.0f, 0.0f)));
    EXPECT_EQ(maker->made(), 0);
    // The same corners and texture coordinates (the colour comes with the first collection).
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sprite->getQuad().vertices[i].position, eager[i].position) << i;
        EXPECT_EQ(sprite->getQuad().vertices[i].texCoord, eager[i].texCoord) << i;
    }

    // Collected for a frame: made once, drawn with it.
    RenderList list;
    sprite->collectRenderables(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(maker->made(), 1);
    // Collecting made the texture and stored it in the picture.
    ASSERT_TRUE(picture->m_texture);
    CRecordingVideoDriver driver;
    CQuadBatch2D* batch = driver.getQuadBatch2D();
    batch->begin();
    sprite->render(&driver, nullptr);
    batch->end();
    ASSERT_EQ(driver.getDraws().size(), 1u);
    // Layer 0 holds the picture, the image texture, just as for an eager sprite.
    EXPECT_EQ(driver.getDraws()[0].material.m_textureLayers[0].m_texture, picture.get());
    list.clear();
    // A second collection while the texture is present does not make it again.
    sprite->collectRenderables(list);
    EXPECT_EQ(maker->made(), 1);

    // Let go, then collected again: made again.
    EXPECT_TRUE(picture->dropTexture());
    EXPECT_FALSE(picture->m_texture);
    EXPECT_EQ(frame->getPixelSize(), vector2d(64.0f, 32.0f));
    list.clear();
    sprite->collectRenderables(list);
    EXPECT_EQ(list.size(), 1u);
    // Collected again after the drop, so the count goes to 2.
    EXPECT_EQ(maker->made(), 2);

    // A picture that cannot be made is not drawn, and not tried again every frame.
    auto failing = RefPtr<CountingTextureMaker>::adopt(
        new CountingTextureMaker([] { return RefPtr<ITexture>(); }));
    auto broken = RefPtr<CImageTexture>::adopt(CImageTexture::createMadeOnUse(
        NameKey(nullptr, u"broken.png"), stringw(u"broken.png"),
        dimension2du(kImageWidth, kImageHeight), kTextureSize, failing.get()));
    auto brokenFrame = RefPtr<CAtlasTexture>::adopt(
        new CAtlasTexture(NameKey(nullptr, u"broken_hero.png"), broken.get(), kRegion, {}, {}));
    sprite->setImage(brokenFrame.get());
    // Three frames, yet the failing maker is asked only once.
    for (int i = 0; i < 3; ++i) {
        list.clear();
        sprite->collectRenderables(list);
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(failing->made(), 1);
    // A picture that could not be made also stops the sprite counting as drawn at a point inside
    // its quad.
    EXPECT_FALSE(sprite->isDrawnAt(vector3d(0.0f, 0.0f, 0.0f)));
}

// ---- hit tests ------------------------------------------------------------------------------

class SpriteNodeHitTest : public SpriteNodeTest {
protected:
    void SetUp() override {
        SpriteNodeTest::SetUp();
        // The region starts at image pixel (32, 16); everything is transparent except:
        setAlpha(33, 17, 255);  // region texel (1, 1)
        setAlpha(95, 32, 255);  // region texel (63, 16), the last column
        setAlpha(96, 32, 255);  // just right of the region
        setAlpha(40, 20, 20);   // region texel (8, 4): at the threshold
        setAlpha(41, 20, 21);   // region texel (9, 4): just above it
        setAlpha(37, 30, 255);  // region texel (5, 14)
        // The new texture is made only after the writes and handed to the image texture, so it is
        // built from the updated alpha.
        m_texture = makeTexture(true);
        m_imageTexture->setTexture(m_texture.get());
        // The centred sprite maps a point (x, y) to region texel (x + 32, y + 16), which is image
        // pixel (x + 64, y + 32).
        useCentredNaturalSprite();
    }
};

TEST_F(SpriteNodeHitTest, OnlyOpaqueTexelsOfTheRegionHit) {
    struct Case {
        const char* name;
        float x, y;
        bool flipX;
        bool hit;
    };
    // Traced: (-30.5, -14.01) becomes (1.5, 1.99) in the region and truncates to texel (1, 1);
    // (-24, -12) reads texel (8, 4) with alpha 20 and misses, (-23, -12) reads (9, 4) with alpha
    // 21 and hits. Flipped, the offset u becomes 64 - u before truncating: x = -31 gives 64 - 1 =
    // 63, and x = 31 gives 64 - 63 = 1.
    const Case cases[] = {
        {"texel (1, 1)", -31, -15, false, true},
        {"texel (2, 1) is transparent", -30, -15, false, false},
        {"fractions truncate", -30.5f, -14.01f, false, true},
        {"texel (63, 16)", 31, 0, false, true},
        {"right of the region", 32, 0, false, false},
        {"left of the region", -33, -15, false, false},
        {"alpha 20 does not hit", -24, -12, false, false},
        {"alpha 21 hits", -23, -12, false, true},
        {"flipped: (-31, 0) tests column 63", -31, 0, true, true},
        {"flipped: texel (1, 1) moved to the right", 31, -15, true, true},
        {"flipped: (-31, -15) is now transparent", -31, -15, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flip is set on the same sprite in each case, and the hit test takes it at once
        // without a refresh.
        m_sprite->setFlipX(c.flipX);
        EXPECT_EQ(m_sprite->hitTest(vector3d(c.x, c.y, 0)), c.hit);
    }
}

TEST_F(SpriteNodeHitTest, NodeStateGatesTheHitTest) {
    const vector3d opaque(-31, -15, 0);
    ASSERT_TRUE(m_sprite->hitTest(opaque));

    // Own alpha 20 blocks hits and 21 lets them through, the same threshold as for texel alpha.
    m_sprite->setTintColor(color(0x14FFFFFFu));  // own alpha 20
    EXPECT_FALSE(m_sprite->hitTest(opaque));
    m_sprite->setTintColor(color(0x15FFFFFFu));
    EXPECT_TRUE(m_sprite->hitTest(opaque));

    m_sprite->setCanBeHit(false);
    EXPECT_FALSE(m_sprite->hitTest(opaque));
    m_sprite->setCanBeHit(true);
    m_sprite->setVisible(false);
    EXPECT_FALSE(m_sprite->hitTest(opaque));
    m_sprite->setVisible(true);

    // A node squashed to nothing covers no pixels.
    m_sprite->setScale(vector3d(0, 0, 1));
    refresh();
    EXPECT_FALSE(m_sprite->hitTest(opaque));
    m_sprite->setScale(vector3d(1, 1, 1));
    refresh();

    // Hits fail first with no texture behind the image texture, then with no image at all.
    m_imageTexture->setTexture(nullptr);
    EXPECT_FALSE(m_sprite->hitTest(opaque));
    m_sprite->setImage(nullptr);
    EXPECT_FALSE(m_sprite->hitTest(opaque));
}

TEST_F(SpriteNodeHitTest, TextureWithoutSourceImageHitsTheWholeRegion) {
    // A texture without a source image; a fresh image texture and atlas frame over it replace the
    // fixture's.
    m_texture = makeTexture(false);
    m_imageTexture = RefPtr<CImageTexture>::adopt(
        new CImageTexture(NameKey(nullptr, u"bare.png"), stringw(u"bare.png"), m_texture.get()));
    m_atlas = makeAtlas(kRegion, vector2d(), vector2d());
    m_sprite->setImage(m_atlas.get());
    // Any point of the 64 x 32 rectangle hits, fractions included; x = 32 lies past the right edge
    // and y = -17 above the top.
    EXPECT_TRUE(m_sprite->hitTest(vector3d(-30, -15, 0)));
    EXPECT_TRUE(m_sprite->hitTest(vector3d(31.5f, 15.5f, 0)));
    EXPECT_FALSE(m_sprite->hitTest(vector3d(32, 0, 0)));
    EXPECT_FALSE(m_sprite->hitTest(vector3d(0, -17, 0)));
}

// A trimmed atlas frame (its clear border kept as space) without pixels to test hits over the
// whole picture, as the untrimmed frame did: clicks around a figure reach it as before.
TEST_F(SpriteNodeHitTest, TextureWithoutSourceImageHitsTheWholeTrimmedPicture) {
    m_texture = makeTexture(false);
    m_imageTexture = RefPtr<CImageTexture>::adopt(
        new CImageTexture(NameKey(nullptr, u"bare.png"), stringw(u"bare.png"), m_texture.get()));
    m_atlas = makeAtlas(kRegion, vector2d(3, 2), vector2d(5, 4));
    m_sprite->setImage(m_atlas.get());
    // The picture is 72 x 38 with its pivot at (32, 16): x from -32 to 40, y from -16 to 22.
    struct Case {
        float x, y;
        bool hit;
    };
    // Left and top edges are inside while right and bottom edges are outside: -32 hits but -32.5
    // does not, and 40 and 22 miss.
    const Case cases[] = {
        {-32, -16, true}, {-31, 0, true}, {39.5f, 21.5f, true}, {0, 21, true},
        {40, 0, false},   {0, 22, false}, {-32.5f, 0, false},   {0, -16.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(m_sprite->hitTest(vector3d(c.x, c.y, 0)), c.hit);
    }
}

TEST_F(SpriteNodeHitTest, StretchModesMapPointsToTexels) {
    // Fill across 128 pixels: the 64-wide image is scaled by two, so x = 2.5 reads column 1.
    m_sprite->setImagePivotPoint(vector2d(0, 0));
    m_sprite->setImageStretchY(kImageStretchNatural);
    m_sprite->setImageStretchX(kImageStretchFill);
    m_sprite->setBounds(vector3d(128, 32, 0));
    refresh();
    // Halving x = 2.5 gives 1.25, which reads column 1, row 1, the opaque texel (1, 1); 1.5 halves
    // to 0.75, which reads column 0 and is transparent.
    EXPECT_TRUE(m_sprite->hitTest(vector3d(2.5f, 1, 0)));
    EXPECT_FALSE(m_sprite->hitTest(vector3d(1.5f, 1, 0)));
    // (127, 16) halves to (63.5, 16), which reads texel (63, 16).
    EXPECT_TRUE(m_sprite->hitTest(vector3d(127, 16, 0)));

    // A zero bound in fill mode maps nowhere.
    m_sprite->setBounds(vector3d(0, 32, 0));
    EXPECT_FALSE(m_sprite->hitTest(vector3d(0, 1, 0)));

    // Clipped: with the image pivot 10 pixels in, column 5 sits at x = -5, cut off and not hit.
    m_sprite->setBounds(vector3d(100, 32, 0));
    m_sprite->setImageStretchX(kImageStretchClip);
    m_sprite->setImagePivotPoint(vector2d(10, 0));
    refresh();
    EXPECT_FALSE(m_sprite->hitTest(vector3d(-5, 14, 0)));
    // With the pivot back at 0 the same texel lies inside the bound and hits.
    m_sprite->setImagePivotPoint(vector2d(0, 0));
    refresh();
    // With pivot 0, (5, 14) reads texel (5, 14), which has alpha 255.
    EXPECT_TRUE(m_sprite->hitTest(vector3d(5, 14, 0)));
}

// ---- properties -----------------------------------------------------------------------------

Value intValue(int32_t value) {
    // Wraps a value in property data for the setters; adopt takes the creation reference.
    return Value::adopt(new CPropertyDataInt(value));
}

Value boolValue(bool value) {
    return Value::adopt(new CPropertyDataBool(value));
}

Value textValue(const char* text) {
    return Value::adopt(new CPropertyDataString(string(text)));
}

TEST_F(SpriteNodeTest, PropertyRowsFollowBaseNodeRows) {
    const PropertyTable& table = m_sprite->getPropertyTable();
    const char* const names[] = {
        "ImageStretchX", "ImageStretchY", "ImagePivotPoint",  "WrapType",    "FlipX",
        "FlipY",         "BlendType",     "AdditiveBlending", "AtlasTexture"};
    // 26 rows: CanBeHit sits at 16, and the nine sprite rows follow in order at 17 to 25.
    EXPECT_EQ(table.getRowCount(), 26u);
    EXPECT_EQ(table.indexOf(string("CanBeHit")), 16);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(table.indexOf(string(names[i])), 17 + i) << names[i];
    // Every call returns the same table object.
    EXPECT_EQ(&table, &m_sprite->getPropertyTable());
}

TEST_F(SpriteNodeTest, PropertySettersKeepTheirRangesAndZeroOtherTypes) {
    SpriteNode& sprite = *m_sprite;
    auto getInt = [&](const char* name) {
        return getPropertyValue<CPropertyDataInt>(getPropertyByName(&sprite, string(name)));
    };
    auto getBool = [&](const char* name) {
        return getPropertyValue<CPropertyDataBool>(getPropertyByName(&sprite, string(name)));
    };

    // Stretch values keep only their low four bits: 0x13 becomes 3 and -1 becomes 15, which pack
    // to 0x3F00.
    setPropertyByName(&sprite, string("ImageStretchX"), intValue(0x13));
    setPropertyByName(&sprite, string("ImageStretchY"), intValue(-1));
    EXPECT_EQ(getInt("ImageStretchX"), 3);
    EXPECT_EQ(getInt("ImageStretchY"), 15);
    EXPECT_EQ(sprite.getStretchModes(), 0x3F00u);
    // A value of the wrong type, even text that holds a number, sets 0.
    setPropertyByName(&sprite, string("ImageStretchX"), textValue("2"));
    EXPECT_EQ(getInt("ImageStretchX"), 0);

    // WrapType accepts 4; 7 and -1 are refused and leave the 4 in place, while a bool sets 0.
    setPropertyByName(&sprite, string("WrapType"), intValue(4));
    EXPECT_EQ(getInt("WrapType"), 4);
    setPropertyByName(&sprite, string("WrapType"), intValue(7));
    setPropertyByName(&sprite, string("WrapType"), intValue(-1));
    EXPECT_EQ(getInt("WrapType"), 4);
    setPropertyByName(&sprite, string("WrapType"), boolValue(true));
    EXPECT_EQ(getInt("WrapType"), 0);

    // BlendType 1 picks material type 25; unlike WrapType, the out-of-range values 5 and -1 reset
    // it to 0 and material type 24.
    setPropertyByName(&sprite, string("BlendType"), intValue(1));
    EXPECT_EQ(getInt("BlendType"), 1);
    EXPECT_EQ(sprite.getMaterial().m_materialType, 25u);
    setPropertyByName(&sprite, string("BlendType"), intValue(5));
    EXPECT_EQ(getInt("BlendType"), 0);
    EXPECT_EQ(sprite.getMaterial().m_materialType, 24u);
    setPropertyByName(&sprite, string("BlendType"), intValue(-1));
    EXPECT_EQ(getInt("BlendType"), 0);

    setPropertyByName(&sprite, string("FlipX"), boolValue(true));
    setPropertyByName(&sprite, string("AdditiveBlending"), boolValue(true));
    EXPECT_TRUE(getBool("FlipX"));
    EXPECT_TRUE(sprite.getMaterial().m_additiveBlending);
    // An int for a bool row, or a null value, sets false.
    setPropertyByName(&sprite, string("FlipX"), intValue(1));
    setPropertyByName(&sprite, string("AdditiveBlending"), Value());
    EXPECT_FALSE(getBool("FlipX"));
    EXPECT_FALSE(getBool("AdditiveBlending"));

    setPropertyByName(&sprite, string("ImagePivotPoint"),
                      Value::adopt(new CPropertyDataVector2d(vector2d(3, 4))));
    EXPECT_EQ(getPropertyValue<CPropertyDataVector2d>(
                  getPropertyByName(&sprite, string("ImagePivotPoint"))),
              vector2d(3, 4));
    // An int for the vector row sets the pivot to (0, 0).
    setPropertyByName(&sprite, string("ImagePivotPoint"), intValue(1));
    EXPECT_EQ(sprite.getImagePivotPoint(), vector2d(0, 0));
}

TEST_F(SpriteNodeTest, SavesOnlyChangedValuesAndLoadsThemBack) {
    auto empty = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
    // A sprite left at its defaults saves nothing.
    m_sprite->saveProperties(empty.get());
    EXPECT_EQ(empty->getCount(), 0);

    m_sprite->setImageStretchX(kImageStretchClip);
    m_sprite->setImagePivotPoint(vector2d(5, 6));
    m_sprite->setWrapType(kWrapRepeat);
    m_sprite->setFlipY(true);
    m_sprite->setBlendType(1);
    m_sprite->setAdditiveBlending(true);
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
    m_sprite->saveProperties(saved.get());
    // Six changed settings give six keys; FlipX and ImageStretchY stay at their defaults and are
    // left out.
    const char* const keys[] = {"ImageStretchX", "ImagePivotPoint", "WrapType",
                                "FlipY",         "BlendType",       "AdditiveBlending"};
    EXPECT_EQ(saved->getCount(), 6);
    for (const char* key : keys)
        EXPECT_GE(saved->indexOf(string(key)), 0) << key;
    // kWrapRepeat is stored as 0.
    EXPECT_EQ(saved->getInt("WrapType"), 0);

    // A fresh sprite loads the six keys and keeps its defaults for the rest, so ImageStretchY is 2
    // and FlipX is false.
    auto loaded = makeSprite();
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getImageStretchX(), 3);
    EXPECT_EQ(loaded->getImageStretchY(), 2);
    EXPECT_EQ(loaded->getImagePivotPoint(), vector2d(5, 6));
    EXPECT_EQ(loaded->getWrapType(), 0);
    EXPECT_FALSE(loaded->getFlipX());
    EXPECT_TRUE(loaded->getFlipY());
    EXPECT_EQ(loaded->getMaterial().m_materialType, 25u);
    EXPECT_TRUE(loaded->getAdditiveBlending());
}

TEST_F(SpriteNodeTest, LoadingKeepsRangesAndZeroesOtherTypes) {
    // A starting wrap other than the default, to show that an out-of-range load keeps it.
    m_sprite->setWrapType(kWrapClampToEdge);
    auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
    // Traced: WrapType 7 is refused and clamp-to-edge stays; 0x21 keeps its low bits, 1; text for
    // a stretch mode gives 0; BlendType 9 gives 0; an int for FlipX gives false.
    collection->setInt("WrapType", 7);
    collection->setInt("ImageStretchX", 0x21);
    collection->setString("ImageStretchY", string("1"));
    collection->setInt("BlendType", 9);
    collection->setInt("FlipX", 1);
    // Blend type and flip are set first, so the load's reset of them to 0 and false is visible.
    m_sprite->setBlendType(1);
    m_sprite->setFlipX(true);
    m_sprite->loadProperties(collection.get());
    EXPECT_EQ(m_sprite->getWrapType(), kWrapClampToEdge);
    EXPECT_EQ(m_sprite->getImageStretchX(), 1);
    EXPECT_EQ(m_sprite->getImageStretchY(), 0);
    EXPECT_EQ(m_sprite->getBlendType(), 0);
    EXPECT_EQ(m_sprite->getMaterial().m_materialType, 24u);
    EXPECT_FALSE(m_sprite->getFlipX());

    auto wrongType = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
    wrongType->setBool("WrapType", true);
    m_sprite->loadProperties(wrongType.get());
    // A bool for WrapType loads as 0, which is kWrapRepeat.
    EXPECT_EQ(m_sprite->getWrapType(), kWrapRepeat);
}

TEST_F(SpriteNodeTest, AtlasTextureRowAndKeyCarryTheImage) {
    // The row takes atlas-texture property data made from the frame.
    setPropertyByName(m_sprite.get(), string("AtlasTexture"),
                      makeAtlasTextureProperty(m_atlas.get()));
    EXPECT_EQ(m_sprite->getImage(), m_atlas.get());
    EXPECT_EQ(m_sprite->getMaterial().m_textureLayers[0].m_texture, m_imageTexture.get());
    // The image arrived through the setter, so the quad was built (fit bounds: 64 x 32).
    EXPECT_FLOAT_EQ(m_sprite->getBounds().x, 64);
    EXPECT_EQ(getPropertyAtlasTexture(getPropertyByName(m_sprite.get(), string("AtlasTexture"))),
              m_atlas.get());

    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
    m_sprite->saveProperties(saved.get());
    // Saving writes the frame itself under the key, and loading it into a new sprite gives the
    // same frame.
    EXPECT_EQ(getPropertyAtlasTexture(saved->getProperty(string("AtlasTexture"))), m_atlas.get());
    auto loaded = makeSprite();
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getImage(), m_atlas.get());

    // Another type clears the image, through the row and through the key alike.
    setPropertyByName(m_sprite.get(), string("AtlasTexture"), intValue(1));
    EXPECT_EQ(m_sprite->getImage(), nullptr);
    EXPECT_EQ(getPropertyAtlasTexture(getPropertyByName(m_sprite.get(), string("AtlasTexture"))),
              nullptr);
    auto other = RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
    other->setString("AtlasTexture", string("hero.png"));
    // Text naming a file is not a frame, so loading it clears the image.
    loaded->loadProperties(other.get());
    EXPECT_EQ(loaded->getImage(), nullptr);
}

// ---- copies ---------------------------------------------------------------------------------

TEST_F(SpriteNodeTest, CloneCopiesSettingsImageAndQuad) {
    useCentredNaturalSprite();
    m_sprite->setWrapType(kWrapMirroredRepeat);
    m_sprite->setFlipX(true);
    m_sprite->setBlendType(1);
    m_sprite->setAdditiveBlending(true);
    m_sprite->setPosition(vector3d(50, 60, 0));
    refresh();
    // Counted after setup, so the reference the clone takes shows as +1.
    const int32_t references = m_atlas->getReferenceCount();

    // clone returns a new node with its creation reference, which adopt takes over.
    auto copy = RefPtr<BaseNode>::adopt(m_sprite->clone(nullptr, nullptr));
    SpriteNode* sprite = kindCast<SpriteNode>(copy.get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getImage(), m_atlas.get());
    EXPECT_EQ(m_atlas->getReferenceCount(), references + 1);
    // Natural on both axes packs to 0.
    EXPECT_EQ(sprite->getStretchModes(), 0u);
    EXPECT_EQ(sprite->getWrapType(), kWrapMirroredRepeat);
    EXPECT_TRUE(sprite->getFlipX());
    EXPECT_EQ(sprite->getImagePivotPoint(), vector2d(32, 16));
    EXPECT_EQ(sprite->getMaterial().m_materialType, 25u);
    EXPECT_TRUE(sprite->getAdditiveBlending());
    // The materials compare equal, yet the copy's quad points at the copy's own material.
    EXPECT_EQ(sprite->getMaterial(), m_sprite->getMaterial());
    EXPECT_EQ(sprite->getQuad().material, &sprite->getMaterial());
    // The copy's quad is rebuilt before comparing, and it must match the original at (50, 60) with
    // the flip.
    refresh(sprite);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sprite->getQuad().vertices[i].position, m_sprite->getQuad().vertices[i].position);
        EXPECT_EQ(sprite->getQuad().vertices[i].texCoord, m_sprite->getQuad().vertices[i].texCoord);
    }
}

}  // namespace
}  // namespace vyk
