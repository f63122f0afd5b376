/*
 * Tests for PropertyCollection, an ordered list of named, typed values that allows repeated names:
 * typed getters and setters, set versus add, index access, deep cloning, merging missing entries,
 * and writing to and reading from XML. WrittenCollection runs writeXml into an in-memory file in
 * its constructor. After that, text() decodes the stored UTF-16 bytes and reader() hands out a
 * reader over the same file, so each XML test writes first and then inspects or re-reads. names()
 * joins the entry names in order, which shows ordering, duplicates and dropped entries in one
 * string. InlineDocument supplies hand-written documents to readXml.
 */
#include "engine/content/PropertyCollection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/content/PropertyDataProperties.h"
#include "engine/content/PropertyValues.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "tests/support/InlineDocument.h"

namespace vyk {
namespace {

// Wraps a new collection built with no owner. Nested collections in these tests come from here;
// the owner of one read from XML is checked to be null.
RefPtr<PropertyCollection> makeCollection() {
    return RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
}

using test::InlineDocument;

// A collection written into memory; text() gives the written characters (ASCII only).
class WrittenCollection {
public:
    // The write happens in the constructor, so result(), text() and reader() all see a finished
    // document. The writer's reference is released when the constructor ends, and the file stays
    // alive through m_file.
    WrittenCollection(const PropertyCollection& collection, bool header, const stringw& name,
                      bool wrapper) {
        m_file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"out.xml"), 128));
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(m_file.get()));
        m_result = collection.writeXml(writer.get(), header, name, wrapper);
    }

    bool result() const { return m_result; }

    std::string text() const {
        // Reads the whole file and pairs bytes little-endian into 16-bit units. The bytes 0x3C
        // 0x00 give unit 0x003C, '<'. An odd trailing byte is dropped by the i + 1 bound.
        const int32_t size = m_file->getSize();
        std::string bytes(static_cast<size_t>(size), '\0');
        // The write left the position at the end, so the file must be rewound before reading.
        m_file->seek(0);
        m_file->read(bytes.data(), size);
        std::string out;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const uint32_t unit = static_cast<uint8_t>(bytes[i]) |
                                  (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8);
            // The byte-order mark written with a header is skipped, so the expected strings start
            // at '<'.
            if (unit == 0xFEFF) continue;
            out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        return out;
    }

    // A reader over the written document, standing on its first element.
    RefPtr<CXMLReader> reader() const {
        // Rewinding is needed because both writing and text() leave the position at the end of the
        // file.
        m_file->seek(0);
        auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(m_file.get()));
        // Stops on the first element, or at the end of input if there is none; comments and the
        // header are passed over.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
        return reader;
    }

private:
    RefPtr<CVirtualFile> m_file;
    bool m_result = false;
};

// Duplicates appear once per entry, and an entry whose value is null still contributes its name.
std::string names(const PropertyCollection& collection) {
    std::string out;
    for (int32_t i = 0; i < collection.getCount(); ++i) {
        if (i != 0) out += ',';
        out += collection.getNameAt(i).c_str();
    }
    return out;
}

// --- entries -----------------------------------------------------------------------------------

TEST(PropertyCollectionTest, TypedGettersGiveTheDefaultForOtherTypes) {
    // Each getter returns its type's zero when the stored value has another type. getString
    // instead converts any stored value to its text.
    PropertyCollection collection;
    collection.setFloat("Speed", 1.5f);
    collection.setInt("Count", 7);
    collection.setVector2d("Size", {3, 4});
    collection.setColor("Tint", color(0x11223344u));
    collection.setStringW("Title", stringw(u"Hi"));

    // "Speed" holds a float, so getInt gives 0 and not a truncated 1: there is no conversion
    // between numeric types.
    EXPECT_EQ(collection.getInt("Speed"), 0);
    EXPECT_STREQ(collection.getString("Speed").c_str(), "1.5");
    EXPECT_EQ(collection.getFloat("Speed"), 1.5f);
    EXPECT_EQ(collection.getInt("Count"), 7);
    EXPECT_EQ(collection.getFloat("Count"), 0.0f);
    EXPECT_FALSE(collection.getBool("Count"));
    EXPECT_EQ(collection.getVector2d("Size"), vector2d(3, 4));
    EXPECT_EQ(collection.getVector3d("Size"), vector3d());
    EXPECT_EQ(collection.getColor("Tint").getArgb(), 0x11223344u);
    // getString on a vector gives its text form, the components joined by ';'.
    EXPECT_STREQ(collection.getString("Size").c_str(), "3;4");
    EXPECT_TRUE(collection.getStringW("Title").equalsChars(u"Hi"));
    EXPECT_STREQ(collection.getString("Missing").c_str(), "");
    EXPECT_EQ(collection.getInt("Missing"), 0);
    EXPECT_EQ(collection.getInt("count"), 0);  // names are case-sensitive
}

