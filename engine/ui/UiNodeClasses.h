#pragma once

namespace vyk {

class NodeFactory;

// Registers the control node classes under their class names, so scene files create them.
// False for a null factory.
bool registerUiNodeClasses(NodeFactory* factory);

}  // namespace vyk
