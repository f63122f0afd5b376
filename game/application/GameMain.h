#pragma once

namespace velmora {

// The game's process from the single-instance test to the end of the main loop: 0 for a normal
// end or a second instance, 1 when the game could not start. Ends the engine before returning.
int runGame(int argc, char** argv);

}  // namespace velmora
