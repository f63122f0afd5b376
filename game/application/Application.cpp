/*
 * Runs the game's application object: it owns the device pointer, the content manager, two timer
 * managers, two scene managers (the main layer and the level layer) and the game-wide catalogues,
 * and it handles the device's events through a handler table. init must run first. It names the
 * user folder, opens the log and loads the profiles. It starts the audio device and the first
 * frame's picture decoding on threads while the video driver is made, then creates the managers,
 * mounts the content and shows the logos scene. On each update OnUpdate steps the music fade, and
 * OnRender draws the main scene, placed and scaled by fitViewport, with black letterbox bars over
 * the margins. Decoding ahead has two stages: the first frame's decoder is installed after
 * mounting and dropped after the first frame, then startDecodingAhead installs the screens'
 * decoder; the destructor takes the scenes down before the listeners and managers go.
 */
#include "game/application/Application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>  // defines __GLIBC__ under glibc
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/audio/AudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/openal/OpenALAudioDriver.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Random.h"
#include "engine/core/Utf.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/device/VideoModeList.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/OpenURL.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/ContentProcessorsVideo.h"
#include "engine/video/Image.h"
#include "engine/video/ImageDecodeAhead.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/VideoDriver.h"
#include "game/application/ApplicationNodeClasses.h"
#include "game/application/FirstFrameAhead.h"
#include "game/application/IntroScene.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/ContentLoading.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/LinkFile.h"
#include "game/base/LogosList.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SoundCues.h"
#include "game/frontend/AchievementsTracker.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/GamePlayScene.h"
#include "game/widgets/MagnetMovableNode.h"

namespace velmora {

using namespace vyk;

namespace {

// The running application, for the level's and the movers' plain function hooks.
GApplication* s_application = nullptr;

// The magnet mover follows the pointer in design coordinates.
vector2d screenPointToDesign(const vector2d& screen) {
    // Before the application exists, or after it is gone, the point is passed through unchanged.
    if (s_application == nullptr) return screen;
    // z is 0 because only the 2D mapping is wanted; screenToDesign divides by the view scale and
    // gives 0 on a zero scale.
    const vector3d design = s_application->screenToDesign(screen.x, screen.y, 0.0f);
    return vector2d(design.x, design.y);
}

// The level lowers the music while its queue box plays.
void fadeMusicForLevel(bool restore) {
    // restore true asks fadeMusic to raise the music again and false to lower it; the call does
    // nothing while no application runs.
    if (s_application != nullptr) s_application->fadeMusic(restore);
}

// Pictures decoded ahead on a worker thread are freed on the main thread once uploaded. Under
// the allocator's sliding threshold those buffers stay in the worker's heap after they are freed
// (about 3 MiB resident at the main menu); at a fixed threshold every buffer of 128 KiB or more
// goes back to the system when it is freed, and the heaps' free tops are trimmed. Fixed only
// when that decoding starts: set before the window, it made every large block of Mesa and LLVM
// a fresh mapping while they load and compile the first frame's shaders (about 0.15 s of the
// main thread before the first frame). What the start-up left free in the heaps under the
// sliding threshold goes back then too.
void returnLargeBuffersWhenFreed() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    // malloc_trim(0) hands the free memory at the heaps' tops back at once and keeps no padding.
    malloc_trim(0);
#endif
}

// Video driver numbers as stored under kVideoDriverKey; createVideoDriver turns any value outside
// 1 to 3 into kDriverDirect3D9, and setModeOrFallBack tries 1 and then 3.
constexpr int32_t kDriverDirect3D8 = 1;
constexpr int32_t kDriverDirect3D9 = 2;
constexpr int32_t kDriverOpenGLType = 3;
// Audio driver types and the option passed to setAudioParameters; kAudioNull is used when the
// OpenAL driver cannot start.
constexpr int32_t kAudioOpenAL = 1;
constexpr int32_t kAudioNull = 0;
constexpr int32_t kAudioThreaded = 1;
// Listener priorities passed to device->addListener; the main scene manager shares the timers'
// priority.
constexpr int32_t kContentManagerPriority = 1;
constexpr int32_t kTimerPriority = 2;
constexpr int32_t kSceneManagerPriority = 2;
// Sound groups: 1 carries the music; -1 is muted and brought back on focus changes; 3 is paused
// when focus returns outside the map scene; 0, 2 and 3 all take the sound volume.
constexpr int32_t kMusicGroup = 1;
constexpr int32_t kMasterGroup = -1;
constexpr int32_t kPausedEffectsGroup = 3;
constexpr int32_t kEffectGroups[] = {0, 2, 3};
// Profile volumes use a 0 to 100 scale and are multiplied by 0.01 before they reach the sound
// manager.
constexpr float kMinVolume = 0.0f;
constexpr float kMaxVolume = 100.0f;
// The fade moves 50 units per second, so a 16 ms update steps 16 * 0.001 * 50 = 0.8 units. The
// lowered level is the sound volume minus 30, and no fade starts while the sound volume is below
// 10.
constexpr float kMusicFadeUnitsPerSecond = 50.0f;
constexpr float kMusicFadeDepth = 30.0f;
constexpr float kMusicFadeMinSoundVolume = 10.0f;
// Only the last eight typed characters are kept for matching against getCheatCode.
constexpr uint32_t kTypedKeyCount = 8;
// The letter keys are compared against their upper-case character codes.
constexpr int32_t kVkD = 'D';
constexpr int32_t kVkF = 'F';
constexpr int32_t kVkM = 'M';
constexpr int32_t kVkS = 'S';
// createManagers places the level scene manager's layer at this depth along z.
constexpr float kLevelLayerDepth = -4000.0f;

const char16_t* const kLogosFile = GLogosList::kFileName;
const char16_t* const kSoundPackFile = u"sounds/SoundPack.xml";

// Volumes are kept on a 0 to 100 scale; a profile edited by hand may hold anything, and the
// sound manager passes a group's volume on to the driver as it is.
float profileVolume(const CProfile* player, const char* key) {
    // The clamp keeps the result in 0 to 100: for example 150 gives 100 and -5 gives 0.
    const float volume = player->getFloat(key);
    if (!(volume >= kMinVolume)) return kMinVolume;  // also NaN
    return std::min(volume, kMaxVolume);
}

// Returns the folder part of path with its trailing slash, e.g. "/opt/game/bin" gives
// "/opt/game/", or an empty string when the path has no slash.
stringw folderOf(const stringw& path) {
    const int32_t slash = path.findLastChar(u'/');
    return slash >= 0 ? path.subString(0, slash + 1) : stringw();
}

}  // namespace

