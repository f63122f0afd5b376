/*
 * Passes every name through unchanged except null and "Generic Software", which both become null.
 */
#include "engine/platform/AudioDeviceNames.h"

#include <cstring>

namespace vyk {

const char* mapOpenALDeviceName(const char* name) {
    if (name == nullptr || std::strcmp(name, "Generic Software") == 0) return nullptr;
    return name;
}

}  // namespace vyk