TEST(PropertyCollectionTest, SetPropertyReplacesWhileAddKeepsBoth) {
    // setInt on an existing name replaces the value in place, so the count stays at 1.
    PropertyCollection collection;
    collection.setInt("A", 1);
    collection.setInt("A", 2);
    EXPECT_EQ(collection.getCount(), 1);
    EXPECT_EQ(collection.getInt("A"), 2);

    // add always appends, so two "B" entries exist at indices 1 and 2.
    collection.add("B", makeIntProperty(10));
    collection.add("B", makeIntProperty(20));
    EXPECT_EQ(collection.getCount(), 3);
    // indexOf finds the last entry of a name, and the name getters read that same entry.
    EXPECT_EQ(collection.indexOf("B"), 2);
    EXPECT_EQ(collection.getInt("B"), 20);
    EXPECT_EQ(getPropertyString(collection.getAt(1)), string("10"));
    // setProperty changes the newest entry of the name.
    collection.setInt("B", 30);
    EXPECT_EQ(getPropertyString(collection.getAt(1)), string("10"));
    EXPECT_EQ(getPropertyString(collection.getAt(2)), string("30"));

    // An empty name with the wrapper flag writes the default <Properties> element. Every entry is
    // written in order, including repeated names, with tab indents and CRLF line ends.
    const WrittenCollection written(collection, false, stringw(), true);
    EXPECT_EQ(written.text(),
              "<Properties>\r\n"
              "\t<int Name=\"A\" Value=\"2\" />\r\n"
              "\t<int Name=\"B\" Value=\"10\" />\r\n"
              "\t<int Name=\"B\" Value=\"30\" />\r\n"
              "</Properties>\r\n");
}

TEST(PropertyCollectionTest, SettersStoreNewValuesAndLeaveSharedOnesAlone) {
    // Setters put a new value object in place instead of changing the stored one. A handle taken
    // earlier keeps the old value, and its count drops once the collection lets it go.
    PropertyCollection collection;
    collection.setVector3d("P", {1, 2, 3});
    const RefPtr<IPropertyData> before = collection.getProperty("P");
    // One reference is held by the collection and one by `before`.
    EXPECT_EQ(before->getReferenceCount(), 2);
    collection.setVector3d("P", {4, 5, 6});
    EXPECT_EQ(getPropertyVector3d(before), vector3d(1, 2, 3));
    EXPECT_EQ(collection.getVector3d("P"), vector3d(4, 5, 6));
    EXPECT_EQ(before->getReferenceCount(), 1);
}