// Listens to device, system, keyboard and mouse events. The constructor only builds the game-wide
// objects; init makes the device's managers and drivers.
GApplication::GApplication(CVYKDevice* device)
    : CEventListener(kEventCategoryDevice | kEventCategorySystem | kEventCategoryKeyboard |
                     kEventCategoryMouse) {
    // The device may be null here; init then takes the global device.
    m_device.reset(device);
    // Both bars start with zero width, so OnRender draws neither until fitViewport sets real ones.
    m_letterboxBars[0] = recti(0, 0, 0, 800);
    m_letterboxBars[1] = recti(800, 0, 800, 600);
    // Publishes this object to the file's hooks and to the scene nodes' services; the destructor
    // clears each only if it still points here.
    s_application = this;
    GBaseSceneNode::setServices(this);
    m_logosList = RefPtr<GLogosList>::adopt(new GLogosList());
    m_levelsConfiguration = RefPtr<LevelsConfiguration>::adopt(new LevelsConfiguration());
    m_objectConfigurations = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
    // One empty catalogue for each of the kUpgradeCatalogueCount slots.
    for (int32_t i = 0; i < kUpgradeCatalogueCount; ++i) {
        m_upgradeCatalogues.push_back(RefPtr<UpgradeCatalogue>::adopt(new UpgradeCatalogue()));
    }
    m_achievements = RefPtr<AchievementsTracker>::adopt(new AchievementsTracker());
    // The reporter is a plain pointer into the tracker; the destructor clears it before releasing
    // the tracker.
    m_achievementReporter = m_achievements.get();
}

GApplication::~GApplication() {
    // A start-up that failed before the first frame's pictures were taken leaves their thread.
    m_firstFrameAhead.finish();
    // stopDecodingAhead also drops the first-frame decoder and detaches the screens' decoder, and
    // both steps need the content manager, which is still alive here.
    stopDecodingAhead();
    // Textures made ahead are let go before the managers that own their content.
    releaseTexturesAhead();
    CVYKDevice* device = m_device.get();
    // The scenes' sounds and textures belong to the drivers: the layers go first.
    if (m_mainSceneManager) {
        if (device != nullptr) device->removeListener(m_mainSceneManager.get());
        // Showing no scene and then running one zero-length update lets the manager take the old
        // scene down before its template collection is removed.
        m_mainSceneManager->showScene(nullptr);
        m_mainSceneManager->OnUpdate(0);
        m_mainSceneManager->setTemplateCollection(nullptr);
    }
    if (m_levelSceneManager) {
        m_levelSceneManager->showScene(nullptr);
        m_levelSceneManager->OnUpdate(0);
        m_levelSceneManager->setTemplateCollection(nullptr);
    }
    // Every listener added by init and createManagers is removed before its object is released;
    // the level scene manager was never added, so it is not removed.
    if (device != nullptr) {
        if (m_registeredAsListener) device->removeListener(this);
        if (m_contentManager) device->removeListener(m_contentManager.get());
        if (m_mainTimerManager) device->removeListener(m_mainTimerManager.get());
        if (m_levelTimerManager) device->removeListener(m_levelTimerManager.get());
        // Sounds are cleared while the device and its audio driver still exist.
        if (CSoundManager* sounds = device->getSoundManager()) sounds->clear();
    }
    // Releases follow a fixed order: catalogues, timers, scene managers and only then the content
    // manager, so that objects using content go before it.
    m_upgradeCatalogues.clear();
    m_mainTimerManager.release();
    m_levelTimerManager.release();
    m_mainSceneManager.release();
    m_levelSceneManager.release();
    m_contentManager.release();
    m_achievementReporter = nullptr;
    m_achievements.release();
    m_statsLog.release();
    m_logosList.release();
    m_levelsConfiguration.release();
    m_objectConfigurations.release();
    m_keepAlive.clear();
    if (s_application == this) s_application = nullptr;
    if (GBaseSceneNode::services() == this) GBaseSceneNode::setServices(nullptr);
}

void GApplication::renderFrame() {
    // Sends a render event through onEvent, so a frame drawn from here runs OnRender exactly as a
    // device frame does.
    const RefPtr<CEvent> render = RefPtr<CEvent>::adopt(new CEventRender());
    onEvent(render.get());
}

CProfile* GApplication::getCurrentPlayer() const {
    CVYKDevice* device = m_device.get();
    CProfileManager* profiles = device != nullptr ? device->getProfileManager() : nullptr;
    // Null when there is no device, no profile manager or no current profile; callers such as
    // applySoundSettings return early then.
    return profiles != nullptr ? profiles->getCurrentProfile() : nullptr;
}

int32_t GApplication::getDesktopHeight() const {
    CVYKDevice* device = m_device.get();
    // Returns 0 when the height is unknown, which canRunWindowed accepts as tall enough.
    if (device == nullptr || device->getVideoModeList() == nullptr) return 0;
    return device->getVideoModeList()->getDesktopMode().height;
}

void GApplication::openLog(const stringw& dataFolder) {
    CLogger* logger = getLogger();
    // Information is the default level; the environment variable below can change it.
    logger->setLogLevel(kLogInformation);
    // VELMORA_LOG_LEVEL=0 adds the debug lines (the live textures of each screen shown).
    if (const char* level = std::getenv("VELMORA_LOG_LEVEL")) {
        // Only one digit from 0 to 3 is accepted: "2" sets level 2, while "12" or "4" leave the
        // information level.
        if (level[0] >= '0' && level[0] <= '3' && level[1] == '\0')
            logger->setLogLevel(level[0] - '0');
    }
    // Without a home there is no folder for the log: lines reach the console only, instead of
    // a folder made at the file-system root.
    if (dataFolder.empty()) {
        logger->logNarrow("No user data folder: the log is written to the console only",
                          kLogWarning);
    } else {
        logger->openFile(stringw::plus(dataFolder, stringw(u"/Velmora.log")), false);
    }
    // Lines held back before the log existed are written now, in the order they were held, then
    // dropped so that a second call does not repeat them.
    for (const HeldLogLine& line : m_startLines)
        logger->write(line.message, line.level);
    m_startLines.clear();
}

