// Feeds arbitrary bytes to the atlas description reader as a whole XML file, with a content
// manager whose image textures are stubs sized by their file names, then checks every accepted
// rectangle against its image, writes the collection back and reads it again: the second read
// must accept the same entries.
// Image names: the first two numbers in the name are the image's width and height ("sheet_64x32"
// is 64 x 32, a name without numbers 16 x 16, a 0 gives an image without a device texture); a
// name containing "fail" does not load and one containing "notex" loads without a texture.
//   python3 fuzz/corpus/make_atlas_description_seeds.py
//   atlas_description_fuzzer -close_fd_mask=1 fuzz/corpus/atlas_description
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
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Texture.h"

namespace {

using vyk::CAtlasTextureCollection;
using vyk::dimension2du;
using vyk::RefPtr;
using vyk::stringw;

constexpr const char16_t* kDescriptionName = u"atlases/fuzz.xml";
// Larger sizes in names are cut to this, which keeps the power-of-two sizes in 32 bits.
constexpr uint32_t kMaxSide = 1u << 20;

void check(bool condition) {
    if (!condition) std::abort();
}

uint32_t nextPowerOfTwo(uint32_t value) {
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return value == 0 ? 0 : result;
}

// A device texture without pixels: sizes only, as a driver would report them.
class CStubTexture : public vyk::ITexture {
public:
    explicit CStubTexture(const dimension2du& imageSize)
        : m_imageSize(imageSize),
          m_size(nextPowerOfTwo(imageSize.width), nextPowerOfTwo(imageSize.height)) {}

    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const dimension2du& getImageSize() const override { return m_imageSize; }
    const dimension2du& getSize() const override { return m_size; }
    vyk::DriverType getDriverType() const override { return vyk::kDriverNull; }
    vyk::PixelFormat getColorFormat() const override { return vyk::A8R8G8B8; }
    uint32_t getPitch() const override { return 0; }

private:
    dimension2du m_imageSize;
    dimension2du m_size;
};

bool contains(const stringw& text, const char* part) {
    return text.findAscii(part) >= 0;
}

// The first two runs of digits in the name, each cut to kMaxSide; 16 for a missing one.
dimension2du sizeFromName(const stringw& name) {
    uint32_t sides[2] = {16, 16};
    int found = 0;
    for (uint32_t i = 0; i < name.size() && found < 2;) {
        if (name[i] < u'0' || name[i] > u'9') {
            ++i;
            continue;
        }
        uint32_t value = 0;
        for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i)
            value = value >= kMaxSide ? kMaxSide : value * 10 + (name[i] - u'0');
        sides[found++] = value > kMaxSide ? kMaxSide : value;
    }
    return dimension2du(sides[0], sides[1]);
}

// "itex" from the file name alone; the stream's contents are not looked at.
class CStubImageTextureProcessor : public vyk::IContentProcessor {
public:
    uint32_t getContentType() const override { return vyk::kContentTypeImageTexture; }
    vyk::ContentObject* loadContent(vyk::CContentManager*, vyk::IReadFile* file,
                                    const vyk::NameKey& key) override {
        const stringw& name = file->getFileName();
        if (contains(name, "fail")) return nullptr;
        if (contains(name, "notex")) return new vyk::CImageTexture(key, name, nullptr);
        auto* texture = new CStubTexture(sizeFromName(name));
        auto* imageTexture = new vyk::CImageTexture(key, name, texture);
        texture->drop();
        return imageTexture;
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
        auto textures = RefPtr<vyk::IContentProcessor>::adopt(new CStubImageTextureProcessor());
        s->processors->registerProcessor(textures.get());
        s->manager = RefPtr<vyk::CContentManager>::adopt(
            new vyk::CContentManager(nullptr, s->fileSystem.get(), s->processors.get()));
        return s;
    }();
    return *made;
}

RefPtr<CAtlasTextureCollection> readDescription(vyk::IReadFile* file, bool& ok) {
    vyk::CContentManager* manager = services().manager.get();
    auto collection = RefPtr<CAtlasTextureCollection>::adopt(
        new CAtlasTextureCollection(vyk::NameKey(manager, stringw(kDescriptionName))));
    auto reader = RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file));
    manager->pushBasePath(stringw(kDescriptionName));
    ok = collection->readXml(reader.get());
    manager->popBasePath();
    return collection;
}

bool inUnitRange(float value) {
    return value >= 0.0f && value <= 1.0f;
}

void checkCollection(const CAtlasTextureCollection& collection) {
    check(collection.m_imageTextures.size() == collection.m_textureFileNames.size());
    check(collection.m_atlasTextures.size() == collection.m_entries.size());
    for (uint32_t i = 0; i < collection.m_entries.size(); ++i) {
        const vyk::AtlasTextureEntry& entry = collection.m_entries[i];
        check(!entry.name.empty());
        check(entry.textureIndex >= 0 &&
              static_cast<uint32_t>(entry.textureIndex) < collection.m_imageTextures.size());
        const vyk::CAtlasTexture* atlas = collection.m_atlasTextures[i].get();
        check(atlas != nullptr && atlas->m_imageTexture);
        check(atlas->m_imageTexture.get() ==
              collection.m_imageTextures[static_cast<uint32_t>(entry.textureIndex)].get());
        // Never a texel outside the image's corner of the texture.
        const vyk::rectf& r = atlas->m_textureRect;
        check(inUnitRange(r.x1) && inUnitRange(r.y1) && inUnitRange(r.x2) && inUnitRange(r.y2));
        check(r.x1 <= r.x2 && r.y1 <= r.y2);
        check(std::isfinite(atlas->m_spaceBefore.x) && std::isfinite(atlas->m_spaceBefore.y));
        check(std::isfinite(atlas->m_spaceAfter.x) && std::isfinite(atlas->m_spaceAfter.y));
    }
}

bool sameEntry(const vyk::AtlasTextureEntry& a, const vyk::AtlasTextureEntry& b) {
    return a.name == b.name && a.textureIndex == b.textureIndex && a.rect == b.rect;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;

    // A block of exactly the input's size, so that any over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    auto* file = new vyk::CMemoryFile(block, static_cast<int32_t>(size), kDescriptionName, true);
    bool firstOk = false;
    RefPtr<CAtlasTextureCollection> first = readDescription(file, firstOk);
    file->drop();
    checkCollection(*first);
    // Every image and every rectangle takes at least one element of the input.
    check(first->m_textureFileNames.size() + first->m_entries.size() <= size);

    auto written = RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(u"round.xml", 4096));
    {
        auto writer = RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(written.get()));
        writer->writeXMLHeader();
        check(first->writeXml(writer.get()));
    }
    written->seek(0);
    bool secondOk = false;
    RefPtr<CAtlasTextureCollection> second = readDescription(written.get(), secondOk);
    checkCollection(*second);
    // The images come back as listed; every rectangle accepted once is accepted again.
    check(second->m_textureFileNames.size() == first->m_textureFileNames.size());
    for (uint32_t i = 0; i < first->m_textureFileNames.size(); ++i)
        check(second->m_textureFileNames[i] == first->m_textureFileNames[i]);
    check(second->m_entries.size() == first->m_entries.size());
    second->m_entries.sort();
    for (uint32_t i = 0; i < first->m_entries.size(); ++i)
        check(sameEntry(first->m_entries[i], second->m_entries[i]));
    if (firstOk) check(secondOk);

    // The next input starts from an empty cache.
    services().manager->clearCache();
    return 0;
}
