// atlaspack: packs the PNG images of a folder into one atlas image and its atlas description.
//   atlaspack <input-folder> <out-basename> [--size N] [--padding P] [--subfolders]
//             [--trim] [--keep PREFIX]...
// Writes <out-basename>.png and <out-basename>.xml. Every image becomes one atlas texture named
// after its file ("hero_walk0001.png"); with --subfolders the images of the folders below are
// packed too, named by their path below the input folder ("levels/common/Icons/Dance.png"), so
// that a request for that loose image finds the atlas frame once the atlas is loaded. With
// --trim the clear border of each image is left out of the atlas and written as the frame's
// space before and after it, so that the frame still draws at its place and size; images
// whose names start with a --keep prefix stay whole (for nodes that draw the rectangle alone).
// Images of the same pixels are stored once, their names sharing the rectangle. Images are
// placed on shelves, tallest first, with P clear pixels (default 1) around each; the atlas is
// N x N, or without --size the smallest power-of-two page (twice as wide as high, or square)
// that holds them. The same folder always gives the same bytes.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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
// Clear pixels a trimmed image keeps around what it shows: a frame drawn between pixels
// still gets the soft edge that filtering gives it from its own clear border.
constexpr int32_t kTrimMargin = 1;

void printUsage(std::FILE* out) {
    std::fputs(
        "usage: atlaspack <input-folder> <out-basename> [--size N] [--padding P] [--subfolders]\n"
        "                 [--trim] [--keep PREFIX]...\n"
        "Packs every .png file of the folder into <out-basename>.png and writes the atlas\n"
        "description <out-basename>.xml. N: the atlas side (default: the smallest power-of-two\n"
        "page that fits). P: clear pixels around each image (default 1). --subfolders: also the\n"
        "images of the folders below, named by their path below the input folder. --trim: the\n"
        "clear border of each image is not stored, only its size; --keep: images whose names\n"
        "start with PREFIX are stored whole. Images of the same pixels are stored once.\n",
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
    bool trim = false;
    std::vector<std::string> keep;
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
        } else if (std::strcmp(arg, "--trim") == 0) {
            options.trim = true;
        } else if (std::strcmp(arg, "--keep") == 0) {
            if (++i >= argc || argv[i][0] == 0) return false;
            options.keep.emplace_back(argv[i]);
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
    // A8R8G8B8; after trimming only the part that is stored.
    vyk::RefPtr<vyk::CImage> image;
    // Clear pixels trimmed away left and above, and right and below.
    vyk::vector2d spaceBefore;
    vyk::vector2d spaceAfter;
    // The image of the same pixels stored in its place; -1 when this one is stored.
    int64_t sameAs = -1;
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
        auto loaded = vyk::RefPtr<vyk::CImage>::adopt(
            registry->loadImage(file.get(), vyk::NameKey(nullptr, widePath(path))));
        if (!loaded || loaded->m_data == nullptr) {
            error = "cannot read the image " + path;
            return false;
        }
        // One format for all, so that equal pixels are equal bytes.
        input.image = vyk::RefPtr<vyk::CImage>::adopt(
            new vyk::CImage(vyk::NameKey(), vyk::A8R8G8B8, loaded.get()));
        if (input.image->m_data == nullptr) {
            error = "cannot convert the image " + path;
            return false;
        }
        images.push_back(std::move(input));
    }
    return true;
}

