// The tutorial runner over scripts and templates written in the test: reading a script, moving
// through its hints, filtering the host's events, and the windows and arrows it shows.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Utf.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/GameLevelScene.h"
#include "game/screens/Tutorial.h"
#include "game/screens/TutorialActions.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using namespace vyk;
using vyk::test::readerOver;
using vyk::test::str;

// NavTo shows a window and tints it green, NavFrom tints it grey: a tint put back by the test
// tells whether a state was played again. The arrows' states tint them the same way.
const char* const kTemplates = R"(<SceneNode Type="TemplateCollectionNode">
  <SceneNode Type="BaseNode">
    <Properties><string Name="Name" Value="TutorialWindow"/></Properties>
    <States>
      <State Name="NavTo"><StartAnimator Type="SetProps">
        <bool Name="Visible" Value="true"/><color Name="TintColor" Value="ff00ff00"/>
      </StartAnimator></State>
      <State Name="NavFrom"><StartAnimator Type="SetProps">
        <color Name="TintColor" Value="ff808080"/>
      </StartAnimator></State>
    </States>
    <SceneNode Type="TextNode"><Properties><string Name="Name" Value="Text"/></Properties></SceneNode>
    <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Veyla"/></Properties></SceneNode>
  </SceneNode>
  <SceneNode Type="BaseNode">
    <Properties><string Name="Name" Value="TutorialIconWindow"/></Properties>
    <States>
      <State Name="NavTo"><StartAnimator Type="SetProps">
        <bool Name="Visible" Value="true"/><color Name="TintColor" Value="ff00ff00"/>
      </StartAnimator></State>
      <State Name="NavFrom"><StartAnimator Type="SetProps">
        <color Name="TintColor" Value="ff808080"/>
      </StartAnimator></State>
    </States>
    <SceneNode Type="TextNode"><Properties><string Name="Name" Value="Text"/></Properties></SceneNode>
    <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Icon"/></Properties></SceneNode>
  </SceneNode>
  <SceneNode Type="BaseNode">
    <Properties><string Name="Name" Value="TutorialArrow"/></Properties>
    <States>
      <State Name="OnAppear"><StartAnimator Type="SetProps">
        <color Name="TintColor" Value="ff00ff00"/>
      </StartAnimator></State>
      <State Name="OnDisappear"><StartAnimator Type="SetProps">
        <color Name="TintColor" Value="ff808080"/>
      </StartAnimator></State>
    </States>
  </SceneNode>
</SceneNode>)";

// Matches the TintColor that the NavTo and OnAppear states set in kTemplates, so an equal tint
// means one of those states has been played.
const color kGreen(0xFF00FF00u);
// The tint that NavFrom and OnDisappear set.
const color kGrey(0xFF808080u);
// No template state sets this tint. The test puts it on a node before a step; if it is still there
// afterwards, that step did not play the node's state again.
const color kWhite(0xFFFFFFFFu);

// Hands out a texture for the one icon the tests name; every other load fails.
class IconContent : public CContentManager {
public:
    IconContent() : CContentManager(nullptr, nullptr, nullptr) {}
    // Counts every request, then answers only an atlas-texture request for the exact path of the
    // tests' one icon. A hint's Image "Dance.png" therefore loads only when the tutorial asks for
    // that full path, and "Missing.png" gets null, which makes the window test fall back to the
    // plain window.
    ContentObject* load(uint32_t type, const stringw& name, bool) override {
        ++loads;
        if (type != kContentTypeAtlasTexture ||
            !name.equalsChars(u"scenes/images/Tutorial/Dance.png"))
            return nullptr;
        // The texture has an empty rectangle and zero sizes; all the tests need is a non-null
        // object for the icon sprite's image.
        return new CAtlasTexture(NameKey(), nullptr, rectf(), vector2d(), vector2d());
    }
    // Number of load calls made, refused ones included.
    int32_t loads = 0;
};

// Builds a node tree from an XML string. It reads the root's Type attribute, asks the node factory
// for a node of that type, and lets the node read its states and children from the same reader. It
// returns null, without reading, when the factory makes nothing for that type.
RefPtr<BaseNode> loadNode(const std::string& xml) {
    // The document owns the reader, so it is kept for the whole function, across both uses of
    // document.reader().
    vyk::test::InlineDocument document(xml);
    NodeFactory* factory = getNodeFactory();
    const stringw type = document.reader()->getAttributeValue(u"Type");
    RefPtr<BaseNode> node = RefPtr<BaseNode>::adopt(factory->create(type, NameKey()));
    if (node) node->loadXml(document.reader(), factory);
    return node;
}

// Name of the node's current state, or "-" when none is set, so expectations can compare plain
// strings.
std::string stateOf(const BaseNode* node) {
    return node->getCurrentState() != nullptr ? str(node->getCurrentState()->getName()) : "-";
}

