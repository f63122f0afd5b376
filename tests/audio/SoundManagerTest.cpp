/*
 * Tests CSoundManager over a null audio driver. Groups are set up with instance limits, steal
 * policies and fade times, and cues are defined with TestSound variants. Time moves only through
 * update events passed to onEvent, so every fade step is exact. Checks cover fades, unique play,
 * muting, limits and stealing, pausing, volume scaling, duplicate cues, cleanup of ended sounds,
 * driver events, stop rules and variant chaining.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/DeviceEvents.h"
#include "tests/audio/SoundTestSupport.h"

namespace vyk {
namespace {

using test::TestSound;

// The manager on the null driver, its groups set up as the game sets them, and a clock moved
// by hand through update events.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest()
        : m_driver(RefPtr<CNullAudioDriver>::adopt(new CNullAudioDriver(0, nullptr, nullptr))),
          m_manager(RefPtr<CSoundManager>::adopt(new CSoundManager(m_driver.get()))) {
        // Group 1 allows one instance with a 2000 ms fade-in; group 3 uses steal policy 0, the
        // others use 1. Every group fades out over 1000 ms.
        struct Setup {
            int32_t group, maxInstances, stealPolicy, fadeIn, fadeOut;
        };
        for (const Setup& s : {Setup{0, 4, 1, 0, 1000}, Setup{1, 1, 1, 2000, 1000},
                               Setup{2, 7, 1, 0, 1000}, Setup{3, 4, 0, 0, 1000}}) {
            SoundGroup& group = m_manager->getGroup(s.group);
            group.maxInstances = s.maxInstances;
            group.stealPolicy = s.stealPolicy;
            group.fadeInTime = s.fadeIn;
            group.fadeOutTime = s.fadeOut;
        }
    }

    // A definition of the cue in the group with variantCount test sounds.
    Sound* define(const char* cue, int32_t group, float vol = 1.0f, bool loop = false,
                  int32_t variantCount = 1) {
        const RefPtr<Sound> sound = RefPtr<Sound>::adopt(new Sound(NameId(cue)));
        sound->setGroupId(group);
        sound->setVol(vol);
        sound->setLoop(loop);
        for (int32_t i = 0; i < variantCount; ++i) {
            const RefPtr<TestSound> variant = RefPtr<TestSound>::adopt(new TestSound(NameKey()));
            sound->addVariant(variant.get());
        }
        EXPECT_TRUE(m_manager->addSound(sound.get()));
        return sound.get();
    }

    // An update must not be reported as handled by onEvent.
    void advance(uint32_t ms) {
        CEventUpdate update(ms);
        EXPECT_FALSE(m_manager->onEvent(&update));
    }

    // The cast is valid because define adds only TestSound variants.
    static TestSound* playing(Sound* instance) {
        return static_cast<TestSound*>(
            instance->getVariant(static_cast<uint32_t>(instance->getCurrentVariant())));
    }

    RefPtr<CNullAudioDriver> m_driver;
    RefPtr<CSoundManager> m_manager;
};

TEST_F(SoundManagerTest, ANewMusicCueFadesInWhileTheOldOneFadesOut) {
    define("MenuMusic", 1);
    define("MapMusic", 1);
    // With a fade of 0, the group's 2000 ms fade-in applies: volume is 0 at the start, 0.5 after
    // 1000 ms, and 1.0 after 2500 ms, once the fade has ended.
    Sound* menu = m_manager->play(NameId("MenuMusic"), true, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getFadeState(), Sound::kFadeIn);
    EXPECT_FLOAT_EQ(playing(menu)->getVolume(), 0.0f);
    advance(1000);
    EXPECT_FLOAT_EQ(playing(menu)->getVolume(), 0.5f);
    advance(1500);
    EXPECT_FLOAT_EQ(playing(menu)->getVolume(), 1.0f);

    // Held here: the instance lets go of it when it leaves the list.
    const RefPtr<TestSound> menuSound = RefPtr<TestSound>::share(playing(menu));
    Sound* map = m_manager->play(NameId("MapMusic"), true, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(playing(map)->getVolume(), 0.0f);
    EXPECT_EQ(menu->getFadeState(), Sound::kFadeOut);
    EXPECT_EQ(menu->getFadeLength(), 1000);
    // The fading-out instance is still in the list alongside the new one, even though group 1
    // allows one instance.
    EXPECT_EQ(m_manager->getActiveCount(), 2u);
    advance(500);
    // Halfway through the 1000 ms fade-out gives 0.5; 500 of the 2000 ms fade-in gives 0.25.
    EXPECT_FLOAT_EQ(menuSound->getVolume(), 0.5f);
    EXPECT_FLOAT_EQ(playing(map)->getVolume(), 0.25f);
    EXPECT_EQ(m_manager->getActiveCount(), 2u);
    advance(500);
    // When the fade-out ends, its variant is stopped and the instance leaves the active list.
    EXPECT_EQ(menuSound->getState(), ISound::kStateStopped);
    EXPECT_EQ(m_manager->getActiveCount(), 1u);
    EXPECT_FALSE(m_manager->isPlaying(NameId("MenuMusic")));
    EXPECT_TRUE(m_manager->isPlaying(NameId("MapMusic")));
}

TEST_F(SoundManagerTest, UniquePlayWaitsUntilTheFadeOutHasEnded) {
    define("MenuMusic", 1);
    Sound* first = m_manager->play(NameId("MenuMusic"), true, 0);
    ASSERT_NE(first, nullptr);
    // The playing instance is left as it is.
    EXPECT_EQ(m_manager->play(NameId("MenuMusic"), true, 0), nullptr);
    EXPECT_EQ(m_manager->getActiveCount(), 1u);
    advance(100);
    m_manager->stop(NameId("MenuMusic"), 0);
    EXPECT_TRUE(first->isFadingOut());
    EXPECT_EQ(first->getFadeLength(), 1000);
    // A unique play stays refused while the old instance fades; it succeeds once the 1000 ms fade
    // is over.
    EXPECT_EQ(m_manager->play(NameId("MenuMusic"), true, 0), nullptr);
    advance(1000);
    EXPECT_NE(m_manager->play(NameId("MenuMusic"), true, 0), nullptr);
}

TEST_F(SoundManagerTest, AMutedGroupStartsNothing) {
    define("ButtonClick", 0);
    // Play is refused at volume 0, and restoring the volume does not start the refused sound
    // later.
    m_manager->setGroupVolume(0.0f, 0);
    EXPECT_EQ(m_manager->play(NameId("ButtonClick"), false, 0), nullptr);
    m_manager->setGroupVolume(1.0f, 0);
    advance(30);
    EXPECT_EQ(m_manager->getActiveCount(), 0u);
}

TEST_F(SoundManagerTest, InstanceLimitsAndStealing) {
    define("Money", 3);
    define("ClientClick", 0);
    // Group 3 refuses a fifth sound; one that fades out no longer counts.
    Sound* money[4] = {};
    for (Sound*& instance : money) {
        instance = m_manager->play(NameId("Money"), false, 0);
        ASSERT_NE(instance, nullptr);
    }
    // Group 3 holds four instances and, with policy 0, refuses the fifth instead of stealing.
    EXPECT_EQ(m_manager->play(NameId("Money"), false, 0), nullptr);
    advance(100);
    // Once fading out, the instance no longer counts, which frees room for exactly one more.
    money[1]->stop(500);
    EXPECT_NE(m_manager->play(NameId("Money"), false, 0), nullptr);
    EXPECT_EQ(m_manager->play(NameId("Money"), false, 0), nullptr);

    // Group 0 steals from its oldest counted sound.
    Sound* clicks[4] = {};
    for (Sound*& instance : clicks)
        instance = m_manager->play(NameId("ClientClick"), false, 0);
    advance(100);
    // With policy 1, the fifth click makes clicks[0], the oldest, fade out over the group's 1000
    // ms; the others keep playing.
    Sound* fifth = m_manager->play(NameId("ClientClick"), false, 0);
    ASSERT_NE(fifth, nullptr);
    EXPECT_TRUE(clicks[0]->isFadingOut());
    EXPECT_EQ(clicks[0]->getFadeLength(), 1000);
    EXPECT_FALSE(clicks[1]->isFadingOut());
    // A policy other than 0 and 1 goes beyond the limit.
    m_manager->getGroup(0).stealPolicy = 7;
    EXPECT_NE(m_manager->play(NameId("ClientClick"), false, 0), nullptr);
    EXPECT_FALSE(clicks[1]->isFadingOut());
}

TEST_F(SoundManagerTest, StopFadesWithTheGroupTimeAndStopGroupCutsAtOnce) {
    define("MenuMusic", 1);
    // A fade of -1 starts the instance with no fade-in.
    Sound* music = m_manager->play(NameId("MenuMusic"), false, -1);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->getFadeState(), Sound::kFadeNone);
    advance(100);
    m_manager->stop(NameId("MenuMusic"), 0);
    EXPECT_EQ(music->getFadeLength(), 1000);
    // Stopping from full level starts the fade-out with its position equal to the whole 1000 ms
    // length.
    EXPECT_EQ(music->getFadePosition(), 1000);
    TestSound* sound = playing(music);
    // stopGroup stops the variant at once despite the fade in progress; the instance is removed at
    // the next update.
    m_manager->stopGroup(1);
    EXPECT_EQ(sound->getState(), ISound::kStateStopped);
    EXPECT_EQ(music->getState(), 0);
    advance(1);
    EXPECT_EQ(m_manager->getActiveCount(), 0u);
    // Unknown cues do nothing.
    m_manager->stop(NameId("NoSuchCue"), 0);
    EXPECT_EQ(m_manager->play(NameId("NoSuchCue"), false, 0), nullptr);
}

TEST_F(SoundManagerTest, PausedGroupsStartTheirSoundsPaused) {
    define("Money", 3);
    define("ButtonClick", 0);
    Sound* before = m_manager->play(NameId("Money"), false, 0);
    m_manager->pauseGroup(true, 3);
    // State 1 is what paused instances report in these tests, and state 2 what playing ones
    // report.
    EXPECT_EQ(before->getState(), 1);
    Sound* later = m_manager->play(NameId("Money"), false, 0);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->getState(), 1);
    // The master id pauses what plays but leaves no flag behind.
    Sound* click = m_manager->play(NameId("ButtonClick"), false, 0);
    m_manager->pauseGroup(true, -1);
    EXPECT_EQ(click->getState(), 1);
    Sound* fresh = m_manager->play(NameId("ButtonClick"), false, 0);
    EXPECT_EQ(fresh->getState(), 2);
    m_manager->pauseGroup(false, 3);
    EXPECT_EQ(later->getState(), 2);
    // A paused instance stopped with a fade stops at once.
    advance(100);
    click->stop(1000);
    EXPECT_EQ(click->getState(), 0);
}

TEST_F(SoundManagerTest, MasterVolumeScalesDefinitionsAndInstances) {
    Sound* def = define("Money", 3, 0.8f);
    m_manager->setGroupVolume(0.5f, 3);
    Sound* instance = m_manager->play(NameId("Money"), false, 0);
    // 0.8 × 0.5 = 0.4; a master volume of 0.5 then gives 0.4 × 0.5 = 0.2, both for the definition
    // and for the running variant.
    EXPECT_FLOAT_EQ(instance->getEffectiveVolume(), 0.4f);
    m_manager->setGroupVolume(0.5f, -1);
    EXPECT_FLOAT_EQ(def->getEffectiveVolume(), 0.2f);
    EXPECT_FLOAT_EQ(instance->getEffectiveVolume(), 0.2f);
    EXPECT_FLOAT_EQ(playing(instance)->getVolume(), 0.2f);
    EXPECT_FLOAT_EQ(m_manager->getGroupVolume(-1), 0.5f);
}

TEST_F(SoundManagerTest, ATakenCueKeepsItsFirstDefinition) {
    Sound* first = define("Money", 3);
    const RefPtr<Sound> second = RefPtr<Sound>::adopt(new Sound(NameId("Money")));
    // The rejected definition gets no manager, and a reference count of 1 shows the manager kept
    // no reference to it.
    EXPECT_FALSE(m_manager->addSound(second.get()));
    EXPECT_EQ(m_manager->findDefinition(NameId("Money")), first);
    EXPECT_EQ(second->getManager(), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1);
}

TEST_F(SoundManagerTest, AnEndedSoundLeavesAtTheNextUpdate) {
    define("ButtonClick", 0);
    Sound* click = m_manager->play(NameId("ButtonClick"), false, 0);
    // An ended variant still counts as playing until an update removes it.
    playing(click)->finish();
    EXPECT_TRUE(m_manager->isPlaying(NameId("ButtonClick")));
    advance(30);
    EXPECT_FALSE(m_manager->isPlaying(NameId("ButtonClick")));
    EXPECT_EQ(m_manager->getActiveCount(), 0u);
}

TEST_F(SoundManagerTest, ClearForgetsDefinitionsAndInstancesButKeepsGroups) {
    Sound* def = define("ButtonClick", 0);
    m_manager->play(NameId("ButtonClick"), false, 0);
    m_manager->clear();
    EXPECT_EQ(m_manager->getDefinitionCount(), 0u);
    EXPECT_EQ(m_manager->getActiveCount(), 0u);
    // Group settings from the fixture survive clear.
    EXPECT_EQ(m_manager->getGroup(0).maxInstances, 4);
    (void)def;
}

TEST_F(SoundManagerTest, DriverEventsReplaceTheHeldDriver) {
    CEventAudioDriverReleasing releasing;
    // The releasing event drops the held driver, and the created event installs the one it
    // carries.
    EXPECT_FALSE(m_manager->onEvent(&releasing));
    EXPECT_EQ(m_manager->getAudioDriver(), nullptr);
    const RefPtr<CNullAudioDriver> next =
        RefPtr<CNullAudioDriver>::adopt(new CNullAudioDriver(0, nullptr, nullptr));
    CEventAudioDriverCreated created(next.get());
    EXPECT_FALSE(m_manager->onEvent(&created));
    EXPECT_EQ(m_manager->getAudioDriver(), next.get());
}

// Fades and stops of one instance, on the instance's own clock.
TEST_F(SoundManagerTest, StopRules) {
    define("Money", 3);
    // Too soon after the start for a fade: cut at once.
    Sound* early = m_manager->play(NameId("Money"), false, -1);
    advance(30);
    early->stop(1000);
    EXPECT_EQ(early->getState(), 0);

    // During a fade-in, the level reached carries over into the fade-out.
    Sound* rising = m_manager->play(NameId("Money"), false, 2000);
    advance(500);
    EXPECT_EQ(rising->getFadePosition(), 500);
    rising->stop(1000);
    EXPECT_EQ(rising->getFadeState(), Sound::kFadeOut);
    EXPECT_EQ(rising->getFadeLength(), 1000);
    // The fade-in had reached 500/2000 = 0.25 of full level, so the 1000 ms fade-out starts at
    // position 250.
    EXPECT_EQ(rising->getFadePosition(), 250);
    // A second stop does not restart the fade.
    rising->stop(300);
    EXPECT_EQ(rising->getFadeLength(), 1000);
}

TEST_F(SoundManagerTest, LoopingCuesChainVariantsWithoutRepeats) {
    define("ClubAction", 2, 1.0f, true, 3);
    Sound* loop = m_manager->play(NameId("ClubAction"), false, 0);
    ASSERT_NE(loop, nullptr);
    std::set<int32_t> seen;
    // Each round ends the current variant and updates; the next variant must differ from the
    // previous one, and over 60 rounds all three appear.
    for (int i = 0; i < 60; ++i) {
        const int32_t before = loop->getCurrentVariant();
        seen.insert(before);
        playing(loop)->finish();
        advance(30);
        ASSERT_NE(loop->getCurrentVariant(), -1);
        EXPECT_NE(loop->getCurrentVariant(), before);
    }
    EXPECT_EQ(seen.size(), 3u);

    // One variant loops by its own flag.
    define("MenuMusic", 1, 1.0f, true, 1);
    Sound* music = m_manager->play(NameId("MenuMusic"), false, 0);
    // With a single variant, the looping cue sets that variant's own looping flag.
    EXPECT_TRUE(playing(music)->getLooping());
}

TEST_F(SoundManagerTest, AVariantThatCannotStartYieldsNoInstance) {
    Sound* def = define("Trash", 0);
    // The variant refuses to play, so play must return null.
    static_cast<TestSound*>(def->getVariant(0))->refusePlay = true;
    EXPECT_EQ(m_manager->play(NameId("Trash"), false, 0), nullptr);
    EXPECT_EQ(m_manager->getActiveCount(), 0u);
    // Without variants, or without a manager, nothing plays either.
    const RefPtr<Sound> empty = RefPtr<Sound>::adopt(new Sound(NameId("Empty")));
    EXPECT_EQ(empty->play(0), nullptr);
    m_manager->addSound(empty.get());
    EXPECT_EQ(m_manager->play(NameId("Empty"), false, 0), nullptr);
}

}  // namespace
}  // namespace vyk
