/*
 * Tests for GSectorSpriteNode, which turns an atlas image into a fan of triangles covering the
 * sector from Angle1 to Angle2, measured clockwise from twelve o'clock. Each fixture sprite gets a
 * fresh image region and is built by a collect pass. borderPoints then reads the outer two corners
 * of every triangle, so the tests can compare where the fan meets the image edge. The tests cover
 * quarter, half and full turns, a wide image, tint-only updates, the single draw call, and saved
 * properties.
 */
#include <gtest/gtest.h>

#include "game/widgets/SectorSpriteNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"
#include "tests/support/RecordingVideoDriver.h"

namespace velmora {
namespace {

using namespace vyk;

class SectorSpriteNodeTest : public ::testing::Test {
protected:
    // Stores the region in m_image so it outlives the call; the collect pass builds the geometry.
    GSectorSpriteNode* makeSprite(uint32_t width, uint32_t height, float angle1, float angle2) {
        auto* sprite = m_world.make<GSectorSpriteNode>();
        m_image = vyk::test::makeRegion(width, height);
        sprite->setAtlasTexture(m_image.get());
        sprite->setAngle1(angle1);
        sprite->setAngle2(angle2);
        test::WidgetWorld::collect(sprite);
        return sprite;
    }

    // The border points of the triangles (their second and third corners), in order.
    static std::vector<vector2d> borderPoints(const GSectorSpriteNode* sprite) {
        std::vector<vector2d> points;
        const array<Vertex2D>& v = sprite->getVertices();
        // Vertices come in triples whose first corner is the centre; the i + 2 bound skips a
        // trailing partial triple.
        for (uint32_t i = 0; i + 2 < v.size(); i += 3) {
            points.emplace_back(v[i + 1].position.x, v[i + 1].position.y);
            points.emplace_back(v[i + 2].position.x, v[i + 2].position.y);
        }
        return points;
    }

    test::WidgetWorld m_world;
    RefPtr<CAtlasTexture> m_image;
};

void expectPoints(const std::vector<vector2d>& actual, const std::vector<vector2d>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3) << i;
    }
}

TEST_F(SectorSpriteNodeTest, AQuarterOfASquareIsTwoTrianglesFromTwelveToThree) {
    GSectorSpriteNode* sprite = makeSprite(100, 100, 0, 90);
    // On a square image the top-right corner lies 45 degrees from twelve o'clock.
    EXPECT_FLOAT_EQ(sprite->getDiagonalAngle(), 45.0f);
    // The collect pass built the geometry and cleared the dirty flag.
    EXPECT_FALSE(sprite->isGeometryDirty());
    // The span from 0 to 90 crosses the corner at 45, so it splits into two triangles: top middle
    // to corner, then corner to right middle.
    expectPoints(borderPoints(sprite), {{50, 0}, {100, 0}, {100, 0}, {100, 50}});
    EXPECT_EQ(sprite->getVertices()[0].position, vector3d(50, 50, 0));
    // Texture coordinates are positions divided by image size. The centre (50,50) maps to
    // (0.5,0.5), and vertex 5, the second triangle's end at (100,50), maps to (1,0.5).
    EXPECT_EQ(sprite->getVertices()[0].texCoord, vector2d(0.5f, 0.5f));
    EXPECT_EQ(sprite->getVertices()[5].texCoord, vector2d(1.0f, 0.5f));
}

TEST_F(SectorSpriteNodeTest, HalfASquareEndsAtTheMiddleOfTheBottom) {
    GSectorSpriteNode* sprite = makeSprite(100, 100, 0, 180);
    // Ending at 180 adds a third triangle from the bottom-right corner to the bottom middle.
    expectPoints(borderPoints(sprite),
                 {{50, 0}, {100, 0}, {100, 0}, {100, 100}, {100, 100}, {50, 100}});
}