// UTF-8 text of the window's direct Text child; "?" marks a window without one, so a missing child
// fails the comparison instead of dereferencing null.
std::string textOf(const BaseNode* window) {
    const auto* text = kindCast<const TextNode>(window->findChild(NameId("Text"), 1));
    return text != nullptr ? str(toUtf8(text->getText())) : "?";
}

// Each test gets fresh templates parsed from kTemplates, a parent node, the icon-only content and
// a bare level. These are shared by every tutorial the test runs.
class TutorialTest : public testing::Test {
protected:
    void SetUp() override {
        RefPtr<BaseNode> loaded = loadNode(kTemplates);
        // The reference is shared, not adopted, because `loaded` still holds its own and gives it
        // up at the end of SetUp.
        templates =
            RefPtr<TemplateCollectionNode>::share(kindCast<TemplateCollectionNode>(loaded.get()));
        ASSERT_TRUE(templates);
        // The window, the icon window and the arrow; any other count means kTemplates no longer
        // parses as written.
        ASSERT_EQ(templates->getTemplateCount(), 3u);
        // The node the tutorial is built on; the skip test counts its children before and after
        // releasing a tutorial.
        parent = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
        content = RefPtr<IconContent>::adopt(new IconContent());
        // A level with no content, used by actions that pause it; its paused flag carries over
        // between tutorials run in one test.
        level = RefPtr<GGameLevelScene>::adopt(new GGameLevelScene(NameKey(), nullptr, nullptr));
    }

    // A tutorial over the test's templates running the script; hint 0 is shown.
    RefPtr<GTutorial> run(const std::string& script, TemplateCollectionNode* from = nullptr) {
        // Each call builds a new tutorial over the same parent, content and level, so anything the
        // level was left with by an earlier run is still there.
        auto tutorial = RefPtr<GTutorial>::adopt(
            new GTutorial(parent.get(), from != nullptr ? from : templates.get(), content.get()));
        RefPtr<CXMLReader> reader = readerOver(script);
        // scriptRead records whether setScript accepted the script. restart is called either way,
        // so tests can also watch a tutorial that has no script.
        scriptRead = tutorial->setScript(reader.get(), level.get());
        tutorial->restart();
        return tutorial;
    }

    // Sends a control signal from a sender with the given name, as a button press does. The result
    // is whether the tutorial swallowed it: true means the host never sees the press.
    static bool press(GTutorial* tutorial, const char* name) {
        // Only the sender's name matters to the actions; the node is released when the function
        // returns.
        auto sender = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
        sender->setName(NameId(name));
        auto event = RefPtr<CEvent>::adopt(new CEventNodeControlSignal(sender.get()));
        return tutorial->onEvent(event.get());
    }
    // Same as press, but with a click notification; the filtering test shows the two event kinds
    // are judged differently.
    static bool accept(GTutorial* tutorial, const char* name) {
        auto sender = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
        sender->setName(NameId(name));
        auto event = RefPtr<CEvent>::adopt(new CEventNodeClickNotify(sender.get()));
        return tutorial->onEvent(event.get());
    }
    // A left mouse press at an arbitrary point; MouseClick actions count it as done and swallow
    // it.
    static bool mouseDown(GTutorial* tutorial) {
        auto event = RefPtr<CEvent>::adopt(new CEventMouseLeftDown(10, 10));
        return tutorial->onEvent(event.get());
    }

    RefPtr<TemplateCollectionNode> templates;
    RefPtr<BaseNode> parent;
    RefPtr<IconContent> content;
    RefPtr<GGameLevelScene> level;
    // Rewritten by every call to run.
    bool scriptRead = false;
};