// Fills the values that profiles fall back to; init runs this before the profiles are loaded.
void GApplication::writeSettingsDefaults() {
    CProfileManager* profiles = m_device.get()->getProfileManager();
    CProfile* common = profiles->getCommonDefaults();
    common->setBool(kVSyncKey, true);
    common->setInt(kAntiAliasKey, 0);
    common->setInt(kVideoDriverKey, kDriverDirect3D9);
    CProfile* player = profiles->getPlayerDefaults();
    player->setInt(kMaxUnlockedLevelIndexKey, 0);
    player->setInt(kLevelIndexKey, 1);
    // -1 marks that no level has been completed yet; the act slots also start at -1.
    player->setInt(kLastCompletedLevelIndexKey, -1);
    for (int32_t act = 0; act < kActCount; ++act)
        player->setInt(actSlotKey(act), -1);
    player->setBool(kSoundOnKey, true);
    player->setBool(kMusicOnKey, true);
    player->setFloat(kSoundVolumeKey, 50.0f);
    player->setFloat(kMusicVolumeKey, 50.0f);
    player->setBool(kWindowsCursorKey, false);
    // Full screen is the player's default; createVideoDriver and applyDisplaySettings also force
    // full screen on a desktop too short for a window.
    player->setBool(kFullScreenKey, true);
    player->setBool(kDragViaClickKey, true);
    player->setBool(kShowTutorialOnKey, true);
    player->setInt(kPlayerDifficultyKey, 0);
}

// Tries the requested parameters first, then each built fallback type at the design size. On a
// fallback success the type is stored in m_creationParams.driverType; createVideoDriver then
// overwrites it with what the device reports.
bool GApplication::setModeOrFallBack(const DeviceCreationParameters& parameters) {
    CVYKDevice* device = m_device.get();
    DeviceCreationParameters tried = parameters;
    // Drivers this build does not have are skipped, so a normal start logs no failure.
    if (CVYKDevice::isVideoDriverBuilt(tried.driverType) && device->setCreationParameters(tried)) {
        return true;
    }
    // For example, a failed request for type 2 tries type 1 and then type 3, each at kDesignWidth
    // by kDesignHeight, keeping the other parameters as they were.
    for (int32_t driver : {kDriverDirect3D8, kDriverOpenGLType}) {
        if (!CVYKDevice::isVideoDriverBuilt(driver)) continue;
        tried.width = kDesignWidth;
        tried.height = kDesignHeight;
        tried.driverType = driver;
        if (device->setCreationParameters(tried)) {
            m_creationParams.driverType = driver;
            return true;
        }
    }
    return false;
}

bool GApplication::createVideoDriver() {
    CVYKDevice* device = m_device.get();
    CProfileManager* profiles = device->getProfileManager();
    int32_t driver = profiles->getCommonProfile()->getInt(kVideoDriverKey);
    // A missing or hand-edited value such as 0 or 7 becomes 2.
    if (driver < kDriverDirect3D8 || driver > kDriverOpenGLType) driver = kDriverDirect3D9;
    // Before any profile is chosen as the current player, the player defaults decide full screen.
    const CProfile* player = profiles->getCurrentProfile() != nullptr
                                 ? profiles->getCurrentProfile()
                                 : profiles->getPlayerDefaults();
    m_creationParams.driverType = driver;
    m_creationParams.audioDriverType = kAudioOpenAL;
    m_creationParams.audioOption = kAudioThreaded;
    m_creationParams.fullscreen = player->getBool(kFullScreenKey);
    m_creationParams.width = kDesignWidth;
    m_creationParams.height = kDesignHeight;
    m_creationParams.bits = 32;
    m_creationParams.zBufferBits = 0;
    m_creationParams.vsync = false;
    m_creationParams.antiAlias = 0;
    m_creationParams.preserveFpuPrecision = false;
    m_creationParams.useDesktopResolution = true;
    // A window asked for on a desktop too short for it becomes full screen, and the common profile
    // records that choice.
    if (!m_creationParams.fullscreen && !canRunWindowed(getDesktopHeight())) {
        m_creationParams.fullscreen = true;
        profiles->getCommonProfile()->setBool(kFullScreenKey, true);
    }
    // The device may have made another type than the one asked for; its actual type is kept, so
    // later mode changes start from it.
    if (setModeOrFallBack(m_creationParams)) {
        m_creationParams.driverType =
            static_cast<int32_t>(device->getCreationParameters().driverType);
        return true;
    }
    return false;
}

// The content manager, both timer managers and the main scene manager are added as device
// listeners. The level scene manager is not added; it only gets its own timer manager, depth
// sorting and a layer depth.
void GApplication::createManagers() {
    CVYKDevice* device = m_device.get();
    m_contentManager = RefPtr<CContentManager>::adopt(device->createContentManager());
    device->addListener(m_contentManager.get(), kContentManagerPriority);
    m_mainTimerManager = RefPtr<CTimerManager>::adopt(device->createTimerManager());
    device->addListener(m_mainTimerManager.get(), kTimerPriority);
    m_levelTimerManager = RefPtr<CTimerManager>::adopt(device->createTimerManager());
    device->addListener(m_levelTimerManager.get(), kTimerPriority);
    m_mainSceneManager = RefPtr<SceneManager>::adopt(device->createSceneManager());
    // Making a scene manager can fail; init checks both managers and stops if either is missing.
    if (m_mainSceneManager) {
        m_mainSceneManager->setDepthSort(true);
        m_mainSceneManager->setTimerManager(m_mainTimerManager.get());
        device->addListener(m_mainSceneManager.get(), kSceneManagerPriority);
    }
    m_levelSceneManager = RefPtr<SceneManager>::adopt(device->createSceneManager());
    if (m_levelSceneManager) {
        m_levelSceneManager->setDepthSort(true);
        m_levelSceneManager->setTimerManager(m_levelTimerManager.get());
        m_levelSceneManager->setPosition(vector3d(0.0f, 0.0f, kLevelLayerDepth));
    }
}

// The order counts: the optional extra folder, then the assets folder, then the archive last,
// which mountContent relies on. For example, with extra "mods" and base "/g/" the result is
// "/g/mods", "/g/assets", "/g/assets.vca".
array<stringw> GApplication::contentMounts(const stringw& extraContentFolder) {
    array<stringw> mounts;
    if (!extraContentFolder.empty())
        mounts.push_back(stringw::plus(g_baseDirectory, extraContentFolder));
    mounts.push_back(stringw::plus(g_baseDirectory, stringw(u"assets")));
    mounts.push_back(stringw::plus(g_baseDirectory, stringw(u"assets.vca")));
    return mounts;
}

void GApplication::mountContent(const stringw& extraContentFolder) {
    CLinuxFileSystem* files = m_device.get()->getFileSystem();
    const array<stringw> mounts = contentMounts(extraContentFolder);
    // The folders without a password; the archive, last, with it.
    for (uint32_t i = 0; i + 1 < mounts.size(); ++i)
        files->addArchive(mounts[i], nullptr);
    // The password is resolved only for the archive, the last mount.
    const string password = resolveAssetArchivePassword();
    files->addArchive(mounts[mounts.size() - 1], password.c_str());
}

