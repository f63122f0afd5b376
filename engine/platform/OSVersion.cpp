/*
 * Turns operating system version facts into one wide display text. For Windows,
 * buildWindowsVersionText takes an already gathered WindowsVersionInfo and picks a Win32s, 9x or
 * NT path. That path chains small lookups, each of which returns a text piece or null. For Linux,
 * readLinuxVersionInfo fills a LinuxVersionInfo from uname and an os-release file, parsed by a
 * line scanner and a shell-style unquoter, and buildLinuxVersionText joins the pieces. Both
 * builders work on plain data, so any values can be rendered without querying the system.
 */
#include "engine/platform/OSVersion.h"

#include <sys/utsname.h>

#include <cstdio>
#include <initializer_list>

#include "engine/core/Utf.h"

namespace vyk {

namespace {

// Several codes share one edition text; any code not listed gives null, so no edition is added.
const char16_t* productInfoEdition(uint32_t productInfoType) {
    switch (productInfoType) {
        case 1:
        case 28:
        case 71:
            return u"Ultimate Edition ";
        case 2:
        case 5:
        case 67:
            return u"Home Basic Edition ";
        case 3:
        case 26:
        case 68:
            return u"Home Premium Edition ";
        case 4:
        case 27:
        case 70:
            return u"Enterprise Edition ";
        case 6:
        case 16:
            return u"Business Edition ";
        case 11:
        case 47:
        case 66:
            return u"Starter Edition ";
        case 48:
        case 49:
        case 69:
            return u"Professional Edition ";
        default:
            return nullptr;
    }
}

// Every major version up to 4 reads as NT. Versions 6.0 and 6.1 split on whether the product type
// is Workstation. Any other version gives null.
const char16_t* ntProductName(const WindowsVersionInfo& info) {
    const int32_t major = info.majorVersion;
    const int32_t minor = info.minorVersion;
    const bool workstation = info.productType == OSProductType::Workstation;
    if (major <= 4) return u"Microsoft Windows NT ";
    if (major == 5 && minor == 0) return u"Microsoft Windows 2000 ";
    if (major == 5 && minor == 1) return u"Microsoft Windows XP ";
    if (major == 6 && minor == 0) {
        return workstation ? u"Microsoft Windows Vista " : u"Microsoft Windows Server 2008 ";
    }
    if (major == 6 && minor == 1) {
        return workstation ? u"Microsoft Windows 7 " : u"Microsoft Windows Server 2008 R2 ";
    }
    return nullptr;
}

// Major version 6 takes its edition from the product-info answer alone. Other versions use the
// product type and suite mask: on a server, DataCenter wins over Enterprise, and DomainController
// or Unknown give null.
const char16_t* extendedEdition(const WindowsVersionInfo& info) {
    if (info.majorVersion == 6) return productInfoEdition(info.productInfoType);
    switch (info.productType) {
        case OSProductType::Workstation:
            return (info.suiteMask & kSuitePersonal) ? u"Personal " : u"Professional ";
        case OSProductType::Server:
            if (info.suiteMask & kSuiteDataCenter) return u"DataCenter Server ";
            if (info.suiteMask & kSuiteEnterprise) return u"Advanced Server ";
            return u"Server ";
        default:
            return nullptr;
    }
}

// The registry text is compared without regard to case; an unknown text gives null.
const char16_t* registryEdition(const stringw& productType) {
    if (productType.equalsIgnoreCase(stringw(u"WINNT"))) return u"Professional ";
    if (productType.equalsIgnoreCase(stringw(u"LANMANNT"))) return u"Server ";
    if (productType.equalsIgnoreCase(stringw(u"SERVERNT"))) return u"Advanced Server ";
    return nullptr;
}

// The letter is read before the major-version check but is used only for major 4. Minors 0, 10 and
// 90 name 95, 98 and Me; any other minor adds nothing.
void appendWindows9x(const WindowsVersionInfo& info, stringw& text) {
    // Letter codes in the second character of the service-pack text mark the later releases.
    const char16_t letter = info.servicePack.size() >= 2 ? info.servicePack[1] : u'\0';
    if (info.majorVersion != 4) return;
    switch (info.minorVersion) {
        case 0:
            text.appendWide(u"Microsoft Windows 95 ");
            if (letter == u'C' || letter == u'B') text.appendWide(u"OSR2 ");
            break;
        case 10:
            text.appendWide(u"Microsoft Windows 98 ");
            if (letter == u'A') text.appendWide(u"SE ");
            break;
        case 90:
            text.appendWide(u"Microsoft Windows Me ");
            break;
        default:
            break;
    }
}

// Example: major 6, minor 1, Workstation, product info 3, service pack "Service Pack 1" and build
// 7601 give "Microsoft Windows 7 Home Premium Edition Service Pack 1 (Build 7601)". Major 4 and
// below put "version 4.0 " before the service pack.
void appendWindowsNT(const WindowsVersionInfo& info, stringw& text) {
    text.appendWide(ntProductName(info));
    if (info.extendedRead) {
        text.appendWide(extendedEdition(info));
    } else {
        text.appendWide(registryEdition(info.registryProductType));
    }

    char number[64];
    if (info.majorVersion > 4) {
        text.append(info.servicePack);
        std::snprintf(number, sizeof number, " (Build %ld)", static_cast<long>(info.buildNumber));
        text.append(stringw(number));
    } else {
        std::snprintf(number, sizeof number, "version %ld.%ld ",
                      static_cast<long>(info.majorVersion), static_cast<long>(info.minorVersion));
        text.append(stringw(number));
        text.append(info.servicePack);
        std::snprintf(number, sizeof number, " (Build %ld)", static_cast<long>(info.buildNumber));
        text.append(stringw(number));
    }
}

void appendUtf8(stringw& text, const string& utf8) {
    text.append(fromUtf8(utf8));
}

// Reads a small text file whole; empty when it cannot be read.
string readSmallFile(const char* path) {
    // Reading stops once 64 KiB or more has been gathered, so the content can run past that by
    // less than one 4096-byte buffer.
    constexpr size_t kMaxSize = 64 * 1024;
    string content;
    FILE* file = std::fopen(path, "rb");
    if (!file) return content;
    char buffer[4096];
    size_t total = 0;
    size_t n;
    while (total < kMaxSize && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        string part;
        part.assign(buffer, static_cast<int32_t>(n));
        content.append(part);
        total += n;
    }
    std::fclose(file);
    return content;
}

// Removes shell-style quoting from an os-release value.
string unquoteValue(const char* value, const char* end) {
    string result;
    char quote = 0;
    for (const char* p = value; p < end; ++p) {
        const char c = *p;
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                result.appendChar(c);
            }
        } else if (c == '\\' && p + 1 < end) {
            const char next = p[1];
            // Inside double quotes only these characters are escaped.
            if (quote == 0 || next == '"' || next == '\\' || next == '$' || next == '`') {
                result.appendChar(next);
                ++p;
            } else {
                result.appendChar(c);
            }
        } else if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote == '"' && c == '"') {
            quote = 0;
        } else {
            result.appendChar(c);
        }
    }
    return result;
}

