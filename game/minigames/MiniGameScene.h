#pragma once

#include <cstdint>

#include "engine/core/EventListener.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/device/Updatable.h"
#include "engine/scene/SceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace velmora {

class GClientNode;

// What an opener hands a mini-game when it starts it.
struct MiniGameLaunchRecord {
    // Position of the level element in the game's configuration file; an index at or past the
    // file's levels (or any index without a file) selects the game's built-in values.
    uint32_t levelIndex = 0;
    // The client the game is about; not held.
    GClientNode* client = nullptr;
};

// The base of the four mini-games. It derives the engine's scene directly, so it brings its own
// update hook (registered with its scene manager's timer while it is the entered scene), event
// map and mouse filter (every left-button press reaches OnMouseLeftDown before the controls).
//
// An opener loads a scene file whose root is one of the games, calls setUp, shows the scene over
// the level scene on the level's scene manager and reads result and value once it has closed.
class GMiniGameScene : public vyk::SceneNode, public vyk::GUpdatable {
public:
    static constexpr int32_t kUpdateInterval = 20;

    VYK_NODE_CLASS(kNodeTypeIdMiniGameScene);

    GMiniGameScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GMiniGameScene() override;

    void copyFrom(const vyk::BaseNode* source, vyk::SceneManager* sceneManager) override;
    bool onLoaded() override;
    // Left-button presses go to OnMouseLeftDown before anything else in the scene.
    bool passToChildren(int32_t mode, vyk::CEvent* event) override;

    // Called once by the opener after the scene file is loaded; games draw their random choices
    // here and call the base first.
    virtual void setUp(const MiniGameLaunchRecord& launch);
    // Registers the update hook when the scene is entered and drops it when the scene is left.
    virtual bool OnTransitionIn(vyk::CEventSceneTransitionIn* event);
    virtual bool OnButtonPressed(vyk::CEventNodeControlSignal* event);
    // True consumes the press: no control of the scene sees it.
    virtual bool OnMouseLeftDown(vyk::CEventMouseLeftDown* event) = 0;

    // Repeats a refused close request; games that override it call it first.
    bool OnUpdate(int32_t elapsed) override;

    GClientNode* getClient() const { return m_client; }
    // 1 when the player succeeded (each game says what that means), else 0.
    int32_t getResult() const { return m_result; }
    // The amount won, where a game has one.
    int32_t getValue() const { return m_value; }
    // Whether the game is over: its scene manager has been asked to close it, or will be
    // asked at the next update when it refused (a game over before it was on screen).
    bool isOver() const { return m_closing != Closing::Open; }
    // Whether the scene manager has taken the request to close it.
    bool isClosed() const { return m_closing == Closing::Done; }

    static const vyk::EventHandlerMap& getEventHandlerMap();

protected:
    // Closes back to the scene that opened the game with "NavBackFrom" and "NavBackTo". Only
    // the first accepted request counts, so a game whose end is reached twice still closes
    // once; a request the scene manager refuses (the game is not on screen yet, or still in its
    // opening transition) is made again by OnUpdate. True when this call closed the game.
    bool closeGame();
    // A handler that passes events to this scene's own handler, for nodes whose events the
    // scene wants to hear first (addHandlerBefore).
    vyk::IEventHandler* getForwardingHandler() { return &m_forwarder; }

    void setResult(int32_t result) { m_result = result; }
    void setValue(int32_t value) { m_value = value; }

private:
    class Forwarder final : public vyk::IEventHandler {
    public:
        explicit Forwarder(GMiniGameScene& scene) : m_scene(scene) {}
        bool handle(vyk::CEvent* event) override;

    private:
        GMiniGameScene& m_scene;
    };

    Forwarder m_forwarder{*this};
    GClientNode* m_client = nullptr;
    int32_t m_result = 0;
    int32_t m_value = 0;
    enum class Closing { Open, Pending, Done };
    Closing m_closing = Closing::Open;
};

}  // namespace velmora
