/*
 * Assembles WAV files byte by byte. The put helpers write little-endian values into bytes that
 * already exist, and appendChunk adds an id, a size and a body padded to even length. riff joins
 * chunks after the header and then patches the RIFF size. pcmWav combines a 16-byte PCM format
 * chunk with a data chunk.
 */
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Builds small RIFF WAVE files in memory, for cases no tool writes.
namespace vyk::test {

using Bytes = std::vector<unsigned char>;

inline void putU16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

inline void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// When claimedSize is not negative it is written instead of the real size, but the body and its
// pad byte are still appended; the pad is never counted in the size.
inline void appendChunk(Bytes& b, const char* id, const Bytes& body, int64_t claimedSize = -1) {
    b.insert(b.end(), id, id + 4);
    const size_t at = b.size();
    b.resize(b.size() + 4);
    putU32(b, at, static_cast<uint32_t>(claimedSize >= 0 ? claimedSize : int64_t(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) b.push_back(0);
}

// A format chunk body of the given size (at least 16): PCM fields, zeros after them.
inline Bytes formatBody(uint32_t size, uint16_t tag, uint16_t channels, uint32_t rate,
                        uint16_t bits, uint32_t channelMask = 0) {
    Bytes body(size, 0);
    putU16(body, 0, tag);
    putU16(body, 2, channels);
    putU32(body, 4, rate);
    // Byte rate and block align: stereo 16-bit at 44100 gives 176400 and 4.
    putU32(body, 8, rate * channels * (bits / 8u));
    putU16(body, 12, static_cast<uint32_t>(channels * (bits / 8u)));
    putU16(body, 14, bits);
    if (size >= 24) putU32(body, 20, channelMask);
    return body;
}

inline Bytes riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [id, body] : chunks)
        appendChunk(b, id, body);
    // The RIFF size counts everything after its own 8 header bytes.
    putU32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

// A plain PCM file holding data.
inline Bytes pcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
    return riff({{"fmt ", formatBody(16, 1, channels, rate, bits)}, {"data", data}});
}

}  // namespace vyk::test
