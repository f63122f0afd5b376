#pragma once

// The setting-1 level as the level loading does it, on a given device: the built assets, the
// object and level configurations, the first level, the shop's free steps, the level scene
// shown on its own scene manager, the walk grid loaded, the level reset, started and fitted
// with its upgrades.
#include <gtest/gtest.h>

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

namespace velmora::test {

class Level1Setup {
public:
    // Fails the calling test through gtest assertions; check isOpen() afterwards.
    void open(vyk::CVYKDevice* device) {
        using namespace vyk;
        registerLevelNodeClasses(getNodeFactory());
        ASSERT_TRUE(registerSceneContentProcessors(device->getContentProcessorsManager()));
        ASSERT_NE(device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr), nullptr);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        ASSERT_TRUE(configs->load(device->getFileSystem()));
        levels = RefPtr<LevelsConfiguration>::adopt(new LevelsConfiguration());
        ASSERT_TRUE(levels->load(device->getFileSystem(), nullptr, *configs));
        catalogue = RefPtr<UpgradeCatalogue>::adopt(new UpgradeCatalogue());
        ASSERT_TRUE(catalogue->loadFile(device->getFileSystem(), 1, nullptr));
        catalogue->loadPurchases(1, string("Level1"), nullptr);

        templates = load<TemplateCollectionNode>(u"levels/setting1/LevelTemplates.vscn");
        ASSERT_TRUE(templates);
        level = load<GGameLevelScene>(u"levels/setting1/Level.vscn");
        ASSERT_TRUE(level);
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device);
        layer->setTemplateCollection(templates.get());
        ASSERT_TRUE(layer->showScene(level.get()));

        ASSERT_TRUE(level->setLevelFromIndex(*levels, 1));
        level->setObjectConfigurations(configs.get());
        ASSERT_TRUE(level->loadWalkGrid(stringw(u"levels/setting1/"), device->getFileSystem()));
        level->resetLevel(true);
        level->setInputMode(0);
        level->applyUpgrades(catalogue.get(), false);
        level->updateDancePadsLayout();
        level->setPaused(false);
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

    bool isOpen() const { return level && level->getHero() != nullptr; }

    vyk::RefPtr<vyk::CContentManager> content;
    vyk::RefPtr<ObjectConfigurations> configs;
    vyk::RefPtr<LevelsConfiguration> levels;
    vyk::RefPtr<UpgradeCatalogue> catalogue;
    vyk::RefPtr<vyk::TemplateCollectionNode> templates;
    vyk::RefPtr<GGameLevelScene> level;
    vyk::RefPtr<vyk::SceneManager> layer;

private:
    template <class T>
    vyk::RefPtr<T> load(const char16_t* name) {
        vyk::ContentObject* object = content->load(vyk::kContentTypeSceneNode, vyk::stringw(name), false);
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr && object != nullptr) object->drop();
        return vyk::RefPtr<T>::adopt(typed);
    }
};

}  // namespace velmora::test
