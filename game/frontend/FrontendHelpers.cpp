#include "game/frontend/FrontendHelpers.h"

#include "engine/content/ProfileManager.h"
#include "engine/device/Device.h"
#include "engine/scene/BaseNode.h"
#include "game/application/Application.h"

namespace velmora {

using namespace vyk;

CVYKDevice* appDevice() {
    return g_application != nullptr ? g_application->getDevice() : nullptr;
}

CContentManager* appContent() {
    return g_application != nullptr ? g_application->getContentManager() : nullptr;
}

CProfileManager* appProfiles() {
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

BaseNode* findSceneChild(const BaseNode* scene, const char* name) {
    BaseNode* holder = scene != nullptr ? scene->findChild(NameId("Scene"), 1) : nullptr;
    return holder != nullptr ? holder->findChild(NameId(name), 1) : nullptr;
}

bool hasName(const BaseNode* node, const char* name) {
    return node != nullptr && node->getName() == NameId(name);
}

stringw cleanPlayerName(const stringw& name) {
    stringw out;
    for (uint32_t i = 0; i < name.size() && out.size() < kMaxPlayerNameLength; ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        out.appendChar(c);
    }
    out.trim();
    return out;
}

stringw escapeDictionaryText(const stringw& text) {
    stringw out;
    for (uint32_t i = 0; i < text.size(); ++i) {
        out.appendChar(text[i]);
        if (text[i] == u'%') out.appendChar(u'%');
    }
    return out;
}

}  // namespace velmora
