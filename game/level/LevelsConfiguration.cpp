/*
 * Loads one levels document into ref-counted LevelConfig records. LevelsConfiguration::load picks
 * the normal or easy document from the player's difficulty and hands a reader to read, which walks
 * the elements. The root's attributes give settings that each later Level copies. Level elements
 * are filled by LevelConfig::read. ChainBonuses and NextClientPlaceBoosts fill tables that every
 * level reaches by pointer. A queue entry comes either from a Client element, expanded through the
 * wish lists of the already loaded ObjectConfigurations, or from a Pair element that spells out
 * each client's orders.
 */
#include "game/level/LevelsConfiguration.h"

#include "engine/content/Profile.h"
#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"
#include "game/base/ProfileKeys.h"
#include "game/level/ObjectConfigurations.h"

namespace velmora {

namespace {

using vyk::CXMLReader;
using vyk::XmlNodeType;

// A group is one or two clients in practice; these bound what a damaged file can make.
constexpr uint32_t kMaxClientsPerEntry = 16;
// Caps the names one wish list yields and the orders readOrder keeps for a client;
// kMaxClientsPerEntry caps the clients of one entry in both queue forms.
constexpr uint32_t kMaxOrdersPerClient = 256;

constexpr const char16_t* kValue = u"Value";

// The name goes straight after text, so each message carries its own separator such as ": ".
void warn(const char* text, NameId name) {
    string line(text);
    line.append(name.getString());
    vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
}

// Depth first, a node before its children: every node below the root that names a resource.
void collectResources(const ClientWishListConfig& root, array<NameId>& out) {
    // A stack with children pushed last to first, so popping yields document order: root children
    // A (child A1) and B give pending [B, A], then output A, A1, B. The root's own Name is never
    // collected.
    array<const ClientWishListConfig*> pending;
    for (uint32_t i = root.getChildren().size(); i-- > 0;)
        pending.push_back(root.getChildren()[i].get());
    // Stops at the cap even with nodes pending; a node with an empty Name adds nothing, but its
    // children are still visited.
    while (!pending.empty() && out.size() < kMaxOrdersPerClient) {
        const ClientWishListConfig* node = pending[pending.size() - 1];
        pending.erase(pending.size() - 1);
        if (!node->Name.isEmpty()) out.push_back(node->Name);
        for (uint32_t i = node->getChildren().size(); i-- > 0;)
            pending.push_back(node->getChildren()[i].get());
    }
}

// Client form: each WishLists name becomes one client whose orders are that list's resources, with
// each resource's AdditionalItems as items. An unknown list or resource still yields a client or
// order, empty. Unlike the Pair form, Cl is fixed at 3.
void readWishListEntry(ClientsQueue& queue, const CXMLReader* reader,
                       const ObjectConfigurations& objects) {
    ClientsQueueEntry entry;
    entry.Client = readNameAttribute(reader, u"Name");
    entry.Time = reader->getAttributeValueAsInt(u"Time", 0);
    entry.RefClient = readIntListAttribute(reader, u"RefClient");
    entry.RefClientInPair = reader->getAttributeValueAsInt(u"RefClientInPair", -1);
    entry.RefClientStartActions = readNameListAttribute(reader, u"RefClientStartActions");
    entry.RefClientEndActions = readNameListAttribute(reader, u"RefClientEndActions");
    const array<NameId> wishLists = readNameListAttribute(reader, u"WishLists");
    const array<int32_t> colors = readIntListAttribute(reader, u"Colors");
    // Wish lists past the cap are dropped after this one warning.
    if (wishLists.size() > kMaxClientsPerEntry)
        warn("Too many clients in one queue entry of ", entry.Client);
    for (uint32_t i = 0; i < wishLists.size() && i < kMaxClientsPerEntry; ++i) {
        QueueClient client;
        // A Colors list shorter than WishLists leaves the rest at colour 0.
        client.Colour = i < colors.size() ? colors[i] : 0;
        client.SD = true;
        client.S = 0.0f;
        client.ClD = true;
        client.Cl = 3;
        client.orders = RefPtr<QueueOrderList>::adopt(new QueueOrderList());
        const ClientWishListConfig* wishList = objects.findClientWishList(wishLists[i]);
        if (wishList == nullptr) {
            warn("The client queue names an unknown wish list: ", wishLists[i]);
        } else {
            array<NameId> resources;
            collectResources(*wishList, resources);
            for (NameId resource : resources) {
                QueueOrder order;
                order.Resource = resource;
                if (const ResourceConfig* config = objects.findResource(resource)) {
                    for (const AdditionalItem& additional : config->AdditionalItems) {
                        QueueOrderItem item;
                        item.R = additional.name;
                        item.A = true;
                        item.T = additional.timeRange;
                        item.D = true;
                        order.Items.push_back(item);
                    }
                }
                client.orders->orders.push_back(order);
            }
        }
        entry.clients.push_back(client);
    }
    queue.push_back(entry);
}

// Both checks below come after the Item children are walked, so a dropped order is still read
// through.
void readOrder(CXMLReader* reader, QueueOrderList& orders) {
    QueueOrder order;
    order.Resource = readNameAttribute(reader, u"Res");
    forEachChildElement(reader, u"Order", [&] {
        if (!isElement(reader, u"Item")) return;
        QueueOrderItem item;
        item.R = readNameAttribute(reader, u"R");
        item.RM = readIntListAttribute(reader, u"RM");
        item.A = readFlagAttribute(reader, u"A");
        item.T = readIntPairAttribute(reader, u"T");
        item.D = readFlagAttribute(reader, u"D");
        order.Items.push_back(item);
    });
    // The check-out joins every wish list when it is built.
    static const NameId kCheckOut("CheckOut");
    // Orders naming CheckOut are read but never stored.
    if (order.Resource == kCheckOut) return;
    // Orders past the cap are dropped without a warning.
    if (orders.orders.size() < kMaxOrdersPerClient) orders.orders.push_back(order);
}

// Pair form client: Cl defaults to 2, the same as QueueClient's default, and its Order children
// fill its own fresh list.
void readPairClient(CXMLReader* reader, ClientsQueueEntry& entry) {
    QueueClient client;
    client.Colour = reader->getAttributeValueAsInt(u"C", 0);
    client.SD = readFlagAttribute(reader, u"SD");
    client.S = reader->getAttributeValueAsFloat(u"S", 0.0f);
    client.ClD = readFlagAttribute(reader, u"ClD");
    client.Cl = reader->getAttributeValueAsInt(u"Cl", 2);
    client.orders = RefPtr<QueueOrderList>::adopt(new QueueOrderList());
    forEachChildElement(reader, u"Client", [&] {
        if (isElement(reader, u"Order")) readOrder(reader, *client.orders);
    });
    // Clients past the cap are dropped silently, unlike in the Client form.
    if (entry.clients.size() < kMaxClientsPerEntry) entry.clients.push_back(client);
}

// Same entry fields as the Client form under short names (CI, AT, ARC, ARCP, ARCSA, ARCEA);
// clients come from Client children instead of wish lists.
void readPair(ClientsQueue& queue, CXMLReader* reader) {
    ClientsQueueEntry entry;
    entry.Client = readNameAttribute(reader, u"CI");
    entry.Time = reader->getAttributeValueAsInt(u"AT", 0);
    entry.RefClient = readIntListAttribute(reader, u"ARC");
    entry.RefClientInPair = reader->getAttributeValueAsInt(u"ARCP", -1);
    entry.RefClientStartActions = readNameListAttribute(reader, u"ARCSA");
    entry.RefClientEndActions = readNameListAttribute(reader, u"ARCEA");
    forEachChildElement(reader, u"Pair", [&] {
        if (isElement(reader, u"Client")) readPairClient(reader, entry);
    });
    queue.push_back(entry);
}

// A later LocationTypes element replaces an earlier one.
void readLocationTypes(CXMLReader* reader, array<LocationType>& out) {
    out.clear();
    forEachChildElement(reader, u"LocationTypes", [&] {
        if (!isElement(reader, u"Location")) return;
        LocationType type;
        type.Place = readNameAttribute(reader, u"Place");
        type.Template = readNameAttribute(reader, u"Template");
        type.Color = reader->getAttributeValueAsInt(u"Color", 0);
        out.push_back(type);
    });
}

// A repeated Name overwrites the earlier bonus; out is never cleared, so bonuses accumulate across
// documents.
void readChainBonuses(CXMLReader* reader, ChainBonuses& out) {
    forEachChildElement(reader, u"ChainBonuses", [&] {
        if (!isElement(reader, u"Chain")) return;
        const NameId key = readNameAttribute(reader, u"Name");
        ChainBonus& bonus = out[key];
        bonus.Name = key;
        bonus.Text = narrowText(reader->getAttributeValue(u"Text"));
        bonus.Money = reader->getAttributeValueAsFloat(u"Money", 0.0f);
    });
}

// Appends without merging; the first match wins in findNextClientPlaceBoost.
void readBoosts(CXMLReader* reader, NextClientPlaceBoosts& out) {
    forEachChildElement(reader, u"NextClientPlaceBoosts", [&] {
        if (!isElement(reader, u"Client")) return;
        NextClientPlaceBoost boost;
        boost.Name1 = readNameAttribute(reader, u"Name1");
        boost.Name2 = readNameListAttribute(reader, u"Name2");
        boost.Hearts1 = reader->getAttributeValueAsFloat(u"Hearts1", 0.0f);
        boost.Hearts2 = reader->getAttributeValueAsFloat(u"Hearts2", 0.0f);
        boost.Probability = reader->getAttributeValueAsFloat(u"Probability", 0.0f);
        out.push_back(boost);
    });
}

bool contains(const array<NameId>& names, NameId name) {
    for (NameId n : names) {
        if (n == name) return true;
    }
    return false;
}

}  // namespace

// Client and Pair children may be mixed and keep document order; other children are skipped.
void LevelConfig::readClientsQueue(ClientsQueue& queue, CXMLReader* reader,
                                   const ObjectConfigurations& objects) {
    queue.clear();
    queue.reallocate(128);
    forEachChildElement(reader, u"ClientsQueue", [&] {
        if (isElement(reader, u"Client"))
            readWishListEntry(queue, reader, objects);
        else if (isElement(reader, u"Pair"))
            readPair(queue, reader);
    });
}

// Each child carries a Value attribute, and the lambda argument is the fallback when it is absent:
// a bare SettingIndex sets 1, and a bare ClientHappinessDecreaseMul sets 0, not the default 1. A
// repeated element overwrites the earlier value.
void LevelConfig::read(CXMLReader* reader, const ObjectConfigurations& objects) {
    const auto named = [reader](const char16_t* name) {
        return reader->getNodeName().equalsChars(name);
    };
    const auto name = [reader] { return readNameAttribute(reader, kValue); };
    const auto number = [reader](float whenEmpty) {
        return reader->getAttributeValueAsFloat(kValue, whenEmpty);
    };
    const auto integer = [reader](int32_t whenEmpty) {
        return reader->getAttributeValueAsInt(kValue, whenEmpty);
    };
    forEachChildElement(reader, u"Level", [&] {
        if (named(u"LevelIndex"))
            LevelIndex = integer(0);
        else if (named(u"SettingIndex"))
            SettingIndex = integer(1);
        else if (named(u"ColorsCount"))
            ColorsCount = integer(2);
        else if (named(u"LevelTime"))
            LevelTime = integer(0);
        else if (named(u"TargetMoney"))
            TargetMoney = number(0);
        else if (named(u"TargetExpertMoney"))
            TargetExpertMoney = number(0);
        else if (named(u"TargetMasterMoney"))
            TargetMasterMoney = number(0);
        else if (named(u"TargetHearts"))
            TargetHearts = integer(0);
        else if (named(u"TargetExpertHearts"))
            TargetExpertHearts = integer(0);
        else if (named(u"HeroType"))
            HeroType = name();
        else if (named(u"MasseurType"))
            MasseurType = name();
        else if (named(u"FitnessType"))
            FitnessType = name();
        else if (named(u"NewClientName"))
            NewClientName = name();
        else if (named(u"ClientHappinessDecreaseMul"))
            ClientHappinessDecreaseMul = number(0);
        else if (named(u"Upgrades"))
            Upgrades = readNameListAttribute(reader, kValue);
        else if (named(u"ClientsQueue"))
            readClientsQueue(Queue, reader, objects);
        else if (named(u"LocationTypes"))
            readLocationTypes(reader, LocationTypes);
    });
    // Forces rising goals: 500, 400 and 450 become 500, 501 and 502. Equal goals stay, as the
    // checks are strict.
    if (TargetMoney > TargetExpertMoney) TargetExpertMoney = TargetMoney + 1.0f;
    if (TargetExpertMoney > TargetMasterMoney) TargetMasterMoney = TargetExpertMoney + 1.0f;
    // ColorsCount is clamped to 2..5: 0 becomes 2, 7 becomes 5.
    if (ColorsCount < 2) ColorsCount = 2;
    if (ColorsCount > 5) ColorsCount = 5;
}

// The first boost in document order that matches either way round. The result is null when the
// level was not filled by LevelsConfiguration::read, since the pointer is then unset.
const NextClientPlaceBoost* LevelConfig::findNextClientPlaceBoost(NameId a, NameId b) const {
    if (nextClientPlaceBoosts == nullptr) return nullptr;
    for (const NextClientPlaceBoost& boost : *nextClientPlaceBoosts) {
        if ((boost.Name1 == a && contains(boost.Name2, b)) ||
            (boost.Name1 == b && contains(boost.Name2, a)))
            return &boost;
    }
    return nullptr;
}

const ChainBonus* LevelConfig::findChainBonus(NameId chainType) const {
    if (chainBonuses == nullptr) return nullptr;
    const auto found = chainBonuses->find(chainType);
    return found.atEnd() ? nullptr : &found.getValue();
}

// Checks from the top goal down, relying on read's ordering. Goals 500, 800 and 1000 give 2 for
// 850; with all goals at 0, any non-negative total gives 3.
int32_t LevelConfig::moneyRank(float total) const {
    if (total >= TargetMasterMoney) return 3;
    if (total >= TargetExpertMoney) return 2;
    if (total >= TargetMoney) return 1;
    return 0;
}

float LevelConfig::moneyGoal(int32_t rank) const {
    switch (rank) {
        case 1:
            return TargetMoney;
        case 2:
            return TargetExpertMoney;
        case 3:
            return TargetMasterMoney;
        default:
            return 0.0f;
    }
}

// Walks every node, not only the root's children, so a recognized element nested anywhere is read.
// Levels are appended, so a second document adds to the first.
bool LevelsConfiguration::read(CXMLReader* reader, const ObjectConfigurations& objects) {
    if (reader == nullptr) return false;
    while (reader->read()) {
        if (isElementEnd(reader, u"LevelsConfiguration")) return true;
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        if (reader->getNodeName().equalsChars(u"LevelsConfiguration")) {
            SwapBonus = reader->getAttributeValueAsFloat(u"SwapBonus", 10.0f);
            SuperDanceClickWaitTime = truncateToInt32(
                reader->getAttributeValueAsFloat(u"SuperDanceClickWaitTime", 5000.0f));
            if (reader->isEmptyElement()) return true;
        } else if (reader->getNodeName().equalsChars(u"Level")) {
            auto level = RefPtr<LevelConfig>::adopt(new LevelConfig());
            level->read(reader, objects);
            // Settings are copied as they stand now, so they come from the root before this level.
            // The tables are shared by pointer, so entries read after the level still reach it.
            level->SwapBonus = SwapBonus;
            level->SuperDanceClickWaitTime = SuperDanceClickWaitTime;
            level->chainBonuses = &chainBonuses;
            level->nextClientPlaceBoosts = &nextClientPlaceBoosts;
            m_levels.push_back(level);
        } else if (reader->getNodeName().equalsChars(u"ChainBonuses")) {
            readChainBonuses(reader, chainBonuses);
        } else if (reader->getNodeName().equalsChars(u"NextClientPlaceBoosts")) {
            readBoosts(reader, nextClientPlaceBoosts);
        }
    }
    return false;
}

// A level held elsewhere survives and keeps its pointers into this object's tables.
void LevelsConfiguration::releaseRecords() {
    m_levels.clear();
}

const char16_t* LevelsConfiguration::documentFor(const vyk::CProfile* player) {
    return player != nullptr && player->getInt(kPlayerDifficultyKey) != 0 ? kEasyPath : kNormalPath;
}

// read's result is ignored: once the file opens, load reports true even for a truncated document.
// A reader that cannot be made reaches read as null.
bool LevelsConfiguration::load(vyk::IFileSystem* fileSystem, const vyk::CProfile* player,
                               const ObjectConfigurations& objects) {
    if (fileSystem == nullptr) return false;
    vyk::IReadFile* file = fileSystem->createAndOpenFile(stringw(documentFor(player)));
    if (file == nullptr) return false;
    auto reader = RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
    file->drop();
    read(reader.get(), objects);
    return true;
}

// Overwrites the document's LevelIndex with n; n 3 picks m_levels[2], and zero or negative n gives
// null.
LevelConfig* LevelsConfiguration::chooseLevel(int32_t n) {
    if (n < 1 || static_cast<uint32_t>(n) > m_levels.size()) return nullptr;
    LevelConfig* level = m_levels[static_cast<uint32_t>(n - 1)].get();
    level->LevelIndex = n;
    return level;
}

}  // namespace velmora
