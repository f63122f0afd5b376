#pragma once

#include <cstdint>

#include "engine/core/NameRegistry.h"

namespace vyk {
class SceneNode;
}

namespace velmora {

// Whether a scene of the type lies below from on its chain of previous scenes.
bool hasSceneOfTypeBelow(const vyk::SceneNode* from, int32_t typeId);

// Closes from and every scene above the city map back to the map. A level opened without the
// map below (straight from the menu, as tests and tools open one) goes back to the main menu
// instead. Empty states are the scene manager's defaults. False when neither is below from or
// the scene manager refuses the close.
bool closeToMapOrMenu(vyk::SceneNode* from, vyk::NameId outState = vyk::NameId(),
                      vyk::NameId inState = vyk::NameId());

}  // namespace velmora
