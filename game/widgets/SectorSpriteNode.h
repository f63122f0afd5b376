#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "engine/video/VertexTypes.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace vyk {
class CAtlasTexture;
}  // namespace vyk

namespace velmora {

// The part of an atlas image that a clock hand sweeps from Angle1 to Angle2 (degrees clockwise
// from 12 o'clock): a textured pie cut out of the image's rectangle around its centre, drawn as
// at most five triangles, rebuilt only when the angles or the image change.
class GSectorSpriteNode : public vyk::BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSectorSpriteNode);

    static constexpr int32_t kMaxPieces = 5;

    GSectorSpriteNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                      vyk::SceneManager* sceneManager);
    ~GSectorSpriteNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    void render(vyk::IVideoDriver* driver, const vyk::recti* clipRect) override;
    void updateColor() override;

    void setAtlasTexture(vyk::CAtlasTexture* texture);
    vyk::CAtlasTexture* getAtlasTexture() const { return m_atlasTexture.get(); }
    void setAngle1(float angle);
    void setAngle2(float angle);
    float getAngle1() const { return m_angle1; }
    float getAngle2() const { return m_angle2; }
    void setFillColor(vyk::color fill);
    vyk::color getFillColor() const { return m_fillColor; }
    float getDiagonalAngle() const { return m_diagonalAngle; }
    bool isGeometryDirty() const { return m_geometryDirty; }

    // The triangle list from the angles and the image; nothing without a drawable image.
    void rebuildGeometry();
    const vyk::array<vyk::Vertex2D>& getVertices() const { return m_vertices; }
    const vyk::Material& getMaterial() const { return m_material; }

private:
    bool hasDrawableImage() const;

    float m_diagonalAngle = 0.0f;
    float m_angle1 = 0.0f;
    float m_angle2 = 360.0f;
    bool m_geometryDirty = false;
    vyk::color m_fillColor{0xFFFFFFFFu};
    vyk::Material m_material;
    vyk::RefPtr<vyk::CAtlasTexture> m_atlasTexture;
    vyk::array<vyk::Vertex2D> m_vertices;
};

}  // namespace velmora
