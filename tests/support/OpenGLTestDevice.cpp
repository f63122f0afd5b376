/*
 * Creates the OpenGL device for display tests. It forces software GL, makes sure a private X
 * display is running, registers the driver, then creates and checks the device; every failure adds
 * a gtest failure and returns a null device.
 */
#include "tests/support/OpenGLTestDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/device/DeviceCreationParameters.h"
#include "engine/video/VideoDriver.h"
#include "engine/video/opengl/RegisterOpenGL.h"
#include "tests/support/XvfbDisplay.h"

namespace vyk::test {

RefPtr<CVYKDevice> createOpenGLTestDevice() {
    return createOpenGLTestDevice(DevicePlatform());
}

RefPtr<CVYKDevice> createOpenGLTestDevice(const DevicePlatform& platform) {
    // Set before the driver is registered or the device created, overwriting any value already
    // there.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (!ensureDisplay()) {
        ADD_FAILURE() << "could not start a private Xvfb server";
        return RefPtr<CVYKDevice>();
    }
    registerOpenGLDriver();
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverOpenGL;
    parameters.width = 1024;
    parameters.height = 768;
    parameters.bits = 32;
    parameters.zBufferBits = 24;
    parameters.fullscreen = false;
    auto device = RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
    if (!device) {
        ADD_FAILURE() << "no OpenGL device";
        return device;
    }
    const IVideoDriver* driver = device->getVideoDriver();
    // A device that was created is not enough: a missing or non-OpenGL driver is also a failure.
    if (driver == nullptr || driver->getDriverType() != kDriverOpenGL) {
        ADD_FAILURE() << "the device has no OpenGL driver";
        return RefPtr<CVYKDevice>();
    }
    return device;
}

}  // namespace vyk::test
