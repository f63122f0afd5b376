#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EventListener.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/Rect.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/device/DeviceCreationParameters.h"
#include "engine/device/DeviceLink.h"
#include "engine/video/VideoTypes.h"
#include "game/application/FirstFrameAhead.h"
#include "game/base/AppGlobals.h"
#include "game/base/ScreenServices.h"

namespace vyk {
class CContentManager;
class CImageDecodeAhead;
class CImageProcessor;
class CProfile;
class CTimerManager;
class CVYKDevice;
class SceneManager;
}  // namespace vyk

namespace velmora {

class AchievementsTracker;
class GApplication;
class GLogosList;
class GStatsLog;
class IAchievementReporter;
class LevelsConfiguration;
class ObjectConfigurations;
class UpgradeCatalogue;

// Music fade states.
enum MusicFadeState : int32_t {
    kMusicFadeNone = 0,
    kMusicFadeRaising = 1,
    kMusicFadeLowering = 2,
    kMusicFadeLowered = 3,
};

// The game's process object: it starts the engine the game runs on, owns the game's content
// manager, timer managers, scene managers, configurations and trackers, and handles the device
// events that concern the whole game (frames, focus, the debug keys, the letterbox).
//
// The screens reach it through the services it installs for them (GBaseSceneNode::services()),
// so that the libraries below the application need none of its code.
class GApplication : public vyk::CEventListener, public IScreenServices {
public:
    static constexpr int32_t kDesignWidth = velmora::kDesignWidth;
    static constexpr int32_t kDesignHeight = velmora::kDesignHeight;
    static constexpr int32_t kListenerPriority = 0;
    static constexpr uint32_t kMinUpdateIntervalMs = 20;
    static constexpr uint32_t kFixedUpdateStepMs = 1000;
    static constexpr uint32_t kStreamingThresholdBytes = 262144;
    static constexpr int32_t kUpgradeCatalogueCount = 5;
    static constexpr int32_t kCursorHotX = 3;
    static constexpr int32_t kCursorHotY = 2;
    static constexpr const char16_t* kLogosScene = u"scenes/LogosScene.vscn";
    static constexpr const char16_t* kCursorImage = u"scenes/images/Cursor.png";

    // device: the device to run on (null: the engine's own, made on first use).
    explicit GApplication(vyk::CVYKDevice* device = nullptr);
    ~GApplication() override;

    // The start-up sequence; false when the game cannot run (the caller logs it and exits 1).
    bool init(const vyk::stringw& ignored, const vyk::stringw& extraContentFolder);
    // Lines logged before init, while the log file was not known yet (the device's first
    // lines): init writes them as soon as the log is open, before its own.
    void setStartLines(const vyk::array<vyk::HeldLogLine>& lines) { m_startLines = lines; }
    // One pass of the device's main loop; false ends the game.
    bool step();

    // The current player's sound and display settings; nothing without a player.
    void applySoundSettings() override;
    void applyDisplaySettings() override;
    // The system arrow, or the game's cursor picture (hot spot 3, 2); a missing picture leaves
    // the cursor as it is.
    void applyCursor(bool systemCursor) override;
    // Holds the object for the whole game; null is ignored.
    void addKeepAlive(vyk::IRefCounted* object) override;

    // Starts decoding, on a worker thread, the pictures that the intro and the main menu will
    // load, so that their loads find the pixels ready and only upload them; once per run.
    void startDecodingAhead() override;
    // Joins the worker and drops the pictures no load took.
    void stopDecodingAhead() override;
    bool makeTextureAhead(ScreenAhead screen) override;
    void releaseTexturesAhead() override;
    void dropTexturesNotDrawnNextFrame() override { m_dropTexturesNotDrawn = true; }
    uint32_t getTexturesAheadHeld() const { return m_texturesAhead.size(); }
    // The decoder while it runs, else null.
    vyk::CImageDecodeAhead* getDecodeAhead() const;
    // Whether init decodes the first frame's pictures on a thread while the window is made
    // (on by default; off, a test compares the start-up with and without it).
    static void setDecodeFirstFrameAhead(bool ahead);
    // The decoder of the first frame's pictures from init until the first frame is drawn.
    vyk::CImageDecodeAhead* getFirstFrameAhead() const { return m_firstFrameDecoder.get(); }
    // Its pictures taken by their loads, and those it held, once it was dropped.
    uint32_t getFirstFrameAheadTaken() const { return m_firstFrameTaken; }
    uint32_t getFirstFrameAheadQueued() const { return m_firstFrameQueued; }

