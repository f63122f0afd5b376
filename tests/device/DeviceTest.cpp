/*
 * Tests the engine device over a fake platform backend. It covers how the device picks and
 * replaces video and audio drivers and falls back along driver chains. It also covers how it
 * shapes the window and its pixel format, lists display modes, names the user folder and window
 * from settings, registers listeners and content types, and sets and restores gamma ramps.
 * FakeDeviceTest supplies makeDevice, windowed, advance, the event recorder m_recorder and the
 * sleep log m_sleeps. LogFileCapture reads what is logged while it lives. Creator registries are
 * static and shared, so each test that swaps a creator keeps the returned one and puts it back.
 */
#include "engine/device/Device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyDataFactory.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/CursorControl.h"
#include "engine/device/TimerManager.h"
#include "engine/device/VideoModeList.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/GLContextCandidates.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "tests/device/DeviceTestSupport.h"
#include "tests/support/ScopedEnv.h"

namespace vyk {
namespace {

using test::FakeDeviceTest;
using test::LogFileCapture;
using test::ScopedEnv;
using test::TempDir;
using test::TestGLCreator;

// Event type ids the recorder reports when the device drops a video driver and when it makes one;
// tests compare m_recorder->ids() with lists of these.
constexpr int32_t kReleasing = CEventVideoDriverReleasing::kTypeId;
constexpr int32_t kCreated = CEventVideoDriverCreated::kTypeId;

TEST(DeviceCreationParametersTest, DefaultsAreTheEngines) {
    const DeviceCreationParameters parameters;
    EXPECT_EQ(parameters.driverType, 0);
    EXPECT_EQ(parameters.width, 800);
    EXPECT_EQ(parameters.height, 600);
    EXPECT_EQ(parameters.bits, 16);
    EXPECT_EQ(parameters.zBufferBits, 16);
    EXPECT_FALSE(parameters.fullscreen || parameters.resizable || parameters.stencilBuffer ||
                 parameters.vsync || parameters.useDesktopResolution ||
                 parameters.preserveFpuPrecision);
    EXPECT_EQ(parameters.antiAlias, 0);
    // The five driver flags default to zero except the second.
    EXPECT_EQ(
        std::vector<uint8_t>(std::begin(parameters.driverFlags), std::end(parameters.driverFlags)),
        (std::vector<uint8_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(parameters.windowHandle, nullptr);
    EXPECT_EQ(parameters.audioDriverType, 0);
    EXPECT_EQ(parameters.audioOption, 0);
    EXPECT_STREQ(parameters.versionText, "0.9.5");
}

class DeviceTest : public FakeDeviceTest {};

TEST_F(DeviceTest, TheNullDriverNeedsNoWindowAndFramesStillRun) {
    LogFileCapture log;
    DeviceCreationParameters parameters;
    // Set only to show that the device replaces it with the engine's own version text, as the
    // assertions below check.
    parameters.versionText = "9.9";
    ASSERT_TRUE(makeDevice(parameters));
    // The null driver is made without a window, so there is neither a window handle nor a cursor
    // control.
    EXPECT_EQ(m_backend->state().windowsCreated, 0);
    EXPECT_EQ(m_device->getWindowHandle(), nullptr);
    EXPECT_EQ(m_device->getCursorControl(), nullptr);
    ASSERT_NE(m_device->getVideoDriver(), nullptr);
    EXPECT_EQ(m_device->getVideoDriver()->getDriverType(), kDriverNull);
    EXPECT_EQ(m_device->getVideoDriver()->getScreenSize(), dimension2du(800, 600));
    EXPECT_STREQ(m_device->getCreationParameters().versionText, "0.9.5");
    EXPECT_TRUE(log.contains("VYK Game Engine version 0.9.5"));
    EXPECT_TRUE(log.contains("Using audio: Null Audio"));

    // After 50 ms of fake time, one run performs three fixed update steps of 15 ms each and sleeps
    // once for 1 ms.
    advance(50);
    EXPECT_TRUE(m_device->run());
    EXPECT_EQ(m_recorder->updateSteps(), std::vector<uint32_t>(3, 15));
    EXPECT_EQ(m_sleeps, std::vector<uint32_t>{1});
}

TEST_F(DeviceTest, CloseDeviceWithoutAWindowEndsTheLoop) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    EXPECT_TRUE(m_device->run());
    m_device->closeDevice();
    EXPECT_FALSE(m_device->run());
}

TEST_F(DeviceTest, AnOpenGLDeviceGetsAWindowFromTheSettings) {
    ASSERT_TRUE(makeDevice(windowed(1024, 768)));
    // TestGLCreator counts its calls and keeps the backend it was given.
    EXPECT_EQ(TestGLCreator::calls, 1);
    EXPECT_EQ(TestGLCreator::lastBackend, m_backend.get());
    const FakePlatformState& window = m_backend->state();
    EXPECT_EQ(window.windowsCreated, 1);
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);
    EXPECT_FALSE(window.fullscreen);
    EXPECT_FALSE(window.resizable);
    EXPECT_TRUE(window.createdDesc.openGL);
    ASSERT_FALSE(window.titles.empty());
    // The default TitleCaption setting is the first title the window gets.
    EXPECT_EQ(window.titles[0], stringw(u"VYK Title"));
    EXPECT_NE(m_device->getWindowHandle(), nullptr);
    ASSERT_NE(m_device->getCursorControl(), nullptr);
    EXPECT_FALSE(m_device->getCursorControl()->isFullscreen());
    EXPECT_TRUE(m_device->isWindowActive());
    EXPECT_TRUE(m_device->isWindowVisible());
}

TEST_F(DeviceTest, AFailedOpenGLDriverFailsTheDeviceAndClosesItsWindow) {
    const struct {
        const char* name;
        bool registered;
    } cases[] = {{"no creator", false}, {"creator fails", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogFileCapture log;
        RefPtr<FakePlatformBackend> backend =
            RefPtr<FakePlatformBackend>::adopt(new FakePlatformBackend());
        TestGLCreator::failing = true;
        // Registering returns the creator it replaces; the call after createDevice puts that one
        // back, so later tests see the registry unchanged.
        const VideoDriverCreator previous = CVYKDevice::registerVideoDriverCreator(
            kDriverOpenGL, c.registered ? &TestGLCreator::create : nullptr);
        DevicePlatform platform;
        platform.backend = backend;
        // A no-op sleep, so the device never really waits.
        platform.sleep = [](uint32_t) {};
        // Each case has a fresh fake backend, so the window counts below cover this attempt only.
        EXPECT_EQ(createDevice(windowed(), platform), nullptr);
        CVYKDevice::registerVideoDriverCreator(kDriverOpenGL, previous);
        EXPECT_TRUE(log.contains("Could not create OpenGL driver."));
        EXPECT_EQ(backend->state().windowsCreated, 1);
        EXPECT_EQ(backend->state().windowsDestroyed, 1);
    }
}

TEST_F(DeviceTest, TheDriverChainFallsThroughDirect3DToOpenGL) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    DeviceCreationParameters parameters = windowed();
    parameters.driverType = kDriverDirect3D9;

    {
        LogFileCapture log;
        TestGLCreator::failing = true;
        // With the OpenGL creator failing, the chain tries Direct3D9, then Direct3D8, then OpenGL,
        // and the device ends up with no driver.
        EXPECT_FALSE(m_device->setCreationParametersWithFallback(parameters));
        EXPECT_EQ(m_device->getVideoDriver(), nullptr);
        const std::string text = log.text();
        const size_t d3d9 = text.find("Could not create DIRECT3D9 Driver.");
        const size_t d3d8 = text.find("Could not create DIRECT3D8 Driver.");
        const size_t openGL = text.find("Could not create OpenGL driver.");
        ASSERT_NE(d3d9, std::string::npos);
        ASSERT_NE(d3d8, std::string::npos);
        ASSERT_NE(openGL, std::string::npos);
        // The log positions prove the order of the attempts.
        EXPECT_LT(d3d9, d3d8);
        EXPECT_LT(d3d8, openGL);
        // Each line once: the creators log their own failure.
        EXPECT_EQ(text.find("Could not create DIRECT3D9 Driver.", d3d9 + 1), std::string::npos);
        // Only the release of the null driver is reported; no created event follows because every
        // attempt failed.
        EXPECT_EQ(m_recorder->ids(), std::vector<int32_t>{kReleasing});
    }

    m_recorder->clear();
    TestGLCreator::failing = false;
    EXPECT_TRUE(m_device->setCreationParametersWithFallback(parameters));
    ASSERT_NE(m_device->getVideoDriver(), nullptr);
    // The device stores the driver type that finally worked, not the one asked for.
    EXPECT_EQ(m_device->getCreationParameters().driverType, static_cast<int32_t>(kDriverOpenGL));
    ASSERT_EQ(m_recorder->ids(), std::vector<int32_t>{kCreated});
    EXPECT_EQ(m_recorder->events[0].driver, m_device->getVideoDriver());
    EXPECT_EQ(m_backend->state().windowsCreated, 1);
}

TEST_F(DeviceTest, ANewDriverIsBracketedByReleaseAndCreation) {
    ASSERT_TRUE(makeDevice(windowed()));
    // Held here so that the new driver cannot take the old one's address.
    const RefPtr<IVideoDriver> old = RefPtr<IVideoDriver>::share(m_device->getVideoDriver());
    ASSERT_TRUE(m_device->setCreationParameters(windowed(640, 480)));
    // The old driver's release is announced before the new one's creation.
    ASSERT_EQ(m_recorder->ids(), (std::vector<int32_t>{kReleasing, kCreated}));
    EXPECT_EQ(m_recorder->events[1].driver, m_device->getVideoDriver());
    EXPECT_NE(m_device->getVideoDriver(), old.get());
    // Only old still holds the previous driver, so the device kept no reference to it.
    EXPECT_EQ(old->getReferenceCount(), 1) << "the device let go of the old driver";
    // The same window is reused and resized to 640 instead of being made again, and it is raised.
    EXPECT_EQ(m_backend->state().windowsCreated, 1);
    EXPECT_EQ(m_backend->state().width, 640);
    EXPECT_GT(m_backend->state().raiseCount, 0);
}

TEST_F(DeviceTest, DriverTypesWithoutADriverAreLogged) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    const struct {
        int32_t type;
        const char* line;
    } cases[] = {
        {kDriverOpenGLES1, "OpenGLES1 driver was not compiled in."},
        {kDriverOpenGLES2, "OpenGLES2 driver was not compiled in."},
        {6, "Unable to create video driver of unknown type."},
        {-1, "Unable to create video driver of unknown type."},
    };
    // Each type in the table must fail, leave the device without a video driver and log its own
    // line; 6 and -1 fall outside the known types.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LogFileCapture log;
        DeviceCreationParameters parameters = windowed();
        parameters.driverType = c.type;
        EXPECT_FALSE(m_device->setCreationParameters(parameters));
        EXPECT_EQ(m_device->getVideoDriver(), nullptr);
        EXPECT_TRUE(log.contains(c.line));
    }
}

