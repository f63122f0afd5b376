// Bitmap fonts read through a content manager from files in a temporary folder: measuring,
// lookups, bad files; and the font baker run on a real TrueType font.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/ImageTexture.h"
#include "tests/support/RecordingVideoDriver.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using test::CRecordingVideoDriver;
using test::TempDir;
using ::testing::HasSubstr;

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Passes the byte length explicitly, so the whole UTF-8 string converts, including temp-folder
// paths with non-ASCII bytes.
stringw fontWide(const std::string& utf8) {
    return fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

// Reads the file as raw bytes. A file that cannot be opened yields an empty string rather than an
// error.
std::string fontReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, so a test can write "fonts/test.vfnt" into a fresh temp folder
// in one call.
void fontWriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Serves the image content type by handing the file to the global image loader registry.
// TestAtlasProcessor depends on this when it asks the manager for kContentTypeImage.
class FontImageProcessor : public IContentProcessor {
public:
    uint32_t getContentType() const override { return kContentTypeImage; }
    // The manager argument is unused; the key is passed on so the loaded image carries the
    // requested name.
    ContentObject* loadContent(CContentManager*, IReadFile* file, const NameKey& key) override {
        return getImageLoaderRegistry()->loadImage(file, key);
    }
};

// "atex" straight from an image file: an atlas texture covering the whole image.
class TestAtlasProcessor : public IContentProcessor {
public:
    // The driver is held as a plain pointer, so the fixture's driver must outlive this processor.
    explicit TestAtlasProcessor(IVideoDriver* driver) : m_driver(driver) {}
    uint32_t getContentType() const override { return kContentTypeAtlasTexture; }
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override {
        // Goes back through the manager so the image arrives via FontImageProcessor, not by
        // reading the file directly.
        ContentObject* object = manager->loadFromFile(kContentTypeImage, file);
        auto* image = dynamic_cast<CImage*>(object);
        // Anything that is not a CImage is dropped here, so no reference leaks, and the load
        // reports failure with nullptr.
        if (image == nullptr) {
            if (object != nullptr) object->drop();
            return nullptr;
        }
        // adopt takes the reference createDeviceTexture returns. The image's own reference is
        // dropped only after the device texture exists, and the driver failing to make one ends
        // the load.
        auto texture = RefPtr<ITexture>::adopt(m_driver->createDeviceTexture(image));
        image->drop();
        if (!texture) return nullptr;
        // The local RefPtrs release their references when loadContent returns; the atlas texture
        // is the only object handed back to the manager.
        auto imageTexture = RefPtr<CImageTexture>::adopt(
            new CImageTexture(key, file->getFileName(), texture.get()));
        return new CAtlasTexture(key, imageTexture.get(), rectf(0.0f, 0.0f, 1.0f, 1.0f), vector2d(),
                                 vector2d());
    }

private:
    IVideoDriver* m_driver;
};

// Builds the content pipeline each font test needs: a recording driver, a disk file system,
// processors for images and atlas textures, and a content manager over them.
class FontFixture : public ::testing::Test {
protected:
    // Members are initialised in declaration order (m_dir, m_driver, m_fileSystem, m_processors,
    // then m_manager). The processors manager is built from the driver and file system, so that
    // order must stay.
    FontFixture()
        : m_driver(RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver())),
          m_fileSystem(RefPtr<IFileSystem>::adopt(new CFileSystem())),
          m_processors(RefPtr<CContentProcessorsManager>::adopt(new CContentProcessorsManager(
              m_driver.get(), nullptr, m_fileSystem.get(), nullptr))) {
        // The local RefPtrs release their references at the end of the constructor, after both
        // processors have been registered.
        auto images = RefPtr<IContentProcessor>::adopt(new FontImageProcessor());
        auto atlases = RefPtr<IContentProcessor>::adopt(new TestAtlasProcessor(m_driver.get()));
        m_processors->registerProcessor(images.get());
        m_processors->registerProcessor(atlases.get());
        // Created last, once both processors are registered, so its first load already finds them.
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(m_driver.get(), m_fileSystem.get(), m_processors.get()));
    }

    // Gives the absolute path under the temp folder as a wide string, the form the engine's file
    // functions take.
    stringw path(const std::string& relative) const {
        return fontWide((m_dir / relative).string());
    }

    // Writes a white, fully opaque PNG of the given size. The ASSERTs in this void helper only
    // return from the helper, so a failed write shows up as a failure but the calling test runs
    // on.
    void writePng(const std::string& relative, int32_t width, int32_t height) {
        auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, width, height));
        ASSERT_NE(image->m_data, nullptr);
        image->fill(color(0xFFFFFFFFu));
        std::filesystem::create_directories((m_dir / relative).parent_path());
        auto file = RefPtr<IWriteFile>::adopt(createWriteFile(path(relative), false));
        ASSERT_TRUE(file);
        ASSERT_TRUE(getImageLoaderRegistry()->writeImage(image.get(), file.get(), nullptr));
    }

    // Reads a font file as the font processor does: with the file's name as base path.
    RefPtr<CFont> readFont(const std::string& relative, bool* result = nullptr) {
        // The font's key and the base path are both the full file name. Relative texture names
        // such as "glyphs.png" are then looked up next to the font file, as the tests' textures in
        // "fonts/" need.
        const stringw name = path(relative);
        auto font = RefPtr<CFont>::adopt(new CFont(NameKey(m_manager.get(), name)));
        auto reader = RefPtr<CXMLReader>::adopt(m_fileSystem->createXMLReader(name));
        // Push and pop bracket readXml with no early return between them, so the base path is
        // popped whether reading succeeds or fails.
        m_manager->pushBasePath(name);
        const bool ok = font->readXml(reader.get());
        m_manager->popBasePath();
        if (result != nullptr) *result = ok;
        // The font is returned even when readXml failed, so tests can inspect what was kept from a
        // bad file.
        return font;
    }

    // Each call overwrites the same "fonts/test.vfnt". The font's messages go to stdout, which is
    // captured so tests can check the log or keep it quiet.
    RefPtr<CFont> readFontText(const std::string& text, bool* result = nullptr,
                               std::string* log = nullptr) {
        fontWriteFile(m_dir / "fonts/test.vfnt", text);
        // Nothing between capture and GetCapturedStdout can return early, so every capture is
        // ended.
        testing::internal::CaptureStdout();
        RefPtr<CFont> font = readFont("fonts/test.vfnt", result);
        const std::string captured = testing::internal::GetCapturedStdout();
        if (log != nullptr) *log = captured;
        return font;
    }

    // Declared first, so it is constructed before and destroyed after the manager and file system
    // that use its files.
    TempDir m_dir;
    RefPtr<CRecordingVideoDriver> m_driver;
    RefPtr<IFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_manager;
};

