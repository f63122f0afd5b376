// Decoding a large PNG and a large JPEG through the engine's registry, beside the plain read
// loops of libpng and libjpeg over the same bytes, so the cost of the stream callbacks and of
// the registry shows.
#include <benchmark/benchmark.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/io/MemoryFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderRegistry.h"

namespace {

// Each test image is 2048 x 2048, so an RGBA copy is 2048 * 2048 * 4 = 16,777,216 bytes and an RGB
// copy 12,582,912.
constexpr uint32_t kSide = 2048;

// A photo-like pattern: smooth gradients with some noise, so neither codec finds it trivial.
std::vector<unsigned char> makeRgba() {
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            // A linear congruential step from a fixed seed, so every run encodes the same bytes;
            // noise takes the top four bits, 0 to 15.
            seed = seed * 1664525u + 1013904223u;
            const unsigned noise = (seed >> 24) & 15;
            unsigned char* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
            p[0] = static_cast<unsigned char>((x / 8 + noise) & 255);
            p[1] = static_cast<unsigned char>((y / 8 + noise) & 255);
            p[2] = static_cast<unsigned char>(((x + y) / 16) & 255);
            // The shift binds before the mask, so alpha stays within 128..255; at x = y = 2047, x
            // * y >> 14 is 255, masked to 127, giving 128.
            p[3] = static_cast<unsigned char>(255 - ((x * y) >> 14 & 127));
        }
    }
    return pixels;
}

const std::vector<unsigned char>& pngBytes() {
    // Encoded once, on the first call, and shared by the engine and plain benchmarks of the same
    // codec, so the encoding is never timed.
    static const std::vector<unsigned char> bytes = [] {
        const std::vector<unsigned char> pixels = makeRgba();
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer the call only stores the needed size in size; a row stride of 0 means
        // packed rows of width * 4 bytes.
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
        std::vector<unsigned char> out(size);
        // Only this second, real write is checked; a failed encode ends the program rather than
        // timing garbage.
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
            std::abort();
        }
        // The second call stores the bytes actually written, which may be fewer than the estimate.
        out.resize(size);
        return out;
    }();
    return bytes;
}

const std::vector<unsigned char>& jpegBytes() {
    static const std::vector<unsigned char> bytes = [] {
        const std::vector<unsigned char> rgba = makeRgba();
        std::vector<unsigned char> row(static_cast<size_t>(kSide) * 3);
        jpeg_compress_struct cinfo;
        jpeg_error_mgr error;
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // libjpeg allocates buffer and grows it as needed; it is ours to free once the bytes are
        // copied out.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kSide;
        cinfo.image_height = kSide;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        // jpeg_write_scanlines advances next_scanline by the one row handed to it.
        while (cinfo.next_scanline < kSide) {
            const unsigned char* source =
                &rgba[static_cast<size_t>(cinfo.next_scanline) * kSide * 4];
            // JPEG has no alpha, so each row keeps the first three bytes of every four-byte pixel.
            for (uint32_t x = 0; x < kSide; ++x)
                std::memcpy(&row[x * 3], &source[x * 4], 3);
            JSAMPROW rowPointer = row.data();
            jpeg_write_scanlines(&cinfo, &rowPointer, 1);
        }
        jpeg_finish_compress(&cinfo);
        std::vector<unsigned char> out(buffer, buffer + size);
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return out;
    }();
    return bytes;
}

void loadThroughRegistry(benchmark::State& state, const std::vector<unsigned char>& bytes,
                         const char* name, int64_t bytesPerPixel) {
    vyk::CImageLoaderRegistry registry;
    // The memory file reads from the block without owning or changing it.
    std::vector<unsigned char> copy = bytes;
    // The copy and the registry are made outside the loop; each iteration times one memory file
    // plus one decode.
    for (auto _ : state) {
        auto* file = new vyk::CMemoryFile(copy.data(), static_cast<int32_t>(copy.size()),
                                          vyk::stringw(name), false);
        vyk::CImage* image = registry.loadImage(file, vyk::NameKey());
        if (image == nullptr) state.SkipWithError("the engine could not decode the image");
        benchmark::DoNotOptimize(image);
        if (image) image->drop();
        // Both the image and the file are reference-counted and dropped in each pass, so no
        // iteration keeps memory from the last.
        file->drop();
    }
    // Throughput counts decoded pixel bytes, not compressed input: 16,777,216 per PNG pass,
    // 12,582,912 per JPEG pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide *
                            bytesPerPixel);
}

void BM_EnginePng(benchmark::State& state) {
    loadThroughRegistry(state, pngBytes(), "bench.png", 4);
}

void BM_EngineJpeg(benchmark::State& state) {
    loadThroughRegistry(state, jpegBytes(), "bench.jpg", 3);
}

struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t position;
};

// libpng calls this for every chunk of input; position never passes size.
void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing against the remaining bytes avoids overflow in position + length; png_error jumps
    // back to the setjmp in BM_LibpngPlain.
    if (length > reader->size - reader->position) png_error(png, "Read Error");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// libpng's plain loop with the transforms the engine asks for on an RGBA file.
void BM_LibpngPlain(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = pngBytes();
    // Rows point into one buffer, 8192 bytes apart, built once so allocation stays out of the
    // timed loop.
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    for (uint32_t r = 0; r < kSide; ++r)
        rows[r] = &pixels[static_cast<size_t>(r) * kSide * 4];
    for (auto _ : state) {
        MemoryReader reader{bytes.data(), bytes.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // A nonzero return means png_error jumped here; the structs are freed before the benchmark
        // stops.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &reader, readFromMemory);
        png_read_info(png, info);
        // Swaps red and blue so rows come out in B, G, R, A byte order.
        png_set_bgr(png);
        // The transform must be applied to info before the image is read.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

// libjpeg's plain loop over a memory source, with the engine's output settings.
void BM_LibjpegPlain(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = jpegBytes();
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 3);
    std::vector<JSAMPROW> rows(kSide);
    for (uint32_t r = 0; r < kSide; ++r)
        rows[r] = &pixels[static_cast<size_t>(r) * kSide * 3];
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        // Reads the bytes directly, with no stream callback in between.
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        // The plain, cheaper chroma upsampling.
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Fewer rows than asked may come back, so each call resumes at output_scanline with
            // the rows still left.
            jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                                cinfo.output_height - cinfo.output_scanline);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 3);
}

}  // namespace

// Each engine benchmark is registered next to its plain counterpart, so their times print side by
// side.
BENCHMARK(BM_EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegPlain)->Unit(benchmark::kMillisecond);
