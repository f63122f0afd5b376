// The level data of the four acts as the build installs it (assets folder and assets.vca): it
// loads without a warning, everything it names exists, and the acts grow harder one by one.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/LinuxFileSystem.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/UpgradeCatalogue.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using vyk::test::str;

enum class Source { Folder, Archive };
enum class Difficulty { Normal, Easy };

constexpr int32_t kActs = 4;

struct ActsCase {
    Source source;
    Difficulty difficulty;
};

// What the cases read, loaded once per source and difficulty: no case changes it, and each
// loads the purchases it looks at before it reads them.
struct ActsData {
    RefPtr<vyk::CLinuxFileSystem> fileSystem =
        RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem());
    vyk::CProfile player{nullptr, stringw(u"Player")};
    ObjectConfigurations objects;
    LevelsConfiguration levels;
    // The shop of each setting (act a plays in setting a); catalogue is setting 1's.
    UpgradeCatalogue catalogues[kActs];
    UpgradeCatalogue& catalogue = catalogues[0];
    vyk::CDictionary dictionary;
    std::string log;  // what loading it logged
    std::string failure;
};

std::unique_ptr<ActsData> loadActs(const ActsCase& row) {
    auto data = std::make_unique<ActsData>();
    const vyk::test::LogFileCapture log;
    bool mounted = false;
    if (row.source == Source::Folder) {
        mounted = data->fileSystem->addArchive(stringw(VYK_ASSETS_DIR), nullptr) != nullptr;
    } else {
        const string password = vyk::resolveAssetArchivePassword();
        mounted =
            data->fileSystem->addArchive(stringw(VYK_ASSETS_ARCHIVE), password.c_str()) != nullptr;
    }
    data->player.setInt("PlayerDifficulty", row.difficulty == Difficulty::Easy ? 1 : 0);
    if (!mounted)
        data->failure = "the assets cannot be mounted";
    else if (!data->objects.load(data->fileSystem.get()))
        data->failure = "the object configurations do not load";
    else if (!data->levels.load(data->fileSystem.get(), &data->player, data->objects))
        data->failure = "the levels do not load";
    for (int32_t setting = 1; setting <= kActs && data->failure.empty(); ++setting) {
        if (!data->catalogues[setting - 1].loadFile(data->fileSystem.get(), setting, &data->player))
            data->failure =
                "the upgrade catalogue of setting " + std::to_string(setting) + " does not load";
    }
    if (data->failure.empty()) {
        auto reader = RefPtr<vyk::CXMLReader>::adopt(
            data->fileSystem->createXMLReader(stringw(u"strings/Dictionary.xml")));
        if (!reader || !data->dictionary.readXml(reader.get()))
            data->failure = "the dictionary does not load";
    }
    data->log = log.text();
    return data;
}

class ActsContentTest : public testing::TestWithParam<ActsCase> {
protected:
    static void TearDownTestSuite() { s_loaded.clear(); }

    void SetUp() override {
        std::unique_ptr<ActsData>& slot = s_loaded[{static_cast<int>(GetParam().source),
                                                    static_cast<int>(GetParam().difficulty)}];
        if (!slot) slot = loadActs(GetParam());
        m_data = slot.get();
        ASSERT_TRUE(m_data->failure.empty()) << m_data->failure << "\n" << m_data->log;
    }

    bool resourceExists(NameId name) const { return m_data->objects.findResource(name) != nullptr; }

    // Calls visit(list name, resource) for every named node below a wish list's root.
    template <class Visit>
    void forEachWish(Visit visit) const {
        for (const auto& node : m_data->objects.getClientWishLists()) {
            array<const ClientWishListConfig*> pending;
            pending.push_back(node.value.get());
            while (!pending.empty()) {
                const ClientWishListConfig* wish = pending[pending.size() - 1];
                pending.erase(pending.size() - 1);
                if (wish->getParent() != nullptr && !wish->Name.isEmpty())
                    visit(node.key, wish->Name);
                for (const auto& child : wish->getChildren())
                    pending.push_back(child.get());
            }
        }
    }

