// Image textures, atlas textures and atlas descriptions, read through a content manager from
// files in a temporary folder; and the atlas packer, run on images made by ImageMagick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/ImageTexture.h"
#include "tests/support/RecordingVideoDriver.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using test::CRecordingVideoDriver;
using test::CSoftwareTexture;
using test::TempDir;
using ::testing::HasSubstr;

// The convert on PATH may be a stand-in; only ImageMagick's own makes real files.
constexpr const char* kConvert = "/usr/bin/convert";

// Copies the engine string into a std::u16string of the same length, so gtest can compare it with
// u"" literals and print both sides when an expectation fails.
std::u16string str(const stringw& text) {
    return std::u16string(text.c_str(), text.size());
}

// Converts UTF-8 text, such as a std::filesystem path, into the engine's wide string, passing the
// byte count explicitly.
stringw wide(const std::string& utf8) {
    return fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

// Returns the whole file as raw bytes; a file that cannot be opened leaves the stream failed, so
// both iterators meet at once and the result is an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, so descriptions can go straight into nested paths such as
// atlases/menu.xml, then replaces any earlier file; binary mode keeps bytes such as a UTF-16
// byte-order mark and CR LF exactly as given.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The UTF-16LE text of a stream from its start, a byte-order mark left out.
std::u16string utf16Text(CVirtualFile* file) {
    // The virtual file is read right after being written, so it is rewound before its whole size
    // is read in one call.
    std::vector<uint8_t> bytes(static_cast<size_t>(file->getSize()));
    file->seek(0);
    file->read(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::u16string text;
    // Pairs each low byte with the following high byte, as UTF-16LE requires, so bytes 0x3C, 0x00
    // give u'<'; the i + 1 bound drops an odd trailing byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    // Only a mark at index 0 is removed; the same unit later in the text stays, so outputs with
    // and without a header compare as plain text.
    if (!text.empty() && text[0] == u'\xFEFF') text.erase(0, 1);
    return text;
}

// Does the reverse of utf16Text: emits the little-endian byte-order mark, then each unit low byte
// first, so u'<' becomes 0x3C, 0x00 and the XML reader gets UTF-16 input with a mark.
std::string utf16LeWithBom(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// "imag": images through the engine's loader registry.
class TestImageProcessor : public IContentProcessor {
public:
    // Registered under the image content type, so the texture processor below can get a CImage
    // from the same open file through the manager.
    uint32_t getContentType() const override { return kContentTypeImage; }
    ContentObject* loadContent(CContentManager*, IReadFile* file, const NameKey& key) override {
        return getImageLoaderRegistry()->loadImage(file, key);
    }
};

// "itex": a device texture made from the image of the same file.
class TestImageTextureProcessor : public IContentProcessor {
public:
    // Keeps the driver as a plain pointer without taking a reference; the fixture holds the driver
    // in m_driver.
    explicit TestImageTextureProcessor(IVideoDriver* driver) : m_driver(driver) {}
    uint32_t getContentType() const override { return kContentTypeImageTexture; }
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override {
        // Counted before the failure check, so loads that are made to fail still show in m_loads;
        // tests compare this count with how often the reader asked for a sheet.
        ++m_loads;
        // While m_failuresLeft is above zero, each call uses up one failure and returns null
        // without touching the file, so a test can make exactly the next n loads fail.
        if (m_failuresLeft > 0) {
            --m_failuresLeft;
            return nullptr;
        }
        // Asks the manager for an image from the same open file, so decoding goes through the
        // registered image processor; the result is used only if it is a CImage, and any other
        // object is released.
        ContentObject* object = manager->loadFromFile(kContentTypeImage, file);
        auto* image = dynamic_cast<CImage*>(object);
        if (image == nullptr) {
            if (object != nullptr) object->drop();
            return nullptr;
        }
        // The driver builds the device texture from the image; the local image reference is
        // released right after, whether or not a texture was made, and a null texture makes the
        // whole load fail.
        ITexture* texture = m_driver->createDeviceTexture(image);
        image->drop();
        if (texture == nullptr) return nullptr;
        // The image texture takes its own reference to the texture, as the count of 2 in the image
        // texture test shows, so the reference from createDeviceTexture is dropped here.
        auto* imageTexture = new CImageTexture(key, file->getFileName(), texture);
        texture->drop();
        return imageTexture;
    }

    IVideoDriver* m_driver;
    int32_t m_loads = 0;
    // Loads that fail before the file is looked at.
    int32_t m_failuresLeft = 0;
};

// A content manager with image and image texture processors over files in a temporary folder.
class AtlasFixture : public ::testing::Test {
protected:
    // Builds the objects in dependency order: the processors manager needs the driver and file
    // system, and both processors are registered before the content manager is made from them;
    // adopt takes over the reference that new gives and adds none.
    AtlasFixture()
        : m_driver(RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver())),
          m_fileSystem(RefPtr<IFileSystem>::adopt(new CFileSystem())),
          m_processors(RefPtr<CContentProcessorsManager>::adopt(
              new CContentProcessorsManager(m_driver.get(), nullptr, m_fileSystem.get(), nullptr))),
          m_textureProcessor(RefPtr<TestImageTextureProcessor>::adopt(
              new TestImageTextureProcessor(m_driver.get()))) {
        auto images = RefPtr<IContentProcessor>::adopt(new TestImageProcessor());
        m_processors->registerProcessor(images.get());
        m_processors->registerProcessor(m_textureProcessor.get());
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(m_driver.get(), m_fileSystem.get(), m_processors.get()));
    }

    // Absolute path of a file in the temporary folder, as the engine's wide string; cache keys and
    // resolved image names are compared against it.
    stringw path(const std::string& relative) const { return wide((m_dir / relative).string()); }

    // A single-colour PNG written by the engine's own writer.
    void writePng(const std::string& relative, int32_t width, int32_t height,
                  uint32_t argb = 0xFF336699u) {
        // createWriteFile is handed the full path of a file that may sit in a new subfolder, so
        // the folder is made first.
        std::filesystem::create_directories((m_dir / relative).parent_path());
        auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, width, height));
        // ASSERT_* in a void helper returns from the helper only; the calling test keeps running,
        // though the failure is recorded.
        ASSERT_NE(image->m_data, nullptr);
        image->fill(color(argb));
        auto file = RefPtr<IWriteFile>::adopt(createWriteFile(path(relative), false));
        ASSERT_TRUE(file);
        ASSERT_TRUE(getImageLoaderRegistry()->writeImage(image.get(), file.get(), nullptr));
    }

    // Reads a description as its content processor does: with its name as the base path.
    RefPtr<CAtlasTextureCollection> readDescription(const std::string& relative,
                                                    bool* result = nullptr) {
        // The collection's key is the description's absolute name together with this manager; a
        // key without a manager makes readXml read nothing, as WithoutOwnerNothingIsRead shows.
        const stringw name = path(relative);
        auto collection = RefPtr<CAtlasTextureCollection>::adopt(
            new CAtlasTextureCollection(NameKey(m_manager.get(), name)));
        auto reader = RefPtr<CXMLReader>::adopt(m_fileSystem->createXMLReader(name));
        // The base path makes relative names in a elements resolve against the description's
        // folder, so ../images/sheet.png next to atlases/menu.xml becomes images/sheet.png under
        // the temporary folder; it is popped straight after so later loads do not inherit it.
        m_manager->pushBasePath(name);
        const bool ok = collection->readXml(reader.get());
        m_manager->popBasePath();
        // result is optional; when given, it receives readXml's return value, which the tests
        // expect to be false whenever a fault line was written.
        if (result != nullptr) *result = ok;
        return collection;
    }

    // As readDescription, with the log lines it wrote.
    RefPtr<CAtlasTextureCollection> readLogged(const std::string& relative, std::string& log,
                                               bool* result = nullptr) {
        // The collection writes its fault lines to standard output; gtest's capture has to be
        // started and read back in pairs, and this helper keeps the two together.
        testing::internal::CaptureStdout();
        auto collection = readDescription(relative, result);
        log = testing::internal::GetCapturedStdout();
        return collection;
    }

    // The cached atlas texture of that name, or null.
    CAtlasTexture* cachedAtlas(const char16_t* name) const {
        // Callers use this pointer without dropping it, unlike the result of getAtlasTexture;
        // dynamic_cast turns a missing entry, or one of another class, into null.
        return dynamic_cast<CAtlasTexture*>(
            m_manager->findInCache(kContentTypeAtlasTexture, NameKey(m_manager.get(), name)));
    }

    // Declared first, so it is destroyed last: the manager, processors and driver are released
    // before the temporary folder and its files go.
    TempDir m_dir;
    RefPtr<CRecordingVideoDriver> m_driver;
    RefPtr<IFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<TestImageTextureProcessor> m_textureProcessor;
    RefPtr<CContentManager> m_manager;
};

