/*
 * Registers createOpenGLDriver with the device as the video driver creator for kDriverOpenGL.
 */
#include "engine/video/opengl/RegisterOpenGL.h"

#include "engine/device/Device.h"
#include "engine/video/VideoTypes.h"
#include "engine/video/opengl/OpenGLDriver.h"

namespace vyk {

void registerOpenGLDriver() {
    CVYKDevice::registerVideoDriverCreator(kDriverOpenGL, &createOpenGLDriver);
}

}  // namespace vyk
