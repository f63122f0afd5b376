#pragma once

// A mini-game opened over a level of act 1 as a game would open one: the scene file loaded
// through the level's content manager, shown over the level scene on the level's scene manager,
// set up with a level position and a client, and played with window messages through the fake
// platform and the device. The level's scene manager runs on its own timer manager, as the
// application's level scene manager does, so the game's update hook and the level's return
// handling run as they do in the game. A test helper only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "game/minigames/MiniGameScene.h"
#include "tools/headless/LevelOpener.h"

namespace velmora::test {

class MiniGameOpener {
public:
    static constexpr int32_t kFrameMs = LevelOpener::kFrameMs;

    MiniGameOpener();
    ~MiniGameOpener();

    // The device on the null driver (or the given one, for drawing), the mini-games registered
    // with its file system, then level levelIndex of act 1 opened and started; the engine's
    // random generator seeded afresh. extraFolder, when given, is searched for files first
    // (test scene files). False with the reason in failure.
    // Without configurations the games read their files from an empty file system: they are
    // missing, and every game uses its built-in values.
    bool openLevel(int32_t levelIndex, int32_t seed, const std::string& extraFolder = {},
                   bool withConfigurations = true, vyk::CVYKDevice* device = nullptr);

    // Loads the scene file, shows it over the level scene and sets it up with the level
    // position and the client. Null when the file holds no mini-game.
    GMiniGameScene* openGame(const vyk::stringw& sceneFile, uint32_t levelPosition,
                             GClientNode* client);

    // A client of the level: the first one that the queue has let in, after enough frames.
    GClientNode* someClient();

    // One frame of the game: the level's scene manager's timer (the game's hook and the
    // layer's event queue), the level's and the game's own clocks.
    void frame(int32_t ms = kFrameMs);
    void frames(int32_t count);
    // Frames until the game has closed and the level is the current scene again (or max).
    bool waitUntilClosed(int32_t maxFrames = 200);
    bool isLevelCurrent() const;

    // The player's mouse through the window: moved, pressed and released at the point. On the
    // fake platform the messages are queued there; on a real device (an OpenGL window on the
    // private Xvfb) they go into SDL's event queue for the window, and the call returns once
    // the device has taken them through its SDL backend (false when they did not arrive);
    // there the button is always released again.
    bool click(int32_t x, int32_t y);
    bool mouseDown(int32_t x, int32_t y);
    // A click as a person makes it, on a real device only: xdotool moves the X server's pointer
    // onto the window point and clicks, and the X events reach the device through SDL's X11
    // layer and the engine's SDL backend. Returns once the device has taken the press and the
    // release (false when they did not arrive).
    bool clickOnScreen(int32_t x, int32_t y);

    GGameLevelScene* level() const { return m_level.level.get(); }
    vyk::SceneManager* layer() const { return m_level.layer.get(); }
    vyk::CVYKDevice* device() const { return m_level.device.get(); }
    vyk::CContentManager* content() const { return m_level.content.get(); }
    GMiniGameScene* game() const { return m_game.get(); }
    // How often the level ran its handling of a return from a mini-game (transition 45 with
    // the game as the scene left and the level entered).
    int32_t levelReturns() const;

    std::string failure;

private:
    void send(const vyk::PlatformMessage& message);
    bool pressInWindow(int32_t x, int32_t y);
    bool waitForButtons(int32_t downs, int32_t ups);

    class ReturnCounter;
    class ButtonCounter;

    LevelOpener m_level;
    vyk::RefPtr<GMiniGameScene> m_game;
    std::unique_ptr<ReturnCounter> m_returns;
    vyk::RefPtr<ButtonCounter> m_buttons;
};

}  // namespace velmora::test
