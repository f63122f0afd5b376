// The video content processors ("imag", "itex", "atex", "atxc", "font"), each loading files made
// by independent tools (ImageMagick, the atlas packer) through a content manager over a mounted
// temporary folder, with the recording driver.
#include "engine/video/ContentProcessorsVideo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Font.h"
#include "engine/video/Image.h"
#include "engine/video/ImageDecodeAhead.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/LiveTextures.h"
#include "engine/video/NullDriver.h"
#include "tests/support/RecordingVideoDriver.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

using test::CRecordingVideoDriver;
using test::TempDir;
using ::testing::HasSubstr;

// The convert on PATH may be a stand-in; only ImageMagick's own makes real files.
constexpr const char* kProcessorsConvert = "/usr/bin/convert";

stringw processorsWide(const std::string& utf8) {
    return fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

// A recording driver that reports a real driver type, so that image textures are rebuilt for it.
class CRealTypeDriver : public CRecordingVideoDriver {
public:
    DriverType getDriverType() const override { return kDriverOpenGL; }
};

template <class T>
RefPtr<T> adoptAs(ContentObject* object) {
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

// A content manager with the video processors over a mounted temporary folder; names are
// relative to the folder.
class ContentProcessorsTest : public ::testing::Test {
protected:
    ContentProcessorsTest()
        : m_driver(RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver())),
          m_fileSystem(RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem())) {
        m_fileSystem->addArchive(processorsWide(m_dir.path().string()), nullptr);
        m_processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(m_driver.get(), nullptr, m_fileSystem.get(), nullptr));
        registerVideoContentProcessors(m_processors.get());
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(m_driver.get(), m_fileSystem.get(), m_processors.get()));
    }

    void convert(const std::string& arguments, const std::string& output) {
        std::filesystem::create_directories((m_dir / output).parent_path());
        const std::string command = std::string(kProcessorsConvert) + " " + arguments + " '" +
                                    (m_dir / output).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void writeText(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((m_dir / relative).parent_path());
        std::ofstream(m_dir / relative, std::ios::binary) << text;
    }

    template <class T>
    RefPtr<T> load(uint32_t type, const char16_t* name) {
        return adoptAs<T>(m_manager->load(type, stringw(name), false));
    }

    // As the device sends a driver event: each listener's own handler, then its second hook.
    void sendDeviceEvent(CEvent* event) {
        for (CEventListener* listener : {static_cast<CEventListener*>(m_processors.get()),
                                         static_cast<CEventListener*>(m_manager.get())}) {
            if (!listener->onEvent(event)) listener->passToChildren(1, event);
        }
        event->drop();
    }

    TempDir m_dir;
    RefPtr<CRecordingVideoDriver> m_driver;
    RefPtr<CLinuxFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_manager;
};

// ---- registration ----------------------------------------------------------------------------

TEST_F(ContentProcessorsTest, RegistersFiveProcessorsOnceAndOnlyTextureAndFontOnesHearTheDevice) {
    const struct {
        uint32_t type;
        bool deviceEvents;
    } expected[] = {{kContentTypeImageTexture, true},
                    {kContentTypeAtlasTexture, true},
                    {kContentTypeAtlasTextureCollection, false},
                    {kContentTypeImage, false},
                    {kContentTypeFont, true}};
    ASSERT_EQ(m_processors->getProcessorCount(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        IContentProcessor* processor = m_processors->getProcessor(i);
        EXPECT_EQ(processor->getContentType(), expected[i].type);
        EXPECT_EQ((processor->getEventMask() & kEventCategoryDevice) != 0,
                  expected[i].deviceEvents);
    }
    EXPECT_EQ(m_processors->getProcessor(0)->getCacheEventOrder(), 1);

    // A second registration keeps the first processors.
    IContentProcessor* first = m_processors->findProcessor(kContentTypeImage);
    EXPECT_FALSE(registerVideoContentProcessors(m_processors.get()));
    EXPECT_EQ(m_processors->getProcessorCount(), 5u);
    EXPECT_EQ(m_processors->findProcessor(kContentTypeImage), first);
    EXPECT_FALSE(registerVideoContentProcessors(nullptr));
}

TEST_F(ContentProcessorsTest, ProcessorsThatFollowTheDriverTakeEachNewOne) {
    auto* textures =
        static_cast<CImageTextureProcessor*>(m_processors->findProcessor(kContentTypeImageTexture));
    auto* atlases =
        static_cast<CAtlasTextureProcessor*>(m_processors->findProcessor(kContentTypeAtlasTexture));
    auto* fonts = static_cast<CFontProcessor*>(m_processors->findProcessor(kContentTypeFont));
    for (CVideoContentProcessor* processor : {static_cast<CVideoContentProcessor*>(textures),
                                              static_cast<CVideoContentProcessor*>(atlases),
                                              static_cast<CVideoContentProcessor*>(fonts)})
        EXPECT_EQ(processor->getVideoDriver(), m_driver.get());

    sendDeviceEvent(new CEventVideoDriverReleasing());
    EXPECT_EQ(textures->getVideoDriver(), nullptr);
    EXPECT_EQ(atlases->getVideoDriver(), nullptr);
    EXPECT_EQ(fonts->getVideoDriver(), nullptr);

    auto other = RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver());
    sendDeviceEvent(new CEventVideoDriverCreated(other.get()));
    EXPECT_EQ(textures->getVideoDriver(), other.get());
    EXPECT_EQ(atlases->getVideoDriver(), other.get());
    EXPECT_EQ(fonts->getVideoDriver(), other.get());
    sendDeviceEvent(new CEventVideoDriverReleasing());
}

