/*
 * Cuts a pie-shaped part out of an atlas image and draws it as textured triangles fanned from the
 * image centre. The sweep's angles are moved into a border space where 0 is the top-right corner,
 * and the right, bottom, left and top edges follow one another clockwise. rebuildGeometry walks
 * that space edge by edge and makes one triangle per edge touched. The setters only mark the
 * geometry dirty: collectRenderables rebuilds it before queueing, updateColor recolours the
 * existing vertices and render draws whatever list is current.
 */
#include "game/widgets/SectorSpriteNode.h"

#include <cmath>

#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"
#include "game/widgets/WidgetProperties.h"

namespace velmora {

using namespace vyk;

namespace {

// Brings an angle into [0, 360] (360 itself stays), counting the turns added.
float fold(float angle, int32_t& turnsAdded) {
    turnsAdded = 0;
    // Angles come from files: far-off values are not walked round turn by turn.
    if (!std::isfinite(angle)) return 0.0f;
    if (angle < 0.0f || angle > 360.0f) {
        // With -30, turns is -1, turnsAdded becomes 1 and the result is 330. With 450, the result
        // is 90 and turnsAdded is -1. Non-finite input gives 0 with no turns.
        const float turns = std::floor(angle / 360.0f);
        // The turn count is clamped to a million either way before the cast, so huge values from
        // files cannot overflow int32_t.
        turnsAdded = static_cast<int32_t>(-std::max(-1e6f, std::min(1e6f, turns)));
        angle -= turns * 360.0f;
        if (angle < 0.0f) angle += 360.0f;
        if (angle > 360.0f) angle -= 360.0f;
    }
    return angle;
}

float fold(float angle) {
    int32_t turns = 0;
    return fold(angle, turns);
}

float ratio(float a, float b) {
    // A zero-length edge (u of 0 or of 180) gives t of 0 instead of a division by zero.
    return b != 0.0f ? a / b : 0.0f;
}

// The image rectangle in pixels and its texture coordinates. The four edges occupy [0,u], [u,180],
// [180,180+u] and [180+u,360] of the folded space.
struct Border {
    float left, top, right, bottom, width, height;
    float uL, vT, uR, vB;
    float u;  // twice the diagonal angle

    int32_t edgeOf(float folded) const {
        if (folded <= u) return 0;
        if (folded <= 180.0f) return 1;
        if (folded <= 180.0f + u) return 2;
        return 3;
    }

    float ownEnd(int32_t edge) const {
        switch (((edge % 4) + 4) % 4) {
            case 0:
                return u;
            case 1:
                return 180.0f;
            case 2:
                return 180.0f + u;
            default:
                return 360.0f;
        }
    }

    // The end of edge in the unfolded space of the sweep.
    float unfoldedEnd(int32_t edge) const {
        // This is floor division by 4. For a square image (u of 90), edge -1 lies in turn -1, so
        // its end is 360 - 360 = 0. Edge 5 ends at 180 + 360 = 540.
        const int32_t turn = edge >= 0 ? edge / 4 : -((-edge + 3) / 4);
        return ownEnd(edge) + 360.0f * static_cast<float>(turn);
    }

