// String-array and sound property values: their texts, XML forms and interpolation, with sounds
// loaded through a content manager from files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyDataFactory.h"
#include "engine/content/PropertyDataSound.h"
#include "engine/content/PropertyDataStringWArray.h"
#include "engine/content/PropertyValues.h"
#include "engine/content/Sound.h"
#include "engine/core/Utf.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

// Each UTF-16 unit at or above 0x80 becomes one '?', so only ASCII text compares exactly.
std::string narrow(const stringw& text) {
    std::string out;
    for (uint32_t i = 0; i < text.size(); ++i)
        out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return out;
}

array<stringw> strings(std::initializer_list<const char16_t*> texts) {
    array<stringw> out;
    for (const char16_t* text : texts)
        out.push_back(stringw(text));
    return out;
}

// Strings are joined with '|', so an empty string shows as two adjacent bars: {x, "", z} gives
// "x||z".
std::string joined(const array<stringw>& texts) {
    std::string out;
    for (uint32_t i = 0; i < texts.size(); ++i)
        out += (i == 0 ? "" : "|") + narrow(texts[i]);
    return out;
}

// An XML document in memory: written by a collection, or given as text; reader() stands on
// its first element.
class Document {
public:
    Document() : m_file(RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"doc.xml"), 256))) {}
    // The text is written as raw bytes, with no byte-order mark added.
    explicit Document(const std::string& text) : Document() {
        m_file->write(text.data(), static_cast<int32_t>(text.size()));
    }
    explicit Document(const PropertyCollection& collection) : Document() {
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(m_file.get()));
        // The header's byte-order mark tells the reader the encoding.
        collection.writeXml(writer.get(), true, stringw(), true);
    }

    // The written UTF-16 text as ASCII (other characters as '?').
    std::string text() const {
        // Bytes are paired low-first into UTF-16 units, a byte-order mark is dropped and a
        // trailing odd byte is ignored, so this reads only what a collection wrote.
        std::string bytes(static_cast<size_t>(m_file->getSize()), '\0');
        m_file->seek(0);
        m_file->read(bytes.data(), static_cast<int32_t>(bytes.size()));
        std::string out;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const uint32_t unit = static_cast<uint8_t>(bytes[i]) |
                                  static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
            if (unit != 0xFEFF) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        // Without the declaration line.
        if (out.rfind("<?xml", 0) == 0) out.erase(0, out.find("\r\n") + 2);
        return out;
    }

    RefPtr<CXMLReader> reader() const {
        // Seeking to the start each time lets one document be read more than once, as readInto and
        // the tests do.
        m_file->seek(0);
        auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(m_file.get()));
        // Declarations, whitespace and comments before the first element are skipped; with no
        // element the reader stops at the end of the file.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
        return reader;
    }

    // The document read into a new collection owned by owner.
    RefPtr<PropertyCollection> readInto(CContentManager* owner) const {
        auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection(owner));
        const RefPtr<CXMLReader> xml = reader();
        // readXml's result is checked here so callers need not check it.
        EXPECT_TRUE(collection->readXml(xml.get(), true, stringw()));
        return collection;
    }

private:
    RefPtr<CVirtualFile> m_file;
};

// --- stringwArray ------------------------------------------------------------------------------

TEST(StringWArrayPropertyTest, EqualityNeedsTheSameStringsInTheSameOrder) {
    // Each case compares base {one, two} with one other array; only the same strings in the same
    // order are equal, and case matters.
    struct Case {
        const char* what;
        array<stringw> other;
        bool equal;
    };
    const array<stringw> base = strings({u"one", u"two"});
    const Case cases[] = {
        {"same", strings({u"one", u"two"}), true},
        {"other order", strings({u"two", u"one"}), false},
        {"shorter", strings({u"one"}), false},
        {"longer", strings({u"one", u"two", u""}), false},
        {"one differs", strings({u"one", u"twO"}), false},
    };
    const RefPtr<IPropertyData> value = makeStringWArrayProperty(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(value->equals(*makeStringWArrayProperty(c.other)), c.equal);
    }
    // Two empty arrays are equal; a string value is not, even with the same first text.
    EXPECT_TRUE(makeStringWArrayProperty({})->equals(*makeStringWArrayProperty({})));
    EXPECT_FALSE(value->equals(*makeStringWProperty(stringw(u"one"))));
}

