// The widgets demo of the built content, shown headless through the scene manager: the
// counters reach their ends, the gauges and the bar follow their states, the notes carry the
// queue box's note images and leave when their life ends, and the carousel turns.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/particles/ParticleProcessors.h"
#include "engine/particles/SpawnerNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/widgets/CounterTextNode.h"
#include "game/widgets/EllipseSectorNode.h"
#include "game/widgets/QueueBoxEffectNode.h"
#include "game/widgets/ShopListNode.h"
#include "game/widgets/TwoSpritesProgressBarNode.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/game/widgets/WidgetTestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

using test::narrow;

class WidgetsDemoContentTest : public ::testing::Test, public vyk::test::UiSceneFixture {
protected:
    void SetUp() override {
        registerWidgetNodeClasses();
        m_built = std::make_unique<vyk::test::BuiltContent>(&driver(), VYK_ASSETS_DIR);
        ASSERT_TRUE(m_built->ready);
        ASSERT_TRUE(registerParticleContentProcessors(m_built->processors.get()));
        auto templates = m_built->loadScene<TemplateCollectionNode>(u"scenes/templates.vscn");
        ASSERT_TRUE(templates);
        useTemplates(templates.get());
        auto scene = m_built->loadScene<SceneNode>(u"scenes/widgets.vscn");
        ASSERT_TRUE(scene);
        ASSERT_NE(showLoadedScene(scene.get()), nullptr);
    }

    void run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 30)
            advance(30);
    }

    std::unique_ptr<vyk::test::BuiltContent> m_built;
};

TEST_F(WidgetsDemoContentTest, CountersAndBarsRunToTheirEnds) {
    auto* visitors = find<GCounterTextNode>("Visitors");
    auto* clock = find<GCounterTextNode>("Clock");
    auto* countdown = find<GCounterTextNode>("Countdown");
    auto* energy = find<GTwoSpritesProgressBarNode>("Energy");
    ASSERT_NE(visitors, nullptr);
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(countdown, nullptr);
    ASSERT_NE(energy, nullptr);
    EXPECT_TRUE(visitors->isCounting());
    run(6200);
    EXPECT_EQ(narrow(visitors->getText()), "1,234,567");
    EXPECT_EQ(narrow(clock->getText()), "02:05");
    EXPECT_EQ(narrow(countdown->getText()), "0");
    // The bar has been laid out by its animated value.
    EXPECT_NE(energy->getFillSprite()->getBounds().y, 100.0f);
    EXPECT_EQ(energy->getFillSprite()->getBounds().y, 28.0f);
    // The sectors were drawn as triangle fans.
    bool fan = false;
    for (const auto& draw : driver().getDraws())
        fan = fan || draw.primitiveType == kPrimitiveTriangleFan;
    EXPECT_TRUE(fan);
}

TEST_F(WidgetsDemoContentTest, NotesCarryTheQueueBoxImagesAndDoNotPileUp) {
    auto* notes = find<SpawnerNode>("Notes");
    ASSERT_NE(notes, nullptr);
    run(2000);
    ASSERT_FALSE(notes->getChildren().empty());
    bool levelArt = false;
    for (BaseNode* child : notes->getChildren()) {
        auto* note = dynamic_cast<GQueueBoxEffectNode*>(child);
        ASSERT_NE(note, nullptr);
        ASSERT_NE(note->getNote(), nullptr);
        const CAtlasTexture* image = note->getNote()->getImage();
        ASSERT_NE(image, nullptr);
        levelArt = levelArt || narrow(image->getNameKey().getName()).find("MusicParticles/") !=
                                   std::string::npos;
    }
    EXPECT_TRUE(levelArt);
    // At most 3.5 a second living at most 2.6 s each.
    run(8000);
    EXPECT_LE(notes->getChildren().size(), 12u);
}

TEST_F(WidgetsDemoContentTest, TheCarouselTurnsWithItsArrows) {
    auto* offers = find<GShopListNode>("Offers");
    ASSERT_NE(offers, nullptr);
    ASSERT_EQ(offers->getElementCount(), 3);
    EXPECT_EQ(offers->getItemsCount(), 5);
    click(522 + 36 + 400 + 20, 380 + 80 + 70 + 20);  // the right arrow
    advance(200);
    EXPECT_EQ(offers->getTopItem(), 1);
    click(522 + 36 - 44 + 20, 380 + 80 + 70 + 20);  // the left arrow
    advance(200);
    click(522 + 36 - 44 + 20, 380 + 80 + 70 + 20);
    advance(200);
    EXPECT_EQ(offers->getTopItem(), 4);
}

}  // namespace
}  // namespace velmora