TEST(PropertyCollectionTest, IndexAccessOutsideTheEntriesIsHarmless) {
    PropertyCollection collection;
    collection.setString("Only", "x");
    // The bounds checks cover both sides, including INT32_MIN, so no index outside 0..count-1
    // reaches the storage. Reads give empty or null, and setAt does nothing.
    for (const int32_t index : {1, 100, -1, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(collection.getNameAt(index).empty());
        EXPECT_FALSE(collection.getAt(index));
        collection.setAt(index, makeIntProperty(5));
    }
    EXPECT_EQ(collection.getCount(), 1);
    EXPECT_STREQ(collection.getString("Only").c_str(), "x");
    // setAt replaces the value whatever its type; a string entry becomes an int, so getInt now
    // finds 5.
    collection.setAt(0, makeIntProperty(5));
    EXPECT_EQ(collection.getInt("Only"), 5);
    EXPECT_EQ(collection.indexOf("Nope"), -1);
    EXPECT_FALSE(collection.getProperty("Nope"));

    collection.clear();
    EXPECT_EQ(collection.getCount(), 0);
    EXPECT_EQ(collection.indexOf("Only"), -1);
}

// The source mixes a nested collection, a repeated name and a null value, so the clone is checked
// on order, duplicates, null entries and depth.
TEST(PropertyCollectionTest, CloneIsDeepDownToNestedCollections) {
    const RefPtr<PropertyCollection> nested = makeCollection();
    nested->setInt("Depth", 1);
    PropertyCollection source;
    source.setString("Name", "root");
    source.setProperty("Child", makePropertiesProperty(nested.get()));
    source.add("Name", makeStringProperty("second"));
    // An entry with a null value is kept as a name without a value.
    source.add("Empty", RefPtr<IPropertyData>());

    const RefPtr<PropertyCollection> copy = source.clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(names(*copy), "Name,Child,Name,Empty");
    // The lookup goes to the last "Name", so the clone kept both entries in order.
    EXPECT_EQ(copy->indexOf("Name"), 2);
    EXPECT_STREQ(copy->getString("Name").c_str(), "second");
    EXPECT_FALSE(copy->getAt(3));
    // Values are new objects, not shared handles.
    EXPECT_NE(copy->getAt(0).get(), source.getAt(0).get());

    const RefPtr<PropertyCollection> copiedNested =
        getPropertyCollection(copy->getProperty("Child"));
    ASSERT_TRUE(copiedNested);
    EXPECT_NE(copiedNested.get(), nested.get());
    // Changing the copied nested collection must not reach the original, which shows the nested
    // level was copied as well.
    copiedNested->setInt("Depth", 99);
    EXPECT_EQ(nested->getInt("Depth"), 1);
    EXPECT_EQ(copiedNested->getInt("Depth"), 99);
}

TEST(PropertyCollectionTest, AddMissingKeepsPresentValuesAndSharesTheRest) {
    PropertyCollection defaults;
    defaults.setInt("Volume", 80);
    defaults.setBool("Fullscreen", true);
    defaults.setString("Player", "nobody");

    PropertyCollection profile;
    // addMissing appends only names the profile lacks, in the source's order, and leaves present
    // values alone (Volume stays 20).
    profile.setInt("Volume", 20);
    profile.addMissing(defaults);

    EXPECT_EQ(names(profile), "Volume,Fullscreen,Player");
    EXPECT_EQ(profile.getInt("Volume"), 20);
    EXPECT_TRUE(profile.getBool("Fullscreen"));
    // Missing values are shared, not copied: both collections hold the same object.
    EXPECT_EQ(profile.getProperty("Player").get(), defaults.getProperty("Player").get());

    // Merging a collection into itself adds nothing, because every name is already present.
    profile.addMissing(profile);
    EXPECT_EQ(profile.getCount(), 3);
}

// --- XML ---------------------------------------------------------------------------------------

TEST(PropertyCollectionTest, EveryTypeSurvivesAWriteAndRead) {
    const RefPtr<PropertyCollection> nested = makeCollection();
    nested->setFloat("Inner", -0.5f);
    nested->setString("Label", "in <nested>");

    // One entry of each value type, plus a nested collection and a null entry, for a full write
    // and read.
    PropertyCollection source;
    source.setInt("I", -42);
    source.setBool("B", true);
    source.setFloat("F", 0.1f);
    source.setColor("C", color(0x7F00FF00u));
    source.setProperty("CF", RefPtr<IPropertyData>::adopt(
                                 new CPropertyDataColorf(colorf(0.5f, 0.25f, 0.0f, 1.0f))));
    source.setVector2d("V2", {-1.5f, 3.0f});
    source.setVector3d("V3", {1.0f, 2.0f, -3.0f});
    source.setProperty("R",
                       RefPtr<IPropertyData>::adopt(new CPropertyDataRect(rectf(0, 1, 640, 480))));
    source.setString("S", "narrow & \"text\"");
    source.setStringW("W", stringw(u"wide \u4E2D"));
    source.setProperty("N", makePropertiesProperty(nested.get()));
    // The null entry is not written, so it is absent after reading.
    source.add("Nothing", RefPtr<IPropertyData>());

    const WrittenCollection written(source, true, stringw(u"Settings"), true);
    ASSERT_TRUE(written.result());
    // With the header flag the declaration comes first, and the given name replaces the default
    // wrapper element.
    EXPECT_EQ(written.text().rfind("<?xml version=\"1.0\"?>\r\n<Settings>\r\n", 0), 0u);

    PropertyCollection back;
    // readXml clears earlier entries, so "Stale" is gone afterwards.
    back.setInt("Stale", 1);
    const RefPtr<CXMLReader> reader = written.reader();
    ASSERT_TRUE(back.readXml(reader.get(), true, stringw(u"Settings")));
    EXPECT_EQ(names(back), "I,B,F,C,CF,V2,V3,R,S,W,N");
    // Every entry but the last, N, is compared through equals; N is checked by its contents below.
    // Indices line up because the null entry was last in the source.
    for (int32_t i = 0; i + 1 < back.getCount(); ++i) {
        SCOPED_TRACE(back.getNameAt(i).c_str());
        const RefPtr<IPropertyData> value = back.getAt(i);
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->equals(*source.getAt(i)));
    }
    const RefPtr<PropertyCollection> nestedBack = getPropertyCollection(back.getProperty("N"));
    ASSERT_TRUE(nestedBack);
    EXPECT_EQ(names(*nestedBack), "Inner,Label");
    EXPECT_EQ(nestedBack->getFloat("Inner"), -0.5f);
    EXPECT_STREQ(nestedBack->getString("Label").c_str(), "in <nested>");
    EXPECT_EQ(nestedBack->getOwner(), nullptr);
}

