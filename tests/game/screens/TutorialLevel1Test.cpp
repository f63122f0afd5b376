// The first level's tutorial as a player meets it: the real script and templates from the built
// assets, run over level 1 on the null driver, with every click going in as a window message
// through the fake platform and the device, as a person's mouse would; each hint's arrow in
// full sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/FileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/VideoTypes.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/screens/Tutorial.h"
#include "tools/headless/GameMessageRecorder.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;

constexpr int32_t kFrameMs = 20;

class TutorialLevel1Test : public testing::Test {
protected:
    void SetUp() override {
        // The level's layer hears the window's input as the game's scene managers do.
        ASSERT_TRUE(setup.open({.windowInput = true})) << setup.failure;
        level = setup.level.get();
        level->addHandlerBefore(recorder.get());
        // What the level sends up to the gameplay screen.
        setup.layer->setEventMask(setup.layer->getEventMask() | kEventCategoryGameMessage);
        setup.layer->addHandlerBefore(hud.get());

        ContentObject* loaded = setup.content->load(
            kContentTypeSceneNode, stringw(u"scenes/TemplateCollection.vscn"), false);
        templates =
            RefPtr<TemplateCollectionNode>::adopt(dynamic_cast<TemplateCollectionNode*>(loaded));
        ASSERT_TRUE(templates);
        host = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    }

    void TearDown() override {
        stopTutorial();
        if (level != nullptr) level->removeHandlerBefore(recorder.get());
        if (setup.layer) setup.layer->removeHandlerBefore(hud.get());
        host.release();
        templates.release();
        setup.close();
    }

    // As the gameplay screen starts a level tutorial.
    bool startTutorial(const char16_t* file) {
        tutorial = RefPtr<GTutorial>::adopt(
            new GTutorial(host.get(), templates.get(), setup.content.get()));
        RefPtr<CXMLReader> reader = RefPtr<CXMLReader>::adopt(
            setup.device->getFileSystem()->createXMLReader(stringw(file)));
        if (!reader || !tutorial->setScript(reader.get(), level)) return false;
        level->addHandlerBefore(tutorial.get());
        level->setTutorialMode(true);
        level->setTutorial(tutorial->getScript());
        tutorial->restart();
        return true;
    }
    void stopTutorial() {
        if (!tutorial) return;
        level->removeHandlerBefore(tutorial.get());
        level->setTutorialMode(false);
        level->setTutorial(nullptr);
        tutorial.release();
    }

    // One frame of the game: the level's clock and the tutorial; false once it has ended.
    bool frame() {
        level->getTimerManager()->update(kFrameMs);
        setup.layer->OnUpdate(kFrameMs);
        // Drawing brings the nodes' transforms up to date, which the hit tests use.
        setup.layer->render(setup.device->getVideoDriver());
        ++frames;
        if (tutorial && !tutorial->update(kFrameMs)) {
            stopTutorial();
            return false;
        }
        return true;
    }
    // Frames until the tutorial reaches the hint (or ends); false when it takes too long.
    bool waitForHint(uint32_t hint, int32_t maxFrames = 3000) {
        for (int32_t i = 0; i < maxFrames; ++i) {
            if (!tutorial || tutorial->getHintIndex() >= hint) return true;
            frame();
        }
        return false;
    }

