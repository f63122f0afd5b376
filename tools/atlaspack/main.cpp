// atlaspack: packs the PNG images of a folder into one atlas image and its atlas description.
//   atlaspack <input-folder> <out-basename> [--size N] [--padding P] [--subfolders]
// Writes <out-basename>.png and <out-basename>.xml. Every image becomes one atlas texture named
// after its file ("hero_walk0001.png"); with --subfolders the images of the folders below are
// packed too, named by their path below the input folder ("levels/common/Icons/Dance.png"), so
// that a request for that loose image finds the atlas frame once the atlas is loaded. Images
// are placed on shelves, tallest first, with P clear pixels (default 1) around each; the atlas
// is N x N, or without --size the smallest power-of-two square that holds them. The same
// folder always gives the same bytes.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/Rect.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Utf.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/DiskFile.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "engine/video/AtlasTextureCollection.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoader.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/PixelFormat.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr int32_t kDefaultPadding = 1;
constexpr int32_t kSmallestAutoSide = 16;

void printUsage(std::FILE* out) {
    std::fputs(
        "usage: atlaspack <input-folder> <out-basename> [--size N] [--padding P] [--subfolders]\n"
        "Packs every .png file of the folder into <out-basename>.png and writes the atlas\n"
        "description <out-basename>.xml. N: the atlas side (default: the smallest power of two\n"
        "that fits). P: clear pixels around each image (default 1). --subfolders: also the\n"
        "images of the folders below, named by their path below the input folder.\n",
        out);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "atlaspack: %s\n", message.c_str());
    return kExitFailure;
}

vyk::stringw widePath(const std::string& utf8) {
    return vyk::fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

// Whole decimal numbers in [low, high] only: "12px" or "-1" are usage errors.
bool parseOption(const char* text, int32_t low, int32_t high, int32_t& out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != 0 || value < low || value > high) return false;
    out = static_cast<int32_t>(value);
    return true;
}

struct Options {
    std::string input;
    std::string output;
    // 0: choose.
    int32_t side = 0;
    int32_t padding = kDefaultPadding;
    bool subfolders = false;
};

bool parseArguments(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--size") == 0) {
            if (++i >= argc || !parseOption(argv[i], 1, vyk::kMaxImageSide, options.side))
                return false;
        } else if (std::strcmp(arg, "--padding") == 0) {
            if (++i >= argc || !parseOption(argv[i], 0, vyk::kMaxImageSide, options.padding))
                return false;
        } else if (std::strcmp(arg, "--subfolders") == 0) {
            options.subfolders = true;
        } else if (arg[0] == '-' && arg[1] == '-') {
            return false;
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2 || positional[0].empty() || positional[1].empty()) return false;
    options.input = positional[0];
    options.output = positional[1];
    return true;
}

struct InputImage {
    // The file name, UTF-8, with the folders below the input folder ('/' between them).
    std::string name;
    vyk::RefPtr<vyk::CImage> image;
    vyk::recti placed;
};

bool hasPngExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == ".png";
}

// Adds the .png files of folder (named prefix + file name), and with subfolders those of the
// folders below, leaving out the atlas being written.
bool listImages(const fs::path& folder, const std::string& prefix, bool subfolders,
                const fs::path& atlasPath, int depth, std::vector<std::string>& names,
                std::string& error) {
    // Deep enough for any content tree; a link loop must not recurse forever.
    constexpr int kMaxDepth = 16;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    const fs::directory_iterator end;
    std::vector<std::string> below;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string fileName = entry.path().filename().string();
        if (subfolders && entry.is_directory(ec) && !ec) {
            below.push_back(fileName);
            continue;
        }
        if (!entry.is_regular_file(ec) || ec || !hasPngExtension(entry.path())) {
            ec.clear();
            continue;
        }
        if (fs::equivalent(entry.path(), atlasPath, ec)) continue;
        ec.clear();
        names.push_back(prefix + fileName);
    }
    if (ec) {
        error = "cannot read the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    for (const std::string& name : below) {
        if (depth >= kMaxDepth) {
            error = "folders nested too deep at " + (folder / name).string();
            return false;
        }
        if (!listImages(folder / name, prefix + name + "/", subfolders, atlasPath, depth + 1, names,
                        error))
            return false;
    }
    return true;
}

// The images to pack, sorted by name (bytes), leaving out the atlas being written so that
// packing twice into the same folder gives the same result.
bool collectImages(const fs::path& folder, const fs::path& atlasPath, bool subfolders,
                   std::vector<InputImage>& images, std::string& error) {
    std::vector<std::string> names;
    if (!listImages(folder, std::string(), subfolders, atlasPath, 0, names, error)) return false;
    std::sort(names.begin(), names.end());

    vyk::CImageLoaderRegistry* registry = vyk::getImageLoaderRegistry();
    for (const std::string& name : names) {
        const std::string path = (folder / name).string();
        auto file = vyk::RefPtr<vyk::IReadFile>::adopt(vyk::createReadFile(widePath(path)));
        if (!file) {
            error = "cannot open " + path;
            return false;
        }
        InputImage input;
        input.name = name;
        input.image = vyk::RefPtr<vyk::CImage>::adopt(
            registry->loadImage(file.get(), vyk::NameKey(nullptr, widePath(path))));
        if (!input.image || input.image->m_data == nullptr) {
            error = "cannot read the image " + path;
            return false;
        }
        images.push_back(std::move(input));
    }
    return true;
}