TEST_F(TutorialTest, AScriptReadsItsHintsInFileOrder) {
    // Covers trimming and empty entries in ForcedItemsForClients, a repeated Position, a two-value
    // VeylaPosition, an unknown element, two Actions blocks, a one-value Rotation and an Arrow
    // position that is not all digits.
    const char* const kScript = R"(<?xml version="1.0" encoding="utf-8"?>
<Tutorial ForcedItemsForClients=" 1 ; ;Cwalk2 ">
  <Hint>
    <Position Value="10;20;5"/>
    <Position Value="100;200;7"/>
    <VeylaPosition Value="40;-60"/>
    <Text Value="%TutorialHello%"/>
    <Image Value="Dance.png"/>
    <Actions><Action Type="Timed" Time="50"/><Action Type="Teleport" Time="1"/></Actions>
    <Unknown Value="1;2;3"/>
    <Actions><Action Type="MouseClick" SkipCount="2"/></Actions>
    <Arrows><Arrow Position="5;6;7" Rotation="-45"/><Arrow Position="x1"/></Arrows>
  </Hint>
  <Hint/>
  <Hint><Text Value="second"/><Actions/><Arrows/></Hint>
</Tutorial>)";
    // Loaded directly, without templates, and with a null level.
    auto script = RefPtr<GTutorialScript>::adopt(new GTutorialScript());
    ASSERT_TRUE(script->load(readerOver(kScript).get(), nullptr));
    // " 1 ; ;Cwalk2 " splits at ';' into three pieces. Once they are trimmed, the empty middle one
    // is dropped, which leaves "1" and "Cwalk2".
    ASSERT_EQ(script->getForcedItems().size(), 2u);
    EXPECT_EQ(str(script->getForcedItems()[0]), "1");
    EXPECT_EQ(str(script->getForcedItems()[1]), "Cwalk2");
    ASSERT_EQ(script->getHintCount(), 3u);

    const GTutorialHint* first = script->getHint(0);
    // The second Position replaces the first.
    EXPECT_EQ(first->getPosition(), vector3d(100, 200, 7));
    // Shown because the hint has a VeylaPosition; hint 1 has none and is checked below as not
    // shown.
    EXPECT_TRUE(first->isHeroineShown());
    // Only two values are given, so z is 0.
    EXPECT_EQ(first->getHeroinePosition(), vector3d(40, -60, 0));
    EXPECT_EQ(str(toUtf8(first->getText())), "%TutorialHello%");
    EXPECT_EQ(str(first->getImage()), "Dance.png");
    // The unknown type is skipped; the second Actions element adds to the first.
    ASSERT_EQ(first->getActions().size(), 2u);
    auto* timed = dynamic_cast<GTimedAction*>(first->getActions()[0]);
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->getTime(), 50);
    ASSERT_NE(dynamic_cast<GMouseClickAction*>(first->getActions()[1]), nullptr);
    EXPECT_EQ(first->getActions()[1]->getSkipCount(), 2);
    ASSERT_EQ(first->getArrows().size(), 2u);
    EXPECT_EQ(first->getArrows()[0].position, vector3d(5, 6, 7));
    // A single Rotation value turns about z: -45 becomes (0, 0, -45).
    EXPECT_EQ(first->getArrows()[0].rotation, vector3d(0, 0, -45));
    // The test pins "x1" as (1, 0, 0), and an Arrow without a Rotation as no rotation.
    EXPECT_EQ(first->getArrows()[1].position, vector3d(1, 0, 0));
    EXPECT_EQ(first->getArrows()[1].rotation, vector3d(0, 0, 0));

    EXPECT_FALSE(script->getHint(1)->isHeroineShown());
    EXPECT_TRUE(script->getHint(1)->getActions().empty());
    EXPECT_EQ(str(toUtf8(script->getHint(2)->getText())), "second");
    // An index past the end gives null.
    EXPECT_EQ(script->getHint(3), nullptr);

    // Reading again starts from nothing.
    ASSERT_TRUE(script->load(readerOver("<Tutorial><Hint/></Tutorial>").get(), nullptr));
    // The second load replaces the hints and the forced items instead of adding to them.
    EXPECT_EQ(script->getHintCount(), 1u);
    EXPECT_TRUE(script->getForcedItems().empty());
    // A root element other than Tutorial fails the load and leaves no hints.
    EXPECT_FALSE(script->load(readerOver("<Other/>").get(), nullptr));
    EXPECT_EQ(script->getHintCount(), 0u);
}

TEST_F(TutorialTest, HintsMoveOnByTheSkipCountOfTheFirstDoneAction) {
    // Hint 0: both actions are done at the first update; the first one's count decides.
    // Hint 2: the second action would be done first, but it is not asked in the frame in
    // which the first one completes.
    auto tutorial = run(R"(<Tutorial>
  <Hint><Actions><Action Type="Timed" SkipCount="1"/><Action Type="Timed" SkipCount="5"/></Actions></Hint>
  <Hint><Text Value="skipped"/><Actions><Action Type="Timed"/></Actions></Hint>
  <Hint><Actions><Action Type="Timed" Time="40"/><Action Type="Timed" Time="30" SkipCount="5"/></Actions></Hint>
  <Hint><Actions><Action Type="Timed" SkipCount="2"/></Actions></Hint>
  <Hint><Text Value="past"/></Hint>
</Tutorial>)");
    // The index after a hint completes is its own index plus 1 plus the SkipCount of the first
    // action that is done. Hint 0 has two Timed actions with no Time, both done at update(0); the
    // first one's SkipCount of 1 gives 0 + 1 + 1 = 2.
    ASSERT_TRUE(scriptRead);
    EXPECT_EQ(tutorial->getHintIndex(), 0u);
    EXPECT_TRUE(tutorial->update(0));
    EXPECT_EQ(tutorial->getHintIndex(), 2u);

    const GTutorialHint* third = tutorial->getScript()->getHint(2);
    const auto* late = static_cast<const GTimedAction*>(third->getActions()[1]);
    // Both of hint 2's timers run: 40 becomes 20, and late's 30 becomes 10.
    EXPECT_TRUE(tutorial->update(20));
    EXPECT_EQ(tutorial->getHintIndex(), 2u);
    EXPECT_EQ(late->getTime(), 10);
    // The first timer reaches 0, and with no SkipCount the hint moves 2 + 1 = 3. The actions are
    // asked in order and stop at the first one that is done, so late is not updated.
    EXPECT_TRUE(tutorial->update(20));
    EXPECT_EQ(tutorial->getHintIndex(), 3u);
    EXPECT_EQ(late->getTime(), 10) << "updated in the frame its hint completed";

    // Three places on is past the last hint: this frame still runs, the next one ends it.
    EXPECT_TRUE(tutorial->update(20));
    // Hint 3 gives 3 + 1 + 2 = 6, which is held at the hint count, 5.
    EXPECT_EQ(tutorial->getHintIndex(), 5u);
    // From the frame after the index reaches the end, every update returns false.
    EXPECT_FALSE(tutorial->update(20));
    EXPECT_FALSE(tutorial->update(20));
    // An ended tutorial swallows nothing.
    EXPECT_FALSE(mouseDown(tutorial.get()));

    // Restarting shows hint 0 again; its actions keep what they had.
    tutorial->restart();
    // Hint 0's actions are still done from before, so the first update moves straight to hint 2
    // again.
    EXPECT_TRUE(tutorial->update(0));
    EXPECT_EQ(tutorial->getHintIndex(), 2u);
}

