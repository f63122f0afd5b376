#pragma once

#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"

namespace vyk::test {

// The display tests' device: a 1024 x 768 window (32-bit colour, 24-bit depth) drawn by the
// OpenGL driver on Mesa's software renderer, on this process's private Xvfb server. Registers
// the OpenGL driver first. Null, after a test failure that says why, when no such device could
// be made; callers ASSERT on the result. A platform with a clock of its own lets a test step
// time itself while the window's messages still come from the X server.
RefPtr<CVYKDevice> createOpenGLTestDevice();
RefPtr<CVYKDevice> createOpenGLTestDevice(const DevicePlatform& platform);

}  // namespace vyk::test
