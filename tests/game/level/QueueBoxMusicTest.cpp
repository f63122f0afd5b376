// The queue box lowers the music while its sound plays and brings it back when the sound ends.
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/Sound.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GameLevelScene.h"
#include "tools/headless/NullLevelDevice.h"

namespace velmora::test {
namespace {

using vyk::NameId;
using vyk::NameKey;
using vyk::RefPtr;

// A sound that plays until the test ends it; every instance shares the one state.
class HeldSound : public vyk::ISound {
public:
    explicit HeldSound(int32_t* sharedState) : ISound(0, NameKey()), state(sharedState) {}
    ISound* createInstance() override { return new HeldSound(state); }
    int32_t getState() const override { return *state; }
    bool play() override {
        *state = kStatePlaying;
        return true;
    }
    void stop() override { *state = kStateStopped; }
    int32_t* state;
};

std::vector<bool> g_fades;
void recordFade(bool restore) {
    g_fades.push_back(restore);
}

TEST(QueueBoxMusic, TheMusicIsLoweredWhileTheQueueBoxPlays) {
    // Outlives the device, whose sound manager may stop the held instance on the way out.
    int32_t state = vyk::ISound::kStateStopped;
    RefPtr<vyk::CVYKDevice> device = makeNullDevice();
    ASSERT_TRUE(device);
    vyk::CSoundManager* sounds = device->getSoundManager();
    ASSERT_NE(sounds, nullptr);
    const RefPtr<vyk::Sound> cue =
        RefPtr<vyk::Sound>::adopt(new vyk::Sound(NameId("QueueBoxAction")));
    const RefPtr<HeldSound> variant = RefPtr<HeldSound>::adopt(new HeldSound(&state));
    cue->addVariant(variant.get());
    ASSERT_TRUE(sounds->addSound(cue.get()));
    sounds->setGroupVolume(1.0f, cue->getGroupId());

    const RefPtr<vyk::SceneManager> manager =
        RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(NameKey(), nullptr, nullptr));
    manager->setDevice(device.get());
    const RefPtr<vyk::BaseNode> holder =
        RefPtr<vyk::BaseNode>::adopt(new vyk::BaseNode(NameKey(), nullptr, manager.get()));
    auto* level = new GGameLevelScene(NameKey(), holder.get(), manager.get());
    level->drop();

    g_fades.clear();
    GGameLevelScene::setMusicFader(&recordFade);
    level->boostAllClients(nullptr, 1.0f);
    ASSERT_NE(level->getQueueBoxSound(), nullptr);
    EXPECT_EQ(g_fades, std::vector<bool>{false});

    // Still playing: the music stays down.
    level->OnUpdate(30);
    EXPECT_EQ(g_fades, std::vector<bool>{false});

    // The sound ends: the next frame brings the music back once.
    state = vyk::ISound::kStateStopped;
    sounds->update(30);
    level->OnUpdate(30);
    level->OnUpdate(30);
    EXPECT_EQ(g_fades, (std::vector<bool>{false, true}));
    EXPECT_EQ(level->getQueueBoxSound(), nullptr);
    GGameLevelScene::setMusicFader(nullptr);
}

}  // namespace
}  // namespace velmora::test
