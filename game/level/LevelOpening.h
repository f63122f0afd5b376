#pragma once

// Opening a level: the object and level configurations, the setting's upgrade catalogue with
// the player's purchases, atlas, templates and level scene with its walk grid, the hand-over
// of the configurations and the client queue, the level shown on the level scene manager, and
// its start as the HUD makes it. The level loading scene runs the steps one at a time by their
// weights; tests, the benchmark and tools run them all with runAll().
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {
class CAtlasTextureCollection;
class CContentManager;
class CProfile;
class CVYKDevice;
class SceneManager;
class TemplateCollectionNode;
}  // namespace vyk

namespace velmora {

class GGameLevelScene;
class LevelsConfiguration;
class ObjectConfigurations;
class UpgradeCatalogue;
class LevelConfig;

class LevelOpening {
public:
    // One step of the opening: false ends it, with the reason in getError().
    struct Step {
        bool (LevelOpening::*run)();
        float weight;
    };

    // The level scene manager gets the setting's templates and shows the level.
    LevelOpening(vyk::CVYKDevice* device, vyk::CContentManager* content,
                 vyk::SceneManager* levelSceneManager);
    ~LevelOpening();
    LevelOpening(const LevelOpening&) = delete;
    LevelOpening& operator=(const LevelOpening&) = delete;

    // The 1-based level of the levels document (the player's "LevelIndex"); 1 by default.
    void setLevelIndex(int32_t levelIndex) { m_levelIndex = levelIndex; }
    // The player whose difficulty picks the documents and whose purchases fit the level; none:
    // the normal documents and the free steps only.
    void setPlayer(const vyk::CProfile* player) { m_player = player; }
    // The player whose place is opened: once the levels document is read, its LevelIndex, first
    // brought back among the document's levels when a damaged profile put it outside them
    // (settleLevelPlace), becomes the level. Without one the level is setLevelIndex's.
    void setPlacePlayer(vyk::CProfile* player) { m_placePlayer = player; }
    // A restart of a level opened before: the purchases of this level, a reset that skips the
    // level-start pop-ups.
    void setRestart(bool restart) { m_restart = restart; }
    bool isRestart() const { return m_restart; }
    // The game's own configurations, emptied and read again by loadConfigurations; without
    // them the opening reads its own.
    void setConfigurations(ObjectConfigurations* objects, LevelsConfiguration* levels);
    // Where a setting's catalogue comes from (null there: the setting sells nothing and the
    // level has no catalogue); without a source the opening makes its own.
    using CatalogueSource = std::function<UpgradeCatalogue*(int32_t setting)>;
    void setCatalogueSource(CatalogueSource source) { m_catalogueSource = std::move(source); }

    // The steps in their order with their weights.
    static uint32_t getStepCount();
    static const Step& getStep(uint32_t index);
    // Runs the next step; false when it fails or none is left.
    bool runNextStep();
    uint32_t getNextStep() const { return m_nextStep; }
    // Runs the steps left; false at the first that fails.
    bool runAll();
    // Why the opening stopped; empty while it goes on.
    const vyk::string& getError() const { return m_error; }

    // The steps.
    bool loadConfigurations();
    bool loadSettingAtlas();
    bool loadTemplates();
    bool loadLevelScene();
    // The level configuration and the object configurations handed to the level, and its
    // queue's clients made from the templates.
    bool prepareLevel();
    // The level shown at the top of the level scene manager; a restart resets it there, which
    // also skips the level-start pop-ups.
    bool showLevel();
    // As the HUD starts the level on its first showing: normal input, the purchases of this
    // level fitted as upgrades, the dance pads laid out, the level running.
    bool startLevel();

    // Another level of the loaded documents on the same level scene (tests and tools): chosen,
    // prepared, reset and started. The setting must stay the same.
    bool switchLevel(int32_t levelIndex);
    // The HUD's restart of the running level: the queue made again, reset and started.
    bool restartLevel(bool fresh);

    int32_t getLevelIndex() const { return m_levelIndex; }
    int32_t getSettingIndex() const;
    LevelConfig* getLevelConfig() const { return m_levelConfig; }
    ObjectConfigurations* getObjectConfigurations() const { return m_configs.get(); }
    LevelsConfiguration* getLevelsConfiguration() const { return m_levels.get(); }
    UpgradeCatalogue* getCatalogue() const { return m_catalogue.get(); }
    vyk::TemplateCollectionNode* getTemplates() const { return m_templates.get(); }
    GGameLevelScene* getLevelScene() const { return m_levelScene.get(); }

    // "levels/setting<s>/".
    static vyk::stringw settingFolder(int32_t setting);

private:
    bool chooseLevel();
    void loadPurchases(int32_t purchasesLevel);
    // Logs the one line of a failed opening, naming the file and why, and keeps it as the error.
    bool fail(const vyk::stringw& file, const char* why);

    vyk::CVYKDevice* m_device;
    vyk::CContentManager* m_content;
    vyk::SceneManager* m_levelSceneManager;
    const vyk::CProfile* m_player = nullptr;
    vyk::CProfile* m_placePlayer = nullptr;
    int32_t m_levelIndex = 1;
    bool m_restart = false;
    uint32_t m_nextStep = 0;
    vyk::string m_error;
    CatalogueSource m_catalogueSource;

    vyk::RefPtr<ObjectConfigurations> m_configs;
    vyk::RefPtr<LevelsConfiguration> m_levels;
    vyk::RefPtr<UpgradeCatalogue> m_catalogue;
    LevelConfig* m_levelConfig = nullptr;
    vyk::RefPtr<vyk::CAtlasTextureCollection> m_atlas;
    vyk::RefPtr<vyk::TemplateCollectionNode> m_templates;
    vyk::RefPtr<GGameLevelScene> m_levelScene;
};

}  // namespace velmora