// Shelves from the top, each as tall as its first (tallest) image. False when the images do not
// fit into side x side.
bool packShelves(std::vector<InputImage>& images, const std::vector<size_t>& order, int64_t side,
                 int64_t padding) {
    int64_t x = padding;
    int64_t y = padding;
    int64_t shelfHeight = 0;
    for (const size_t index : order) {
        InputImage& input = images[index];
        const int64_t width = input.image->m_width;
        const int64_t height = input.image->m_height;
        if (x + width + padding > side && x > padding) {
            y += shelfHeight + padding;
            x = padding;
            shelfHeight = 0;
        }
        if (x + width + padding > side || y + height + padding > side) return false;
        input.placed =
            vyk::recti(static_cast<int32_t>(x), static_cast<int32_t>(y),
                       static_cast<int32_t>(x + width), static_cast<int32_t>(y + height));
        x += width + padding;
        shelfHeight = std::max(shelfHeight, height);
    }
    return true;
}

bool readAll(vyk::CVirtualFile* file, std::vector<uint8_t>& bytes) {
    bytes.resize(static_cast<size_t>(file->getSize()));
    if (!file->seek(0)) return false;
    return bytes.empty() || file->read(bytes.data(), file->getSize()) == file->getSize();
}

bool writeAtlasImage(const vyk::CImage* atlas, const std::string& path) {
    auto memory = vyk::RefPtr<vyk::CVirtualFile>::adopt(
        new vyk::CVirtualFile(vyk::stringw(u"atlas.png"), 1 << 16));
    if (!vyk::getImageLoaderRegistry()->writeImage(atlas, memory.get(), nullptr)) return false;
    std::vector<uint8_t> bytes;
    return readAll(memory.get(), bytes) &&
           vyk::writeFileAtomically(widePath(path), bytes.data(), bytes.size());
}

bool writeDescription(const std::vector<InputImage>& images, const std::string& imageName,
                      const std::string& path) {
    auto collection = vyk::RefPtr<vyk::CAtlasTextureCollection>::adopt(
        new vyk::CAtlasTextureCollection(vyk::NameKey()));
    collection->m_textureFileNames.push_back(widePath(imageName));
    for (const InputImage& input : images) {
        vyk::AtlasTextureEntry entry;
        entry.name = widePath(input.name);
        entry.textureIndex = 0;
        entry.rect = input.placed;
        collection->m_entries.push_back(entry);
    }

    auto memory = vyk::RefPtr<vyk::CVirtualFile>::adopt(
        new vyk::CVirtualFile(vyk::stringw(u"atlas.xml"), 1 << 12));
    {
        auto writer = vyk::RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(memory.get()));
        writer->writeXMLHeader();
        if (!collection->writeXml(writer.get())) return false;
    }
    std::vector<uint8_t> bytes;
    return readAll(memory.get(), bytes) &&
           vyk::writeFileAtomically(widePath(path), bytes.data(), bytes.size());
}

int run(const Options& options) {
    const fs::path folder(options.input);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return fail("not a folder: " + options.input);

    const std::string atlasPath = options.output + ".png";
    const std::string descriptionPath = options.output + ".xml";
    std::vector<InputImage> images;
    std::string error;
    if (!collectImages(folder, fs::path(atlasPath), options.subfolders, images, error))
        return fail(error);
    if (images.empty()) return fail("no .png images in " + options.input);

    // Tallest first packs shelves tightly; ties keep name order, so the layout is fixed.
    std::vector<size_t> order(images.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&images](size_t a, size_t b) {
        const vyk::CImage& imageA = *images[a].image;
        const vyk::CImage& imageB = *images[b].image;
        if (imageA.m_height != imageB.m_height) return imageA.m_height > imageB.m_height;
        return imageA.m_width > imageB.m_width;
    });

    int32_t side = options.side;
    if (side > 0) {
        if (!packShelves(images, order, side, options.padding)) {
            return fail("the images do not fit into " + std::to_string(side) + " x " +
                        std::to_string(side) + " with padding " + std::to_string(options.padding));
        }
    } else {
        for (int32_t candidate = kSmallestAutoSide; candidate <= vyk::kMaxImageSide;
             candidate *= 2) {
            if (packShelves(images, order, candidate, options.padding)) {
                side = candidate;
                break;
            }
        }
        if (side == 0) {
            return fail("the images do not fit into the largest atlas (" +
                        std::to_string(vyk::kMaxImageSide) + " pixels square)");
        }
    }

    auto atlas =
        vyk::RefPtr<vyk::CImage>::adopt(new vyk::CImage(vyk::NameKey(), vyk::A8R8G8B8, side, side));
    if (atlas->m_data == nullptr) return fail("cannot allocate the atlas image");
    atlas->fill(vyk::color(0u));
    for (const InputImage& input : images) {
        if (!vyk::blitImage(atlas.get(), input.image.get(), input.placed.x1, input.placed.y1))
            return fail("cannot copy " + input.name + " into the atlas");
    }

    if (!writeAtlasImage(atlas.get(), atlasPath)) return fail("cannot write " + atlasPath);
    const std::string imageName = fs::path(atlasPath).filename().string();
    if (!writeDescription(images, imageName, descriptionPath))
        return fail("cannot write " + descriptionPath);

    std::printf("atlaspack: %zu images into %s (%d x %d)\n", images.size(), atlasPath.c_str(), side,
                side);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        printUsage(stdout);
        return kExitOk;
    }
    Options options;
    if (!parseArguments(argc, argv, options)) {
        printUsage(stderr);
        return kExitUsage;
    }
    return run(options);
}