    void send(const PlatformMessage& message) {
        setup.backend->pushMessage(message);
        while (setup.backend->getPendingMessageCount() > 0)
            setup.device->run();
        setup.layer->OnUpdate(0);
    }
    void moveTo(const vector2di& at) {
        setup.backend->movePointer(at.x, at.y);
        send(makeMouseMessage(PlatformMessageType::MouseMove, at.x, at.y));
    }
    void click(const vector2di& at) {
        moveTo(at);
        send(makeMouseMessage(PlatformMessageType::MouseButtonDown, at.x, at.y));
        send(makeMouseMessage(PlatformMessageType::MouseButtonUp, at.x, at.y));
    }
    void drag(const vector2di& from, const vector2di& to) {
        moveTo(from);
        send(makeMouseMessage(PlatformMessageType::MouseButtonDown, from.x, from.y));
        for (int32_t step = 1; step <= 4; ++step)
            moveTo(vector2di(from.x + (to.x - from.x) * step / 4,
                             from.y + (to.y - from.y) * step / 4));
        send(makeMouseMessage(PlatformMessageType::MouseButtonUp, to.x, to.y));
    }
    // A point a person would aim at: on the node, as the level's own hit test sees it.
    static vector2di aimAt(BaseNode* node) {
        const vector3d at = node->getPosition();
        // The middle of what is seen, then a little lower, then anywhere on it.
        for (float dy : {-node->getBounds().y * 0.5f, -20.0f}) {
            const vector3d point(at.x, at.y + dy, 0);
            if (GGameLevelScene::isNodeHit(node, point))
                return vector2di(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
        }
        for (int32_t dy = -120; dy <= 40; dy += 4) {
            for (int32_t dx = -40; dx <= 40; dx += 4) {
                const vector3d point(at.x + static_cast<float>(dx), at.y + static_cast<float>(dy),
                                     0);
                if (GGameLevelScene::isNodeHit(node, point))
                    return vector2di(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
            }
        }
        ADD_FAILURE() << "nothing to aim at on " << node->getName().getString().c_str();
        return vector2di(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    }

    // Where a node is drawn: its bounds through its absolute transform.
    static rectf drawnBox(const BaseNode* node) {
        vector3d a(0.0f, 0.0f, 0.0f);
        vector3d b = node->getBounds();
        node->getAbsoluteTransform().transformVector(a);
        node->getAbsoluteTransform().transformVector(b);
        return rectf(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                     std::max(a.y, b.y));
    }
    static bool overlap(const rectf& a, const rectf& b) {
        return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
    }
    // The current hint's arrow is in full sight: clear of the window and of Veyla's picture,
    // which are drawn in front of it. (Where it points is seen on the drawn level, whose hit
    // test has the pictures' pixels.)
    void expectArrowInSight(const char* what) {
        SCOPED_TRACE(what);
        host->updateTransform();
        BaseNode* window = tutorial->getWindow();
        ASSERT_TRUE(window->isVisible());
        std::vector<std::pair<const char*, rectf>> infront = {{"the window", drawnBox(window)}};
        BaseNode* veyla = window->findChild(NameId("Veyla"), 1);
        if (veyla != nullptr && veyla->isVisible()) infront.push_back({"Veyla", drawnBox(veyla)});
        int32_t shown = 0;
        for (BaseNode* arrow : tutorial->getArrowsContainer()->getChildren()) {
            const NodeState* state = arrow->getCurrentState();
            if (!arrow->isVisible() ||
                (state != nullptr && state->getName() == NameId("OnDisappear")))
                continue;
            ++shown;
            const BaseNode* image = arrow->findChild(NameId("Image"), 1);
            ASSERT_NE(image, nullptr);
            const rectf drawn = drawnBox(image);
            for (const auto& [name, box] : infront) {
                EXPECT_FALSE(overlap(drawn, box))
                    << "the arrow (" << drawn.x1 << ", " << drawn.y1 << ")-(" << drawn.x2 << ", "
                    << drawn.y2 << ") lies under " << name << " (" << box.x1 << ", " << box.y1
                    << ")-(" << box.x2 << ", " << box.y2 << ")";
            }
        }
        EXPECT_EQ(shown, 1);
    }

    GClientNode* firstClient() const { return level->findClientByName(NameId("1")); }
    std::string windowText() const {
        const auto* text = kindCast<TextNode>(tutorial->getWindow()->findChild(NameId("Text"), 1));
        std::string narrow;
        for (uint32_t i = 0; text != nullptr && i < text->getText().size(); ++i)
            narrow.push_back(static_cast<char>(text->getText()[i]));
        return narrow;
    }

    test::LevelOpener setup;
    GGameLevelScene* level = nullptr;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<BaseNode> host;
    RefPtr<GTutorial> tutorial;
    RefPtr<test::GameMessageRecorder> recorder =
        RefPtr<test::GameMessageRecorder>::adopt(new test::GameMessageRecorder());
    RefPtr<test::GameMessageRecorder> hud =
        RefPtr<test::GameMessageRecorder>::adopt(new test::GameMessageRecorder());
    int32_t frames = 0;
};

TEST_F(TutorialLevel1Test, TheFirstDayIsPlayedThroughToTheEndOfItsTutorial) {
    ASSERT_TRUE(startTutorial(u"levels/tutorials/Level1.xml"));
    GTutorialScript* script = tutorial->getScript();
    ASSERT_GE(script->getHintCount(), 8u);
    GLocationNode* pad = level->findLocation(NameId("DancePad1"));
    GLocationNode* desk = level->findLocation(NameId("CheckOutDesk"));
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(desk, nullptr);

    // The welcome holds the level still; the dictionary key is what the text node shows
    // before the dictionary expands it.
    EXPECT_TRUE(tutorial->getWindow()->isVisible());
    EXPECT_EQ(windowText(), "%Tutorial_L1_Welcome%");
    for (int32_t i = 0; i < 50; ++i)
        ASSERT_TRUE(frame());
    EXPECT_TRUE(level->isPaused());
    EXPECT_EQ(firstClient(), nullptr) << "no client before the player has read the welcome";
    click(vector2di(600, 300));
    ASSERT_TRUE(frame());
    EXPECT_FALSE(level->isPaused());

    // The first client comes in and waits at the door.
    ASSERT_TRUE(waitForHint(3));
    GClientNode* client = firstClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->getClientState(), Waiting);
    const float hearts = client->getHearts();
    expectArrowInSight("the dance pad's hint");

    // A drop anywhere but on the dance pad is refused: she stays in hand until the pad.
    drag(aimAt(client), aimAt(desk));
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(frame());
    EXPECT_NE(client->getLocation(), desk);
    EXPECT_EQ(level->getDraggedClient(), client);
    EXPECT_EQ(tutorial->getHintIndex(), 3u);
    EXPECT_FLOAT_EQ(client->getHearts(), hearts) << "no hearts lost while the tutorial runs";
    const vector2di onPad = aimAt(pad);
    moveTo(onPad);
    send(makeMouseMessage(PlatformMessageType::MouseButtonUp, onPad.x, onPad.y));
    EXPECT_EQ(client->getLocation(), pad);
    EXPECT_EQ(level->getDraggedClient(), nullptr);

    // She dances on her own, and no hearts are lost meanwhile.
    ASSERT_TRUE(waitForHint(4));
    EXPECT_EQ(client->getClientState(), SelfServing);

    // After her dance she wants to pay; a click sends Veyla to cash in.
    ASSERT_TRUE(waitForHint(5, 6000)) << "state " << client->getClientState();
    EXPECT_EQ(client->getClientState(), CheckingOut);
    expectArrowInSight("the payment's hint");
    const int32_t payments = hud->count(kMsgMoneyEarned);
    click(aimAt(client));
    ASSERT_TRUE(waitForHint(7, 6000))
        << "state " << client->getClientState() << " hint " << tutorial->getHintIndex()
        << " hero queue " << level->getHero()->getLocationsQueue().size();
    EXPECT_EQ(client->getClientState(), Leaving);
    EXPECT_GT(hud->count(kMsgMoneyEarned), payments);

    // The goals; a click starts the day, and the tutorial ends with the level left to run.
    click(vector2di(600, 300));
    int32_t left = 100;
    while (frame() && --left > 0) {
    }
    EXPECT_FALSE(tutorial);
    EXPECT_FALSE(level->isPaused());
    EXPECT_FALSE(level->isTutorialMode());
    EXPECT_EQ(level->getTutorial(), nullptr);
    std::printf("tutorial of level 1 played in %d frames\n", frames);
    // The first client's whole visit: in, dancing, paying, gone.
    const std::vector<test::ClientStateChange> visit = {{Waiting, ClientNone},
                                                        {SelfServing, Waiting},
                                                        {CheckingOut, SelfServing},
                                                        {Leaving, CheckingOut}};
    ASSERT_GE(recorder->changes.size(), visit.size());
    EXPECT_TRUE(std::equal(visit.begin(), visit.end(), recorder->changes.begin()));
}

}  // namespace
}  // namespace velmora
