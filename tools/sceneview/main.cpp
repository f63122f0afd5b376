// sceneview: shows a scene from the content in a window through the OpenGL driver and the
// device's main loop. Escape or closing the window quits; F2 opens the templates' "MessageBox"
// over the scene.
//
//   sceneview [--assets <folder-or-.vca>] [--templates <scene>] [--scene <scene>]
//             [--particles <collection>] [--windowed | --fullscreen] [--frames N]
//             [--screenshot <file.png>]
//
// The particle collection is loaded first, as the game does at start-up, so that the scenes'
// particle systems find their emitters; a missing default collection is no error.
//
// The scenes are laid out for 1024 x 768 and the driver does not scale them yet, so the window
// has that size; --fullscreen asks for a 1024 x 768 full-screen mode instead.
//
// Sound goes through the OpenAL driver (the null driver when OpenAL cannot start): the demo
// sound pack's menu music plays throughout and its button cue on every left click.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/openal/RegisterOpenAL.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Event.h"
#include "engine/core/EventListener.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/device/TimerManager.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/DiskFile.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/WriteFile.h"
#include "engine/particles/ParticleCollection.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/ImageWriterPNG.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"
#include "game/level/LevelNodeClasses.h"
#include "game/widgets/WidgetNodeClasses.h"

namespace vyk {
namespace {

constexpr int32_t kDesignWidth = 1024;
constexpr int32_t kDesignHeight = 768;
const color kClearColor(0xFF203040u);
// Listener priorities: the viewer first (Escape is its own), then the layer, then its clock.
constexpr int32_t kViewerPriority = 0;
constexpr int32_t kLayerPriority = 2;
constexpr int32_t kLayerTimerPriority = 5;
// The null driver has no window to pace frames; its frames are driven with this step.
constexpr uint32_t kNullFrameStepMs = 16;
constexpr long kMaxFrames = 1000000;
constexpr int32_t kOpenALAudio = 1;
constexpr int32_t kAudioThreaded = 1;
const char* const kSoundPack = "sounds/SoundPack.xml";

struct Options {
    std::string assets;
    std::string templates = "scenes/templates.vscn";
    std::string scene = "scenes/demo.vscn";
    std::string particles = "scenes/ParticleCollection.xml";
    bool particlesGiven = false;
    bool fullscreen = false;
    // 0: run until the user quits.
    long frames = 0;
    std::string screenshot;
};

void printUsage(std::FILE* out) {
    std::fputs(
        "usage: sceneview [--assets <folder-or-.vca>] [--templates <scene>] [--scene <scene>]\n"
        "                 [--particles <collection>] [--windowed | --fullscreen] [--frames N]\n"
        "                 [--screenshot <file.png>]\n",
        out);
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The build tree's assets when they exist, else those of the current folder.
std::string defaultAssets() {
    const std::string built = VYK_SCENEVIEW_ASSETS_DIR;
    return isFolder(built) ? built : std::string("assets");
}

// 0 when the options were read; the exit code otherwise (usage errors give 2).
int parseOptions(int argc, char** argv, Options* options) {
    options->assets = defaultAssets();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sceneview: %s needs a value\n", arg.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return -1;
        } else if (arg == "--assets") {
            if (!value(&options->assets)) return 2;
        } else if (arg == "--templates") {
            if (!value(&options->templates)) return 2;
        } else if (arg == "--scene") {
            if (!value(&options->scene)) return 2;
        } else if (arg == "--particles") {
            if (!value(&options->particles)) return 2;
            options->particlesGiven = true;
        } else if (arg == "--screenshot") {
            if (!value(&options->screenshot)) return 2;
        } else if (arg == "--windowed") {
            options->fullscreen = false;
        } else if (arg == "--fullscreen") {
            options->fullscreen = true;
        } else if (arg == "--frames") {
            std::string text;
            if (!value(&text)) return 2;
            char* end = nullptr;
            errno = 0;
            const long frames = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 || frames < 1 || frames > kMaxFrames) {
                std::fprintf(stderr, "sceneview: --frames takes a count from 1 to %ld\n",
                             kMaxFrames);
                return 2;
            }
            options->frames = frames;
        } else {
            std::fprintf(stderr, "sceneview: unknown option %s\n", arg.c_str());
            printUsage(stderr);
            return 2;
        }
    }
    return 0;
}

