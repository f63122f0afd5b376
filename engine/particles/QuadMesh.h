#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/video/Material.h"
#include "engine/video/MeshBuffer.h"
#include "engine/video/VertexTypes.h"

namespace vyk {

// Quads of 2D vertices with 16-bit indices, drawn as one indexed triangle list. Only the first
// getPrimitiveCount() triangles are drawn, so the arrays can stay larger than what is shown.
class CQuadMesh : public IRefCounted, public IMeshBuffer {
public:
    CQuadMesh();
    ~CQuadMesh() override;
    CQuadMesh(const CQuadMesh&) = delete;
    CQuadMesh& operator=(const CQuadMesh&) = delete;

    const void* getVertices() const override { return m_vertices.data(); }
    uint32_t getVertexCount() const override { return m_vertices.size(); }
    const uint16_t* getIndices() const override { return m_indices.data(); }
    uint32_t getIndexCount() const override { return m_indices.size(); }
    VertexType getVertexType() const override { return kVertexType2D; }
    PrimitiveType getPrimitiveType() const override { return m_primitiveType; }
    uint32_t getPrimitiveCount() const override { return m_primitiveCount; }
    const Material& getMaterial() const override { return m_material; }

    void setPrimitiveCount(uint32_t count) { m_primitiveCount = count; }
    array<Vertex2D>& getVertexArray() { return m_vertices; }
    array<uint16_t>& getIndexArray() { return m_indices; }

    // Appends the vertices, growing the box, and the indices shifted by the old vertex count.
    void append(const Vertex2D* vertices, uint32_t vertexCount, const uint16_t* indices,
                uint32_t indexCount);
    // From every vertex position; a zero box without vertices.
    void recalculateBoundingBox();
    const vector3d& getBoxMin() const { return m_boxMin; }
    const vector3d& getBoxMax() const { return m_boxMax; }
    void setBoundingBox(const vector3d& min, const vector3d& max);

private:
    void addToBox(const vector3d& point);

    PrimitiveType m_primitiveType = kPrimitiveTriangles;
    uint32_t m_primitiveCount = 0;
    Material m_material;
    array<Vertex2D> m_vertices;
    array<uint16_t> m_indices;
    vector3d m_boxMin{-1.0f, -1.0f, -1.0f};
    vector3d m_boxMax{1.0f, 1.0f, 1.0f};
};

}  // namespace vyk