// Counts and times a damaged or modded script may hold: no overflow (the sanitizers of the test
// build stop at any), the hint index only moves forward and never past the end.
TEST_F(TutorialTest, HostileSkipCountsAndTimesMoveTheHintsForwardWithinTheScript) {
    // One value put into every count and time of a four-hint script.
    struct Row {
        const char* value;
        uint32_t hintAfterFirst;  // hint 0 done at once unless its time runs
    };
    // 2147483647 as hint 0's SkipCount sends the index to 4, the hint count, instead of wrapping
    // to a small or negative number. The other values leave it at 1 or 2 as pinned here.
    const Row rows[] = {
        {"2147483647", 4}, {"-2147483648", 1}, {"NaN", 1}, {"1e309", 2}, {"", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const std::string v(row.value);
        // The value fills hint 0's SkipCount; hint 1's ClientClick NamesSkipCount for both names
        // and its SkipCount, plus a Timed Time and SkipCount; and hint 2's Time.
        auto tutorial =
            run("<Tutorial><Hint><Actions><Action Type=\"Timed\" SkipCount=\"" + v +
                "\"/></Actions></Hint>"
                "<Hint><Actions><Action Type=\"ClientClick\" Names=\"A;B\" "
                "NamesSkipCount=\"" +
                v + ";" + v + "\" SkipCount=\"" + v + "\"/><Action Type=\"Timed\" Time=\"" + v +
                "\" SkipCount=\"" + v +
                "\"/></Actions></Hint>"
                "<Hint><Actions><Action Type=\"Timed\" Time=\"" +
                v + "\"/></Actions></Hint><Hint><Text Value=\"last\"/></Hint></Tutorial>");
        ASSERT_TRUE(scriptRead);
        EXPECT_TRUE(tutorial->update(0));
        EXPECT_EQ(tutorial->getHintIndex(), row.hintAfterFirst);
        uint32_t before = tutorial->getHintIndex();
        for (int32_t frame = 0; frame < 20; ++frame) {
            // Ten ordinary frames, then ten with the largest int32 step, so that timers built from
            // hostile values are pushed as far as they can go. The index must never move back or
            // go past 4.
            tutorial->update(frame < 10 ? 20 : 2147483647);
            EXPECT_GE(tutorial->getHintIndex(), before);
            EXPECT_LE(tutorial->getHintIndex(), 4u);
            before = tutorial->getHintIndex();
        }
    }
}

TEST_F(TutorialTest, AHintWithoutActionsWaitsUntilTheTutorialIsSkipped) {
    auto tutorial = run("<Tutorial><Hint><Text Value=\"wait\"/></Hint><Hint/></Tutorial>");
    // With no action to complete it, hint 0 stays even after 50 seconds of updates.
    for (int frame = 0; frame < 50; ++frame)
        ASSERT_TRUE(tutorial->update(1000));
    EXPECT_EQ(tutorial->getHintIndex(), 0u);
    // With no action to filter them, mouse presses reach the host.
    EXPECT_FALSE(mouseDown(tutorial.get()));
    tutorial->skip();
    // After skip, the next update reports the end.
    EXPECT_FALSE(tutorial->update(20));
    // The windows stay until the host lets the tutorial go.
    EXPECT_TRUE(tutorial->getWindow()->isVisible());
    // Releasing the last reference takes the tutorial's three nodes off the parent.
    const uint32_t children = parent->getChildren().size();
    tutorial.release();
    EXPECT_EQ(parent->getChildren().size(), children - 3);
}

TEST_F(TutorialTest, TheCurrentHintsActionsFilterTheHostsEvents) {
    auto tutorial = run(R"(<Tutorial>
  <Hint><Actions><Action Type="ControlPress" Names="Ok"/><Action Type="MouseClick"/></Actions></Hint>
  <Hint><Actions><Action Type="Timed" Time="100000"/></Actions></Hint>
</Tutorial>)");
    // Kept so that isDone can be checked after each event.
    const GTutorialHint* hint = tutorial->getScript()->getHint(0);
    const GTutorialAction* control = hint->getActions()[0];
    const GTutorialAction* mouse = hint->getActions()[1];
    // The skip and menu buttons always reach the host, and no action hears them.
    EXPECT_FALSE(press(tutorial.get(), "SkipTutorialButton"));
    EXPECT_FALSE(press(tutorial.get(), "MenuButton"));
    // The skip button's press does not count as the click.
    EXPECT_FALSE(mouse->isDone());
    // Swallowed by the one action that does not allow it.
    EXPECT_TRUE(accept(tutorial.get(), "Other"));
    // A click notification from the allowed name passes through, yet neither action is done by it,
    // so the update below keeps hint 0.
    EXPECT_FALSE(accept(tutorial.get(), "Ok"));
    EXPECT_TRUE(tutorial->update(20));
    EXPECT_EQ(tutorial->getHintIndex(), 0u);
    // The allowed press is still swallowed by the click action; both heard it.
    EXPECT_TRUE(press(tutorial.get(), "Ok"));
    EXPECT_TRUE(control->isDone());
    EXPECT_TRUE(mouse->isDone());
    EXPECT_TRUE(tutorial->update(20));
    // Both actions are done, so the hint completes and moves one place.
    EXPECT_EQ(tutorial->getHintIndex(), 1u);
    // The next hint's Timed action lets everything through.
    EXPECT_FALSE(mouseDown(tutorial.get()));
    EXPECT_FALSE(press(tutorial.get(), "Other"));
}

TEST_F(TutorialTest, WindowsAndArrowsFollowTheHints) {
    // Five hints: text with the heroine and an arrow; text only; text with an icon that loads; an
    // arrow with no text; and text with an icon that does not load.
    auto tutorial = run(R"(<Tutorial>
  <Hint><Text Value="one"/><Position Value="100;50;7"/><VeylaPosition Value="60;80;2"/>
    <Arrows><Arrow Position="10;20;30" Rotation="90"/></Arrows>
    <Actions><Action Type="MouseClick"/></Actions></Hint>
  <Hint><Text Value="two"/><Position Value="200;60"/>
    <Arrows><Arrow Position="1;2;3"/></Arrows>
    <Actions><Action Type="MouseClick"/></Actions></Hint>
  <Hint><Text Value="three"/><Image Value="Dance.png"/><Position Value="300;70"/>
    <Actions><Action Type="MouseClick"/></Actions></Hint>
  <Hint><Arrows><Arrow Position="5;5;5"/></Arrows>
    <Actions><Action Type="MouseClick"/></Actions></Hint>
  <Hint><Text Value="five"/><Image Value="Missing.png"/>
    <Actions><Action Type="MouseClick"/></Actions></Hint>
</Tutorial>)");
    BaseNode* window = tutorial->getWindow();
    BaseNode* iconWindow = tutorial->getIconWindow();
    BaseNode* arrows = tutorial->getArrowsContainer();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(iconWindow, nullptr);
    ASSERT_NE(arrows, nullptr);
    BaseNode* heroine = window->findChild(NameId("Veyla"), 1);
    ASSERT_NE(heroine, nullptr);
    // Each step is a click, which the hint's MouseClick action swallows and completes, followed by
    // one update that moves to the next hint.
    const auto next = [&] {
        EXPECT_TRUE(mouseDown(tutorial.get()));
        EXPECT_TRUE(tutorial->update(20));
    };

    // The window comes in at its place, in front of everything; the heroine's offset keeps z.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(stateOf(window), "NavTo");
    EXPECT_EQ(window->getTintColor(), kGreen);
    // The hint's z of 7 is replaced by kWindowDepth.
    EXPECT_EQ(window->getPosition(), vector3d(100, 50, GTutorial::kWindowDepth));
    EXPECT_EQ(textOf(window), "one");
    EXPECT_TRUE(heroine->isVisible());
    // VeylaPosition taken relative to Position: 60 - 100 = -40, 80 - 50 = 30, 2 - 7 = -5.
    EXPECT_EQ(heroine->getPosition(), vector3d(-40, 30, -5));
    EXPECT_FALSE(iconWindow->isVisible());
    ASSERT_EQ(arrows->getChildren().size(), 1u);
    BaseNode* firstArrow = arrows->getChildren()[0];
    EXPECT_TRUE(firstArrow->isVisible());
    EXPECT_EQ(stateOf(firstArrow), "OnAppear");
    EXPECT_EQ(firstArrow->getPosition(), vector3d(10, 20, 30));
    // A single Rotation value turns about z.
    EXPECT_EQ(firstArrow->getRotation(), vector3d(0, 0, 90));

    // Text after text: the same window, refilled without coming in again.
    window->setTintColor(kWhite);
    next();
    // The white tint is still there, so NavTo was not played again.
    EXPECT_EQ(window->getTintColor(), kWhite);
    EXPECT_EQ(textOf(window), "two");
    // Hint 1 has no VeylaPosition, so the heroine is hidden.
    EXPECT_FALSE(heroine->isVisible());
    EXPECT_EQ(window->getPosition(), vector3d(200, 60, GTutorial::kWindowDepth));
    // Arrows are not reused: the old one plays OnDisappear and a new one is added after it.
    ASSERT_EQ(arrows->getChildren().size(), 2u);
    EXPECT_EQ(stateOf(firstArrow), "OnDisappear");
    EXPECT_EQ(stateOf(arrows->getChildren()[1]), "OnAppear");

    // An icon that loads: the icon window comes in and the plain one leaves. An arrow already
    // leaving is not sent off again.
    firstArrow->setTintColor(kWhite);
    next();
    EXPECT_EQ(stateOf(window), "NavFrom");
    EXPECT_TRUE(iconWindow->isVisible());
    EXPECT_EQ(stateOf(iconWindow), "NavTo");
    EXPECT_EQ(textOf(iconWindow), "three");
    const auto* icon = kindCast<SpriteNode>(iconWindow->findChild(NameId("Icon"), 1));
    ASSERT_NE(icon, nullptr);
    // IconContent answered the request for Dance.png, so the sprite has an image.
    EXPECT_NE(icon->getImage(), nullptr);
    // The white tint is still there, so OnDisappear was not played on the first arrow again.
    EXPECT_EQ(firstArrow->getTintColor(), kWhite);
    EXPECT_EQ(stateOf(arrows->getChildren()[1]), "OnDisappear");

    // No text: the shown window leaves and none comes; the arrows still change.
    next();
    EXPECT_EQ(stateOf(iconWindow), "NavFrom");
    EXPECT_EQ(stateOf(window), "NavFrom");
    // A third arrow is added, even though no window is shown.
    ASSERT_EQ(arrows->getChildren().size(), 3u);
    EXPECT_EQ(stateOf(arrows->getChildren()[2]), "OnAppear");

    // An icon that does not load falls back to the plain window, which comes in again.
    next();
    // NavTo is played again on the plain window, which the previous step sent away.
    EXPECT_EQ(stateOf(window), "NavTo");
    EXPECT_EQ(textOf(window), "five");
    EXPECT_EQ(stateOf(iconWindow), "NavFrom");
}

TEST_F(TutorialTest, MissingTemplatesLeaveOnlyTheirOwnPartsOut) {
    const char* const kScript = R"(<Tutorial><Hint><Text Value="t"/>
  <Arrows><Arrow Position="1;1"/></Arrows><Actions><Action Type="MouseClick"/></Actions></Hint>
  <Hint><Text Value="u"/><Image Value="Dance.png"/><Actions><Action Type="MouseClick"/></Actions></Hint>
</Tutorial>)";
    // Without the plain window there is no script, and the tutorial ends at its first update.
    auto onlyArrows = RefPtr<TemplateCollectionNode>::adopt(
        new TemplateCollectionNode(NameKey(), nullptr, nullptr));
    // A copy of the arrow template goes into a new collection. The clone's own reference is
    // dropped once the collection has it, and onLoaded is called as for a collection read from a
    // file.
    BaseNode* arrow = templates->findTemplate(NameId("TutorialArrow"))->clone(nullptr, nullptr);
    onlyArrows->addChild(arrow);
    arrow->drop();
    onlyArrows->onLoaded();
    auto none = run(kScript, onlyArrows.get());
    // Without the TutorialWindow template, setScript fails and no script is kept.
    EXPECT_FALSE(scriptRead);
    EXPECT_EQ(none->getScript(), nullptr);
    EXPECT_FALSE(none->update(20));
    // A tutorial without a script swallows nothing.
    EXPECT_FALSE(mouseDown(none.get()));
    // Released before the next run, so its nodes leave the shared parent.
    none.release();

    // Without arrows and the icon window, the plain window still runs every hint.
    auto onlyWindow = RefPtr<TemplateCollectionNode>::adopt(
        new TemplateCollectionNode(NameKey(), nullptr, nullptr));
    BaseNode* plain = templates->findTemplate(NameId("TutorialWindow"))->clone(nullptr, nullptr);
    onlyWindow->addChild(plain);
    plain->drop();
    onlyWindow->onLoaded();
    auto tutorial = run(kScript, onlyWindow.get());
    EXPECT_TRUE(scriptRead);
    // There is no icon window template, so getIconWindow is null.
    EXPECT_EQ(tutorial->getIconWindow(), nullptr);
    // Hint 0 lists an arrow, but there is no template to make one from.
    EXPECT_TRUE(tutorial->getArrowsContainer()->getChildren().empty());
    EXPECT_EQ(textOf(tutorial->getWindow()), "t");
    EXPECT_TRUE(mouseDown(tutorial.get()));
    EXPECT_TRUE(tutorial->update(20));
    EXPECT_EQ(tutorial->getHintIndex(), 1u);
    EXPECT_TRUE(mouseDown(tutorial.get()));
    EXPECT_TRUE(tutorial->update(20));
    // Both hints are done, so the next update reports the end.
    EXPECT_FALSE(tutorial->update(20));
}