// ---------------------------------------------------------------------------------------------
// Names and rectangle texts.

TEST(AtlasTextureNameTest, SplitsBaseNameFrameNumberAndExtension) {
    // The cases split each name at its last dot: the extension keeps the dot, digits just before
    // it become the frame number, and the rest is the base name, so a.b2.png gives a.b, 2 and
    // .png.
    struct Case {
        const char16_t* name;
        const char16_t* baseName;
        int32_t frameNumber;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"hero_walk0012.png", u"hero_walk", 12, u".png"},
        {u"panel.png", u"panel", -1, u".png"},
        // Without an extension nothing counts as base name or frame.
        {u"panel", u"", -1, u""},
        {u"icon", u"", -1, u""},
        {u"walk3", u"", -1, u""},
        // A dot at index 0 starts no extension but stays in the base name.
        {u".png", u".", -1, u""},
        {u"7.png", u"", 7, u".png"},
        {u"a.b2.png", u"a.b", 2, u".png"},
        {u"x.", u"x", -1, u"."},
        {u"", u"", -1, u""},
        {u"f2147483647.png", u"f", 2147483647, u".png"},
        // Digit runs from content files must not overflow.
        {u"f2147483648.png", u"f", INT32_MAX, u".png"},
        {u"f99999999999999999999.png", u"f", INT32_MAX, u".png"},
        {u"f000000000000000042.png", u"f", 42, u".png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toUtf8(stringw(c.name)).c_str()));
        // The outputs start with stale values, so the cases show that each of the three is
        // overwritten even when the name has no extension.
        stringw baseName(u"stale");
        stringw extension(u"stale");
        int32_t frameNumber = 5;
        splitAtlasTextureName(stringw(c.name), baseName, frameNumber, extension);
        EXPECT_EQ(str(baseName), c.baseName);
        EXPECT_EQ(frameNumber, c.frameNumber);
        EXPECT_EQ(str(extension), c.extension);

        // The atlas texture splits its own name the same way.
        auto atlas = RefPtr<CAtlasTexture>::adopt(new CAtlasTexture(
            NameKey(nullptr, stringw(c.name)), nullptr, rectf(), vector2d(), vector2d()));
        // The atlas texture's constructor is given a null image texture and empty rectangles; only
        // its name matters here, and its split must match the free function's.
        EXPECT_EQ(str(atlas->m_baseName), c.baseName);
        EXPECT_EQ(atlas->m_frameNumber, c.frameNumber);
        EXPECT_EQ(str(atlas->m_extension), c.extension);
    }
}

TEST(AtlasTextureNameTest, ParsesRectangleTextsAsTruncatedNumbers) {
    // Each text gives up to four numbers, x1, y1, x2, y2, truncated toward zero: in -0.9,0.9,-,8
    // both values become 0, the lone minus gives no number, and 8 lands third; spaces and
    // semicolons also separate numbers, and a fifth is ignored.
    struct Case {
        const char16_t* text;
        recti expected;
    };
    const Case cases[] = {
        {u"10,20,74,84", recti(10, 20, 74, 84)},
        // The letter is skipped and the fourth number is missing.
        {u"1.9,-2.5,x,40", recti(1, -2, 40, 0)},
        {u"", recti(0, 0, 0, 0)},
        {nullptr, recti(0, 0, 0, 0)},
        {u" 3 ; 4 ; 5 ; 6 ; 7", recti(3, 4, 5, 6)},
        {u"-0.9,0.9,-,8", recti(0, 0, 0, 8)},
        // Out-of-range values saturate instead of overflowing the conversion.
        {u"1e30,-1e30,5e9,-5e9", recti(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN)},
        {u"99999999999,2", recti(INT32_MAX, 2, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? toUtf8(stringw(c.text)).c_str() : "null");
        // A null or empty text gives a rectangle of zeros rather than failing.
        EXPECT_EQ(parseRectInts(c.text), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Image textures.

TEST(ImageTextureTest, NewTexturesKeepTheirSourceImageOnlyWhenTheFirstOneDid) {
    // Runs once with a first texture that keeps its CPU image and once with one that does not; the
    // flag the image texture copies from that first texture decides what later textures keep.
    for (const bool firstKeepsImage : {true, false}) {
        SCOPED_TRACE(firstKeepsImage ? "first texture keeps its image" : "first one does not");
        auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, 4, 4));
        const dimension2du size(4, 4);
        auto first = RefPtr<CSoftwareTexture>::adopt(
            new CSoftwareTexture(image.get(), A8R8G8B8, size, firstKeepsImage));
        auto imageTexture = RefPtr<CImageTexture>::adopt(
            new CImageTexture(NameKey(nullptr, u"a.png"), stringw(u"dir/a.png"), first.get()));
        EXPECT_EQ(imageTexture->m_keepsSourceImage, firstKeepsImage);
        EXPECT_EQ(str(imageTexture->m_fileName), u"dir/a.png");
        // One reference from the test's RefPtr and one taken by the image texture.
        EXPECT_EQ(first->getReferenceCount(), 2);

        auto second = RefPtr<CSoftwareTexture>::adopt(
            new CSoftwareTexture(image.get(), A8R8G8B8, size, true));
        imageTexture->setTexture(second.get());
        EXPECT_EQ(imageTexture->m_texture.get(), second.get());
        // setTexture releases the old texture's reference, so only the test's is left on first,
        // while second gains one.
        EXPECT_EQ(first->getReferenceCount(), 1);
        EXPECT_EQ(second->getReferenceCount(), 2);
        // second was made to keep its image, yet after setTexture it has one only when the first
        // texture did, so setTexture applies the stored m_keepsSourceImage to the new texture.
        EXPECT_EQ(second->getImage() != nullptr, firstKeepsImage);

        // Setting the held texture again must not free it on the way, even when the image
        // texture holds the only reference.
        ITexture* held = second.get();
        // Resetting the RefPtr drops the test's reference, leaving the image texture's as the only
        // one on held.
        second = RefPtr<CSoftwareTexture>();
        imageTexture->setTexture(held);
        ASSERT_EQ(imageTexture->m_texture.get(), held);
        // A count of 1 shows that the grab and the drop balanced and the texture stayed alive.
        EXPECT_EQ(held->getReferenceCount(), 1);

        imageTexture->setTexture(nullptr);
        // Passing null leaves the image texture without a device texture, the state the reader
        // later reports as "image has no device texture".
        EXPECT_FALSE(imageTexture->m_texture);
    }
}

TEST(ImageTextureTest, WithoutTextureKeepsNoSourceImage) {
    auto imageTexture =
        RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(u"a.png"), nullptr));
    // With no texture to ask, the flag stays false; the image texture still counts as shared
    // content.
    EXPECT_FALSE(imageTexture->m_keepsSourceImage);
    EXPECT_TRUE(imageTexture->isSharedContent());
}

// ---------------------------------------------------------------------------------------------
// Reading descriptions.

