/*
 * Checks the scene node that game screens derive from: its identity and defaults, how its periodic
 * update hook follows whichever scene the scene manager shows, how its scene clock runs only while
 * the scene has focus, and which interface events make it play sound cues. A fixture owns the
 * scenes through reference pointers and drives a test world of scene manager, timers and sound
 * manager in fixed time steps. After being shown, a scene is stepped twice before its hook is
 * checked, because the entering transition ends on one update and the hook arrives with the next.
 * Separate tests check that the cue names form a fixed, distinct list whose constants equal names
 * interned from the same text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/core/DeviceEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/scene/ControlNode.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/SoundCues.h"
#include "tests/audio/SceneWithSounds.h"

namespace velmora {
namespace {

using namespace vyk;

// Writes down every call of its update hook.
class CountingScene : public GBaseSceneNode {
public:
    CountingScene() : GBaseSceneNode(NameKey(), nullptr, nullptr) {}

    // Runs the base hook first, then records the elapsed time it was handed; the answer comes from
    // keep, and a false answer makes the scene drop its registration, as
    // AHookThatAnswersFalseCanBeRegisteredAgain shows.
    bool OnUpdate(int32_t elapsed) override {
        GBaseSceneNode::OnUpdate(elapsed);
        calls.push_back(elapsed);
        return keep;
    }

    std::vector<int32_t> calls;
    // Tests set this to false to see the hook unregister itself.
    bool keep = true;
};

// A control that counts as a button, as check boxes and back buttons do.
class FakeButton : public ControlNode {
public:
    explicit FakeButton(BaseNode* parent) : ControlNode(NameKey(), parent, nullptr) {}
    // Adds the button type to whatever the control already claims, so the scene picks button cues
    // for this control while a plain ControlNode stays silent.
    bool isKindOf(int32_t id) const override {
        return id == kNodeTypeIdButtonNode || ControlNode::isKindOf(id);
    }
};

class BaseSceneNodeTest : public ::testing::Test {
protected:
    // Adopting takes over the single reference from new, so the fixture's vector is the only owner
    // and the scene lives until the test ends; callers get a plain pointer they must not release.
    CountingScene* makeScene() {
        m_scenes.push_back(RefPtr<CountingScene>::adopt(new CountingScene()));
        return m_scenes.back().get();
    }

    // Declared before the scenes, and members are destroyed in reverse order, so every scene is
    // released while the world that showed it still exists.
    test::SceneWithSounds m_world;
    std::vector<RefPtr<CountingScene>> m_scenes;
};

TEST_F(BaseSceneNodeTest, IdentityAndDefaults) {
    CountingScene* scene = makeScene();
    EXPECT_EQ(scene->getTypeId(), 1100);
    EXPECT_TRUE(scene->isKindOf(1100));
    EXPECT_TRUE(scene->isKindOf(kNodeTypeIdSceneNode));
    EXPECT_TRUE(scene->isKindOf(kNodeTypeIdControlNode));
    EXPECT_TRUE(scene->isKindOf(0));
    EXPECT_FALSE(scene->isKindOf(kNodeTypeIdButtonNode));
    EXPECT_EQ(scene->getClassName(), stringw("GBaseSceneNode"));
    // The later 20 ms steps rely on this 30 ms default to fire the hook only every second step.
    EXPECT_EQ(scene->getUpdateInterval(), 30);
    EXPECT_EQ(scene->getUpdater(), nullptr);
    EXPECT_EQ(scene->getSceneTime(), 0);
    EXPECT_NE(scene->getEventMask() & kEventCategorySystem, 0u);
    // The clone comes back with a reference the test adopts, and it must keep the same type id.
    const RefPtr<BaseNode> copy = RefPtr<BaseNode>::adopt(scene->clone(nullptr, nullptr));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getTypeId(), 1100);
}

// The hook starts when the entering transition ends, on the scene's own timer manager, and
// stops as soon as another scene replaces it.
TEST_F(BaseSceneNodeTest, TheUpdateHookMovesWithTheSceneShown) {
    CountingScene* menu = makeScene();
    ASSERT_TRUE(m_world.manager->showScene(menu));
    EXPECT_EQ(menu->getUpdater(), nullptr);
    m_world.update(10);  // the entering state ends at once; its end arrives with this update
    m_world.update(10);
    ASSERT_NE(menu->getTimerManager(), nullptr);
    EXPECT_EQ(menu->getUpdater(), menu->getTimerManager());
    menu->calls.clear();
    // One 20 ms step falls short of the 30 ms interval, so time accumulates: 20 waits, 40 fires,
    // and six steps give three calls.
    for (int i = 0; i < 6; ++i)
        m_world.update(20);
    // Every second 20 ms step, with 40 ms elapsed.
    EXPECT_EQ(menu->calls, (std::vector<int32_t>{40, 40, 40}));
    // The scene clock counts every step, 6 × 20 = 120, not only the ones that reach the hook.
    EXPECT_EQ(menu->getSceneTime(), 120);

    CountingScene* map = makeScene();
    ASSERT_TRUE(m_world.manager->showScene(map));
    // Showing another scene takes the hook away at once, before any update runs.
    EXPECT_EQ(menu->getUpdater(), nullptr);
    menu->calls.clear();
    m_world.update(10);
    m_world.update(10);
    EXPECT_EQ(map->getUpdater(), map->getTimerManager());
    for (int i = 0; i < 4; ++i)
        m_world.update(20);
    // Four 20 ms steps are enough for the map's hook to fire, yet the menu got no calls.
    EXPECT_TRUE(menu->calls.empty());
    EXPECT_FALSE(map->calls.empty());
}

TEST_F(BaseSceneNodeTest, SceneTimeCountsOnlyWithFocusAndRestartsOnEntry) {
    CountingScene* menu = makeScene();
    CountingScene* options = makeScene();
    ASSERT_TRUE(m_world.manager->showScene(menu));
    m_world.update(10);
    m_world.update(10);
    for (int i = 0; i < 3; ++i)
        m_world.update(30);
    // Three 30 ms steps with focus make the clock positive; this value is compared after the menu
    // is covered and after it returns.
    const int32_t before = menu->getSceneTime();
    EXPECT_GT(before, 0);

    // Another scene over it: the menu loses the focus and its hook.
    ASSERT_TRUE(m_world.manager->openSceneOver(menu, options));
    EXPECT_EQ(menu->getUpdater(), nullptr);
    m_world.update(10);
    m_world.update(10);
    EXPECT_EQ(options->getUpdater(), options->getTimerManager());
    EXPECT_EQ(menu->getSceneTime(), before);

    // Back to the menu: entered again, its clock restarts.
    ASSERT_TRUE(options->closeScenes(0));
    m_world.update(10);
    m_world.update(10);
    EXPECT_EQ(menu->getUpdater(), menu->getTimerManager());
    EXPECT_LT(menu->getSceneTime(), before);
    // Removing focus by hand stops the clock even though the menu keeps its hook and the world
    // keeps stepping.
    menu->setFocused(false);
    const int32_t unfocused = menu->getSceneTime();
    for (int i = 0; i < 3; ++i)
        m_world.update(30);
    EXPECT_EQ(menu->getSceneTime(), unfocused);
}

TEST_F(BaseSceneNodeTest, AHookThatAnswersFalseCanBeRegisteredAgain) {
    CountingScene* menu = makeScene();
    ASSERT_TRUE(m_world.manager->showScene(menu));
    m_world.update(10);
    m_world.update(10);
    CTimerManager* timer = menu->getTimerManager();
    menu->keep = false;
    // One 30 ms step meets the interval, the hook answers false, and the scene drops its updater
    // in that same update.
    m_world.update(30);
    EXPECT_EQ(menu->getUpdater(), nullptr);
    menu->calls.clear();
    m_world.update(30);
    EXPECT_TRUE(menu->calls.empty());
    menu->keep = true;
    // Registering the same timer manager again restores the hook; the next 30 ms step fires it
    // once with exactly 30.
    menu->setUpdater(timer);
    EXPECT_EQ(menu->getUpdater(), timer);
    m_world.update(30);
    EXPECT_EQ(menu->calls, (std::vector<int32_t>{30}));
}

TEST_F(BaseSceneNodeTest, ButtonsAndListsPlayTheirCues) {
    // Both cues are defined in the world's sound manager before any event asks for them.
    m_world.defineCue(kCueButtonClick);
    m_world.defineCue(kCueButtonOver);
    CountingScene* menu = makeScene();
    ASSERT_TRUE(m_world.manager->showScene(menu));
    CSoundManager* sounds = m_world.sounds();

    const RefPtr<FakeButton> button = RefPtr<FakeButton>::adopt(new FakeButton(nullptr));
    const RefPtr<ControlNode> plain =
        RefPtr<ControlNode>::adopt(new ControlNode(NameKey(), nullptr, nullptr));

    // Hover over a control that is not a button plays nothing; the scene answers false either way,
    // leaving the event unconsumed.
    CEventNodeHoverEnterNotify hoverPlain(nullptr, plain.get());
    EXPECT_FALSE(menu->onEvent(&hoverPlain));
    EXPECT_FALSE(sounds->isPlaying(kCueButtonOver));
    CEventNodeHoverEnterNotify hoverButton(nullptr, button.get());
    EXPECT_FALSE(menu->onEvent(&hoverButton));
    EXPECT_TRUE(sounds->isPlaying(kCueButtonOver));

    CEventNodeControlSignal fromPlain(plain.get());
    EXPECT_FALSE(menu->onEvent(&fromPlain));
    EXPECT_FALSE(sounds->isPlaying(kCueButtonClick));
    CEventNodeControlSignal fromButton(button.get());
    EXPECT_FALSE(menu->onEvent(&fromButton));
    // Two sounds are active: the hover cue from above and the click from the button's signal,
    // while the plain control's signal added none.
    EXPECT_EQ(sounds->getActiveCount(), 2u);

    // Stopping every group takes effect on the next update, so the list events below start from
    // silence.
    sounds->stopGroup(-1);
    m_world.update(1);
    // List events play the click and hover cues whatever the sender, here null, and whatever the
    // item index.
    CEventNodeListItemPressed pressed(nullptr, 2);
    EXPECT_FALSE(menu->onEvent(&pressed));
    EXPECT_TRUE(sounds->isPlaying(kCueButtonClick));
    CEventNodeListItemHovered hovered(nullptr, 2);
    EXPECT_FALSE(menu->onEvent(&hovered));
    EXPECT_TRUE(sounds->isPlaying(kCueButtonOver));

    // The other hooks answer false by default.
    CEventWindowActivated activated(true);
    EXPECT_FALSE(menu->onEvent(&activated));
    CEventWindowDestroyed destroyed;
    EXPECT_FALSE(menu->onEvent(&destroyed));
    CEventSceneManagerSignal result(1);
    EXPECT_FALSE(menu->onEvent(&result));
}

// This scene was never shown, so it has no scene manager to reach the sounds through, and a list
// press plays nothing.
TEST_F(BaseSceneNodeTest, WithoutASceneManagerNothingPlays) {
    m_world.defineCue(kCueButtonClick);
    CountingScene* loose = makeScene();
    CEventNodeListItemPressed pressed(nullptr, 0);
    EXPECT_FALSE(loose->onEvent(&pressed));
    EXPECT_FALSE(m_world.sounds()->isPlaying(kCueButtonClick));
}

TEST(SoundCuesTest, EightyNineDistinctNamesSharedWithAnyoneWhoInternsThem) {
    const auto texts = getSoundCueTexts();
    ASSERT_EQ(texts.size(), 89u);
    EXPECT_STREQ(texts[0], "MenuMusic");
    EXPECT_STREQ(texts[11], "ButtonClick");
    EXPECT_STREQ(texts[88], "HeroSteps");
    std::vector<int32_t> ids;
    // Interning each text must give an id not seen before, so no two cues share a name.
    for (const char* text : texts) {
        const NameId id(text);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id.getId()), 0) << text;
        ids.push_back(id.getId());
    }
    // Constants and freshly interned names compare equal because interning the same text gives the
    // same id.
    EXPECT_EQ(NameId("MenuMusic"), kCueMenuMusic);
    EXPECT_EQ(kCueHeroSteps.getString(), string("HeroSteps"));
    EXPECT_EQ(kCueSandwichMachineMachineRecharged.getString(),
              string("SandwichMachineMachineRecharged"));
    EXPECT_EQ(getLevelMusicCue(3), NameId("GameMusicSetting3"));
    EXPECT_EQ(getSelfDestructName(), NameId("SelfDestruct"));
    EXPECT_EQ(getNoneName().getString(), string("None"));
    EXPECT_EQ(getHolderName().getString(), string("Holder"));
    EXPECT_EQ(getLeftName().getString(), string("Left"));
    EXPECT_EQ(getRightName().getString(), string("Right"));
}

// Each line of the cue list gives a constant named after its text, at its place in the texts.
TEST(SoundCuesTest, EveryListedCueIsAConstantWithItsOwnText) {
    struct Listed {
        const vyk::NameId* constant;
        const char* text;
    };
    // The cue list header expands the macro once per cue, in list order, giving each constant's
    // address with its name as text, so a cue added to the list is checked here without editing
    // the test.
    const Listed listed[] = {
#define VELMORA_SOUND_CUE(name) {&kCue##name, #name},
#include "game/base/SoundCueList.h"
    };
    const auto texts = getSoundCueTexts();
    ASSERT_EQ(texts.size(), std::size(listed));
    for (size_t i = 0; i < std::size(listed); ++i) {
        SCOPED_TRACE(listed[i].text);
        EXPECT_STREQ(texts[i], listed[i].text);
        EXPECT_EQ(listed[i].constant->getString(), string(listed[i].text));
        EXPECT_EQ(*listed[i].constant, NameId(listed[i].text));
    }
}

// Code that interns a cue on its own can stop the sound the constant started.
TEST_F(BaseSceneNodeTest, IndependentlyInternedCuesMeetInTheManager) {
    m_world.defineCue(kCueMenuMusic, 1, true);
    // Played through the constant, then played and stopped through a name interned separately from
    // the same text; both reach the one cue in the manager.
    ASSERT_NE(m_world.sounds()->play(kCueMenuMusic, true, -1), nullptr);
    EXPECT_EQ(m_world.sounds()->play(NameId("MenuMusic"), true, 0), nullptr);
    m_world.sounds()->stop(NameId("MenuMusic"), -1);
    // The stop only shows after an update, so the world is stepped before the check.
    m_world.update(1);
    EXPECT_FALSE(m_world.sounds()->isPlaying(kCueMenuMusic));
}

}  // namespace
}  // namespace velmora