TEST(PropertyCollectionTest, WritesNestedCollectionsInsideTheirOwnElement) {
    const RefPtr<PropertyCollection> nested = makeCollection();
    nested->setInt("X", 3);
    PropertyCollection source;
    source.setProperty("Inner", makePropertiesProperty(nested.get()));
    // A nested collection with no entries still gets an element.
    source.setProperty("Empty", makePropertiesProperty(makeCollection().get()));
    // The value holds no collection at all.
    source.setProperty("NoCollection", makePropertiesProperty(nullptr));

    EXPECT_EQ(WrittenCollection(source, false, stringw(), true).text(),
              "<Properties>\r\n"
              "\t<properties Name=\"Inner\">\r\n"
              "\t\t<int Name=\"X\" Value=\"3\" />\r\n"
              "\t</properties>\r\n"
              "\t<properties Name=\"Empty\">\r\n"
              "\t</properties>\r\n"
              // A value with no collection writes nothing but still gets its line break.
              "\r\n"
              "</Properties>\r\n");
    // Without the wrapper only the items are written.
    EXPECT_EQ(WrittenCollection(*nested, false, stringw(), false).text(),
              "<int Name=\"X\" Value=\"3\" />\r\n");
}

// The reader is lenient. An unknown type name, or one in the wrong case, keeps the entry's name
// with a null value. An element with no Name or an empty one is dropped. A missing Value reads as
// zero, "TRUE" is not true, and comments and loose text are skipped. Reading stops at the closing
// wrapper, so "After" is never read.
TEST(PropertyCollectionTest, ReaderKeepsWhatItCanOfBadItems) {
    const InlineDocument document(
        "<Properties>\r\n"
        "  <int Name=\"A\" Value=\"5\"/>\r\n"
        "  <mystery Name=\"Unknown\" Value=\"1\"/>\r\n"
        "  <Int Name=\"Capital\" Value=\"2\"/>\r\n"
        "  <int Value=\"6\"/>\r\n"
        "  <int Name=\"\" Value=\"7\"/>\r\n"
        "  <float Name=\"NoValue\"/>\r\n"
        "  <bool Name=\"Flag\" Value=\"TRUE\"/>\r\n"
        "  <!-- a comment --> loose text\r\n"
        "  <int Name=\"A\" Value=\"8\"/>\r\n"
        "</Properties>\r\n"
        "<int Name=\"After\" Value=\"9\"/>\r\n");
    PropertyCollection collection;
    ASSERT_TRUE(collection.readXml(document.reader(), true, stringw()));
    EXPECT_EQ(names(collection), "A,Unknown,Capital,NoValue,Flag,A");
    EXPECT_FALSE(collection.getProperty("Unknown"));
    EXPECT_FALSE(collection.getProperty("Capital"));
    EXPECT_EQ(collection.getFloat("NoValue"), 0.0f);
    ASSERT_TRUE(collection.getProperty("NoValue"));
    EXPECT_FALSE(collection.getBool("Flag"));
    EXPECT_EQ(collection.getInt("A"), 8);
    EXPECT_EQ(collection.indexOf("After"), -1);

    // Entries without values are not written back.
    EXPECT_EQ(WrittenCollection(collection, false, stringw(), true).text(),
              "<Properties>\r\n"
              "\t<int Name=\"A\" Value=\"5\" />\r\n"
              "\t<float Name=\"NoValue\" Value=\"0\" />\r\n"
              "\t<bool Name=\"Flag\" Value=\"false\" />\r\n"
              "\t<int Name=\"A\" Value=\"8\" />\r\n"
              "</Properties>\r\n");
}

