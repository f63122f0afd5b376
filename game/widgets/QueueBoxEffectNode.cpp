/*
 * Animates the child sprite "Note". The first draw of a visible effect draws fresh motion values
 * from the range properties, gives the note a random atlas image and joins the scene updater. Each
 * update drifts the note with an accelerating velocity while swinging it around a changing
 * ellipse, and fades the tint over the last DisappearTime ms. When LifeTime runs out, the effect
 * either removes itself (a ghost or a spawner's child) or hides itself at full alpha, so that a
 * later draw can start it again.
 */
#include "game/widgets/QueueBoxEffectNode.h"

#include <cmath>
#include <cstdio>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/base/NodeProperties.h"

namespace velmora {

using namespace vyk;

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;

// Each range property holds its two ends in x and y.
float draw(const vector2d& range) {
    return randMwcFloatRange(range.x, range.y);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GQueueBoxEffectNode)

GQueueBoxEffectNode::GQueueBoxEffectNode(const NameKey& key, BaseNode* parent,
                                         SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GQueueBoxEffectNode::~GQueueBoxEffectNode() {
    GUpdatable::setUpdater(nullptr);
}

const auto& GQueueBoxEffectNode::properties() {
    using Self = GQueueBoxEffectNode;
    // Every property keeps its current value when the file gives the wrong type. All of them
    // default to zero, so an unset LifeTime ends the note on its first update.
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataVector2d, &Self::VelocityXRange>("VelocityXRange", vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::VelocityYRange>("VelocityYRange", vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::AccelXRange>("AccelXRange", vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::AccelYRange>("AccelYRange", vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::EllipseSizeXRange>("EllipseSizeXRange",
                                                                      vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::EllipseSizeYRange>("EllipseSizeYRange",
                                                                      vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::EllipseXVelRange>("EllipseXVelRange", vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::EllipseYVelRange>("EllipseYVelRange", vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::AngularVelocityRange>("AngularVelocityRange",
                                                                         vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataVector2d, &Self::AngularAccelRange>("AngularAccelRange",
                                                                      vector2d())
            .keptOnWrongType(),
        nodeProperty<CPropertyDataInt, &Self::DisappearTime>("DisappearTime", 0).keptOnWrongType(),
        nodeProperty<CPropertyDataInt, &Self::LifeTime>("LifeTime", 0).keptOnWrongType());
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GQueueBoxEffectNode, BaseNode)

bool GQueueBoxEffectNode::onLoaded() {
    m_note = kindCast<SpriteNode>(findChild(NameId("Note"), 1));
    return true;
}

void GQueueBoxEffectNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // The note starts only when the effect is not already running, the note exists and the effect
    // is visible. The end of a run clears the updater, so the note restarts on the next draw after
    // the effect is shown again.
    if (getUpdater() != nullptr || m_note == nullptr || !isVisible()) return;
    startNote();
}

void GQueueBoxEffectNode::startNote() {
    m_remainingMs = LifeTime;
    m_drift = vector2d();
    m_driftVelocity.x = draw(VelocityXRange);
    m_driftVelocity.y = draw(VelocityYRange);
    m_driftAcceleration.x = draw(AccelXRange);
    m_driftAcceleration.y = draw(AccelYRange);
    m_swingSize.x = draw(EllipseSizeXRange);
    m_swingSize.y = draw(EllipseSizeYRange);
    m_swingSizeVelocity.x = draw(EllipseXVelRange);
    m_swingSizeVelocity.y = draw(EllipseYVelRange);
    // Starting the swing at 90 degrees places the note at (0, m_swingSize.y), matching the
    // position set just below.
    m_swingAngle = 90.0f;
    m_swingAngularVelocity = draw(AngularVelocityRange);
    m_swingAngularAcceleration = draw(AngularAccelRange);
    m_note->setPosition(
        vector3d(cosDegrees(90) * m_swingSize.x, sinDegrees(90) * m_swingSize.y, 0.0f));
    m_note->updateTransform();

    if (CContentManager* content = getNameKey().getOwner()) {
        // The low bit of one draw picks the colour and the next draw gives a number from 1 to 6,
        // forming names such as folder + "Blue/Particle03.png".
        const char* colour = (randMwc() & 1u) != 0u ? "Blue" : "Green";
        const uint32_t number = randMwc() % 6u + 1u;
        char name[160];
        std::snprintf(name, sizeof(name), "%s%s/Particle0%u.png", kNoteImageFolder, colour,
                      static_cast<unsigned>(number));
        // The load's reference is released whether or not the result is an atlas texture; a
        // non-atlas result leaves the note's current image.
        ContentObject* loaded = content->load(kContentTypeAtlasTexture, stringw(name), true);
        auto* image = dynamic_cast<CAtlasTexture*>(loaded);
        if (image != nullptr) m_note->setImage(image);
        if (loaded != nullptr) loaded->drop();
    }
    // Registering last marks the effect as running, which collectRenderables checks before
    // starting it again.
    GUpdatable::setUpdater(sceneUpdater(this));
}

bool GQueueBoxEffectNode::isGenerated() const {
    // A spawner's copy leaves at the end of its life even when the spawner keeps its copies
    // listed (not ghosts): hiding it instead would pile up hidden notes for as long as the scene.
    const BaseNode* parent = getParent();
    return isGhost() || (parent != nullptr && parent->isKindOf(kNodeTypeIdSpawnerNode));
}

bool GQueueBoxEffectNode::OnUpdate(int32_t elapsed) {
    if (m_note == nullptr) return false;
    const float dt = static_cast<float>(elapsed) * 0.001f;
    // Velocity is advanced before position: with v 10, a 20 and dt 0.5, v becomes 20 and the drift
    // grows by 10.
    m_driftVelocity += m_driftAcceleration * dt;
    m_drift += m_driftVelocity * dt;
    m_swingSize += m_swingSizeVelocity * dt;
    m_swingAngularVelocity += m_swingAngularAcceleration * dt;
    m_swingAngle += m_swingAngularVelocity * dt;
    const float k = kRadiansPerDegree;
    m_note->setPosition(vector3d(m_drift.x + std::cos(m_swingAngle * k) * m_swingSize.x,
                                 m_drift.y + std::sin(m_swingAngle * k) * m_swingSize.y, 0.0f));

    m_remainingMs -= elapsed;
    if (m_remainingMs > 0) {
        // DisappearTime > 0 guards the division. With DisappearTime 500 and 250 ms left, alpha is
        // 250 * 255 / 500 = 127.5, which rounds to 128.
        if (DisappearTime > 0 && m_remainingMs < DisappearTime) {
            color tint = getTintColor();
            const double alpha = static_cast<double>(m_remainingMs) * 255.0 / DisappearTime;
            tint.setAlpha(static_cast<uint32_t>(std::floor(alpha + 0.5)));
            setTintColor(tint);
        }
        return true;
    }
    // Holds the effect alive through removeSelf until this call returns.
    const RefPtr<GQueueBoxEffectNode> self = RefPtr<GQueueBoxEffectNode>::share(this);
    GUpdatable::setUpdater(nullptr);
    if (isGenerated()) {
        removeSelf(this);
    } else {
        // Alpha is restored to full so the next run does not start faded.
        color tint = getTintColor();
        tint.setAlpha(255);
        setTintColor(tint);
        setVisible(false);
    }
    return false;
}

}  // namespace velmora
