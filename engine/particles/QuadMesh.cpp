/*
 * Builds a quad mesh's vertex and index arrays and keeps its bounding box: append adds vertices
 * and rebased indices while stretching the box, recalculateBoundingBox rebuilds the box from every
 * vertex, and setBoundingBox overrides it.
 */
#include "engine/particles/QuadMesh.h"

#include <algorithm>

namespace vyk {

CQuadMesh::CQuadMesh() = default;
CQuadMesh::~CQuadMesh() = default;

void CQuadMesh::append(const Vertex2D* vertices, uint32_t vertexCount, const uint16_t* indices,
                       uint32_t indexCount) {
    // Incoming indices count from the incoming vertices, so they are shifted by the old vertex
    // count: with 4 vertices already stored, indices 0..3 become 4..7.
    const uint32_t base = m_vertices.size();
    if (vertices != nullptr) {
        for (uint32_t i = 0; i < vertexCount; ++i) {
            m_vertices.push_back(vertices[i]);
            // The box only grows from its current value, which starts at -1..1 on each axis, so
            // append alone never shrinks it.
            addToBox(vertices[i].position);
        }
    }
    if (indices != nullptr) {
        for (uint32_t i = 0; i < indexCount; ++i)
            m_indices.push_back(static_cast<uint16_t>(indices[i] + base));
    }
}

void CQuadMesh::recalculateBoundingBox() {
    if (m_vertices.empty()) {
        m_boxMin = vector3d();
        m_boxMax = vector3d();
        return;
    }
    // Seeding with the first vertex drops the previous box; re-adding that vertex in the loop
    // changes nothing.
    m_boxMin = m_boxMax = m_vertices[0].position;
    for (const Vertex2D& vertex : m_vertices)
        addToBox(vertex.position);
}

void CQuadMesh::setBoundingBox(const vector3d& min, const vector3d& max) {
    m_boxMin = min;
    m_boxMax = max;
}

void CQuadMesh::addToBox(const vector3d& point) {
    m_boxMin = vector3d(std::min(m_boxMin.x, point.x), std::min(m_boxMin.y, point.y),
                        std::min(m_boxMin.z, point.z));
    m_boxMax = vector3d(std::max(m_boxMax.x, point.x), std::max(m_boxMax.y, point.y),
                        std::max(m_boxMax.z, point.z));
}

}  // namespace vyk
