// Atlas-texture and font property values: content names, XML, flip-book frames, and their
// registration with the property factory. Textures and fonts come from test processors over
// files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyDataFactory.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Utf.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "engine/video/PropertyDataFont.h"
#include "engine/video/VideoPropertyTypes.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

// Keeps each code unit below 0x80 as its ASCII character and turns any other unit into one '?', so
// wide names can be compared with plain string literals in EXPECT_EQ.
std::string narrow(const stringw& text) {
    std::string out;
    for (uint32_t i = 0; i < text.size(); ++i)
        out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return out;
}

// The written text of a collection (ASCII), and a reader over it.
class Document {
public:
    // The virtual file starts with a size of 256 and is the only state kept; the writer is
    // released when the constructor ends, and text() and readInto() both reread the same bytes
    // from m_file.
    explicit Document(const PropertyCollection& collection)
        : m_file(RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"doc.xml"), 256))) {
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(m_file.get()));
        // The header's byte-order mark tells the reader the encoding.
        collection.writeXml(writer.get(), true, stringw(), true);
    }

    // Decodes the file as little-endian 16-bit units, low byte first: bytes 0x3C 0x00 become unit
    // 0x003C, '<'. The byte-order mark unit is skipped, other non-ASCII units become '?', and an
    // odd trailing byte is ignored because the loop needs both bytes of a pair.
    std::string text() const {
        std::string bytes(static_cast<size_t>(m_file->getSize()), '\0');
        // Reading must start at offset 0 wherever the last write or read left the position, or the
        // copy would miss the header.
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

    // The reader is moved to the first element before readXml, so the collection parses starting
    // at its root element rather than the declaration; the owner is passed to the collection so
    // references can be loaded, and nullptr gives the orphan case tested below.
    RefPtr<PropertyCollection> readInto(CContentManager* owner) const {
        m_file->seek(0);
        auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(m_file.get()));
        // The empty body is intended: read() alone advances the reader past the declaration and
        // any non-element nodes.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
        auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection(owner));
        // The check reports a parse failure but still returns the collection, so the caller's
        // later checks run and show what was read.
        EXPECT_TRUE(collection->readXml(reader.get(), true, stringw()));
        return collection;
    }

private:
    RefPtr<CVirtualFile> m_file;
};

// "atex" and "font": an object for every file that opens; loads are counted by name.
class TestProcessor : public IContentProcessor {
public:
    // Serves one content type: fonts get a CFont, anything else an atlas texture covering the unit
    // rectangle with zero vectors; the file's bytes are never read, so a file only has to exist
    // for its load to succeed.
    explicit TestProcessor(uint32_t type) : m_type(type) {}
    uint32_t getContentType() const override { return m_type; }
    ContentObject* loadContent(CContentManager*, IReadFile*, const NameKey& key) override {
        // Counted before the object is made, by narrowed key name, so a test can snapshot m_loads
        // and prove later steps loaded nothing.
        ++m_loads[narrow(key.getName())];
        if (m_type == kContentTypeFont) return new CFont(key);
        return new CAtlasTexture(key, nullptr, rectf(0, 0, 1, 1), vector2d(), vector2d());
    }

    uint32_t m_type;
    // Public so tests can copy the whole map and compare it after interpolating.
    std::map<std::string, int> m_loads;
};

class VideoPropertyTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_dir exists before path() is used in the body
    // and m_fileSystem before m_processors takes it. Property types are registered and both
    // processors added before the content manager is built over them.
    VideoPropertyTest()
        : m_fileSystem(RefPtr<IFileSystem>::adopt(new CFileSystem())),
          m_processors(RefPtr<CContentProcessorsManager>::adopt(
              new CContentProcessorsManager(nullptr, nullptr, m_fileSystem.get(), nullptr))),
          m_textures(RefPtr<TestProcessor>::adopt(new TestProcessor(kContentTypeAtlasTexture))),
          m_fonts(RefPtr<TestProcessor>::adopt(new TestProcessor(kContentTypeFont))) {
        registerVideoPropertyTypes();
        m_processors->registerProcessor(m_textures.get());
        m_processors->registerProcessor(m_fonts.get());
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
        // With scene.vscn in the temporary folder as base path, names such as "art/walk0001.png"
        // load from that folder and makeRelativePath gives them back in that short form.
        m_manager->pushBasePath(path("scene.vscn"));
    }

    // Joins the name onto the temporary folder and converts the UTF-8 path text to a wide string.
    stringw path(const std::string& relative) const {
        const std::string text = (m_dir.path() / relative).string();
        return fromUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
    }
    // Parent folders are created first so nested names like "art/walk0001.png" can be written; the
    // single byte only makes the file exist.
    void addFile(const std::string& relative) {
        std::filesystem::create_directories((m_dir / relative).parent_path());
        std::ofstream(m_dir / relative) << "x";
    }
    // load hands back a reference that object adopts; share takes another for the returned pointer
    // so the texture outlives object. A failed load or another type gives a null result through
    // dynamic_cast.
    RefPtr<CAtlasTexture> texture(const std::string& relative) {
        const RefPtr<ContentObject> object = RefPtr<ContentObject>::adopt(
            m_manager->load(kContentTypeAtlasTexture, stringw(relative.c_str()), true));
        return RefPtr<CAtlasTexture>::share(dynamic_cast<CAtlasTexture*>(object.get()));
    }
    RefPtr<CFontResource> font(const std::string& relative) {
        const RefPtr<ContentObject> object = RefPtr<ContentObject>::adopt(
            m_manager->load(kContentTypeFont, stringw(relative.c_str()), true));
        return RefPtr<CFontResource>::share(dynamic_cast<CFontResource*>(object.get()));
    }
    // The shown texture's name relative to the scene folder, or "none".
    std::string shown(const RefPtr<IPropertyData>& value) const {
        // An empty value gives a null texture, reported as "none" so tests can compare plain
        // strings.
        CAtlasTexture* shownTexture = getPropertyAtlasTexture(value);
        if (shownTexture == nullptr) return "none";
        return narrow(m_manager->makeRelativePath(shownTexture->getNameKey().getName()));
    }
    // A flip-book from frame a to frame b of art/walkNNNN.png, every frame in between present.
    void addWalk(int first, int last) {
        // min and max let addWalk(10, 7) create the same files as addWalk(7, 10); %04d pads the
        // frame, so 7 gives art/walk0007.png.
        for (int frame = std::min(first, last); frame <= std::max(first, last); ++frame) {
            char name[32];
            std::snprintf(name, sizeof(name), "art/walk%04d.png", frame);
            addFile(name);
        }
    }

    test::TempDir m_dir;
    RefPtr<IFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<TestProcessor> m_textures;
    RefPtr<TestProcessor> m_fonts;
    RefPtr<CContentManager> m_manager;
};

// The texture's owner is null, and only its name is used to build frame names.
TEST(AtlasFrameNameTest, PadsTheFrameToFourDigitsBetweenBaseAndExtension) {
    const CAtlasTexture walk(NameKey(nullptr, stringw(u"art/walk0001.png")), nullptr, rectf(),
                             vector2d(), vector2d());
    struct Case {
        int32_t frame;
        const char* name;
    };
    // Frames below 10000 are padded to four digits; 12345 keeps all five, so the padding is a
    // minimum and never truncates.
    const Case cases[] = {{0, "art/walk0000.png"},
                          {7, "art/walk0007.png"},
                          {123, "art/walk0123.png"},
                          {9999, "art/walk9999.png"},
                          {12345, "art/walk12345.png"}};
    for (const Case& c : cases)
        EXPECT_EQ(narrow(makeAtlasFrameName(walk, c.frame)), c.name);
}

