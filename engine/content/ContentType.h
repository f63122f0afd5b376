#pragma once

#include <cstdint>

namespace vyk {

// A content type is a u32 whose little-endian bytes spell a four-letter name, so "imag" is
// 0x67616D69. Messages print it as that decimal value.
constexpr uint32_t makeContentType(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// From a four-letter literal: makeContentType("imag").
constexpr uint32_t makeContentType(const char (&name)[5]) {
    return makeContentType(name[0], name[1], name[2], name[3]);
}

inline constexpr uint32_t kContentTypeImageTexture = makeContentType("itex");
inline constexpr uint32_t kContentTypeAtlasTexture = makeContentType("atex");
inline constexpr uint32_t kContentTypeAtlasTextureCollection = makeContentType("atxc");
inline constexpr uint32_t kContentTypeImage = makeContentType("imag");
inline constexpr uint32_t kContentTypeSceneNode = makeContentType("snod");
inline constexpr uint32_t kContentTypeFont = makeContentType("font");
inline constexpr uint32_t kContentTypeParticleCollection = makeContentType("prtc");
inline constexpr uint32_t kContentTypeParticleEmitter = makeContentType("pemt");
inline constexpr uint32_t kContentTypeSound = makeContentType("isnd");
inline constexpr uint32_t kContentTypeSoundPack = makeContentType("sndp");

}  // namespace vyk
