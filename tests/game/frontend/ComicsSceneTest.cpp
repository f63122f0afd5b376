// The comics in the running game on the fake window system: a comic written here (every kind
// of text frame, a part without "Bg") played by clicks on its page, its replay, the next button
// for a new and for a returning player, the return from a scene opened over it, Escape; and the
// five comics the build installs, each played through to its replay button.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Utf.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "game/frontend/ComicsScene.h"
#include "game/frontend/FrontendHelpers.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/screens/PopupTestSupport.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;
using test::stateName;

// States of ms milliseconds that fade the tint, for the comic written below.
std::string fade(const char* name, int ms) {
    return std::string("<State Name=\"") + name +
           "\"><Animator Type=\"KeyFrame\"><Properties><color Name=\"TintColor\" "
           "Value=\"ffffffff\"/></Properties><KeyFrame t=\"0\" Value0=\"80ffffff\"/><KeyFrame "
           "t=\"" +
           std::to_string(ms) + "\" i=\"0\" Value0=\"ffffffff\"/></Animator></State>";
}

// Frames are told apart by their place: "A" to "E" in part 1, "F" to "H" in part 3.
std::string frame(const char* kind, bool visible = true) {
    return std::string("<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"") +
           kind + "\"/>" + (visible ? "" : "<bool Name=\"Visible\" Value=\"false\"/>") +
           "</Properties><States>" + fade("OnAppear", 100) + fade("OnDisappear", 100) +
           "</States></SceneNode>";
}

std::string part(const char* name, const std::string& bgChildren, bool withBg = true) {
    std::string text = std::string(
                           "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" "
                           "Value=\"") +
                       name + "\"/></Properties>";
    // A picture beside "Bg" that plays the part's states too.
    text +=
        "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Picture\"/>"
        "</Properties><States>" +
        fade("OnAppear", 600) + fade("OnDisappear", 200) + fade("Unhide", 200) +
        "</States></SceneNode>";
    if (withBg) {
        text +=
            "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Bg\"/>"
            "</Properties><States>" +
            fade("OnAppear", 600) + fade("OnDisappear", 200) + fade("Unhide", 200) + "</States>" +
            bgChildren + "</SceneNode>";
    }
    return text + "</SceneNode>";
}

std::string button(const char* name, int x, int y) {
    return std::string(
               "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"") +
           name + "\"/><vector3d Name=\"Position\" Value=\"" + std::to_string(x) + ";" +
           std::to_string(y) +
           ";10\"/><vector3d Name=\"Bounds\" Value=\"130;48;0\"/><string Name=\"TemplateName\" "
           "Value=\"CaptionButton\"/><stringw Name=\"Text\" Value=\"" +
           name + "\"/></Properties><States>" + fade("OnAppear", 100) + "</States></SceneNode>";
}

// A comic of the given parts, with its darkening layer, page button, replay and next buttons.
std::string comicOf(const std::string& parts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SceneNode Type=\"GComicsScene\">"
           "<Properties><string Name=\"Name\" Value=\"TestComic\"/><vector3d Name=\"Bounds\" "
           "Value=\"1024;768;0\"/></Properties><SceneNode Type=\"ControlNode\"><Properties>"
           "<string Name=\"Name\" Value=\"Scene\"/><vector3d Name=\"Bounds\" "
           "Value=\"1024;768;0\"/></Properties>"
           "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"DarkBg\"/>"
           "</Properties><States>" +
           fade("OnAppear", 100) + fade("OnDisappear", 100) +
           "</States></SceneNode>"
           "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"PageButton\"/>"
           "<vector3d Name=\"Bounds\" Value=\"1024;768;0\"/><string Name=\"TemplateName\" "
           "Value=\"ComicPageButton\"/></Properties></SceneNode>"
           "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Parts\"/>"
           "</Properties>" +
           parts + "</SceneNode>" + button("ReplayButton", 700, 700) +
           button("NextButton", 860, 700) + "</SceneNode></SceneNode>";
}

// Part 1: every kind of frame, a picture between them; part 2: no "Bg"; part 3: a frame shown
// at the start that is not the first.
std::string testComic() {
    return comicOf(part("Part1", frame("TextBgShowAtStart") + frame("TextBg", false) +
                                     frame("TextBgNoWait") +
                                     "<SceneNode Type=\"BaseNode\"><Properties><string "
                                     "Name=\"Name\" Value=\"Drawing\"/></Properties></SceneNode>" +
                                     frame("TextBgNoDisappear") + frame("TextBg")) +
                   part("Part2", "", false) +
                   part("Part3", frame("TextBg") + frame("TextBgShowAtStart") + frame("TextBg")));
}

class ComicsTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_content.path() / "scenes");
        std::ofstream(m_content.path() / "scenes/TestComic.vscn") << testComic();
        test::FakeOpenGL::textures = true;
        const std::string folder =
            fs::relative(m_content.path(), fs::path(VELMORA_TEST_BUILD_DIR)).string();
        ASSERT_TRUE(game.init(fromUtf8(string(folder.c_str()))));
        player = game.addCurrentPlayer(u"Lior");
        ASSERT_NE(player, nullptr);
        player->setInt("MaxUnlockedLevelIndex", 4);
        menu = game.waitForScene(kNodeTypeIdMainMenuScene);
        ASSERT_NE(menu, nullptr);
        settle();
    }

    void settle(int frames = 40) { game.update(30, frames); }

    GComicsScene* open(const char16_t* file) {
        SceneNode* scene = game.currentScene()->openScene(stringw(file), false);
        if (scene == nullptr || scene->getTypeId() != kNodeTypeIdComicsScene) return nullptr;
        return static_cast<GComicsScene*>(scene);
    }

    // A click on the page, away from the buttons, and the time for what it starts.
    void clickPage(int frames = 40) {
        game.click(300.0f, 300.0f);
        settle(frames);
    }

    // What the player sees of the comic: the parts shown, their text frames shown and not
    // leaving, the replay button.
    static std::set<const BaseNode*> onShow(const GComicsScene* comic) {
        std::set<const BaseNode*> seen;
        for (uint32_t p = 0; p < comic->getPartCount(); ++p) {
            const BaseNode* partNode = comic->getPart(p);
            if (!partNode->isVisible()) continue;
            seen.insert(partNode);
            const BaseNode* bg = partNode->findChild(NameId("Bg"), 1);
            if (bg == nullptr) continue;
            for (const BaseNode* child : bg->getChildren()) {
                if (child->isVisible() && stateName(child) != "OnDisappear") seen.insert(child);
            }
        }
        if (comic->getReplayButton()->isVisible()) seen.insert(comic->getReplayButton());
        return seen;
    }

    // The labels of the current part's frames that are shown.
    static std::string shown(const GComicsScene* comic) {
        std::string labels;
        for (const RefPtr<BaseNode>& frame : comic->getFrames()) {
            if (frame->isVisible()) labels += frameLabel(frame.get());
        }
        return labels;
    }

    static std::string frameLabel(const BaseNode* frame) {
        static const char* const kLabels = "ABCDEFGH";
        const BaseNode* bg = frame->getParent();
        const BaseNode* partNode = bg != nullptr ? bg->getParent() : nullptr;
        int index = 0;
        for (const BaseNode* child : bg->getChildren()) {
            if (child == frame) break;
            if (child->getName() != NameId("Drawing")) ++index;
        }
        const int first = partNode != nullptr && partNode->getName() == NameId("Part3") ? 5 : 0;
        return std::string(1, kLabels[first + index]);
    }

    vyk::test::TempDir m_content;
    test::GameHarness game;
    CProfile* player = nullptr;
    SceneNode* menu = nullptr;
};

