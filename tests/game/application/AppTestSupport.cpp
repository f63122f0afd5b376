#include "tests/game/application/AppTestSupport.h"

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Utf.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/ui/SoundNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/NullDriver.h"
#include "game/level/ClientNode.h"

namespace velmora::test {

using namespace vyk;

bool FakeOpenGL::failing = false;
int32_t FakeOpenGL::failWidth = 0;
int32_t FakeOpenGL::calls = 0;

IVideoDriver* FakeOpenGL::create(const DeviceCreationParameters& parameters,
                                 IFileSystem* fileSystem, IPlatformBackend*) {
    ++calls;
    if (failing || (failWidth != 0 && parameters.width == failWidth)) return nullptr;
    return createNullDriver(fileSystem,
                            dimension2du(static_cast<uint32_t>(parameters.width),
                                         static_cast<uint32_t>(parameters.height)),
                            static_cast<uint32_t>(parameters.bits));
}

GameHarness::GameHarness(int32_t desktopHeight)
    : m_dataHome("XDG_DATA_HOME", (m_home.path() / "data").c_str()),
      m_runtime("XDG_RUNTIME_DIR", nullptr) {
    FakeOpenGL::failing = false;
    FakeOpenGL::failWidth = 0;
    FakeOpenGL::calls = 0;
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
    platform.sleep = [](uint32_t) {};
    m_device = RefPtr<CVYKDevice>::adopt(createDevice(DeviceCreationParameters(), platform));
    registerSceneContentProcessors(m_device->getContentProcessorsManager());
    registerParticleContentProcessors(m_device->getContentProcessorsManager());
    g_baseDirectory = fromUtf8(string(VELMORA_TEST_BUILD_DIR "/"));
}

GameHarness::~GameHarness() {
    m_app.release();
    m_device.release();
    CVYKDevice::registerVideoDriverCreator(kDriverOpenGL, m_previousGL);
    g_baseDirectory = stringw();
    g_cheatsEnabled = false;
    GClientNode::setShowNames(false);
}

bool GameHarness::init() {
    m_app = RefPtr<GApplication>::adopt(new GApplication(m_device.get()));
    return m_app->init(stringw(), stringw());
}

CProfile* GameHarness::addCurrentPlayer(const char16_t* name) {
    CProfileManager* profiles = m_device->getProfileManager();
    profiles->addProfile(stringw(name));
    profiles->setCurrentProfile(profiles->getProfileCount() - 1);
    return profiles->getCurrentProfile();
}

void GameHarness::update(uint32_t dt, int count) {
    for (int i = 0; i < count; ++i) {
        auto event = RefPtr<CEvent>::adopt(new CEventUpdate(dt));
        m_device->dispatch(kDispatchOwnThenChildren, event.get());
        auto render = RefPtr<CEvent>::adopt(new CEventRender());
        m_device->dispatch(kDispatchOwnThenChildren, render.get());
    }
}

}  // namespace velmora::test
