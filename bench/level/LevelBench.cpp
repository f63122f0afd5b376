// What a level costs per frame: one update and render of the setting-1 level from the built
// assets on the null driver, with a client at every location and the heroine and her staff
// walking; and the walk grid's path search across the full 52 x 39 grid.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/video/VideoDriver.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/level/WalkGrid.h"
#include "game/widgets/WidgetNodeClasses.h"

namespace {

using namespace vyk;
using namespace velmora;

// The null driver on the fake platform with the clock standing still.
RefPtr<CVYKDevice> makeNullDevice() {
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverNull;
    DevicePlatform platform;
    platform.backend = RefPtr<IPlatformBackend>::adopt(new FakePlatformBackend());
    platform.realTime = [] { return 0u; };
    platform.sleep = [](uint32_t) {};
    return RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
}

// The setting-1 level opened as the game opens it, with what the shop gives up to the act's
// last level and a client at every location.
struct Level1 {
    RefPtr<CVYKDevice> device;
    RefPtr<CContentManager> content;
    RefPtr<SceneManager> layer;
    std::unique_ptr<LevelOpening> opening;
    std::string failure;
    GGameLevelScene* level = nullptr;
    array<GCharacterNode*> walkers;

    bool open() {
        device = makeNullDevice();
        if (!device) return fail("no null device");
        registerLevelNodeClasses(getNodeFactory());
        registerWidgetNodeClasses();
        if (!registerSceneContentProcessors(device->getContentProcessorsManager()))
            return fail("no scene content processors");
        if (device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr) == nullptr)
            return fail("no assets folder " VYK_ASSETS_DIR);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device.get());
        opening = std::make_unique<LevelOpening>(device.get(), content.get(), layer.get());
        if (!opening->runAll()) return fail(opening->getError().c_str());
        level = opening->getLevelScene();
        UpgradeCatalogue* catalogue = opening->getCatalogue();
        catalogue->loadPurchases(11, string("Level11"), nullptr);
        catalogue->setCurrentByType(NameId("Masseur"), NameId("Masseur1"));
        catalogue->setCurrentByType(NameId("Fitness"), NameId("Fitness1"));
        level->applyUpgrades(catalogue, false);
        level->updateDancePadsLayout();
        if (level->getHero() == nullptr) return fail("no heroine");
        for (GLocationNode* location : level->getLocations()) {
            auto* client = new GClientNode(NameKey(), nullptr, layer.get());
            level->getCharactersNode()->addChild(client);
            client->drop();
            client->setLocation(location);
            location->addClient(client);
            const vector3d& at = location->getPosition();
            client->placeAt(vector2d(at.x, at.y - 20.0f));
        }
        walkers.push_back(level->getHero());
        for (GStaffNode* staff : level->getStaffMembers()) walkers.push_back(staff);
        return true;
    }

    bool fail(const char* why) {
        failure = why;
        return false;
    }

    // Keeps everyone walking between two far corners of the floor.
    void keepWalking() {
        for (uint32_t i = 0; i < walkers.size(); ++i) {
            GCharacterNode* walker = walkers[i];
            if (walker->isWalking()) continue;
            const vector3d& at = walker->getPosition();
            const vector2d to = at.x < 512.0f ? vector2d(900.0f - 40.0f * static_cast<float>(i), 700.0f)
                                              : vector2d(80.0f + 40.0f * static_cast<float>(i), 420.0f);
            walker->walkTo(vector2d(at.x, at.y), to, 1);
        }
    }

    // Opens the level, or marks the benchmark skipped with the reason.
    bool openOrSkip(benchmark::State& state) {
        if (open()) return true;
        const std::string reason = failure + " (build the demo_content target)";
        state.SkipWithError(reason.c_str());
        close();
        return false;
    }

    void close() {
        walkers.clear();
        level = nullptr;
        if (layer) {
            layer->showScene(nullptr);
            layer->OnUpdate(0);
            layer->setTemplateCollection(nullptr);
        }
        layer.release();
        opening.reset();
        content.release();
        device.release();
    }
};

void BM_Level1UpdateAndRender(benchmark::State& state) {
    Level1 level1;
    if (!level1.openOrSkip(state)) return;
    IVideoDriver* driver = level1.device->getVideoDriver();
    for (auto _ : state) {
        level1.keepWalking();
        level1.level->OnUpdate(20);
        for (GCharacterNode* walker : level1.walkers) walker->OnUpdate(20);
        for (GLocationNode* location : level1.level->getLocations()) location->OnUpdate(20);
        level1.layer->OnUpdate(20);
        driver->beginScene(true, true, color(0xFF000000u));
        level1.layer->render(driver);
        driver->endScene();
    }
    state.counters["walkers"] = static_cast<double>(level1.walkers.size());
    state.counters["locations"] = static_cast<double>(level1.level->getLocations().size());
    level1.close();
}
BENCHMARK(BM_Level1UpdateAndRender)->Unit(benchmark::kMicrosecond);