// The OpenGL driver first asks for a context with the first candidate format; a window made
// with any other format has to be made again (a second full-screen window, which costs SDL a
// tenth of a second of waiting without a window manager).
struct WindowFormatCase {
    // Each field is copied to the DeviceCreationParameters member of the same meaning; bits,
    // zBufferBits, stencil and antiAlias also go to buildGLContextCandidates, whose first
    // candidate the window must match.
    int32_t bits;
    uint8_t zBufferBits;
    bool stencil;
    uint8_t antiAlias;
    bool fullscreen;
};

class DeviceWindowFormatTest : public FakeDeviceTest,
                               public testing::WithParamInterface<WindowFormatCase> {};

TEST_P(DeviceWindowFormatTest, WindowCarriesTheFormatTheOpenGLDriverAsksForFirst) {
    const WindowFormatCase& c = GetParam();
    DeviceCreationParameters parameters = windowed(1024, 768);
    parameters.bits = c.bits;
    parameters.zBufferBits = c.zBufferBits;
    parameters.stencilBuffer = c.stencil;
    parameters.antiAlias = c.antiAlias;
    parameters.fullscreen = c.fullscreen;
    ASSERT_TRUE(makeDevice(parameters));
    ASSERT_EQ(m_backend->state().windowsCreated, 1);
    // front() is the candidate the OpenGL driver tries first.
    const GLContextAttributes first =
        buildGLContextCandidates(c.bits, c.zBufferBits, c.stencil, c.antiAlias).front().attributes;
    EXPECT_TRUE(m_backend->state().createdDesc.gl == first);
    // Asking for a context in that same format must succeed without remaking the window.
    ASSERT_TRUE(m_backend->createGLContext(first));
    EXPECT_EQ(m_backend->state().windowsRemade, 0);
}

