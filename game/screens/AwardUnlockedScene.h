#pragma once

#include <cstdint>

#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class SpriteNode;
class TextNode;
}  // namespace vyk

namespace velmora {

// The pop-up that announces one award during play: its badge and its unlocked text.
class GAwardUnlockedScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdAwardUnlockedScene);

    static constexpr const char16_t* kSceneFile = u"scenes/NewAwardScene.vscn";

    GAwardUnlockedScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                        vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;

    // The award of index 0 to 16; called after loading the pop-up, before showing it.
    void showAward(int32_t index);

    vyk::TextNode* getAwardDesc() const { return m_awardDesc; }
    vyk::SpriteNode* getAwardPlace() const { return m_awardPlace; }

private:
    vyk::TextNode* m_awardDesc = nullptr;
    vyk::SpriteNode* m_awardPlace = nullptr;
};

}  // namespace velmora
