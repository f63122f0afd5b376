#pragma once

#include <cstdint>

namespace vyk {
class CContentManager;
class CProfile;
class CProfileManager;
class CSoundManager;
class CVYKDevice;
class IRefCounted;
class SceneManager;
struct DeviceCreationParameters;
}  // namespace vyk

namespace velmora {

class AchievementsTracker;
class GLogosList;
class IAchievementReporter;
class LevelsConfiguration;
class ObjectConfigurations;
class UpgradeCatalogue;

// What the screens need of the game around them. The application implements it and installs
// itself (GBaseSceneNode::setServices); a test of a lone screen installs a fake, or nothing.
class IScreenServices {
public:
    virtual ~IScreenServices() = default;

    virtual vyk::CVYKDevice* getDevice() const = 0;
    virtual vyk::CContentManager* getContentManager() const = 0;
    // The layer of the menus and pop-ups, and the layer of the running level below it.
    virtual vyk::SceneManager* getMainSceneManager() const = 0;
    virtual vyk::SceneManager* getLevelSceneManager() const = 0;

    virtual LevelsConfiguration* getLevelsConfiguration() const = 0;
    virtual ObjectConfigurations* getObjectConfigurations() const = 0;
    // Null past the settings there are.
    virtual UpgradeCatalogue* getUpgradeCatalogue(int32_t settingIndex) const = 0;
    virtual GLogosList* getLogosList() const = 0;
    virtual AchievementsTracker* getAchievements() const = 0;
    // The same tracker as the level and the HUD report to it.
    virtual IAchievementReporter* getAchievementReporter() const = 0;

    // The separator of grouped numbers, chosen once the dictionary is read.
    virtual char16_t getThousandsSeparator() const = 0;
    virtual void setThousandsSeparator(char16_t separator) = 0;

    // The current player's sound and display settings; nothing without a player.
    virtual void applySoundSettings() = 0;
    virtual void applyDisplaySettings() = 0;
    // The system arrow, or the game's cursor picture.
    virtual void applyCursor(bool systemCursor) = 0;
    // The mode the device was made with, and a change of it; false when the device was left
    // without a video driver.
    virtual vyk::DeviceCreationParameters& getCreationParams() = 0;
    virtual bool changeVideoMode(const vyk::DeviceCreationParameters& parameters) = 0;
    // Holds the object for the whole game (content loaded once); null is ignored.
    virtual void addKeepAlive(vyk::IRefCounted* object) = 0;
    // The time the last frame took.
    virtual int32_t getLastElapsedMs() const = 0;
    // Draws one frame now (an inactive window draws none by itself).
    virtual void renderFrame() = 0;
    // Decoding ahead of the intro's and the menu's loads (a speed-up only: nothing by default).
    virtual void startDecodingAhead() {}
    virtual void stopDecodingAhead() {}
    // The screens whose pictures are made into textures while the screen before them idles.
    enum class ScreenAhead { Intro, MainMenu };
    // Makes the next picture of the screen's into its texture and holds it until
    // releaseTexturesAhead, so that the screen's own load finds it made; false when none is
    // left (a speed-up only: nothing by default).
    virtual bool makeTextureAhead(ScreenAhead) { return false; }
    virtual void releaseTexturesAhead() {}
    // A screen has been shown: the textures made on use that the next frame does not draw let
    // their pixels go (a memory saving only: nothing by default).
    virtual void dropTexturesNotDrawnNextFrame() {}
};

// What the screens reach through the installed services; each is null without them.
vyk::CVYKDevice* appDevice();
vyk::CContentManager* appContent();
vyk::CProfileManager* appProfiles();
vyk::CSoundManager* appSounds();
// The current player of the device's profile manager, or null.
vyk::CProfile* currentPlayer();

}  // namespace velmora
