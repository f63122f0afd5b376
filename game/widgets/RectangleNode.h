#pragma once

#include "engine/core/Color.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

// An untextured rectangle the size of its Bounds: a filled area and a one-pixel outline, both
// modulated by the absolute tint.
class GRectangleNode : public vyk::BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdRectangleNode);

    GRectangleNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GRectangleNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    void render(vyk::IVideoDriver* driver, const vyk::recti* clipRect) override;

    vyk::color getBorderColor() const { return BorderColor; }
    void setBorderColor(vyk::color value) { BorderColor = value; }
    vyk::color getFillColor() const { return FillColor; }
    void setFillColor(vyk::color value) { FillColor = value; }
    const vyk::Material& getMaterial() const { return m_material; }

    vyk::color BorderColor{0u};
    vyk::color FillColor{0xFFFF0000u};

private:
    vyk::Material m_material;
};

}  // namespace velmora