// A character whose low byte is zero (U+0100, U+4E00) narrows to a zero byte, which would cut
// the text when it is written: names and narrow values end before it, so that what was read
// reads back the same, and a name that ends at once is no name.
TEST(PropertyCollectionTest, NarrowTextEndsBeforeACharacterWithAZeroLowByte) {
    // A hand-built UTF-16 little-endian document starting with the byte-order mark, so names and
    // values can hold characters outside single bytes.
    std::string document = "\xFF\xFE";
    for (const char16_t c : std::u16string(u"<Properties>"
                                           u"<int Name=\"A\u0100x\" Value=\"1\"/>"
                                           u"<int Name=\"\u4E00B\" Value=\"2\"/>"
                                           u"<string Name=\"S\" Value=\"x\u0100y\"/>"
                                           u"</Properties>")) {
        // Low byte first, then the high byte, matching the mark.
        document.push_back(static_cast<char>(c & 0xFF));
        document.push_back(static_cast<char>(c >> 8));
    }
    const InlineDocument inlineDocument(document);
    PropertyCollection collection;
    ASSERT_TRUE(collection.readXml(inlineDocument.reader(), true, stringw()));
    // Two entries: the name starting with U+4E00 narrows to an empty name and is dropped, as an
    // empty Name is.
    ASSERT_EQ(collection.getCount(), 2);
    // Copying by size() rather than by c_str() exposes any zero byte or trailing text kept inside
    // the stored string.
    const auto whole = [](const string& text) { return std::string(text.c_str(), text.size()); };
    EXPECT_EQ(whole(collection.getNameAt(0)), "A");
    EXPECT_EQ(collection.getInt("A"), 1);
    EXPECT_EQ(whole(collection.getString("S")), "x");

    // Writing what was read and reading it again must give the same names and values.
    const WrittenCollection written(collection, true, stringw(), true);
    const RefPtr<CXMLReader> reader = written.reader();
    PropertyCollection again;
    ASSERT_TRUE(again.readXml(reader.get(), true, stringw()));
    ASSERT_EQ(again.getCount(), 2);
    EXPECT_EQ(whole(again.getNameAt(0)), "A");
    EXPECT_EQ(whole(again.getNameAt(1)), "S");
    EXPECT_EQ(whole(again.getString("S")), "x");
}