// Each case makes fresh values, so a prepared case's frame cache never carries into the next one.
TEST_F(VideoPropertyTest, FlipBookShowsTheFramesInBetween) {
    struct Case {
        const char* what;
        int first;
        int last;
        bool prepared;
        float t;
        const char* frame;
    };
    // Frames by hand: k = trunc(t * (b - a)), frame a + k.
    const Case cases[] = {
        {"start", 1, 5, true, 0.0f, "art/walk0001.png"},
        {"quarter", 1, 5, true, 0.25f, "art/walk0002.png"},
        {"half", 1, 5, true, 0.5f, "art/walk0003.png"},
        {"three quarters", 1, 5, true, 0.75f, "art/walk0004.png"},
        {"just before the end", 1, 5, true, 0.999f, "art/walk0004.png"},
        {"end", 1, 5, true, 1.0f, "art/walk0005.png"},
        {"backwards, trunc(-1.5) = -1", 10, 7, true, 0.5f, "art/walk0009.png"},
        {"backwards near the end", 10, 7, true, 0.9f, "art/walk0008.png"},
        {"no cache: loaded by name", 1, 5, false, 0.5f, "art/walk0003.png"},
        {"no cache, backwards", 10, 7, false, 0.7f, "art/walk0008.png"},
    };
    // Frames 1 to 10 cover both the forward cases over 1..5 and the backward ones over 10..7.
    addWalk(1, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char from[32];
        char to[32];
        std::snprintf(from, sizeof(from), "art/walk%04d.png", c.first);
        std::snprintf(to, sizeof(to), "art/walk%04d.png", c.last);
        // Both ends come from the content manager, so the values have an owner through which
        // frames in between can be loaded when no cache was prepared.
        const RefPtr<IPropertyData> a = makeAtlasTextureProperty(texture(from).get());
        const RefPtr<IPropertyData> b = makeAtlasTextureProperty(texture(to).get());
        // out starts empty, so the first lerp always changes it and returns true.
        const RefPtr<IPropertyData> out = makeAtlasTextureProperty(nullptr);
        if (c.prepared) a->prepareInterpolation(*b);
        // Worked case "no cache, backwards": 0.7 * (7 - 10) = -2.1, trunc gives -2, and frame 10 -
        // 2 = 8 is shown.
        EXPECT_TRUE(lerpPropertyValue(a, b, out, c.t));
        EXPECT_EQ(shown(out), c.frame);
        EXPECT_FALSE(lerpPropertyValue(a, b, out, c.t)) << "the same frame again is no change";
    }
}

// From 10 to 7 the cache is ordered from this value's frame toward the target, so index k holds
// frame 10 - k and both ends are included, giving four entries.
TEST_F(VideoPropertyTest, FrameCacheHoldsEveryFrameFromThisOneToTheTarget) {
    addWalk(7, 10);
    const RefPtr<CAtlasTexture> ten = texture("art/walk0010.png");
    CPropertyDataAtlasTexture value;
    value.setObject(ten.get());
    const RefPtr<IPropertyData> seven = makeAtlasTextureProperty(texture("art/walk0007.png").get());
    value.prepareInterpolation(*seven);
    const auto& cache = value.getFrameCache();
    ASSERT_EQ(cache.size(), 4u);
    const char* expected[] = {"art/walk0010.png", "art/walk0009.png", "art/walk0008.png",
                              "art/walk0007.png"};
    for (uint32_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(cache[k]);
        EXPECT_EQ(narrow(m_manager->makeRelativePath(cache[k]->getNameKey().getName())),
                  expected[k]);
    }
    // The first entry is the value's own texture, not a second load of it.
    EXPECT_EQ(cache[0].get(), ten.get());

    // Interpolating uses the cache: nothing is loaded again.
    const auto loads = m_textures->m_loads;
    const RefPtr<IPropertyData> out = makeAtlasTextureProperty(nullptr);
    // With b - a = -3 these times give k = 0, -1 (from -1.02), -2 (from -2.01) and -2 (from
    // -2.97): frames 10, 9, 8 and 8, all held in the cache.
    for (const float t : {0.0f, 0.34f, 0.67f, 0.99f})
        value.interpolate(*seven, *out, t);
    EXPECT_EQ(m_textures->m_loads, loads);

    // A clone keeps the cache; a pair of equal frames empties it and needs none.
    const RefPtr<IPropertyData> copy = value.clone();
    EXPECT_EQ(static_cast<CPropertyDataAtlasTexture*>(copy.get())->getFrameCache().size(), 4u);
    // Preparing against an equal frame leaves nothing in between to show, so the cache is emptied
    // rather than kept.
    value.prepareInterpolation(value);
    EXPECT_EQ(value.getFrameCache().size(), 0u);
}

