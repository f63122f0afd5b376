#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace vyk {
class BaseNode;
class CProfile;
class TextNode;
}  // namespace vyk

namespace velmora {

class GCounterTextNode;

// The direct child of the scene's direct child "Scene", or null.
vyk::BaseNode* sceneChild(const vyk::BaseNode* scene, const char* name);
bool isNamed(const vyk::BaseNode* node, const char* name);
// The node as a text (is-kind-of 2) or a counter text (1124), else null.
vyk::TextNode* asTextNode(vyk::BaseNode* node);
GCounterTextNode* asCounterText(vyk::BaseNode* node);

// The current player of the application's profile manager, or null.
vyk::CProfile* currentPlayerProfile();

// A shown amount cut to a whole number, saturating instead of overflowing (NaN gives 0).
int32_t truncateToInt(float value);
// The number grouped with the application-wide thousands separator.
vyk::stringw groupedNumber(int32_t value);

}  // namespace velmora
