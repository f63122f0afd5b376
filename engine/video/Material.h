#pragma once

#include <cstdint>

#include "engine/core/Color.h"

namespace vyk {

class CImageTexture;
class Matrix4;

// The built-in material types: indices into a driver's renderer table. Types from
// kBuiltInMaterialTypeCount on belong to renderers added at run time (shader materials).
enum MaterialType : uint32_t {
    kMaterialSolid = 0,
    kMaterialSolid2Layer = 1,
    kMaterialLightmap = 2,
    kMaterialLightmapAdd = 3,
    kMaterialLightmapM2 = 4,
    kMaterialLightmapM4 = 5,
    kMaterialLightmapLighting = 6,
    kMaterialLightmapLightingM2 = 7,
    kMaterialLightmapLightingM4 = 8,
    kMaterialDetailMap = 9,
    kMaterialSphereMap = 10,
    kMaterialReflection2Layer = 11,
    kMaterialTransparentAddColor = 12,
    // The type parameter is the alpha reference; 0 stands for 0.5.
    kMaterialTransparentAlphaChannel = 13,
    kMaterialTransparentAlphaChannelRef = 14,
    kMaterialTransparentVertexAlpha = 15,
    kMaterialTransparentReflection2Layer = 16,
    kMaterialNormalMapSolid = 17,
    kMaterialNormalMapTransparentAddColor = 18,
    kMaterialNormalMapTransparentVertexAlpha = 19,
    kMaterialParallaxMapSolid = 20,
    kMaterialParallaxMapTransparentAddColor = 21,
    kMaterialParallaxMapTransparentVertexAlpha = 22,
    // The type parameter is a packed blend description (packTextureBlendFunc).
    kMaterialOneTextureBlend = 23,
    // The 2D sprite types.
    kMaterialSpriteColorModulate = 24,
    kMaterialSpriteColorAdd = 25,
    kMaterialSprite2TAlphaModulateColorModulate = 26,
    kMaterialSprite2TAlphaModulateColorAdd = 27,
    kMaterialSprite2TAlphaModulateColor2 = 28,
};
inline constexpr uint32_t kBuiltInMaterialTypeCount = 29;

// "solid" ... "sprite_2t_alpha_modulate_color2"; null from kBuiltInMaterialTypeCount on.
const char* getBuiltInMaterialTypeName(uint32_t materialType);

inline constexpr uint32_t kMaxTextureLayers = 4;

enum TextureWrapMode : uint8_t {
    kWrapRepeat = 0,
    kWrapClamp = 1,
    kWrapClampToEdge = 2,
    kWrapClampToBorder = 3,
    kWrapMirroredRepeat = 4,
};

// Which material colour follows the vertex colour.
enum ColorMaterialMode : uint8_t {
    kColorMaterialNone = 0,
    kColorMaterialDiffuse = 1,
    kColorMaterialAmbient = 2,
    kColorMaterialEmissive = 3,
    kColorMaterialSpecular = 4,
    kColorMaterialDiffuseAndAmbient = 5,
};

enum DepthTestMode : uint8_t {
    kDepthTestOff = 0,
    kDepthTestLessEqual = 1,
    kDepthTestEqual = 2,
    kDepthTestLess = 3,
    kDepthTestNotEqual = 4,
    kDepthTestGreaterEqual = 5,
    kDepthTestGreater = 6,
    kDepthTestAlways = 7,
};

// Bits of Material::m_antiAliasing.
enum AntiAliasFlag : uint8_t {
    kAntiAliasMultisample = 1,
    kAntiAliasMultisampleQuality = 2,
    kAntiAliasLineSmooth = 4,
    kAntiAliasPointSmooth = 8,
    kAntiAliasAlphaToCoverage = 16,
};

// Bits of Material::m_colorMask.
enum ColorMaskFlag : uint8_t {
    kColorMaskAlpha = 1,
    kColorMaskRed = 2,
    kColorMaskGreen = 4,
    kColorMaskBlue = 8,
    kColorMaskAll = 15,
};

// Blend factor codes of the one-texture-blend type parameter.
enum BlendFactor : uint32_t {
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendOneMinusDstColor = 3,
    kBlendSrcColor = 4,
    kBlendOneMinusSrcColor = 5,
    kBlendSrcAlpha = 6,
    kBlendOneMinusSrcAlpha = 7,
    kBlendDstAlpha = 8,
    kBlendOneMinusDstAlpha = 9,
    kBlendSrcAlphaSaturate = 10,
};

// True for the factors that read an alpha value (codes 6 to 10).
constexpr bool isAlphaBlendFactor(uint32_t factor) {
    return factor >= kBlendSrcAlpha && factor <= kBlendSrcAlphaSaturate;
}

// The one-texture-blend type parameter: destination factor in bits 0-7, source factor in bits
// 8-15, colour scale of the texture modulation in bits 16-23.
float packTextureBlendFunc(uint32_t sourceFactor, uint32_t destinationFactor,
                           uint32_t colorScale = 1);

struct TextureBlendFunc {
    uint32_t sourceFactor = kBlendZero;
    uint32_t destinationFactor = kBlendZero;
    uint32_t colorScale = 0;
};

// Truncates the parameter to an integer and splits it. A parameter that is negative, not a
// number or beyond 32 bits counts as 0 (truncating it would be undefined).
TextureBlendFunc unpackTextureBlendFunc(float typeParameter);

// One texture layer of a material.
class MaterialLayer {
public:
    MaterialLayer() = default;
    // Deep: the copy gets its own texture matrix.
    MaterialLayer(const MaterialLayer& other);
    MaterialLayer& operator=(const MaterialLayer& other);
    ~MaterialLayer();

