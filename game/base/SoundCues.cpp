/*
 * Builds the sound cue ids and their texts from one macro list, so both follow the list's order.
 * It also makes level music cue names from a setting index and interns a few shared node and state
 * names the first time each is asked for.
 */
#include "game/base/SoundCues.h"

#include "engine/core/String.h"

namespace velmora {

namespace {

// Each list entry expands to its name as a string literal, so the array holds one text per cue, in
// list order.
constexpr const char* kCueTexts[] = {
#define VELMORA_SOUND_CUE(name) #name,
#include "game/base/SoundCueList.h"
};

}  // namespace

// Definition order is initialisation order within this file, so the ids come out in the list's
// order.
#define VELMORA_SOUND_CUE(name) const vyk::NameId kCue##name(#name);
#include "game/base/SoundCueList.h"

std::span<const char* const> getSoundCueTexts() {
    return kCueTexts;
}

vyk::NameId getLevelMusicCue(int32_t settingIndex) {
    vyk::string text("GameMusicSetting");
    // Setting index 3, for example, gives the name "GameMusicSetting3".
    text.appendInt(settingIndex);
    return vyk::NameId(text);
}

vyk::NameId getHolderName() {
    // The function-local static interns the name on the first call; later calls return the same
    // id.
    static const vyk::NameId name("Holder");
    return name;
}

vyk::NameId getLeftName() {
    static const vyk::NameId name("Left");
    return name;
}

vyk::NameId getRightName() {
    static const vyk::NameId name("Right");
    return name;
}

vyk::NameId getSelfDestructName() {
    static const vyk::NameId name("SelfDestruct");
    return name;
}

vyk::NameId getNoneName() {
    static const vyk::NameId name("None");
    return name;
}

}  // namespace velmora
