// The application on the fake window system and the null drivers: start-up and its failure
// paths, the viewport fit, focus changes, the music fade, the debug keys and the typed code,
// and a whole run from the logos through the intro to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/OSOperator.h"
#include "engine/platform/SingleInstanceGuard.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/NineGridSpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/ImageDecodeAhead.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/LiveTextures.h"
#include "engine/video/NullDriver.h"
#include "engine/video/VideoDriver.h"
#include "game/application/IntroScene.h"
#include "game/base/LogosList.h"
#include "game/frontend/MainMenuScene.h"
#include "game/level/ClientNode.h"
#include "tests/game/application/AppTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;
using test::FakeOpenGL;
using test::GameHarness;

void post(CVYKDevice* device, CEvent* event) {
    device->dispatch(kDispatchOwnThenChildren, event);
    event->drop();
}

// The game's log (UTF-16, lines ended by a carriage return) as narrow lines.
std::vector<std::string> logLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines(1);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const char c = bytes[i + 1] == 0 ? bytes[i] : '?';
        if (c == '\r' || c == '\n') {
            if (!lines.back().empty()) lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Error lines other than the one this test program always logs: it has no OpenAL driver.
std::vector<std::string> unexpectedErrors(const std::filesystem::path& file) {
    std::vector<std::string> errors;
    for (const std::string& line : logLines(file)) {
        if (line.rfind("ERR: ", 0) == 0 && line != "ERR: Could not create OpenAL Audio Driver.")
            errors.push_back(line);
    }
    return errors;
}

bool layerHolds(SceneManager* layer, int32_t typeId) {
    for (SceneNode* scene = layer->getCurrentScene(); scene != nullptr;
         scene = scene->getPreviousScene()) {
        if (scene->getTypeId() == typeId) return true;
    }
    return false;
}

TEST(ApplicationStartUp, BuildsEverythingInOrderAndShowsTheLogos) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    GApplication* app = game.app();
    CVYKDevice* device = game.device();

    // Direct3D 9 and 8 do not exist here: OpenGL is made once, after both failed.
    EXPECT_EQ(FakeOpenGL::calls, 1);
    ASSERT_NE(device->getVideoDriver(), nullptr);
    EXPECT_EQ(app->getCreationParams().driverType, 3);
    // OpenAL is not registered in this test program: the null audio driver stands in.
    EXPECT_NE(device->getAudioDriver(), nullptr);
    EXPECT_EQ(device->getMinUpdateInterval(), 20u);
    EXPECT_EQ(device->getFixedUpdateStep(), 1000u);
    EXPECT_TRUE(device->getSettings()->getStringW("TitleName").equalsChars(u"Velmora"));

    CProfile* defaults = device->getProfileManager()->getPlayerDefaults();
    EXPECT_FLOAT_EQ(defaults->getFloat("MusicVolume"), 50.0f);
    EXPECT_TRUE(defaults->getBool("FullScreen"));
    EXPECT_EQ(defaults->getInt("LastCompletedLevelIndex"), -1);
    EXPECT_EQ(device->getProfileManager()->getCommonProfile()->getInt("VideoDriver"), 2);

    for (const char16_t* name : {u"GLogosScene", u"GIntroScene", u"GDebugStatsScene"}) {
        EXPECT_TRUE(getNodeFactory()->isClassRegistered(stringw(name)))
            << toUtf8(stringw(name)).c_str();
    }
    // The application listens at priority 0, before its content manager (1), its clocks and
    // its main layer (2); the level layer is drawn inside a screen and listens to nothing.
    const CListenerList& listeners = device->getListenerList();
    auto priorityOf = [&](const CEventListener* listener) {
        for (uint32_t i = 0; i < listeners.size(); ++i) {
            if (listeners.getEntry(i).listener == listener) return listeners.getEntry(i).priority;
        }
        return -100;
    };
    EXPECT_EQ(priorityOf(app), 0);
    EXPECT_EQ(priorityOf(app->getContentManager()), 1);
    EXPECT_EQ(priorityOf(app->getMainTimerManager()), 2);
    EXPECT_EQ(priorityOf(app->getMainSceneManager()), 2);
    EXPECT_EQ(priorityOf(app->getLevelSceneManager()), -100);

    CSoundManager* sounds = device->getSoundManager();
    EXPECT_EQ(sounds->getGroup(1).maxInstances, 1);
    EXPECT_EQ(sounds->getGroup(1).fadeInTime, 2000);
    EXPECT_EQ(sounds->getGroup(2).maxInstances, 7);
    EXPECT_EQ(sounds->getGroup(3).stealPolicy, 0);

    EXPECT_EQ(app->getLogosList()->logos.size(), 2u);
    ASSERT_NE(app->getMainSceneManager()->getCurrentScene(), nullptr);
    EXPECT_TRUE(
        app->getMainSceneManager()->getCurrentScene()->getClassName().equalsChars(u"GLogosScene"));

    const std::filesystem::path folder = game.home() / "data" / "Korvath" / "Velmora";
    EXPECT_TRUE(std::filesystem::exists(folder / "Velmora.log"));
    EXPECT_EQ(std::string(toUtf8(app->getStatsLog()->path).c_str()),
              (folder / "Velmora_Stats.log").string());
}

