#pragma once

namespace vyk {
class NodeFactory;
}

namespace velmora {

// The front-end classes the application registers itself at start-up (the logos scene and the
// debug statistics overlay).
void registerStartupNodeClasses(vyk::NodeFactory* factory);
// The front-end scenes the intro registers (main menu, player selection, name entry, options,
// credits).
void registerFrontendNodeClasses(vyk::NodeFactory* factory);

}  // namespace velmora
