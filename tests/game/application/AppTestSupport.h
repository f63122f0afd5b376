#pragma once

#include <memory>
#include <string>

#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/SceneNode.h"
#include "game/application/Application.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace velmora::test {

// A null driver of the asked size for the OpenGL type, or none while failing is set.
struct FakeOpenGL {
    static bool failing;
    // Only a driver of this width fails (0: none).
    static int32_t failWidth;
    static int32_t calls;
    // The driver makes pixel-less textures of the images' sizes, so that pictures are hit where
    // they are drawn and a click finds its button (reset by each harness).
    static bool textures;
    // Milliseconds the driver takes to be made, as a real window and context take about half a
    // second (reset by each harness).
    static uint32_t makingMs;
    static vyk::IVideoDriver* create(const vyk::DeviceCreationParameters& parameters,
                                     vyk::IFileSystem* fileSystem, vyk::IPlatformBackend* backend);
};

// The game on the fake window system and the null drivers, in a private home, with the built
// assets mounted from the build folder. Owns the device and the application. A level reached
// through it is reached through the game's screens (menu, map, loading), which is what the game
// flow tests check; a test that only needs a level opens it with LevelOpener
// (tools/headless/LevelOpener.h).
// The player's place after winning levels 1 and 2 (their records kept): Play opens the shop of
// level 3, the first shop of the story.
void setWonFirstTwoLevels(vyk::CProfile* player);

class GameHarness {
public:
    // desktopHeight: the fake desktop's height (width 1280).
    explicit GameHarness(int32_t desktopHeight = 1024);
    ~GameHarness();

    vyk::CVYKDevice* device() const { return m_device.get(); }
    vyk::FakePlatformBackend* backend() const { return m_backend.get(); }
    GApplication* app() const { return m_app.get(); }
    const vyk::test::TempDir& home() const { return m_home; }

    // The seed of the game's random numbers after start-up (VELMORA_TEST_SEED overrides it).
    static constexpr int32_t kTestSeed = 20261214;
    // Makes the application and runs its start-up; files of the extra content folder (a path
    // under the build folder, or relative to it) come before the built assets.
    bool init(const vyk::stringw& extraContentFolder = vyk::stringw());
    // Adds a player, makes it current and gives it the values.
    vyk::CProfile* addCurrentPlayer(const char16_t* name);
    // The game started with the fake driver's pictures sized (what a player sees can be hit
    // where it is drawn) and a current player "Ines", the tutorials on or off; null when either
    // fails.
    vyk::CProfile* startWithPlayer(bool tutorials);
    // Posts update events of dt milliseconds (count of them).
    void update(uint32_t dt, int count = 1);

    // ---- playing through the window, as a player does ----
    // The main scene manager's current scene.
    vyk::SceneNode* currentScene() const;
    // Updates in 30 ms steps until the current scene is of the type (at most maxUpdates);
    // null when it never is.
    vyk::SceneNode* waitForScene(int32_t typeId, int maxUpdates = 2000);
    // Mouse move, press and release at a design point, through the fake window system.
    void click(float designX, float designY);
    // The same at a window pixel.
    void clickPixel(int32_t x, int32_t y);
    // Clicks the middle of the area where the node is hit (a button's picture and text);
    // false when it is hit nowhere.
    bool clickNode(vyk::BaseNode* node);
    // The named node anywhere under the scene, also inside its controls' templates.
    static vyk::BaseNode* findNode(vyk::BaseNode* scene, const char* name);
    // Finds the named node in the current scene and clicks it.
    bool clickNamed(const char* name);
    // Play as a player presses it from the main menu or the city map: the menu's Play leads
    // to the map (a new player's story comic over it, whose Next starts the first level), the
    // map's Play to the level loading scene, which is returned (null when it never comes).
    vyk::SceneNode* playToLoadingScene();

private:
    vyk::test::TempDir m_home;
    vyk::test::ScopedEnv m_dataHome;
    vyk::test::ScopedEnv m_runtime;
    vyk::RefPtr<vyk::FakePlatformBackend> m_backend;
    vyk::RefPtr<vyk::CVYKDevice> m_device;
    vyk::RefPtr<GApplication> m_app;
    vyk::VideoDriverCreator m_previousGL = nullptr;
    // What the device logged while it was made, handed to the application as the program does.
    vyk::array<vyk::HeldLogLine> m_startLines;
};

}  // namespace velmora::test
