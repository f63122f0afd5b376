/*
 * Saves and restores a level's state as one "save.dat" file under a user folder. writeLevelSave
 * serialises the scene through an XML writer into an in-memory file, copies its bytes out and
 * hands them to writeFileAtomically. readLevelSaveAtStart reads the whole file into a buffer and
 * passes it to the scene's loadData. A false load flag or a missing save counts as success; an
 * unopenable, unreadable or oversized file is logged as a warning and reported as failure.
 */
#include "game/level/LevelSaveFile.h"

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/device/Device.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/SceneManager.h"
#include "game/level/GameLevelScene.h"

namespace velmora {

using namespace vyk;

namespace {

// A level's document is a few hundred kilobytes at most.
constexpr int32_t kMaxSaveSize = 16 * 1024 * 1024;

// The line is the text followed by the path in UTF-8.
void logLine(const char* text, const stringw& path, int32_t level) {
    string line(text);
    line.append(toUtf8(path));
    getLogger()->logNarrow(line, level);
}

}  // namespace

// Expects a folder without a trailing slash: "u" gives "u/save.dat".
stringw levelSavePath(const stringw& userFolder) {
    return stringw::plus(userFolder, stringw(u"/save.dat"));
}

bool writeLevelSave(GGameLevelScene& level, const stringw& userFolder,
                    const AtomicFileHooks& hooks) {
    const stringw path = levelSavePath(userFolder);
    auto document = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"save.dat"), 4096));
    {
        auto writer = RefPtr<CXMLWriter>::adopt(new CXMLWriter(document.get()));
        level.saveData(writer.get());
    }
    const int32_t size = document->getSize();
    array<uint8_t> bytes;
    // The buffer is zero-filled to exactly size bytes, so data() has room for the read and
    // bytes.size() equals size.
    bytes.reallocate(static_cast<uint32_t>(size) + 1);
    for (int32_t i = 0; i < size; ++i)
        bytes.push_back(0);
    document->seek(0);
    // On a short read writeFileAtomically is never called, so this call leaves the file on disk
    // untouched.
    if (document->read(bytes.data(), size) != size) {
        logLine("Level save not written: ", path, kLogError);
        return false;
    }
    // Logs its own error line.
    return writeFileAtomically(path, bytes.data(), bytes.size(), hooks);
}

bool readLevelSaveAtStart(GGameLevelScene& level, bool load, const stringw& userFolder,
                          IFileSystem* files) {
    if (!load) return true;
    // Without a file system from the caller, it falls back to the device behind the level's scene
    // manager.
    if (files == nullptr) {
        SceneManager* sceneManager = level.getSceneManager();
        CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
        files = device != nullptr ? device->getFileSystem() : nullptr;
    }
    const stringw path = levelSavePath(userFolder);
    // Having no save file is not an error; the level simply starts fresh.
    if (files == nullptr || !files->existFile(path, false)) return true;
    IReadFile* file = files->createAndOpenFile(path);
    if (file == nullptr) {
        logLine("Level save not readable: ", path, kLogWarning);
        return false;
    }
    const int32_t size = file->getSize();
    // A negative size, or one above 16 MiB, is refused before any allocation.
    bool ok = size >= 0 && size <= kMaxSaveSize;
    array<uint8_t> bytes;
    if (ok) {
        bytes.reallocate(static_cast<uint32_t>(size) + 1);
        for (int32_t i = 0; i < size; ++i)
            bytes.push_back(0);
        ok = file->read(bytes.data(), size) == size;
    }
    // The file is dropped on both the success and the failure paths.
    file->drop();
    if (!ok) {
        logLine("Level save too large or unreadable: ", path, kLogWarning);
        return false;
    }
    // Logs why a damaged document is refused.
    return level.loadData(bytes.data(), bytes.size());
}

}  // namespace velmora
