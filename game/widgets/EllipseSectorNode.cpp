/*
 * Draws a filled sector of an ellipse as a triangle fan and uses one as the display of a progress
 * bar. Each time the sector node renders it rebuilds its vertices from Bounds, the absolute
 * transform and tint, and the two angles. It then flushes any pending 2D quad batch and draws the
 * fan with an identity world transform. The progress bar finds a sector named "Ellipse" in its
 * instantiated template, holds a shared reference to it, and rewrites the sector's angles from the
 * bar's fraction on each value change.
 */
#include "game/widgets/EllipseSectorNode.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/VideoDriver.h"
#include "game/base/NodeProperties.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GEllipseSectorNode)
VYK_DEFINE_NODE_CLASS(EllipseProgressBarNode, kNodeTypeIdBaseProgressBarNode,
                      kNodeTypeIdControlNode)

// ---- sector -----------------------------------------------------------------------------------

GEllipseSectorNode::GEllipseSectorNode(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    initShapeMaterial(m_material);
    // The material is set up once here and reused for every draw.
    m_material.m_textureLayers[0].m_bilinearFilter = true;
}

GEllipseSectorNode::~GEllipseSectorNode() = default;

const auto& GEllipseSectorNode::properties() {
    using Self = GEllipseSectorNode;
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataColor, &Self::FillColor>("FillColor", color(0xFFFFFFFFu))
            .keptOnWrongType(),
        nodeProperty<CPropertyDataInt, &Self::Angle1>("Angle1", 0).keptOnWrongType(),
        nodeProperty<CPropertyDataInt, &Self::Angle2>("Angle2", 360).keptOnWrongType(),
        // A clone draws with the default count.
        nodeProperty<CPropertyDataInt, &Self::MaxVerticesCount>("MaxVerticesCount", 32)
            .keptOnWrongType()
            .notCopied());
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GEllipseSectorNode, BaseNode)

void GEllipseSectorNode::collectRenderables(RenderList& list) {
    if (!prepareForCollection(this)) return;
    // A fully transparent tint adds no renderable of its own, but children are still collected
    // below.
    if (getAbsoluteTint().getAlpha() != 0) list.push_back({this, 0, getAbsoluteTransform()[14]});
    collectChildren(this, list);
}

void GEllipseSectorNode::buildVertices() {
    m_vertices.clear();
    const vector3d scale = getAbsoluteTransform().getScale();
    const vector3d bounds = getBounds();
    // a and b are the half-axes after scaling: Bounds 100 x 60 at scale 1 give a = 50 and b = 30.
    const float a = bounds.x * scale.x * 0.5f;
    const float b = bounds.y * scale.y * 0.5f;
    const vector3d corner = getAbsoluteTransform().getTranslation();
    // The translation is taken as the top-left corner of the bounds, so the centre lies one
    // half-axis further along each axis.
    const float cx = corner.x + a;
    const float cy = corner.y + b;
    const color fill = FillColor.modulate(getAbsoluteTint());
    // The first vertex is the fan's hub at the centre; every triangle shares it.
    m_vertices.push_back(Vertex2D(cx, cy, 0.0f, fill, 0.0f, 0.0f));

    const auto arcPoint = [&](int32_t degrees) {
        // Degree 0 gives the point one half-axis b from the centre against the y axis, and 90
        // gives the point a along x.
        m_vertices.push_back(Vertex2D(cx + sinDegrees(degrees) * a, cy - cosDegrees(degrees) * b,
                                      0.0f, fill, 0.0f, 0.0f));
    };
    // With the default 32 steps each step is 11.25 degrees.
    const int32_t steps = std::clamp(MaxVerticesCount, kMinVerticesCount, kMaxVerticesCount);
    const double step = 360.0 / steps;
    // Counted steps, not a running float sum: at large angles a float sum stops growing.
    for (int32_t i = 0; i < kMaxArcPoints; ++i) {
        const double g = static_cast<double>(Angle1) + step * i;
        // Example: Angle1 0, Angle2 90, 32 steps give points at 0, 11, 22, 33, 45, 56, 67 and 78
        // after truncation, then 90 is added below.
        if (!(g < static_cast<double>(Angle2))) break;
        arcPoint(static_cast<int32_t>(g));
    }
    // Angle2 always closes the arc. When Angle2 is not above Angle1 the loop adds nothing, the fan
    // holds only the hub and this point, and render draws nothing.
    arcPoint(Angle2);
}

void GEllipseSectorNode::render(IVideoDriver* driver, const recti*) {
    if (driver == nullptr) return;
    buildVertices();
    // Fewer than three vertices form no triangle.
    if (m_vertices.size() < 3) return;
    // Quads already batched are drawn first so the fan keeps its place in the drawing order.
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) batch->flush();
    // The vertices were built in screen space, so no world transform may be applied.
    driver->setTransform(kTransformWorld, Matrix4::identity());
    driver->setMaterial(m_material);
    // A fan of n vertices has n - 2 triangles; it is drawn without an index list.
    driver->drawVertexPrimitiveList(m_vertices.data(), m_vertices.size(), nullptr,
                                    m_vertices.size() - 2, kVertexType2D, kIndex16Bit,
                                    kPrimitiveTriangleFan);
}

// ---- progress bar -----------------------------------------------------------------------------

EllipseProgressBarNode::EllipseProgressBarNode(const NameKey& key, BaseNode* parent,
                                               SceneManager* sceneManager)
    : BaseProgressBarNode(key, parent, sceneManager) {}

EllipseProgressBarNode::~EllipseProgressBarNode() {
    m_ellipse.release();
}

const auto& EllipseProgressBarNode::properties() {
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataInt, &EllipseProgressBarNode::FillType>("FillType", 0)
            .keptOnWrongType());
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(EllipseProgressBarNode, BaseProgressBarNode)

void EllipseProgressBarNode::instantiateTemplate() {
    // Without a scene manager nothing is instantiated and the previous sector reference is kept.
    if (getSceneManager() == nullptr) return;
    BaseProgressBarNode::instantiateTemplate();
    // The old reference points into the previous template; releasing it before the search means a
    // failed search leaves none.
    m_ellipse.release();
    if (ControlNode* root = getTemplateRoot()) {
        BaseNode* found = root->findChild(NameId("Ellipse"), 1);
        // The kind check makes the static cast below sound; a child named "Ellipse" of another
        // type is ignored.
        if (found != nullptr && found->isKindOf(kNodeTypeIdEllipseSectorNode))
            m_ellipse = RefPtr<GEllipseSectorNode>::share(static_cast<GEllipseSectorNode*>(found));
    }
    // Sets the sector's angles for the current value straight away.
    onValueChanged();
}

void EllipseProgressBarNode::onValueChanged() {
    if (!m_ellipse) return;
    const float f = getFraction();
    // Example: fraction 0.25 gives 90; FillType 0 draws 0 to 90, FillType 1 draws 90 to 360, the
    // remaining three quarters.
    const int32_t angle = roundToInt(f * 360.0f);
    if (FillType == 0) {
        m_ellipse->Angle1 = 0;
        m_ellipse->Angle2 = angle;
    } else if (FillType == 1) {
        m_ellipse->Angle1 = angle;
        m_ellipse->Angle2 = 360;
    }
}

}  // namespace velmora
