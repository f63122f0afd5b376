#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Array.h"
#include "engine/core/String.h"

namespace vyk {
class CXMLReader;
class IFileSystem;
}  // namespace vyk

namespace velmora {

// The per-level settings of the three configured mini-games, one record per "level" element of
// the game's file, in file order. Each file is a "MiniGame" root of "level" elements whose
// children name a setting and carry its value in the attribute "value".

inline constexpr char16_t kBallsConfigurationFile[] =
    u"levels/minigames/balls/MiniGameConfiguration.xml";
inline constexpr char16_t kDanceConfigurationFile[] =
    u"levels/minigames/dance/MiniGameConfiguration.xml";
inline constexpr char16_t kRoulConfigurationFile[] =
    u"levels/minigames/roul/MiniGameConfiguration.xml";

struct BallsLevelConfig {
    // "CorrectImagePngPrefixPath": the correct picture is this + the client's colour name +
    // ".png". The last occurrence wins.
    vyk::string correctImagePrefix;
    // "ImageFilenames": every occurrence appends one picture for the wrong balls.
    vyk::array<vyk::string> imageFileNames;
};

struct DanceLevelConfig {
    // The strip's speed when a level gives none.
    static constexpr float kDefaultSpeed = 250.0f;
    // "speed", pixels per second; the last occurrence wins.
    float speed = kDefaultSpeed;
    // "BlockWidths": every occurrence appends one length; blocks and gaps alternate, a block
    // first.
    vyk::array<float> blockWidths;
};

struct RoulLevelConfig {
    // "angle1" and "angle2" bound the green sector from the dial's start, in degrees; "speed"
    // turns the needle by speed × 30 degrees a second. The last occurrence of each wins.
    int32_t angle1 = 0;
    int32_t angle2 = 0;
    int32_t speed = 0;
};

// One "level" element, the reader standing on its start tag; the reader is left on its end tag
// (or at the end of the document). Integers read as the XML reader reads them: sign and leading
// digits, anything else 0. Each damaged value is told in the log, naming the file and the level:
// a text that is no whole number (read as above), a number far outside what a level asks for
// (left out), a setting of unknown name (left out).
BallsLevelConfig readBallsLevel(vyk::CXMLReader* reader);
DanceLevelConfig readDanceLevel(vyk::CXMLReader* reader);
RoulLevelConfig readRoulLevel(vyk::CXMLReader* reader);

// Walks a configuration document, calling onLevel on every "level" element's start tag, until
// the end tag of "MiniGame" or the end of the document. Nodes outside "level" are skipped. A
// document without that end tag (cut short, or no MiniGame element at all) is told in the log;
// its log lines name file.
void readMiniGameLevels(vyk::CXMLReader* reader,
                        const std::function<void(vyk::CXMLReader*)>& onLevel,
                        const vyk::stringw& file = vyk::stringw());

// The file system the games' loaders read from: the game's own, set when the game registers the
// mini-games (held; null lets go of it).
void setMiniGameFileSystem(vyk::IFileSystem* fileSystem);
vyk::IFileSystem* getMiniGameFileSystem();

// Empties levels, then reads fileName through the mini-games' file system. A missing file is
// logged as an error ("Unable to find configuration for the minigame: " and the name) and leaves
// levels empty, so every game of that kind uses its built-in values.
bool loadMiniGameFile(const char16_t* fileName,
                      const std::function<void(vyk::CXMLReader*)>& onLevel);

template <class Record>
bool loadMiniGameLevels(const char16_t* fileName, Record (*readLevel)(vyk::CXMLReader*),
                        vyk::array<Record>& levels) {
    levels.clear();
    return loadMiniGameFile(fileName,
                            [&](vyk::CXMLReader* reader) { levels.push_back(readLevel(reader)); });
}

}  // namespace velmora