// Players saved in the game's folder by an earlier run are found at the next start, with their
// options; nothing is read or written under the engine's default names.
TEST(ApplicationStartUp, FindsThePlayersOfTheLastRun) {
    GameHarness game;
    const std::filesystem::path data = game.home() / "data";
    {
        auto files = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
        files->setPublisherName(stringw(u"Korvath"));
        files->setTitleName(stringw(u"Velmora"));
        CProfileManager earlier(files.get());
        ASSERT_TRUE(earlier.addProfile(stringw(u"Mira")));
        ASSERT_TRUE(earlier.addProfile(stringw(u"Jon")));
        earlier.getProfile(1)->setFloat("MusicVolume", 70.0f);
        earlier.getProfile(1)->setBool("SoundOn", false);
        ASSERT_TRUE(earlier.setCurrentProfile(1));
        ASSERT_TRUE(earlier.saveUserFile());
    }
    ASSERT_TRUE(game.init());

    CProfileManager* profiles = game.device()->getProfileManager();
    ASSERT_EQ(profiles->getProfileCount(), 2);
    EXPECT_EQ(profiles->getProfile(0)->getName(), stringw(u"Mira"));
    ASSERT_NE(profiles->getCurrentProfile(), nullptr);
    EXPECT_EQ(profiles->getCurrentProfile()->getName(), stringw(u"Jon"));
    // The current player's options are in force from the start.
    CSoundManager* sounds = game.device()->getSoundManager();
    EXPECT_FLOAT_EQ(sounds->getGroupVolume(1), 0.7f);
    EXPECT_FLOAT_EQ(sounds->getGroupVolume(0), 0.0f);

    // Saving again rewrites the same file, and no folder of the engine's names appeared.
    ASSERT_TRUE(profiles->saveUserFile());
    EXPECT_TRUE(std::filesystem::exists(data / "Korvath" / "Velmora" / "profile.dat"));
    EXPECT_FALSE(std::filesystem::exists(data / "VYK"));
}

// The log file opens with the device's first lines, though the device was made before the
// application knew where its log goes: the engine's version, then the operating system.
TEST(ApplicationStartUp, TheLogOpensWithTheEnginesVersionAndTheSystem) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    const std::filesystem::path log = game.home() / "data" / "Korvath" / "Velmora" / "Velmora.log";
    const std::vector<std::string> lines = logLines(log);
    // The banner (a rule, the start time, a rule) comes first.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "INF: VYK Game Engine version 0.9.5");
    // The system's description up to its first letter outside ASCII, which reads back as '?'.
    const auto os = RefPtr<COSOperator>::adopt(new COSOperator());
    std::string system(toUtf8(os->getOperatingSystemVersion()).c_str());
    system = "INF: " + system.substr(0, std::find_if(system.begin(), system.end(), [](char c) {
                                            return c & 0x80;
                                        }) - system.begin());
    EXPECT_EQ(lines[4].substr(0, system.size()), system);
    EXPECT_GT(system.size(), 5u);
}

// A normal start and end log no error: no Direct3D in this build, no portal link file.
TEST(ApplicationStartUp, ANormalStartAndEndLogNoError) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    game.update(30, 2);
    post(game.device(), new CEventWindowDestroyed());
    const std::filesystem::path log = game.home() / "data" / "Korvath" / "Velmora" / "Velmora.log";
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(unexpectedErrors(log), std::vector<std::string>());
}

struct VolumeCase {
    float stored;
    float groupVolume;
};

// Volumes from a profile (edited by hand, or damaged) reach the sound groups in their range.
TEST(ApplicationSound, ProfileVolumesAreClampedToTheirRange) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    CProfile* player = game.addCurrentPlayer(u"Ada");
    CSoundManager* sounds = game.device()->getSoundManager();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const VolumeCase& row :
         {VolumeCase{40.0f, 0.4f}, VolumeCase{100.0f, 1.0f}, VolumeCase{250.0f, 1.0f},
          VolumeCase{-30.0f, 0.0f}, VolumeCase{nan, 0.0f}, VolumeCase{inf, 1.0f},
          VolumeCase{-inf, 0.0f}}) {
        player->setFloat("SoundVolume", row.stored);
        player->setFloat("MusicVolume", row.stored);
        game.app()->applySoundSettings();
        for (int32_t group : {0, 1, 2, 3})
            EXPECT_FLOAT_EQ(sounds->getGroupVolume(group), row.groupVolume)
                << "volume " << row.stored << ", group " << group;
    }
    // The music fade starts from the clamped volume too.
    player->setFloat("SoundVolume", 50.0f);
    player->setFloat("MusicVolume", 400.0f);
    game.app()->fadeMusic(false);
    game.app()->stepMusicFade(20);
    EXPECT_LE(sounds->getGroupVolume(1), 1.0f);
}

TEST(ApplicationStartUp, FailsWithoutAnyVideoDriver) {
    GameHarness game;
    FakeOpenGL::failing = true;
    EXPECT_FALSE(game.init());
}

TEST(ApplicationStartUp, FailsWithoutTheLogosScene) {
    GameHarness game;
    // Started from another folder: no assets, no archive.
    g_baseDirectory = fromUtf8(string((game.home().path().string() + "/").c_str()));
    EXPECT_FALSE(game.init());
}

TEST(ApplicationStartUp, OneThresholdDecidesWhetherAWindowFits) {
    struct Row {
        int32_t height;
        bool windowed;
    };
    for (const Row& row :
         {Row{0, true}, Row{768, false}, Row{788, false}, Row{789, true}, Row{1024, true}}) {
        EXPECT_EQ(canRunWindowed(row.height), row.windowed) << row.height;
    }
}

TEST(ApplicationStartUp, DisplaySettingsKeepFullScreenOnALowDesktop) {
    for (int32_t desktop : {768, 1024}) {
        GameHarness game(desktop);
        ASSERT_TRUE(game.init());
        CProfile* player = game.addCurrentPlayer(u"Ada");
        player->setBool("FullScreen", false);
        game.app()->applyDisplaySettings();
        EXPECT_EQ(game.app()->getCreationParams().fullscreen, desktop <= 788) << desktop;
        EXPECT_NE(game.device()->getVideoDriver(), nullptr);
    }
}

