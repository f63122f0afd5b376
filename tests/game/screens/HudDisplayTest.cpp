// The HUD drawn around a running act-1 level by the OpenGL driver (Mesa's software renderer under
// a private Xvfb server): the level layer hung into the HUD as the game hangs it, a goal reached
// and money earned. Screenshot "hud_level1.png" in the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/core/Utf.h"
#include "engine/device/TimerManager.h"
#include "engine/io/DiskFile.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/application/Application.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/ScreenNodeClasses.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;

TEST(HudDisplayTest, TheHudFramesTheLevel) {
    // No application runs here; the HUD's checked calls through its pointer still need its class.
    ASSERT_NE(GApplication::getCheatCode(), nullptr);
    RefPtr<CVYKDevice> device = vyk::test::createOpenGLTestDevice();
    ASSERT_TRUE(device);
    IVideoDriver* driver = device->getVideoDriver();
    registerUiNodeClasses(getNodeFactory());
    registerScreenNodeClasses(getNodeFactory());
    {
        auto texts = RefPtr<CXMLReader>::adopt(device->getFileSystem()->createXMLReader(
            stringw(VYK_ASSETS_DIR "/strings/Dictionary.xml")));
        ASSERT_TRUE(texts);
        getDictionary()->readXml(texts.get());
    }
    test::LevelOpener setup;
    ASSERT_TRUE(setup.open({.level = 3, .device = device.get()})) << setup.failure;

    RefPtr<SceneManager> main =
        RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
    main->setDevice(device.get());
    main->setDepthSort(true);
    ContentObject* templates = setup.content->load(
        kContentTypeSceneNode, stringw(u"scenes/TemplateCollection.vscn"), false);
    ASSERT_NE(templates, nullptr);
    main->setTemplateCollection(dynamic_cast<TemplateCollectionNode*>(templates));
    templates->drop();
    ContentObject* loaded =
        setup.content->load(kContentTypeSceneNode, stringw(GGamePlayScene::kSceneFile), false);
    RefPtr<GGamePlayScene> hud =
        RefPtr<GGamePlayScene>::adopt(dynamic_cast<GGamePlayScene*>(loaded));
    ASSERT_TRUE(hud);
    ASSERT_TRUE(hud->startLevel(setup.level.get(), setup.catalogue.get()));
    ASSERT_TRUE(main->showScene(hud.get()));
    // As the HUD's first showing does in the game.
    setup.layer->setPosition(vector3d(0.0f, 0.0f, -4000.0f));
    hud->findChild(NameId("Scene"), 1)->insertChildAfter(setup.layer.get(), nullptr);
    setup.level->setOwner(setup.layer.get(), setup.level.get());
    hud->setupHud();

    const auto run = [&](int32_t ms) {
        for (int32_t t = 0; t < ms; t += 20) {
            if (CTimerManager* timer = main->getSceneTimer(hud.get())) timer->update(20);
            if (CTimerManager* timer = setup.layer->getSceneTimer(setup.level.get()))
                timer->update(20);
            setup.level->OnUpdate(20);
            setup.layer->OnUpdate(20);
            main->OnUpdate(20);
            hud->OnUpdate(20);
        }
    };
    run(600);
    setup.level->addMoney(static_cast<float>(setup.level->getLevelConfig()->TargetMoney) + 12.0f, 5,
                          vector3d(), stringw());
    setup.level->addMoney(35.0f, 0, vector3d(640.0f, 520.0f, 0.0f), stringw(u" "));
    run(900);
    setup.level->addMoney(-15.0f, 4, vector3d(300.0f, 560.0f, 0.0f), stringw(u"Penalty"));
    run(300);

    ASSERT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
    main->render(driver);
    ASSERT_TRUE(driver->endScene());
    auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
    ASSERT_TRUE(shot);
    const std::string path = std::string(VYK_BUILD_DIR) + "/hud_level1.png";
    EXPECT_TRUE(vyk::test::writePng(shot.get(), path));
    std::printf("screenshot: %s\n", path.c_str());
    // The money bar's slate panel at the top left, the level drawn below the HUD elsewhere.
    const color panel = shot->getPixel(200, 56);
    EXPECT_LT(panel.getRed() + panel.getGreen() + panel.getBlue(), 3u * 140u);

    hud->findChild(NameId("Scene"), 1)->removeChild(setup.layer.get());
    main->showScene(nullptr);
    main->OnUpdate(0);
    main->setTemplateCollection(nullptr);
}

}  // namespace
}  // namespace velmora
