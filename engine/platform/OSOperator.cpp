#include "engine/platform/OSOperator.h"

#include <SDL.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/Utf.h"
#include "engine/platform/OSVersion.h"

namespace vyk {

namespace {

// /proc files report no size, so read until the end (bounded: cpuinfo grows with the core count).
std::string readFile(const char* path, size_t maxSize) {
    std::string content;
    FILE* file = std::fopen(path, "rb");
    if (!file) return content;
    char buffer[4096];
    size_t n;
    while (content.size() < maxSize && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        content.append(buffer, n);
    }
    std::fclose(file);
    return content;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A non-negative decimal number (digits, optionally a fraction), scaled by 1/divisor and rounded
// to a u32; independent of the C locale. False for no digits, zero or a result above u32.
bool parseScaledDecimal(const char* p, const char* end, double divisor, uint32_t* out) {
    while (p < end && isBlank(*p))
        ++p;
    double value = 0.0;
    bool anyDigit = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10.0 + (*p - '0');
        anyDigit = true;
    }
    if (p < end && *p == '.') {
        double scale = 0.1;
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            value += (*p - '0') * scale;
            scale *= 0.1;
            anyDigit = true;
        }
    }
    while (p < end && (isBlank(*p) || *p == '\n' || *p == '\r'))
        ++p;
    if (!anyDigit || p != end) return false;
    const double rounded = value / divisor + 0.5;
    if (rounded < 1.0 || rounded >= 4294967296.0) return false;
    *out = static_cast<uint32_t>(rounded);
    return true;
}

uint32_t clampKB(uint64_t units, uint64_t unitBytes) {
    // More than 4 TB reads as the largest value rather than wrapping around.
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(units, unitBytes, &bytes)) return static_cast<uint32_t>(kMax);
    const uint64_t kb = bytes / 1024;
    return static_cast<uint32_t>(kb > kMax ? kMax : kb);
}

// Finds the first line of a "key  value" text (/proc files) that starts with key; value is what
// follows the key and the blanks after it, up to the end of that line.
bool findKeyedLine(const char* content, uint32_t length, std::string_view key, const char** value,
                   const char** lineEnd) {
    const char* end = content + length;
    for (const char* line = content; line < end;) {
        const char* stop = line;
        while (stop < end && *stop != '\n')
            ++stop;
        if (static_cast<size_t>(stop - line) > key.size() &&
            std::string_view(line, key.size()) == key) {
            const char* p = line + key.size();
            while (p < stop && isBlank(*p))
                ++p;
            *value = p;
            *lineEnd = stop;
            return true;
        }
        line = stop + 1;
    }
    return false;
}

}  // namespace

stringw COSOperator::getOperatingSystemVersion() {
    return buildLinuxVersionText(readLinuxVersionInfo());
}

void COSOperator::copyToClipboard(const stringw& text) {
    if (text.empty() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    const string utf8 = toUtf8(text);
    // A text that starts with a zero character is empty for the clipboard too; setting "" would
    // clear it.
    if (utf8.c_str()[0] == '\0') return;
    SDL_SetClipboardText(utf8.c_str());
}

stringw COSOperator::getTextFromClipboard() {
    stringw text;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return text;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return text;
    text = fromUtf8(string(utf8));
    SDL_free(utf8);
    return text;
}

bool COSOperator::getProcessorSpeedMHz(uint32_t* out) {
    uint32_t mhz = 0;
    const std::string cpuInfo = readFile("/proc/cpuinfo", 4 * 1024 * 1024);
    bool found = parseCpuInfoMHz(cpuInfo.data(), static_cast<uint32_t>(cpuInfo.size()), &mhz);
    if (!found) {
        const std::string freq =
            readFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 64);
        found = parseCpuFreqKHzToMHz(freq.data(), static_cast<uint32_t>(freq.size()), &mhz);
    }
    if (found && out) *out = mhz;
    return found;
}

bool COSOperator::getSystemMemory(uint32_t* totalKB, uint32_t* availKB) {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return false;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const uint32_t total = clampKB(info.totalram, unit);
    if (totalKB) *totalKB = total;
    if (availKB) {
        // Free pages alone leave out the reclaimable page cache, which other systems count as
        // available; the kernel's own estimate includes it. Kernels before 3.14 lack it.
        const std::string memInfo = readFile("/proc/meminfo", 64 * 1024);
        uint32_t avail = 0;
        if (!parseMemInfoAvailableKB(memInfo.data(), static_cast<uint32_t>(memInfo.size()),
                                     &avail)) {
            avail = clampKB(info.freeram, unit);
        }
        // A container may show /proc figures that differ from sysinfo's.
        *availKB = std::min(avail, total);
    }
    return true;
}

bool parseCpuInfoMHz(const char* content, uint32_t length, uint32_t* mhz) {
    if (!content || !mhz) return false;
    const char* p = nullptr;
    const char* lineEnd = nullptr;
    // The first processor's line decides; a bad value there means no answer.
    if (!findKeyedLine(content, length, "cpu MHz", &p, &lineEnd)) return false;
    return p < lineEnd && *p == ':' && parseScaledDecimal(p + 1, lineEnd, 1.0, mhz);
}

bool parseMemInfoAvailableKB(const char* content, uint32_t length, uint32_t* kb) {
    if (!content || !kb) return false;
    const char* p = nullptr;
    const char* lineEnd = nullptr;
    if (!findKeyedLine(content, length, "MemAvailable:", &p, &lineEnd)) return false;
    uint64_t value = 0;
    bool anyDigit = false;
    for (; p < lineEnd && *p >= '0' && *p <= '9'; ++p) {
        // Saturates: more than 4 TB reads as the largest value.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*p - '0'),
                                   std::numeric_limits<uint32_t>::max());
        anyDigit = true;
    }
    while (p < lineEnd && isBlank(*p))
        ++p;
    if (lineEnd - p >= 2 && p[0] == 'k' && p[1] == 'B') p += 2;
    while (p < lineEnd && (isBlank(*p) || *p == '\r'))
        ++p;
    if (!anyDigit || p != lineEnd) return false;
    *kb = static_cast<uint32_t>(value);
    return true;
}

bool parseCpuFreqKHzToMHz(const char* content, uint32_t length, uint32_t* mhz) {
    if (!content || !mhz) return false;
    return parseScaledDecimal(content, content + length, 1000.0, mhz);
}

}  // namespace vyk