// Skipping or ending a tutorial while a hint holds the level paused used to leave the level
// paused for good: the hint's actions are now finished on the way out.
TEST_F(TutorialTest, LeavingAHintThatPausesTheLevelLetsTheLevelRunAgain) {
    const char* const kScript = R"(<Tutorial>
  <Hint><Text Value="wait"/><Actions><Action Type="PauseGenerate"/><Action Type="Timed" Time="100"/></Actions></Hint>
  <Hint><Text Value="click"/><Actions><Action Type="PauseGenerate"/><Action Type="MouseClick"/></Actions></Hint>
</Tutorial>)";
    // Normally the pause lasts until the hint completes.
    auto tutorial = run(kScript);
    // PauseGenerate pauses the level as soon as restart shows hint 0.
    EXPECT_TRUE(level->isPaused());
    // Unpaused by hand, to see whether the action pauses it again.
    level->setPaused(false);
    EXPECT_TRUE(tutorial->update(60));
    EXPECT_TRUE(level->isPaused()) << "paused again at every frame";
    // 60 + 60 = 120 ms reaches the Timed action's 100, which completes hint 0.
    EXPECT_TRUE(tutorial->update(60));
    EXPECT_EQ(tutorial->getHintIndex(), 1u);
    EXPECT_TRUE(level->isPaused()) << "the next hint pauses it again";

    for (const bool byEnd : {false, true}) {
        SCOPED_TRACE(byEnd ? "end" : "skip");
        auto left = run(kScript);
        // 200 ms completes hint 0 in one frame, landing on hint 1, whose MouseClick action holds
        // it there with the level paused.
        EXPECT_TRUE(left->update(200));
        ASSERT_EQ(left->getHintIndex(), 1u);
        ASSERT_TRUE(level->isPaused());
        if (byEnd)
            left->end();
        else
            left->skip();
        // Skip or end finishes the current hint's actions, which lets the level run.
        EXPECT_FALSE(level->isPaused());
        EXPECT_FALSE(left->update(20));
        // Once over, ending again finishes nothing more.
        level->setPaused(true);
        left->end();
        // A second end does not unpause the level again.
        EXPECT_TRUE(level->isPaused());
        level->setPaused(false);
    }
}

