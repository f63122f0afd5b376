/*
 * Tests for GTwoSpritesProgressBarNode, a bar drawn as a fill sprite for the part reached and a
 * background sprite for the rest, split along the longer side. makeBar builds a bar with
 * equal-sized background and fill regions and a maximum of 100, so a value reads as a percentage
 * of the length. The tests cover horizontal and vertical layouts, square bars, an empty range, a
 * bar with no background image, saving and cloning.
 */
#include <gtest/gtest.h>

#include "engine/scene/SpriteNode.h"
#include "game/widgets/TwoSpritesProgressBarNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

class TwoSpritesProgressBarNodeTest : public ::testing::Test {
protected:
    // The fixture holds both image regions so they outlive the call.
    GTwoSpritesProgressBarNode* makeBar(float width, float height, uint32_t imageWidth,
                                        uint32_t imageHeight) {
        auto* bar = m_world.make<GTwoSpritesProgressBarNode>();
        bar->setBounds(vector3d(width, height, 0));
        m_back = vyk::test::makeRegion(imageWidth, imageHeight);
        m_fill = vyk::test::makeRegion(imageWidth, imageHeight);
        bar->setBackgroundImage(m_back.get());
        bar->setFillImage(m_fill.get());
        bar->setMaxValue(100);
        return bar;
    }

    test::WidgetWorld m_world;
    RefPtr<CAtlasTexture> m_back;
    RefPtr<CAtlasTexture> m_fill;
};

TEST_F(TwoSpritesProgressBarNodeTest, AHorizontalBarFillsFromTheLeft) {
    GTwoSpritesProgressBarNode* bar = makeBar(200, 20, 200, 20);
    bar->setValue(25);
    SpriteNode* fill = bar->getFillSprite();
    SpriteNode* back = bar->getBackgroundSprite();
    // 25 of 100 on a 200-wide bar gives a 50-wide fill at the left. The background covers the
    // other 150 from x 50, with its image pivot moved by 50 and clipped horizontally so it shows
    // the matching part of its image.
    EXPECT_EQ(fill->getBounds(), vector3d(50, 20, 0));
    EXPECT_EQ(fill->getPosition(), vector3d(0, 0, 0));
    EXPECT_EQ(back->getImagePivotPoint(), vector2d(50, 0));
    EXPECT_EQ(back->getBounds(), vector3d(150, 20, 0));
    EXPECT_EQ(back->getPosition(), vector3d(50, 0, 0));
    EXPECT_EQ(back->getImageStretchX(), kImageStretchClip);
    // The background is ghost and comes before the fill, which is the second child.
    EXPECT_TRUE(back->isGhost());
    EXPECT_EQ(bar->getChildren()[1], fill);
}

TEST_F(TwoSpritesProgressBarNodeTest, AVerticalBarFillsFromTheBottom) {
    GTwoSpritesProgressBarNode* bar = makeBar(20, 200, 20, 200);
    bar->setValue(25);
    // Taller than wide means vertical: 25 fills the bottom 50 of 200, with the fill at y 150 and
    // its pivot at 150, and the background takes the top 150.
    EXPECT_EQ(bar->getBackgroundSprite()->getBounds(), vector3d(20, 150, 0));
    EXPECT_EQ(bar->getFillSprite()->getImagePivotPoint(), vector2d(0, 150));
    EXPECT_EQ(bar->getFillSprite()->getBounds(), vector3d(20, 50, 0));
    EXPECT_EQ(bar->getFillSprite()->getPosition(), vector3d(0, 150, 0));
}

TEST_F(TwoSpritesProgressBarNodeTest, ASquareBarCountsAsHorizontalAndAnEmptyRangeShowsNoFill) {
    GTwoSpritesProgressBarNode* bar = makeBar(40, 40, 40, 40);
    bar->setValue(50);
    // A 40 by 40 bar is treated as horizontal: 50 of 100 gives a 20-wide fill.
    EXPECT_EQ(bar->getFillSprite()->getBounds(), vector3d(20, 40, 0));
    auto* empty = dynamic_cast<GTwoSpritesProgressBarNode*>(
        m_world.load(R"(<SceneNode Type="GTwoSpritesProgressBarNode"><Properties>
            <float Name="MinValue" Value="5"/><float Name="MaxValue" Value="5"/>
            <float Name="Value" Value="5"/></Properties></SceneNode>)"));
    ASSERT_NE(empty, nullptr);
    empty->setBackgroundImage(m_back.get());
    // With min and max both 5 the range is empty: the fill is 0 wide and the background 40.
    EXPECT_EQ(empty->getFillSprite()->getBounds().x, 0.0f);
    EXPECT_EQ(empty->getBackgroundSprite()->getBounds().x, 40.0f);
}

TEST_F(TwoSpritesProgressBarNodeTest, WithoutTheBackgroundImageNothingIsLaidOut) {
    auto* bar = m_world.make<GTwoSpritesProgressBarNode>();
    const vector3d before = bar->getFillSprite()->getBounds();
    bar->setValue(50);
    // Without a background image, setValue leaves the fill bounds untouched.
    EXPECT_EQ(bar->getFillSprite()->getBounds(), before);
    auto image = vyk::test::makeRegion(10, 10);
    bar->setBackgroundImage(image.get());
    const RefPtr<PropertyCollection> out = test::saved(bar);
    RefPtr<IPropertyData> value;
    // Only the background image, AtlasTexture1, is saved; the unset fill image is not.
    EXPECT_TRUE(findPropertyKey(*out, "AtlasTexture1", value));
    EXPECT_FALSE(findPropertyKey(*out, "AtlasTexture2", value));
    auto* copy =
        dynamic_cast<GTwoSpritesProgressBarNode*>(bar->clone(m_world.timed.scene.get(), nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBackgroundImage(), image.get());
    // The clone keeps the same image and exactly two sprite children.
    EXPECT_EQ(copy->getChildren().size(), 2u);
}

}  // namespace
}  // namespace velmora
