#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/EventListener.h"
#include "engine/core/ListenerList.h"
#include "engine/core/Rect.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/device/DeviceLink.h"
#include "engine/platform/PlatformBackend.h"

namespace vyk {

class CContentManager;
class CContentProcessorsManager;
class CCursorControl;
class CImage;
class CLinuxFileSystem;
class COSOperator;
class CProfileManager;
class CSoundLoaderRegistry;
class CSoundManager;
class CTimerManager;
class CVYKDevice;
class CVideoModeList;
class IAudioDriver;
class IFileSystem;
class IVideoDriver;
class PropertyCollection;
class SceneManager;

// Makes a video driver the device cannot make itself (the OpenGL driver lives in a library
// above the device and registers its creator). One reference for the caller, or null.
using VideoDriverCreator = IVideoDriver* (*)(const DeviceCreationParameters& parameters,
                                             IFileSystem* fileSystem, IPlatformBackend* backend);
// The same for an audio driver (OpenAL).
using AudioDriverCreator = IAudioDriver* (*)(int32_t audioOption, IFileSystem* fileSystem,
                                             CSoundLoaderRegistry* soundLoaders);
// Makes a scene manager for the device (the scene graph lives in a library above the device and
// registers its creator). One reference for the caller, or null.
using SceneManagerCreator = SceneManager* (*)(CVYKDevice* device);

// What a device runs on. The game takes the defaults; tests hand in the fake backend, a
// scripted clock and a sleep that returns at once.
struct DevicePlatform {
    // Null: the SDL window system.
    RefPtr<IPlatformBackend> backend;
    // Empty: the monotonic clock.
    CTimer::RealTimeSource realTime;
    // Empty: the thread really sleeps.
    std::function<void(uint32_t ms)> sleep;
};

// The engine's root object: the window and its messages, the video and audio drivers, the
// clock, the settings and the engine's managers, the prioritised listener list every event goes
// through, and the main loop. Main thread only.
class CVYKDevice : public CEventListener {
public:
    // Builds everything in turn; a window, video driver or audio driver that cannot be made is
    // logged and left out (see createDevice for the one failure that matters).
    CVYKDevice(const DeviceCreationParameters& parameters, const DevicePlatform& platform);
    ~CVYKDevice() override;
    CVYKDevice(const CVYKDevice&) = delete;
    CVYKDevice& operator=(const CVYKDevice&) = delete;

    // --- Events. Posting to the device is dispatching to its listeners.
    bool passToChildren(int32_t mode, CEvent* event) override;
    bool dispatchEvent(int32_t mode, CEvent* event);
    // False for null and for a listener already listed. Listeners are not held.
    bool addListener(CEventListener* listener, int32_t priority);
    bool removeListener(CEventListener* listener);
    const CListenerList& getListenerList() const { return m_listeners; }

    // --- Drivers
    // Takes the window and video fields (driverType to windowHandle) and rebuilds the video
    // driver, bracketed by the driver releasing and created events. False, leaving the device
    // without a video driver, when the driver cannot be made.
    bool setCreationParameters(const DeviceCreationParameters& parameters);
    // setCreationParameters with the chosen driver type, then Direct3D 8, then OpenGL, until
    // one driver is made. False when none could be.
    bool setCreationParametersWithFallback(const DeviceCreationParameters& parameters);
    // Rebuilds the audio driver, bracketed by the audio releasing and created events. False,
    // leaving the device without an audio driver, when it cannot be made.
    bool setAudioParameters(int32_t audioDriverType, int32_t audioOption);
    // setAudioParameters with the chosen type, then with the null audio driver.
    bool setAudioParametersWithFallback(int32_t audioDriverType, int32_t audioOption);
    // Whether this build can make drivers of the type at all: the null driver always, Direct3D
    // only in the Windows build, the OpenGL types once their creator is registered. A type that
    // is not built is not worth trying (and logging the failure of) in a fallback chain.
    static bool isVideoDriverBuilt(int32_t driverType);
    // Process-wide creators for the driver types made above the device: video types 3 to 5
    // and audio type 1. Null removes one. Returns the creator registered before.
    static VideoDriverCreator registerVideoDriverCreator(uint32_t driverType,
                                                         VideoDriverCreator creator);
    static AudioDriverCreator registerAudioDriverCreator(int32_t audioDriverType,
                                                         AudioDriverCreator creator);
    // The creator registered for the audio type, or null.
    static AudioDriverCreator getAudioDriverCreator(int32_t audioDriverType);
    // The process-wide creator behind createSceneManager. Null removes it. Returns the creator
    // registered before.
    static SceneManagerCreator registerSceneManagerCreator(SceneManagerCreator creator);