// Covers full screen at 32 bits without depth bits, a 16-bit window, 24 depth bits with stencil,
// and an antiAlias of 4.
INSTANTIATE_TEST_SUITE_P(Formats, DeviceWindowFormatTest,
                         testing::Values(WindowFormatCase{32, 0, false, 0, true},  // the game's
                                         WindowFormatCase{16, 16, false, 0, false},
                                         WindowFormatCase{32, 24, true, 0, false},
                                         WindowFormatCase{32, 16, false, 4, false}));

TEST_F(DeviceTest, DesktopResolutionReplacesTheSizeInFullScreen) {
    ASSERT_TRUE(makeDevice(windowed()));
    DeviceCreationParameters parameters = windowed(640, 480);
    parameters.fullscreen = true;
    parameters.useDesktopResolution = true;
    ASSERT_TRUE(m_device->setCreationParameters(parameters));
    // With useDesktopResolution in full screen, the stored size becomes the desktop's, 1280 by
    // 1024 here, instead of the asked 640 by 480.
    EXPECT_EQ(m_device->getCreationParameters().width, 1280);
    EXPECT_EQ(m_device->getCreationParameters().height, 1024);
    EXPECT_TRUE(m_device->isFullscreen());
    EXPECT_TRUE(m_backend->state().fullscreen);
    EXPECT_TRUE(m_device->getCursorControl()->isFullscreen());

    // Back to a window of the asked size; full screen without the desktop size keeps it.
    parameters.fullscreen = false;
    ASSERT_TRUE(m_device->setCreationParameters(parameters));
    EXPECT_FALSE(m_backend->state().fullscreen);
    EXPECT_EQ(m_backend->state().width, 640);
    EXPECT_FALSE(m_device->getCursorControl()->isFullscreen());
    parameters.fullscreen = true;
    parameters.useDesktopResolution = false;
    ASSERT_TRUE(m_device->setCreationParameters(parameters));
    EXPECT_EQ(m_device->getCreationParameters().width, 640);
}

