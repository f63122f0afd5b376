/*
 * Writes an image as an 8-bit PNG through the library. write creates the write and info structs.
 * writeRows converts every row into one malloc'ed block with a table of row pointers, and
 * png_write_png sends the bytes through pngWriteBytes to the IWriteFile. Library errors reach
 * pngFatalError, which longjmps back to writeRows, and PngEncodeState::release frees the structs
 * and both buffers on every path.
 */
#include "engine/video/ImageWriterPNG.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdlib>

#include "engine/io/PathUtil.h"
#include "engine/io/WriteFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageCodecSupport.h"

namespace vyk {

namespace {

struct PngEncodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep pixels = nullptr;
    png_bytep* rows = nullptr;

    void release() {
        // Called only once png exists; info may still be null when its creation failed.
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::free(pixels);
        pixels = nullptr;
        std::free(rows);
        rows = nullptr;
    }
};

void PNGCBAPI pngWriteBytes(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<IWriteFile*>(png_get_io_ptr(png));
    // A length over INT32_MAX or a short write raises png_error, which ends in pngFatalError and
    // makes writeRows return false.
    if (length > static_cast<size_t>(INT32_MAX) ||
        file->write(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        png_error(png, "Write Error");
    }
}

void PNGCBAPI pngFatalError(png_structp png, png_const_charp message) {
    logLibraryError("PNG FATAL ERROR: ", message);
    // Jumps to the setjmp in writeRows, so this error handler never returns to the library.
    png_longjmp(png, 1);
}

// The body that the library may leave through longjmp: no object with a destructor lives here.
bool writeRows(PngEncodeState* state, IWriteFile* file, const CImage* image) {
    // Any library error after this point returns false here, and the caller's release frees what
    // was allocated.
    if (setjmp(png_jmpbuf(state->png))) return false;

    png_set_write_fn(state->png, file, pngWriteBytes, nullptr);

    // An A8 image goes out as white grey with alpha, which the loader reads back as A8.
    const bool alphaOnly = image->m_format == A8;
    const bool withAlpha = image->m_format == A1R5G5B5 || image->m_format == A8R8G8B8;
    const auto width = static_cast<uint32_t>(image->m_width);
    const auto height = static_cast<uint32_t>(image->m_height);
    png_set_IHDR(state->png, state->info, width, height, 8,
                 alphaOnly   ? PNG_COLOR_TYPE_GRAY_ALPHA
                 : withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA
                             : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    // Rows of A8R8G8B8 words (bytes blue, green, red, alpha), of R8G8B8 bytes or of grey and
    // alpha pairs.
    const PixelFormat rowFormat = withAlpha ? A8R8G8B8 : R8G8B8;
    // Grey plus alpha takes 2 bytes per pixel, RGBA 4 and RGB 3. For example, a 3-pixel-wide
    // A8R8G8B8 row takes 12 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * (alphaOnly ? 2 : withAlpha ? 4 : 3);
    state->pixels = static_cast<png_bytep>(std::malloc(rowBytes * height));
    if (state->pixels == nullptr) {
        logCodecError("Internal PNG create image failure: ", file);
        return false;
    }
    state->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (state->rows == nullptr) {
        logCodecError("Internal PNG create row pointers failure: ", file);
        return false;
    }
    const auto* source = static_cast<const unsigned char*>(image->m_data);
    const auto pitch = static_cast<size_t>(image->m_pitch);
    for (uint32_t row = 0; row < height; ++row) {
        state->rows[row] = state->pixels + row * rowBytes;
        if (alphaOnly) {
            const unsigned char* alpha = source + row * pitch;
            for (uint32_t x = 0; x < width; ++x) {
                // Grey is set to full white, and the image's A8 byte becomes the PNG alpha.
                state->rows[row][2 * x] = 0xFF;
                state->rows[row][2 * x + 1] = alpha[x];
            }
            continue;
        }
        convertPixels(source + row * pitch, image->m_format, static_cast<int32_t>(width),
                      state->rows[row], rowFormat);
    }

    png_set_rows(state->png, state->info, state->rows);
    // The converted A8R8G8B8 rows hold blue, green, red, alpha in memory, so PNG_TRANSFORM_BGR
    // makes the library swap them to RGBA order.
    png_write_png(state->png, state->info, withAlpha ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY,
                  nullptr);
    return true;
}

bool isWritableFormat(PixelFormat format) {
    return format == A1R5G5B5 || format == R5G6B5 || format == R8G8B8 || format == A8R8G8B8 ||
           format == A8;
}

}  // namespace

bool CImageWriterPNG::acceptsFileName(const stringw& fileName) {
    return getFileExtension(fileName).equalsIgnoreCase(stringw("png"));
}

bool CImageWriterPNG::write(IWriteFile* file, const CImage* image, uint32_t /*parameter*/) {
    // Empty images are refused here, before any library struct or buffer exists.
    if (file == nullptr || image == nullptr || image->m_data == nullptr ||
        !isWritableFormat(image->m_format) || image->m_width <= 0 || image->m_height <= 0) {
        return false;
    }

    PngEncodeState state;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatalError, nullptr);
    if (state.png == nullptr) {
        logCodecError("Internal PNG create write struct failure: ", file);
        return false;
    }
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        logCodecError("Internal PNG create info struct failure: ", file);
        state.release();
        return false;
    }
    const bool written = writeRows(&state, file, image);
    state.release();
    return written;
}

}  // namespace vyk