    // Returns the point at folded value d on the given edge, interpolated linearly in d between
    // the edge's corners; the texture coordinates follow the same fraction.
    Vertex2D point(int32_t edge, float d, color c) const {
        const float du = uR - uL;
        const float dv = vB - vT;
        if (edge == 0) {
            const float t = ratio(d, u);
            return Vertex2D(right, top + t * height, 0.0f, c, uR, vT + t * dv);
        }
        if (edge == 1) {
            const float t = ratio(d - u, 180.0f - u);
            return Vertex2D(right - t * width, bottom, 0.0f, c, uR - t * du, vB);
        }
        if (edge == 2) {
            const float t = ratio(d - 180.0f, u);
            return Vertex2D(left, bottom - t * height, 0.0f, c, uL, vB - t * dv);
        }
        const float t = ratio(d - u - 180.0f, 180.0f - u);
        return Vertex2D(left + t * width, top, 0.0f, c, uL + t * du, vT);
    }
};

}  // namespace

VYK_DEFINE_NODE_CLASS(GSectorSpriteNode)

GSectorSpriteNode::GSectorSpriteNode(const NameKey& key, BaseNode* parent,
                                     SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    m_material.m_materialType = kMaterialSpriteColorModulate;
    m_material.m_layerCount = 1;
    MaterialLayer& layer = m_material.m_textureLayers[0];
    layer.m_wrapMode = kWrapClamp;
    layer.m_bilinearFilter = true;
    layer.m_trilinearFilter = false;
    layer.m_anisotropicFilter = 0;
    m_material.m_gouraudShading = false;
    m_material.m_lighting = false;
    m_material.m_depthWrite = false;
    m_material.m_depthTest = kDepthTestOff;
}

GSectorSpriteNode::~GSectorSpriteNode() {
    m_atlasTexture.release();
}

bool GSectorSpriteNode::hasDrawableImage() const {
    return m_atlasTexture && m_atlasTexture->m_imageTexture &&
           m_atlasTexture->m_imageTexture->canDraw();
}

void GSectorSpriteNode::setAtlasTexture(CAtlasTexture* texture) {
    // A null texture clears the image but keeps the material's layer texture and the old vertices.
    // Nothing is drawn, because hasDrawableImage then fails.
    m_atlasTexture = RefPtr<CAtlasTexture>::share(texture);
    if (texture == nullptr) return;
    m_material.m_textureLayers[0].m_texture = texture->m_imageTexture.get();
    const vector2d size = texture->getPixelSize();
    m_diagonalAngle = getAngle(size);
    m_geometryDirty = true;
}

void GSectorSpriteNode::setAngle1(float angle) {
    m_angle1 = angle;
    m_geometryDirty = true;
}

void GSectorSpriteNode::setAngle2(float angle) {
    m_angle2 = angle;
    m_geometryDirty = true;
}

void GSectorSpriteNode::setFillColor(color fill) {
    m_fillColor = fill;
    // The geometry is not marked dirty; the vertex colours come from updateColor or from the next
    // rebuild.
    setTintColor(getTintColor());
}

void GSectorSpriteNode::updateColor() {
    BaseNode::updateColor();
    const color c = m_fillColor.modulate(getAbsoluteTint());
    for (Vertex2D& vertex : m_vertices)
        vertex.vertexColor = c;
}

void GSectorSpriteNode::rebuildGeometry() {
    if (!hasDrawableImage()) return;
    const vector2d size = m_atlasTexture->getPixelSize();
    const rectf& uv = m_atlasTexture->m_textureRect;
    Border border;
    border.left = m_atlasTexture->m_spaceBefore.x;
    border.top = m_atlasTexture->m_spaceBefore.y;
    border.width = size.x;
    border.height = size.y;
    border.right = border.left + size.x;
    border.bottom = border.top + size.y;
    border.uL = uv.x1;
    border.vT = uv.y1;
    border.uR = uv.x2;
    border.vB = uv.y2;
    border.u = 2.0f * m_diagonalAngle;
    const Vertex2D centre((border.left + border.right) * 0.5f, (border.top + border.bottom) * 0.5f,
                          0.0f, color(), (uv.x1 + uv.x2) * 0.5f, (uv.y1 + uv.y2) * 0.5f);
    const color c = m_fillColor.modulate(getAbsoluteTint());
    m_vertices.clear();

    // Shifting by -90 plus the diagonal angle puts 0 on the top-right corner. For a square image
    // (diagonal 45), Angle1 of 0, at 12 o'clock, becomes -45.
    const float d1 = m_angle1 - 90.0f + m_diagonalAngle;
    const float d2 = m_angle2 - 90.0f + m_diagonalAngle;
    int32_t turns = 0;
    float start = fold(d1, turns);
    // The edge number counts turns. A d1 of -45 folds to 315 with one turn added, so the walk
    // starts on edge 3 - 4 = -1, whose unfolded end is 0.
    int32_t edge = border.edgeOf(start) - 4 * turns;
    // Trace for a square image sweeping 0 to 360 (d2 of 315): edge -1 gives a piece from 315 to
    // 360 (top centre to top-right), then come edges 0, 1 and 2, and edge 3 ends at fold(315), the
    // top centre. That is five triangles; a sweep that needs more edges is cut off at five.
    for (int32_t piece = 0; piece < kMaxPieces; ++piece) {
        const float g = border.unfoldedEnd(edge);
        // Once the edge reaches past d2, the piece ends at d2 itself; otherwise the triangle runs
        // to the edge's corner.
        const float end = g > d2 ? fold(d2) : border.ownEnd(edge);
        // Edges outside the first turn's right, bottom and left take the top edge's formula.
        const int32_t formula = edge >= 0 && edge <= 2 ? edge : 3;
        Vertex2D first = centre;
        first.vertexColor = c;
        m_vertices.push_back(first);
        m_vertices.push_back(border.point(formula, start, c));
        m_vertices.push_back(border.point(formula, end, c));
        // The walk stops when d2 lies on this edge; otherwise the next edge starts at this edge's
        // end, folded back into [0, 360].
        if (d2 <= g) break;
        start = fold(g);
        ++edge;
    }
    m_geometryDirty = false;
}

void GSectorSpriteNode::collectRenderables(RenderList& list) {
    if (!prepareForCollection(this)) return;
    // The rebuild happens here, so several setter calls before one collection cost only one
    // rebuild. Without a drawable image the flag stays set and the old vertices remain.
    if (m_geometryDirty) rebuildGeometry();
    if (getAbsoluteTint().getAlpha() != 0 && hasDrawableImage() &&
        m_atlasTexture->m_imageTexture->getTextureForDrawing() != nullptr) {
        const auto key = reinterpret_cast<uintptr_t>(m_atlasTexture->m_imageTexture.get());
        list.push_back({this, key, getAbsoluteTransform()[14]});
    }
    collectChildren(this, list);
}

void GSectorSpriteNode::render(IVideoDriver* driver, const recti*) {
    if (driver == nullptr || m_vertices.size() < 3) return;
    CQuadBatch2D* batch = driver->getQuadBatch2D();
    // Flushing both before and after keeps quads batched by other nodes in order around this
    // direct draw.
    if (batch != nullptr) batch->flush();
    driver->setMaterial(m_material);
    driver->setTransform(kTransformWorld, getAbsoluteTransform());
    driver->drawVertexPrimitiveList(m_vertices.data(), m_vertices.size(), nullptr,
                                    m_vertices.size() / 3, kVertexType2D, kIndex16Bit,
                                    kPrimitiveTriangles);
    if (batch != nullptr) batch->flush();
    driver->setTransform(kTransformWorld, Matrix4::identity());
}

const auto& GSectorSpriteNode::properties() {
    using Self = GSectorSpriteNode;
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataColor, &Self::getFillColor, &Self::setFillColor>(
            "FillColor", color(0xFFFFFFFFu))
            .keptOnWrongType()
            .copiedThrough<&Self::m_fillColor>(),
        nodeProperty<CPropertyDataFloat, &Self::getAngle1, &Self::setAngle1>("Angle1", 0.0f)
            .keptOnWrongType()
            .copiedThrough<&Self::m_angle1>(),
        // Written even at its default, 360.
        nodeProperty<CPropertyDataFloat, &Self::getAngle2, &Self::setAngle2>("Angle2", 0.0f)
            .keptOnWrongType()
            .copiedThrough<&Self::m_angle2>(),
        nodeProperty<AtlasTexturePropertyValue, &Self::getAtlasTexture, &Self::setAtlasTexture>(
            "AtlasTexture", nullptr)
            .keptOnWrongType(),
        // The copied fields skip the setters; the geometry is made once from all of them.
        copyStep<Self>([](Self& node, const Self&) { node.rebuildGeometry(); }));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GSectorSpriteNode, BaseNode)

}  // namespace velmora
