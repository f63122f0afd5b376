#include "engine/video/QuadBatch.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Logger.h"
#include "engine/video/MeshBuffer.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

constexpr uint32_t kQuadCount = CQuadBatch2D::kIndexCapacity / 6;

void logRefusedMesh(const char* reason, const IMeshBuffer& mesh) {
    char line[200];
    std::snprintf(line, sizeof line, "2D quad batch: mesh refused, %s (%u vertices, %u indices).",
                  reason, mesh.getVertexCount(), mesh.getIndexCount());
    getLogger()->logNarrow(line, kLogError);
}

// A mesh that would overrun the batch even when it is empty, or whose indices or primitives
// reach beyond what it supplies, would make the driver read past the batch's arrays.
bool isAcceptableMesh(const IMeshBuffer& mesh) {
    const uint32_t vertexCount = mesh.getVertexCount();
    const uint32_t indexCount = mesh.getIndexCount();
    if (vertexCount >= CQuadBatch2D::kVertexCapacity || indexCount > CQuadBatch2D::kIndexCapacity) {
        logRefusedMesh("too large for the batch", mesh);
        return false;
    }
    const uint16_t* indices = mesh.getIndices();
    if ((vertexCount != 0 && mesh.getVertices() == nullptr) ||
        (indexCount != 0 && indices == nullptr)) {
        logRefusedMesh("missing vertex or index data", mesh);
        return false;
    }
    const uint64_t needed =
        getPrimitiveElementCount(mesh.getPrimitiveType(), mesh.getPrimitiveCount());
    if (needed == 0 || needed > indexCount) {
        logRefusedMesh("its primitives need more indices than it has", mesh);
        return false;
    }
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            logRefusedMesh("an index points past its vertices", mesh);
            return false;
        }
    }
    return true;
}

// Branch-free over a run of whole words, so that it compiles to a few wide compares instead of
// a call to memcmp.
uint64_t wordDifference(const unsigned char* x, const unsigned char* y, size_t bytes) {
    uint64_t difference = 0;
    for (size_t i = 0; i < bytes; i += sizeof(uint64_t)) {
        uint64_t u = 0;
        uint64_t v = 0;
        std::memcpy(&u, x + i, sizeof u);
        std::memcpy(&v, y + i, sizeof v);
        difference |= u ^ v;
    }
    return difference;
}

// Where the layers sit in a material: the fields before them, and those after the last.
struct MaterialSpan {
    size_t layersBegin;
    size_t layersEnd;
};

MaterialSpan materialSpan() {
    static_assert(sizeof(Material) % sizeof(uint64_t) == 0);
    static_assert(sizeof(MaterialLayer) % sizeof(uint64_t) == 0);
    const Material probe;
    const auto* base = reinterpret_cast<const unsigned char*>(&probe);
    const auto* layers = reinterpret_cast<const unsigned char*>(&probe.m_textureLayers[0]);
    const auto begin = static_cast<size_t>(layers - base);
    return {begin, begin + sizeof(probe.m_textureLayers)};
}

}  // namespace

CQuadBatch2D::CQuadBatch2D(IVideoDriver* driver)
    : m_driver(driver),
      m_layersBegin(materialSpan().layersBegin),
      m_layersEnd(materialSpan().layersEnd),
      m_vertices(new Vertex2D[kVertexCapacity]),
      m_indices(new uint16_t[kIndexCapacity]),
      m_quadIndices(new uint16_t[kIndexCapacity]) {
    for (uint32_t q = 0; q < kQuadCount; ++q) {
        const auto first = static_cast<uint16_t>(4 * q);
        uint16_t* out = m_quadIndices.get() + 6 * q;
        out[0] = first;
        out[1] = static_cast<uint16_t>(first + 1);
        out[2] = static_cast<uint16_t>(first + 2);
        out[3] = first;
        out[4] = static_cast<uint16_t>(first + 2);
        out[5] = static_cast<uint16_t>(first + 3);
    }
}

CQuadBatch2D::~CQuadBatch2D() = default;

void CQuadBatch2D::begin() {
    m_driver->setRenderStates2DMode();
    m_vertexCount = 0;
    m_indexCount = 0;
    m_primitiveCount = 0;
}

void CQuadBatch2D::end() {
    flush();
}

void CQuadBatch2D::flush() {
    if (m_primitiveCount != 0) {
        m_driver->setMaterial(m_material);
        m_driver->drawVertexPrimitiveList(
            m_vertices.get(), m_vertexCount, m_quadMode ? m_quadIndices.get() : m_indices.get(),
            m_primitiveCount, kVertexType2D, kIndex16Bit, m_primitiveType);
    }
    // Also without primitives: vertices that never formed one must not pile up past the
    // capacity checks, which rely on a flush emptying the batch.
    m_vertexCount = 0;
    m_indexCount = 0;
    m_primitiveCount = 0;
}

