// Feeds arbitrary bytes to the map path reader as a whole path file, then runs a path mover (both
// ways) and a car along every path read; any over-read, crash or hang is the finding.
//   map_paths_fuzzer fuzz/corpus/map_paths
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"
#include "game/frontend/CarNode.h"
#include "game/frontend/MapPath.h"
#include "game/frontend/PathMovableNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    auto* file = new vyk::CMemoryFile(bytes.data(), static_cast<int32_t>(bytes.size()),
                                      vyk::stringw(u"scenes/MapHumanPaths.xml"), false);
    auto reader = vyk::RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file));
    file->drop();
    auto set = vyk::RefPtr<velmora::MapPathSet>::adopt(new velmora::MapPathSet());
    set->readXml(reader.get());

    auto mover = vyk::RefPtr<velmora::GPathMovableNode>::adopt(
        new velmora::GPathMovableNode(vyk::NameKey(), nullptr, nullptr));
    auto car = vyk::RefPtr<velmora::GCarNode>::adopt(
        new velmora::GCarNode(vyk::NameKey(), nullptr, nullptr));
    for (uint32_t i = 0; i < set->getCount() && i < 16; ++i) {
        velmora::MapPath* path = set->getPath(i);
        for (bool reverse : {false, true}) {
            mover->startOnPath(path, vyk::NameId(), reverse, (i & 1u) != 0);
            for (uint32_t tick = 0; tick < 8; ++tick)
                mover->advance(tick * 997u);
            mover->stop();
        }
        car->startOnPath(path);
        for (int32_t tick = 0; tick < 8; ++tick)
            car->OnUpdate(tick * 331);
    }
    return 0;
}
