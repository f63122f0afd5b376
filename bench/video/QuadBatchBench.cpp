// Sprites through the 2D quad batch into the null driver, beside a plain copy of the same vertex
// bytes, so the batch's per-quad cost (material comparison, vertex writes, flushes every 1023
// quads) shows against the memory traffic it cannot avoid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Material.h"
#include "engine/video/NullDriver.h"
#include "engine/video/QuadBatch.h"

namespace {

constexpr uint32_t kQuads = 10000;
constexpr size_t kQuadBytes = 4 * sizeof(vyk::Vertex2D);

vyk::RefPtr<vyk::CNullDriver> makeDriver() {
    return vyk::RefPtr<vyk::CNullDriver>::adopt(
        vyk::createNullDriver(nullptr, vyk::dimension2du(1024, 768), 32));
}

void BM_QuadBatchAddQuad(benchmark::State& state) {
    vyk::RefPtr<vyk::CNullDriver> driver = makeDriver();
    vyk::Material material;
    material.m_materialType = vyk::kMaterialSpriteColorModulate;
    for (auto _ : state) {
        vyk::CQuadBatch2D* batch = driver->getQuadBatch2D();
        batch->begin();
        for (uint32_t i = 0; i < kQuads; ++i) {
            const auto x = static_cast<float>(i % 1024);
            batch->addQuad(&material, {x, 0}, {x + 16, 0}, {x + 16, 16}, {x, 16}, {0, 0}, {1, 0},
                           {1, 1}, {0, 1}, 0.0f, vyk::color(0xFFFFFFFFu));
        }
        batch->end();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kQuads * kQuadBytes));
}
BENCHMARK(BM_QuadBatchAddQuad);

void BM_QuadBatchAddQuadBlock(benchmark::State& state) {
    vyk::RefPtr<vyk::CNullDriver> driver = makeDriver();
    vyk::Material material;
    std::vector<vyk::QuadBlock> blocks(kQuads);
    for (uint32_t i = 0; i < kQuads; ++i) {
        blocks[i].material = &material;
        for (uint32_t k = 0; k < 4; ++k)
            blocks[i].vertices[k] = vyk::Vertex2D(static_cast<float>(i), static_cast<float>(k),
                                                  0.0f, vyk::color(0xFFFFFFFFu), 0.0f, 0.0f);
    }
    for (auto _ : state) {
        vyk::CQuadBatch2D* batch = driver->getQuadBatch2D();
        batch->begin();
        for (const vyk::QuadBlock& block : blocks)
            batch->addQuad(&block);
        batch->end();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kQuads * kQuadBytes));
}
BENCHMARK(BM_QuadBatchAddQuadBlock);

// The game's sprite path: every sprite owns its material (set up as a sprite's is) with its quad
// beside it, as a sprite node holds them; sprites of one texture lie next to each other as the
// render list sorts them, eight textures in turn, so each quad is compared with a material it did
// not come from.
struct SpriteLike {
    vyk::Material material;
    vyk::QuadBlock quad;
};

// Sprites in storage that held other bytes (fill) or in zeroed storage (a fresh vector); the
// fields are set as a sprite's are, so only the padding between them differs.
void runSpritePath(benchmark::State& state, bool usedStorage) {
    vyk::RefPtr<vyk::CNullDriver> driver = makeDriver();
    constexpr uint32_t kTextures = 8;
    std::vector<vyk::RefPtr<vyk::CImageTexture>> textures;
    for (uint32_t t = 0; t < kTextures; ++t)
        textures.push_back(vyk::RefPtr<vyk::CImageTexture>::adopt(
            new vyk::CImageTexture(vyk::NameKey(), vyk::stringw(), nullptr)));
    struct alignas(SpriteLike) Storage {
        unsigned char bytes[sizeof(SpriteLike)];
    };
    std::vector<Storage> storage(kQuads);
    std::vector<SpriteLike*> sprites(kQuads);
    for (uint32_t i = 0; i < kQuads; ++i) {
        if (usedStorage)
            std::memset(storage[i].bytes, static_cast<int>(0x11 * (i % 15 + 1)), sizeof(Storage));
        // Default-initialised: the padding keeps the bytes it found.
        sprites[i] = new (storage[i].bytes) SpriteLike;
    }
    for (uint32_t i = 0; i < kQuads; ++i) {
        vyk::Material& material = sprites[i]->material;
        material.m_materialType = vyk::kMaterialSpriteColorModulate;
        material.m_layerCount = 1;
        material.m_textureLayers[0].m_wrapMode = vyk::kWrapClamp;
        material.m_gouraudShading = false;
        material.m_lighting = false;
        material.m_depthWrite = false;
        material.m_depthTest = vyk::kDepthTestOff;
        material.m_textureLayers[0].m_texture = textures[i * kTextures / kQuads].get();
        sprites[i]->quad.material = &material;
        // Keyed as a sprite node keys its material.
        sprites[i]->quad.materialKey = {material.m_textureLayers[0].m_texture,
                                        (uint64_t{0x5350} << 48) |
                                            (uint64_t{material.m_materialType} << 16) |
                                            (uint64_t{material.m_additiveBlending} << 8) |
                                            material.m_textureLayers[0].m_wrapMode};
        for (uint32_t k = 0; k < 4; ++k)
            sprites[i]->quad.vertices[k] =
                vyk::Vertex2D(static_cast<float>(i), static_cast<float>(k), 0.0f,
                              vyk::color(0xFFFFFFFFu), 0.0f, 0.0f);
    }
    for (auto _ : state) {
        vyk::CQuadBatch2D* batch = driver->getQuadBatch2D();
        batch->begin();
        for (const SpriteLike* sprite : sprites)
            batch->addQuad(&sprite->quad);
        batch->end();
    }
    for (SpriteLike* sprite : sprites)
        sprite->~SpriteLike();
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kQuads * kQuadBytes));
}

void BM_QuadBatchSpritePath(benchmark::State& state) {
    runSpritePath(state, false);
}
BENCHMARK(BM_QuadBatchSpritePath);

// As the game's sprites, each allocated where other objects lived before.
void BM_QuadBatchSpritePathUsedStorage(benchmark::State& state) {
    runSpritePath(state, true);
}
BENCHMARK(BM_QuadBatchSpritePathUsedStorage);

// The floor: the same vertex bytes copied in batch-sized runs, with no material checks.
void BM_MemcpyQuadVertices(benchmark::State& state) {
    std::vector<vyk::Vertex2D> source(static_cast<size_t>(kQuads) * 4);
    std::vector<vyk::Vertex2D> target(vyk::CQuadBatch2D::kVertexCapacity);
    const size_t runQuads = (vyk::CQuadBatch2D::kVertexCapacity - 4) / 4;
    for (auto _ : state) {
        for (size_t first = 0; first < kQuads; first += runQuads) {
            const size_t quads = std::min<size_t>(runQuads, kQuads - first);
            std::memcpy(target.data(), source.data() + first * 4, quads * kQuadBytes);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kQuads * kQuadBytes));
}
BENCHMARK(BM_MemcpyQuadVertices);

}  // namespace
