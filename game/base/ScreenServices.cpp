/*
 * Reaches the device, content, profile and sound managers and the current player through the
 * services GBaseSceneNode holds; each step passes a null along, so missing services, device or
 * profile manager give null.
 */
#include "game/base/ScreenServices.h"

#include "engine/content/ProfileManager.h"
#include "engine/device/Device.h"
#include "game/base/BaseSceneNode.h"

namespace velmora {

using namespace vyk;

CVYKDevice* appDevice() {
    IScreenServices* services = GBaseSceneNode::services();
    return services != nullptr ? services->getDevice() : nullptr;
}

CContentManager* appContent() {
    IScreenServices* services = GBaseSceneNode::services();
    return services != nullptr ? services->getContentManager() : nullptr;
}

CProfileManager* appProfiles() {
    // Profiles and sounds are taken from the device, not from the services.
    CVYKDevice* device = appDevice();
    return device != nullptr ? device->getProfileManager() : nullptr;
}

CSoundManager* appSounds() {
    CVYKDevice* device = appDevice();
    return device != nullptr ? device->getSoundManager() : nullptr;
}

CProfile* currentPlayer() {
    CProfileManager* profiles = appProfiles();
    return profiles != nullptr ? profiles->getCurrentProfile() : nullptr;
}

}  // namespace velmora
