#pragma once

#include <cstdint>

#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class ButtonNode;
class TabSceneNode;
}  // namespace vyk

namespace velmora {

// The pause menu over a running level: resume, restart, options, help, or leave the level for
// the city map or the main menu. Escape resumes.
class GInGameMenuScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdInGameMenuScene);

    static constexpr const char16_t* kSceneFile = u"scenes/InGameMenuScene.vscn";
    static constexpr const char16_t* kOptionsScene = u"scenes/OptionsScene.vscn";
    static constexpr const char16_t* kHelpScene = u"scenes/HelpScene.vscn";

    GInGameMenuScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                     vyk::SceneManager* sceneManager);

    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;
};

// The help: pages of a tab scene turned with the previous and next buttons.
class GHelpScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdHelpScene);

    GHelpScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;

    vyk::TabSceneNode* getTabScene() const { return m_tabScene; }
    vyk::ButtonNode* getButtonPrev() const { return m_buttonPrev; }
    vyk::ButtonNode* getButtonNext() const { return m_buttonNext; }

private:
    void close();
    void updatePageButtons();

    vyk::TabSceneNode* m_tabScene = nullptr;
    vyk::ButtonNode* m_buttonPrev = nullptr;
    vyk::ButtonNode* m_buttonNext = nullptr;
};

}  // namespace velmora
