/*
 * Checks the Material record and the small video helpers beside it: default field values, how
 * equality and the three copy routes treat every field, how the layer count bounds both, and how a
 * layer's own texture matrix is copied, reused or dropped. A table of one-field changes drives the
 * equality and copy tests, so a newly compared Material field needs a row there, set to a value
 * that differs from the default pinned in DefaultsMatchTheRecord. Later tests cover built-in type
 * names, the packed texture-blend parameter, primitive element counts, vertex and index sizes,
 * driver names and the defaults of a base material renderer and a stub texture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/Matrix4.h"
#include "engine/video/Material.h"
#include "engine/video/MaterialRenderer.h"
#include "engine/video/Texture.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"
#include "tools/support/StubTexture.h"

namespace vyk {
namespace {

// Layers only compare and copy image-texture addresses, so distinct dummy addresses will do.
alignas(8) char gTextureStorage[4][8];
// Returns the address of one of four 8-byte slots, so valid indices are 0 to 3; the same index
// always gives the same address and different indices give different ones, which is all the
// texture comparisons below need.
CImageTexture* fakeTexture(int index) {
    return reinterpret_cast<CImageTexture*>(gTextureStorage[index]);
}

// One row of the change table: the name labels failures through SCOPED_TRACE, and the change moves
// exactly one field of a default Material away from its default.
struct FieldChange {
    const char* name;
    std::function<void(Material&)> change;
};

// One change per field that takes part in comparing and copying.
const FieldChange kFieldChanges[] = {
    {"material type", [](Material& m) { m.m_materialType = kMaterialSpriteColorModulate; }},
    {"ambient", [](Material& m) { m.m_ambientColor = color(0xFF102030u); }},
    {"diffuse", [](Material& m) { m.m_diffuseColor = color(0x80FFFFFFu); }},
    {"emissive", [](Material& m) { m.m_emissiveColor = color(0x00000001u); }},
    {"specular", [](Material& m) { m.m_specularColor = color(0xFFFFFFFEu); }},
    {"shininess", [](Material& m) { m.m_shininess = 20.0f; }},
    {"type param", [](Material& m) { m.m_materialTypeParam = 0.25f; }},
    {"type param 2", [](Material& m) { m.m_materialTypeParam2 = -1.0f; }},
    {"thickness", [](Material& m) { m.m_thickness = 2.0f; }},
    {"layer count", [](Material& m) { m.m_layerCount = 3; }},
    {"colour mask", [](Material& m) { m.m_colorMask = kColorMaskRed; }},
    {"colour material", [](Material& m) { m.m_colorMaterial = kColorMaterialNone; }},
    {"wireframe", [](Material& m) { m.m_wireframe = true; }},
    {"point cloud", [](Material& m) { m.m_pointCloud = true; }},
    {"gouraud", [](Material& m) { m.m_gouraudShading = false; }},
    {"lighting", [](Material& m) { m.m_lighting = false; }},
    {"depth write", [](Material& m) { m.m_depthWrite = false; }},
    {"back-face culling", [](Material& m) { m.m_backfaceCulling = false; }},
    {"front-face culling", [](Material& m) { m.m_frontfaceCulling = true; }},
    {"fog", [](Material& m) { m.m_fogEnable = true; }},
    {"normalise normals", [](Material& m) { m.m_normalizeNormals = true; }},
    {"additive blending", [](Material& m) { m.m_additiveBlending = true; }},
    {"depth test", [](Material& m) { m.m_depthTest = kDepthTestAlways; }},
    {"anti-aliasing", [](Material& m) { m.m_antiAliasing = 0; }},
    {"layer 0 texture", [](Material& m) { m.setTexture(0, fakeTexture(0)); }},
    {"layer 3 texture", [](Material& m) { m.m_textureLayers[3].m_texture = fakeTexture(1); }},
    {"layer 1 wrap", [](Material& m) { m.m_textureLayers[1].m_wrapMode = kWrapClampToEdge; }},
    {"layer 0 bilinear", [](Material& m) { m.m_textureLayers[0].m_bilinearFilter = false; }},
    {"layer 2 trilinear", [](Material& m) { m.m_textureLayers[2].m_trilinearFilter = true; }},
    {"layer 0 anisotropic", [](Material& m) { m.m_textureLayers[0].m_anisotropicFilter = 8; }},
    {"layer 3 lod bias", [](Material& m) { m.m_textureLayers[3].m_lodBias = -2; }},
};

// Pins every default the change table depends on; if a default came to equal a row's new value,
// that row would leave the material unchanged and the difference test would fail for it.
TEST(MaterialTest, DefaultsMatchTheRecord) {
    const Material m;
    EXPECT_EQ(m.m_materialType, 0u);
    EXPECT_EQ(m.m_ambientColor.getArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(m.m_diffuseColor.getArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(m.m_emissiveColor.getArgb(), 0x00000000u);
    EXPECT_EQ(m.m_specularColor.getArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(m.m_shininess, 0.0f);
    EXPECT_EQ(m.m_thickness, 1.0f);
    EXPECT_EQ(m.m_layerCount, 4u);
    EXPECT_EQ(m.m_colorMask, 15);
    EXPECT_EQ(m.m_colorMaterial, 1);
    EXPECT_EQ(m.m_depthTest, 1);
    EXPECT_EQ(m.m_antiAliasing, 5);
    EXPECT_TRUE(m.m_gouraudShading && m.m_lighting && m.m_depthWrite && m.m_backfaceCulling);
    EXPECT_FALSE(m.m_wireframe || m.m_pointCloud || m.m_frontfaceCulling || m.m_fogEnable ||
                 m.m_normalizeNormals || m.m_additiveBlending);
    // Each of the four layers starts with no texture and no own matrix, yet getTextureMatrix still
    // answers the identity; wrapping repeats, only bilinear filtering is on and the lod bias is 0.
    for (const MaterialLayer& layer : m.m_textureLayers) {
        EXPECT_EQ(layer.m_texture, nullptr);
        EXPECT_FALSE(layer.hasTextureMatrix());
        EXPECT_TRUE(layer.getTextureMatrix().isIdentity());
        EXPECT_EQ(layer.m_wrapMode, kWrapRepeat);
        EXPECT_TRUE(layer.m_bilinearFilter);
        EXPECT_FALSE(layer.m_trilinearFilter);
        EXPECT_EQ(layer.m_anisotropicFilter, 0);
        EXPECT_EQ(layer.m_lodBias, 0);
    }
}

// Compares in both argument orders and checks == as well as !=, so an operator that skips a field
// on one side only, or that is not the negation of the other, is caught.
TEST(MaterialTest, EveryFieldChangeMakesMaterialsDifferent) {
    // Two defaults must compare equal first, or every row below would pass however the operators
    // behaved.
    EXPECT_TRUE(Material() == Material());
    EXPECT_FALSE(Material() != Material());
    for (const FieldChange& row : kFieldChanges) {
        SCOPED_TRACE(row.name);
        Material changed;
        row.change(changed);
        const Material plain;
        EXPECT_TRUE(changed != plain);
        EXPECT_TRUE(plain != changed);
        EXPECT_FALSE(changed == plain);
    }
}

// Each of the three copy routes, assign, the copy constructor and copy assignment, must give a
// material equal to a source that differs from the default in one field.
TEST(MaterialTest, AssignCopiesEveryComparedField) {
    for (const FieldChange& row : kFieldChanges) {
        SCOPED_TRACE(row.name);
        Material source;
        row.change(source);
        Material target;
        target.assign(source);
        EXPECT_TRUE(target == source);
        Material copy(source);
        EXPECT_TRUE(copy == source);
        Material assigned;
        assigned = source;
        EXPECT_TRUE(assigned == source);
    }
}

// The layer count bounds comparison: with count 0, layers holding different textures, wrap modes
// and own matrices still compare equal.
TEST(MaterialTest, LayersBeyondTheLayerCountAreIgnoredByComparison) {
    Material a;
    Material b;
    a.m_layerCount = 0;
    b.m_layerCount = 0;
    for (uint32_t i = 0; i < kMaxTextureLayers; ++i) {
        b.m_textureLayers[i].m_texture = fakeTexture(static_cast<int>(i));
        b.m_textureLayers[i].m_wrapMode = kWrapMirroredRepeat;
        // Gives each layer its own matrix, one more difference that the count of 0 must hide.
        b.m_textureLayers[i].editTextureMatrix();
    }
    EXPECT_TRUE(a == b);

    // With count 2 only layers 0 and 1 are compared: changes in layers 2 and 3 keep a equal to c,
    // while a changed lod bias in layer 1 makes them differ.
    a.m_layerCount = 2;
    b.m_layerCount = 2;
    Material c(a);
    c.m_textureLayers[2].m_texture = fakeTexture(2);
    c.m_textureLayers[3].m_trilinearFilter = true;
    EXPECT_TRUE(a == c);
    c.m_textureLayers[1].m_lodBias = 1;
    EXPECT_TRUE(a != c);
}

TEST(MaterialTest, UnorderedFloatsAlwaysCompareDifferent) {
    Material a;
    a.m_materialTypeParam = std::numeric_limits<float>::quiet_NaN();
    const Material& same = a;
    // A NaN field never matches, not even itself: the driver re-applies such a material.
    EXPECT_TRUE(a != same);
    // Fields compare as floats, not as bit patterns, so -0.0f equals the default 0.0f and a
    // sign-only shininess difference leaves the material equal to a default.
    Material b;
    b.m_shininess = -0.0f;
    EXPECT_TRUE(b == Material());
}

// assign copies only the source's first m_layerCount layers: layers 0 and 1 take the source's
// textures and its anisotropic value 0, while layers 2 and 3 keep the target's texture,
// anisotropic value 4 and own matrix, so the source's layer 2 texture is not carried over.
TEST(MaterialTest, AssignKeepsLayersAtAndBeyondTheSourceCount) {
    Material target;
    for (uint32_t i = 0; i < kMaxTextureLayers; ++i) {
        target.m_textureLayers[i].m_texture = fakeTexture(0);
        target.m_textureLayers[i].m_anisotropicFilter = 4;
    }
    target.m_textureLayers[3].editTextureMatrix()[0] = 3.0f;

    Material source;
    source.m_layerCount = 2;
    source.m_textureLayers[0].m_texture = fakeTexture(1);
    source.m_textureLayers[1].m_texture = fakeTexture(2);
    source.m_textureLayers[2].m_texture = fakeTexture(3);
    target.assign(source);

    EXPECT_EQ(target.m_layerCount, 2u);
    EXPECT_EQ(target.getTexture(0), fakeTexture(1));
    EXPECT_EQ(target.getTexture(1), fakeTexture(2));
    EXPECT_EQ(target.m_textureLayers[0].m_anisotropicFilter, 0);
    EXPECT_EQ(target.getTexture(2), fakeTexture(0));
    EXPECT_EQ(target.getTexture(3), fakeTexture(0));
    EXPECT_EQ(target.m_textureLayers[2].m_anisotropicFilter, 4);
    ASSERT_TRUE(target.m_textureLayers[3].hasTextureMatrix());
    EXPECT_EQ(target.m_textureLayers[3].getTextureMatrix()[0], 3.0f);
}

// A copied own matrix lives in a separate allocation of the target layer with the same values, so
// a later edit of the source's matrix leaves the copy at 0.5.
TEST(MaterialTest, AssignedTextureMatrixIsAnIndependentCopy) {
    Material source;
    source.m_textureLayers[1].editTextureMatrix()[12] = 0.5f;
    Material target;
    target.assign(source);

    const MaterialLayer& copied = target.m_textureLayers[1];
    ASSERT_TRUE(copied.hasTextureMatrix());
    EXPECT_NE(copied.getTextureMatrixPointer(),
              source.m_textureLayers[1].getTextureMatrixPointer());
    EXPECT_EQ(copied.getTextureMatrix()[12], 0.5f);
    // Matrices compare by address: equal values still differ.
    EXPECT_TRUE(target != source);

    source.m_textureLayers[1].editTextureMatrix()[12] = 0.75f;
    EXPECT_EQ(copied.getTextureMatrix()[12], 0.5f);
}

// When the target layer already owns a matrix, assign writes the source's values into that same
// allocation; assigning from a layer without one removes it, after which the layer answers the
// identity and the whole material equals a default again.
TEST(MaterialTest, AssignReusesOrDropsTheTargetMatrix) {
    Material target;
    const Matrix4* kept = &target.m_textureLayers[0].editTextureMatrix();
    Material source;
    source.m_textureLayers[0].editTextureMatrix()[5] = -1.0f;
    target.assign(source);
    EXPECT_EQ(target.m_textureLayers[0].getTextureMatrixPointer(), kept);
    EXPECT_EQ(target.m_textureLayers[0].getTextureMatrix()[5], -1.0f);

    target.assign(Material());
    EXPECT_FALSE(target.m_textureLayers[0].hasTextureMatrix());
    EXPECT_TRUE(target.m_textureLayers[0].getTextureMatrix().isIdentity());
    EXPECT_TRUE(target == Material());
}

// Self-assignment through assign, through operator= via an alias and through MaterialLayer::assign
// must keep the layer's matrix allocation, its value and its texture.
TEST(MaterialTest, SelfAssignmentKeepsEverything) {
    Material m;
    m.m_textureLayers[2].editTextureMatrix()[0] = 4.0f;
    m.m_textureLayers[2].m_texture = fakeTexture(2);
    const Matrix4* matrix = m.m_textureLayers[2].getTextureMatrixPointer();
    m.assign(m);
    Material& alias = m;
    m = alias;
    MaterialLayer& layer = m.m_textureLayers[2];
    layer.assign(layer);
    EXPECT_EQ(layer.getTextureMatrixPointer(), matrix);
    EXPECT_EQ(layer.getTextureMatrix()[0], 4.0f);
    EXPECT_EQ(layer.m_texture, fakeTexture(2));
}

// getActiveLayerCount clamps m_layerCount to kMaxTextureLayers, so 1000 acts as 4; assign still
// copies the raw 1000 but only the four existing layers, and comparison uses the clamped count, so
// a changed wrap mode in layer 3 is seen.
TEST(MaterialTest, OversizedLayerCountStaysInsideTheLayers) {
    Material source;
    source.m_layerCount = 1000;
    source.m_textureLayers[3].m_texture = fakeTexture(3);
    EXPECT_EQ(source.getActiveLayerCount(), kMaxTextureLayers);

    Material target;
    target.assign(source);
    EXPECT_EQ(target.m_layerCount, 1000u);
    EXPECT_EQ(target.getTexture(3), fakeTexture(3));
    EXPECT_TRUE(target == source);
    target.m_textureLayers[3].m_wrapMode = kWrapClamp;
    EXPECT_TRUE(target != source);

    // Index kMaxTextureLayers is one past the last layer: getTexture answers null there, and the
    // test only requires setTexture at that index to return.
    EXPECT_EQ(target.getTexture(kMaxTextureLayers), nullptr);
    target.setTexture(kMaxTextureLayers, fakeTexture(0));
}

// Names are indexed by type value; the static_assert ties this list to kBuiltInMaterialTypeCount,
// so adding a built-in type stops this file compiling until its name is listed here in order.
TEST(MaterialTest, BuiltInTypeNamesInTypeOrder) {
    const char* const expected[] = {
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
    static_assert(std::size(expected) == kBuiltInMaterialTypeCount);
    for (uint32_t type = 0; type < kBuiltInMaterialTypeCount; ++type) {
        ASSERT_NE(getBuiltInMaterialTypeName(type), nullptr) << type;
        EXPECT_STREQ(getBuiltInMaterialTypeName(type), expected[type]) << type;
    }
    // Two enumerators are looked up by constant as well as by position, tying those constants to
    // the table order.
    EXPECT_STREQ(getBuiltInMaterialTypeName(kMaterialTransparentAlphaChannel), "trans_alphach");
    EXPECT_STREQ(getBuiltInMaterialTypeName(kMaterialOneTextureBlend), "onetexture_blend");
    // 29 is one past the last built-in type; it and the largest 32-bit value both answer null.
    EXPECT_EQ(getBuiltInMaterialTypeName(29), nullptr);
    EXPECT_EQ(getBuiltInMaterialTypeName(0xFFFFFFFFu), nullptr);
}

// The parameter is a float holding an integer with the colour scale in the third byte, the source
// factor in the second and the destination in the low byte, as 0x0102 reading back as source 1 and
// destination 2 shows; so 0x040607 carries scale 4 above the two factors.
TEST(MaterialTest, TextureBlendParameterPacksFactorsAndScale) {
    const float packed = packTextureBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, 4);
    EXPECT_EQ(packed, static_cast<float>(0x040607));
    const TextureBlendFunc f = unpackTextureBlendFunc(packed);
    EXPECT_EQ(f.sourceFactor, kBlendSrcAlpha);
    EXPECT_EQ(f.destinationFactor, kBlendOneMinusSrcAlpha);
    EXPECT_EQ(f.colorScale, 4u);

    // The parameter is truncated, not rounded.
    const TextureBlendFunc truncated = unpackTextureBlendFunc(static_cast<float>(0x0102) + 0.9f);
    EXPECT_EQ(truncated.sourceFactor, 1u);
    EXPECT_EQ(truncated.destinationFactor, 2u);

    // Values that have no integer of 32 bits read as 0 instead of converting undefinedly.
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), 1e20f}) {
        const TextureBlendFunc zero = unpackTextureBlendFunc(bad);
        EXPECT_EQ(zero.sourceFactor, 0u);
        EXPECT_EQ(zero.destinationFactor, 0u);
        EXPECT_EQ(zero.colorScale, 0u);
    }

    // kBlendOneMinusSrcColor answers false while the source-alpha and alpha-saturate factors
    // answer true; 11 answers false.
    EXPECT_FALSE(isAlphaBlendFactor(kBlendOneMinusSrcColor));
    EXPECT_TRUE(isAlphaBlendFactor(kBlendSrcAlpha));
    EXPECT_TRUE(isAlphaBlendFactor(kBlendSrcAlphaSaturate));
    EXPECT_FALSE(isAlphaBlendFactor(11));
}

TEST(VideoTypesTest, PrimitiveElementCounts) {
    struct Row {
        uint32_t type;
        uint64_t forFive;
    };
    const Row rows[] = {
        {kPrimitivePoints, 5},     {kPrimitiveLineStrip, 6},     {kPrimitiveLineLoop, 5},
        {kPrimitiveLines, 10},     {kPrimitiveTriangleStrip, 7}, {kPrimitiveTriangleFan, 7},
        {kPrimitiveTriangles, 15}, {kPrimitiveQuadStrip, 12},    {kPrimitiveQuads, 20},
        {kPrimitivePolygon, 5},    {kPrimitivePointSprites, 5},  {11, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(getPrimitiveElementCount(row.type, 5), row.forFive) << row.type;
    }
    // No 32-bit wrap: a count that would overflow stays large.
    EXPECT_EQ(getPrimitiveElementCount(kPrimitiveQuads, 0x40000000u), 0x100000000ull);
    EXPECT_EQ(getPrimitiveElementCount(kPrimitiveLineStrip, 0xFFFFFFFFu), 0x100000000ull);
}

// Vertex types 0 to 4 have pitches of 24, 32, 36, 44 and 60 bytes; vertex type 5 and index type 2
// answer 0.
TEST(VideoTypesTest, LayoutSizesAndDriverNames) {
    const uint32_t pitches[] = {24, 32, 36, 44, 60};
    for (uint32_t type = 0; type < 5; ++type) {
        EXPECT_EQ(getVertexPitch(type), pitches[type]) << type;
    }
    EXPECT_EQ(getVertexPitch(5), 0u);
    EXPECT_EQ(getIndexSize(kIndex16Bit), 2u);
    EXPECT_EQ(getIndexSize(kIndex32Bit), 4u);
    EXPECT_EQ(getIndexSize(2), 0u);

    // Vertex2D holds three position floats, then the 32-bit ARGB colour at byte 12 and u at byte
    // 16; the bytes are read directly, so reordering its members fails here.
    const Vertex2D v(1.0f, 2.0f, 3.0f, color(0xFF112233u), 0.25f, 0.75f);
    unsigned char bytes[sizeof(Vertex2D)];
    std::memcpy(bytes, &v, sizeof v);
    uint32_t argb = 0;
    float u = 0.0f;
    std::memcpy(&argb, bytes + 12, 4);
    std::memcpy(&u, bytes + 16, 4);
    EXPECT_EQ(argb, 0xFF112233u);
    EXPECT_EQ(u, 0.25f);

    // Narrows each UTF-16 unit with a plain cast, which is enough for the ASCII driver names
    // compared below.
    const auto narrow = [](const char16_t* text) {
        std::string out;
        for (; *text; ++text)
            out.push_back(static_cast<char>(*text));
        return out;
    };
    EXPECT_EQ(narrow(getDriverTypeName(kDriverNull)), "Null Device");
    EXPECT_EQ(narrow(getDriverTypeName(kDriverDirect3D8)), "Direct3D 8.1");
    EXPECT_EQ(narrow(getDriverTypeName(kDriverDirect3D9)), "Direct3D 9.0");
    // The OpenGL name keeps its trailing space, and the OpenGL ES 1 driver answers an empty name.
    EXPECT_EQ(narrow(getDriverTypeName(kDriverOpenGL)), "OpenGL ");
    EXPECT_EQ(narrow(getDriverTypeName(kDriverOpenGLES1)), "");
}

// A plain IMaterialRenderer accepts set and unset calls, reports a successful render and hook, is
// opaque and has capability 0; new starts its count at one, so this drop releases the only
// reference and answers true.
TEST(VideoTypesTest, BaseRendererAndTextureAnswerTheDefaults) {
    IMaterialRenderer* renderer = new IMaterialRenderer;
    const Material material;
    renderer->OnSetMaterial(material, material, true, nullptr);
    renderer->OnUnsetMaterial();
    EXPECT_TRUE(renderer->OnRender(nullptr, kVertexType2D));
    EXPECT_TRUE(renderer->reservedRenderHook(nullptr, nullptr));
    EXPECT_FALSE(renderer->isTransparent());
    EXPECT_EQ(renderer->getRenderCapability(), 0);
    EXPECT_TRUE(renderer->drop());

    // StubTexture starts as no render target and takes the flag from setIsRenderTarget; it has no
    // image, no mip maps and no frame buffer object.
    test::StubTexture texture({1, 1});
    EXPECT_FALSE(texture.isRenderTarget());
    texture.setIsRenderTarget(true);
    EXPECT_TRUE(texture.isRenderTarget());
    EXPECT_EQ(texture.getImage(), nullptr);
    EXPECT_FALSE(texture.hasMipMaps());
    EXPECT_FALSE(texture.isFrameBufferObject());
}

}  // namespace
}  // namespace vyk
