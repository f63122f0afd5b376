#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"

namespace vyk {
class CXMLReader;
}

namespace velmora {

// One start-up logo: its picture, how long it shows and how.
struct LogoEntry {
    vyk::string image;
    int32_t timeMs = 0;
    bool skippable = false;
    bool stretched = false;
    vyk::color backgroundColor;
};

// A logo the main menu could show; read and kept, shown by nothing.
struct MenuLogoEntry {
    vyk::string image;
    vyk::vector2d position;
    vyk::string url;
};

// The start-up logos of "logos/Logos.xml", in file order. The logos scene takes them from the
// front one at a time.
class GLogosList : public vyk::IRefCounted {
public:
    static constexpr const char16_t* kFileName = u"logos/Logos.xml";

    // Appends the Logo and MMLogo elements wherever they stand, up to the end of the first
    // Logos element; other elements are skipped.
    void load(vyk::CXMLReader* reader);

    vyk::array<LogoEntry> logos;
    vyk::array<MenuLogoEntry> menuLogos;

    // "BgColor": hexadecimal digits without a prefix, read up to the first other character;
    // more than eight digits give 0xFFFFFFFF.
    static uint32_t parseHexColor(const vyk::stringw& text);
    // "Pos": up to two numbers, each found by skipping to the next '-' or digit; missing ones 0.
    static vyk::vector2d parsePosition(const vyk::stringw& text);
    // Keeps the low byte of each character.
    static vyk::string narrow(const vyk::stringw& text);
};

// The holder of the statistics log's path. Nothing writes the file: only the path is kept.
class GStatsLog : public vyk::IRefCounted {
public:
    explicit GStatsLog(const vyk::stringw& logPath) : path(logPath) {}
    const vyk::stringw path;
};

}  // namespace velmora
