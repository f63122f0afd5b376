#pragma once

// A tutorial script run over a level drawn by the OpenGL driver in a real window (Mesa under a
// private Xvfb server), as the gameplay screen runs it: its windows and arrows drawn in front of
// the level, the level's events reaching it first. The level's clock, the layer and the tutorial
// are stepped by the test; screenshots go to the build folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/FileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/level/GameLevelScene.h"
#include "game/screens/Tutorial.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tools/headless/LevelOpener.h"

namespace velmora::test {

class TutorialOverLevel : public testing::Test {
protected:
    void SetUp() override {
        device = vyk::test::createOpenGLTestDevice();
        ASSERT_TRUE(device);
        driver = device->getVideoDriver();
        // The windows' frames are nine-grid sprites, as the intro registers them.
        vyk::registerUiNodeClasses(vyk::getNodeFactory());
        ASSERT_TRUE(setup.open({.device = device.get()})) << setup.failure;
        auto dictionary = read("strings/Dictionary.xml");
        ASSERT_TRUE(dictionary);
        vyk::getDictionary()->readXml(dictionary.get());
        // The game's shared atlas, as the intro loads it before the screens.
        demoAtlas = vyk::RefPtr<vyk::ContentObject>::adopt(setup.content->load(
            vyk::kContentTypeAtlasTextureCollection, vyk::stringw(u"atlases/Demo.xml"), false));
        ASSERT_TRUE(demoAtlas);
        vyk::ContentObject* loaded = setup.content->load(
            vyk::kContentTypeSceneNode, vyk::stringw(u"scenes/TemplateCollection.vscn"), false);
        templates = vyk::RefPtr<vyk::TemplateCollectionNode>::adopt(
            dynamic_cast<vyk::TemplateCollectionNode*>(loaded));
        ASSERT_TRUE(templates);
    }
    void TearDown() override {
        stop();
        templates.release();
        demoAtlas.release();
        setup.close();
        device.release();
    }

    vyk::RefPtr<vyk::CXMLReader> read(const std::string& relative) const {
        return vyk::RefPtr<vyk::CXMLReader>::adopt(
            device->getFileSystem()->createXMLReader(vyk::stringw(relative.c_str())));
    }

    // Starts the script (a path under the assets) over the level as it stands, in tutorial mode.
    bool start(const std::string& file) {
        stop();
        host = vyk::RefPtr<vyk::BaseNode>::adopt(
            new vyk::BaseNode(vyk::NameKey(), setup.level.get(), setup.level->getSceneManager()));
        tutorial = vyk::RefPtr<GTutorial>::adopt(
            new GTutorial(host.get(), templates.get(), setup.content.get()));
        auto reader = read(file);
        if (!reader || !tutorial->setScript(reader.get(), setup.level.get())) return false;
        setup.level->addHandlerBefore(tutorial.get());
        setup.level->setTutorialMode(true);
        setup.level->setTutorial(tutorial->getScript());
        tutorial->restart();
        running = true;
        return true;
    }
    void stop() {
        if (tutorial) {
            setup.level->removeHandlerBefore(tutorial.get());
            setup.level->setTutorialMode(false);
            setup.level->setTutorial(nullptr);
            if (running) tutorial->end();
        }
        running = false;
        tutorial.release();
        if (host && host->getParent() != nullptr) host->getParent()->removeChild(host.get());
        host.release();
    }
    // One frame of 20 ms: the level's clock, the layer (the windows' and arrows' states play on
    // it) and the tutorial.
    void frame() {
        if (vyk::CTimerManager* timers = setup.level->getTimerManager()) timers->update(20);
        setup.layer->OnUpdate(20);
        if (running) running = tutorial->update(20);
    }
    void run(int32_t ms) {
        for (; ms > 0; ms -= 20)
            frame();
    }
    // Drawing brings the transforms the hit tests read up to date.
    void render() {
        EXPECT_TRUE(driver->beginScene(true, true, vyk::color(0xFF000000u)));
        setup.layer->render(driver);
        EXPECT_TRUE(driver->endScene());
    }
    vyk::RefPtr<vyk::CImage> draw(const std::string& file) {
        render();
        auto shot = vyk::RefPtr<vyk::CImage>::adopt(driver->createScreenShot());
        if (shot) {
            const std::string path = std::string(VYK_BUILD_DIR) + "/" + file;
            EXPECT_TRUE(vyk::test::writePng(shot.get(), path)) << path;
            std::printf("screenshot: %s\n", path.c_str());
        }
        return shot;
    }

    // How far on from the arrow's tip (its origin; it points along its own y axis) the level's
    // hit test, which reads the drawn pictures' pixels, first finds the target; -1: not within
    // 100 pixels.
    static int32_t distanceToTarget(const vyk::BaseNode* arrow, vyk::BaseNode* target) {
        for (int32_t ahead = 0; ahead <= 100; ahead += 2) {
            vyk::vector3d at(0.0f, static_cast<float>(ahead), 0.0f);
            arrow->getAbsoluteTransform().transformVector(at);
            if (GGameLevelScene::isNodeHit(target, vyk::vector3d(at.x, at.y, 0.0f))) return ahead;
        }
        return -1;
    }
    // A point on what is drawn of the node, above its floor point, as a player aims.
    static vyk::vector2di aimAt(vyk::BaseNode* node) {
        const vyk::vector3d at = node->getPosition();
        for (float up = 10.0f; up <= 120.0f; up += 5.0f) {
            if (GGameLevelScene::isNodeHit(node, vyk::vector3d(at.x, at.y - up, 0.0f)))
                return vyk::vector2di(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y - up));
        }
        ADD_FAILURE() << "nothing drawn above " << node->getName().getString().c_str();
        return vyk::vector2di(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    }
    // A press and release of the left button at the point, as a player clicks.
    void click(const vyk::vector2di& at) {
        setup.mouse(PlayerHost::Mouse::Move, at);
        setup.mouse(PlayerHost::Mouse::Down, at);
        setup.mouse(PlayerHost::Mouse::Up, at);
    }
    // A press at from, moved there in four steps a frame apart, released at to.
    void drag(const vyk::vector2di& from, const vyk::vector2di& to) {
        setup.mouse(PlayerHost::Mouse::Move, from);
        setup.mouse(PlayerHost::Mouse::Down, from);
        for (int32_t step = 1; step <= 4; ++step) {
            setup.mouse(PlayerHost::Mouse::Move,
                        vyk::vector2di(from.x + (to.x - from.x) * step / 4,
                                       from.y + (to.y - from.y) * step / 4));
            frame();
        }
        setup.mouse(PlayerHost::Mouse::Up, to);
    }

    vyk::RefPtr<vyk::CVYKDevice> device;
    vyk::IVideoDriver* driver = nullptr;
    LevelOpener setup;
    vyk::RefPtr<vyk::ContentObject> demoAtlas;
    vyk::RefPtr<vyk::TemplateCollectionNode> templates;
    vyk::RefPtr<vyk::BaseNode> host;
    vyk::RefPtr<GTutorial> tutorial;
    // False once the tutorial has ended by itself.
    bool running = false;
};

}  // namespace velmora::test
