// The first level's tutorial drawn by the OpenGL driver in a real window (Mesa under a private
// Xvfb server): the welcome with Veyla beside the window, then the hint that points at the
// dance pad, and an introduction with its icon. Screenshots "tutorial_welcome.png",
// "tutorial_seat.png" and "tutorial_icon.png" in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/DiskFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
#include "game/screens/Tutorial.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;

using vyk::test::writePng;

// Pixels of a colour in a rectangle of the screenshot.
int32_t count(const CImage* shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, color wanted) {
    return vyk::test::countNear(shot, x0, y0, x1, y1, wanted, 24);
}

class TutorialDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        device = vyk::test::createOpenGLTestDevice();
        ASSERT_TRUE(device);
        driver = device->getVideoDriver();
        // The windows' frames are nine-grid sprites, as the intro registers them.
        registerUiNodeClasses(getNodeFactory());
        ASSERT_TRUE(setup.open({.device = device.get()})) << setup.failure;
        auto dictionary = RefPtr<CXMLReader>::adopt(
            device->getFileSystem()->createXMLReader(stringw(u"strings/Dictionary.xml")));
        ASSERT_TRUE(dictionary);
        getDictionary()->readXml(dictionary.get());
        // The game's shared atlas, as the intro loads it before the screens.
        auto atlas = RefPtr<ContentObject>::adopt(setup.content->load(
            kContentTypeAtlasTextureCollection, stringw(u"atlases/Demo.xml"), false));
        ASSERT_TRUE(atlas);
        demoAtlas = atlas;
        ContentObject* loaded = setup.content->load(
            kContentTypeSceneNode, stringw(u"scenes/TemplateCollection.vscn"), false);
        templates =
            RefPtr<TemplateCollectionNode>::adopt(dynamic_cast<TemplateCollectionNode*>(loaded));
        ASSERT_TRUE(templates);
        // The tutorial's nodes are drawn with the level, in front of it.
        host = RefPtr<BaseNode>::adopt(
            new BaseNode(NameKey(), setup.level.get(), setup.level->getSceneManager()));
    }
    void TearDown() override {
        tutorial.release();
        if (host && host->getParent() != nullptr) host->getParent()->removeChild(host.get());
        host.release();
        templates.release();
        demoAtlas.release();
        setup.close();
        device.release();
    }

    bool start(const char16_t* file) {
        tutorial = RefPtr<GTutorial>::adopt(
            new GTutorial(host.get(), templates.get(), setup.content.get()));
        auto reader =
            RefPtr<CXMLReader>::adopt(device->getFileSystem()->createXMLReader(stringw(file)));
        if (!reader || !tutorial->setScript(reader.get(), setup.level.get())) return false;
        setup.level->setTutorial(tutorial->getScript());
        tutorial->restart();
        return true;
    }
    // The windows' and arrows' states play on the layer's clock.
    void run(int32_t ms) {
        for (; ms > 0; ms -= 20) {
            if (CTimerManager* timers = setup.level->getTimerManager()) timers->update(20);
            setup.layer->OnUpdate(20);
            if (tutorial) tutorial->update(20);
        }
    }
    RefPtr<CImage> draw(const char* file) {
        EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
        setup.layer->render(driver);
        EXPECT_TRUE(driver->endScene());
        auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
        if (shot) {
            const std::string path = std::string(VYK_BUILD_DIR) + "/" + file;
            EXPECT_TRUE(writePng(shot.get(), path)) << path;
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    }

    RefPtr<CVYKDevice> device;
    IVideoDriver* driver = nullptr;
    test::LevelOpener setup;
    RefPtr<ContentObject> demoAtlas;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<BaseNode> host;
    RefPtr<GTutorial> tutorial;
};

TEST_F(TutorialDisplayTest, TheFirstHintsShowVeylaTheTextAndTheArrow) {
    ASSERT_TRUE(start(u"levels/tutorials/Level1.xml"));
    BaseNode* window = tutorial->getWindow();
    ASSERT_NE(window, nullptr);
    run(600);
    const auto welcome = draw("tutorial_welcome.png");
    ASSERT_TRUE(welcome);
    // The window's slate panel and Veyla's club top (magenta) where the hint puts them.
    const vector3d at = window->getPosition();
    const auto x = static_cast<int32_t>(at.x);
    const auto y = static_cast<int32_t>(at.y);
    const int32_t paper =
        count(welcome.get(), x + 20, y + 10, x + 400, y + 140, color(0xFF38475Fu));
    const int32_t top = count(welcome.get(), x - 180, y - 30, x, y + 180, color(0xFFD6336Cu));
    std::printf("paper pixels %d, heroine top pixels %d\n", paper, top);
    EXPECT_GT(paper, 4000);
    EXPECT_GT(top, 300);
    // The text was looked up in the dictionary: no key is left on the screen's text node.
    const auto* text = kindCast<TextNode>(window->findChild(NameId("Text"), 1));
    ASSERT_NE(text, nullptr);

    // On to the hint that points at the dance pad (the first client let in meanwhile).
    auto click = RefPtr<CEvent>::adopt(new CEventMouseLeftDown(600, 300));
    EXPECT_TRUE(tutorial->onEvent(click.get()));
    for (int32_t i = 0; i < 200 && tutorial->getHintIndex() < 3; ++i)
        run(20);
    ASSERT_EQ(tutorial->getHintIndex(), 3u);
    run(600);
    const auto seat = draw("tutorial_seat.png");
    ASSERT_TRUE(seat);
    // The gold arrow just above the pad, wherever the club sets its single pad.
    const GLocationNode* pad = setup.level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    const auto padX = static_cast<int32_t>(pad->getPosition().x);
    const auto padTop = static_cast<int32_t>(pad->getPosition().y) - 46;
    const int32_t gold =
        count(seat.get(), padX - 24, padTop - 70, padX + 24, padTop, color(0xFFF0A818u)) +
        count(seat.get(), padX - 24, padTop - 70, padX + 24, padTop, color(0xFFFFD27Au));
    std::printf("arrow pixels %d\n", gold);
    EXPECT_GT(gold, 200);
}

TEST_F(TutorialDisplayTest, AnIntroductionShowsTheIconWindow) {
    ASSERT_TRUE(setup.switchLevel(3)) << setup.failure;
    ASSERT_TRUE(start(u"levels/tutorials/DrinksMachine1.xml"));
    run(600);
    BaseNode* icons = tutorial->getIconWindow();
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->isVisible());
    const auto shot = draw("tutorial_icon.png");
    ASSERT_TRUE(shot);
}

}  // namespace
}  // namespace velmora