TEST_F(AtlasFixture, TextureCoordinatesAreFractionsOfTheTextureSize) {
    // A 256 x 256 sheet makes each coordinate a pixel count divided by 256, exact in float, so the
    // rectangles can be compared with ==.
    writePng("images/sheet.png", 256, 256);
    // An a element lists an image file, indexed in order; a t element names a frame with n, picks
    // its image with i, gives its pixel rectangle with r as x1,y1,x2,y2 (spaces allowed), and sets
    // optional spacing before and after with b and a.
    writeFile(m_dir / "atlases/menu.xml",
              "<?xml version=\"1.0\"?>\n"
              "<AtlasTextureCollection>\n"
              "  <a f=\"../images/sheet.png\"/>\n"
              "  <t n=\"button0003.png\" i=\"0\" r=\"10, 20, 74, 84\"/>\n"
              "  <t n=\"panel.png\" r=\"100,50,130,70\" b=\"2,3\" a=\"4,5\"/>\n"
              "</AtlasTextureCollection>\n");
    bool ok = false;
    auto collection = readDescription("atlases/menu.xml", &ok);
    EXPECT_TRUE(ok);

    // m_textureFileNames keeps the name as written in the file, while the image texture's key
    // holds the resolved absolute path.
    ASSERT_EQ(collection->m_textureFileNames.size(), 1u);
    EXPECT_EQ(str(collection->m_textureFileNames[0]), u"../images/sheet.png");
    ASSERT_EQ(collection->m_imageTextures.size(), 1u);
    CImageTexture* sheet = collection->m_imageTextures[0].get();
    ASSERT_NE(sheet, nullptr);
    // Resolved against the description's folder.
    EXPECT_EQ(str(sheet->getNameKey().getName()), str(path("images/sheet.png")));

    ASSERT_EQ(collection->m_atlasTextures.size(), 2u);
    // The cache entry and the collection's list hold the same object, and the list follows
    // description order.
    CAtlasTexture* button = cachedAtlas(u"button0003.png");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button, collection->m_atlasTextures[0].get());
    EXPECT_EQ(button->m_imageTexture.get(), sheet);
    // 10 / 256, 20 / 256, 74 / 256, 84 / 256.
    EXPECT_EQ(button->m_textureRect, rectf(0.0390625f, 0.078125f, 0.2890625f, 0.328125f));
    EXPECT_EQ(str(button->m_baseName), u"button");
    EXPECT_EQ(button->m_frameNumber, 3);
    // button0003.png splits into base name button, frame 3 with the leading zeros gone, and
    // extension .png.
    EXPECT_EQ(str(button->m_extension), u".png");

    // A 30 x 20 rectangle with (2, 3) before and (4, 5) after is a 36 x 28 image.
    CAtlasTexture* panel = cachedAtlas(u"panel.png");
    ASSERT_NE(panel, nullptr);
    // 100 / 256, 50 / 256, 130 / 256 and 70 / 256 for the panel's pixel rectangle.
    EXPECT_EQ(panel->m_textureRect, rectf(0.390625f, 0.1953125f, 0.5078125f, 0.2734375f));
    EXPECT_EQ(panel->m_spaceBefore, vector2d(2.0f, 3.0f));
    EXPECT_EQ(panel->m_spaceAfter, vector2d(4.0f, 5.0f));
    // getPixelSize comes from the rectangle alone and leaves the spacing out.
    EXPECT_EQ(panel->getPixelSize(), vector2d(30.0f, 20.0f));
    EXPECT_EQ(panel->getLogicalSize(), vector2d(36.0f, 28.0f));

    // Later requests by name find the cached object.
    ContentObject* again = m_manager->getAtlasTexture(stringw(u"panel.png"), false);
    EXPECT_EQ(again, panel);
    if (again != nullptr) again->drop();
    // The collection goes; the cache keeps what it added.
    collection = RefPtr<CAtlasTextureCollection>();
    EXPECT_NE(cachedAtlas(u"panel.png"), nullptr);
}

TEST_F(AtlasFixture, ReversedRectangleCoversTheWholeImage) {
    // A 100 x 50 image in a 128 x 64 texture: the whole image is 100 / 128 by 50 / 64.
    m_driver->setPowerOfTwoTextures(true);
    writePng("sheet.png", 100, 50);
    // x.png has x2 below x1 and y.png has y2 below y1; each of these reversed rectangles stands
    // for the whole image, just as whole.png names it outright, while empty.png has equal corners,
    // which is not reversed, so it keeps a zero size.
    writeFile(m_dir / "a.xml",
              "<AtlasTextureCollection><a f=\"sheet.png\"/>"
              "<t n=\"x.png\" r=\"50,0,10,10\"/>"
              "<t n=\"y.png\" r=\"0,10,10,5\"/>"
              "<t n=\"whole.png\" r=\"0,0,100,50\"/>"
              "<t n=\"empty.png\" r=\"5,5,5,5\"/>"
              "</AtlasTextureCollection>");
    bool ok = false;
    auto collection = readDescription("a.xml", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(collection->m_atlasTextures.size(), 4u);
    // Both fractions are 0.78125: 100 / 128 across and 50 / 64 down.
    const rectf whole(0.0f, 0.0f, 0.78125f, 0.78125f);
    for (const char16_t* name : {u"x.png", u"y.png", u"whole.png"}) {
        SCOPED_TRACE(toUtf8(stringw(name)).c_str());
        CAtlasTexture* atlas = cachedAtlas(name);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->m_textureRect, whole);
        EXPECT_EQ(atlas->getPixelSize(), vector2d(100.0f, 50.0f));
    }
    EXPECT_EQ(cachedAtlas(u"empty.png")->getPixelSize(), vector2d(0.0f, 0.0f));
}

