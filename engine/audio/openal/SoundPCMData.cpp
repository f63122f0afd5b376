/*
 * Decodes a whole sound from a decoder into one owned byte array, copying the decoder's
 * description only after every frame has been read. Each failed check returns early, leaving the
 * object without samples and with a byte size of 0. Example: 44100 frames of 4-byte stereo 16-bit
 * frames make 176400 bytes.
 */
#include "engine/audio/openal/SoundPCMData.h"

#include <climits>
#include <new>

#include "engine/audio/SoundDecoder.h"

namespace vyk {

CSoundPCMData::CSoundPCMData(CSoundDecoder* decoder) {
    if (decoder == nullptr || decoder->frames <= 0 || decoder->format == kSoundFormatNone ||
        decoder->frequency <= 0 || decoder->channels <= 0) {
        return;
    }
    const int32_t frameBytes = decoder->getFrameBytes();
    const uint64_t bytes =
        static_cast<uint64_t>(frameBytes) * static_cast<uint64_t>(decoder->frames);
    // OpenAL takes buffer sizes as a signed int.
    if (frameBytes <= 0 || bytes > static_cast<uint64_t>(INT_MAX)) return;
    // Rewinding first makes decoding start at the first frame even if the decoder was read before.
    if (!decoder->rewind()) return;

    // nothrow turns an allocation failure into an empty object instead of an exception.
    std::unique_ptr<uint8_t[]> samples(new (std::nothrow) uint8_t[bytes]);
    if (!samples) return;
    // A short read discards the samples, so no partly decoded sound is kept.
    if (decoder->read(samples.get(), decoder->frames) != decoder->frames) return;

    m_samples = std::move(samples);
    m_byteSize = static_cast<uint32_t>(bytes);
    name = decoder->name;
    channels = decoder->channels;
    frequency = decoder->frequency;
    format = decoder->format;
    frames = decoder->frames;
}

CSoundPCMData::~CSoundPCMData() = default;

}  // namespace vyk
