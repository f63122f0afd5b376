#include <gtest/gtest.h>

#include <vector>

#include "game/widgets/MagnetMovableNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// Writes down what a magnet tells it.
class FakeReceiver : public IHeartsReceiver {
public:
    void setHeartsHidden(bool hidden) override { calls.push_back(hidden ? "hide" : "show"); }
    void onHeartDelivered() override { calls.push_back("delivered"); }
    std::vector<std::string> calls;
};

class MagnetMovableNodeTest : public ::testing::Test {
protected:
    MagnetMovableNodeTest() {
        m_target = m_world.make<BaseNode>();
        m_target->setPosition(vector3d(500, 100, 0));
        m_target->updateTransform();
        m_magnet = m_world.make<GMagnetMovableNode>();
        m_magnet->setPosition(vector3d(100, 300, 0));
        m_keep = RefPtr<GMagnetMovableNode>::share(m_magnet);
    }

    test::WidgetWorld m_world;
    BaseNode* m_target = nullptr;
    GMagnetMovableNode* m_magnet = nullptr;
    RefPtr<GMagnetMovableNode> m_keep;
};

TEST_F(MagnetMovableNodeTest, TheFreeVelocitySlowsDownWhileThePullGrows) {
    m_magnet->setTarget(m_target, nullptr);
    m_magnet->setInitialVelocity(vector2d(40, -80));
    EXPECT_EQ(m_magnet->getUpdater(), m_world.timed.timer.get());
    // About 89.4 px/s at 80 px/s per second: gone after about 1.12 s.
    for (int i = 0; i < 10; ++i)
        m_magnet->OnUpdate(100);
    EXPECT_FLOAT_EQ(m_magnet->getAttractionSpeed(), 500.0f);
    EXPECT_GT(m_magnet->getVelocity().x, 0.0f);
    m_magnet->OnUpdate(100);
    m_magnet->OnUpdate(100);
    EXPECT_EQ(m_magnet->getVelocity(), vector2d());
}

TEST_F(MagnetMovableNodeTest, ItSnapsOntoTheTargetWhenItPassesTheTargetsX) {
    auto receiver = RefPtr<FakeReceiver>::adopt(new FakeReceiver());
    m_magnet->setBounds(vector3d(16, 16, 0));
    m_magnet->setTarget(m_target, receiver.get());
    int frames = 0;
    while (!m_magnet->hasArrived() && frames < 1000) {
        m_magnet->OnUpdate(30);
        ++frames;
    }
    ASSERT_TRUE(m_magnet->hasArrived());
    // With a receiver the target point is moved right by the magnet's width.
    EXPECT_EQ(m_magnet->getPosition(), vector3d(516, 100, 10));
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"show"});
    // No children: "SelfDestruct" ended at once and dropped the target; the next frame ends it.
    EXPECT_EQ(m_magnet->getTarget(), nullptr);
    EXPECT_FALSE(m_magnet->OnUpdate(30));
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"show", "delivered"}));
    EXPECT_EQ(m_magnet->getParent(), nullptr);
    EXPECT_EQ(m_magnet->getReceiver(), nullptr);
}

TEST_F(MagnetMovableNodeTest, ATargetStraightAboveCountsAsLyingToTheRight) {
    m_target->setPosition(vector3d(100 - 23, 0, 0));
    m_target->updateTransform();
    m_magnet->setInitialVelocity(vector2d(-50, 0));
    m_magnet->setTarget(m_target, nullptr);
    m_magnet->OnUpdate(30);
    // Thrown left of the target's x: not arrived until it comes back past it to the right.
    EXPECT_FALSE(m_magnet->hasArrived());
    EXPECT_LT(m_magnet->getPosition().x, 100.0f);
}

TEST_F(MagnetMovableNodeTest, ANullTargetEndsTheMagnetAtTheNextFrame) {
    auto receiver = RefPtr<FakeReceiver>::adopt(new FakeReceiver());
    m_magnet->setTarget(nullptr, receiver.get());
    EXPECT_FALSE(m_magnet->OnUpdate(30));
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"delivered"});
    EXPECT_EQ(m_magnet->getParent(), nullptr);
}

TEST_F(MagnetMovableNodeTest, AReceiverRemovedWhileTheHeartFliesStaysValid) {
    auto* receiver = new FakeReceiver();
    m_magnet->setTarget(m_target, receiver);
    // The level lets the client go: only the magnet's reference is left.
    receiver->drop();
    m_magnet->setTarget(nullptr, m_magnet->getReceiver());
    EXPECT_FALSE(m_magnet->OnUpdate(30));
}

TEST_F(MagnetMovableNodeTest, TheTargetGoesThroughTheScreenToDesignMapping) {
    GMagnetMovableNode::setScreenToDesign(
        [](const vector2d& screen) { return vector2d(screen.x * 0.5f, screen.y * 0.5f); });
    m_magnet->setPosition(vector3d(0, 0, 0));
    m_magnet->setTarget(m_target, nullptr);
    while (!m_magnet->hasArrived())
        m_magnet->OnUpdate(30);
    GMagnetMovableNode::setScreenToDesign(nullptr);
    EXPECT_EQ(m_magnet->getPosition(), vector3d(250 + 23, 50 + 22, 10));
}

}  // namespace
}  // namespace velmora