TEST_F(AtlasFixture, DuplicateNamesKeepTheFirstInTheCacheAndBothInTheList) {
    // Two t elements share a name: both become atlas textures in the list, but the cache keeps the
    // first, and the clash is not logged as a fault.
    writePng("sheet.png", 64, 64);
    writeFile(m_dir / "a.xml",
              "<AtlasTextureCollection><a f=\"sheet.png\"/>"
              "<t n=\"dup.png\" r=\"0,0,16,16\"/>"
              "<t n=\"dup.png\" r=\"16,16,48,48\"/>"
              "</AtlasTextureCollection>");
    bool ok = false;
    std::string log;
    auto collection = readLogged("a.xml", log, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(log, "");
    ASSERT_EQ(collection->m_atlasTextures.size(), 2u);
    EXPECT_NE(collection->m_atlasTextures[0].get(), collection->m_atlasTextures[1].get());
    EXPECT_EQ(cachedAtlas(u"dup.png"), collection->m_atlasTextures[0].get());
    // The second one's 16..48 on a 64-pixel sheet gives 0.25 to 0.75.
    EXPECT_EQ(collection->m_atlasTextures[1]->m_textureRect, rectf(0.25f, 0.25f, 0.75f, 0.75f));

    // Reading the description again adds nothing to the cache.
    auto second = readDescription("a.xml");
    ASSERT_EQ(second->m_atlasTextures.size(), 2u);
    EXPECT_EQ(cachedAtlas(u"dup.png"), collection->m_atlasTextures[0].get());
    EXPECT_EQ(m_manager->getCache(kContentTypeAtlasTexture)->size(), 1u);
}

TEST_F(AtlasFixture, TextureIndexMustLieBetweenZeroAndTheImageCount) {
    writePng("sheet0.png", 32, 32);
    writePng("sheet1.png", 16, 16);
    // With two a elements the valid indices are 0 and 1; negative, too large and overflowing texts
    // such as 99999999999 are rejected rather than wrapped into range, and the entry is then
    // neither listed nor cached.
    struct Case {
        const char* index;
        bool accepted;
    };
    const Case cases[] = {
        {nullptr, true},  // absent: 0
        {"0", true},
        {"1", true},
        {"-1", false},
        {"2", false},
        {"2147483647", false},
        {"-2147483648", false},
        {"99999999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index != nullptr ? c.index : "absent");
        const std::string attribute =
            c.index != nullptr ? std::string(" i=\"") + c.index + "\"" : std::string();
        writeFile(m_dir / "a.xml",
                  "<AtlasTextureCollection><a f=\"sheet0.png\"/><a f=\"sheet1.png\"/>"
                  "<t n=\"tex.png\"" +
                      attribute + " r=\"0,0,8,8\"/></AtlasTextureCollection>");
        // Clearing the cache between cases keeps an entry accepted in an earlier case from being
        // found by cachedAtlas.
        m_manager->clearCache();
        bool ok = false;
        std::string log;
        auto collection = readLogged("a.xml", log, &ok);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(collection->m_atlasTextures.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(cachedAtlas(u"tex.png") != nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_THAT(log, HasSubstr("texture index out of range: tex.png"));
        }
    }
}

TEST_F(AtlasFixture, MalformedDescriptionsAreLoggedAndSkipped) {
    writePng("sheet.png", 64, 64);
    writeFile(m_dir / "broken.png", "not a png at all");
    struct Case {
        const char* name;
        std::string text;
        uint32_t atlasCount;
        // A text the log must hold; null: nothing is logged.
        const char* logged;
    };
    // head supplies one valid 64 x 64 image, so each case that uses it fails only through its own
    // t element.
    const std::string head = "<AtlasTextureCollection><a f=\"sheet.png\"/>";
    const std::string tail = "</AtlasTextureCollection>";
    // A missing collection element, a skipped t element and an image that cannot be loaded are
    // each logged; an x2 of 65, a y2 of 2147483647 and a y1 of -1 all fall outside the 64-pixel
    // image, and a b of 1e39 is beyond float range, so the spacing is not finite.
    const Case cases[] = {
        {"not XML", "\x01\x02garbage\xFF\xFE", 0,
         "Atlas description without AtlasTextureCollection element"},
        {"empty file", "", 0, "Atlas description without AtlasTextureCollection element"},
        {"no name", head + "<t r=\"0,0,4,4\"/><t n=\"\" r=\"0,0,4,4\"/>" + tail, 0,
         "Atlas texture skipped, no name"},
        {"texture before any image", "<AtlasTextureCollection><t n=\"t.png\"/>" + tail, 0,
         "texture index out of range: t.png"},
        {"image file missing",
         "<AtlasTextureCollection><a f=\"missing.png\"/><t n=\"t.png\" r=\"0,0,1,1\"/>" + tail, 0,
         "Atlas texture skipped, image not loaded: t.png"},
        {"image without file name",
         "<AtlasTextureCollection><a/><a f=\"sheet.png\"/><t n=\"t.png\" i=\"1\" r=\"0,0,1,1\"/>" +
             tail,
         1, "Can't load atlas image"},
        {"image not decodable",
         "<AtlasTextureCollection><a f=\"broken.png\"/><t n=\"t.png\" r=\"0,0,1,1\"/>" + tail, 0,
         "Can't load atlas image: broken.png"},
        {"rectangle beyond the right edge", head + "<t n=\"t.png\" r=\"0,0,65,4\"/>" + tail, 0,
         "rectangle outside the image: t.png"},
        {"rectangle beyond the bottom edge",
         head + "<t n=\"t.png\" r=\"0,60,4,2147483647\"/>" + tail, 0,
         "rectangle outside the image: t.png"},
        {"rectangle above the image", head + "<t n=\"t.png\" r=\"0,-1,4,4\"/>" + tail, 0,
         "rectangle outside the image: t.png"},
        {"spacing overflows", head + "<t n=\"t.png\" r=\"0,0,4,4\" b=\"1e39,0\"/>" + tail, 0,
         "spacing not finite: t.png"},
        {"after the end tag", head + tail + "<t n=\"late.png\" r=\"0,0,4,4\"/>", 0, nullptr},
        {"unknown elements", head + "<x><t n=\"t.png\" r=\"0,0,4,4\"/></x><y/>" + tail, 1, nullptr},
        {"truncated", head + "<t n=\"t.png\" r=\"0,0,4,4\"/><t n=\"u.png\" r=\"0,0", 1, nullptr},
    };
    // Three cases log nothing and report success: elements after the closing tag are ignored, t
    // elements nested in unknown elements are still read, and a file cut off mid-element keeps the
    // entries read before the cut.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_dir / "a.xml", c.text);
        m_manager->clearCache();
        // ok starts true, so a failing case proves that readXml set it to false.
        bool ok = true;
        std::string log;
        auto collection = readLogged("a.xml", log, &ok);
        EXPECT_EQ(collection->m_atlasTextures.size(), c.atlasCount);
        // The file name list and the image texture list stay the same length even when an image
        // fails to load, so an index counts a elements, not loaded images, which is why i="1"
        // still works after an empty a element.
        EXPECT_EQ(collection->m_imageTextures.size(), collection->m_textureFileNames.size());
        if (c.logged != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_THAT(log, HasSubstr(c.logged));
            // Every line names the description.
            EXPECT_THAT(log, HasSubstr("a.xml)"));
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(log, "");
        }
    }
}

TEST_F(AtlasFixture, FloodOfBadElementsLogsABoundedNumberOfLines) {
    // 1000 t elements naming image 5 with no a elements, so each one is a fault of the same kind.
    std::string text = "<AtlasTextureCollection>";
    for (int i = 0; i < 1000; ++i)
        text += "<t n=\"t.png\" i=\"5\"/>";
    text += "</AtlasTextureCollection>";
    writeFile(m_dir / "a.xml", text);
    std::string log;
    readLogged("a.xml", log);
    size_t lines = 0;
    // Counts matches by searching again from one past the last hit.
    for (size_t at = log.find("texture index out of range"); at != std::string::npos;
         at = log.find("texture index out of range", at + 1))
        ++lines;
    EXPECT_EQ(lines, CAtlasTextureCollection::kMaxLoggedFaults);
    // The summary counts the faults beyond the limit: 1000 faults minus the kMaxLoggedFaults lines
    // written leaves 984.
    EXPECT_THAT(log, HasSubstr("984 more faults not logged"));
}

TEST_F(AtlasFixture, ImageThatFailedIsTriedAgainByItsTexture) {
    writePng("sheet.png", 32, 32);
    writeFile(m_dir / "a.xml",
              "<AtlasTextureCollection><a f=\"sheet.png\"/>"
              "<t n=\"one.png\" r=\"0,0,8,8\"/><t n=\"two.png\" r=\"8,8,16,16\"/>"
              "</AtlasTextureCollection>");
    // Only the first texture load fails; reading goes on, and a later request for the same image
    // loads it again.
    m_textureProcessor->m_failuresLeft = 1;
    std::string log;
    auto collection = readLogged("a.xml", log);
    // Two loads in all: the failed one for the a element and a retry that succeeds, after which
    // the second t element reuses the loaded image texture instead of loading a third time.
    EXPECT_EQ(m_textureProcessor->m_loads, 2);
    EXPECT_THAT(log, HasSubstr("Can't load atlas image: sheet.png"));
    ASSERT_EQ(collection->m_atlasTextures.size(), 2u);
    ASSERT_TRUE(collection->m_imageTextures[0]);
    // Both frames point at slot 0, so the retried image texture was put back into the collection's
    // list.
    EXPECT_EQ(collection->m_atlasTextures[0]->m_imageTexture, collection->m_imageTextures[0]);
    EXPECT_EQ(collection->m_atlasTextures[1]->m_imageTexture, collection->m_imageTextures[0]);
}

TEST_F(AtlasFixture, ImageTextureWithoutDeviceTextureSkipsItsRectangles) {
    writePng("sheet.png", 32, 32);
    writeFile(m_dir / "a.xml",
              "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"t.png\" r=\"0,0,8,8\"/>"
              "</AtlasTextureCollection>");
    // The driver went away after the image texture was cached.
    auto sheet = RefPtr<CImageTexture>::adopt(dynamic_cast<CImageTexture*>(
        m_manager->load(kContentTypeImageTexture, path("sheet.png"), false)));
    // load puts the image texture in the cache, and the reader then gets that cached object for
    // sheet.png, as the log line below shows.
    ASSERT_TRUE(sheet);
    // Removing the device texture leaves a cached image texture with nothing to draw from.
    sheet->setTexture(nullptr);
    std::string log;
    auto collection = readLogged("a.xml", log);
    // The entry is skipped rather than made with a null texture.
    EXPECT_EQ(collection->m_atlasTextures.size(), 0u);
    EXPECT_THAT(log, HasSubstr("image has no device texture: t.png"));
}

TEST_F(AtlasFixture, ReadingAgainStartsFromEmptyLists) {
    writePng("sheet0.png", 32, 32);
    writePng("sheet1.png", 32, 32);
    writeFile(m_dir / "two.xml",
              "<AtlasTextureCollection><a f=\"sheet0.png\"/><a f=\"sheet1.png\"/>"
              "<t n=\"t.png\" i=\"1\" r=\"0,0,8,8\"/></AtlasTextureCollection>");
    writeFile(m_dir / "one.xml",
              "<AtlasTextureCollection><a f=\"sheet0.png\"/>"
              "<t n=\"u.png\" i=\"1\" r=\"0,0,8,8\"/></AtlasTextureCollection>");
    // two.xml gives t.png index 1, on the second of its two images.
    auto collection = readDescription("two.xml");
    ASSERT_EQ(collection->m_atlasTextures.size(), 1u);

    // Index 1 named an image of the first description only.
    auto reader = RefPtr<CXMLReader>::adopt(m_fileSystem->createXMLReader(path("one.xml")));
    m_manager->pushBasePath(path("one.xml"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(collection->readXml(reader.get()));
    const std::string log = testing::internal::GetCapturedStdout();
    m_manager->popBasePath();
    // readXml empties both lists and the entries before reading, so one.xml leaves one file name
    // and one image texture, and index 1 is now out of range.
    EXPECT_EQ(collection->m_textureFileNames.size(), 1u);
    EXPECT_EQ(collection->m_imageTextures.size(), 1u);
    EXPECT_EQ(collection->m_atlasTextures.size(), 0u);
    EXPECT_EQ(collection->m_entries.size(), 0u);
    EXPECT_THAT(log, HasSubstr("texture index out of range: u.png"));
}

TEST_F(AtlasFixture, WithoutOwnerNothingIsRead) {
    writePng("sheet.png", 32, 32);
    writeFile(m_dir / "a.xml",
              "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"t.png\"/>"
              "</AtlasTextureCollection>");
    // The key has no content manager, unlike the keys readDescription makes.
    auto collection =
        RefPtr<CAtlasTextureCollection>::adopt(new CAtlasTextureCollection(NameKey()));
    auto reader = RefPtr<CXMLReader>::adopt(m_fileSystem->createXMLReader(path("a.xml")));
    EXPECT_FALSE(collection->readXml(reader.get()));
    EXPECT_FALSE(collection->readXml(nullptr));
    EXPECT_EQ(collection->m_textureFileNames.size(), 0u);
    // No call reached the texture processor, so the reader stopped before loading the a element's
    // image.
    EXPECT_EQ(m_textureProcessor->m_loads, 0);
    EXPECT_TRUE(collection->isNeverCached());
}

// ---------------------------------------------------------------------------------------------
// Writing descriptions.

RefPtr<CAtlasTextureCollection> makeWrittenCollection() {
    // Builds a collection for writing only: two file names and four entries in no sorted order,
    // one with an ampersand to escape, one with spacing and one with a reversed rectangle;
    // writeXml needs no image textures, only names and entries.
    auto collection =
        RefPtr<CAtlasTextureCollection>::adopt(new CAtlasTextureCollection(NameKey()));
    collection->m_textureFileNames.push_back(stringw(u"sheet0.png"));
    collection->m_textureFileNames.push_back(stringw(u"sub/sheet1.png"));
    // Fills an AtlasTextureEntry field by field and appends it to m_entries; spacing defaults to
    // zero.
    auto add = [&collection](const char16_t* name, int32_t index, recti rect,
                             vector2d before = vector2d(), vector2d after = vector2d()) {
        AtlasTextureEntry entry;
        entry.name = stringw(name);
        entry.textureIndex = index;
        entry.rect = rect;
        entry.spaceBefore = before;
        entry.spaceAfter = after;
        collection->m_entries.push_back(entry);
    };
    add(u"b.png", 1, recti(1, 2, 3, 4));
    add(u"z.png", 0, recti(0, 0, 8, 8), vector2d(2.0f, 3.0f), vector2d(0.5f, 0.0f));
    add(u"a&b.png", 1, recti(5, 6, 7, 8));
    add(u"m.png", 0, recti(-1, -2, -3, -4));
    return collection;
}

std::u16string writeToText(CAtlasTextureCollection* collection, bool header) {
    // Writes into memory under the name out.xml; no file is made on disk.
    auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"out.xml"), 64));
    {
        // The writer lives in its own scope, so it is released before the bytes are read back.
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(file.get()));
        if (header) writer->writeXMLHeader();
        // This EXPECT_TRUE records a failure in whichever test calls the helper.
        EXPECT_TRUE(collection->writeXml(writer.get()));
    }
    return utf16Text(file.get());
}

