// What a level costs per frame: one update and render of the setting-1 level from the built
// assets on the null driver, with a client at every location and the heroine and her staff
// walking; and the walk grid's path search across the full 52 x 39 grid.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/VideoTypes.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/level/WalkGrid.h"
#include "tests/game/level/NullLevelDevice.h"

namespace {

using namespace vyk;
using namespace velmora;

template <class T>
RefPtr<T> loadScene(CContentManager* content, const char16_t* name) {
    ContentObject* object = content->load(kContentTypeSceneNode, stringw(name), false);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

// The setting-1 level, set up as the level loading does, everything bought that the first
// setting sells.
struct Level1 {
    RefPtr<CVYKDevice> device;
    RefPtr<CContentManager> content;
    RefPtr<ObjectConfigurations> configs;
    RefPtr<LevelsConfiguration> levels;
    RefPtr<UpgradeCatalogue> catalogue;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<GGameLevelScene> level;
    RefPtr<SceneManager> layer;
    array<GCharacterNode*> walkers;

    bool open() {
        device = velmora::test::makeNullDevice();
        if (!device) return false;
        registerLevelNodeClasses(getNodeFactory());
        if (!registerSceneContentProcessors(device->getContentProcessorsManager())) return false;
        if (device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr) == nullptr)
            return false;
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        levels = RefPtr<LevelsConfiguration>::adopt(new LevelsConfiguration());
        catalogue = RefPtr<UpgradeCatalogue>::adopt(new UpgradeCatalogue());
        if (!configs->load(device->getFileSystem()) ||
            !levels->load(device->getFileSystem(), nullptr, *configs) ||
            !catalogue->loadFile(device->getFileSystem(), 1, nullptr))
            return false;
        catalogue->loadPurchases(11, string("Level11"), nullptr);
        templates = loadScene<TemplateCollectionNode>(content.get(), u"levels/setting1/LevelTemplates.vscn");
        level = loadScene<GGameLevelScene>(content.get(), u"levels/setting1/Level.vscn");
        if (!templates || !level) return false;
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device.get());
        layer->setTemplateCollection(templates.get());
        if (!layer->showScene(level.get())) return false;
        level->setLevelFromIndex(*levels, 1);
        level->setObjectConfigurations(configs.get());
        level->loadWalkGrid(stringw(u"levels/setting1/"), device->getFileSystem());
        level->resetLevel(true);
        level->setInputMode(0);
        level->applyUpgrades(catalogue.get(), false);
        level->updateDancePadsLayout();
        if (level->getHero() == nullptr) return false;

        // A client at every location, standing at its place.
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

    void close() {
        if (layer) {
            layer->showScene(nullptr);
            layer->OnUpdate(0);
            layer->setTemplateCollection(nullptr);
        }
        walkers.clear();
        layer.release();
        level.release();
        templates.release();
        catalogue.release();
        levels.release();
        configs.release();
        content.release();
        device.release();
    }
};

void BM_Level1UpdateAndRender(benchmark::State& state) {
    Level1 level1;
    if (!level1.open()) {
        state.SkipWithError("the setting-1 level did not load (build the demo_content target)");
        level1.close();
        return;
    }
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