TEST(StringWArrayPropertyTest, HasNoTextAndStepsToTheTargetAtOne) {
    const RefPtr<IPropertyData> from = makeStringWArrayProperty(strings({u"a"}));
    // An array has no text form: both getters give empty, and both setters leave the strings as
    // they were.
    EXPECT_TRUE(from->toStringW().empty());
    EXPECT_TRUE(from->toString().empty());
    from->fromStringW(stringw(u"b;c"));
    from->fromString(string("b;c"));
    EXPECT_EQ(joined(getPropertyStringWArray(from)), "a");

    const RefPtr<IPropertyData> to = makeStringWArrayProperty(strings({u"x", u"y"}));
    const RefPtr<IPropertyData> out = makeStringWArrayProperty(strings({u"old"}));
    // Below 1 the output keeps its old strings and the call returns false; at 1 it takes the
    // target's strings and returns true.
    EXPECT_FALSE(lerpPropertyValue(from, to, out, 0.999f));
    EXPECT_EQ(joined(getPropertyStringWArray(out)), "old");
    EXPECT_TRUE(lerpPropertyValue(from, to, out, 1.0f));
    EXPECT_EQ(joined(getPropertyStringWArray(out)), "x|y");

    // The clone is a copy, not a view of the source.
    const RefPtr<IPropertyData> copy = to->clone();
    EXPECT_NE(copy.get(), to.get());
    EXPECT_TRUE(copy->equals(*to));
}

TEST(StringWArrayPropertyTest, GettersGiveCopiesAndNothingForOtherTypes) {
    PropertyCollection collection;
    collection.setStringWArray("Lines", strings({u"first", u"second"}));
    collection.setStringW("Title", stringw(u"first"));
    EXPECT_EQ(joined(collection.getStringWArray("Lines")), "first|second");
    // Asking for an array under a string property, a missing name or a null value gives an empty
    // array.
    EXPECT_TRUE(collection.getStringWArray("Title").empty());
    EXPECT_TRUE(collection.getStringWArray("Missing").empty());
    EXPECT_TRUE(getPropertyStringWArray(RefPtr<IPropertyData>()).empty());

    // Setting again stores a new value; one taken before keeps its strings.
    const RefPtr<IPropertyData> before = collection.getProperty("Lines");
    collection.setStringWArray("Lines", strings({u"third"}));
    EXPECT_EQ(joined(getPropertyStringWArray(before)), "first|second");
    EXPECT_EQ(joined(collection.getStringWArray("Lines")), "third");
}

TEST(StringWArrayPropertyTest, WritesOneElementPerStringAndReadsItBack) {
    PropertyCollection source;
    // Covers escaping, an empty string and a character outside ASCII, which text() shows as '?'
    // but the read-back value keeps, as the equality check below shows.
    source.setStringWArray("Lines", strings({u"a & b", u"", u"wide \u4E2D"}));
    source.setStringWArray("None", {});
    source.setInt("After", 5);
    const Document written(source);
    // An empty array still writes an opening and a closing element, and the int after it is
    // written normally.
    EXPECT_EQ(written.text(),
              "<Properties>\r\n"
              "\t<stringwArray Name=\"Lines\">\r\n"
              "\t\t<stringw Value=\"a &amp; b\" />\r\n"
              "\t\t<stringw Value=\"\" />\r\n"
              "\t\t<stringw Value=\"wide ?\" />\r\n"
              "\t</stringwArray>\r\n"
              "\t<stringwArray Name=\"None\">\r\n"
              "\t</stringwArray>\r\n"
              "\t<int Name=\"After\" Value=\"5\" />\r\n"
              "</Properties>\r\n");

    const RefPtr<PropertyCollection> back = written.readInto(nullptr);
    // Three properties: the empty array is read back as an array, not dropped.
    ASSERT_EQ(back->getCount(), 3);
    EXPECT_TRUE(back->getProperty("Lines")->equals(*source.getProperty("Lines")));
    EXPECT_TRUE(back->getProperty("None")->isKindOf(kPropertyTypeStringWArray));
    EXPECT_TRUE(back->getStringWArray("None").empty());
    EXPECT_EQ(back->getInt("After"), 5);
}

