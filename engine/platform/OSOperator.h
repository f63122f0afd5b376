#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

// Describes the operating system and moves text to and from the clipboard. The clipboard goes
// through SDL and works only once the SDL video subsystem has been initialised (by the device);
// before that, copying does nothing and reading gives the empty text.
class COSOperator : public IRefCounted {
public:
    COSOperator() = default;
    ~COSOperator() override = default;

    // Kernel, distribution and machine, e.g. "Linux 6.1.0-18-amd64 Debian GNU/Linux 12
    // (bookworm) (x86_64)".
    virtual stringw getOperatingSystemVersion();
    // Nothing for an empty text.
    virtual void copyToClipboard(const stringw& text);
    // Empty when the clipboard holds no text.
    virtual stringw getTextFromClipboard();
    // False when the speed is unknown; out may be null.
    virtual bool getProcessorSpeedMHz(uint32_t* out);
    // Physical memory in KB; either pointer may be null. False when it cannot be queried.
    virtual bool getSystemMemory(uint32_t* totalKB, uint32_t* availKB);
};

// The "cpu MHz" of the first processor in /proc/cpuinfo content, rounded; false when absent,
// unreadable or zero.
bool parseCpuInfoMHz(const char* content, uint32_t length, uint32_t* mhz);
// The "MemAvailable" figure (kB) of /proc/meminfo content; false when absent or unreadable.
// Values beyond 32 bits read as the largest value.
bool parseMemInfoAvailableKB(const char* content, uint32_t length, uint32_t* kb);
// A cpufreq frequency file's content (kHz) in MHz, rounded; false when unreadable or zero.
bool parseCpuFreqKHzToMHz(const char* content, uint32_t length, uint32_t* mhz);

}  // namespace vyk
