#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/ui/ProgressBarNode.h"
#include "engine/video/Material.h"
#include "engine/video/VertexTypes.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

// A filled sector of the ellipse inscribed in the node's Bounds, from Angle1 to Angle2 (whole
// degrees clockwise from 12 o'clock), drawn as a triangle fan built anew for every drawing.
class GEllipseSectorNode : public vyk::BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdEllipseSectorNode);

    // MaxVerticesCount is used within these bounds: fewer steps than a triangle would loop for
    // ever or draw nothing, and a huge count from a file would build millions of vertices.
    static constexpr int32_t kMinVerticesCount = 3;
    static constexpr int32_t kMaxVerticesCount = 1024;
    // However wide the angles, one fan holds at most this many arc points.
    static constexpr int32_t kMaxArcPoints = 4096;

    GEllipseSectorNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);
    ~GEllipseSectorNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    void render(vyk::IVideoDriver* driver, const vyk::recti* clipRect) override;

    // Builds the fan of the current properties, in screen space.
    void buildVertices();
    const vyk::array<vyk::Vertex2D>& getVertices() const { return m_vertices; }
    const vyk::Material& getMaterial() const { return m_material; }

    vyk::color getFillColor() const { return FillColor; }
    void setFillColor(vyk::color value) { FillColor = value; }
    int32_t getAngle1() const { return Angle1; }
    void setAngle1(int32_t value) { Angle1 = value; }
    int32_t getAngle2() const { return Angle2; }
    void setAngle2(int32_t value) { Angle2 = value; }
    int32_t getMaxVerticesCount() const { return MaxVerticesCount; }
    void setMaxVerticesCount(int32_t value) { MaxVerticesCount = value; }

    vyk::color FillColor{0xFFFFFFFFu};
    int32_t Angle1 = 0;
    int32_t Angle2 = 360;
    int32_t MaxVerticesCount = 32;

private:
    vyk::array<vyk::Vertex2D> m_vertices;
    vyk::Material m_material;
};

// A progress bar shown on the sector "Ellipse" of its template: the sector grows clockwise from
// 12 o'clock with the value (FillType 0) or shrinks towards it (FillType 1).
class EllipseProgressBarNode : public vyk::BaseProgressBarNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdEllipseProgressBarNode);

    EllipseProgressBarNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                           vyk::SceneManager* sceneManager);
    ~EllipseProgressBarNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void instantiateTemplate() override;
    void onValueChanged() override;

    GEllipseSectorNode* getEllipse() const { return m_ellipse.get(); }
    int32_t getFillType() const { return FillType; }
    void setFillType(int32_t value) { FillType = value; }

    int32_t FillType = 0;

private:
    vyk::RefPtr<GEllipseSectorNode> m_ellipse;
};

}  // namespace velmora
