#include "tests/game/minigames/MiniGameOpener.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/io/FileSystem.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/scene/NodeFactory.h"
#include "engine/ui/UiNodeClasses.h"
#include "game/level/ClientNode.h"
#include "game/minigames/MiniGameConfiguration.h"
#include "game/minigames/MiniGameNodeClasses.h"

namespace velmora::test {

using namespace vyk;

// Counts the level's returns from a mini-game, as the level itself sees them.
class MiniGameOpener::ReturnCounter final : public IEventHandler {
public:
    explicit ReturnCounter(GGameLevelScene* level) : m_level(level) {}
    bool handle(CEvent* event) override {
        if (event->getTypeId() != CEventSceneTransitionOut::kTypeId) return false;
        auto* transition = static_cast<CEventSceneTransitionOut*>(event);
        SceneNode* from = transition->getFromScene();
        if (transition->getToScene() == m_level && from != nullptr &&
            from->isKindOf(kNodeTypeIdMiniGameScene))
            ++count;
        return false;
    }
    int32_t count = 0;

private:
    GGameLevelScene* m_level;
};

MiniGameOpener::MiniGameOpener() = default;

MiniGameOpener::~MiniGameOpener() {
    if (m_returns && m_setup.level) m_setup.level->removeHandlerBefore(m_returns.get());
    m_returns.reset();
    m_game.release();
    if (m_device && m_setup.layer) m_device->removeListener(m_setup.layer.get());
    if (m_setup.layer) m_setup.layer->setTimerManager(nullptr);
    m_setup.close();
    m_layerTimer.release();
    setMiniGameFileSystem(nullptr);
    m_device.release();
}

bool MiniGameOpener::openLevel(int32_t levelIndex, int32_t seed, const std::string& extraFolder,
                               bool withConfigurations, CVYKDevice* device) {
    if (device != nullptr) {
        m_device = RefPtr<CVYKDevice>::share(device);
    } else {
        DeviceCreationParameters parameters;
        parameters.driverType = kDriverNull;
        DevicePlatform platform;
        m_backend = new FakePlatformBackend();
        platform.backend = RefPtr<IPlatformBackend>::adopt(m_backend);
        platform.realTime = [] { return 0u; };
        platform.sleep = [](uint32_t) {};
        m_device = RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
    }
    if (!m_device) {
        failure = "no device";
        return false;
    }
    IFileSystem* files = m_device->getFileSystem();
    if (!extraFolder.empty() &&
        files->addArchive(stringw(extraFolder.c_str()), nullptr) == nullptr) {
        failure = "cannot mount " + extraFolder;
        return false;
    }
    // As the intro registers the games: the level scenes read the files through the game's
    // file system.
    // The games' balls and buttons are the engine's controls, which the application registers.
    registerUiNodeClasses(getNodeFactory());
    registerMiniGameNodeClasses();
    if (withConfigurations) {
        setMiniGameFileSystem(files);
    } else {
        setMiniGameFileSystem(RefPtr<IFileSystem>::adopt(new CLinuxFileSystem()).get());
    }
    if (CRandom* random = getEngineServices()->getRandom()) {
        *random = CRandom();
        random->seed(seed);
    }
    if (!m_setup.open(m_device.get(), levelIndex)) {
        failure = m_setup.failure;
        return false;
    }
    m_setup.opening->restartLevel(true);
    m_setup.level->releaseAllWaitingClients();
    m_layerTimer = RefPtr<CTimerManager>::adopt(new CTimerManager());
    m_setup.layer->setTimerManager(m_layerTimer.get());
    m_device->addListener(m_setup.layer.get(), 2);
    m_returns = std::make_unique<ReturnCounter>(m_setup.level.get());
    m_setup.level->addHandlerBefore(m_returns.get());
    if (m_backend != nullptr) {
        while (m_backend->getPendingMessageCount() > 0)
            m_device->run();
    }
    // The level's transition in settles before a game opens over it.
    frames(20);
    return true;
}

GMiniGameScene* MiniGameOpener::openGame(const stringw& sceneFile, uint32_t levelPosition,
                                         GClientNode* client) {
    ContentObject* loaded = m_setup.content->load(kContentTypeSceneNode, sceneFile, false);
    auto* node = dynamic_cast<BaseNode*>(loaded);
    if (node == nullptr || !node->isKindOf(kNodeTypeIdMiniGameScene)) {
        if (loaded != nullptr) loaded->drop();
        failure = "no mini-game in the scene file";
        return nullptr;
    }
    m_game = RefPtr<GMiniGameScene>::adopt(static_cast<GMiniGameScene*>(node));
    // Over the level, which stays drawn beneath; closing returns to it.
    if (!m_setup.level->showScene(m_game.get(), true)) {
        failure = "the level's scene manager did not show the game";
        return nullptr;
    }
    MiniGameLaunchRecord launch;
    launch.levelIndex = levelPosition;
    launch.client = client;
    m_game->setUp(launch);
    return m_game.get();
}

namespace {

GClientNode* findClient(BaseNode* node) {
    for (BaseNode* child : node->getChildren()) {
        if (child->isKindOf(kNodeTypeIdClient)) return static_cast<GClientNode*>(child);
        if (GClientNode* found = findClient(child)) return found;
    }
    return nullptr;
}

}  // namespace

GClientNode* MiniGameOpener::someClient() {
    for (int32_t i = 0; i < 1500; ++i) {
        if (GClientNode* client = findClient(m_setup.level.get())) return client;
        frame();
    }
    failure = "no client came in";
    return nullptr;
}

void MiniGameOpener::frame(int32_t ms) {
    const RefPtr<GMiniGameScene> keep = m_game;
    m_layerTimer->update(static_cast<uint32_t>(ms));
    if (CTimerManager* timers = m_setup.level->getTimerManager())
        timers->update(static_cast<uint32_t>(ms));
    if (m_game) {
        if (CTimerManager* timers = m_game->getTimerManager())
            timers->update(static_cast<uint32_t>(ms));
    }
    // Drawing brings the transforms up to date, which the hit tests use.
    m_setup.layer->render(m_device->getVideoDriver());
}

void MiniGameOpener::frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        frame();
}

bool MiniGameOpener::isLevelCurrent() const {
    return m_setup.layer->getCurrentScene() == m_setup.level.get() &&
           !m_setup.layer->isInTransition(m_setup.level.get());
}

bool MiniGameOpener::waitUntilClosed(int32_t maxFrames) {
    for (int32_t i = 0; i < maxFrames; ++i) {
        if (isLevelCurrent() && (!m_game || m_game->getParent() == nullptr)) return true;
        frame();
    }
    return isLevelCurrent();
}

int32_t MiniGameOpener::levelReturns() const {
    return m_returns ? m_returns->count : 0;
}

void MiniGameOpener::send(const PlatformMessage& message) {
    if (m_backend == nullptr) return;
    m_backend->pushMessage(message);
    while (m_backend->getPendingMessageCount() > 0)
        m_device->run();
    m_setup.layer->OnUpdate(0);
}

void MiniGameOpener::mouseDown(int32_t x, int32_t y) {
    if (m_backend != nullptr) m_backend->movePointer(x, y);
    send(makeMouseMessage(PlatformMessageType::MouseMove, x, y));
    send(makeMouseMessage(PlatformMessageType::MouseButtonDown, x, y));
}

void MiniGameOpener::click(int32_t x, int32_t y) {
    mouseDown(x, y);
    send(makeMouseMessage(PlatformMessageType::MouseButtonUp, x, y));
}

}  // namespace velmora::test
