#pragma once

#include "engine/core/String.h"
#include "engine/io/AtomicFile.h"

namespace vyk {
class IFileSystem;
}  // namespace vyk

namespace velmora {

class GGameLevelScene;

// The level save of the debug keys: the file "save.dat" in the user data folder. The keys belong
// to the gameplay screen, which offers them only in builds with cheats.

// userFolder + "/save.dat".
vyk::stringw levelSavePath(const vyk::stringw& userFolder);

// Writes the level's document through a temporary file renamed into place, so a failed write
// leaves the file as it was; false with an error line when it fails. hooks: tests fail steps.
bool writeLevelSave(GGameLevelScene& level, const vyk::stringw& userFolder,
                    const vyk::AtomicFileHooks& hooks = {});

// At a level start, with load from the player's "Cheat_LoadAfterRestart" setting (cleared by
// the caller): reads the file into the level. A missing file is no error (true, nothing read);
// an unreadable, oversized or damaged one is false with a log line and leaves the level as it
// was. files null: the level's device's file system.
bool readLevelSaveAtStart(GGameLevelScene& level, bool load, const vyk::stringw& userFolder,
                          vyk::IFileSystem* files = nullptr);

}  // namespace velmora
