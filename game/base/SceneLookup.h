#pragma once

namespace vyk {
class BaseNode;
class TextNode;
}  // namespace vyk

namespace velmora {

// The screens' one way to find the nodes of their scene files by name.

// The direct child of that name, or null (also for a null parent).
vyk::BaseNode* childNamed(const vyk::BaseNode* parent, const char* name);
// The direct child of the scene's direct child "Scene", where scene files put their nodes.
vyk::BaseNode* sceneChild(const vyk::BaseNode* scene, const char* name);
bool isNamed(const vyk::BaseNode* node, const char* name);
// The node as a text, else null.
vyk::TextNode* asTextNode(vyk::BaseNode* node);

}  // namespace velmora
