// The act-1 level data as the build installs it (assets folder and assets.vca): it loads without
// a warning and everything it names exists.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/content/Profile.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/LinuxFileSystem.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using vyk::test::str;

// Picks what loadAct1 mounts: the plain assets folder, with no password, or the archive, opened
// with the password resolveAssetArchivePassword returns.
enum class Source { Folder, Archive };
// Written into the profile as PlayerDifficulty (Easy as 1, Normal as 0) before anything loads, so
// each difficulty gets data loaded under its own setting.
enum class Difficulty { Normal, Easy };

// One test row; its two enums, cast to int, also form the s_loaded key, so the four rows load four
// separate data sets.
struct Act1Case {
    Source source;
    Difficulty difficulty;
};

// What the cases read, loaded once per source and difficulty: no case changes it, and each
// loads the purchases it looks at before it reads them.
struct Act1Data {
    // Every loader below reads through this file system, and it keeps the mounted folder or
    // archive for as long as the data lives.
    RefPtr<vyk::CLinuxFileSystem> fileSystem =
        RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem());
    // The profile is passed to both levels.load and catalogue.loadFile, so both see the
    // PlayerDifficulty set for the row.
    vyk::CProfile player{nullptr, stringw(u"Player")};
    ObjectConfigurations objects;
    LevelsConfiguration levels;
    UpgradeCatalogue catalogue;
    std::string log;  // what loading it logged
    // Empty when every step loaded; otherwise it names the first step that failed, and SetUp
    // prints it together with the log.
    std::string failure;
};

// Mounts the assets, then loads objects, levels and the setting-1 catalogue in that order,
// stopping at the first failure. levels.load is given the objects, so it must come after them. The
// data is returned even on failure, so every case of the row can report why.
std::unique_ptr<Act1Data> loadAct1(const Act1Case& row) {
    auto data = std::make_unique<Act1Data>();
    // The capture lives across all loading, so the text read at the end holds everything the
    // loaders logged; LoadsWithoutAWarning searches it for WRN and ERR.
    const vyk::test::LogFileCapture log;
    bool mounted = false;
    if (row.source == Source::Folder) {
        // addArchive gives null when nothing can be mounted; any non-null result counts as
        // mounted.
        mounted = data->fileSystem->addArchive(stringw(VYK_ASSETS_DIR), nullptr) != nullptr;
    } else {
        const string password = vyk::resolveAssetArchivePassword();
        mounted =
            data->fileSystem->addArchive(stringw(VYK_ASSETS_ARCHIVE), password.c_str()) != nullptr;
    }
    data->player.setInt("PlayerDifficulty", row.difficulty == Difficulty::Easy ? 1 : 0);
    // Each step runs only if all the steps before it succeeded, so failure always names the
    // earliest broken step.
    if (!mounted)
        data->failure = "the assets cannot be mounted";
    else if (!data->objects.load(data->fileSystem.get()))
        data->failure = "the object configurations do not load";
    else if (!data->levels.load(data->fileSystem.get(), &data->player, data->objects))
        data->failure = "the levels do not load";
    else if (!data->catalogue.loadFile(data->fileSystem.get(), 1, &data->player))
        data->failure = "the upgrade catalogue does not load";
    data->log = log.text();
    return data;
}

class Act1ContentTest : public testing::TestWithParam<Act1Case> {
protected:
    // The map is static and would otherwise keep every loaded data set until the program exits;
    // clearing it frees them once the suite ends.
    static void TearDownTestSuite() { s_loaded.clear(); }

    // Only the first case of a row loads the data, and the rest reuse the cached copy. With four
    // rows that is four loads, however many tests there are.
    void SetUp() override {
        std::unique_ptr<Act1Data>& slot = s_loaded[{static_cast<int>(GetParam().source),
                                                    static_cast<int>(GetParam().difficulty)}];
        // A row whose load failed keeps its failed data, so later cases fail at once without
        // loading again.
        if (!slot) slot = loadAct1(GetParam());
        m_data = slot.get();
        // An ASSERT in SetUp stops the case before its body runs, so no test reads half-loaded
        // data.
        ASSERT_TRUE(m_data->failure.empty()) << m_data->failure << "\n" << m_data->log;
    }

