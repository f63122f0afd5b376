#pragma once

namespace vyk {
class NodeFactory;
}

namespace velmora {

// Registers the front-end scenes the intro makes available (main menu, player selection, name
// entry, options, credits, awards, map, comics, loading) under their class names (null: the
// engine's node factory). The logos scene and the debug statistics overlay are registered by the
// application itself.
void registerFrontendNodeClasses(vyk::NodeFactory* factory = nullptr);

}  // namespace velmora
