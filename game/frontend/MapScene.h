#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefCounted.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class ButtonNode;
class CEventStateFinished;
class TextNode;
}  // namespace vyk

namespace velmora {

class GMapLocationButton;
class LevelConfig;
class GMapScene;
class GTutorial;
class MapPathSet;

// Refreshes the map's level buttons when LevelButtons' "ChangeActBefore" has covered them, so
// captions, locks and stars change out of sight.
class GMapActChangeListener : public vyk::CEventListener, public vyk::IEventHandler {
public:
    explicit GMapActChangeListener(GMapScene* map) : m_map(map) {}

    bool onEvent(vyk::CEvent* event) override;
    bool handle(vyk::CEvent* event) override { return onEvent(event); }
    static const vyk::EventHandlerMap& getEventHandlerMap();

    // Never reports the event as handled: LevelButtons still runs its own handling.
    bool onStateFinished(vyk::CEventStateFinished* event);

private:
    GMapScene* m_map;
};

// The city map between levels: four acts of ten level buttons, the goals of a hovered level,
// the level to play next, the act change after an act's last level, the map tutorials and the
// streets' traffic. Its state is the current player's profile; the scene only caches nodes.
class GMapScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdMapScene);

    static constexpr const char16_t* kSceneFile = u"scenes/MapScene.vscn";
    static constexpr const char16_t* kLoadingLevelScene = u"scenes/LoadingLevelScene.vscn";
    static constexpr int32_t kHintDelayMs = 500;
    static constexpr uint32_t kStartingPedestrians = 40;
    // Where the star of a completed level sets off, in design pixels.
    static constexpr float kStarStartX = 259.0f;
    static constexpr float kStarStartY = 98.0f;

    GMapScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GMapScene() override;

    bool onLoaded() override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;
    bool OnMessageBoxResult(vyk::CEventSceneManagerSignal* event) override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnNodeHovered(vyk::CEventNodeHoverEnterNotify* event) override;
    bool OnNodeUnhovered(vyk::CEventNodeHoverLeaveNotify* event) override;
    bool OnUpdate(int32_t elapsed) override;

    // Shows the player's progress on the current act's buttons: captions, locks, the current
    // level and the stars each completed level earned.
    void refreshLevelButtons();
    // The goals of level (0-based) above the button of the slot.
    void showLevelHint(int32_t levelIndex, int32_t slot);
    void hideLevelHint();
    void finishTutorial();

    // ---- decorations (MapDecorations.cpp) ---------------------------------------------------
    // Counts the four spawn countdowns down and starts a scooter, plane, pedestrian or car
    // when one runs out.
    void updateDecorations(int32_t elapsed);
    // Forty pedestrians spread along their paths, so the streets are busy when the map shows.
    void placeStartingPedestrians();
    // Flies a copy of the result screen's star down to the completed level's button.
    void playCompletedStarEffect(vyk::BaseNode* starNode);

    // The stars a level's stored result earns against the level's goals (0 to 3); a level
    // without a result (or with no money) has none.
    static int32_t rankOfStats(const vyk::string& stats, const LevelConfig& level);

    int32_t getCurrentAct() const { return m_currentAct; }
    GMapLocationButton* getSelectedButton() const { return m_selectedButton; }
    const vyk::array<GMapLocationButton*>& getLevelButtons() const { return m_levelButtons; }
    const vyk::array<vyk::ButtonNode*>& getActButtons() const { return m_actButtons; }
    vyk::BaseNode* getHint() const { return m_hint; }
    vyk::BaseNode* getLevelButtonsNode() const { return m_levelButtonsNode; }
    vyk::BaseNode* getEffects() const { return m_effects; }
    vyk::BaseNode* getDecorationParent(int32_t kind) const;
    GTutorial* getTutorial() const { return m_tutorial.get(); }
    int32_t getHintDelay() const { return m_hintDelay; }
    // Scooter, plane, pedestrian, car.
    enum DecorationKind : int32_t { kScooter = 0, kPlane = 1, kPedestrian = 2, kCar = 3 };
    MapPathSet* getPathSet(int32_t kind) const;
    int32_t getCountdown(int32_t kind) const { return m_countdowns[kind]; }

private:
    // The path sets live in MapDecorations.cpp with the movers that use them.
    void createPathSets();
    void releasePathSets();
    void readPathFiles();
    void selectAct(int32_t act);
    void changeActAfterLastLevel();
    void startTutorial();
    int32_t levelButtonSlot(const vyk::BaseNode* node) const;
    int32_t actButtonIndex(const vyk::BaseNode* node) const;

    vyk::RefPtr<GTutorial> m_tutorial;
    vyk::BaseNode* m_scene = nullptr;
    vyk::ControlNode* m_playButton = nullptr;
    vyk::BaseNode* m_levelButtonsNode = nullptr;
    vyk::array<GMapLocationButton*> m_levelButtons;
    vyk::RefPtr<GMapActChangeListener> m_actChangeListener;
    vyk::BaseNode* m_actButtonsNode = nullptr;
    vyk::array<vyk::ButtonNode*> m_actButtons;
    int32_t m_currentAct = -1;
    GMapLocationButton* m_selectedButton = nullptr;
    vyk::BaseNode* m_hint = nullptr;
    int32_t m_hintDelay = 0;
    int32_t m_hoveredSlot = -1;
    vyk::BaseNode* m_effects = nullptr;
    vyk::BaseNode* m_decorationParents[4] = {nullptr, nullptr, nullptr, nullptr};
    // Held; the constructor makes them empty.
    MapPathSet* m_pathSets[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_countdowns[4] = {0, 0, 0, 0};
    // A loading scene file that gives no scene is told once, not at every press of Play.
    bool m_toldNoLoading = false;
};

}  // namespace velmora