TEST(ApplicationStartUp, ASecondInstanceEndsAtOnceWithCodeZero) {
    vyk::test::TempDir runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    SingleInstanceGuard first("Velmora Game Instance", string(runtime.path().c_str()));
    ASSERT_FALSE(first.isAnotherInstance());
    const std::string command = "env -u DISPLAY XDG_RUNTIME_DIR='" + runtime.path().string() +
                                "' HOME='" + runtime.path().string() + "' timeout 60 '" +
                                VELMORA_BINARY + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- viewport ------------------------------------------------------------------------------

struct FitCase {
    int32_t width, height;
    float scaleX, scaleY, offsetX, offsetY;
    recti first, second;
};

class ViewportFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ViewportFit, LetterboxesOrStretchesTheDesignArea) {
    const FitCase& fit = GetParam();
    GameHarness game;
    ASSERT_TRUE(game.init());
    DeviceCreationParameters parameters = game.app()->getCreationParams();
    parameters.fullscreen = false;
    parameters.width = fit.width;
    parameters.height = fit.height;
    ASSERT_TRUE(game.app()->changeVideoMode(parameters));
    game.app()->fitViewport();
    EXPECT_FLOAT_EQ(game.app()->getViewScale().x, fit.scaleX);
    EXPECT_FLOAT_EQ(game.app()->getViewScale().y, fit.scaleY);
    EXPECT_FLOAT_EQ(game.app()->getViewOffset().x, fit.offsetX);
    EXPECT_FLOAT_EQ(game.app()->getViewOffset().y, fit.offsetY);
    EXPECT_EQ(game.app()->getLetterboxBar(0), fit.first);
    EXPECT_EQ(game.app()->getLetterboxBar(1), fit.second);
    const vector3d position = game.app()->getMainSceneManager()->getPosition();
    EXPECT_FLOAT_EQ(position.x, fit.offsetX);
    // The design area's corners land on the picture's corners.
    const vector3d topLeft = game.app()->screenToDesign(fit.offsetX, fit.offsetY, 0.0f);
    EXPECT_NEAR(topLeft.x, 0.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, 0.0f, 1e-3f);
    const vector3d bottomRight = game.app()->screenToDesign(
        fit.offsetX + 1024.0f * fit.scaleX, fit.offsetY + 768.0f * fit.scaleY, 0.0f);
    EXPECT_NEAR(bottomRight.x, 1024.0f, 1e-2f);
    EXPECT_NEAR(bottomRight.y, 768.0f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ViewportFit,
    ::testing::Values(FitCase{1024, 768, 1.0f, 1.0f, 0.0f, 0.0f, recti(0, 0, 0, 768),
                              recti(1024, 0, 1024, 768)},
                      FitCase{1280, 1024, 1.25f, 1024.0f / 768.0f, 0.0f, 0.0f, recti(0, 0, 0, 1024),
                              recti(1280, 0, 1280, 1024)},
                      FitCase{1920, 1080, 1.40625f, 1.40625f, 240.0f, 0.0f, recti(0, 0, 240, 1080),
                              recti(1680, 0, 1920, 1080)},
                      FitCase{800, 1000, 800.0f / 1024.0f, 800.0f / 1024.0f, 0.0f, 200.0f,
                              recti(0, 0, 800, 200), recti(0, 800, 800, 1000)}),
    [](const ::testing::TestParamInfo<FitCase>& caseInfo) {
        return std::to_string(caseInfo.param.width) + "x" + std::to_string(caseInfo.param.height);
    });

TEST(ApplicationViewport, AFailedModeChangeGoesBackToThePreviousMode) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    const int32_t before = game.device()->getCreationParameters().width;
    FakeOpenGL::failWidth = 800;
    DeviceCreationParameters parameters = game.app()->getCreationParams();
    parameters.width = 800;
    parameters.height = 600;
    parameters.fullscreen = false;
    EXPECT_FALSE(game.app()->changeVideoMode(parameters));
    ASSERT_NE(game.device()->getVideoDriver(), nullptr);
    EXPECT_EQ(game.app()->getCreationParams().width, before);
}

// Without a window manager a full-screen switch leaves the window as it was: the picture must
// be fitted to the window the game really has, and fitted again when the window changes later.
TEST(ApplicationViewport, ThePictureFollowsTheWindowsRealSize) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    CProfile* player = game.addCurrentPlayer(u"Ada");
    player->setBool("FullScreen", false);
    game.app()->applyDisplaySettings();
    ASSERT_FALSE(game.app()->getCreationParams().fullscreen);
    EXPECT_FLOAT_EQ(game.app()->getViewScale().x, 1.0f);

    game.backend()->setFullscreenKeepsSize(true);
    DeviceCreationParameters parameters = game.app()->getCreationParams();
    parameters.fullscreen = true;
    ASSERT_TRUE(game.app()->changeVideoMode(parameters));
    IVideoDriver* driver = game.device()->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getScreenSize(), dimension2du(1024, 768));
    EXPECT_FLOAT_EQ(game.app()->getViewScale().x, 1.0f);
    EXPECT_FLOAT_EQ(game.app()->getViewScale().y, 1.0f);

    // The window now covers the desktop, as a late window manager would make it.
    game.backend()->setFullscreenKeepsSize(false);
    game.backend()->setFullscreen(false);
    game.backend()->setFullscreen(true);
    for (int i = 0; i < 8 && game.backend()->getPendingMessageCount() > 0; ++i)
        game.app()->step();
    game.app()->step();
    EXPECT_EQ(driver->getScreenSize(), dimension2du(1280, 1024));
    EXPECT_FLOAT_EQ(game.app()->getViewScale().x, 1.25f);
    EXPECT_FLOAT_EQ(game.app()->getViewScale().y, 1024.0f / 768.0f);
}

// A mode change (a player with the other screen setting) reaches the driver before the window's
// resize event: the frame drawn in between must already be fitted, not drawn unscaled.
TEST(ApplicationViewport, AFrameDrawnBeforeTheResizeEventIsFittedToTheNewSize) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    IVideoDriver* driver = game.device()->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    driver->OnResize(dimension2du(1024, 768));
    game.app()->fitViewport();
    ASSERT_FLOAT_EQ(game.app()->getViewScale().x, 1.0f);
    driver->OnResize(dimension2du(1920, 1080));
    CEventRender render;
    game.app()->OnRender(&render);
    EXPECT_FLOAT_EQ(game.app()->getViewScale().x, 1.40625f);
    EXPECT_FLOAT_EQ(game.app()->getViewOffset().x, 240.0f);
}

TEST(ApplicationViewport, FramesAreSkippedWhileThereIsNoDriver) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    FakeOpenGL::failing = true;
    DeviceCreationParameters parameters = game.app()->getCreationParams();
    parameters.width = 640;
    EXPECT_FALSE(game.app()->changeVideoMode(parameters));
    EXPECT_EQ(game.device()->getVideoDriver(), nullptr);
    game.update(30, 3);
    game.app()->fitViewport();
    FakeOpenGL::failing = false;
}

// ---- focus, music fade ------------------------------------------------------------------------

