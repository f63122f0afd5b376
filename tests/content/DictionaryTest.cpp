/*
 * Tests the text dictionary: lookup with a %key% fallback, expansion of %key% references inside a
 * text, #p placeholders filled from up to four arguments, and reading entries from two XML shapes.
 * readerFor turns a literal document into an XML reader over an in-memory file. The fixture seeds
 * six entries that the expansion and formatting cases rely on, and the last test checks that the
 * global accessor hands out one shared instance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "engine/content/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"

namespace vyk {
namespace {

// The UTF-16 units are copied so EXPECT_EQ can compare the result with u"" literals and print both
// sides on failure.
std::u16string dictStr(const stringw& text) {
    return std::u16string(text.c_str(), text.size());
}

// A reader over an 8-bit document; the stream is dropped once the reader has read it.
RefPtr<CXMLReader> readerFor(const char* document) {
    // strlen leaves out the terminator, so the file holds exactly the document's bytes.
    const int32_t size = static_cast<int32_t>(std::strlen(document));
    auto* data = new char[size];
    std::memcpy(data, document, size);
    auto* file = new CMemoryFile(data, size, stringw(u"dictionary.xml"), true);
    auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(file));
    file->drop();
    return reader;
}

class DictionaryTest : public ::testing::Test {
protected:
    // Self and Chain hold % references for the no-re-expansion cases. Score and Five hold #p
    // placeholders for the formatting cases.
    DictionaryTest() {
        m_dictionary->setText("Yes", u"Oui");
        m_dictionary->setText("No", u"Non");
        m_dictionary->setText("Self", u"%Self%");
        m_dictionary->setText("Chain", u"[%Yes%]");
        m_dictionary->setText("Score", u"#p of #P");
        m_dictionary->setText("Five", u"#p#p#p#p#p");
    }

    RefPtr<CDictionary> m_dictionary = RefPtr<CDictionary>::adopt(new CDictionary());
};

TEST_F(DictionaryTest, MissingKeyShowsBetweenPercentSigns) {
    EXPECT_EQ(dictStr(m_dictionary->getText("Title")), u"%Title%");
    // An empty key still gets its two percent signs, giving "%%".
    EXPECT_EQ(dictStr(m_dictionary->getText("")), u"%%");
    // Keys are exact and case-sensitive.
    EXPECT_EQ(dictStr(m_dictionary->getText("yes")), u"%yes%");

    // setText on an existing key replaces its text.
    m_dictionary->setText("Yes", u"Ja");
    EXPECT_EQ(dictStr(m_dictionary->getText("Yes")), u"Ja");
    m_dictionary->clear();
    // clear removes all six fixture entries as well as the replaced one.
    EXPECT_EQ(m_dictionary->getEntryCount(), 0u);
    EXPECT_EQ(dictStr(m_dictionary->getText("Yes")), u"%Yes%");
}

TEST_F(DictionaryTest, ExpandText) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Read the table this way: "%%" is a literal percent sign, a lone trailing % stays, and an
    // unknown key keeps its percent signs around it.
    const Case cases[] = {
        {u"", u""},
        {u"%", u"%"},
        {u"x", u"x"},
        {u"50%%", u"50%"},
        {u"50%", u"50%"},
        {u"%%Yes%%", u"%Yes%"},
        {u"a %Yes% b", u"a Oui b"},
        {u"%Yes%%No%", u"OuiNon"},
        {u"%Yes%", u"Oui"},
        {u"%Missing% here", u"%Missing% here"},
        // An unclosed reference drops the rest of the text.
        {u"a%bc", u"a"},
        {u"%a", u""},
        {u"%Yes% then %No", u"Oui then "},
        // Replacement texts are inserted once, never expanded again, so a text that names
        // itself cannot loop.
        {u"%Self%", u"%Self%"},
        {u"<%Chain%>", u"<[%Yes%]>"},
    };
    // The index in the message tells which row failed.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(dictStr(m_dictionary->expandText(stringw(cases[i].text))), cases[i].expected)
            << "case " << i;
    }
}

TEST_F(DictionaryTest, ExpandTextLooksKeysUpThroughGetText) {
    // getText is overridden, so these expectations only hold if expandText and formatText look
    // keys up through the virtual getText.
    class Upper : public CDictionary {
    public:
        stringw getText(const string& key) const override {
            stringw text(u"<");
            text.append(stringw(key.c_str()));
            text.appendChar(u'>');
            return text;
        }
    };
    Upper upper;
    EXPECT_EQ(dictStr(upper.expandText(stringw(u"a%K%b"))), u"a<K>b");
    // formatText also takes its template from getText. "<x>" holds no #p, so the argument "1" is
    // never used.
    EXPECT_EQ(dictStr(upper.formatText("x", stringw(u"1"), {}, {}, {})), u"<x>");
}

TEST_F(DictionaryTest, FormatText) {
    // These templates cover the hash edge cases in the table below.
    m_dictionary->setText("Hash", u"a#");
    m_dictionary->setText("Other", u"#x #p");
    m_dictionary->setText("Double", u"##p");
    m_dictionary->setText("Only", u"#p");
    m_dictionary->setText("Short", u"#");
    m_dictionary->setText("Empty", u"[#p][#p]");

    struct Case {
        const char* key;
        const char16_t* expected;
    };
    // "#x" is not a placeholder. In "##p" the first # stays and "#p" is filled. A lone "#" at the
    // end is kept.
    const Case cases[] = {
        {"Score", u"A of B"},
        // After four placeholders the rest stays as written.
        {"Five", u"ABCD#p"},
        {"Hash", u"a#"},
        {"Other", u"#x A"},
        {"Double", u"#A"},
        {"Only", u"A"},
        {"Short", u"#"},
        {"Missing", u"%Missing%"},
    };
    // Exactly four arguments, A to D, are passed.
    const stringw a(u"A"), b(u"B"), c(u"C"), d(u"D");
    for (const Case& row : cases) {
        EXPECT_EQ(dictStr(m_dictionary->formatText(row.key, a, b, c, d)), row.expected) << row.key;
    }
    // An empty argument still uses up its placeholder.
    EXPECT_EQ(dictStr(m_dictionary->formatText("Empty", stringw(), b, c, d)), u"[][B]");
}

TEST_F(DictionaryTest, ReadsBothFormsAndLaterDocumentsOverride) {
    m_dictionary->clear();
    // First shape: each entry is <s n="key">text</s> inside Dictionary. Entities are decoded, and
    // elements other than s are skipped.
    auto first = readerFor(
        "<?xml version=\"1.0\"?>\n"
        "<Dictionary>\n"
        "\t<s n=\"Play\">Play &amp; win</s>\n"
        "\t<s n=\"Quit\">Quit</s>\n"
        "\t<s n=\"Blank\"></s>\n"
        "\t<s n=\"\">ignored</s>\n"
        "\t<other n=\"Other\">nope</other>\n"
        "</Dictionary>\n");
    ASSERT_TRUE(m_dictionary->readXml(first.get()));
    EXPECT_EQ(dictStr(m_dictionary->getText("Play")), u"Play & win");
    EXPECT_EQ(dictStr(m_dictionary->getText("Quit")), u"Quit");
    EXPECT_EQ(dictStr(m_dictionary->getText("Blank")), u"");
    EXPECT_EQ(dictStr(m_dictionary->getText("Other")), u"%Other%");
    // The three entries are Play, Quit and Blank. The entry with an empty n and the <other>
    // element add nothing.
    EXPECT_EQ(m_dictionary->getEntryCount(), 3u) << "an empty n adds nothing";

    // Second shape: phrase elements with tag and text attributes, with CRLF line ends. This time a
    // phrase without a tag is stored under the empty key.
    auto second = readerFor(
        "<root><texts>\r\n"
        "  <phrase tag=\"Quit\" text=\"Leave &quot;now&quot;\"/>\r\n"
        "  <phrase tag=\"Options\" text=\"Options\"></phrase>\r\n"
        "  <phrase text=\"no tag\"/>\r\n"
        "</texts></root>");
    ASSERT_TRUE(m_dictionary->readXml(second.get()));
    EXPECT_EQ(dictStr(m_dictionary->getText("Play")), u"Play & win") << "reading does not clear";
    EXPECT_EQ(dictStr(m_dictionary->getText("Quit")), u"Leave \"now\"");
    EXPECT_EQ(dictStr(m_dictionary->getText("Options")), u"Options");
    // This is unlike the first shape, where an empty n was ignored.
    EXPECT_EQ(dictStr(m_dictionary->getText("")), u"no tag");
}

TEST_F(DictionaryTest, ReadingEdgeCases) {
    m_dictionary->clear();
    // A null reader is refused with false.
    EXPECT_FALSE(m_dictionary->readXml(nullptr));

    // A self-closed entry has no text: the indentation after it is not its text, and the entry
    // after it keeps its own.
    // A self-closed "Dictionary" has no end tag: the "texts" element after it is still read.
    auto reader = readerFor(
        "<all>\n"
        "<Dictionary>\n"
        "\t\t<s n=\"Closed\"/>\n"
        "\t\t<s n=\"Next\">Next</s>\n"
        "\t\t<s n=\"Text\">one<!-- c -->two</s>\n"
        "</Dictionary>\n"
        "<Dictionary/>\n"
        "<texts><phrase tag=\"After\" text=\"after\"/></texts>\n"
        "<Dictionary><s n=\"Unclosed\">open");
    ASSERT_TRUE(m_dictionary->readXml(reader.get()));
    EXPECT_EQ(dictStr(m_dictionary->getText("Closed")), u"%Closed%");
    EXPECT_EQ(dictStr(m_dictionary->getText("Next")), u"Next");
    // The comment inside the element ends its text, so only the part before it is kept.
    EXPECT_EQ(dictStr(m_dictionary->getText("Text")), u"one");
    EXPECT_EQ(dictStr(m_dictionary->getText("After")), u"after");
    // Text after the last tag is no node: the unterminated document adds nothing more.
    EXPECT_EQ(dictStr(m_dictionary->getText("Unclosed")), u"%Unclosed%");
}

TEST_F(DictionaryTest, KeysFromXmlKeepTheLowByte) {
    m_dictionary->clear();
    // U+0141 narrows to 0x41 ('A').
    auto reader = readerFor("\xEF\xBB\xBF<Dictionary><s n=\"\xC5\x81\">x</s></Dictionary>");
    // The document begins with a byte order mark, and it is still read.
    ASSERT_TRUE(m_dictionary->readXml(reader.get()));
    EXPECT_EQ(dictStr(m_dictionary->getText("A")), u"x");
}

// The first call creates the dictionary. Later calls and the engine services must return the same
// pointer.
TEST(DictionaryServiceTest, AccessorInstallsOneDictionaryInTheServices) {
    CDictionary* dictionary = getDictionary();
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(getDictionary(), dictionary);
    EXPECT_EQ(getEngineServices()->getDictionary(), dictionary);
}

}  // namespace
}  // namespace vyk