TEST(AtlasTextureWriteTest, WritesImagesThenEntriesSortedByIndexAndName) {
    auto collection = makeWrittenCollection();
    // The expected text shows the format: CR LF line ends, tab indents, an Index on each a
    // element, a blank line before the entries, entries ordered by image index then name (m before
    // z, a&b before b), & written as &amp;, and b or a left out when zero.
    EXPECT_EQ(writeToText(collection.get(), false),
              u"<AtlasTextureCollection>\r\n"
              u"\t<a Index=\"0\" f=\"sheet0.png\" />\r\n"
              u"\t<a Index=\"1\" f=\"sub/sheet1.png\" />\r\n"
              u"\r\n"
              u"\t<t n=\"m.png\" i=\"0\" r=\"-1,-2,-3,-4\" />\r\n"
              u"\t<t n=\"z.png\" i=\"0\" r=\"0,0,8,8\" b=\"2,3\" a=\"0.5,0\" />\r\n"
              u"\t<t n=\"a&amp;b.png\" i=\"1\" r=\"5,6,7,8\" />\r\n"
              u"\t<t n=\"b.png\" i=\"1\" r=\"1,2,3,4\" />\r\n"
              u"</AtlasTextureCollection>\r\n");
    // writeXml sorts m_entries in place rather than sorting a copy.
    EXPECT_TRUE(collection->m_entries.isSorted());
    // A null writer writes nothing and returns false.
    EXPECT_FALSE(collection->writeXml(nullptr));
}

