#pragma once

namespace vyk {

// The audio device names the engine asks for were chosen for another platform's OpenAL.
// Returns the name to hand to this platform's OpenAL for the given one; null means the
// library's default device. OpenAL Soft has no "Generic Software" device: its default device
// is already its software mixer.
const char* mapOpenALDeviceName(const char* name);

}  // namespace vyk
