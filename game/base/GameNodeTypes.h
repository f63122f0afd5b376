/*
 * Gives each game node class a fixed type id in the range 1000 to 1168, grouped by role but not in
 * numeric order within the groups. Ids interleave across the groups: 1113 is a widget between
 * scenes, and the map's ids from 1127 to 1141 sit between the widget ids. No constant here uses
 * 1110, 1155, 1157 or 1159. A new class needs an id that no constant here uses yet. Otherwise a
 * kind test for one class would also match the other, as already happens for the two pairs that
 * share an id.
 */
#pragma once

#include <cstdint>

namespace velmora {

// Type ids of the game's node classes, every game library's one source of them (the engine's
// own are in engine/scene/NodeTypes.h), so that code testing for a class needs no guessed
// numbers. Two pairs of classes share an id; code that must tell them apart compares class
// names.
inline constexpr int32_t kNodeTypeIdDebugStatsScene = 1000;

// Scenes.
inline constexpr int32_t kNodeTypeIdBaseScene = 1100;
// Scene ids run from 1101 to 1121 with two exceptions: 1110 is unused, and 1113 belongs to the
// shop list widget.
inline constexpr int32_t kNodeTypeIdLogosScene = 1101;
// The intro scene declares its node class with this id.
inline constexpr int32_t kNodeTypeIdIntroScene = 1102;
inline constexpr int32_t kNodeTypeIdMainMenuScene = 1103;
inline constexpr int32_t kNodeTypeIdSelectPlayerScene = 1104;
inline constexpr int32_t kNodeTypeIdSelectPlayerInputNameScene = 1105;
inline constexpr int32_t kNodeTypeIdOptionsScene = 1106;
inline constexpr int32_t kNodeTypeIdCreditsScene = 1107;
inline constexpr int32_t kNodeTypeIdMapScene = 1108;
inline constexpr int32_t kNodeTypeIdComicsScene = 1109;
// Follows 1109 directly, because 1110 is not assigned.
inline constexpr int32_t kNodeTypeIdLoadingLevelScene = 1111;
inline constexpr int32_t kNodeTypeIdGameShopScene = 1112;
// Follows 1112, because 1113 is the shop list widget.
inline constexpr int32_t kNodeTypeIdGamePlayScene = 1114;
inline constexpr int32_t kNodeTypeIdGameNewClientScene = 1115;
inline constexpr int32_t kNodeTypeIdGameBriefingScene = 1116;
inline constexpr int32_t kNodeTypeIdLevelCompletedScene = 1117;
inline constexpr int32_t kNodeTypeIdInGameMenuScene = 1118;
inline constexpr int32_t kNodeTypeIdAwardsScene = 1119;
inline constexpr int32_t kNodeTypeIdHelpScene = 1120;
inline constexpr int32_t kNodeTypeIdAwardUnlockedScene = 1121;
// The later scene ids, 1142 to 1146, come after the map and effect ids below.
inline constexpr int32_t kNodeTypeIdGameLevelScene = 1142;
inline constexpr int32_t kNodeTypeIdMiniGameScene = 1143;
inline constexpr int32_t kNodeTypeIdMiniGameBallScene = 1144;
inline constexpr int32_t kNodeTypeIdMiniGameDanceScene = 1145;
// The drink mini-game answers this id too.
inline constexpr int32_t kNodeTypeIdMiniGameRoulScene = 1146;

// Widgets and effects.
inline constexpr int32_t kNodeTypeIdShopListNode = 1113;
// The widget ids run from 1122 to 1129, with 1127 taken by the map's location button.
inline constexpr int32_t kNodeTypeIdEllipseSectorNode = 1122;
inline constexpr int32_t kNodeTypeIdSectorSpriteNode = 1123;
inline constexpr int32_t kNodeTypeIdCounterTextNode = 1124;
inline constexpr int32_t kNodeTypeIdEllipseProgressBarNode = 1125;
inline constexpr int32_t kNodeTypeIdTwoSpritesProgressBarNode = 1126;
inline constexpr int32_t kNodeTypeIdHintNode = 1128;
inline constexpr int32_t kNodeTypeIdRectangleNode = 1129;
inline constexpr int32_t kNodeTypeIdSpeedUpNode = 1140;
// The effect nodes jump from 1140 to 1161 and continue up to 1168, above every level-object id.
inline constexpr int32_t kNodeTypeIdSelfDestructNode = 1161;
inline constexpr int32_t kNodeTypeIdP2PMovableNode = 1162;
inline constexpr int32_t kNodeTypeIdHipHopHeartsNode = 1163;
inline constexpr int32_t kNodeTypeIdMagnetMovableNode = 1164;
inline constexpr int32_t kNodeTypeIdSplineMovableNode = 1165;
inline constexpr int32_t kNodeTypeIdClientMoneyEffectNode = 1166;
inline constexpr int32_t kNodeTypeIdBoomboxHeartsEffectNode = 1167;
inline constexpr int32_t kNodeTypeIdQueueBoxEffectNode = 1168;

// The city map's buttons and movers.
inline constexpr int32_t kNodeTypeIdMapLocationButton = 1127;
// The map's movers run from 1130 to 1141, except 1140, which is the speed-up node.
inline constexpr int32_t kNodeTypeIdPathMovableNode = 1130;
inline constexpr int32_t kNodeTypeIdCircularBirdNode = 1131;
inline constexpr int32_t kNodeTypeIdCircularMovableNode = 1132;
inline constexpr int32_t kNodeTypeIdWaveNode = 1133;
inline constexpr int32_t kNodeTypeIdScooterNode = 1134;
inline constexpr int32_t kNodeTypeIdPlaneNode = 1135;
inline constexpr int32_t kNodeTypeIdPedestrianNode = 1136;
inline constexpr int32_t kNodeTypeIdCarNode = 1137;
inline constexpr int32_t kNodeTypeIdBaloonNode = 1138;
inline constexpr int32_t kNodeTypeIdBurstGravityNode = 1139;
inline constexpr int32_t kNodeTypeIdJumpingRowNode = 1141;

// Level objects.
inline constexpr int32_t kNodeTypeIdObjectNode = 1147;
// Character, client and hero follow the object node at 1147 and take consecutive ids.
inline constexpr int32_t kNodeTypeIdCharacter = 1148;
inline constexpr int32_t kNodeTypeIdClient = 1149;
inline constexpr int32_t kNodeTypeIdHero = 1150;
inline constexpr int32_t kNodeTypeIdStaffNode = 1151;
inline constexpr int32_t kNodeTypeIdLocationNode = 1152;
inline constexpr int32_t kNodeTypeIdDeviceNode = 1153;
inline constexpr int32_t kNodeTypeIdDrinksMachineNode = 1154;
// Follows 1154, because 1155 is not assigned.
inline constexpr int32_t kNodeTypeIdSandwichMachineNode = 1156;
// The recycle bin answers this id too.
inline constexpr int32_t kNodeTypeIdConverterNode = 1158;
// Follows the converter at 1158, because 1159 is not assigned; 1161 onward belong to the effect
// nodes.
inline constexpr int32_t kNodeTypeIdSuperPadNode = 1160;

}  // namespace velmora
