#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Color.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/video/Material.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"

namespace vyk {

class IMeshBuffer;
class IVideoDriver;

// What a quad's owner vouches for about its material without the batch reading it: quads whose
// keys are equal and set have equal materials. The owner's family tag in the top 16 bits of
// value keeps different owners' keys apart; value 0 vouches for nothing.
struct QuadMaterialKey {
    const void* object = nullptr;
    uint64_t value = 0;

    bool operator==(const QuadMaterialKey& other) const = default;
};

// One quad for CQuadBatch2D::addQuad: its material and four vertices in drawing order. Whoever
// changes the material sets materialKey again in the same step (or clears it).
struct QuadBlock {
    const Material* material = nullptr;
    QuadMaterialKey materialKey;
    Vertex2D vertices[4];
};

// Collects textured 2D quads (or small meshes) of one material into one vertex array and hands
// each run of equal materials to the driver as one indexed draw. Every driver owns one; users
// ask the driver for it at each use and keep no reference.
class CQuadBatch2D : public IRefCounted {
public:
    static constexpr uint32_t kVertexCapacity = 4096;
    static constexpr uint32_t kIndexCapacity = 6144;

    // The driver owns the batch, so the batch holds no reference to it.
    explicit CQuadBatch2D(IVideoDriver* driver);
    ~CQuadBatch2D() override;
    CQuadBatch2D(const CQuadBatch2D&) = delete;
    CQuadBatch2D& operator=(const CQuadBatch2D&) = delete;

    // Switches the driver to 2D and drops anything collected and not yet flushed.
    virtual void begin();
    virtual void end();
    // Draws what is collected, if anything, with the batch's material.
    virtual void flush();
    // A null block or a block without material adds nothing.
    virtual void addQuad(const QuadBlock* block);
    // Corners p0..p3 with texture coordinates t0..t3, all at depth z in one colour. A null
    // material adds nothing.
    virtual void addQuad(const Material* material, const vector2d& p0, const vector2d& p1,
                         const vector2d& p2, const vector2d& p3, const vector2d& t0,
                         const vector2d& t1, const vector2d& t2, const vector2d& t3, float z,
                         color vertexColor);
    // Appends a mesh's vertices (read as Vertex2D) and 16-bit indices. A mesh that cannot fit
    // into an empty batch, or whose indices or primitives do not match its vertices, is refused
    // with a log line.
    virtual void addMesh(const IMeshBuffer* mesh);

    const Material& getMaterial() const { return m_material; }
    PrimitiveType getPrimitiveType() const { return m_primitiveType; }
    bool isQuadMode() const { return m_quadMode; }
    uint32_t getPrimitiveCount() const { return m_quadMode ? m_vertexCount / 2 : m_primitiveCount; }
    uint32_t getVertexCount() const { return m_vertexCount; }
    uint32_t getIndexCount() const { return m_quadMode ? m_vertexCount / 4 * 6 : m_indexCount; }
    // The shared pattern: quad q uses 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3.
    const uint16_t* getQuadIndices() const { return m_quadIndices.get(); }

private:
    static constexpr size_t kMaterialWords = sizeof(Material) / sizeof(uint64_t);

    // Flushes and takes over material and mode when the next geometry cannot join the batch.
    void prepareQuad(const Material& material);
    // The material's compared fields (those before the layers, its active layers and those after
    // the layers) hold the bytes of m_equalWords. Padding takes no part.
    bool hasEqualBytes(const Material& material) const;
    // A quad of this material joins the run collected so far without further checks.
    bool joinsRun(const Material& material) const;
    // For a block whose key is not the run's: joins or starts a run by its material, and takes
    // its key for the run when the batch's material now equals the block's.
    void joinByMaterial(const QuadBlock& block);
    Vertex2D* reserveQuad();

    IVideoDriver* m_driver;
    Material m_material;
    // The compared field bytes of the last material found equal to m_material, padding cleared: a
    // material whose fields hold exactly these bytes is equal too, so the quads that follow skip
    // the field-by-field comparison, whether they share one material or each own an equal one.
    uint64_t m_equalWords[kMaterialWords] = {};
    // The active layer count of that material, which its compared fields fix; kNoEqualBytes
    // when there is none, always so while collecting meshes.
    static constexpr uint32_t kNoEqualBytes = ~0u;
    uint32_t m_equalLayers = kNoEqualBytes;
    // The key of a block whose material equals m_material; unset when none does.
    QuadMaterialKey m_runKey;
    PrimitiveType m_primitiveType = kPrimitiveTriangles;
    bool m_quadMode = true;
    // Kept while collecting meshes; quads derive both from the vertex count.
    uint32_t m_primitiveCount = 0;
    std::unique_ptr<Vertex2D[]> m_vertices;
    uint32_t m_vertexCount = 0;
    std::unique_ptr<uint16_t[]> m_indices;
    uint32_t m_indexCount = 0;
    std::unique_ptr<uint16_t[]> m_quadIndices;
};

}  // namespace vyk
