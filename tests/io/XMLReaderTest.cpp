/*
 * Tests the XML pull reader by feeding it documents from memory, from a stream that delivers fewer
 * bytes than it claims, from fixture files written by an outside script, and from the engine's own
 * XML writer, then comparing the node sequence it yields. Every test funnels through describe,
 * which flattens the current node into a short string, and readAllNodes, which drives read() to
 * the end with a node cap so a reader that stops advancing fails instead of looping. parseBytes
 * gives the reader a heap block of exactly the input's size so that sanitizers catch any
 * over-read. The entity table is static, so an entity added through addEntity is seen by readers
 * built afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

// Converts through UTF-8 so that wide reader strings can be compared with, and printed as, narrow
// test literals.
std::string xmlUtf8(const stringw& text) {
    return toUtf8(text).c_str();
}

// Copies by iterator range, not through c_str, so embedded zero bytes in the byte-string rows
// reach the reader.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// One node as a compact text: "E:a[x=1,y=2]", "E/:b", "/:a", "T:text", "C:comment",
// "D:cdata", "?".
std::string describe(const CXMLReader& reader) {
    switch (reader.getNodeType()) {
        case XmlNodeType::Element: {
            // The "E/:" marker is what tells "<a/>" (one node) apart from "<a></a>", which gives
            // "E:a" then "/:a".
            std::string out = reader.isEmptyElement() ? "E/:" : "E:";
            out += xmlUtf8(reader.getNodeName());
            if (reader.getAttributeCount() > 0) {
                out += "[";
                for (uint32_t i = 0; i < reader.getAttributeCount(); ++i) {
                    if (i > 0) out += ",";
                    out += xmlUtf8(reader.getAttributeName(i)) + "=" +
                           xmlUtf8(reader.getAttributeValue(i));
                }
                out += "]";
            }
            return out;
        }
        case XmlNodeType::ElementEnd:
            return "/:" + xmlUtf8(reader.getNodeName());
        case XmlNodeType::Text:
            return "T:" + xmlUtf8(reader.getNodeData());
        case XmlNodeType::Comment:
            return "C:" + xmlUtf8(reader.getNodeData());
        case XmlNodeType::CData:
            return "D:" + xmlUtf8(reader.getNodeData());
        case XmlNodeType::Other:
            return "?";
        // None falls through to "none", which no test expects, so a node reported with type None
        // shows up as a mismatch.
        case XmlNodeType::None:
            break;
    }
    return "none";
}

// Reads to the end. Every read must move on, so a document of n characters gives at most n
// nodes; more means the reader is stuck.
std::vector<std::string> readAllNodes(CXMLReader& reader, size_t maxNodes) {
    std::vector<std::string> nodes;
    while (reader.read()) {
        nodes.push_back(describe(reader));
        // The check is strictly greater, and parseBytes passes size + 1, so even an empty document
        // leaves room for one node before the reader counts as stuck.
        if (nodes.size() > maxNodes) {
            ADD_FAILURE() << "reader does not advance";
            break;
        }
    }
    // A second read after the end must also fail, so a reader that restarts or repeats its last
    // node is caught.
    EXPECT_FALSE(reader.read()) << "the end must stay the end";
    return nodes;
}

std::vector<std::string> parseBytes(std::vector<uint8_t> bytes) {
    // A block of exactly the document's size, so that the sanitizers see any over-read.
    const size_t size = bytes.size();
    // new[] is never asked for zero bytes; an empty document still gets a one-byte block, but the
    // file is told its size is 0.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    std::copy(bytes.begin(), bytes.end(), block);
    // Passed true, whereas the tests that wrap a std::string's own buffer pass false; this
    // function keeps no pointer to block once it is handed over.
    auto* file = new CMemoryFile(block, static_cast<int32_t>(size), u"doc.xml", true);
    CXMLReader reader(file);
    // The file is dropped as soon as the reader exists, so the reader must not depend on this
    // function's reference while reading.
    file->drop();
    return readAllNodes(reader, size + 1);
}

std::vector<std::string> parse(const std::string& text) {
    return parseBytes(bytesOf(text));
}

using Nodes = std::vector<std::string>;

TEST(XMLReaderTest, NodesOfSmallDocuments) {
    struct Row {
        const char* doc;
        Nodes nodes;
    };
    // Entities are decoded in text and attributes, the XML declaration comes out as Other ("?"),
    // comment text is kept verbatim even when it holds tags, and CDATA is neither decoded nor
    // closed by "]]" unless a '>' follows.
    const Row rows[] = {
        {"<a x='1' y=\"2\">t&amp;u</a>", {"E:a[x=1,y=2]", "T:t&u", "/:a"}},
        {"<a/>", {"E/:a"}},
        {"<a x=\"1\" />", {"E/:a[x=1]"}},
        // Three whitespace characters are text; the two of a line break alone are skipped.
        {"<a>\r\n\t<b/>\r\n</a>", {"E:a", "T:\r\n\t", "E/:b", "/:a"}},
        {" <a> </a>", {"E:a", "/:a"}},
        {"<?xml version=\"1.0\"?>\r\n<r/>", {"?", "E/:r"}},
        {"<r><!-- a <b> c --></r>", {"E:r", "C: a <b> c ", "/:r"}},
        {"<r><![CDATA[x<y&amp;]]></r>", {"E:r", "D:x<y&amp;", "/:r"}},
        {"<r><![CDATA[a]]b]]]></r>", {"E:r", "D:a]]b]", "/:r"}},
        // The value begins at the first quote, whatever lies before it.
        {"<a k  junk 'v'/>", {"E/:a[k=v]"}},
        {"<a k=\"it's\" j='say \"x\"'>", {"E:a[k=it's,j=say \"x\"]"}},
        {"<a\tk=\"1\"\r\nj=\"2\">", {"E:a[k=1,j=2]"}},
        // Text after the root element ends the sequence, not a repeat of the last node.
        {"<r/>\r\n\r\n", {"E/:r"}},
        {"<r/>trailing", {"E/:r"}},
        {"no tags at all", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse(row.doc), row.nodes) << row.doc;
    }
}

// skipAt 2 leaves the reader on the opening <a>, so the skip must consume everything up to the
// </a> that matches it, not the first </a> it sees.
TEST(XMLReaderTest, SkipToElementEndLeavesTheReaderAfterTheMatchingEndTag) {
    struct Row {
        const char* doc;
        int skipAt;  // reads before the skip
        Nodes rest;
    };
    const Row rows[] = {
        // Nested elements with the outer's name, empty ones and text all belong to it.
        {"<r><a><a/><a>x</a><b><c/></b></a><d/></r>", 2, {"E/:d", "/:r"}},
        {"<r><a></a><d/></r>", 2, {"E/:d", "/:r"}},
        // An element never closed runs to the end of the text.
        {"<r><a><b></b>", 2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.doc);
        const std::string text = row.doc;
        // The string outlives the reader within the loop body, so it is lent with false rather
        // than copied.
        auto* file = new CMemoryFile(const_cast<char*>(text.data()),
                                     static_cast<int32_t>(text.size()), u"doc.xml", false);
        CXMLReader reader(file);
        file->drop();
        // ASSERT inside the loop ends the whole test at the first row whose document has too few
        // nodes.
        for (int k = 0; k < row.skipAt; ++k)
            ASSERT_TRUE(reader.read());
        skipToElementEnd(&reader);
        EXPECT_EQ(readAllNodes(reader, text.size()), row.rest);
    }
}

TEST(XMLReaderTest, EntitiesInTextAndAttributes) {
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
        {"&#65;", "&#65;"},  // only the two numeric forms in the table are known
        {"a&#xD;b&#xA;c", "a\rb\nc"},
        {"a & b", "a & b"},
        {"x&amp;y", "x&y"},  // the character after the last entity is kept
        {"&amp;&amp;", "&&"},
        {"&amp", "&amp"},
        {"&&lt;", "&<"},
        {"a&", "a&"},
        {"&ampx;", "&ampx;"},
        {"&amp;x;", "&x;"},
    };
    for (const Row& row : rows) {
        // Each row's text goes into both an attribute value and element content, so one row checks
        // both decoding paths; the third node, "/:r", is not compared.
        const std::string doc = std::string("<r v=\"") + row.text + "\">" + row.text + "</r>";
        const Nodes nodes = parse(doc);
        // The size is asserted first so that indexing nodes[1] is never out of range when a row
        // breaks the tag structure.
        ASSERT_EQ(nodes.size(), 3u) << doc;
        EXPECT_EQ(nodes[0], std::string("E:r[v=") + row.expected + "]") << doc;
        EXPECT_EQ(nodes[1], std::string("T:") + row.expected) << doc;
    }
}

TEST(XMLReaderTest, AddedEntitiesServeEveryReader) {
    // Each entry is a replacement character followed by the entity name and its semicolon: "&amp;"
    // replaces "amp;" with '&'.
    const array<stringw>& table = CXMLReader::getEntityTable();
    // The count is read, not hard-coded, because the table is static; at least seven entries are
    // required, the five named and two numeric entities decoded in the test above.
    const uint32_t before = table.size();
    EXPECT_GE(before, 7u);
    EXPECT_EQ(table[0], stringw(u"&amp;"));

    CXMLReader::addEntity(stringw(u"\u00a9copy;"));
    CXMLReader::addEntity(stringw(u"x"));  // no name: ignored
    EXPECT_EQ(CXMLReader::getEntityTable().size(), before + 1);
    // addEntity is never undone here, so every later reader in the same process also decodes
    // "&copy;".
    EXPECT_EQ(parse("<r>&copy; 2024</r>"), (Nodes{"E:r", "T:\u00a9 2024", "/:r"}));
}

TEST(XMLReaderTest, AttributeAccess) {
    const std::string doc =
        "<a n=\"-12abc\" e=\"\" f=\"2.5\" big=\"99999999999\" d=\"1\" d=\"2\" N=\"x\"/>";
    auto* file = new CMemoryFile(const_cast<char*>(doc.data()), static_cast<int32_t>(doc.size()),
                                 u"a.xml", false);
    CXMLReader reader(file);
    file->drop();
    ASSERT_TRUE(reader.read());

    // Duplicate names are stored as separate attributes: d twice gives seven, at indices 0 to 6.
    EXPECT_EQ(reader.getAttributeCount(), 7u);
    EXPECT_EQ(reader.getAttributeValueAsInt(u"missing", 7), 7);
    // An attribute that is present but empty gives 0, not the default; only a missing name or
    // index gives the default.
    EXPECT_EQ(reader.getAttributeValueAsInt(u"e", 7), 0);
    // Conversion takes the leading number and ignores the rest: "-12abc" gives -12.
    EXPECT_EQ(reader.getAttributeValueAsInt(u"n", 7), -12);
    // A value past the 32-bit range clamps to 2147483647 rather than wrapping.
    EXPECT_EQ(reader.getAttributeValueAsInt(stringw(u"big"), 7), 2147483647);
    EXPECT_EQ(reader.getAttributeValueAsInt(0u, 7), -12);
    // Index 7 is one past the last attribute, so the default 7 comes back.
    EXPECT_EQ(reader.getAttributeValueAsInt(7u, 7), 7);
    EXPECT_FLOAT_EQ(reader.getAttributeValueAsFloat(u"f", 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(reader.getAttributeValueAsFloat(2u, 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(reader.getAttributeValueAsFloat(u"missing", 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(reader.getAttributeValueAsFloat(u"e", 1.5f), 0.0f);

    // The first of two equal names wins; names match case-sensitively; "" finds nothing.
    EXPECT_EQ(reader.getAttributeValue(u"d"), stringw(u"1"));
    EXPECT_EQ(reader.getAttributeValue(u"n"), stringw(u"-12abc"));
    EXPECT_EQ(reader.getAttributeValue(u"N"), stringw(u"x"));
    EXPECT_TRUE(reader.getAttributeValue(u"").empty());
    EXPECT_TRUE(reader.getAttributeValue(nullptr).empty());
    EXPECT_TRUE(reader.getAttributeName(7).empty());
    EXPECT_TRUE(reader.getAttributeValue(7u).empty());
    // Name and data are the same stored string; code must not keep a reference to one across a
    // read and expect the other unchanged.
    EXPECT_EQ(&reader.getNodeName(), &reader.getNodeData());
    EXPECT_FALSE(reader.read());
}

// Attribute and text storage is reused from node to node: nothing of a longer earlier node may
// show through a shorter later one.
TEST(XMLReaderTest, LaterNodesShowNothingOfEarlierOnes) {
    // After <a> with three attributes, <b> has one and <c> none, so stale y, z or x would leak if
    // counts or lookups used the earlier node's storage.
    const std::string doc =
        "<a x=\"long &amp; longer\" y=\"2\" z=\"3\">text &lt;one&gt;</a>"
        "<b x=\"s\"/><c/>t<d y=\"&quot;\" x=\"\">\r\n\t</d>";
    EXPECT_EQ(parse(doc), (Nodes{"E:a[x=long & longer,y=2,z=3]", "T:text <one>", "/:a", "E/:b[x=s]",
                                 "E/:c", "T:t", "E:d[y=\",x=]", "T:\r\n\t", "/:d"}));

    auto* file = new CMemoryFile(const_cast<char*>(doc.data()), static_cast<int32_t>(doc.size()),
                                 u"a.xml", false);
    CXMLReader reader(file);
    file->drop();
    // Four reads land on <b x="s"/>: <a>, its text, </a>, then <b>.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getAttributeCount(), 1u);
    EXPECT_TRUE(reader.getAttributeValue(u"y").empty());
    EXPECT_TRUE(reader.getAttributeName(1).empty());
    EXPECT_EQ(reader.getAttributeValueAsInt(u"z", 7), 7);
    // Index 2 held z on <a>; on <b> it is out of range, so the default comes back.
    EXPECT_EQ(reader.getAttributeValueAsFloat(2u, 1.5f), 1.5f);
    // The fifth read is <c/>, which has no attributes, so b's x must be gone too.
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getAttributeCount(), 0u);
    EXPECT_TRUE(reader.getAttributeValue(u"x").empty());
}

TEST(XMLReaderTest, NoStreamOrNoDataGivesNoNodes) {
    CXMLReader none(nullptr);
    // With no stream the node type stays None even before any read.
    EXPECT_EQ(none.getNodeType(), XmlNodeType::None);
    EXPECT_FALSE(none.read());

    // The memory holds a '<' but the file reports size 0, so a node here would mean the reader
    // read past the stated size.
    uint8_t byte = '<';
    auto* empty = new CMemoryFile(&byte, 0, u"empty.xml", false);
    CXMLReader fromEmpty(empty);
    empty->drop();
    EXPECT_FALSE(fromEmpty.read());
}

// A stream that reports more bytes than it delivers.
class ShortStream : public IReadFile {
public:
    ShortStream(std::string data, int32_t claimedSize)
        : m_data(std::move(data)), m_claimedSize(claimedSize) {}
    // Copies from the start of the data on every call; no position is kept, and the caller gets at
    // most the data's length whatever count it asks for.
    int32_t read(void* buffer, int32_t count) override {
        const auto n = static_cast<int32_t>(std::min<size_t>(m_data.size(), count));
        std::copy(m_data.begin(), m_data.begin() + n, static_cast<char*>(buffer));
        return n;
    }
    bool seek(int32_t, bool) override { return false; }
    // Returns the claimed size, which may exceed the bytes read or be negative, so the reader must
    // trust the count read() returns.
    int32_t getSize() const override { return m_claimedSize; }
    int32_t getPos() const override { return 0; }
    const stringw& getFileName() const override { return m_name; }

private:
    std::string m_data;
    int32_t m_claimedSize;
    stringw m_name{u"short"};
};

TEST(XMLReaderTest, ShortReadKeepsOnlyWhatWasRead) {
    struct Row {
        std::string data;
        int32_t claimed;
        Nodes nodes;
    };
    // "<a>text" gives only "E:a": text with no tag after it is not reported, as with trailing text
    // after a root; a negative claimed size gives nothing at all.
    const Row rows[] = {
        {"<a/>", 4096, {"E/:a"}}, {"<a>text", 4096, {"E:a"}},
        {"</a", 64, {"/:a"}},     {std::string("\xFF\xFE<\0a\0/\0>\0", 10), 4096, {"E/:a"}},
        {"", 4096, {}},           {"<a/>", -5, {}},
    };
    for (const Row& row : rows) {
        ShortStream stream(row.data, row.claimed);
        CXMLReader reader(&stream);
        // The cap of 16 is above every row's byte count, so any row reaching it means the reader
        // stopped advancing.
        EXPECT_EQ(readAllNodes(reader, 16), row.nodes) << row.data;
    }
}

TEST(XMLReaderTest, MalformedEndsStopAtTheEndOfTheText) {
    struct Row {
        const char* doc;
        Nodes nodes;
    };
    // Each truncated construct gives at most one node and the sequence then ends; a tag whose
    // attribute part is unfinished loses its name, while "<a x='1'" keeps both name and attribute.
    const Row rows[] = {
        {"<", {"E:"}},
        {"<!", {"C:"}},
        {"<!>", {"C:"}},
        {"<!->", {"C:"}},
        {"<!-- open", {"C: o"}},
        {"<!-- a <b -->", {"C: a <b "}},
        {"<![", {"D:"}},
        {"<![CDATA[", {"D:"}},
        {"<![CDATA[abc]", {"D:"}},
        {"<![CDATA[abc]]", {"D:"}},
        {"<?xml", {"?"}},
        {"<?xml?", {"?"}},
        {"</a", {"/:a"}},
        {"</", {"/:"}},
        {"<a", {"E:a"}},
        {"<a/", {"E/:a"}},
        {"<a x", {"E:"}},
        {"<a x=", {"E:"}},
        {"<a x='1", {"E:"}},
        {"<a x='1'", {"E:a[x=1]"}},
        // A tag cut short gives an element without a name, not a repeat of the previous one.
        {"<r><a x=\"1", {"E:r", "E:"}},
        {"<r>text&amp", {"E:r"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse(row.doc), row.nodes) << row.doc;
    }
}

// Every prefix of each document, in every encoding, parses without over-reading (the reader
// sees a block of exactly that many bytes) and never gets stuck.
TEST(XMLReaderTest, EveryTruncationIsSafe) {
    // Complete, this gives eight nodes: declaration, comment, Root, text "t<é", CDATA, Item, the
    // whitespace text, and /:Root; both line breaks alone are skipped.
    const std::u16string doc =
        u"<?xml version=\"1.0\"?>\r\n<!-- c <x> -->\r\n<Root A=\"1&amp;2\" B='\u20ac'>"
        u"t&lt;\u00e9<![CDATA[d]]><Item/>\r\n\t</Root>";
    auto encode = [&](const std::string& encoding) {
        std::vector<uint8_t> out;
        // big writes the high byte first; otherwise the low byte comes first.
        auto put16 = [&](char16_t c, bool big) {
            out.push_back(static_cast<uint8_t>(big ? c >> 8 : c & 0xFF));
            out.push_back(static_cast<uint8_t>(big ? c & 0xFF : c >> 8));
        };
        if (encoding == "utf-16-le" || encoding == "utf-16-be") {
            const bool big = encoding == "utf-16-be";
            put16(0xFEFF, big);
            for (char16_t c : doc)
                put16(c, big);
        } else if (encoding == "utf-32-le" || encoding == "utf-32-be") {
            const bool big = encoding == "utf-32-be";
            // UTF-32 is built by padding each 16-bit unit with two zero bytes, which is exact
            // because this document has no characters beyond 16 bits.
            for (char16_t c : std::u16string(1, 0xFEFF) + doc) {
                if (big) out.insert(out.end(), {0, 0});
                put16(c, big);
                if (!big) out.insert(out.end(), {0, 0});
            }
        } else if (encoding == "utf-8-bom") {
            out = {0xEF, 0xBB, 0xBF};
            const string text = toUtf8(stringw(doc.c_str()));
            out.insert(out.end(), text.c_str(), text.c_str() + text.size());
        } else {
            // 8-bit keeps only the low byte of each character, so '€' becomes a single different
            // byte; the node count, not the text, is checked here.
            for (char16_t c : doc)
                out.push_back(static_cast<uint8_t>(c));
        }
        return out;
    };
    for (const char* encoding :
         {"8-bit", "utf-8-bom", "utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be"}) {
        const std::vector<uint8_t> full = encode(encoding);
        const Nodes complete = parseBytes(full);
        ASSERT_EQ(complete.size(), 8u) << encoding;
        // Every proper prefix, including length 0, is parsed in its own exact-size block.
        for (size_t length = 0; length < full.size(); ++length) {
            const Nodes nodes =
                parseBytes(std::vector<uint8_t>(full.begin(), full.begin() + length));
            // A cut may lose nodes but never add any; readAllNodes separately fails if the reader
            // stops advancing.
            ASSERT_LE(nodes.size(), complete.size()) << encoding << " cut at " << length;
        }
    }
}

TEST(XMLReaderTest, OddAndBrokenEncodedTails) {
    struct Row {
        std::string bytes;
        Nodes nodes;
    };
    using namespace std::string_literals;
    const Row rows[] = {
        // A byte left over after the last whole unit is no character.
        {"\xFF\xFE<\0a\0/\0>\0<"s, {"E/:a"}},
        {"\xFE\xFF\0<\0a\0/\0>\0"s, {"E/:a"}},
        {"\xFF\xFE\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0\0<\0\0"s, {"E/:a"}},
        {"\0\0\xFE\xFF\0\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0<"s, {"E/:a"}},
        // Only a byte-order mark, or less of one.
        {"\xFF\xFE"s, {}},
        {"\xFF\xFE\0"s, {}},
        {"\xEF\xBB\xBF"s, {}},
        {"\xEF\xBB"s, {}},
        // A sequence cut short by the end of the file.
        {"\xEF\xBB\xBF<a/>\xE2\x82"s, {"E/:a"}},
        {"\xEF\xBB\xBF<a/>\xC3"s, {"E/:a"}},
        {"\xEF\xBB\xBF<a/>\xF0\x9F"s, {"E/:a"}},
        // A lead byte takes the next bytes whatever they are; here it swallows the '<'.
        {"\xEF\xBB\xBF<a>\xC3</a><b/>"s, {"E:a", "T:\u00fc/a>", "E/:b"}},
        // 0xF8 to 0xFF decode to nothing: the text ends there.
        {"\xEF\xBB\xBF<a>x\xFFy</a>"s, {"E:a"}},
        // A zero character ends the text in every encoding.
        {"<a/>\0<b/>"s, {"E/:a"}},
    };
    for (const Row& row : rows) {
        // PrintToString shows the zero and high bytes that a plain string would hide or cut short.
        EXPECT_EQ(parseBytes(bytesOf(row.bytes)), row.nodes) << testing::PrintToString(row.bytes);
    }
}

// --- files written by an independent encoder ------------------------------------------------

class XMLReaderEncodingTest : public testing::Test {
protected:
    // Runs once for the suite; a failed script does not stop the tests, it only leaves s_made
    // false so that every parseFile call reports it.
    static void SetUpTestSuite() {
        s_dir = new test::TempDir();
        const std::filesystem::path script =
            std::filesystem::path(VYK_IO_FIXTURES_DIR) / "make_xml_encodings.py";
        const std::string command =
            "python3 \"" + script.string() + "\" \"" + s_dir->path().string() + "\"";
        // Any nonzero status, including python3 not being found, counts as a failure.
        s_made = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    static Nodes parseFile(const char* name) {
        EXPECT_TRUE(s_made) << "python3 could not write the fixtures";
        // A missing fixture returns an empty list so that the caller's comparison fails too, in
        // addition to the explicit failure.
        IReadFile* file = createReadFile(stringw::fromChars((*s_dir / name).c_str()));
        if (file == nullptr) {
            ADD_FAILURE() << "missing fixture " << name;
            return {};
        }
        CXMLReader reader(file);
        file->drop();
        // Each fixture is small; 64 nodes is well above the four any of them is expected to give.
        return readAllNodes(reader, 64);
    }

    static test::TempDir* s_dir;
    static bool s_made;
};

test::TempDir* XMLReaderEncodingTest::s_dir = nullptr;
bool XMLReaderEncodingTest::s_made = false;

TEST_F(XMLReaderEncodingTest, EveryByteOrderMark) {
    // The same expected nodes serve all five files that carry a byte-order mark, so the reader
    // must choose the decoding from the mark alone.
    const Nodes unicode = {"?", "E:Root[Name=Caf\u00e9 \u20ac,Count=42]", "T:x\u20acy & z",
                           "/:Root"};
    for (const char* name :
         {"utf-32-be.xml", "utf-32-le.xml", "utf-16-be.xml", "utf-16-le.xml", "utf-8-bom.xml"}) {
        EXPECT_EQ(parseFile(name), unicode) << name;
    }
    EXPECT_EQ(parseFile("latin-1.xml"),
              (Nodes{"?", "E:Root[Name=Caf\u00e9,Count=42]", "T:xy & z", "/:Root"}));
    // Without a byte-order mark UTF-8 is read byte by byte.
    EXPECT_EQ(parseFile("utf-8-no-bom.xml"),
              (Nodes{"?", "E:Root[Name=Caf\u00c3\u00a9,Count=42]", "T:xy & z", "/:Root"}));
}

TEST_F(XMLReaderEncodingTest, CharactersBeyondSixteenBits) {
    // UTF-8 gives '?'; UTF-16 keeps the surrogate pair.
    EXPECT_EQ(parseFile("astral-utf-8-bom.xml"), (Nodes{"E:a", "T:?", "/:a"}));
    EXPECT_EQ(parseFile("astral-utf-16-le.xml"), (Nodes{"E:a", "T:\U0001F600", "/:a"}));
}

// --- round trip through the writer ----------------------------------------------------------

TEST(XMLReaderTest, ReadsBackWhatTheWriterWrote) {
    // The text holds every character the writer must escape, a line break, two accented characters
    // and one beyond 16 bits, so escaping, line breaks and surrogate pairs all round-trip.
    const stringw special(u"a&b <c> \"d\" 'e'\r\nf\u00e9\u20ac\U0001F600");
    auto* file = new CVirtualFile(u"round.xml", 64);
    {
        CXMLWriter writer(file);
        writer.writeXMLHeader();
        writer.writeElement(u"Root", false, u"Version", u"3");
        writer.writeLineBreak();
        writer.writeElement(u"Item", true, u"Name", special.c_str(), u"Empty", u"");
        writer.writeLineBreak();
        writer.writeElement(u"Text", false);
        writer.writeText(special.c_str());
        writer.writeClosingTag(u"Text");
        writer.writeLineBreak();
        writer.writeComment(u"note");
        writer.writeLineBreak();
        writer.writeClosingTag(u"Root");
        writer.writeLineBreak();
    }
    // Writing left the position at the end; without the seek the reader would start at the end and
    // find nothing.
    ASSERT_TRUE(file->seek(0, false));
    CXMLReader reader(file);
    file->drop();

    std::vector<std::string> nodes;
    std::vector<stringw> values;
    while (reader.read()) {
        // Indentation after a line break is a text node of its own; the writer's layout.
        if (reader.getNodeType() == XmlNodeType::Text &&
            reader.getNodeData().findAscii("\r\n\t") == 0) {
            continue;
        }
        nodes.push_back(describe(reader));
        if (reader.getNodeType() == XmlNodeType::Element && reader.getAttributeCount() > 0) {
            // Only the first attribute is collected: "3" from Root and the special text from
            // Item's Name, so values[1] is Item's Name and values[2] is the Text element's
            // content.
            values.push_back(reader.getAttributeValue(0u));
        }
        if (reader.getNodeType() == XmlNodeType::Text) values.push_back(reader.getNodeData());
    }
    const std::string s = xmlUtf8(special);
    EXPECT_EQ(nodes, (Nodes{"?", "E:Root[Version=3]", "E/:Item[Name=" + s + ",Empty=]", "E:Text",
                            "T:" + s, "/:Text", "C:note", "/:Root"}));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1], special);
    EXPECT_EQ(values[2], special);
}

}  // namespace
}  // namespace vyk