// Line height 10 (A: 8 high with 1 above and 1 below). Advances: A 10, B 1 + 12 + 2 = 15,
// space 4, V 8. Global kerning (1, 2); pairs AV -2 and AB 3.
constexpr const char* kMeasureFont = R"(<?xml version="1.0"?>
<Font Type="Bitmap">
  <Properties>
    <vector2d Name="GlobalKerning" Value="1;2"/>
  </Properties>
  <Texture Filename="glyphs.png"/>
  <c c="A" r="0,0,10,8" b="0,1" a="0,1" i="0"/>
  <c c="B" r="10,0,22,9" b="1,0" a="2,0"/>
  <c c=" " r="30,0,30,0" a="4,0"/>
  <c c="V" r="40,0,48,8"/>
  <k c="AV" k="-2"/>
  <k c="AB" k="3"/>
</Font>
)";

TEST_F(FontFixture, TextExtentAddsSpacingBetweenCharactersAndLineHeightPerBreak) {
    writePng("fonts/glyphs.png", 64, 16);
    bool ok = false;
    auto font = readFontText(kMeasureFont, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(font->getGlyphCount(), 4u);
    EXPECT_FLOAT_EQ(font->getLineHeight(), 10.0f);
    EXPECT_FLOAT_EQ(font->getGlobalKerning().x, 1.0f);
    EXPECT_FLOAT_EQ(font->getGlobalKerning().y, 2.0f);

    struct Case {
        const char16_t* text;
        vector2d extra;
        float width;
        float height;
    };
    // Each break adds line height plus kerning y, 10 + 2 = 12. "A A" with extra (-1, 0) gives kx
    // 0: 10 + 0 + 4 + 0 + 10 = 24. "A\n\rB": 10 + 12 + 12 = 34 high, the widest line B at 15.
    // "AB\nA" with kx 3: 10 + 3 + 3 + 15 = 31.
    const Case cases[] = {
        {u"", {}, 0, 10},
        {u"A", {}, 10, 10},
        // 10 + 1 + 3 (pair) + 15; no spacing after the last character.
        {u"AB", {}, 29, 10},
        // 10 + 1 - 2 (pair) + 8.
        {u"AV", {}, 17, 10},
        // CR LF is one break: 10 + (2 + 10); the second line 15 + 1 + 15.
        {u"A\r\nBB", {}, 31, 22},
        // LF CR is two breaks, the middle line empty.
        {u"A\n\rB", {}, 15, 34},
        {u"\n", {}, 0, 22},
        {u"A\r", {}, 10, 22},
        // A missing character measures as the space glyph: 4 + 1 + 10.
        {u"ZA", {}, 15, 10},
        // Extra spacing adds to the global kerning: kx 3, ky 5.
        {u"AB\nA", {2, 3}, 31, 25},
        {u"A A", {-1, 0}, 24, 10},
    };
    // SCOPED_TRACE tags any failure with the case's text, converted back to UTF-8 for the message.
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(stringw(c.text)).c_str());
        const vector2d extent = font->getTextExtent(stringw(c.text), c.extra);
        EXPECT_FLOAT_EQ(extent.x, c.width);
        EXPECT_FLOAT_EQ(extent.y, c.height);
    }

    // Size only: the glyph's rectangle; otherwise with its spacing and the global kerning.
    EXPECT_FLOAT_EQ(font->getCharacterSize(u'B', true).x, 12.0f);
    EXPECT_FLOAT_EQ(font->getCharacterSize(u'B', true).y, 9.0f);
    // B's b.x 1, rectangle 12, a.x 2 and global kerning 1 give 16. B's b.y and a.y are 0, so the
    // height stays 9 either way.
    EXPECT_FLOAT_EQ(font->getCharacterSize(u'B', false).x, 16.0f);
    EXPECT_FLOAT_EQ(font->getCharacterSize(u'B', false).y, 9.0f);

    // The texture was found and gave up its source pixels.
    ASSERT_EQ(font->getTextureCount(), 1u);
    CAtlasTexture* texture = font->getGlyphTexture(font->getGlyph(u'A'));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->m_imageTexture && texture->m_imageTexture->m_texture);
    EXPECT_EQ(texture->m_imageTexture->m_texture->getImage(), nullptr);

    // saveProperties writes the global kerning back under the name it was read from,
    // "GlobalKerning".
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    font->saveProperties(saved.get());
    EXPECT_FLOAT_EQ(saved->getVector2d("GlobalKerning").x, 1.0f);
    EXPECT_FLOAT_EQ(saved->getVector2d("GlobalKerning").y, 2.0f);
}

