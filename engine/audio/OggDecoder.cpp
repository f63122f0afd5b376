/*
 * Decodes Ogg Vorbis with vorbisfile into interleaved 16-bit signed little-endian frames, with the
 * engine's read file behind four callbacks. The constructor opens the stream and fills channels,
 * frequency, format, frames and name. frames stays 0 when any step fails, and createDecoder uses
 * that to reject the decoder. read turns a frame count into a byte budget, loops over ov_read and
 * returns whole frames. probe opens a header-only test stream and clears it again.
 */
#include "engine/audio/OggDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/core/Utf.h"
#include "engine/io/ReadFile.h"

namespace vyk {

struct OggStreamState {
    OggVorbis_File file{};
};

namespace {

size_t readCallback(void* buffer, size_t size, size_t count, void* source) {
    auto* file = static_cast<IReadFile*>(source);
    if (size == 0 || count == 0) return 0;
    // The contract is fread's: it counts whole items. The byte request is capped to fit the
    // int32_t the file read takes, so size 4 and count one billion asks for INT_MAX / 4 * 4 bytes.
    // A failed read (negative result) reports 0 items.
    const size_t wanted = std::min<size_t>(count, static_cast<size_t>(INT_MAX) / size) * size;
    const int32_t got = file->read(buffer, static_cast<int32_t>(wanted));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

// Resolves whence to an absolute offset and refuses anything before 0 or past the end. It answers
// 0 for success and -1 for failure, as vorbisfile expects.
int seekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<IReadFile*>(source);
    int64_t target = 0;
    switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<int64_t>(file->getPos()) + offset;
            break;
        case SEEK_END:
            target = static_cast<int64_t>(file->getSize()) + offset;
            break;
        default:
            return -1;
    }
    if (target < 0 || target > file->getSize()) return -1;
    return file->seek(static_cast<int32_t>(target), false) ? 0 : -1;
}

int closeCallback(void*) {
    // The decoder lets go of the stream itself.
    return 0;
}

long tellCallback(void* source) {
    return static_cast<IReadFile*>(source)->getPos();
}

// Used by both the decoder and probe, so both reach the engine file the same way.
const ov_callbacks kCallbacks = {readCallback, seekCallback, closeCallback, tellCallback};

// Holes (lost pages) are skipped, but only so many in a row: a damaged file must not keep a
// read going for ever.
constexpr int kMaxHolesInARow = 64;

}  // namespace

COggDecoder::COggDecoder(IReadFile* file)
    : m_file(RefPtr<IReadFile>::share(file)), m_stream(std::make_unique<OggStreamState>()) {
    if (file == nullptr) return;
    // On failure m_opened stays false, so close never calls ov_clear on a stream that did not
    // open.
    if (ov_open_callbacks(file, &m_stream->file, nullptr, 0, kCallbacks) != 0) return;
    m_opened = true;
    const vorbis_info* info = ov_info(&m_stream->file, -1);
    if (info == nullptr) return;
    channels = info->channels;
    // A rate outside 1..INT_MAX becomes 0, which stops the setup below.
    frequency = info->rate > 0 && info->rate <= INT_MAX ? static_cast<int32_t>(info->rate) : 0;
    // Only one or two channels select a format. Any other count leaves format as it was, and
    // frames stays 0.
    if (channels == 1)
        format = kSoundFormatMono16;
    else if (channels == 2)
        format = kSoundFormatStereo16;
    if (format == kSoundFormatNone || frequency == 0) return;
    // Unseekable or absurd lengths give an unusable sound rather than a wrong size.
    const ogg_int64_t total = ov_pcm_total(&m_stream->file, -1);
    if (total <= 0 || total > INT_MAX) return;
    frames = static_cast<int32_t>(total);
    // The name is set only once every check has passed.
    name = toUtf8(file->getFileName());
}

COggDecoder::~COggDecoder() {
    close();
}

// The guard makes a second call, or a call on a stream that never opened, do nothing.
void COggDecoder::close() {
    if (!m_opened) return;
    ov_clear(&m_stream->file);
    m_opened = false;
}

bool COggDecoder::rewind() {
    return m_opened && ov_pcm_seek(&m_stream->file, 0) == 0;
}

int32_t COggDecoder::read(void* memory, int32_t count) {
    // A decoder with 0 frames is unusable, so nothing is read.
    if (!m_opened || memory == nullptr || count <= 0 || frames == 0) return 0;
    const int64_t frameBytes = getFrameBytes();
    // The budget is capped to whole frames that fit an int. With 4-byte frames, count 1000 asks
    // for 4000 bytes, and a huge count is cut to INT_MAX / 4 * 4.
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(count) * frameBytes,
                                             INT_MAX / frameBytes * frameBytes);
    auto* out = static_cast<char*>(memory);
    int64_t done = 0;
    int holes = 0;
    while (done < wanted) {
        int section = 0;
        const long got = ov_read(&m_stream->file, out + done, static_cast<int>(wanted - done), 0, 2,
                                 1, &section);
        if (got == 0) break;
        // Holes up to the limit are retried without adding bytes. The 65th hole in a row falls
        // through and, being negative, ends the read.
        if (got == OV_HOLE && ++holes <= kMaxHolesInARow) continue;
        if (got < 0) break;
        // Any good read resets the run of holes.
        holes = 0;
        // A chained stream may change its layout; samples of another layout would be noise.
        const vorbis_info* info = ov_info(&m_stream->file, section);
        if (info == nullptr || info->channels != channels) break;
        done += got;
    }
    // The division drops any trailing bytes short of a whole frame.
    return static_cast<int32_t>(done / frameBytes);
}

bool COggLoader::isLoadableExtension(const stringw& extension) const {
    return extension.equalsChars(u"ogg");
}

bool COggLoader::probe(IReadFile* file) {
    if (file == nullptr) return false;
    OggVorbis_File stream{};
    // Only the headers are tested, and the stream is cleared again before returning.
    if (ov_test_callbacks(file, &stream, nullptr, 0, kCallbacks) != 0) return false;
    const bool known = ov_info(&stream, -1) != nullptr;
    ov_clear(&stream);
    return known;
}

CSoundDecoder* COggLoader::createDecoder(IReadFile* file, const NameKey&) {
    auto* decoder = new COggDecoder(file);
    // The decoder is reference counted, so drop releases one that construction left unusable.
    if (decoder->frames == 0) {
        decoder->drop();
        return nullptr;
    }
    return decoder;
}

}  // namespace vyk