// ---- "imag" ----------------------------------------------------------------------------------

TEST_F(ContentProcessorsTest, ImageLoadsOnceAndSavesByExtension) {
    convert("-size 5x3 xc:'#ff0000'", "art/red.png");
    RefPtr<CImage> image = load<CImage>(kContentTypeImage, u"art/red.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->m_width, 5);
    EXPECT_EQ(image->m_height, 3);
    EXPECT_EQ(image->getPixel(4, 2).getArgb(), 0xFFFF0000u);
    // Shared: the second load is the cached object itself.
    RefPtr<CImage> again = load<CImage>(kContentTypeImage, u"art/red.png");
    EXPECT_EQ(again.get(), image.get());

    ASSERT_TRUE(m_manager->save(kContentTypeImage, image.get(),
                                processorsWide((m_dir / "copy.png").string()), nullptr));
    RefPtr<CImage> copy = load<CImage>(kContentTypeImage, u"copy.png");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_width, 5);
    EXPECT_EQ(copy->getPixel(0, 0).getArgb(), 0xFFFF0000u);

    // Only images can be saved as images.
    auto texture = load<CImageTexture>(kContentTypeImageTexture, u"art/red.png");
    ASSERT_TRUE(texture);
    EXPECT_FALSE(m_manager->save(kContentTypeImage, texture.get(),
                                 processorsWide((m_dir / "bad.png").string()), nullptr));
}

TEST_F(ContentProcessorsTest, FileThatIsNoImageIsLoggedAndGivesNothing) {
    writeText("art/broken.png", "not a picture at all");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load<CImage>(kContentTypeImage, u"art/broken.png"));
    // Every kind of content made from an image fails with it.
    EXPECT_FALSE(load<CImageTexture>(kContentTypeImageTexture, u"art/broken.png"));
    EXPECT_FALSE(load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/broken.png"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("Can't load image: art/broken.png"));
    EXPECT_EQ(m_manager->getCache(kContentTypeImageTexture), nullptr);
}

// ---- decoded ahead on a worker thread --------------------------------------------------------

CImageProcessor* imageProcessor(CContentProcessorsManager* processors) {
    return static_cast<CImageProcessor*>(processors->findProcessor(kContentTypeImage));
}

array<stringw> names(std::initializer_list<const char16_t*> list) {
    array<stringw> result;
    for (const char16_t* name : list)
        result.push_back(stringw(name));
    return result;
}

