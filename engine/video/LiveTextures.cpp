/*
 * Builds a log summary of the device textures held by the content manager's cached image textures.
 * listLiveTextures walks the image-texture cache and records each texture's file name, size and
 * byte estimate. sumTextureBytes adds up those estimates, and describeLiveTextures formats the
 * count, the total and one entry per texture into a single wide line. A null manager or a missing
 * cache gives an empty list, which describes as "Live textures: 0, 0 KiB".
 */
#include "engine/video/LiveTextures.h"

#include <cstdio>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/PixelFormat.h"

namespace vyk {

array<LiveTexture> listLiveTextures(const CContentManager* manager) {
    array<LiveTexture> textures;
    const ContentCacheMap* cache =
        manager != nullptr ? manager->getCache(kContentTypeImageTexture) : nullptr;
    if (cache == nullptr) return textures;
    for (const auto& entry : *cache) {
        // Cache entries that are not image textures, or that have no device texture yet, are
        // skipped rather than counted as zero bytes.
        const auto* imageTexture = dynamic_cast<const CImageTexture*>(entry.value.get());
        if (imageTexture == nullptr || !imageTexture->m_texture) continue;
        const ITexture* texture = imageTexture->m_texture.get();
        LiveTexture live;
        live.fileName = imageTexture->m_fileName;
        live.width = texture->getSize().width;
        live.height = texture->getSize().height;
        // The product is formed in 64 bits, so a 65536 x 65536 texture at 4 bytes per pixel gives
        // 17,179,869,184 instead of wrapping.
        live.bytes = static_cast<uint64_t>(live.width) * live.height *
                     static_cast<uint64_t>(bytesPerPixelOf(texture->getColorFormat()));
        textures.push_back(live);
    }
    return textures;
}

uint64_t sumTextureBytes(const array<LiveTexture>& textures) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < textures.size(); ++i)
        sum += textures[i].bytes;
    return sum;
}

stringw describeLiveTextures(const array<LiveTexture>& textures) {
    char text[96];
    std::snprintf(text, sizeof text, "Live textures: %u, %llu KiB", textures.size(),
                  static_cast<unsigned long long>(sumTextureBytes(textures) / 1024));
    stringw line(text);
    for (uint32_t i = 0; i < textures.size(); ++i) {
        // The first entry follows the header after ": ", and each later one after "; ".
        line.append(stringw(i == 0 ? u": " : u"; "));
        line.append(textures[i].fileName);
        std::snprintf(text, sizeof text, " %ux%u %llu KiB", textures[i].width, textures[i].height,
                      static_cast<unsigned long long>(textures[i].bytes / 1024));
        line.append(stringw(text));
    }
    return line;
}

}  // namespace vyk