    bool resourceExists(NameId name) const { return m_data->objects.findResource(name) != nullptr; }

    // Calls visit(list name, resource) for every named node below a wish list's root.
    template <class Visit>
    void forEachWish(Visit visit) const {
        // Walks each wish-list tree depth first, using pending as a stack. The root has no parent
        // and is never visited. Unnamed inner nodes are skipped, but their children are still
        // pushed.
        for (const auto& node : m_data->objects.getClientWishLists()) {
            array<const ClientWishListConfig*> pending;
            pending.push_back(node.value.get());
            while (!pending.empty()) {
                // Takes the last pushed node, so children are visited in reverse order of
                // getChildren; no caller depends on that order.
                const ClientWishListConfig* wish = pending[pending.size() - 1];
                pending.erase(pending.size() - 1);
                if (wish->getParent() != nullptr && !wish->Name.isEmpty())
                    visit(node.key, wish->Name);
                for (const auto& child : wish->getChildren())
                    pending.push_back(child.get());
            }
        }
    }

    Act1Data* m_data = nullptr;
    // Keyed by (source, difficulty) as ints; inline static, so it needs no definition outside the
    // class.
    static inline std::map<std::pair<int, int>, std::unique_ptr<Act1Data>> s_loaded;
};

TEST_P(Act1ContentTest, LoadsWithoutAWarning) {
    // The search covers the whole captured text, so any WRN or ERR anywhere in it fails the case.
    EXPECT_FALSE(m_data->log.find("WRN") != std::string::npos) << m_data->log;
    EXPECT_FALSE(m_data->log.find("ERR") != std::string::npos) << m_data->log;
    // Ten levels to play and the eleventh slot that closes the act.
    EXPECT_EQ(m_data->levels.getLevelCount(), 11u);
    EXPECT_EQ(m_data->objects.getClients().size(), 4u);
    EXPECT_NE(m_data->objects.findResource(NameId("Drink3")), nullptr);
}

TEST_P(Act1ContentTest, EverythingNamedExists) {
    for (const auto& node : m_data->objects.getLocations()) {
        // The recycle bin only takes items.
        if (str(node.key) != "RecycleBin1") {
            // Any other location must provide at least one resource.
            EXPECT_FALSE(node.value->ProvidedResources.empty()) << str(node.key);
        }
        for (const ProvidedResource& provided : node.value->ProvidedResources)
            EXPECT_TRUE(resourceExists(provided.name)) << str(node.key);
    }
    for (const auto& node : m_data->objects.getStaff()) {
        for (const ProvidedResource& provided : node.value->ProvidedResources)
            EXPECT_TRUE(resourceExists(provided.name)) << str(node.key);
        // A staff member that names a next level must point at a staff configuration that exists.
        if (!node.value->NextLevelName.isEmpty()) {
            EXPECT_NE(m_data->objects.findStaff(node.value->NextLevelName), nullptr)
                << str(node.key);
        }
    }
    for (const auto& node : m_data->objects.getResources()) {
        const ResourceConfig& resource = *node.value;
        for (const AdditionalItem& item : resource.AdditionalItems)
            EXPECT_TRUE(resourceExists(item.name)) << str(node.key);
        for (NameId specific : resource.SpecificResources)
            EXPECT_TRUE(resourceExists(specific));
        if (!resource.ConvertsFrom.isEmpty()) {
            EXPECT_TRUE(resourceExists(resource.ConvertsFrom));
        }
    }
    for (const auto& node : m_data->objects.getClients()) {
        for (const auto& timing : node.value->ResourceTimings)
            EXPECT_TRUE(resourceExists(timing.key)) << str(node.key);
        for (const TalkAction& talk : node.value->TalkActions)
            EXPECT_NE(m_data->objects.findClient(talk.client), nullptr) << str(node.key);
    }
    forEachWish([this](NameId list, NameId wish) {
        EXPECT_TRUE(resourceExists(wish)) << str(list) << " " << str(wish);
    });
}

