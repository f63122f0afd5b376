#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatch.h"

namespace vyk {

class CImageTexture;
class ITexture;

// How a sprite's image fills one axis of the node.
enum ImageStretchMode : int32_t {
    // The region keeps its pixel size, placed by the image pivot.
    kImageStretchNatural = 0,
    // From the pivot's leading edge to the node's bound minus the trailing space; repeats the
    // texture instead when the layer wraps and the region spans the whole texture on the axis.
    kImageStretchFill = 1,
    // Natural, and the node's bound on the axis becomes the logical image size.
    kImageStretchFitBounds = 2,
    // Natural, clipped to 0 .. the node's bound, the texture rectangle cut to match.
    kImageStretchClip = 3,
};

// Draws one atlas-texture region as a textured quad in the node's frame, tinted with the absolute
// tint. The corners are transformed whenever the transform changes, so drawing is one quad for
// the batch. Hit tests are pixel-exact against the texture's source image.
class SpriteNode : public BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSpriteNode);

    SpriteNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~SpriteNode() override;

    const PropertyTable& getPropertyTable() const override;
    // Adds the sprite when it has something to draw and is not fully transparent; the children
    // are collected either way (ChildrenClipped plays no part).
    void collectRenderables(RenderList& list) override;
    // Hands the quad to the driver's batch (drawn directly when the driver has none).
    void render(IVideoDriver* driver, const recti* clipRect) override;
    // Only opaque texels hit (alpha above 20); a texture without its source image hits
    // everywhere inside the region.
    bool hitTest(const vector3d& point) override;
    // The same test without CanBeHit: whether the sprite shows a texel at the point (a picture
    // that takes no clicks itself may still stand for its owner).
    bool isDrawnAt(const vector3d& point);
    void updateTransform() override;
    void updateColor() override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;

    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // Holds a reference to image (null: none) and draws its image texture on layer 0.
    void setImage(CAtlasTexture* image);
    CAtlasTexture* getImage() const { return m_image.get(); }

    // Keep the low four bits; modes 4 to 15 act as natural.
    void setImageStretchX(int32_t mode);
    void setImageStretchY(int32_t mode);
    int32_t getImageStretchX() const { return static_cast<int32_t>((m_stretchModes >> 12) & 0xFu); }
    int32_t getImageStretchY() const { return static_cast<int32_t>((m_stretchModes >> 8) & 0xFu); }
    uint32_t getStretchModes() const { return m_stretchModes; }

    // The pixel of the logical image (spacing included) at the node's origin. Takes effect with
    // the next transform update.
    void setImagePivotPoint(const vector2d& pivot);
    const vector2d& getImagePivotPoint() const { return m_imagePivot; }

    // TextureWrapMode 0 to 4; other values are ignored. Takes effect with the next rebuild.
    void setWrapType(int32_t wrapMode);
    int32_t getWrapType() const { return m_material.m_textureLayers[0].m_wrapMode; }

    // The quad shows a flip at its next rebuild (transform change, image or stretch change).
    void setFlipX(bool flip) { m_flipX = flip; }
    void setFlipY(bool flip) { m_flipY = flip; }
    bool getFlipX() const { return m_flipX; }
    bool getFlipY() const { return m_flipY; }

    // 0 modulates ("sprite_color_modulate"), 1 adds ("sprite_color_add"); other values give 0.
    void setBlendType(int32_t blendType);
    int32_t getBlendType() const { return m_blendType; }
    void setAdditiveBlending(bool additive);
    bool getAdditiveBlending() const { return m_material.m_additiveBlending; }

    // Recomputes the corners and texture coordinates from the image, the stretch modes, the
    // pivot, the flips and the absolute transform. Nothing without a drawable image.
    void rebuildQuad();

    // Sets up a material as a new sprite's: colour-modulated sprite type, one clamped bilinear
    // texture layer, no lighting, no depth. Shared with other nodes that draw atlas art.
    static void initSpriteMaterial(Material& material);
    const Material& getMaterial() const { return m_material; }
    // Corners top-left, top-right, bottom-right, bottom-left in scene coordinates.
    const QuadBlock& getQuad() const { return m_quad; }

private:
    // The device texture when image, image texture and device texture all exist, else null.
    ITexture* getDeviceTexture() const;
    // The image's texture when it can be drawn (made or to be made on use), else null.
    const CImageTexture* getDrawableImageTexture() const;
    // Every write to m_material ends here. Apart from what initSpriteMaterial sets, a sprite's
    // material holds only its texture, type, additive blending and wrap, so these make a key
    // that equals another sprite's exactly when the materials are equal.
    void updateMaterialKey();

    RefPtr<CAtlasTexture> m_image;
    Material m_material;
    int32_t m_blendType = 0;
    QuadBlock m_quad;
    vector2d m_imagePivot;
    uint32_t m_stretchModes = (kImageStretchFitBounds << 12) | (kImageStretchFitBounds << 8);
    bool m_flipX = false;
    bool m_flipY = false;
};

}  // namespace vyk