TEST_F(DeviceTest, DisplayModesAreSortedWithoutDuplicates) {
    PlatformDisplayMode desktop{1600, 900, 32, 60};
    array<PlatformDisplayMode> found;
    // Five modes in no order; the 800x600x32 mode appears twice, differing only in its last field,
    // and must be listed once, since a listed mode keeps only width, height and bits.
    for (const PlatformDisplayMode& mode :
         {PlatformDisplayMode{800, 600, 32, 60}, PlatformDisplayMode{640, 480, 16, 60},
          PlatformDisplayMode{800, 600, 32, 75}, PlatformDisplayMode{640, 480, 32, 60},
          PlatformDisplayMode{800, 600, 16, 60}})
        found.push_back(mode);
    m_backend->setDisplayModes(found, desktop);
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    const CVideoModeList* modes = m_device->getVideoModeList();
    std::vector<CVideoModeList::Mode> listed;
    for (uint32_t i = 0; i < modes->getModeCount(); ++i)
        listed.push_back(modes->getMode(i));
    // Listed in ascending order of size, then bits.
    EXPECT_EQ(listed, (std::vector<CVideoModeList::Mode>{
                          {640, 480, 16}, {640, 480, 32}, {800, 600, 16}, {800, 600, 32}}));
    // An index past the end gives a default Mode instead of failing.
    EXPECT_EQ(modes->getMode(99), CVideoModeList::Mode());
    // The desktop mode keeps the width, height and bits of the desktop entry and drops its last
    // field.
    EXPECT_EQ(modes->getDesktopMode(), (CVideoModeList::Mode{1600, 900, 32}));
}

// The game names its folder after the device exists; the profile manager, made with the
// device, must read and write the profiles in that folder and nowhere else.
TEST_F(DeviceTest, ProfilesFollowTheNamesSetAfterTheDeviceWasMade) {
    TempDir data;
    // Points the user data folder at a temporary directory for this test only, so the profile file
    // lands inside data.
    ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    PropertyCollection* settings = m_device->getSettings();
    settings->setStringW("PublisherName", stringw(u"Velmora Studio"));
    settings->setStringW("TitleName", stringw(u"Velmora"));

    CProfileManager* profiles = m_device->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(stringw(u"Ada")));
    ASSERT_TRUE(profiles->saveUserFile());
    // The path is built from the publisher and title names set after the device was made.
    EXPECT_TRUE(std::filesystem::exists(data / "Velmora Studio/Velmora/profile.dat"));
    // The default publisher folder must not have been created.
    EXPECT_FALSE(std::filesystem::exists(data / "VYK"));

    // A second manager over the same file system finds the saved profile.
    CProfileManager again(m_device->getFileSystem());
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.getProfileCount(), 1);
    EXPECT_EQ(again.getProfile(0)->getName(), stringw(u"Ada"));
}