TEST_P(Act1ContentTest, LevelsNameWhatExistsAndCanBeReached) {
    // Every chain the upgrades offer: location types are location configurations, staff types
    // staff configurations.
    m_data->catalogue.loadPurchases(1, string("Level0"), nullptr);
    // Checks every upgrade step of every level in the catalogue, not only those bought at level 1.
    // An empty Type marks a step that places nothing and is skipped.
    for (const UpgradeLevel& level : m_data->catalogue.getLevels()) {
        for (const UpgradeEntry& entry : level.Locations) {
            if (!entry.Type.isEmpty()) {
                EXPECT_NE(m_data->objects.findLocation(entry.Type), nullptr) << str(entry.Type);
            }
        }
        for (const UpgradeEntry& entry : level.Staff) {
            if (!entry.Type.isEmpty()) {
                EXPECT_NE(m_data->objects.findStaff(entry.Type), nullptr) << str(entry.Type);
            }
        }
    }
    const NameId checkOut("CheckOut");
    // Levels are stored from 0, but LevelIndex counts from 1: getLevel(0) must carry LevelIndex 1,
    // and so on up to 11.
    for (uint32_t i = 0; i < m_data->levels.getLevelCount(); ++i) {
        const LevelConfig& level = *m_data->levels.getLevel(i);
        const std::string where = "level " + std::to_string(i + 1);
        EXPECT_EQ(level.LevelIndex, static_cast<int32_t>(i + 1)) << where;
        EXPECT_EQ(level.SettingIndex, 1) << where;
        EXPECT_GT(level.LevelTime, 0) << where;
        // Money targets must rise strictly from normal to expert to master; the hearts target may
        // equal the expert one.
        EXPECT_LT(level.TargetMoney, level.TargetExpertMoney) << where;
        EXPECT_LT(level.TargetExpertMoney, level.TargetMasterMoney) << where;
        EXPECT_LE(level.TargetHearts, level.TargetExpertHearts) << where;
        EXPECT_NE(m_data->objects.findStaff(level.HeroType), nullptr) << where;
        if (!level.MasseurType.isEmpty()) {
            EXPECT_NE(m_data->objects.findStaff(level.MasseurType), nullptr);
        }
        if (!level.FitnessType.isEmpty()) {
            EXPECT_NE(m_data->objects.findStaff(level.FitnessType), nullptr);
        }
        if (!level.NewClientName.isEmpty()) {
            EXPECT_NE(m_data->objects.findClient(level.NewClientName), nullptr);
        }
        for (NameId upgrade : level.Upgrades)
            EXPECT_TRUE(m_data->catalogue.hasChain(upgrade)) << where << " " << str(upgrade);
        for (const LocationType& type : level.LocationTypes) {
            EXPECT_TRUE(m_data->catalogue.hasChain(type.Place)) << where << " " << str(type.Place);
            // A location colour must lie in 1..ColorsCount; with ColorsCount 3, the colours 1, 2
            // and 3 pass and 0 fails.
            EXPECT_GE(type.Color, 1);
            EXPECT_LE(type.Color, level.ColorsCount);
        }

        // What the level's queue asks for is there once the upgrades of the level are taken.
        m_data->catalogue.loadPurchases(level.LevelIndex, string("Level0"), nullptr);
        std::set<int32_t> offered;
        for (const auto& chain : m_data->catalogue.getChains()) {
            const UpgradeEntry* current = nullptr;
            const UpgradeEntry* next = nullptr;
            // Skips chains with no current step, and chains whose current step places nothing yet.
            if (!m_data->catalogue.getValues(chain.key, current, next) || current->Type.isEmpty())
                continue;
            // A step's Type is looked up both as a location and as staff, and whichever exists
            // adds its resources to offered.
            if (const LocationConfig* location = m_data->objects.findLocation(current->Type)) {
                for (const ProvidedResource& provided : location->ProvidedResources)
                    offered.insert(provided.name.getId());
            }
            if (const StaffConfig* staff = m_data->objects.findStaff(current->Type)) {
                for (const ProvidedResource& provided : staff->ProvidedResources)
                    offered.insert(provided.name.getId());
            }
        }
        // Every level must offer CheckOut through one of its current steps.
        EXPECT_TRUE(offered.count(checkOut.getId())) << where;
        ASSERT_FALSE(level.Queue.empty()) << where;
        for (uint32_t e = 0; e < level.Queue.size(); ++e) {
            const ClientsQueueEntry& entry = level.Queue[e];
            EXPECT_NE(m_data->objects.findClient(entry.Client), nullptr) << where;
            EXPECT_FALSE(entry.clients.empty()) << where;
            for (int32_t ref : entry.RefClient) {
                EXPECT_GE(ref, 1) << where;
                // RefClient names an earlier entry by 1-based position, so entry e may name only
                // 1..e. The first entry (e = 0) allows no reference at all; the third (e = 2) may
                // name 1 or 2.
                EXPECT_LE(ref, static_cast<int32_t>(e)) << where;
            }
            for (const QueueClient& client : entry.clients) {
                EXPECT_GE(client.Colour, 1) << where;
                EXPECT_LE(client.Colour, level.ColorsCount) << where;
                EXPECT_FALSE(client.orders->orders.empty()) << where;
                for (const QueueOrder& order : client.orders->orders) {
                    EXPECT_TRUE(resourceExists(order.Resource)) << where;
                    // Each ordered resource must be provided by something current at this level.
                    EXPECT_TRUE(offered.count(order.Resource.getId()))
                        << where << " has no place for " << str(order.Resource);
                    // Items a resource asks for by itself (D) are skipped by the client
                    // where the level has no place for them (a sandwich before the machine).
                    for (const QueueOrderItem& item : order.Items) {
                        if (item.D) continue;
                        EXPECT_TRUE(offered.count(item.R.getId())) << where << " " << str(item.R);
                    }
                }
            }
        }
    }
}

