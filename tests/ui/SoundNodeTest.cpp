/*
 * Tests SoundNode in a scene with defined cues: it starts its cue when Play is on, fades it when
 * Play goes off, swaps cues, stays silent while hidden or without a scene manager, and saves,
 * loads, clones and loads from a scene file. The fixture defines two cues, builds a scene holding
 * one SoundNode and shows it. frame renders the scene and then advances the sound world by dt
 * milliseconds, which is how the tests let the node act each frame. Old sounds are held by RefPtr,
 * so identity checks still work after the node replaces its sound.
 */
#include "engine/ui/SoundNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "tests/audio/SceneWithSounds.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

class SoundNodeTest : public ::testing::Test {
protected:
    SoundNodeTest() {
        m_world.defineCue(NameId("ButtonClick"), 0);
        m_world.defineCue(NameId("MenuMusic"), 1, true);
        m_scene = RefPtr<SceneNode>::adopt(new SceneNode(NameKey(), nullptr, nullptr));
        m_node = new SoundNode(NameKey(), m_scene.get(), nullptr);
        m_node->drop();  // the scene holds it
        EXPECT_TRUE(m_world.manager->showScene(m_scene.get()));
    }

    void frame(uint32_t dt = 20) {
        m_world.manager->render(m_world.device->getVideoDriver(), nullptr);
        m_world.update(dt);
    }

    // The cast relies on the world creating TestSound variants.
    test::TestSound* variantOf(Sound* instance) const {
        return static_cast<test::TestSound*>(instance->getVariant(0));
    }

    test::SceneWithSounds m_world;
    RefPtr<SceneNode> m_scene;
    SoundNode* m_node = nullptr;
};

TEST_F(SoundNodeTest, StartsItsCueOnceWhilePlayIsOn) {
    m_node->setSoundCueName(NameId("ButtonClick"));
    frame();
    // Naming a cue alone starts nothing.
    EXPECT_EQ(m_node->getSound(), nullptr);
    m_node->setPlay(true);
    // Play starts the sound at once, before any frame.
    ASSERT_NE(m_node->getSound(), nullptr);
    for (int i = 0; i < 5; ++i)
        frame();
    // Five frames still leave one active sound, so the cue is not restarted each frame.
    EXPECT_EQ(m_world.sounds()->getActiveCount(), 1u);

    // A non-looping cue that ended is not started again by the frames...
    const RefPtr<Sound> first = RefPtr<Sound>::share(m_node->getSound());
    variantOf(first.get())->finish();
    frame();
    frame();
    EXPECT_EQ(m_world.sounds()->getActiveCount(), 0u);
    // The ended sound stays the node's sound.
    EXPECT_EQ(m_node->getSound(), first.get());
    // ...only by switching Play on again.
    m_node->setPlay(true);
    ASSERT_NE(m_node->getSound(), nullptr);
    // A fresh sound replaces the finished one.
    EXPECT_NE(m_node->getSound(), first.get());
    EXPECT_EQ(m_world.sounds()->getActiveCount(), 1u);
}

TEST_F(SoundNodeTest, PlayOffFadesWithTheNodesFadeOutTime) {
    m_node->setFadeOutTime(500);
    m_node->setSoundCueName(NameId("MenuMusic"));
    m_node->setPlay(true);
    Sound* music = m_node->getSound();
    ASSERT_NE(music, nullptr);
    frame(100);
    m_node->setPlay(false);
    // Turning Play off starts the fade with the node's 500 ms.
    EXPECT_TRUE(music->isFadingOut());
    EXPECT_EQ(music->getFadeLength(), 500);
    frame(100);
    // A frame does not change the fade length.
    EXPECT_EQ(music->getFadeLength(), 500);
}

TEST_F(SoundNodeTest, ANewCueStopsTheOldOneAndTheSameCueChangesNothing) {
    m_node->setFadeOutTime(0);
    m_node->setSoundCueName(NameId("MenuMusic"));
    m_node->setPlay(true);
    const RefPtr<Sound> music = RefPtr<Sound>::share(m_node->getSound());
    // Setting the same cue name again keeps the playing sound.
    m_node->setSoundCueName(NameId("MenuMusic"));
    EXPECT_EQ(m_node->getSound(), music.get());
    m_node->setSoundCueName(NameId("ButtonClick"));
    // With a zero fade-out time, the old music is at state 0 without waiting for a frame.
    EXPECT_EQ(music->getState(), 0);
    ASSERT_NE(m_node->getSound(), nullptr);
    EXPECT_EQ(m_node->getSound()->getCueName(), NameId("ButtonClick"));
}