// Frame 3 has no file, so its cache slot stays null and an interpolation landing there shows no
// texture instead of failing.
TEST_F(VideoPropertyTest, MissingFramesShowNoTexture) {
    addFile("art/walk0001.png");
    addFile("art/walk0002.png");
    addFile("art/walk0004.png");
    const RefPtr<IPropertyData> first = makeAtlasTextureProperty(texture("art/walk0001.png").get());
    const RefPtr<IPropertyData> last = makeAtlasTextureProperty(texture("art/walk0004.png").get());
    first->prepareInterpolation(*last);
    const auto& cache = static_cast<CPropertyDataAtlasTexture*>(first.get())->getFrameCache();
    ASSERT_EQ(cache.size(), 4u);
    EXPECT_TRUE(cache[1]);
    EXPECT_FALSE(cache[2]) << "frame 3 does not exist";

    const RefPtr<IPropertyData> out = makeAtlasTextureProperty(nullptr);
    // At 0.4, 0.4 * 3 = 1.2 truncates to 1, giving frame 2; at 0.7, 2.1 truncates to 2, giving the
    // missing frame 3.
    EXPECT_TRUE(lerpPropertyValue(first, last, out, 0.4f));
    EXPECT_EQ(shown(out), "art/walk0002.png");
    EXPECT_TRUE(lerpPropertyValue(first, last, out, 0.7f));
    EXPECT_EQ(shown(out), "none");
    // Still on the missing frame, out already shows none, so nothing changes.
    EXPECT_FALSE(lerpPropertyValue(first, last, out, 0.7f));
    EXPECT_EQ(static_cast<CPropertyDataAtlasTexture*>(out.get())->getContentManager(),
              m_manager.get())
        << "a missing frame keeps out's content manager";
}

// When either end has no usable frame number no cache is made, and the value jumps from the start
// texture to the target only at t = 1.
TEST_F(VideoPropertyTest, TexturesWithoutFlipBookFramesStepAtOne) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"no frame number", "art/panel.png", "art/walk0003.png"},
        {"target without a frame number", "art/walk0001.png", "art/panel.png"},
        {"frame beyond four digits", "art/walk0001.png", "art/walk10000.png"},
    };
    addFile("art/panel.png");
    addFile("art/walk0001.png");
    addFile("art/walk0002.png");
    addFile("art/walk0003.png");
    addFile("art/walk10000.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefPtr<IPropertyData> a = makeAtlasTextureProperty(texture(c.from).get());
        const RefPtr<IPropertyData> b = makeAtlasTextureProperty(texture(c.to).get());
        ASSERT_TRUE(getPropertyAtlasTexture(a) && getPropertyAtlasTexture(b));
        a->prepareInterpolation(*b);
        EXPECT_EQ(static_cast<CPropertyDataAtlasTexture*>(a.get())->getFrameCache().size(), 0u);
        const RefPtr<IPropertyData> out = makeAtlasTextureProperty(nullptr);
        EXPECT_TRUE(lerpPropertyValue(a, b, out, 0.6f));
        EXPECT_EQ(shown(out), c.from);
        // At 0.99 the start texture is still shown, so this lerp reports no change.
        EXPECT_FALSE(lerpPropertyValue(a, b, out, 0.99f));
        EXPECT_TRUE(lerpPropertyValue(a, b, out, 1.0f));
        EXPECT_EQ(shown(out), c.to);
    }

    // A texture without an owner cannot load frames: this texture is shown until the end.
    const auto loose = [this](const char* name) {
        // The name key has a null owner and a full path, so no content manager is available to
        // load walk0002 even though that file exists.
        return RefPtr<CAtlasTexture>::adopt(new CAtlasTexture(NameKey(nullptr, path(name)), nullptr,
                                                              rectf(), vector2d(), vector2d()));
    };
    const RefPtr<CAtlasTexture> loose1 = loose("art/walk0001.png");
    const RefPtr<IPropertyData> a = makeAtlasTextureProperty(loose1.get());
    const RefPtr<IPropertyData> b = makeAtlasTextureProperty(loose("art/walk0003.png").get());
    const RefPtr<IPropertyData> out = makeAtlasTextureProperty(nullptr);
    EXPECT_TRUE(lerpPropertyValue(a, b, out, 0.5f));
    // At 0.5 the start texture stays, and out takes no content manager from it.
    EXPECT_EQ(getPropertyAtlasTexture(out), loose1.get());
    EXPECT_EQ(static_cast<CPropertyDataAtlasTexture*>(out.get())->getContentManager(), nullptr);
}