stringw wide(const std::string& utf8) {
    return fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

template <class T>
RefPtr<T> loadAs(CContentManager* manager, const std::string& name,
                 uint32_t type = kContentTypeSceneNode) {
    ContentObject* object = manager->load(type, wide(name), false);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

// Draws the layer on every render event, counts frames, saves the screenshot and ends the loop.
class Viewer : public CEventListener {
public:
    Viewer(CVYKDevice* device, SceneManager* layer, const Options& options)
        : CEventListener(kEventCategorySystem | kEventCategoryKeyboard | kEventCategoryMouse),
          m_device(device),
          m_layer(layer),
          m_options(options) {}

    bool onEvent(CEvent* event) override {
        switch (event->getTypeId()) {
            case CEventRender::kTypeId:
                renderFrame();
                return false;
            case CEventKeyDown::kTypeId: {
                const int32_t key = static_cast<CEventKey*>(event)->getVirtualKey();
                if (key == kVkF2) return openMessageBox();
                if (key != kVkEscape) return false;
                finish(true);
                return true;
            }
            case CEventMouseLeftDown::kTypeId:
                if (CSoundManager* sounds = m_device->getSoundManager())
                    sounds->play(NameId("ButtonClick"), false, 0);
                return false;
            case CEventCloseRequested::kTypeId:
                // Not handled: the device closes the window.
                finish(false);
                return false;
            default:
                return false;
        }
    }

    long getFramesDrawn() const { return m_framesDrawn; }
    bool isFinished() const { return m_finished; }
    // False when a screenshot was asked for and could not be saved.
    bool isScreenshotOk() const { return m_screenshotOk; }

private:
    // Shows the templates' "MessageBox" over the current scene, when there is one.
    bool openMessageBox() {
        SceneNode* scene = m_layer->getCurrentScene();
        if (scene == nullptr || scene->isKindOf(kNodeTypeIdMessageBoxNode)) return false;
        array<stringw> captions;
        captions.push_back(stringw(u"OK"));
        captions.push_back(stringw(u"Cancel"));
        return scene->showMessageBox(NameId("MessageBox"), captions, stringw(u"Message box"),
                                     stringw(u"A title, a body and two buttons. The scene "
                                             u"below hears which one was pressed.")) != nullptr;
    }

    void renderFrame() {
        if (m_finished) return;
        IVideoDriver* driver = m_device->getVideoDriver();
        if (driver == nullptr || !driver->beginScene(true, true, kClearColor)) return;
        m_layer->render(driver);
        if (!driver->endScene()) return;
        ++m_framesDrawn;
        if (m_options.frames > 0 && m_framesDrawn >= m_options.frames) finish(true);
    }

    // The last frame drawn is still on screen here, so this is where it is saved.
    void finish(bool closeWindow) {
        if (m_finished) return;
        m_finished = true;
        if (!m_options.screenshot.empty()) m_screenshotOk = saveScreenshot();
        if (closeWindow) m_device->closeDevice();
    }

    bool saveScreenshot() {
        IVideoDriver* driver = m_device->getVideoDriver();
        if (driver == nullptr || m_framesDrawn == 0) {
            std::fprintf(stderr, "sceneview: no frame was drawn; no screenshot saved\n");
            return false;
        }
        auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
        if (!shot || shot->m_data == nullptr) {
            std::fprintf(stderr, "sceneview: the driver gave no screenshot\n");
            return false;
        }
        auto file = RefPtr<IWriteFile>::adopt(createWriteFile(wide(m_options.screenshot), false));
        auto writer = RefPtr<CImageWriterPNG>::adopt(new CImageWriterPNG());
        if (!file || !writer->write(file.get(), shot.get(), 0)) {
            std::fprintf(stderr, "sceneview: cannot write the screenshot %s\n",
                         m_options.screenshot.c_str());
            return false;
        }
        std::printf("sceneview: screenshot saved to %s\n", m_options.screenshot.c_str());
        return true;
    }

    CVYKDevice* m_device;
    SceneManager* m_layer;
    const Options& m_options;
    long m_framesDrawn = 0;
    bool m_finished = false;
    bool m_screenshotOk = true;
};

RefPtr<CVYKDevice> makeDevice(const Options& options, bool* openGL) {
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverOpenGL;
    parameters.width = kDesignWidth;
    parameters.height = kDesignHeight;
    parameters.bits = 32;
    parameters.zBufferBits = 24;
    parameters.fullscreen = options.fullscreen;
    auto device = RefPtr<CVYKDevice>::adopt(createDevice(parameters));
    *openGL = static_cast<bool>(device);
    if (device) return device;
    std::fprintf(stderr,
                 "sceneview: the OpenGL driver could not be created; using the null "
                 "driver\n");
    parameters.driverType = kDriverNull;
    parameters.fullscreen = false;
    return RefPtr<CVYKDevice>::adopt(createDevice(parameters));
}

bool mountAssets(CVYKDevice* device, const std::string& assets) {
    const bool folder = isFolder(assets);
    string password;
    if (!folder && endsWith(assets, ".vca")) password = resolveAssetArchivePassword();
    const char* key = password.empty() ? nullptr : password.c_str();
    if (device->getFileSystem()->addArchive(wide(assets), key) != nullptr) return true;
    std::fprintf(stderr, "sceneview: cannot mount the assets %s\n", assets.c_str());
    return false;
}

int runViewer(const Options& options) {
    registerOpenGLDriver();
    registerOpenALAudioDriver();
    // The device hands the factory to its content processors when it is created.
    if (!registerUiNodeClasses(getNodeFactory())) {
        std::fprintf(stderr, "sceneview: no scene node factory\n");
        return 1;
    }
    velmora::registerWidgetNodeClasses();
    // Level scenes are shown with their game objects.
    velmora::registerLevelNodeClasses(getNodeFactory());
    bool openGL = false;
    RefPtr<CVYKDevice> device = makeDevice(options, &openGL);
    if (!device) {
        std::fprintf(stderr, "sceneview: no device could be created\n");
        return 1;
    }
    // Without OpenGL there is nothing to look at; only a counted run still makes sense.
    if (!openGL && options.frames == 0) return 1;
    device->setWindowCaption(stringw(u"Velmora engine demo"));
    if (!registerSceneContentProcessors(device->getContentProcessorsManager())) {
        std::fprintf(stderr, "sceneview: cannot register the scene content processors\n");
        return 1;
    }
    if (!registerParticleContentProcessors(device->getContentProcessorsManager())) {
        std::fprintf(stderr, "sceneview: cannot register the particle content processors\n");
        return 1;
    }
    if (!mountAssets(device.get(), options.assets)) return 1;
    device->setAudioParametersWithFallback(kOpenALAudio, kAudioThreaded);

    auto content = RefPtr<CContentManager>::adopt(device->createContentManager());
    // Without the pack the scene is still shown, silently.
    auto sounds = loadAs<SoundPack>(content.get(), kSoundPack, kContentTypeSoundPack);
    if (sounds && device->getSoundManager()) {
        sounds->registerSounds(device->getSoundManager());
        device->getSoundManager()->play(NameId("MenuMusic"), true, 0);
    } else {
        std::fprintf(stderr, "sceneview: cannot load the sound pack %s\n", kSoundPack);
    }
    auto layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
    auto layerTimer = RefPtr<CTimerManager>::adopt(device->createTimerManager());
    auto viewer = RefPtr<Viewer>::adopt(new Viewer(device.get(), layer.get(), options));
    int exitCode = 0;
    {
        // Kept for the whole run: it holds the emitters the particle systems clone.
        auto particles = loadAs<ParticleCollection>(content.get(), options.particles,
                                                    kContentTypeParticleCollection);
        auto templates = loadAs<TemplateCollectionNode>(content.get(), options.templates);
        auto scene = loadAs<SceneNode>(content.get(), options.scene);
        if (!particles && options.particlesGiven) {
            std::fprintf(stderr, "sceneview: cannot load the particle collection %s\n",
                         options.particles.c_str());
            exitCode = 1;
        } else if (!templates) {
            std::fprintf(stderr, "sceneview: cannot load the templates %s\n",
                         options.templates.c_str());
            exitCode = 1;
        } else if (!scene) {
            std::fprintf(stderr, "sceneview: cannot load the scene %s\n", options.scene.c_str());
            exitCode = 1;
        } else {
            layer->setDevice(device.get());
            layer->setTimerManager(layerTimer.get());
            layer->setTemplateCollection(templates.get());
            device->addListener(viewer.get(), kViewerPriority);
            device->addListener(layer.get(), kLayerPriority);
            device->addListener(layerTimer.get(), kLayerTimerPriority);
            if (!layer->showScene(scene.get())) {
                std::fprintf(stderr, "sceneview: cannot show the scene %s\n",
                             options.scene.c_str());
                exitCode = 1;
            } else if (openGL) {
                while (device->run()) {
                }
            } else {
                // No window: the frames are posted here, as the main loop would.
                while (!viewer->isFinished()) {
                    auto update = RefPtr<CEvent>::adopt(new CEventUpdate(kNullFrameStepMs));
                    device->dispatch(kDispatchOwnThenChildren, update.get());
                    const long before = viewer->getFramesDrawn();
                    auto render = RefPtr<CEvent>::adopt(new CEventRender());
                    device->dispatch(kDispatchOwnThenChildren, render.get());
                    if (viewer->getFramesDrawn() == before) break;
                }
            }
            if (!viewer->isScreenshotOk()) exitCode = 1;
            // The nodes' textures belong to the driver: the scene and the templates go first.
            layer->showScene(nullptr);
            layer->OnUpdate(0);
            layer->setTemplateCollection(nullptr);
        }
    }
    std::printf("sceneview: %ld frames drawn\n", viewer->getFramesDrawn());
    // The sounds end before their driver goes.
    if (CSoundManager* manager = device->getSoundManager()) manager->clear();
    sounds.release();
    // The content's textures are the driver's too. The device then unlinks whatever still
    // listens to it, and the rest goes in any order.
    content.release();
    device.release();
    if (exitCode == 0 && !openGL) return options.frames > 0 ? 0 : 1;
    return exitCode;
}

}  // namespace
}  // namespace vyk

int main(int argc, char** argv) {
    vyk::Options options;
    const int parsed = vyk::parseOptions(argc, argv, &options);
    if (parsed < 0) return 0;
    if (parsed > 0) return parsed;
    const int exitCode = vyk::runViewer(options);
    vyk::shutdownEngine();
    return exitCode;
}
