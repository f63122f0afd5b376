// The screens reach the game through IScreenServices alone: a small fake stands in for the
// application, and a screen without any services does nothing it cannot.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/NodeEvents.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/ui/ButtonNode.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/ScreenServices.h"
#include "game/frontend/OptionsScene.h"

namespace velmora {
namespace {

using namespace vyk;

// Records what a screen asks of the game; everything else is absent.
class FakeScreenServices : public IScreenServices {
public:
    // Every accessor answers nullptr, so a screen using this fake reaches the game only through
    // the calls recorded below.
    CVYKDevice* getDevice() const override { return nullptr; }
    CContentManager* getContentManager() const override { return nullptr; }
    SceneManager* getMainSceneManager() const override { return nullptr; }
    SceneManager* getLevelSceneManager() const override { return nullptr; }
    LevelsConfiguration* getLevelsConfiguration() const override { return nullptr; }
    ObjectConfigurations* getObjectConfigurations() const override { return nullptr; }
    UpgradeCatalogue* getUpgradeCatalogue(int32_t) const override { return nullptr; }
    GLogosList* getLogosList() const override { return nullptr; }
    AchievementsTracker* getAchievements() const override { return nullptr; }
    IAchievementReporter* getAchievementReporter() const override { return nullptr; }
    // The separator is plain state: the setter stores it and the getter returns it.
    char16_t getThousandsSeparator() const override { return separator; }
    void setThousandsSeparator(char16_t value) override { separator = value; }
    void applySoundSettings() override { ++soundSettingsApplied; }
    void applyDisplaySettings() override {}
    // Each cursor request is appended, so the order of presses can be checked.
    void applyCursor(bool systemCursor) override { cursors.push_back(systemCursor); }
    DeviceCreationParameters& getCreationParams() override { return parameters; }
    // Records the requested mode and reports success.
    bool changeVideoMode(const DeviceCreationParameters& mode) override {
        modes.push_back(mode);
        return true;
    }
    void addKeepAlive(IRefCounted*) override {}
    int32_t getLastElapsedMs() const override { return 0; }
    void renderFrame() override {}

    char16_t separator = u',';
    int32_t soundSettingsApplied = 0;
    std::vector<bool> cursors;
    DeviceCreationParameters parameters;
    std::vector<DeviceCreationParameters> modes;
};

// The options screen as its scene file lays it out: the buttons under "Scene".
class OptionsWithFakeServices : public testing::Test {
protected:
    void SetUp() override {
        // Services are installed first, since this shared setting is what every GBaseSceneNode
        // reads.
        GBaseSceneNode::setServices(&services);
        options = RefPtr<GOptionsScene>::adopt(new GOptionsScene(NameKey(), nullptr, nullptr));
        // A holder named Scene with three named buttons mirrors the scene file; press finds the
        // buttons by these names.
        auto* holder = new BaseNode(NameKey(), options.get(), nullptr);
        holder->setName(NameId("Scene"));
        for (const char* name : {"CursorButton", "MuteButton", "FullscreenButton"}) {
            auto* button = new ButtonNode(NameKey(), holder, nullptr);
            button->setName(NameId(name));
            button->drop();
        }
        holder->drop();
        // Called once the tree is complete, as it would be after loading from a scene file.
        options->onLoaded();
    }
    // The services setting is shared by all scenes, so it is cleared to stop a pointer to this
    // fixture's member from outliving it.
    void TearDown() override { GBaseSceneNode::setServices(nullptr); }

    // Sends the control signal a click would send, from the named button found under Scene.
    void press(const char* name) {
        BaseNode* button = options->findChild(NameId("Scene"), 1)->findChild(NameId(name), 1);
        ASSERT_NE(button, nullptr);
        const RefPtr<CEvent> signal = RefPtr<CEvent>::adopt(new CEventNodeControlSignal(button));
        options->onEvent(signal.get());
    }

    FakeScreenServices services;
    RefPtr<GOptionsScene> options;
};

TEST_F(OptionsWithFakeServices, TheScreenReachesTheGameThroughTheServices) {
    ASSERT_EQ(GBaseSceneNode::services(), &services);
    press("CursorButton");
    press("CursorButton");
    // The cursor button toggles: the first press asks for the system cursor, the second takes it
    // back.
    EXPECT_EQ(services.cursors, (std::vector<bool>{true, false}));
    press("MuteButton");
    EXPECT_EQ(services.soundSettingsApplied, 1);
    // Back to a window, in the design size.
    services.parameters.fullscreen = true;
    GOptionsScene::setOptionButton(
        static_cast<ButtonNode*>(
            options->findChild(NameId("Scene"), 1)->findChild(NameId("FullscreenButton"), 1)),
        true);
    press("FullscreenButton");
    ASSERT_EQ(services.modes.size(), 1u);
    EXPECT_FALSE(services.modes[0].fullscreen);
    EXPECT_EQ(services.modes[0].width, 1024);
    EXPECT_EQ(services.modes[0].height, 768);
}

TEST_F(OptionsWithFakeServices, WithoutServicesTheScreenReachesNothing) {
    // Clearing the services after SetUp leaves the screen built but cut off, and the free
    // accessors then answer null.
    GBaseSceneNode::setServices(nullptr);
    EXPECT_EQ(appDevice(), nullptr);
    EXPECT_EQ(appContent(), nullptr);
    EXPECT_EQ(currentPlayer(), nullptr);
    press("CursorButton");
    press("MuteButton");
    press("FullscreenButton");
    // None of the three presses reached the fake, which is still alive and recording.
    EXPECT_TRUE(services.cursors.empty());
    EXPECT_EQ(services.soundSettingsApplied, 0);
    EXPECT_TRUE(services.modes.empty());
}

}  // namespace
}  // namespace velmora
