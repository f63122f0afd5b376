// Feeds arbitrary bytes to the saved-state readers of a location, a drinks machine, a staff
// member and a client (the "Location", "Staff" and "Client" elements of the level save), ticks
// what was read and checks that saving and loading again gives the same document.
//   python3 fuzz/corpus/make_level_object_state_seeds.py
//   level_object_state_fuzzer fuzz/corpus/level_object_state
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "fuzz/GameDataFuzzing.h"
#include "game/level/ClientNode.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"

namespace {

using fuzzing::check;
using vyk::RefPtr;

const char kConfigs[] =
    "<ObjectConfigurations>"
    "<Resource><Name Value=\"Drink\"/><ItemType Value=\"1\"/>"
    "<ActionAnimationTime Value=\"300\"/><ModificationsCount Value=\"3\"/></Resource>"
    "<Location><Name Value=\"Fridge\"/><StaffRechargeTime Value=\"100\"/>"
    "<SelfRechargeTime Value=\"200\"/><DirtyProbability Value=\"0.5\"/>"
    "<ProvidedResources><Resource Name=\"Drink\" MaxAmount=\"4\"/></ProvidedResources></Location>"
    "</ObjectConfigurations>";

std::string saved(velmora::GObjectNode* node) {
    auto file =
        RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(vyk::stringw(u"s.xml"), 256));
    {
        auto writer = RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(file.get()));
        // The header tells the reader the text is UTF-16.
        writer->writeXMLHeader();
        node->saveState(writer.get());
    }
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0);
    file->read(bytes.data(), file->getSize());
    return bytes;
}

// Loads from the first element of the data, as the level save hands each object its element.
void load(velmora::GObjectNode* node, const uint8_t* data, size_t size) {
    auto reader = fuzzing::readerOver(data, size);
    while (reader->read()) {
        if (reader->getNodeType() == vyk::XmlNodeType::Element) {
            node->loadState(reader.get());
            return;
        }
    }
}

void load(velmora::GObjectNode* node, const std::string& text) {
    load(node, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static RefPtr<velmora::ObjectConfigurations> configs = [] {
        auto made =
            RefPtr<velmora::ObjectConfigurations>::adopt(new velmora::ObjectConfigurations());
        made->read(
            fuzzing::readerOver(reinterpret_cast<const uint8_t*>(kConfigs), sizeof(kConfigs) - 1)
                .get());
        made->linkResources();
        made->linkLocations();
        return made;
    }();
    auto level = RefPtr<velmora::GGameLevelScene>::adopt(
        new velmora::GGameLevelScene(vyk::NameKey(), nullptr, nullptr));
    level->setObjectConfigurations(configs.get());
    velmora::LocationConfig* fridge = configs->findLocation(vyk::NameId("Fridge"));

    auto location = RefPtr<velmora::GLocationNode>::adopt(
        new velmora::GLocationNode(vyk::NameKey(), nullptr, nullptr));
    auto machine = RefPtr<velmora::GDrinksMachineNode>::adopt(
        new velmora::GDrinksMachineNode(vyk::NameKey(), nullptr, nullptr));
    for (velmora::GLocationNode* node : {static_cast<velmora::GLocationNode*>(location.get()),
                                         static_cast<velmora::GLocationNode*>(machine.get())}) {
        node->setLocationConfig(fridge);
        node->setLevelScene(level.get());
        load(node, data, size);
        check(node->getProvidedResources().size() <=
              velmora::ObjectConfigurations::kMaxProvidedResources);
        // Loading replays the colour logic, so the first reload may settle the streak.
        load(node, saved(node));
        const std::string settled = saved(node);
        for (int32_t tick = 0; tick < 4; ++tick)
            node->OnUpdate(50);
        node->selectItem(nullptr, vyk::NameId("Drink"));
        node->resetItem(nullptr, vyk::NameId("Drink"), true);
        node->rechargeFully();
        load(node, settled);
        check(saved(node) == settled);
    }

    auto staff = RefPtr<velmora::GStaffNode>::adopt(
        new velmora::GStaffNode(vyk::NameKey(), nullptr, nullptr));
    staff->setLevelScene(level.get());
    load(staff.get(), data, size);
    check(staff->getLocationsQueue().size() <= velmora::GStaffNode::kMaxSavedQueue);
    const std::string once = saved(staff.get());
    staff->refreshCarriedIcons();
    staff->OnUpdate(20);
    load(staff.get(), once);
    check(saved(staff.get()) == once);

    auto client = RefPtr<velmora::GClientNode>::adopt(
        new velmora::GClientNode(vyk::NameKey(), nullptr, nullptr));
    client->setLevelScene(level.get());
    load(client.get(), data, size);
    check(client->getItemRequests().size() <= velmora::GClientNode::kMaxItemRequests);
    check(client->getCurrentItemIndex() < static_cast<int32_t>(client->getItemRequests().size()));
    client->refreshWantIcons(false);
    client->OnUpdate(20);
    // Reading clamps what a level cannot hold and replays the colour logic: the second round
    // settles.
    load(client.get(), saved(client.get()));
    const std::string settledClient = saved(client.get());
    load(client.get(), settledClient);
    check(saved(client.get()) == settledClient);
    return 0;
}
