/*
 * Draws one atlas-texture region as a single four-corner quad. The setters store the image,
 * stretch modes, pivot, flips and material settings. rebuildQuad lays out each axis through
 * layoutAxis, then moves the corners into scene coordinates with the absolute transform, and
 * updateTransform and updateColor keep corners and vertex colours current. collectRenderables
 * queues the node keyed by its image texture, and render passes the quad to the driver's batch or
 * draws it as a triangle fan. isDrawnAt runs the layout backwards from a scene point to a texel,
 * and the property table, save and load expose the same settings by name.
 */
#include "engine/scene/SpriteNode.h"

#include <cmath>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// Texels at or below this alpha do not hit, and a node whose own tint alpha is at or below it is
// never hit.
constexpr uint32_t kHitAlphaThreshold = 20;
constexpr float kQuadDepth = 1.0f;

// One axis of the quad: the edge positions in the node's frame and the texture coordinates of
// the leading (left or top) and trailing corners.
struct QuadAxis {
    float lead = 0.0f;
    float trail = 0.0f;
    float texLead = 0.0f;
    float texTrail = 0.0f;
};

// Lays out one axis. texStart/texEnd are the region's edges in texture coordinates, region the
// region's size in pixels, before/after the spacing on the image's own leading and trailing side.
// bound is the node's bound on the axis; fit-bounds mode rewrites it.
QuadAxis layoutAxis(uint32_t mode, float pivot, float texStart, float texEnd, float region,
                    float before, float after, bool flip, bool wrapRepeat, float& bound) {
    // The pivot is measured on the logical image, spacing included, so removing the space on the
    // leading side gives the region's edge. With pivot 10, before 4, after 2 and region 32,
    // unflipped: offset 6, lead -6, trail 26. Flipped: offset 8, lead -8, trail 24.
    const float offset = pivot - (flip ? after : before);
    QuadAxis axis;
    axis.lead = -offset;
    axis.trail = region - offset;
    switch (mode) {
        case kImageStretchFill:
            // Fill ignores the region size for the trailing edge: with bound 100 and after 2 the
            // edge lands at 98.
            axis.trail = bound - after;
            // Only a region covering the whole texture on this axis repeats. With bound 100 and
            // region 32, texEnd becomes 3.125, so the texture repeats a little over three times
            // instead of stretching.
            if (wrapRepeat && texStart == 0.0f && texEnd == 1.0f && region > 0.0f)
                texEnd = bound / region;
            break;
        case kImageStretchFitBounds:
            // Written back through the reference: region 32 with spaces 4 and 2 makes the bound
            // 38.
            bound = region + before + after;
            break;
        default:
            break;
    }
    // Flipping swaps which texture edge sits at the leading corner, which mirrors the image
    // without moving the quad.
    axis.texLead = flip ? texEnd : texStart;
    axis.texTrail = flip ? texStart : texEnd;
    if (mode != kImageStretchClip) return axis;

    // Cut in drawing order, so that a flipped image loses the texels that fall outside, not
    // those on the far side of the texture rectangle.
    const float span = axis.texTrail - axis.texLead;
    // Texture units per pixel in drawing direction, negative when flipped. For texLead 0.25,
    // texTrail 0.5 and region 32 it is 0.0078125.
    const float scale = region > 0.0f ? span / region : 0.0f;
    if (axis.lead < 0.0f) {
        // With lead -6 and that scale, texLead moves from 0.25 to 0.296875 and the edge moves to
        // 0.
        axis.texLead -= scale * axis.lead;
        axis.lead = 0.0f;
    }
    if (bound < axis.trail) {
        // With bound 20 and trail 26, texTrail drops from 0.5 to 0.453125 and the edge moves to
        // 20.
        axis.texTrail += scale * (bound - axis.trail);
        axis.trail = bound;
    }
    // Wholly outside 0 .. bound: nothing is left to show.
    if (axis.trail < axis.lead) {
        // Collapsing onto the lead edge gives a zero-width quad instead of a reversed one.
        axis.trail = axis.lead;
        axis.texTrail = axis.texLead;
    }
    return axis;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(SpriteNode)

void SpriteNode::initSpriteMaterial(Material& material) {
    material.m_materialType = kMaterialSpriteColorModulate;
    material.m_layerCount = 1;
    MaterialLayer& layer = material.m_textureLayers[0];
    // saveProperties leaves out WrapType only when it equals kWrapClamp, so this default and that
    // check must stay the same.
    layer.m_wrapMode = kWrapClamp;
    layer.m_bilinearFilter = true;
    layer.m_trilinearFilter = false;
    layer.m_anisotropicFilter = 0;
    material.m_gouraudShading = false;
    material.m_lighting = false;
    material.m_depthWrite = false;
    material.m_depthTest = kDepthTestOff;
    material.m_additiveBlending = false;
}

SpriteNode::SpriteNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    initSpriteMaterial(m_material);

    // The quad refers to the member material, so later writes to m_material are seen through the
    // quad.
    m_quad.material = &m_material;
    // Corners stay zeroed at the quad depth until the first rebuild and colour update fill them.
    for (Vertex2D& vertex : m_quad.vertices)
        vertex = Vertex2D(0.0f, 0.0f, kQuadDepth, color(0u), 0.0f, 0.0f);
    updateMaterialKey();
}

