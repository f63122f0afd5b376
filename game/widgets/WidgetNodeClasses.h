#pragma once

namespace vyk {
class NodeFactory;
}

namespace velmora {

// Registers every node class of the widgets library under its class name (null: the engine's
// node factory).
void registerWidgetNodeClasses(vyk::NodeFactory* factory = nullptr);

}  // namespace velmora