TEST(ApplicationFocus, LosingTheFocusPausesTheClockAndSilencesTheGame) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    CSoundManager* sounds = game.device()->getSoundManager();
    post(game.device(), new CEventWindowActivated(false));
    EXPECT_TRUE(game.device()->getTimer()->isStopped());
    EXPECT_FLOAT_EQ(sounds->getGroupVolume(-1), 0.0f);
    post(game.device(), new CEventWindowActivated(true));
    EXPECT_FALSE(game.device()->getTimer()->isStopped());
    EXPECT_FLOAT_EQ(sounds->getGroupVolume(-1), 1.0f);
    EXPECT_TRUE(sounds->getGroup(3).paused);
}

struct FadeCase {
    float sound, music;
    bool soundOn, musicOn;
    int32_t stateAfter;
    float volumeAfter;
};

class MusicFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(MusicFade, LowersTheMusicWhileASpecialSoundPlays) {
    const FadeCase& fade = GetParam();
    GameHarness game;
    ASSERT_TRUE(game.init());
    CProfile* player = game.addCurrentPlayer(u"Ada");
    player->setFloat("SoundVolume", fade.sound);
    player->setFloat("MusicVolume", fade.music);
    player->setBool("SoundOn", fade.soundOn);
    player->setBool("MusicOn", fade.musicOn);
    game.app()->fadeMusic(false);
    game.app()->stepMusicFade(600);
    EXPECT_EQ(game.app()->getMusicFadeState(), fade.stateAfter);
    if (fade.stateAfter != kMusicFadeNone) {
        EXPECT_FLOAT_EQ(game.app()->getMusicFadeVolume(), fade.volumeAfter);
        EXPECT_FLOAT_EQ(game.device()->getSoundManager()->getGroupVolume(1),
                        fade.volumeAfter * 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, MusicFade,
                         ::testing::Values(FadeCase{50, 50, true, true, kMusicFadeLowered, 20},
                                           FadeCase{20, 50, true, true, kMusicFadeLowering, 20},
                                           FadeCase{9, 50, true, true, kMusicFadeNone, 0},
                                           FadeCase{50, 50, false, true, kMusicFadeNone, 0},
                                           // With the music off the fade does nothing.
                                           FadeCase{50, 50, true, false, kMusicFadeNone, 0},
                                           FadeCase{80, 40, true, true, kMusicFadeNone, 0}),
                         [](const ::testing::TestParamInfo<FadeCase>& caseInfo) {
                             const FadeCase& c = caseInfo.param;
                             return "Sound" + std::to_string(int(c.sound)) + "Music" +
                                    std::to_string(int(c.music)) + (c.soundOn ? "" : "SoundOff") +
                                    (c.musicOn ? "" : "MusicOff");
                         });

TEST(ApplicationMusicFade, ARestoreHalfWayRaisesFromWhereTheMusicIs) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    game.addCurrentPlayer(u"Ada");
    game.app()->fadeMusic(false);
    game.app()->stepMusicFade(300);  // 50 -> 35
    EXPECT_FLOAT_EQ(game.app()->getMusicFadeVolume(), 35.0f);
    game.app()->fadeMusic(true);
    EXPECT_EQ(game.app()->getMusicFadeState(), kMusicFadeRaising);
    game.app()->stepMusicFade(200);  // 35 -> 45
    EXPECT_FLOAT_EQ(game.app()->getMusicFadeVolume(), 45.0f);
    game.app()->stepMusicFade(1000);
    EXPECT_EQ(game.app()->getMusicFadeState(), kMusicFadeNone);
    EXPECT_FLOAT_EQ(game.app()->getMusicFadeVolume(), 50.0f);
}

// ---- debug keys ----------------------------------------------------------------------------

void typeText(CVYKDevice* device, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        post(device, new CEventKeyUp(static_cast<char16_t>(*c), 0, false, false, false));
    }
}

TEST(ApplicationDebugKeys, TheTypedCodeCountsOnlyTheLastEightLetters) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    typeText(game.device(), "xyzGROOVEo");
    EXPECT_FALSE(g_cheatsEnabled);
    EXPECT_FALSE(GClientNode::showsNames());
    typeText(game.device(), "n");
    EXPECT_EQ(g_cheatsEnabled, kCheatsBuilt);
    EXPECT_EQ(GClientNode::showsNames(), kCheatsBuilt) << "the clients' names show with cheats";
}

TEST(ApplicationDebugKeys, KeyDCyclesTheVideoDriversOnlyWithCheats) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    post(game.device(), new CEventKeyDown(u'd', 'D', false, false, false));
    EXPECT_EQ(game.app()->getCreationParams().driverType, 3);
    if (!kCheatsBuilt) return;
    g_cheatsEnabled = true;
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        post(game.device(), new CEventKeyDown(u'd', 'D', false, false, false));
        seen.push_back(game.app()->getCreationParams().driverType);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 1}));
    // Whatever was asked for, the device fell back to a driver it can make.
    EXPECT_NE(game.device()->getVideoDriver(), nullptr);
}

TEST(ApplicationDebugKeys, AFailedScreenshotIsReported) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    // The null driver gives no picture.
    EXPECT_FALSE(game.app()->saveScreenshot());
}

// ---- the way to the main menu --------------------------------------------------------------

TEST(ApplicationRun, TheLogosAndTheIntroLeadToTheMainMenu) {
    GameHarness game;
    ASSERT_TRUE(game.init());
    SceneManager* layer = game.app()->getMainSceneManager();
    for (int i = 0; i < 2000 && !layerHolds(layer, kNodeTypeIdMainMenuScene); ++i) {
        game.update(30);
    }
    ASSERT_TRUE(layerHolds(layer, kNodeTypeIdMainMenuScene));
    // The intro loaded the shared content: templates, sounds, the dictionary.
    EXPECT_NE(layer->getTemplateCollection(), nullptr);
    EXPECT_GT(game.device()->getSoundManager()->getDefinitionCount(), 0u);
    EXPECT_TRUE(getDictionary()->getText("MainMenu_Play").equalsChars(u"Play"));
    EXPECT_TRUE(game.app()->getLogosList()->logos.empty());
    EXPECT_EQ(game.app()->getThousandsSeparator(), u',');
    // Without a player the selection opens over the menu, and the name entry over it.
    for (int i = 0; i < 200 && !layerHolds(layer, 1105); ++i)
        game.update(30);
    EXPECT_TRUE(layerHolds(layer, 1104));
    EXPECT_TRUE(layerHolds(layer, 1105));
    // No player yet: the menu behind greets nobody.
    auto* welcome = dynamic_cast<TextNode*>(layer->findChild(NameId("WelcomeText"), 0));
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->getText().empty());
}