SpriteNode::~SpriteNode() {
    // Texture and key are cleared before the image reference goes, so neither still names the
    // image texture when it is released.
    m_material.m_textureLayers[0].m_texture = nullptr;
    updateMaterialKey();
    m_image.release();
}

void SpriteNode::updateMaterialKey() {
    // "SP" names the family of sprite keys; no field the key holds reaches into those bits.
    constexpr uint64_t kSpriteKeyFamily = uint64_t{0x5350} << 48;
    const MaterialLayer& layer = m_material.m_textureLayers[0];
    // Two sprites can share a key only when they use the same image texture object.
    m_quad.materialKey.object = layer.m_texture;
    // The family sits in the top 16 bits, the material type from bit 16, additive blending at bit
    // 8 and the wrap mode in the low byte.
    m_quad.materialKey.value = kSpriteKeyFamily | (uint64_t{m_material.m_materialType} << 16) |
                               (uint64_t{m_material.m_additiveBlending} << 8) | layer.m_wrapMode;
}

void SpriteNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // Copying from null or from itself does nothing; base settings are copied even when the source
    // is not a sprite.
    if (source == nullptr || source == this) return;
    BaseNode::copyFrom(source, sceneManager);
    const SpriteNode* sprite = kindCast<const SpriteNode>(source);
    if (sprite == nullptr) return;
    // Stretch modes and wrap are written directly, and the blend setters that follow refresh the
    // material key. setImage comes last, so its rebuild sees every copied setting.
    m_stretchModes = sprite->m_stretchModes;
    m_material.m_textureLayers[0].m_wrapMode = sprite->m_material.m_textureLayers[0].m_wrapMode;
    m_flipX = sprite->m_flipX;
    m_flipY = sprite->m_flipY;
    m_imagePivot = sprite->m_imagePivot;
    setBlendType(sprite->m_blendType);
    setAdditiveBlending(sprite->m_material.m_additiveBlending);
    setImage(sprite->m_image.get());
}

// ---- settings ---------------------------------------------------------------------------------

void SpriteNode::setImage(CAtlasTexture* image) {
    // The new reference is taken before the old one goes: image may be the one held.
    m_image = RefPtr<CAtlasTexture>::share(image);
    m_material.m_textureLayers[0].m_texture =
        image != nullptr ? image->m_imageTexture.get() : nullptr;
    updateMaterialKey();
    rebuildQuad();
}

void SpriteNode::setImageStretchX(int32_t mode) {
    // X lives in bits 12 to 15 and Y in bits 8 to 11. Only the low four bits are kept, so mode 18
    // is stored as 2 (fit bounds).
    m_stretchModes = (m_stretchModes & ~0xF000u) | ((static_cast<uint32_t>(mode) & 0xFu) << 12);
    rebuildQuad();
}

void SpriteNode::setImageStretchY(int32_t mode) {
    m_stretchModes = (m_stretchModes & ~0x0F00u) | ((static_cast<uint32_t>(mode) & 0xFu) << 8);
    rebuildQuad();
}

void SpriteNode::setImagePivotPoint(const vector2d& pivot) {
    m_imagePivot = pivot;
    // BaseNode offers no dirty flag of its own; storing the node pivot again raises it, and the
    // quad follows at the next transform update.
    setPivot(getPivot());
}

void SpriteNode::setWrapType(int32_t wrapMode) {
    // The unsigned cast makes negative values large, so they are rejected along with those above
    // kWrapMirroredRepeat.
    if (static_cast<uint32_t>(wrapMode) > kWrapMirroredRepeat) return;
    m_material.m_textureLayers[0].m_wrapMode = static_cast<uint8_t>(wrapMode);
    updateMaterialKey();
}

void SpriteNode::setBlendType(int32_t blendType) {
    // Negative values also turn large through the cast, so -1 gives 0.
    m_blendType = static_cast<uint32_t>(blendType) > 1 ? 0 : blendType;
    m_material.m_materialType =
        m_blendType == 1 ? kMaterialSpriteColorAdd : kMaterialSpriteColorModulate;
    updateMaterialKey();
}

