// The intro's weighted steps and its progress bar, without an application: the steps find no
// content and only count.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/scene/BaseNode.h"
#include "game/application/IntroScene.h"

namespace velmora {
namespace {

using namespace vyk;

// Builds the tree onLoaded searches by name: intro, then Scene, then Progress with a 400 x 24 box,
// then Fill; drop gives up each creating reference once the node has a parent.
struct IntroWithBar {
    IntroWithBar() {
        intro = RefPtr<GIntroScene>::adopt(new GIntroScene(NameKey(), nullptr, nullptr));
        BaseNode* scene = new BaseNode(NameKey(), intro.get(), nullptr);
        scene->setName(NameId("Scene"));
        progress = new BaseNode(NameKey(), scene, nullptr);
        progress->setName(NameId("Progress"));
        progress->setBounds(vector3d(400.0f, 24.0f, 0.0f));
        fill = new BaseNode(NameKey(), progress, nullptr);
        fill->setName(NameId("Fill"));
        scene->drop();
        progress->drop();
        fill->drop();
        // Called after the tree exists, so it can find Progress and Fill, as the asserts below
        // check.
        intro->onLoaded();
    }
    RefPtr<GIntroScene> intro;
    BaseNode* progress = nullptr;
    BaseNode* fill = nullptr;
};

TEST(IntroScene, ElevenStepsWeighing280) {
    const auto steps = GIntroScene::getLoadingSteps();
    ASSERT_EQ(steps.size(), 11u);
    float total = 0.0f;
    for (const LoadingStep& step : steps)
        total += step.weight;
    EXPECT_FLOAT_EQ(total, 280.0f);
    EXPECT_FLOAT_EQ(steps[0].weight, 5.0f);
    EXPECT_FLOAT_EQ(steps[7].weight, 60.0f);
}

TEST(IntroScene, TheBarGrowsInStepsOfEightPixels) {
    struct Row {
        float shown, width;
    };
    // The widths are 400 * shown / 280 snapped to the nearest multiple of 8: 141 gives 201.4,
    // snapped to 200; 5 gives 7.1, snapped to 8.
    for (const Row& row : {Row{0.0f, 0.0f}, Row{140.0f, 200.0f}, Row{141.0f, 200.0f},
                           Row{280.0f, 400.0f}, Row{5.0f, 8.0f}}) {
        EXPECT_FLOAT_EQ(GIntroScene::fillWidth(row.shown, 280.0f, 400.0f), row.width) << row.shown;
    }
    // A total of zero gives width 0 rather than a division by zero.
    EXPECT_FLOAT_EQ(GIntroScene::fillWidth(10.0f, 0.0f, 400.0f), 0.0f);
}

TEST(IntroScene, OneStepPerTickOfMoreThan100Milliseconds) {
    IntroWithBar setup;
    GIntroScene* intro = setup.intro.get();
    ASSERT_EQ(intro->getProgressNode(), setup.progress);
    ASSERT_EQ(intro->getFillNode(), setup.fill);
    EXPECT_FLOAT_EQ(intro->getTotalWeight(), 280.0f);
    // A tick of exactly 100 ms runs nothing.
    intro->OnUpdate(100);
    EXPECT_EQ(intro->getStepIndex(), 0);
    // One more millisecond runs the first step, of weight 5.
    intro->OnUpdate(1);
    EXPECT_EQ(intro->getStepIndex(), 1);
    EXPECT_FLOAT_EQ(intro->getDoneWeight(), 5.0f);
    // The bar never passes the weight of the steps already run.
    EXPECT_FLOAT_EQ(intro->getShownProgress(), 5.0f);
    intro->OnUpdate(30);
    EXPECT_FLOAT_EQ(intro->getShownProgress(), 5.0f);
    intro->OnUpdate(101);
    EXPECT_EQ(intro->getStepIndex(), 2);
    // 280 / 50 per call, from 5 towards 55.
    EXPECT_FLOAT_EQ(intro->getShownProgress(), 5.0f + 5.6f);
    // The fill keeps the bar's 24-pixel height; only its width follows the progress.
    EXPECT_FLOAT_EQ(setup.fill->getBounds().y, 24.0f);
}

TEST(IntroScene, WithoutBarNodesEveryStepStillRuns) {
    // No Scene, Progress or Fill children: eleven ticks of 101 ms still run all eleven steps to
    // 280, and with no content found no atlas is held.
    auto intro = RefPtr<GIntroScene>::adopt(new GIntroScene(NameKey(), nullptr, nullptr));
    intro->onLoaded();
    for (int i = 0; i < 11; ++i)
        intro->OnUpdate(101);
    EXPECT_EQ(intro->getStepIndex(), 11);
    EXPECT_FLOAT_EQ(intro->getDoneWeight(), 280.0f);
    EXPECT_EQ(intro->getHeldAtlasCount(), 0u);
}

}  // namespace
}  // namespace velmora
