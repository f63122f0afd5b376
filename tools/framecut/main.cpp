// framecut: cuts a sheet of equal frames, rendered in one go, into one PNG file per frame.
//   framecut <sheet.png> <frame-width> <frame-height> <out-folder> <name>...
// The frames lie row by row, left to right, as many to a row as the sheet's width holds; the
// n-th name is the file the n-th frame is written to (below the out folder, which must exist).
// A figure's poses are drawn into one sheet because one renderer run per pose costs far more
// than the drawing itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/ReadFile.h"
#include "engine/io/WriteFile.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoader.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/PixelFormat.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "framecut: %s\n", message.c_str());
    return kExitFailure;
}

vyk::stringw widePath(const std::string& utf8) {
    return vyk::fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

bool parseSide(const char* text, int32_t& out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != 0 || value < 1 || value > vyk::kMaxImageSide) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// A name is a file of the out folder or below it, never outside.
bool isSafeName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t width = 0;
    int32_t height = 0;
    if (argc < 6 || !parseSide(argv[2], width) || !parseSide(argv[3], height)) {
        std::fputs(
            "usage: framecut <sheet.png> <frame-width> <frame-height> <out-folder> "
            "<name>...\n",
            stderr);
        return kExitUsage;
    }
    const std::string sheetPath = argv[1];
    auto file = vyk::RefPtr<vyk::IReadFile>::adopt(vyk::createReadFile(widePath(sheetPath)));
    if (!file) return fail("cannot open " + sheetPath);
    vyk::CImageLoaderRegistry* registry = vyk::getImageLoaderRegistry();
    auto loaded = vyk::RefPtr<vyk::CImage>::adopt(
        registry->loadImage(file.get(), vyk::NameKey(nullptr, widePath(sheetPath))));
    if (!loaded || loaded->m_data == nullptr) return fail("cannot read the image " + sheetPath);
    auto sheet = vyk::RefPtr<vyk::CImage>::adopt(
        new vyk::CImage(vyk::NameKey(), vyk::A8R8G8B8, loaded.get()));
    if (sheet->m_data == nullptr) return fail("cannot convert the image " + sheetPath);

    const int32_t columns = sheet->m_width / width;
    const int32_t frames = argc - 5;
    if (columns == 0 || (frames + columns - 1) / columns > sheet->m_height / height)
        return fail("the sheet holds fewer than " + std::to_string(frames) + " frames");

    const std::string folder = argv[4];
    for (int32_t i = 0; i < frames; ++i) {
        const std::string name = argv[5 + i];
        if (!isSafeName(name)) return fail("not a file name below the out folder: " + name);
        auto frame = vyk::RefPtr<vyk::CImage>::adopt(
            new vyk::CImage(vyk::NameKey(), vyk::A8R8G8B8, width, height));
        if (frame->m_data == nullptr) return fail("cannot allocate a frame");
        const size_t left = static_cast<size_t>(i % columns) * static_cast<size_t>(width);
        const size_t top = static_cast<size_t>(i / columns) * static_cast<size_t>(height);
        const size_t rowBytes = static_cast<size_t>(frame->m_pitch);
        for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
            std::memcpy(frame->m_data + y * rowBytes,
                        sheet->m_data + (top + y) * static_cast<size_t>(sheet->m_pitch) +
                            left * static_cast<size_t>(sheet->m_bytesPerPixel),
                        rowBytes);
        }
        const std::string path = folder + "/" + name;
        auto out = vyk::RefPtr<vyk::IWriteFile>::adopt(vyk::createWriteFile(widePath(path), false));
        if (!out || !registry->writeImage(frame.get(), out.get(), nullptr))
            return fail("cannot write " + path);
    }
    return kExitOk;
}
