/*
 * Checks CXMLWriter by having it write into an in-memory CVirtualFile, reading the bytes back and
 * decoding them as UTF-16 little-endian to compare with expected text. The tests cover the
 * byte-order mark and header, escaping, tab indentation of closing tags, how attribute pairs are
 * chosen, null inputs, a null stream, and reference counting. A last test writes a disk file that
 * an external Python XML parser must read back with the same values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/DiskFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

// Collects what a writer puts on its stream.
class XMLWriterTest : public testing::Test {
protected:
    // m_file is declared before m_writer, so it already exists when it is handed to the writer.
    XMLWriterTest() : m_file(new CVirtualFile(u"out.xml", 64)), m_writer(m_file) {}
    // The writer holds its own reference, so this drop only releases the fixture's reference. The
    // file lives on until m_writer is destroyed after this body.
    ~XMLWriterTest() override { m_file->drop(); }

    // Reads the whole file from offset 0 and then seeks back to the saved position, so writes
    // after a check still append where they left off.
    std::vector<uint8_t> bytes() {
        const int32_t size = m_file->getSize();
        std::vector<uint8_t> out(static_cast<size_t>(size));
        const int32_t pos = m_file->getPos();
        m_file->seek(0, false);
        m_file->read(out.data(), size);
        m_file->seek(pos, false);
        return out;
    }

    // The output decoded as UTF-16 little-endian, byte-order mark included.
    std::u16string text() {
        const std::vector<uint8_t> raw = bytes();
        // An odd count would leave a lone byte. The loop condition below skips such a byte instead
        // of reading past the end.
        EXPECT_EQ(raw.size() % 2, 0u);
        std::u16string out;
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            // Pairs are joined low byte first; for example, 0xFF then 0xFE gives U+FEFF.
            out.push_back(static_cast<char16_t>(raw[i] | (raw[i + 1] << 8)));
        }
        return out;
    }

    CVirtualFile* m_file;
    CXMLWriter m_writer;
};

TEST_F(XMLWriterTest, DocumentLayout) {
    m_writer.writeXMLHeader();
    m_writer.writeElement(u"Root", false);
    m_writer.writeLineBreak();
    m_writer.writeElement(u"Item", true, u"Name", u"a&b");
    m_writer.writeLineBreak();
    m_writer.writeClosingTag(u"Root");

    const std::vector<uint8_t> raw = bytes();
    ASSERT_GE(raw.size(), 4u);
    // FF FE is the little-endian byte-order mark. The pair '<', 0 shows that the first character's
    // low byte comes first.
    EXPECT_EQ(raw[0], 0xFF);
    EXPECT_EQ(raw[1], 0xFE);
    EXPECT_EQ(raw[2], '<');
    EXPECT_EQ(raw[3], 0);
    EXPECT_EQ(text(),
              u"\uFEFF<?xml version=\"1.0\"?>\r\n<Root>\r\n\t<Item Name=\"a&amp;b\" />\r\n"
              u"</Root>");
}

TEST_F(XMLWriterTest, CharactersAreWrittenLowByteFirst) {
    m_writer.writeText(u"\u00e9\u20ac\U0001F600");
    // U+00E9 becomes E9 00 and U+20AC becomes AC 20. U+1F600 is written as the surrogate pair D83D
    // DE00, giving 3D D8 00 DE.
    EXPECT_EQ(bytes(), (std::vector<uint8_t>{0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
}

TEST_F(XMLWriterTest, EscapesInTextCommentsAndValuesButNotNames) {
    m_writer.writeText(u"&<>\"'\r\n.");
    m_writer.writeComment(u"a\nb");
    m_writer.writeElement(u"A&B", true, u"x<y", u"\"q\"");
    // Text, comment bodies and attribute values get all five entities plus &#xD; and &#xA;, while
    // element and attribute names are written verbatim.
    EXPECT_EQ(text(),
              u"&amp;&lt;&gt;&quot;&apos;&#xD;&#xA;.<!--a&#xA;b--><A&B x<y=\"&quot;q&quot;\" />");
}

TEST_F(XMLWriterTest, ClosingTagIndentation) {
    m_writer.writeElement(u"a", false);
    m_writer.writeLineBreak();
    m_writer.writeElement(u"b", false);
    m_writer.writeText(u"t");
    m_writer.writeClosingTag(u"b");  // right after text: no tabs
    m_writer.writeLineBreak();
    m_writer.writeElement(u"c", false);
    m_writer.writeLineBreak();
    m_writer.writeElement(u"d", true);
    m_writer.writeLineBreak();
    m_writer.writeClosingTag(u"c");  // after a child: one tab
    m_writer.writeLineBreak();
    m_writer.writeComment(u"x");     // comments are not indented
    m_writer.writeClosingTag(u"a");  // and count as text
    EXPECT_EQ(text(), u"<a>\r\n\t<b>t</b>\r\n\t<c>\r\n\t\t<d />\r\n\t</c>\r\n<!--x--></a>");
    // Every open element was closed, so the depth returns to zero.
    EXPECT_EQ(m_writer.getDepth(), 0);
}

TEST_F(XMLWriterTest, AttributeSelection) {
    array<stringw> names;
    array<stringw> values;
    for (const char16_t* n : {u"n1", u"n2", u"n3"})
        names.push_back(stringw(n));
    for (const char16_t* v : {u"v1", u"v2"})
        values.push_back(stringw(v));
    m_writer.writeElement(u"A", true, names, values);
    // A pair with a null name or value leaves no trace.
    m_writer.writeElement(u"B", true, u"k1", nullptr, nullptr, u"v2", u"k3", u"", u"k4", u"v4",
                          u"k5", u"v5");
    // n3 has no matching value and is dropped. An empty value is still written as an empty quoted
    // string.
    EXPECT_EQ(text(), u"<A n1=\"v1\" n2=\"v2\" /><B k3=\"\" k4=\"v4\" k5=\"v5\" />");
}

TEST_F(XMLWriterTest, NullTextsWriteNothing) {
    m_writer.writeElement(nullptr, false, u"k", u"v");
    m_writer.writeElement(nullptr, false, array<stringw>(), array<stringw>());
    m_writer.writeText(nullptr);
    m_writer.writeComment(nullptr);
    m_writer.writeClosingTag(nullptr);
    // A null element name writes no attributes and does not raise the depth.
    EXPECT_EQ(m_file->getSize(), 0);
    EXPECT_EQ(m_writer.getDepth(), 0);
}

TEST(XMLWriterStreamTest, WithoutStreamNothingHappens) {
    CXMLWriter writer(nullptr);
    writer.writeXMLHeader();
    writer.writeElement(u"a", false, u"k", u"v");
    writer.writeText(u"t");
    writer.writeClosingTag(u"a");
    writer.writeLineBreak();
    // With no stream, every call returns without effect, and opening an element does not raise the
    // depth.
    EXPECT_EQ(writer.getDepth(), 0);
}

TEST(XMLWriterStreamTest, WriterHoldsItsOwnReference) {
    auto* file = new CVirtualFile(u"held.xml", 16);
    auto* writer = new CXMLWriter(file);
    // One reference belongs to the test and one belongs to the writer.
    EXPECT_EQ(file->getReferenceCount(), 2);
    EXPECT_FALSE(file->drop());
    // Still alive: under the sanitizers a write to a freed stream would be reported.
    writer->writeElement(u"a", true);
    // "<a />" is five UTF-16 units, so 10 bytes. No byte-order mark is written because there was
    // no header.
    EXPECT_EQ(file->getSize(), 10);
    // This drop releases the last reference.
    EXPECT_TRUE(writer->drop());
}

// Python's XML parser must accept what the writer produces and see the same values.
TEST(XMLWriterStreamTest, OutputIsWellFormedForAnIndependentParser) {
    test::TempDir dir;
    const std::filesystem::path path = dir / "doc.xml";
    IWriteFile* file = createWriteFile(stringw::fromChars(path.c_str()), false);
    ASSERT_NE(file, nullptr);
    {
        CXMLWriter writer(file);
        // After this drop only the writer holds the file, so the file is released when the block
        // ends, before the script reads it.
        file->drop();
        writer.writeXMLHeader();
        writer.writeElement(u"Root", false);
        writer.writeLineBreak();
        writer.writeComment(u"made by the test");
        writer.writeLineBreak();
        // The literal CR and LF must arrive as character references, because an XML parser
        // normalizes raw line breaks in attribute values.
        writer.writeElement(u"Item", true, u"Name", u"a&b <\"c\"> 'd'\r\n\u00e9");
        writer.writeLineBreak();
        writer.writeElement(u"Text", false);
        writer.writeText(u"x < y & z\n\u20ac");
        writer.writeClosingTag(u"Text");
        writer.writeLineBreak();
        writer.writeClosingTag(u"Root");
        writer.writeLineBreak();
    }
    // Exit code 3 marks a value mismatch, while an uncaught parse error ends Python with a
    // different nonzero code.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "ok = (r.tag == 'Root' and r.find('Item').get('Name') == 'a&b <\"c\"> \\'d\\'\\r\\n\\u00e9'"
        " and r.find('Text').text == 'x < y & z\\n\\u20ac')\n"
        "sys.exit(0 if ok else 3)\n";
    const std::filesystem::path scriptPath = dir / "check.py";
    FILE* out = std::fopen(scriptPath.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(script.c_str(), out);
    std::fclose(out);
    const std::string command = "python3 \"" + scriptPath.string() + "\" \"" + path.string() + "\"";
    // std::system returns 0 only when python3 ran and the script exited with 0.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace vyk
