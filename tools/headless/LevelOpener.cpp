/*
 * Opens a level headlessly for tests: open mounts the assets on the given device or a null one,
 * registers the node classes and content processors, and lets a LevelOpening run its steps onto a
 * depth-sorted scene manager (layer), after which take keeps references to what the opening built.
 * Tests then drive the level through advance or run, mouse and settle, all acting on that layer.
 * The optional parts (the money handler, the layer's own timer manager, the device listener) are
 * noted in flags, so close removes only what open added. open calls close first, so one opener can
 * be opened again.
 */
#include "tools/headless/LevelOpener.h"

#include "engine/core/EngineServices.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/device/CursorControl.h"
#include "engine/device/TimerManager.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelNodeClasses.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tools/headless/NullLevelDevice.h"

namespace velmora::test {

using namespace vyk;

void PlayerHost::sendMouse(CVYKDevice* device, SceneManager* layer, Mouse what,
                           const vector2di& point) {
    RefPtr<CEvent> event;
    switch (what) {
        case Mouse::Move:
            // Only a move repositions the device cursor, and only when the device has one; down
            // and up are sent at the given point without touching it.
            if (CCursorControl* cursor = device->getCursorControl())
                cursor->setPosition(point.x, point.y);
            event = RefPtr<CEvent>::adopt(new CEventMouseMove(point.x, point.y));
            break;
        case Mouse::Down:
            event = RefPtr<CEvent>::adopt(new CEventMouseLeftDown(point.x, point.y));
            break;
        case Mouse::Up:
            event = RefPtr<CEvent>::adopt(new CEventMouseLeftUp(point.x, point.y));
            break;
    }
    // The event is released when event goes out of scope after this call.
    layer->passToChildren(kDispatchChildrenThenOwn, event.get());
}

void seedRandom(int32_t seed) {
    CEngineServices* services = getEngineServices();
    // A missing service or generator makes this do nothing; otherwise the generator is replaced by
    // a default-constructed one before seeding, so no earlier draw affects the sequence.
    if (CRandom* random = services != nullptr ? services->getRandom() : nullptr) {
        *random = CRandom();
        random->seed(seed);
    }
}

bool LevelOpener::MoneyHud::handle(CEvent* event) {
    GGameLevelScene* scene = m_owner.level.get();
    // Other messages, and money messages that arrive while no level is open, return false so later
    // handlers still see them; the type id check is what permits the static_cast below.
    if (event->getTypeId() != kMsgMoneyEarned || scene == nullptr) return false;
    auto* earned = static_cast<GMoneyEarnedMessage*>(event);
    scene->getMoneyLedger().creditShown(earned->getMoneyCategory(), earned->getAmount(),
                                        kMoneyEffectMs);
    return true;
}

bool LevelOpener::open(const Options& options) {
    // Everything from an earlier open is released first.
    close();
    if (options.device != nullptr) {
        // The caller's device is shared, while makeNullDevice's is already owned; backend is set
        // only on the null device.
        device = RefPtr<CVYKDevice>::share(options.device);
    } else {
        device = makeNullDevice(&backend);
        if (!device) return fail("no null device");
    }
    registerLevelNodeClasses(getNodeFactory());
    // The level's looks use the game's widgets (sectors, progress), as the intro registers them,
    // and spawners (a client's ability at work), as the game's start-up registers them.
    registerWidgetNodeClasses();
    registerParticleLayer();
    if (!registerSceneContentProcessors(device->getContentProcessorsManager()))
        return fail("could not set up the scene content processors");
    IFileSystem* files = device->getFileSystem();
    if (!options.frontFolder.empty() &&
        files->addArchive(stringw(options.frontFolder.c_str()), nullptr) == nullptr)
        return fail("cannot mount " + options.frontFolder);
    // An empty option falls back to the build's VYK_ASSETS_DIR.
    const std::string assets = options.assets.empty() ? VYK_ASSETS_DIR : options.assets;
    if (files->addArchive(stringw(assets.c_str()), nullptr) == nullptr)
        return fail("could not set up the assets folder " + assets);
    // Runs after every folder is mounted and before the content manager exists.
    if (options.prepare) options.prepare(device.get());
    content = RefPtr<CContentManager>::adopt(device->createContentManager());
    layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
    layer->setDevice(device.get());
    // The application's level scene manager draws by depth; so does this one.
    layer->setDepthSort(true);
    if (options.creditsMoney) {
        // The level posts its messages for the HUD to its parent, the layer.
        layer->setEventMask(layer->getEventMask() | kEventCategoryGameMessage);
        layer->addHandlerBefore(&m_hud);
        m_hudInstalled = true;
    }
    opening = std::make_unique<LevelOpening>(device.get(), content.get(), layer.get());
    opening->setLevelIndex(options.level);
    if (options.player != nullptr) {
        opening->setPlayer(options.player);
    } else {
        player.setInt("PlayerDifficulty", options.easy ? 1 : 0);
        opening->setPlayer(&player);
    }
    if (options.club > 0) {
        // The configurations and the level's own catalogue first, then the other club.
        if (!opening->runNextStep()) return fail(opening->getError().c_str());
        opening->getLevelConfig()->SettingIndex = options.club;
    }
    if (!opening->runAll()) return fail(opening->getError().c_str());
    take();
    // Seeded before restart, so the restarted level draws from the fresh sequence.
    if (options.seed) seedRandom(*options.seed);
    if (options.started && !restart()) return fail("the level did not start again");
    if (level->getHero() == nullptr) return fail("the level has no heroine");
    if (options.layerTimer) {
        // Only installed on the layer here; nothing in the opener updates it.
        layerTimer = RefPtr<CTimerManager>::adopt(new CTimerManager());
        layer->setTimerManager(layerTimer.get());
    }
    if (options.windowInput) {
        device->addListener(layer.get(), 2);
        m_listening = true;
        // What the window said on opening is through before the test acts.
        if (backend != nullptr) {
            // Only the opener's own device has a fake backend to drain, so on a given device this
            // is skipped.
            while (backend->getPendingMessageCount() > 0)
                device->run();
        }
    }
    return true;
}

bool LevelOpener::switchLevel(int32_t levelIndex) {
    if (!opening || !opening->switchLevel(levelIndex)) return fail("no such level");
    return true;
}

bool LevelOpener::restart() {
    if (!opening || !opening->restartLevel(true)) return false;
    // Reached only when the restart succeeded.
    level->releaseAllWaitingClients();
    return true;
}

void LevelOpener::close() {
    // The layer is removed only if open added it.
    if (m_listening && device && layer) device->removeListener(layer.get());
    m_listening = false;
    if (m_hudInstalled && layer) layer->removeHandlerBefore(&m_hud);
    m_hudInstalled = false;
    // The layer drops the timer manager before layerTimer is released below.
    if (layer && layerTimer) layer->setTimerManager(nullptr);
    if (layer) {
        // The scene is hidden and a zero-time update is run before the template collection is
        // cleared and the references go.
        layer->showScene(nullptr);
        layer->OnUpdate(0);
        layer->setTemplateCollection(nullptr);
    }
    layer.release();
    layerTimer.release();
    level.release();
    templates.release();
    catalogue.release();
    levels.release();
    configs.release();
    opening.reset();
    content.release();
    // The fake backend was owned by the device, so the raw pointer is cleared before the device
    // goes.
    backend = nullptr;
    device.release();
}

void LevelOpener::run(int32_t ms) {
    // Whole frames only, rounding up: run(50) advances 20, 20 and 20 ms, so 60 ms in all; zero or
    // negative ms does nothing.
    for (; ms > 0; ms -= kFrameMs)
        advance(kFrameMs);
}

void LevelOpener::advance(int32_t ms) {
    // The level's clock: the level, its characters and locations are registered on it, and it
    // runs the looks' animations, whose ends move the clients on.
    if (CTimerManager* timers = level->getTimerManager())
        timers->update(static_cast<uint32_t>(ms));
    else
        level->OnUpdate(ms);
    layer->OnUpdate(ms);
}

void LevelOpener::mouse(Mouse what, const vector2di& point) {
    sendMouse(device.get(), layer.get(), what, point);
}

void LevelOpener::settle() {
    // A zero-time update delivers pending events without moving any clock.
    layer->OnUpdate(0);
}

bool LevelOpener::fail(const std::string& what) {
    failure = what;
    return false;
}

void LevelOpener::take() {
    // Shared references keep these objects alive on the opener's side; close releases them before
    // it resets opening.
    configs = RefPtr<ObjectConfigurations>::share(opening->getObjectConfigurations());
    levels = RefPtr<LevelsConfiguration>::share(opening->getLevelsConfiguration());
    catalogue = RefPtr<UpgradeCatalogue>::share(opening->getCatalogue());
    templates = RefPtr<TemplateCollectionNode>::share(opening->getTemplates());
    level = RefPtr<GGameLevelScene>::share(opening->getLevelScene());
}

}  // namespace velmora::test