TEST_F(DeviceTest, SettingsNameTheUserFolderAndTheWindow) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    PropertyCollection* settings = m_device->getSettings();
    EXPECT_EQ(settings->getStringW("PublisherName"), stringw(u"VYK"));
    EXPECT_EQ(settings->getStringW("TitleName"), stringw(u"VYK Title"));
    EXPECT_EQ(settings->getStringW("TitleCaption"), stringw(u"VYK Title"));
    EXPECT_EQ(m_device->getFileSystem()->getPublisherName(), stringw(u"VYK"));

    settings->setStringW("PublisherName", stringw(u"Velmora Studio"));
    settings->setStringW("TitleName", stringw(u"Velmora"));
    settings->setStringW("TitleCaption", stringw(u"Velmora Caption"));
    // The file system takes the names from the settings, so changes show at once without remaking
    // anything.
    EXPECT_EQ(m_device->getFileSystem()->getPublisherName(), stringw(u"Velmora Studio"));
    EXPECT_EQ(m_device->getFileSystem()->getTitleName(), stringw(u"Velmora"));

    // The caption setting becomes the window title when the window is made.
    ASSERT_TRUE(m_device->setCreationParameters(windowed()));
    ASSERT_FALSE(m_backend->state().titles.empty());
    EXPECT_EQ(m_backend->state().titles[0], stringw(u"Velmora Caption"));
    m_device->setWindowCaption(stringw(u"Paused"));
    // setWindowCaption adds a new title, read from the back of the list.
    EXPECT_EQ(m_backend->state().titles.back(), stringw(u"Paused"));
}

TEST_F(DeviceTest, TheEngineObjectsAreListenersAtTheirPriorities) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    const CListenerList& listeners = m_device->getListenerList();
    // Returns -1000, outside every priority checked, when the object is not a listener.
    auto priorityOf = [&](const void* listener) {
        for (uint32_t i = 0; i < listeners.size(); ++i) {
            if (listeners.getEntry(i).listener == listener) return listeners.getEntry(i).priority;
        }
        return -1000;
    };
    EXPECT_EQ(priorityOf(m_device->getContentProcessorsManager()), -1);
    EXPECT_EQ(priorityOf(m_device->getSoundManager()), 1);
    EXPECT_EQ(priorityOf(m_device->getAudioDriver()), 1);
    EXPECT_EQ(m_device->getSoundManager()->getEventMask(), 0x3u);

    // Both factories return new objects that the caller owns, hence adopt.
    RefPtr<CTimerManager> timers = RefPtr<CTimerManager>::adopt(m_device->createTimerManager());
    EXPECT_NE(timers.get(), nullptr);
    RefPtr<CContentManager> content =
        RefPtr<CContentManager>::adopt(m_device->createContentManager());
    EXPECT_NE(content.get(), nullptr);
}

TEST_F(DeviceTest, TheVideoContentTypesAreRegisteredWithTheDevice) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    CContentProcessorsManager* processors = m_device->getContentProcessorsManager();
    // Every video content type has a processor once the device exists, and the property data types
    // named below are known to the factory.
    for (uint32_t type : {kContentTypeImage, kContentTypeImageTexture, kContentTypeAtlasTexture,
                          kContentTypeAtlasTextureCollection, kContentTypeFont}) {
        EXPECT_NE(processors->findProcessor(type), nullptr) << std::hex << type;
    }
    for (const char16_t* typeName : {u"atlasTexture", u"font", u"stringwArray", u"sound"}) {
        EXPECT_TRUE(getPropertyDataFactory()->isRegistered(stringw(typeName)))
            << toUtf8(stringw(typeName)).c_str();
    }
}