    // --- Main loop
    // One step: handles one waiting window message, or runs one frame and sleeps a little.
    // False once the window is gone (or closeDevice was called without a window).
    bool run();
    // One frame: posts the update events that are due and a render event after them. Steps
    // are at least minStep apart, long gaps are cut into fixedStep pieces, and no more than
    // maxLag milliseconds are caught up; the rest is dropped. With doUpdate false the clock
    // stops until the next frame that updates.
    void runFrame(bool doUpdate, uint32_t minStep, uint32_t fixedStep, uint32_t maxLag);
    // Destroys the window, which ends the main loop.
    void closeDevice();
    // 0 is stored as 1.
    void setMinUpdateInterval(uint32_t ms);
    void setFixedUpdateStep(uint32_t ms);
    uint32_t getMinUpdateInterval() const { return m_minUpdateInterval; }
    uint32_t getFixedUpdateStep() const { return m_fixedUpdateStep; }
    // The clock time up to which update events have been posted.
    uint32_t getLastUpdateTime() const { return m_lastUpdateTime; }
    // With pauseTimer, a running clock stands still while the thread sleeps.
    void sleep(uint32_t ms, bool pauseTimer);

    // --- Factories; the caller owns the one reference.
    CContentManager* createContentManager();
    CTimerManager* createTimerManager();
    // An unnamed scene manager without parent or owner, linked to this device. Null, with an
    // error line, while no creator is registered.
    SceneManager* createSceneManager();

    // --- The window
    void setWindowCaption(const stringw& caption);
    // The program has the user's attention and the window is not minimised.
    bool isWindowActive() const { return m_active; }
    // Neither minimised nor hidden.
    bool isWindowVisible() const { return m_visible; }
    bool isWindowMinimized() const;
    void hideWindow();
    bool isFullscreen() const { return m_parameters.fullscreen; }
    // Sets the display's gamma ramps from the settings (brightness and contrast shared by the
    // three channels). The ramps in use before the first change come back when the window or
    // the device goes. False when the window system refuses (or there is no window).
    bool setGammaRamp(float red, float green, float blue, float brightness, float contrast);
    // The gammas the current ramps come closest to (1 where they say nothing), brightness and
    // contrast 0. False, with the gammas 1, when the ramps cannot be read.
    bool getGammaRamp(float* red, float* green, float* blue, float* brightness, float* contrast);
    // Opens an http or https link (UTF-8) in the browser; anything else is refused and logged.
    bool openURL(const char* url);
    // Stretches the image (or its source rectangle) over the window's client area.
    bool present(const CImage* image, const recti* sourceRect);

    // --- The device's parts (owned by the device; no reference for the caller)
    const DeviceCreationParameters& getCreationParameters() const { return m_parameters; }
    void* getWindowHandle() const { return m_parameters.windowHandle; }
    IPlatformBackend* getPlatformBackend() const { return m_backend.get(); }
    PropertyCollection* getSettings() const { return m_settings.get(); }
    // The user data folder follows the settings' "PublisherName" and "TitleName": the file
    // system reads them whenever it builds the folder.
    CLinuxFileSystem* getFileSystem() const { return m_fileSystem.get(); }
    CTimer* getTimer() const { return m_timer.get(); }
    // Null until the window exists.
    CCursorControl* getCursorControl() const { return m_cursorControl.get(); }
    COSOperator* getOSOperator() const { return m_osOperator.get(); }
    CVideoModeList* getVideoModeList() const { return m_videoModeList.get(); }
    IVideoDriver* getVideoDriver() const { return m_videoDriver.get(); }
    CSoundManager* getSoundManager() const { return m_soundManager.get(); }
    IAudioDriver* getAudioDriver() const { return m_audioDriver.get(); }
    CProfileManager* getProfileManager() const { return m_profileManager.get(); }
    CContentProcessorsManager* getContentProcessorsManager() const {
        return m_contentProcessorsManager.get();
    }
    // Mouse buttons held down inside the window.
    int32_t getCaptureCount() const { return m_captureCount; }
    // Links that still point at this device (cleared when it goes).
    uint32_t getLinkCount() const { return m_links.size(); }

private:
    friend class DeviceLink;

