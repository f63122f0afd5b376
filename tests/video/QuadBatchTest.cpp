/*
 * Tests for the 2D quad batch taken from a recording video driver, which gathers quads and indexed
 * meshes and hands each run to the driver as one indexed draw. Each test calls addQuad, addMesh,
 * begin, flush and end, then inspects the draws, materials and 2D-mode switches the driver
 * recorded, in call order. Quads share one prebuilt index array, so a run continues only while
 * material, mode (quad or mesh) and primitive type stay the same and the 4096-vertex and
 * 6144-index arrays have room. Table-driven tests clear the driver's records for each case and end
 * it with a flushed quad of the base material, so no case inherits another's remembered material.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/video/Material.h"
#include "engine/video/MeshBuffer.h"
#include "engine/video/QuadBatch.h"
#include "tests/support/RecordingVideoDriver.h"
#include "tests/support/StdoutCapture.h"

namespace vyk {
namespace {

using test::CRecordingVideoDriver;
using test::RecordedDraw;

using test::StdoutCapture;

// A 2D mesh held in vectors.
class TestMesh : public IMeshBuffer {
public:
    // Vertex i sits at x = i with colour 0xFF000000 + i, so every vertex is distinct. Index count
    // and primitive count are stored as given and never checked against each other, which lets the
    // refusal tests build meshes whose counts do not match their data.
    TestMesh(uint32_t vertexCount, std::vector<uint16_t> indices, uint32_t primitiveCount,
             PrimitiveType type = kPrimitiveTriangles)
        : m_vertices(vertexCount),
          m_indices(std::move(indices)),
          m_primitiveCount(primitiveCount),
          m_type(type) {
        for (uint32_t i = 0; i < vertexCount; ++i)
            m_vertices[i] =
                Vertex2D(static_cast<float>(i), 0.0f, 0.0f, color(0xFF000000u + i), 0.0f, 0.0f);
    }

    const void* getVertices() const override { return m_vertices.data(); }
    uint32_t getVertexCount() const override { return static_cast<uint32_t>(m_vertices.size()); }
    const uint16_t* getIndices() const override {
        // With m_nullIndices set, the mesh reports a null index pointer while getIndexCount still
        // returns the vector's size.
        return m_nullIndices ? nullptr : m_indices.data();
    }
    uint32_t getIndexCount() const override { return static_cast<uint32_t>(m_indices.size()); }
    VertexType getVertexType() const override { return kVertexType2D; }
    PrimitiveType getPrimitiveType() const override { return m_type; }
    uint32_t getPrimitiveCount() const override { return m_primitiveCount; }
    const Material& getMaterial() const override { return m_material; }

    // Both are public so a test can set the material or the null-index flag after construction.
    Material m_material;
    bool m_nullIndices = false;

private:
    std::vector<Vertex2D> m_vertices;
    std::vector<uint16_t> m_indices;
    uint32_t m_primitiveCount;
    PrimitiveType m_type;
};

// Two triangles per quad; every quad uses vertices 0 to 3, so few vertices carry many indices.
std::vector<uint16_t> quadIndices(uint32_t quads) {
    std::vector<uint16_t> indices;
    // Example: quadIndices(2) yields the 12 indices 0,1,2,0,2,3,0,1,2,0,2,3. Paired with four
    // vertices, quadIndices(512) gives 3072 indices that all stay inside the mesh.
    for (uint32_t q = 0; q < quads; ++q) {
        for (uint16_t index : {0, 1, 2, 0, 2, 3})
            indices.push_back(index);
    }
    return indices;
}

class QuadBatchTest : public ::testing::Test {
protected:
    // The batch pointer is not owned here; it comes from the driver. m_driver is declared before
    // m_batch, so it is initialised first and already holds the driver when getQuadBatch2D is
    // called.
    QuadBatchTest()
        : m_driver(RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver())),
          m_batch(m_driver->getQuadBatch2D()) {}

    // Quad n sits at x = n so draws can be matched to the quads that went in.
    void addQuads(uint32_t count, const Material& material, uint32_t firstId = 0) {
        for (uint32_t i = 0; i < count; ++i) {
            // Each quad is a unit square with UVs (0,0) to (1,1), depth 0.5 and opaque white. Only
            // x varies, so a draw's first vertex x names its first quad.
            const auto x = static_cast<float>(firstId + i);
            m_batch->addQuad(&material, {x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}, {0, 0}, {1, 0},
                             {1, 1}, {0, 1}, 0.5f, color(0xFFFFFFFFu));
        }
    }

    const std::vector<RecordedDraw>& draws() const { return m_driver->getDraws(); }

    RefPtr<CRecordingVideoDriver> m_driver;
    CQuadBatch2D* m_batch;
    // A default-constructed material that serves as the base material for most tests.
    Material m_material;
};

TEST_F(QuadBatchTest, QuadIndexArrayRepeatsTheTwoTrianglePatternForEveryQuad) {
    const uint16_t* indices = m_batch->getQuadIndices();
    // The array holds 1024 quads, and 1023 is the last one. For q = 511, b = 2044, so
    // indices[3066..3071] must be 2044,2045,2046,2044,2046,2047. The largest value, 4095, still
    // fits in 16 bits.
    for (uint32_t q : {0u, 1u, 511u, 1022u, 1023u}) {
        const uint32_t b = 4 * q;
        const uint32_t expected[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        for (uint32_t k = 0; k < 6; ++k)
            EXPECT_EQ(indices[6 * q + k], expected[k]) << "quad " << q << " index " << k;
    }
}

TEST_F(QuadBatchTest, FlushDrawsCollectedQuadsAsOneIndexedTriangleList) {
    // Three quads give 12 vertices and 6 triangles. None of them reaches the driver before flush.
    addQuads(3, m_material);
    EXPECT_TRUE(draws().empty());
    m_batch->flush();

    ASSERT_EQ(draws().size(), 1u);
    const RecordedDraw& draw = draws()[0];
    EXPECT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(draw.primitiveCount, 6u);
    EXPECT_EQ(draw.vertexType, kVertexType2D);
    EXPECT_EQ(draw.indexType, kIndex16Bit);
    EXPECT_EQ(draw.primitiveType, kPrimitiveTriangles);
    EXPECT_EQ(draw.indices,
              std::vector<uint32_t>({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    // The material is set just before the draw.
    ASSERT_EQ(m_driver->getMaterials().size(), 1u);
    // The driver gives each recorded call a sequence number, so a smaller number means the call
    // came earlier.
    EXPECT_LT(m_driver->getMaterials()[0].sequence, draw.sequence);
    // A flush empties the batch, so the counts for the next run start at zero.
    EXPECT_EQ(m_batch->getPrimitiveCount(), 0u);
    EXPECT_EQ(m_batch->getVertexCount(), 0u);
}

TEST_F(QuadBatchTest, QuadVerticesCarryCornersDepthColourAndTextureCoordinates) {
    m_batch->addQuad(&m_material, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {0.1f, 0.2f}, {0.3f, 0.4f},
                     {0.5f, 0.6f}, {0.7f, 0.8f}, -3.0f, color(0x80402010u));
    QuadBlock block;
    block.material = &m_material;
    for (uint32_t k = 0; k < 4; ++k)
        block.vertices[k] = Vertex2D(10.0f + static_cast<float>(k), 20.0f, 7.0f,
                                     color(0x11223344u + k), 0.25f, 0.75f);
    // A block's four vertices are passed through as they are, after the corner-built quad, as
    // v[4..7].
    m_batch->addQuad(&block);
    // Neither a null material nor a null block adds a quad.
    m_batch->addQuad(nullptr, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 0,
                     color(0u));
    m_batch->addQuad(static_cast<const QuadBlock*>(nullptr));
    m_batch->flush();

    ASSERT_EQ(draws().size(), 1u);
    const std::vector<Vertex2D>& v = draws()[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0], Vertex2D(1, 2, -3.0f, color(0x80402010u), 0.1f, 0.2f));
    EXPECT_EQ(v[1], Vertex2D(3, 4, -3.0f, color(0x80402010u), 0.3f, 0.4f));
    EXPECT_EQ(v[2], Vertex2D(5, 6, -3.0f, color(0x80402010u), 0.5f, 0.6f));
    EXPECT_EQ(v[3], Vertex2D(7, 8, -3.0f, color(0x80402010u), 0.7f, 0.8f));
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(v[4 + k], block.vertices[k]);
}

TEST_F(QuadBatchTest, TheQuadThatWouldFillTheBatchFlushesTheFirst1023) {
    // 1023 quads fill 4092 vertices. The 1024th would bring the total to exactly 4096, so the
    // batch flushes the first 1023 before adding it: a run never reaches the full capacity.
    addQuads(1023, m_material);
    EXPECT_TRUE(draws().empty());

    addQuads(1, m_material, 1023);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].primitiveCount, 2046u);
    EXPECT_EQ(draws()[0].vertexCount, 4092u);
    // Vertex 4088 = 4 × 1022 is the first corner of quad 1022, the last quad in the first draw.
    EXPECT_EQ(draws()[0].vertices[4088].position.x, 1022.0f);
    // Only the 1024th quad's two triangles remain pending.
    EXPECT_EQ(m_batch->getPrimitiveCount(), 2u);

    // end flushes the pending quad as a second draw, and the driver refused neither draw.
    m_batch->end();
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_EQ(draws()[1].primitiveCount, 2u);
    EXPECT_EQ(draws()[1].vertices[0].position.x, 1023.0f);
    EXPECT_EQ(m_driver->getRefusedDrawCount(), 0u);
}

TEST_F(QuadBatchTest, AChangedMaterialStartsANewDrawAndAnEqualOneDoesNot) {
    struct Case {
        const char* name;
        void (*change)(Material&);
        size_t expectedDraws;
    };
    // Only its address is used, as a texture pointer value inside the material. The test never
    // reads through it.
    static int textureStandIn;
    // An equal copy is a different object with equal values, and it still joins the first quad's
    // draw. Each real change splits the run into two draws.
    const Case cases[] = {
        {"equal copy", [](Material&) {}, 1},
        {"layer texture",
         [](Material& m) { m.setTexture(0, reinterpret_cast<CImageTexture*>(&textureStandIn)); },
         2},
        {"additive blending", [](Material& m) { m.m_additiveBlending = true; }, 2},
        {"material type", [](Material& m) { m.m_materialType = kMaterialSpriteColorAdd; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver->clearRecords();
        Material other = m_material;
        c.change(other);
        addQuads(1, m_material);
        addQuads(1, other, 1);
        m_batch->flush();
        ASSERT_EQ(draws().size(), c.expectedDraws);
        // In the single-draw case, both checks look at the same draw, whose material equals both
        // materials.
        EXPECT_EQ(draws().back().material, other);
        EXPECT_EQ(draws().front().material, m_material);
        // Leave the batch holding the base material for the next case.
        addQuads(1, m_material);
        m_batch->flush();
    }
}

// One material object used for every quad and changed in place between them: the batch must see
// each change, however it finds an unchanged material cheaply.
TEST_F(QuadBatchTest, AMaterialChangedInPlaceBetweenQuadsStartsANewDraw) {
    struct Case {
        const char* name;
        // before is applied once to the fresh copy; between[i] is applied to the same object just
        // before quad i is added.
        void (*before)(Material&);
        // Applied before quad i (of three) when not null.
        void (*between[3])(Material&);
        size_t expectedDraws;
    };
    // The batch cannot rely on the material's address, since all three quads pass the same object.
    // Lighting switched off and then on again gives three draws, because each quad is compared
    // with the state seen for the quad before it. Layers at or beyond m_layerCount are not
    // compared until the count takes them into use. 0.0f and -0.0f compare equal as floats, and
    // this case expects one draw.
    const Case cases[] = {
        {"unchanged", nullptr, {nullptr, nullptr, nullptr}, 1},
        {"colour changed before the third quad",
         nullptr,
         {nullptr, nullptr, [](Material& m) { m.m_diffuseColor = color(0xFF102030u); }},
         2},
        {"changed and changed back",
         nullptr,
         {nullptr, [](Material& m) { m.m_lighting = false; },
          [](Material& m) { m.m_lighting = true; }},
         3},
        {"layer wrap mode changed",
         nullptr,
         {nullptr, [](Material& m) { m.m_textureLayers[3].m_wrapMode = kWrapClamp; }, nullptr},
         2},
        {"inactive layer changed",
         [](Material& m) { m.m_layerCount = 1; },
         {nullptr, [](Material& m) { m.m_textureLayers[3].m_wrapMode = kWrapClamp; }, nullptr},
         1},
        {"second of two layers changed",
         [](Material& m) { m.m_layerCount = 2; },
         {nullptr, [](Material& m) { m.m_textureLayers[1].m_bilinearFilter = false; }, nullptr},
         2},
        {"an unused layer changed, then taken into use",
         [](Material& m) { m.m_layerCount = 1; },
         {nullptr, [](Material& m) { m.m_textureLayers[1].m_wrapMode = kWrapClamp; },
          [](Material& m) { m.m_layerCount = 2; }},
         2},
        {"zero becomes negative zero",
         nullptr,
         {nullptr, [](Material& m) { m.m_materialTypeParam = -0.0f; }, nullptr},
         1},
        // NaN differs from itself, and a texture matrix compares by address with the batch's
        // own copy: every quad draws alone.
        {"NaN", [](Material& m) { m.m_shininess = std::nanf(""); }, {nullptr, nullptr, nullptr}, 3},
        {"texture matrix",
         [](Material& m) { m.m_textureLayers[0].editTextureMatrix(); },
         {nullptr, nullptr, nullptr},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver->clearRecords();
        // A fresh copy for each case, so changes made in place never touch m_material.
        Material material = m_material;
        if (c.before != nullptr) c.before(material);
        for (uint32_t i = 0; i < 3; ++i) {
            if (c.between[i] != nullptr) c.between[i](material);
            addQuads(1, material, i);
        }
        m_batch->flush();
        EXPECT_EQ(draws().size(), c.expectedDraws);
        // Leave the batch holding the base material for the next case.
        addQuads(1, m_material);
        m_batch->flush();
    }
}

// A material built in storage that held other bytes, as sprites allocated on a used heap get
// theirs: construction and assignment leave the padding between fields as it was.
class MaterialOnUsedStorage {
public:
    // The storage is filled with the fill byte before the copy is constructed on top of it. Bytes
    // that the copy does not write, such as padding, keep that fill, so two materials of equal
    // value can differ in those bytes.
    MaterialOnUsedStorage(const Material& source, unsigned char fill) {
        std::memset(m_storage, fill, sizeof m_storage);
        m_material = new (m_storage) Material(source);
    }
    // A placement-new object is never destroyed automatically, so its destructor must be called
    // explicitly. Copying is deleted because a copy would point into another object's storage.
    ~MaterialOnUsedStorage() { m_material->~Material(); }
    MaterialOnUsedStorage(const MaterialOnUsedStorage&) = delete;
    MaterialOnUsedStorage& operator=(const MaterialOnUsedStorage&) = delete;

    Material& get() { return *m_material; }

private:
    // alignas gives the raw buffer the alignment Material needs, so placement new may construct
    // one there.
    alignas(Material) unsigned char m_storage[sizeof(Material)];
    Material* m_material;
};

// Each sprite owns an equal material, so the batch recognises an unchanged one by its bytes: a
// change to any byte of any compared field, written in place after the batch has seen the
// material, must end the run; changes outside the compared fields must not.
TEST_F(QuadBatchTest, AnyComparedFieldChangedInPlaceEndsTheRun) {
    struct Case {
        const char* name;
        // The case sets this as the base material's m_layerCount before the change is applied.
        uint32_t layerCount;
        void (*change)(Material&);
        size_t expectedDraws;
    };
    static int textureStandIn;
    // Every change to a compared field expects two draws. The expected single draws are changes to
    // a layer at or above layerCount, for example layer 1 with one layer or layer 3 with three
    // layers.
    const Case cases[] = {
        {"material type", 1, [](Material& m) { m.m_materialType = kMaterialSpriteColorAdd; }, 2},
        {"ambient alpha", 1, [](Material& m) { m.m_ambientColor = color(0x7FFFFFFFu); }, 2},
        {"diffuse blue", 1, [](Material& m) { m.m_diffuseColor = color(0xFFFFFFFEu); }, 2},
        {"emissive", 1, [](Material& m) { m.m_emissiveColor = color(0x01000000u); }, 2},
        {"specular", 1, [](Material& m) { m.m_specularColor = color(0xFFFF00FFu); }, 2},
        {"shininess", 1, [](Material& m) { m.m_shininess = 2.0f; }, 2},
        {"type parameter", 1, [](Material& m) { m.m_materialTypeParam = 0.5f; }, 2},
        {"second type parameter", 1, [](Material& m) { m.m_materialTypeParam2 = 0.5f; }, 2},
        {"thickness", 1, [](Material& m) { m.m_thickness = 3.0f; }, 2},
        {"layer 0 texture", 1,
         [](Material& m) { m.setTexture(0, reinterpret_cast<CImageTexture*>(&textureStandIn)); },
         2},
        {"layer 0 texture, high bits only", 1,
         [](Material& m) {
             const auto address = reinterpret_cast<uintptr_t>(m.getTexture(0));
             m.setTexture(0, reinterpret_cast<CImageTexture*>(address ^ (uintptr_t{1} << 56)));
         },
         2},
        {"layer 0 wrap", 1, [](Material& m) { m.m_textureLayers[0].m_wrapMode = kWrapRepeat; }, 2},
        {"layer 0 bilinear", 1, [](Material& m) { m.m_textureLayers[0].m_bilinearFilter = false; },
         2},
        {"layer 0 trilinear", 1, [](Material& m) { m.m_textureLayers[0].m_trilinearFilter = true; },
         2},
        {"layer 0 anisotropy", 1, [](Material& m) { m.m_textureLayers[0].m_anisotropicFilter = 8; },
         2},
        {"layer 0 bias", 1, [](Material& m) { m.m_textureLayers[0].m_lodBias = -1; }, 2},
        {"layer 0 texture matrix", 1, [](Material& m) { m.m_textureLayers[0].editTextureMatrix(); },
         2},
        {"layer count down to none", 1, [](Material& m) { m.m_layerCount = 0; }, 2},
        {"layer count up to two", 1, [](Material& m) { m.m_layerCount = 2; }, 2},
        {"layer count past the layers", 4, [](Material& m) { m.m_layerCount = 5; }, 2},
        {"colour mask", 1, [](Material& m) { m.m_colorMask = kColorMaskRed; }, 2},
        {"colour material", 1, [](Material& m) { m.m_colorMaterial = kColorMaterialNone; }, 2},
        {"wireframe", 1, [](Material& m) { m.m_wireframe = true; }, 2},
        {"point cloud", 1, [](Material& m) { m.m_pointCloud = true; }, 2},
        {"gouraud shading", 1, [](Material& m) { m.m_gouraudShading = true; }, 2},
        {"lighting", 1, [](Material& m) { m.m_lighting = true; }, 2},
        {"depth write", 1, [](Material& m) { m.m_depthWrite = true; }, 2},
        {"back-face culling", 1, [](Material& m) { m.m_backfaceCulling = false; }, 2},
        {"front-face culling", 1, [](Material& m) { m.m_frontfaceCulling = true; }, 2},
        {"fog", 1, [](Material& m) { m.m_fogEnable = true; }, 2},
        {"normalize normals", 1, [](Material& m) { m.m_normalizeNormals = true; }, 2},
        {"additive blending", 1, [](Material& m) { m.m_additiveBlending = true; }, 2},
        {"depth test", 1, [](Material& m) { m.m_depthTest = kDepthTestLess; }, 2},
        {"anti-aliasing", 1, [](Material& m) { m.m_antiAliasing = 0; }, 2},
        {"layer 0 texture without layers", 0,
         [](Material& m) { m.setTexture(0, reinterpret_cast<CImageTexture*>(&textureStandIn)); },
         1},
        {"layer 1 wrap with one layer", 1,
         [](Material& m) { m.m_textureLayers[1].m_wrapMode = kWrapRepeat; }, 1},
        {"layer 1 bias with two layers", 2, [](Material& m) { m.m_textureLayers[1].m_lodBias = 3; },
         2},
        {"layer 2 texture with three layers", 3,
         [](Material& m) { m.setTexture(2, reinterpret_cast<CImageTexture*>(&textureStandIn)); },
         2},
        {"layer 3 anisotropy with four layers", 4,
         [](Material& m) { m.m_textureLayers[3].m_anisotropicFilter = 4; }, 2},
        {"layer 3 wrap with three layers", 3,
         [](Material& m) { m.m_textureLayers[3].m_wrapMode = kWrapRepeat; }, 1},
    };
    static int baseTexture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver->clearRecords();
        // A sprite's material, on every layer in use the same stand-in texture.
        Material base;
        base.m_materialType = kMaterialSpriteColorModulate;
        base.m_gouraudShading = false;
        base.m_lighting = false;
        base.m_depthWrite = false;
        base.m_depthTest = kDepthTestOff;
        // Every layer, including those outside the layer count, gets the texture and clamp
        // wrapping. This is why changes to unused layers differ from the base yet must not end the
        // run.
        for (uint32_t layer = 0; layer < kMaxTextureLayers; ++layer) {
            base.setTexture(layer, reinterpret_cast<CImageTexture*>(&baseTexture));
            base.m_textureLayers[layer].m_wrapMode = kWrapClamp;
        }
        base.m_layerCount = c.layerCount;
        // The two equal materials sit on storage filled with different bytes. Quads 0 and 1 still
        // have to share a draw, so leftover padding bytes must not count as a change.
        MaterialOnUsedStorage first(base, 0x00);
        MaterialOnUsedStorage second(base, 0xA5);
        addQuads(1, first.get());
        addQuads(1, second.get(), 1);
        // The change is made in place on a material the batch has already seen, right before the
        // third quad uses it.
        c.change(second.get());
        addQuads(1, second.get(), 2);
        m_batch->flush();
        ASSERT_EQ(draws().size(), c.expectedDraws);
        // One draw holds three quads, which is 12 vertices. Two draws split after quad 1, which is
        // 8 vertices, and the second draw starts with quad 2 at x = 2.
        EXPECT_EQ(draws()[0].vertexCount, c.expectedDraws == 1 ? 12u : 8u);
        if (c.expectedDraws == 2) {
            EXPECT_EQ(draws()[1].vertices[0].position.x, 2.0f);
        }
        addQuads(1, m_material);
        m_batch->flush();
    }
}

// A keyed quad joins a run of its key without its material being read, so whatever else changes
// the batch's material in between (a quad without key, one of another key, a mesh) must end
// that run: the next quad of the first key starts a draw of its own.
TEST_F(QuadBatchTest, AQuadKeyJoinsOnlyARunOfItsKeyAndMaterial) {
    // sprite and added differ only in material type. The mesh below uses added.
    Material sprite;
    sprite.m_materialType = kMaterialSpriteColorModulate;
    sprite.m_layerCount = 1;
    Material added = sprite;
    added.m_materialType = kMaterialSpriteColorAdd;
    static int texture;
    // The two keys share the texture address and differ only in their second value.
    const QuadMaterialKey spriteKey{&texture, 1};
    const QuadMaterialKey addedKey{&texture, 2};
    TestMesh mesh(4, quadIndices(1), 2);
    mesh.m_material = added;

    enum Step { kKeyedSprite, kKeyedAdded, kUnkeyedAdded, kUnkeyedSprite, kAddedByCorners, kMesh };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t expectedDraws;
    };
    // An unkeyed sprite quad matches the pending material by value, so the run goes on and the
    // next keyed quad joins it. Any step that brings in the added material leaves the second keyed
    // quad in a draw of its own, three in all. After an unkeyed added quad, the two keyed sprites
    // share the second draw.
    const Case cases[] = {
        {"one key", {kKeyedSprite, kKeyedSprite, kKeyedSprite}, 1},
        {"same material without key", {kKeyedSprite, kUnkeyedSprite, kKeyedSprite}, 1},
        {"another key between", {kKeyedSprite, kKeyedAdded, kKeyedSprite}, 3},
        {"another material without key", {kKeyedSprite, kUnkeyedAdded, kKeyedSprite}, 3},
        {"another material by corners", {kKeyedSprite, kAddedByCorners, kKeyedSprite}, 3},
        {"a mesh between", {kKeyedSprite, kMesh, kKeyedSprite}, 3},
        {"after an unkeyed start", {kUnkeyedAdded, kKeyedSprite, kKeyedSprite}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver->clearRecords();
        std::vector<Material> expected;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            QuadBlock block;
            const auto x = static_cast<float>(i);
            for (Vertex2D& vertex : block.vertices)
                vertex = Vertex2D(x, 0.0f, 0.0f, color(0xFFFFFFFFu), 0.0f, 0.0f);
            const Step step = c.steps[i];
            // Keyed and unkeyed sprite steps share the sprite material; every other step uses
            // added.
            block.material = step == kKeyedSprite || step == kUnkeyedSprite ? &sprite : &added;
            if (step == kKeyedSprite) block.materialKey = spriteKey;
            if (step == kKeyedAdded) block.materialKey = addedKey;
            if (step == kMesh) {
                m_batch->addMesh(&mesh);
            } else if (step == kAddedByCorners) {
                // Adds one quad of the added material through the corner overload, at x = i like
                // the blocks.
                addQuads(1, added, static_cast<uint32_t>(i));
            } else {
                m_batch->addQuad(&block);
            }
        }
        m_batch->flush();
        ASSERT_EQ(draws().size(), c.expectedDraws);
        // Every case ends with a keyed sprite quad, drawn with its own material.
        EXPECT_EQ(draws().back().material, sprite);
        // Each step's quad sits at x = its step index. The last vertex of the last draw therefore
        // identifies the final keyed quad.
        EXPECT_EQ(draws().back().vertices.back().position.x,
                  static_cast<float>(c.steps.size() - 1));
        addQuads(1, m_material);
        m_batch->flush();
    }
}

TEST_F(QuadBatchTest, FlushOnAnEmptyBatchDoesNotReachTheDriver) {
    m_batch->flush();
    // With nothing pending, neither call draws anything or sets a material.
    m_batch->end();
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(m_driver->getMaterials().empty());
}

TEST_F(QuadBatchTest, BeginSwitchesTo2DAndDropsWhatWasNotFlushed) {
    addQuads(5, m_material);
    // begin switches the driver to 2D mode once and discards the five quads without drawing them.
    m_batch->begin();
    EXPECT_EQ(m_driver->get2DModeCount(), 1u);
    m_batch->end();
    EXPECT_TRUE(draws().empty());

    addQuads(1, m_material, 7);
    // end flushes what is pending, here only the quad added after begin.
    m_batch->end();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].vertices[0].position.x, 7.0f);
}

// The second mesh's indices are shifted by the first mesh's four vertices, so 0..3 become 4..7.
TEST_F(QuadBatchTest, MeshesOfOneMaterialAndTypeShareADrawWithRebasedIndices) {
    TestMesh first(4, quadIndices(1), 2);
    TestMesh second(4, quadIndices(1), 2);
    m_batch->addMesh(&first);
    m_batch->addMesh(&second);
    // Meshes put the batch in mesh mode, not quad mode.
    EXPECT_FALSE(m_batch->isQuadMode());
    m_batch->flush();

    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].indices, std::vector<uint32_t>({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(draws()[0].vertexCount, 8u);
    EXPECT_EQ(draws()[0].primitiveCount, 4u);
}

TEST_F(QuadBatchTest, ModeOrPrimitiveTypeChangesFlushFirst) {
    TestMesh mesh(4, quadIndices(1), 2);
    TestMesh fan(4, {0, 1, 2, 3}, 2, kPrimitiveTriangleFan);

    m_batch->addMesh(&mesh);
    addQuads(1, m_material);  // same material, but quads use the shared indices
    m_batch->addMesh(&mesh);  // back to mesh mode
    m_batch->addMesh(&fan);   // another primitive type
    m_batch->flush();

    // The expected four draws are the mesh, the quad, the mesh again and the fan. A quad ends a
    // mesh run even when the material matches, because quads draw with the shared index array.
    // draws()[1] is that single quad at x = 0.
    ASSERT_EQ(draws().size(), 4u);
    EXPECT_EQ(draws()[0].primitiveType, kPrimitiveTriangles);
    EXPECT_EQ(draws()[1].vertices[0].position.x, 0.0f);
    EXPECT_EQ(draws()[1].vertexCount, 4u);
    EXPECT_EQ(draws()[3].primitiveType, kPrimitiveTriangleFan);
    // Fan indices pass through unchanged, and the batch keeps the fan type after the flush.
    EXPECT_EQ(draws()[3].indices, std::vector<uint32_t>({0, 1, 2, 3}));
    EXPECT_EQ(m_batch->getPrimitiveType(), kPrimitiveTriangleFan);
}

TEST_F(QuadBatchTest, AMeshThatWouldOverfillTheBatchFlushesBeforeIt) {
    struct Case {
        const char* name;
        uint32_t firstVertices, firstQuads, secondVertices, secondQuads;
        size_t drawsBeforeFlush;
    };
    const Case cases[] = {
        // 2048 + 2048 vertices reach the capacity of 4096.
        {"vertices", 2048, 1, 2048, 1, 1},
        {"vertices fit", 2048, 1, 2044, 1, 0},
        // 3072 + 3072 indices reach the capacity of 6144.
        {"indices", 4, 512, 4, 512, 1},
        {"indices fit", 4, 512, 4, 511, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver->clearRecords();
        TestMesh first(c.firstVertices, quadIndices(c.firstQuads), 2 * c.firstQuads);
        TestMesh second(c.secondVertices, quadIndices(c.secondQuads), 2 * c.secondQuads);
        m_batch->addMesh(&first);
        m_batch->addMesh(&second);
        EXPECT_EQ(draws().size(), c.drawsBeforeFlush);
        m_batch->flush();
        ASSERT_EQ(draws().size(), c.drawsBeforeFlush + 1);
        // The second mesh's indices always point at its own vertices.
        const RecordedDraw& last = draws().back();
        // If the first mesh was flushed on its own, the second starts at vertex 0; otherwise it
        // starts after the first mesh's vertices. In "vertices fit", base = 2048, so the last
        // index is 2051 and the draw holds 4092 vertices.
        const uint32_t base = c.drawsBeforeFlush == 1 ? 0 : c.firstVertices;
        EXPECT_EQ(last.indices.back(), base + 3);
        EXPECT_EQ(last.vertexCount, base + c.secondVertices);
    }
}

// The batch's arrays hold 4096 vertices and 6144 indices. A mesh that cannot fit even into an
// empty batch, or that points past its own data, is refused with a log line and leaves what
// is pending untouched.
TEST_F(QuadBatchTest, MeshesThatCannotFitOrDoNotMatchTheirDataAreRefused) {
    struct Case {
        const char* name;
        uint32_t vertices;
        std::vector<uint16_t> indices;
        uint32_t primitives;
        bool nullIndices;
        bool accepted;
    };
    // A single mesh must stay below 4096 vertices but may use all 6144 indices. Every index must
    // point inside the mesh's vertices, the primitive count must be covered by the indices, and
    // the index pointer must not be null.
    const Case cases[] = {
        {"4095 vertices", 4095, {0, 1, 4094}, 1, false, true},
        {"4096 vertices", 4096, {0, 1, 4095}, 1, false, false},
        {"65535 vertices", 65535, {0, 1, 2}, 1, false, false},
        {"6144 indices", 4, quadIndices(1024), 2048, false, true},
        {"6145 indices", 4, std::vector<uint16_t>(6145, 0), 2048, false, false},
        {"index past the vertices", 4, {0, 1, 4}, 1, false, false},
        {"primitives beyond the indices", 4, {0, 1, 2}, 2, false, false},
        {"null indices", 4, {0, 1, 2}, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver->clearRecords();
        // begin drops whatever the previous case left pending, so each case starts with only the
        // three-vertex mesh.
        m_batch->begin();
        TestMesh pending(3, {0, 1, 2}, 1);
        m_batch->addMesh(&pending);

        TestMesh mesh(c.vertices, c.indices, c.primitives);
        mesh.m_nullIndices = c.nullIndices;
        // The refusal is reported only as a log line on standard output, which this capture
        // collects.
        StdoutCapture log;
        m_batch->addMesh(&mesh);
        const std::string logged = log.take();

        if (c.accepted) {
            EXPECT_EQ(logged.find("mesh refused"), std::string::npos);
            m_batch->flush();
            ASSERT_FALSE(draws().empty());
            // The accepted mesh does not fit beside the pending one, so the pending mesh is
            // flushed first and the accepted mesh is the last draw.
            EXPECT_EQ(draws().back().primitiveCount, c.primitives);
            EXPECT_EQ(draws().back().vertexCount, c.vertices);
        } else {
            EXPECT_NE(logged.find("mesh refused"), std::string::npos) << logged;
            // A refused mesh triggers no draw, and the pending mesh stays as it was.
            EXPECT_TRUE(draws().empty());
            m_batch->flush();
            ASSERT_EQ(draws().size(), 1u);
            EXPECT_EQ(draws()[0].vertexCount, 3u);
            EXPECT_EQ(draws()[0].indices, std::vector<uint32_t>({0, 1, 2}));
        }
    }
}

TEST_F(QuadBatchTest, MeshesAtTheDriversPrimitiveLimitOrWithoutPrimitivesAddNothing) {
    // With a limit of 2, a mesh of 2 primitives is ignored, as are an empty mesh and a null mesh.
    // Only the one-primitive mesh is kept.
    m_driver->setMaximalPrimitiveCount(2);
    TestMesh atLimit(4, quadIndices(1), 2);
    TestMesh empty(4, {}, 0);
    TestMesh belowLimit(3, {0, 1, 2}, 1);
    m_batch->addMesh(&atLimit);
    m_batch->addMesh(&empty);
    m_batch->addMesh(nullptr);
    EXPECT_EQ(m_batch->getVertexCount(), 0u);
    m_batch->addMesh(&belowLimit);
    m_batch->flush();
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].vertexCount, 3u);
}

}  // namespace
}  // namespace vyk
