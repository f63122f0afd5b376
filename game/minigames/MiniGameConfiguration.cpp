#include "game/minigames/MiniGameConfiguration.h"

#include <cstdint>

#include "engine/core/Logger.h"
#include "engine/core/RefCounted.h"
#include "engine/io/FileSystem.h"
#include "engine/io/XMLReader.h"
#include "game/level/ConfigReading.h"

namespace velmora {

using namespace vyk;

namespace {

constexpr char16_t kLevelElement[] = u"level";
constexpr char16_t kRootElement[] = u"MiniGame";
constexpr char16_t kValue[] = u"value";

RefPtr<IFileSystem>& heldFileSystem() {
    static RefPtr<IFileSystem> fileSystem;
    return fileSystem;
}

// Where the log lines of a reading point: the file and the number of its level element.
struct Reading {
    stringw file;
    uint32_t level = 0;
};

Reading& reading() {
    static Reading current;
    return current;
}

// "<file>: <what>" as a warning; a document read from memory is "mini-game configuration".
void warn(const string& what) {
    const Reading& at = reading();
    stringw line(at.file.empty() ? stringw(u"mini-game configuration") : at.file);
    line.appendWide(u": ");
    line.append(stringw::fromChars(what.c_str()));
    getLogger()->write(line, kLogWarning);
}

// "<file>: level <n>: <what>".
void warnAboutLevel(const string& what) {
    string line("level ");
    line.appendInt(static_cast<int32_t>(reading().level));
    line.appendChars(": ");
    line.append(what);
    warn(line);
}

// What a level can sensibly ask for; a number beyond it is most likely a damaged file, so it is
// told.
struct Range {
    int32_t low;
    int32_t high;
};
constexpr Range kAngleRange{-360, 720};
constexpr Range kRoulSpeedRange{-1000, 1000};
constexpr Range kDanceSpeedRange{-10000, 10000};
constexpr Range kBlockWidthRange{0, 10000};

// An optional sign, then digits only, whose value fits in 32 bits.
bool isWholeNumber(const stringw& text) {
    const bool negative = text.size() > 0 && text[0] == u'-';
    uint32_t i = negative || (text.size() > 0 && text[0] == u'+') ? 1 : 0;
    if (i >= text.size() || text.size() - i > 10) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        value = value * 10 + (text[i] - u'0');
    }
    return value <= (negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX);
}

// The setting's number as the XML reader reads it (sign and leading digits, anything else 0).
// A text that is no whole number is told with what is taken; a number outside range is told
// and still taken: the games bound what they do with any 32-bit value, and a file's verdict
// (a whole dial green, a strip flown through at once) stays the file's.
int32_t readNumber(const CXMLReader* reader, const stringw& setting, Range range) {
    const stringw text = reader->getAttributeValue(kValue);
    const int32_t value = reader->getAttributeValueAsInt(kValue, 0);
    if (!isWholeNumber(text)) {
        string what(narrowText(setting));
        what.appendChars(" \"");
        what.append(asciiText(text.subString(0, 24)));
        what.appendChars("\" is not a whole number; ");
        what.appendInt(value);
        what.appendChars(" is taken");
        warnAboutLevel(what);
    }
    if (value < range.low || value > range.high) {
        string what(narrowText(setting));
        what.appendChars(" ");
        what.appendInt(value);
        what.appendChars(" lies outside ");
        what.appendInt(range.low);
        what.appendChars(" to ");
        what.appendInt(range.high);
        what.appendChars("; taken as it stands");
        warnAboutLevel(what);
    }
    return value;
}

void warnUnknownSetting(const stringw& name) {
    string what("unknown setting \"");
    what.append(asciiText(name.subString(0, 40)));
    what.appendChars("\"; it is left out");
    warnAboutLevel(what);
}

// Calls onSetting with the name of every element inside the "level" element the reader stands
// on. An empty "<level/>" has none and no end tag of its own: reading on would take the next
// level's settings.
template <class OnSetting>
void forEachSetting(CXMLReader* reader, OnSetting onSetting) {
    if (reader->isEmptyElement()) return;
    while (reader->read()) {
        if (isElementEnd(reader, kLevelElement)) return;
        if (reader->getNodeType() == XmlNodeType::Element) onSetting(reader->getNodeName());
    }
}

}  // namespace

BallsLevelConfig readBallsLevel(CXMLReader* reader) {
    BallsLevelConfig level;
    forEachSetting(reader, [&](const stringw& name) {
        if (name == stringw(u"CorrectImagePngPrefixPath"))
            level.correctImagePrefix = narrowText(reader->getAttributeValue(kValue));
        else if (name == stringw(u"ImageFilenames"))
            level.imageFileNames.push_back(narrowText(reader->getAttributeValue(kValue)));
        else
            warnUnknownSetting(name);
    });
    return level;
}

DanceLevelConfig readDanceLevel(CXMLReader* reader) {
    DanceLevelConfig level;
    forEachSetting(reader, [&](const stringw& name) {
        if (name == stringw(u"speed")) {
            level.speed = static_cast<float>(readNumber(reader, name, kDanceSpeedRange));
        } else if (name == stringw(u"BlockWidths")) {
            level.blockWidths.push_back(
                static_cast<float>(readNumber(reader, name, kBlockWidthRange)));
        } else {
            warnUnknownSetting(name);
        }
    });
    return level;
}

RoulLevelConfig readRoulLevel(CXMLReader* reader) {
    RoulLevelConfig level;
    forEachSetting(reader, [&](const stringw& name) {
        if (name == stringw(u"angle1"))
            level.angle1 = readNumber(reader, name, kAngleRange);
        else if (name == stringw(u"angle2"))
            level.angle2 = readNumber(reader, name, kAngleRange);
        else if (name == stringw(u"speed"))
            level.speed = readNumber(reader, name, kRoulSpeedRange);
        else
            warnUnknownSetting(name);
    });
    return level;
}

void readMiniGameLevels(CXMLReader* reader, const std::function<void(CXMLReader*)>& onLevel,
                        const stringw& file) {
    if (reader == nullptr) return;
    reading() = Reading{file, 0};
    bool root = false;
    while (reader->read()) {
        if (isElementEnd(reader, kRootElement)) {
            reading() = Reading();
            return;
        }
        if (isElement(reader, kRootElement)) root = true;
        if (isElement(reader, kLevelElement)) {
            ++reading().level;
            onLevel(reader);
        }
    }
    // The levels it does not hold take the games' built-in values.
    warn(string(root ? "ends before its MiniGame element closes; the levels after the cut take "
                       "the built-in values"
                     : "has no MiniGame element; every level takes the built-in values"));
    reading() = Reading();
}

void setMiniGameFileSystem(IFileSystem* fileSystem) {
    heldFileSystem() = RefPtr<IFileSystem>::share(fileSystem);
}

IFileSystem* getMiniGameFileSystem() {
    return heldFileSystem().get();
}

bool loadMiniGameFile(const char16_t* fileName, const std::function<void(CXMLReader*)>& onLevel) {
    IFileSystem* files = getMiniGameFileSystem();
    const RefPtr<CXMLReader> reader = RefPtr<CXMLReader>::adopt(
        files != nullptr ? files->createXMLReader(stringw(fileName)) : nullptr);
    if (!reader) {
        getLogger()->write(
            stringw::concat(u"Unable to find configuration for the minigame: ", stringw(fileName)),
            kLogError);
        return false;
    }
    readMiniGameLevels(reader.get(), onLevel, stringw(fileName));
    return true;
}

}  // namespace velmora
