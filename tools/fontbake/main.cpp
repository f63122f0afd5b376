// fontbake: renders the characters of a TrueType font at one pixel size into a glyph image and
// the bitmap font file that describes it.
//   fontbake <font.ttf> <pixel-size> <out-basename> [--chars <ranges>]
// Writes <out-basename>.png (white glyphs, coverage in alpha, as grey and alpha with every grey
// white) and <out-basename>.vfnt. Ranges
// are comma-separated code points or spans, decimal or 0x-hex ("32-126,0xA0-0xFF", the
// default). Characters the font lacks are left out. The same font and options always give the
// same bytes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Utf.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoader.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/PixelFormat.h"

namespace fs = std::filesystem;

namespace {

// The three exit codes of the tool: fail() returns kExitFailure for every error met while baking,
// and main returns kExitUsage after printing the usage text to stderr when the arguments do not
// parse.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Parsed by parseRanges exactly like a --chars value; it gives 95 code points from 32 to 126 and
// 96 from 0xA0 to 0xFF, 191 characters in all.
constexpr const char* kDefaultRanges = "32-126,0xA0-0xFF";
// Bounds for the pixel-size argument, checked by parseNumber in parseArguments; the usage text
// states the same 4 to 512.
constexpr int32_t kMinPixelSize = 4;
constexpr int32_t kMaxPixelSize = 512;
// Clear pixels around each glyph: text quads sample half a texel beyond the glyph rectangle,
// and bilinear filtering reaches one more.
constexpr int32_t kPadding = 2;
// The first page side bake tries: 16 x 8, then 16 x 16, 32 x 16, 32 x 32, and so on, doubling up
// to vyk::kMaxImageSide.
constexpr int32_t kSmallestSide = 16;

// Written to stdout for -h or --help, and to stderr when the arguments are refused.
void printUsage(std::FILE* out) {
    std::fputs(
        "usage: fontbake <font.ttf> <pixel-size> <out-basename> [--chars <ranges>]\n"
        "Renders the characters into <out-basename>.png and writes the bitmap font\n"
        "<out-basename>.vfnt. pixel-size: 4 to 512. ranges: comma-separated code points or\n"
        "spans such as 32-126,0xA0-0xFF (the default), from 0x20 to 0xFFFF, no surrogates.\n",
        out);
}

// Returns kExitFailure so that a caller can end with return fail(...).
int fail(const std::string& message) {
    std::fprintf(stderr, "fontbake: %s\n", message.c_str());
    return kExitFailure;
}

// Converts a UTF-8 path or file name into the engine's wide string, for the file writers and the
// texture name in the font file.
vyk::stringw widePath(const std::string& utf8) {
    return vyk::fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

// A whole number, decimal or 0x-hex, nothing after it.
bool parseNumber(const std::string& text, long low, long high, long& out) {
    // The first character must be a digit, so a sign, a space or an empty item is refused before
    // strtol sees it. Base 0 also reads a leading 0 as octal: "010" gives 8.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    // errno catches a value too large for long, and *end != 0 refuses trailing text such as "12px"
    // or "0x20z".
    if (errno != 0 || *end != 0 || value < low || value > high) return false;
    out = value;
    return true;
}

// These code points exist only as halves of a UTF-16 pair, so one of them cannot stand alone as
// the single unit the font file writes.
bool isSurrogate(long c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Sorted code points without duplicates. Control characters and surrogates are refused: the
// font file holds one UTF-16 unit per character in an XML attribute.
bool parseRanges(const std::string& text, std::vector<uint32_t>& out) {
    std::vector<uint32_t> codes;
    size_t start = 0;
    // Using <= lets the item after the last comma be read. An empty text or a trailing comma
    // yields an empty item, which parseNumber refuses, so "32-126," fails as a whole.
    while (start <= text.size()) {
        // find gives npos when no comma is left; min turns it into the end of the text.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        // No number can begin with '-', so a leading dash leaves an empty first part, which is
        // refused.
        const size_t dash = item.find('-');
        long first = 0;
        long last = 0;
        if (dash == std::string::npos) {
            if (!parseNumber(item, 0x20, 0xFFFF, first)) return false;
            last = first;
        } else if (!parseNumber(item.substr(0, dash), 0x20, 0xFFFF, first) ||
                   !parseNumber(item.substr(dash + 1), 0x20, 0xFFFF, last) || last < first) {
            return false;
        }
        // A span is expanded code point by code point. One surrogate inside it refuses the whole
        // argument, for example "0xD000-0xE000".
        for (long c = first; c <= last; ++c) {
            if (isSurrogate(c)) return false;
            codes.push_back(static_cast<uint32_t>(c));
        }
        // When the item ended at the text's end, start becomes size + 1 and the loop stops.
        start = comma + 1;
    }
    // Overlaps merge here: "65-70,68-72" gives 65 to 72 once each. bake renders in this ascending
    // order.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    out = std::move(codes);
    return !out.empty();
}

// Filled only by parseArguments; characters are sorted and hold no duplicates.
struct Options {
    std::string fontPath;
    int32_t pixelSize = 0;
    std::string output;
    std::vector<uint32_t> characters;
};

bool parseArguments(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    std::string ranges = kDefaultRanges;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A repeated --chars replaces the earlier one. The ranges are parsed only after the loop,
        // so only the last value counts.
        if (std::strcmp(arg, "--chars") == 0) {
            if (++i >= argc) return false;
            ranges = argv[i];
        } else if (arg[0] == '-' && arg[1] == '-') {
            return false;
        } else {
            positional.emplace_back(arg);
        }
    }
    // Exactly three positional arguments: font, pixel size and output base name. The pixel size
    // also accepts hex, so "0x20" means 32.
    if (positional.size() != 3 || positional[0].empty() || positional[2].empty()) return false;
    long size = 0;
    if (!parseNumber(positional[1], kMinPixelSize, kMaxPixelSize, size)) return false;
    options.fontPath = positional[0];
    options.pixelSize = static_cast<int32_t>(size);
    options.output = positional[2];
    return parseRanges(ranges, options.characters);
}

// Filled by renderGlyph. pack sets x and y, and writeImage and writeFont read the result. left and
// top are the bitmap's offset from the pen position and the baseline, in pixels; x and y are its
// top-left corner in the glyph image.
struct BakedGlyph {
    uint32_t character = 0;
    FT_UInt glyphIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Coverage, one byte per pixel, rows top down.
    std::vector<uint8_t> coverage;
    int32_t left = 0;
    int32_t top = 0;
    // Pen advance in whole pixels.
    int32_t advance = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// 26.6 fixed point to whole pixels, halves away from zero, the same on every machine.
int32_t roundPixels(FT_Pos value) {
    // One pixel is 64 units. For example, 96 gives (96 + 32) / 64 = 2, -96 gives -2, and 31 gives
    // 0. The sign is handled apart so that integer division never rounds toward zero on a negative
    // value.
    return value >= 0 ? static_cast<int32_t>((value + 32) / 64)
                      : -static_cast<int32_t>((-value + 32) / 64);
}

// Returns false with an empty error when the font has no glyph for the character, and bake only
// counts it as missing. A false return with an error set stops the bake.
bool renderGlyph(FT_Face face, uint32_t character, BakedGlyph& glyph, std::string& error) {
    glyph.character = character;
    glyph.glyphIndex = FT_Get_Char_Index(face, character);
    if (glyph.glyphIndex == 0) return false;
    if (FT_Load_Glyph(face, glyph.glyphIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        error = "cannot render character " + std::to_string(character);
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.height = static_cast<int32_t>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = roundPixels(slot->advance.x);
    glyph.coverage.assign(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height), 0);
    for (int32_t row = 0; row < glyph.height; ++row) {
        // A negative pitch means the rows are stored bottom up from buffer. The top-down row r
        // then lies (height - 1 - r) rows of |pitch| in: with height 10, row 0 is 9 rows past
        // buffer.
        const long pitch = bitmap.pitch;
        const uint8_t* line =
            bitmap.buffer + (pitch >= 0 ? row * pitch : (row - glyph.height + 1) * pitch);
        for (int32_t column = 0; column < glyph.width; ++column) {
            uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                // Scales the levels to 0..255. With 256 grays the divisor is 255 and values stay
                // as they are; with 16 grays, level 15 becomes 255. A count of 0 or 1 falls back
                // to 255.
                const unsigned grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
                value = static_cast<uint8_t>(line[column] * 255u / grays);
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit per pixel, most significant bit first. Column 10 reads byte 1 with mask
                // 0x80 >> 2 = 0x20.
                value = (line[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
            } else {
                // Any other pixel mode ends the whole bake.
                error = "unsupported bitmap mode for character " + std::to_string(character);
                return false;
            }
            glyph.coverage[static_cast<size_t>(row) * static_cast<size_t>(glyph.width) +
                           static_cast<size_t>(column)] = value;
        }
    }
    return true;
}

// Shelves from the top, tallest glyphs first. False when they do not fit into width x height.
bool pack(std::vector<BakedGlyph>& glyphs, const std::vector<size_t>& order, int32_t width,
          int32_t height) {
    // Every call rewrites x and y of each glyph it reaches, so a failed attempt leaves stale
    // positions. Only the last, successful call in bake decides the layout.
    int64_t x = kPadding;
    int64_t y = kPadding;
    int64_t shelfHeight = 0;
    for (const size_t index : order) {
        BakedGlyph& glyph = glyphs[index];
        // A new shelf starts only when the current one already holds a glyph. Otherwise a glyph
        // wider than the page fails the check below instead of opening empty shelves.
        if (x + glyph.width + kPadding > width && x > kPadding) {
            y += shelfHeight + kPadding;
            x = kPadding;
            shelfHeight = 0;
        }
        // Padding must also fit to the right and below. With width 16, a 12-pixel glyph fits: 2 +
        // 12 + 2 = 16. A glyph with an empty bitmap, such as a space, still uses 2 pixels of x.
        if (x + glyph.width + kPadding > width || y + glyph.height + kPadding > height)
            return false;
        glyph.x = static_cast<int32_t>(x);
        glyph.y = static_cast<int32_t>(y);
        x += glyph.width + kPadding;
        shelfHeight = std::max<int64_t>(shelfHeight, glyph.height);
    }
    return true;
}

// The memory file was just written, so its position sits at the end and must go back to 0 before
// reading. An empty file succeeds without reading.
bool readAll(vyk::CVirtualFile* file, std::vector<uint8_t>& bytes) {
    bytes.resize(static_cast<size_t>(file->getSize()));
    if (!file->seek(0)) return false;
    return bytes.empty() || file->read(bytes.data(), file->getSize()) == file->getSize();
}

// Copies what was built in memory into the file at path through writeFileAtomically.
bool writeMemoryFile(vyk::CVirtualFile* memory, const std::string& path) {
    std::vector<uint8_t> bytes;
    return readAll(memory, bytes) &&
           vyk::writeFileAtomically(widePath(path), bytes.data(), bytes.size());
}

bool writeImage(const std::vector<BakedGlyph>& glyphs, int32_t width, int32_t height,
                const std::string& path) {
    // White under the coverage everywhere, the space between glyphs too: written as white grey
    // with alpha, which the game keeps as a one-byte alpha texture.
    auto image =
        vyk::RefPtr<vyk::CImage>::adopt(new vyk::CImage(vyk::NameKey(), vyk::A8, width, height));
    // A null buffer means the allocation failed. writeImage then returns false, and bake reports
    // that the image cannot be written.
    if (image->m_data == nullptr) return false;
    // Alpha 0 everywhere, so the padding and unused parts of the page stay clear.
    image->fill(vyk::color(0u));
    for (const BakedGlyph& glyph : glyphs) {
        // Glyphs without a bitmap have no pixels to copy but keep their entry in the font file.
        if (glyph.width <= 0) continue;
        for (int32_t row = 0; row < glyph.height; ++row) {
            // A8 uses one byte per pixel, so glyph.x is also the byte offset within the row.
            uint8_t* line = image->m_data + static_cast<size_t>(glyph.y + row) * image->m_pitch;
            std::memcpy(line + glyph.x,
                        glyph.coverage.data() + static_cast<size_t>(row) * glyph.width,
                        static_cast<size_t>(glyph.width));
        }
    }
    // The PNG is encoded into memory first and only then written out by writeMemoryFile.
    auto memory = vyk::RefPtr<vyk::CVirtualFile>::adopt(
        new vyk::CVirtualFile(vyk::stringw(u"glyphs.png"), 1 << 16));
    return vyk::getImageLoaderRegistry()->writeImage(image.get(), memory.get(), nullptr) &&
           writeMemoryFile(memory.get(), path);
}

// Joins the values with commas in decimal: {4, -2} gives "4,-2".
vyk::stringw numberList(std::initializer_list<int32_t> values) {
    vyk::stringw text;
    bool first = true;
    for (const int32_t value : values) {
        if (!first) text.appendChar(u',');
        text.append(vyk::stringw::fromInt(value));
        first = false;
    }
    return text;
}

// Two character codes and the whole-pixel amount from FreeType's kerning between them, in that
// order.
struct KerningPair {
    uint32_t first;
    uint32_t second;
    int32_t amount;
};

// Vertical layout: every glyph gets the space above it (b.y) and below it (a.y) that puts its
// baseline at lineTop, so height + b.y + a.y is the line height for all of them.
bool writeFont(const std::vector<BakedGlyph>& glyphs, const std::vector<KerningPair>& pairs,
               int32_t lineTop, int32_t lineHeight, const std::string& imageName,
               const std::string& path) {
    // The block below ends the writer's scope before writeMemoryFile reads the bytes back.
    auto memory = vyk::RefPtr<vyk::CVirtualFile>::adopt(
        new vyk::CVirtualFile(vyk::stringw(u"font.vfnt"), 1 << 16));
    {
        auto writer = vyk::RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(memory.get()));
        writer->writeXMLHeader();
        writer->writeElement(u"Font", false, u"Type", u"Bitmap");
        writer->writeLineBreak();
        writer->writeElement(u"Texture", true, u"Filename", widePath(imageName).c_str());
        writer->writeLineBreak();
        for (const BakedGlyph& glyph : glyphs) {
            // One UTF-16 unit; parseRanges guarantees the code point fits in it.
            const char16_t character[2] = {static_cast<char16_t>(glyph.character), 0};
            // Worked case: lineTop 12 and top 9 give above 3; lineHeight 16 and height 9 give
            // below 4; advance 10, left 1 and width 7 give after 2. In every case left + width +
            // after equals the advance.
            const int32_t above = lineTop - glyph.top;
            const int32_t below = lineHeight - above - glyph.height;
            const int32_t after = glyph.advance - glyph.left - glyph.width;
            // r is the glyph rectangle in the image as x1,y1,x2,y2 with the right and bottom edges
            // exclusive. b holds the space before and above, a the space after and below.
            writer->writeElement(
                u"c", true, u"c", character, u"r",
                numberList({glyph.x, glyph.y, glyph.x + glyph.width, glyph.y + glyph.height})
                    .c_str(),
                u"b", numberList({glyph.left, above}).c_str(), u"a",
                numberList({after, below}).c_str(), u"i", u"0");
            writer->writeLineBreak();
        }
        for (const KerningPair& pair : pairs) {
            // The pair is written as two units: first character, then second.
            const char16_t characters[3] = {static_cast<char16_t>(pair.first),
                                            static_cast<char16_t>(pair.second), 0};
            writer->writeElement(u"k", true, u"c", characters, u"k",
                                 vyk::stringw::fromInt(pair.amount).c_str());
            writer->writeLineBreak();
        }
        writer->writeClosingTag(u"Font");
        writer->writeLineBreak();
    }
    return writeMemoryFile(memory.get(), path);
}

int bake(FT_Face face, const Options& options) {
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(options.pixelSize)) != 0)
        return fail("cannot set the pixel size " + std::to_string(options.pixelSize));

    std::vector<BakedGlyph> glyphs;
    size_t missing = 0;
    for (const uint32_t character : options.characters) {
        BakedGlyph glyph;
        std::string error;
        if (renderGlyph(face, character, glyph, error)) {
            glyphs.push_back(std::move(glyph));
        } else if (!error.empty()) {
            return fail(error);
        } else {
            ++missing;
        }
    }
    if (glyphs.empty()) return fail("the font has none of the requested characters");

    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Tallest first, so each shelf's height comes from its first glyph. The stable sort keeps ties
    // in code-point order, which keeps the output the same from run to run.
    std::stable_sort(order.begin(), order.end(),
                     [&glyphs](size_t a, size_t b) { return glyphs[a].height > glyphs[b].height; });
    // The smallest power-of-two page, half as high as wide or square: the texture takes the
    // whole page, filled or not.
    int32_t width = 0;
    int32_t height = 0;
    // For example, if 32 x 16 fails and 32 x 32 fits, the page is 32 x 32. The loop stops as soon
    // as width is set.
    for (int32_t candidate = kSmallestSide; candidate <= vyk::kMaxImageSide && width == 0;
         candidate *= 2) {
        for (const int32_t rows : {candidate / 2, candidate}) {
            if (pack(glyphs, order, candidate, rows)) {
                width = candidate;
                height = rows;
                break;
            }
        }
    }
    if (width == 0) return fail("the glyphs do not fit into the largest image");

    // Starts from the face's ascender and descender, then widens to any glyph that reaches beyond
    // them. With lineTop 12, lineBottom -3 and a glyph of top 13 and height 17 (bottom -4), the
    // line runs from 13 to -4, height 17. This keeps every glyph's above and below non-negative.
    int32_t lineTop = roundPixels(face->size->metrics.ascender);
    int32_t lineBottom = roundPixels(face->size->metrics.descender);
    for (const BakedGlyph& glyph : glyphs) {
        lineTop = std::max(lineTop, glyph.top);
        lineBottom = std::min(lineBottom, glyph.top - glyph.height);
    }
    const int32_t lineHeight = lineTop - lineBottom;

    std::vector<KerningPair> pairs;
    // Every ordered pair of baked glyphs is queried: 191 characters mean 36481 queries. A failed
    // query is skipped, and only amounts that round to a non-zero pixel value are written.
    if (FT_HAS_KERNING(face)) {
        for (const BakedGlyph& first : glyphs) {
            for (const BakedGlyph& second : glyphs) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face, first.glyphIndex, second.glyphIndex, FT_KERNING_DEFAULT,
                                   &delta) != 0)
                    continue;
                const int32_t amount = roundPixels(delta.x);
                if (amount != 0) pairs.push_back({first.character, second.character, amount});
            }
        }
    }

    const std::string imagePath = options.output + ".png";
    const std::string fontPath = options.output + ".vfnt";
    // The image is written first. The font names it by file name alone, without the folder part of
    // out-basename.
    if (!writeImage(glyphs, width, height, imagePath)) return fail("cannot write " + imagePath);
    const std::string imageName = fs::path(imagePath).filename().string();
    if (!writeFont(glyphs, pairs, lineTop, lineHeight, imageName, fontPath))
        return fail("cannot write " + fontPath);

    std::printf("fontbake: %zu glyphs (%zu missing), %zu kerning pairs into %s (%d x %d)\n",
                glyphs.size(), missing, pairs.size(), imagePath.c_str(), width, height);
    // If flushing the summary line fails, the exit code becomes a failure.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

// FreeType is set up and released here around bake. The face is freed only when it was created,
// and the library on every path.
int run(const Options& options) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return fail("cannot start FreeType");
    FT_Face face = nullptr;
    int result = kExitFailure;
    if (FT_New_Face(library, options.fontPath.c_str(), 0, &face) != 0) {
        result = fail("cannot read the font " + options.fontPath);
    } else if (!FT_IS_SCALABLE(face)) {
        result = fail("not a scalable font: " + options.fontPath);
    } else {
        result = bake(face, options);
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is shown only when -h or --help is the sole argument; alongside other arguments "-h"
    // counts as a positional argument.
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
