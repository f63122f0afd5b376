// Feeds arbitrary bytes to the object configurations as each of their files in turn, with the
// link steps between, and checks what they leave: no conversion chain loops, every location's
// provided resources name resources, and every wish list survives its writer and reader.
//   python3 fuzz/corpus/make_game_data_seeds.py
//   object_configurations_fuzzer fuzz/corpus/object_configurations
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "fuzz/GameDataFuzzing.h"
#include "game/level/ObjectConfigurations.h"

namespace {

using fuzzing::check;
using velmora::ClientWishListConfig;
using velmora::ObjectConfigurations;
using vyk::RefPtr;

// Node count and the shape of the tree, in document order.
void shape(const ClientWishListConfig& node, int depth, std::vector<int>& out) {
    check(depth < ClientWishListConfig::kMaxDepth);
    out.push_back(depth);
    out.push_back(node.Name.getId());
    out.push_back(static_cast<int>(node.Filter));
    out.push_back(static_cast<int>(node.AdditionalItems.size()));
    for (const auto& child : node.getChildren()) {
        check(child->getParent() == &node);
        shape(*child, depth + 1, out);
    }
}

void checkWishListRoundTrip(const ClientWishListConfig& tree) {
    auto file =
        RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(vyk::stringw(u"w.xml"), 256));
    {
        auto writer = RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(file.get()));
        writer->writeXMLHeader();
        tree.write(writer.get());
    }
    file->seek(0);
    vyk::CXMLReader reader(file.get());
    check(reader.read());
    while (reader.getNodeType() != vyk::XmlNodeType::Element)
        check(reader.read());
    const RefPtr<ClientWishListConfig> again = ClientWishListConfig::read(&reader);
    std::vector<int> before;
    std::vector<int> after;
    shape(tree, 0, before);
    shape(*again, 0, after);
    check(before == after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    ObjectConfigurations configs;
    for (int file = 0; file < 3; ++file) {
        configs.read(fuzzing::readerOver(data, size).get());
        if (file == 0) configs.linkResources();
        if (file == 1) configs.linkLocations();
    }
    configs.breakConversionLoops();

    const uint32_t resources = configs.getResources().size();
    for (const auto& node : configs.getResources()) {
        uint32_t steps = 0;
        for (const velmora::ResourceConfig* r = node.value.get(); r != nullptr;
             r = configs.findResource(r->ConvertsFrom))
            check(++steps <= resources);
    }
    for (const auto& node : configs.getLocations()) {
        check(node.value->ProvidedResources.size() <= ObjectConfigurations::kMaxProvidedResources);
        for (const velmora::ProvidedResource& provided : node.value->ProvidedResources)
            check(configs.findResource(provided.name) != nullptr);
    }
    for (const auto& node : configs.getClientWishLists()) {
        checkWishListRoundTrip(*node.value);
        checkWishListRoundTrip(*node.value->clone());
    }
    configs.clear();
    check(configs.getResources().empty());
    return 0;
}
