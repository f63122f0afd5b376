/*
 * Moves nodes along the sum of two ellipses whose angles turn at their own angular velocities,
 * held in GEllipsePairMotion. The bird node clones a template's Body child and flies it, choosing
 * direction and wing-flap states. The movable node drives a named child. Both start at random
 * angles and join the scene's timer on their first render collection, and their updates end once
 * the driven node is no longer their child. Their editable properties come from one shared table
 * of ellipse rows plus a per-class name row.
 */
#include "game/frontend/CircularMovers.h"

#include <cmath>

#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/Animator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/NodeProperties.h"
#include "game/frontend/PathMovableNode.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GCircularBirdNode)
VYK_DEFINE_NODE_CLASS(GCircularMovableNode)

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

// The "_Flap" state of a direction state.
NameId flapStateOf(NameId direction) {
    // Example: a direction state Left gives Left_Flap.
    return NameId(string::plusChars(direction.getString(), "_Flap"));
}

// Scans the child list rather than asking the node for its parent, so that a node removed and
// destroyed by someone else is never touched.
bool isChildOf(const BaseNode* parent, const BaseNode* node) {
    for (const BaseNode* child : parent->getChildren()) {
        if (child == node) return true;
    }
    return false;
}

// The fields are the motion's; the table reaches them from the node.
template <class Self>
auto ellipseRows() {
    return std::make_tuple(
        nodeProperty<CPropertyDataVector2d, &Self::Ellipse1Size, Self>("Ellipse1Size", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::Ellipse2Size, Self>("Ellipse2Size", vector2d()),
        nodeProperty<CPropertyDataFloat, &Self::AngularVelocity1, Self>("AngularVelocity1", 5.0f),
        nodeProperty<CPropertyDataFloat, &Self::AngularVelocity2, Self>("AngularVelocity2", 5.0f));
}

// The node's name row first, then the motion's rows; a clone also starts at the source's angles.
template <class Self, class NameRow>
auto declareEllipseProperties(NameRow nameRow) {
    return std::apply(
        [&](auto... rows) {
            return declareNodeProperties(nameRow, rows...,
                                         copyStep<Self>([](Self& node, const Self& source) {
                                             node.setAngles(source.getAngle1(), source.getAngle2());
                                         }));
        },
        ellipseRows<Self>());
}

}  // namespace

// Each ellipse adds (size.x cos a, size.y sin a), with angles in degrees. Example: sizes (10, 5)
// and (0, 0) at 90 degrees give (0, 5, 0).
vector3d ellipsePairPoint(const vector2d& size1, const vector2d& size2, float angle1,
                          float angle2) {
    const float a1 = angle1 * kRadiansPerDegree;
    const float a2 = angle2 * kRadiansPerDegree;
    return vector3d(size1.x * std::cos(a1) + size2.x * std::cos(a2),
                    size1.y * std::sin(a1) + size2.y * std::sin(a2), 0.0f);
}

// ---- the motion ------------------------------------------------------------------------------

vector3d GEllipsePairMotion::ellipsePoint() const {
    return ellipsePairPoint(Ellipse1Size, Ellipse2Size, m_angle1, m_angle2);
}

// Both angles start anywhere on their ellipses, so nodes with the same properties do not move in
// step.
void GEllipsePairMotion::startAtRandomAngles() {
    m_angle1 = randMwcFloatRange(0.0f, 360.0f);
    m_angle2 = randMwcFloatRange(0.0f, 360.0f);
}

void GEllipsePairMotion::turn(int32_t elapsed) {
    // Elapsed milliseconds become seconds, so angular velocities are in degrees per second;
    // example: 5 over 200 ms adds 1 degree.
    const float seconds = static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.001f;
    m_angle1 += AngularVelocity1 * seconds;
    m_angle2 += AngularVelocity2 * seconds;
}

// ---- bird ------------------------------------------------------------------------------------

GCircularBirdNode::GCircularBirdNode(const NameKey& key, BaseNode* parent,
                                     SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GCircularBirdNode::~GCircularBirdNode() {
    m_bodyTemplate.release();
    GUpdatable::setUpdater(nullptr);
}

const auto& GCircularBirdNode::properties() {
    using Self = GCircularBirdNode;
    static const auto declared = declareEllipseProperties<Self>(
        nodeProperty<NamePropertyValue, &Self::getBirdTemplate, &Self::setBirdTemplate>(
            "BirdTemplateID", NameId()));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GCircularBirdNode, BaseNode)

void GCircularBirdNode::setBirdTemplate(NameId templateId) {
    // The id is stored even when no collection or template is found, so a later scene or
    // template-collection change can retry; the held Body is always dropped first.
    m_birdTemplateId = templateId;
    m_bodyTemplate.release();
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* collection =
        manager != nullptr ? manager->getTemplateCollection() : nullptr;
    if (collection != nullptr && !templateId.isEmpty()) {
        static const NameId kBody("Body");
        if (BaseNode* found = collection->findTemplate(templateId))
            m_bodyTemplate = RefPtr<BaseNode>::share(found->findChild(kBody, 1));
    }
    // Leaving the timer makes the next render collection clone a new bird from the new template.
    if (getUpdater() != nullptr) GUpdatable::setUpdater(nullptr);
}

bool GCircularBirdNode::onSceneChanged(CEventNodeSceneChanged*) {
    setBirdTemplate(m_birdTemplateId);
    return false;
}

bool GCircularBirdNode::onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged*) {
    setBirdTemplate(m_birdTemplateId);
    return false;
}

