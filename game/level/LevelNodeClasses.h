#pragma once

namespace vyk {
class NodeFactory;
}

namespace velmora {

// Registers every node class of the level library under its class name, so level scene files
// and templates create them. A null factory means the engine's node factory.
void registerLevelNodeClasses(vyk::NodeFactory* factory = nullptr);

}  // namespace velmora
