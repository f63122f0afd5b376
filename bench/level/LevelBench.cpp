// What a level costs per frame: one update and render of the setting-1 level from the built
// assets on the null driver, with a client at every location and the heroine and her staff
// walking; and the walk grid's path search across the full 52 x 39 grid. The busy level is also
// drawn through the OpenGL driver in a 1024 x 768 window (needs an X display; under Xvfb set
// LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software renderer). VELMORA_BENCH_ASSETS names another
// built assets folder to measure instead, so that two builds of the content compare in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/NullDriver.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"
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
#include "tools/headless/HeadlessPlayer.h"
#include "tools/headless/NullLevelDevice.h"

namespace {

using namespace vyk;
using namespace velmora;

// The level the busy benchmark plays: the last of act 1.
constexpr int32_t kBusyLevel = 11;

// A 1024 x 768 window with the OpenGL driver on the real platform, or null without one.
RefPtr<CVYKDevice> makeOpenGLDevice() {
    if (std::getenv("DISPLAY") == nullptr) return RefPtr<CVYKDevice>();
    registerOpenGLDriver();
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverOpenGL;
    parameters.width = 1024;
    parameters.height = 768;
    parameters.bits = 32;
    auto device = RefPtr<CVYKDevice>::adopt(createDevice(parameters));
    if (device && (device->getVideoDriver() == nullptr ||
                   device->getVideoDriver()->getDriverType() != kDriverOpenGL))
        device.release();
    return device;
}

stringw assetsFolder() {
    const char* chosen = std::getenv("VELMORA_BENCH_ASSETS");
    const char* folder = chosen != nullptr && *chosen != 0 ? chosen : VYK_ASSETS_DIR;
    return fromUtf8(folder, static_cast<uint32_t>(std::strlen(folder)));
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
    // Drawn through the OpenGL driver in a window instead of the null driver.
    bool openGL = false;

    // busy: textures are stand-ins of the images' sizes, the layer draws by depth as the game's
    // level layer does, and no bare clients are put at the locations.
    bool open(bool busy) {
        device = openGL ? makeOpenGLDevice() : test::makeNullDevice();
        if (!device) return fail(openGL ? "no OpenGL window (needs DISPLAY)" : "no null device");
        if (busy && !openGL)
            static_cast<CNullDriver*>(device->getVideoDriver())->setMakesStandInTextures(true);
        // The club's templates hold nine-grid backgrounds, as in the game.
        registerUiNodeClasses(getNodeFactory());
        registerLevelNodeClasses(getNodeFactory());
        registerWidgetNodeClasses();
        if (!registerSceneContentProcessors(device->getContentProcessorsManager()))
            return fail("no scene content processors");
        if (device->getFileSystem()->addArchive(assetsFolder(), nullptr) == nullptr)
            return fail("no assets folder");
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device.get());
        if (busy) layer->setDepthSort(true);
        opening = std::make_unique<LevelOpening>(device.get(), content.get(), layer.get());
        if (busy) opening->setLevelIndex(kBusyLevel);
        if (!opening->runAll()) return fail(opening->getError().c_str());
        level = opening->getLevelScene();
        UpgradeCatalogue* catalogue = opening->getCatalogue();
        catalogue->loadPurchases(11, string("Level11"), nullptr);
        catalogue->setCurrentByType(NameId("Masseur"), NameId("Masseur1"));
        catalogue->setCurrentByType(NameId("Fitness"), NameId("Fitness1"));
        level->applyUpgrades(catalogue, false);
        level->updateDancePadsLayout();
        if (level->getHero() == nullptr) return fail("no heroine");
        if (busy) return true;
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
        for (GStaffNode* staff : level->getStaffMembers())
            walkers.push_back(staff);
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
            const vector2d to = at.x < 512.0f
                                    ? vector2d(900.0f - 40.0f * static_cast<float>(i), 700.0f)
                                    : vector2d(80.0f + 40.0f * static_cast<float>(i), 420.0f);
            walker->walkTo(vector2d(at.x, at.y), to, 1);
        }
    }

    // Opens the level, or marks the benchmark skipped with the reason.
    bool openOrSkip(benchmark::State& state, bool busy = false) {
        if (open(busy)) return true;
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
        for (GCharacterNode* walker : level1.walkers)
            walker->OnUpdate(20);
        for (GLocationNode* location : level1.level->getLocations())
            location->OnUpdate(20);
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

// A busy level: the last level of act 1 with its queue repeated so that it never runs dry, the
// textures stand-ins of the images' sizes so that every sprite reaches the render list and the
// quad batch, and the tests' headless player making a decision every eighth frame with the
// mouse (off the clock): it seats clients, fetches and makes what they ask for, serves them and
// takes them to the check-out. Clients come in through the door, are served and leave while
// fewer than the target are inside; those the club has no room for walk the floor between far
// corners. Counters: clients inside, the cost per client, draw calls (batch flushes) per frame,
// and clients served and gone while timed.
class BusyLevel : public test::PlayerHost {
public:
    bool open(benchmark::State& state, int32_t target, bool openGL = false) {
        m_target = target;
        m_base.openGL = openGL;
        if (!m_base.openOrSkip(state, true)) return false;
        GGameLevelScene* level = m_base.level;
        LevelConfig* config = level->getLevelConfig();
        if (config == nullptr) return skip(state, "the level has no configuration");
        const ClientsQueue once = config->Queue;
        if (once.empty()) return skip(state, "the level has no queue");
        ClientsQueue repeated;
        while (repeated.size() < 400) {
            for (const ClientsQueueEntry& entry : once) {
                ClientsQueueEntry copy = entry;
                // Nobody waits for an earlier client: the bench brings each in when there is room.
                copy.Time = 0;
                copy.RefClient.clear();
                copy.RefClientInPair = -1;
                copy.RefClientStartActions.clear();
                copy.RefClientEndActions.clear();
                repeated.push_back(copy);
            }
        }
        config->Queue = repeated;
        // The day never ends while timed.
        config->LevelTime = 1000000;
        if (!m_player.attach(level, m_base.opening->getObjectConfigurations(), this))
            return skip(state, m_player.failure().c_str());
        // Started as the HUD starts a level, then the first entries released.
        m_base.opening->restartLevel(true);
        level->releaseAllWaitingClients();
        // Ten seconds of play fill the club before the clock starts.
        for (int32_t frame = 0; frame < 500; ++frame)
            this->frame(frame);
        m_clock = &state;
        return true;
    }

    // One 20 ms frame: the player's moves, the level's clock, the layer, the drawing.
    void frame(int32_t index) {
        GGameLevelScene* level = m_base.level;
        if (index % 8 == 0) {
            // The player's search for what to click is the test's work, not the game's.
            if (m_clock != nullptr) m_clock->PauseTiming();
            topUp();
            m_player.act(m_played);
            if (m_clock != nullptr) m_clock->ResumeTiming();
        }
        keepStrollersWalking();
        if (CTimerManager* timers = level->getTimerManager()) timers->update(20);
        m_base.layer->OnUpdate(20);
        IVideoDriver* driver = m_base.device->getVideoDriver();
        driver->beginScene(true, true, color(0xFF000000u));
        m_base.layer->render(driver);
        driver->endScene();
    }

    int32_t clientsInside() const {
        int32_t count = 0;
        for (BaseNode* child : m_base.level->getCharactersNode()->getChildren())
            count += child->isKindOf(kNodeTypeIdClient) ? 1 : 0;
        return count;
    }

    uint32_t drawCalls() const {
        return static_cast<CNullDriver*>(m_base.device->getVideoDriver())->getDrawCallCount();
    }

    GGameLevelScene* level() const { return m_base.level; }
    void close() {
        m_player.close();
        m_strollers.clear();
        m_base.close();
    }

    // The player's hand: the frame advances the clock, the mouse goes to the level's layer.
    void advance(int32_t) override {}
    void mouse(Mouse what, const vector2di& point) override {
        sendMouse(m_base.device.get(), m_base.layer.get(), what, point);
    }
    void settle() override { m_base.layer->OnUpdate(0); }

private:
    bool skip(benchmark::State& state, const char* why) {
        state.SkipWithError(why);
        close();
        return false;
    }

    // The next queued group comes in at the door; when the door is taken and the club is still
    // short, the next created client strolls in instead.
    void topUp() {
        GGameLevelScene* level = m_base.level;
        if (clientsInside() >= m_target) return;
        array<TrackedClient>& records = level->trackedClients();
        for (uint32_t i = 0; i < records.size(); ++i) {
            TrackedClient& record = records[i];
            if (record.WasInGame) continue;
            record.TimeBeforeInGame = 0;
            level->updateQueueCountdown(1);
            if (record.WasInGame || clientsInside() >= m_target) return;
            // The door is full: the group's clients stroll instead.
            record.WasInGame = true;
            for (const RefPtr<GClientNode>& created : record.created) {
                GClientNode* client = created.get();
                if (!client->prepareWishList(level)) continue;
                level->getCharactersNode()->addChild(client);
                client->setColor(level->pickColour(0));
                client->setLevelScene(level);
                client->placeAt(
                    vector2d(120.0f + 60.0f * static_cast<float>(m_strollers.size() % 12), 460.0f));
                m_strollers.push_back(RefPtr<GClientNode>::share(client));
            }
            return;
        }
    }

    void keepStrollersWalking() {
        for (uint32_t i = 0; i < m_strollers.size(); ++i) {
            GClientNode* client = m_strollers[i].get();
            if (client->isWalking()) continue;
            const vector3d& at = client->getPosition();
            const float lane = 20.0f * static_cast<float>(i % 10);
            const vector2d to = at.x < 512.0f ? vector2d(860.0f - lane, 640.0f - lane)
                                              : vector2d(140.0f + lane, 440.0f + lane);
            client->walkTo(vector2d(at.x, at.y), to, 1);
        }
    }

    Level1 m_base;
    test::HeadlessPlayer m_player;
    test::PlayResult m_played;
    // The running benchmark once the club is full, so the player's turns stay off its clock.
    benchmark::State* m_clock = nullptr;
    int32_t m_target = 0;
    array<RefPtr<GClientNode>> m_strollers;
};

// Plays the timed frames and sets the counters both busy benchmarks report: the clients inside
// and the draw calls, each a mean per frame. Returns the clients summed over the frames.
double runBusyFrames(benchmark::State& state, BusyLevel& busy) {
    double clients = 0.0;
    double drawCalls = 0.0;
    int32_t frame = 0;
    for (auto _ : state) {
        busy.frame(frame++);
        clients += busy.clientsInside();
        drawCalls += busy.drawCalls();
    }
    const double frames = frame > 0 ? static_cast<double>(frame) : 1.0;
    state.counters["clients"] = clients / frames;
    state.counters["draws"] = drawCalls / frames;
    return clients;
}

void BM_BusyLevelUpdateAndRender(benchmark::State& state) {
    const auto target = static_cast<int32_t>(state.range(0));
    BusyLevel busy;
    if (!busy.open(state, target)) return;
    const int32_t servedBefore = busy.level()->getServedClients();
    const int32_t lostBefore = busy.level()->getLostClients();
    const double clients = runBusyFrames(state, busy);
    state.counters["served"] = busy.level()->getServedClients() - servedBefore;
    state.counters["lost"] = busy.level()->getLostClients() - lostBefore;
    // The time per frame over the clients inside, in seconds.
    state.counters["per_client"] =
        benchmark::Counter(clients, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    busy.close();
}
BENCHMARK(BM_BusyLevelUpdateAndRender)
    ->Arg(6)
    ->Arg(14)
    ->Arg(30)
    ->Arg(62)
    ->Unit(benchmark::kMicrosecond);
// The same frames in every run: a timed run plays as many frames as fit its time, and the
// club's state after them (who is inside, served or gone) depends on how many; two builds
// compare on equal play only over an equal number of frames.
BENCHMARK(BM_BusyLevelUpdateAndRender)
    ->Name("BM_BusyLevelFixedFrames")
    ->Arg(62)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// The busy level drawn by the OpenGL driver into a window, each frame ended by the buffer swap:
// the milliseconds a frame takes and the draw calls it makes, which should follow the textures
// drawn, not the clients.
void BM_BusyLevelOpenGL(benchmark::State& state) {
    const auto target = static_cast<int32_t>(state.range(0));
    BusyLevel busy;
    if (!busy.open(state, target, true)) return;
    runBusyFrames(state, busy);
    busy.close();
}
BENCHMARK(BM_BusyLevelOpenGL)
    ->Arg(6)
    ->Arg(14)
    ->Arg(30)
    ->Arg(62)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