    ActsData* m_data = nullptr;
    static inline std::map<std::pair<int, int>, std::unique_ptr<ActsData>> s_loaded;
};

TEST_P(ActsContentTest, LoadsWithoutAWarning) {
    EXPECT_FALSE(m_data->log.find("WRN") != std::string::npos) << m_data->log;
    EXPECT_FALSE(m_data->log.find("ERR") != std::string::npos) << m_data->log;
    // Four acts of ten levels to play and an eleventh slot that closes each act but the last.
    EXPECT_EQ(m_data->levels.getLevelCount(), 43u);
    EXPECT_EQ(m_data->objects.getClients().size(), 4u);
    EXPECT_NE(m_data->objects.findResource(NameId("Drink3")), nullptr);
}

TEST_P(ActsContentTest, EverythingNamedExists) {
    for (const auto& node : m_data->objects.getLocations()) {
        // The recycle bin only takes items.
        if (str(node.key) != "RecycleBin1") {
            EXPECT_FALSE(node.value->ProvidedResources.empty()) << str(node.key);
        }
        for (const ProvidedResource& provided : node.value->ProvidedResources)
            EXPECT_TRUE(resourceExists(provided.name)) << str(node.key);
    }
    for (const auto& node : m_data->objects.getStaff()) {
        for (const ProvidedResource& provided : node.value->ProvidedResources)
            EXPECT_TRUE(resourceExists(provided.name)) << str(node.key);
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

TEST_P(ActsContentTest, LevelsNameWhatExistsAndCanBeReached) {
    // Every chain the upgrades offer: location types are location configurations, staff types
    // staff configurations.
    for (UpgradeCatalogue& catalogue : m_data->catalogues) {
        ASSERT_FALSE(catalogue.getLevels().empty());
        catalogue.loadPurchases(1, string("Level0"), nullptr);
    }
    for (const UpgradeCatalogue& catalogue : m_data->catalogues) {
        for (const UpgradeLevel& level : catalogue.getLevels()) {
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
    }
    const NameId checkOut("CheckOut");
    for (uint32_t i = 0; i < m_data->levels.getLevelCount(); ++i) {
        const LevelConfig& level = *m_data->levels.getLevel(i);
        const std::string where = "level " + std::to_string(i + 1);
        const int32_t act = static_cast<int32_t>(i / kLevelsPerAct) + 1;
        UpgradeCatalogue& catalogue = m_data->catalogues[act - 1];
        EXPECT_EQ(level.LevelIndex, static_cast<int32_t>(i + 1)) << where;
        EXPECT_EQ(level.SettingIndex, act) << where;
        EXPECT_GT(level.LevelTime, 0) << where;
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
            EXPECT_TRUE(catalogue.hasChain(upgrade)) << where << " " << str(upgrade);
        for (const LocationType& type : level.LocationTypes) {
            EXPECT_TRUE(catalogue.hasChain(type.Place)) << where << " " << str(type.Place);
            EXPECT_GE(type.Color, 1);
            EXPECT_LE(type.Color, level.ColorsCount);
        }

        // What the level's queue asks for is there once the upgrades of the level are taken.
        catalogue.loadPurchases(level.LevelIndex, string("Level0"), nullptr);
        std::set<int32_t> offered;
        for (const auto& chain : catalogue.getChains()) {
            const UpgradeEntry* current = nullptr;
            const UpgradeEntry* next = nullptr;
            if (!catalogue.getValues(chain.key, current, next) || current->Type.isEmpty()) continue;
            if (const LocationConfig* location = m_data->objects.findLocation(current->Type)) {
                for (const ProvidedResource& provided : location->ProvidedResources)
                    offered.insert(provided.name.getId());
            }
            if (const StaffConfig* staff = m_data->objects.findStaff(current->Type)) {
                for (const ProvidedResource& provided : staff->ProvidedResources)
                    offered.insert(provided.name.getId());
            }
        }
        EXPECT_TRUE(offered.count(checkOut.getId())) << where;
        ASSERT_FALSE(level.Queue.empty()) << where;
        for (uint32_t e = 0; e < level.Queue.size(); ++e) {
            const ClientsQueueEntry& entry = level.Queue[e];
            EXPECT_NE(m_data->objects.findClient(entry.Client), nullptr) << where;
            EXPECT_FALSE(entry.clients.empty()) << where;
            for (int32_t ref : entry.RefClient) {
                EXPECT_GE(ref, 1) << where;
                EXPECT_LE(ref, static_cast<int32_t>(e)) << where;
            }
            for (const QueueClient& client : entry.clients) {
                EXPECT_GE(client.Colour, 1) << where;
                EXPECT_LE(client.Colour, level.ColorsCount) << where;
                EXPECT_FALSE(client.orders->orders.empty()) << where;
                for (const QueueOrder& order : client.orders->orders) {
                    EXPECT_TRUE(resourceExists(order.Resource)) << where;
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
TEST_P(ActsContentTest, EveryWishIsTimedForEveryClientKind) {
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
            bool timed = !client.ResourceTimings.find(name).atEnd();
            const ResourceConfig* resource = m_data->objects.findResource(name);
            if (!timed && resource != nullptr && !resource->UnmodifiedResource.isEmpty())
                timed = !client.ResourceTimings.find(resource->UnmodifiedResource).atEnd();
            EXPECT_TRUE(timed) << str(node.key) << " has no timing for " << str(name);
        }
    }
}

// A client is placed at the places of the club, never at a machine: what it wishes for is a
// service of a place, and the items it asks for come as requests during a service, which only
// counts an item its resource offers.
TEST_P(ActsContentTest, WishesAreServicesAndItemsComeDuringThem) {
    const auto isService = [this](NameId name) {
        const ResourceConfig* resource = m_data->objects.findResource(name);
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
                    if (resource == nullptr) continue;
                    for (const QueueOrderItem& item : order.Items) {
                        bool offered = false;
                        for (const AdditionalItem& own : resource->AdditionalItems)
                            offered = offered || own.name == item.R;
                        EXPECT_TRUE(offered) << "level " << i + 1 << ": " << str(order.Resource)
                                             << " does not offer " << str(item.R);
                        const ResourceConfig* asked = m_data->objects.findResource(item.R);
                        EXPECT_TRUE(asked != nullptr && !isService(item.R)) << str(item.R);
                        ++requests;
                    }
                }
            }
        }
    }
    EXPECT_GT(requests, 0) << "no client asks for an item";
}

TEST_P(ActsContentTest, TheFirstLevelIsGentle) {
    const LevelConfig& first = *m_data->levels.getLevel(0);
    std::set<int32_t> kinds;
    for (const ClientsQueueEntry& entry : first.Queue)
        kinds.insert(entry.Client.getId());
    EXPECT_EQ(kinds.size(), 1u);
    EXPECT_EQ(first.LocationTypes.size(), 1u);
    m_data->catalogue.loadPurchases(1, string("Level0"), nullptr);
    int pads = 0;
    for (const char* pad : {"DancePad1", "DancePad2", "DancePad3", "DancePad4"}) {
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        if (m_data->catalogue.getValues(NameId(pad), current, next) && !current->Type.isEmpty())
            ++pads;
    }
    EXPECT_EQ(pads, 1);
    EXPECT_LE(first.ClientHappinessDecreaseMul, 1.0f);
}

// What makes a level hard, summed up from its configuration.
struct Load {
    double clients = 0;  // clients in the queue
    double gap = 0;      // mean wait between two entries (ms)
    double wishes = 0;   // services a client asks for, on average
    double colors = 0;
    double patience = 0;  // ClientHappinessDecreaseMul
    double money = 0;     // TargetMoney
    double time = 0;      // LevelTime
};

Load loadOf(const LevelConfig& level) {
    Load load;
    double gaps = 0;
    int32_t timed = 0;
    double orders = 0;
    for (const ClientsQueueEntry& entry : level.Queue) {
        load.clients += static_cast<double>(entry.clients.size());
        if (entry.RefClient.empty() && timed++ > 0) gaps += entry.Time;
        for (const QueueClient& client : entry.clients)
            orders += static_cast<double>(client.orders->orders.size());
    }
    load.gap = timed > 1 ? gaps / (timed - 1) : 0;
    load.wishes = load.clients > 0 ? orders / load.clients : 0;
    load.colors = level.ColorsCount;
    load.patience = level.ClientHappinessDecreaseMul;
    load.money = level.TargetMoney;
    load.time = level.LevelTime;
    return load;
}

// The mean load of an act's ten playable levels.
Load actLoad(const LevelsConfiguration& levels, int32_t act) {
    Load sum;
    for (int32_t k = 1; k <= kLevelsPerAct - 1; ++k) {
        const Load one =
            loadOf(*levels.getLevel(static_cast<uint32_t>((act - 1) * kLevelsPerAct + k - 1)));
        sum.clients += one.clients / 10;
        sum.gap += one.gap / 10;
        sum.wishes += one.wishes / 10;
        sum.colors += one.colors / 10;
        sum.patience += one.patience / 10;
        sum.money += one.money / 10;
        sum.time += one.time / 10;
    }
    return sum;
}

// Each act asks more than the one before: more clients with shorter gaps between them, more
// services per client, more colours, clients who lose their hearts faster, higher goals. Within
// an act the last level asks more than the first.
TEST_P(ActsContentTest, EachActIsHarderThanTheOneBefore) {
    ASSERT_EQ(m_data->levels.getLevelCount(), 43u);
    for (int32_t act = 2; act <= kActs; ++act) {
        SCOPED_TRACE("act " + std::to_string(act));
        const Load before = actLoad(m_data->levels, act - 1);
        const Load now = actLoad(m_data->levels, act);
        EXPECT_GT(now.clients, before.clients);
        EXPECT_LT(now.gap, before.gap);
        EXPECT_GT(now.wishes, before.wishes);
        EXPECT_GE(now.colors, before.colors);
        EXPECT_GT(now.patience, before.patience);
        EXPECT_GT(now.money, before.money);
    }
    EXPECT_EQ(actLoad(m_data->levels, kActs).colors, 5.0);
    for (int32_t act = 1; act <= kActs; ++act) {
        SCOPED_TRACE("act " + std::to_string(act));
        const uint32_t first = static_cast<uint32_t>((act - 1) * kLevelsPerAct);
        const Load opening = loadOf(*m_data->levels.getLevel(first));
        const Load closing = loadOf(*m_data->levels.getLevel(first + 9));
        EXPECT_GT(closing.clients, opening.clients);
        EXPECT_GT(closing.money, opening.money);
        EXPECT_GE(closing.patience, opening.patience);
    }
}

// A player who opens an act has what the act before it ended with: every place, machine and
// helper at the last step act 1's shop sells, free at the act's first level. The new room's
// fourth dance pad and the club's own looks (Up1 to Up3) start again and are sold in its shop.
TEST_P(ActsContentTest, AnActOpensWithEverythingTheActBeforeBrought) {
    UpgradeCatalogue& first = m_data->catalogues[0];
    first.loadPurchases(kLevelsPerAct - 1, string("Level0"), nullptr);
    for (int32_t act = 2; act <= kActs; ++act) {
        SCOPED_TRACE("act " + std::to_string(act));
        const int32_t opening = (act - 1) * kLevelsPerAct + 1;
        UpgradeCatalogue& catalogue = m_data->catalogues[act - 1];
        catalogue.loadPurchases(opening, string("Level0"), nullptr);
        for (const auto& chain : first.getChains()) {
            const std::string name = str(chain.key);
            const UpgradeEntry* had = nullptr;
            const UpgradeEntry* next = nullptr;
            ASSERT_TRUE(first.getValues(chain.key, had, next)) << name;
            // Act 1's best step of the chain, bought or free.
            const UpgradeEntry* best = chain.value.entries[chain.value.entries.size() - 1];
            const UpgradeEntry* now = nullptr;
            ASSERT_TRUE(catalogue.getValues(chain.key, now, next)) << name;
            if (name.rfind("Up", 0) == 0 || name == "DancePad4") {
                EXPECT_TRUE(now->Type.isEmpty()) << name;
                EXPECT_NE(next, nullptr) << name << " is not sold";
                continue;
            }
            EXPECT_EQ(str(now->Type), str(best->Type)) << name;
            EXPECT_EQ(now->Price, 0) << name;
        }
        // The shop of the act sells something from its second level on.
        EXPECT_TRUE(catalogue.isNextStepAvailable(opening + 1));
    }
}

// Every playable level has its briefing, and a level's new client has its name, description
// and features, in the dictionary.
TEST_P(ActsContentTest, EveryLevelHasItsBriefing) {
    for (int32_t index = 1; index <= kLastLevelIndex; ++index) {
        if (index % kLevelsPerAct == 0) continue;
        const int32_t n = index - 1;
        const std::string key = "Briefing" + std::to_string(n / kLevelsPerAct + 1) + "." +
                                std::to_string(n % kLevelsPerAct + 1);
        EXPECT_NE(m_data->dictionary.getText(string(key.c_str())),
                  stringw(("%" + key + "%").c_str()))
            << key;
        const LevelConfig& level = *m_data->levels.getLevel(static_cast<uint32_t>(n));
        if (level.NewClientName.isEmpty()) continue;
        for (const char* suffix : {"", "_D", "_F"}) {
            const std::string text = str(level.NewClientName) + suffix;
            EXPECT_NE(m_data->dictionary.getText(string(text.c_str())),
                      stringw(("%" + text + "%").c_str()))
                << text;
        }
    }
}

// A briefing tells the player what the level brings: each kind of club object (place, machine,
// helper) that first comes free at that level, named as its shop card names it. None names an
// object that first comes at a later level, free or sold.
TEST_P(ActsContentTest, ABriefingNamesTheObjectsItsLevelBrings) {
    struct Arrival {
        int32_t level = kLastLevelIndex + 1;
        bool free = false;
    };
    std::map<std::string, Arrival> arrivals;  // by Type
    for (const UpgradeCatalogue& catalogue : m_data->catalogues) {
        for (const UpgradeLevel& level : catalogue.getLevels()) {
            for (const array<UpgradeEntry>* group : {&level.Locations, &level.Staff, &level.Env}) {
                for (const UpgradeEntry& entry : *group) {
                    if (entry.Type.isEmpty()) continue;
                    Arrival& arrival = arrivals[str(entry.Type)];
                    if (level.Index < arrival.level) arrival = {level.Index, entry.Price == 0};
                }
            }
        }
    }
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const auto text = [&](const std::string& key) {
        return lower(vyk::toUtf8(m_data->dictionary.getText(string(key.c_str()))).c_str());
    };
    for (int32_t index = 1; index <= kLastLevelIndex; ++index) {
        if (index % kLevelsPerAct == 0) continue;
        const int32_t n = index - 1;
        const std::string key = "Briefing" + std::to_string(n / kLevelsPerAct + 1) + "." +
                                std::to_string(n % kLevelsPerAct + 1);
        const std::string briefing = text(key);
        for (const auto& [type, arrival] : arrivals) {
            const std::string name = text(type);
            ASSERT_NE(name, lower("%" + type + "%")) << type << " has no name";
            if (arrival.level == index && arrival.free) {
                EXPECT_NE(briefing.find(name), std::string::npos)
                    << key << " does not name the " << name << " the level brings: " << briefing;
            } else if (arrival.level > index) {
                EXPECT_EQ(briefing.find(name), std::string::npos)
                    << key << " names the " << name << ", which comes at level " << arrival.level
                    << ": " << briefing;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ActsContentTest,
                         testing::Values(ActsCase{Source::Folder, Difficulty::Normal},
                                         ActsCase{Source::Folder, Difficulty::Easy},
                                         ActsCase{Source::Archive, Difficulty::Normal},
                                         ActsCase{Source::Archive, Difficulty::Easy}),
                         [](const testing::TestParamInfo<ActsCase>& row) {
                             return std::string(row.param.source == Source::Folder ? "Folder"
                                                                                   : "Archive") +
                                    (row.param.difficulty == Difficulty::Easy ? "Easy" : "Normal");
                         });

}  // namespace
}  // namespace velmora
