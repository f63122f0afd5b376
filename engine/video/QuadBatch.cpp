#include "engine/video/QuadBatch.h"

#include <array>
#include <bit>
#include <cstddef>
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

// The bytes of a material that take part in equality, as word masks per active layer count: the
// fields before the layers, those of each active layer and those after the layers, never padding
// (which copies and assignments leave as they found it, so equal materials may differ there).
constexpr size_t kMaterialWords = sizeof(Material) / sizeof(uint64_t);
using FieldMask = std::array<uint64_t, kMaterialWords>;

// Offsets of members of classes that mix public and private members: fine with the compilers we
// build with, whose layout is declaration order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kLayersBegin = offsetof(Material, m_textureLayers);
constexpr size_t kLayersEnd = kLayersBegin + sizeof(MaterialLayer) * kMaxTextureLayers;

constexpr void markBytes(FieldMask& mask, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        const size_t byte = i % sizeof(uint64_t);
        const size_t shift =
            8 * (std::endian::native == std::endian::little ? byte : sizeof(uint64_t) - 1 - byte);
        mask[i / sizeof(uint64_t)] |= uint64_t{0xFF} << shift;
    }
}

constexpr FieldMask fieldMask(uint32_t activeLayers) {
    FieldMask mask{};
    markBytes(mask, offsetof(Material, m_materialType),
              offsetof(Material, m_thickness) + sizeof(float));
    for (uint32_t layer = 0; layer < activeLayers; ++layer) {
        const size_t base = kLayersBegin + layer * sizeof(MaterialLayer);
        markBytes(mask, base + offsetof(MaterialLayer, m_texture),
                  base + offsetof(MaterialLayer, m_lodBias) + 1);
    }
    markBytes(mask, offsetof(Material, m_layerCount), offsetof(Material, m_antiAliasing) + 1);
    return mask;
}
#pragma GCC diagnostic pop

constexpr std::array<FieldMask, kMaxTextureLayers + 1> kFieldMasks = {
    fieldMask(0), fieldMask(1), fieldMask(2), fieldMask(3), fieldMask(4)};

static_assert(sizeof(Material) % sizeof(uint64_t) == 0);
static_assert(kLayersEnd == kLayersBegin + sizeof(Material::m_textureLayers));

// Words up to the end of layer 0 and from the start of the word holding the end of the layers:
// the only ones with compared bytes for up to one active layer, a sprite's count.
constexpr size_t kHeadWords = (kLayersBegin + sizeof(MaterialLayer) + 7) / sizeof(uint64_t);
constexpr size_t kTailWord = kLayersEnd / sizeof(uint64_t);
static_assert(kHeadWords <= kTailWord);

uint64_t loadWord(const unsigned char* bytes, size_t word) {
    uint64_t value = 0;
    std::memcpy(&value, bytes + word * sizeof(uint64_t), sizeof value);
    return value;
}

// Branch-free over a fixed run of words, so that it compiles to a few wide compares.
template <size_t kFirst, size_t kEnd>
uint64_t maskedDifference(const unsigned char* bytes, const uint64_t* equalWords,
                          const FieldMask& mask) {
    uint64_t difference = 0;
    for (size_t i = kFirst; i < kEnd; ++i)
        difference |= (loadWord(bytes, i) & mask[i]) ^ equalWords[i];
    return difference;
}

// With the mask known at compile time, padding and inactive layers cost nothing.
template <uint32_t kActiveLayers>
uint64_t fixedDifference(const unsigned char* bytes, const uint64_t* equalWords) {
    constexpr const FieldMask& mask = kFieldMasks[kActiveLayers];
    return maskedDifference<0, kHeadWords>(bytes, equalWords, mask) |
           maskedDifference<kTailWord, kMaterialWords>(bytes, equalWords, mask);
}

}  // namespace

