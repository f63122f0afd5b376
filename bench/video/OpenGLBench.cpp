// Frames per second of the OpenGL driver drawing 10,000 sprites from one 256 x 256 atlas through
// the 2D quad batch, in a 1024 x 768 window. Needs an X display (DISPLAY); under Xvfb set
// LIBGL_ALWAYS_SOFTWARE=1 to measure Mesa's software renderer. Without a display or a context
// the benchmark is skipped with a message.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"

namespace {

constexpr uint32_t kSprites = 10000;
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// The atlas: 16 x 16 cells of 16 x 16 pixels.
constexpr int32_t kAtlasSide = 256;
constexpr int32_t kCell = 16;
constexpr int32_t kCellsPerRow = kAtlasSide / kCell;

vyk::RefPtr<vyk::CImage> makeAtlasImage() {
    auto image = vyk::RefPtr<vyk::CImage>::adopt(
        new vyk::CImage(vyk::NameKey(), vyk::A8R8G8B8, kAtlasSide, kAtlasSide));
    auto* pixels = reinterpret_cast<uint32_t*>(image->m_data);
    for (int32_t y = 0; y < kAtlasSide; ++y) {
        for (int32_t x = 0; x < kAtlasSide; ++x) {
            const auto cell = static_cast<uint32_t>((y / kCell) * kCellsPerRow + x / kCell);
            // A soft-edged disc per cell, each cell its own hue, so blending does real work.
            const int32_t dx = x % kCell - kCell / 2;
            const int32_t dy = y % kCell - kCell / 2;
            const uint32_t alpha = dx * dx + dy * dy < 49 ? 0xFFu : 0x40u;
            pixels[y * kAtlasSide + x] = (alpha << 24) | (cell * 0x9E3779B1u & 0x00FFFFFFu);
        }
    }
    return image;
}

void BM_OpenGLSpriteFrame(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY: the OpenGL benchmark needs an X display");
        return;
    }
    vyk::registerOpenGLDriver();
    vyk::DeviceCreationParameters parameters;
    parameters.driverType = vyk::kDriverOpenGL;
    parameters.width = kWidth;
    parameters.height = kHeight;
    parameters.bits = 32;
    parameters.zBufferBits = 24;
    auto device = vyk::RefPtr<vyk::CVYKDevice>::adopt(vyk::createDevice(parameters));
    vyk::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (driver == nullptr || driver->getDriverType() != vyk::kDriverOpenGL) {
        state.SkipWithError("no OpenGL context could be made on this display");
        return;
    }
    vyk::RefPtr<vyk::CImage> atlas = makeAtlasImage();
    auto texture = vyk::RefPtr<vyk::ITexture>::adopt(driver->createDeviceTexture(atlas.get()));
    if (!texture) {
        state.SkipWithError("the atlas texture could not be made");
        return;
    }
    auto imageTexture = vyk::RefPtr<vyk::CImageTexture>::adopt(
        new vyk::CImageTexture(vyk::NameKey(), vyk::stringw(u"atlas"), texture.get()));
    vyk::Material material;
    material.m_materialType = vyk::kMaterialSpriteColorModulate;
    material.setTexture(0, imageTexture.get());

    constexpr float kUv = static_cast<float>(kCell) / static_cast<float>(kAtlasSide);
    const vyk::color white(0xFFFFFFFFu);
    for (auto _ : state) {
        driver->beginScene(true, true, vyk::color(0xFF000000u));
        vyk::CQuadBatch2D* batch = driver->getQuadBatch2D();
        batch->begin();
        for (uint32_t i = 0; i < kSprites; ++i) {
            const auto x = static_cast<float>((i * 37) % (kWidth - kCell));
            const auto y = static_cast<float>((i * 53) % (kHeight - kCell));
            const auto cell = static_cast<int32_t>(i % (kCellsPerRow * kCellsPerRow));
            const float u = static_cast<float>(cell % kCellsPerRow) * kUv;
            const float v = static_cast<float>(cell / kCellsPerRow) * kUv;
            batch->addQuad(&material, {x, y}, {x + kCell, y}, {x + kCell, y + kCell},
                           {x, y + kCell}, {u, v}, {u + kUv, v}, {u + kUv, v + kUv}, {u, v + kUv},
                           0.0f, white);
        }
        batch->end();
        driver->endScene();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_OpenGLSpriteFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