// A busy level: the last level of act 1 with its queue made from the level templates, eight
// clients brought into the club (waiting in the queue or standing at the locations), the
// heroine and staff walking, and money labels posted on every frame.
void BM_BusyLevelUpdateAndRender(benchmark::State& state) {
    Level1 level1;
    if (!level1.openOrSkip(state)) return;
    GGameLevelScene* level = level1.level;
    if (level->setLevelFromIndex(*level1.opening->getLevelsConfiguration(), 11)) {
        level->createQueueClients(level->getLevelConfig()->Queue, level1.opening->getTemplates());
        level->releaseAllWaitingClients();
    }
    // Every tracked group may come in at once: the countdowns are run out and the queue moved on
    // until eight are in or nothing more comes.
    int32_t entered = 0;
    for (int32_t round = 0; round < 200 && entered < 8; ++round) {
        for (TrackedClient& record : level->trackedClients()) {
            if (!record.WasInGame && record.TimeBeforeInGame < 0) record.TimeBeforeInGame = 0;
        }
        level->updateQueueCountdown(1);
        // A tenth of a second of the level's clock lets the newcomers walk in.
        if (CTimerManager* timers = level->getTimerManager()) {
            for (int32_t frame = 0; frame < 5; ++frame) timers->update(20);
        }
        // Those at the door are seated where they can be served, as the player's drop does.
        for (GLocationNode* door : level->getClientAppearLocations()) {
            if (door->getClients().empty()) continue;
            GClientNode* client = door->getClients()[0];
            for (GLocationNode* target : level->getLocations()) {
                if (!target->isVisible() || !target->isFree() || !client->canBeServedAt(target))
                    continue;
                RefPtr<CEvent> click =
                    RefPtr<CEvent>::adopt(new GClientClickMessage(client, client, 0));
                level->handleLevelEvent(click.get());
                RefPtr<CEvent> drop = RefPtr<CEvent>::adopt(new GLocationClickMessage(target, false));
                level->handleLevelEvent(drop.get());
                break;
            }
        }
        level->shiftQueue(false);
        entered = 0;
        for (BaseNode* child : level->getCharactersNode()->getChildren())
            entered += child->isKindOf(kNodeTypeIdClient) ? 1 : 0;
        if (!level->hasQueuedClients()) break;
    }
    IVideoDriver* driver = level1.device->getVideoDriver();
    const vyk::stringw label(u"Tip");
    for (auto _ : state) {
        level1.keepWalking();
        level->addMoney(5.0f, 0, vector3d(400.0f, 300.0f, 0.0f), label);
        level->addMoneyDelayed(1, 3, 40);
        level->OnUpdate(20);
        BaseNode* characters = level->getCharactersNode();
        const array<BaseNode*> children(characters->getChildren());
        for (BaseNode* child : children) {
            if (child->isKindOf(kNodeTypeIdCharacter))
                static_cast<GCharacterNode*>(child)->OnUpdate(20);
        }
        for (GLocationNode* location : level->getLocations()) location->OnUpdate(20);
        level1.layer->OnUpdate(20);
        driver->beginScene(true, true, color(0xFF000000u));
        level1.layer->render(driver);
        driver->endScene();
    }
    state.counters["clients"] = static_cast<double>(entered);
    state.counters["walkers"] = static_cast<double>(level1.walkers.size());
    level1.close();
}
BENCHMARK(BM_BusyLevelUpdateAndRender)->Unit(benchmark::kMicrosecond);

// The full grid with a comb of walls, each with a gap at alternate ends, so that the search
// opens most cells.
void BM_PathSearchFullGrid(benchmark::State& state) {
    WalkGrid grid;
    for (int32_t x = 4; x < grid.getWidth() - 2; x += 6) {
        const bool gapAtTop = (x / 6) % 2 == 0;
        for (int32_t y = 0; y < grid.getHeight(); ++y) {
            if (gapAtTop ? y < 3 : y >= grid.getHeight() - 3) continue;
            grid.setCost(x, y, 255);
        }
    }
    const bool smooth = state.range(0) != 0;
    array<GridCell> path;
    for (auto _ : state) {
        const bool found = grid.findPath(0, grid.getHeight() / 2, grid.getWidth() - 1,
                                         grid.getHeight() / 2, path, smooth);
        benchmark::DoNotOptimize(found);
    }
    state.counters["cells"] = static_cast<double>(path.size());
}
BENCHMARK(BM_PathSearchFullGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