// Files from ImageMagick in the formats the content uses (with alpha, without, a palette, JPEG):
// the pictures the worker decoded are the ones the load decodes itself, pixel for pixel, and
// each load takes its own once, under the name it asked for.
TEST_F(ContentProcessorsTest, PicturesDecodedAheadAreThePicturesTheLoadDecodes) {
    convert("-size 37x23 gradient:'#ff000080'-'#0000ffff'", "art/alpha.png");
    convert("-size 64x48 gradient:yellow-green -type TrueColor", "art/opaque.png");
    convert("-size 20x30 xc:red -fill blue -draw 'rectangle 3,4 12,20' -type Palette",
            "art/palette.png");
    convert("-size 40x30 gradient:white-black -quality 90", "art/photo.jpg");
    const array<stringw> files =
        names({u"art/alpha.png", u"art/opaque.png", u"art/palette.png", u"art/photo.jpg"});

    array<RefPtr<CImage>> direct;
    for (uint32_t i = 0; i < files.size(); ++i) {
        direct.push_back(adoptAs<CImage>(m_manager->load(kContentTypeImage, files[i], false)));
        ASSERT_TRUE(direct[i]) << toUtf8(files[i]).c_str();
    }
    m_manager->clearCache();

    auto ahead = RefPtr<CImageDecodeAhead>::adopt(new CImageDecodeAhead());
    ASSERT_TRUE(ahead->start(m_fileSystem.get(), files));
    EXPECT_EQ(ahead->getQueuedCount(), 4u);
    imageProcessor(m_processors.get())->setDecodeAhead(ahead.get());
    ahead->waitUntilDecoded();
    for (uint32_t i = files.size(); i-- > 0;) {
        SCOPED_TRACE(toUtf8(files[i]).c_str());
        EXPECT_TRUE(ahead->isQueued(files[i]));
        auto image = adoptAs<CImage>(m_manager->load(kContentTypeImage, files[i], false));
        ASSERT_TRUE(image);
        EXPECT_FALSE(ahead->isQueued(files[i]));
        EXPECT_TRUE(image->getNameKey() == NameKey(m_manager.get(), files[i]));
        EXPECT_EQ(image->m_width, direct[i]->m_width);
        EXPECT_EQ(image->m_height, direct[i]->m_height);
        EXPECT_EQ(image->m_format, direct[i]->m_format);
        ASSERT_EQ(image->m_pitch, direct[i]->m_pitch);
        EXPECT_EQ(std::memcmp(image->m_data, direct[i]->m_data,
                              static_cast<size_t>(image->m_pitch) * image->m_height),
                  0);
    }
    EXPECT_EQ(ahead->getTakenCount(), 4u);
    // Taken once: a second decode of the same file is the load's own.
    m_manager->clearCache();
    EXPECT_EQ(ahead->take(stringw(u"art/alpha.png")), nullptr);
    EXPECT_TRUE(load<CImage>(kContentTypeImage, u"art/alpha.png"));
    EXPECT_EQ(ahead->getTakenCount(), 4u);
    imageProcessor(m_processors.get())->setDecodeAhead(nullptr);
}