void SpriteNode::setAdditiveBlending(bool additive) {
    m_material.m_additiveBlending = additive;
    updateMaterialKey();
}

// ---- the quad ---------------------------------------------------------------------------------

ITexture* SpriteNode::getDeviceTexture() const {
    if (!m_image) return nullptr;
    CImageTexture* imageTexture = m_image->m_imageTexture.get();
    return imageTexture != nullptr ? imageTexture->m_texture.get() : nullptr;
}

const CImageTexture* SpriteNode::getDrawableImageTexture() const {
    if (!m_image) return nullptr;
    const CImageTexture* imageTexture = m_image->m_imageTexture.get();
    return imageTexture != nullptr && imageTexture->canDraw() ? imageTexture : nullptr;
}

void SpriteNode::rebuildQuad() {
    // Laid out from the sizes alone: a texture made on use is not made until drawn.
    const CImageTexture* imageTexture = getDrawableImageTexture();
    // Without a drawable image the previous corners are left as they were.
    if (imageTexture == nullptr) return;
    const float width = static_cast<float>(imageTexture->getTextureSize().width);
    const float height = static_cast<float>(imageTexture->getTextureSize().height);
    const rectf& rect = m_image->m_textureRect;
    const vector2d& before = m_image->m_spaceBefore;
    const vector2d& after = m_image->m_spaceAfter;
    // The texture rectangle is in texture coordinates: 0.25 to 0.5 on a 128-pixel-wide texture
    // gives a 32-pixel region.
    const float regionWidth = (rect.x2 - rect.x1) * width;
    const float regionHeight = (rect.y2 - rect.y1) * height;
    // Read at each rebuild, which is why setWrapType takes effect only on the next one.
    const bool wrapRepeat = m_material.m_textureLayers[0].m_wrapMode == kWrapRepeat;

    vector3d bounds = getBounds();
    const vector3d oldBounds = bounds;
    const QuadAxis x =
        layoutAxis(static_cast<uint32_t>(getImageStretchX()), m_imagePivot.x, rect.x1, rect.x2,
                   regionWidth, before.x, after.x, m_flipX, wrapRepeat, bounds.x);
    const QuadAxis y =
        layoutAxis(static_cast<uint32_t>(getImageStretchY()), m_imagePivot.y, rect.y1, rect.y2,
                   regionHeight, before.y, after.y, m_flipY, wrapRepeat, bounds.y);
    // Only fit-bounds changes the bounds; leaving them alone otherwise keeps the transform clean.
    if (bounds.x != oldBounds.x || bounds.y != oldBounds.y) setBounds(bounds);

    const Matrix4& m = getAbsoluteTransform();
    // Corners and texture coordinates use the same order, top-left round to bottom-left, so vertex
    // i pairs each position with its texel.
    const float corners[4][2] = {
        {x.lead, y.lead}, {x.trail, y.lead}, {x.trail, y.trail}, {x.lead, y.trail}};
    const float texCoords[4][2] = {{x.texLead, y.texLead},
                                   {x.texTrail, y.texLead},
                                   {x.texTrail, y.texTrail},
                                   {x.texLead, y.texTrail}};
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i][0];
        const float cy = corners[i][1];
        Vertex2D& vertex = m_quad.vertices[i];
        // Only the in-plane terms and the translation of the absolute transform are applied, with
        // z taken as zero, and every vertex gets the same depth.
        vertex.position =
            vector3d(cx * m[0] + cy * m[4] + m[12], cx * m[1] + cy * m[5] + m[13], kQuadDepth);
        vertex.texCoord = vector2d(texCoords[i][0], texCoords[i][1]);
    }
}

void SpriteNode::updateTransform() {
    BaseNode::updateTransform();
    // The corners are held in scene coordinates, so each transform change must rebuild them.
    rebuildQuad();
}

void SpriteNode::updateColor() {
    BaseNode::updateColor();
    for (Vertex2D& vertex : m_quad.vertices)
        vertex.vertexColor = getAbsoluteTint();
}

// ---- drawing and hit tests --------------------------------------------------------------------

void SpriteNode::collectRenderables(RenderList& list) {
    if (!isVisible()) return;
    // Dirty state is refreshed before the alpha test, so the tint checked is the current one.
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    if (getAbsoluteTint().getAlpha() != 0 && m_image && m_image->m_imageTexture &&
        m_image->m_imageTexture->getTextureForDrawing() != nullptr) {
        // Equal textures sort next to each other, so the batch can join their quads.
        const auto sortKey = reinterpret_cast<uintptr_t>(m_image->m_imageTexture.get());
        list.push_back({this, sortKey, getAbsoluteTransform()[14]});
    }
    for (uint32_t i = 0; i < getChildren().size(); ++i)
        getChildren()[i]->collectRenderables(list);
}