TEST_F(DeviceTest, AnAudioDriverThatCannotBeMadeFallsBackToTheNullDriver) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    CSoundManager* sounds = m_device->getSoundManager();
    EXPECT_EQ(sounds->getAudioDriver(), m_device->getAudioDriver());

    const struct {
        int32_t type;
        const char* line;
    } failures[] = {
        {1, "Could not create OpenAL Audio Driver."},
        {3, "Qt Audio Driver was not compiled into this dll. Try another one."},
        {7, "Unable to create audio driver of unknown type."},
    };
    // Types 1, 3 and 7 each fail with their own log line and leave both the device and its sound
    // manager without an audio driver.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.type);
        LogFileCapture log;
        m_recorder->clear();
        EXPECT_FALSE(m_device->setAudioParameters(failure.type, 0));
        EXPECT_TRUE(log.contains(failure.line));
        EXPECT_EQ(m_device->getAudioDriver(), nullptr);
        EXPECT_EQ(sounds->getAudioDriver(), nullptr);
    }

    LogFileCapture log;
    m_recorder->clear();
    // The fallback turns the failing type 1 into the null driver, which the sound manager also
    // receives and the listener list gains.
    EXPECT_TRUE(m_device->setAudioParametersWithFallback(1, 0));
    ASSERT_NE(m_device->getAudioDriver(), nullptr);
    EXPECT_EQ(sounds->getAudioDriver(), m_device->getAudioDriver());
    EXPECT_TRUE(log.contains("Could not create OpenAL Audio Driver."));
    EXPECT_TRUE(log.contains("Using audio: Null Audio"));
    // Only a created event, since no driver was left to release after the failures above.
    ASSERT_EQ(m_recorder->ids(), std::vector<int32_t>{CEventAudioDriverCreated::kTypeId});
    EXPECT_EQ(m_recorder->events[0].driver, m_device->getAudioDriver());
    EXPECT_TRUE(m_device->getListenerList().contains(m_device->getAudioDriver()));

    // Replacing a driver releases the old one first.
    const RefPtr<IAudioDriver> old = RefPtr<IAudioDriver>::share(m_device->getAudioDriver());
    m_recorder->clear();
    EXPECT_TRUE(m_device->setAudioParameters(0, 0));
    EXPECT_EQ(m_recorder->ids(), (std::vector<int32_t>{CEventAudioDriverReleasing::kTypeId,
                                                       CEventAudioDriverCreated::kTypeId}));
    // The old driver leaves the listener list, and only old still holds it.
    EXPECT_FALSE(m_device->getListenerList().contains(old.get()));
    EXPECT_EQ(old->getReferenceCount(), 1) << "the device and the sound manager let go of it";
}

// Has the audio creator signature but makes a null audio driver, so a type-1 request can succeed
// without a real audio back end.
IAudioDriver* makeStandInOpenAL(int32_t option, IFileSystem* fileSystem,
                                CSoundLoaderRegistry* soundLoaders) {
    return new CNullAudioDriver(option, fileSystem, soundLoaders);
}

TEST_F(DeviceTest, ARegisteredOpenALCreatorIsUsed) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    const AudioDriverCreator previous =
        CVYKDevice::registerAudioDriverCreator(1, &makeStandInOpenAL);
    EXPECT_TRUE(m_device->setAudioParameters(1, 5));
    CVYKDevice::registerAudioDriverCreator(1, previous);
    EXPECT_NE(m_device->getAudioDriver(), nullptr);
    // The option passed with the type is stored in the creation parameters.
    EXPECT_EQ(m_device->getCreationParameters().audioOption, 5);
    // Returns nullptr because nothing was registered in these slots before.
    EXPECT_EQ(CVYKDevice::registerAudioDriverCreator(2, &makeStandInOpenAL), nullptr);
    EXPECT_EQ(CVYKDevice::registerVideoDriverCreator(kDriverDirect3D9, &TestGLCreator::create),
              nullptr);
}

// Set by recordSceneManagerRequest to the device that asked; cleared before it is checked.
CVYKDevice* s_sceneManagerAskedBy = nullptr;

SceneManager* recordSceneManagerRequest(CVYKDevice* device) {
    s_sceneManagerAskedBy = device;
    return nullptr;
}

// The scene graph sits above the device: until it registers its creator there is no scene
// manager to make.
TEST_F(DeviceTest, SceneManagersComeFromTheRegisteredCreator) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    // Clears the scene-manager creator and keeps the one it replaced for the end of the test.
    const SceneManagerCreator previous = CVYKDevice::registerSceneManagerCreator(nullptr);
    {
        LogFileCapture log;
        EXPECT_EQ(m_device->createSceneManager(), nullptr);
        EXPECT_TRUE(log.contains("Could not create scene manager: no creator is registered."));
    }

    s_sceneManagerAskedBy = nullptr;
    // nullptr comes back because the slot was just cleared.
    EXPECT_EQ(CVYKDevice::registerSceneManagerCreator(&recordSceneManagerRequest), nullptr);
    {
        LogFileCapture log;
        EXPECT_EQ(m_device->createSceneManager(), nullptr);
        // The device passes itself to the creator and returns the creator's result, here nullptr,
        // without logging an error.
        EXPECT_EQ(s_sceneManagerAskedBy, m_device.get());
        EXPECT_FALSE(log.contains("Could not create scene manager"));
    }
    // Restoring hands back the test's own creator.
    EXPECT_EQ(CVYKDevice::registerSceneManagerCreator(previous), &recordSceneManagerRequest);
}

