#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/content/Profile.h"
#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/Image.h"
#include "game/application/Application.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace velmora::test {

// The game itself (its application, start-up and intro) on the OpenGL driver in a 1024 x 768
// window under a private Xvfb, stepped frame by frame up to its main menu, with one player
// in a fresh home. Screenshots go to the build folder (VYK_BUILD_DIR).
class GameWindowTest : public testing::Test {
protected:
    // Starts the game; preparePlayer may change the player before the display settings apply.
    // Fails the test when the main menu does not come.
    void startGame(const std::function<void(vyk::CProfile*)>& preparePlayer = {});
    void TearDown() override;

    // One frame of 30 ms: an update, then drawing.
    void frame();
    void frames(int count);
    // Draws a frame and writes it to "<build folder>/<name>.png".
    vyk::RefPtr<vyk::CImage> shot(const std::string& name);

    vyk::test::TempDir home;
    vyk::test::ScopedEnv dataHome{"XDG_DATA_HOME", (home.path() / "data").c_str()};
    vyk::test::ScopedEnv runtime{"XDG_RUNTIME_DIR", nullptr};
    vyk::RefPtr<vyk::CVYKDevice> device;
    vyk::RefPtr<GApplication> app;
    vyk::CProfile* player = nullptr;
    vyk::SceneManager* layer = nullptr;
    vyk::SceneNode* menu = nullptr;
};

}  // namespace velmora::test
