// Frame times of the OpenGL driver in a 1024 x 768 window: 10,000 sprites from one 256 x 256
// atlas through the 2D quad batch, and the demo scene from the built assets with its animations
// running. Needs an X display (DISPLAY); under Xvfb set LIBGL_ALWAYS_SOFTWARE=1 to measure
// Mesa's software renderer. Without a display or a context the benchmarks are skipped with a
// message.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Event.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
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

// One frame step of the main loop, so the scene's animations advance between frames.
constexpr uint32_t kFrameStepMs = 16;
const vyk::color kDemoClearColor(0xFF203040u);
constexpr int32_t kLayerPriority = 2;
constexpr int32_t kLayerTimerPriority = 5;

template <class T>
vyk::RefPtr<T> loadScene(vyk::CContentManager* content, const char* name) {
    vyk::ContentObject* object =
        content->load(vyk::kContentTypeSceneNode,
                      vyk::fromUtf8(name, static_cast<uint32_t>(std::strlen(name))), false);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return vyk::RefPtr<T>::adopt(typed);
}

void BM_OpenGLDemoSceneFrame(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no DISPLAY: the OpenGL benchmark needs an X display");
        return;
    }
    vyk::registerOpenGLDriver();
    // The device hands the node factory to its content processors when it is created.
    if (vyk::getNodeFactory() == nullptr) {
        state.SkipWithError("no scene node factory");
        return;
    }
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
    const char* assets = VYK_ASSETS_DIR;
    if (!vyk::registerSceneContentProcessors(device->getContentProcessorsManager()) ||
        device->getFileSystem()->addArchive(
            vyk::fromUtf8(assets, static_cast<uint32_t>(std::strlen(assets))), nullptr) ==
            nullptr) {
        state.SkipWithError("the built assets could not be mounted");
        return;
    }

    auto content = vyk::RefPtr<vyk::CContentManager>::adopt(device->createContentManager());
    auto layer = vyk::RefPtr<vyk::SceneManager>::adopt(
        new vyk::SceneManager(vyk::NameKey(), nullptr, nullptr));
    auto layerTimer = vyk::RefPtr<vyk::CTimerManager>::adopt(device->createTimerManager());
    {
        auto templates =
            loadScene<vyk::TemplateCollectionNode>(content.get(), "scenes/templates.vscn");
        auto scene = loadScene<vyk::SceneNode>(content.get(), "scenes/demo.vscn");
        if (!templates || !scene) {
            state.SkipWithError("the demo scene or its templates could not be loaded");
            return;
        }
        layer->setDevice(device.get());
        layer->setTimerManager(layerTimer.get());
        layer->setTemplateCollection(templates.get());
        device->addListener(layer.get(), kLayerPriority);
        device->addListener(layerTimer.get(), kLayerTimerPriority);
        if (layer->showScene(scene.get())) {
            for (auto _ : state) {
                auto update = vyk::RefPtr<vyk::CEvent>::adopt(new vyk::CEventUpdate(kFrameStepMs));
                device->dispatch(vyk::kDispatchOwnThenChildren, update.get());
                driver->beginScene(true, true, kDemoClearColor);
                layer->render(driver);
                driver->endScene();
            }
            state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
        } else {
            state.SkipWithError("the demo scene could not be shown");
        }
        // The scene leaves the layer (and its timer the device) before anything goes.
        layer->showScene(nullptr);
        layer->OnUpdate(0);
        device->removeListener(layerTimer.get());
        device->removeListener(layer.get());
        layer->setTimerManager(nullptr);
        layer->setTemplateCollection(nullptr);
    }
    // Content first: its textures belong to the driver the device releases.
    layer.release();
    layerTimer.release();
    content.release();
    device.release();
}
BENCHMARK(BM_OpenGLDemoSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
