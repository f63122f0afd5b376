/*
 * Holds three effect nodes that start themselves: a balloon that drifts and sways, a burst piece
 * thrown along a random direction under two timed accelerations, and a wave that moves at a fixed
 * velocity while fading in and out. Each reads its ranges and times from declared node properties.
 * It sets itself up the first time it is collected for drawing while a scene updater exists, then
 * registers with that updater so OnUpdate runs each tick. Lives count down in ms through
 * timeMinus, and a node whose life runs out removes itself, except a burst piece that is not a
 * ghost, which is hidden and reset.
 */
#include "game/frontend/MapEffectNodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GBaloonNode)
VYK_DEFINE_NODE_CLASS(GBurstGravityNode)
VYK_DEFINE_NODE_CLASS(GWaveNode)

namespace {

// Draws a float between the range's x and y.
float drawFrom(const vector2d& range) {
    return randMwcFloatRange(range.x, range.y);
}

int32_t toInt(float value) {
    // NaN fails value == value and gives 0. Values at or past either end of int are pinned to that
    // end instead of overflowing the cast.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

// Times from a scene file may stand at the ends of int: a difference is taken wide and held
// within int, so a life of -2147483647 ms ends at once instead of wrapping round.
int32_t timeMinus(int32_t time, int64_t amount) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(time) - amount,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// An integer drawn from the range's bounds truncated to integers, both ends included.
int32_t drawIntFrom(const vector2d& range) {
    // Example: the range (2.7, -1.2) truncates to 2 and -1, is swapped to -1..2, and the draw
    // comes from that span.
    int32_t low = toInt(range.x);
    int32_t high = toInt(range.y);
    if (low > high) std::swap(low, high);
    CRandom* random = getSharedRandom();
    // Without a shared generator the lower bound is returned.
    if (random == nullptr) return low;
    return static_cast<int32_t>(
        random->randMwcRange(static_cast<uint32_t>(low), static_cast<uint32_t>(high)));
}

// The alpha of a fade-out with remaining ms left of a fade lasting length ms.
uint32_t fadeAlpha(int32_t remaining, int32_t length) {
    // Rounded to nearest. Example: 250 ms left of 1000 gives 63.75 + 0.5, floored to 64. The
    // result is clamped to 0..255.
    const double alpha =
        std::floor(static_cast<double>(remaining) * 255.0 / static_cast<double>(length) + 0.5);
    return static_cast<uint32_t>(std::clamp(alpha, 0.0, 255.0));
}

void setAlpha(BaseNode* node, uint32_t alpha) {
    color tint = node->getTintColor();
    tint.setAlpha(alpha);
    node->setTintColor(tint);
}

bool registerOnFirstDrawing(BaseNode* node, GUpdatable* hook) {
    // Does nothing for a node already registered or one with no scene updater. Only the first
    // successful call attaches it.
    if (hook->getUpdater() != nullptr) return false;
    CTimerManager* updater = sceneUpdater(node);
    if (updater == nullptr) return false;
    hook->setUpdater(updater);
    return true;
}

}  // namespace

// ---- balloon ---------------------------------------------------------------------------------

const auto& GBaloonNode::properties() {
    using Self = GBaloonNode;
    // The declared list is built once and shared by all balloons. A LifeTime of 0 (the default)
    // removes the balloon on its first update.
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataVector2d, &Self::ScaleRange>("ScaleRange", vector2d(1, 1)),
        nodeProperty<CPropertyDataVector2d, &Self::WidthRange>("WidthRange", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::XVelocityRange>("XVelocityRange", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::YVelocityRange>("YVelocityRange", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::YAccelRange>("YAccelRange", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::YAccelTimeRange>("YAccelTimeRange", vector2d()),
        nodeProperty<CPropertyDataInt, &Self::DisappearTime>("DisappearTime", 1000),
        nodeProperty<CPropertyDataInt, &Self::LifeTime>("LifeTime", 0));
    return declared;
}

GBaloonNode::GBaloonNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GBaloonNode::~GBaloonNode() {
    // Leaves the updater before destruction so it no longer calls this node.
    GUpdatable::setUpdater(nullptr);
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GBaloonNode, BaseNode)

void GBaloonNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // An updater already set means the balloon was launched before. Without a scene updater it
    // waits, unlaunched, for a later draw.
    if (getUpdater() != nullptr || sceneUpdater(this) == nullptr) return;
    launch();
    registerOnFirstDrawing(this, this);
}

void GBaloonNode::launch() {
    m_xVelocity = drawFrom(XVelocityRange);
    m_yVelocity = drawFrom(YVelocityRange);
    m_yAccel = drawFrom(YAccelRange);
    m_swayWidth = drawFrom(WidthRange);
    m_remainingLife = LifeTime;
    // Acceleration is measured as a remaining-life threshold. Example: LifeTime 5000 and a drawn
    // 1200 give m_accelEnd 3800, so the balloon accelerates during its first 1200 ms.
    m_accelEnd = timeMinus(m_remainingLife, drawIntFrom(YAccelTimeRange));
    m_startPosition = getPosition();
    // The sideways direction is flipped at random, so balloons sway both ways.
    if ((randMwc() & 1u) == 0u) m_xVelocity = -m_xVelocity;
    const float scale = drawFrom(ScaleRange);
    setScale(vector3d(scale, scale, 1.0f));
}

bool GBaloonNode::OnUpdate(int32_t elapsed) {
    m_remainingLife = timeMinus(m_remainingLife, elapsed);
    if (m_remainingLife <= 0) {
        removeSelf(this);
        return false;
    }
    // Fades over the last DisappearTime ms. Life is above zero here, so fadeAlpha never gets zero
    // remaining time with a zero length.
    if (m_remainingLife < DisappearTime) setAlpha(this, fadeAlpha(m_remainingLife, DisappearTime));
    vector3d position = getPosition();
    // Past m_swayWidth from where it started, the sideways velocity reverses. A width of 0 or less
    // never reverses it.
    if (m_swayWidth > 0.0f && std::fabs(position.x - m_startPosition.x) >= m_swayWidth)
        m_xVelocity = -m_xVelocity;
    const float seconds = static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.001f;
    if (m_remainingLife > m_accelEnd) m_yVelocity += m_yAccel * seconds;
    position.x += m_xVelocity * seconds;
    position.y += m_yVelocity * seconds;
    // z depends on remaining life, so at equal positions and speeds a balloon with more life left
    // gets the larger z.
    position.z = (position.x + position.y) * 0.0001f + static_cast<float>(m_remainingLife) * 0.01f +
                 m_yVelocity * 0.1f;
    setPosition(position);
    return true;
}

// ---- burst -----------------------------------------------------------------------------------

const auto& GBurstGravityNode::properties() {
    using Self = GBurstGravityNode;
    // All ranges default to zero, so a piece with nothing set has no speed, no acceleration and no
    // life.
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataVector2d, &Self::Accel1StartTimeRange>("Accel1StartTimeRange",
                                                                         vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::Accel1EndTimeRange>("Accel1EndTimeRange",
                                                                       vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::Accel2StartTimeRange>("Accel2StartTimeRange",
                                                                         vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::Accel2EndTimeRange>("Accel2EndTimeRange",
                                                                       vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::VelocityAngleRange>("VelocityAngleRange",
                                                                       vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::RadiusRange>("RadiusRange", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::VelocityRange>("VelocityRange", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::Accel1Range>("Accel1Range", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::Accel2XRange>("Accel2XRange", vector2d()),
        nodeProperty<CPropertyDataVector2d, &Self::Accel2YRange>("Accel2YRange", vector2d()),
        nodeProperty<CPropertyDataInt, &Self::DisappearTime>("DisappearTime", 1000),
        nodeProperty<CPropertyDataInt, &Self::LifeTime>("LifeTime", 0));
    return declared;
}

GBurstGravityNode::GBurstGravityNode(const NameKey& key, BaseNode* parent,
                                     SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GBurstGravityNode::~GBurstGravityNode() {
    GUpdatable::setUpdater(nullptr);
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GBurstGravityNode, BaseNode)

void GBurstGravityNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    if (getUpdater() != nullptr || sceneUpdater(this) == nullptr) return;
    launch();
    registerOnFirstDrawing(this, this);
}

void GBurstGravityNode::launch() {
    // The angle range is given in degrees. The direction is a unit vector used for both the
    // velocity and the starting offset.
    const float angle = drawFrom(VelocityAngleRange) * (3.14159265358979323846f / 180.0f);
    m_direction = vector2d(std::cos(angle), std::sin(angle));
    m_velocity = m_direction * drawFrom(VelocityRange);
    m_accel1 = drawFrom(Accel1Range);
    m_accel2.x = drawFrom(Accel2XRange);
    m_accel2.y = drawFrom(Accel2YRange);
    m_remainingLife = LifeTime;
    // All four window bounds are remaining-life thresholds. Example: LifeTime 3000 with start 500
    // and end 1500 gives start 2500 and end 1500, so the window spans ages 500 to 1500 ms.
    m_accel1Start = timeMinus(m_remainingLife, drawIntFrom(Accel1StartTimeRange));
    m_accel1End = timeMinus(m_remainingLife, drawIntFrom(Accel1EndTimeRange));
    m_accel2Start = timeMinus(m_remainingLife, drawIntFrom(Accel2StartTimeRange));
    m_accel2End = timeMinus(m_remainingLife, drawIntFrom(Accel2EndTimeRange));

    m_animators.clear();
    // Only key-frame animators in the first child's current state are taken over. With no children
    // the list stays empty.
    NodeState* state = getChildren().empty() ? nullptr : getChildren()[0]->getCurrentState();
    const uint32_t count = state != nullptr ? state->getAnimatorCount() : 0;
    CRandom* random = getSharedRandom();
    for (uint32_t i = 0; i < count; ++i) {
        CAnimator* animator = state->getAnimator(i);
        if (animator == nullptr || !animator->isKindOf(kAnimatorTypeIdKeyFrame)) continue;
        auto* keyFrames = static_cast<KeyFrame*>(animator);
        // Every piece starts its animation at its own phase.
        const uint32_t draw = random != nullptr ? random->next() : 0u;
        const uint32_t frames = keyFrames->getFrameCount();
        // A last frame that holds a jump draws the phase within 90% of the duration. Example: a
        // duration of 2000 gives an offset in 0..1799. Otherwise the offset lies within 0..699.
        if (frames >= 2 && keyFrames->getFrame(frames - 1).g != KeyFrameRecord::kNoJump) {
            const auto span = static_cast<uint32_t>(0.9 * keyFrames->getDuration());
            if (span != 0) keyFrames->reset(static_cast<float>(draw % span), false);
        } else {
            keyFrames->reset(static_cast<float>(draw % 700u), false);
        }
        // The piece drives the animator itself, at its own speed.
        keyFrames->setUpdater(nullptr);
        // The piece keeps a shared reference, so the animator lives as long as this list holds it.
        m_animators.push_back(RefPtr<CAnimator>::share(animator));
    }
    m_animationCarry = 0.0f;

    // The piece starts RadiusRange out along the same direction it flies.
    const vector2d position = m_direction * drawFrom(RadiusRange);
    setPosition(vector3d(position.x, position.y, 0.0f));
}

bool GBurstGravityNode::OnUpdate(int32_t elapsed) {
    m_remainingLife = timeMinus(m_remainingLife, elapsed);
    if (m_remainingLife <= 0) {
        m_animators.clear();
        // A ghost piece removes itself. Any other piece is kept in the tree but reset to full
        // alpha, hidden and moved to the origin.
        if (isGhost()) {
            removeSelf(this);
        } else {
            setAlpha(this, 255);
            setVisible(false);
            setPosition(vector3d());
        }
        return false;
    }
    if (DisappearTime > 0 && m_remainingLife < DisappearTime)
        setAlpha(this, fadeAlpha(m_remainingLife, DisappearTime));
    // This multiplies the velocity by m_accel1 once per update, not per second, for as long as
    // life lies strictly inside the window.
    if (m_accel1End < m_remainingLife && m_remainingLife < m_accel1Start) m_velocity *= m_accel1;
    const float seconds = static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.001f;
    // The second acceleration is scaled by time and added, unlike the first.
    if (m_accel2End < m_remainingLife && m_remainingLife < m_accel2Start)
        m_velocity += m_accel2 * seconds;
    vector3d position = getPosition();
    position.x += m_velocity.x * seconds;
    position.y += m_velocity.y * seconds;
    setPosition(position);

    // A LifeTime of 0 is skipped here, which keeps the division below away from zero.
    if (!m_animators.empty() && LifeTime != 0) {
        const float speed = std::max(
            static_cast<float>(m_remainingLife) * 5.0f / static_cast<float>(LifeTime), 0.1f);
        m_animationCarry += static_cast<float>(elapsed) * speed;
        const auto step = static_cast<int32_t>(m_animationCarry);
        // The fractional ms are carried over. Example: 16 ms at speed 0.1 gives 1.6, so the step
        // is 1 and 0.6 is kept for the next update.
        m_animationCarry -= static_cast<float>(step);
        if (step > 0) {
            for (uint32_t i = 0; i < m_animators.size();) {
                // An animator that reports it has ended is erased, and the index is not advanced,
                // so the next one is not skipped.
                if (m_animators[i]->OnUpdate(step))
                    ++i;
                else
                    m_animators.erase(i);
            }
        }
    }
    return true;
}

// ---- wave ------------------------------------------------------------------------------------

const auto& GWaveNode::properties() {
    using Self = GWaveNode;
    static const auto declared = declareNodeProperties(
        // A velocity within a millionth of zero counts as the default.
        nodeProperty<CPropertyDataVector3d, &Self::Velocity>("Velocity", vector3d())
            .defaultWithin(0.000001f),
        nodeProperty<CPropertyDataInt, &Self::LifeTime>("LifeTime", -1));
    return declared;
}

GWaveNode::GWaveNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    // The wave asks to be updated at kUpdateInterval rather than every tick.
    setUpdateInterval(kUpdateInterval);
}

GWaveNode::~GWaveNode() {
    GUpdatable::setUpdater(nullptr);
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GWaveNode, BaseNode)

bool GWaveNode::onLoaded() {
    const bool loaded = BaseNode::onLoaded();
    static const NameId kWave("Wave");
    // May be null when there is no child named Wave. collectRenderables then only resets life and
    // tint.
    m_wave = findChild(kWave, 1);
    return loaded;
}

void GWaveNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    if (getUpdater() != nullptr || sceneUpdater(this) == nullptr) return;
    static const NameId kNormal("Normal");
    if (m_wave != nullptr) m_wave->setState(kNormal);
    m_remainingLife = LifeTime;
    // Starts fully transparent, with white colour, and fades in during OnUpdate.
    setTintColor(color(0x00FFFFFFu));
    registerOnFirstDrawing(this, this);
}

bool GWaveNode::OnUpdate(int32_t elapsed) {
    const float seconds = static_cast<float>(elapsed) * 0.001f;
    vector3d position = getPosition();
    position.x += Velocity.x * seconds;
    position.y += Velocity.y * seconds;
    position.z += Velocity.z * seconds;
    setPosition(position);
    // The wave always moves. A LifeTime of 0 or less (the default is -1) never fades and never
    // removes it.
    if (m_remainingLife <= 0) return true;
    if (m_remainingLife > elapsed) {
        m_remainingLife = timeMinus(m_remainingLife, elapsed);
        const int32_t age = LifeTime - m_remainingLife;
        // Fades in over the first kFadeMs of age and out over the last kFadeMs of life. Example:
        // half of kFadeMs into either fade gives alpha 127.
        if (age < kFadeMs)
            setTintColor(color(static_cast<uint32_t>(255 * age / kFadeMs) << 24 | 0xFFFFFFu));
        else if (m_remainingLife < kFadeMs)
            setTintColor(
                color(static_cast<uint32_t>(255 * m_remainingLife / kFadeMs) << 24 | 0xFFFFFFu));
        return true;
    }
    // An update at least as long as the remaining life removes the wave without a last fade step.
    removeSelf(this);
    return false;
}

}  // namespace velmora
