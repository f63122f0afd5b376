// The logos list and the link files, read from inline documents.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/XMLReader.h"
#include "game/base/LinkFile.h"
#include "game/base/LogosList.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;

// Builds a list, loads it from an inline XML document and returns the sole owning reference.
RefPtr<GLogosList> readLogos(const char* xml) {
    auto list = RefPtr<GLogosList>::adopt(new GLogosList());
    // The document stands on its first element, which the list takes like any other.
    vyk::test::InlineDocument document(xml);
    list->load(document.reader());
    return list;
}

TEST(LogosList, ReadsLogosWithTheirDefaults) {
    auto list = readLogos(
        "<Logos><Logo Image=\"logos/a.png\"/>"
        "<Logo Image=\"b.png\" Time=\"2500\" Skippable=\"true\" Stretched=\"True\" "
        "BgColor=\"FF000000\"/>"
        "<MMLogo Image=\"m.png\" Pos=\"x=-12, y=40\" URL=\"https://example.org\"/></Logos>");
    // Only Logo elements land in logos; MMLogo goes to menuLogos, hence two and one.
    ASSERT_EQ(list->logos.size(), 2u);
    EXPECT_TRUE(list->logos[0].image.equalsChars("logos/a.png"));
    // Attributes left out give defaults: time 0, not skippable, colour 0.
    EXPECT_EQ(list->logos[0].timeMs, 0);
    EXPECT_FALSE(list->logos[0].skippable);
    EXPECT_EQ(list->logos[0].backgroundColor.getArgb(), 0u);
    EXPECT_EQ(list->logos[1].timeMs, 2500);
    EXPECT_TRUE(list->logos[1].skippable);
    // Only the exact text "true" counts.
    EXPECT_FALSE(list->logos[1].stretched);
    EXPECT_EQ(list->logos[1].backgroundColor.getArgb(), 0xFF000000u);
    ASSERT_EQ(list->menuLogos.size(), 1u);
    // The Pos text is split into its two coordinates, keeping the minus sign on x.
    EXPECT_FLOAT_EQ(list->menuLogos[0].position.x, -12.0f);
    EXPECT_FLOAT_EQ(list->menuLogos[0].position.y, 40.0f);
    EXPECT_TRUE(list->menuLogos[0].url.equalsChars("https://example.org"));
}

TEST(LogosList, ReadingEndsWithTheFirstLogosElement) {
    auto list = readLogos(
        "<Root><Logo Image=\"outside.png\"/><Logos><Logo Image=\"in.png\"/></Logos>"
        "<Logo Image=\"after.png\"/></Root>");
    // The logo before the Logos element and the one inside it are both read; the one after the
    // closing tag is not, because reading stops at the end of that first Logos element.
    ASSERT_EQ(list->logos.size(), 2u);
    EXPECT_TRUE(list->logos[0].image.equalsChars("outside.png"));
    EXPECT_TRUE(list->logos[1].image.equalsChars("in.png"));
}

TEST(LogosList, BackgroundColoursAreHexDigitsWithoutPrefix) {
    struct Row {
        const char16_t* text;
        uint32_t value;
    };
    // Parsing stops at the first character that is not a hex digit: "0xFF000000" stops at x
    // leaving 0, and "12zz" gives 0x12; an empty text gives 0 and nine digits give all ones.
    for (const Row& row :
         {Row{u"FF000000", 0xFF000000u}, Row{u"0xFF000000", 0u}, Row{u"ff26324a", 0xFF26324Au},
          Row{u"123456789", 0xFFFFFFFFu}, Row{u"", 0u}, Row{u"12zz", 0x12u}}) {
        EXPECT_EQ(GLogosList::parseHexColor(stringw(row.text)), row.value)
            << toUtf8(stringw(row.text)).c_str();
    }
}

TEST(LinkFile, OnlyTheUrlLineIsUsed) {
    struct Row {
        const char* text;
        const char* url;
    };
    // Only a line that starts exactly with URL= counts, and its value is trimmed; "url = x" is
    // ignored, and with no such line or empty input the result is empty.
    for (const Row& row :
         {Row{"[InternetShortcut]\r\nURL=https://example.org/play\r\n", "https://example.org/play"},
          Row{"[InternetShortcut]\nurl = x\nURL= http://a.b \n", "http://a.b"},
          Row{"[InternetShortcut]\nIconFile=x.ico\n", ""}, Row{"", ""}}) {
        EXPECT_TRUE(findLinkUrl(string(row.text)).equalsChars(row.url)) << row.text;
    }
}

// A file-scheme link, a bare program path and a file that does not exist all make openLinkFile
// answer false.
TEST(LinkFile, NothingButWebLinksIsOpened) {
    vyk::test::TempDir folder;
    const auto path = folder / "website.url";
    std::ofstream(path) << "[InternetShortcut]\nURL=file:///etc/passwd\n";
    EXPECT_FALSE(openLinkFile(fromUtf8(string(path.string().c_str()))));
    std::ofstream(folder / "program.url") << "[InternetShortcut]\nURL=/usr/bin/xterm\n";
    EXPECT_FALSE(openLinkFile(fromUtf8(string((folder / "program.url").string().c_str()))));
    EXPECT_FALSE(openLinkFile(fromUtf8(string((folder / "missing.url").string().c_str()))));
}

}  // namespace
}  // namespace velmora