// Clicks on the page lead through the frames of every kind: the first frame shown at the start
// gives way when the part has come in, frames that do not wait lead on by themselves, one that
// does not disappear stays, a part without "Bg" comes and goes by itself, a frame shown at the
// start later in its part plays its entrance when its turn comes; then the replay button.
TEST_F(ComicsTest, ClicksLeadThroughEveryKindOfFrame) {
    GComicsScene* comic = open(u"scenes/TestComic.vscn");
    ASSERT_NE(comic, nullptr);
    ASSERT_EQ(comic->getPartCount(), 3u);
    EXPECT_FALSE(comic->getReplayButton()->isVisible());
    // The transition in is over, the first part is coming in: only the frame shown at the start
    // is there, and clicks are ignored.
    game.update(30, 12);
    ASSERT_EQ(comic->getPartIndex(), 0);
    ASSERT_TRUE(comic->isAppearing());
    EXPECT_EQ(comic->getFrameIndex(), 0);
    EXPECT_EQ(shown(comic), "A");
    EXPECT_TRUE(comic->getPart(0)->isVisible());
    EXPECT_FALSE(comic->getPart(1)->isVisible());
    game.click(300.0f, 300.0f);
    game.update(30, 2);
    EXPECT_EQ(comic->getFrameIndex(), 0);
    settle();

    struct Step {
        int32_t part;
        int32_t frame;
        const char* shown;
        const char* currentFrameState;
    };
    // Part 1 leaves, part 2 comes and goes, part 3 comes: more time for that click.
    const Step steps[] = {
        // The part has come in: "A" leaves, "B" waits for a click.
        {0, 1, "AB", "OnAppear"},
        // "C" leads on by itself to "D", and "D" to "E", which waits.
        {0, 4, "ABCDE", "OnAppear"},
        // Past the last frame: only "D" stays while the part goes; part 2 has no "Bg" and
        // passes by itself; part 3 starts with "F", "G" shown from the start.
        {2, 0, "FG", "OnAppear"},
        {2, 1, "FG", "OnAppear"},
        {2, 2, "FGH", "OnAppear"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        if (&step != &steps[0]) clickPage(step.part == 2 && step.frame == 0 ? 100 : 40);
        EXPECT_EQ(comic->getPartIndex(), step.part);
        EXPECT_EQ(comic->getFrameIndex(), step.frame);
        EXPECT_EQ(shown(comic), step.shown);
        ASSERT_LT(static_cast<uint32_t>(step.frame), comic->getFrames().size());
        EXPECT_EQ(stateName(comic->getFrames()[static_cast<uint32_t>(step.frame)].get()),
                  step.currentFrameState);
        EXPECT_FALSE(comic->isAppearing());
        EXPECT_FALSE(comic->isDisappearing());
    }
    // "G" gave way to "H" with its leaving state; part 1 kept "D" through to the end.
    EXPECT_EQ(stateName(comic->getFrames()[1].get()), "OnDisappear");
    const BaseNode* d = comic->getPart(0)->findChild(NameId("TextBgNoDisappear"), 2);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(comic->getPart(0)->findChild(NameId("TextBg"), 2)->isVisible());

    // The last part goes: the darkening layer leaves, the earlier parts are unhidden, the
    // replay button comes.
    clickPage();
    EXPECT_EQ(comic->getPartIndex(), 3);
    EXPECT_EQ(stateName(sceneChild(comic, "DarkBg")), "OnDisappear");
    EXPECT_EQ(stateName(comic->getPart(0)->findChild(NameId("Bg"), 1)), "Unhide");
    EXPECT_EQ(stateName(comic->getPart(1)->findChild(NameId("Picture"), 1)), "Unhide");
    EXPECT_TRUE(comic->getReplayButton()->isVisible());
    EXPECT_EQ(stateName(comic->getReplayButton()), "OnAppear");
    // More clicks on the page change nothing; the comic stays.
    clickPage();
    EXPECT_EQ(comic->getPartIndex(), 3);
    EXPECT_EQ(game.currentScene(), comic);

    // Replay: from the first part again, the button hidden, the other parts too.
    ASSERT_TRUE(game.clickNode(comic->getReplayButton()));
    game.update(30, 12);
    EXPECT_FALSE(comic->getReplayButton()->isVisible());
    EXPECT_EQ(comic->getPartIndex(), 0);
    EXPECT_TRUE(comic->isAppearing());
    EXPECT_FALSE(comic->getPart(1)->isVisible());
    EXPECT_FALSE(comic->getPart(2)->isVisible());
    // The frame shown at the start is shown again, as the scene file has it.
    EXPECT_EQ(shown(comic), "A");
    settle();
    EXPECT_EQ(comic->getFrameIndex(), 1);
}

// The darkening layer comes after the first part only, and stays through the middle ones.
TEST_F(ComicsTest, TheDarkLayerComesAfterTheFirstPart) {
    GComicsScene* comic = open(u"scenes/TestComic.vscn");
    ASSERT_NE(comic, nullptr);
    settle();
    BaseNode* dark = sceneChild(comic, "DarkBg");
    EXPECT_EQ(stateName(dark), "");
    clickPage();
    clickPage(100);
    EXPECT_EQ(comic->getPartIndex(), 2);
    EXPECT_EQ(stateName(dark), "OnAppear");
    // Parts 1 and 2 were left with their leaving states, not unhidden.
    EXPECT_EQ(stateName(comic->getPart(0)->findChild(NameId("Bg"), 1)), "OnDisappear");
}

// The next button: a player who has not won a level goes into level 1 through the loading
// scene; one who has goes back to the scene below.
TEST_F(ComicsTest, TheNextButtonLeadsIntoLevelOneOrBack) {
    struct Row {
        int32_t maxUnlocked;
        int32_t reached;
        int32_t levelIndex;
    };
    for (const Row& row :
         {Row{3, kNodeTypeIdMainMenuScene, 7}, Row{0, kNodeTypeIdLoadingLevelScene, 1}}) {
        SCOPED_TRACE(row.maxUnlocked);
        player->setInt("MaxUnlockedLevelIndex", row.maxUnlocked);
        player->setInt("LevelIndex", 7);
        GComicsScene* comic = open(u"scenes/TestComic.vscn");
        ASSERT_NE(comic, nullptr);
        settle();
        // Pressed in the middle of a part.
        ASSERT_TRUE(game.clickNode(comic->getNextButton()));
        EXPECT_NE(game.waitForScene(row.reached, 30), nullptr);
        EXPECT_EQ(player->getInt("LevelIndex"), row.levelIndex);
        settle();
    }
}

// Closing the scenes opened over the comic goes on with its next part; Escape leaves it, other
// keys do not.
TEST_F(ComicsTest, ComingBackGoesOnAndEscapeLeaves) {
    GComicsScene* comic = open(u"scenes/TestComic.vscn");
    ASSERT_NE(comic, nullptr);
    settle();
    ASSERT_EQ(comic->getPartIndex(), 0);
    auto above = RefPtr<test::TypedScene>::adopt(new test::TypedScene(kNodeTypeIdOptionsScene));
    ASSERT_TRUE(comic->showScene(above.get(), false));
    settle();
    ASSERT_EQ(game.currentScene(), above.get());
    above->closeScenes(0);
    settle(60);
    EXPECT_EQ(game.currentScene(), comic);
    // Part 2 has passed by itself; part 3 stands at its first frame.
    EXPECT_EQ(comic->getPartIndex(), 2);
    EXPECT_EQ(comic->getFrameIndex(), 0);

    for (int32_t key : {static_cast<int32_t>('A'), kVkReturn, kVkEscape}) {
        SCOPED_TRACE(key);
        game.backend()->pushMessage(makeKeyMessage(PlatformMessageType::KeyDown, key, 0, {}));
        game.backend()->pushMessage(makeKeyMessage(PlatformMessageType::KeyUp, key, 0, {}));
        while (game.backend()->getPendingMessageCount() > 0)
            game.device()->run();
        settle();
        EXPECT_EQ(game.currentScene(), key == kVkEscape ? menu : static_cast<SceneNode*>(comic));
    }
}

// The installed comics: each has its panels, every frame's words in the dictionary and its
// picture, and clicks lead through it to the replay button, each showing something new.
TEST_F(ComicsTest, EveryInstalledComicPlaysToItsEnd) {
    CDictionary* dictionary = getEngineServices()->getDictionary();
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const std::u16string file = u"scenes/ComicsScene" + std::u16string(1, u'0' + n) + u".vscn";
        GComicsScene* comic = open(file.c_str());
        ASSERT_NE(comic, nullptr);
        EXPECT_GE(comic->getPartCount(), 3u);
        for (uint32_t p = 0; p < comic->getPartCount(); ++p) {
            auto* bg = comic->getPart(p)->findChild(NameId("Bg"), 1);
            ASSERT_NE(bg, nullptr);
            ASSERT_TRUE(bg->isKindOf(kNodeTypeIdSpriteNode));
            EXPECT_NE(static_cast<SpriteNode*>(bg)->getImage(), nullptr) << "part " << p;
            for (BaseNode* frame : bg->getChildren()) {
                BaseNode* text = frame->findChild(NameId("Text"), 1);
                ASSERT_NE(text, nullptr);
                ASSERT_TRUE(text->isKindOf(kNodeTypeIdTextNode));
                // "%Key%", a key the dictionary has.
                const std::string key = toUtf8(static_cast<TextNode*>(text)->getText()).c_str();
                ASSERT_GT(key.size(), 2u);
                ASSERT_EQ(key.front(), '%');
                const std::string bare = key.substr(1, key.size() - 2);
                const std::string words = toUtf8(dictionary->getText(string(bare.c_str()))).c_str();
                EXPECT_FALSE(words.empty()) << key;
                EXPECT_NE(words, bare);
            }
        }
        settle();
        // Each click brings something to see: a text frame, the next part or, at the end, the
        // replay button. A click that only takes words away reads as a click that was lost.
        int clicks = 0;
        std::set<const BaseNode*> before = onShow(comic);
        while (!comic->getReplayButton()->isVisible() && clicks < 40) {
            clickPage(60);
            ++clicks;
            const std::set<const BaseNode*> after = onShow(comic);
            EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                                    [&](const BaseNode* node) { return !before.contains(node); }))
                << "click " << clicks << " in part " << comic->getPartIndex() << ", frame "
                << comic->getFrameIndex() << " shows nothing new";
            before = after;
        }
        EXPECT_TRUE(comic->getReplayButton()->isVisible());
        EXPECT_EQ(comic->getPartIndex(), static_cast<int32_t>(comic->getPartCount()));
        // Every part is back in full view at the end.
        for (uint32_t p = 0; p < comic->getPartCount(); ++p)
            EXPECT_TRUE(comic->getPart(p)->isVisible());
        // The replay button starts it again; the next button leads back to the menu.
        ASSERT_TRUE(game.clickNode(comic->getReplayButton()));
        settle();
        EXPECT_EQ(comic->getPartIndex(), 0);
        EXPECT_FALSE(comic->getReplayButton()->isVisible());
        ASSERT_TRUE(game.clickNode(comic->getNextButton()));
        settle();
        ASSERT_EQ(game.currentScene(), menu);
    }
}

