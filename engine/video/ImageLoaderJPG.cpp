#include "engine/video/ImageLoaderJPG.h"

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/io/ReadFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageCodecSupport.h"
#include "engine/video/JpegErrorManager.h"

namespace vyk {

namespace {

constexpr size_t kSourceBufferSize = 4096;

// A stream with more scans than this is refused: every progressive scan walks the whole
// coefficient buffer, so a small file of many tiny scans would take minutes to decode.
constexpr int kMaxProgressiveScans = 500;

// The library's own working memory (whole-image coefficient buffers of progressive streams).
// Enough for an 8192 x 8192 colour image with subsampled chroma; beyond it the library fails
// with "Backing store not supported" instead of taking gigabytes on a header's word.
constexpr long kMaxLibraryMemory = 256L << 20;

struct StreamSource {
    jpeg_source_mgr base;
    IReadFile* file;
    JOCTET* buffer;
    bool warnedEnd;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    const int32_t count =
        source->file->read(source->buffer, static_cast<int32_t>(kSourceBufferSize));
    if (count <= 0) {
        // The decoder sees an end-of-image marker and finishes with what it has. Warned once:
        // skipping a long marker segment may refill many times.
        if (!source->warnedEnd) WARNMS(cinfo, JWRN_JPEG_EOF);
        source->warnedEnd = true;
        source->base.next_input_byte = kEndOfImage;
        source->base.bytes_in_buffer = sizeof(kEndOfImage);
    } else {
        source->base.next_input_byte = source->buffer;
        source->base.bytes_in_buffer = static_cast<size_t>(count);
    }
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = cinfo->src;
    auto remaining = static_cast<size_t>(count);
    while (remaining > source->bytes_in_buffer) {
        remaining -= source->bytes_in_buffer;
        fillInputBuffer(cinfo);
    }
    source->next_input_byte += remaining;
    source->bytes_in_buffer -= remaining;
}

void termSource(j_decompress_ptr) {}

void installSource(j_decompress_ptr cinfo, IReadFile* file) {
    auto* source = static_cast<StreamSource*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(StreamSource)));
    source->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
    source->file = file;
    source->warnedEnd = false;
    source->base.init_source = initSource;
    source->base.fill_input_buffer = fillInputBuffer;
    source->base.skip_input_data = skipInputData;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = termSource;
    source->base.bytes_in_buffer = 0;
    source->base.next_input_byte = nullptr;
    cinfo->src = &source->base;
}

void limitScans(j_common_ptr cinfo) {
    auto* decompressor = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompressor->is_decompressor && decompressor->input_scan_number > kMaxProgressiveScans) {
        raiseJpegError(cinfo, "Too many progressive scans");
    }
}

struct JpegDecodeState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    jpeg_progress_mgr progress;
    bool created = false;
    CImage* image = nullptr;
    JSAMPROW* rows = nullptr;

    void release(bool dropImage) {
        if (created) jpeg_destroy_decompress(&cinfo);
        created = false;
        std::free(rows);
        rows = nullptr;
        if (dropImage && image) {
            image->drop();
            image = nullptr;
        }
    }
};

// The body that the library may leave through longjmp: no object with a destructor lives here.
bool decodeRows(JpegDecodeState* state, IReadFile* file, const NameKey& name) {
    j_decompress_ptr cinfo = &state->cinfo;
    cinfo->err = initJpegErrorManager(&state->error);
    if (setjmp(state->error.jumpBack)) return false;

    jpeg_create_decompress(cinfo);
    state->created = true;
    cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
    installSource(cinfo, file);
    state->progress.progress_monitor = limitScans;
    cinfo->progress = &state->progress;

    jpeg_read_header(cinfo, TRUE);
    // Refused before the library or this decoder sizes anything from the header.
    if (!isImageSideAcceptable(cinfo->image_width, cinfo->image_height)) {
        ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, static_cast<unsigned>(kMaxImageSide));
    }
    cinfo->out_color_space = JCS_RGB;
    cinfo->do_fancy_upsampling = FALSE;
    cinfo->out_color_components = 3;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3) ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);

    const uint32_t width = cinfo->output_width;
    const uint32_t height = cinfo->output_height;
    state->image = createCodecImage(name, R8G8B8, width, height);
    if (state->image == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    state->rows = static_cast<JSAMPROW*>(std::malloc(sizeof(JSAMPROW) * height));
    if (state->rows == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    auto* data = static_cast<JSAMPLE*>(state->image->m_data);
    const auto pitch = static_cast<size_t>(state->image->m_pitch);
    for (uint32_t row = 0; row < height; ++row) {
        state->rows[row] = data + row * pitch;
    }

    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION done = cinfo->output_scanline;
        // The source never suspends, so no progress means the decoder is stuck.
        if (jpeg_read_scanlines(cinfo, state->rows + done, cinfo->output_height - done) == 0) {
            ERREXIT(cinfo, JERR_CANT_SUSPEND);
        }
    }
    std::free(state->rows);
    state->rows = nullptr;
    jpeg_finish_decompress(cinfo);
    return true;
}

void outputMessage(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (manager->ownMessage != nullptr) {
        logLibraryError("JPEG FATAL ERROR: ", manager->ownMessage);
        manager->ownMessage = nullptr;
        return;
    }
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    logLibraryError("JPEG FATAL ERROR: ", text);
}

// Replaces the library's default, which ends the process.
[[noreturn]] void errorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jumpBack, 1);
}

}  // namespace

jpeg_error_mgr* initJpegErrorManager(JpegErrorManager* manager) {
    jpeg_std_error(&manager->base);
    manager->base.error_exit = errorExit;
    manager->base.output_message = outputMessage;
    manager->ownMessage = nullptr;
    return &manager->base;
}

void raiseJpegError(j_common_ptr cinfo, const char* text) {
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->ownMessage = text;
    errorExit(cinfo);
}

CImage* decodeJpeg(IReadFile* file, const NameKey& name) {
    if (file == nullptr) return nullptr;
    // Heap-held: the decompressor is large and the state must stay put across the jump.
    auto* state = new (std::nothrow) JpegDecodeState();
    if (state == nullptr) return nullptr;
    const bool decoded = decodeRows(state, file, name);
    CImage* image = decoded ? state->image : nullptr;
    state->release(!decoded);
    delete state;
    return image;
}

bool CImageLoaderJPG::acceptsExtension(const stringw& extension) {
    return extension.equalsChars(u"jpg");
}

bool CImageLoaderJPG::probe(IReadFile* file) {
    if (file == nullptr) return false;
    unsigned char head[10];
    if (file->read(head, sizeof(head)) != static_cast<int32_t>(sizeof(head))) return false;
    const unsigned char* tag = head + 6;
    return std::memcmp(tag, "JFIF", 4) == 0 || std::memcmp(tag, "FIFJ", 4) == 0;
}

CImage* CImageLoaderJPG::load(IReadFile* file, const NameKey& name) {
    return decodeJpeg(file, name);
}

}  // namespace vyk