TEST_F(SectorSpriteNodeTest, TheWholeTurnIsFiveTriangles) {
    GSectorSpriteNode* sprite = makeSprite(100, 100, 0, 360);
    // A full turn needs one triangle per corner plus one that closes back at the top middle, five
    // in all, each starting where the last ended.
    expectPoints(borderPoints(sprite), {{50, 0},
                                        {100, 0},
                                        {100, 0},
                                        {100, 100},
                                        {100, 100},
                                        {0, 100},
                                        {0, 100},
                                        {0, 0},
                                        {0, 0},
                                        {50, 0}});
}

TEST_F(SectorSpriteNodeTest, OnAWideImageTheCornerSitsAtItsTrueDirection) {
    // 26.565051 is atan(1/2) in degrees, so the end angle is about 63.43. That is the direction of
    // the top-right corner of a 200 by 100 image seen from its centre, 100 right and 50 up, and
    // the last border point must land exactly there.
    GSectorSpriteNode* sprite = makeSprite(200, 100, 0, 90.0f - 26.565051f);
    const std::vector<vector2d> points = borderPoints(sprite);
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points.back().x, 200.0f, 1e-2);
    EXPECT_NEAR(points.back().y, 0.0f, 1e-2);
}

TEST_F(SectorSpriteNodeTest, ATintChangeRecoloursWithoutRebuilding) {
    GSectorSpriteNode* sprite = makeSprite(64, 64, 0, 360);
    const vector3d corner = sprite->getVertices()[1].position;
    // The tint is read back through getArgb on a vertex, while the dirty flag and the unchanged
    // corner position show nothing was rebuilt.
    sprite->setTintColor(color(0x80FF0000u));
    test::WidgetWorld::collect(sprite);
    EXPECT_FALSE(sprite->isGeometryDirty());
    EXPECT_EQ(sprite->getVertices()[1].vertexColor.getArgb(), 0x80FF0000u);
    EXPECT_EQ(sprite->getVertices()[1].position, corner);
}

TEST_F(SectorSpriteNodeTest, ItDrawsATriangleListInItsOwnFrame) {
    GSectorSpriteNode* sprite = makeSprite(64, 64, 0, 180);
    sprite->setPosition(vector3d(10, 20, 0));
    test::WidgetWorld::collect(sprite);
    vyk::test::CRecordingVideoDriver driver;
    // A half turn on a square is three triangles, sent in one triangle-list draw.
    sprite->render(&driver, nullptr);
    ASSERT_EQ(driver.getDraws().size(), 1u);
    EXPECT_EQ(driver.getDraws()[0].primitiveType, kPrimitiveTriangles);
    EXPECT_EQ(driver.getDraws()[0].primitiveCount, 3u);
    // The node's absolute transform travels with the draw itself, and the driver's world transform
    // is left at identity.
    EXPECT_TRUE(test::sameMatrix(driver.getDraws()[0].world, sprite->getAbsoluteTransform()));
    EXPECT_TRUE(test::sameMatrix(driver.getTransform(kTransformWorld), Matrix4::identity()));
}

TEST_F(SectorSpriteNodeTest, AnglesAreSavedAndTheEndAngleEvenAtItsDefault) {
    auto* sprite = m_world.make<GSectorSpriteNode>();
    RefPtr<IPropertyData> value;
    const RefPtr<PropertyCollection> out = test::saved(sprite);
    // Angle2 is saved even at its default of 360, while a default Angle1 and an unset image are
    // not.
    EXPECT_TRUE(findPropertyKey(*out, "Angle2", value));
    EXPECT_FLOAT_EQ(getPropertyValue<CPropertyDataFloat>(value), 360.0f);
    EXPECT_FALSE(findPropertyKey(*out, "Angle1", value));
    EXPECT_FALSE(findPropertyKey(*out, "AtlasTexture", value));
    // Without an image nothing is drawn.
    RenderList list;
    // No atlas texture was set, so the collect pass adds nothing to the list.
    sprite->collectRenderables(list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace velmora