TEST_F(AtlasFixture, WrittenDescriptionReadsBackAndWritesTheSame) {
    writePng("sheet0.png", 16, 16);
    writePng("sub/sheet1.png", 32, 32);
    auto written = makeWrittenCollection();
    // The text with its header is saved as UTF-16LE with a byte-order mark, the encoding the
    // writer's output is decoded from in utf16Text.
    const std::u16string text = writeToText(written.get(), true);
    writeFile(m_dir / "atlas.xml", utf16LeWithBom(text));

    bool ok = false;
    auto read = readDescription("atlas.xml", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(read->m_atlasTextures.size(), 4u);
    CAtlasTexture* z = cachedAtlas(u"z.png");
    ASSERT_NE(z, nullptr);
    // For z.png, 0..8 on the 16-pixel sheet0 gives 0 to 0.5.
    EXPECT_EQ(z->m_textureRect, rectf(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(z->m_spaceBefore, vector2d(2.0f, 3.0f));
    EXPECT_EQ(z->m_spaceAfter, vector2d(0.5f, 0.0f));
    CAtlasTexture* m = cachedAtlas(u"m.png");
    ASSERT_NE(m, nullptr);
    // m.png's reversed rectangle reads back as the whole of its 16 x 16 sheet.
    EXPECT_EQ(m->m_textureRect, rectf(0.0f, 0.0f, 1.0f, 1.0f));
    CAtlasTexture* ab = cachedAtlas(u"a&b.png");
    ASSERT_NE(ab, nullptr);
    // a&b.png uses index 1, the 32 x 32 image in sub, so its name came back unescaped and its
    // rectangle is divided by 32.
    EXPECT_EQ(ab->m_textureRect, rectf(5.0f / 32, 6.0f / 32, 7.0f / 32, 8.0f / 32));
    EXPECT_EQ(ab->m_imageTexture, read->m_imageTextures[1]);

    // The read collection keeps its entries and file names as they stood in the file, so writing
    // it again gives the same text, header included.
    EXPECT_EQ(writeToText(read.get(), true), text);
}

// ---------------------------------------------------------------------------------------------
// The atlas packer.

class AtlasPackTest : public AtlasFixture {
protected:
    // Exit status of the packer; its output goes to files of the test's.
    int runPacker(const std::string& arguments, std::string* errors = nullptr) {
        // ATLASPACK_PATH comes from the build; the tool path is single-quoted for the shell,
        // callers quote their own arguments, and standard output and error go to files in the
        // temporary folder.
        const std::string command = std::string("'") + ATLASPACK_PATH + "' " + arguments + " >'" +
                                    (m_dir / "stdout.txt").string() + "' 2>'" +
                                    (m_dir / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        if (errors != nullptr) *errors = readFile(m_dir / "stderr.txt");
        // std::system returns a wait status; a packer ended by a signal gives -1 instead of an
        // exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void convert(const std::string& arguments, const std::string& output) {
        std::filesystem::create_directories((m_dir / output).parent_path());
        const std::string command =
            std::string(kConvert) + " " + arguments + " '" + (m_dir / output).string() + "'";
        // The command is printed on failure; ASSERT returns only from convert, so the test goes on
        // without that image.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void makeInputs() {
        // Five inputs of unlike sizes; the plasma image gets a fixed seed, so its pixels repeat
        // from one test run to the next.
        convert("-size 20x10 gradient:red-blue", "in/a.png");
        convert("-size 7x30 gradient:'#00ff00'-'#ffff00'", "in/b.png");
        convert("-size 15x15 xc:'rgba(0,255,0,0.5)'", "in/c.png");
        convert("-size 33x9 pattern:checkerboard", "in/d.png");
        convert("-seed 7 -size 40x12 plasma:fractal -depth 8", "in/hero0001.png");
        // Not an image name: left out.
        writeFile(m_dir / "in/notes.txt", "x");
    }

    // Null when the file cannot be opened; otherwise the loader registry's result, adopted.
    RefPtr<CImage> loadPng(const std::string& relative) {
        auto file = RefPtr<IReadFile>::adopt(createReadFile(path(relative)));
        if (!file) return RefPtr<CImage>();
        return RefPtr<CImage>::adopt(getImageLoaderRegistry()->loadImage(file.get(), NameKey()));
    }

    // Every input's pixels sit at its rectangle, at least padding pixels from the atlas edges
    // and from the other rectangles; every other pixel is clear.
    void expectAtlasHoldsInputs(const std::string& description, int32_t padding,
                                const std::vector<std::string>& names = {"a.png", "b.png", "c.png",
                                                                         "d.png", "hero0001.png"}) {
        // Reads the packer's description back through the content manager, so the output is
        // checked as the engine loads it.
        bool ok = false;
        auto collection = readDescription(description, &ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(collection->m_imageTextures.size(), 1u);
        ASSERT_TRUE(collection->m_imageTextures[0]);
        ITexture* texture = collection->m_imageTextures[0]->m_texture.get();
        ASSERT_NE(texture, nullptr);
        // The texture keeps its source image here, which gives the atlas pixels to compare
        // against.
        const CImage* atlas = texture->getImage();
        ASSERT_NE(atlas, nullptr);
        const dimension2du size = texture->getSize();

        ASSERT_EQ(collection->m_atlasTextures.size(), names.size());
        std::vector<recti> rects;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            CAtlasTexture* entry = cachedAtlas(wide(name).c_str());
            ASSERT_NE(entry, nullptr);
            const rectf& t = entry->m_textureRect;
            // Fractions times the texture size, truncated, give back the pixel corners: with a
            // 64-pixel texture, 0.15625 becomes 10.
            const recti r(static_cast<int32_t>(t.x1 * static_cast<float>(size.width)),
                          static_cast<int32_t>(t.y1 * static_cast<float>(size.height)),
                          static_cast<int32_t>(t.x2 * static_cast<float>(size.width)),
                          static_cast<int32_t>(t.y2 * static_cast<float>(size.height)));
            RefPtr<CImage> input = loadPng("in/" + name);
            ASSERT_TRUE(input);
            // The sizes must match exactly, so an input stored scaled or trimmed would fail here.
            ASSERT_EQ(r.getWidth(), input->m_width);
            ASSERT_EQ(r.getHeight(), input->m_height);
            // At least padding pixels between each rectangle and the atlas edges.
            EXPECT_GE(r.x1, padding);
            EXPECT_GE(r.y1, padding);
            EXPECT_LE(r.x2 + padding, atlas->m_width);
            EXPECT_LE(r.y2 + padding, atlas->m_height);
            for (int32_t y = 0; y < input->m_height; ++y) {
                for (int32_t x = 0; x < input->m_width; ++x) {
                    const uint32_t expected = input->getPixel(x, y).getArgb();
                    const uint32_t actual = atlas->getPixel(r.x1 + x, r.y1 + y).getArgb();
                    // ARGB values are compared exactly, transparency included, and the first
                    // mismatch ends the helper.
                    ASSERT_EQ(actual, expected) << "at " << x << "," << y;
                }
            }
            for (const recti& other : rects) {
                // Two rectangles are apart when a gap of at least padding lies between them along
                // x or along y: with padding 1, one ending at x2 20 and one starting at x1 21
                // pass.
                const bool apart = r.x1 >= other.x2 + padding || other.x1 >= r.x2 + padding ||
                                   r.y1 >= other.y2 + padding || other.y1 >= r.y2 + padding;
                EXPECT_TRUE(apart);
            }
            rects.push_back(r);
        }
        // Pixels covered by no rectangle must be 0 in all four channels, so padding and free space
        // hold nothing.
        for (int32_t y = 0; y < atlas->m_height; ++y) {
            for (int32_t x = 0; x < atlas->m_width; ++x) {
                bool inside = false;
                for (const recti& r : rects)
                    inside = inside || (x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2);
                if (!inside) {
                    ASSERT_EQ(atlas->getPixel(x, y).getArgb(), 0u) << x << "," << y;
                }
            }
        }
    }
};

TEST_F(AtlasPackTest, EveryInputImageAppearsAtItsRectangle) {
    makeInputs();
    const std::string in = "'" + (m_dir / "in").string() + "'";
    // Status 1 while the output's folder is missing: the packer does not make that folder itself.
    ASSERT_EQ(runPacker(in + " '" + (m_dir / "out/atlas").string() + "'"), 1)
        << "the output folder does not exist yet";
    std::filesystem::create_directories(m_dir / "out");
    ASSERT_EQ(runPacker(in + " '" + (m_dir / "out/atlas").string() + "'"), 0);
    // atlas is a base name: the packer writes atlas.png and atlas.xml, checked here with at least
    // one pixel of padding.
    expectAtlasHoldsInputs("out/atlas.xml", 1);
    RefPtr<CImage> packed = loadPng("out/atlas.png");
    ASSERT_TRUE(packed);
    // For these five inputs the packed page is 64 pixels wide.
    EXPECT_EQ(packed->m_width, 64);
    EXPECT_EQ(str(cachedAtlas(u"hero0001.png")->m_baseName), u"hero");
    EXPECT_EQ(cachedAtlas(u"hero0001.png")->m_frameNumber, 1);

    // Fixed size and wider padding: three shelves in 64 x 64.
    m_manager->clearCache();
    // --size 64 fixes the page size and --padding 2 widens the gaps; options may also follow the
    // folder arguments.
    ASSERT_EQ(runPacker("--padding 2 " + in + " '" + (m_dir / "fixed").string() + "' --size 64"),
              0);
    expectAtlasHoldsInputs("fixed.xml", 2);
}

// Images below the input folder are left out unless asked for; then each is named by its path
// below the folder, so that a request for the loose file of that name finds the atlas frame,
// drawn from the one atlas texture.
TEST_F(AtlasPackTest, SubfolderImagesAreNamedByTheirPathBelowTheInput) {
    makeInputs();
    // Two more images in nested folders below the input folder.
    convert("-size 12x14 gradient:'#ff00ff'-'#00ffff'", "in/levels/Icons/Dance.png");
    convert("-size 9x5 xc:'rgba(255,0,0,0.25)'", "in/levels/z.png");
    const std::string in = "'" + (m_dir / "in").string() + "' ";
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "flat").string() + "'"), 0);
    expectAtlasHoldsInputs("flat.xml", 1);
    // Without --subfolders neither the path name nor the bare file name is in the cache.
    EXPECT_EQ(cachedAtlas(u"levels/Icons/Dance.png"), nullptr);
    EXPECT_EQ(cachedAtlas(u"Dance.png"), nullptr);

    m_manager->clearCache();
    ASSERT_EQ(runPacker("--subfolders " + in + "'" + (m_dir / "deep").string() + "'"), 0);
    expectAtlasHoldsInputs("deep.xml", 1,
                           {"a.png", "b.png", "c.png", "d.png", "hero0001.png",
                            "levels/Icons/Dance.png", "levels/z.png"});
    // A request by the loose file's path finds the cached frame; its reference is dropped at the
    // end.
    ContentObject* found = m_manager->getAtlasTexture(stringw(u"levels/Icons/Dance.png"), true);
    ASSERT_NE(found, nullptr);
    auto* frame = dynamic_cast<CAtlasTexture*>(found);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, cachedAtlas(u"levels/Icons/Dance.png"));
    // Same image texture as a.png, so the subfolder images share the one atlas page.
    EXPECT_EQ(frame->m_imageTexture, cachedAtlas(u"a.png")->m_imageTexture);
    found->drop();
}