void GApplication::configureSoundGroups() {
    CSoundManager* sounds = m_device.get()->getSoundManager();
    if (sounds == nullptr) return;
    struct GroupSetup {
        int32_t group, maxInstances, stealPolicy, fadeIn, fadeOut;
    };
    // Each row holds the group, its most instances at once, steal policy, fade-in time and
    // fade-out time. The music group holds one instance and is the only group that fades in.
    constexpr GroupSetup kGroups[] = {
        {1, 1, 1, 2000, 1000},
        {0, 4, 1, 0, 1000},
        {2, 7, 1, 0, 1000},
        {3, 4, 0, 0, 1000},
    };
    for (const GroupSetup& setup : kGroups) {
        SoundGroup& group = sounds->getGroup(setup.group);
        group.maxInstances = setup.maxInstances;
        group.stealPolicy = setup.stealPolicy;
        group.fadeInTime = setup.fadeIn;
        group.fadeOutTime = setup.fadeOut;
    }
}

void GApplication::loadLogosList() {
    auto reader = RefPtr<CXMLReader>::adopt(
        m_device.get()->getFileSystem()->createXMLReader(stringw(kLogosFile)));
    // A missing logos file leaves the list empty, and nothing is logged here.
    if (reader) m_logosList->load(reader.get());
}

bool GApplication::showLogosScene() {
    // Returns false without the managers or when the scene cannot be loaded; init then fails the
    // start.
    if (!m_mainSceneManager || !m_contentManager) return false;
    RefPtr<SceneNode> scene = loadContentAs<SceneNode>(m_contentManager.get(),
                                                       kContentTypeSceneNode, stringw(kLogosScene));
    if (!scene) {
        getLogger()->logNarrow("Cannot load the logos scene scenes/LogosScene.vscn", kLogError);
        return false;
    }
    return m_mainSceneManager->showScene(scene.get());
}

bool GApplication::init(const stringw&, const stringw& extraContentFolder) {
    // A device given to the constructor is kept; otherwise the global device is taken.
    if (m_device.get() == nullptr) m_device.reset(vyk::getDevice());
    CVYKDevice* device = m_device.get();
    if (device == nullptr) return false;
    // The user folder is built from these names: they come before anything that reads or
    // writes there (logs, profiles, crash reports, screenshots).
    PropertyCollection* settings = device->getSettings();
    settings->setStringW("PublisherName", stringw(u"Korvath"));
    settings->setStringW("TitleName", stringw(u"Velmora"));
    settings->setStringW("TitleCaption", stringw(u"Velmora"));
    // An empty folder means there is no home: the stats log then gets an empty path and no crash
    // report folder is set.
    const stringw dataFolder = device->getFileSystem()->getUserDataFolder();
    m_statsLog = RefPtr<GStatsLog>::adopt(new GStatsLog(
        dataFolder.empty() ? stringw()
                           : stringw::plus(dataFolder, stringw(u"/Velmora_Stats.log"))));
    openLog(dataFolder);
    if (!dataFolder.empty()) setCrashReportFolder(toUtf8(dataFolder));
    if (CRandom* random = getEngineServices()->getRandom()) {
        // Seeded from the real time, so each run draws different numbers.
        random->seed(static_cast<int32_t>(device->getTimer()->getRealTime()));
    }
    device->setMinUpdateInterval(kMinUpdateIntervalMs);
    device->setFixedUpdateStep(kFixedUpdateStepMs);
    // The defaults are written before the load, so any value the saved profiles lack comes from
    // them.
    writeSettingsDefaults();
    device->getProfileManager()->load();

    // The node classes and both hooks are in place before any scene is loaded.
    registerApplicationNodeClasses(getEngineServices()->getNodeFactory());
    GMagnetMovableNode::setScreenToDesign(&screenPointToDesign);
    GGameLevelScene::setMusicFader(&fadeMusicForLevel);

    // Kept so that the destructor removes this listener only if adding it succeeded.
    m_registeredAsListener = device->addListener(this, kListenerPriority);
    // The audio device opens on a thread while the window is made; the driver that starts
    // after the video mode, as ever, takes it (and its log lines) then.
    if (CVYKDevice::getAudioDriverCreator(kAudioOpenAL) == &createOpenALAudioDriver) {
        openOpenALDeviceAhead();
    }
    // So are the first frame's pictures, from the content the application mounts later.
    if (s_decodeFirstFrameAhead) m_firstFrameAhead.start(contentMounts(extraContentFolder));
    if (!createVideoDriver()) {
        // The device opened ahead is closed before a failed start returns.
        discardOpenALDeviceAhead();
        return false;
    }
    const bool audioStarted =
        device->setAudioParameters(m_creationParams.audioDriverType, m_creationParams.audioOption);
    // Opened for a driver that was not made (another type was asked for): closed again.
    discardOpenALDeviceAhead();
    // When audio cannot start the game goes on silent with the null driver; init fails only if
    // that driver also cannot start.
    if (!audioStarted) {
        m_creationParams.audioDriverType = kAudioNull;
        if (!device->setAudioParameters(kAudioNull, m_creationParams.audioOption)) return false;
    }
    createManagers();
    if (!m_contentManager || !m_mainSceneManager || !m_levelSceneManager) return false;
    mountContent(extraContentFolder);
    if (IAudioDriver* audio = device->getAudioDriver()) {
        audio->setStreamingThreshold(kStreamingThresholdBytes);
    }
    configureSoundGroups();
    // Sound and display settings come from the current player only after the managers exist,
    // because the cursor image is read from the mounted content.
    applySoundSettings();
    applyDisplaySettings();
    loadLogosList();
    // The first frame's decoder is installed before the logos scene loads, so that scene's
    // pictures can come from it.
    useFirstFrameAhead();
    if (!showLogosScene()) return false;
    // Scales the main scene to the window that createVideoDriver made.
    fitViewport();
    return true;
}

namespace {

// Null when there is no content manager or no processors manager, or when the image processor is
// not a CImageProcessor.
CImageProcessor* imageProcessor(CContentManager* content) {
    CContentProcessorsManager* processors =
        content != nullptr ? content->getProcessorsManager() : nullptr;
    return processors != nullptr
               ? dynamic_cast<CImageProcessor*>(processors->findProcessor(kContentTypeImage))
               : nullptr;
}

}  // namespace

// Decoding the first frame ahead is on unless it is switched off before init.
bool GApplication::s_decodeFirstFrameAhead = true;

void GApplication::setDecodeFirstFrameAhead(bool ahead) {
    s_decodeFirstFrameAhead = ahead;
}