void SpriteNode::render(IVideoDriver* driver, const recti*) {
    if (driver == nullptr || getDeviceTexture() == nullptr) return;
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) {
        // The batch receives a pointer to the quad, so the quad's vertices and material are read
        // from this node.
        batch->addQuad(&m_quad);
        return;
    }
    driver->setMaterial(m_material);
    // Two triangles drawn as a fan over the four corners in order, with no index list.
    driver->drawVertexPrimitiveList(m_quad.vertices, 4, nullptr, 2, kVertexType2D, kIndex16Bit,
                                    kPrimitiveTriangleFan);
}

bool SpriteNode::hitTest(const vector3d& point) {
    return canBeHit() && isDrawnAt(point);
}

bool SpriteNode::isDrawnAt(const vector3d& point) {
    if (!isVisible()) return false;
    // The node's own tint is tested, not the absolute tint, so a parent's fade alone does not stop
    // hits.
    if (getTintColor().getAlpha() <= kHitAlphaThreshold) return false;
    const CImageTexture* imageTexture = getDrawableImageTexture();
    if (imageTexture == nullptr) return false;

    // A collapsed transform (a zero scale) shows nothing, so nothing can be hit.
    Matrix4 inverse;
    if (!getAbsoluteTransform().getInverse(inverse)) return false;
    vector3d local = point;
    inverse.transformVector(local);

    const float textureWidth = static_cast<float>(imageTexture->getTextureSize().width);
    const float textureHeight = static_cast<float>(imageTexture->getTextureSize().height);
    const rectf& rect = m_image->m_textureRect;
    const vector2d& before = m_image->m_spaceBefore;
    const vector2d& after = m_image->m_spaceAfter;
    const float regionWidth = (rect.x2 - rect.x1) * textureWidth;
    const float regionHeight = (rect.y2 - rect.y1) * textureHeight;
    // Spacing on both sides counts: 4 + 32 + 2 gives a logical width of 38.
    const float logicalWidth = before.x + regionWidth + after.x;
    const float logicalHeight = before.y + regionHeight + after.y;
    const vector3d bounds = getBounds();

    float x = local.x;
    float y = local.y;
    // The clipped-away part is not drawn, so it cannot be hit either.
    if (getImageStretchX() == kImageStretchClip && !(x >= 0.0f && x < bounds.x)) return false;
    if (getImageStretchY() == kImageStretchClip && !(y >= 0.0f && y < bounds.y)) return false;
    // Fill maps node coordinates back onto the logical image: with bound 100 and logical width 38,
    // x 50 becomes 19.
    if (getImageStretchX() == kImageStretchFill) x = x * logicalWidth / bounds.x;
    if (getImageStretchY() == kImageStretchFill) y = y * logicalHeight / bounds.y;
    // Adding the pivot turns a node-frame offset into a logical-image position: with pivot 10, x
    // -6 becomes 4.
    x += m_imagePivot.x;
    y += m_imagePivot.y;
    // Mirrors across the logical width: with width 38, x 4 becomes 34.
    if (m_flipX) x = logicalWidth - x;
    if (m_flipY) y = logicalHeight - y;
    // Without pixels to test the whole picture hits, the clear border that the atlas packer
    // trimmed away included, as it did when the border was stored. Written so that NaN (a zero
    // bound in fill mode) falls outside.
    const ITexture* texture = imageTexture->m_texture.get();
    const CImage* image = texture != nullptr ? texture->getImage() : nullptr;
    if (image == nullptr) return x >= 0.0f && x < logicalWidth && y >= 0.0f && y < logicalHeight;
    // Removing the leading space leaves a region pixel: with before 4, x 4 becomes 0.
    x -= before.x;
    y -= before.y;
    if (!(x >= 0.0f && x < regionWidth && y >= 0.0f && y < regionHeight)) return false;

    // The region's offset in the texture is added: rect.x1 0.25 on a 128-pixel texture adds 32, so
    // x 0.5 reads texel 32.
    const float texelX = std::trunc(x + rect.x1 * textureWidth);
    const float texelY = std::trunc(y + rect.y1 * textureHeight);
    // Outside the image (or beyond what a texel index can hold) reads as transparent.
    constexpr float kTexelLimit = 4294967296.0f;
    if (!(texelX >= 0.0f && texelX < kTexelLimit && texelY >= 0.0f && texelY < kTexelLimit))
        return false;
    const color pixel =
        image->getPixel(static_cast<uint32_t>(texelX), static_cast<uint32_t>(texelY));
    // The same threshold as the tint check, so faint texels never hit.
    return pixel.getAlpha() > kHitAlphaThreshold;
}