TEST(GammaRampTest, TheNeutralRampIsLinear) {
    uint16_t ramp[kGammaRampSize];
    buildGammaRamp(ramp, 1.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < kGammaRampSize; ++i) {
        // Neutral settings map entry i to i/255 of 65535, rounded; 65535 is 255*257, so entry 128
        // is 32896.
        ASSERT_EQ(ramp[i], static_cast<uint16_t>(std::trunc(i / 255.0 * 65535.0 + 0.5))) << i;
    }
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[255], 65535);

    buildGammaRamp(ramp, 2.0f, 0.0f, 0.0f);
    // Gamma 2 takes the square root: entry 64 becomes sqrt(64/255), about 0.501, of 65535.
    EXPECT_EQ(ramp[64], static_cast<uint16_t>(std::trunc(std::sqrt(64 / 255.0) * 65535.0 + 0.5)));
    buildGammaRamp(ramp, 1.0f, 0.5f, 0.0f);
    // Brightness 0.5 raises the bottom entry to 8191, and the ramp already saturates by entry 250.
    EXPECT_EQ(ramp[0], 8191);
    EXPECT_EQ(ramp[250], 65535);
}

TEST(GammaRampTest, SettingsOutOfRangeStillGiveAValidRamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float gamma;
        float brightness;
        float contrast;
        uint16_t first;
        uint16_t last;
    } cases[] = {
        // A contrast of 2 would divide by zero; above it the curve's base goes negative.
        {"contrast 2", 1.0f, 0.0f, 2.0f, 0, 65535},
        {"contrast 3", 1.0f, 0.0f, 3.0f, 0, 65535},
        {"contrast infinite", 1.0f, 0.0f, inf, 0, 65535},
        {"contrast NaN", 1.0f, 0.0f, nan, 0, 65535},
        {"contrast very low", 1.0f, 0.0f, -1e30f, 0, 0},
        {"brightness huge", 1.0f, 1e30f, 0.0f, 65535, 65535},
        {"brightness very low", 1.0f, -1e30f, 0.0f, 0, 0},
        {"brightness NaN", 1.0f, nan, 0.0f, 0, 65535},
        {"gamma tiny", 1e-30f, 0.0f, 0.0f, 0, 65535},
        {"gamma huge", 1e30f, 0.0f, 0.0f, 0, 65535},
        {"gamma zero", 0.0f, 0.0f, 0.0f, 65535, 65535},
        {"gamma negative", -1.0f, 0.0f, 0.0f, 65535, 65535},
        {"gamma NaN", nan, 0.0f, 0.0f, 65535, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t ramp[kGammaRampSize];
        buildGammaRamp(ramp, c.gamma, c.brightness, c.contrast);
        EXPECT_EQ(ramp[0], c.first);
        EXPECT_EQ(ramp[255], c.last);
        // Whatever the settings, the ramp must never decrease from one entry to the next.
        for (int32_t i = 1; i < kGammaRampSize; ++i)
            ASSERT_LE(ramp[i - 1], ramp[i]) << "entry " << i;
    }
    // The steepest contrast reaches full output at entry 1.
    uint16_t ramp[kGammaRampSize];
    buildGammaRamp(ramp, 1.0f, 0.0f, 2.0f);
    EXPECT_EQ(ramp[1], 65535);
}

class DeviceGammaTest : public FakeDeviceTest {
protected:
    void SetUp() override { ASSERT_TRUE(makeDevice(windowed())); }