// Inside a stringw element the first attribute is taken whatever its name, so Other="x" wins over
// Value; an element without attributes gives an empty string; text, comments and other elements
// are skipped.
TEST(StringWArrayPropertyTest, ReaderTakesFirstAttributesAndSkipsForeignNodes) {
    const Document document(
        "<Properties>"
        "<stringwArray Name=\"L\">"
        "text<!-- note --><stringw Other=\"x\" Value=\"y\"/>"
        "<string Value=\"skipped\"/><stringw/>"
        "<stringw Value=\"z\"></stringw>"
        "</stringwArray>"
        "<stringwArray Name=\"E\"/>"
        "<int Name=\"I\" Value=\"1\"/>"
        "</Properties>");
    const RefPtr<PropertyCollection> back = document.readInto(nullptr);
    EXPECT_EQ(joined(back->getStringWArray("L")), "x||z");
    EXPECT_TRUE(back->getStringWArray("E").empty());
    EXPECT_EQ(back->getInt("I"), 1) << "reading goes on after the arrays";

    // A value read into again starts empty.
    CPropertyDataStringWArray value(strings({u"stale"}));
    const RefPtr<CXMLReader> reader = Document("<stringwArray Name=\"E\"/>").reader();
    value.readXml(reader.get());
    EXPECT_TRUE(value.getValue().empty());
}

// --- sound -------------------------------------------------------------------------------------

class TestSound : public ISound {
public:
    // Created shared; the tests rely on a second load of one name giving the same object.
    explicit TestSound(const NameKey& key) : ISound(kContentFlagShared, key) {}
};

// "isnd": a sound for every file that opens.
class TestSoundProcessor : public IContentProcessor {
public:
    uint32_t getContentType() const override { return kContentTypeSound; }
    // The file's contents are never read: any file that opens gives a sound, and a missing file
    // loads nothing.
    ContentObject* loadContent(CContentManager*, IReadFile*, const NameKey& key) override {
        return new TestSound(key);
    }
};

class SoundPropertyTest : public ::testing::Test {
protected:
    // The processors have no audio driver, and kContentTypeSound loads through the test processor
    // registered here.
    SoundPropertyTest()
        : m_fileSystem(RefPtr<IFileSystem>::adopt(new CFileSystem())),
          m_processors(RefPtr<CContentProcessorsManager>::adopt(
              new CContentProcessorsManager(nullptr, nullptr, m_fileSystem.get(), nullptr))) {
        auto sounds = RefPtr<IContentProcessor>::adopt(new TestSoundProcessor());
        m_processors->registerProcessor(sounds.get());
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
        // The files hold three bytes of text; only that they open matters to the processor.
        for (const char* name : {"sounds/beep.ogg", "sounds/boop.ogg"}) {
            std::filesystem::create_directories((m_dir / name).parent_path());
            std::ofstream(m_dir / name) << "ogg";
        }
        // Names are resolved relative to a scene file in the folder, as scenes load them.
        m_manager->pushBasePath(path("scene.vscn"));
    }

    // An absolute path under the temporary folder, converted from UTF-8 to a wide string.
    stringw path(const std::string& relative) const {
        const std::string text = (m_dir.path() / relative).string();
        return fromUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
    }
    RefPtr<ISound> load(const char* relative) {
        // The temporary adopts the reference that load returns, and the result shares the object,
        // so it survives the temporary's release.
        const RefPtr<ContentObject> object = RefPtr<ContentObject>::adopt(
            m_manager->load(kContentTypeSound, stringw(relative), true));
        return RefPtr<ISound>::share(dynamic_cast<ISound*>(object.get()));
    }