// A damaged script says once what is wrong, naming its file, and never holds the player: what
// is left of it either ends at once or lets the presses through.
struct DamagedScript {
    // Also used as the name of the test instance.
    const char* name;
    const char* script;
    const char* told;  // the warning after "<file>: "
    uint32_t hints;    // the hints kept
    bool pressPasses;  // a press of the "Play" button reaches the host
};

// Reuses TutorialTest's fixture, with one DamagedScript row per instance.
class TutorialDamageTest : public TutorialTest,
                           public testing::WithParamInterface<DamagedScript> {};

TEST_P(TutorialDamageTest, TellsTheFileOnceAndDoesNotHoldThePlayer) {
    const DamagedScript& damage = GetParam();
    // Collects what is logged while it is in scope.
    const vyk::test::LogFileCapture log;
    auto tutorial =
        RefPtr<GTutorial>::adopt(new GTutorial(parent.get(), templates.get(), content.get()));
    RefPtr<CXMLReader> reader = readerOver(damage.script);
    // The file name is given only so that warnings can name it.
    const bool read =
        tutorial->setScript(reader.get(), level.get(), stringw(u"levels/tutorials/MapLevel1.xml"));
    tutorial->restart();
    // setScript reports success exactly when at least one hint was kept.
    EXPECT_EQ(read, damage.hints > 0);
    EXPECT_EQ(tutorial->getScript()->getHintCount(), damage.hints);

    const std::string text = log.text();
    const std::string line = std::string("WRN: levels/tutorials/MapLevel1.xml: ") + damage.told;
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and last places the file name appears are the same, so it appears once.
    EXPECT_EQ(text.find("MapLevel1.xml"), text.rfind("MapLevel1.xml")) << "one line: " << text;

    // Only the HugePosition row keeps a ControlPress action naming Ok, and that action swallows
    // the press of Play.
    EXPECT_EQ(press(tutorial.get(), "Play"), !damage.pressPasses);
    if (damage.hints == 0) {
        EXPECT_FALSE(tutorial->update(20)) << "ends at its first update";
    }
    // Nothing the file held is placed off every screen.
    if (const GTutorialHint* hint = tutorial->getScript()->getHint(0)) {
        EXPECT_EQ(hint->getPosition(), vector3d(0, 0, 0));
        EXPECT_EQ(hint->getHeroinePosition(), vector3d(0, 0, 0));
        for (const GTutorialArrow& arrow : hint->getArrows()) {
            EXPECT_EQ(arrow.position, vector3d(0, 0, 0));
            EXPECT_EQ(arrow.rotation, vector3d(0, 0, 0));
        }
        if (!hint->getText().empty()) {
            // A hint with text places the window at its position, with z kWindowDepth.
            EXPECT_EQ(tutorial->getWindow()->getPosition(),
                      vector3d(0, 0, GTutorial::kWindowDepth));
        }
    }
}

