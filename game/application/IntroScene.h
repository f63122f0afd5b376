#pragma once

#include <cstdint>
#include <span>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class IFileSystem;
class NodeFactory;
}  // namespace vyk

namespace velmora {

class GIntroScene;

// One loading step of the intro and its share of the progress bar.
struct LoadingStep {
    void (GIntroScene::*run)();
    float weight;
};

// The loading screen between the logos and the main menu: registers the game's node classes
// and loads the shared content in weighted steps, one per tick of more than 100 ms, while the
// progress bar ("Scene"/"Progress"/"Fill") fills in steps of 8 pixels; then opens the main menu.
// Content that is missing is skipped: the step still counts and the menu opens.
class GIntroScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdIntroScene);

    static constexpr int32_t kStepIntervalMs = 100;
    static constexpr float kProgressStepsPerBar = 50.0f;
    static constexpr float kBarPixelStep = 8.0f;
    static constexpr const char16_t* kMainMenuScene = u"scenes/MainMenuScene.vscn";

    GIntroScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnUpdate(int32_t elapsed) override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    // Shown once: the background and the bar's pictures go once the main menu has replaced it.
    bool dropPicturesWhenLeft() override;

    void updateProgressBar();
    // The fill's width: the shown share of the bar, in steps of 8 pixels.
    static float fillWidth(float shown, float total, float barWidth);

    // The steps, in order.
    void registerNodeClasses();
    void loadCharacterAtlases();
    void loadLocationsAtlas();
    void loadMapAtlas();
    void loadMainMenuAtlas();
    void loadSoundPack();
    void loadDictionary();
    void loadLevelCollections();
    void loadSceneCollections();
    void loadObjectConfigurations();
    void loadLevelsConfiguration();

    static std::span<const LoadingStep> getLoadingSteps();
    // The picture files the intro's scene, its steps and the main menu will load, in the order
    // they ask for them (the atlases' pages, the pictures scene files and their sub-scenes
    // name); a name may be one the cache will already hold as an atlas frame.
    static vyk::array<vyk::stringw> listPicturesAhead(vyk::IFileSystem* files);
    // Whether a scene value names a picture file (by its extension, in any case).
    static bool isPictureName(const vyk::stringw& name);
    // The same list, and apart from it the pictures of the intro's own scene and of the main
    // menu's scene (with its sub-scenes and atlases): those two screens' loads at their opening.
    struct ScreenPictures {
        vyk::array<vyk::stringw> all;
        vyk::array<vyk::stringw> intro;
        vyk::array<vyk::stringw> mainMenu;
    };
    static ScreenPictures listScreenPicturesAhead(vyk::IFileSystem* files);
    // Every game class the intro registers, on the factory given.
    static void registerGameNodeClasses(vyk::NodeFactory* factory);

    vyk::BaseNode* getProgressNode() const { return m_progressNode; }
    vyk::BaseNode* getFillNode() const { return m_fillNode; }
    float getShownProgress() const { return m_shownProgress; }
    float getDoneWeight() const { return m_doneWeight; }
    float getTotalWeight() const { return m_totalWeight; }
    int32_t getStepIndex() const { return m_stepIndex; }
    uint32_t getHeldAtlasCount() const { return m_heldAtlases.size(); }

private:
    // An atlas texture collection held for the scene's life; a missing one is logged.
    void holdAtlas(const char16_t* name);
    // A particle collection kept by the application and a template collection given to the
    // layer; either may be missing.
    void loadCollections(const char16_t* particles, const char16_t* templates,
                         vyk::SceneManager* layer);

    vyk::BaseNode* m_progressNode = nullptr;
    vyk::BaseNode* m_fillNode = nullptr;
    float m_shownProgress = 0.0f;
    float m_doneWeight = 0.0f;
    float m_totalWeight = 0.0f;
    int32_t m_stepIndex = 0;
    int32_t m_stepTimerMs = 0;
    bool m_menuMissingLogged = false;
    vyk::array<vyk::RefPtr<vyk::IRefCounted>> m_heldAtlases;
};

}  // namespace velmora