// Running out of the line before the key ends gives false.
bool startsWith(const char* line, const char* end, const char* key) {
    for (; *key; ++key, ++line) {
        if (line >= end || *line != *key) return false;
    }
    return true;
}

}  // namespace

stringw buildWindowsVersionText(const WindowsVersionInfo& info) {
    stringw text;
    // Neither flag set means no query succeeded, so the text stays empty.
    if (!info.versionRead && !info.extendedRead) return text;
    switch (info.platform) {
        case OSPlatform::Win32s:
            text.appendWide(u"Microsoft Win32s ");
            break;
        case OSPlatform::Windows9x:
            appendWindows9x(info, text);
            break;
        case OSPlatform::WindowsNT:
            appendWindowsNT(info, text);
            break;
    }
    return text;
}

stringw buildLinuxVersionText(const LinuxVersionInfo& info) {
    stringw text;
    // Pieces are joined with single spaces and empty ones are skipped. With only the machine
    // known, the result is "(x86_64)"; with nothing known, it is empty.
    for (const string* piece : {&info.systemName, &info.release, &info.prettyName}) {
        if (piece->empty()) continue;
        if (!text.empty()) text.appendChar(u' ');
        appendUtf8(text, *piece);
    }
    if (!info.machine.empty()) {
        if (!text.empty()) text.appendChar(u' ');
        text.appendChar(u'(');
        appendUtf8(text, info.machine);
        text.appendChar(u')');
    }
    return text;
}

string parseOsReleasePrettyName(const char* content, uint32_t length) {
    string prettyName;
    string name;
    bool havePrettyName = false;
    // Null content leaves end null, so the loop never runs and the empty NAME is returned.
    const char* end = content ? content + length : nullptr;
    const char* line = content;
    while (line && line < end) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        // Keys match only at a line's start, so NAME= never matches a PRETTY_NAME line. The 12 and
        // 5 skip the key texts, and a later line with the same key replaces the earlier value.
        if (startsWith(line, lineEnd, "PRETTY_NAME=")) {
            prettyName = unquoteValue(line + 12, lineEnd);
            havePrettyName = true;
        } else if (startsWith(line, lineEnd, "NAME=")) {
            name = unquoteValue(line + 5, lineEnd);
        }
        line = lineEnd + 1;
    }
    // PRETTY_NAME wins whenever its key appeared, even with an empty value.
    string& result = havePrettyName ? prettyName : name;
    result.trim();
    return result;
}

LinuxVersionInfo readLinuxVersionInfo() {
    LinuxVersionInfo info;
    utsname names{};
    // If uname fails, the system name, release and machine stay empty and drop out of the text.
    if (uname(&names) == 0) {
        info.systemName = string(names.sysname);
        info.release = string(names.release);
        info.machine = string(names.machine);
    }
    string content = readSmallFile("/etc/os-release");
    // The second file is read only when the first gave no content, whether it was missing or
    // empty.
    if (content.empty()) content = readSmallFile("/usr/lib/os-release");
    info.prettyName = parseOsReleasePrettyName(content.c_str(), content.size());
    return info;
}

}  // namespace vyk