// A damaged file decoded ahead logs nothing on the worker; the load that asks for it decodes it
// again, fails as it does without the worker and writes the same lines.
TEST_F(ContentProcessorsTest, APictureThatFailsAheadFailsInItsLoadWithTheSameLines) {
    writeText("art/broken.png", "\x89PNG\r\n\x1a\n not a picture after all");
    convert("-size 8x8 xc:green", "art/good.png");
    const array<stringw> files = names({u"art/broken.png", u"art/good.png"});

    testing::internal::CaptureStdout();
    EXPECT_FALSE(load<CImage>(kContentTypeImage, u"art/broken.png"));
    const std::string without = testing::internal::GetCapturedStdout();
    EXPECT_THAT(without, HasSubstr("Can't load image: art/broken.png"));
    m_manager->clearCache();

    auto ahead = RefPtr<CImageDecodeAhead>::adopt(new CImageDecodeAhead());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ahead->start(m_fileSystem.get(), files));
    imageProcessor(m_processors.get())->setDecodeAhead(ahead.get());
    ahead->waitUntilDecoded();
    EXPECT_TRUE(load<CImage>(kContentTypeImage, u"art/good.png"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(load<CImage>(kContentTypeImage, u"art/broken.png"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), without);
    EXPECT_EQ(ahead->getTakenCount(), 1u);
    imageProcessor(m_processors.get())->setDecodeAhead(nullptr);
}

// Names that do not open are left out; a name given twice is read once; what no load takes is
// dropped when the decoder stops, and it starts only once.
TEST_F(ContentProcessorsTest, TheDecoderAheadKeepsOnlyFilesThatOpenAndDropsWhatNobodyTook) {
    convert("-size 4x4 xc:red", "art/red.png");
    convert("-size 4x4 xc:blue", "art/blue.png");
    auto ahead = RefPtr<CImageDecodeAhead>::adopt(new CImageDecodeAhead());
    EXPECT_FALSE(ahead->start(m_fileSystem.get(), names({u"art/missing.png"})));
    ASSERT_TRUE(ahead->start(m_fileSystem.get(), names({u"art/red.png", u"art/missing.png",
                                                        u"art/blue.png", u"art/red.png"})));
    EXPECT_EQ(ahead->getQueuedCount(), 2u);
    EXPECT_FALSE(ahead->start(m_fileSystem.get(), names({u"art/blue.png"})));
    EXPECT_EQ(ahead->take(stringw(u"art/missing.png")), nullptr);
    ahead->waitUntilDecoded();
    CImage* red = ahead->take(stringw(u"art/red.png"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getPixel(1, 1).getArgb(), 0xFFFF0000u);
    red->drop();
    ahead->stop();
    EXPECT_EQ(ahead->getQueuedCount(), 0u);
    EXPECT_FALSE(ahead->isQueued(stringw(u"art/blue.png")));
    EXPECT_EQ(ahead->take(stringw(u"art/blue.png")), nullptr);
    EXPECT_EQ(ahead->getTakenCount(), 1u);
}

// ---- "itex" and "atex" -----------------------------------------------------------------------

TEST_F(ContentProcessorsTest, AtlasTextureOfAnImageFileCoversTheImagePartOfItsTexture) {
    const struct {
        const char* size;
        bool powerOfTwo;
        float right;
        float bottom;
    } cases[] = {
        {"20x10", false, 1.0f, 1.0f},
        {"20x10", true, 20.0f / 32.0f, 10.0f / 16.0f},
        {"16x5", true, 1.0f, 5.0f / 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + (c.powerOfTwo ? " pow2" : ""));
        m_manager->clearCache();
        m_driver->setPowerOfTwoTextures(c.powerOfTwo);
        convert(std::string("-size ") + c.size + " xc:'#00ff00'", "art/box.png");
        RefPtr<CAtlasTexture> atlas = load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/box.png");
        ASSERT_TRUE(atlas);
        ASSERT_TRUE(atlas->m_imageTexture);
        ASSERT_TRUE(atlas->m_imageTexture->m_texture);
        EXPECT_FLOAT_EQ(atlas->m_textureRect.x1, 0.0f);
        EXPECT_FLOAT_EQ(atlas->m_textureRect.y1, 0.0f);
        EXPECT_FLOAT_EQ(atlas->m_textureRect.x2, c.right);
        EXPECT_FLOAT_EQ(atlas->m_textureRect.y2, c.bottom);
        EXPECT_FLOAT_EQ(atlas->m_spaceBefore.x, 0.0f);
        EXPECT_FLOAT_EQ(atlas->m_spaceAfter.y, 0.0f);
        EXPECT_EQ(atlas->m_extension, stringw(u".png"));
        // The image texture is cached under the file's name and shared.
        RefPtr<CImageTexture> texture =
            load<CImageTexture>(kContentTypeImageTexture, u"art/box.png");
        EXPECT_EQ(texture.get(), atlas->m_imageTexture.get());
        EXPECT_EQ(texture->m_fileName, stringw(u"art/box.png"));
    }
}

TEST_F(ContentProcessorsTest, TexturesAndAtlasesCannotBeSaved) {
    convert("-size 4x4 xc:blue", "art/b.png");
    auto texture = load<CImageTexture>(kContentTypeImageTexture, u"art/b.png");
    auto atlas = load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/b.png");
    ASSERT_TRUE(texture);
    ASSERT_TRUE(atlas);
    EXPECT_FALSE(m_manager->save(kContentTypeImageTexture, texture.get(),
                                 processorsWide((m_dir / "t.png").string()), nullptr));
    EXPECT_FALSE(m_manager->save(kContentTypeAtlasTexture, atlas.get(),
                                 processorsWide((m_dir / "a.png").string()), nullptr));
}

TEST_F(ContentProcessorsTest, WithoutDriverNoTextureIsMade) {
    convert("-size 4x4 xc:blue", "art/b.png");
    sendDeviceEvent(new CEventVideoDriverReleasing());
    EXPECT_FALSE(load<CImageTexture>(kContentTypeImageTexture, u"art/b.png"));
    EXPECT_FALSE(load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/b.png"));
}

TEST_F(ContentProcessorsTest, DriverChangeRebuildsCachedTexturesUnlessTheNewDriverIsNull) {
    convert("-size 6x2 xc:'#123456'", "art/c.png");
    RefPtr<CAtlasTexture> atlas = load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/c.png");
    ASSERT_TRUE(atlas);
    CImageTexture* imageTexture = atlas->m_imageTexture.get();
    ASSERT_TRUE(imageTexture->m_texture);

    sendDeviceEvent(new CEventVideoDriverReleasing());
    EXPECT_FALSE(imageTexture->m_texture);

    // A null driver gives no textures.
    auto nullDriver = RefPtr<CRecordingVideoDriver>::adopt(new CRecordingVideoDriver());
    sendDeviceEvent(new CEventVideoDriverCreated(nullDriver.get()));
    EXPECT_FALSE(imageTexture->m_texture);
    sendDeviceEvent(new CEventVideoDriverReleasing());

    // A real driver rebuilds the texture from the stored file; the atlas sees it at once.
    auto realDriver = RefPtr<CRealTypeDriver>::adopt(new CRealTypeDriver());
    sendDeviceEvent(new CEventVideoDriverCreated(realDriver.get()));
    ASSERT_TRUE(imageTexture->m_texture);
    EXPECT_EQ(imageTexture->m_texture->getDriverType(), kDriverOpenGL);
    EXPECT_EQ(imageTexture->m_texture->getImageSize(), dimension2du(6, 2));
    EXPECT_EQ(atlas->getPixelSize(), vector2d(6.0f, 2.0f));
    sendDeviceEvent(new CEventVideoDriverReleasing());
}

TEST_F(ContentProcessorsTest, DecodedImageLeavesTheCacheOnceItsTextureHoldsThePixels) {
    // As the game sets it: a texture does not keep the image it was made from.
    m_driver->setTextureCreationFlag(kTextureReleaseImage, true);
    convert("-size 6x2 xc:'#123456'", "art/page.png");
    convert("-size 3x3 xc:'#654321'", "art/kept.png");
    auto isImageCached = [&](const char16_t* name) {
        return m_manager->findInCache(kContentTypeImage, NameKey(m_manager.get(), stringw(name))) !=
               nullptr;
    };

    RefPtr<CAtlasTexture> atlas = load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/page.png");
    ASSERT_TRUE(atlas);
    ASSERT_TRUE(atlas->m_imageTexture->m_texture);
    EXPECT_EQ(atlas->m_imageTexture->m_texture->getImageSize(), dimension2du(6, 2));
    EXPECT_FALSE(isImageCached(u"art/page.png"));
    // Asked for as an image, the file is decoded again, whole.
    RefPtr<CImage> again = load<CImage>(kContentTypeImage, u"art/page.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getPixel(5, 1).getArgb(), 0xFF123456u);

    // An image someone loaded as an image before stays cached, and so does one still held.
    RefPtr<CImage> kept = load<CImage>(kContentTypeImage, u"art/kept.png");
    kept.release();
    ASSERT_TRUE(load<CImageTexture>(kContentTypeImageTexture, u"art/kept.png"));
    EXPECT_TRUE(isImageCached(u"art/kept.png"));
    m_manager->clearCache();
    m_driver->setTextureCreationFlag(kTextureReleaseImage, false);
    atlas = load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/page.png");
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(isImageCached(u"art/page.png"));

    // A new driver rebuilds the texture from the file and does not keep the image either.
    m_manager->clearCache();
    m_driver->setTextureCreationFlag(kTextureReleaseImage, true);
    atlas = load<CAtlasTexture>(kContentTypeAtlasTexture, u"art/page.png");
    CImageTexture* imageTexture = atlas->m_imageTexture.get();
    sendDeviceEvent(new CEventVideoDriverReleasing());
    auto realDriver = RefPtr<CRealTypeDriver>::adopt(new CRealTypeDriver());
    realDriver->setTextureCreationFlag(kTextureReleaseImage, true);
    sendDeviceEvent(new CEventVideoDriverCreated(realDriver.get()));
    ASSERT_TRUE(imageTexture->m_texture);
    EXPECT_EQ(imageTexture->m_texture->getImageSize(), dimension2du(6, 2));
    EXPECT_FALSE(isImageCached(u"art/page.png"));
    sendDeviceEvent(new CEventVideoDriverReleasing());

    // A driver that makes no textures keeps the image cached: an atlas description asks for the
    // image texture again for each of its rectangles, which must not decode the file each time.
    m_manager->clearCache();
    auto noTextures =
        RefPtr<CNullDriver>::adopt(new CNullDriver(m_fileSystem.get(), dimension2du(64, 64), 32));
    sendDeviceEvent(new CEventVideoDriverCreated(noTextures.get()));
    EXPECT_FALSE(load<CImageTexture>(kContentTypeImageTexture, u"art/page.png"));
    EXPECT_TRUE(isImageCached(u"art/page.png"));
    sendDeviceEvent(new CEventVideoDriverReleasing());
}

// ---- "atxc" ----------------------------------------------------------------------------------

TEST_F(ContentProcessorsTest, PackedAtlasPutsEveryImageIntoTheCacheRelativeToItsDescription) {
    convert("-size 20x10 xc:red", "in/wide.png");
    convert("-size 7x30 xc:blue", "in/tall0003.png");
    std::filesystem::create_directories(m_dir / "atlases");
    const std::string command = std::string("'") + ATLASPACK_PATH + "' '" +
                                (m_dir / "in").string() + "' '" +
                                (m_dir / "atlases/Main").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    auto collection =
        load<CAtlasTextureCollection>(kContentTypeAtlasTextureCollection, u"atlases/Main.xml");
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->m_imageTextures.size(), 1u);
    ASSERT_TRUE(collection->m_imageTextures[0]);
    // The image name inside the description resolved against the description's folder.
    EXPECT_EQ(collection->m_imageTextures[0]->m_fileName, stringw(u"atlases/Main.png"));
    EXPECT_EQ(collection->m_atlasTextures.size(), 2u);
    EXPECT_EQ(m_manager->getBasePathCount(), 1u);

    const struct {
        const char16_t* name;
        vector2d size;
        int32_t frame;
    } cases[] = {{u"wide.png", {20.0f, 10.0f}, -1}, {u"tall0003.png", {7.0f, 30.0f}, 3}};
    for (const auto& c : cases) {
        RefPtr<CAtlasTexture> atlas =
            adoptAs<CAtlasTexture>(m_manager->getAtlasTexture(stringw(c.name), false));
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->m_imageTexture.get(), collection->m_imageTextures[0].get());
        EXPECT_EQ(atlas->getPixelSize(), c.size);
        EXPECT_EQ(atlas->m_frameNumber, c.frame);
    }
    // Never cached: a second load reads the file again into a new collection.
    auto second =
        load<CAtlasTextureCollection>(kContentTypeAtlasTextureCollection, u"atlases/Main.xml");
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), collection.get());

    // Saved, the description lists its image; read back, it names the same file.
    ASSERT_TRUE(m_manager->save(kContentTypeAtlasTextureCollection, collection.get(),
                                processorsWide((m_dir / "atlases/Copy.xml").string()), nullptr));
    auto copy =
        load<CAtlasTextureCollection>(kContentTypeAtlasTextureCollection, u"atlases/Copy.xml");
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->m_textureFileNames.size(), 1u);
    EXPECT_EQ(copy->m_textureFileNames[0], collection->m_textureFileNames[0]);
}

TEST_F(ContentProcessorsTest, DescriptionWithMissingImageLoadsWithoutItsTextures) {
    writeText("atlases/Bad.xml",
              "<AtlasTextureCollection><a f=\"gone.png\"/>"
              "<t n=\"x.png\" i=\"0\" r=\"0,0,4,4\"/></AtlasTextureCollection>");
    testing::internal::CaptureStdout();
    auto collection =
        load<CAtlasTextureCollection>(kContentTypeAtlasTextureCollection, u"atlases/Bad.xml");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->m_atlasTextures.size(), 0u);
    EXPECT_EQ(m_manager->findInCache(kContentTypeAtlasTexture, NameKey(m_manager.get(), u"x.png")),
              nullptr);
    EXPECT_EQ(m_manager->getBasePathCount(), 1u);
}

// ---- image textures made on use ---------------------------------------------------------------

// An atlas packed by the atlas packer, loaded while making on use is on: its page is measured from
// the file's header and gets its pixels at the first draw; dropped, it is made again by the next
// draw; marks tell which were drawn since they were cleared.
TEST_F(ContentProcessorsTest, APageMadeOnUseIsMadeWhenDrawnDroppedAndMadeAgain) {
    convert("-size 20x10 xc:red", "in/wide.png");
    convert("-size 7x30 xc:blue", "in/tall.png");
    convert("-size 5x5 xc:green", "art/eager.png");
    std::filesystem::create_directories(m_dir / "atlases");
    const std::string command = std::string("'") + ATLASPACK_PATH + "' '" +
                                (m_dir / "in").string() + "' '" +
                                (m_dir / "atlases/People").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    m_driver->setTextureCreationFlag(kTextureReleaseImage, true);
    m_driver->setPowerOfTwoTextures(true);

    RefPtr<CAtlasTextureCollection> collection;
    {
        const TexturesMadeOnUseScope madeOnUse(m_manager.get());
        collection = load<CAtlasTextureCollection>(kContentTypeAtlasTextureCollection,
                                                   u"atlases/People.xml");
    }
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->m_imageTextures.size(), 1u);
    CImageTexture* page = collection->m_imageTextures[0].get();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isMadeOnUse());
    EXPECT_TRUE(page->canDraw());
    EXPECT_FALSE(page->m_texture);
    // Nothing decoded, nothing uploaded; yet the frames measure as the eager ones do.
    const ContentCacheMap* images = m_manager->getCache(kContentTypeImage);
    EXPECT_TRUE(images == nullptr || images->empty());
    EXPECT_EQ(listLiveTextures(m_manager.get()).size(), 0u);
    const dimension2du imageSize = page->getImageSize();
    EXPECT_EQ(page->getTextureSize(), m_driver->getTextureSizeFor(imageSize));
    RefPtr<CAtlasTexture> wide =
        adoptAs<CAtlasTexture>(m_manager->getAtlasTexture(stringw(u"wide.png"), false));
    RefPtr<CAtlasTexture> tall =
        adoptAs<CAtlasTexture>(m_manager->getAtlasTexture(stringw(u"tall.png"), false));
    ASSERT_TRUE(wide && tall);
    EXPECT_EQ(wide->getPixelSize(), vector2d(20.0f, 10.0f));
    EXPECT_EQ(tall->getPixelSize(), vector2d(7.0f, 30.0f));
    const rectf tallRect = tall->m_textureRect;

    // The first draw makes it, from the file, at the size measured.
    EXPECT_FALSE(page->wasDrawn());
    ITexture* made = page->getTextureForDrawing();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(page->wasDrawn());
    EXPECT_EQ(made->getSize(), page->getTextureSize());
    EXPECT_EQ(made->getImageSize(), imageSize);
    EXPECT_EQ(page->getTextureForDrawing(), made);
    auto* pixels = static_cast<test::CSoftwareTexture*>(made)->getPixels();
    const recti tallPixels(static_cast<int32_t>(tallRect.x1 * made->getSize().width),
                           static_cast<int32_t>(tallRect.y1 * made->getSize().height), 0, 0);
    EXPECT_EQ(pixels
                  ->getPixel(static_cast<uint32_t>(tallPixels.x1) + 3,
                             static_cast<uint32_t>(tallPixels.y1) + 15)
                  .getArgb(),
              0xFF0000FFu);
    EXPECT_EQ(listLiveTextures(m_manager.get()).size(), 1u);
    // The decoded image did not stay behind.
    EXPECT_EQ(m_manager->findInCache(kContentTypeImage, NameKey(m_manager.get(), page->m_fileName)),
              nullptr);

    // Dropped, it still measures; the next draw makes it again.
    EXPECT_TRUE(page->dropTexture());
    EXPECT_FALSE(page->m_texture);
    EXPECT_FALSE(page->dropTexture());
    EXPECT_TRUE(page->canDraw());
    EXPECT_EQ(tall->getPixelSize(), vector2d(7.0f, 30.0f));
    EXPECT_EQ(listLiveTextures(m_manager.get()).size(), 0u);
    ASSERT_NE(page->getTextureForDrawing(), nullptr);
    EXPECT_EQ(page->m_texture->getSize(), page->getTextureSize());

    // Loaded outside the scope, a picture is made at once and is never dropped.
    RefPtr<CImageTexture> eager = load<CImageTexture>(kContentTypeImageTexture, u"art/eager.png");
    ASSERT_TRUE(eager && eager->m_texture);
    EXPECT_FALSE(eager->isMadeOnUse());
    EXPECT_FALSE(eager->dropTexture());
    EXPECT_TRUE(eager->m_texture);

    // Only the ones made on use and not drawn since the marks were cleared go.
    EXPECT_EQ(listTexturesMadeOnUse(m_manager.get()).size(), 1u);
    clearTexturesDrawnMarks(m_manager.get());
    page->getTextureForDrawing();
    EXPECT_EQ(dropTexturesNotDrawn(m_manager.get()), 0u);
    EXPECT_TRUE(page->m_texture);
    clearTexturesDrawnMarks(m_manager.get());
    EXPECT_EQ(dropTexturesNotDrawn(m_manager.get()), 1u);
    EXPECT_FALSE(page->m_texture);
    EXPECT_TRUE(eager->m_texture);

    // Made ahead of a screen by its file name, as the screens cached it.
    EXPECT_TRUE(prepareTextureForDrawing(m_manager.get(), page->m_fileName));
    EXPECT_TRUE(page->m_texture);
    EXPECT_FALSE(prepareTextureForDrawing(m_manager.get(), stringw(u"atlases/Nobody.png")));

    // When the driver goes the pixels go; a new one does not make them until they are drawn.
    sendDeviceEvent(new CEventVideoDriverReleasing());
    EXPECT_FALSE(page->m_texture);
    EXPECT_EQ(page->getTextureForDrawing(), nullptr);
    EXPECT_TRUE(page->canDraw());
    auto realDriver = RefPtr<CRealTypeDriver>::adopt(new CRealTypeDriver());
    sendDeviceEvent(new CEventVideoDriverCreated(realDriver.get()));
    EXPECT_FALSE(page->m_texture);
    EXPECT_TRUE(eager->m_texture);
    ASSERT_NE(page->getTextureForDrawing(), nullptr);
    EXPECT_EQ(page->m_texture->getDriverType(), kDriverOpenGL);
    sendDeviceEvent(new CEventVideoDriverReleasing());
}

// What cannot be made on use is made at once, as before; a page whose file goes away before its
// first draw is reported once and not tried again each frame; a page missing at load is reported
// as before.
TEST_F(ContentProcessorsTest, PicturesThatCannotBeMadeOnUseOrFailAreReportedOnce) {
    convert("-size 8x8 xc:green", "art/photo.jpg");
    convert("-size 8x4 xc:green", "art/gone.png");
    convert("-size 6x6 xc:green", "art/sized.png");
    const struct {
        const char16_t* name;
        bool madeOnUse;
    } cases[] = {
        {u"art/photo.jpg", false},  // no header read for JPEG: made at once
        {u"art/gone.png", true},
    };
    RefPtr<CImageTexture> loaded[2];
    {
        const TexturesMadeOnUseScope madeOnUse(m_manager.get());
        for (uint32_t i = 0; i < 2; ++i) {
            loaded[i] = load<CImageTexture>(kContentTypeImageTexture, cases[i].name);
            ASSERT_TRUE(loaded[i]) << i;
            EXPECT_EQ(loaded[i]->isMadeOnUse(), cases[i].madeOnUse) << i;
            EXPECT_EQ(static_cast<bool>(loaded[i]->m_texture), !cases[i].madeOnUse) << i;
        }
        // An image decoded already is uploaded at once.
        ASSERT_TRUE(load<CImage>(kContentTypeImage, u"art/sized.png"));
        RefPtr<CImageTexture> decoded =
            load<CImageTexture>(kContentTypeImageTexture, u"art/sized.png");
        ASSERT_TRUE(decoded);
        EXPECT_FALSE(decoded->isMadeOnUse());
        EXPECT_TRUE(decoded->m_texture);
    }
    // The scope ends: loads are as before.
    convert("-size 2x2 xc:green", "art/after.png");
    RefPtr<CImageTexture> after = load<CImageTexture>(kContentTypeImageTexture, u"art/after.png");
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->isMadeOnUse());

    CImageTexture* gone = loaded[1].get();
    std::filesystem::remove(m_dir / "art/gone.png");
    testing::internal::CaptureStdout();
    EXPECT_EQ(gone->getTextureForDrawing(), nullptr);
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_THAT(first, HasSubstr("Texture not made: art/gone.png"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(gone->getTextureForDrawing(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(gone->canDraw());

    // Missing when the description loads: skipped and reported as without the scope.
    writeText("atlases/Bad.xml",
              "<AtlasTextureCollection><a f=\"nothing.png\"/>"
              "<t n=\"x.png\" i=\"0\" r=\"0,0,4,4\"/></AtlasTextureCollection>");
    std::string logs[2];
    for (std::string& log : logs) {
        // A manager of its own each time: a manager reports a name that fails only once.
        m_manager = RefPtr<CContentManager>::adopt(
            new CContentManager(m_driver.get(), m_fileSystem.get(), m_processors.get()));
        const bool madeOnUse = &log == &logs[0];
        testing::internal::CaptureStdout();
        {
            std::optional<TexturesMadeOnUseScope> scope;
            if (madeOnUse) scope.emplace(m_manager.get());
            auto collection = load<CAtlasTextureCollection>(kContentTypeAtlasTextureCollection,
                                                            u"atlases/Bad.xml");
            ASSERT_TRUE(collection);
            EXPECT_EQ(collection->m_atlasTextures.size(), 0u);
        }
        log = testing::internal::GetCapturedStdout();
    }
    EXPECT_THAT(logs[0], HasSubstr("nothing.png"));
    EXPECT_EQ(logs[0], logs[1]);
}

// ---- "font" ----------------------------------------------------------------------------------

TEST_F(ContentProcessorsTest, BitmapFontLoadsItsTexturesRelativeToItsFile) {
    convert("-size 16x8 xc:white", "fonts/tiny.png");
    const std::string glyphs = R"(<Texture Filename="tiny.png"/>
        <c c="A" r="0,0,6,8" i="0"/>
        <c c=" " r="8,0,11,8" i="0"/>)";
    writeText("fonts/tiny.vfnt", "<Font Type=\"Bitmap\">" + glyphs + "</Font>");
    writeText("fonts/vector.vfnt", "<Font Type=\"Outline\">" + glyphs + "</Font>");

    RefPtr<CFont> font = load<CFont>(kContentTypeFont, u"fonts/tiny.vfnt");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getGlyphCount(), 2u);
    ASSERT_EQ(font->getTextureCount(), 1u);
    CAtlasTexture* texture = font->getTexture(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_imageTexture->m_fileName, stringw(u"fonts/tiny.png"));
    EXPECT_FLOAT_EQ(font->getLineHeight(), 8.0f);
    EXPECT_EQ(m_manager->getBasePathCount(), 1u);
    // Shared: every text naming the font gets this one.
    EXPECT_EQ(load<CFont>(kContentTypeFont, u"fonts/tiny.vfnt").get(), font.get());
    EXPECT_FALSE(m_manager->save(kContentTypeFont, font.get(),
                                 processorsWide((m_dir / "fonts/out.vfnt").string()), nullptr));

    EXPECT_FALSE(load<CFont>(kContentTypeFont, u"fonts/vector.vfnt"));
    EXPECT_EQ(m_manager->getBasePathCount(), 1u);
}

}  // namespace
}  // namespace vyk