TEST_F(FontFixture, FirstGlyphOfACharacterWinsAndLastPairAmountCounts) {
    bool ok = false;
    // i="-1" gives every glyph no texture, so the test needs no image file.
    auto font = readFontText(R"(<Font Type="Bitmap">
  <c c="Q" r="0,0,5,5" i="-1"/>
  <c c="A" r="0,0,7,3" i="-1"/>
  <c c="A" r="0,0,9,4" i="-1"/>
  <k c="AQ" k="1"/>
  <k c="AQ" k="-4"/>
  <k c="QAQ" k="9"/>
  <k c="Q" k="9"/>
</Font>)",
                             &ok);
    // Duplicate characters, repeated pairs and kerning entries of three or one characters are not
    // faults: the read still succeeds.
    EXPECT_TRUE(ok);
    EXPECT_EQ(font->getGlyphCount(), 3u);
    EXPECT_FLOAT_EQ(font->getGlyph(u'A').width, 7.0f);
    // Both records count for the line height.
    EXPECT_FLOAT_EQ(font->getLineHeight(), 5.0f);
    // Of the two "AQ" entries the later amount, -4, is kept. "QAQ" and "Q" are not two characters
    // long and add no pair, so one pair remains.
    EXPECT_EQ(font->getKerning(u'A', u'Q'), -4);
    EXPECT_EQ(font->getKerningPairs().size(), 1u);
    // Without a space glyph the default is the first record.
    EXPECT_EQ(font->getDefaultGlyphIndex(), 0);
    // 'z' has no glyph and there is no space glyph, so it measures as record 0, Q, whose rectangle
    // is 5 wide.
    EXPECT_FLOAT_EQ(font->getGlyph(u'z').width, 5.0f);
    // No GlobalKerning property: (0, 0), and nothing is saved.
    EXPECT_FLOAT_EQ(font->getGlobalKerning().x, 0.0f);
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    font->saveProperties(saved.get());
    EXPECT_EQ(saved->getCount(), 0);
}

