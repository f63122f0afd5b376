/*
 * Draws one atlas region as nine quads stretched over the node's bounds. setAtlasTexture keeps a
 * shared reference to the atlas and points the material's first texture layer at the atlas's image
 * texture. collectRenderables queues the node with a sort key, and each render call rebuilds all
 * nine quads through buildQuads. buildQuads works out vertex positions and texture coordinates
 * from the deltas and the absolute transform, and render then sends the quads to the driver's quad
 * batch or draws them one by one. Deltas are saved only when they differ from their default of 10.
 */
#include "engine/ui/NineGridSpriteNode.h"

#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SpriteNode.h"
#include "engine/ui/UiHelpers.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// A node whose own tint alpha is at or below this is never hit.
constexpr uint32_t kHitAlphaThreshold = 20;

}  // namespace

VYK_DEFINE_NODE_CLASS(NineGridSpriteNode)

NineGridSpriteNode::NineGridSpriteNode(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    // All nine quads point at the node's single material. Their vertices start zeroed until
    // buildQuads fills them.
    SpriteNode::initSpriteMaterial(m_material);
    for (QuadBlock& quad : m_quads) {
        quad.material = &m_material;
        for (Vertex2D& vertex : quad.vertices)
            vertex = Vertex2D(0.0f, 0.0f, 0.0f, color(0u), 0.0f, 0.0f);
    }
}

NineGridSpriteNode::~NineGridSpriteNode() {
    // Drops the material layer's reference to the atlas's image texture before the atlas itself is
    // let go.
    m_material.m_textureLayers[0].m_texture = nullptr;
    m_atlasTexture.release();
}

void NineGridSpriteNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // A null source or a copy onto itself does nothing.
    if (source == nullptr || source == this) return;
    BaseNode::copyFrom(source, sceneManager);
    const auto* grid = kindCast<const NineGridSpriteNode>(source);
    // A source of another node type copies only the base properties.
    if (grid == nullptr) return;
    m_topLeftDelta = grid->m_topLeftDelta;
    m_bottomRightDelta = grid->m_bottomRightDelta;
    // Goes through setAtlasTexture so that the material layer follows the shared atlas.
    setAtlasTexture(grid->m_atlasTexture.get());
}

void NineGridSpriteNode::setAtlasTexture(CAtlasTexture* texture) {
    // Takes its own reference to the atlas. A null texture clears both the atlas and the material
    // layer.
    m_atlasTexture = RefPtr<CAtlasTexture>::share(texture);
    m_material.m_textureLayers[0].m_texture =
        texture != nullptr ? texture->m_imageTexture.get() : nullptr;
}

ITexture* NineGridSpriteNode::getDeviceTexture() const {
    if (!m_atlasTexture) return nullptr;
    // Two links to follow, atlas to image texture to device texture. A null at either link gives
    // null.
    CImageTexture* imageTexture = m_atlasTexture->m_imageTexture.get();
    return imageTexture != nullptr ? imageTexture->m_texture.get() : nullptr;
}

bool NineGridSpriteNode::buildQuads() {
    // Laid out from the sizes alone: a texture made on use is not made until drawn.
    const CImageTexture* imageTexture =
        m_atlasTexture ? m_atlasTexture->m_imageTexture.get() : nullptr;
    if (imageTexture == nullptr || !imageTexture->canDraw()) return false;
    const float textureWidth = static_cast<float>(imageTexture->getTextureSize().width);
    const float textureHeight = static_cast<float>(imageTexture->getTextureSize().height);
    // The negated test also rejects NaN sizes, and it keeps the divisions below away from zero.
    if (!(textureWidth > 0.0f && textureHeight > 0.0f)) return false;
    const vector3d bounds = getBounds();
    const rectf& region = m_atlasTexture->m_textureRect;

    // Edges of the three columns in local units. With a width of 100 and both deltas at 10 this
    // gives 0, 10, 90, 100.
    const float xs[4] = {0.0f, m_topLeftDelta.x, bounds.x - m_bottomRightDelta.x, bounds.x};
    const float ys[4] = {0.0f, m_topLeftDelta.y, bounds.y - m_bottomRightDelta.y, bounds.y};
    // The deltas are in texture pixels, so they are divided by the texture size to offset inside
    // the region. With a texture 256 wide, region x1 of 0.25 and a left delta of 16, the second u
    // is 0.25 + 0.0625 = 0.3125.
    const float us[4] = {region.x1, region.x1 + m_topLeftDelta.x / textureWidth,
                         region.x2 - m_bottomRightDelta.x / textureWidth, region.x2};
    const float vs[4] = {region.y1, region.y1 + m_topLeftDelta.y / textureHeight,
                         region.y2 - m_bottomRightDelta.y / textureHeight, region.y2};

    // Only the 2D part of the matrix is applied: m[0], m[1], m[4] and m[5] as the linear part,
    // m[12] and m[13] as the translation. Depth is written as 0.
    const Matrix4& m = getAbsoluteTransform();
    const color tint = getAbsoluteTint();
    auto vertex = [&](float x, float y, float u, float v) {
        return Vertex2D(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], 0.0f, tint, u, v);
    };
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t column = 0; column < 3; ++column) {
            // Row-major order. Row 1, column 2 (the middle-right edge) is quad 5.
            QuadBlock& quad = m_quads[row * 3 + column];
            quad.material = &m_material;
            const float left = xs[column], right = xs[column + 1];
            const float top = ys[row], bottom = ys[row + 1];
            const float u0 = us[column], u1 = us[column + 1];
            const float v0 = vs[row], v1 = vs[row + 1];
            // Corners are listed clockwise from top-left, the order the four-vertex triangle fan
            // in render expects.
            quad.vertices[0] = vertex(left, top, u0, v0);
            quad.vertices[1] = vertex(right, top, u1, v0);
            quad.vertices[2] = vertex(right, bottom, u1, v1);
            quad.vertices[3] = vertex(left, bottom, u0, v1);
        }
    }
    return true;
}