bool CQuadBatch2D::hasEqualBytes(const Material& material) const {
    // Only the layers in use take part: the layer count sits after the layers, so equal trailing
    // bytes mean the same count, and the layers beyond it never make materials differ.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&material);
    const uint64_t difference = wordDifference(bytes, m_equalBytes, m_equalHeadBytes) |
                                wordDifference(bytes + m_layersEnd, m_equalBytes + m_layersEnd,
                                               sizeof(Material) - m_layersEnd);
    return difference == 0;
}

void CQuadBatch2D::prepareQuad(const Material& material) {
    if (m_equalBytesValid && m_quadMode && hasEqualBytes(material)) return;
    if (material != m_material || !m_quadMode) {
        flush();
        m_material.assign(material);
        m_quadMode = true;
        m_primitiveType = kPrimitiveTriangles;
    }
    // Only bytes that compare equal to the batch's material may stand for it: a material holding
    // NaN, or a texture matrix (compared by address, and the batch keeps its own copy), never
    // does and keeps taking the full comparison, flushing as before.
    m_equalBytesValid = !(material != m_material);
    if (m_equalBytesValid) {
        std::memcpy(m_equalBytes, &material, sizeof(Material));
        m_equalHeadBytes = m_layersBegin + material.getActiveLayerCount() * sizeof(MaterialLayer);
    }
}

Vertex2D* CQuadBatch2D::reserveQuad() {
    // Keeps at most 1023 quads per draw; the 1024th starts the next one.
    if (m_vertexCount + 4 >= kVertexCapacity) flush();
    Vertex2D* quad = m_vertices.get() + m_vertexCount;
    m_vertexCount += 4;
    m_indexCount += 6;
    m_primitiveCount += 2;
    return quad;
}

void CQuadBatch2D::addQuad(const QuadBlock* block) {
    if (block == nullptr || block->material == nullptr) return;
    prepareQuad(*block->material);
    std::memcpy(static_cast<void*>(reserveQuad()), block->vertices, sizeof block->vertices);
}

void CQuadBatch2D::addQuad(const Material* material, const vector2d& p0, const vector2d& p1,
                           const vector2d& p2, const vector2d& p3, const vector2d& t0,
                           const vector2d& t1, const vector2d& t2, const vector2d& t3, float z,
                           color vertexColor) {
    if (material == nullptr) return;
    prepareQuad(*material);
    Vertex2D* quad = reserveQuad();
    quad[0] = Vertex2D(p0.x, p0.y, z, vertexColor, t0.x, t0.y);
    quad[1] = Vertex2D(p1.x, p1.y, z, vertexColor, t1.x, t1.y);
    quad[2] = Vertex2D(p2.x, p2.y, z, vertexColor, t2.x, t2.y);
    quad[3] = Vertex2D(p3.x, p3.y, z, vertexColor, t3.x, t3.y);
}

void CQuadBatch2D::addMesh(const IMeshBuffer* mesh) {
    if (mesh == nullptr || mesh->getPrimitiveCount() == 0) return;
    if (mesh->getPrimitiveCount() >= m_driver->getMaximalPrimitiveCount()) return;
    if (!isAcceptableMesh(*mesh)) return;

    const Material& material = mesh->getMaterial();
    if (material != m_material || mesh->getPrimitiveType() != m_primitiveType || m_quadMode) {
        flush();
        m_equalBytesValid = false;
        m_material.assign(material);
        m_quadMode = false;
        m_primitiveType = mesh->getPrimitiveType();
    }

    const uint32_t vertexCount = mesh->getVertexCount();
    const uint32_t indexCount = mesh->getIndexCount();
    if (m_vertexCount + vertexCount >= kVertexCapacity ||
        m_indexCount + indexCount >= kIndexCapacity) {
        flush();
    }

    // Copied as Vertex2D whatever the mesh's layout: the batch draws 2D meshes only, and no
    // layout is smaller, so the copy stays inside the mesh's array.
    if (vertexCount != 0) {
        std::memcpy(static_cast<void*>(m_vertices.get() + m_vertexCount), mesh->getVertices(),
                    sizeof(Vertex2D) * vertexCount);
    }
    const uint16_t* source = mesh->getIndices();
    uint16_t* target = m_indices.get() + m_indexCount;
    const auto base = static_cast<uint16_t>(m_vertexCount);
    for (uint32_t i = 0; i < indexCount; ++i)
        target[i] = static_cast<uint16_t>(source[i] + base);

    m_vertexCount += vertexCount;
    m_indexCount += indexCount;
    m_primitiveCount += mesh->getPrimitiveCount();
}

}  // namespace vyk