// The intro loads every shared collection it names, none skipped, and the screens' pictures
// then come from the shared atlases: a screen asking for the loose picture gets its frame.
TEST(ApplicationRun, TheIntroLoadsTheSharedAtlasesAndCollections) {
    GameHarness game;
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    SceneManager* layer = game.app()->getMainSceneManager();
    for (int i = 0; i < 2000 && !layerHolds(layer, kNodeTypeIdMainMenuScene); ++i)
        game.update(30);
    ASSERT_TRUE(layerHolds(layer, kNodeTypeIdMainMenuScene));

    const std::filesystem::path log = game.home() / "data" / "Korvath" / "Velmora" / "Velmora.log";
    std::vector<std::string> skipped;
    for (const std::string& line : logLines(log)) {
        if (line.find("Intro: not loaded") != std::string::npos) skipped.push_back(line);
    }
    EXPECT_EQ(skipped, std::vector<std::string>());

    // The level layer has the clubs' shared templates until a level brings its club's own.
    SceneManager* levelLayer = game.app()->getLevelSceneManager();
    ASSERT_NE(levelLayer, nullptr);
    ASSERT_NE(levelLayer->getTemplateCollection(), nullptr);
    for (const char* name : {"Hero", "ClientHearts"}) {
        EXPECT_NE(levelLayer->getTemplateCollection()->findTemplate(NameId(name)), nullptr) << name;
    }

    struct Picture {
        const char16_t* name;
        const char16_t* atlasImage;
    };
    const Picture pictures[] = {
        {u"scenes/images/Map/MapButton.png", u"atlases/Map.png"},
        {u"scenes/images/Map/GoldStar.png", u"atlases/Map.png"},
        {u"scenes/images/MapMovers/gull_glide.png", u"atlases/Map.png"},
        {u"scenes/images/MapMovers/human1_front0000.png", u"atlases/CharactersS.png"},
        {u"scenes/images/MapMovers/cheerer0_up.png", u"atlases/CharactersS.png"},
        {u"scenes/images/Panel.png", u"atlases/MainMenu.png"},
        {u"levels/common/Locations/QueueBox/MusicParticles/Blue/Particle01.png",
         u"atlases/Locations.png"},
        {u"levels/common/Locations/SandwichMachine/Icons/Sandwich12.png", u"atlases/Locations.png"},
    };
    CContentManager* content = game.app()->getContentManager();
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(toUtf8(stringw(picture.name)).c_str());
        ContentObject* object = content->getAtlasTexture(stringw(picture.name), false);
        auto* frame = dynamic_cast<CAtlasTexture*>(object);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->m_imageTexture);
        const std::string image = toUtf8(frame->m_imageTexture->m_fileName).c_str();
        const std::string wanted = toUtf8(stringw(picture.atlasImage)).c_str();
        EXPECT_TRUE(image.size() >= wanted.size() &&
                    image.compare(image.size() - wanted.size(), wanted.size(), wanted) == 0)
            << image;
        // The frame is a part of the atlas, not the whole of it.
        EXPECT_LT(frame->m_textureRect.x2 - frame->m_textureRect.x1, 1.0f);
        object->drop();
    }
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The files of the textures the content manager holds.
std::vector<std::string> liveTextureFiles(GameHarness& game) {
    std::vector<std::string> files;
    const array<LiveTexture> live = listLiveTextures(game.app()->getContentManager());
    for (uint32_t i = 0; i < live.size(); ++i)
        files.push_back(toUtf8(live[i].fileName).c_str());
    return files;
}

bool holdsTextureOf(const std::vector<std::string>& files, const std::string& tail) {
    for (const std::string& file : files) {
        if (endsWith(file, tail)) return true;
    }
    return false;
}

// The logos' pictures and the intro's background are drawn by their scenes only: once the main
// menu shows, no texture of theirs is held any more. Nor of what the menu hides: the final
// credits' pictures (they roll only after the last level) and the website button's (no link
// file here). Nor of the atlases the intro loads for the levels and the map: their frames are
// known, their pages get pixels when a screen draws them.
TEST(ApplicationRun, TheMainMenuHoldsNoTextureOfTheLogosOrTheIntro) {
    GameHarness game;
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    ASSERT_NE(game.waitForScene(kNodeTypeIdIntroScene), nullptr);
    game.update(30, 2);
    // Seen while their screens show.
    const std::vector<std::string> intro = liveTextureFiles(game);
    EXPECT_TRUE(holdsTextureOf(intro, "images/IntroBg.png"));

    ASSERT_NE(game.waitForScene(kNodeTypeIdMainMenuScene), nullptr);
    game.update(30, 10);
    const std::vector<std::string> menu = liveTextureFiles(game);
    for (const char* gone :
         {"images/IntroBg.png", "logos/StudioLogo.png", "logos/EngineLogo.png", "ui_track.png",
          "ui_fill.png", "Comic5_stage.png", "Comic5_trophy.png", "Comic5_party.png",
          "PortalButton.png", "PortalButtonLit.png", "atlases/Characters.png",
          "atlases/CharactersS.png", "atlases/Locations.png", "atlases/Map.png"}) {
        EXPECT_FALSE(holdsTextureOf(menu, gone)) << gone;
    }
    // Their frames are there all the same, measured from the files.
    RefPtr<ContentObject> frame = RefPtr<ContentObject>::adopt(
        game.app()->getContentManager()->getAtlasTexture(stringw(u"busy.png"), false));
    auto* busy = dynamic_cast<CAtlasTexture*>(frame.get());
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->m_imageTexture->isMadeOnUse());
    EXPECT_GT(busy->getPixelSize().x, 0.0f);
    // What the menu draws stays.
    EXPECT_TRUE(holdsTextureOf(menu, "images/MenuBg.png"));
    const array<LiveTexture> live = listLiveTextures(game.app()->getContentManager());
    std::printf("%s\n", toUtf8(describeLiveTextures(live)).c_str());
    // The glyph pages are white under their alpha and kept at one byte per pixel.
    uint32_t fontPages = 0;
    for (uint32_t i = 0; i < live.size(); ++i) {
        const std::string file = toUtf8(live[i].fileName).c_str();
        if (file.find("fonts/") == std::string::npos) continue;
        ++fontPages;
        EXPECT_EQ(live[i].bytes, uint64_t{live[i].width} * live[i].height) << file;
    }
    EXPECT_GE(fontPages, 3u);
}

