/*
 * Walks a scene's chain of previous scenes, bounded against loops, and uses it to close back to
 * the city map, or to the main menu when no map is below.
 */
#include "game/base/SceneNavigation.h"

#include "engine/scene/SceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace velmora {

using namespace vyk;

namespace {

// The scene manager bounds its own walks the same way: a broken chain could loop.
constexpr int32_t kMaxSceneChain = 1024;

}  // namespace

bool hasSceneOfTypeBelow(const SceneNode* from, int32_t typeId) {
    if (from == nullptr) return false;
    int32_t steps = 0;
    // The walk starts at the previous scene, so from itself never counts, and stops after 1024
    // steps.
    for (const SceneNode* scene = from->getPreviousScene();
         scene != nullptr && steps < kMaxSceneChain; scene = scene->getPreviousScene(), ++steps) {
        if (scene->getTypeId() == typeId) return true;
    }
    return false;
}

bool closeToMapOrMenu(SceneNode* from, NameId outState, NameId inState) {
    if (from == nullptr) return false;
    const int32_t target = hasSceneOfTypeBelow(from, kNodeTypeIdMapScene)
                               ? kNodeTypeIdMapScene
                               : kNodeTypeIdMainMenuScene;
    return from->closeToSceneOfType(target, outState, inState);
}

}  // namespace velmora
