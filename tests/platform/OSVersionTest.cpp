/*
 * Tests the version texts built from Windows version data and from Linux uname and os-release
 * data. Helpers fill in a WindowsVersionInfo marked as read, optionally with product type, suite
 * mask and product-info type, or without extended data so the registry product string is used
 * instead. A parameterized table, with each case named, covers the 9x, NT 4, 5.x and 6.x naming
 * rules; a second test maps product-info codes to edition words. The Linux part covers joining the
 * text pieces, decoding UTF-8, parsing os-release with its quoting rules and length limit, and
 * reading the running system.
 */
#include "engine/platform/OSVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/Utf.h"

namespace vyk {
namespace {

// Turns the wide text into a UTF-8 std::string for comparison and printing.
std::string narrow(const stringw& text) {
    return toUtf8(text).c_str();
}

// Sets both read flags, so the builder uses every field given here.
WindowsVersionInfo windows(OSPlatform platform, int32_t major, int32_t minor, int32_t build,
                           const char16_t* servicePack) {
    WindowsVersionInfo info;
    info.versionRead = true;
    info.extendedRead = true;
    info.platform = platform;
    info.majorVersion = major;
    info.minorVersion = minor;
    info.buildNumber = build;
    info.servicePack = stringw(servicePack);
    return info;
}

// The suite mask and product-info type default to 0, which the tables treat as neither suite nor
// edition.
WindowsVersionInfo nt(int32_t major, int32_t minor, int32_t build, const char16_t* servicePack,
                      OSProductType type, uint16_t suite = 0, uint32_t productInfo = 0) {
    WindowsVersionInfo info = windows(OSPlatform::WindowsNT, major, minor, build, servicePack);
    info.productType = type;
    info.suiteMask = suite;
    info.productInfoType = productInfo;
    return info;
}

// With the extended flag cleared, the edition comes from the registry product string. The tables
// show this string is matched without regard to case.
WindowsVersionInfo ntWithoutExtended(int32_t major, int32_t minor, int32_t build,
                                     const char16_t* servicePack, const char16_t* registry) {
    WindowsVersionInfo info = windows(OSPlatform::WindowsNT, major, minor, build, servicePack);
    info.extendedRead = false;
    info.registryProductType = stringw(registry);
    return info;
}

struct VersionCase {
    const char* name;
    WindowsVersionInfo info;
    const char* expected;
};

// gtest prints a failing parameter through this function, so only the case's name appears.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowsVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WindowsVersionTextTest, BuildsTheText) {
    EXPECT_EQ(narrow(buildWindowsVersionText(GetParam().info)), GetParam().expected);
}

using PT = OSProductType;
constexpr OSPlatform k9x = OSPlatform::Windows9x;

// The lambda names each instance after its case, so these names must be unique valid test names.
// The two spaces in "3.51  (Build" show that an empty service pack keeps both spaces around it.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowsVersionTextTest,
    ::testing::Values(
        VersionCase{"NothingRead", WindowsVersionInfo{}, ""},
        VersionCase{"Win32s", windows(OSPlatform::Win32s, 3, 10, 0, u"x"), "Microsoft Win32s "},
        // 9x: nothing but the name, the letter code is the second service-pack character.
        VersionCase{"Win95", windows(k9x, 4, 0, 950, u""), "Microsoft Windows 95 "},
        VersionCase{"Win95OSR2C", windows(k9x, 4, 0, 1111, u" C"), "Microsoft Windows 95 OSR2 "},
        VersionCase{"Win95OSR2B", windows(k9x, 4, 0, 1111, u" B"), "Microsoft Windows 95 OSR2 "},
        VersionCase{"Win95LetterA", windows(k9x, 4, 0, 950, u" A"), "Microsoft Windows 95 "},
        VersionCase{"Win95LetterFirst", windows(k9x, 4, 0, 950, u"C"), "Microsoft Windows 95 "},
        VersionCase{"Win98", windows(k9x, 4, 10, 1998, u" B"), "Microsoft Windows 98 "},
        VersionCase{"Win98SE", windows(k9x, 4, 10, 2222, u" A"), "Microsoft Windows 98 SE "},
        VersionCase{"WinMe", windows(k9x, 4, 90, 3000, u" A"), "Microsoft Windows Me "},
        VersionCase{"Win9xOther", windows(k9x, 4, 20, 3000, u""), ""},
        // NT 4 and older: "version major.minor".
        VersionCase{"NT4Workstation", nt(4, 0, 1381, u"Service Pack 6", PT::Workstation),
                    "Microsoft Windows NT Professional version 4.0 Service Pack 6 (Build 1381)"},
        VersionCase{"NT351Server", nt(3, 51, 1057, u"", PT::Server),
                    "Microsoft Windows NT Server version 3.51  (Build 1057)"},
        VersionCase{"NT4RegistryWinNT", ntWithoutExtended(4, 0, 1381, u"Service Pack 3", u"WinNT"),
                    "Microsoft Windows NT Professional version 4.0 Service Pack 3 (Build 1381)"},
        VersionCase{"NT4RegistryLanmanNT",
                    ntWithoutExtended(4, 0, 1381, u"Service Pack 3", u"lanmannt"),
                    "Microsoft Windows NT Server version 4.0 Service Pack 3 (Build 1381)"},
        VersionCase{"NT4RegistryServerNT",
                    ntWithoutExtended(4, 0, 1381, u"Service Pack 3", u"SERVERNT"),
                    "Microsoft Windows NT Advanced Server version 4.0 Service Pack 3 (Build 1381)"},
        VersionCase{"NT4RegistryUnknown", ntWithoutExtended(4, 0, 1381, u"", u"WINNTX"),
                    "Microsoft Windows NT version 4.0  (Build 1381)"},
        // 5.x: edition from product type and suite mask.
        VersionCase{"Win2000Professional", nt(5, 0, 2195, u"Service Pack 4", PT::Workstation),
                    "Microsoft Windows 2000 Professional Service Pack 4 (Build 2195)"},
        VersionCase{"Win2000DataCenter",
                    nt(5, 0, 2195, u"", PT::Server, kSuiteDataCenter | kSuiteEnterprise),
                    "Microsoft Windows 2000 DataCenter Server  (Build 2195)"},
        VersionCase{"Win2000Advanced", nt(5, 0, 2195, u"", PT::Server, kSuiteEnterprise),
                    "Microsoft Windows 2000 Advanced Server  (Build 2195)"},
        VersionCase{"Win2000Server", nt(5, 0, 2195, u"", PT::Server, kSuitePersonal),
                    "Microsoft Windows 2000 Server  (Build 2195)"},
        VersionCase{"Win2000DomainController",
                    nt(5, 0, 2195, u"Service Pack 4", PT::DomainController, kSuiteDataCenter),
                    "Microsoft Windows 2000 Service Pack 4 (Build 2195)"},
        VersionCase{"XPHome", nt(5, 1, 2600, u"Service Pack 3", PT::Workstation, kSuitePersonal),
                    "Microsoft Windows XP Personal Service Pack 3 (Build 2600)"},
        VersionCase{"XPProfessional", nt(5, 1, 2600, u"Service Pack 2", PT::Workstation),
                    "Microsoft Windows XP Professional Service Pack 2 (Build 2600)"},
        VersionCase{"Server2003HasNoName", nt(5, 2, 3790, u"Service Pack 2", PT::Server),
                    "Server Service Pack 2 (Build 3790)"},
        // 5.x without extended information reads the registry even above NT 4.
        VersionCase{"Win2000Registry", ntWithoutExtended(5, 0, 2195, u"", u"ServerNT"),
                    "Microsoft Windows 2000 Advanced Server  (Build 2195)"},
        // 6.x: edition from the product-info type; the suite mask no longer counts.
        VersionCase{"Win7HomePremium", nt(6, 1, 7601, u"Service Pack 1", PT::Workstation, 0, 3),
                    "Microsoft Windows 7 Home Premium Edition Service Pack 1 (Build 7601)"},
        VersionCase{"VistaUltimate", nt(6, 0, 6002, u"Service Pack 2", PT::Workstation, 0, 1),
                    "Microsoft Windows Vista Ultimate Edition Service Pack 2 (Build 6002)"},
        VersionCase{"Server2008Unlisted", nt(6, 0, 6001, u"Service Pack 1", PT::Server, 0, 7),
                    "Microsoft Windows Server 2008 Service Pack 1 (Build 6001)"},
        VersionCase{"Server2008R2Enterprise",
                    nt(6, 1, 7600, u"", PT::DomainController, kSuiteEnterprise, 4),
                    "Microsoft Windows Server 2008 R2 Enterprise Edition  (Build 7600)"},
        VersionCase{"Win7SuiteIgnored", nt(6, 1, 7600, u"", PT::Workstation, kSuitePersonal, 0),
                    "Microsoft Windows 7  (Build 7600)"},
        VersionCase{"Win8HasNoName", nt(6, 2, 9200, u"", PT::Workstation, 0, 48),
                    "Professional Edition  (Build 9200)"}),
    [](const ::testing::TestParamInfo<VersionCase>& row) { return row.param.name; });

