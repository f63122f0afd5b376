// Frame times of the OpenGL driver in a 1024 x 768 window: sprites from one 256 x 256 atlas
// through the 2D quad batch (10,000 of 32 px and 50,000 of 4 px), each beside a raw-GL loop that
// draws the same quads by the same method in the same window (indexed triangles from client
// arrays, in chunks of the batch's size), and the demo scene from the built assets with its
// animations running. Needs an X display (DISPLAY); under Xvfb set LIBGL_ALWAYS_SOFTWARE=1 to
// measure Mesa's software renderer. Without a display or a context the benchmarks are skipped
// with a message.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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
#include "engine/video/opengl/OpenGLTexture.h"
#include "engine/video/opengl/RegisterOpenGL.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// The atlas: 16 x 16 cells of 16 x 16 pixels.
constexpr int32_t kAtlasSide = 256;
constexpr int32_t kCell = 16;
constexpr int32_t kCellsPerRow = kAtlasSide / kCell;
constexpr float kUv = static_cast<float>(kCell) / static_cast<float>(kAtlasSide);
const vyk::color kClearColor(0xFF000000u);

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
            // Every cell bright enough that a drawn sprite never reads as the black background.
            pixels[y * kAtlasSide + x] =
                (alpha << 24) | ((cell * 0x9E3779B1u & 0x00FFFFFFu) | 0x00404040u);
        }
    }
    return image;
}

// The window every benchmark here draws into: 1024 x 768, 32-bit colour, 24-bit depth.
vyk::RefPtr<vyk::CVYKDevice> createOpenGLDevice() {
    vyk::DeviceCreationParameters parameters;
    parameters.driverType = vyk::kDriverOpenGL;
    parameters.width = kWidth;
    parameters.height = kHeight;
    parameters.bits = 32;
    parameters.zBufferBits = 24;
    return vyk::RefPtr<vyk::CVYKDevice>::adopt(vyk::createDevice(parameters));
}

// One sprite of a frame: its top-left corner and its atlas cell's texture origin.
struct Sprite {
    float x;
    float y;
    float u;
    float v;
};

Sprite spriteAt(uint32_t i, int32_t size) {
    const auto x = static_cast<float>((i * 37) % static_cast<uint32_t>(kWidth - size));
    const auto y = static_cast<float>((i * 53) % static_cast<uint32_t>(kHeight - size));
    const auto cell = static_cast<int32_t>(i % (kCellsPerRow * kCellsPerRow));
    return {x, y, static_cast<float>(cell % kCellsPerRow) * kUv,
            static_cast<float>(cell / kCellsPerRow) * kUv};
}

// A device with an OpenGL driver and the atlas on it, the sprite material set up as SpriteNode
// sets up its own: one clamped, filtered layer, no lighting, no depth test or depth writes.
class SpriteScene {
public:
    // Empty error() on success.
    SpriteScene() {
        if (std::getenv("DISPLAY") == nullptr) {
            m_error = "no DISPLAY: the OpenGL benchmark needs an X display";
            return;
        }
        vyk::registerOpenGLDriver();
        m_device = createOpenGLDevice();
        m_driver = m_device ? m_device->getVideoDriver() : nullptr;
        if (m_driver == nullptr || m_driver->getDriverType() != vyk::kDriverOpenGL) {
            m_error = "no OpenGL context could be made on this display";
            return;
        }
        const vyk::RefPtr<vyk::CImage> atlas = makeAtlasImage();
        m_texture = vyk::RefPtr<vyk::ITexture>::adopt(m_driver->createDeviceTexture(atlas.get()));
        if (!m_texture) {
            m_error = "the atlas texture could not be made";
            return;
        }
        m_imageTexture = vyk::RefPtr<vyk::CImageTexture>::adopt(
            new vyk::CImageTexture(vyk::NameKey(), vyk::stringw(u"atlas"), m_texture.get()));
        m_material.m_materialType = vyk::kMaterialSpriteColorModulate;
        m_material.m_layerCount = 1;
        vyk::MaterialLayer& layer = m_material.m_textureLayers[0];
        layer.m_texture = m_imageTexture.get();
        layer.m_wrapMode = vyk::kWrapClamp;
        layer.m_bilinearFilter = true;
        layer.m_trilinearFilter = false;
        layer.m_anisotropicFilter = 0;
        m_material.m_gouraudShading = false;
        m_material.m_lighting = false;
        m_material.m_depthWrite = false;
        m_material.m_depthTest = vyk::kDepthTestOff;
        m_material.m_additiveBlending = false;
    }
    ~SpriteScene() {
        // The textures belong to the driver the device releases.
        m_imageTexture.release();
        m_texture.release();
        m_device.release();
    }
    SpriteScene(const SpriteScene&) = delete;
    SpriteScene& operator=(const SpriteScene&) = delete;

    const char* error() const { return m_error; }
    vyk::IVideoDriver* driver() const { return m_driver; }
    GLuint glTexture() const {
        return dynamic_cast<vyk::IOpenGLTexture*>(m_texture.get())->getOpenGLTextureName();
    }

    void drawBatchFrame(uint32_t count, int32_t size) {
        m_driver->beginScene(true, true, kClearColor);
        drawSprites(count, size);
        m_driver->endScene();
    }

