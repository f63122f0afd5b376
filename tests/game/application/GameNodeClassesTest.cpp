/*
 * Registers the application's and the game's node classes in a factory each test owns, then
 * creates every class by name and checks the id, class name and type name it answers against a
 * fixed table. The first test compares the factory's class count before and after registration
 * with the table's size. It then groups the created nodes by id, so that only the two known pairs
 * may share an id and every other id belongs to one class. The second test checks isKindOf on
 * nodes from the same registration against base-class chains, with ancestors that must answer true
 * and related types that must answer false.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "game/application/ApplicationNodeClasses.h"
#include "game/application/IntroScene.h"
#include "game/base/GameNodeTypes.h"

namespace velmora {
namespace {

using namespace vyk;

// One expected registration: the name the factory is asked to create, and the numeric id the
// created node must report as its own.
struct GameClassRow {
    const char16_t* name;
    int32_t typeId;
};

// Every class the game registers, with the id it must answer (numbers, not the header's
// constants, so that a changed constant is caught too).
constexpr GameClassRow kGameClasses[] = {
    // The application, before the intro.
    {u"GRectangleNode", 1129},
    {u"GDebugStatsScene", 1000},
    {u"GLogosScene", 1101},
    {u"GIntroScene", 1102},
    // The front end.
    {u"GMainMenuScene", 1103},
    {u"GSelectPlayerScene", 1104},
    {u"GSelectPlayerInputNameScene", 1105},
    {u"GOptionsScene", 1106},
    {u"GCreditsScene", 1107},
    {u"GLoadingLevelScene", 1111},
    {u"GInGameMenuScene", 1118},
    {u"GAwardsScene", 1119},
    {u"GHelpScene", 1120},
    // The city map.
    {u"GMapScene", 1108},
    {u"GMapLocationButton", 1127},
    // The city map's movers.
    {u"GPathMovableNode", 1130},
    {u"GCircularBirdNode", 1131},
    {u"GCircularMovableNode", 1132},
    {u"GWaveNode", 1133},
    {u"GScooterNode", 1134},
    {u"GPlaneNode", 1135},
    {u"GPedestrianNode", 1136},
    {u"GCarNode", 1137},
    {u"GBaloonNode", 1138},
    {u"GBurstGravityNode", 1139},
    {u"GJumpingRowNode", 1141},
    {u"GComicsScene", 1109},
    // The gameplay screens.
    {u"GGamePlayScene", 1114},
    {u"GGameNewClientScene", 1115},
    {u"GGameBriefingScene", 1116},
    {u"GLevelCompletedScene", 1117},
    {u"GAwardUnlockedScene", 1121},
    {u"GGameShopScene", 1112},
    // The widgets.
    {u"GShopListNode", 1113},
    {u"GEllipseSectorNode", 1122},
    {u"GSectorSpriteNode", 1123},
    {u"GCounterTextNode", 1124},
    {u"EllipseProgressBarNode", 1125},
    {u"GTwoSpritesProgressBarNode", 1126},
    {u"GHintNode", 1128},
    {u"GSpeedUpNode", 1140},
    {u"GSelfDestructNode", 1161},
    {u"GP2PMovableNode", 1162},
    {u"GHipHopHeartsNode", 1163},
    {u"GMagnetMovableNode", 1164},
    {u"GSplineMovableNode", 1165},
    {u"GClientMoneyEffectNode", 1166},
    {u"GBoomboxHeartsEffectNode", 1167},
    {u"GQueueBoxEffectNode", 1168},
    // The level.
    {u"GGameLevelScene", 1142},
    {u"GMiniGameBallScene", 1144},
    {u"GMiniGameDanceScene", 1145},
    {u"GMiniGameDrinkScene", 1146},
    {u"GMiniGameRoulScene", 1146},
    {u"GCharacterNode", 1148},
    {u"GClientNode", 1149},
    {u"GHeroNode", 1150},
    {u"GStaffNode", 1151},
    {u"GLocationNode", 1152},
    {u"GDeviceNode", 1153},
    {u"GDrinksMachineNode", 1154},
    {u"GSandwichMachineNode", 1156},
    {u"GConverterNode", 1158},
    {u"GRecycleNode", 1158},
    {u"GSuperPadNode", 1160},
};

// The two pairs of registered classes that answer the same id.
const std::set<std::u16string> kSharedId1158 = {u"GConverterNode", u"GRecycleNode"};
const std::set<std::u16string> kSharedId1146 = {u"GMiniGameDrinkScene", u"GMiniGameRoulScene"};

// The table's names are UTF-16; gtest's traces and messages take narrow text, so each name is
// turned into UTF-8 through the engine's wide string before it is printed.
std::string narrow(const char16_t* name) {
    return toUtf8(stringw(name)).c_str();
}

TEST(GameNodeClassesTest, EveryRegisteredClassAnswersItsOwnIdAndNoOtherClassShares) {
    NodeFactory factory;
    // Taken before any game class is added, so the difference checked below counts only what the
    // two registration calls added. An extra class left out of the table, or a listed one never
    // registered, shifts that difference away from the table's size.
    const uint32_t engineClasses = factory.getClassCount();
    registerApplicationNodeClasses(&factory);
    GIntroScene::registerGameNodeClasses(&factory);

    // Nothing is registered that the table does not list.
    EXPECT_EQ(factory.getClassCount() - engineClasses, std::size(kGameClasses));
    // Every id seen, with the set of class names whose nodes reported it; a shared id shows up as
    // a set of more than one name.
    std::map<int32_t, std::set<std::u16string>> namesById;
    for (const GameClassRow& row : kGameClasses) {
        SCOPED_TRACE(narrow(row.name));
        ASSERT_TRUE(factory.isClassRegistered(stringw(row.name)));
        const RefPtr<BaseNode> node =
            RefPtr<BaseNode>::adopt(factory.create(stringw(row.name), NameKey()));
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getTypeId(), row.typeId);
        // A node must be of its own kind and of the root kind, so each class's chain reaches
        // BaseNode.
        EXPECT_TRUE(node->isKindOf(row.typeId));
        EXPECT_TRUE(node->isKindOf(kNodeTypeIdBaseNode));
        EXPECT_EQ(node->getClassName(), stringw(row.name));
        EXPECT_EQ(node->getTypeName(), stringw(row.name));
        // Game ids start at the first game class id. An id below it would fall among the engine's
        // own ids and fail here.
        EXPECT_GE(node->getTypeId(), kNodeTypeIdFirstGameClass);
        namesById[node->getTypeId()].insert(row.name);
    }
    for (const auto& [id, names] : namesById) {
        // The two ids that are allowed to be shared are skipped here and checked exactly below.
        // Every other id must hold one name, so a new clash, say a third class also reporting
        // 1149, fails with that id in the message.
        if (id != kNodeTypeIdConverterNode && id != kNodeTypeIdMiniGameRoulScene) {
            EXPECT_EQ(names.size(), 1u) << "id " << id;
        }
    }
    // Whole-set comparison: a third class joining 1158 or 1146, or one of the pair moving to
    // another id, makes the sets differ.
    EXPECT_EQ(namesById[kNodeTypeIdConverterNode], kSharedId1158);
    EXPECT_EQ(namesById[kNodeTypeIdMiniGameRoulScene], kSharedId1146);
}

// Whether isKindOf follows the chain of bases rather than matching the exact id alone. True rows
// name ancestors, such as staff for the hero. False rows name related types that are not
// ancestors, such as staff for a client or one mini-game scene for another.
TEST(GameNodeClassesTest, KindChainsFollowTheBaseClasses) {
    NodeFactory factory;
    registerApplicationNodeClasses(&factory);
    GIntroScene::registerGameNodeClasses(&factory);
    struct KindRow {
        const char16_t* name;
        int32_t kind;
        bool answer;
    };
    const KindRow rows[] = {
        {u"GIntroScene", kNodeTypeIdBaseScene, true},
        {u"GDebugStatsScene", kNodeTypeIdSceneNode, true},
        {u"GHeroNode", kNodeTypeIdStaffNode, true},
        {u"GHeroNode", kNodeTypeIdCharacter, true},
        {u"GClientNode", kNodeTypeIdStaffNode, false},
        {u"GRecycleNode", kNodeTypeIdDeviceNode, true},
        {u"GSandwichMachineNode", kNodeTypeIdLocationNode, true},
        {u"GSuperPadNode", kNodeTypeIdDeviceNode, false},
        {u"GGameLevelScene", kNodeTypeIdBaseScene, false},
        {u"GGameLevelScene", kNodeTypeIdMiniGameScene, false},
        {u"GMiniGameBallScene", kNodeTypeIdMiniGameScene, true},
        {u"GMiniGameBallScene", kNodeTypeIdControlNode, true},
        {u"GMiniGameBallScene", kNodeTypeIdBaseScene, false},
        {u"GMiniGameDanceScene", kNodeTypeIdMiniGameScene, true},
        {u"GMiniGameDanceScene", kNodeTypeIdSceneNode, true},
        {u"GMiniGameDanceScene", kNodeTypeIdMiniGameBallScene, false},
        {u"GMiniGameDrinkScene", kNodeTypeIdMiniGameScene, true},
        {u"GMiniGameDrinkScene", kNodeTypeIdMiniGameDanceScene, false},
        {u"GMiniGameRoulScene", kNodeTypeIdMiniGameScene, true},
        {u"GMiniGameRoulScene", kNodeTypeIdSceneNode, true},
        {u"GClientMoneyEffectNode", kNodeTypeIdSplineMovableNode, true},
        {u"GGamePlayScene", kNodeTypeIdBaseScene, true},
        {u"GGamePlayScene", kNodeTypeIdSceneNode, true},
        {u"GPedestrianNode", kNodeTypeIdPathMovableNode, true},
        {u"GPlaneNode", kNodeTypeIdPathMovableNode, true},
        {u"GScooterNode", kNodeTypeIdPathMovableNode, true},
        // A car drives its own spline: it is no path mover.
        {u"GCarNode", kNodeTypeIdPathMovableNode, false},
        {u"GCircularBirdNode", kNodeTypeIdCircularMovableNode, false},
    };
    // A fresh node per row, so each answer depends only on the class created and the kind asked.
    for (const KindRow& row : rows) {
        const RefPtr<BaseNode> node =
            RefPtr<BaseNode>::adopt(factory.create(stringw(row.name), NameKey()));
        // The test stops at the first class the factory cannot create, before isKindOf is called
        // on an empty pointer.
        ASSERT_TRUE(node) << narrow(row.name);
        EXPECT_EQ(node->isKindOf(row.kind), row.answer) << narrow(row.name) << " kind " << row.kind;
    }
}

}  // namespace
}  // namespace velmora
