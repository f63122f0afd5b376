#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "game/minigames/MiniGameConfiguration.h"
#include "game/minigames/MiniGameScene.h"

namespace vyk {
class ButtonNode;
}

namespace velmora {

// The balls game: a row of ball buttons ("Scene" / "Balls", each with a sprite "Image"), one of
// which shows the picture of the client's colour. A wrong ball pressed disappears; the right one
// ends the game. It sets no result. A game with no right ball (no level element, no pictures or
// no balls) closes as soon as it is on screen, since no press could end it.
class GMiniGameBallScene : public GMiniGameScene {
public:
    using MiniGameLevelConfig = BallsLevelConfig;

    VYK_NODE_CLASS(kNodeTypeIdMiniGameBallScene);

    GMiniGameBallScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    void setUp(const MiniGameLaunchRecord& launch) override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnMouseLeftDown(vyk::CEventMouseLeftDown* event) override;

    // Sets the picture of the ball's sprite "Image" to the named atlas texture; a name that
    // loads nothing leaves the sprite without one.
    void setBallImage(vyk::ButtonNode* ball, const vyk::string& fileName);

    const vyk::array<vyk::ButtonNode*>& getBalls() const { return m_balls; }
    vyk::ButtonNode* getCorrectBall() const { return m_correctBall; }

    // Reads "levels/minigames/balls/MiniGameConfiguration.xml" afresh.
    static void loadConfiguration();
    static MiniGameLevelConfig readLevel(vyk::CXMLReader* reader);
    static const vyk::array<MiniGameLevelConfig>& getLevels();

    static const vyk::EventHandlerMap& getEventHandlerMap();

private:
    vyk::array<vyk::ButtonNode*> m_balls;
    vyk::ButtonNode* m_correctBall = nullptr;
};

// The colour's name in picture names ("Neutral", "Blue", "Red", "Green", "Magenta", "Yellow");
// empty for any other index.
const char* ballColorName(int32_t colorIndex);

}  // namespace velmora