    void drawSprites(uint32_t count, int32_t size) {
        const auto side = static_cast<float>(size);
        const vyk::color white(0xFFFFFFFFu);
        vyk::CQuadBatch2D* batch = m_driver->getQuadBatch2D();
        batch->begin();
        for (uint32_t i = 0; i < count; ++i) {
            const Sprite s = spriteAt(i, size);
            batch->addQuad(&m_material, {s.x, s.y}, {s.x + side, s.y}, {s.x + side, s.y + side},
                           {s.x, s.y + side}, {s.u, s.v}, {s.u + kUv, s.v}, {s.u + kUv, s.v + kUv},
                           {s.u, s.v + kUv}, 0.0f, white);
        }
        batch->end();
    }

    // The share of the frame's pixels that are not the black background.
    double litShare() {
        const vyk::RefPtr<vyk::CImage> shot =
            vyk::RefPtr<vyk::CImage>::adopt(m_driver->createScreenShot());
        if (!shot) return 0.0;
        uint64_t lit = 0;
        const auto total = static_cast<uint64_t>(shot->m_width) * shot->m_height;
        for (uint32_t y = 0; y < static_cast<uint32_t>(shot->m_height); ++y) {
            for (uint32_t x = 0; x < static_cast<uint32_t>(shot->m_width); ++x) {
                if ((shot->getPixel(x, y).getArgb() & 0x00FFFFFFu) != 0) ++lit;
            }
        }
        return total != 0 ? static_cast<double>(lit) / static_cast<double>(total) : 0.0;
    }

private:
    vyk::RefPtr<vyk::CVYKDevice> m_device;
    vyk::IVideoDriver* m_driver = nullptr;
    vyk::RefPtr<vyk::ITexture> m_texture;
    vyk::RefPtr<vyk::CImageTexture> m_imageTexture;
    vyk::Material m_material;
    const char* m_error = nullptr;
};

void setFrameCounters(benchmark::State& state, uint32_t count) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * count);
}

// Arguments: sprite count, sprite size in pixels.
void spriteFrameCases(benchmark::internal::Benchmark* cases) {
    cases->Args({10000, 32})->Args({50000, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_OpenGLSpriteFrame(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const auto size = static_cast<int32_t>(state.range(1));
    SpriteScene scene;
    if (scene.error() != nullptr) {
        state.SkipWithError(scene.error());
        return;
    }
    // A frame that draws black measures nothing: the read-back must show the sprites.
    scene.driver()->beginScene(true, true, kClearColor);
    scene.drawSprites(count, size);
    const double lit = scene.litShare();
    scene.driver()->endScene();
    if (lit < 0.01) {
        state.SkipWithError("the sprites drew nothing visible");
        return;
    }
    for (auto _ : state)
        scene.drawBatchFrame(count, size);
    setFrameCounters(state, count);
}
BENCHMARK(BM_OpenGLSpriteFrame)->Apply(spriteFrameCases);

// The reference: the same quads drawn with GL calls alone, in the same window with the same depth
// buffer and the same method (vertex colours as RGBA bytes, positions and texture coordinates
// from client arrays, 16-bit indexed triangles in runs of at most 1023 quads), after setting the
// blend and texture state the sprite renderer sets.
void BM_RawGLSpriteFrame(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const auto size = static_cast<int32_t>(state.range(1));
    SpriteScene scene;
    if (scene.error() != nullptr) {
        state.SkipWithError(scene.error());
        return;
    }
    constexpr uint32_t kRunQuads = (vyk::CQuadBatch2D::kVertexCapacity - 4) / 4;
    struct Vertex {
        float x, y, z;
        uint32_t unused;
        float u, v;
    };
    std::vector<Vertex> vertices(static_cast<size_t>(kRunQuads) * 4);
    std::vector<uint8_t> colors(vertices.size() * 4);
    std::vector<uint16_t> indices(static_cast<size_t>(kRunQuads) * 6);
    for (uint32_t q = 0; q < kRunQuads; ++q) {
        const auto first = static_cast<uint16_t>(4 * q);
        const uint16_t quad[6] = {
            first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
            first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)};
        std::memcpy(&indices[6 * q], quad, sizeof quad);
    }
    const auto side = static_cast<float>(size);
    vyk::IVideoDriver* driver = scene.driver();
    const GLuint texture = scene.glTexture();

    for (auto _ : state) {
        driver->beginScene(true, true, kClearColor);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, kWidth, kHeight, 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glShadeModel(GL_FLAT);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (uint32_t first = 0; first < count; first += kRunQuads) {
            const uint32_t quads = std::min(kRunQuads, count - first);
            for (uint32_t q = 0; q < quads; ++q) {
                const Sprite s = spriteAt(first + q, size);
                Vertex* out = &vertices[4 * q];
                out[0] = {s.x, s.y, 0.0f, 0u, s.u, s.v};
                out[1] = {s.x + side, s.y, 0.0f, 0u, s.u + kUv, s.v};
                out[2] = {s.x + side, s.y + side, 0.0f, 0u, s.u + kUv, s.v + kUv};
                out[3] = {s.x, s.y + side, 0.0f, 0u, s.u, s.v + kUv};
            }
            std::memset(colors.data(), 0xFF, static_cast<size_t>(quads) * 16);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT,
                           indices.data());
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        driver->endScene();
    }
    setFrameCounters(state, count);
}
BENCHMARK(BM_RawGLSpriteFrame)->Apply(spriteFrameCases);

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
    auto device = createOpenGLDevice();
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