void GApplication::useFirstFrameAhead() {
    // finish ends the start-up thread and returns its decoder, if it made one.
    RefPtr<CImageDecodeAhead> decoder = m_firstFrameAhead.finish();
    CImageProcessor* images = imageProcessor(m_contentManager.get());
    // The decoder is installed only when the image processor has none yet; otherwise the local
    // reference lets it go when this call returns.
    if (!decoder || images == nullptr || images->getDecodeAhead() != nullptr) return;
    images->setDecodeAhead(decoder.get());
    // Kept so that dropFirstFrameAhead and getDecodeAhead can tell it apart from the screens'
    // decoder.
    m_firstFrameDecoder = std::move(decoder);
}

void GApplication::dropFirstFrameAhead() {
    // A second call does nothing, because the member is empty after the first one.
    if (!m_firstFrameDecoder) return;
    CImageProcessor* images = imageProcessor(m_contentManager.get());
    // The processor is cleared only if it still holds this decoder, so a screens' decoder already
    // installed is left alone.
    if (images != nullptr && images->getDecodeAhead() == m_firstFrameDecoder.get())
        images->setDecodeAhead(nullptr);
    m_firstFrameTaken = m_firstFrameDecoder->getTakenCount();
    m_firstFrameQueued = m_firstFrameDecoder->getQueuedCount();
    m_firstFrameDecoder->stop();
    m_firstFrameDecoder.release();
    // 96 bytes hold the text with two ten-digit counts; snprintf cuts anything longer.
    char line[96];
    std::snprintf(line, sizeof line, "First frame's pictures decoded ahead: %u of %u taken",
                  m_firstFrameTaken, m_firstFrameQueued);
    getLogger()->logNarrow(line, kLogDebug);
}

void GApplication::startDecodingAhead() {
    // The first-frame decoder is dropped first, so the new decoder can take the processor's slot.
    dropFirstFrameAhead();
    CImageProcessor* images = imageProcessor(m_contentManager.get());
    // Runs once: after a start m_decodedAhead blocks every later call.
    if (m_decodedAhead || images == nullptr || m_device.get() == nullptr) return;
    m_decodedAhead = true;
    // The allocator's thresholds are fixed here, when this decoding begins (see
    // returnLargeBuffersWhenFreed).
    returnLargeBuffersWhenFreed();
    IFileSystem* files = m_device.get()->getFileSystem();
    auto decoder = RefPtr<CImageDecodeAhead>::adopt(new CImageDecodeAhead());
    // The intro's and the main menu's picture lists are kept for makeTextureAhead, while "all"
    // names every picture to decode.
    GIntroScene::ScreenPictures screens = GIntroScene::listScreenPicturesAhead(files);
    const array<stringw>& pictures = screens.all;
    m_picturesAhead[static_cast<int>(ScreenAhead::Intro)] = std::move(screens.intro);
    m_picturesAhead[static_cast<int>(ScreenAhead::MainMenu)] = std::move(screens.mainMenu);
    // If start fails the decoder is not installed and is freed when this call returns; the log
    // line still reports its queued count.
    if (decoder->start(files, pictures)) images->setDecodeAhead(decoder.get());
    char line[96];
    std::snprintf(line, sizeof line, "Pictures decoded ahead: %u of %u named",
                  decoder->getQueuedCount(), pictures.size());
    getLogger()->logNarrow(line, kLogDebug);
}

void GApplication::stopDecodingAhead() {
    dropFirstFrameAhead();
    CImageProcessor* images = imageProcessor(m_contentManager.get());
    // Finds whichever decoder is installed once the first-frame decoder has been dropped.
    CImageDecodeAhead* decoder = images != nullptr ? images->getDecodeAhead() : nullptr;
    if (decoder == nullptr) return;
    char line[96];
    // The counts are read before stop, so the line reports what the decoder did up to now.
    std::snprintf(line, sizeof line, "Pictures decoded ahead: %u of %u taken by their loads",
                  decoder->getTakenCount(), decoder->getQueuedCount());
    decoder->stop();
    images->setDecodeAhead(nullptr);
    getLogger()->logNarrow(line, kLogInformation);
}

bool GApplication::makeTextureAhead(ScreenAhead screen) {
    // Makes the next texture of the screen's list on each call and returns true while pictures
    // remain. With three intro pictures, calls one to three return true and the fourth returns
    // false.
    const auto index = static_cast<int>(screen);
    const array<stringw>& pictures = m_picturesAhead[index];
    if (!m_contentManager || m_madeAhead[index] >= pictures.size()) return false;
    // Made as the screen's load makes it. Quietly: a picture that cannot be made is left to
    // the screen's load, which reports it as ever.
    const LogMuteScope quiet;
    RefPtr<ContentObject> texture = loadContentAs<ContentObject>(
        m_contentManager.get(), kContentTypeImageTexture, pictures[m_madeAhead[index]++]);
    // A reference is held, so the texture stays loaded until releaseTexturesAhead.
    if (texture) m_texturesAhead.push_back(RefPtr<IRefCounted>::share(texture.get()));
    return true;
}

void GApplication::releaseTexturesAhead() {
    m_texturesAhead.clear();
}

CImageDecodeAhead* GApplication::getDecodeAhead() const {
    CImageProcessor* images = imageProcessor(m_contentManager.get());
    CImageDecodeAhead* decoder = images != nullptr ? images->getDecodeAhead() : nullptr;
    // Reports only the screens' decoder: while the first-frame decoder is installed this returns
    // null.
    return decoder != m_firstFrameDecoder.get() ? decoder : nullptr;
}

bool GApplication::step() {
    CVYKDevice* device = m_device.get();
    // False when there is no device or once the device stops running.
    return device != nullptr && device->run();
}

void GApplication::applySoundSettings() {
    CProfile* player = getCurrentPlayer();
    CSoundManager* sounds = m_device.get() != nullptr ? m_device.get()->getSoundManager() : nullptr;
    if (player == nullptr || sounds == nullptr) return;
    const bool soundOn = player->getBool(kSoundOnKey);
    const bool musicOn = player->getBool(kMusicOnKey);
    // With the sound on at volume 50, each effect group gets 0.5; with the sound off they get 0.
    const float sound = soundOn ? profileVolume(player, kSoundVolumeKey) * 0.01f : 0.0f;
    for (int32_t group : kEffectGroups)
        sounds->setGroupVolume(sound, group);
    sounds->setGroupVolume(musicOn ? profileVolume(player, kMusicVolumeKey) * 0.01f : 0.0f,
                           kMusicGroup);
    if (musicOn) {
        // The menu music plays unless a game play scene is found by walking back from the current
        // scene through the previous scenes; the nearest such scene's cue is used.
        NameId music = kCueMenuMusic;
        SceneNode* scene = m_mainSceneManager ? m_mainSceneManager->getCurrentScene() : nullptr;
        for (; scene != nullptr; scene = scene->getPreviousScene()) {
            if (scene->getTypeId() == kNodeTypeIdGamePlayScene) {
                music = static_cast<GGamePlayScene*>(scene)->getMusicCue();
                break;
            }
        }
        if (!music.isEmpty()) sounds->play(music, true, 0);
    } else {
        sounds->stopGroup(kMusicGroup);
    }
    // Effects that are already sounding are stopped, not only silenced.
    if (!soundOn) {
        for (int32_t group : kEffectGroups)
            sounds->stopGroup(group);
    }
}

