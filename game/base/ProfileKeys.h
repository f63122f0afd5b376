#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace velmora {

// The keys of the values the game keeps in the profiles, written as the profile files hold them.

// The player's progress: the level to play next (1-based), the highest level unlocked, the last
// level won; "S<act>_LevelIndex" (actSlotKey) remembers each act's map slot.
inline constexpr const char* kLevelIndexKey = "LevelIndex";
inline constexpr const char* kMaxUnlockedLevelIndexKey = "MaxUnlockedLevelIndex";
inline constexpr const char* kLastCompletedLevelIndexKey = "LastCompletedLevelIndex";
// Set by the first win of the last level; the level-completed screen clears it when its Next
// leads to the final credits.
inline constexpr const char* kShowFinalCreditsKey = "ShowFinalCredits";
// 0 plays the normal levels, anything else the easy ones.
inline constexpr const char* kPlayerDifficultyKey = "PlayerDifficulty";
inline constexpr const char* kShowTutorialOnKey = "ShowTutorialOn";

// The acts of the map, each with the slot its map page last showed.
inline constexpr int32_t kActCount = 4;
// "S1_LevelIndex" for act 0, ... (act is 0-based).
vyk::string actSlotKey(int32_t act);

// The player's options.
inline constexpr const char* kSoundOnKey = "SoundOn";
inline constexpr const char* kMusicOnKey = "MusicOn";
inline constexpr const char* kSoundVolumeKey = "SoundVolume";
inline constexpr const char* kMusicVolumeKey = "MusicVolume";
inline constexpr const char* kWindowsCursorKey = "WindowsCursor";
inline constexpr const char* kFullScreenKey = "FullScreen";
inline constexpr const char* kDragViaClickKey = "DragViaClick";

// The common profile's video settings.
inline constexpr const char* kVSyncKey = "VSync";
inline constexpr const char* kAntiAliasKey = "AntiAlias";
inline constexpr const char* kVideoDriverKey = "VideoDriver";

// Cheat builds: the next level start loads the level save file.
inline constexpr const char* kCheatLoadAfterRestartKey = "Cheat_LoadAfterRestart";

}  // namespace velmora