// The test comic with every timing of its states (key frame times, period, time shift) set to
// one value, as a damaged or modded comic may hold them.
std::string comicTimedBy(const std::string& value) {
    std::string text = testComic();
    const std::string animator = "<Animator Type=\"KeyFrame\">";
    const std::string timed =
        "<Animator Type=\"KeyFrame\" Period=\"" + value + "\" TimeShift=\"" + value + "\">";
    for (size_t at = text.find(animator); at != std::string::npos;
         at = text.find(animator, at + timed.size()))
        text.replace(at, animator.size(), timed);
    for (size_t at = text.find(" t=\""); at != std::string::npos; at = text.find(" t=\"", at + 1)) {
        const size_t end = text.find('"', at + 4);
        text.replace(at + 4, end - (at + 4), value);
    }
    return text;
}

// Hostile timings give no overflow (the sanitizers of the test build stop at any), and clicks
// still lead through the comic to its end.
TEST_F(ComicsTest, HostileTimingsStillLeadThroughTheComic) {
    for (const char* value : {"2147483647", "-2147483648", "NaN", "1e309", ""}) {
        SCOPED_TRACE(value);
        std::ofstream(m_content.path() / "scenes/TimedComic.vscn") << comicTimedBy(value);
        GComicsScene* comic = open(u"scenes/TimedComic.vscn");
        ASSERT_NE(comic, nullptr);
        settle();
        for (int clicks = 0; !comic->getReplayButton()->isVisible() && clicks < 30; ++clicks)
            clickPage(25);
        game.update(1000, 3);
        ASSERT_TRUE(game.clickNode(comic->getNextButton()));
        settle();
        EXPECT_EQ(game.currentScene(), menu);
    }
}

