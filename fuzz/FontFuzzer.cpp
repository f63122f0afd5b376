// Feeds arbitrary bytes to the bitmap font reader as a whole ".vfnt" file, with a content manager
// whose atlas textures are stubs, then checks that every glyph is usable: finite, bounded
// numbers, no negative sizes, a texture index inside the texture list or -1, and text measured
// from the file's own characters staying finite.
// A texture name containing "fail" does not load; every other name loads as a 64 x 64 stub.
//   python3 fuzz/corpus/make_font_seeds.py
//   font_fuzzer -close_fd_mask=1 <scratch-folder> fuzz/corpus/font
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/RefCounted.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/Font.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Texture.h"

namespace {

using vyk::CFont;
using vyk::dimension2du;
using vyk::RefPtr;
using vyk::stringw;

constexpr const char16_t* kFontName = u"fonts/fuzz.vfnt";

void check(bool condition) {
    if (!condition) std::abort();
}

// A device texture without pixels: sizes only, as a driver would report them.
class CStubTexture : public vyk::ITexture {
public:
    CStubTexture() : m_size(64, 64) {}

    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const dimension2du& getImageSize() const override { return m_size; }
    const dimension2du& getSize() const override { return m_size; }
    vyk::DriverType getDriverType() const override { return vyk::kDriverNull; }
    vyk::PixelFormat getColorFormat() const override { return vyk::A8R8G8B8; }
    uint32_t getPitch() const override { return 0; }

private:
    dimension2du m_size;
};

// "atex" from the file name alone; the stream's contents are not looked at.
class CStubAtlasProcessor : public vyk::IContentProcessor {
public:
    uint32_t getContentType() const override { return vyk::kContentTypeAtlasTexture; }
    vyk::ContentObject* loadContent(vyk::CContentManager*, vyk::IReadFile* file,
                                    const vyk::NameKey& key) override {
        const stringw& name = file->getFileName();
        if (name.findAscii("fail") >= 0) return nullptr;
        auto texture = RefPtr<CStubTexture>::adopt(new CStubTexture());
        auto image =
            RefPtr<vyk::CImageTexture>::adopt(new vyk::CImageTexture(key, name, texture.get()));
        return new vyk::CAtlasTexture(key, image.get(), vyk::rectf(0.0f, 0.0f, 1.0f, 1.0f),
                                      vyk::vector2d(), vyk::vector2d());
    }
};

// Every name opens, as an empty file of that name.
class CEverythingFileSystem : public vyk::CFileSystem {
public:
    vyk::IReadFile* createAndOpenFile(const stringw& name) override {
        return new vyk::CMemoryFile(new uint8_t[1], 0, name, true);
    }
};

struct Services {
    RefPtr<vyk::IFileSystem> fileSystem;
    RefPtr<vyk::CContentProcessorsManager> processors;
    RefPtr<vyk::CContentManager> manager;
};

Services& services() {
    static Services* made = [] {
        auto* s = new Services();
        s->fileSystem = RefPtr<vyk::IFileSystem>::adopt(new CEverythingFileSystem());
        s->processors = RefPtr<vyk::CContentProcessorsManager>::adopt(
            new vyk::CContentProcessorsManager(nullptr, nullptr, s->fileSystem.get(), nullptr));
        auto atlases = RefPtr<vyk::IContentProcessor>::adopt(new CStubAtlasProcessor());
        s->processors->registerProcessor(atlases.get());
        s->manager = RefPtr<vyk::CContentManager>::adopt(
            new vyk::CContentManager(nullptr, s->fileSystem.get(), s->processors.get()));
        return s;
    }();
    return *made;
}

bool usable(float value) {
    return std::isfinite(value) && std::fabs(value) <= 1.0e6f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;

    // A block of exactly the input's size, so that any over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), kFontName, true);
    vyk::CContentManager* manager = services().manager.get();
    auto font = RefPtr<CFont>::adopt(new CFont(vyk::NameKey(manager, stringw(kFontName))));
    {
        auto reader = RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file));
        manager->pushBasePath(stringw(kFontName));
        font->readXml(reader.get());
        manager->popBasePath();
    }
    file->drop();

    // Every element takes at least one byte of the input.
    check(font->getGlyphCount() + font->getTextureCount() + font->getKerningPairs().size() <= size);
    const int64_t textureCount = font->getTextureCount();
    stringw text;
    for (const vyk::FontGlyph& glyph : font->getGlyphs()) {
        for (const float value :
             {glyph.x0, glyph.y0, glyph.x1, glyph.y1, glyph.b.x, glyph.b.y, glyph.a.x, glyph.a.y})
            check(usable(value));
        // The difference of two bounded numbers.
        check(glyph.width >= 0.0f && glyph.width <= 2.0e6f);
        check(glyph.height >= 0.0f && glyph.height <= 2.0e6f);
        check(glyph.textureIndex == -1 ||
              (glyph.textureIndex >= 0 && glyph.textureIndex < textureCount));
    }
    for (auto it = font->getCharacterMap().begin(); !it.atEnd(); ++it) {
        check(it.getValue() >= 0 && static_cast<uint32_t>(it.getValue()) < font->getGlyphCount());
        const vyk::FontGlyph& glyph = font->getGlyph(it.getKey());
        check(&glyph == &font->getGlyphs()[static_cast<uint32_t>(it.getValue())]);
        if (it.getKey() != 0 && text.size() < 4096)
            text.appendChar(static_cast<char16_t>(it.getKey()));
    }
    check(std::isfinite(font->getLineHeight()) && font->getLineHeight() >= 0.0f);
    check(usable(font->getGlobalKerning().x) && usable(font->getGlobalKerning().y));

    // Measure the file's characters, with a break and a character it may lack.
    text.appendWide(u"\r\n\x4e00");
    const vyk::vector2d extent = font->getTextExtent(text, vyk::vector2d(1.0f, 1.0f));
    check(std::isfinite(extent.x) && std::isfinite(extent.y));
    check(std::isfinite(font->getCharacterSize(u'A', false).x));

    // The next input starts from an empty cache.
    manager->clearCache();
    return 0;
}