TEST_F(FontFixture, GlobalKerningOfAnotherTypeBecomesZero) {
    auto font = RefPtr<CFont>::adopt(new CFont(NameKey()));
    font->setGlobalKerning(vector2d(3, 4));
    auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    font->loadProperties(collection.get());
    EXPECT_FLOAT_EQ(font->getGlobalKerning().x, 3.0f) << "absent: unchanged";
    // A property of the right name but of int type does not keep the old (3, 4); it resets the
    // kerning to (0, 0).
    collection->setInt("GlobalKerning", 7);
    font->loadProperties(collection.get());
    EXPECT_FLOAT_EQ(font->getGlobalKerning().x, 0.0f);
    EXPECT_FLOAT_EQ(font->getGlobalKerning().y, 0.0f);
}

TEST_F(FontFixture, TextureIndexOutsideTheListMeansNoTexture) {
    writePng("fonts/glyphs.png", 32, 32);
    bool ok = true;
    std::string log;
    // The texture elements come after the glyphs, so glyph texture indexes must be checked after
    // the whole file is read. Indexes 2, -7 and 2147483647 fall outside the two textures.
    auto font = readFontText(R"(<Font Type="Bitmap">
  <c c="a" r="0,0,4,4" i="0"/>
  <c c="b" r="0,0,4,4" i="2"/>
  <c c="c" r="0,0,4,4" i="-7"/>
  <c c="d" r="0,0,4,4" i="1"/>
  <c c="e" r="0,0,4,4" i="2147483647"/>
  <Texture Filename="glyphs.png"/>
  <Texture Filename="missing.png"/>
</Font>)",
                             &ok, &log);
    // The out-of-range indexes and the missing texture are faults, so the read reports failure
    // though the font is still built.
    EXPECT_FALSE(ok);
    ASSERT_EQ(font->getTextureCount(), 2u);
    EXPECT_NE(font->getTexture(0), nullptr) << "textures may follow the glyphs";
    EXPECT_EQ(font->getTexture(1), nullptr);
    // getTexture returns nullptr for indexes past the list and below zero, rather than reading
    // outside it.
    EXPECT_EQ(font->getTexture(2), nullptr);
    EXPECT_EQ(font->getTexture(-1), nullptr);
    EXPECT_NE(font->getGlyphTexture(font->getGlyph(u'a')), nullptr);
    for (const char16_t c : {u'b', u'c', u'e'}) {
        EXPECT_EQ(font->getGlyph(c).textureIndex, -1);
        EXPECT_EQ(font->getGlyphTexture(font->getGlyph(c)), nullptr);
    }
    // In range, but the texture did not load.
    EXPECT_EQ(font->getGlyph(u'd').textureIndex, 1);
    EXPECT_EQ(font->getGlyphTexture(font->getGlyph(u'd')), nullptr);
    EXPECT_THAT(log, HasSubstr("texture index out of range"));
    EXPECT_THAT(log, HasSubstr("Can't load font texture: missing.png"));
    // The glyphs still measure.
    EXPECT_FLOAT_EQ(font->getTextExtent(stringw(u"bc"), vector2d()).x, 8.0f);
}