// From the last logo on, the pictures the intro and the main menu load are decoded on a
// worker; their loads take them, and the worker is gone once the menu shows.
TEST(ApplicationRun, TheIntrosAndTheMenusPicturesAreDecodedWhileTheLastLogoShows) {
    GameHarness game;
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    const array<stringw> pictures = GIntroScene::listPicturesAhead(game.device()->getFileSystem());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < pictures.size(); ++i)
        names.push_back(toUtf8(pictures[i]).c_str());
    // In the order they are asked for: the intro's own scene, its atlases, the menu.
    auto at = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    const auto count = static_cast<ptrdiff_t>(names.size());
    EXPECT_LT(at("scenes/images/IntroBg.png"), at("atlases/MainMenu.png"));
    for (const char* name :
         {"scenes/images/IntroBg.png", "atlases/MainMenu.png", "scenes/images/MenuBg.png"}) {
        EXPECT_LT(at(name), count) << name;
    }
    // The pages that get their pixels when a level or the map draws them are not decoded here.
    for (const char* name : {"atlases/Characters.png", "atlases/CharactersS.png",
                             "atlases/Locations.png", "atlases/Map.png"}) {
        EXPECT_EQ(at(name), count) << name;
    }
    EXPECT_LT(at("atlases/MainMenu.png"), at("scenes/images/MenuBg.png"));

    // Not while the first logo shows.
    game.update(30, 5);
    EXPECT_EQ(game.app()->getDecodeAhead(), nullptr);
    for (int i = 0; i < 400 && game.app()->getDecodeAhead() == nullptr; ++i)
        game.update(30);
    ASSERT_NE(game.app()->getDecodeAhead(), nullptr);
    EXPECT_EQ(game.currentScene()->getTypeId(), kNodeTypeIdLogosScene);
    // The harness's updates take no time: the worker is given the second the last logo shows.
    game.app()->getDecodeAhead()->waitUntilDecoded();
    ASSERT_NE(game.waitForScene(kNodeTypeIdIntroScene), nullptr);
    ASSERT_NE(game.app()->getDecodeAhead(), nullptr);
    EXPECT_GE(game.app()->getDecodeAhead()->getTakenCount(), 1u);
    ASSERT_NE(game.waitForScene(kNodeTypeIdMainMenuScene), nullptr);
    EXPECT_EQ(game.app()->getDecodeAhead(), nullptr);

    const std::filesystem::path log = game.home() / "data" / "Korvath" / "Velmora" / "Velmora.log";
    unsigned taken = 0;
    unsigned queued = 0;
    for (const std::string& line : logLines(log)) {
        std::sscanf(line.c_str(), "INF: Pictures decoded ahead: %u of %u", &taken, &queued);
    }
    // Names that open, once each.
    EXPECT_GT(queued, 5u);
    EXPECT_LE(queued, static_cast<unsigned>(names.size()));
    // Names the cache already holds as atlas frames are not loaded from their files; every
    // other one is taken.
    EXPECT_GE(taken * 4, queued * 3) << taken << " of " << queued;
    EXPECT_EQ(unexpectedErrors(log), std::vector<std::string>());
}

// The first frame's pictures (the logos scene's background and the first logo) are decoded on
// a thread while the window is made, and the loads take them. A start-up with the thread logs
// the same lines in the same order as one without it, up to the first frame and after, also
// when the first logo is damaged (the load reports it, not the thread) and when no content is
// found at all (the mounts and the logos scene fail where they always did).
struct FirstFrameCase {
    const char* name;
    bool damagedLogo;
    bool noContent;
    uint32_t taken;
    uint32_t queued;
};

class FirstFrameAhead : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(FirstFrameAhead, ItsPicturesAreTakenAndTheStartUpLogsAsWithoutIt) {
    const FirstFrameCase& c = GetParam();
    struct Run {
        bool initialised = false;
        std::vector<std::string> lines;
        bool aheadAfterInit = false;
        bool aheadAfterFrame = true;
        uint32_t taken = 0;
        uint32_t queued = 0;
        std::set<std::string> live;
    };
    auto run = [&](bool ahead) {
        Run result;
        GameHarness game;
        test::FakeOpenGL::textures = true;
        // The thread's time: the window and its context.
        test::FakeOpenGL::makingMs = 1000;
        stringw extra;
        if (c.damagedLogo) {
            // Mounted before the assets: its logo is the one that opens.
            const std::filesystem::path folder = game.home() / "extra";
            std::filesystem::create_directories(folder / "logos");
            std::ofstream(folder / "logos" / "StudioLogo.png", std::ios::binary)
                << "\x89PNG\r\n\x1a\n not a picture after all";
            extra = fromUtf8(
                string(std::filesystem::relative(folder, VELMORA_TEST_BUILD_DIR).string().c_str()));
        }
        if (c.noContent) {
            const std::filesystem::path empty = game.home() / "empty";
            std::filesystem::create_directories(empty);
            g_baseDirectory = fromUtf8(string((empty.string() + "/").c_str()));
        }
        GApplication::setDecodeFirstFrameAhead(ahead);
        result.initialised = game.init(extra);
        GApplication::setDecodeFirstFrameAhead(true);
        if (result.initialised) {
            result.aheadAfterInit = game.app()->getFirstFrameAhead() != nullptr;
            game.update(30, 3);
            result.aheadAfterFrame = game.app()->getFirstFrameAhead() != nullptr;
            result.taken = game.app()->getFirstFrameAheadTaken();
            result.queued = game.app()->getFirstFrameAheadQueued();
            for (const LiveTexture& texture : listLiveTextures(game.app()->getContentManager()))
                result.live.insert(toUtf8(texture.fileName).c_str());
        }
        const std::filesystem::path log =
            game.home() / "data" / "Korvath" / "Velmora" / "Velmora.log";
        // Without the time the log was opened, and with the run's own folder named alike.
        const std::string home = game.home().path().string();
        for (std::string line : logLines(log)) {
            if (line.rfind("Logging started", 0) == 0) continue;
            for (size_t at = line.find(home); at != std::string::npos; at = line.find(home))
                line.replace(at, home.size(), "<home>");
            result.lines.push_back(line);
        }
        return result;
    };
    const Run without = run(false);
    const Run with = run(true);