// Texture and font references are written as names relative to the scene folder and read back as
// the very same loaded objects.
TEST_F(VideoPropertyTest, ReferencesWriteRelativeNamesAndReadBackThroughTheOwner) {
    addFile("art/walk0001.png");
    addFile("fonts/arial18.vfnt");
    const RefPtr<CAtlasTexture> walk = texture("art/walk0001.png");
    const RefPtr<CFontResource> arial = font("fonts/arial18.vfnt");
    ASSERT_TRUE(walk && arial);

    PropertyCollection source(m_manager.get());
    source.setAtlasTexture("Image", walk.get());
    source.setProperty("Font", makeFontProperty(arial.get()));
    source.setAtlasTexture("Empty", nullptr);
    EXPECT_EQ(source.getAtlasTexture("Image"), walk.get());
    // A font property is not an atlas texture, so the typed getter gives null, while getString
    // still gives the font's relative name.
    EXPECT_EQ(source.getAtlasTexture("Font"), nullptr);
    EXPECT_STREQ(source.getString("Font").c_str(), "fonts/arial18.vfnt");

    const Document written(source);
    EXPECT_EQ(written.text(),
              "<Properties>\r\n"
              "\t<atlasTexture Name=\"Image\" Value=\"art/walk0001.png\" />\r\n"
              "\t<font Name=\"Font\" Value=\"fonts/arial18.vfnt\" />\r\n"
              "\t<atlasTexture Name=\"Empty\" Value=\"\" />\r\n"
              "</Properties>\r\n");

    // Reading through the same manager gives back the pointers loaded above, not new objects.
    const RefPtr<PropertyCollection> back = written.readInto(m_manager.get());
    EXPECT_EQ(back->getAtlasTexture("Image"), walk.get());
    EXPECT_EQ(getPropertyFont(back->getProperty("Font")), arial.get());
    EXPECT_TRUE(back->getProperty("Font")->equals(*source.getProperty("Font")));
    ASSERT_TRUE(back->getProperty("Empty"));
    EXPECT_EQ(back->getAtlasTexture("Empty"), nullptr);

    // Outside the scene's folder the plain names are written.
    m_manager->popBasePath();
    // With the base path popped, the value writes the full path under the temporary folder; it is
    // pushed again so the steps below see the scene folder.
    EXPECT_EQ(narrow(source.getProperty("Image")->toStringW()), narrow(path("art/walk0001.png")));
    m_manager->pushBasePath(path("scene.vscn"));

    // Read without an owner, references hold nothing and write back empty values.
    const RefPtr<PropertyCollection> orphan = written.readInto(nullptr);
    EXPECT_EQ(getPropertyFont(orphan->getProperty("Font")), nullptr);
    EXPECT_EQ(orphan->getAtlasTexture("Image"), nullptr);
    EXPECT_EQ(Document(*orphan).text(),
              "<Properties>\r\n"
              "\t<atlasTexture Name=\"Image\" Value=\"\" />\r\n"
              "\t<font Name=\"Font\" Value=\"\" />\r\n"
              "\t<atlasTexture Name=\"Empty\" Value=\"\" />\r\n"
              "</Properties>\r\n");
}

