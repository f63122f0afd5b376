#include "game/screens/ScreenHelpers.h"

#include <cmath>

#include "engine/content/ProfileManager.h"
#include "engine/core/TextHelpers.h"
#include "engine/device/Device.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/TextNode.h"
#include "game/application/Application.h"
#include "game/widgets/CounterTextNode.h"

namespace velmora {

using namespace vyk;

BaseNode* sceneChild(const BaseNode* scene, const char* name) {
    BaseNode* holder = scene != nullptr ? scene->findChild(NameId("Scene"), 1) : nullptr;
    return holder != nullptr ? holder->findChild(NameId(name), 1) : nullptr;
}

bool isNamed(const BaseNode* node, const char* name) {
    return node != nullptr && node->getName() == NameId(name);
}

TextNode* asTextNode(BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdTextNode) ? static_cast<TextNode*>(node)
                                                                  : nullptr;
}

GCounterTextNode* asCounterText(BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdCounterTextNode)
               ? static_cast<GCounterTextNode*>(node)
               : nullptr;
}

CProfile* currentPlayerProfile() {
    CVYKDevice* device = g_application != nullptr ? g_application->getDevice() : nullptr;
    CProfileManager* profiles = device != nullptr ? device->getProfileManager() : nullptr;
    return profiles != nullptr ? profiles->getCurrentProfile() : nullptr;
}

int32_t truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

stringw groupedNumber(int32_t value) {
    const char16_t separator =
        g_application != nullptr ? g_application->getThousandsSeparator() : u',';
    return formatIntGrouped(value, separator);
}

}  // namespace velmora