// ---- properties -------------------------------------------------------------------------------

const PropertyTable& SpriteNode::getPropertyTable() const {
    // Built once on first use and chained to the base table, so base properties are found as well.
    static const PropertyTable table(
        BaseNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataInt, &SpriteNode::getImageStretchX,
                                 &SpriteNode::setImageStretchX>("ImageStretchX"),
            makePropertyAccessor<CPropertyDataInt, &SpriteNode::getImageStretchY,
                                 &SpriteNode::setImageStretchY>("ImageStretchY"),
            makePropertyAccessor<CPropertyDataVector2d, &SpriteNode::getImagePivotPoint,
                                 &SpriteNode::setImagePivotPoint>("ImagePivotPoint"),
            makePropertyAccessor<CPropertyDataInt, &SpriteNode::getWrapType,
                                 &SpriteNode::setWrapType>("WrapType"),
            makePropertyAccessor<CPropertyDataBool, &SpriteNode::getFlipX, &SpriteNode::setFlipX>(
                "FlipX"),
            makePropertyAccessor<CPropertyDataBool, &SpriteNode::getFlipY, &SpriteNode::setFlipY>(
                "FlipY"),
            makePropertyAccessor<CPropertyDataInt, &SpriteNode::getBlendType,
                                 &SpriteNode::setBlendType>("BlendType"),
            makePropertyAccessor<CPropertyDataBool, &SpriteNode::getAdditiveBlending,
                                 &SpriteNode::setAdditiveBlending>("AdditiveBlending"),
            PropertyAccessor{
                string("AtlasTexture"),
                [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                    // Goes through setImage, so the reference, the material key and the quad are
                    // all updated.
                    static_cast<SpriteNode*>(node)->setImage(getPropertyAtlasTexture(value));
                },
                [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                    out =
                        makeAtlasTextureProperty(static_cast<const SpriteNode*>(node)->getImage());
                }},
        });
    return table;
}

void SpriteNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseNode::saveProperties(collection);
    // Values equal to a fresh sprite's defaults are left out. Loading skips missing keys, so a
    // saved node reloads onto a fresh one unchanged.
    if (getImageStretchX() != kImageStretchFitBounds)
        collection->setInt("ImageStretchX", getImageStretchX());
    if (getImageStretchY() != kImageStretchFitBounds)
        collection->setInt("ImageStretchY", getImageStretchY());
    if (m_imagePivot.x != 0.0f || m_imagePivot.y != 0.0f)
        collection->setVector2d("ImagePivotPoint", m_imagePivot);
    if (getWrapType() != kWrapClamp) collection->setInt("WrapType", getWrapType());
    if (m_flipX) collection->setBool("FlipX", true);
    if (m_flipY) collection->setBool("FlipY", true);
    if (m_blendType != 0) collection->setInt("BlendType", m_blendType);
    if (getAdditiveBlending()) collection->setBool("AdditiveBlending", true);
    // The image is written only when one is set.
    if (m_image) collection->setProperty("AtlasTexture", makeAtlasTextureProperty(m_image.get()));
}

void SpriteNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // Settings are applied before the image, so the rebuild in setImage sees flips and pivot,
    // which themselves rebuild nothing.
    if (findPropertyKey(*collection, "ImageStretchX", value))
        setImageStretchX(getPropertyValue<CPropertyDataInt>(value));
    if (findPropertyKey(*collection, "ImageStretchY", value))
        setImageStretchY(getPropertyValue<CPropertyDataInt>(value));
    if (findPropertyKey(*collection, "ImagePivotPoint", value))
        setImagePivotPoint(getPropertyValue<CPropertyDataVector2d>(value));
    if (findPropertyKey(*collection, "WrapType", value))
        setWrapType(getPropertyValue<CPropertyDataInt>(value));
    if (findPropertyKey(*collection, "FlipX", value))
        setFlipX(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "FlipY", value))
        setFlipY(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "BlendType", value))
        setBlendType(getPropertyValue<CPropertyDataInt>(value));
    if (findPropertyKey(*collection, "AdditiveBlending", value))
        setAdditiveBlending(getPropertyValue<CPropertyDataBool>(value));
    // Applied last, for the same reason as in copyFrom.
    if (findPropertyKey(*collection, "AtlasTexture", value))
        setImage(getPropertyAtlasTexture(value));
}

}  // namespace vyk