    // Copies the texture pointer, the texture matrix (dropping this layer's when the source
    // has none, creating one when only the source has one), the wrap mode, the filters and the
    // level bias.
    void assign(const MaterialLayer& source);

    bool hasTextureMatrix() const { return m_textureMatrix != nullptr; }
    // The identity while the layer has no matrix of its own. Reading never creates one.
    const Matrix4& getTextureMatrix() const;
    // The layer's own matrix for writing, created as the identity on first use. A layer with a
    // matrix compares different from every other layer, so only call this to change it.
    Matrix4& editTextureMatrix();
    void setTextureMatrix(const Matrix4& matrix);
    // Drops the layer's matrix, so it reads as the identity again.
    void clearTextureMatrix();
    // Materials compare texture matrices by this address, not by value.
    const Matrix4* getTextureMatrixPointer() const { return m_textureMatrix; }

    // The image texture drawn on this layer; renderers draw its device texture. Not reference
    // counted: whoever sets it keeps the image texture alive.
    CImageTexture* m_texture = nullptr;

private:
    // Owned; null reads as the identity.
    Matrix4* m_textureMatrix = nullptr;

public:
    uint8_t m_wrapMode = kWrapRepeat;
    bool m_bilinearFilter = true;
    bool m_trilinearFilter = false;
    // Maximum anisotropy; 0 means 1.
    uint8_t m_anisotropicFilter = 0;
    // In eighths of a mip-map level; read by the Direct3D drivers only.
    int8_t m_lodBias = 0;
};

// How a primitive is drawn: its renderer (material type), colours, texture layers and render
// states. Drivers and the quad batch compare materials to skip redundant state changes.
class Material {
public:
    Material() = default;
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material() = default;

    // Copies every field; of the layers only those below the source's layer count, so the
    // others keep their values. Copying a material onto itself does nothing.
    void assign(const Material& source);

    // Different when any value field differs (NaN floats always differ) or, for a layer below
    // the layer count, its texture, filters, wrap, bias or texture-matrix address differ.
    bool operator!=(const Material& other) const;
    bool operator==(const Material& other) const { return !(*this != other); }

    // The layer count capped at kMaxTextureLayers: the layers that take part in comparing,
    // copying and applying.
    uint32_t getActiveLayerCount() const;

    // Layer access by index; an index from kMaxTextureLayers on reads null and sets nothing.
    CImageTexture* getTexture(uint32_t layer) const;
    void setTexture(uint32_t layer, CImageTexture* texture);

    uint32_t m_materialType = kMaterialSolid;
    color m_ambientColor{0xFFFFFFFFu};
    color m_diffuseColor{0xFFFFFFFFu};
    color m_emissiveColor{0x00000000u};
    color m_specularColor{0xFFFFFFFFu};
    // Specular exponent; 0 turns specular lighting off.
    float m_shininess = 0.0f;
    // Meaning per material type.
    float m_materialTypeParam = 0.0f;
    float m_materialTypeParam2 = 0.0f;
    // Point size and line width.
    float m_thickness = 1.0f;
    MaterialLayer m_textureLayers[kMaxTextureLayers];
    uint32_t m_layerCount = kMaxTextureLayers;
    uint8_t m_colorMask = kColorMaskAll;
    uint8_t m_colorMaterial = kColorMaterialDiffuse;
    bool m_wireframe = false;
    bool m_pointCloud = false;
    // False: flat shading.
    bool m_gouraudShading = true;
    bool m_lighting = true;
    bool m_depthWrite = true;
    bool m_backfaceCulling = true;
    // Read by the Direct3D drivers only.
    bool m_frontfaceCulling = false;
    bool m_fogEnable = false;
    bool m_normalizeNormals = false;
    // The sprite renderers blend with destination factor one instead of one minus source alpha.
    bool m_additiveBlending = false;
    uint8_t m_depthTest = kDepthTestLessEqual;
    uint8_t m_antiAliasing = kAntiAliasMultisample | kAntiAliasLineSmooth;

private:
    // Every compared field holds the same bytes in both.
    bool hasSameBytes(const Material& other) const;
};

}  // namespace vyk
