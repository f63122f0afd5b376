#pragma once

namespace vyk {

class CVYKDevice;

// A pointer to a device that the device clears when it is destroyed, for objects that may outlive
// it (scene managers, game objects): with it, the device and its users may go in any order. The
// holder checks get() for null before each use. Main thread only, like the device.
class DeviceLink {
public:
    DeviceLink() = default;
    ~DeviceLink() { reset(nullptr); }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    void reset(CVYKDevice* device);
    CVYKDevice* get() const { return m_device; }

private:
    friend class CVYKDevice;
    CVYKDevice* m_device = nullptr;
};

}  // namespace vyk
