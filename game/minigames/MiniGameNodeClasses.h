#pragma once

namespace vyk {
class IFileSystem;
class NodeFactory;
}  // namespace vyk

namespace velmora {

// Registers the mini-game scenes under their class names, so scene files whose root names one
// create it, and has every new level scene reload the games' configuration files. A null factory
// means the engine's node factory.
void registerMiniGameNodeClasses(vyk::NodeFactory* factory = nullptr);

}  // namespace velmora
