/*
 * Plays the roulette game. setUp draws the dial's start and the needle's start, takes angles and
 * speed from the configured level or the fallback constants, and paints the sectors. OnUpdate
 * turns the needle while it spins and, after the stop, counts down to closeGame. OnMouseLeftDown
 * judges the needle against the green sector and stops it. All roulette scenes share one static
 * array of configured levels.
 */
#include "game/minigames/RouletteScene.h"

#include <algorithm>

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/TextNode.h"
#include "game/base/SceneLookup.h"
#include "game/minigames/MiniGameConfiguration.h"
#include "game/widgets/EllipseSectorNode.h"

namespace velmora {

using namespace vyk;

namespace {

array<RoulLevelConfig>& levels() {
    // loadConfiguration clears and refills this array; it stays empty until a file has been read.
    static array<RoulLevelConfig> configured;
    return configured;
}

// The needle never passes startAngle + 360 plus one step (below 2^32 x 0.03 degrees), so angles
// from a file are clamped to +-2^30: every verdict stays what the file's angle gives, and the
// dial's sums stay within int.
constexpr int32_t kAngleLimit = 1 << 30;

int32_t clampAngle(int32_t degrees) {
    return std::clamp(degrees, -kAngleLimit, kAngleLimit);
}

// A Mersenne-Twister draw as a fraction of 2^32, in single precision, scaled to degrees.
int32_t drawDegrees(CRandom* random) {
    // A draw of 2^31 gives 0.5 and 180 degrees. Draws close to 2^32 round to 1.0 in single
    // precision, so the result runs from 0 to 360.
    const float fraction = static_cast<float>(random->next()) * 2.3283064365386963e-10f;
    return static_cast<int32_t>(fraction * 360.0f);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GMiniGameRoulScene, kNodeTypeIdMiniGameScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GMiniGameRoulScene::GMiniGameRoulScene(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : GMiniGameScene(key, parent, sceneManager) {}

const EventHandlerMap& GMiniGameRoulScene::getEventHandlerMap() {
    return GMiniGameScene::getEventHandlerMap();
}

void GMiniGameRoulScene::loadConfiguration() {
    loadMiniGameLevels(kRoulConfigurationFile, &readRoulLevel, levels());
}

bool GMiniGameRoulScene::onLoaded() {
    BaseNode* scene = childNamed(this, "Scene");
    m_needleNode = childNamed(scene, "Fg");
    m_infoText = kindCast<TextNode>(childNamed(scene, "InfoText"));
    BaseNode* sectors = childNamed(scene, "sectorNode");
    const char* const names[3] = {"c1", "c2", "c3"};
    for (int32_t i = 0; i < 3; ++i) {
        BaseNode* sector = childNamed(sectors, names[i]);
        m_sectors[i] = sector != nullptr && sector->isKindOf(kNodeTypeIdEllipseSectorNode)
                           ? static_cast<GEllipseSectorNode*>(sector)
                           : nullptr;
    }
    return GMiniGameScene::onLoaded();
}

GEllipseSectorNode* GMiniGameRoulScene::getSector(int32_t index) const {
    return index >= 0 && index < 3 ? m_sectors[index] : nullptr;
}

void GMiniGameRoulScene::setUp(const MiniGameLaunchRecord& launch) {
    CRandom* random = getEngineServices()->getRandom();
    m_startAngle = drawDegrees(random);
    {
        const float fraction = static_cast<float>(random->next()) * 2.3283064365386963e-10f;
        // A second draw is added to the dial's start, so the needle starts between startAngle and
        // startAngle + 360 on the dial's scale.
        m_needle = static_cast<int32_t>(fraction * 360.0f + static_cast<float>(m_startAngle));
    }
    GMiniGameScene::setUp(launch);
    const array<RoulLevelConfig>& configured = levels();
    // An index past the configured levels, or any index before a file was read, takes the fallback
    // values. The speed from a file is not clamped.
    if (launch.levelIndex < configured.size()) {
        const RoulLevelConfig& level = configured[launch.levelIndex];
        m_angle1 = clampAngle(level.angle1);
        m_angle2 = clampAngle(level.angle2);
        m_speed = level.speed;
    } else {
        m_angle1 = kFallbackAngle1;
        m_angle2 = kFallbackAngle2;
        m_speed = kFallbackSpeed;
    }
    // A scene without some of the dial's nodes still plays; the dial just shows less.
    const int32_t bounds[4] = {m_startAngle, m_startAngle + m_angle1, m_startAngle + m_angle2,
                               m_startAngle + 360};
    const uint32_t tints[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    // Sector i runs from bounds[i] to bounds[i + 1]. With start 100 and the fallback angles, c1
    // spans 100 to 120, the green c2 120 to 140 and c3 140 to 460.
    for (int32_t i = 0; i < 3; ++i) {
        if (m_sectors[i] == nullptr) continue;
        m_sectors[i]->setAngle1(bounds[i]);
        m_sectors[i]->setAngle2(bounds[i + 1]);
        m_sectors[i]->setTintColor(color(tints[i]));
    }
    m_winFrom = m_startAngle + m_angle1;
    m_winTo = m_startAngle + m_angle2;
    m_spinning = true;
    m_closeDelay = kCloseDelay;
}

bool GMiniGameRoulScene::OnUpdate(int32_t elapsed) {
    GMiniGameScene::OnUpdate(elapsed);
    if (m_spinning) {
        // The product is taken unsigned: a negative speed from a file turns the needle a
        // large, bounded step instead of overflowing.
        const uint32_t product = static_cast<uint32_t>(elapsed) * static_cast<uint32_t>(m_speed);
        // With elapsed 20 and speed 10 the product is 200, so the needle moves 6 degrees; the
        // double sum is truncated when stored.
        m_needle = static_cast<int32_t>(static_cast<double>(product) * 0.03 + m_needle);
        if (m_needleNode != nullptr) {
            m_needleNode->setRotation(
                vector3d(0.0f, 0.0f, static_cast<float>(m_needle + kNeedleTurn)));
            m_needleNode->updateTransform();
        }
        // The picture has already been drawn at the overshooting angle. The wrap then returns to
        // the start itself and drops the overshoot: with start 100, a needle at 462 becomes 100.
        if (m_needle > m_startAngle + 360) m_needle = m_startAngle;
    } else {
        m_closeDelay -= elapsed;
        // Once the delay is below zero, closeGame is called on every tick; after the game has
        // closed, closeGame returns at once.
        if (m_closeDelay < 0) closeGame();
    }
    return true;
}

bool GMiniGameRoulScene::OnMouseLeftDown(CEventMouseLeftDown*) {
    // The needle must be strictly inside: with start 100 and the fallback angles, 130 wins and 120
    // loses. Returning false lets the press reach the controls too.
    const bool won = m_winFrom < m_needle && m_needle < m_winTo;
    setResult(won ? 1 : 0);
    if (m_infoText != nullptr) m_infoText->setText(stringw(won ? u"YOU WIN!" : u"YOU LOSER!"));
    m_spinning = false;
    return false;
}

bool GMiniGameRoulScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GMiniGameScene::OnTransitionIn(event);
    return event->getToScene() == this;
}

}  // namespace velmora
