/*
 * Tests for GQueueBoxEffectNode through the WidgetWorld helper. Each effect is loaded from an
 * inline scene file or cloned, started by a collect pass, and then stepped by calling OnUpdate
 * directly with elapsed milliseconds. The first test traces one lifetime: 2000 ms with the note
 * opaque until the last second, then a fade, and then the effect hides while staying in the scene.
 * Other tests check that clones leave their parent when done, that drawn ranges move the note,
 * that a non-sprite child blocks the start, and which properties are saved.
 */
#include <gtest/gtest.h>

#include "engine/particles/SpawnerNode.h"
#include "engine/scene/SpriteNode.h"
#include "game/widgets/QueueBoxEffectNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// The child must be a SpriteNode named Note; a TextNode with the same name leaves getNote null.
constexpr const char* kEffect = R"(<SceneNode Type="GQueueBoxEffectNode"><Properties>
    <string Name="Name" Value="Notes"/></Properties>
    <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Note"/></Properties>
    </SceneNode></SceneNode>)";

class QueueBoxEffectNodeTest : public ::testing::Test {
protected:
    // Null when the loaded root is not a GQueueBoxEffectNode; the scene holds the node's
    // reference.
    GQueueBoxEffectNode* loadEffect() {
        return dynamic_cast<GQueueBoxEffectNode*>(m_world.load(kEffect));
    }

    test::WidgetWorld m_world;
};

TEST_F(QueueBoxEffectNodeTest, TheNoteFadesDuringItsLastSecondAndTheSceneFilesEffectHides) {
    GQueueBoxEffectNode* effect = loadEffect();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->getNote(), nullptr);
    // Collecting renderables starts the effect: afterwards the scene's timer drives it and the
    // full 2000 ms lifetime is loaded.
    test::WidgetWorld::collect(effect);
    ASSERT_EQ(effect->getUpdater(), m_world.timed.timer.get());
    EXPECT_EQ(effect->getRemainingMs(), 2000);
    // Ten 100 ms steps use up 1000 ms, which leaves exactly the one-second fade window, so alpha
    // is still full.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(effect->OnUpdate(100));
    EXPECT_EQ(effect->getTintColor().getAlpha(), 255u);
    EXPECT_TRUE(effect->OnUpdate(500));
    // 500 ms into the last 1000 ms, half the fade remains, and the expected alpha is 128 of 255.
    EXPECT_EQ(effect->getTintColor().getAlpha(), 128u);
    // All ranges (0, 0): the note stays at the origin.
    EXPECT_EQ(effect->getNote()->getPosition(), vector3d(0, 0, 0));
    // 499 ms leaves 1 ms, so the effect still reports it is running; the final 1 ms ends it and
    // OnUpdate returns false.
    EXPECT_TRUE(effect->OnUpdate(499));
    EXPECT_FALSE(effect->OnUpdate(1));
    // Ending hides the effect and restores full alpha, but keeps it attached to the scene.
    EXPECT_FALSE(effect->isVisible());
    EXPECT_EQ(effect->getTintColor().getAlpha(), 255u);
    EXPECT_EQ(effect->getParent(), m_world.timed.scene.get());
    // Hidden: no new note until it is shown again.
    effect->setUpdater(nullptr);
    test::WidgetWorld::collect(effect);
    EXPECT_EQ(effect->getUpdater(), nullptr);
    // Once shown, the next collect restarts a fresh 2000 ms cycle.
    effect->setVisible(true);
    test::WidgetWorld::collect(effect);
    EXPECT_EQ(effect->getRemainingMs(), 2000);
}

