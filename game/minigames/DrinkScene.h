#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "game/minigames/MiniGameScene.h"

namespace velmora {

// The drink game: the amounts 1 to N lie under N cups in random order ("Scene" / "Cup", one
// cup shown at a time), the client's face ("Face": f1, f2, f3) reacts to the amount under the
// cup shown and the money tokens ("Money") count it out. "Buttons" / "Button1" and "Button2"
// step left and right through the cups, "Button3" takes the one shown: result 1, value its
// amount. N is the smaller of the number of cups and of money tokens; a scene with none of
// either has nothing to offer and closes as soon as it can, with result 0.
class GMiniGameDrinkScene : public GMiniGameScene {
public:
    // The roulette answers the same id; the class name tells them apart.
    VYK_NODE_CLASS(kNodeTypeIdMiniGameRoulScene);

    GMiniGameDrinkScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                        vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    void setUp(const MiniGameLaunchRecord& launch) override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnMouseLeftDown(vyk::CEventMouseLeftDown* event) override;

    // Deals the amounts 1 to N to the cups and puts the cursor on the cup worth 1.
    void shuffleValues();
    // Shows the cup under the cursor with its face and tokens.
    void refresh();

    int32_t getCupCount() const { return m_cupCount; }
    int32_t getCursor() const { return m_cursor; }
    const vyk::array<int32_t>& getValues() const { return m_values; }
    const vyk::array<vyk::BaseNode*>& getCups() const { return m_cups; }
    const vyk::array<vyk::BaseNode*>& getMoneys() const { return m_moneys; }

    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    void step(int32_t delta);

    // Children of the scene's own tree: not held.
    vyk::BaseNode* m_prevButton = nullptr;
    vyk::BaseNode* m_nextButton = nullptr;
    vyk::BaseNode* m_takeButton = nullptr;
    vyk::BaseNode* m_faces[3] = {nullptr, nullptr, nullptr};
    vyk::array<vyk::BaseNode*> m_cups;
    vyk::array<vyk::BaseNode*> m_moneys;
    int32_t m_cupCount = 0;
    vyk::array<int32_t> m_values;
    int32_t m_cursor = 0;
};

}  // namespace velmora