TEST_F(SoundNodeTest, HiddenOrWithoutASceneManagerItStartsNothing) {
    // A node with no parent and no scene manager.
    const RefPtr<SoundNode> loose =
        RefPtr<SoundNode>::adopt(new SoundNode(NameKey(), nullptr, nullptr));
    loose->setSoundCueName(NameId("ButtonClick"));
    loose->setPlay(true);
    EXPECT_EQ(loose->getSound(), nullptr);
    // Play is stored even though nothing started.
    EXPECT_TRUE(loose->getPlay());

    m_node->setVisible(false);
    m_node->setSoundCueName(NameId("ButtonClick"));
    m_node->setPlay(true);
    frame();
    // While hidden, the node starts nothing, even after a frame.
    EXPECT_EQ(m_node->getSound(), nullptr);
    m_node->setVisible(true);
    frame();
    // Showing it again starts the cue at the next frame.
    EXPECT_NE(m_node->getSound(), nullptr);
}

TEST_F(SoundNodeTest, PropertiesSaveAndLoad) {
    EXPECT_EQ(m_node->getTypeId(), 19);
    EXPECT_TRUE(m_node->isKindOf(0));
    EXPECT_EQ(m_node->getClassName(), stringw("SoundNode"));
    // Negative fade-out times clamp to 0.
    m_node->setFadeOutTime(-5);
    EXPECT_EQ(m_node->getFadeOutTime(), 0);

    const RefPtr<PropertyCollection> saved =
        RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    m_node->saveProperties(saved.get());
    // Play is written even when off, while the unset cue name and the zero fade-out time are left
    // out.
    EXPECT_GE(saved->indexOf(string("Play")), 0);
    EXPECT_LT(saved->indexOf(string("SoundCueName")), 0);
    EXPECT_LT(saved->indexOf(string("FadeOutTime")), 0);

    const RefPtr<PropertyCollection> values =
        RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    values->setString("SoundCueName", string("ButtonClick"));
    values->setInt("FadeOutTime", 250);
    values->setBool("Play", true);
    m_node->loadProperties(values.get());
    EXPECT_EQ(m_node->getSoundCueName(), NameId("ButtonClick"));
    EXPECT_EQ(m_node->getFadeOutTime(), 250);
    EXPECT_TRUE(m_node->getPlay());
    // Loading Play on into a node of the shown scene starts the sound right away.
    EXPECT_NE(m_node->getSound(), nullptr);

    // The clone has no parent and no scene manager, so only its stored values are checked.
    const RefPtr<BaseNode> copy = RefPtr<BaseNode>::adopt(m_node->clone(nullptr, nullptr));
    auto* sound = static_cast<SoundNode*>(copy.get());
    EXPECT_EQ(sound->getSoundCueName(), NameId("ButtonClick"));
    EXPECT_EQ(sound->getFadeOutTime(), 250);
    EXPECT_TRUE(sound->getPlay());
}

// A scene file with a playing sound node starts its cue once, however many frames are drawn.
TEST_F(SoundNodeTest, ASceneFilePlaysItsCue) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "menu.vscn";
    // Writes a scene whose only child is a SoundNode with Play on.
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<SceneNode Type=\"SceneNode\">\n"
           "<SceneNode Type=\"SoundNode\"><Properties>\n"
           "<string Name=\"SoundCueName\" Value=\"MenuMusic\"/>\n"
           "<bool Name=\"Play\" Value=\"true\"/>\n"
           "</Properties></SceneNode>\n</SceneNode>\n";
    // The factory must know SoundNode for the loader to build the child.
    const RefPtr<NodeFactory> factory = RefPtr<NodeFactory>::adopt(new NodeFactory());
    registerSoundNode(factory.get());
    EXPECT_TRUE(factory->isClassRegistered(stringw("SoundNode")));
    const RefPtr<CLinuxFileSystem> fileSystem =
        RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    const RefPtr<CContentProcessorsManager> processors = RefPtr<CContentProcessorsManager>::adopt(
        new CContentProcessorsManager(nullptr, nullptr, fileSystem.get(), factory.get()));
    ASSERT_TRUE(registerSceneContentProcessors(processors.get()));
    const RefPtr<CContentManager> content = RefPtr<CContentManager>::adopt(
        new CContentManager(nullptr, fileSystem.get(), processors.get()));
    // dynamic_cast yields null when the loaded object is not a SceneNode, and the next assertion
    // catches that.
    const RefPtr<SceneNode> scene = RefPtr<SceneNode>::adopt(dynamic_cast<SceneNode*>(
        content->load(kContentTypeSceneNode, stringw(file.string().c_str()), false)));
    ASSERT_TRUE(scene);
    ASSERT_TRUE(m_world.manager->showScene(scene.get()));
    ASSERT_EQ(scene->getChildren().size(), 1u);
    auto* node = dynamic_cast<SoundNode*>(scene->getChildren()[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getPlay());
    EXPECT_EQ(node->getSoundCueName(), NameId("MenuMusic"));
    // Showing the loaded scene gives the node a scene manager, so it can start its cue.
    EXPECT_NE(node->getSceneManager(), nullptr);
    for (int i = 0; i < 10; ++i)
        frame();
    // Ten frames still leave exactly one playing sound.
    EXPECT_EQ(m_world.sounds()->getActiveCount(), 1u);
    EXPECT_TRUE(m_world.sounds()->isPlaying(NameId("MenuMusic")));
}

}  // namespace
}  // namespace vyk
