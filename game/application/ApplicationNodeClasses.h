#pragma once

namespace vyk {
class NodeFactory;
}

namespace velmora {

// Registers the classes the application needs before the intro has run (the logos scene with
// its rectangles, the debug statistics overlay and the intro itself) under their class names
// (null: the engine's node factory).
void registerApplicationNodeClasses(vyk::NodeFactory* factory = nullptr);

}  // namespace velmora