CQuadBatch2D::CQuadBatch2D(IVideoDriver* driver)
    : m_driver(driver),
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
    const uint32_t primitiveCount = getPrimitiveCount();
    if (primitiveCount != 0) {
        m_driver->setMaterial(m_material);
        m_driver->drawVertexPrimitiveList(
            m_vertices.get(), m_vertexCount, m_quadMode ? m_quadIndices.get() : m_indices.get(),
            primitiveCount, kVertexType2D, kIndex16Bit, m_primitiveType);
    }
    // Also without primitives: vertices that never formed one must not pile up past the
    // capacity checks, which rely on a flush emptying the batch.
    m_vertexCount = 0;
    m_indexCount = 0;
    m_primitiveCount = 0;
}

bool CQuadBatch2D::hasEqualBytes(const Material& material) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&material);
    switch (m_equalLayers) {
        case kNoEqualBytes:
            return false;
        case 0:
            return fixedDifference<0>(bytes, m_equalWords) == 0;
        case 1:
            return fixedDifference<1>(bytes, m_equalWords) == 0;
        default:
            return maskedDifference<0, kMaterialWords>(bytes, m_equalWords,
                                                       kFieldMasks[m_equalLayers]) == 0;
    }
}

inline bool CQuadBatch2D::joinsRun(const Material& material) const {
    // A sprite's single layer is tested here, in the caller, as most quads are sprites'.
    if (m_equalLayers == 1) {
        return fixedDifference<1>(reinterpret_cast<const unsigned char*>(&material),
                                  m_equalWords) == 0;
    }
    return hasEqualBytes(material);
}

void CQuadBatch2D::prepareQuad(const Material& material) {
    if (material != m_material || !m_quadMode) {
        flush();
        m_runKey = QuadMaterialKey();
        m_material.assign(material);
        m_quadMode = true;
        m_primitiveType = kPrimitiveTriangles;
    }
    // Only bytes that compare equal to the batch's material may stand for it: a material holding
    // NaN, or a texture matrix (compared by address, and the batch keeps its own copy), never
    // does and keeps taking the full comparison, flushing as before.
    m_equalLayers = kNoEqualBytes;
    if (!(material != m_material)) {
        m_equalLayers = material.getActiveLayerCount();
        const auto* bytes = reinterpret_cast<const unsigned char*>(&material);
        const FieldMask& mask = kFieldMasks[m_equalLayers];
        for (size_t i = 0; i < kMaterialWords; ++i)
            m_equalWords[i] = loadWord(bytes, i) & mask[i];
    }
}

Vertex2D* CQuadBatch2D::reserveQuad() {
    // Keeps at most 1023 quads per draw; the 1024th starts the next one.
    if (m_vertexCount + 4 >= kVertexCapacity) flush();
    Vertex2D* quad = m_vertices.get() + m_vertexCount;
    m_vertexCount += 4;
    return quad;
}

void CQuadBatch2D::joinByMaterial(const QuadBlock& block) {
    if (!joinsRun(*block.material)) prepareQuad(*block.material);
    // Without equal bytes the block's material may differ from the batch's (NaN, a texture
    // matrix), and the next quad of that key must be compared again.
    m_runKey = m_equalLayers != kNoEqualBytes ? block.materialKey : QuadMaterialKey();
}

void CQuadBatch2D::addQuad(const QuadBlock* block) {
    if (block == nullptr || block->material == nullptr) return;
    // A sprite following one of the same key leaves its material unread.
    if (block->materialKey.value == 0 || !(block->materialKey == m_runKey)) joinByMaterial(*block);
    std::memcpy(static_cast<void*>(reserveQuad()), block->vertices, sizeof block->vertices);
}

void CQuadBatch2D::addQuad(const Material* material, const vector2d& p0, const vector2d& p1,
                           const vector2d& p2, const vector2d& p3, const vector2d& t0,
                           const vector2d& t1, const vector2d& t2, const vector2d& t3, float z,
                           color vertexColor) {
    if (material == nullptr) return;
    if (!joinsRun(*material)) prepareQuad(*material);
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
        m_equalLayers = kNoEqualBytes;
        m_runKey = QuadMaterialKey();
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