    test::TempDir m_dir;
    RefPtr<IFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_manager;
};

// A sound value's text is its name relative to the scene's base path, and a null sound writes an
// empty Value.
TEST_F(SoundPropertyTest, WritesTheNameRelativeToTheSceneAndLoadsItBack) {
    const RefPtr<ISound> beep = load("sounds/beep.ogg");
    ASSERT_TRUE(beep);
    PropertyCollection source(m_manager.get());
    source.setProperty("Click", makeSoundProperty(beep.get()));
    source.setProperty("Silent", makeSoundProperty(nullptr));
    EXPECT_EQ(narrow(source.getProperty("Click")->toStringW()), "sounds/beep.ogg");
    EXPECT_STREQ(source.getString("Click").c_str(), "sounds/beep.ogg");

    const Document written(source);
    EXPECT_EQ(written.text(),
              "<Properties>\r\n"
              "\t<sound Name=\"Click\" Value=\"sounds/beep.ogg\" />\r\n"
              "\t<sound Name=\"Silent\" Value=\"\" />\r\n"
              "</Properties>\r\n");

    const RefPtr<PropertyCollection> back = written.readInto(m_manager.get());
    // Reading with the manager as owner loads the name and gives the very object loaded before.
    EXPECT_EQ(getPropertySound(back->getProperty("Click")), beep.get());
    EXPECT_TRUE(back->getProperty("Click")->equals(*source.getProperty("Click")));
    EXPECT_EQ(getPropertySound(back->getProperty("Silent")), nullptr);

    // Without an owner the collection's values cannot load: no sound, and an empty text.
    const RefPtr<PropertyCollection> orphan = written.readInto(nullptr);
    ASSERT_TRUE(orphan->getProperty("Click"));
    EXPECT_EQ(getPropertySound(orphan->getProperty("Click")), nullptr);
    // Writing the orphan gives an empty Value for Click, since its property holds no sound.
    EXPECT_TRUE(Document(*orphan).text().find("Value=\"\"") != std::string::npos);
}

TEST_F(SoundPropertyTest, TextLoadsThroughTheContentManagerAndHoldsOneReference) {
    const RefPtr<ISound> beep = load("sounds/beep.ogg");
    const RefPtr<ISound> boop = load("sounds/boop.ogg");
    ASSERT_TRUE(beep && boop);
    // Counts are taken after loading, so the checks below see only the value's own references.
    const int32_t beepCount = beep->getReferenceCount();
    const int32_t boopCount = boop->getReferenceCount();
    {
        CPropertyDataSound value(m_manager.get());
        // Loading by text takes one reference on the sound.
        value.fromString(string("sounds/beep.ogg"));
        EXPECT_EQ(value.getObject(), beep.get());
        EXPECT_EQ(beep->getReferenceCount(), beepCount + 1);

        value.fromStringW(stringw(u"sounds/boop.ogg"));
        EXPECT_EQ(value.getObject(), boop.get());
        EXPECT_EQ(beep->getReferenceCount(), beepCount) << "the old sound is let go";
        EXPECT_EQ(boop->getReferenceCount(), boopCount + 1);

        value.setObject(boop.get());
        EXPECT_EQ(boop->getReferenceCount(), boopCount + 1) << "the same sound is kept once";

        // A name that fails to load drops the held sound and leaves null.
        value.fromStringW(stringw(u"sounds/missing.ogg"));
        EXPECT_EQ(value.getObject(), nullptr) << "a failed load leaves no sound";
        EXPECT_EQ(boop->getReferenceCount(), boopCount);
        // Holding beep at the end of the scope shows that destroying the value releases it.
        value.setObject(beep.get());
    }
    EXPECT_EQ(beep->getReferenceCount(), beepCount) << "released with the value";

    // Without a content manager text changes nothing.
    CPropertyDataSound unowned;
    unowned.fromStringW(stringw(u"sounds/beep.ogg"));
    EXPECT_EQ(unowned.getObject(), nullptr);
}

