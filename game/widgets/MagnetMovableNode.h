#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

// What a magnet tells the client it brings a heart to (the client node implements it).
class IHeartsReceiver : public virtual vyk::IRefCounted {
public:
    // The heart has arrived: the heart icons show again.
    virtual void setHeartsHidden(bool hidden) = 0;
    // The magnet is gone: the display no longer has to stay shown for it; the icons refresh.
    virtual void onHeartDelivered() = 0;
};

// Carries the nodes hung under it to a target node: thrown off with a free velocity that slows
// by 80 px/s every second while a pull towards the target grows, it snaps onto the target when
// it passes the target's x, plays "SelfDestruct" and then removes itself.
class GMagnetMovableNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdMagnetMovableNode);

    // Screen (absolute) coordinates to the 1024 x 768 design space; the application installs
    // its own, the default leaves points as they are.
    using ScreenToDesign = vyk::vector2d (*)(const vyk::vector2d& screen);
    static void setScreenToDesign(ScreenToDesign mapping);

    static constexpr float kFreeDeceleration = 80.0f;

    GMagnetMovableNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);
    ~GMagnetMovableNode() override;

    // Holds target (null allowed: the next step ends the magnet) and receiver, remembers the
    // start position, resets the pull and registers with the scene's updater.
    void setTarget(vyk::BaseNode* target, IHeartsReceiver* receiver);
    void setInitialVelocity(const vyk::vector2d& velocity) { m_velocity = velocity; }
    bool OnUpdate(int32_t elapsed) override;
    bool onTemplateStateFinished(vyk::CEventNodeTreeStateFinished* event) override;

    vyk::BaseNode* getTarget() const { return m_target.get(); }
    IHeartsReceiver* getReceiver() const { return m_receiver.get(); }
    const vyk::vector2d& getVelocity() const { return m_velocity; }
    float getAttractionSpeed() const { return m_attractionSpeed; }
    bool hasArrived() const { return m_arrived; }

    float attractionAcceleration = 500.0f;

private:
    vyk::RefPtr<vyk::BaseNode> m_target;
    // Held: a client removed from the level while its heart flies stays valid until the magnet
    // is done with it.
    vyk::RefPtr<IHeartsReceiver> m_receiver;
    vyk::vector3d m_startPosition;
    vyk::vector2d m_velocity;
    float m_attractionSpeed = 0.0f;
    bool m_arrived = false;
};

}  // namespace velmora