// All three codes in a row must give the same edition. The last row's codes, 0, 7 and 100, give no
// edition word at all.
TEST(WindowsVersionTextTest, ProductInfoTypesMapToEditions) {
    struct Row {
        uint32_t types[3];
        const char* edition;
    };
    const Row rows[] = {
        {{1, 28, 71}, "Ultimate Edition "},      {{2, 5, 67}, "Home Basic Edition "},
        {{3, 26, 68}, "Home Premium Edition "},  {{4, 27, 70}, "Enterprise Edition "},
        {{6, 16, 6}, "Business Edition "},       {{11, 47, 66}, "Starter Edition "},
        {{48, 49, 69}, "Professional Edition "}, {{0, 7, 100}, ""},
    };
    for (const Row& row : rows) {
        for (uint32_t type : row.types) {
            SCOPED_TRACE(type);
            // A fixed Windows 7 workstation, so only the edition part of the text changes between
            // rows.
            const WindowsVersionInfo info = nt(6, 1, 7600, u"SP", PT::Workstation, 0, type);
            EXPECT_EQ(narrow(buildWindowsVersionText(info)),
                      std::string("Microsoft Windows 7 ") + row.edition + "SP (Build 7600)");
        }
    }
}

// The pieces are joined with spaces and the machine goes in parentheses. An empty piece is dropped
// together with its separator, and all pieces empty give empty text.
TEST(LinuxVersionTextTest, JoinsThePiecesAndSkipsEmptyOnes) {
    struct Row {
        LinuxVersionInfo info;
        const char* expected;
    };
    const Row rows[] = {
        {{string("Linux"), string("6.1.0-18-amd64"), string("Debian GNU/Linux 12 (bookworm)"),
          string("x86_64")},
         "Linux 6.1.0-18-amd64 Debian GNU/Linux 12 (bookworm) (x86_64)"},
        {{string("Linux"), string("5.15.0"), string(), string("aarch64")},
         "Linux 5.15.0 (aarch64)"},
        {{string("Linux"), string("5.15.0"), string("Alpine"), string()}, "Linux 5.15.0 Alpine"},
        {{}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(narrow(buildLinuxVersionText(row.info)), row.expected);
    }
}

TEST(LinuxVersionTextTest, DecodesUtf8Names) {
    LinuxVersionInfo info{string("Linux"), string("6.1"), string("Ubuntu \xC3\xA9t\xC3\xA9"),
                          string("x86_64")};
    // The UTF-8 bytes of the distribution name must come out as the matching UTF-16 characters.
    EXPECT_EQ(buildLinuxVersionText(info), stringw(u"Linux 6.1 Ubuntu \u00E9t\u00E9 (x86_64)"));
}

// PRETTY_NAME wins over NAME, and NAME is used only when PRETTY_NAME is missing; a PRETTY_NAME set
// to "" still gives "". Values may be in double quotes, single quotes or none. Backslash escapes
// before a quote, '$' or a backslash are undone, but "\n" is kept as it stands. A trailing
// carriage return is dropped. Comment lines and keys that merely contain the name are skipped. An
// unterminated quote takes the rest of the text.
TEST(OsReleaseTest, ReadsPrettyName) {
    struct Row {
        const char* content;
        const char* expected;
    };
    const Row rows[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"PRETTY_NAME=Arch\n", "Arch"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$x \\\\ \\n\"", "Say \"hi\" $x \\ \\n"},
        {"PRETTY_NAME=\"Windows line ends\"\r\nID=x\r\n", "Windows line ends"},
        {"# PRETTY_NAME=\"comment\"\nNAME=Gentoo\n", "Gentoo"},
        {"XPRETTY_NAME=wrong\nNAME=\"Void\"\n", "Void"},
        {"NAME=Fallback\nPRETTY_NAME=\"\"\n", ""},
        {"PRETTY_NAME=\"unterminated", "unterminated"},
        {"ID=none\n", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        EXPECT_STREQ(
            parseOsReleasePrettyName(row.content, static_cast<uint32_t>(std::strlen(row.content)))
                .c_str(),
            row.expected);
    }
}

TEST(OsReleaseTest, StopsAtTheGivenLength) {
    const char content[] = "PRETTY_NAME=Cut\nNAME=Beyond";
    // 16 bytes cover exactly "PRETTY_NAME=Cut\n". 5 bytes leave only "PRETT", so no key is found.
    // A null pointer gives "" whatever the length.
    EXPECT_STREQ(parseOsReleasePrettyName(content, 16).c_str(), "Cut");
    EXPECT_STREQ(parseOsReleasePrettyName(content, 5).c_str(), "");
    EXPECT_STREQ(parseOsReleasePrettyName(nullptr, 10).c_str(), "");
}

// Runs on the live machine: the system name must be exactly "Linux", and the release and machine
// must not be empty.
TEST(LinuxVersionInfoTest, ReadsThisSystem) {
    const LinuxVersionInfo info = readLinuxVersionInfo();
    EXPECT_STREQ(info.systemName.c_str(), "Linux");
    EXPECT_FALSE(info.release.empty());
    EXPECT_FALSE(info.machine.empty());
}

}  // namespace
}  // namespace vyk
