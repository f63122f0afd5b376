/*
 * Lets level characters walk a path at a constant speed and face their heading. The path is kept
 * destination first, so its last point is where the character stands and the point before it is
 * the next corner. followPath loads the points, places the character at the start, sets the tree
 * to "Start" and turns it toward the first corner. Each OnUpdate tick then uses up segments from
 * the back of the path, turning at every corner, until one point is left and stopWalking sets
 * "Stand". setLevelScene also calls stopWalking, so relinking a character always leaves it
 * standing.
 */
#include "game/level/CharacterNode.h"

#include <cmath>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "game/base/NodeProperties.h"
#include "game/level/GameLevelScene.h"

namespace velmora {

using namespace vyk;

namespace {

struct CharacterNames {
    NameId start{"Start"};
    NameId stand{"Stand"};
    // Indexed by sector; slot 8 repeats MoveRight because headings from 337.5 to 360 degrees wrap
    // back to right.
    NameId moves[9] = {NameId("MoveRight"),  NameId("MoveRightUp"),   NameId("MoveUp"),
                       NameId("MoveLeftUp"), NameId("MoveLeft"),      NameId("MoveLeftDown"),
                       NameId("MoveDown"),   NameId("MoveRightDown"), NameId("MoveRight")};
};

const CharacterNames& names() {
    static const CharacterNames n;
    return n;
}

// Upper bounds in degrees of the sectors: each direction owns 45 degrees centred on it, so right
// owns both 0 to 22.5 and 337.5 to 360.
constexpr float kSectorBounds[9] = {22.5f,  67.5f,  112.5f, 157.5f, 202.5f,
                                    247.5f, 292.5f, 337.5f, 360.0f};
constexpr const char16_t* kDirectionNames[9] = {
    u"Right", u"RightUp", u"Up", u"LeftUp", u"Left", u"LeftDown", u"Down", u"RightDown", u"Right"};

float segmentLength(const vector2d& a, const vector2d& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GCharacterNode, kNodeTypeIdObjectNode, kNodeTypeIdControlNode)

GCharacterNode::GCharacterNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GObjectNode(key, parent, sceneManager) {
    setUpdateInterval(kUpdateInterval);
}

GCharacterNode::~GCharacterNode() = default;

// Staff, the heroine and clients keep their walking speed through their clones too.
const auto& GCharacterNode::properties() {
    // Built once on first call; Velocity is bound to m_velocity with kDefaultVelocity as its
    // default.
    static const auto declared =
        declareNodeProperties(nodeProperty<CPropertyDataFloat, &GCharacterNode::m_velocity>(
            "Velocity", kDefaultVelocity));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GCharacterNode, GObjectNode)

void GCharacterNode::setLevelScene(GGameLevelScene* level) {
    GObjectNode::setLevelScene(level);
    // setUpdater is called only when the level's updater differs from the current one.
    CTimerManager* updater = findSceneUpdater();
    if (updater != getUpdater()) setUpdater(updater);
    stopWalking();
    const vector3d& position = getPosition();
    placeAt(vector2d(position.x, position.y));
}

int32_t GCharacterNode::sectorFor(const vector2d& heading) {
    // y is negated because screen y grows downward. Example: heading (0,-1) gives atan2(1,0) = 90
    // degrees, which is below 112.5 but not below 67.5, so sector 2 (Up). A heading of (1,0.01),
    // slightly down, gives about 359.4 degrees and so sector 8.
    float angle = std::atan2(-heading.y, heading.x);
    if (angle < 0.0f) angle += 6.2831855f;
    angle *= 57.295776f;
    // The clamps keep rounding inside 0..360. An angle of exactly 360, or a NaN one, passes no
    // bound and gives -1.
    if (angle < 0.0f) angle = 0.0f;
    if (angle > 360.0f) angle = 360.0f;
    for (int32_t i = 0; i < 9; ++i) {
        if (kSectorBounds[i] > angle) return i;
    }
    return -1;
}

NameId GCharacterNode::moveStateFor(const vector2d& heading) {
    const int32_t sector = sectorFor(heading);
    return sector >= 0 ? names().moves[sector] : NameId();
}

const char16_t* GCharacterNode::directionName(int32_t sector) {
    return sector >= 0 && sector < 9 ? kDirectionNames[sector] : u"";
}

bool GCharacterNode::switchMoveState(NameId state) {
    // An empty state or a repeat of the remembered one leaves the tree untouched.
    if (state.isEmpty() || state == m_moveState) return false;
    m_moveState = state;
    setTreeState(state);
    return true;
}

void GCharacterNode::setDirection(const vector2d& heading) {
    switchMoveState(moveStateFor(heading));
}

void GCharacterNode::onWalkStarted() {}

void GCharacterNode::onWalkFinished() {}

void GCharacterNode::placeAt(const vector2d& point) {
    // Example: (100, 200) gets depth 200 + 10 = 210.
    setPosition(vector3d(point.x, point.y, point.y + 0.1f * point.x));
}

bool GCharacterNode::walkTo(const vector2d& from, const vector2d& to, int32_t option) {
    array<vector2d> points;
    GGameLevelScene* level = getLevelScene();
    if (level != nullptr) {
        // The search fills points destination first, which matches the true passed to followPath
        // below.
        level->pathToPoints(from, to, points, option != 0);
    } else {
        // Without a level: destination then start, the same destination-first order.
        points.push_back(to);
        points.push_back(from);
    }
    return followPath(points, true);
}

bool GCharacterNode::followPath(const array<vector2d>& points, bool destinationFirst) {
    // Clearing the remembered state makes setDirection below always switch the tree, even to the
    // state it had before "Start" replaced it.
    m_moveState = NameId();
    // A path of fewer than two points is no walk: both hooks run at once and the call still
    // reports success.
    if (points.size() < 2) {
        onWalkStarted();
        onWalkFinished();
        return true;
    }
    m_path.clear();
    m_path.reallocate(points.size());
    if (destinationFirst) {
        for (const vector2d& point : points)
            m_path.push_back(point);
    } else {
        for (uint32_t i = points.size(); i-- > 0;)
            m_path.push_back(points[i]);
    }
    // The last point is the start and the one before it is the first corner.
    m_travelled = 0.0f;
    const vector2d& from = m_path[m_path.size() - 1];
    const vector2d& next = m_path[m_path.size() - 2];
    placeAt(from);
    setTreeState(names().start);
    setDirection(vector2d(next.x - from.x, next.y - from.y));
    onWalkStarted();
    return true;
}

void GCharacterNode::stopWalking() {
    m_path.clear();
    m_travelled = 0.0f;
    setTreeState(names().stand);
    m_moveState = names().stand;
    onWalkFinished();
}

bool GCharacterNode::OnUpdate(int32_t elapsed) {
    if (m_path.size() < 2) return true;
    // Velocity is in units per second and elapsed in milliseconds. Example: 250 at a 20 ms tick
    // covers 5 units.
    m_travelled += m_velocity * static_cast<float>(elapsed) * 0.001f;
    // Uses up every segment the distance covers, carrying the remainder into the next one. A
    // zero-length segment is used up at once.
    for (;;) {
        const vector2d from = m_path[m_path.size() - 1];
        const vector2d to = m_path[m_path.size() - 2];
        const float length = segmentLength(from, to);
        if (m_travelled < length) break;
        m_travelled -= length;
        m_path.erase(m_path.size() - 1);
        // Only the destination is left: the character snaps onto it and stands.
        if (m_path.size() == 1) {
            placeAt(m_path[0]);
            stopWalking();
            return true;
        }
        const vector2d& next = m_path[m_path.size() - 2];
        // Turns toward the next leg, from the corner just reached to the point after it.
        setDirection(vector2d(next.x - to.x, next.y - to.y));
    }
    const vector2d from = m_path[m_path.size() - 1];
    const vector2d to = m_path[m_path.size() - 2];
    const float length = segmentLength(from, to);
    vector2d point = from;
    // Guards the division. Otherwise the character is placed m_travelled along the current
    // segment.
    if (length > 0.0f) {
        point.x += (to.x - from.x) / length * m_travelled;
        point.y += (to.y - from.y) / length * m_travelled;
    }
    placeAt(point);
    return true;
}

}  // namespace velmora
