#pragma once

#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatch.h"

namespace vyk {

class CAtlasTexture;
class ITexture;

// One atlas region stretched over the node's bounds in a three-by-three grid: the corners keep
// their size in texture pixels, the edges stretch along one direction, the centre in both. The
// deltas give the left column and top row (TopLeftDelta) and the right column and bottom row
// (BottomRightDelta). The quads are rebuilt at every render, so changes show at the next frame.
class NineGridSpriteNode : public BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdNineGridSpriteNode);

    static constexpr uint32_t kQuadCount = 9;

    NineGridSpriteNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~NineGridSpriteNode() override;

    const PropertyTable& getPropertyTable() const override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void collectRenderables(RenderList& list) override;
    void render(IVideoDriver* driver, const recti* clipRect) override;
    // Inside the bounds while visible, hittable and with a tint alpha above 20.
    bool hitTest(const vector3d& point) override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    void setAtlasTexture(CAtlasTexture* texture);
    CAtlasTexture* getAtlasTexture() const { return m_atlasTexture.get(); }
    void setTopLeftDelta(const vector2d& delta) { m_topLeftDelta = delta; }
    void setBottomRightDelta(const vector2d& delta) { m_bottomRightDelta = delta; }
    const vector2d& getTopLeftDelta() const { return m_topLeftDelta; }
    const vector2d& getBottomRightDelta() const { return m_bottomRightDelta; }

    // The nine quads in screen space, rows top to bottom, columns left to right; false (nothing
    // built) without an atlas texture that has a texture.
    bool buildQuads();
    const QuadBlock* getQuads() const { return m_quads; }
    const Material& getMaterial() const { return m_material; }

private:
    ITexture* getDeviceTexture() const;

    RefPtr<CAtlasTexture> m_atlasTexture;
    Material m_material;
    QuadBlock m_quads[kQuadCount];
    vector2d m_topLeftDelta{10.0f, 10.0f};
    vector2d m_bottomRightDelta{10.0f, 10.0f};
};

}  // namespace vyk