void NineGridSpriteNode::collectRenderables(RenderList& list) {
    if (!isVisible()) return;
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    // The node is queued only when its absolute tint has some alpha and the atlas gives a texture
    // for drawing. Its children are collected either way.
    if (getAbsoluteTint().getAlpha() != 0 && m_atlasTexture && m_atlasTexture->m_imageTexture &&
        m_atlasTexture->m_imageTexture->getTextureForDrawing() != nullptr) {
        // The sort key groups nodes that share an image texture. The last value is the z
        // translation of the absolute transform.
        const auto sortKey = reinterpret_cast<uintptr_t>(m_atlasTexture->m_imageTexture.get());
        list.push_back({this, sortKey, getAbsoluteTransform()[14]});
    }
    for (uint32_t i = 0; i < getChildren().size(); ++i)
        getChildren()[i]->collectRenderables(list);
}

void NineGridSpriteNode::render(IVideoDriver* driver, const recti*) {
    // The quads are rebuilt on every draw, so property changes need no dirty flag. When nothing
    // can be built, nothing is drawn.
    if (driver == nullptr || !buildQuads()) return;
    // With a quad batch the quads are only added to it. Without one, the material is set once and
    // each quad is drawn as a fan of two triangles.
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) {
        for (const QuadBlock& quad : m_quads)
            batch->addQuad(&quad);
        return;
    }
    driver->setMaterial(m_material);
    for (const QuadBlock& quad : m_quads)
        driver->drawVertexPrimitiveList(quad.vertices, 4, nullptr, 2, kVertexType2D, kIndex16Bit,
                                        kPrimitiveTriangleFan);
}

bool NineGridSpriteNode::hitTest(const vector3d& point) {
    if (!canBeHit() || !isVisible()) return false;
    // Tests the node's own tint, not the absolute tint used for drawing.
    if (getTintColor().getAlpha() <= kHitAlphaThreshold) return false;
    return isPointInside(point);
}

// ---- properties -------------------------------------------------------------------------------

const PropertyTable& NineGridSpriteNode::getPropertyTable() const {
    // Built once, on the first call, and chained after BaseNode's table.
    static const PropertyTable table(
        BaseNode::getPropertyTable(),
        {
            PropertyAccessor{
                string("AtlasTexture"),
                [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                    // Read and written through the atlas texture property helpers rather than a
                    // plain value type.
                    static_cast<NineGridSpriteNode*>(node)->setAtlasTexture(
                        getPropertyAtlasTexture(value));
                },
                [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                    out = makeAtlasTextureProperty(
                        static_cast<const NineGridSpriteNode*>(node)->getAtlasTexture());
                }},
            makePropertyAccessor<CPropertyDataVector2d, &NineGridSpriteNode::getTopLeftDelta,
                                 &NineGridSpriteNode::setTopLeftDelta>("TopLeftDelta"),
            makePropertyAccessor<CPropertyDataVector2d, &NineGridSpriteNode::getBottomRightDelta,
                                 &NineGridSpriteNode::setBottomRightDelta>("BottomRightDelta"),
        });
    return table;
}

void NineGridSpriteNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseNode::saveProperties(collection);
    // The atlas is saved only when set. Each delta is saved only when either axis differs from 10.
    if (m_atlasTexture)
        collection->setProperty("AtlasTexture", makeAtlasTextureProperty(m_atlasTexture.get()));
    if (m_topLeftDelta.x != 10.0f || m_topLeftDelta.y != 10.0f)
        collection->setVector2d("TopLeftDelta", m_topLeftDelta);
    if (m_bottomRightDelta.x != 10.0f || m_bottomRightDelta.y != 10.0f)
        collection->setVector2d("BottomRightDelta", m_bottomRightDelta);
}

void NineGridSpriteNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // A missing key leaves the current value, so a fresh node keeps its default of 10.
    if (findKey(*collection, "TopLeftDelta", value))
        m_topLeftDelta = getPropertyValue<CPropertyDataVector2d>(value);
    if (findKey(*collection, "BottomRightDelta", value))
        m_bottomRightDelta = getPropertyValue<CPropertyDataVector2d>(value);
    // Goes through setAtlasTexture so that the material layer follows the loaded atlas.
    if (findKey(*collection, "AtlasTexture", value))
        setAtlasTexture(getPropertyAtlasTexture(value));
}

}  // namespace vyk