    // Creation (Device.cpp).
    void readDisplayModes();
    bool createAudioDriver();
    bool createVideoDriver();
    IVideoDriver* makeVideoDriver();
    void applyFileSystemNames();
    // Tells a new driver the window's real drawable size when it differs from the one asked.
    void followDrawableSize();
    template <class Event, class... Args>
    bool post(Args... args);

    // The window and its messages (DeviceWindow.cpp).
    bool createWindow();
    void applyWindowStyle();
    void resizeWindow();
    void onWindowResize();
    // Restores the gamma ramps and destroys the window; the Destroyed message follows.
    void destroyWindow();
    void restoreGammaRamp();
    void handleMessage(const PlatformMessage& message);
    void handleKey(const PlatformMessage& message);
    void handleMouseButton(const PlatformMessage& message);

    DeviceCreationParameters m_parameters;
    RefPtr<IPlatformBackend> m_backend;
    std::function<void(uint32_t)> m_sleep;
    RefPtr<PropertyCollection> m_settings;
    RefPtr<CLinuxFileSystem> m_fileSystem;
    RefPtr<CTimer> m_timer;
    RefPtr<CCursorControl> m_cursorControl;
    RefPtr<COSOperator> m_osOperator;
    RefPtr<CContentProcessorsManager> m_contentProcessorsManager;
    RefPtr<CVideoModeList> m_videoModeList;
    RefPtr<IVideoDriver> m_videoDriver;
    RefPtr<CSoundManager> m_soundManager;
    RefPtr<IAudioDriver> m_audioDriver;
    RefPtr<CProfileManager> m_profileManager;
    uint32_t m_minUpdateInterval = 5;
    uint32_t m_fixedUpdateStep = 15;
    uint32_t m_lastUpdateTime = 0;
    CListenerList m_listeners;
    array<DeviceLink*> m_links;

    bool m_visible = false;
    bool m_active = false;
    bool m_resizePending = false;
    bool m_quitRequested = false;
    int32_t m_captureCount = 0;

    // The ramps found before the first gamma change, put back when the window goes.
    bool m_gammaSaved = false;
    uint16_t m_savedGamma[3][kGammaRampSize] = {};
};

// The game's device: made on the first call on the SDL window system with the default
// parameters, and kept until shutdownEngine (or the process's end).
CVYKDevice* getDevice();

// The one way out of the engine, for the game and the tools alike, called as the last thing
// before main returns: stops and joins the engine's threads (the shutdown handlers of
// engine/core/Shutdown.h, such as the audio driver's streaming thread) and lets go of getDevice's
// device. Objects the caller still holds (scene managers, content managers, devices of its own)
// may be dropped before or after it, in any order. Safe to call more than once; getDevice
// registers it as an exit handler too, for a process that ends through exit().
void shutdownEngine();

// A device for the caller (one reference), apart from getDevice's. Null only when a video
// driver other than the null driver was asked for and could not be made.
CVYKDevice* createDevice(const DeviceCreationParameters& parameters,
                         const DevicePlatform& platform = DevicePlatform());

// One gamma ramp of kGammaRampSize entries. Out-of-range settings are brought into range
// first: a non-finite brightness or contrast counts as 0, the brightness is held to -4..4 and
// the contrast below the value at which the ramp would divide by zero.
void buildGammaRamp(uint16_t* ramp, float gamma, float brightness, float contrast);

// Events are made with a count of 1, delivered to the device's own handler and then its
// listeners, and dropped.
template <class Event, class... Args>
bool CVYKDevice::post(Args... args) {
    Event* event = new Event(args...);
    const bool handled = dispatch(kDispatchOwnThenChildren, event);
    event->drop();
    return handled;
}

}  // namespace vyk