// The result equals Ellipse2Size.x·Ellipse2Size.y times (−sin a2, cos a2), a direction set by the
// second angle alone; the first ellipse has no effect on facing.
vector2d GCircularBirdNode::facing() const {
    const float a2 = m_angle2 * kRadiansPerDegree;
    const float x2 = Ellipse2Size.x * std::cos(a2);
    const float y2 = Ellipse2Size.y * std::sin(a2);
    return vector2d(-y2 * Ellipse2Size.x, x2 * Ellipse2Size.y);
}

void GCircularBirdNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Runs only while not on a timer and with a Body template; a previous bird still under this
    // node is unparented before the fresh clone replaces it.
    if (getUpdater() != nullptr || !m_bodyTemplate) return;
    CTimerManager* updater = sceneUpdater(this);
    if (updater == nullptr) return;
    if (m_bird != nullptr) {
        if (isChildOf(this, m_bird)) m_bird->setParent(nullptr);
        m_bird = nullptr;
    }
    m_bird = m_bodyTemplate->clone(this, getSceneManager());
    if (m_bird == nullptr) return;
    m_bird->setVisible(true);
    m_bird->setGhost(true);
    // Clearing the current animation makes the first update set the direction state.
    m_currentAnimation = NameId();
    startAtRandomAngles();
    m_bird->setPosition(ellipsePoint());
    CRandom* random = getSharedRandom();
    // The first flap waits randMwcFloat times 3000 plus 4000 ms; without the shared random the
    // wait is 4000 ms.
    m_flapTimer = static_cast<int32_t>(
        (random != nullptr ? random->randMwcFloat() : 0.0f) * 3000.0f + 4000.0f);
    GUpdatable::setUpdater(updater);
}

bool GCircularBirdNode::OnUpdate(int32_t elapsed) {
    // The clone is a child: a bird that lost it has nothing left to fly.
    if (m_bird == nullptr || !isChildOf(this, m_bird)) {
        m_bird = nullptr;
        return false;
    }
    turn(elapsed);

    const NameId animation = animationForDirection(facing());
    // The state changes only when the direction animation changes, so a running state is not
    // restarted each tick.
    if (!(animation == m_currentAnimation)) {
        m_currentAnimation = animation;
        NodeState* state = m_bird->getCurrentState();
        CAnimator* first =
            state != nullptr && state->getAnimatorCount() > 0 ? state->getAnimator(0) : nullptr;
        if (first != nullptr && first->isRunning()) {
            // In the middle of a wing beat: carry it on in the new direction.
            const auto time = static_cast<float>(static_cast<int32_t>(first->getElapsed()));
            m_bird->setState(animation.isEmpty() ? NameId() : flapStateOf(animation));
            NodeState* flap = m_bird->getCurrentState();
            if (flap != nullptr && flap->getAnimatorCount() > 0 && flap->getAnimator(0) != nullptr)
                flap->getAnimator(0)->reset(time, false);
        } else {
            m_bird->setState(animation);
        }
    }

    m_bird->setPosition(ellipsePoint());

    // When elapsed reaches the time left, the flap state of the current direction starts and a new
    // delay is added to what was left. Example: 15 ms left and 20 elapsed give 15 plus the new
    // delay.
    if (m_flapTimer > elapsed) {
        m_flapTimer -= elapsed;
    } else {
        if (!m_currentAnimation.isEmpty()) m_bird->setState(flapStateOf(m_currentAnimation));
        CRandom* random = getSharedRandom();
        m_flapTimer += static_cast<int32_t>(
            (random != nullptr ? random->randMwcFloat() : 0.0f) * 3000.0f + 4000.0f);
    }
    return true;
}

// ---- movable ---------------------------------------------------------------------------------

GCircularMovableNode::GCircularMovableNode(const NameKey& key, BaseNode* parent,
                                           SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GCircularMovableNode::~GCircularMovableNode() {
    GUpdatable::setUpdater(nullptr);
}

const auto& GCircularMovableNode::properties() {
    using Self = GCircularMovableNode;
    static const auto declared = declareEllipseProperties<Self>(
        nodeProperty<NamePropertyValue, &Self::getMovableName, &Self::setMovableName>("MovableName",
                                                                                      NameId()));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GCircularMovableNode, BaseNode)

bool GCircularMovableNode::onLoaded() {
    const bool loaded = BaseNode::onLoaded();
    // A scene file sets the name before the children are read.
    setMovableName(m_movableName);
    return loaded;
}

void GCircularMovableNode::setMovableName(NameId name) {
    m_movableName = name;
    // An empty name clears the driven child, and a name with no matching child also leaves it
    // null, so collectRenderables never joins the timer.
    m_movable = name.isEmpty() ? nullptr : findChild(name, 1);
}

void GCircularMovableNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Joins the timer once; renaming the driven child later does not leave the timer, so the new
    // child moves from the next update.
    if (getUpdater() != nullptr || m_movable == nullptr) return;
    CTimerManager* updater = sceneUpdater(this);
    if (updater == nullptr) return;
    startAtRandomAngles();
    m_movable->setPosition(ellipsePoint());
    GUpdatable::setUpdater(updater);
}

bool GCircularMovableNode::OnUpdate(int32_t elapsed) {
    // A child moved elsewhere or destroyed ends the updates and drops the pointer.
    if (m_movable == nullptr || !isChildOf(this, m_movable)) {
        m_movable = nullptr;
        return false;
    }
    turn(elapsed);
    m_movable->setPosition(ellipsePoint());
    return true;
}

}  // namespace velmora