    EXPECT_EQ(with.initialised, !c.noContent);
    EXPECT_EQ(with.initialised, without.initialised);
    EXPECT_EQ(with.lines, without.lines);
    EXPECT_EQ(with.live, without.live);
    if (!c.noContent) {
        EXPECT_FALSE(without.aheadAfterInit);
        EXPECT_TRUE(with.aheadAfterInit);
        // Gone once the first frame is drawn.
        EXPECT_FALSE(with.aheadAfterFrame);
        EXPECT_TRUE(with.live.count("logos/StudioLogo.png") != 0 || c.damagedLogo);
        EXPECT_TRUE(with.live.count("scenes/images/White.png") != 0);
        const auto drawn =
            std::find(with.lines.begin(), with.lines.end(), "INF: First frame drawn");
        EXPECT_NE(drawn, with.lines.end());
    }
    EXPECT_EQ(with.taken, c.taken);
    EXPECT_EQ(with.queued, c.queued);
}

INSTANTIATE_TEST_SUITE_P(
    ApplicationStartUp, FirstFrameAhead,
    ::testing::Values(FirstFrameCase{"AsShipped", false, false, 2, 2},
                      FirstFrameCase{"WithADamagedFirstLogo", true, false, 1, 2},
                      FirstFrameCase{"WithoutContent", false, true, 0, 0}),
    [](const ::testing::TestParamInfo<FirstFrameCase>& tested) { return tested.param.name; });

// The intro's and the menu's pictures become textures in calls that have nothing else to do:
// the second half of the last logo's second, and the intro's calls once its eleven steps have
// run while the bar catches up. The steps still run one per tick in their order, the bar still
// fills before the menu opens, the screens come in the same order with the same lines, and
// what each screen holds is what it draws.
TEST(ApplicationRun, TheIntrosAndTheMenusPicturesAreMadeInIdleCallsOnly) {
    GameHarness game;
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    SceneManager* layer = game.app()->getMainSceneManager();
    const GIntroScene::ScreenPictures pictures =
        GIntroScene::listScreenPicturesAhead(game.device()->getFileSystem());
    auto names = [](const array<stringw>& files) {
        std::vector<std::string> list;
        for (uint32_t i = 0; i < files.size(); ++i)
            list.push_back(toUtf8(files[i]).c_str());
        return list;
    };
    const std::vector<std::string> introPictures = names(pictures.intro);
    const std::vector<std::string> menuPictures = names(pictures.mainMenu);
    // Each screen's own pictures, none of the steps' atlases.
    EXPECT_TRUE(holdsTextureOf(introPictures, "images/IntroBg.png"));
    EXPECT_FALSE(holdsTextureOf(introPictures, "images/MenuBg.png"));
    EXPECT_TRUE(holdsTextureOf(menuPictures, "images/MenuBg.png"));
    EXPECT_TRUE(holdsTextureOf(menuPictures, "atlases/MenuHeroine.png"));
    for (const char* atlas : {"atlases/Characters.png", "atlases/MainMenu.png"}) {
        EXPECT_FALSE(holdsTextureOf(introPictures, atlas)) << atlas;
        EXPECT_FALSE(holdsTextureOf(menuPictures, atlas)) << atlas;
    }

    // Nothing is made while a logo is up for its own time.
    int updates = 0;
    while (game.app()->getDecodeAhead() == nullptr && updates++ < 400) {
        game.update(30);
        EXPECT_EQ(game.app()->getTexturesAheadHeld(), 0u);
        EXPECT_FALSE(holdsTextureOf(liveTextureFiles(game), "images/IntroBg.png"));
    }
    ASSERT_NE(game.app()->getDecodeAhead(), nullptr);
    // The last logo's second: the intro's background is made while the logos still show.
    bool madeUnderTheLogos = false;
    while (game.currentScene()->getTypeId() == kNodeTypeIdLogosScene && updates++ < 400) {
        madeUnderTheLogos =
            madeUnderTheLogos || (game.app()->getTexturesAheadHeld() > 0 &&
                                  holdsTextureOf(liveTextureFiles(game), "images/IntroBg.png"));
        game.update(30);
    }
    EXPECT_TRUE(madeUnderTheLogos);
    ASSERT_NE(game.waitForScene(kNodeTypeIdIntroScene), nullptr);
    auto* intro = static_cast<GIntroScene*>(game.currentScene());
    // The intro's scene holds its pictures itself now.
    EXPECT_EQ(game.app()->getTexturesAheadHeld(), 0u);
    EXPECT_TRUE(holdsTextureOf(liveTextureFiles(game), "images/IntroBg.png"));

    // Through the steps: nothing of the menu's, and one step per tick in order.
    int lastStep = intro->getStepIndex();
    while (intro->getStepIndex() < static_cast<int32_t>(GIntroScene::getLoadingSteps().size()) &&
           updates++ < 2000) {
        EXPECT_EQ(game.app()->getTexturesAheadHeld(), 0u);
        EXPECT_FALSE(holdsTextureOf(liveTextureFiles(game), "images/MenuBg.png"));
        game.update(30);
        EXPECT_LE(intro->getStepIndex(), lastStep + 1);
        lastStep = intro->getStepIndex();
    }
    EXPECT_FALSE(holdsTextureOf(liveTextureFiles(game), "images/MenuBg.png"));
    // While the bar catches up the menu's pictures are made, one per call.
    uint32_t held = 0;
    while (game.currentScene() == intro && updates++ < 2000) {
        ASSERT_LT(intro->getShownProgress(), intro->getTotalWeight() + 0.001f);
        game.update(30);
        if (game.currentScene() != intro) break;
        EXPECT_LE(game.app()->getTexturesAheadHeld(), held + 1);
        held = game.app()->getTexturesAheadHeld();
    }
    EXPECT_GT(held, 0u);
    ASSERT_NE(game.currentScene(), nullptr);
    ASSERT_EQ(game.currentScene()->getTypeId(), kNodeTypeIdMainMenuScene);
    // The bar was full when the menu opened.
    EXPECT_FLOAT_EQ(intro->getShownProgress(), intro->getTotalWeight());
    EXPECT_EQ(game.app()->getTexturesAheadHeld(), 0u);
    game.update(30, 10);
    // What the menu draws stays; the intro's background goes as before.
    const std::vector<std::string> menu = liveTextureFiles(game);
    EXPECT_TRUE(holdsTextureOf(menu, "images/MenuBg.png"));
    EXPECT_TRUE(holdsTextureOf(menu, "atlases/MenuHeroine.png"));
    EXPECT_FALSE(holdsTextureOf(menu, "images/IntroBg.png"));
    ASSERT_TRUE(layerHolds(layer, kNodeTypeIdMainMenuScene));

    // The same lines in the same order, and none that was not there before.
    const std::filesystem::path log = game.home() / "data" / "Korvath" / "Velmora" / "Velmora.log";
    std::vector<std::string> order;
    for (const std::string& line : logLines(log)) {
        if (line.rfind("INF: Scene shown: ", 0) == 0) order.push_back(line);
        if (line.rfind("INF: Pictures decoded ahead: ", 0) == 0) order.push_back("decoded");
    }
    const std::vector<std::string> expected = {"INF: Scene shown: GLogosScene",
                                               "INF: Scene shown: GIntroScene", "decoded",
                                               "INF: Scene shown: GMainMenuScene"};
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), expected);
    EXPECT_EQ(unexpectedErrors(log), std::vector<std::string>());
    // (The test program has no sound driver: its sounds warn, its pictures do not.)
    for (const std::string& line : logLines(log)) {
        if (line.rfind("WRN: ", 0) == 0) {
            EXPECT_EQ(line.find(".png"), std::string::npos) << line;
        }
    }
}

