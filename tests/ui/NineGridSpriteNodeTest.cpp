// The nine-grid sprite drawn through the recording driver at several sizes, its hit test and
// what it saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/ui/NineGridSpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"
#include "tests/support/RecordingVideoDriver.h"
#include "tools/support/StubTexture.h"

namespace vyk::test {
namespace {

// One drawn quad: its screen corners and texture coordinates, taken from vertices 0 and 2 as
// opposite corners.
struct Cell {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class NineGridSpriteNodeTest : public ::testing::Test {
protected:
    // Builds a 100 x 100 stub page, an image over it and an atlas region of it, then a grid node
    // at (50, 60) under a scene shown by a scene manager. The grid is dropped at once so the scene
    // holds its only reference, and m_grid stays a plain pointer.
    NineGridSpriteNodeTest() {
        m_texture = RefPtr<ITexture>::adopt(new StubTexture({100, 100}));
        m_imageTexture = RefPtr<CImageTexture>::adopt(new CImageTexture(
            NameKey(nullptr, u"frames.png"), stringw(u"frames.png"), m_texture.get()));
        // A 40 x 40 region at (20, 20) of the 100 x 100 page.
        m_atlas = RefPtr<CAtlasTexture>::adopt(
            new CAtlasTexture(NameKey(nullptr, u"frame.png"), m_imageTexture.get(),
                              rectf(0.2f, 0.2f, 0.6f, 0.6f), vector2d(), vector2d()));
        m_layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        m_scene = RefPtr<SceneNode>::adopt(new SceneNode(NameKey(), nullptr, nullptr));
        m_grid = new NineGridSpriteNode(NameKey(), m_scene.get(), nullptr);
        m_grid->drop();
        m_grid->setPosition(vector3d(50.0f, 60.0f, 0.0f));
        m_grid->setAtlasTexture(m_atlas.get());
        m_layer->showScene(m_scene.get());
    }
    // Unshows the scene before the members release it.
    ~NineGridSpriteNodeTest() override { m_layer->showScene(nullptr); }

    // Renders one frame and splits every recorded draw into quads of four vertices in draw order;
    // a trailing group shorter than four is ignored.
    std::vector<Cell> draw() {
        m_driver.clearRecords();
        m_layer->render(&m_driver);
        std::vector<Cell> cells;
        for (const RecordedDraw& recorded : m_driver.getDraws()) {
            for (size_t first = 0; first + 4 <= recorded.vertices.size(); first += 4) {
                const Vertex2D* v = &recorded.vertices[first];
                cells.push_back({v[0].position.x, v[0].position.y, v[2].position.x, v[2].position.y,
                                 v[0].texCoord.x, v[0].texCoord.y, v[2].texCoord.x,
                                 v[2].texCoord.y});
            }
        }
        return cells;
    }

