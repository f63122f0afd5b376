/*
 * Starts the real game in a window and drives it by dispatching its update and render events by
 * hand, then captures screenshots. startGame must run first. It registers the driver and node
 * classes and creates the device and application. It then adds and selects a new profile and steps
 * frames until the main menu scene is current and out of transition. frame, frames and shot all
 * use the device it made. TearDown lets go of the application before the device and clears the
 * base directory.
 */
#include "tests/game/application/GameWindowTest.h"

#include <cstdio>
#include <cstdlib>

#include "engine/content/ProfileManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/WriteFile.h"
#include "engine/particles/ParticleProcessors.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/ui/SoundNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"
#include "game/base/AppGlobals.h"
#include "game/base/GameNodeTypes.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/XvfbDisplay.h"

namespace velmora::test {

using namespace vyk;

void GameWindowTest::startGame(const std::function<void(CProfile*)>& preparePlayer) {
    // Mesa then renders in software, so no GPU is needed; the last argument overwrites any value
    // already set.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ASSERT_TRUE(vyk::test::ensureDisplay()) << "could not start a private Xvfb server";
    registerOpenGLDriver();
    registerSceneLayer();
    registerUiNodeClasses(getNodeFactory());
    registerSoundNode(getNodeFactory());
    g_baseDirectory = fromUtf8(string(VYK_BUILD_DIR "/"));
    device = RefPtr<CVYKDevice>::adopt(createDevice(DeviceCreationParameters()));
    ASSERT_TRUE(device);
    registerSceneContentProcessors(device->getContentProcessorsManager());
    registerParticleContentProcessors(device->getContentProcessorsManager());
    app = RefPtr<GApplication>::adopt(new GApplication(device.get()));
    ASSERT_TRUE(app->init(stringw(), stringw()));
    CProfileManager* profiles = device->getProfileManager();
    profiles->addProfile(stringw(u"Mira"));
    // The profile just added is expected last, so count minus one selects it.
    profiles->setCurrentProfile(profiles->getProfileCount() - 1);
    player = profiles->getCurrentProfile();
    // The hook runs once the profile is current but before applyDisplaySettings, so settings it
    // changes reach the window.
    if (preparePlayer) preparePlayer(player);
    // A window for the design area itself: the shots are 1024 x 768.
    player->setBool("FullScreen", false);
    app->applyDisplaySettings();
    layer = app->getMainSceneManager();
    // At most 3000 frames of 30 ms, 90 s of game time; on timeout menu stays null and the assert
    // below fails.
    for (int i = 0; i < 3000 && menu == nullptr; ++i) {
        frame();
        SceneNode* scene = layer->getCurrentScene();
        if (scene != nullptr && scene->getTypeId() == kNodeTypeIdMainMenuScene &&
            !layer->isInTransition(scene))
            menu = scene;
    }
    ASSERT_NE(menu, nullptr) << "the game did not reach its main menu";
    // 40 more frames, 1.2 s, pass on the menu before the test's own steps.
    frames(40);
}

void GameWindowTest::TearDown() {
    app.release();
    device.release();
    g_baseDirectory = stringw();
}

// The update comes before the render, so each drawn frame shows that step's state.
void GameWindowTest::frame() {
    auto update = RefPtr<CEvent>::adopt(new CEventUpdate(30));
    device->dispatch(kDispatchOwnThenChildren, update.get());
    auto render = RefPtr<CEvent>::adopt(new CEventRender());
    device->dispatch(kDispatchOwnThenChildren, render.get());
}

void GameWindowTest::frames(int count) {
    for (int i = 0; i < count; ++i)
        frame();
}

RefPtr<CImage> GameWindowTest::shot(const std::string& name) {
    frame();
    // shot first draws a fresh frame so the capture is current; a null image returns at once with
    // no file written.
    auto image = RefPtr<CImage>::adopt(device->getVideoDriver()->createScreenShot());
    if (!image) return image;
    const std::string path = std::string(VYK_BUILD_DIR) + "/" + name + ".png";
    // A failed write only marks the test failed; the image is still returned.
    EXPECT_TRUE(vyk::test::writePng(image.get(), path)) << path;
    std::printf("screenshot: %s\n", path.c_str());
    return image;
}

}  // namespace velmora::test
