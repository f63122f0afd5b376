#pragma once

// A level opened on a given device as the game opens it (LevelOpening), from the built assets:
// the level scene shown on its own scene manager, started and fitted with the free upgrades of
// its level. Used by the tests, the fuzzer and the long run over every act.
#include <memory>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/Profile.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/widgets/WidgetNodeClasses.h"

namespace velmora::test {

class Level1Setup {
public:
    ~Level1Setup() { close(); }

    // How a level is opened besides its number: the player's difficulty (easy reads the easy
    // documents), and a setting whose club is shown in place of the level's own (0: its own).
    struct Options {
        bool easy = false;
        int32_t setting = 0;
    };

    // False with the reason in failure when the level does not open.
    bool open(vyk::CVYKDevice* device, int32_t levelIndex = 1) {
        return open(device, levelIndex, Options());
    }

    bool open(vyk::CVYKDevice* device, int32_t levelIndex, const Options& options) {
        using namespace vyk;
        registerLevelNodeClasses(getNodeFactory());
        // The level's looks use the game's widgets (sectors, progress), as the intro registers
        // them.
        registerWidgetNodeClasses();
        if (!registerSceneContentProcessors(device->getContentProcessorsManager()))
            return fail("could not set up the scene content processors");
        if (device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr) == nullptr)
            return fail("could not set up the assets folder " VYK_ASSETS_DIR);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device);
        // The application's level scene manager draws by depth; so does this one.
        layer->setDepthSort(true);
        opening = std::make_unique<LevelOpening>(device, content.get(), layer.get());
        opening->setLevelIndex(levelIndex);
        // A player without purchases: the free steps of the level only.
        player.setInt("PlayerDifficulty", options.easy ? 1 : 0);
        opening->setPlayer(&player);
        if (options.setting > 0) {
            // The configurations and the level's own catalogue first, then the other club.
            if (!opening->runNextStep()) return fail(opening->getError().c_str());
            opening->getLevelConfig()->SettingIndex = options.setting;
        }
        if (!opening->runAll()) return fail(opening->getError().c_str());
        take();
        if (level->getHero() == nullptr) return fail("the level has no heroine");
        return true;
    }

    // Another level of act 1 on the opened scene, started as an opening starts it.
    bool switchLevel(int32_t levelIndex) {
        if (!opening || !opening->switchLevel(levelIndex)) return fail("no such level");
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
        opening.reset();
        content.release();
    }

    std::string failure;

    vyk::CProfile player{nullptr, vyk::stringw(u"Player")};
    vyk::RefPtr<vyk::CContentManager> content;
    vyk::RefPtr<ObjectConfigurations> configs;
    vyk::RefPtr<LevelsConfiguration> levels;
    vyk::RefPtr<UpgradeCatalogue> catalogue;
    vyk::RefPtr<vyk::TemplateCollectionNode> templates;
    vyk::RefPtr<GGameLevelScene> level;
    vyk::RefPtr<vyk::SceneManager> layer;
    std::unique_ptr<LevelOpening> opening;

private:
    bool fail(const char* what) {
        failure = what;
        return false;
    }

    void take() {
        configs = vyk::RefPtr<ObjectConfigurations>::share(opening->getObjectConfigurations());
        levels = vyk::RefPtr<LevelsConfiguration>::share(opening->getLevelsConfiguration());
        catalogue = vyk::RefPtr<UpgradeCatalogue>::share(opening->getCatalogue());
        templates = vyk::RefPtr<vyk::TemplateCollectionNode>::share(opening->getTemplates());
        level = vyk::RefPtr<GGameLevelScene>::share(opening->getLevelScene());
    }
};

}  // namespace velmora::test
