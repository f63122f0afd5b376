#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace velmora {

class GGameLevelScene;
class LevelOpening;

// Builds the player's level ("LevelIndex") under a progress bar, one weighted step per tick of
// more than 100 ms: configurations, the setting's atlas, templates and level scene (through
// LevelOpening, as tests and tools open a level), then the upgrade shop or the gameplay scene
// over the level, shown above this scene. A restart closes the scenes above it, which rebuilds
// the level with the short table: configurations, a new gameplay scene, the level reset and
// shown. A step that fails closes this scene back to the map (or the main menu when no map is
// below), whoever opened it.
class GLoadingLevelScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdLoadingLevelScene);

    struct LoadingStep {
        bool (GLoadingLevelScene::*run)();
        float weight;
        // For the log line of a step that fails.
        const char* name;
    };

    static constexpr int32_t kStepIntervalMs = 100;
    // The whole bar; the opening's weights add up to 65, a restart's to 90.
    static constexpr float kScale = 100.0f;
    static constexpr float kBarPixelStep = 8.0f;
    static constexpr const char16_t* kSceneFile = u"scenes/LoadingLevelScene.vscn";
    static constexpr const char16_t* kShopScene = u"scenes/GameShopScene.vscn";
    static constexpr const char16_t* kGamePlayScene = u"scenes/GamePlayScene.vscn";

    GLoadingLevelScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);
    ~GLoadingLevelScene() override;

    bool onLoaded() override;
    // Opened: the opening table; reached by closing the scenes above it: the restart table.
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    // At most one step per update, after more than 100 ms without one.
    bool OnUpdate(int32_t elapsed) override;

    static std::span<const LoadingStep> getOpeningSteps();
    static std::span<const LoadingStep> getReloadSteps();
    // Levels 1 and 2 and the first level of every act have no shop.
    static bool levelHasShop(int32_t levelIndex);
    // The fill's width for the shown progress, in steps of 8 pixels.
    static float fillWidth(float shown, float scale, float barWidth);

    // The steps; each answers false to give up.
    bool loadConfigurations();
    bool loadSettingAtlas();
    bool loadTemplates();
    bool loadLevelScene();
    bool openShopScene();
    bool openGamePlayScene();
    bool showLevel();

    bool isReloading() const { return m_steps.data() != getOpeningSteps().data(); }
    uint32_t getStepIndex() const { return m_stepIndex; }
    float getLoaded() const { return m_loaded; }
    float getShown() const { return m_shown; }
    GGameLevelScene* getLevelScene() const;
    LevelOpening* getOpening() const { return m_opening.get(); }

private:
    void updateProgressBar();
    // A step gave up: the log says where it stopped, and the player goes back.
    void leaveRefusedLevel(const char* stepName);
    // The level handed the configurations and its queue, before the next scene takes it.
    bool handOverLevel();

    vyk::BaseNode* m_progress = nullptr;
    vyk::BaseNode* m_fill = nullptr;
    float m_shown = 0.0f;
    float m_loaded = 0.0f;
    std::span<const LoadingStep> m_steps;
    uint32_t m_stepIndex = 0;
    int32_t m_elapsed = 0;
    // Keeps the templates, atlas, level scene and configurations of the level it built.
    std::unique_ptr<LevelOpening> m_opening;
    vyk::RefPtr<vyk::SceneNode> m_nextScene;
};

}  // namespace velmora
