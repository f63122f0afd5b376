/*
 * Draws a flat rectangle over the node's bounds. collectRenderables queues the node only while its
 * absolute tint is visible. render flushes pending 2D quads, draws the fill as a triangle fan and
 * the outline as a line list in node space, then restores the identity world transform.
 */
#include "game/widgets/RectangleNode.h"

#include "engine/video/QuadBatch.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoDriver.h"
#include "game/base/NodeProperties.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GRectangleNode)

GRectangleNode::GRectangleNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    initShapeMaterial(m_material);
}

GRectangleNode::~GRectangleNode() = default;

const auto& GRectangleNode::properties() {
    using Self = GRectangleNode;
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataColor, &Self::BorderColor>("BorderColor", color(0u)),
        nodeProperty<CPropertyDataColor, &Self::FillColor>("FillColor", color(0u)));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GRectangleNode, BaseNode)

void GRectangleNode::collectRenderables(RenderList& list) {
    if (!prepareForCollection(this)) return;
    // Fully transparent nodes are skipped, but their children are still collected; the entry uses
    // key 0 and element 14 of the absolute transform.
    if (getAbsoluteTint().getAlpha() != 0) list.push_back({this, 0, getAbsoluteTransform()[14]});
    collectChildren(this, list);
}

void GRectangleNode::render(IVideoDriver* driver, const recti*) {
    if (driver == nullptr) return;
    const color border = BorderColor.modulate(getAbsoluteTint());
    const color fill = FillColor.modulate(getAbsoluteTint());
    // Quads already queued in the 2D batch are drawn first, so they keep their order relative to
    // this directly drawn rectangle.
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) batch->flush();
    driver->setMaterial(m_material);
    driver->setTransform(kTransformWorld, getAbsoluteTransform());
    const vector3d bounds = getBounds();
    const float w = bounds.x;
    const float h = bounds.y;
    if (fill.getAlpha() != 0) {
        // Corners run from 1 to the bounds, so bounds of 100 by 40 give a fan over (1,1), (100,1),
        // (100,40) and (1,40), which is two triangles.
        const Vertex2D area[4] = {
            Vertex2D(1.0f, 1.0f, 0.0f, fill, 0.0f, 0.0f),
            Vertex2D(w, 1.0f, 0.0f, fill, 0.0f, 0.0f),
            Vertex2D(w, h, 0.0f, fill, 0.0f, 0.0f),
            Vertex2D(1.0f, h, 0.0f, fill, 0.0f, 0.0f),
        };
        driver->drawVertexPrimitiveList(area, 4, nullptr, 2, kVertexType2D, kIndex16Bit,
                                        kPrimitiveTriangleFan);
    }
    if (border.getAlpha() != 0) {
        // At full size the top edge reaches the corner pixel; scaled down it starts one in.
        const float x0 = getAbsoluteTransform().getScale().x > 0.9f ? 0.0f : 1.0f;
        const Vertex2D outline[5] = {
            Vertex2D(x0, 1.0f, 0.0f, border, 0.0f, 0.0f),
            Vertex2D(w, 1.0f, 0.0f, border, 0.0f, 0.0f),
            Vertex2D(w, h, 0.0f, border, 0.0f, 0.0f),
            Vertex2D(1.0f, h, 0.0f, border, 0.0f, 0.0f),
            Vertex2D(1.0f, 1.0f, 0.0f, border, 0.0f, 0.0f),
        };
        // Pairs of indices into outline make four separate segments, and the last one closes back
        // at (1,1).
        static const uint16_t kEdges[8] = {0, 1, 1, 2, 2, 3, 3, 4};
        driver->drawVertexPrimitiveList(outline, 5, kEdges, 4, kVertexType2D, kIndex16Bit,
                                        kPrimitiveLines);
    }
    // Without this, later draws that set no world transform of their own would inherit this
    // node's.
    driver->setTransform(kTransformWorld, Matrix4::identity());
}

}  // namespace velmora
