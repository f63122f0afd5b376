/*
 * Animates clones of a template node, the hearts, orbiting the node's origin, in two variants that
 * share one base. The base resolves ObjTemplateID to a template whenever the id, the scene or the
 * template collection changes, and each lookup also leaves the updater. The next
 * collectRenderables then finds no updater, clears the old hearts, creates a random number of new
 * ones and joins the scene's updater. Each OnUpdate turns the hearts by the elapsed seconds, or
 * removes them all while the node is hidden. The boombox variant moves each heart on one ellipse;
 * the hip-hop variant adds a second ellipse turning around a point of the first.
 */
#include "game/widgets/HeartsEffectNodes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/NodeProperties.h"

namespace velmora {

using namespace vyk;

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;

float cosDeg(float degrees) {
    return std::cos(degrees * kRadiansPerDegree);
}

float sinDeg(float degrees) {
    return std::sin(degrees * kRadiansPerDegree);
}

// A random factor around 1: deviation 0.2 makes a radius of 50 vary between about 40 and 60.
float deviationFactor(float deviation) {
    return randMwcFloatRange(1.0f - deviation, 1.0f + deviation);
}

int32_t rangeEnd(float value) {
    // Zero, negative and NaN values give 0, since the comparison fails for NaN; values above
    // kMaxHearts are capped and fractions truncated, so 3.7 gives 3.
    if (!(value > 0.0f)) return 0;
    if (value > static_cast<float>(GHeartsEffectNodeBase::kMaxHearts))
        return GHeartsEffectNodeBase::kMaxHearts;
    return static_cast<int32_t>(value);
}

}  // namespace

// ---- shared -----------------------------------------------------------------------------------

GHeartsEffectNodeBase::GHeartsEffectNodeBase(const NameKey& key, BaseNode* parent,
                                             SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GHeartsEffectNodeBase::~GHeartsEffectNodeBase() {
    m_templateNode.release();
    GUpdatable::setUpdater(nullptr);
}

void GHeartsEffectNodeBase::lookUpTemplate(TemplateCollectionNode* collection) {
    m_templateNode.release();
    // An empty id or a missing collection leaves no template, and collectRenderables then builds
    // no hearts.
    if (collection != nullptr && !m_objTemplateId.isEmpty())
        m_templateNode = RefPtr<BaseNode>::share(collection->findTemplate(m_objTemplateId));
    // Leaving the updater makes the next collectRenderables rebuild the hearts from the new
    // template.
    if (getUpdater() != nullptr) GUpdatable::setUpdater(nullptr);
}

void GHeartsEffectNodeBase::setObjTemplateID(NameId name) {
    m_objTemplateId = name;
    // The collection comes from the current scene manager; without one the template is cleared.
    SceneManager* manager = getSceneManager();
    lookUpTemplate(manager != nullptr ? manager->getTemplateCollection() : nullptr);
}

bool GHeartsEffectNodeBase::onSceneChanged(CEventNodeSceneChanged*) {
    // Resolves the same id again against the new scene's collection.
    setObjTemplateID(m_objTemplateId);
    return false;
}

bool GHeartsEffectNodeBase::onTemplateCollectionChanged(
    CEventNodeTemplateCollectionChanged* event) {
    lookUpTemplate(event != nullptr ? event->getTemplateCollection() : nullptr);
    return false;
}

const auto& GHeartsEffectNodeBase::properties() {
    using Self = GHeartsEffectNodeBase;
    // Loading the id goes through setObjTemplateID, so the template is looked up as soon as the id
    // is set.
    static const auto declared = declareNodeProperties(
        nodeProperty<NamePropertyValue, &Self::getObjTemplateID, &Self::setObjTemplateID>(
            "ObjTemplateID", NameId())
            .keptOnWrongType());
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GHeartsEffectNodeBase, BaseNode)

int32_t GHeartsEffectNodeBase::drawHeartCount() const {
    // A reversed range from a file would otherwise ask for billions of hearts.
    int32_t low = rangeEnd(ObjectsCountRange.x);
    int32_t high = rangeEnd(ObjectsCountRange.y);
    // Example: a range of (8, 3) becomes 3 to 8.
    if (low > high) std::swap(low, high);
    CRandom* random = getSharedRandom();
    // Without the shared generator the low end of the range is used.
    if (random == nullptr) return low;
    return static_cast<int32_t>(
        random->randMwcRange(static_cast<uint32_t>(low), static_cast<uint32_t>(high)));
}

void GHeartsEffectNodeBase::removeAllHearts() {
    // The local reference keeps a count on this node until the removals and clearRecords are done.
    const RefPtr<GHeartsEffectNodeBase> self = RefPtr<GHeartsEffectNodeBase>::share(this);
    for (int32_t i = 0; i < getHeartCount(); ++i) {
        BaseNode* heart = getHeart(i);
        // A heart moved under another parent is left where it is, though its record is still
        // cleared below.
        if (heart != nullptr && heart->getParent() == this) removeSelf(heart);
    }
    clearRecords();
}

BaseNode* GHeartsEffectNodeBase::cloneHeart() {
    // The clone is made with this node passed as its parent.
    BaseNode* heart = m_templateNode->clone(this, getSceneManager());
    if (heart == nullptr) return nullptr;
    // Shown even when the template itself is hidden.
    heart->setVisible(true);
    heart->setGhost(true);
    return heart;
}

void GHeartsEffectNodeBase::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Hearts are rebuilt only while the node is out of the updater and has a template; joining the
    // updater below stops further rebuilds until the next template lookup.
    if (getUpdater() != nullptr || !m_templateNode) return;
    removeAllHearts();
    // No start angle lets each variant pick a random one.
    createHearts(drawHeartCount(), std::nullopt);
    GUpdatable::setUpdater(sceneUpdater(this));
}

