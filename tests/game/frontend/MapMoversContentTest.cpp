/*
 * Checks the map mover templates in the built assets, loaded through a null device and a content
 * manager the same way the game loads them. SetUp registers the UI, widget and frontend node
 * classes with the node factory and the scene content processors with the device. It then mounts
 * the assets directory as an archive and loads the template collection scene. The first test looks
 * up each mover by name and checks its node class, its sprite body child and the named states on
 * that body. The second test clones a car into a scene manager of its own and checks the rotation
 * its body shows for given headings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "game/frontend/CarNode.h"
#include "game/frontend/FrontendNodeClasses.h"
#include "game/frontend/MapPathMovers.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/game/frontend/MapMoversTestSupport.h"
#include "tools/headless/NullLevelDevice.h"

namespace velmora {
namespace {

using namespace vyk;

// The built main template collection, read through the content manager as the game reads it.
class MapMoversContentTest : public ::testing::Test {
protected:
    // Node classes and content processors are registered, and the assets archive is mounted,
    // before the collection is loaded from it.
    void SetUp() override {
        registerUiNodeClasses(getNodeFactory());
        registerWidgetNodeClasses();
        registerFrontendNodeClasses();
        m_device = test::makeNullDevice();
        ASSERT_TRUE(m_device);
        ASSERT_TRUE(registerSceneContentProcessors(m_device->getContentProcessorsManager()));
        // addArchive returns null when the assets directory cannot be mounted, which stops the
        // test here.
        ASSERT_NE(m_device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr), nullptr);
        m_content = RefPtr<CContentManager>::adopt(m_device->createContentManager());
        ContentObject* loaded = m_content->load(kContentTypeSceneNode,
                                                stringw(u"scenes/TemplateCollection.vscn"), false);
        // adopt takes over the load's reference; dynamic_cast gives null if the loaded node is not
        // a template collection, which the assertion then reports.
        m_templates =
            RefPtr<TemplateCollectionNode>::adopt(dynamic_cast<TemplateCollectionNode*>(loaded));
        ASSERT_TRUE(m_templates);
    }

    BaseNode* find(const char* name) { return m_templates->findTemplate(NameId(name)); }

    // Null when the node is null, when it has no child of that name, or when the child is not a
    // SpriteNode, so a template whose body has the wrong class fails the test's assertion instead
    // of being cast.
    static SpriteNode* spriteChild(BaseNode* node, const char* name) {
        BaseNode* child = node != nullptr ? node->findChild(NameId(name), 1) : nullptr;
        if (child == nullptr || !child->isKindOf(kNodeTypeIdSpriteNode)) return nullptr;
        return static_cast<SpriteNode*>(child);
    }

    RefPtr<CVYKDevice> m_device;
    RefPtr<CContentManager> m_content;
    RefPtr<TemplateCollectionNode> m_templates;
};

// Each row names a template, the node class it must load as, the name of its sprite child and the
// states that child must have; an empty list, as for the balloon, asks only for the sprite.
TEST_F(MapMoversContentTest, EveryMoverTemplateIsThereWithItsClassBodyAndStates) {
    struct Row {
        const char* name;
        int32_t typeId;
        const char* body;
        std::initializer_list<const char*> states;
    };
    const Row rows[] = {
        {"MapCar1", kNodeTypeIdCarNode, "Body", {"Rotation"}},
        {"MapCar2", kNodeTypeIdCarNode, "Body", {"Rotation"}},
        {"MapCar3", kNodeTypeIdCarNode, "Body", {"Rotation"}},
        {"MapScooter1",
         kNodeTypeIdScooterNode,
         "Body",
         {"Color1", "Color2", "Color3", "-2", "-1", "0", "1", "2"}},
        {"MapScooter2",
         kNodeTypeIdScooterNode,
         "Body",
         {"Color1", "Color2", "Color3", "-2", "-1", "0", "1", "2"}},
        {"MapAirplane", kNodeTypeIdPlaneNode, "Body", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"MapBird",
         kNodeTypeIdBaseNode,
         "Body",
         {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown", "Right_Flap",
          "RightUp_Flap", "Up_Flap", "LeftUp_Flap", "Left_Flap", "LeftDown_Flap", "Down_Flap",
          "RightDown_Flap"}},
        {"MapWave", kNodeTypeIdWaveNode, "Wave", {"Normal"}},
        {"MapBalloonMagenta", kNodeTypeIdBaloonNode, "Body", {}},
        {"MapConfetti0", kNodeTypeIdBurstGravityNode, "Piece", {"Spin"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BaseNode* node = find(row.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getTypeId(), row.typeId);
        SpriteNode* body = spriteChild(node, row.body);
        ASSERT_NE(body, nullptr);
        for (const char* state : row.states)
            EXPECT_NE(body->findState(NameId(state)), nullptr) << state;
    }
    // Human1 to Human6 are pedestrians with eight walking directions and, for each, a standing
    // pose named by appending Stand, for example LeftDown and LeftDownStand.
    for (int human = 1; human <= 6; ++human) {
        const std::string name = "Human" + std::to_string(human);
        SCOPED_TRACE(name);
        BaseNode* node = find(name.c_str());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getTypeId(), kNodeTypeIdPedestrianNode);
        SpriteNode* body = spriteChild(node, "Body");
        ASSERT_NE(body, nullptr);
        for (const char* direction :
             {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown"}) {
            EXPECT_NE(body->findState(NameId(direction)), nullptr) << direction;
            EXPECT_NE(body->findState(NameId(std::string(direction).append("Stand").c_str())),
                      nullptr)
                << direction;
        }
    }
    // The crowd is a jumping row with exactly five children.
    BaseNode* crowd = find("MapCrowd");
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->getTypeId(), kNodeTypeIdJumpingRowNode);
    EXPECT_EQ(crowd->getChildren().size(), 5u);
}

// The clone needs a scene manager that knows the device and the template collection, so one is
// built here with no parent.
TEST_F(MapMoversContentTest, ACarClonedFromItsTemplateTurnsItsBodyToTheHeadingOfEachFrame) {
    auto layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
    layer->setDevice(m_device.get());
    layer->setTemplateCollection(m_templates.get());
    BaseNode* source = find("MapCar2");
    ASSERT_NE(source, nullptr);
    const RefPtr<BaseNode> clone = RefPtr<BaseNode>::adopt(source->clone(nullptr, layer.get()));
    ASSERT_TRUE(clone->isKindOf(kNodeTypeIdCarNode));
    auto* car = static_cast<GCarNode*>(clone.get());
    ASSERT_NE(car->getBody(), nullptr);
    NodeState* rotation = car->getBody()->findState(NameId("Rotation"));
    ASSERT_NE(rotation, nullptr);
    ASSERT_GT(rotation->getAnimatorCount(), 0u);
    ASSERT_TRUE(rotation->getAnimator(0)->isKindOf(kAnimatorTypeIdKeyFrame));
    // 36 key frames in the body's Rotation state, one per drawn heading.
    EXPECT_EQ(static_cast<KeyFrame*>(rotation->getAnimator(0))->getFrameCount(), 36u);

    // Each frame shows its heading: the body turned counter-clockwise on screen by it.
    struct Row {
        float heading;
        float shown;
    };
    // Rows pair a heading with the angle its frame shows, which is the drawn angle rather than the
    // heading itself: 12.4 shows 5, 90 shows 84.2, 300 shows 296.6, and 359 wraps to the first
    // frame and shows 0. The body's z rotation is the negative of that angle, a counter-clockwise
    // turn on screen.
    for (const Row& row : {Row{0, 0}, Row{12.4f, 5}, Row{90, 84.2f}, Row{180, 180}, Row{200, 200},
                           Row{300, 296.6f}, Row{359, 0}}) {
        car->setHeading(row.heading);
        EXPECT_NEAR(car->getBody()->getRotation().z, -row.shown, 1e-3) << row.heading;
    }
}

}  // namespace
}  // namespace velmora