TEST_F(AtlasPackTest, OutputDependsOnlyOnTheInputs) {
    makeInputs();
    std::filesystem::create_directories(m_dir / "one");
    std::filesystem::create_directories(m_dir / "two");
    const std::string in = "'" + (m_dir / "in").string() + "' ";
    // Two runs into different folders; identical bytes afterwards show the output depends neither
    // on the output path nor on the run.
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "one/atlas").string() + "'"), 0);
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "two/atlas").string() + "'"), 0);
    // Packing into the input folder itself leaves the atlas of the earlier run out.
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "in/atlas").string() + "'"), 0);
    // This run finds atlas.png and atlas.xml from the previous one in its input folder; matching
    // bytes show they were not packed again.
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "in/atlas").string() + "'"), 0);
    for (const char* file : {"atlas.png", "atlas.xml"}) {
        SCOPED_TRACE(file);
        const std::string first = readFile(m_dir / "one" / file);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(readFile(m_dir / "two" / file), first);
        EXPECT_EQ(readFile(m_dir / "in" / file), first);
    }
}

// With --trim an image's clear border is not stored: its rectangle holds what it shows plus one
// clear pixel, and the space before and after gives back its whole size, so it draws where the
// whole image did. A wholly clear image keeps one clear pixel; --keep leaves images whole.
TEST_F(AtlasPackTest, TrimmedImagesKeepTheirPlaceAndSize) {
    // png:color-type=6 makes ImageMagick write RGBA PNGs, so clear pixels keep an alpha channel of
    // their own.
    const std::string rgba = "-define png:color-type=6 ";
    // A red box at x 10..19, y 5..24 of 40 x 30.
    convert(rgba + "-size 40x30 xc:none -fill red -draw 'rectangle 10,5 19,24'", "in/framed.png");
    // Shows to its right and bottom edges: nothing to cut there.
    convert(rgba + "-size 20x20 xc:none -fill blue -draw 'rectangle 12,15 19,19'", "in/edge.png");
    convert(rgba + "-size 16x8 xc:none", "in/clear.png");
    convert(rgba + "-size 30x30 xc:none -fill green -draw 'rectangle 5,5 9,9'", "in/ui/panel.png");
    const std::string in = "'" + (m_dir / "in").string() + "' ";
    // --keep ui/ leaves panel.png whole; --keep nothing/ matches no input and is still accepted.
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "atlas").string() +
                        "' --subfolders --trim --keep ui/ --keep nothing/"),
              0);
    bool ok = false;
    auto collection = readDescription("atlas.xml", &ok);
    ASSERT_TRUE(ok);
    // Four entries: framed, edge, clear and ui/panel.
    ASSERT_EQ(collection->m_entries.size(), 4u);
    const CImage* atlas = collection->m_imageTextures[0]->m_texture->getImage();
    ASSERT_NE(atlas, nullptr);

    struct Case {
        const char16_t* name;
        const char* file;
        recti kept;  // in the input image
    };
    // framed's box covers x 10..19 and y 5..24, so with one clear pixel on each side the kept part
    // runs from x 9 to 21 and y 4 to 26 (12 x 22), leaving 9,4 before and 40 - 21 = 19, 30 - 26 =
    // 4 after; edge gains no pixel past its right and bottom edges.
    const Case cases[] = {
        {u"framed.png", "in/framed.png", recti(9, 4, 21, 26)},
        {u"edge.png", "in/edge.png", recti(11, 14, 20, 20)},
        {u"clear.png", "in/clear.png", recti(0, 0, 1, 1)},
        {u"ui/panel.png", "in/ui/panel.png", recti(0, 0, 30, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const AtlasTextureEntry* entry = nullptr;
        for (const AtlasTextureEntry& e : collection->m_entries)
            if (str(e.name) == c.name) entry = &e;
        ASSERT_NE(entry, nullptr);
        RefPtr<CImage> input = loadPng(c.file);
        ASSERT_TRUE(input);
        // Only the size is checked against kept; the entry's place in the atlas is the packer's
        // choice.
        EXPECT_EQ(entry->rect.getWidth(), c.kept.getWidth());
        EXPECT_EQ(entry->rect.getHeight(), c.kept.getHeight());
        EXPECT_EQ(entry->spaceBefore,
                  vector2d(static_cast<float>(c.kept.x1), static_cast<float>(c.kept.y1)));
        EXPECT_EQ(entry->spaceAfter, vector2d(static_cast<float>(input->m_width - c.kept.x2),
                                              static_cast<float>(input->m_height - c.kept.y2)));
        CAtlasTexture* frame = cachedAtlas(c.name);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getLogicalSize(), vector2d(static_cast<float>(input->m_width),
                                                    static_cast<float>(input->m_height)));
        // Every pixel of the input is in the atlas at its place, or cut away and clear.
        for (int32_t y = 0; y < input->m_height; ++y) {
            for (int32_t x = 0; x < input->m_width; ++x) {
                const uint32_t expected = input->getPixel(x, y).getArgb();
                if (x < c.kept.x1 || x >= c.kept.x2 || y < c.kept.y1 || y >= c.kept.y2) {
                    // Cut-away pixels must have alpha 0, so trimming removes nothing visible.
                    ASSERT_EQ(expected >> 24, 0u) << "cut away at " << x << "," << y;
                    continue;
                }
                // The kept part is found at its offset inside the entry's rectangle.
                const uint32_t actual =
                    atlas->getPixel(entry->rect.x1 + x - c.kept.x1, entry->rect.y1 + y - c.kept.y1)
                        .getArgb();
                ASSERT_EQ(actual, expected) << "at " << x << "," << y;
            }
        }
    }
    // The written description reads back the same.
    auto again = readDescription("atlas.xml", &ok);
    EXPECT_TRUE(ok);
    // Both texts come from descriptions read from the same file, so they must agree unit for unit.
    EXPECT_EQ(writeToText(again.get(), true), writeToText(collection.get(), true));
}