TEST_F(FontFixture, FontWithoutGlyphsMeasuresNothing) {
    // Covers both an empty root element and an empty file. Neither produces a glyph, so lookups
    // return a zeroed glyph.
    for (const char* text : {"<Font Type=\"Bitmap\"></Font>", ""}) {
        SCOPED_TRACE(text);
        auto font = readFontText(text);
        const FontGlyph& glyph = font->getGlyph(u'A');
        EXPECT_EQ(glyph.textureIndex, 0);
        EXPECT_EQ(glyph.width, 0.0f);
        EXPECT_EQ(glyph.x1, 0.0f);
        EXPECT_EQ(glyph.a.x, 0.0f);
        EXPECT_EQ(font->getGlyphTexture(glyph), nullptr);
        EXPECT_EQ(font->getLineHeight(), 0.0f);
        // With line height and global kerning both 0, the break adds 0 + 0, so even "AB\nC"
        // measures (0, 0).
        const vector2d extent = font->getTextExtent(stringw(u"AB\nC"), vector2d());
        EXPECT_EQ(extent.x, 0.0f);
        EXPECT_EQ(extent.y, 0.0f);
        EXPECT_EQ(font->getCharacterSize(u'A', false).x, 0.0f);
    }
    // A font object never read has no glyphs either.
    auto empty = RefPtr<CFont>::adopt(new CFont(NameKey()));
    EXPECT_EQ(empty->getGlyph(0x20).width, 0.0f);
    // A null reader is refused with false rather than read.
    EXPECT_FALSE(empty->readXml(nullptr));
}

// A case with fault set must make readXml fail and log something. Every other case, even truncated
// or garbage input, must read quietly and succeed.
TEST_F(FontFixture, BadFilesAreLoggedAndLeaveFiniteGlyphs) {
    struct Case {
        const char* name;
        std::string text;
        bool fault;
    };
    const Case cases[] = {
        {"infinite numbers", R"(<Font><c c="A" r="0,0,1e39,8" b="-1e39,0" a="0,1e30"/></Font>)",
         true},
        {"reversed rectangle", R"(<Font><c c="A" r="10,10,0,0"/></Font>)", true},
        {"huge numbers", R"(<Font><c c="A" r="0,0,3e7,1"/></Font>)", true},
        {"infinite kerning",
         R"(<Font><Properties><vector2d Name="GlobalKerning" Value="1e39;nan"/></Properties>)"
         R"(<c c="A" r="0,0,2,2"/></Font>)",
         true},
        {"malformed numbers", R"(<Font><c c="A" r="x,y" b="." a="" i="zz"/></Font>)", false},
        {"empty character", R"(<Font><c r="0,0,2,2"/><k c="" k="5"/><k k="2"/></Font>)", false},
        {"truncated", R"(<Font><c c="A" r="0,0,4,4"/><c c="B" r="0,0,)", false},
        {"unclosed properties", R"(<Font><Properties><vector2d Name="GlobalKerning")", false},
        {"garbage", std::string("\xFF\xFE<\0F\0<\0\0\0", 10), false},
        {"nested roots", R"(<Font><Font><c c="A" r="0,0,2,2" i="99999999999"/></Font></Font>)",
         true},
    };
    writePng("fonts/glyphs.png", 16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every glyph names texture 0 unless it says otherwise.
        std::string text = c.text;
        // Inserts a texture element just after the first "<Font>" (6 characters). "garbage" has no
        // such root and gets none; in "nested roots" only the outer root gets it.
        const size_t root = text.find("<Font>");
        if (root != std::string::npos) text.insert(root + 6, "<Texture Filename=\"glyphs.png\"/>");
        bool ok = true;
        std::string log;
        auto font = readFontText(text, &ok, &log);
        // A fault both fails the read and writes to the log; quiet cases must leave the log empty,
        // which the streamed log text helps diagnose.
        EXPECT_EQ(ok, !c.fault);
        EXPECT_EQ(log.empty(), !c.fault) << log;
        // 1e39 exceeds the largest float and parses as infinity, and 3e7 is finite but large.
        // Every stored coordinate must still come out finite and at most 1e6 in size, with sizes
        // never negative.
        for (const FontGlyph& glyph : font->getGlyphs()) {
            for (const float value : {glyph.x0, glyph.y0, glyph.x1, glyph.y1, glyph.b.x, glyph.b.y,
                                      glyph.a.x, glyph.a.y}) {
                EXPECT_TRUE(std::isfinite(value));
                EXPECT_LE(std::fabs(value), 1.0e6f);
            }
            EXPECT_GE(glyph.width, 0.0f);
            EXPECT_GE(glyph.height, 0.0f);
        }
        // Measuring a text that mixes glyphs, a missing character and a break must give a finite
        // extent from whatever glyphs were kept.
        const vector2d extent = font->getTextExtent(stringw(u"AAB\nA"), vector2d());
        EXPECT_TRUE(std::isfinite(extent.x) && std::isfinite(extent.y));
    }
}