TEST(PropertyCollectionTest, ElementNameAndEmptinessDecideTheResult) {
    struct Case {
        const char* document;
        bool check;
        const char16_t* name;
        bool result;
        int32_t count;
    };
    // Each case gives the document, the check flag, the expected element name (empty for the
    // default), the result, and the entry count afterwards.
    const Case cases[] = {
        {"<Properties/>", true, u"", true, 0},
        {"<Properties></Properties>", true, u"", true, 0},
        {"<Other><int Name=\"A\" Value=\"1\"/></Other>", true, u"", false, 0},
        {"<Other><int Name=\"A\" Value=\"1\"/></Other>", false, u"", true, 1},
        {"<Other><int Name=\"A\" Value=\"1\"/></Other>", true, u"Other", true, 1},
        {"<properties><int Name=\"A\" Value=\"1\"/></properties>", true, u"", false, 0},
        // A wrapper without a Name is passed through: its children count as items.
        {"<Profile><Parameters><int Name=\"A\" Value=\"1\"/><int Name=\"B\" Value=\"2\"/>"
         "</Parameters></Profile>",
         false, u"Profile", true, 2},
        // A cut-off document ends the reading without harm.
        {"<Properties><int Name=\"A\" Value=\"1\"/><float Name=", true, u"", true, 1},
        {"<Properties><int Name=\"A\" Value=\"1\"/><properties Name=\"N\"><int Name=", true, u"",
         true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const InlineDocument document(c.document);
        PropertyCollection collection;
        // "Stale" is gone in every case, including the ones that return false, so the collection
        // is cleared before the element is checked.
        collection.setInt("Stale", 1);
        EXPECT_EQ(collection.readXml(document.reader(), c.check, stringw(c.name)), c.result);
        EXPECT_EQ(collection.getCount(), c.count);
        EXPECT_EQ(collection.indexOf("Stale"), -1);
    }
}

TEST(PropertyCollectionTest, NoReaderOrWriterGivesFalse) {
    // With no reader, readXml returns false before clearing, unlike the failing cases above:
    // "Kept" survives.
    PropertyCollection collection;
    collection.setInt("Kept", 1);
    EXPECT_FALSE(collection.readXml(nullptr, false, stringw()));
    EXPECT_EQ(collection.getInt("Kept"), 1);
    EXPECT_FALSE(collection.writeXml(nullptr, true, stringw(), true));
    // readItem with no reader adds nothing.
    collection.readItem(nullptr);
    EXPECT_EQ(collection.getCount(), 1);
}

TEST(PropertyCollectionTest, NestedItemsReadIntoTheirOwnCollection) {
    const InlineDocument document(
        "<Properties>"
        "<properties Name=\"Outer\">"
        "<int Name=\"X\" Value=\"1\"/>"
        "<properties Name=\"Inner\"><string Name=\"S\" Value=\"deep\"/></properties>"
        "<properties Name=\"Blank\"/>"
        "</properties>"
        "<int Name=\"Y\" Value=\"2\"/>"
        "</Properties>");
    // Each <properties> element reads into its own collection, and reading resumes in the parent
    // after its closing tag, so Y lands in the outer list.
    PropertyCollection collection;
    ASSERT_TRUE(collection.readXml(document.reader(), true, stringw()));
    EXPECT_EQ(names(collection), "Outer,Y");
    const RefPtr<PropertyCollection> outer = getPropertyCollection(collection.getProperty("Outer"));
    ASSERT_TRUE(outer);
    EXPECT_EQ(names(*outer), "X,Inner,Blank");
    const RefPtr<PropertyCollection> inner = getPropertyCollection(outer->getProperty("Inner"));
    ASSERT_TRUE(inner);
    EXPECT_STREQ(inner->getString("S").c_str(), "deep");
    // A self-closing nested element still gives an empty collection, not a null value.
    const RefPtr<PropertyCollection> blank = getPropertyCollection(outer->getProperty("Blank"));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->getCount(), 0);
    // A plain value gives no collection.
    EXPECT_FALSE(getPropertyCollection(collection.getProperty("Y")));
}

TEST(PropertyCollectionTest, DeepNestingIsCutOffWithoutLosingTheRest) {
    // 5000 levels, each holding a value and the next level, followed by an entry after the chain
    // and one outside the wrapper.
    const int depth = 5000;
    std::string text = "<Properties>";
    for (int i = 0; i < depth; ++i)
        text += "<properties Name=\"L\"><int Name=\"V\" Value=\"1\"/>";
    for (int i = 0; i < depth; ++i)
        text += "</properties>";
    text += "<int Name=\"After\" Value=\"3\"/></Properties><int Name=\"Outside\" Value=\"4\"/>";

    const InlineDocument document(text);
    PropertyCollection collection;
    // Reading cuts the nesting off at some depth, yet "After" is still read into the top level and
    // "Outside" is still left out.
    ASSERT_TRUE(collection.readXml(document.reader(), true, stringw()));
    EXPECT_EQ(names(collection), "L,After");
    EXPECT_EQ(collection.getInt("After"), 3);

    int levels = 0;
    // Follows the chain of nested "L" collections and counts the levels that were kept.
    for (RefPtr<PropertyCollection> level = getPropertyCollection(collection.getProperty("L"));
         level; level = getPropertyCollection(level->getProperty("L"))) {
        ++levels;
    }
    // Only bounds are checked: more than 8 levels and fewer than the 5000 written.
    EXPECT_GT(levels, 8);
    EXPECT_LT(levels, depth);
}

}  // namespace
}  // namespace vyk
