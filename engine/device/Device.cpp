/*
 * Builds and runs the engine's root device: the constructor creates, in a fixed order, the
 * settings, clock, file system, display modes, window and drivers, then the managers that take
 * those parts by pointer. Drivers the device cannot make itself come from creators kept in
 * process-wide slots, filled by libraries above the device through the register functions. Driver
 * rebuilds post a releasing event before the old driver goes and a created event once the new one
 * exists. A separate group of functions builds, sets, reads and restores the display's gamma
 * ramps. getDevice and shutdownEngine manage the one shared device that s_instance points to.
 */
#include "engine/device/Device.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/audio/AudioDriver.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundDecoder.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ProfileManager.h"
#include "engine/content/PropertyCollection.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Shutdown.h"
#include "engine/core/Thread.h"
#include "engine/core/Utf.h"
#include "engine/device/CursorControl.h"
#include "engine/device/TimerManager.h"
#include "engine/device/VideoModeList.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/OSOperator.h"
#include "engine/platform/OpenURL.h"
#include "engine/video/ContentProcessorsVideo.h"
#include "engine/video/Direct3DStubs.h"
#include "engine/video/Image.h"
#include "engine/video/NullDriver.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/VideoPropertyTypes.h"

namespace vyk {

namespace {

// The device getDevice hands out. The destructor clears it only when it is this device, and
// shutdownEngine clears it before dropping the device.
CVYKDevice* s_instance = nullptr;

// Creators of the driver types made above the device: video types 3 to 5, audio type 1.
constexpr uint32_t kFirstRegisteredVideoType = kDriverOpenGL;
constexpr uint32_t kLastRegisteredVideoType = kDriverOpenGLES2;
constexpr int32_t kOpenALAudioType = 1;

// Slot index is the driver type minus kFirstRegisteredVideoType, so OpenGL uses slot 0 and
// OpenGLES2 the last slot. An empty slot means that type cannot be made.
VideoDriverCreator s_videoCreators[kLastRegisteredVideoType - kFirstRegisteredVideoType + 1] = {};
AudioDriverCreator s_openALCreator = nullptr;
SceneManagerCreator s_sceneManagerCreator = nullptr;

// Sends narrow text at the given level through the engine's logger.
void logLine(const char* text, int32_t level) {
    getLogger()->logNarrow(text, level);
}

}  // namespace

CVYKDevice::CVYKDevice(const DeviceCreationParameters& parameters, const DevicePlatform& platform)
    : CEventListener(0xFFFFFFFFu), m_backend(platform.backend), m_sleep(platform.sleep) {
    // The device keeps its own versionText: it is read before the caller's parameters are copied
    // in and written back after, so the caller's value is never used.
    const char* ownVersion = m_parameters.versionText;
    m_parameters = parameters;
    m_parameters.versionText = ownVersion;
    if (!m_backend) m_backend = createPlatformBackend(PlatformBackendKind::Sdl);
    if (!m_sleep) {
        // The limit keeps the value within sleepMs's signed argument; without it, 0xFFFFFFFF would
        // turn negative when cast.
        m_sleep = [](uint32_t ms) {
            sleepMs(static_cast<int32_t>(std::min<uint32_t>(ms, INT_MAX)));
        };
    }

    // The settings must exist before applyFileSystemNames, which captures them for the file
    // system's name lookups.
    m_settings = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    m_settings->setStringW("PublisherName", stringw(u"VYK"));
    m_settings->setStringW("TitleName", stringw(u"VYK Title"));
    m_settings->setStringW("TitleCaption", stringw(u"VYK Title"));
    m_videoModeList = RefPtr<CVideoModeList>::adopt(new CVideoModeList());
    m_timer = RefPtr<CTimer>::adopt(new CTimer(platform.realTime));
    string banner = string::fromChars("VYK Game Engine version ");
    banner.appendChars(m_parameters.versionText);
    logLine(banner.c_str(), kLogInformation);

    m_osOperator = RefPtr<COSOperator>::adopt(new COSOperator());
    getLogger()->write(m_osOperator->getOperatingSystemVersion(), kLogInformation);

    m_fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    applyFileSystemNames();

    // The video mode list must be filled before the window and drivers are made. The drivers must
    // exist before the content processors manager and sound manager, which receive their raw
    // pointers, possibly null.
    readDisplayModes();
    createWindow();
    createAudioDriver();
    createVideoDriver();

    m_profileManager = RefPtr<CProfileManager>::adopt(new CProfileManager(m_fileSystem.get()));
    m_contentProcessorsManager = RefPtr<CContentProcessorsManager>::adopt(
        new CContentProcessorsManager(m_videoDriver.get(), m_audioDriver.get(), m_fileSystem.get(),
                                      getEngineServices()->getNodeFactory()));
    addListener(m_contentProcessorsManager.get(), -1);
    // The content and property types of the video layer; the scene layer adds its own ("snod").
    registerVideoPropertyTypes();
    registerVideoContentProcessors(m_contentProcessorsManager.get());
    registerAudioContentProcessors(m_contentProcessorsManager.get());
    m_soundManager = RefPtr<CSoundManager>::adopt(new CSoundManager(m_audioDriver.get()));
    addListener(m_soundManager.get(), 1);
    // The update clock starts at construction time, so the first frame does not try to catch up on
    // time that passed earlier.
    m_lastUpdateTime = m_timer->getTime();
}

CVYKDevice::~CVYKDevice() {
    // Whoever still points here learns first that the device is going.
    array<DeviceLink*> links(std::move(m_links));
    m_links.clear();
    for (DeviceLink* link : links)
        link->m_device = nullptr;
    // Runs while m_backend is still held, so the saved ramps can still be written back to the
    // window.
    restoreGammaRamp();
    // The listeners belong to others; the list only forgets them.
    m_listeners.clear();
    m_audioDriver.release();
    m_videoDriver.release();
    m_profileManager.release();
    m_soundManager.release();
    m_contentProcessorsManager.release();
    m_fileSystem.release();
    m_osOperator.release();
    m_cursorControl.release();
    m_videoModeList.release();
    m_timer.release();
    m_settings.release();
    if (s_instance == this) s_instance = nullptr;
}

// Keeps each link in at most one device's list, and only once. Resetting to the same device does
// nothing. Otherwise the link leaves the old device's list, only its first entry there, and joins
// the new device's list.
void DeviceLink::reset(CVYKDevice* device) {
    if (device == m_device) return;
    if (m_device != nullptr) {
        array<DeviceLink*>& links = m_device->m_links;
        for (uint32_t i = 0; i < links.size(); ++i) {
            if (links[i] == this) {
                links.erase(i);
                break;
            }
        }
    }
    m_device = device;
    if (device != nullptr) device->m_links.push_back(this);
}

// Events handed down to the device's children go to the prioritised listener list.
bool CVYKDevice::passToChildren(int32_t mode, CEvent* event) {
    return dispatchEvent(mode, event);
}

bool CVYKDevice::dispatchEvent(int32_t mode, CEvent* event) {
    return m_listeners.dispatchEvent(mode, event);
}

bool CVYKDevice::addListener(CEventListener* listener, int32_t priority) {
    return m_listeners.addListener(listener, priority);
}

bool CVYKDevice::removeListener(CEventListener* listener) {
    return m_listeners.removeListener(listener);
}

void CVYKDevice::readDisplayModes() {
    for (const PlatformDisplayMode& mode : m_backend->getDisplayModes())
        m_videoModeList->addMode(mode.width, mode.height, mode.bits);
    PlatformDisplayMode desktop;
    // When the backend cannot report a desktop mode, the desktop mode and the current screen keep
    // their previous values.
    if (m_backend->getDesktopMode(&desktop)) {
        m_videoModeList->setDesktopMode(desktop.width, desktop.height, desktop.bits);
        m_videoModeList->setScreen(desktop.width, desktop.height, desktop.bits);
    }
}

void CVYKDevice::applyFileSystemNames() {
    // The file system may outlive the device in another holder: it keeps the settings alive.
    RefPtr<PropertyCollection> settings = m_settings;
    // The lambda holds its own reference to the settings and looks the key up on every call, so
    // later changes to PublisherName or TitleName reach the file system.
    m_fileSystem->setNameSource([settings](const char* key) { return settings->getStringW(key); });
}

bool CVYKDevice::createAudioDriver() {
    IAudioDriver* driver = nullptr;
    CSoundLoaderRegistry* soundLoaders = getSoundLoaderRegistry();
    switch (m_parameters.audioDriverType) {
        // Type 0, the null audio driver, needs no registered creator.
        case 0:
            driver =
                new CNullAudioDriver(m_parameters.audioOption, m_fileSystem.get(), soundLoaders);
            break;
        case kOpenALAudioType:
            if (s_openALCreator) {
                driver =
                    s_openALCreator(m_parameters.audioOption, m_fileSystem.get(), soundLoaders);
            }
            if (!driver) logLine("Could not create OpenAL Audio Driver.", kLogError);
            break;
        case 3:
            logLine("Qt Audio Driver was not compiled into this dll. Try another one.", kLogError);
            break;
        default:
            logLine("Unable to create audio driver of unknown type.", kLogError);
            break;
    }
    if (!driver) return false;
    // Adopting takes over the single reference the creator returned, without adding another.
    m_audioDriver = RefPtr<IAudioDriver>::adopt(driver);
    stringw line = stringw::fromChars("Using audio: ");
    line.appendWide(driver->getName());
    getLogger()->write(line, kLogInformation);
    // The created event is posted before the driver joins the listeners, so the driver does not
    // receive its own creation event through the list.
    post<CEventAudioDriverCreated>(driver);
    addListener(driver, 1);
    return true;
}

IVideoDriver* CVYKDevice::makeVideoDriver() {
    const uint32_t type = static_cast<uint32_t>(m_parameters.driverType);
    switch (type) {
        case kDriverNull: {
            // Negative sizes become 0 before the unsigned conversion. For example, a width of -1
            // gives 0, not 4294967295.
            const dimension2du size(static_cast<uint32_t>(std::max(m_parameters.width, 0)),
                                    static_cast<uint32_t>(std::max(m_parameters.height, 0)));
            return createNullDriver(m_fileSystem.get(), size,
                                    static_cast<uint32_t>(std::max(m_parameters.bits, 0)));
        }
        // The Direct3D creators log their own failure.
        case kDriverDirect3D8:
            return createDirect3D8Driver(m_parameters, m_fileSystem.get());
        case kDriverDirect3D9:
            return createDirect3D9Driver(m_parameters, m_fileSystem.get());
        case kDriverOpenGL:
        case kDriverOpenGLES1:
        case kDriverOpenGLES2:
            break;
        default:
            logLine("Unable to create video driver of unknown type.", kLogError);
            return nullptr;
    }
    // Only the three OpenGL types reach this point, so the index falls within the creator array.
    VideoDriverCreator creator = s_videoCreators[type - kFirstRegisteredVideoType];
    IVideoDriver* driver =
        creator ? creator(m_parameters, m_fileSystem.get(), m_backend.get()) : nullptr;
    if (!driver) {
        logLine(type == kDriverOpenGL      ? "Could not create OpenGL driver."
                : type == kDriverOpenGLES1 ? "OpenGLES1 driver was not compiled in."
                                           : "OpenGLES2 driver was not compiled in.",
                kLogError);
    }
    return driver;
}

bool CVYKDevice::createVideoDriver() {
    // The window style is applied before the driver is made. The window is resized and the
    // drawable size matched only once a driver exists.
    applyWindowStyle();
    IVideoDriver* driver = makeVideoDriver();
    if (!driver) return false;
    m_videoDriver = RefPtr<IVideoDriver>::adopt(driver);
    // Frames are counted on the engine clock, which stands still while the game is paused.
    if (auto* nullDriver = dynamic_cast<CNullDriver*>(driver)) nullDriver->setTimer(m_timer.get());
    resizeWindow();
    followDrawableSize();
    m_visible = true;
    m_active = true;
    // Posted last, after the window matches the driver and the device is marked visible and
    // active.
    post<CEventVideoDriverCreated>(driver);
    return true;
}

bool CVYKDevice::setCreationParameters(const DeviceCreationParameters& parameters) {
    // Only the window and video fields are copied. The audio fields and the device's own
    // versionText stay as they are.
    m_parameters.driverType = parameters.driverType;
    m_parameters.width = parameters.width;
    m_parameters.height = parameters.height;
    m_parameters.bits = parameters.bits;
    m_parameters.zBufferBits = parameters.zBufferBits;
    m_parameters.fullscreen = parameters.fullscreen;
    m_parameters.resizable = parameters.resizable;
    m_parameters.stencilBuffer = parameters.stencilBuffer;
    m_parameters.vsync = parameters.vsync;
    m_parameters.antiAlias = parameters.antiAlias;
    m_parameters.useDesktopResolution = parameters.useDesktopResolution;
    std::copy(std::begin(parameters.driverFlags), std::end(parameters.driverFlags),
              std::begin(m_parameters.driverFlags));
    m_parameters.preserveFpuPrecision = parameters.preserveFpuPrecision;
    m_parameters.windowHandle = parameters.windowHandle;

    if (m_cursorControl) m_cursorControl->setFullscreen(m_parameters.fullscreen);
    if (m_videoDriver) {
        // The releasing event goes out while the old driver still exists, so listeners can let go
        // of what they hold from it.
        post<CEventVideoDriverReleasing>();
        m_videoDriver.release();
    }
    const CVideoModeList::Mode& desktop = m_videoModeList->getDesktopMode();
    // A desktop mode with width or height 0 counts as unknown, and the requested size is then
    // kept.
    if (m_parameters.fullscreen && m_parameters.useDesktopResolution && desktop.width > 0 &&
        desktop.height > 0) {
        m_parameters.width = desktop.width;
        m_parameters.height = desktop.height;
    }
    createWindow();
    const bool created = createVideoDriver();
    if (m_backend->hasWindow()) m_backend->raiseWindow();
    return created;
}

bool CVYKDevice::setCreationParametersWithFallback(const DeviceCreationParameters& parameters) {
    const int32_t chain[] = {parameters.driverType, static_cast<int32_t>(kDriverDirect3D8),
                             static_cast<int32_t>(kDriverOpenGL)};
    DeviceCreationParameters attempt = parameters;
    for (size_t i = 0; i < std::size(chain); ++i) {
        // Skips a type already tried. For example, asking for Direct3D 8 gives the chain D3D8,
        // D3D8, OpenGL, and the second D3D8 is skipped. Each attempt is a full rebuild through
        // setCreationParameters.
        if (std::find(chain, chain + i, chain[i]) != chain + i) continue;
        attempt.driverType = chain[i];
        if (setCreationParameters(attempt)) return true;
    }
    return false;
}

bool CVYKDevice::setAudioParameters(int32_t audioDriverType, int32_t audioOption) {
    m_parameters.audioDriverType = audioDriverType;
    m_parameters.audioOption = audioOption;
    if (m_audioDriver) {
        post<CEventAudioDriverReleasing>();
        // The list does not hold its listeners, so the driver is removed before its reference is
        // released.
        removeListener(m_audioDriver.get());
        m_audioDriver.release();
    }
    return createAudioDriver();
}

bool CVYKDevice::setAudioParametersWithFallback(int32_t audioDriverType, int32_t audioOption) {
    if (setAudioParameters(audioDriverType, audioOption)) return true;
    // The null driver is tried only when it was not the type that just failed.
    return audioDriverType != 0 && setAudioParameters(0, audioOption);
}

bool CVYKDevice::isVideoDriverBuilt(int32_t driverType) {
    switch (driverType) {
        case kDriverNull:
            return true;
        case kDriverDirect3D8:
        case kDriverDirect3D9:
            return kDirect3DDriversBuilt;
        case kDriverOpenGL:
        case kDriverOpenGLES1:
        case kDriverOpenGLES2:
            return s_videoCreators[static_cast<uint32_t>(driverType) - kFirstRegisteredVideoType] !=
                   nullptr;
        default:
            return false;
    }
}

VideoDriverCreator CVYKDevice::registerVideoDriverCreator(uint32_t driverType,
                                                          VideoDriverCreator creator) {
    // A type outside the creator range is refused and nothing is stored.
    if (driverType < kFirstRegisteredVideoType || driverType > kLastRegisteredVideoType) {
        return nullptr;
    }
    return std::exchange(s_videoCreators[driverType - kFirstRegisteredVideoType], creator);
}

AudioDriverCreator CVYKDevice::registerAudioDriverCreator(int32_t audioDriverType,
                                                          AudioDriverCreator creator) {
    if (audioDriverType != kOpenALAudioType) return nullptr;
    return std::exchange(s_openALCreator, creator);
}

AudioDriverCreator CVYKDevice::getAudioDriverCreator(int32_t audioDriverType) {
    return audioDriverType == kOpenALAudioType ? s_openALCreator : nullptr;
}

SceneManagerCreator CVYKDevice::registerSceneManagerCreator(SceneManagerCreator creator) {
    return std::exchange(s_sceneManagerCreator, creator);
}

CContentManager* CVYKDevice::createContentManager() {
    return new CContentManager(m_videoDriver.get(), getFileSystem(),
                               m_contentProcessorsManager.get());
}

CTimerManager* CVYKDevice::createTimerManager() {
    return new CTimerManager();
}

SceneManager* CVYKDevice::createSceneManager() {
    if (!s_sceneManagerCreator) {
        logLine("Could not create scene manager: no creator is registered.", kLogError);
        return nullptr;
    }
    return s_sceneManagerCreator(this);
}

void buildGammaRamp(uint16_t* ramp, float gamma, float brightness, float contrast) {
    if (!std::isfinite(brightness)) brightness = 0.0f;
    if (!std::isfinite(contrast)) contrast = 0.0f;
    // Beyond +-4 the offset alone saturates every entry.
    brightness = std::clamp(brightness, -4.0f, 4.0f);
    // Worked example: a brightness of 1 gives trunc(16383.75) = 16383, added to every entry before
    // clamping.
    const double offset = std::trunc(static_cast<double>(brightness) * 16383.75);
    // The entry that reaches full output; a contrast of 2 or more would put it at or below 0.
    const double fullEntry = std::max(255.0 - static_cast<double>(contrast) * 127.5, 1.0);
    // A gamma of zero, a negative gamma or NaN gives exponent 0. pow then returns 1 for every
    // entry, so the whole ramp is at full output before the offset.
    const double exponent = gamma > 0.0f ? 1.0 / static_cast<double>(gamma) : 0.0;
    for (int32_t i = 0; i < kGammaRampSize; ++i) {
        // Worked example with gamma 1, brightness 0 and contrast 0: entry i gives
        // trunc(i/255·65535 + 0.5) = i·257, so entry 255 gives 65535.
        const double curve = std::trunc(std::pow(i / fullEntry, exponent) * 65535.0 + 0.5);
        // Clamped while still a double: a steep curve exceeds every integer type.
        const double value = std::clamp(offset + curve, 0.0, 65535.0);
        ramp[i] = static_cast<uint16_t>(value);
    }
}

bool CVYKDevice::setGammaRamp(float red, float green, float blue, float brightness,
                              float contrast) {
    if (!m_backend->hasWindow()) return false;
    // The original ramps are read only once. If the read fails, m_gammaSaved stays false and the
    // read is tried again on the next call.
    if (!m_gammaSaved) {
        m_gammaSaved = m_backend->getGammaRamp(m_savedGamma[0], m_savedGamma[1], m_savedGamma[2]);
    }
    uint16_t ramps[3][kGammaRampSize];
    // The three channels differ only in gamma. Brightness and contrast are shared by all three.
    buildGammaRamp(ramps[0], red, brightness, contrast);
    buildGammaRamp(ramps[1], green, brightness, contrast);
    buildGammaRamp(ramps[2], blue, brightness, contrast);
    return m_backend->setGammaRamp(ramps[0], ramps[1], ramps[2]);
}

bool CVYKDevice::getGammaRamp(float* red, float* green, float* blue, float* brightness,
                              float* contrast) {
    float* gammas[3] = {red, green, blue};
    for (float* gamma : gammas) {
        // The defaults are written first, so the outputs hold 1 and 0 even when the read below
        // fails.
        if (gamma) *gamma = 1.0f;
    }
    if (brightness) *brightness = 0.0f;
    if (contrast) *contrast = 0.0f;
    uint16_t ramps[3][kGammaRampSize];
    if (!m_backend->getGammaRamp(ramps[0], ramps[1], ramps[2])) return false;
    for (int32_t channel = 0; channel < 3; ++channel) {
        double sum = 0.0;
        int32_t count = 0;
        // Entry 0 is skipped because log(0) is undefined. Saturated entries say nothing about the
        // curve.
        for (int32_t j = 1; j < kGammaRampSize; ++j) {
            const uint16_t value = ramps[channel][j];
            if (value == 0 || value == 65535) continue;
            // For a curve value/65535 = (j/256)^(1/g), each term equals 1/g. For example, gamma 2
            // at j = 64 gives a value of about 32768, and the term is log 0.5 / log 0.25 = 0.5.
            sum += std::log(value / 65535.0) / std::log(j / 256.0);
            ++count;
        }
        // The average of the terms estimates 1/g, so it is inverted. Requiring count and sum to be
        // nonzero avoids a division by zero.
        if (gammas[channel] && count > 0 && sum != 0.0) {
            *gammas[channel] = static_cast<float>(1.0 / (sum / count));
        }
    }
    return true;
}

void CVYKDevice::restoreGammaRamp() {
    if (!m_gammaSaved) return;
    // The flag is cleared before the write, so a second call does nothing even if no window
    // remains.
    m_gammaSaved = false;
    if (m_backend->hasWindow()) {
        m_backend->setGammaRamp(m_savedGamma[0], m_savedGamma[1], m_savedGamma[2]);
    }
}

bool CVYKDevice::openURL(const char* url) {
    if (!url) return false;
    // The URL is converted from UTF-8, with its length measured by strlen, before it is passed to
    // the platform function.
    return ::vyk::openURL(fromUtf8(url, static_cast<uint32_t>(std::strlen(url))));
}

bool CVYKDevice::present(const CImage* image, const recti* sourceRect) {
    if (!image || !image->m_data) return false;
    PlatformImageView view;
    view.pixels = image->m_data;
    view.width = image->m_width;
    view.height = image->m_height;
    view.pitch = image->m_pitch;
    view.bitsPerPixel = image->m_bitsPerPixel;
    view.redMask = image->m_redMask;
    view.greenMask = image->m_greenMask;
    view.blueMask = image->m_blueMask;
    view.alphaMask = image->m_alphaMask;
    // A null source rectangle passes null to the backend.
    if (!sourceRect) return m_backend->presentImage(view, nullptr);
    PlatformRect source;
    source.x = sourceRect->x1;
    source.y = sourceRect->y1;
    source.width = sourceRect->getWidth();
    source.height = sourceRect->y2 - sourceRect->y1;
    return m_backend->presentImage(view, &source);
}

void CVYKDevice::setMinUpdateInterval(uint32_t ms) {
    m_minUpdateInterval = std::max<uint32_t>(ms, 1);
}

void CVYKDevice::setFixedUpdateStep(uint32_t ms) {
    m_fixedUpdateStep = std::max<uint32_t>(ms, 1);
}

void CVYKDevice::sleep(uint32_t ms, bool pauseTimer) {
    // The clock is restarted only when this call stopped it. A clock that was already stopped
    // stays stopped.
    if (pauseTimer && !m_timer->isStopped()) {
        m_timer->stop();
        m_sleep(ms);
        m_timer->start();
        return;
    }
    m_sleep(ms);
}

CVYKDevice* createDevice(const DeviceCreationParameters& parameters,
                         const DevicePlatform& platform) {
    auto* device = new CVYKDevice(parameters, platform);
    // With the null driver type, the device is returned even without a video driver.
    if (!device->getVideoDriver() && parameters.driverType != kDriverNull) {
        // Lets the window's destruction run its course before the device goes.
        device->closeDevice();
        // run processes the messages that follow the window's destruction before the reference is
        // dropped.
        device->run();
        device->drop();
        return nullptr;
    }
    return device;
}

CVYKDevice* getDevice() {
    if (!s_instance) {
        // When createDevice fails, s_instance stays null and the next call tries again.
        s_instance = createDevice(DeviceCreationParameters());
        // The function-local static makes sure atexit is registered only once, on the first call
        // that runs this block.
        static const bool exitHandlerRegistered = std::atexit(&shutdownEngine) == 0;
        (void)exitHandlerRegistered;
    }
    return s_instance;
}

void shutdownEngine() {
    // The shutdown handlers run before the device is dropped. A second call finds s_instance null
    // and drops nothing.
    runShutdownHandlers();
    // The destructor clears s_instance itself; the pointer is taken first so that nothing
    // reaches the device while it goes.
    if (CVYKDevice* device = std::exchange(s_instance, nullptr)) device->drop();
}

}  // namespace vyk
