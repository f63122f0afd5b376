// Feeds arbitrary bytes as the level save file to the first level of act 1, set up on the null
// device and restarted before each input as the level start does, then plays a few frames. A
// document the level accepts, written again, is accepted again by a restarted level.
//   python3 fuzz/corpus/make_level_save_seeds.py   (needs the asan build's level save test)
//   level_save_fuzzer fuzz/corpus/level_save
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Logger.h"
#include "engine/device/TimerManager.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "fuzz/GameDataFuzzing.h"
#include "game/level/GameLevelScene.h"
#include "tools/headless/LevelOpener.h"

namespace {

using fuzzing::check;
using vyk::RefPtr;

using RunningLevel = velmora::test::LevelOpener;

RunningLevel* openLevel() {
    auto* running = new RunningLevel();
    if (!running->open({.assets = VYK_ASSETS_DIR})) std::abort();
    vyk::getLogger()->setLogLevel(vyk::kLogError);
    return running;
}

std::string saved(velmora::GGameLevelScene* level) {
    auto file =
        RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(vyk::stringw(u"save.dat"), 4096));
    {
        auto writer = RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(file.get()));
        level->saveData(writer.get());
    }
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0);
    file->read(bytes.data(), file->getSize());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 17)) return 0;
    static RunningLevel* running = openLevel();
    velmora::GGameLevelScene* level = running->level.get();
    running->restart();  // as the level start does before it reads a save
    // A block of exactly the input's size, so that an over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    const bool loaded = level->loadData(block, size);
    delete[] block;
    if (loaded) {
        const std::string again = saved(level);
        running->restart();  // as the level start does before it reads a save
        check(level->loadData(again.data(), again.size()));
    }
    for (int32_t i = 0; i < 5; ++i)
        running->advance(20);
    return 0;
}