// Runs the same ending twice: once for a ghost clone in the scene and once for a non-ghost clone
// in a disabled spawner. Both must detach when their lifetime ends.
TEST_F(QueueBoxEffectNodeTest, GeneratedNotesLeaveTheirParentWhateverTheirFlags) {
    GQueueBoxEffectNode* source = loadEffect();
    auto* spawner = m_world.make<SpawnerNode>();
    spawner->setEnabled(false);
    struct Row {
        BaseNode* parent;
        bool ghost;
    };
    for (const Row& row : {Row{m_world.timed.scene.get(), true}, Row{spawner, false}}) {
        auto* copy =
            dynamic_cast<GQueueBoxEffectNode*>(source->clone(row.parent, m_world.manager.get()));
        ASSERT_NE(copy, nullptr);
        copy->setGhost(row.ghost);
        // LifeTime 100 with no fade means a single 100 ms step finishes the note.
        copy->LifeTime = 100;
        copy->DisappearTime = 0;
        test::WidgetWorld::collect(copy);
        // Keeps the copy alive while it is checked after leaving its parent.
        const RefPtr<GQueueBoxEffectNode> keep = RefPtr<GQueueBoxEffectNode>::share(copy);
        EXPECT_FALSE(copy->OnUpdate(100));
        EXPECT_EQ(copy->getParent(), nullptr);
    }
    // The disabled spawner ends with no children, so its clone was removed and not only hidden.
    EXPECT_TRUE(spawner->getChildren().empty());
}

TEST_F(QueueBoxEffectNodeTest, NotesMoveByTheirDrawnValues) {
    GQueueBoxEffectNode* effect = loadEffect();
    // Each range is collapsed to a single value so the drawn values are fixed.
    effect->VelocityYRange = vector2d(-100, -100);
    effect->EllipseSizeXRange = vector2d(20, 20);
    effect->EllipseSizeYRange = vector2d(10, 10);
    effect->AngularVelocityRange = vector2d(90, 90);
    test::WidgetWorld::collect(effect);
    // Before any update the note sits at the 90 degree point of the ellipse, which is 10 below the
    // centre for a y radius of 10.
    EXPECT_NEAR(effect->getNote()->getPosition().y, 10.0f, 1e-4);
    // One second at 90 degrees per second turns the angle from 90 to 180, and at -100 per second
    // the centre rises by 100.
    effect->OnUpdate(1000);
    // Drifted 100 up, swung from 90 to 180 degrees: left of the centre by the swing's width.
    EXPECT_NEAR(effect->getNote()->getPosition().x, -20.0f, 1e-3);
    // At 180 degrees the ellipse's y term is zero, so y is the drift alone.
    EXPECT_NEAR(effect->getNote()->getPosition().y, -100.0f, 1e-3);
}

TEST_F(QueueBoxEffectNodeTest, AnEffectWithoutANoteNeverStarts) {
    BaseNode* node = m_world.load(R"(<SceneNode Type="GQueueBoxEffectNode"><Properties/>
        <SceneNode Type="TextNode"><Properties><string Name="Name" Value="Note"/></Properties>
        </SceneNode></SceneNode>)");
    auto* effect = dynamic_cast<GQueueBoxEffectNode*>(node);
    ASSERT_NE(effect, nullptr);
    // The Note child is a TextNode, so no note is found and the collect pass attaches no updater.
    EXPECT_EQ(effect->getNote(), nullptr);
    test::WidgetWorld::collect(effect);
    EXPECT_EQ(effect->getUpdater(), nullptr);
}

TEST_F(QueueBoxEffectNodeTest, BothTimesAreSavedEvenAtTheirDefaults) {
    GQueueBoxEffectNode* effect = loadEffect();
    effect->AccelXRange = vector2d(0, 3);
    const RefPtr<PropertyCollection> out = test::saved(effect);
    RefPtr<IPropertyData> value;
    // LifeTime and DisappearTime are written even though they were never changed. Ranges are
    // written only when changed: AccelXRange was set, AccelYRange was not.
    EXPECT_TRUE(findPropertyKey(*out, "DisappearTime", value));
    EXPECT_TRUE(findPropertyKey(*out, "LifeTime", value));
    EXPECT_TRUE(findPropertyKey(*out, "AccelXRange", value));
    EXPECT_FALSE(findPropertyKey(*out, "AccelYRange", value));
}

}  // namespace
}  // namespace velmora
