#pragma once

#include "engine/core/String.h"

namespace vyk {
class BaseNode;
class ControlNode;
}  // namespace vyk

namespace velmora {

// Damaged scene files are told once, naming the file, and the screens then fall back to what
// lets the player go on (Escape, or the screen before).

// "<file>: <what>" as a warning.
void warnAboutFile(const vyk::stringw& file, const char* what);

// Says what happens instead of a scene file that gave no scene: "<file>: is missing; <then>". The
// content manager leaves a top-level load's failure to its caller, but the reader of a file that
// is there has said why it gave no scene, so such a file is told again only with alsoWhenThere
// ("<file>: gives no scene; <then>").
void tellSceneNotOpened(const vyk::stringw& file, const char* then, bool alsoWhenThere = false);

// A button a screen cannot work without.
struct RequiredButton {
    const char* name;      // as the scene file names it
    const char* screen;    // "the shop"
    const char* purpose;   // "to go on to the level"
    const char* fallback;  // "Escape goes on in its place"
};

// The button of that name at any depth below root; without it one warning
// "<file>: <screen> has no <name> <purpose>; <fallback>" and null.
vyk::ControlNode* findRequiredButton(const vyk::BaseNode* root, const vyk::stringw& file,
                                     const RequiredButton& button);

// The file a scene was loaded from (its content name).
vyk::stringw sceneFileOf(const vyk::BaseNode* scene);

}  // namespace velmora
