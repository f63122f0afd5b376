#pragma once

namespace vyk {
class NodeFactory;
}

namespace velmora {

// Registers every node class of the screens library under its class name, so the gameplay
// screens' scene files create them. A null factory means the engine's node factory.
void registerScreenNodeClasses(vyk::NodeFactory* factory = nullptr);

}  // namespace velmora
