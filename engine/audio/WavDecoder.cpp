/*
 * Reads and writes uncompressed PCM WAV files. parseWavHeader walks the RIFF chunk list from the
 * start of the file and fills a WavHeader from the "fmt " chunk and the "data" chunk's position
 * and held size; a header lacking either comes back cleared. CWavLoader probes with that parse and
 * builds a CWavDecoder from it, rewinding it onto the data because read returns nothing while the
 * file position lies outside the data chunk. CWavDecoder then reads whole frames straight from the
 * file. CWavWriter drains any decoder, from its current position, into a 44-byte header followed
 * by the frames.
 */
#include "engine/audio/WavDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"

namespace vyk {

namespace {

constexpr uint16_t kFormatTagPcm = 1;
constexpr uint16_t kFormatTagExtensible = 0xFFFE;
// The least size accepted for a plain fmt chunk; the extensible form needs 40, since its extra
// fields run to offset 23.
constexpr uint32_t kPlainFormatSize = 16;
constexpr uint32_t kExtensibleFormatSize = 40;
// 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the data chunk header: 12 + 24 + 8 =
// 44.
constexpr uint32_t kWavHeaderSize = 44;
// Block size of the write loop; with 4-byte frames that is 1024 frames per decoder read.
constexpr int32_t kWriteBlockBytes = 4096;

// Little-endian: bytes 0x10 0x00 give 16.
uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void putU16(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

void putU32(unsigned char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Compares a four-byte chunk id with the first four characters of text, folding ASCII a to z to
// upper case on both sides, so "riff" matches "RIFF".
bool sameIdIgnoringCase(const unsigned char* id, const char* text) {
    for (int i = 0; i < 4; ++i) {
        unsigned char c = id[i];
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        unsigned char t = static_cast<unsigned char>(text[i]);
        if (t >= 'a' && t <= 'z') t = static_cast<unsigned char>(t - 'a' + 'A');
        if (c != t) return false;
    }
    return true;
}

// Moves to an absolute 64-bit position; false when it lies beyond the file.
bool seekTo(IReadFile* file, int64_t position) {
    // A position equal to the size is allowed; anything past it or negative is refused, so the
    // chunk walk ends instead of seeking outside the file.
    if (position < 0 || position > file->getSize()) return false;
    return file->seek(static_cast<int32_t>(position), false);
}

// On an unknown tag or a too-short chunk header is left untouched, so an earlier accepted fmt
// chunk survives a later unreadable one.
void readFormatChunk(const unsigned char* chunk, uint32_t size, WavHeader& header) {
    const uint16_t tag = readU16(chunk);
    // Short chunks would leave fields unread; they describe nothing usable.
    if (tag == kFormatTagPcm && size >= kPlainFormatSize) {
        header.kind = 1;
    } else if (tag == kFormatTagExtensible && size >= kExtensibleFormatSize) {
        header.kind = 2;
        header.extensionSize = readU16(chunk + 16);
        header.validBits = readU16(chunk + 18);
        header.channelMask = readU32(chunk + 20);
    } else {
        return;
    }
    header.formatTag = tag;
    header.channels = readU16(chunk + 2);
    header.sampleRate = readU32(chunk + 4);
    header.byteRate = readU32(chunk + 8);
    header.blockAlign = readU16(chunk + 12);
    header.bitsPerSample = readU16(chunk + 14);
}

// The sample format the header describes, or 0 when it is not one we play.
int32_t formatOf(const WavHeader& header) {
    if (header.sampleRate == 0) return kSoundFormatNone;
    if (header.bitsPerSample != 8 && header.bitsPerSample != 16) return kSoundFormatNone;
    const bool sixteen = header.bitsPerSample == 16;
    if (header.kind == 2) {
        // Only these two channel masks are accepted for the extensible form, each with its own
        // channel count.
        const bool layoutOk = (header.channels == 1 && header.channelMask == 4) ||
                              (header.channels == 2 && header.channelMask == 3);
        if (!layoutOk) return kSoundFormatNone;
    } else if (header.kind != 1) {
        return kSoundFormatNone;
    }
    if (header.channels == 1) return sixteen ? kSoundFormatMono16 : kSoundFormatMono8;
    if (header.channels == 2) return sixteen ? kSoundFormatStereo16 : kSoundFormatStereo8;
    return kSoundFormatNone;
}

}  // namespace

// Bytes of one channel's sample; 0 for an unknown format, which callers treat as unusable.
int32_t getSoundBytesPerSample(int32_t format) {
    switch (format) {
        case kSoundFormatMono8:
        case kSoundFormatStereo8:
            return 1;
        case kSoundFormatMono16:
        case kSoundFormatStereo16:
            return 2;
        default:
            return 0;
    }
}

WavHeader parseWavHeader(IReadFile* file) {
    WavHeader header;
    // Seeking to 0 first lets the parse work wherever an earlier read left the file.
    if (file == nullptr || !file->seek(0, false)) return header;
    unsigned char riff[12];
    if (file->read(riff, 12) != 12 || !sameIdIgnoringCase(riff, "RIFF") ||
        !sameIdIgnoringCase(riff + 8, "WAVE"))
        return header;

    const int64_t fileSize = file->getSize();
    unsigned char chunkHeader[8];
    while (file->read(chunkHeader, 8) == 8) {
        const uint32_t size = readU32(chunkHeader + 4);
        const int64_t start = file->getPos();
        // An fmt chunk over 40 bytes is skipped unread, as if absent, since the buffer holds only
        // 40.
        if (sameIdIgnoringCase(chunkHeader, "fmt ") && size <= kExtensibleFormatSize) {
            // Zeroed, so a chunk shorter than 40 leaves the extensible fields reading as zero.
            unsigned char chunk[kExtensibleFormatSize] = {};
            if (file->read(chunk, static_cast<int32_t>(size)) != static_cast<int32_t>(size)) break;
            // Two bytes are needed to read the tag; readFormatChunk checks the full size itself.
            if (size >= 2) readFormatChunk(chunk, size, header);
        } else if (sameIdIgnoringCase(chunkHeader, "data")) {
            // A header may claim more than was written (a cut-off recording): only what is
            // there can be played.
            const int64_t available = std::max<int64_t>(fileSize - start, 0);
            // A chunk at start 44 claiming 1000 bytes in a 600-byte file keeps 556.
            header.dataSize = static_cast<uint32_t>(std::min<int64_t>(size, available));
            // The first sample byte follows the 8-byte chunk header; a later data chunk overwrites
            // both fields.
            header.dataPosition = static_cast<uint32_t>(start);
        }
        int64_t next = start + static_cast<int64_t>(size);
        // A 9-byte chunk starting at 20 is followed by the next header at 30, not 29.
        if (size % 2 != 0) ++next;  // chunks are padded to even sizes
        // Ends the walk when no further chunk header can start inside the file, as after a data
        // chunk that runs to the end.
        if (next >= fileSize) break;
        if (!seekTo(file, next)) break;
    }
    if (!header.isValid()) header = WavHeader();
    return header;
}

CWavDecoder::CWavDecoder(IReadFile* file, const WavHeader& header)
    : m_file(RefPtr<IReadFile>::share(file)), m_header(header) {
    if (!header.isValid()) return;
    channels = header.channels;
    frequency = static_cast<int32_t>(std::min<uint32_t>(header.sampleRate, INT_MAX));
    format = formatOf(header);
    if (format == kSoundFormatNone) return;
    frames = static_cast<int32_t>(
        std::min<uint32_t>(header.dataSize / static_cast<uint32_t>(getFrameBytes()), INT_MAX));
    if (file != nullptr) name = toUtf8(file->getFileName());
}

CWavDecoder::~CWavDecoder() = default;

bool CWavDecoder::rewind() {
    if (!m_file) return false;
    return m_file->seek(static_cast<int32_t>(m_header.dataPosition), false);
}

int32_t CWavDecoder::read(void* memory, int32_t count) {
    if (!m_file || frames == 0 || memory == nullptr || count <= 0) return 0;
    const int64_t frameBytes = getFrameBytes();
    const int64_t dataEnd =
        static_cast<int64_t>(m_header.dataPosition) + static_cast<int64_t>(m_header.dataSize);
    const int64_t position = m_file->getPos();
    // Before the first rewind or once the data is used up the position is outside, and 0 frames
    // signals the end.
    if (position < m_header.dataPosition || position >= dataEnd) return 0;
    // Whole frames only, so the next read starts on a frame.
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(count) * frameBytes,
                                             (dataEnd - position) / frameBytes * frameBytes);
    if (wanted <= 0) return 0;
    const int32_t got =
        m_file->read(memory, static_cast<int32_t>(std::min<int64_t>(wanted, INT_MAX)));
    return got > 0 ? static_cast<int32_t>(got / frameBytes) : 0;
}

bool CWavLoader::isLoadableExtension(const stringw& extension) const {
    return extension.equalsChars(u"wav");
}

bool CWavLoader::probe(IReadFile* file) {
    return parseWavHeader(file).isValid();
}

CSoundDecoder* CWavLoader::createDecoder(IReadFile* file, const NameKey&) {
    const WavHeader header = parseWavHeader(file);
    if (!header.isValid()) return nullptr;
    auto* decoder = new CWavDecoder(file, header);
    // An unsupported layout leaves frames at 0; such a decoder, or one that cannot be positioned
    // on its data, is dropped and null returned.
    if (decoder->frames == 0 || !decoder->rewind()) {
        decoder->drop();
        return nullptr;
    }
    return decoder;
}

bool CWavWriter::isWritableName(const stringw& name) const {
    // Matches ".wav" anywhere in the name, not only at its end.
    return name.findAscii(".wav") >= 0;
}

bool CWavWriter::write(IWriteFile* file, CSoundDecoder* decoder) {
    if (file == nullptr || decoder == nullptr) return false;
    const stringw fileName = file->getFileName();
    // Logs "Could not write sound file <name>: <why>" as an error and returns false, so each
    // failure is a single return.
    const auto fail = [&](const char* why) {
        stringw line = stringw::fromChars("Could not write sound file ");
        line.append(fileName);
        line.append(stringw::fromChars(": "));
        line.append(stringw::fromChars(why));
        getLogger()->write(line, kLogError);
        return false;
    };
    const int32_t bytesPerSample = getSoundBytesPerSample(decoder->format);
    const int64_t frameBytes = decoder->getFrameBytes();
    // Zero frames pass and give a header-only file with an empty data chunk.
    if (frameBytes <= 0 || decoder->frames < 0 || decoder->frequency <= 0)
        return fail("the sound has no usable samples");
    const int64_t dataBytes = frameBytes * decoder->frames;
    // The RIFF size field stores dataBytes + 36 in 32 bits, so dataBytes may be at most UINT32_MAX
    // - 36.
    if (dataBytes > static_cast<int64_t>(UINT32_MAX) - 36) return fail("the sound is too long");

    unsigned char header[kWavHeaderSize];
    std::memcpy(header, "RIFF", 4);
    // 36 counts "WAVE", the 24-byte fmt chunk and the 8-byte data header: everything after this
    // field.
    putU32(header + 4, static_cast<uint32_t>(dataBytes + 36));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putU32(header + 16, kPlainFormatSize);
    putU16(header + 20, kFormatTagPcm);
    putU16(header + 22, static_cast<uint32_t>(decoder->channels));
    putU32(header + 24, static_cast<uint32_t>(decoder->frequency));
    // Bytes per second: 44100 Hz with 4-byte frames gives 176400.
    putU32(header + 28,
           static_cast<uint32_t>(static_cast<int64_t>(decoder->frequency) * frameBytes));
    putU16(header + 32, static_cast<uint32_t>(frameBytes));
    putU16(header + 34, static_cast<uint32_t>(bytesPerSample * 8));
    std::memcpy(header + 36, "data", 4);
    putU32(header + 40, static_cast<uint32_t>(dataBytes));
    if (file->write(header, kWavHeaderSize) != static_cast<int32_t>(kWavHeaderSize))
        return fail("short write");

    const int32_t blockFrames =
        std::max<int32_t>(static_cast<int32_t>(kWriteBlockBytes / frameBytes), 1);
    std::vector<unsigned char> block(static_cast<size_t>(blockFrames * frameBytes));
    int64_t left = decoder->frames;
    while (left > 0) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(blockFrames, left));
        // Clamped to want so a decoder returning more than asked cannot push the file past the
        // frames the header counts.
        const int32_t got = std::min(decoder->read(block.data(), want), want);
        // A decoder that runs dry ends the loop; the check below reports it.
        if (got <= 0) break;
        const int32_t bytes = static_cast<int32_t>(got * frameBytes);
        if (file->write(block.data(), bytes) != bytes) return fail("short write");
        left -= got;
    }
    // The header promised every frame; a shorter file would be read as damaged.
    if (left != 0) return fail("the sound ended early");
    return true;
}

}  // namespace vyk