TEST_F(FontFixture, ManyBadGlyphsLogABoundedNumberOfLines) {
    // 200 identical faulty glyphs: each rectangle is reversed and names texture 3 in a font with
    // no textures.
    std::string text = "<Font>";
    for (int i = 0; i < 200; ++i)
        text += "<c c=\"A\" r=\"5,5,0,0\" i=\"3\"/>";
    text += "</Font>";
    std::string log;
    auto font = readFontText(text, nullptr, &log);
    // Faulty glyphs are kept, so all 200 records remain even though far fewer faults are logged.
    EXPECT_EQ(font->getGlyphCount(), 200u);
    size_t lines = 0;
    // Counts lines carrying the "(in " marker. The test expects one more than kMaxLoggedFaults,
    // alongside the notice that the rest were not logged.
    for (size_t at = log.find("(in "); at != std::string::npos; at = log.find("(in ", at + 1))
        ++lines;
    EXPECT_EQ(lines, CFontResource::kMaxLoggedFaults + 1);
    EXPECT_THAT(log, HasSubstr("more faults not logged"));
}

// ---------------------------------------------------------------------------------------------
// The font baker.

class FontBakeTest : public FontFixture {
protected:
    // Runs the baker through the shell with its output discarded. It returns the exit code, or -1
    // when the process did not exit normally, for example when killed by a signal.
    int run(const std::string& arguments) {
        const std::string command =
            std::string(FONTBAKE_PATH) + " " + arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Single quotes keep the temp path as one shell argument even if it contains spaces.
    std::string out(const std::string& relative) const {
        return "'" + (m_dir / relative).string() + "'";
    }
};

TEST_F(FontBakeTest, BakedDejaVuLoadsWithGlyphsKerningAndPixels) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core not installed";
    std::filesystem::create_directories(m_dir / "a");
    std::filesystem::create_directories(m_dir / "b");
    // Arguments are the TrueType file, the pixel size and an output base name; the baker writes
    // "<base>.vfnt" and "<base>.png".
    ASSERT_EQ(run(std::string(kDejaVuSans) + " 18 " + out("a/dejavu18")), 0);
    ASSERT_EQ(run(std::string(kDejaVuSans) + " 18 " + out("b/dejavu18")), 0);
    // Baking twice into separate folders must give byte-identical font and image files, so the
    // output is deterministic.
    EXPECT_EQ(fontReadFile(m_dir / "a/dejavu18.vfnt"), fontReadFile(m_dir / "b/dejavu18.vfnt"));
    EXPECT_EQ(fontReadFile(m_dir / "a/dejavu18.png"), fontReadFile(m_dir / "b/dejavu18.png"));

    bool ok = false;
    testing::internal::CaptureStdout();
    auto font = readFont("a/dejavu18.vfnt", &ok);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << log;
    // Printable ASCII and Latin-1, all present in DejaVu Sans.
    EXPECT_EQ(font->getGlyphCount(), 95u + 96u);
    EXPECT_EQ(font->getCharacterMap().size(), 95u + 96u);
    ASSERT_EQ(font->getTextureCount(), 1u);
    ASSERT_NE(font->getTexture(0), nullptr);

    // Every line is as high as the tallest glyph with its spacing, at least the pixel size.
    EXPECT_GE(font->getLineHeight(), 18.0f);
    EXPECT_LT(font->getLineHeight(), 36.0f);
    const FontGlyph& space = font->getGlyph(u' ');
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_GT(space.a.x, 0.0f);
    // An unbaked character returns a reference to the very same space glyph object, not a copy.
    EXPECT_EQ(&font->getGlyph(0x4E00), &space) << "missing characters measure as the space";
    // The baker sets each glyph's vertical spacing so rectangle height plus b.y plus a.y equals
    // the line height for every glyph.
    for (const FontGlyph& glyph : font->getGlyphs())
        EXPECT_FLOAT_EQ(glyph.height + glyph.b.y + glyph.a.y, font->getLineHeight());

