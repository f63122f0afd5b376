#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/GameMessages.h"

namespace vyk {
class CEventKeyUp;
class CEventNodeListItemHovered;
class CEventNodeListItemPressed;
class TextNode;
}  // namespace vyk

namespace velmora {

class ClientConfig;
class GEllipseSectorNode;
class GGameLevelScene;
class GTutorial;
class GTwoSpritesProgressBarNode;
class IAchievementReporter;
class UpgradeCatalogue;

// The HUD around a running level: money, goal, level number and clock. It hangs the level scene
// manager into its "Scene" node, so the level is drawn inside its frame and the level's game
// messages climb to it. The level runs only while the HUD is the top scene; the HUD plays the
// level-start sequence, shows the money effects, queues the award pop-ups and ends with the
// level-completed screen.
class GGamePlayScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdGamePlayScene);

    static constexpr const char16_t* kSceneFile = u"scenes/GamePlayScene.vscn";
    static constexpr const char16_t* kInGameMenuScene = u"scenes/InGameMenuScene.vscn";
    static constexpr const char16_t* kLevelCompletedScene = u"scenes/LevelCompletedScene.vscn";
    static constexpr const char16_t* kAwardScene = u"scenes/NewAwardScene.vscn";
    static constexpr const char16_t* kBriefingScene = u"scenes/BriefingScene.vscn";
    static constexpr const char16_t* kNewClientScene = u"scenes/GameNewClientScene.vscn";
    static constexpr const char16_t* kTutorialFolder = u"levels/tutorials/";
    // A second money message at the spot of a living effect waits this long.
    static constexpr int32_t kPushedEffectDelayMs = 500;
    // A positive amount reaches the money when its spawner's coins have flown.
    static constexpr int32_t kSpawnerCreditDelayMs = 2000;

    GGamePlayScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GGamePlayScene() override;

    // Binds the HUD's nodes by name; missing ones stay null and are skipped wherever used.
    bool onLoaded() override;

    // Hands the HUD its level and the setting's catalogue (null allowed) before it is shown;
    // false without a level or without a "Scene" child.
    bool startLevel(GGameLevelScene* level, UpgradeCatalogue* catalogue);
    // The first texts: level number, goal, bar range, the bronze look.
    void setupHud();
    bool showLevelCompleted();
    // False when no award waits; true when one was shown or waits for the HUD to be on top.
    bool showNextAward();
    // Records a won level once, then shows the awards and the level-completed screen.
    void onLevelFinished(bool success);

    // ---- the level-start sequence ----------------------------------------------------------

    // True while a pop-up was opened or the briefing is still to come.
    bool showNextPopup();
    // True when an introduction of a new level object was started.
    bool showPendingIntroductions();
    void startTutorial();
    void stopTutorial(bool ended);
    // The restart behind the dark foreground; nothing unless one is pending.
    void beginLevel();

    // ---- hooks -----------------------------------------------------------------------------

    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnAppFocusChanged(vyk::CEventWindowActivated* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnNodeHovered(vyk::CEventNodeHoverEnterNotify* event) override;
    // Lists in the HUD make no sound of their own.
    bool OnListItemPressed(vyk::CEventNodeListItemPressed* event) override;
    bool OnListItemHovered(vyk::CEventNodeListItemHovered* event) override;
    // Escape opens the in-game menu; the cheat keys need the cheats on.
    bool OnBackKey(vyk::CEventKeyUp* event) override;
    bool OnUpdate(int32_t elapsed) override;

    // ---- game messages ---------------------------------------------------------------------

    bool onLevelFinishedMessage(GLevelFinishedMessage* message);
    bool onMoneyRankChanged(GMoneyRankChangedMessage* message);
    bool onLevelClosed(GLevelClosedMessage* message);
    bool onMoneyChanged(GMoneyChangedMessage* message);
    bool onDelayedMoneyCredited(GDelayedMoneyAddedMessage* message);
    bool onMoneyEarned(GMoneyEarnedMessage* message);
    bool onAwardUnlocked(GAwardUnlockedMessage* message);

    static const vyk::EventHandlerMap& getEventHandlerMap();

    // Slides an effect's Holder: "Left" for the one pushed aside first, "Right" for the
    // newcomer; an effect that met nobody does not slide.
    void setEffectSlide(vyk::BaseNode* effect, bool pushed, bool first);

    // "MoneyDollar" with the rounded value, grouped by the application's separator.
    static vyk::stringw moneyText(float value);
    // "S.N": the setting and the level's number within its act.
    static vyk::stringw levelText(int32_t settingIndex, int32_t levelIndex);

    // ---- what tests and the application read -----------------------------------------------

    GGameLevelScene* getLevelScene() const { return m_level.get(); }
    UpgradeCatalogue* getCatalogue() const { return m_catalogue.get(); }
    // The level music playing while the HUD is shown (empty before its first showing).
    vyk::NameId getMusicCue() const { return m_musicCue; }
    const vyk::array<int32_t>& getAwardQueue() const { return m_awardQueue; }
    bool isLevelFinished() const { return m_levelFinished; }
    bool isRestartPending() const { return m_restartPending; }
    bool isBriefingDone() const { return m_briefingDone; }
    bool isNewClientDone() const { return m_newClientDone; }
    bool hasLevelTutorial() const { return m_hasLevelTutorial; }
    uint32_t getTutorialCount() const { return tutorialCount(); }
    // The tutorial that runs now, or null.
    GTutorial* getCurrentTutorial() const {
        return hasTutorials() ? m_tutorials[0].get() : nullptr;
    }
    bool isTutorialStarted() const { return m_tutorialStarted; }
    vyk::BaseNode* getDarkForeground() const { return m_darkFg; }
    vyk::BaseNode* getPopupsLayer() const { return m_popupsLayer; }
    vyk::BaseNode* getGameMenu() const { return m_gameMenu; }
    vyk::TextNode* getMoneyText() const { return m_moneyText; }
    vyk::TextNode* getGoalLabel() const { return m_goalLabel; }
    vyk::TextNode* getGoalText() const { return m_goalText; }
    vyk::TextNode* getLevelText() const { return m_levelText; }
    GTwoSpritesProgressBarNode* getRankBar() const { return m_rankBar; }
    vyk::BaseNode* getTimeClosedNode() const { return m_timeClosedNode; }
    vyk::BaseNode* getClockHand() const { return m_clockHand; }
    GEllipseSectorNode* getTimeSector() const { return m_timeSector; }
    vyk::BaseNode* getSkipTutorialButton() const { return m_skipTutorialButton; }

private:
    bool isTopScene() const;
    IAchievementReporter* awards() const;
    // Reports to the tracker and queues the award pop-up when the report unlocked it.
    void reportAward(int32_t index, int32_t value);
    // Hands an award message to the scene's own handling at once, else to its parent's.
    void deliverAward(int32_t index);
    // Opens a scene file over the HUD with "NavTo"/"NavFrom", keeping the HUD visible.
    vyk::SceneNode* openOver(const char16_t* file);
    // As openOver, for a pop-up that only its BackButton closes: one without that button would
    // hold the paused level for ever, so it is not shown and the log names the file. A missing
    // file is told with what is skipped.
    vyk::SceneNode* openPopup(const char16_t* file, const char* skipped);
    // Loads a scene file without showing it; null when it does not give a scene.
    vyk::SceneNode* loadScene(const char16_t* file) const;
    void showInGameMenu();
    // Escape and the menu button: the in-game menu, or, when its file gives no scene, back to
    // the map with one line saying so.
    void openMenuOrLeave();
    void applyPurchases();
    void updateClock();
    // The clock at the end of the day, the closed sign shown.
    void showClockClosed();
    void setGoal(const char* label, float target, float barMin, const char* treeState);
    vyk::TemplateCollectionNode* ownTemplates() const;
    vyk::TemplateCollectionNode* levelTemplates() const;
    bool cheatsOn() const;
    void onCheatKey(vyk::CEventKeyUp* event);
    // The restart may begin: the dark foreground is opaque or its fade has ended.
    bool restartFadeEnded() const;

    // Releases the level's queued clients, as after the briefing (not while the cheats load a
    // saved level).
    void letClientsIn();
    // The tutorials: element 0 runs.
    bool hasTutorials() const { return tutorialCount() > 0; }
    uint32_t tutorialCount() const;
    // A tutorial for the script file, at the front or the back; false when it does not open.
    bool addTutorial(const vyk::stringw& file, bool front);
    void runCurrentTutorial();
    // Unhooks and drops the current tutorial; the level leaves tutorial mode.
    void endCurrentTutorial();
    void clearTutorials();
    void updateTutorial(int32_t elapsed);
    // Clicks reach the HUD: it is not part of a scene transition.
    bool takesClicks() const;
    void presentNewClient(vyk::SceneNode* popup, const ClientConfig* client);

    vyk::BaseNode* m_darkFg = nullptr;
    bool m_restartPending = false;
    vyk::BaseNode* m_popupsLayer = nullptr;
    vyk::BaseNode* m_gameMenu = nullptr;
    vyk::TextNode* m_moneyText = nullptr;
    vyk::TextNode* m_goalLabel = nullptr;
    vyk::TextNode* m_goalText = nullptr;
    vyk::TextNode* m_levelText = nullptr;
    GTwoSpritesProgressBarNode* m_rankBar = nullptr;
    vyk::BaseNode* m_timeClosedNode = nullptr;
    vyk::BaseNode* m_clockHand = nullptr;
    GEllipseSectorNode* m_timeSector = nullptr;
    vyk::RefPtr<GGameLevelScene> m_level;
    vyk::RefPtr<UpgradeCatalogue> m_catalogue;
    vyk::NameId m_musicCue;
    bool m_hasLevelTutorial = true;
    vyk::BaseNode* m_skipTutorialButton = nullptr;
    bool m_tutorialStarted = false;
    // The current tutorial starts once the HUD takes clicks.
    bool m_tutorialWaitsForClicks = false;
    bool m_briefingDone = false;
    bool m_newClientDone = false;
    bool m_levelFinished = false;
    vyk::array<int32_t> m_awardQueue;
    // Element 0 runs; introductions go in front of the level's own tutorial.
    vyk::array<vyk::RefPtr<GTutorial>> m_tutorials;
};

}  // namespace velmora