void GApplication::applyDisplaySettings() {
    CProfile* player = getCurrentPlayer();
    CVYKDevice* device = m_device.get();
    if (player == nullptr || device == nullptr) return;
    applyCursor(player->getBool(kWindowsCursorKey));
    const bool fullScreen = player->getBool(kFullScreenKey);
    // The mode changes only when the player's setting differs from the current mode, and going to
    // a window also needs a tall enough desktop. For example, windowed asked for on a 768-pixel
    // desktop leaves the game full screen.
    if (fullScreen && !m_creationParams.fullscreen) {
        m_creationParams.fullscreen = true;
    } else if (!fullScreen && m_creationParams.fullscreen && canRunWindowed(getDesktopHeight())) {
        m_creationParams.fullscreen = false;
    } else {
        return;
    }
    // Every switch asks for the design size again.
    m_creationParams.width = kDesignWidth;
    m_creationParams.height = kDesignHeight;
    changeVideoMode(m_creationParams);
}

void GApplication::applyCursor(bool systemCursor) {
    CVYKDevice* device = m_device.get();
    CCursorControl* cursor = device != nullptr ? device->getCursorControl() : nullptr;
    if (cursor == nullptr) return;
    if (systemCursor) {
        // A null image hands the cursor back to the system.
        cursor->setCursorImage(nullptr, 0, 0);
        return;
    }
    // A missing picture leaves the cursor as it is.
    RefPtr<CImage> image =
        loadContentAs<CImage>(m_contentManager.get(), kContentTypeImage, stringw(kCursorImage));
    if (image) cursor->setCursorImage(image.get(), kCursorHotX, kCursorHotY);
}

void GApplication::addKeepAlive(IRefCounted* object) {
    // Null is ignored; each object is held until the destructor clears the list.
    if (object != nullptr) m_keepAlive.push_back(RefPtr<IRefCounted>::share(object));
}

bool GApplication::changeVideoMode(const DeviceCreationParameters& parameters) {
    // Returns true only when the new parameters took. On failure it restores the previous
    // parameters, or else tries the fallback drivers, and returns false in every case, with
    // m_creationParams left at the previous parameters.
    CVYKDevice* device = m_device.get();
    if (device == nullptr) return false;
    const DeviceCreationParameters previous = device->getCreationParameters();
    if (device->setCreationParameters(parameters)) {
        m_creationParams = parameters;
        return true;
    }
    getLogger()->logNarrow("The video mode could not be changed; going back to the previous one",
                           kLogWarning);
    m_creationParams = previous;
    if (device->setCreationParameters(previous)) return false;
    if (setModeOrFallBack(previous)) return false;
    getLogger()->logNarrow("No video driver could be made", kLogError);
    return false;
}

// ---- events -------------------------------------------------------------------------------

bool GApplication::onEvent(CEvent* event) {
    // Dispatches through the handler table, where each row routes one event type to its On method.
    return handleOwnEvent(getEventHandlerMap(), event);
}

const EventHandlerMap& GApplication::getEventHandlerMap() {
    // Built once on first use, extending the base listener's table.
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {
                                  eventHandlerRow<&GApplication::OnVideoDriverCreated>(),
                                  eventHandlerRow<&GApplication::OnWindowResized>(),
                                  eventHandlerRow<&GApplication::OnRender>(),
                                  eventHandlerRow<&GApplication::OnUpdate>(),
                                  eventHandlerRow<&GApplication::OnFocusChanged>(),
                                  eventHandlerRow<&GApplication::OnCloseRequest>(),
                                  eventHandlerRow<&GApplication::OnDestroy>(),
                                  eventHandlerRow<&GApplication::OnKeyDown>(),
                                  eventHandlerRow<&GApplication::OnKeyUp>(),
                              });
    return handlers;
}

bool GApplication::OnVideoDriverCreated(CEventVideoDriverCreated*) {
    CVYKDevice* device = m_device.get();
    if (device == nullptr) return false;
    if (IVideoDriver* driver = device->getVideoDriver()) {
        // Textures are made without mip maps and with the release-image flag set.
        driver->setTextureCreationFlag(kTextureCreateMipMaps, false);
        driver->setTextureCreationFlag(kTextureReleaseImage, true);
    }
    // The caption is the title name stored in the settings by init.
    device->setWindowCaption(device->getSettings()->getStringW("TitleName"));
    // Each time a driver is made, the viewport is fitted to its screen.
    fitViewport();
    return false;
}

bool GApplication::OnWindowResized(CEventWindowResized*) {
    fitViewport();
    return false;
}

bool GApplication::OnRender(CEventRender*) {
    CVYKDevice* device = m_device.get();
    IVideoDriver* driver = device != nullptr ? device->getVideoDriver() : nullptr;
    // A failed mode change can leave the device without a driver for a while.
    if (driver == nullptr) return false;
    // A mode change reaches the driver before its resize event: a frame drawn in between would
    // show the design area unscaled.
    if (driver->getScreenSize() != m_fittedScreen) fitViewport();
    if (!driver->beginScene(true, true, color(0u))) return false;
    // The sweep flag is read and cleared before drawing: marks are cleared, the scene draws, and
    // once the scene has ended the textures not drawn are dropped.
    const bool sweepTextures = m_dropTexturesNotDrawn;
    m_dropTexturesNotDrawn = false;
    CContentManager* content = getContentManager();
    if (sweepTextures) clearTexturesDrawnMarks(content);
    if (m_mainSceneManager) m_mainSceneManager->render(driver);
    // The batch is flushed so the scene's quads are drawn before the bars cover the margins.
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) batch->flush();
    for (const recti& bar : m_letterboxBars) {
        // Bars with zero width or height are skipped, as after a fit on a near-matching screen.
        if (bar.getWidth() > 0 && bar.getHeight() > 0) {
            driver->draw2DRectangle(color(0xFF000000u), bar);
        }
    }
    driver->endScene();
    // Only the first frame logs the line and drops the first-frame decoder.
    if (m_framesDrawn++ == 0) {
        getLogger()->logNarrow("First frame drawn", kLogInformation);
        // Its pictures were taken by their loads, or will be decoded by them.
        dropFirstFrameAhead();
    }
    if (sweepTextures) dropTexturesNotDrawn(content);
    return false;
}