// Every resource a client can wish for (in a wish list or a level's queue) is timed by every
// client kind, directly or through its base item (Drink1 by Drink): an untimed service never
// starts and an untimed item is used up at once.
TEST_P(Act1ContentTest, EveryWishIsTimedForEveryClientKind) {
    // Collects ids from both sources, so a resource wished for in several places is checked only
    // once per client kind.
    std::set<int32_t> wished;
    forEachWish([&wished](NameId, NameId wish) { wished.insert(wish.getId()); });
    for (uint32_t i = 0; i < m_data->levels.getLevelCount(); ++i) {
        for (const ClientsQueueEntry& entry : m_data->levels.getLevel(i)->Queue)
            for (const QueueClient& client : entry.clients)
                for (const QueueOrder& order : client.orders->orders)
                    wished.insert(order.Resource.getId());
    }
    ASSERT_FALSE(wished.empty());
    for (const auto& node : m_data->objects.getClients()) {
        const ClientConfig& client = *node.value;
        for (const int32_t id : wished) {
            const NameId name = NameId::fromId(id);
            // A find that ends at atEnd means this client kind has no timing for the name.
            bool timed = !client.ResourceTimings.find(name).atEnd();
            const ResourceConfig* resource = m_data->objects.findResource(name);
            // Falls back to the resource's UnmodifiedResource only when there is no direct timing
            // and the resource exists.
            if (!timed && resource != nullptr && !resource->UnmodifiedResource.isEmpty())
                timed = !client.ResourceTimings.find(resource->UnmodifiedResource).atEnd();
            EXPECT_TRUE(timed) << str(node.key) << " has no timing for " << str(name);
        }
    }
}

