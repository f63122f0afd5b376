#pragma once

namespace vyk {
class NodeFactory;
}

namespace velmora {

// Registers the in-game menu and the help under their class names (null: the engine's node
// factory).
void registerOverlayNodeClasses(vyk::NodeFactory* factory = nullptr);

}  // namespace velmora