    CRecordingVideoDriver m_driver;
    RefPtr<ITexture> m_texture;
    RefPtr<CImageTexture> m_imageTexture;
    RefPtr<CAtlasTexture> m_atlas;
    RefPtr<SceneManager> m_layer;
    RefPtr<SceneNode> m_scene;
    NineGridSpriteNode* m_grid = nullptr;
};

TEST_F(NineGridSpriteNodeTest, CornersKeepTheirSizeAtEverySize) {
    struct Size {
        float w, h;
    };
    // At 20 x 20 the middle row and column are zero wide, yet nine cells are still drawn.
    for (const Size size : {Size{100.0f, 40.0f}, Size{300.0f, 120.0f}, Size{20.0f, 20.0f}}) {
        SCOPED_TRACE(size.w);
        m_grid->setBounds(vector3d(size.w, size.h, 0.0f));
        const std::vector<Cell> cells = draw();
        ASSERT_EQ(cells.size(), 9u);
        // Default deltas are 10 pixels on each side, which is 0.1 in texture space over the
        // 100-pixel page, so the 0.2 to 0.6 region splits at 0.3 and 0.5.
        const float columns[4] = {0.0f, 10.0f, size.w - 10.0f, size.w};
        const float rows[4] = {0.0f, 10.0f, size.h - 10.0f, size.h};
        const float us[4] = {0.2f, 0.3f, 0.5f, 0.6f};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Cells come row by row, left to right.
                const Cell& cell = cells[static_cast<size_t>(row * 3 + column)];
                EXPECT_FLOAT_EQ(cell.x0, 50.0f + columns[column]);
                EXPECT_FLOAT_EQ(cell.x1, 50.0f + columns[column + 1]);
                EXPECT_FLOAT_EQ(cell.y0, 60.0f + rows[row]);
                EXPECT_FLOAT_EQ(cell.y1, 60.0f + rows[row + 1]);
                EXPECT_NEAR(cell.u0, us[column], 1e-6f);
                EXPECT_NEAR(cell.u1, us[column + 1], 1e-6f);
                EXPECT_NEAR(cell.v0, us[row], 1e-6f);
                EXPECT_NEAR(cell.v1, us[row + 1], 1e-6f);
            }
        }
    }
    // A changed delta shows at the next frame without any other call.
    m_grid->setTopLeftDelta(vector2d(4.0f, 6.0f));
    const std::vector<Cell> cells = draw();
    ASSERT_EQ(cells.size(), 9u);
    // Cell 0 now ends at 50 + 4 and 60 + 6.
    EXPECT_FLOAT_EQ(cells[0].x1, 54.0f);
    EXPECT_FLOAT_EQ(cells[0].y1, 66.0f);
}

TEST_F(NineGridSpriteNodeTest, NothingIsDrawnWithoutTextureOrWhenTransparent) {
    m_grid->setTintColor(color(0x00FFFFFFu));
    EXPECT_TRUE(draw().empty());
    // The tint is opaque again, so the second check fails only because the texture is missing.
    m_grid->setTintColor(color(0xFFFFFFFFu));
    m_grid->setAtlasTexture(nullptr);
    EXPECT_TRUE(draw().empty());
}

TEST_F(NineGridSpriteNodeTest, HitOnlyAboveAlpha20InsideTheBounds) {
    m_grid->setBounds(vector3d(100.0f, 40.0f, 0.0f));
    // Bounds of 100 x 40 at (50, 60) cover x 50 to 150 and y 60 to 100.
    m_grid->updateTransform();
    // Alpha 0x14 is 20, which is not above the limit, while 0x15 is 21.
    m_grid->setTintColor(color(0x14FFFFFFu));
    EXPECT_FALSE(m_grid->hitTest(vector3d(60.0f, 70.0f, 0.0f)));
    m_grid->setTintColor(color(0x15FFFFFFu));
    EXPECT_TRUE(m_grid->hitTest(vector3d(60.0f, 70.0f, 0.0f)));
    // x 160 lies to the right of the bounds, so it misses even with enough alpha.
    EXPECT_FALSE(m_grid->hitTest(vector3d(160.0f, 70.0f, 0.0f)));
}

TEST_F(NineGridSpriteNodeTest, SavesDeltasOnlyWhenNotTenAndCopiesShareTheTexture) {
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    m_grid->saveProperties(saved.get());
    // Both deltas are still at their default of 10, so neither is written.
    EXPECT_LT(saved->indexOf(string("TopLeftDelta")), 0);
    EXPECT_LT(saved->indexOf(string("BottomRightDelta")), 0);
    EXPECT_GE(saved->indexOf(string("AtlasTexture")), 0);
    // Only y differs from 10, which is enough for the delta to be saved.
    m_grid->setBottomRightDelta(vector2d(10.0f, 12.0f));
    m_grid->saveProperties(saved.get());
    EXPECT_EQ(saved->getVector2d(string("BottomRightDelta")), vector2d(10.0f, 12.0f));

    // The clone holds the same atlas, which gains exactly one reference.
    const int32_t before = m_atlas->getReferenceCount();
    auto copy = RefPtr<BaseNode>::adopt(m_grid->clone(nullptr, nullptr));
    auto* grid = kindCast<NineGridSpriteNode>(copy.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getAtlasTexture(), m_atlas.get());
    EXPECT_EQ(m_atlas->getReferenceCount(), before + 1);
    EXPECT_EQ(grid->getBottomRightDelta(), vector2d(10.0f, 12.0f));
}

}  // namespace
}  // namespace vyk::test
