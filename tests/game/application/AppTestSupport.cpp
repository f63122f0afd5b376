/*
 * Test support for driving the whole game without a real window or GPU. FakeOpenGL is installed as
 * the OpenGL driver creator and hands out null drivers, optionally ones whose textures are
 * pixel-less but sized like their images. GameHarness installs that creator, gives a fake platform
 * backend one desktop mode, and makes the device; init() then makes the application and seeds its
 * random numbers. Tests call init() before addCurrentPlayer, update or the click helpers.
 * FakeOpenGL's statics are process-wide: each harness resets them on construction and puts the
 * previous creator back on destruction.
 */
#include "tests/game/application/AppTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/core/Utf.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/ui/SoundNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/NullDriver.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/ClientNode.h"

namespace velmora::test {

using namespace vyk;

namespace {

// Pictures without pixels: a sprite is hit on its whole rectangle. They keep their picture's
// format, as the OpenGL driver does (a one-byte alpha picture included).
class SizedTexture : public ITexture {
public:
    // There is no pixel storage: lock gives null and the pitch is 0. The one size serves as both
    // image size and texture size.
    SizedTexture(const dimension2du& size, PixelFormat format) : m_size(size), m_format(format) {}
    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const dimension2du& getImageSize() const override { return m_size; }
    const dimension2du& getSize() const override { return m_size; }
    DriverType getDriverType() const override { return kDriverNull; }
    PixelFormat getColorFormat() const override { return m_format; }
    uint32_t getPitch() const override { return 0; }

private:
    dimension2du m_size;
    PixelFormat m_format;
};

class TexturedNullDriver : public CNullDriver {
public:
    TexturedNullDriver(IFileSystem* fileSystem, const dimension2du& size, uint32_t bits)
        : CNullDriver(fileSystem, size, bits) {}
    // A null image gives no texture. Otherwise each call makes a new texture with the image's
    // width, height and format.
    ITexture* createDeviceTexture(CImage* image) override {
        if (image == nullptr) return nullptr;
        return new SizedTexture(dimension2du(static_cast<uint32_t>(image->m_width),
                                             static_cast<uint32_t>(image->m_height)),
                                image->m_format);
    }
    // The texture size equals the image size, with no rounding. A 300x70 picture stays 300x70, so
    // a sprite's hit area matches its drawn rectangle.
    dimension2du getTextureSizeFor(const dimension2du& imageSize) const override {
        return imageSize;
    }
};

}  // namespace

// These are only defaults; GameHarness's constructor sets every one of them again.
bool FakeOpenGL::textures = false;
bool FakeOpenGL::failing = false;
int32_t FakeOpenGL::failWidth = 0;
int32_t FakeOpenGL::calls = 0;
uint32_t FakeOpenGL::makingMs = 0;

// Every call is counted, failing ones included. The sleep comes before the failure check, so a
// failing creation also takes makingMs.
IVideoDriver* FakeOpenGL::create(const DeviceCreationParameters& parameters,
                                 IFileSystem* fileSystem, IPlatformBackend*) {
    ++calls;
    if (makingMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(makingMs));
    // A failWidth of 0 disables the width check. With failWidth 800, an 800x600 request gives null
    // while a 1024x768 one succeeds.
    if (failing || (failWidth != 0 && parameters.width == failWidth)) return nullptr;
    if (textures) {
        return new TexturedNullDriver(fileSystem,
                                      dimension2du(static_cast<uint32_t>(parameters.width),
                                                   static_cast<uint32_t>(parameters.height)),
                                      static_cast<uint32_t>(parameters.bits));
    }
    return createNullDriver(fileSystem,
                            dimension2du(static_cast<uint32_t>(parameters.width),
                                         static_cast<uint32_t>(parameters.height)),
                            static_cast<uint32_t>(parameters.bits));
}

// m_home is declared before m_dataHome, so its path already exists when XDG_DATA_HOME is pointed
// at home/data. The second ScopedEnv is given null for XDG_RUNTIME_DIR.
GameHarness::GameHarness(int32_t desktopHeight)
    : m_dataHome("XDG_DATA_HOME", (m_home.path() / "data").c_str()),
      m_runtime("XDG_RUNTIME_DIR", nullptr) {
    FakeOpenGL::failing = false;
    FakeOpenGL::failWidth = 0;
    FakeOpenGL::calls = 0;
    FakeOpenGL::textures = false;
    FakeOpenGL::makingMs = 0;
    // The creator that was registered before is kept so the destructor can restore it.
    m_previousGL = CVYKDevice::registerVideoDriverCreator(kDriverOpenGL, &FakeOpenGL::create);
    registerSceneLayer();
    registerUiNodeClasses(getNodeFactory());
    registerSoundNode(getNodeFactory());
    m_backend = RefPtr<FakePlatformBackend>::adopt(new FakePlatformBackend());
    array<PlatformDisplayMode> modes;
    PlatformDisplayMode desktop;
    desktop.width = 1280;
    desktop.height = desktopHeight;
    desktop.bits = 32;
    modes.push_back(desktop);
    m_backend->setDisplayModes(modes, desktop);
    DevicePlatform platform;
    platform.backend = m_backend;
    // The platform's sleep returns at once, so device waits cost the tests no time.
    platform.sleep = [](uint32_t) {};
    {
        // The device comes before the log file, as in the program.
        const LogMuteScope hold(&m_startLines);
        // Lines the device logs while it is made are gathered in m_startLines; init passes them to
        // the application.
        m_device = RefPtr<CVYKDevice>::adopt(createDevice(DeviceCreationParameters(), platform));
    }
    registerSceneContentProcessors(m_device->getContentProcessorsManager());
    registerParticleContentProcessors(m_device->getContentProcessorsManager());
    // The trailing slash matters, because asset paths are appended to this directory. A test that
    // wants another base directory must set it after construction, as this line overwrites it.
    g_baseDirectory = fromUtf8(string(VELMORA_TEST_BUILD_DIR "/"));
}

// The application is released before the device it was made from. The globals that tests may
// change are then put back.
GameHarness::~GameHarness() {
    m_app.release();
    m_device.release();
    CVYKDevice::registerVideoDriverCreator(kDriverOpenGL, m_previousGL);
    g_baseDirectory = stringw();
    g_cheatsEnabled = false;
    GClientNode::setShowNames(false);
}

bool GameHarness::init(const stringw& extraContentFolder) {
    m_app = RefPtr<GApplication>::adopt(new GApplication(m_device.get()));
    m_app->setStartLines(m_startLines);
    if (!m_app->init(stringw(), extraContentFolder)) return false;
    // The game seeds its random numbers from the clock; a test plays the same game on every
    // run, so that a loss is the same loss the next time. VELMORA_TEST_SEED plays another one.
    int32_t seed = kTestSeed;
    // Only a non-empty value overrides the seed, and it is read as base 10. "42" gives seed 42,
    // while text that is not a number gives 0.
    if (const char* chosen = std::getenv("VELMORA_TEST_SEED"); chosen != nullptr && *chosen)
        seed = static_cast<int32_t>(std::strtol(chosen, nullptr, 10));
    if (CEngineServices* services = getEngineServices())
        if (CRandom* random = services->getRandom()) random->seed(seed);
    return true;
}

void setWonFirstTwoLevels(CProfile* player) {
    player->setInt("LevelIndex", 3);
    player->setInt("MaxUnlockedLevelIndex", 2);
    player->setString("Level1Stats", "300;61000;12");
    player->setString("Level2Stats", "250;58000;10");
}

// textures must be set before init(), because the driver is created during init.
CProfile* GameHarness::startWithPlayer(bool tutorials) {
    FakeOpenGL::textures = true;
    if (!init()) return nullptr;
    CProfile* player = addCurrentPlayer(u"Ines");
    if (player != nullptr) player->setBool("ShowTutorialOn", tutorials);
    return player;
}

CProfile* GameHarness::addCurrentPlayer(const char16_t* name) {
    CProfileManager* profiles = m_device->getProfileManager();
    profiles->addProfile(stringw(name));
    // The new profile is taken to be the last one. The result of addProfile is not checked, so if
    // the add fails, the last existing profile becomes current.
    profiles->setCurrentProfile(profiles->getProfileCount() - 1);
    return profiles->getCurrentProfile();
}

// Each step dispatches one update event and then one render event. A count of 0 dispatches
// nothing.
void GameHarness::update(uint32_t dt, int count) {
    for (int i = 0; i < count; ++i) {
        auto event = RefPtr<CEvent>::adopt(new CEventUpdate(dt));
        m_device->dispatch(kDispatchOwnThenChildren, event.get());
        auto render = RefPtr<CEvent>::adopt(new CEventRender());
        m_device->dispatch(kDispatchOwnThenChildren, render.get());
    }
}

SceneNode* GameHarness::currentScene() const {
    SceneManager* layer = m_app ? m_app->getMainSceneManager() : nullptr;
    return layer != nullptr ? layer->getCurrentScene() : nullptr;
}

SceneNode* GameHarness::waitForScene(int32_t typeId, int maxUpdates) {
    // The scene is checked before each update, so an already current scene returns without any
    // update. One more check follows the last update.
    for (int i = 0; i < maxUpdates; ++i) {
        SceneNode* scene = currentScene();
        if (scene != nullptr && scene->getTypeId() == typeId) return scene;
        update(30);
    }
    SceneNode* scene = currentScene();
    return scene != nullptr && scene->getTypeId() == typeId ? scene : nullptr;
}

void GameHarness::click(float designX, float designY) {
    const vector3d& scale = m_app->getViewScale();
    const vector3d& offset = m_app->getViewOffset();
    // The design point is scaled and offset into the window, then rounded half up. With scale
    // 1.40625 and offset 240, design x 512 gives 720 + 240 = 960.
    clickPixel(static_cast<int32_t>(designX * scale.x + offset.x + 0.5f),
               static_cast<int32_t>(designY * scale.y + offset.y + 0.5f));
}

void GameHarness::clickPixel(int32_t x, int32_t y) {
    m_backend->movePointer(x, y);
    for (const PlatformMessageType type :
         {PlatformMessageType::MouseMove, PlatformMessageType::MouseButtonDown,
          PlatformMessageType::MouseButtonUp}) {
        m_backend->pushMessage(makeMouseMessage(type, x, y));
        // Each message is drained from the backend queue before the next one is pushed, so the
        // move, press and release are handled in that order.
        while (m_backend->getPendingMessageCount() > 0)
            m_device->run();
    }
}

bool GameHarness::clickNode(BaseNode* node) {
    IVideoDriver* driver = m_device->getVideoDriver();
    if (node == nullptr || driver == nullptr) return false;
    // Nodes are placed in window pixels (the design area scaled into the window): the window
    // in steps of 4 pixels, then the middle of the box of the points that hit.
    const dimension2du size = driver->getScreenSize();
    // Points are sampled at 2, 6, 10 and so on. If nothing hits, right stays -1 and left stays at
    // the maximum, which makes the test below fail.
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int32_t y = 2; y < static_cast<int32_t>(size.height); y += 4) {
        for (int32_t x = 2; x < static_cast<int32_t>(size.width); x += 4) {
            if (node->hitTestTree(vector3d(static_cast<float>(x), static_cast<float>(y), 0.0f)) ==
                nullptr)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left) return false;
    // The click lands at the centre of the hit box. Hits from x 102 to 198 give x 150.
    clickPixel((left + right) / 2, (top + bottom) / 2);
    return true;
}

BaseNode* GameHarness::findNode(BaseNode* scene, const char* name) {
    if (scene == nullptr) return nullptr;
    const NameId wanted(name);
    if (scene->getName() == wanted) return scene;
    // A control's template root is searched before its children. The search is depth-first and the
    // first match wins.
    if (const auto* control = kindCast<ControlNode>(scene)) {
        if (BaseNode* found = findNode(control->getTemplateRoot(), name)) return found;
    }
    for (BaseNode* child : scene->getChildren()) {
        if (BaseNode* found = findNode(child, name)) return found;
    }
    return nullptr;
}

bool GameHarness::clickNamed(const char* name) {
    return clickNode(findNode(currentScene(), name));
}

SceneNode* GameHarness::playToLoadingScene() {
    // With no scene, the type reads as 0, which matches none of the scene types checked below.
    const auto typeOf = [this]() {
        SceneNode* scene = currentScene();
        return scene != nullptr ? scene->getTypeId() : 0;
    };
    // NewGameButton is clicked only on the main menu. From any other scene, the loop continues
    // from wherever the game already is.
    if (typeOf() == kNodeTypeIdMainMenuScene && !clickNamed("NewGameButton")) return nullptr;
    // At most 20 updates are spent waiting for the map, the comic or the loading scene; after that
    // the result is null.
    for (int i = 0; i < 20; ++i) {
        const int32_t type = typeOf();
        if (type == kNodeTypeIdLoadingLevelScene) return currentScene();
        if (type == kNodeTypeIdMapScene || type == kNodeTypeIdComicsScene) {
            // Its transition ends before its buttons take a click.
            update(30, 40);
            // A comic is left through NextButton, and the map through PlayButton.
            if (!clickNamed(typeOf() == kNodeTypeIdComicsScene ? "NextButton" : "PlayButton"))
                return nullptr;
            return waitForScene(kNodeTypeIdLoadingLevelScene, 20);
        }
        update(30);
    }
    return nullptr;
}

}  // namespace velmora::test