    bool rampsAreTheIdentity() const {
        const FakePlatformState& state = m_backend->state();
        for (int32_t i = 0; i < kGammaRampSize; ++i) {
            // i*257 is the neutral ramp, since 255*257 = 65535.
            const uint16_t identity = static_cast<uint16_t>(i * 257);
            if (state.gammaRed[i] != identity || state.gammaGreen[i] != identity ||
                state.gammaBlue[i] != identity) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(DeviceGammaTest, TheRampsReadBackAsTheGammasSet) {
    // Red, green and blue gammas of 2, 1 and 0.5, with zero brightness and contrast.
    ASSERT_TRUE(m_device->setGammaRamp(2.0f, 1.0f, 0.5f, 0.0f, 0.0f));
    float red = 0, green = 0, blue = 0, brightness = 9, contrast = 9;
    ASSERT_TRUE(m_device->getGammaRamp(&red, &green, &blue, &brightness, &contrast));
    // The gammas come back from the ramps, so only a match within 0.05 is expected.
    EXPECT_NEAR(red, 2.0f, 0.05f);
    EXPECT_NEAR(green, 1.0f, 0.05f);
    EXPECT_NEAR(blue, 0.5f, 0.05f);
    EXPECT_EQ(brightness, 0.0f);
    EXPECT_EQ(contrast, 0.0f);
}

TEST_F(DeviceGammaTest, TheFirstRampsComeBackWhenTheDeviceGoes) {
    ASSERT_TRUE(m_device->setGammaRamp(2.0f, 2.0f, 2.0f, 0.1f, 0.5f));
    ASSERT_TRUE(m_device->setGammaRamp(0.5f, 0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_FALSE(rampsAreTheIdentity());
    // Releasing the device must bring back the ramps from before its first setGammaRamp, not those
    // from the first call.
    m_device.release();
    EXPECT_TRUE(rampsAreTheIdentity());
}

TEST_F(DeviceGammaTest, TheFirstRampsComeBackBeforeTheWindowCloses) {
    ASSERT_TRUE(m_device->setGammaRamp(1.5f, 1.5f, 1.5f, 0.0f, 0.0f));
    m_device->closeDevice();
    // The window is already gone and the ramps are already restored, so closing does the restore.
    EXPECT_FALSE(m_backend->state().windowExists);
    EXPECT_TRUE(rampsAreTheIdentity());
}

TEST_F(DeviceGammaTest, ARefusedRampIsReported) {
    // The fake now refuses gamma changes.
    m_backend->setGammaSupported(false);
    EXPECT_FALSE(m_device->setGammaRamp(2.0f, 2.0f, 2.0f, 0.0f, 0.0f));
    float red = 0, green = 0, blue = 0;
    EXPECT_FALSE(m_device->getGammaRamp(&red, &green, &blue, nullptr, nullptr));
    // A failed read still fills the gamma outputs with 1.0, and null brightness and contrast
    // pointers are accepted.
    EXPECT_EQ(red, 1.0f);
    EXPECT_EQ(green, 1.0f);
    EXPECT_EQ(blue, 1.0f);
}

TEST_F(DeviceTest, OnlyWebLinksAreOpened) {
    ASSERT_TRUE(makeDevice(DeviceCreationParameters()));
    LogFileCapture log;
    // A null string, a file URL and text that is not a URL are all refused; the file URL's refusal
    // is logged.
    EXPECT_FALSE(m_device->openURL(nullptr));
    EXPECT_FALSE(m_device->openURL("file:///etc/passwd"));
    EXPECT_FALSE(m_device->openURL("; rm -rf ~"));
    EXPECT_TRUE(log.contains("Unable to open URL: file:///etc/passwd"));
}

TEST_F(DeviceTest, PresentShowsAnImageOnTheWindow) {
    ASSERT_TRUE(makeDevice(windowed()));
    RefPtr<CImage> image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, 8, 4));
    ASSERT_NE(image->m_data, nullptr);
    // A null image cannot be presented and is not counted.
    EXPECT_FALSE(m_device->present(nullptr, nullptr));
    EXPECT_TRUE(m_device->present(image.get(), nullptr));
    const recti source(2, 1, 6, 3);
    EXPECT_TRUE(m_device->present(image.get(), &source));
    EXPECT_EQ(m_backend->state().presentCount, 2);
    const PlatformRect& shown = m_backend->state().lastPresentSource;
    EXPECT_EQ(shown.x, 2);
    // The source rectangle from 2, 1 to 6, 3 reaches the backend as origin 2, 1 and size 4 by 2.
    EXPECT_EQ(shown.y, 1);
    EXPECT_EQ(shown.width, 4);
    EXPECT_EQ(shown.height, 2);
}

}  // namespace
}  // namespace vyk