TEST_F(VideoPropertyTest, FailedOrEmptyNamesAffectFontAndTextureDifferently) {
    addFile("art/walk0001.png");
    addFile("fonts/arial18.vfnt");
    const RefPtr<CAtlasTexture> walk = texture("art/walk0001.png");
    const RefPtr<CFontResource> arial = font("fonts/arial18.vfnt");

    CPropertyDataAtlasTexture image(m_manager.get());
    image.setObject(walk.get());
    // An empty wide name is ignored and the current texture stays, while a name that fails to load
    // clears it.
    image.fromStringW(stringw());
    EXPECT_EQ(image.getObject(), walk.get()) << "an empty name keeps the texture";
    image.fromString(string("art/missing.png"));
    EXPECT_EQ(image.getObject(), nullptr) << "a failed load leaves no texture";
    image.fromString(string("art/walk0001.png"));
    EXPECT_EQ(image.getObject(), walk.get());

    CPropertyDataFont text(m_manager.get());
    text.fromStringW(stringw(u"fonts/arial18.vfnt"));
    EXPECT_EQ(text.getObject(), arial.get());
    // The count includes the reference text holds; after the failed load it drops by one, so the
    // font value releases its old object.
    const int32_t count = arial->getReferenceCount();
    text.fromStringW(stringw(u"fonts/missing.vfnt"));
    EXPECT_EQ(text.getObject(), nullptr);
    EXPECT_EQ(arial->getReferenceCount(), count - 1);
}

TEST_F(VideoPropertyTest, ClonesKeepTheObjectAndTakeItsOwner) {
    addFile("art/walk0001.png");
    addFile("fonts/arial18.vfnt");
    const RefPtr<IPropertyData> image = makeAtlasTextureProperty(texture("art/walk0001.png").get());
    const RefPtr<IPropertyData> text = makeFontProperty(font("fonts/arial18.vfnt").get());
    // Both kinds must clone into a distinct object that is equal to the source and has the same
    // type id.
    for (const RefPtr<IPropertyData>& value : {image, text}) {
        const RefPtr<IPropertyData> copy = value->clone();
        EXPECT_NE(copy.get(), value.get());
        EXPECT_TRUE(copy->equals(*value));
        EXPECT_EQ(copy->getTypeId(), value->getTypeId());
    }
    // The temporary clone lives until the end of the full expression, so its manager is read
    // before it is released.
    EXPECT_EQ(static_cast<CPropertyDataAtlasTexture*>(image->clone().get())->getContentManager(),
              m_manager.get());

    // Without an object the texture's clone keeps the content manager, the font's has none.
    CPropertyDataAtlasTexture emptyImage(m_manager.get());
    CPropertyDataFont emptyText(m_manager.get());
    EXPECT_EQ(
        static_cast<CPropertyDataAtlasTexture*>(emptyImage.clone().get())->getContentManager(),
        m_manager.get());
    EXPECT_EQ(static_cast<CPropertyDataFont*>(emptyText.clone().get())->getContentManager(),
              nullptr);
    EXPECT_FALSE(emptyImage.equals(*image));
    // Values of different property types never compare equal.
    EXPECT_FALSE(image->equals(*text));
}

TEST(VideoPropertyTypesTest, RegistersFontAndAtlasTextureWithTheReadersOwner) {
    const RefPtr<CPropertyDataFactory> factory =
        RefPtr<CPropertyDataFactory>::adopt(new CPropertyDataFactory());
    // The pointer is only compared below, to check that each created value takes the owner given
    // to create.
    auto* owner = reinterpret_cast<CContentManager*>(0x10);
    // Before registration the factory knows neither type name and creates nothing.
    EXPECT_FALSE(factory->create(stringw(u"font"), owner));
    EXPECT_FALSE(factory->create(stringw(u"atlasTexture"), owner));
    registerVideoPropertyTypes(factory.get());
    // Registering a second time must leave both types working.
    registerVideoPropertyTypes(factory.get());

    const RefPtr<IPropertyData> text = factory->create(stringw(u"font"), owner);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getTypeId(), kPropertyTypeFont);
    EXPECT_EQ(narrow(text->getClassName()), "CPropertyDataFont");
    EXPECT_EQ(static_cast<CPropertyDataFont*>(text.get())->getContentManager(), owner);
    const RefPtr<IPropertyData> image = factory->create(stringw(u"atlasTexture"), owner);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isKindOf(kPropertyTypeAtlasTexture));
    EXPECT_EQ(narrow(image->getTypeName()), "atlasTexture");
    EXPECT_EQ(static_cast<CPropertyDataAtlasTexture*>(image.get())->getContentManager(), owner);
    // A freshly created atlas texture value has no object and writes an empty string.
    EXPECT_TRUE(image->toStringW().empty());
}

}  // namespace
}  // namespace vyk
