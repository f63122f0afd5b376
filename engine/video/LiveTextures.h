#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"

namespace vyk {

class CContentManager;

// One device texture that the content manager's image textures hold.
struct LiveTexture {
    stringw fileName;
    uint32_t width = 0;
    uint32_t height = 0;
    // Width x height x the bytes of its pixel format.
    uint64_t bytes = 0;
};

// The device textures of the manager's cached image textures, in the cache's order (fonts and
// atlas pages load theirs this way too).
array<LiveTexture> listLiveTextures(const CContentManager* manager);
uint64_t sumTextureBytes(const array<LiveTexture>& textures);
// "Live textures: N, K KiB: name WxH K KiB; ..." for the log.
stringw describeLiveTextures(const array<LiveTexture>& textures);

}  // namespace vyk