    // Hands the parameters to the device. When the device cannot make the mode, the previous
    // mode is tried again, then the driver chain (Direct3D 8, OpenGL); false when the device
    // was left without a video driver.
    bool changeVideoMode(const vyk::DeviceCreationParameters& parameters) override;

    // The music's group volume follows a fade while a special sound plays (restore false
    // lowers it, true brings it back).
    void fadeMusic(bool restore);
    void stepMusicFade(int32_t elapsedMs);
    // Back-buffer position to design coordinates.
    vyk::vector3d screenToDesign(float x, float y, float z) const;
    // Fits the design area into the back buffer (stretched or letterboxed).
    void fitViewport();
    // Saves a screenshot as "screenshot<N>.jpg" in the user data folder; false, with a log
    // line, when there is no picture or it could not be written.
    virtual bool saveScreenshot();

    // --- What the screens read.
    vyk::CVYKDevice* getDevice() const override { return m_device.get(); }
    vyk::CContentManager* getContentManager() const override { return m_contentManager.get(); }
    vyk::SceneManager* getMainSceneManager() const override { return m_mainSceneManager.get(); }
    vyk::SceneManager* getLevelSceneManager() const override { return m_levelSceneManager.get(); }
    vyk::CTimerManager* getMainTimerManager() const { return m_mainTimerManager.get(); }
    vyk::CTimerManager* getLevelTimerManager() const { return m_levelTimerManager.get(); }
    AchievementsTracker* getAchievements() const override { return m_achievements.get(); }
    // The same tracker as the level and the HUD report to it (they live below the front end).
    IAchievementReporter* getAchievementReporter() const override { return m_achievementReporter; }
    GLogosList* getLogosList() const override { return m_logosList.get(); }
    GStatsLog* getStatsLog() const { return m_statsLog.get(); }
    LevelsConfiguration* getLevelsConfiguration() const override {
        return m_levelsConfiguration.get();
    }
    ObjectConfigurations* getObjectConfigurations() const override {
        return m_objectConfigurations.get();
    }
    // Null past the five.
    UpgradeCatalogue* getUpgradeCatalogue(int32_t settingIndex) const override {
        return settingIndex >= 0 && settingIndex < static_cast<int32_t>(m_upgradeCatalogues.size())
                   ? m_upgradeCatalogues[static_cast<uint32_t>(settingIndex)].get()
                   : nullptr;
    }
    uint32_t getKeepAliveCount() const { return m_keepAlive.size(); }
    vyk::DeviceCreationParameters& getCreationParams() override { return m_creationParams; }
    int32_t getLastElapsedMs() const override { return m_lastElapsedMs; }
    const vyk::string& getTypedKeys() const { return m_typedKeys; }
    const vyk::vector3d& getViewScale() const { return m_viewScale; }
    const vyk::vector3d& getViewOffset() const { return m_viewOffset; }
    const vyk::recti& getLetterboxBar(int32_t index) const { return m_letterboxBars[index & 1]; }
    int32_t getMusicFadeState() const { return m_musicFadeState; }
    float getMusicFadeVolume() const { return m_musicFadeVolume; }
    float getMusicFadeTarget() const { return m_musicFadeTarget; }
    char16_t getThousandsSeparator() const override { return m_thousandsSeparator; }
    void setThousandsSeparator(char16_t separator) override { m_thousandsSeparator = separator; }
    // Handles a render event of its own: one frame now.
    void renderFrame() override;
    // The current player, or null.
    vyk::CProfile* getCurrentPlayer() const;