bool GApplication::OnUpdate(CEventUpdate* event) {
    // The update's elapsed time is kept and drives the music fade on every update.
    m_lastElapsedMs = static_cast<int32_t>(event->getDt());
    stepMusicFade(m_lastElapsedMs);
    return false;
}

bool GApplication::OnFocusChanged(CEventWindowActivated* event) {
    CVYKDevice* device = m_device.get();
    if (device == nullptr) return false;
    CTimer* timer = device->getTimer();
    CSoundManager* sounds = device->getSoundManager();
    // Regaining focus restarts the timer, brings the master volume back to 1 and pauses group 3
    // unless the map scene is showing; losing focus stops the timer and mutes the master group.
    if (event->isActive()) {
        if (timer != nullptr && timer->isStopped()) timer->start();
        if (sounds != nullptr) {
            sounds->setGroupVolume(1.0f, kMasterGroup);
            SceneNode* scene = m_mainSceneManager ? m_mainSceneManager->getCurrentScene() : nullptr;
            if (scene == nullptr || scene->getTypeId() != kNodeTypeIdMapScene) {
                sounds->pauseGroup(true, kPausedEffectsGroup);
            }
        }
    } else {
        if (timer != nullptr && !timer->isStopped()) timer->stop();
        if (sounds != nullptr) sounds->setGroupVolume(0.0f, kMasterGroup);
    }
    return false;
}

bool GApplication::OnCloseRequest(CEventCloseRequested*) {
    return false;
}

bool GApplication::OnDestroy(CEventWindowDestroyed*) {
    // The portal's link file beside the executable: only the web link it names is opened,
    // never the file itself or a program. Only a portal's copy of the game carries the file,
    // so its absence is the normal case and not worth a line.
    const stringw linkFile = stringw::plus(folderOf(g_exePath), stringw(kPortalLinkFile));
    CVYKDevice* device = m_device.get();
    if (device != nullptr && device->getFileSystem()->existFile(linkFile, false)) {
        openLinkFile(linkFile);
    }
    return false;
}

bool GApplication::OnKeyDown(CEventKeyDown* event) {
    // Both the build must carry cheats and the cheats must have been switched on.
    if (!kCheatsBuilt || !g_cheatsEnabled) return false;
    const int32_t key = event->getVirtualKey();
    if (key == kVkD) {
        DeviceCreationParameters parameters = m_creationParams;
        // Cycles the type 1 to 2 to 3 and back to 1; any other value goes to 1.
        parameters.driverType = parameters.driverType == kDriverDirect3D8   ? kDriverDirect3D9
                                : parameters.driverType == kDriverDirect3D9 ? kDriverOpenGLType
                                                                            : kDriverDirect3D8;
        // The cycle goes on from the type asked for, whichever driver the device fell back to.
        const int32_t asked = parameters.driverType;
        changeVideoMode(parameters);
        m_creationParams.driverType = asked;
    } else if (key == kVkF) {
        DeviceCreationParameters parameters = m_creationParams;
        parameters.fullscreen = !parameters.fullscreen;
        parameters.width = kDesignWidth;
        parameters.height = kDesignHeight;
        // Going full screen always asks for 32 bits; going to a window keeps the current depth.
        if (parameters.fullscreen) parameters.bits = 32;
        changeVideoMode(parameters);
    }
    // Ctrl+Shift+S saves a screenshot and Ctrl+Shift+M reloads the sounds, both only while cheats
    // are on.
    if (event->isControl() && event->isShift()) {
        if (key == kVkS) saveScreenshot();
        if (key == kVkM) reloadSounds();
    }
    return false;
}

bool GApplication::saveScreenshot() {
    CVYKDevice* device = m_device.get();
    IVideoDriver* driver = device != nullptr ? device->getVideoDriver() : nullptr;
    if (driver == nullptr || !m_contentManager) {
        getLogger()->logNarrow("Screenshot failed: no video driver", kLogError);
        return false;
    }
    auto image = RefPtr<CImage>::adopt(driver->createScreenShot());
    if (!image) {
        getLogger()->logNarrow("Screenshot failed: the driver gave no picture", kLogError);
        return false;
    }
    CLinuxFileSystem* files = device->getFileSystem();
    const stringw base = stringw::plus(files->getUserDataFolder(), stringw(u"/screenshot"));
    stringw path;
    // Takes the first free number: with screenshot0.jpg and screenshot1.jpg present, the picture
    // goes to screenshot2.jpg.
    for (uint32_t n = 0;; ++n) {
        path = stringw::plus(stringw::plus(base, stringw::fromUnsigned(n)), stringw(u".jpg"));
        if (!files->existFile(path, false)) break;
    }
    if (!m_contentManager->save(kContentTypeImage, image.get(), path, nullptr)) {
        getLogger()->write(stringw::concat(u"Screenshot failed: cannot write ", path), kLogError);
        return false;
    }
    getLogger()->write(stringw::concat(u"Screenshot saved to ", path), kLogInformation);
    return true;
}

void GApplication::reloadSounds() {
    CSoundManager* sounds = m_device.get()->getSoundManager();
    if (sounds == nullptr || !m_contentManager) return;
    // All sounds are cleared before the pack loads, so a pack that fails to load leaves no sounds
    // registered.
    sounds->clear();
    RefPtr<SoundPack> pack = loadContentAs<SoundPack>(m_contentManager.get(), kContentTypeSoundPack,
                                                      stringw(kSoundPackFile));
    if (pack) pack->registerSounds(sounds);
}

bool GApplication::OnKeyUp(CEventKeyUp* event) {
    if (!kCheatsBuilt) return false;
    const char16_t character = event->getCharacter();
    if (character == 0) return false;
    // Only the low byte of the character is kept and A to Z are lowered, so the match ignores
    // case.
    char typed = static_cast<char>(character & 0xFF);
    if (typed >= 'A' && typed <= 'Z') typed = static_cast<char>(typed - 'A' + 'a');
    m_typedKeys.appendChar(typed);
    // After a ninth character the oldest one is erased, leaving the last eight.
    if (m_typedKeys.size() > kTypedKeyCount) {
        m_typedKeys.erase(0, static_cast<int32_t>(m_typedKeys.size() - kTypedKeyCount));
    }
    // The kept tail is compared with getCheatCode after every key.
    if (m_typedKeys.equalsChars(getCheatCode())) {
        g_cheatsEnabled = true;
        // Names over the clients help when checking play by hand.
        GClientNode::setShowNames(g_cheatsEnabled);
        // Emptied, so the letters must be typed in full again to match.
        m_typedKeys = string();
        getLogger()->logNarrow("Cheats enabled", kLogInformation);
    }
    return false;
}

