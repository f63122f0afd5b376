#pragma once

#include <cstdint>

#include "engine/content/ContentProcessor.h"
#include "engine/core/RefCounted.h"
#include "engine/video/ImageTexture.h"

namespace vyk {

class CContentProcessorsManager;
class CImageDecodeAhead;
class IFileSystem;
class IVideoDriver;

// Base of the processors that follow the video driver: event 10 forgets the driver, event 11
// takes the new one. The driver is not held: the device keeps it alive between those events.
class CVideoContentProcessor : public IContentProcessor {
public:
    explicit CVideoContentProcessor(IVideoDriver* videoDriver);

    bool onVideoDriverReleased(CEventVideoDriverReleasing* event) override;
    bool onVideoDriverCreated(CEventVideoDriverCreated* event) override;

    IVideoDriver* getVideoDriver() const { return m_videoDriver; }

protected:
    IVideoDriver* m_videoDriver;
};

// Content "imag": images through the engine's image loader registry. Saving picks the writer by
// the file name's extension; the parameter points to a u32 JPEG quality (100 when null).
class CImageProcessor : public IContentProcessor {
public:
    uint32_t getContentType() const override;
    // Logs "Can't load image: " + file name (warning) when no loader reads the file. A picture
    // the decoder ahead holds for the file's name is taken from it instead of decoded here.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
    bool saveContent(CContentManager* manager, ContentObject* object, IWriteFile* file,
                     void* parameter) override;

    // Held until replaced; null stops taking pictures from one.
    void setDecodeAhead(CImageDecodeAhead* decoder);
    CImageDecodeAhead* getDecodeAhead() const { return m_decodeAhead.get(); }

private:
    RefPtr<CImageDecodeAhead> m_decodeAhead;
};

// Content "itex": a device texture made by the current video driver from the image of the same
// file. When the driver goes, cached image textures drop their textures; when a new driver
// other than the null driver comes, they are made again from their file names.
//
// While making on use is on, a PNG file whose texture size the driver can tell ahead gives an
// image texture made on use (its pixels come at its first draw; see CImageTexture). Those are
// not made again when a new driver comes: the next draw makes them.
class CImageTextureProcessor : public CVideoContentProcessor, public ITextureMaker {
public:
    explicit CImageTextureProcessor(IVideoDriver* videoDriver);

    // Before the atlas textures and fonts that draw from these textures.
    int32_t getCacheEventOrder() const override { return 1; }
    uint32_t getContentType() const override;
    // Null without a driver, without an image or when the driver makes no texture.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
    void onCacheEvent(CEvent* event, ContentCacheMap& cache) override;

    void setMakingOnUse(bool on) { m_makingOnUse = on; }
    bool isMakingOnUse() const { return m_makingOnUse; }
    bool canMakeTextures() const override;
    RefPtr<ITexture> makeTextureOf(const CImageTexture& imageTexture) override;

private:
    // Null when the file cannot be made on use (then it is made at once, as any other).
    CImageTexture* loadMadeOnUse(CContentManager* manager, IReadFile* file, const NameKey& key);

    bool m_makingOnUse = false;
};

// While it lives, the image textures that the manager loads (that its cache does not hold yet)
// are made on use where they can be: for content that screens drawn later need, such as an
// atlas that only the levels draw.
class TexturesMadeOnUseScope {
public:
    explicit TexturesMadeOnUseScope(CContentManager* manager);
    ~TexturesMadeOnUseScope();
    TexturesMadeOnUseScope(const TexturesMadeOnUseScope&) = delete;
    TexturesMadeOnUseScope& operator=(const TexturesMadeOnUseScope&) = delete;

private:
    RefPtr<CImageTextureProcessor> m_processor;
    bool m_wasOn = false;
};

// Content "atex": an atlas texture covering the whole image of one file.
class CAtlasTextureProcessor : public CVideoContentProcessor {
public:
    explicit CAtlasTextureProcessor(IVideoDriver* videoDriver);

    uint32_t getContentType() const override;
    // Null when the image texture does not load or has no device texture to measure.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
};

// Content "atxc": an atlas description, whose rectangles go into the content manager's cache as
// atlas textures. Saving writes the description of a collection.
class CAtlasTextureCollectionProcessor : public IContentProcessor {
public:
    // Held; without one the content manager's file system is used.
    explicit CAtlasTextureCollectionProcessor(IFileSystem* fileSystem);
    ~CAtlasTextureCollectionProcessor() override;

    uint32_t getContentType() const override;
    // The collection, also when some of its elements were bad (they are logged and skipped);
    // null only without a reader.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;
    bool saveContent(CContentManager* manager, ContentObject* object, IWriteFile* file,
                     void* parameter) override;

private:
    RefPtr<IFileSystem> m_fileSystem;
};

// Content "font": the bitmap font of a ".vfnt" file whose "Font" root has Type "Bitmap".
class CFontProcessor : public CVideoContentProcessor {
public:
    // The file system is held; without one the content manager's is used.
    CFontProcessor(IFileSystem* fileSystem, IVideoDriver* videoDriver);
    ~CFontProcessor() override;

    uint32_t getContentType() const override;
    // Of several "Font" roots the last one made counts. Null without a reader or a bitmap root.
    ContentObject* loadContent(CContentManager* manager, IReadFile* file,
                               const NameKey& key) override;

private:
    RefPtr<IFileSystem> m_fileSystem;
};

// Registers "itex", "atex", "atxc", "imag" and "font", in that order, with the manager's video
// driver and file system. False when one could not be registered (a type that has a processor
// already keeps it; the others are still registered).
bool registerVideoContentProcessors(CContentProcessorsManager* manager);

}  // namespace vyk
