#include "engine/video/ImageLoaderPNG.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <new>

#include "engine/core/Logger.h"
#include "engine/io/ReadFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageCodecSupport.h"

namespace vyk {

namespace {

constexpr int32_t kSignatureSize = 8;

// Everything the decoder has to release when the library jumps back. It lives in the caller of
// setjmp and is only reached through a pointer, so its fields are in memory when the jump comes.
struct PngDecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    CImage* image = nullptr;
    png_bytep* rows = nullptr;
    // Grey and alpha pairs, read before the image's format is known.
    png_bytep pairs = nullptr;

    void release(bool dropImage) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(rows);
        rows = nullptr;
        std::free(pairs);
        pairs = nullptr;
        if (dropImage && image) {
            image->drop();
            image = nullptr;
        }
    }
};

void PNGCBAPI pngReadBytes(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<IReadFile*>(png_get_io_ptr(png));
    if (length > static_cast<size_t>(INT32_MAX) ||
        file->read(data, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        png_error(png, "Read Error");
    }
}

// Reads the header and sets up the transforms that give 8-bit RGB or BGRA rows, or 8-bit grey
// and alpha pairs for a grey image with alpha (which becomes A8 when every grey is white).
// Returns the final colour type.
int setUpTransforms(png_structp png, png_infop info) {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    // Refused before anything is sized from the header.
    if (!isImageSideAcceptable(width, height)) png_error(png, kImageTooLargeText);

    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (bitDepth < 8) {
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_expand_gray_1_2_4_to_8(png);
        } else {
            png_set_packing(png);
        }
    }
    if (hasTransparency) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    // A grey image with alpha keeps its pairs (decodeRows widens them itself when they are
    // not all white); the library ignores a transparency chunk in such a file.
    if (colorType == PNG_COLOR_TYPE_GRAY) png_set_gray_to_rgb(png);
    // Every transform is requested before png_read_update_info, so the row layout the library
    // reports is final: BGRA when an alpha channel comes out of a colour image, plain RGB
    // otherwise.
    png_set_interlace_handling(png);
    const bool outputHasAlpha = hasTransparency || (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (outputHasAlpha && colorType != PNG_COLOR_TYPE_GRAY_ALPHA) png_set_bgr(png);
    png_read_update_info(png, info);
    return png_get_color_type(png, info);
}

// True when every grey sample of count grey and alpha pairs is white.
bool allGreyWhite(const png_byte* pairs, size_t count) {
    png_byte all = 0xFF;
    for (size_t i = 0; i < count; ++i)
        all &= pairs[2 * i];
    return all == 0xFF;
}

// Puts count grey and alpha pairs into the image: the alpha alone into an A8 image, otherwise
// the grey widened to blue, green and red beside the alpha (what the grey-to-RGB transform
// would have given).
void storePairs(const png_byte* pairs, size_t count, CImage* image) {
    png_bytep out = image->m_data;
    if (image->m_format == A8) {
        for (size_t i = 0; i < count; ++i)
            out[i] = pairs[2 * i + 1];
        return;
    }
    for (size_t i = 0; i < count; ++i, out += 4) {
        out[0] = out[1] = out[2] = pairs[2 * i];
        out[3] = pairs[2 * i + 1];
    }
}

// Row pointers into a buffer of height rows of pitch bytes.
bool pointRows(PngDecodeState* state, png_bytep data, size_t pitch, uint32_t height,
               IReadFile* file) {
    state->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (state->rows == nullptr) {
        logCodecError("Internal PNG create row pointers failure: ", file);
        return false;
    }
    for (uint32_t row = 0; row < height; ++row) {
        state->rows[row] = data + row * pitch;
    }
    return true;
}

// The body that the library may leave through longjmp: no object with a destructor lives here.
bool decodeRows(PngDecodeState* state, IReadFile* file, const NameKey& name) {
    if (setjmp(png_jmpbuf(state->png))) return false;

    png_set_read_fn(state->png, file, pngReadBytes);
    png_set_sig_bytes(state->png, kSignatureSize);
    png_read_info(state->png, state->info);

    const int colorType = setUpTransforms(state->png, state->info);
    const uint32_t width = png_get_image_width(state->png, state->info);
    const uint32_t height = png_get_image_height(state->png, state->info);
    const int channels = png_get_channels(state->png, state->info);
    const bool withAlpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    const bool greyAlpha = colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    // Whatever the file says, rows are now 2, 3 or 4 bytes per pixel; anything else would
    // overrun.
    const int expectedChannels = greyAlpha ? 2 : withAlpha ? 4 : 3;
    if (png_get_bit_depth(state->png, state->info) != 8 || channels != expectedChannels ||
        png_get_rowbytes(state->png, state->info) != static_cast<size_t>(width) * channels) {
        png_error(state->png, "Unexpected row layout");
    }

    if (greyAlpha) {
        // The pairs first: only all of them tell whether the picture is white.
        const size_t count = static_cast<size_t>(width) * height;
        state->pairs = static_cast<png_bytep>(std::malloc(count * 2));
        if (state->pairs == nullptr) {
            logCodecError("Internal PNG create image struct failure: ", file);
            return false;
        }
        if (!pointRows(state, state->pairs, static_cast<size_t>(width) * 2, height, file))
            return false;
        png_read_image(state->png, state->rows);
        png_read_end(state->png, nullptr);
        state->image = createCodecImage(name, allGreyWhite(state->pairs, count) ? A8 : A8R8G8B8,
                                        width, height);
        if (state->image == nullptr) {
            logCodecError("Internal PNG create image struct failure: ", file);
            return false;
        }
        storePairs(state->pairs, count, state->image);
        return true;
    }

    state->image = createCodecImage(name, withAlpha ? A8R8G8B8 : R8G8B8, width, height);
    if (state->image == nullptr) {
        logCodecError("Internal PNG create image struct failure: ", file);
        return false;
    }
    if (!pointRows(state, static_cast<png_bytep>(state->image->m_data),
                   static_cast<size_t>(state->image->m_pitch), height, file))
        return false;

    png_read_image(state->png, state->rows);
    png_read_end(state->png, nullptr);
    return true;
}

void PNGCBAPI pngFatalError(png_structp png, png_const_charp message) {
    logLibraryError("PNG FATAL ERROR: ", message);
    png_longjmp(png, 1);
}

}  // namespace