// The rows cover scripts cut off inside or after a hint (nothing kept), a file without a Tutorial
// element, ControlPress or ClientClick actions that could never end and are left out, numbers
// beyond float range replaced with 0, hints with no action, and unknown action types alone or
// beside a known one. The last argument names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TutorialDamageTest,
    testing::Values(
        DamagedScript{"CutInAHint",
                      "<Tutorial><Hint><Text Value=\"a\"/><Actions><Action Type=\"Cont",
                      "ends before its Tutorial element closes; the tutorial is skipped", 0, true},
        DamagedScript{"CutAfterAHint",
                      "<Tutorial><Hint><Actions><Action Type=\"MouseClick\"/></Actions></Hint>",
                      "ends before its Tutorial element closes; the tutorial is skipped", 0, true},
        DamagedScript{"NotAScript", "\x01\x02 no tutorial",
                      "has no Tutorial element; the tutorial is skipped", 0, true},
        DamagedScript{"EmptyNames",
                      "<Tutorial><Hint><Text Value=\"a\"/><Actions><Action Type=\"ControlPress\" "
                      "Names=\" ; \"/></Actions></Hint></Tutorial>",
                      "hint 1 can never end: its ControlPress action names no control and "
                      "swallows every press; that action is left out",
                      1, true},
        DamagedScript{"ClientClickWithoutNames",
                      "<Tutorial><Hint><Text Value=\"a\"/><Actions><Action Type=\"ClientClick\" "
                      "Names=\"\"/></Actions></Hint></Tutorial>",
                      "hint 1 can never end: its ClientClick action names no client and no "
                      "location and swallows every click; that action is left out",
                      1, true},
        DamagedScript{"HugePosition",
                      "<Tutorial><Hint><Text Value=\"a\"/><Position Value=\"1e39;5;0\"/><Actions>"
                      "<Action Type=\"ControlPress\" Names=\"Ok\"/></Actions></Hint></Tutorial>",
                      "hint 1 has a Position that is not a number; 0 is taken", 1, false},
        DamagedScript{"HugeHeroine",
                      "<Tutorial><Hint><Text Value=\"a\"/><VeylaPosition Value=\"2;-1e39\"/>"
                      "<Actions><Action Type=\"Timed\" Time=\"1000\"/></Actions></Hint></Tutorial>",
                      "hint 1 has a VeylaPosition that is not a number; 0 is taken", 1, true},
        DamagedScript{"HugeArrow",
                      "<Tutorial><Hint><Arrows><Arrow Position=\"9e99\"/></Arrows><Actions>"
                      "<Action Type=\"Timed\" Time=\"1000\"/></Actions></Hint></Tutorial>",
                      "hint 1 has an Arrow Position that is not a number; 0 is taken", 1, true},
        DamagedScript{"HugeRotation",
                      "<Tutorial><Hint><Arrows><Arrow Position=\"0\" Rotation=\"-4e38\"/>"
                      "</Arrows><Actions><Action Type=\"Timed\" Time=\"1000\"/></Actions></Hint>"
                      "</Tutorial>",
                      "hint 1 has an Arrow Rotation that is not a number; 0 is taken", 1, true},
        // Hints read without any action wait until the tutorial is skipped; the file says so.
        DamagedScript{"WithoutActions",
                      "<Tutorial><Hint><Text Value=\"a\"/></Hint><Hint><Text Value=\"b\"/>"
                      "<Actions/></Hint></Tutorial>",
                      "has hints with no action to end them (1, 2); each waits until the tutorial "
                      "is skipped",
                      2, true},
        DamagedScript{"UnknownActionAlone",
                      "<Tutorial><Hint><Text Value=\"a\"/><Actions><Action Type=\"MouseClack\"/>"
                      "</Actions></Hint></Tutorial>",
                      "hint 1 has an Action of unknown type \"MouseClack\"; it is left out and the "
                      "hint waits until the tutorial is skipped",
                      1, true},
        DamagedScript{"UnknownActionBesideAnother",
                      "<Tutorial><Hint><Text Value=\"a\"/><Actions><Action Type=\"Wait\"/>"
                      "<Action Type=\"Timed\" Time=\"1000\"/></Actions></Hint></Tutorial>",
                      "hint 1 has an Action of unknown type \"Wait\"; it is left out", 1, true}),
    [](const testing::TestParamInfo<DamagedScript>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora
