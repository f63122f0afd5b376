/*
 * Content processors that turn files into images, image textures, atlas textures, atlas
 * collections and fonts, and that save images and atlas collections back. Loading an image texture
 * goes through the manager's "imag" cache: the image is loaded there and uploaded to a device
 * texture, then evicted again when only the cache still holds it. Processors that need the video
 * driver keep a pointer that follows the driver's creation and release events. The image texture
 * processor also clears or rebuilds the textures in its cache on those events.
 * TexturesMadeOnUseScope switches making textures on use on for a span of code, and
 * registerVideoContentProcessors installs the five processors.
 */
#include "engine/video/ContentProcessorsVideo.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Font.h"
#include "engine/video/Image.h"
#include "engine/video/ImageDecodeAhead.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/Texture.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// The caller's reference to object as a T; a content object of another class is dropped.
template <class T>
RefPtr<T> adoptAs(ContentObject* object) {
    // dynamic_cast gives null both for a null object and for one of another class; only the latter
    // holds a reference that needs dropping.
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr && object != nullptr) object->drop();
    return RefPtr<T>::adopt(typed);
}

IFileSystem* chooseFileSystem(IFileSystem* own, CContentManager* manager) {
    // A file system given at construction wins over the manager's.
    if (own != nullptr) return own;
    return manager != nullptr ? manager->getFileSystem() : nullptr;
}

// Keeps the file's name on the manager's base-path stack while it is read, so names inside it
// resolve against it.
class BasePathScope {
public:
    // Pushed in the constructor and popped in the destructor, so the path comes off on every way
    // out of the scope, early returns included.
    BasePathScope(CContentManager* manager, const stringw& path) : m_manager(manager) {
        if (m_manager != nullptr) m_manager->pushBasePath(path);
    }
    ~BasePathScope() {
        if (m_manager != nullptr) m_manager->popBasePath();
    }
    BasePathScope(const BasePathScope&) = delete;
    BasePathScope& operator=(const BasePathScope&) = delete;

private:
    CContentManager* m_manager;
};

// Once its texture holds the pixels, a decoded image that this load put into the "imag" cache
// and that nothing but the cache holds any more only takes memory (an atlas page is 16 MiB): it
// leaves the cache. A later load of the file decodes it again. Without a texture it stays: an
// atlas description asks again for every rectangle of an image that gave none.
void forgetUploadedImage(CContentManager* manager, RefPtr<CImage>& image, bool wasCached,
                         bool uploaded) {
    CImage* held = image.get();
    // On any of these exits the local reference is simply released and the cache keeps what it
    // holds; the lookup makes sure only this exact object is removed, not another one cached under
    // its name.
    if (wasCached || !uploaded || held == nullptr ||
        manager->findInCache(kContentTypeImage, held->getNameKey()) != held) {
        image.release();
        return;
    }
    // Counted before releasing the local reference: 2 means this function and the cache are the
    // only holders.
    const bool onlyCacheLeft = held->getReferenceCount() == 2;
    image.release();
    if (onlyCacheLeft) manager->removeFromCache(held);
}

// A device texture from the image of the named file, through the manager's "imag" cache.
RefPtr<ITexture> makeTexture(IVideoDriver* driver, CContentManager* manager,
                             const stringw& fileName) {
    if (driver == nullptr || manager == nullptr) return {};
    // Checked before loading so forgetUploadedImage evicts only an image that this call put into
    // the cache.
    const bool wasCached =
        manager->findInCache(kContentTypeImage, NameKey(manager, fileName)) != nullptr;
    RefPtr<CImage> image = adoptAs<CImage>(manager->load(kContentTypeImage, fileName, false));
    if (!image) return {};
    auto texture = RefPtr<ITexture>::adopt(driver->createDeviceTexture(image.get()));
    forgetUploadedImage(manager, image, wasCached, static_cast<bool>(texture));
    return texture;
}

}  // namespace

// ---- video driver following ------------------------------------------------------------------

CVideoContentProcessor::CVideoContentProcessor(IVideoDriver* videoDriver)
    : IContentProcessor(kEventCategoryDevice), m_videoDriver(videoDriver) {}

bool CVideoContentProcessor::onVideoDriverReleased(CEventVideoDriverReleasing*) {
    // Clearing the pointer makes image texture loads and canMakeTextures refuse while there is no
    // driver.
    m_videoDriver = nullptr;
    return false;
}

bool CVideoContentProcessor::onVideoDriverCreated(CEventVideoDriverCreated* event) {
    m_videoDriver = event->getDriver();
    return false;
}

// ---- "imag" ----------------------------------------------------------------------------------

uint32_t CImageProcessor::getContentType() const {
    return kContentTypeImage;
}

ContentObject* CImageProcessor::loadContent(CContentManager*, IReadFile* file, const NameKey& key) {
    if (file == nullptr) return nullptr;
    if (m_decodeAhead) {
        // An image already decoded ahead under this file name is used as is and renamed to the
        // requested key; the file is not read.
        if (CImage* decoded = m_decodeAhead->take(file->getFileName())) {
            decoded->setNameKey(key);
            return decoded;
        }
    }
    // A failure is only logged here; the manager gets the null as a failed load.
    CImage* image = getImageLoaderRegistry()->loadImage(file, key);
    if (image == nullptr) {
        stringw message(u"Can't load image: ");
        message.append(file->getFileName());
        getLogger()->write(message, kLogWarning);
    }
    return image;
}

void CImageProcessor::setDecodeAhead(CImageDecodeAhead* decoder) {
    m_decodeAhead = RefPtr<CImageDecodeAhead>::share(decoder);
}

bool CImageProcessor::saveContent(CContentManager*, ContentObject* object, IWriteFile* file,
                                  void* parameter) {
    const auto* image = dynamic_cast<const CImage*>(object);
    if (image == nullptr || file == nullptr) return false;
    // parameter is passed through to the registry as a pointer to uint32_t values, unchanged.
    return getImageLoaderRegistry()->writeImage(image, file,
                                                static_cast<const uint32_t*>(parameter));
}

// ---- "itex" ----------------------------------------------------------------------------------

CImageTextureProcessor::CImageTextureProcessor(IVideoDriver* videoDriver)
    : CVideoContentProcessor(videoDriver) {}

uint32_t CImageTextureProcessor::getContentType() const {
    return kContentTypeImageTexture;
}

ContentObject* CImageTextureProcessor::loadContent(CContentManager* manager, IReadFile* file,
                                                   const NameKey& key) {
    if (manager == nullptr || file == nullptr || m_videoDriver == nullptr) return nullptr;
    // Making on use reads only the image size; when that path declines, the file position may have
    // moved, so the file is rewound before the full decode.
    if (m_makingOnUse) {
        if (CImageTexture* madeOnUse = loadMadeOnUse(manager, file, key)) return madeOnUse;
        if (!file->seek(0)) return nullptr;
    }
    const bool wasCached =
        manager->findInCache(kContentTypeImage, NameKey(manager, file->getFileName())) != nullptr;
    RefPtr<CImage> image = adoptAs<CImage>(manager->loadFromFile(kContentTypeImage, file));
    if (!image) return nullptr;
    const RefPtr<ITexture> texture =
        RefPtr<ITexture>::adopt(m_videoDriver->createDeviceTexture(image.get()));
    forgetUploadedImage(manager, image, wasCached, static_cast<bool>(texture));
    // Without a device texture the load fails, and the image, which was not evicted, stays cached.
    if (!texture) return nullptr;
    return new CImageTexture(key, file->getFileName(), texture.get());
}

void CImageTextureProcessor::onCacheEvent(CEvent* event, ContentCacheMap& cache) {
    if (event == nullptr) return;
    const uint32_t id = event->getTypeId();
    if (id == CEventVideoDriverReleasing::kTypeId) {
        // On driver release every cached image texture loses its device texture, made on use or
        // not, so none keeps one from the old device.
        for (auto& entry : cache) {
            if (auto* imageTexture = dynamic_cast<CImageTexture*>(entry.value.get()))
                imageTexture->setTexture(nullptr);
        }
        return;
    }
    if (id != CEventVideoDriverCreated::kTypeId) return;
    IVideoDriver* newDriver = static_cast<CEventVideoDriverCreated*>(event)->getDriver();
    // The null driver draws nothing: its textures would only hold memory.
    if (newDriver == nullptr || newDriver->getDriverType() == kDriverNull) return;
    for (auto& entry : cache) {
        auto* imageTexture = dynamic_cast<CImageTexture*>(entry.value.get());
        // Textures made on use get no rebuild here.
        if (imageTexture == nullptr || imageTexture->isMadeOnUse()) continue;
        const RefPtr<ITexture> texture = makeTexture(
            m_videoDriver, imageTexture->getNameKey().getOwner(), imageTexture->m_fileName);
        // A failed rebuild leaves the texture null.
        if (texture) imageTexture->setTexture(texture.get());
    }
}

CImageTexture* CImageTextureProcessor::loadMadeOnUse(CContentManager* manager, IReadFile* file,
                                                     const NameKey& key) {
    // An image decoded already costs only its upload.
    if (manager->findInCache(kContentTypeImage, NameKey(manager, file->getFileName())) != nullptr)
        return nullptr;
    dimension2du imageSize;
    // Only the size is read here; a file whose size cannot be read falls back to the full load.
    if (!CImageLoaderRegistry::readImageSize(file, imageSize)) return nullptr;
    // The driver picks the device texture size, which may differ from the image's; a zero side
    // means it cannot make one, and the full load is tried.
    const dimension2du textureSize = m_videoDriver->getTextureSizeFor(imageSize);
    if (textureSize.width == 0 || textureSize.height == 0) return nullptr;
    return CImageTexture::createMadeOnUse(key, file->getFileName(), imageSize, textureSize, this);
}

bool CImageTextureProcessor::canMakeTextures() const {
    return m_videoDriver != nullptr;
}

// Builds the texture in the same way as a rebuild after a driver change: the image from the "imag"
// cache, an upload, then eviction when only the cache holds it.
RefPtr<ITexture> CImageTextureProcessor::makeTextureOf(const CImageTexture& imageTexture) {
    return makeTexture(m_videoDriver, imageTexture.getNameKey().getOwner(),
                       imageTexture.m_fileName);
}

// Without a manager, a processors manager or an image texture processor of this class, the scope
// does nothing at all.
TexturesMadeOnUseScope::TexturesMadeOnUseScope(CContentManager* manager) {
    CContentProcessorsManager* processors =
        manager != nullptr ? manager->getProcessorsManager() : nullptr;
    IContentProcessor* processor =
        processors != nullptr ? processors->findProcessor(kContentTypeImageTexture) : nullptr;
    m_processor =
        RefPtr<CImageTextureProcessor>::share(dynamic_cast<CImageTextureProcessor*>(processor));
    if (!m_processor) return;
    m_wasOn = m_processor->isMakingOnUse();
    // The earlier setting is saved, so nested scopes restore it in turn as they end.
    m_processor->setMakingOnUse(true);
}

TexturesMadeOnUseScope::~TexturesMadeOnUseScope() {
    if (m_processor) m_processor->setMakingOnUse(m_wasOn);
}

// ---- "atex" ----------------------------------------------------------------------------------

CAtlasTextureProcessor::CAtlasTextureProcessor(IVideoDriver* videoDriver)
    : CVideoContentProcessor(videoDriver) {}

uint32_t CAtlasTextureProcessor::getContentType() const {
    return kContentTypeAtlasTexture;
}

ContentObject* CAtlasTextureProcessor::loadContent(CContentManager* manager, IReadFile* file,
                                                   const NameKey& key) {
    if (manager == nullptr || file == nullptr) return nullptr;
    const RefPtr<CImageTexture> imageTexture =
        adoptAs<CImageTexture>(manager->loadFromFile(kContentTypeImageTexture, file));
    // The atlas texture covers the whole image with no spacing; an image texture that cannot be
    // drawn gives none.
    if (!imageTexture || !imageTexture->canDraw()) return nullptr;
    const dimension2du& imageSize = imageTexture->getImageSize();
    const dimension2du& textureSize = imageTexture->getTextureSize();
    // A texture without size cannot be measured; its rectangle would divide by zero.
    if (textureSize.width == 0 || textureSize.height == 0) return nullptr;
    // The image may sit in a larger device texture: a 300 x 200 image on a 512 x 256 texture gives
    // the rectangle (0, 0, 0.586, 0.781).
    const rectf rect(0.0f, 0.0f,
                     static_cast<float>(imageSize.width) / static_cast<float>(textureSize.width),
                     static_cast<float>(imageSize.height) / static_cast<float>(textureSize.height));
    return new CAtlasTexture(key, imageTexture.get(), rect, vector2d(0.0f, 0.0f),
                             vector2d(0.0f, 0.0f));
}

// ---- "atxc" ----------------------------------------------------------------------------------

CAtlasTextureCollectionProcessor::CAtlasTextureCollectionProcessor(IFileSystem* fileSystem)
    : m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)) {}

CAtlasTextureCollectionProcessor::~CAtlasTextureCollectionProcessor() = default;

uint32_t CAtlasTextureCollectionProcessor::getContentType() const {
    return kContentTypeAtlasTextureCollection;
}

ContentObject* CAtlasTextureCollectionProcessor::loadContent(CContentManager* manager,
                                                             IReadFile* file, const NameKey& key) {
    IFileSystem* fileSystem = chooseFileSystem(m_fileSystem.get(), manager);
    if (fileSystem == nullptr || file == nullptr) return nullptr;
    const RefPtr<CXMLReader> reader =
        RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
    if (!reader) return nullptr;
    // The new collection goes to the caller with its one reference, whether readXml succeeded or
    // not.
    auto* collection = new CAtlasTextureCollection(key);
    // Declared after the reader, so the path is popped before the reader is released; image names
    // inside the description resolve against the description's own name.
    const BasePathScope basePath(manager, file->getFileName());
    // Bad elements are logged by the reader; the good ones are usable all the same.
    collection->readXml(reader.get());
    return collection;
}

bool CAtlasTextureCollectionProcessor::saveContent(CContentManager* manager, ContentObject* object,
                                                   IWriteFile* file, void*) {
    auto* collection = dynamic_cast<CAtlasTextureCollection*>(object);
    IFileSystem* fileSystem = chooseFileSystem(m_fileSystem.get(), manager);
    if (collection == nullptr || fileSystem == nullptr || file == nullptr) return false;
    const RefPtr<CXMLWriter> writer =
        RefPtr<CXMLWriter>::adopt(fileSystem->createXMLWriterFromFile(file));
    if (!writer) return false;
    // writeXml leaves the XML header to the caller, so it is written here first.
    writer->writeXMLHeader();
    return collection->writeXml(writer.get());
}

// ---- "font" ----------------------------------------------------------------------------------

CFontProcessor::CFontProcessor(IFileSystem* fileSystem, IVideoDriver* videoDriver)
    : CVideoContentProcessor(videoDriver), m_fileSystem(RefPtr<IFileSystem>::share(fileSystem)) {}

CFontProcessor::~CFontProcessor() = default;

uint32_t CFontProcessor::getContentType() const {
    return kContentTypeFont;
}

ContentObject* CFontProcessor::loadContent(CContentManager* manager, IReadFile* file,
                                           const NameKey& key) {
    IFileSystem* fileSystem = chooseFileSystem(m_fileSystem.get(), manager);
    if (fileSystem == nullptr || file == nullptr) return nullptr;
    const RefPtr<CXMLReader> reader =
        RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
    if (!reader) return nullptr;

    CFont* font = nullptr;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName().equalsChars(u"Font")) break;
        if (type != XmlNodeType::Element || !reader->getNodeName().equalsChars(u"Font")) continue;
        // Only Font elements whose Type is "Bitmap" are read; the others are passed over.
        if (!reader->getAttributeValue(u"Type").equalsChars(u"Bitmap")) continue;
        // Files hold one font; of several, the last one counts and the earlier ones go.
        if (font != nullptr) font->drop();
        font = new CFont(key);
        // Scoped to this one font's reading, so the path is popped before the next element.
        const BasePathScope basePath(manager, file->getFileName());
        // A font with bad records keeps the good ones (the reader logs the rest).
        font->readXml(reader.get(), false);
    }
    // Null when no Bitmap Font element was found.
    return font;
}

// ---- registration ----------------------------------------------------------------------------

bool registerVideoContentProcessors(CContentProcessorsManager* manager) {
    if (manager == nullptr) return false;
    IVideoDriver* driver = manager->getVideoDriver();
    IFileSystem* fileSystem = manager->getFileSystem();
    // The array holds each new processor's first reference and releases it when the function
    // returns.
    const RefPtr<IContentProcessor> processors[] = {
        RefPtr<IContentProcessor>::adopt(new CImageTextureProcessor(driver)),
        RefPtr<IContentProcessor>::adopt(new CAtlasTextureProcessor(driver)),
        RefPtr<IContentProcessor>::adopt(new CAtlasTextureCollectionProcessor(fileSystem)),
        RefPtr<IContentProcessor>::adopt(new CImageProcessor()),
        RefPtr<IContentProcessor>::adopt(new CFontProcessor(fileSystem, driver)),
    };
    bool allRegistered = true;
    for (const RefPtr<IContentProcessor>& processor : processors)
        allRegistered = manager->registerProcessor(processor.get()) && allRegistered;
    return allRegistered;
}

}  // namespace vyk