bool isKept(const std::string& name, const std::vector<std::string>& keep) {
    for (const std::string& prefix : keep) {
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// Cuts the image down to the box of its pixels that are not wholly clear, kTrimMargin wider
// on each side where the image has room, and records what was cut as space. A wholly clear
// image keeps one clear pixel.
bool trimImage(InputImage& input) {
    const vyk::CImage& image = *input.image;
    int32_t left = image.m_width;
    int32_t top = image.m_height;
    int32_t right = 0;
    int32_t bottom = 0;
    for (int32_t y = 0; y < image.m_height; ++y) {
        for (int32_t x = 0; x < image.m_width; ++x) {
            if (image.getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getAlpha() == 0)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (right <= left) {
        left = 0;
        top = 0;
        right = 1;
        bottom = 1;
    } else {
        left = std::max(0, left - kTrimMargin);
        top = std::max(0, top - kTrimMargin);
        right = std::min(image.m_width, right + kTrimMargin);
        bottom = std::min(image.m_height, bottom + kTrimMargin);
    }
    if (left == 0 && top == 0 && right == image.m_width && bottom == image.m_height) return true;

    const int32_t width = right - left;
    const int32_t height = bottom - top;
    auto cut = vyk::RefPtr<vyk::CImage>::adopt(
        new vyk::CImage(vyk::NameKey(), vyk::A8R8G8B8, width, height));
    if (cut->m_data == nullptr) return false;
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(cut->m_data + static_cast<size_t>(y) * static_cast<size_t>(cut->m_pitch),
                    image.m_data +
                        static_cast<size_t>(top + y) * static_cast<size_t>(image.m_pitch) +
                        static_cast<size_t>(left) * static_cast<size_t>(image.m_bytesPerPixel),
                    static_cast<size_t>(width) * static_cast<size_t>(cut->m_bytesPerPixel));
    }
    input.spaceBefore = vyk::vector2d(static_cast<float>(left), static_cast<float>(top));
    input.spaceAfter = vyk::vector2d(static_cast<float>(image.m_width - right),
                                     static_cast<float>(image.m_height - bottom));
    input.image = cut;
    return true;
}

// Points every image at the first one of the same size and pixels.
void findDuplicates(std::vector<InputImage>& images) {
    std::map<std::string, size_t> firstOf;
    for (size_t i = 0; i < images.size(); ++i) {
        const vyk::CImage& image = *images[i].image;
        std::string key =
            std::to_string(image.m_width) + "x" + std::to_string(image.m_height) + ":";
        key.append(reinterpret_cast<const char*>(image.m_data),
                   static_cast<size_t>(image.m_pitch) * static_cast<size_t>(image.m_height));
        const auto found = firstOf.emplace(std::move(key), i);
        if (!found.second) images[i].sameAs = static_cast<int64_t>(found.first->second);
    }
}

// Shelves from the top, each as tall as its first (tallest) image. False when the images do not
// fit into width x height.
bool packShelves(std::vector<InputImage>& images, const std::vector<size_t>& order, int64_t width,
                 int64_t height, int64_t padding) {
    int64_t x = padding;
    int64_t y = padding;
    int64_t shelfHeight = 0;
    for (const size_t index : order) {
        InputImage& input = images[index];
        const int64_t imageWidth = input.image->m_width;
        const int64_t imageHeight = input.image->m_height;
        if (x + imageWidth + padding > width && x > padding) {
            y += shelfHeight + padding;
            x = padding;
            shelfHeight = 0;
        }
        if (x + imageWidth + padding > width || y + imageHeight + padding > height) return false;
        input.placed =
            vyk::recti(static_cast<int32_t>(x), static_cast<int32_t>(y),
                       static_cast<int32_t>(x + imageWidth), static_cast<int32_t>(y + imageHeight));
        x += imageWidth + padding;
        shelfHeight = std::max(shelfHeight, imageHeight);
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
        entry.spaceBefore = input.spaceBefore;
        entry.spaceAfter = input.spaceAfter;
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
    if (options.trim) {
        for (InputImage& input : images) {
            if (isKept(input.name, options.keep)) continue;
            if (!trimImage(input)) return fail("cannot trim " + input.name);
        }
    }
    findDuplicates(images);

    // Tallest first packs shelves tightly; ties keep name order, so the layout is fixed.
    std::vector<size_t> order;
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i].sameAs < 0) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&images](size_t a, size_t b) {
        const vyk::CImage& imageA = *images[a].image;
        const vyk::CImage& imageB = *images[b].image;
        if (imageA.m_height != imageB.m_height) return imageA.m_height > imageB.m_height;
        return imageA.m_width > imageB.m_width;
    });

    int32_t width = options.side;
    int32_t height = options.side;
    if (width > 0) {
        if (!packShelves(images, order, width, height, options.padding)) {
            return fail("the images do not fit into " + std::to_string(width) + " x " +
                        std::to_string(height) + " with padding " +
                        std::to_string(options.padding));
        }
    } else {
        // Pages by size: half a square, then the square.
        for (int32_t side = kSmallestAutoSide; side <= vyk::kMaxImageSide && width == 0;
             side *= 2) {
            for (const int32_t pageHeight : {side / 2, side}) {
                if (packShelves(images, order, side, pageHeight, options.padding)) {
                    width = side;
                    height = pageHeight;
                    break;
                }
            }
        }
        if (width == 0) {
            return fail("the images do not fit into the largest atlas (" +
                        std::to_string(vyk::kMaxImageSide) + " pixels square)");
        }
    }
    for (InputImage& input : images) {
        if (input.sameAs >= 0) input.placed = images[static_cast<size_t>(input.sameAs)].placed;
    }

    auto atlas = vyk::RefPtr<vyk::CImage>::adopt(
        new vyk::CImage(vyk::NameKey(), vyk::A8R8G8B8, width, height));
    if (atlas->m_data == nullptr) return fail("cannot allocate the atlas image");
    atlas->fill(vyk::color(0u));
    for (const InputImage& input : images) {
        if (input.sameAs >= 0) continue;
        if (!vyk::blitImage(atlas.get(), input.image.get(), input.placed.x1, input.placed.y1))
            return fail("cannot copy " + input.name + " into the atlas");
    }

    if (!writeAtlasImage(atlas.get(), atlasPath)) return fail("cannot write " + atlasPath);
    const std::string imageName = fs::path(atlasPath).filename().string();
    if (!writeDescription(images, imageName, descriptionPath))
        return fail("cannot write " + descriptionPath);

    std::printf("atlaspack: %zu images (%zu stored) into %s (%d x %d)\n", images.size(),
                order.size(), atlasPath.c_str(), width, height);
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
