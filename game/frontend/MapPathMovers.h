#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/device/Updatable.h"
#include "game/frontend/PathMovableNode.h"

namespace velmora {

// A walker of the map's streets: walks for 10 to 30 s, then stands for 4 to 6 s turning to a
// random stand pose every 1 to 3 s, and leaves the map at the end of its path.
class GPedestrianNode : public GPathMovableNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdPedestrianNode);

    static constexpr int32_t kUpdateInterval = 30;
    enum Mode : int32_t { kNotStarted = 0, kWalking = 1, kStanding = 2 };

    GPedestrianNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                    vyk::SceneManager* sceneManager);
    ~GPedestrianNode() override;

    bool onLoaded() override;
    void copyFrom(const vyk::BaseNode* source, vyk::SceneManager* sceneManager) override;
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    int32_t getMode() const { return m_mode; }
    int32_t getTimer() const { return m_timer; }
    vyk::BaseNode* getBody() const { return m_body.get(); }

protected:
    // Restores the walking animation after a pause, by the rule of onDirectionChanged.
    virtual void applyDirection(const vyk::vector2d& direction);

private:
    vyk::RefPtr<vyk::BaseNode> m_body;
    float m_walkTimeMin = 10000.0f;
    float m_walkTimeMax = 30000.0f;
    float m_standTimeMin = 4000.0f;
    float m_standTimeMax = 6000.0f;
    float m_poseTimeMin = 1000.0f;
    float m_poseTimeMax = 3000.0f;
    int32_t m_mode = kNotStarted;
    int32_t m_timer = 0;
    int32_t m_poseTimer = 0;
};

// A plane crossing the sky at 150 to 200 pixels per second with its engine sound; each segment
// of its path shows the next numbered state, "1" to "8".
class GPlaneNode : public GPathMovableNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdPlaneNode);

    static constexpr int32_t kUpdateInterval = 10;

    GPlaneNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GPlaneNode() override;

    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

protected:
    void onDirectionChanged(const vyk::vector2d& direction) override;

private:
    int32_t m_stateCounter = 0;
};

// A scooter crossing the sea at 50 to 80 pixels per second in one of three colours, tilting
// ("-2" to "2") with the slope of its course. It lives in the sea layer, so its path position
// is taken relative to its parent.
class GScooterNode : public GPathMovableNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdScooterNode);

    static constexpr int32_t kUpdateInterval = 10;

    GScooterNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GScooterNode() override;

    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    // The tilt state of a course direction; the template "MapScooter1", which the map sends in
    // reverse, is drawn facing the other way and mirrors the angle.
    static vyk::NameId tiltStateFor(const vyk::vector2d& direction, bool mirrored);

protected:
    void onDirectionChanged(const vyk::vector2d& direction) override;
};

}  // namespace velmora
