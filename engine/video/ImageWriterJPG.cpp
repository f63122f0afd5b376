/*
 * Encodes an image as a baseline JPEG into a malloc'ed buffer, then writes that buffer to a file.
 * compressRows drives the library and converts each row to R8G8B8 first. The library writes into a
 * destination that doubles its buffer whenever it fills. Library errors longjmp back to the setjmp
 * in compressRows, and encodeJpegToMemory then frees whatever JpegEncodeState holds on every path.
 */
#include "engine/video/ImageWriterJPG.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "engine/io/PathUtil.h"
#include "engine/io/WriteFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageCodecSupport.h"
#include "engine/video/JpegErrorManager.h"

namespace vyk {

namespace {

constexpr uint32_t kDefaultQuality = 75;
constexpr size_t kFirstDestinationSize = 4096;

// A destination that grows its malloc'ed buffer whenever the library fills it, so streams of
// any size fit (the headers alone outgrow the pixels of a tiny image at high quality).
struct GrowingDestination {
    // Must stay the first member: the library only sees &base through cinfo->dest, and the
    // callbacks cast that pointer back to the whole struct.
    jpeg_destination_mgr base;
    JOCTET* buffer;
    size_t capacity;
};

void initDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = destination->capacity;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    // The library calls this only when the buffer is full, whatever free_in_buffer says.
    const size_t used = destination->capacity;
    const size_t grown = used * 2;
    auto* buffer = static_cast<JOCTET*>(std::realloc(destination->buffer, grown));
    // If realloc fails, the old block is still in destination->buffer. ERREXIT1 jumps back to
    // compressRows, and encodeJpegToMemory frees that block.
    if (buffer == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
    destination->buffer = buffer;
    destination->capacity = grown;
    destination->base.next_output_byte = buffer + used;
    destination->base.free_in_buffer = grown - used;
    return TRUE;
}

void termDestination(j_compress_ptr) {}

struct JpegEncodeState {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    GrowingDestination destination;
    // Tells release whether jpeg_destroy_compress is needed, because a longjmp can arrive before
    // jpeg_create_compress has run.
    bool created = false;
    JSAMPLE* row = nullptr;

    void release() {
        if (created) jpeg_destroy_compress(&cinfo);
        created = false;
        std::free(row);
        row = nullptr;
    }
};

// The body that the library may leave through longjmp: no object with a destructor lives here.
bool compressRows(JpegEncodeState* state, const CImage* image, uint32_t quality) {
    j_compress_ptr cinfo = &state->cinfo;
    cinfo->err = initJpegErrorManager(&state->error);
    // Set before any library call, so every later ERREXIT, including the malloc failures reported
    // through it, comes back here as false.
    if (setjmp(state->error.jumpBack)) return false;

    jpeg_create_compress(cinfo);
    state->created = true;

    state->destination.buffer = static_cast<JOCTET*>(std::malloc(kFirstDestinationSize));
    if (state->destination.buffer == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    state->destination.capacity = kFirstDestinationSize;
    state->destination.base.init_destination = initDestination;
    state->destination.base.empty_output_buffer = emptyOutputBuffer;
    state->destination.base.term_destination = termDestination;
    cinfo->dest = &state->destination.base;

    const auto width = static_cast<uint32_t>(image->m_width);
    const auto height = static_cast<uint32_t>(image->m_height);
    cinfo->image_width = width;
    cinfo->image_height = height;
    // Three RGB components because every row is converted to R8G8B8 before it is passed on,
    // whatever the image's format.
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    // The TRUE forces baseline quantisation tables. quality is already clamped to 1..100 by the
    // caller.
    jpeg_set_quality(cinfo, static_cast<int>(quality), TRUE);

    state->row = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(width) * 3 + 1));
    if (state->row == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);

    jpeg_start_compress(cinfo, TRUE);
    const auto* pixels = static_cast<const unsigned char*>(image->m_data);
    const auto pitch = static_cast<size_t>(image->m_pitch);
    // jpeg_write_scanlines advances next_scanline by one row per call. The source row is found
    // through m_pitch, so any padding at the end of each image row is skipped.
    while (cinfo->next_scanline < cinfo->image_height) {
        // A1R5G5B5 and R5G6B5 widen by shifting, A8R8G8B8 drops its alpha.
        convertPixels(pixels + cinfo->next_scanline * pitch, image->m_format,
                      static_cast<int32_t>(width), state->row, R8G8B8);
        JSAMPROW rowPointer = state->row;
        jpeg_write_scanlines(cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// An A8 picture comes out white, as a white A8R8G8B8 one would (the alpha is dropped).
bool isWritableFormat(PixelFormat format) {
    return format == A1R5G5B5 || format == R5G6B5 || format == R8G8B8 || format == A8R8G8B8 ||
           format == A8;
}

}  // namespace

bool encodeJpegToMemory(const CImage* image, uint32_t quality, unsigned char** outData,
                        size_t* outSize) {
    *outData = nullptr;
    *outSize = 0;
    if (image == nullptr || image->m_data == nullptr || !isWritableFormat(image->m_format)) {
        return false;
    }
    if (quality == 0) quality = kDefaultQuality;
    if (quality > 100) quality = 100;

    auto* state = new (std::nothrow) JpegEncodeState();
    if (state == nullptr) return false;
    // Cleared before compressRows, so the std::free on failure is valid even when the jump comes
    // before the first malloc.
    state->destination.buffer = nullptr;
    const bool encoded = compressRows(state, image, quality);
    if (encoded) {
        *outData = state->destination.buffer;
        *outSize = state->destination.capacity - state->destination.base.free_in_buffer;
    } else {
        std::free(state->destination.buffer);
    }
    state->release();
    delete state;
    return encoded;
}

bool CImageWriterJPG::acceptsFileName(const stringw& fileName) {
    const stringw extension = getFileExtension(fileName);
    return extension.equalsIgnoreCase(stringw("jpg")) ||
           extension.equalsIgnoreCase(stringw("jpeg"));
}

bool CImageWriterJPG::write(IWriteFile* file, const CImage* image, uint32_t parameter) {
    if (file == nullptr || image == nullptr) return false;
    unsigned char* data = nullptr;
    size_t size = 0;
    if (!encodeJpegToMemory(image, parameter, &data, &size)) return false;
    const bool written =
        size <= static_cast<size_t>(INT32_MAX) &&
        file->write(data, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
    std::free(data);
    if (!written) logCodecError("Can't write jpeg file: ", file);
    return written;
}

}  // namespace vyk