// A frame that leads on by itself and whose leaving ends at once and brings it back: a click
// that makes it leave comes back through its own entrance, over and over until the engine cuts
// the chain.
std::string returningFrame() {
    return "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" "
           "Value=\"TextBgNoWait\"/></Properties><States><State Name=\"OnDisappear\" "
           "NextState=\"OnAppear\"/></States></SceneNode>";
}

// A part whose leaving ends at once: its "Bg" has no "OnDisappear".
std::string quickPart(const std::string& frames) {
    return "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Quick\"/>"
           "</Properties><SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" "
           "Value=\"Bg\"/></Properties><States>" +
           fade("OnAppear", 600) + "</States>" + frames + "</SceneNode></SceneNode>";
}

// The part has ended and the next one (without frames) has begun while the frame's leaving was
// still being handled: the handling must not go on with the frames of the part that has gone.
TEST_F(ComicsTest, AFrameWhoseLeavingEndsAtOnceStillLeadsToTheEnd) {
    struct Row {
        const char16_t* file;
        std::string frames;
        // Where the first part stands before any click.
        int32_t frameIndex;
    };
    const Row rows[] = {
        {u"scenes/ReturningFirst.vscn", returningFrame() + frame("TextBg"), 1},
        {u"scenes/ReturningLast.vscn", frame("TextBg") + returningFrame(), 0},
    };
    for (const Row& row : rows) {
        const std::string file = toUtf8(stringw(row.file)).c_str();
        SCOPED_TRACE(file);
        std::ofstream(m_content.path() / file)
            << comicOf(quickPart(row.frames) + part("Part2", "", false));
        GComicsScene* comic = open(row.file);
        ASSERT_NE(comic, nullptr);
        settle();
        EXPECT_EQ(comic->getPartIndex(), 0);
        EXPECT_EQ(comic->getFrameIndex(), row.frameIndex);
        for (int clicks = 0; !comic->getReplayButton()->isVisible() && clicks < 10; ++clicks)
            clickPage();
        EXPECT_TRUE(comic->getReplayButton()->isVisible());
        EXPECT_EQ(comic->getPartIndex(), 2);
        EXPECT_TRUE(comic->getFrames().empty());
        ASSERT_TRUE(game.clickNode(comic->getNextButton()));
        settle();
        EXPECT_EQ(game.currentScene(), menu);
    }
}

}  // namespace
}  // namespace velmora