CImage* decodePng(IReadFile* file, const NameKey& name) {
    if (file == nullptr) return nullptr;

    png_byte signature[kSignatureSize];
    if (file->read(signature, kSignatureSize) != kSignatureSize) {
        logCodecError("Can't read png file: ", file);
        return nullptr;
    }
    if (png_sig_cmp(signature, 0, kSignatureSize) != 0) {
        logCodecError("Not really a png: ", file);
        return nullptr;
    }

    PngDecodeState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatalError, nullptr);
    if (state.png == nullptr) {
        logCodecError("Internal PNG create read struct failure: ", file);
        return nullptr;
    }
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        logCodecError("Internal PNG create info struct failure: ", file);
        state.release(true);
        return nullptr;
    }

    const bool decoded = decodeRows(&state, file, name);
    CImage* image = decoded ? state.image : nullptr;
    state.release(!decoded);
    return image;
}

bool CImageLoaderPNG::acceptsExtension(const stringw& extension) {
    return extension.equalsChars(u"png");
}

bool CImageLoaderPNG::probe(IReadFile* file) {
    if (file == nullptr) return false;
    png_byte signature[kSignatureSize];
    if (file->read(signature, kSignatureSize) != kSignatureSize) return false;
    return png_sig_cmp(signature, 0, kSignatureSize) == 0;
}

CImage* CImageLoaderPNG::load(IReadFile* file, const NameKey& name) {
    return decodePng(file, name);
}

}  // namespace vyk
