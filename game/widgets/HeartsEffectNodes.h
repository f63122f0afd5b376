#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace vyk {
class TemplateCollectionNode;
}  // namespace vyk

namespace velmora {

// What the two heart effects share: the heart template looked up by name in the scene's
// template collection, building a random set of hearts when first drawn, dropping them when
// hidden, and handing out the heart nearest to a point.
class GHeartsEffectNodeBase : public vyk::BaseNode, public vyk::GUpdatable {
public:
    // A range from a file never builds more hearts than this.
    static constexpr int32_t kMaxHearts = 256;

    ~GHeartsEffectNodeBase() override;

    // Holds the template of that name from the scene manager's collection (null when absent)
    // and unregisters, so that the next drawing builds a new set.
    void setObjTemplateID(vyk::NameId name);
    vyk::NameId getObjTemplateID() const { return m_objTemplateId; }
    vyk::BaseNode* getTemplateNode() const { return m_templateNode.get(); }

    // The BaseNode values and "ObjTemplateID"; the classes add their own after them.
    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    bool onSceneChanged(vyk::CEventNodeSceneChanged* event) override;
    bool onTemplateCollectionChanged(vyk::CEventNodeTemplateCollectionChanged* event) override;
    bool OnUpdate(int32_t elapsed) override;

    // The heart whose x is nearest to x (the earlier on a tie), taken out of the records; it
    // stays a child of the effect until the caller moves it. Null without hearts.
    vyk::BaseNode* detachNearestObject(float x);

    virtual int32_t getHeartCount() const = 0;
    virtual vyk::BaseNode* getHeart(int32_t index) const = 0;

    // (min, max) number of hearts, truncated to whole numbers.
    vyk::vector2d ObjectsCountRange;

protected:
    GHeartsEffectNodeBase(const vyk::NameKey& key, vyk::BaseNode* parent,
                          vyk::SceneManager* sceneManager);

    // The count drawn from ObjectsCountRange: the ends ordered and kept within 0 .. kMaxHearts.
    int32_t drawHeartCount() const;
    void removeAllHearts();
    // A visible, transient copy of the template under the effect.
    vyk::BaseNode* cloneHeart();
    void lookUpTemplate(vyk::TemplateCollectionNode* collection);

    virtual void createHearts(int32_t count, std::optional<float> startAngle) = 0;
    virtual void moveHearts(float dt) = 0;
    virtual void clearRecords() = 0;
    // Moves the last record into index's place; the hip-hop effect replaces the heart.
    virtual void takeRecord(int32_t index) = 0;

private:
    vyk::NameId m_objTemplateId;
    vyk::RefPtr<vyk::BaseNode> m_templateNode;
};

// Hearts circling the effect's origin, each on its own ellipse.
class GBoomboxHeartsEffectNode : public GHeartsEffectNodeBase {
public:
    VYK_NODE_CLASS(kNodeTypeIdBoomboxHeartsEffectNode);

    struct Record {
        vyk::BaseNode* node = nullptr;
        float radiusX = 0.0f;
        float radiusY = 0.0f;
        float angle = 0.0f;
        float angularVelocity = 0.0f;
    };

    GBoomboxHeartsEffectNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                             vyk::SceneManager* sceneManager);
    ~GBoomboxHeartsEffectNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();

    int32_t getHeartCount() const override { return static_cast<int32_t>(m_hearts.size()); }
    vyk::BaseNode* getHeart(int32_t index) const override;
    const vyk::array<Record>& getRecords() const { return m_hearts; }

    vyk::vector2d EllipseSize{50.0f, 50.0f};
    float EllipseDeviation = 0.0f;
    vyk::vector2d AngularVelocityRange;

protected:
    void createHearts(int32_t count, std::optional<float> startAngle) override;
    void moveHearts(float dt) override;
    void clearRecords() override { m_hearts.clear(); }
    void takeRecord(int32_t index) override;

private:
    vyk::array<Record> m_hearts;
};

// Hearts each running on an ellipse whose centre runs around a second ellipse, optionally
// turned along the first motion; a taken heart is replaced at once.
class GHipHopHeartsNode : public GHeartsEffectNodeBase {
public:
    VYK_NODE_CLASS(kNodeTypeIdHipHopHeartsNode);

    struct Record {
        vyk::BaseNode* node = nullptr;
        float radius1X = 0.0f;
        float radius1Y = 0.0f;
        float radius2X = 0.0f;
        float radius2Y = 0.0f;
        float angle1 = 0.0f;
        float angle2 = 0.0f;
        float angularVelocity1 = 0.0f;
        float angularVelocity2 = 0.0f;
    };

    GHipHopHeartsNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                      vyk::SceneManager* sceneManager);
    ~GHipHopHeartsNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();

    int32_t getHeartCount() const override { return static_cast<int32_t>(m_hearts.size()); }
    vyk::BaseNode* getHeart(int32_t index) const override;
    const vyk::array<Record>& getRecords() const { return m_hearts; }

    vyk::vector2d Ellipse1Size{50.0f, 50.0f};
    vyk::vector2d Ellipse2Size;
    float Ellipse1Deviation = 0.0f;
    float Ellipse2Deviation = 0.0f;
    vyk::vector2d AngularVelocity1Range;
    vyk::vector2d AngularVelocity2Range;
    bool IsAlignedByTangent = false;

protected:
    void createHearts(int32_t count, std::optional<float> startAngle) override;
    void moveHearts(float dt) override;
    void clearRecords() override { m_hearts.clear(); }
    void takeRecord(int32_t index) override;

private:
    vyk::array<Record> m_hearts;
};

}  // namespace velmora