    // DejaVu kerns "AV" and "To" tighter.
    EXPECT_LT(font->getKerning(u'A', u'V'), 0);
    EXPECT_FALSE(font->getKerningPairs().empty());
    const vector2d av = font->getTextExtent(stringw(u"AV"), vector2d());
    const float a = font->getTextExtent(stringw(u"A"), vector2d()).x;
    const float v = font->getTextExtent(stringw(u"V"), vector2d()).x;
    // The baked font has no global kerning, so "AV" measures exactly A plus V plus the pair
    // amount.
    EXPECT_FLOAT_EQ(av.x, a + v + static_cast<float>(font->getKerning(u'A', u'V')));
    // One break with zero global kerning gives two line heights.
    EXPECT_FLOAT_EQ(font->getTextExtent(stringw(u"A\nV"), vector2d()).y,
                    2.0f * font->getLineHeight());

    // The glyph pixels are at the glyph's rectangle; the padding around it is clear.
    auto file = RefPtr<IReadFile>::adopt(createReadFile(path("a/dejavu18.png")));
    ASSERT_TRUE(file);
    auto image = RefPtr<CImage>::adopt(getImageLoaderRegistry()->loadImage(file.get(), NameKey()));
    ASSERT_TRUE(image && image->m_data);
    // White under the coverage, between the glyphs too: grey and alpha in the file, one byte
    // per pixel once loaded.
    const std::string pngBytes = readFile(m_dir / "a/dejavu18.png");
    ASSERT_GT(pngBytes.size(), 25u);
    // In a PNG, byte 25 is the IHDR colour type, after the 8-byte signature, chunk length and
    // type, width, height and bit depth; type 4 is greyscale with alpha.
    EXPECT_EQ(pngBytes[25], 4) << "grey and alpha";
    EXPECT_EQ(image->m_format, A8);
    // An unused corner pixel reads as white with zero alpha, showing that only alpha carries the
    // coverage.
    EXPECT_EQ(image->getPixel(0, 0).getArgb(), 0x00FFFFFFu);
    for (const char16_t c : {u'A', u'g', u'\u00C5'}) {
        const FontGlyph& glyph = font->getGlyph(c);
        ASSERT_GT(glyph.width, 0.0f);
        const auto x0 = static_cast<int32_t>(glyph.x0);
        const auto y0 = static_cast<int32_t>(glyph.y0);
        const auto x1 = static_cast<int32_t>(glyph.x1);
        const auto y1 = static_cast<int32_t>(glyph.y1);
        // Requiring x0 and y0 at least 1 and x1 and y1 inside the image leaves room for a
        // one-pixel ring around the rectangle.
        ASSERT_GE(x0, 1);
        ASSERT_GE(y0, 1);
        ASSERT_LT(x1, image->m_width);
        ASSERT_LT(y1, image->m_height);
        uint32_t inside = 0;
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x)
                inside = std::max(inside, image->getPixel(x, y).getAlpha());
        }
        // At least one pixel inside the rectangle is fully covered, so the rectangle points at the
        // glyph's pixels.
        EXPECT_EQ(inside, 255u);
        // Only the rows just above and below are checked, across x0 - 1 to x1 inclusive; both must
        // be fully clear.
        for (int32_t x = x0 - 1; x <= x1; ++x) {
            EXPECT_EQ(image->getPixel(x, y0 - 1).getAlpha(), 0u);
            EXPECT_EQ(image->getPixel(x, y1).getAlpha(), 0u);
        }
    }
}