// Images of the same pixels are stored once, each name keeping its own place around them; a
// page half as high as wide is taken when it holds them.
TEST_F(AtlasPackTest, SamePixelsAreStoredOnce) {
    const std::string rgba = "-define png:color-type=6 ";
    convert(rgba + "-size 24x24 xc:none -fill red -draw 'circle 8,8 12,8'", "in/walk_0000.png");
    // walk_0001 is a byte copy of walk_0000, so its pixels are the same.
    std::filesystem::copy_file(m_dir / "in/walk_0000.png", m_dir / "in/walk_0001.png");
    // The same circle lower and further right.
    convert(rgba + "-size 24x24 xc:none -fill red -draw 'circle 14,13 18,13'", "in/walk_0002.png");
    convert(rgba + "-size 24x24 xc:none -fill blue -draw 'circle 8,8 12,8'", "in/other.png");
    const std::string in = "'" + (m_dir / "in").string() + "' ";
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "whole").string() + "'"), 0);
    ASSERT_EQ(runPacker(in + "'" + (m_dir / "trimmed").string() + "' --trim"), 0);

    bool ok = false;
    auto whole = readDescription("whole.xml", &ok);
    ASSERT_TRUE(ok);
    // Without --trim, identical images share a rectangle, while the moved circle makes a different
    // whole image and gets its own.
    EXPECT_EQ(cachedAtlas(u"walk_0000.png")->m_textureRect,
              cachedAtlas(u"walk_0001.png")->m_textureRect);
    EXPECT_NE(cachedAtlas(u"walk_0000.png")->m_textureRect,
              cachedAtlas(u"walk_0002.png")->m_textureRect);
    EXPECT_NE(cachedAtlas(u"walk_0000.png")->m_textureRect,
              cachedAtlas(u"other.png")->m_textureRect);
    // Three stored images of 24 x 24 need two shelves: a square page.
    RefPtr<CImage> page = loadPng("whole.png");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->m_width, 64);
    EXPECT_EQ(page->m_height, 64);

    m_manager->clearCache();
    auto trimmed = readDescription("trimmed.xml", &ok);
    ASSERT_TRUE(ok);
    CAtlasTexture* first = cachedAtlas(u"walk_0000.png");
    CAtlasTexture* moved = cachedAtlas(u"walk_0002.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(first->m_textureRect, cachedAtlas(u"walk_0001.png")->m_textureRect);
    // After trimming, the moved circle has the same pixels as the first, so it shares the
    // rectangle; its centre went from 8,8 to 14,13, and the spacing keeps it 6 right and 5 down.
    EXPECT_EQ(first->m_textureRect, moved->m_textureRect);
    EXPECT_EQ(moved->m_spaceBefore - first->m_spaceBefore, vector2d(6.0f, 5.0f));
    EXPECT_EQ(first->m_spaceAfter - moved->m_spaceAfter, vector2d(6.0f, 5.0f));
    // The blue circle has the same shape but other colours, so it is stored apart.
    EXPECT_NE(first->m_textureRect, cachedAtlas(u"other.png")->m_textureRect);
    // Two stored circles of about 11 x 11 on one shelf: half a square.
    page = loadPng("trimmed.png");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->m_width, 32);
    EXPECT_EQ(page->m_height, 16);
}

// framecut cuts a sheet of equal frames, row by row, into the files it is given, and refuses
// names outside its folder and more names than the sheet holds.
TEST_F(AtlasPackTest, FramecutCutsASheetIntoItsFrames) {
    // Three columns of 4 x 3 frames, two rows; the last row holds one frame and a clear cell.
    convert(
        "-define png:color-type=6 -size 12x6 xc:none -fill red -draw 'rectangle 0,0 3,2' "
        "-fill lime -draw 'rectangle 4,0 7,2' -fill blue -draw 'point 9,1' "
        "-fill 'rgba(255,255,0,0.5)' -draw 'rectangle 0,3 3,5'",
        "sheet.png");
    // The sub folder is made beforehand for sub/c.png.
    std::filesystem::create_directories(m_dir / "frames/sub");
    // The arguments are the sheet, the frame width and height, the output folder, then one file
    // name per frame.
    const std::string sheet =
        "'" + (m_dir / "sheet.png").string() + "' 4 3 '" + (m_dir / "frames").string() + "' ";
    // Only standard error is redirected; the exit status is read as in runPacker.
    const auto run = [&](const std::string& arguments) {
        const std::string command = std::string("'") + FRAMECUT_PATH + "' " + arguments + " 2>'" +
                                    (m_dir / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run(sheet + "a.png b.png sub/c.png d.png"), 0);
    RefPtr<CImage> whole = loadPng("sheet.png");
    ASSERT_TRUE(whole);
    const char* const names[] = {"a.png", "b.png", "sub/c.png", "d.png"};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        RefPtr<CImage> frame = loadPng(std::string("frames/") + names[i]);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->m_width, 4);
        ASSERT_EQ(frame->m_height, 3);
        // Frame i sits in column i % 3 and row i / 3, so d.png, the fourth, is the first cell of
        // the second row, at 0,3.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                ASSERT_EQ(frame->getPixel(x, y).getArgb(),
                          whole->getPixel((i % 3) * 4 + x, (i / 3) * 3 + y).getArgb())
                    << x << "," << y;
    }
    // Seven names for a sheet of 3 x 2 = 6 frames fail with status 1.
    EXPECT_EQ(run(sheet + "a.png b.png c.png d.png e.png f.png g.png"), 1) << "seven of six";
    EXPECT_EQ(run(sheet + "../out.png"), 1);
    EXPECT_EQ(run(sheet + "sub/../../out.png"), 1);
    // The refused names wrote nothing above the frames folder.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "out.png"));
    // No file names at all, or a frame width of 0, count as wrong usage with status 2.
    EXPECT_EQ(run(sheet), 2);
    EXPECT_EQ(run("'" + (m_dir / "sheet.png").string() + "' 0 3 '" + (m_dir / "frames").string() +
                  "' a.png"),
              2);
}

TEST_F(AtlasPackTest, BadArgumentsAndInputsFail) {
    makeInputs();
    std::filesystem::create_directories(m_dir / "empty");
    writeFile(m_dir / "corrupt/x.png", "not a png");
    const std::string in = "'" + (m_dir / "in").string() + "'";
    const std::string out = "'" + (m_dir / "out").string() + "'";
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    // Status 2 with a usage message for malformed command lines, status 1 for inputs that cannot
    // be packed: a missing or empty folder, an undecodable image, or a page too small for the
    // images and their padding.
    const Case cases[] = {
        {"", 2, "usage"},
        {in, 2, "usage"},
        {in + " " + out + " extra", 2, "usage"},
        {in + " " + out + " --size", 2, "usage"},
        {in + " " + out + " --size 0", 2, "usage"},
        {in + " " + out + " --size 12px", 2, "usage"},
        {in + " " + out + " --size 99999", 2, "usage"},
        {in + " " + out + " --padding -1", 2, "usage"},
        {in + " " + out + " --colour red", 2, "usage"},
        {in + " " + out + " --trim --keep", 2, "usage"},
        {"'" + (m_dir / "nowhere").string() + "' " + out, 1, "not a folder"},
        {"'" + (m_dir / "empty").string() + "' " + out, 1, "no .png images"},
        {"'" + (m_dir / "corrupt").string() + "' " + out, 1, "cannot read the image"},
        {in + " " + out + " --size 32", 1, "do not fit into 32 x 32"},
        {in + " " + out + " --size 64 --padding 30", 1, "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(runPacker(c.arguments, &errors), c.status);
        EXPECT_THAT(errors, HasSubstr(c.message));
        // After each failed case there is no out.png or out.xml in the temporary folder.
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out.png"));
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out.xml"));
    }
}

}  // namespace
}  // namespace vyk