TEST_F(SoundPropertyTest, StepsToTheTargetAtOneAndReportsOnlyChanges) {
    const RefPtr<ISound> beep = load("sounds/beep.ogg");
    const RefPtr<ISound> boop = load("sounds/boop.ogg");
    const RefPtr<IPropertyData> from = makeSoundProperty(beep.get());
    const RefPtr<IPropertyData> to = makeSoundProperty(boop.get());
    const RefPtr<IPropertyData> out = makeSoundProperty(beep.get());

    // Any t below 1 picks the start sound, and the call returns true only when out changes, so 0.3
    // with out already holding beep returns false.
    EXPECT_FALSE(lerpPropertyValue(from, to, out, 0.3f)) << "out holds this sound already";
    EXPECT_TRUE(lerpPropertyValue(from, to, out, 1.0f));
    EXPECT_EQ(getPropertySound(out), boop.get());
    EXPECT_FALSE(lerpPropertyValue(from, to, out, 1.0f));
    // Going back at 0 is a change again, so it returns true.
    EXPECT_TRUE(lerpPropertyValue(from, to, out, 0.0f));
    EXPECT_EQ(getPropertySound(out), beep.get());

    // Stepping to no sound clears out but keeps its content manager for later names.
    const RefPtr<IPropertyData> none = RefPtr<IPropertyData>::adopt(new CPropertyDataSound());
    EXPECT_TRUE(lerpPropertyValue(from, none, out, 1.0f));
    EXPECT_EQ(getPropertySound(out), nullptr);
    EXPECT_EQ(static_cast<CPropertyDataSound*>(out.get())->getContentManager(), m_manager.get());
}

TEST_F(SoundPropertyTest, CloneSharesTheSoundAndTakesItsOwner) {
    const RefPtr<ISound> beep = load("sounds/beep.ogg");
    const RefPtr<IPropertyData> value = makeSoundProperty(beep.get());
    // The clone holds the same sound and the same content manager.
    const RefPtr<IPropertyData> copy = value->clone();
    EXPECT_NE(copy.get(), value.get());
    EXPECT_TRUE(copy->equals(*value));
    EXPECT_EQ(static_cast<CPropertyDataSound*>(copy.get())->getContentManager(), m_manager.get());

    // An empty value's clone has neither a sound nor a content manager; it equals the empty value
    // but not one holding a sound.
    CPropertyDataSound empty(m_manager.get());
    const RefPtr<IPropertyData> emptyCopy = empty.clone();
    EXPECT_EQ(getPropertySound(emptyCopy), nullptr);
    EXPECT_EQ(static_cast<CPropertyDataSound*>(emptyCopy.get())->getContentManager(), nullptr);
    EXPECT_FALSE(emptyCopy->equals(*value));
    EXPECT_TRUE(emptyCopy->equals(empty));
}

// The factory picks the type from the element name and hands the reader's owner to the sound
// value.
TEST(CompoundPropertyFactoryTest, CreatesStringArraysAndSoundsWithTheReadersOwner) {
    const RefPtr<CPropertyDataFactory> factory =
        RefPtr<CPropertyDataFactory>::adopt(new CPropertyDataFactory());
    // Only compared below, to see that the factory passes the owner through.
    auto* owner = reinterpret_cast<CContentManager*>(0x10);
    const RefPtr<IPropertyData> array = factory->create(stringw(u"stringwArray"), owner);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->getTypeId(), kPropertyTypeStringWArray);
    EXPECT_STREQ(narrow(array->getClassName()).c_str(), "CPropertyDataStringWArray");
    const RefPtr<IPropertyData> sound = factory->create(stringw(u"sound"), owner);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->isKindOf(kPropertyTypeSound));
    // isKindOf holds for the sound type and not for an unrelated one such as font.
    EXPECT_FALSE(sound->isKindOf(kPropertyTypeFont));
    EXPECT_EQ(static_cast<CPropertyDataSound*>(sound.get())->getContentManager(), owner);
    EXPECT_EQ(getPropertySound(sound), nullptr);
}

}  // namespace
}  // namespace vyk
