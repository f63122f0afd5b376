#pragma once

#include <cstdint>
#include <span>

#include "engine/core/NameRegistry.h"

namespace velmora {

// The game's sound cues. Code plays cues, never files: the sound pack says which sound, group
// and volume stand behind each name. All are interned when the program starts, in the order of
// the list.
#define VELMORA_SOUND_CUE(name) extern const vyk::NameId kCue##name;
#include "game/base/SoundCueList.h"

// The cue texts in the order of the list.
std::span<const char* const> getSoundCueTexts();

// The level music cue of a club setting: "GameMusicSetting" followed by the setting index.
vyk::NameId getLevelMusicCue(int32_t settingIndex);

// Node and state names several screens share, interned on first use.
vyk::NameId getHolderName();
vyk::NameId getLeftName();
vyk::NameId getRightName();
vyk::NameId getSelfDestructName();
vyk::NameId getNoneName();

}  // namespace velmora