    // --- Event handlers; each answers false so that later listeners see every event.
    bool onEvent(vyk::CEvent* event) override;
    bool OnVideoDriverCreated(vyk::CEventVideoDriverCreated* event);
    // The window's size changed after the driver was made (a window manager finishing a
    // full-screen switch): the picture is fitted again.
    bool OnWindowResized(vyk::CEventWindowResized* event);
    bool OnRender(vyk::CEventRender* event);
    bool OnUpdate(vyk::CEventUpdate* event);
    bool OnFocusChanged(vyk::CEventWindowActivated* event);
    bool OnCloseRequest(vyk::CEventCloseRequested* event);
    bool OnDestroy(vyk::CEventWindowDestroyed* event);
    bool OnKeyDown(vyk::CEventKeyDown* event);
    bool OnKeyUp(vyk::CEventKeyUp* event);
    static const vyk::EventHandlerMap& getEventHandlerMap();

    // The typed code that switches the cheats on.
    static const char* getCheatCode();
    // The link file beside the executable, opened when the game ends.
    static constexpr const char16_t* kPortalLinkFile = u"play.url";

private:
    void openLog(const vyk::stringw& dataFolder);
    void writeSettingsDefaults();
    bool createVideoDriver();
    void createManagers();
    // The content folders and archive, in the order they are mounted; the archive last.
    static vyk::array<vyk::stringw> contentMounts(const vyk::stringw& extraContentFolder);
    void mountContent(const vyk::stringw& extraContentFolder);
    // Hands the first frame's pictures decoded ahead to the picture loads, until the first
    // frame is drawn (or the intro's decoding begins).
    void useFirstFrameAhead();
    void dropFirstFrameAhead();
    void configureSoundGroups();
    void loadLogosList();
    bool showLogosScene();
    bool setModeOrFallBack(const vyk::DeviceCreationParameters& parameters);
    void reloadSounds();
    int32_t getDesktopHeight() const;

    vyk::DeviceLink m_device;
    float m_designSize[2] = {1024.0f, 768.0f};
    vyk::recti m_letterboxBars[2];
    vyk::DeviceCreationParameters m_creationParams;
    vyk::RefPtr<vyk::CTimerManager> m_mainTimerManager;
    vyk::RefPtr<vyk::CTimerManager> m_levelTimerManager;
    vyk::RefPtr<vyk::SceneManager> m_mainSceneManager;
    vyk::RefPtr<vyk::SceneManager> m_levelSceneManager;
    vyk::RefPtr<vyk::CContentManager> m_contentManager;
    vyk::RefPtr<AchievementsTracker> m_achievements;
    IAchievementReporter* m_achievementReporter = nullptr;
    vyk::RefPtr<GStatsLog> m_statsLog;
    vyk::array<vyk::HeldLogLine> m_startLines;
    vyk::RefPtr<GLogosList> m_logosList;
    vyk::RefPtr<LevelsConfiguration> m_levelsConfiguration;
    vyk::RefPtr<ObjectConfigurations> m_objectConfigurations;
    vyk::array<vyk::RefPtr<UpgradeCatalogue>> m_upgradeCatalogues;
    vyk::array<vyk::RefPtr<vyk::IRefCounted>> m_keepAlive;
    int32_t m_lastElapsedMs = 0;
    vyk::string m_typedKeys;
    vyk::vector3d m_viewScale;
    vyk::vector3d m_viewOffset;
    vyk::dimension2du m_fittedScreen;
    int32_t m_musicFadeState = kMusicFadeNone;
    float m_musicFadeVolume = 1.0f;
    float m_musicFadeTarget = 1.0f;
    char16_t m_thousandsSeparator = u' ';
    bool m_registeredAsListener = false;
    bool m_decodedAhead = false;
    // The pictures of the intro's and the menu's scenes, and how many of each were made ahead.
    vyk::array<vyk::stringw> m_picturesAhead[2];
    uint32_t m_madeAhead[2] = {0, 0};
    vyk::array<vyk::RefPtr<vyk::IRefCounted>> m_texturesAhead;
    uint32_t m_framesDrawn = 0;
    static bool s_decodeFirstFrameAhead;
    GFirstFrameAhead m_firstFrameAhead;
    vyk::RefPtr<vyk::CImageDecodeAhead> m_firstFrameDecoder;
    uint32_t m_firstFrameTaken = 0;
    uint32_t m_firstFrameQueued = 0;
    // Set when a screen has been shown: the next frame tells which textures made on use it draws.
    bool m_dropTexturesNotDrawn = false;
};

}  // namespace velmora