// The page is the smallest power of two that holds the glyphs, half as high as wide when they
// fit into that: the texture is the whole page, so rows left empty cost memory all the same.
TEST_F(FontBakeTest, ThePageIsHalfAsHighAsWideWhenTheGlyphsFitIntoThat) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core not installed";
    int32_t halfPages = 0;
    // Several pixel sizes are tried because only some give a half-height page; the test requires
    // at least one.
    for (const int32_t pixels : {12, 18, 22, 32, 48}) {
        SCOPED_TRACE(pixels);
        const std::string name = "size" + std::to_string(pixels);
        ASSERT_EQ(run(std::string(kDejaVuSans) + " " + std::to_string(pixels) + " " + out(name)),
                  0);
        auto font = readFont(name + ".vfnt");
        auto file = RefPtr<IReadFile>::adopt(createReadFile(path(name + ".png")));
        ASSERT_TRUE(file);
        auto image =
            RefPtr<CImage>::adopt(getImageLoaderRegistry()->loadImage(file.get(), NameKey()));
        ASSERT_TRUE(image && image->m_data);
        const int32_t width = image->m_width;
        const int32_t height = image->m_height;
        // For a power of two, width & (width - 1) is 0: 256 & 255 is 0, while 384 & 383 is 256.
        EXPECT_EQ(width & (width - 1), 0) << width;
        EXPECT_TRUE(height == width || height * 2 == width) << width << " x " << height;
        float bottom = 0.0f;
        for (const FontGlyph& glyph : font->getGlyphs()) {
            EXPECT_LE(glyph.x1, static_cast<float>(width));
            EXPECT_LE(glyph.y1, static_cast<float>(height));
            bottom = std::max(bottom, glyph.y1);
        }
        // Glyphs are laid out row by row from the top whatever the height: a square page is
        // one whose glyphs reach below its upper half (with the one pixel of padding).
        if (height == width) {
            EXPECT_GT(bottom + 1.0f, static_cast<float>(width / 2));
        }
        halfPages += height * 2 == width;
        // The glyphs read from the page as from a square one: "A" still covers its rectangle.
        const FontGlyph& a = font->getGlyph(u'A');
        uint32_t inside = 0;
        // Reads A's rectangle with the same coordinates on half and square pages alike, which
        // checks that coordinates are in pixels of the page as written.
        for (auto y = static_cast<int32_t>(a.y0); y < static_cast<int32_t>(a.y1); ++y) {
            for (auto x = static_cast<int32_t>(a.x0); x < static_cast<int32_t>(a.x1); ++x)
                inside = std::max(inside, image->getPixel(x, y).getAlpha());
        }
        EXPECT_EQ(inside, 255u);
    }
    EXPECT_GT(halfPages, 0) << "no size got a half page";
}

TEST_F(FontBakeTest, CharacterRangesAndBadArguments) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core not installed";
    const std::string font = kDejaVuSans;
    // "0x30-0x39,32,65" mixes hex and decimal. The inclusive range gives ten digits, plus space
    // and 'A', for 12 glyphs, all on texture 0.
    ASSERT_EQ(run(font + " 12 " + out("digits") + " --chars 0x30-0x39,32,65"), 0);
    auto baked = readFont("digits.vfnt");
    EXPECT_EQ(baked->getGlyphCount(), 12u);
    EXPECT_EQ(baked->getGlyph(u'A').textureIndex, 0);

    struct Case {
        std::string arguments;
        int exitCode;
    };
    // Exit code 2 marks rejected arguments: missing ones, a zero or non-numeric size, an empty or
    // bad --chars list, an unknown option. Exit code 1 marks failures once the arguments are
    // accepted.
    const Case cases[] = {
        {"", 2},
        {font + " 18", 2},
        {font + " 0 " + out("x"), 2},
        {font + " 18px " + out("x"), 2},
        {font + " 18 " + out("x") + " --chars", 2},
        {font + " 18 " + out("x") + " --chars 9", 2},
        {font + " 18 " + out("x") + " --chars 90-80", 2},
        {font + " 18 " + out("x") + " --chars 0xD800", 2},
        {font + " 18 " + out("x") + " --chars 65,", 2},
        {font + " 18 " + out("x") + " --bold", 2},
        {out("missing.ttf") + " 18 " + out("x"), 1},
        {out("digits.vfnt") + " 18 " + out("x"), 1},
        {font + " 18 " + out("no/such/folder/x"), 1},
        // The font has none of them.
        {font + " 18 " + out("x") + " --chars 0xE000-0xE010", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments), c.exitCode);
    }
    // No failing case may leave an output file behind, including the run whose characters the font
    // lacks.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "x.vfnt"));
}

}  // namespace
}  // namespace vyk
