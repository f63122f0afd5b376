/*
 * Tests a node that fills an ellipse sector inside its bounds as a triangle fan, from Angle1 to
 * Angle2 in degrees, starting at 12 o'clock and turning toward 3 o'clock. It also tests a progress
 * bar that drives such a sector, which it takes from a template. The fixture places each sector at
 * (200, 100) with 100 by 50 bounds and records draw calls with a recording video driver. The tests
 * cover the vertex layout, the limits on vertex count and arc length, empty and fully transparent
 * sectors, tint modulation, and how the bar maps its value to angles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/MathUtil.h"
#include "game/widgets/EllipseSectorNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"
#include "tests/support/RecordingVideoDriver.h"

namespace velmora {
namespace {

using namespace vyk;

class EllipseSectorNodeTest : public ::testing::Test {
protected:
    // The ellipse is centred at position plus half the bounds, (250, 125), with radii 50 and 25.
    // updateTransform brings the position up to date before any vertices are built.
    GEllipseSectorNode* makeSector(int32_t angle1, int32_t angle2) {
        auto* sector = m_world.make<GEllipseSectorNode>();
        sector->setPosition(vector3d(200, 100, 0));
        sector->setBounds(vector3d(100, 50, 0));
        sector->Angle1 = angle1;
        sector->Angle2 = angle2;
        sector->updateTransform();
        return sector;
    }

    test::WidgetWorld m_world;
    vyk::test::CRecordingVideoDriver m_driver;
};

TEST_F(EllipseSectorNodeTest, TheWholeEllipseIsAFanOf34VerticesAroundTheBoundsCentre) {
    GEllipseSectorNode* sector = makeSector(0, 360);
    sector->render(&m_driver, nullptr);
    ASSERT_EQ(m_driver.getDraws().size(), 1u);
    const vyk::test::RecordedDraw& draw = m_driver.getDraws()[0];
    // 34 vertices are the centre, 32 steps of arc and the closing point at 360. A fan of n
    // vertices makes n - 2 triangles, which gives 32 here.
    EXPECT_EQ(draw.vertexCount, 34u);
    EXPECT_EQ(draw.primitiveCount, 32u);
    EXPECT_EQ(draw.primitiveType, kPrimitiveTriangleFan);
    EXPECT_FALSE(draw.indexed);
    // The vertices are already in world space, so the draw uses the identity matrix.
    EXPECT_TRUE(test::sameMatrix(draw.world, Matrix4::identity()));
    EXPECT_EQ(draw.material.m_materialType, static_cast<uint32_t>(kMaterialTransparentVertexAlpha));
    EXPECT_EQ(draw.vertices[0].position, vector3d(250, 125, 0));
    // 12 o'clock, then 11 degrees (11.25 truncated) on, and the last point exactly at 360.
    EXPECT_EQ(draw.vertices[1].position, vector3d(250, 100, 0));
    // The second arc point is at 11 degrees, while the ninth lands exactly at 90, so each point's
    // angle falls on a whole degree.
    EXPECT_NEAR(draw.vertices[2].position.x, 250 + 50 * sinDegrees(11), 1e-4);
    EXPECT_NEAR(draw.vertices[33].position.x, 250.0f, 1e-4);
    EXPECT_NEAR(draw.vertices[33].position.y, 100.0f, 1e-4);
    // A quarter: 3 o'clock is on the right end of the box.
    EXPECT_EQ(draw.vertices[9].position, vector3d(300, 125, 0));
}

TEST_F(EllipseSectorNodeTest, ABadVertexCountIsKeptWithinBounds) {
    struct Row {
        int32_t maxVertices;
        uint32_t vertices;
    };
    // 3 steps: 0, 120, 240 and the end; 1024 steps of 0.35 degrees; huge counts as 1024.
    const Row rows[] = {{-5, 5}, {0, 5}, {1, 5}, {3, 5}, {1024, 1026}, {2000000000, 1026}};
    // Each row uses a fresh sector so that no earlier build affects the count.
    for (const Row& row : rows) {
        GEllipseSectorNode* sector = makeSector(0, 360);
        sector->MaxVerticesCount = row.maxVertices;
        sector->buildVertices();
        EXPECT_EQ(sector->getVertices().size(), row.vertices) << row.maxVertices;
    }
    // Angles far apart stop at the arc limit instead of building billions of points.
    GEllipseSectorNode* wide = makeSector(-2000000000, 2000000000);
    wide->buildVertices();
    // The 2 added to kMaxArcPoints matches the 1026 for 1024 steps: the centre plus the closing
    // point.
    EXPECT_EQ(wide->getVertices().size(),
              static_cast<uint32_t>(GEllipseSectorNode::kMaxArcPoints) + 2u);
}

TEST_F(EllipseSectorNodeTest, AnEmptySectorDrawsNothingAndAZeroAlphaTintIsNotCollected) {
    // Equal angles give no arc, so no draw call is made at all.
    GEllipseSectorNode* sector = makeSector(90, 90);
    sector->render(&m_driver, nullptr);
    EXPECT_TRUE(m_driver.getDraws().empty());

    GEllipseSectorNode* faded = makeSector(0, 360);
    // A tint with zero alpha keeps the sector out of the list, but its children are still
    // traversed.
    faded->setTintColor(color(0x00FFFFFFu));
    auto* child = new GEllipseSectorNode(NameKey(), faded, nullptr);
    child->drop();
    RenderList list;
    faded->collectRenderables(list);
    EXPECT_TRUE(list.empty());
    // The child was collected all the same: its transform is up to date.
    EXPECT_FALSE(child->isTransformDirty());
    // An invisible node also adds nothing to the list.
    faded->setVisible(false);
    list.clear();
    faded->collectRenderables(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(EllipseSectorNodeTest, TheFillIsModulatedByTheTint) {
    GEllipseSectorNode* sector = makeSector(0, 90);
    sector->FillColor = color(0xFFFFFFFFu);
    sector->setTintColor(color(0xFF808080u));
    RenderList list;
    // The sector is collected first, as in a frame, and then rendered.
    sector->collectRenderables(list);
    sector->render(&m_driver, nullptr);
    ASSERT_EQ(m_driver.getDraws().size(), 1u);
    // A white fill times the tint gives 0xFF * 0x80 / 0xFF = 0x80 in each colour channel, with
    // alpha staying at 0xFF.
    EXPECT_EQ(m_driver.getDraws()[0].vertices[0].vertexColor.getArgb(), 0xFF808080u);
}

class EllipseProgressBarNodeTest : public EllipseSectorNodeTest {
protected:
    // Loads a bar that names the "Gauge" template and a fill type, then instantiates the template,
    // which is where getEllipse finds its sector. The result is null if the loaded node is not a
    // bar.
    EllipseProgressBarNode* makeBar(int32_t fillType) {
        BaseNode* node = m_world.load(
            "<SceneNode Type=\"EllipseProgressBarNode\"><Properties>"
            "<string Name=\"TemplateName\" Value=\"Gauge\"/>"
            "<int Name=\"FillType\" Value=\"" +
            std::to_string(fillType) +
            "\"/>"
            "</Properties></SceneNode>");
        auto* bar = dynamic_cast<EllipseProgressBarNode*>(node);
        if (bar != nullptr) bar->instantiateTemplate();
        return bar;
    }

    // The bar's sector is a child named "Ellipse" in the "Gauge" template.
    void addGaugeTemplate() {
        BaseNode* gauge = m_world.addTemplate("Gauge");
        auto* ellipse = new GEllipseSectorNode(NameKey(), gauge, nullptr);
        ellipse->setName(NameId("Ellipse"));
        ellipse->drop();
    }
};

TEST_F(EllipseProgressBarNodeTest, TheValueBecomesTheSectorsAngle) {
    addGaugeTemplate();
    EllipseProgressBarNode* bar = makeBar(0);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->getEllipse(), nullptr);
    // Angle2 is value / max * 360, rounded: 25 of 100 gives 90. With a max of 360, 0.4999 gives 0
    // and 0.5 gives 1, so halves round up.
    bar->setMaxValue(100);
    bar->setValue(25);
    EXPECT_EQ(bar->getEllipse()->Angle1, 0);
    EXPECT_EQ(bar->getEllipse()->Angle2, 90);
    bar->setValue(0);
    EXPECT_EQ(bar->getEllipse()->Angle2, 0);
    bar->setValue(100);
    EXPECT_EQ(bar->getEllipse()->Angle2, 360);
    bar->setMaxValue(360);
    bar->setValue(0.4999f);
    EXPECT_EQ(bar->getEllipse()->Angle2, 0);
    bar->setValue(0.5f);
    EXPECT_EQ(bar->getEllipse()->Angle2, 1);

    // Fill type 1 fills from the far end instead: 25 of 100 gives Angle1 = 90 and Angle2 = 360.
    EllipseProgressBarNode* reverse = makeBar(1);
    reverse->setMaxValue(100);
    reverse->setValue(25);
    EXPECT_EQ(reverse->getEllipse()->Angle1, 90);
    EXPECT_EQ(reverse->getEllipse()->Angle2, 360);
}

TEST_F(EllipseProgressBarNodeTest, ABarWithoutASectorShowsNothingOfItsValue) {
    m_world.addTemplate("Gauge");
    EllipseProgressBarNode* bar = makeBar(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getEllipse(), nullptr);
    // With no sector named "Ellipse" in the template, the test only requires that setValue
    // returns.
    bar->setValue(50);
}

}  // namespace
}  // namespace velmora
