// The main menu's heroine drawn by the OpenGL driver (Mesa's software renderer under a private
// Xvfb server): the menu scene as the build installs it gives her every look the menu plays,
// each a flip-book of real poses (ApplicationTest sees the idle menu play them). Screenshots
// "menu_heroine_rest.png", "menu_heroine_stretch.png" and "menu_heroine_hello.png" are written
// to the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/DiskFile.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/WriteFile.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/SpriteNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/frontend/FrontendNodeClasses.h"
#include "game/frontend/MainMenuScene.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/OpenGLTestDevice.h"

namespace velmora {
namespace {

using namespace vyk;

// The looks the menu plays: the greeting after the intro (her own state) and the five idle
// ones (tree states).
const char* const kLooks[] = {"FirstHello1", "Blink", "Blink1", "Boring1", "Boring2", "Smile"};

void play(BaseNode* veyla, const char* look) {
    if (std::string(look) == "FirstHello1")
        veyla->setState(NameId(look));
    else
        veyla->setTreeState(NameId(look));
}

std::string imageName(const SpriteNode* sprite) {
    const CAtlasTexture* image = sprite->getImage();
    return image != nullptr ? std::string(toUtf8(image->getNameKey().getName()).c_str())
                            : std::string();
}

class MenuHeroineDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        device = vyk::test::createOpenGLTestDevice();
        ASSERT_TRUE(device);
        driver = device->getVideoDriver();
        registerUiNodeClasses(getNodeFactory());
        registerFrontendNodeClasses(getNodeFactory());
        registerWidgetNodeClasses();
        ASSERT_TRUE(registerSceneContentProcessors(device->getContentProcessorsManager()));
        ASSERT_NE(device->getFileSystem()->addArchive(stringw(VYK_ASSETS_DIR), nullptr), nullptr);
        content = RefPtr<CContentManager>::adopt(device->createContentManager());
        ContentObject* object =
            content->load(kContentTypeSceneNode, stringw(u"scenes/MainMenuScene.vscn"), false);
        menu = RefPtr<GMainMenuScene>::adopt(dynamic_cast<GMainMenuScene*>(object));
        if (!menu && object != nullptr) object->drop();
        ASSERT_TRUE(menu) << "the main menu scene did not load";
        layer = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        layer->setDevice(device.get());
        ASSERT_TRUE(layer->showScene(menu.get()));
        veyla = menu->findChild(NameId("Veyla"), 0);
        ASSERT_NE(veyla, nullptr) << "no Veyla in the menu";
        // What she shows: the sprite of her tree that has an image.
        for (BaseNode* child : veyla->getChildren())
            if (child->isKindOf(kNodeTypeIdSpriteNode)) body = static_cast<SpriteNode*>(child);
        ASSERT_NE(body, nullptr) << "Veyla draws nothing";
    }
    void TearDown() override {
        if (layer) {
            layer->showScene(nullptr);
            layer->OnUpdate(0);
        }
        layer.release();
        menu.release();
        content.release();
        device.release();
    }

    // Runs the layer for ms in 20 ms frames, collecting the images she shows.
    std::set<std::string> run(int32_t ms) {
        std::set<std::string> seen;
        for (int32_t t = 0; t < ms; t += 20) {
            // The scene's animations run on its own timer, the idle countdown on the layer.
            if (CTimerManager* timer = layer->getSceneTimer(menu.get())) timer->update(20);
            layer->OnUpdate(20);
            seen.insert(imageName(body));
        }
        return seen;
    }

    RefPtr<CImage> draw(const char* file) {
        EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
        layer->render(driver);
        EXPECT_TRUE(driver->endScene());
        auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
        if (shot) {
            const std::string path = std::string(VYK_BUILD_DIR) + "/" + file;
            EXPECT_TRUE(vyk::test::writePng(shot.get(), path)) << path;
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    }

    vyk::test::LogFileCapture log;
    RefPtr<CVYKDevice> device;
    IVideoDriver* driver = nullptr;
    RefPtr<CContentManager> content;
    RefPtr<GMainMenuScene> menu;
    RefPtr<SceneManager> layer;
    BaseNode* veyla = nullptr;
    SpriteNode* body = nullptr;
};

// Each look is a state of her own with frames of that look, played through and back to rest;
// none of its frames is missing.
TEST_F(MenuHeroineDisplayTest, SheHasEveryLookTheMenuPlays) {
    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        play(veyla, look);
        const std::set<std::string> seen = run(3000);
        EXPECT_GE(seen.size(), 3u) << "the look shows too few poses";
        for (const std::string& name : seen)
            EXPECT_NE(name.find(std::string("Veyla_") + look + "_"), std::string::npos) << name;
    }
    const std::string text = log.text();
    EXPECT_EQ(text.find("Could not load"), std::string::npos) << text.substr(0, 3000);
}

// Her poses as a player sees them: waving hello as the menu opens, at rest with her hands on
// her hips, and stretching with both arms over her head. Her outline differs above her head.
TEST_F(MenuHeroineDisplayTest, HerPosesAreDrawn) {
    // The menu greets with a wave when it opens; then she rests, then stretches.
    run(300);
    // Without a player the player selection opens over the menu: the shots show the menu.
    for (SceneNode* scene = layer->getCurrentScene(); scene != nullptr && scene != menu.get();
         scene = scene->getPreviousScene())
        scene->setVisible(false);
    const auto hello = draw("menu_heroine_hello.png");
    ASSERT_TRUE(hello);
    run(3000);
    const auto rest = draw("menu_heroine_rest.png");
    ASSERT_TRUE(rest);
    play(veyla, "Boring2");
    run(800);
    const auto stretch = draw("menu_heroine_stretch.png");
    ASSERT_TRUE(stretch);
    // The band over her head and face (her arms reach it only when raised).
    const auto changed = [&](const CImage* a, const CImage* b) {
        int32_t n = 0;
        for (uint32_t y = 330; y < 470; ++y)
            for (uint32_t x = 680; x < 880; ++x) {
                const uint32_t pa = a->getPixel(x, y).getArgb() & 0xFFFFFFu;
                const uint32_t pb = b->getPixel(x, y).getArgb() & 0xFFFFFFu;
                if (pa != pb) ++n;
            }
        return n;
    };
    const int32_t stretched = changed(rest.get(), stretch.get());
    const int32_t waved = changed(rest.get(), hello.get());
    std::printf("pixels changed over her head: stretch %d, hello %d\n", stretched, waved);
    EXPECT_GE(stretched, 400);
    EXPECT_GE(waved, 200);
}

}  // namespace
}  // namespace velmora
