#pragma once

// A device on the null driver and the fake platform, with a clock standing at 0: the level and
// its content load and run headless.
#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/video/VideoTypes.h"

namespace velmora::test {

// backend, when given, gets the device's fake platform, to post window messages to.
inline vyk::RefPtr<vyk::CVYKDevice> makeNullDevice(vyk::FakePlatformBackend** backend = nullptr) {
    vyk::DeviceCreationParameters parameters;
    parameters.driverType = vyk::kDriverNull;
    vyk::DevicePlatform platform;
    auto* fake = new vyk::FakePlatformBackend();
    platform.backend = vyk::RefPtr<vyk::IPlatformBackend>::adopt(fake);
    platform.realTime = [] { return 0u; };
    platform.sleep = [](uint32_t) {};
    if (backend != nullptr) *backend = fake;
    return vyk::RefPtr<vyk::CVYKDevice>::adopt(vyk::createDevice(parameters, platform));
}

}  // namespace velmora::test
