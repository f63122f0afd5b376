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
#include "tools/headless/Level1Setup.h"
#include "tools/headless/NullLevelDevice.h"

namespace {

using fuzzing::check;
using vyk::RefPtr;

struct RunningLevel {
    RefPtr<vyk::CVYKDevice> device;
    velmora::test::Level1Setup setup;
};

RunningLevel* openLevel() {
    auto* running = new RunningLevel();
    running->device = velmora::test::makeNullDevice();
    if (!running->device || !running->setup.open(running->device.get())) std::abort();
    vyk::getLogger()->setLogLevel(vyk::kLogError);
    return running;
}

// As the level start does before it reads a save.
void restart(RunningLevel& running) {
    running.setup.opening->restartLevel(true);
    running.setup.level->releaseAllWaitingClients();
}

void frame(RunningLevel& running) {
    velmora::GGameLevelScene* level = running.setup.level.get();
    if (vyk::CTimerManager* timers = level->getTimerManager())
        timers->update(20);
    else
        level->OnUpdate(20);
    running.setup.layer->OnUpdate(20);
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
    velmora::GGameLevelScene* level = running->setup.level.get();
    restart(*running);
    // A block of exactly the input's size, so that an over-read is reported.
    auto* block = new uint8_t[size == 0 ? 1 : size];
    if (size > 0) std::memcpy(block, data, size);
    const bool loaded = level->loadData(block, size);
    delete[] block;
    if (loaded) {
        const std::string again = saved(level);
        restart(*running);
        check(level->loadData(again.data(), again.size()));
    }
    for (int32_t i = 0; i < 5; ++i)
        frame(*running);
    return 0;
}
