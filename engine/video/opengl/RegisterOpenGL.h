#pragma once

namespace vyk {

// Hands createOpenGLDriver to the device as the creator of driver type 3. The device sits
// below this library and cannot name the driver itself; call this once before creating a
// device that asks for OpenGL. Calling it again changes nothing.
void registerOpenGLDriver();

}  // namespace vyk
