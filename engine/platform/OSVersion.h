#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace vyk {

enum class OSPlatform : uint32_t { Win32s = 0, Windows9x = 1, WindowsNT = 2 };
enum class OSProductType : uint8_t {
    Unknown = 0,
    Workstation = 1,
    DomainController = 2,
    Server = 3
};

constexpr uint16_t kSuiteEnterprise = 0x0002;
constexpr uint16_t kSuiteDataCenter = 0x0080;
constexpr uint16_t kSuitePersonal = 0x0200;

// What the Windows version queries report, gathered so the version text is a pure function.
struct WindowsVersionInfo {
    bool versionRead = false;   // basic or extended information was read
    bool extendedRead = false;  // the extended information was read
    OSPlatform platform = OSPlatform::WindowsNT;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t buildNumber = 0;
    stringw servicePack;  // e.g. "Service Pack 1"; on 9x a letter code such as " C"
    uint16_t suiteMask = 0;
    OSProductType productType = OSProductType::Unknown;
    uint32_t productInfoType = 0;  // the product-info function's answer (major version 6)
    stringw registryProductType;   // "ProductType" from the registry, used without extended info
};

// "Microsoft Windows 7 Home Premium Edition Service Pack 1 (Build 7601)" and the like;
// empty when no version information was read.
stringw buildWindowsVersionText(const WindowsVersionInfo& info);

// What uname and os-release report; all texts UTF-8.
struct LinuxVersionInfo {
    string systemName;  // "Linux"
    string release;     // kernel release, e.g. "6.1.0-18-amd64"
    string prettyName;  // e.g. "Debian GNU/Linux 12 (bookworm)"
    string machine;     // e.g. "x86_64"
};

// "Linux 6.1.0-18-amd64 Debian GNU/Linux 12 (bookworm) (x86_64)"; empty pieces are left out.
stringw buildLinuxVersionText(const LinuxVersionInfo& info);

// The PRETTY_NAME value of an os-release file's content (quotes and escapes removed), falling
// back to NAME; empty when neither is present.
string parseOsReleasePrettyName(const char* content, uint32_t length);

// Reads uname and /etc/os-release (or /usr/lib/os-release).
LinuxVersionInfo readLinuxVersionInfo();

}  // namespace vyk