// A client is placed at the places of the club, never at a machine: what it wishes for is a
// service of a place, and the items it asks for come as requests during a service, which only
// counts an item its resource offers.
TEST_P(Act1ContentTest, WishesAreServicesAndItemsComeDuringThem) {
    const auto isService = [this](NameId name) {
        const ResourceConfig* resource = m_data->objects.findResource(name);
        // A name counts as a service only if it names a resource whose ItemType is neither 1 nor
        // 2; an unknown name is never a service.
        return resource != nullptr && resource->ItemType != 1 && resource->ItemType != 2;
    };
    forEachWish([&](NameId list, NameId wish) {
        EXPECT_TRUE(isService(wish)) << str(list) << " wishes for " << str(wish);
    });
    int32_t requests = 0;
    for (uint32_t i = 0; i < m_data->levels.getLevelCount(); ++i) {
        for (const ClientsQueueEntry& entry : m_data->levels.getLevel(i)->Queue) {
            for (const QueueClient& client : entry.clients) {
                for (const QueueOrder& order : client.orders->orders) {
                    EXPECT_TRUE(isService(order.Resource))
                        << "level " << i + 1 << " orders " << str(order.Resource);
                    const ResourceConfig* resource = m_data->objects.findResource(order.Resource);
                    // A missing resource has already failed the check above, and its items cannot
                    // be checked.
                    if (resource == nullptr) continue;
                    for (const QueueOrderItem& item : order.Items) {
                        bool offered = false;
                        for (const AdditionalItem& own : resource->AdditionalItems)
                            offered = offered || own.name == item.R;
                        EXPECT_TRUE(offered) << "level " << i + 1 << ": " << str(order.Resource)
                                             << " does not offer " << str(item.R);
                        const ResourceConfig* asked = m_data->objects.findResource(item.R);
                        // A requested item must exist and must not itself be a service.
                        EXPECT_TRUE(asked != nullptr && !isService(item.R)) << str(item.R);
                        ++requests;
                    }
                }
            }
        }
    }
    // Without this check, the whole test would pass without checking anything if no order listed
    // an item.
    EXPECT_GT(requests, 0) << "no client asks for an item";
}

TEST_P(Act1ContentTest, TheFirstLevelIsGentle) {
    const LevelConfig& first = *m_data->levels.getLevel(0);
    std::set<int32_t> kinds;
    for (const ClientsQueueEntry& entry : first.Queue)
        kinds.insert(entry.Client.getId());
    // Every queue entry of level 1 must name the same client kind.
    EXPECT_EQ(kinds.size(), 1u);
    EXPECT_EQ(first.LocationTypes.size(), 1u);
    m_data->catalogue.loadPurchases(1, string("Level0"), nullptr);
    int pads = 0;
    // Of the four dance-pad chains, exactly one may have a current step with a type once the
    // purchases of level 1 are loaded. A chain that getValues does not know counts as absent.
    for (const char* pad : {"DancePad1", "DancePad2", "DancePad3", "DancePad4"}) {
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        if (m_data->catalogue.getValues(NameId(pad), current, next) && !current->Type.isEmpty())
            ++pads;
    }
    EXPECT_EQ(pads, 1);
    // The first level may not make clients lose happiness faster than a factor of 1.
    EXPECT_LE(first.ClientHappinessDecreaseMul, 1.0f);
}

// Each test runs once per row, giving four cases per test.
INSTANTIATE_TEST_SUITE_P(Sources, Act1ContentTest,
                         testing::Values(Act1Case{Source::Folder, Difficulty::Normal},
                                         Act1Case{Source::Folder, Difficulty::Easy},
                                         Act1Case{Source::Archive, Difficulty::Normal},
                                         Act1Case{Source::Archive, Difficulty::Easy}),
                         [](const testing::TestParamInfo<Act1Case>& row) {
                             // Builds the case name from the row, for example {Archive, Easy}
                             // gives "ArchiveEasy".
                             return std::string(row.param.source == Source::Folder ? "Folder"
                                                                                   : "Archive") +
                                    (row.param.difficulty == Difficulty::Easy ? "Easy" : "Normal");
                         });

}  // namespace
}  // namespace velmora
