#pragma once

#include <cstdint>

#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"
#include "game/base/SceneLookup.h"
#include "game/base/ScreenServices.h"
#include "game/base/TextFitting.h"

namespace vyk {
class CFontResource;
}  // namespace vyk

namespace velmora {

// Every sprite and nine-grid under the node (the node included) loses its picture.
void dropPictures(vyk::BaseNode* node);

// Player names: at most this many characters, no control characters; surrounding spaces go.
inline constexpr uint32_t kMaxPlayerNameLength = 32;
vyk::stringw cleanPlayerName(const vyk::stringw& name);
// The text as literal dictionary text: '%' doubled, so that expanding gives it back unchanged.
vyk::stringw escapeDictionaryText(const vyk::stringw& text);
// The text without the characters the font has no picture for (a pair of surrogates is never
// in our fonts): what a text node would draw as a blank.
vyk::stringw keepDrawableCharacters(const vyk::stringw& text, const vyk::CFontResource* font);

}  // namespace velmora
