/*
 * Finds a scene's nodes by name and casts them to text nodes; every lookup gives null when handed
 * a null node.
 */
#include "game/base/SceneLookup.h"

#include "engine/core/NameRegistry.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/TextNode.h"

namespace velmora {

using namespace vyk;

BaseNode* childNamed(const BaseNode* parent, const char* name) {
    return parent != nullptr ? parent->findChild(NameId(name), 1) : nullptr;
}

BaseNode* sceneChild(const BaseNode* scene, const char* name) {
    // A scene without a "Scene" child gives null here, since childNamed takes a null parent.
    return childNamed(childNamed(scene, "Scene"), name);
}

bool isNamed(const BaseNode* node, const char* name) {
    return node != nullptr && node->getName() == NameId(name);
}

TextNode* asTextNode(BaseNode* node) {
    return kindCast<TextNode>(node);
}

}  // namespace velmora
