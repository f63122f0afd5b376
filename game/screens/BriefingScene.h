#pragma once

#include <cstdint>

#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class TextNode;
}

namespace velmora {

// The pop-up that opens a new level: the level's number, its story and its three money goals.
// Filled when it is opened; its back button lets the level start go on.
class GGameBriefingScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdGameBriefingScene);

    static constexpr const char16_t* kSceneFile = u"scenes/BriefingScene.vscn";

    GGameBriefingScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;

    // Fills the texts for the player's LevelIndex (1-based).
    void fill(int32_t levelIndex);
    // "a.k": the act and the level's number within it.
    static vyk::stringw levelNumberText(int32_t levelIndex);

    vyk::TextNode* getTitleText() const { return m_titleText; }
    vyk::TextNode* getDescText() const { return m_descText; }
    vyk::TextNode* getGoalText(int32_t rank) const;

private:
    vyk::TextNode* m_titleText = nullptr;
    vyk::TextNode* m_descText = nullptr;
    vyk::TextNode* m_bronzeMoney = nullptr;
    vyk::TextNode* m_silverMoney = nullptr;
    vyk::TextNode* m_goldMoney = nullptr;
};

}  // namespace velmora
