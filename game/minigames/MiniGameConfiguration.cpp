#include "game/minigames/MiniGameConfiguration.h"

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

int32_t intValue(const CXMLReader* reader) {
    return reader->getAttributeValueAsInt(kValue, 0);
}

}  // namespace

BallsLevelConfig readBallsLevel(CXMLReader* reader) {
    BallsLevelConfig level;
    forEachSetting(reader, [&](const stringw& name) {
        if (name == stringw(u"CorrectImagePngPrefixPath"))
            level.correctImagePrefix = narrowText(reader->getAttributeValue(kValue));
        else if (name == stringw(u"ImageFilenames"))
            level.imageFileNames.push_back(narrowText(reader->getAttributeValue(kValue)));
    });
    return level;
}

DanceLevelConfig readDanceLevel(CXMLReader* reader) {
    DanceLevelConfig level;
    forEachSetting(reader, [&](const stringw& name) {
        if (name == stringw(u"speed"))
            level.speed = static_cast<float>(intValue(reader));
        else if (name == stringw(u"BlockWidths"))
            level.blockWidths.push_back(static_cast<float>(intValue(reader)));
    });
    return level;
}

RoulLevelConfig readRoulLevel(CXMLReader* reader) {
    RoulLevelConfig level;
    forEachSetting(reader, [&](const stringw& name) {
        if (name == stringw(u"angle1"))
            level.angle1 = intValue(reader);
        else if (name == stringw(u"angle2"))
            level.angle2 = intValue(reader);
        else if (name == stringw(u"speed"))
            level.speed = intValue(reader);
    });
    return level;
}

void readMiniGameLevels(CXMLReader* reader, const std::function<void(CXMLReader*)>& onLevel) {
    if (reader == nullptr) return;
    while (reader->read()) {
        if (isElementEnd(reader, kRootElement)) return;
        if (isElement(reader, kLevelElement)) onLevel(reader);
    }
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
    readMiniGameLevels(reader.get(), onLevel);
    return true;
}

}  // namespace velmora
