#pragma once

// The setting-1 level as the level loading does it, on a given device: the built assets, the
// object and level configurations, the first level, the shop's free steps, the level scene
// shown on its own scene manager, the walk grid loaded, the level reset, started and fitted
// with its upgrades. Used by the tests and the level benchmark.
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/widgets/WidgetNodeClasses.h"

namespace velmora::test {

class Level1Setup {
public:
    // False with the reason in failure when a step fails.
    bool open(vyk::CVYKDevice* device) {
        using namespace vyk;
        registerLevelNodeClasses(getNodeFactory());
        // The level's looks use the game's widgets (sectors, progress), as the intro registers them.
        registerWidgetNodeClasses();
        if (!registerSceneContentProcessors(device->getContentProcessorsManager()))
            return fail("scene content processors");
        if (device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr) == nullptr)
            return fail("the assets folder " VYK_ASSETS_DIR);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        if (!configs->load(device->getFileSystem())) return fail("object configurations");
        levels = RefPtr<LevelsConfiguration>::adopt(new LevelsConfiguration());
        if (!levels->load(device->getFileSystem(), nullptr, *configs)) return fail("levels");
        catalogue = RefPtr<UpgradeCatalogue>::adopt(new UpgradeCatalogue());
        if (!catalogue->loadFile(device->getFileSystem(), 1, nullptr)) return fail("upgrades");
        catalogue->loadPurchases(1, string("Level1"), nullptr);

        templates = load<TemplateCollectionNode>(u"levels/setting1/LevelTemplates.vscn");
        level = load<GGameLevelScene>(u"levels/setting1/Level.vscn");
        if (!templates || !level) return fail("the level scene or its templates");
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device);
        // The application's level scene manager draws by depth; so does this one.
        layer->setDepthSort(true);
        layer->setTemplateCollection(templates.get());
        if (!layer->showScene(level.get())) return fail("showing the level");

        if (!level->setLevelFromIndex(*levels, 1)) return fail("level 1");
        level->setObjectConfigurations(configs.get());
        if (!level->loadWalkGrid(stringw(u"levels/setting1/"), device->getFileSystem()))
            return fail("the walk grid");
        level->resetLevel(true);
        level->setInputMode(0);
        level->applyUpgrades(catalogue.get(), false);
        level->updateDancePadsLayout();
        level->setPaused(false);
        if (level->getHero() == nullptr) return fail("the heroine");
        return true;
    }

    void close() {
        if (layer) {
            layer->showScene(nullptr);
            layer->OnUpdate(0);
            layer->setTemplateCollection(nullptr);
        }
        layer.release();
        level.release();
        templates.release();
        catalogue.release();
        levels.release();
        configs.release();
        content.release();
    }

    std::string failure;

    vyk::RefPtr<vyk::CContentManager> content;
    vyk::RefPtr<ObjectConfigurations> configs;
    vyk::RefPtr<LevelsConfiguration> levels;
    vyk::RefPtr<UpgradeCatalogue> catalogue;
    vyk::RefPtr<vyk::TemplateCollectionNode> templates;
    vyk::RefPtr<GGameLevelScene> level;
    vyk::RefPtr<vyk::SceneManager> layer;

private:
    bool fail(const char* what) {
        failure = std::string("could not set up ") + what;
        return false;
    }

    template <class T>
    vyk::RefPtr<T> load(const char16_t* name) {
        vyk::ContentObject* object = content->load(vyk::kContentTypeSceneNode, vyk::stringw(name), false);
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr && object != nullptr) object->drop();
        return vyk::RefPtr<T>::adopt(typed);
    }
};

}  // namespace velmora::test
