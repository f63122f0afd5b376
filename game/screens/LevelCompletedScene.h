#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/LevelProgression.h"

namespace vyk {
class TextNode;
}

namespace velmora {

class GCounterTextNode;
class GGameLevelScene;

// The result screen over a finished level: a greeting or a consolation, the level's figures
// counted up, the goal rank reached, and the ways on (the next step, the map, a restart).
class GLevelCompletedScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdLevelCompletedScene);

    static constexpr const char16_t* kSceneFile = u"scenes/LevelCompletedScene.vscn";
    static constexpr const char* kShowFinalCreditsKey = velmora::kShowFinalCreditsKey;

    GLevelCompletedScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                         vyk::SceneManager* sceneManager);
    ~GLevelCompletedScene() override;

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;

    // Held until replaced or the screen goes.
    void setLevelScene(GGameLevelScene* level);
    GGameLevelScene* getLevelScene() const { return m_level.get(); }
    // The star the city map flies to the completed level; null for a level below its money
    // goal or without "Scene"/"Star".
    vyk::BaseNode* findStarNode() const;

    // Fills the texts and counters from the held level and plays its rank.
    void fill();
    // The comic that follows the last level of an act (10, 21, 32), else null.
    static const char16_t* comicAfterLevel(int32_t lastCompletedLevel);
    // "Looser", "Goal", "Expert", "Master" for ranks 0 to 3.
    static const char* rankStateName(int32_t rank);
    // Set when Next leaves for the main menu to show the final credits. A way back that finds
    // no city map below (a level opened without it) also ends on the menu, without them.
    bool isLeavingForFinalCredits() const { return m_leavingForFinalCredits; }

    vyk::TextNode* getGreetingText() const { return m_greetingText; }
    vyk::TextNode* getHeartsText() const { return m_heartsText; }
    vyk::TextNode* getChainMoneyText() const { return m_moneyChainText; }
    vyk::TextNode* getSwapMoneyText() const { return m_moneySwapText; }
    GCounterTextNode* getSolveTimeCounter() const { return m_solveTimeText; }
    GCounterTextNode* getMoneyCounter() const { return m_moneyText; }
    GCounterTextNode* getServedCounter() const { return m_servedText; }
    GCounterTextNode* getLostCounter() const { return m_lostText; }
    GCounterTextNode* getClientsMoneyCounter() const { return m_moneyClientsText; }
    GCounterTextNode* getColorsMoneyCounter() const { return m_moneyColorsText; }
    GCounterTextNode* getLostMoneyCounter() const { return m_moneyLostText; }

private:
    void onNext();

    vyk::TextNode* m_greetingText = nullptr;
    GCounterTextNode* m_solveTimeText = nullptr;
    vyk::TextNode* m_objectivesText = nullptr;
    GCounterTextNode* m_moneyText = nullptr;
    vyk::TextNode* m_heartsText = nullptr;
    GCounterTextNode* m_servedText = nullptr;
    GCounterTextNode* m_lostText = nullptr;
    GCounterTextNode* m_moneyClientsText = nullptr;
    GCounterTextNode* m_moneyColorsText = nullptr;
    vyk::TextNode* m_moneyChainText = nullptr;
    vyk::TextNode* m_moneySwapText = nullptr;
    GCounterTextNode* m_moneyLostText = nullptr;
    vyk::color m_lostTint;
    vyk::color m_moneyLostTint;
    vyk::RefPtr<GGameLevelScene> m_level;
    bool m_leavingForFinalCredits = false;
};

}  // namespace velmora
