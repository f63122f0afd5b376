/*
 * Tests for two widgets: a hint node that binds its child parts by name, and a rectangle that
 * draws a fill or an outline. The rectangle cases render into a recording video driver and check
 * the recorded draw calls, vertices, indices and transforms. The hint is loaded from XML and
 * cloned; the rectangle fixture places and sizes a node and collects it once before each test
 * renders.
 */
#include <gtest/gtest.h>

#include "engine/scene/TextNode.h"
#include "game/widgets/HintNode.h"
#include "game/widgets/RectangleNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"
#include "tests/support/RecordingVideoDriver.h"

namespace velmora {
namespace {

using namespace vyk;

// Although loaded with Visible set to 1, the hint ends up hidden. The child named "Title" is a
// SpriteNode and leaves getTitle null, and "ArrowR" binds while getArrowL stays null.
TEST(HintNodeTest, ItBindsItsPartsByNameAndStartsHidden) {
    test::WidgetWorld world;
    BaseNode* node = world.load(R"(<SceneNode Type="GHintNode"><Properties>
        <bool Name="Visible" Value="1"/></Properties>
        <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Title"/></Properties></SceneNode>
        <SceneNode Type="TextNode"><Properties><string Name="Name" Value="Text"/></Properties></SceneNode>
        <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Arrow"/></Properties></SceneNode>
        <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="ArrowR"/></Properties></SceneNode>
        </SceneNode>)");
    auto* hint = dynamic_cast<GHintNode*>(node);
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(hint->getTitle(), nullptr);
    ASSERT_NE(hint->getText(), nullptr);
    EXPECT_EQ(hint->getText()->getName(), NameId("Text"));
    EXPECT_NE(hint->getArrow(), nullptr);
    EXPECT_EQ(hint->getArrowL(), nullptr);
    EXPECT_NE(hint->getArrowR(), nullptr);
    auto* copy = dynamic_cast<GHintNode*>(hint->clone(nullptr, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getText(), nullptr);
    // The clone binds its own Text child rather than sharing the source's.
    EXPECT_NE(copy->getText(), hint->getText());
    copy->drop();
}

class RectangleNodeTest : public ::testing::Test {
protected:
    // The rectangle sits at (30,40) with bounds 100×50. collectRenderables runs once into a
    // throwaway list before the tests call render.
    GRectangleNode* makeRectangle() {
        auto* rectangle = m_world.make<GRectangleNode>();
        rectangle->setPosition(vector3d(30, 40, 0));
        rectangle->setBounds(vector3d(100, 50, 0));
        RenderList list;
        rectangle->collectRenderables(list);
        return rectangle;
    }

    test::WidgetWorld m_world;
    vyk::test::CRecordingVideoDriver m_driver;
};

// By default one triangle fan of two triangles covers (1,1) to (100,50) in opaque red. The world
// transform is the node's absolute transform for the draw and is back to identity afterwards.
TEST_F(RectangleNodeTest, ANewRectangleDrawsAnOpaqueRedAreaAndNoOutline) {
    GRectangleNode* rectangle = makeRectangle();
    rectangle->render(&m_driver, nullptr);
    ASSERT_EQ(m_driver.getDraws().size(), 1u);
    const vyk::test::RecordedDraw& draw = m_driver.getDraws()[0];
    EXPECT_EQ(draw.primitiveType, kPrimitiveTriangleFan);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_TRUE(test::sameMatrix(draw.world, rectangle->getAbsoluteTransform()));
    EXPECT_EQ(draw.vertices[0].position, vector3d(1, 1, 0));
    EXPECT_EQ(draw.vertices[2].position, vector3d(100, 50, 0));
    EXPECT_EQ(draw.vertices[0].vertexColor.getArgb(), 0xFFFF0000u);
    EXPECT_TRUE(test::sameMatrix(m_driver.getTransform(kTransformWorld), Matrix4::identity()));
}

// A zero-alpha fill with an opaque border draws only lines. The indices 0-1, 1-2, 2-3, 3-4 use
// five vertices to close the loop. At scale 1 the outline starts at x 0; at scales 0.9 and 0.5 it
// starts at x 1.
TEST_F(RectangleNodeTest, TheOutlineIsFourLinesDrawnOverTheFill) {
    struct Row {
        float scale;
        float x0;
    };
    for (const Row& row : {Row{1.0f, 0.0f}, Row{0.9f, 1.0f}, Row{0.5f, 1.0f}}) {
        m_driver.clearRecords();
        GRectangleNode* rectangle = makeRectangle();
        rectangle->setScale(vector3d(row.scale, row.scale, 1));
        rectangle->updateTransform();
        rectangle->FillColor = color(0x00FFFFFFu);
        rectangle->BorderColor = color(0xFF000000u);
        rectangle->render(&m_driver, nullptr);
        ASSERT_EQ(m_driver.getDraws().size(), 1u);
        const vyk::test::RecordedDraw& draw = m_driver.getDraws()[0];
        EXPECT_EQ(draw.primitiveType, kPrimitiveLines);
        EXPECT_EQ(draw.primitiveCount, 4u);
        EXPECT_EQ(draw.indices, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3, 3, 4}));
        EXPECT_EQ(draw.vertices[0].position.x, row.x0);
    }
}

TEST_F(RectangleNodeTest, TheTintModulatesAndAZeroAlphaTintHidesOnlyTheRectangle) {
    GRectangleNode* rectangle = makeRectangle();
    rectangle->FillColor = color(0xFFFFFFFFu);
    rectangle->setTintColor(color(0xFF808080u));
    RenderList list;
    rectangle->collectRenderables(list);
    rectangle->render(&m_driver, nullptr);
    // A white fill under a 0x80 grey tint comes out as 0xFF808080.
    EXPECT_EQ(m_driver.getDraws()[0].vertices[0].vertexColor.getArgb(), 0xFF808080u);

    auto* child = new GRectangleNode(NameKey(), rectangle, nullptr);
    child->drop();
    rectangle->setTintColor(color(0x00FFFFFFu));
    list.clear();
    rectangle->collectRenderables(list);
    // With the tint alpha at zero, neither the rectangle nor its child is listed.
    ASSERT_EQ(list.size(), 0u);
    child->setTintColor(color(0xFFFFFFFFu));
    rectangle->setTintColor(color(0x01FFFFFFu));
    list.clear();
    rectangle->collectRenderables(list);
    // With a tint alpha of 1, both the rectangle and its child are listed again.
    EXPECT_EQ(list.size(), 2u);
    rectangle->setVisible(false);
    list.clear();
    rectangle->collectRenderables(list);
    EXPECT_TRUE(list.empty());
}

// No fill and the default border give no draw, yet the world transform is still set and then
// reset, which records two transforms. Neither colour key appears in the saved collection.
TEST_F(RectangleNodeTest, BothAlphasZeroDrawNothingButStillSetAndResetTheTransform) {
    GRectangleNode* rectangle = makeRectangle();
    rectangle->FillColor = color(0u);
    rectangle->render(&m_driver, nullptr);
    EXPECT_TRUE(m_driver.getDraws().empty());
    EXPECT_EQ(m_driver.getTransforms().size(), 2u);
    const RefPtr<PropertyCollection> out = test::saved(rectangle);
    RefPtr<IPropertyData> value;
    EXPECT_FALSE(findPropertyKey(*out, "FillColor", value));
    EXPECT_FALSE(findPropertyKey(*out, "BorderColor", value));
}

}  // namespace
}  // namespace velmora
