#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"

namespace velmora {

// The point at angle1 on the first ellipse plus the point at angle2 on the second (degrees;
// with y downwards growing angles turn clockwise on screen).
vyk::vector3d ellipsePairPoint(const vyk::vector2d& size1, const vyk::vector2d& size2, float angle1,
                               float angle2);

// Two ellipses' sizes and turning speeds (degrees a second) and the angles reached on them:
// the motion both circular movers share, their properties declared once.
class GEllipsePairMotion {
public:
    float getAngle1() const { return m_angle1; }
    float getAngle2() const { return m_angle2; }
    void setAngles(float angle1, float angle2) {
        m_angle1 = angle1;
        m_angle2 = angle2;
    }
    // The point the two angles reach.
    vyk::vector3d ellipsePoint() const;

    vyk::vector2d Ellipse1Size;
    vyk::vector2d Ellipse2Size;
    float AngularVelocity1 = 5.0f;
    float AngularVelocity2 = 5.0f;

protected:
    void startAtRandomAngles();
    void turn(int32_t elapsed);

    float m_angle1 = 0.0f;
    float m_angle2 = 0.0f;
};

// A bird, cloned from the "Body" of a template, flying round two ellipses, facing its flight on
// the second one and now and then beating its wings ("<direction>_Flap" states).
class GCircularBirdNode : public vyk::BaseNode, public vyk::GUpdatable, public GEllipsePairMotion {
public:
    VYK_NODE_CLASS(kNodeTypeIdCircularBirdNode);

    GCircularBirdNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                      vyk::SceneManager* sceneManager);
    ~GCircularBirdNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;
    bool onSceneChanged(vyk::CEventNodeSceneChanged* event) override;
    bool onTemplateCollectionChanged(vyk::CEventNodeTemplateCollectionChanged* event) override;

    // Resolves the template's "Body" in the scene's template collection; a running bird is
    // rebuilt on its next drawing.
    void setBirdTemplate(vyk::NameId templateId);
    vyk::NameId getBirdTemplate() const { return m_birdTemplateId; }

    vyk::BaseNode* getBird() const { return m_bird; }
    vyk::BaseNode* getBodyTemplate() const { return m_bodyTemplate.get(); }
    vyk::NameId getCurrentAnimation() const { return m_currentAnimation; }
    int32_t getFlapTimer() const { return m_flapTimer; }

    // The direction of flight on the second ellipse at its current angle.
    vyk::vector2d facing() const;

private:
    vyk::NameId m_birdTemplateId;
    vyk::RefPtr<vyk::BaseNode> m_bodyTemplate;
    // A child, so not held.
    vyk::BaseNode* m_bird = nullptr;
    int32_t m_flapTimer = 0;
    vyk::NameId m_currentAnimation;
};

// Moves its child named MovableName round two ellipses, without animation.
class GCircularMovableNode : public vyk::BaseNode,
                             public vyk::GUpdatable,
                             public GEllipsePairMotion {
public:
    VYK_NODE_CLASS(kNodeTypeIdCircularMovableNode);

    GCircularMovableNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                         vyk::SceneManager* sceneManager);
    ~GCircularMovableNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    bool onLoaded() override;
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    void setMovableName(vyk::NameId name);
    vyk::NameId getMovableName() const { return m_movableName; }
    vyk::BaseNode* getMovable() const { return m_movable; }

private:
    vyk::NameId m_movableName;
    // A child, so not held.
    vyk::BaseNode* m_movable = nullptr;
};

}  // namespace velmora
