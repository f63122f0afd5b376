/*
 * Holds the material description that renderers read, and the helpers around it: built-in material
 * type names, packing of the one-texture-blend parameter into a float, deep copies of texture
 * layers with their optional owned texture matrix, and the material comparison drivers use to skip
 * redundant state changes. Copying and comparing both stop at the active layer count, so layers at
 * or above it never take part. Comparison first tries three raw byte compares and falls back to
 * field-by-field checks only when the bytes differ.
 */
#include "engine/video/Material.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/Matrix4.h"

namespace vyk {

namespace {

// Entries follow the enum's order, so index i names material type i; the array is sized by
// kBuiltInMaterialTypeCount.
const char* const kBuiltInMaterialTypeNames[kBuiltInMaterialTypeCount] = {
    "solid",
    "solid_2layer",
    "lightmap",
    "lightmap_add",
    "lightmap_m2",
    "lightmap_m4",
    "lightmap_light",
    "lightmap_light_m2",
    "lightmap_light_m4",
    "detail_map",
    "sphere_map",
    "reflection_2layer",
    "trans_add",
    "trans_alphach",
    "trans_alphach_ref",
    "trans_vertex_alpha",
    "trans_reflection_2layer",
    "normalmap_solid",
    "normalmap_trans_add",
    "normalmap_trans_vertexalpha",
    "parallaxmap_solid",
    "parallaxmap_trans_add",
    "parallaxmap_trans_vertexalpha",
    "onetexture_blend",
    "sprite_color_modulate",
    "sprite_color_add",
    "sprite_2t_alpha_modulate_color_modulate",
    "sprite_2t_alpha_modulate_color_add",
    "sprite_2t_alpha_modulate_color2",
};

}  // namespace

const char* getBuiltInMaterialTypeName(uint32_t materialType) {
    // Types added at run time, from kBuiltInMaterialTypeCount on, have no built-in name.
    return materialType < kBuiltInMaterialTypeCount ? kBuiltInMaterialTypeNames[materialType]
                                                    : nullptr;
}

float packTextureBlendFunc(uint32_t sourceFactor, uint32_t destinationFactor, uint32_t colorScale) {
    // At most 24 bits, so the float holds the value exactly.
    const uint32_t packed =
        ((colorScale & 0xFFu) << 16) | ((sourceFactor & 0xFFu) << 8) | (destinationFactor & 0xFFu);
    return static_cast<float>(packed);
}

TextureBlendFunc unpackTextureBlendFunc(float typeParameter) {
    uint32_t packed = 0;
    // The negated test also catches NaN.
    if (typeParameter >= 0.0f && typeParameter < 4294967296.0f) {
        // Truncation drops any fraction, so 67079.9 reads as 67079.
        packed = static_cast<uint32_t>(typeParameter);
    }
    TextureBlendFunc result;
    // Splits the packed value the same way it was packed: 67079 gives destination 7, source 6 and
    // colour scale 1.
    result.destinationFactor = packed & 0xFFu;
    result.sourceFactor = (packed >> 8) & 0xFFu;
    result.colorScale = (packed >> 16) & 0xFFu;
    return result;
}

// ---------------------------------------------------------------------------------------------

MaterialLayer::MaterialLayer(const MaterialLayer& other) {
    // The default member initialisers run first, so assign sees a null matrix here and allocates a
    // copy of the source's matrix instead of sharing it.
    assign(other);
}

MaterialLayer& MaterialLayer::operator=(const MaterialLayer& other) {
    assign(other);
    return *this;
}

MaterialLayer::~MaterialLayer() {
    // The layer owns its matrix; deleting null is a no-op.
    delete m_textureMatrix;
}

void MaterialLayer::assign(const MaterialLayer& source) {
    // Skips copying a layer onto itself.
    if (this == &source) return;
    m_texture = source.m_texture;
    if (source.m_textureMatrix) {
        // When both layers already have a matrix, the existing allocation is reused and only its
        // value is copied.
        if (m_textureMatrix) {
            *m_textureMatrix = *source.m_textureMatrix;
        } else {
            m_textureMatrix = new Matrix4(*source.m_textureMatrix);
        }
    } else {
        // A source without a matrix reads as the identity, so this layer drops its own to match.
        clearTextureMatrix();
    }
    m_wrapMode = source.m_wrapMode;
    m_bilinearFilter = source.m_bilinearFilter;
    m_trilinearFilter = source.m_trilinearFilter;
    m_anisotropicFilter = source.m_anisotropicFilter;
    m_lodBias = source.m_lodBias;
}

Matrix4& MaterialLayer::editTextureMatrix() {
    if (!m_textureMatrix) m_textureMatrix = new Matrix4();
    return *m_textureMatrix;
}

const Matrix4& MaterialLayer::getTextureMatrix() const {
    // Returns a reference to the shared identity, so reading a layer without a matrix allocates
    // nothing.
    return m_textureMatrix ? *m_textureMatrix : Matrix4::identity();
}

void MaterialLayer::setTextureMatrix(const Matrix4& matrix) {
    // Goes through editTextureMatrix, so the first set allocates the matrix and later sets
    // overwrite it in place.
    editTextureMatrix() = matrix;
}

void MaterialLayer::clearTextureMatrix() {
    delete m_textureMatrix;
    m_textureMatrix = nullptr;
}

// ---------------------------------------------------------------------------------------------

Material::Material(const Material& other) {
    // Members start from their defaults, so layers at or above the source's layer count keep their
    // default values.
    assign(other);
}

Material& Material::operator=(const Material& other) {
    assign(other);
    return *this;
}

uint32_t Material::getActiveLayerCount() const {
    // The count is a plain field; anything above the array would index past it.
    return std::min(m_layerCount, kMaxTextureLayers);
}

CImageTexture* Material::getTexture(uint32_t layer) const {
    // The bound is the array size, not the layer count, so inactive layers can still be read and
    // set.
    return layer < kMaxTextureLayers ? m_textureLayers[layer].m_texture : nullptr;
}

void Material::setTexture(uint32_t layer, CImageTexture* texture) {
    if (layer < kMaxTextureLayers) m_textureLayers[layer].m_texture = texture;
}

void Material::assign(const Material& source) {
    // Skips copying a material onto itself.
    if (this == &source) return;
    m_materialType = source.m_materialType;
    m_ambientColor = source.m_ambientColor;
    m_diffuseColor = source.m_diffuseColor;
    m_emissiveColor = source.m_emissiveColor;
    m_specularColor = source.m_specularColor;
    m_shininess = source.m_shininess;
    m_materialTypeParam = source.m_materialTypeParam;
    m_materialTypeParam2 = source.m_materialTypeParam2;
    m_thickness = source.m_thickness;
    // Uses the source's capped count, so only the layers the source considers active are copied.
    const uint32_t layers = source.getActiveLayerCount();
    for (uint32_t i = 0; i < layers; ++i) {
        m_textureLayers[i].assign(source.m_textureLayers[i]);
    }
    // The raw count is copied, even if it is above kMaxTextureLayers; the cap applies only when
    // the count is read through getActiveLayerCount.
    m_layerCount = source.m_layerCount;
    m_wireframe = source.m_wireframe;
    m_pointCloud = source.m_pointCloud;
    m_gouraudShading = source.m_gouraudShading;
    m_lighting = source.m_lighting;
    m_depthTest = source.m_depthTest;
    m_depthWrite = source.m_depthWrite;
    m_backfaceCulling = source.m_backfaceCulling;
    m_frontfaceCulling = source.m_frontfaceCulling;
    m_fogEnable = source.m_fogEnable;
    m_normalizeNormals = source.m_normalizeNormals;
    m_additiveBlending = source.m_additiveBlending;
    m_antiAliasing = source.m_antiAliasing;
    m_colorMask = source.m_colorMask;
    m_colorMaterial = source.m_colorMaterial;
}

// Offsets of members of classes that mix public and private members: fine with the compilers we
// build with, whose layout is declaration order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
bool Material::hasSameBytes(const Material& other) const {
    // Three runs of compared fields, none holding padding, so equal bytes mean equal fields.
    // Unequal bytes may still be equal values (0.0 and -0.0); the full comparison decides those.
    // The sizes are constants so that the compares compile to a few wide loads.
    constexpr size_t kHeadBegin = offsetof(Material, m_materialType);
    constexpr size_t kHeadSize = offsetof(Material, m_thickness) + sizeof(float) - kHeadBegin;
    constexpr size_t kTailBegin = offsetof(Material, m_layerCount);
    // The tail block starts at m_layerCount, so equal tail bytes also mean equal layer counts.
    // That lets the layer loop below use this material's count for both materials.
    constexpr size_t kTailSize = offsetof(Material, m_antiAliasing) + 1 - kTailBegin;
    constexpr size_t kLayerBegin = offsetof(MaterialLayer, m_texture);
    // The layer block covers m_texture, the m_textureMatrix pointer and the fields through
    // m_lodBias, so matrices are compared by address here, just as operator!= compares them.
    constexpr size_t kLayerSize = offsetof(MaterialLayer, m_lodBias) + 1 - kLayerBegin;
    const auto* a = reinterpret_cast<const unsigned char*>(this);
    const auto* b = reinterpret_cast<const unsigned char*>(&other);
    // Any differing byte in the head or tail blocks sends the caller to the field-by-field
    // comparison.
    if (std::memcmp(a + kHeadBegin, b + kHeadBegin, kHeadSize) != 0 ||
        std::memcmp(a + kTailBegin, b + kTailBegin, kTailSize) != 0) {
        return false;
    }
    // Only active layers are compared; bytes of inactive layers may differ freely.
    const uint32_t layers = getActiveLayerCount();
    for (uint32_t i = 0; i < layers; ++i) {
        const auto* la = reinterpret_cast<const unsigned char*>(&m_textureLayers[i]);
        const auto* lb = reinterpret_cast<const unsigned char*>(&other.m_textureLayers[i]);
        if (std::memcmp(la + kLayerBegin, lb + kLayerBegin, kLayerSize) != 0) return false;
    }
    return true;
}
#pragma GCC diagnostic pop

bool Material::operator!=(const Material& other) const {
    // The common case, a material compared with an unchanged copy of itself, costs a few
    // block compares. NaN is unequal to itself, so equal bytes holding NaN still differ.
    if (hasSameBytes(other)) {
        // Identical bytes mean equal fields, except that a NaN in any float field still counts as
        // a change.
        return std::isnan(m_shininess) || std::isnan(m_materialTypeParam) ||
               std::isnan(m_materialTypeParam2) || std::isnan(m_thickness);
    }
    // Float fields use != so that NaN (unordered) counts as a change.
    const bool different =
        m_materialType != other.m_materialType || m_ambientColor != other.m_ambientColor ||
        m_diffuseColor != other.m_diffuseColor || m_emissiveColor != other.m_emissiveColor ||
        m_specularColor != other.m_specularColor || m_shininess != other.m_shininess ||
        m_materialTypeParam != other.m_materialTypeParam ||
        m_materialTypeParam2 != other.m_materialTypeParam2 || m_thickness != other.m_thickness ||
        m_wireframe != other.m_wireframe || m_pointCloud != other.m_pointCloud ||
        m_gouraudShading != other.m_gouraudShading || m_lighting != other.m_lighting ||
        m_depthTest != other.m_depthTest || m_depthWrite != other.m_depthWrite ||
        m_backfaceCulling != other.m_backfaceCulling ||
        m_frontfaceCulling != other.m_frontfaceCulling || m_fogEnable != other.m_fogEnable ||
        m_normalizeNormals != other.m_normalizeNormals ||
        m_additiveBlending != other.m_additiveBlending || m_antiAliasing != other.m_antiAliasing ||
        m_colorMask != other.m_colorMask || m_layerCount != other.m_layerCount ||
        m_colorMaterial != other.m_colorMaterial;
    // Any differing value field settles the answer before the layers are examined.
    if (different) return true;

    // The layer counts are known to be equal at this point, so one capped count serves both
    // materials.
    const uint32_t layers = getActiveLayerCount();
    for (uint32_t i = 0; i < layers; ++i) {
        const MaterialLayer& a = m_textureLayers[i];
        const MaterialLayer& b = other.m_textureLayers[i];
        if (a.m_texture != b.m_texture || a.m_wrapMode != b.m_wrapMode ||
            a.m_bilinearFilter != b.m_bilinearFilter ||
            a.m_trilinearFilter != b.m_trilinearFilter ||
            a.m_anisotropicFilter != b.m_anisotropicFilter || a.m_lodBias != b.m_lodBias ||
            a.getTextureMatrixPointer() != b.getTextureMatrixPointer()) {
            return true;
        }
    }
    // Every value field and every active layer matched.
    return false;
}

}  // namespace vyk