// What one frame of the shown screen costs: the pictures (image textures) its visible sprites
// draw from, and the draw calls the driver counted.
struct ScreenCost {
    size_t textures = 0;
    uint32_t draws = 0;
};

void collectTextures(BaseNode* node, std::set<const void*>& textures) {
    if (node == nullptr || !node->isVisible()) return;
    const CAtlasTexture* image = nullptr;
    if (auto* sprite = dynamic_cast<SpriteNode*>(node)) image = sprite->getImage();
    if (auto* grid = dynamic_cast<NineGridSpriteNode*>(node)) image = grid->getAtlasTexture();
    if (image != nullptr && image->m_imageTexture) textures.insert(image->m_imageTexture.get());
    for (BaseNode* child : node->getChildren())
        collectTextures(child, textures);
}

ScreenCost costOfShownScreen(GameHarness& game) {
    ScreenCost cost;
    auto* driver = static_cast<CNullDriver*>(game.device()->getVideoDriver());
    SceneManager* layer = game.app()->getMainSceneManager();
    driver->beginScene(true, true, color(0xFF000000u));
    layer->render(driver);
    driver->endScene();
    cost.draws = driver->getDrawCallCount();
    std::set<const void*> textures;
    collectTextures(layer->getCurrentScene(), textures);
    cost.textures = textures.size();
    return cost;
}

// The main menu and the city map, each with the shared atlases and with them emptied (an
// extra content folder holding atlases that name nothing): the map draws its pictures from
// fewer textures in fewer draw calls, and the menu from no more.
TEST(ApplicationRun, TheSharedAtlasesCutTheMapsTexturesAndDrawCalls) {
    const std::filesystem::path empty =
        std::filesystem::path(VELMORA_TEST_BUILD_DIR) / "intro_atlases_emptied";
    std::filesystem::create_directories(empty / "atlases");
    for (const char* atlas : {"Map", "MainMenu", "CharactersS", "Locations"}) {
        std::ofstream(empty / "atlases" / (std::string(atlas) + ".xml"))
            << "<AtlasTextureCollection>\n</AtlasTextureCollection>\n";
    }
    ScreenCost menu[2];
    ScreenCost map[2];
    for (int emptied = 0; emptied < 2; ++emptied) {
        SCOPED_TRACE(emptied ? "atlases emptied" : "shared atlases");
        GameHarness game;
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(game.init(emptied ? stringw(u"intro_atlases_emptied") : stringw()));
        CProfile* player = game.addCurrentPlayer(u"Ada");
        ASSERT_NE(player, nullptr);
        // Past the opening comic: Play goes straight to the map.
        player->setInt("LevelIndex", 2);
        player->setInt("MaxUnlockedLevelIndex", 1);
        ASSERT_NE(game.waitForScene(kNodeTypeIdMainMenuScene), nullptr);
        game.update(30, 40);
        menu[emptied] = costOfShownScreen(game);
        ASSERT_TRUE(game.clickNamed("NewGameButton"));
        ASSERT_NE(game.waitForScene(kNodeTypeIdMapScene, 200), nullptr);
        game.update(30, 60);
        map[emptied] = costOfShownScreen(game);
    }
    std::printf("main menu: %zu textures, %u draw calls (atlases emptied: %zu, %u)\n",
                menu[0].textures, menu[0].draws, menu[1].textures, menu[1].draws);
    std::printf("city map: %zu textures, %u draw calls (atlases emptied: %zu, %u)\n",
                map[0].textures, map[0].draws, map[1].textures, map[1].draws);
    EXPECT_LT(map[0].textures, map[1].textures);
    EXPECT_LT(map[0].draws, map[1].draws);
    EXPECT_LE(menu[0].textures, menu[1].textures);
    EXPECT_LE(menu[0].draws, menu[1].draws);
}

}  // namespace
}  // namespace velmora
