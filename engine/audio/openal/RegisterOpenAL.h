#pragma once

namespace vyk {

// Hands createOpenALAudioDriver to the device as the creator of audio type 1. The device sits
// below this library and cannot name the driver itself; call this once before asking a device
// for OpenAL. Calling it again changes nothing.
void registerOpenALAudioDriver();

}  // namespace vyk