const char* GApplication::getCheatCode() {
    return "grooveon";
}

// ---- music fade -----------------------------------------------------------------------------

void GApplication::fadeMusic(bool restore) {
    CProfile* player = getCurrentPlayer();
    if (player == nullptr) return;
    // With the music off there is nothing to lower or bring back.
    if (!player->getBool(kMusicOnKey)) return;
    const float music = profileVolume(player, kMusicVolumeKey);
    const float sound = profileVolume(player, kSoundVolumeKey);
    // No fade happens with the sound off, with the sound volume under 10, or when the music is
    // more than 30 below the sound. Music 50 and sound 50 give a lowered level of 20; music 10 and
    // sound 50 give 10 + 30 < 50, so nothing happens.
    if (!player->getBool(kSoundOnKey) || sound < kMusicFadeMinSoundVolume ||
        music + kMusicFadeDepth < sound) {
        return;
    }
    const float lowered = std::max(sound - kMusicFadeDepth, 0.0f);
    // Lowering starts from the profile's music volume only when idle, and turns round from the
    // current volume while raising. Restore acts only while lowered or lowering, aiming back at
    // the profile's music volume; a second lower while lowering or lowered changes nothing.
    if (!restore) {
        if (m_musicFadeState == kMusicFadeNone) {
            m_musicFadeVolume = music;
            m_musicFadeTarget = lowered;
            m_musicFadeState = kMusicFadeLowering;
        } else if (m_musicFadeState == kMusicFadeRaising) {
            m_musicFadeTarget = lowered;
            m_musicFadeState = kMusicFadeLowering;
        }
    } else if (m_musicFadeState == kMusicFadeLowered || m_musicFadeState == kMusicFadeLowering) {
        m_musicFadeTarget = music;
        m_musicFadeState = kMusicFadeRaising;
    }
}

void GApplication::stepMusicFade(int32_t elapsedMs) {
    // Lowering from 50 to 20 at 50 units per second takes 0.6 s, and the last step is clamped onto
    // the target.
    const float step = static_cast<float>(elapsedMs) * 0.001f * kMusicFadeUnitsPerSecond;
    if (m_musicFadeState == kMusicFadeRaising) {
        m_musicFadeVolume += step;
        // Raising ends idle, while lowering ends in the lowered state so that a later restore can
        // raise the music again.
        if (m_musicFadeTarget <= m_musicFadeVolume) {
            m_musicFadeVolume = m_musicFadeTarget;
            m_musicFadeState = kMusicFadeNone;
        }
    } else if (m_musicFadeState == kMusicFadeLowering) {
        m_musicFadeVolume -= step;
        if (m_musicFadeTarget >= m_musicFadeVolume) {
            m_musicFadeVolume = m_musicFadeTarget;
            m_musicFadeState = kMusicFadeLowered;
        }
    } else {
        // Idle or lowered: the group volume is left as it is.
        return;
    }
    CVYKDevice* device = m_device.get();
    CSoundManager* sounds = device != nullptr ? device->getSoundManager() : nullptr;
    // The 0 to 100 fade volume is scaled to the manager's 0 to 1.
    if (sounds != nullptr) sounds->setGroupVolume(m_musicFadeVolume * 0.01f, kMusicGroup);
}

// ---- viewport -------------------------------------------------------------------------------

void GApplication::fitViewport() {
    CVYKDevice* device = m_device.get();
    IVideoDriver* driver = device != nullptr ? device->getVideoDriver() : nullptr;
    if (!m_mainSceneManager || driver == nullptr) return;
    const dimension2du size = driver->getScreenSize();
    const int32_t w = static_cast<int32_t>(size.width);
    const int32_t h = static_cast<int32_t>(size.height);
    // A zero-size screen keeps the previous fit.
    if (w <= 0 || h <= 0) return;
    // Recording the fitted size lets OnRender refit when the driver's size changes before its
    // resize event arrives.
    m_fittedScreen = size;
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    // design and screen are width-to-height ratios; wA is the width the design takes at the full
    // screen height, and hA is the height it takes at the full screen width.
    const float design = m_designSize[0] / m_designSize[1];
    const float screen = W / H;
    const int32_t wA = static_cast<int32_t>(H * design);
    const int32_t hA = static_cast<int32_t>(W / design);
    vector3d scale;
    vector3d offset;
    // Within 10% of the design's ratio the scene is stretched over the whole screen with separate
    // x and y scales, and both bars lose their width. For a design of 800 by 600 on 1280x1024,
    // 0.0625 < 0.1, giving scales of 1.6 and about 1.707.
    if (std::fabs(screen - design) / design < 0.1f) {
        scale = vector3d(W / m_designSize[0], H / m_designSize[1], 1.0f);
        m_letterboxBars[0] = recti(0, 0, 0, h);
        m_letterboxBars[1] = recti(w, 0, w, h);
    } else if (wA > w) {
        const float s = W / m_designSize[0];
        const int32_t dy = (h - hA) / 2;
        scale = vector3d(s, s, 1.0f);
        offset = vector3d(0.0f, static_cast<float>(dy), 0.0f);
        m_letterboxBars[0] = recti(0, 0, w, dy);
        m_letterboxBars[1] = recti(0, hA + dy, w, h);
    } else {
        const float s = H / m_designSize[1];
        const int32_t dx = (w - wA) / 2;
        scale = vector3d(s, s, 1.0f);
        offset = vector3d(static_cast<float>(dx), 0.0f, 0.0f);
        m_letterboxBars[0] = recti(0, 0, dx, h);
        m_letterboxBars[1] = recti(wA + dx, 0, w, h);
    }
    m_mainSceneManager->setPosition(offset);
    m_mainSceneManager->setScale(scale);
    // Kept for screenToDesign, which undoes this mapping.
    m_viewScale = scale;
    m_viewOffset = offset;
}

vector3d GApplication::screenToDesign(float x, float y, float z) const {
    // Subtracts the offset and divides by the scale on each axis, giving 0 on a zero scale. With
    // scale 1.8 and an x offset of 240, screen x 600 maps to design x 200.
    auto divide = [](float value, float by) { return by != 0.0f ? value / by : 0.0f; };
    return vector3d(divide(x - m_viewOffset.x, m_viewScale.x),
                    divide(y - m_viewOffset.y, m_viewScale.y),
                    divide(z - m_viewOffset.z, m_viewScale.z));
}

}  // namespace velmora
