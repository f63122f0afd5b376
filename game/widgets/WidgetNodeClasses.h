#pragma once

namespace velmora {

// Registers every node class of the widgets library with the engine's node factory under its
// class name.
void registerWidgetNodeClasses();

}  // namespace velmora
