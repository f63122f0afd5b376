/*
 * Drives a row of child figures that hop, each with its own record and random timers. A grounded
 * figure counts down to a jump. It then rises and falls under the drawn velocity and acceleration
 * until it passes its ground line. A second timer sets the figure's tree state to Action every so
 * often. Updates start only once the node is drawn and a scene updater is found, and the
 * destructor detaches it.
 */
#include "game/frontend/JumpingRowNode.h"

#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GJumpingRowNode)

namespace {

float drawFrom(const vector2d& range) {
    return randMwcFloatRange(range.x, range.y);
}

// Draws a millisecond count and clamps it into int32. NaN gives 0 and values past either end give
// that limit, so the cast never sees an out-of-range value.
int32_t drawMsFrom(const vector2d& range) {
    const float value = drawFrom(range);
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

// Scans the child list, so that a figure someone removed is never touched.
bool isChildOf(const BaseNode* parent, const BaseNode* node) {
    for (const BaseNode* child : parent->getChildren()) {
        if (child == node) return true;
    }
    return false;
}

}  // namespace

const auto& GJumpingRowNode::properties() {
    using Self = GJumpingRowNode;
    static const auto declared =
        declareNodeProperties(nodeProperty<CPropertyDataVector2d, &Self::VelocityYRange>(
                                  "VelocityYRange", vector2d(-100.0f, -150.0f)),
                              nodeProperty<CPropertyDataVector2d, &Self::AccelYRange>(
                                  "AccelYRange", vector2d(10.0f, 10.0f)),
                              nodeProperty<CPropertyDataVector2d, &Self::JumpTimeRange>(
                                  "JumpTimeRange", vector2d(5000.0f, 1000.0f)),
                              nodeProperty<CPropertyDataVector2d, &Self::ActionTimeRange>(
                                  "ActionTimeRange", vector2d(10000.0f, 20000.0f)));
    return declared;
}

GJumpingRowNode::GJumpingRowNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GJumpingRowNode::~GJumpingRowNode() {
    GUpdatable::setUpdater(nullptr);
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GJumpingRowNode, BaseNode)

bool GJumpingRowNode::onLoaded() {
    const bool loaded = BaseNode::onLoaded();
    // Records are rebuilt from scratch on each load, so loading again does not duplicate figures.
    m_figures.clear();
    for (BaseNode* child : getChildren()) {
        Figure record;
        record.figure = child;
        record.jumpTimer = drawMsFrom(JumpTimeRange);
        record.actionTimer = drawMsFrom(ActionTimeRange);
        m_figures.push_back(record);
    }
    return loaded;
}

void GJumpingRowNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Registration happens once; after the first successful one, later draws return here.
    if (getUpdater() != nullptr) return;
    if (CTimerManager* updater = sceneUpdater(this)) GUpdatable::setUpdater(updater);
}

bool GJumpingRowNode::OnUpdate(int32_t elapsed) {
    static const NameId kAction("Action");
    // Milliseconds become seconds, e.g. 16 ms gives 0.016.
    const float seconds = static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.001f;
    for (Figure& record : m_figures) {
        if (!isChildOf(this, record.figure)) continue;
        BaseNode* figure = record.figure;
        if (record.yAcceleration != 0.0f) {
            record.yVelocity += record.yAcceleration * seconds;
            vector3d position = figure->getPosition();
            position.y += record.yVelocity * seconds;
            // Passing the ground ends the jump. The figure is put back on the ground, acceleration
            // returns to 0 so it counts as grounded, and a fresh wait is drawn.
            if (position.y > record.ground) {
                position.y = record.ground;
                record.yAcceleration = 0.0f;
                record.jumpTimer = drawMsFrom(JumpTimeRange);
            }
            figure->setPosition(position);
        } else {
            record.jumpTimer -= elapsed;
            if (record.jumpTimer <= 0) {
                // -1 marks a jump in progress. The timer is not counted down again until the
                // landing redraws it.
                record.jumpTimer = -1;
                record.yVelocity = drawFrom(VelocityYRange);
                record.yAcceleration = drawFrom(AccelYRange);
            }
        }
        record.actionTimer -= elapsed;
        if (record.actionTimer <= 0) {
            record.actionTimer = drawMsFrom(ActionTimeRange);
            figure->setTreeState(kAction);
        }
    }
    return true;
}

}  // namespace velmora