bool GHeartsEffectNodeBase::OnUpdate(int32_t elapsed) {
    if (!isVisible()) {
        removeAllHearts();
        return false;
    }
    // Milliseconds become seconds, so angular velocities are degrees per second: 90 over a 16 ms
    // tick turns a heart 1.44 degrees.
    moveHearts(static_cast<float>(elapsed) * 0.001f);
    return true;
}

BaseNode* GHeartsEffectNodeBase::detachNearestObject(float x) {
    const int32_t count = getHeartCount();
    // With no hearts there is nothing to detach.
    if (count == 0) return nullptr;
    int32_t best = 0;
    // Only x is compared; among equally near hearts the first one found wins.
    float bestDistance = std::fabs(getHeart(0)->getPosition().x - x);
    for (int32_t i = 1; i < count; ++i) {
        const float distance = std::fabs(getHeart(i)->getPosition().x - x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    BaseNode* heart = getHeart(best);
    // The node is read before takeRecord, which moves another record into this slot; the heart
    // keeps its parent.
    takeRecord(best);
    return heart;
}

// ---- boombox ----------------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GBoomboxHeartsEffectNode)

GBoomboxHeartsEffectNode::GBoomboxHeartsEffectNode(const NameKey& key, BaseNode* parent,
                                                   SceneManager* sceneManager)
    : GHeartsEffectNodeBase(key, parent, sceneManager) {}

GBoomboxHeartsEffectNode::~GBoomboxHeartsEffectNode() = default;

BaseNode* GBoomboxHeartsEffectNode::getHeart(int32_t index) const {
    return index >= 0 && index < getHeartCount() ? m_hearts[static_cast<uint32_t>(index)].node
                                                 : nullptr;
}

void GBoomboxHeartsEffectNode::createHearts(int32_t count, std::optional<float> startAngle) {
    // Without a template or with a count of zero or less nothing is added.
    if (!getTemplateNode() || count <= 0) return;
    // A random start in whole degrees from 0 to 359.
    const float a = startAngle ? *startAngle : static_cast<float>(randMwc() % 360u);
    // Hearts are spread evenly: four hearts starting at 30 degrees sit at 30, 120, 210 and 300.
    const float step = 360.0f / static_cast<float>(count);
    for (int32_t i = 0; i < count; ++i) {
        Record record;
        record.angle = a + step * static_cast<float>(i);
        // Each heart draws its own radii and speed, so hearts drift apart over time.
        record.radiusX = EllipseSize.x * deviationFactor(EllipseDeviation);
        record.radiusY = EllipseSize.y * deviationFactor(EllipseDeviation);
        record.angularVelocity = randMwcFloatRange(AngularVelocityRange.x, AngularVelocityRange.y);
        record.node = cloneHeart();
        // A failed clone is skipped, so fewer hearts than asked may be made.
        if (record.node == nullptr) continue;
        record.node->setPosition(vector3d(cosDeg(record.angle) * EllipseSize.x,
                                          sinDeg(record.angle) * EllipseSize.y, 0.0f));
        m_hearts.push_back(record);
    }
}

void GBoomboxHeartsEffectNode::moveHearts(float dt) {
    for (Record& record : m_hearts) {
        // Angles grow without wrapping; cosDeg and sinDeg take any number of degrees.
        record.angle += record.angularVelocity * dt;
        record.node->setPosition(vector3d(cosDeg(record.angle) * record.radiusX,
                                          sinDeg(record.angle) * record.radiusY, 0.0f));
    }
}

void GBoomboxHeartsEffectNode::takeRecord(int32_t index) {
    const auto at = static_cast<uint32_t>(index);
    // The last record is moved into the slot and the last removed, so removal does not keep the
    // order of the hearts.
    m_hearts[at] = m_hearts[m_hearts.size() - 1];
    m_hearts.erase(m_hearts.size() - 1);
}

const auto& GBoomboxHeartsEffectNode::properties() {
    using Self = GBoomboxHeartsEffectNode;
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataVector2d, &Self::EllipseSize>("EllipseSize",
                                                                vector2d(50.0f, 50.0f))
            .keptOnWrongType(),
        nodeProperty<CPropertyDataFloat, &Self::EllipseDeviation>("EllipseDeviation", 0.0f)
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::AngularVelocityRange>("AngularVelocityRange",
                                                                         vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::ObjectsCountRange>("ObjectsCountRange",
                                                                      vector2d())
            .keptOnWrongType());
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GBoomboxHeartsEffectNode, GHeartsEffectNodeBase)

// ---- hip-hop ----------------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GHipHopHeartsNode)

GHipHopHeartsNode::GHipHopHeartsNode(const NameKey& key, BaseNode* parent,
                                     SceneManager* sceneManager)
    : GHeartsEffectNodeBase(key, parent, sceneManager) {}

GHipHopHeartsNode::~GHipHopHeartsNode() = default;

BaseNode* GHipHopHeartsNode::getHeart(int32_t index) const {
    return index >= 0 && index < getHeartCount() ? m_hearts[static_cast<uint32_t>(index)].node
                                                 : nullptr;
}

void GHipHopHeartsNode::createHearts(int32_t count, std::optional<float> startAngle) {
    if (!getTemplateNode() || count <= 0) return;
    const float a = startAngle ? *startAngle : static_cast<float>(randMwc() % 360u);
    // The step is a whole number of degrees: seven hearts get 51 degrees each, leaving a 54-degree
    // gap after the last one.
    const uint32_t step = 360u / static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        Record record;
        record.angle1 = a + static_cast<float>(step * static_cast<uint32_t>(i));
        // The phase on the second ellipse is random for each heart.
        record.angle2 = static_cast<float>(randMwc() % 360u);
        record.radius1X = Ellipse1Size.x * deviationFactor(Ellipse1Deviation);
        record.radius1Y = Ellipse1Size.y * deviationFactor(Ellipse1Deviation);
        record.radius2X = Ellipse2Size.x * deviationFactor(Ellipse2Deviation);
        record.radius2Y = Ellipse2Size.y * deviationFactor(Ellipse2Deviation);
        // The second ellipse turns one way or the other at random, chosen per heart.
        const float sign = (randMwc() & 1u) != 0u ? 1.0f : -1.0f;
        record.angularVelocity1 =
            randMwcFloatRange(AngularVelocity1Range.x, AngularVelocity1Range.y);
        record.angularVelocity2 =
            sign * randMwcFloatRange(AngularVelocity2Range.x, AngularVelocity2Range.y);
        record.node = cloneHeart();
        if (record.node == nullptr) continue;
        // The second ellipse is centred on the heart's point of the first one, so the two offsets
        // add.
        record.node->setPosition(vector3d(
            cosDeg(record.angle1) * Ellipse1Size.x + cosDeg(record.angle2) * Ellipse2Size.x,
            sinDeg(record.angle1) * Ellipse1Size.y + sinDeg(record.angle2) * Ellipse2Size.y, 0.0f));
        // The heart faces 90 degrees past its first-ellipse angle; the second ellipse does not
        // change its rotation.
        if (IsAlignedByTangent)
            record.node->setRotation(vector3d(0.0f, 0.0f, record.angle1 + 90.0f));
        m_hearts.push_back(record);
    }
}

void GHipHopHeartsNode::moveHearts(float dt) {
    for (Record& r : m_hearts) {
        r.angle1 += r.angularVelocity1 * dt;
        r.angle2 += r.angularVelocity2 * dt;
        r.node->setPosition(vector3d(cosDeg(r.angle1) * r.radius1X + cosDeg(r.angle2) * r.radius2X,
                                     sinDeg(r.angle1) * r.radius1Y + sinDeg(r.angle2) * r.radius2Y,
                                     0.0f));
        if (IsAlignedByTangent) r.node->setRotation(vector3d(0.0f, 0.0f, r.angle1 + 90.0f));
    }
}

void GHipHopHeartsNode::takeRecord(int32_t index) {
    const auto at = static_cast<uint32_t>(index);
    // The angle is read before the slot is overwritten.
    const float angle1 = m_hearts[at].angle1;
    m_hearts[at] = m_hearts[m_hearts.size() - 1];
    m_hearts.erase(m_hearts.size() - 1);
    // Unlike the boombox, a new heart takes the detached one's place at the same first-ellipse
    // angle, so the count of hearts stays the same; its radii, speeds and second angle are drawn
    // anew.
    createHearts(1, angle1);
}

const auto& GHipHopHeartsNode::properties() {
    using Self = GHipHopHeartsNode;
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataVector2d, &Self::Ellipse1Size>("Ellipse1Size",
                                                                 vector2d(50.0f, 50.0f))
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::Ellipse2Size>("Ellipse2Size", vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataFloat, &Self::Ellipse1Deviation>("Ellipse1Deviation", 0.0f)
            .keptOnWrongType(),
        nodeProperty<CPropertyDataFloat, &Self::Ellipse2Deviation>("Ellipse2Deviation", 0.0f)
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::AngularVelocity1Range>("AngularVelocity1Range",
                                                                          vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::AngularVelocity2Range>("AngularVelocity2Range",
                                                                          vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::ObjectsCountRange>("ObjectsCountRange",
                                                                      vector2d())
            .keptOnWrongType(),
        // Files carry the flag under its long name; set by name it is "AlignByTangent".
        nodeProperty<CPropertyDataBool, &Self::IsAlignedByTangent>("IsAlignedByTangent", false)
            .listedAs("AlignByTangent")
            .keptOnWrongType());
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GHipHopHeartsNode, GHeartsEffectNodeBase)

}  // namespace velmora
