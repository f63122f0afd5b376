#pragma once

#include <cstdint>

#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class ButtonNode;
class SliderNode;
}  // namespace vyk

namespace velmora {

// The current player's settings: sound and music volume, mute, full screen, the system cursor
// and dragging by a click. Every change is saved at once and applied at once.
class GOptionsScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdOptionsScene);

    static constexpr const char* kOnTemplate = "Options_OnButton";
    static constexpr const char* kOffTemplate = "Options_OffButton";

    GOptionsScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnValueChanged(vyk::CEventNodeValueChanged* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;

    static void setOptionButton(vyk::ButtonNode* button, bool on);
    static bool isOptionOn(const vyk::ButtonNode* button);
    // The system arrow (true) or the game's cursor image.
    static void applyCursorSetting(bool useSystemCursor);

    vyk::SliderNode* getSoundSlider() const { return m_soundSlider; }
    vyk::SliderNode* getMusicSlider() const { return m_musicSlider; }

private:
    void toggleFullScreen();
    // Closes the options with the states that suit the scene below.
    void close(bool fromKey);

    vyk::SliderNode* m_soundSlider = nullptr;
    vyk::SliderNode* m_musicSlider = nullptr;
    vyk::ButtonNode* m_fullscreenButton = nullptr;
    vyk::ButtonNode* m_cursorButton = nullptr;
    vyk::ButtonNode* m_dragViaClickButton = nullptr;
    vyk::ButtonNode* m_muteButton = nullptr;
};

}  // namespace velmora
