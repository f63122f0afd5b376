/*
 * Reads the common object configuration XML files into five registries keyed by name: locations,
 * resources, clients, staff and root wish lists. Each object element is read through a table of
 * keys that maps a child element's name to a function setting one member, mostly from the child's
 * Value attribute; unknown children are skipped. load reads the resource file first and expands
 * each resource's ModificationsCount into numbered variant resources, cutting conversion loops. It
 * then reads the location file and lets each location provide the variants of the resources it
 * names. The find methods hand out raw pointers to objects the registries hold.
 */
#include "game/level/ObjectConfigurations.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"

namespace velmora {

namespace {

using vyk::CXMLReader;
using vyk::XmlNodeType;

constexpr const char16_t* kValue = u"Value";

// --- simple values: child elements carrying their text in "Value" -----------------------------

NameId valueName(const CXMLReader* reader) {
    return readNameAttribute(reader, kValue);
}

int32_t valueInt(const CXMLReader* reader, int32_t whenEmpty) {
    return reader->getAttributeValueAsInt(kValue, whenEmpty);
}

float valueFloat(const CXMLReader* reader, float whenEmpty) {
    return reader->getAttributeValueAsFloat(kValue, whenEmpty);
}

array<float> valueNumbers(const CXMLReader* reader) {
    return parseFloatList(asciiText(reader->getAttributeValue(kValue)));
}

vector2d valueVector2d(const CXMLReader* reader) {
    // Missing numbers read as 0: a Value of "4" gives (4, 0), and an empty one gives (0, 0).
    const array<float> n = valueNumbers(reader);
    return {n.size() > 0 ? n[0] : 0.0f, n.size() > 1 ? n[1] : 0.0f};
}

vector3d valueVector3d(const CXMLReader* reader) {
    // Same rule in three numbers; for action mount points the third is a rotation (see
    // getActionClientRotation).
    const array<float> n = valueNumbers(reader);
    return {n.size() > 0 ? n[0] : 0.0f, n.size() > 1 ? n[1] : 0.0f, n.size() > 2 ? n[2] : 0.0f};
}

bool valueIs(const CXMLReader* reader, const char16_t* text) {
    return reader->getAttributeValue(kValue).equalsChars(text);
}

bool named(const CXMLReader* reader, const char16_t* name) {
    return reader->getNodeName().equalsChars(name);
}

float valueFloatOrOne(const CXMLReader* reader) {
    return valueFloat(reader, 1);
}

int32_t valueIntOrZero(const CXMLReader* reader) {
    return valueInt(reader, 0);
}

float valueFloatOrZero(const CXMLReader* reader) {
    return valueFloat(reader, 0);
}

int32_t valueFloatTruncated(const CXMLReader* reader) {
    // Read as a float, then truncated: "2.9" gives 2.
    return truncateToInt32(valueFloat(reader, 0));
}

bool valueTrue(const CXMLReader* reader) {
    return valueIs(reader, u"true");
}

// valueTrue and valueOne differ only in the text that counts, so a key read by valueOne, such as
// IsMan, is false for a Value of true.
bool valueOne(const CXMLReader* reader) {
    return valueIs(reader, u"1");
}

// --- key tables: each child element of an object read by the row of its name --------------------

// One key of an object: its element name and how the element is read into the object.
template <class Config>
struct ConfigKey {
    const char16_t* name;
    void (*read)(CXMLReader* reader, Config& config);
};

// The key whose element sets Member to what Value reads.
template <class Config, auto Member, auto Value>
constexpr ConfigKey<Config> keyOf(const char16_t* name) {
    // The lambda captures nothing, since Member and Value are template arguments, so it converts
    // to the plain function pointer the table row holds.
    return {name, [](CXMLReader* reader, Config& config) { config.*Member = Value(reader); }};
}

// The element is named as the member it sets.
#define VELMORA_CONFIG_KEY(Config, Member, Value) keyOf<Config, &Config::Member, Value>(u"" #Member)

// Reads the children of the element into config by the keys; unknown children are skipped. The
// result tells which rows were met.
template <class Config, std::size_t N>
std::array<bool, N> readKeys(CXMLReader* reader, const char16_t* element,
                             const ConfigKey<Config> (&keys)[N], Config& config) {
    // Each child is read by the first row whose name matches, and later rows are not tried. A
    // repeated child element is read again: a scalar member ends with the last value, while a row
    // that appends, such as ItemMountPoint, collects each one.
    std::array<bool, N> met{};
    forEachChildElement(reader, element, [&] {
        for (std::size_t i = 0; i < N; ++i) {
            if (!named(reader, keys[i].name)) continue;
            keys[i].read(reader, config);
            met[i] = true;
            return;
        }
    });
    return met;
}

template <class Config, std::size_t N>
bool wasMet(const ConfigKey<Config> (&keys)[N], const std::array<bool, N>& met,
            const char16_t* name) {
    for (std::size_t i = 0; i < N; ++i) {
        // Matched by text, not by row position, so rows can be reordered without breaking lookups
        // by name.
        if (met[i] && std::u16string_view(keys[i].name) == name) return true;
    }
    return false;
}

template <class Config, std::size_t N>
std::vector<std::string> keyNames(const ConfigKey<Config> (&keys)[N]) {
    // The key names narrowed to plain strings, in table order.
    std::vector<std::string> names;
    for (const ConfigKey<Config>& key : keys)
        names.emplace_back(narrowText(stringw(key.name)).c_str());
    return names;
}

// Location form: a missing InitialAmount means "as MaxAmount". Staff form: InitialAmount stays
// -1 and MaxAmount defaults to 1.
void readProvidedResources(CXMLReader* reader, array<ProvidedResource>& out, bool staffForm) {
    forEachChildElement(reader, u"ProvidedResources", [&] {
        // Children other than Resource are passed over.
        if (!named(reader, u"Resource")) return;
        ProvidedResource entry;
        entry.name = readNameAttribute(reader, u"Name");
        entry.maxAmount = reader->getAttributeValueAsInt(u"MaxAmount", staffForm ? 1 : -1);
        entry.initialAmount = reader->getAttributeValueAsInt(u"InitialAmount", -1);
        // Example: a location Resource with MaxAmount 5 and no InitialAmount starts at 5, with
        // current 5.0. A staff Resource with neither attribute gets MaxAmount 1, InitialAmount -1
        // and current -1.0.
        if (!staffForm && entry.initialAmount == -1) entry.initialAmount = entry.maxAmount;
        entry.currentAmount = static_cast<float>(entry.initialAmount);
        out.push_back(entry);
    });
}

// A mount point without a Client attribute is the default; with one, the offset for that kind.
template <class Point, Point Read(const CXMLReader*)>
void readMountPoint(CXMLReader* reader, Point& point, map<NameId, Point>& offsets) {
    // An empty or missing Client attribute gives an empty name and sets the default point; a later
    // element with the same Client replaces the earlier offset.
    const NameId client = readNameAttribute(reader, u"Client");
    if (client.isEmpty())
        point = Read(reader);
    else
        offsets[client] = Read(reader);
}

// A member keeps its initialiser only when its element is absent; a present element sets it to
// whatever the reader returns with the fallback passed to it. So ServingMul, initialised to 1, is
// read with a fallback of 0.
const ConfigKey<LocationConfig> kLocationKeys[] = {
    VELMORA_CONFIG_KEY(LocationConfig, Name, valueName),
    VELMORA_CONFIG_KEY(LocationConfig, NextLevelTemplate, valueName),
    VELMORA_CONFIG_KEY(LocationConfig, PrevLevelTemplate, valueName),
    VELMORA_CONFIG_KEY(LocationConfig, ColorMatchBonus, valueFloatOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, ColorMatchHeartsBonus, valueFloatOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, StaffRechargeTime, valueIntOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, SelfRechargeTime, valueIntOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, AutoActivation, valueTrue),
    VELMORA_CONFIG_KEY(LocationConfig, ServingMul, valueFloatOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, HeartsDecMul, valueFloatOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, DirtyProbability, valueFloatOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, MoneyMul, valueFloatOrZero),
    VELMORA_CONFIG_KEY(LocationConfig, MaxServingClients, valueFloatTruncated),
    VELMORA_CONFIG_KEY(LocationConfig, HeroMountPoint, valueVector2d),
    VELMORA_CONFIG_KEY(LocationConfig, StaffMountPoint, valueVector2d),
    {u"ItemMountPoint",
     [](CXMLReader* reader, LocationConfig& c) {
         // Each ItemMountPoint element appends one point, in file order.
         c.ItemMountPoints.push_back(valueVector2d(reader));
     }},
    {u"ProvidedResources",
     [](CXMLReader* reader, LocationConfig& c) {
         readProvidedResources(reader, c.ProvidedResources, false);
     }},
    VELMORA_CONFIG_KEY(LocationConfig, ActionCue, valueName),
    VELMORA_CONFIG_KEY(LocationConfig, RechargingCue, valueName),
    VELMORA_CONFIG_KEY(LocationConfig, RechargedCue, valueName),
    {u"ClientMountPoint",
     [](CXMLReader* reader, LocationConfig& c) {
         readMountPoint<vector2d, valueVector2d>(reader, c.ClientMountPoint, c.ClientMountOffsets);
     }},
    {u"ActionClientMountPoint",
     [](CXMLReader* reader, LocationConfig& c) {
         readMountPoint<vector3d, valueVector3d>(reader, c.ActionClientMountPoint,
                                                 c.ActionClientMountOffsets);
     }},
};

void readResourceItems(CXMLReader* reader, array<AdditionalItem>& out) {
    forEachChildElement(reader, u"AdditionalItems", [&] {
        if (!named(reader, u"Item")) return;
        AdditionalItem item;
        item.name = readNameAttribute(reader, u"Name");
        item.timeRange = readIntPairAttribute(reader, u"TimeRange");
        item.probability = reader->getAttributeValueAsFloat(u"Probability", 1.0f);
        out.push_back(item);
    });
}

// Counts of 1 or less are dropped before storing, so "1 3" keeps {3}, and later tests of
// ModificationsCount[0] see the 3.
array<int32_t> valueModificationsCount(const CXMLReader* reader) {
    const array<int32_t> all = readIntListAttribute(reader, kValue);
    array<int32_t> kept;
    for (int32_t n : all) {
        if (n > 1) kept.push_back(n);
    }
    return kept;
}

string valueNarrowText(const CXMLReader* reader) {
    return narrowText(reader->getAttributeValue(kValue));
}

array<NameId> valueNameList(const CXMLReader* reader) {
    return readNameListAttribute(reader, kValue);
}

const ConfigKey<ResourceConfig> kResourceKeys[] = {
    VELMORA_CONFIG_KEY(ResourceConfig, Name, valueName),
    VELMORA_CONFIG_KEY(ResourceConfig, WaveIndex, valueIntOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, IconName, valueNarrowText),
    VELMORA_CONFIG_KEY(ResourceConfig, ActionAnimationName, valueName),
    VELMORA_CONFIG_KEY(ResourceConfig, ActionAnimationTime, valueIntOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, WaitAnimationName, valueName),
    VELMORA_CONFIG_KEY(ResourceConfig, ActionCue, valueName),
    VELMORA_CONFIG_KEY(ResourceConfig, ItemType, valueIntOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, ClientBoostType, valueIntOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, MiniGameProbability, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, MiniGameHeartsBoost, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, MiniGameHeartsBoostFail, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, MiniGameServedByStaffTime, valueIntOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, SpecificResources, valueNameList),
    VELMORA_CONFIG_KEY(ResourceConfig, MoneyBoost, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, HeartsBoost, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, ServingSpeedBoost, valueFloatOrOne),
    VELMORA_CONFIG_KEY(ResourceConfig, RecycleMoneyPenalty, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ResourceConfig, ConvertsFrom, valueName),
    {u"AdditionalItems",
     [](CXMLReader* reader, ResourceConfig& c) { readResourceItems(reader, c.AdditionalItems); }},
    VELMORA_CONFIG_KEY(ResourceConfig, ChainType, valueName),
    VELMORA_CONFIG_KEY(ResourceConfig, UnmodifiedResource, valueName),
    VELMORA_CONFIG_KEY(ResourceConfig, ModificationsCount, valueModificationsCount),
};

void readResourceTimings(CXMLReader* reader, map<NameId, ResourceTiming>& out) {
    forEachChildElement(reader, u"ResourceTimings", [&] {
        if (!named(reader, u"Resource")) return;
        ResourceTiming timing;
        timing.resource = readNameAttribute(reader, u"Name");
        timing.servedByStaffTime = reader->getAttributeValueAsInt(u"ServedByStaffTime", 0);
        timing.servedBySelfTime = reader->getAttributeValueAsInt(u"ServedBySelfTime", 0);
        // A second timing for the same resource replaces the first.
        out[timing.resource] = timing;
    });
}

void readTalkActions(CXMLReader* reader, ClientConfig& c) {
    // TalksWaitTime is an attribute of the TalkActions element itself, read with a fallback of 0;
    // the member's -1 stays only when there is no such element.
    c.TalksWaitTime = reader->getAttributeValueAsInt(u"TalksWaitTime", 0);
    forEachChildElement(reader, u"TalkActions", [&] {
        if (!named(reader, u"Client")) return;
        TalkAction action;
        action.client = readNameAttribute(reader, u"Client");
        action.secondsPerHeart = reader->getAttributeValueAsFloat(u"SecondsPerHeart", 0.0f);
        // Stop is set only for a value of exactly 1.
        action.stop = reader->getAttributeValueAsInt(u"Stop", 0) == 1;
        c.TalkActions.push_back(action);
    });
}

const ConfigKey<ClientConfig> kClientKeys[] = {
    VELMORA_CONFIG_KEY(ClientConfig, Name, valueName),
    VELMORA_CONFIG_KEY(ClientConfig, TemplateName, valueName),
    VELMORA_CONFIG_KEY(ClientConfig, InitialHearts, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ClientConfig, SecondsPerHeartQueue, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ClientConfig, SecondsPerHeartScene, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ClientConfig, SuperPadMinHearts, valueFloatOrZero),
    VELMORA_CONFIG_KEY(ClientConfig, SuperPadClicks, valueIntOrZero),
    VELMORA_CONFIG_KEY(ClientConfig, AdditionalItemsRotationTime, valueIntOrZero),
    VELMORA_CONFIG_KEY(ClientConfig, PatienceLevel, valueIntOrZero),
    {u"ResourceTimings",
     [](CXMLReader* reader, ClientConfig& c) { readResourceTimings(reader, c.ResourceTimings); }},
    {u"TalkActions", [](CXMLReader* reader, ClientConfig& c) { readTalkActions(reader, c); }},
    VELMORA_CONFIG_KEY(ClientConfig, NeigbhoursServMul, valueFloatOrOne),
    VELMORA_CONFIG_KEY(ClientConfig, CanDiscardNeigbhoursAbilities, valueOne),
    VELMORA_CONFIG_KEY(ClientConfig, IsMan, valueOne),
};

const ConfigKey<StaffConfig> kStaffKeys[] = {
    VELMORA_CONFIG_KEY(StaffConfig, Name, valueName),
    VELMORA_CONFIG_KEY(StaffConfig, Template, valueName),
    VELMORA_CONFIG_KEY(StaffConfig, NextLevelName, valueName),
    VELMORA_CONFIG_KEY(StaffConfig, Level, valueIntOrZero),
    VELMORA_CONFIG_KEY(StaffConfig, Velocity, valueFloatOrZero),
    VELMORA_CONFIG_KEY(StaffConfig, StandAnimationsCount, valueIntOrZero),
    {u"ProvidedResources",
     [](CXMLReader* reader, StaffConfig& c) {
         readProvidedResources(reader, c.ProvidedResources, true);
     }},
};

#undef VELMORA_CONFIG_KEY

RefPtr<LocationConfig> readLocation(CXMLReader* reader) {
    auto config = RefPtr<LocationConfig>::adopt(new LocationConfig());
    readKeys(reader, u"Location", kLocationKeys, *config);
    return config;
}

RefPtr<ResourceConfig> readResource(CXMLReader* reader) {
    auto config = RefPtr<ResourceConfig>::adopt(new ResourceConfig());
    // The met rows are kept so the fallback below can tell an absent WaitAnimationName from one
    // read as empty, whatever order the two elements come in.
    const auto met = readKeys(reader, u"Resource", kResourceKeys, *config);
    // Without its own wait animation a resource waits with its action animation.
    if (!wasMet(kResourceKeys, met, u"WaitAnimationName"))
        config->WaitAnimationName = config->ActionAnimationName;
    return config;
}

RefPtr<ClientConfig> readClient(CXMLReader* reader) {
    auto config = RefPtr<ClientConfig>::adopt(new ClientConfig());
    readKeys(reader, u"Client", kClientKeys, *config);
    return config;
}

RefPtr<StaffConfig> readStaff(CXMLReader* reader) {
    auto config = RefPtr<StaffConfig>::adopt(new StaffConfig());
    readKeys(reader, u"Staff", kStaffKeys, *config);
    return config;
}

// The first definition of a name wins; a nameless object is dropped.
template <class T>
void insertFirst(map<NameId, RefPtr<T>>& target, const RefPtr<T>& config, NameId name) {
    if (name.isEmpty()) return;
    target.insert(name, config);
}

template <class T>
T* findIn(const map<NameId, RefPtr<T>>& source, NameId name) {
    // An empty name returns null without searching, so an unset reference such as an empty
    // ConvertsFrom finds nothing.
    if (name.isEmpty()) return nullptr;
    const auto found = source.find(name);
    return found.atEnd() ? nullptr : found.getValue().get();
}

// Examples: (0, 3) gives "3", (2, 1) gives "21", and (1, 12) gives "112".
string variantSuffix(int32_t j, int32_t k) {
    string suffix;
    if (j > 0) suffix.appendInt(j);
    suffix.appendInt(k);
    return suffix;
}

NameId withSuffix(NameId base, const string& suffix) {
    // The base name's text with the suffix appended, as a new name: Cake with "21" gives Cake21.
    string text = base.getString();
    text.append(suffix);
    return NameId(text);
}

// The variant suffixes of a resource's ModificationsCount, as (j, k) with j 0 for one-level
// names; at most kMaxVariants of them.
array<IntPair> variantNumbers(const ResourceConfig& base) {
    array<IntPair> numbers;
    const array<int32_t>& counts = base.ModificationsCount;
    // No ModificationsCount, or a first count of 1 or less, means no variants.
    if (counts.empty() || counts[0] <= 1) return numbers;
    // Counts and the limit are compared as 64-bit numbers, and wanted below is a 64-bit product,
    // so two large counts cannot overflow int.
    const int64_t limit = ObjectConfigurations::kMaxVariants;
    // Two levels when the second count exceeds 1: {2, 3} gives (1,1), (1,2), (1,3), (2,1), (2,2),
    // (2,3). One level otherwise: {3} gives (0,1), (0,2), (0,3).
    if (counts.size() >= 2 && counts[1] > 1) {
        for (int64_t j = 1; j <= counts[0] && j <= limit; ++j) {
            // The outer loop stops after limit values of j and the inner one once limit pairs are
            // made, so the pairs kept are the first in j-then-k order.
            for (int64_t k = 1; k <= counts[1] && numbers.size() < limit; ++k)
                numbers.push_back({static_cast<int32_t>(j), static_cast<int32_t>(k)});
        }
    } else {
        for (int64_t k = 1; k <= counts[0] && k <= limit; ++k)
            numbers.push_back({0, static_cast<int32_t>(k)});
    }
    const int64_t wanted = counts.size() >= 2 && counts[1] > 1
                               ? static_cast<int64_t>(counts[0]) * counts[1]
                               : static_cast<int64_t>(counts[0]);
    // The warning compares the asked-for product with the number of pairs actually made.
    if (wanted > numbers.size()) {
        string line("Resource ");
        line.append(base.Name.getString());
        line.appendChars(" asks for ");
        line.appendChars(string::fromDouble(static_cast<double>(wanted)).c_str());
        line.appendChars(" variants; only the first ");
        line.appendInt(static_cast<int32_t>(numbers.size()));
        line.appendChars(" are made");
        vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
    }
    return numbers;
}

}  // namespace

// --- location mount points --------------------------------------------------------------------

vector2d LocationConfig::getClientMountPoint(NameId clientName) const {
    // Example: ClientMountPoint (100, 50) with an offset of (5, -5) for the client gives (105,
    // 45); a client without an offset gets (100, 50).
    const auto found = ClientMountOffsets.find(clientName);
    return found.atEnd() ? ClientMountPoint : ClientMountPoint + found.getValue();
}

vector2d LocationConfig::getActionClientMountPoint(NameId clientName) const {
    // Only x and y of the stored point and offset are used here; z is the rotation.
    vector2d point(ActionClientMountPoint.x, ActionClientMountPoint.y);
    const auto found = ActionClientMountOffsets.find(clientName);
    if (!found.atEnd()) point += vector2d(found.getValue().x, found.getValue().y);
    return point;
}

float LocationConfig::getActionClientRotation(NameId clientName) const {
    // Rotations add: a base z of 10 and an offset z of 90 give 100.
    float rotation = ActionClientMountPoint.z;
    const auto found = ActionClientMountOffsets.find(clientName);
    if (!found.atEnd()) rotation += found.getValue().z;
    return rotation;
}

RefPtr<ResourceConfig> ResourceConfig::clone() const {
    // Clearing ModificationsCount is what keeps a variant from being expanded again by
    // linkResources or giving variants in linkLocations.
    auto copy = RefPtr<ResourceConfig>::adopt(new ResourceConfig(*this));
    copy->UnmodifiedResource = NameId();
    copy->ModificationsCount.clear();
    return copy;
}

// --- the registry -----------------------------------------------------------------------------

bool ObjectConfigurations::read(CXMLReader* reader) {
    // A null reader counts as a file that ended early.
    if (reader == nullptr) return false;
    // Returns true only on reaching this file's closing tag; a reader that runs out first gives
    // false.
    while (reader->read()) {
        if (isElementEnd(reader, u"ObjectConfigurations")) return true;
        // Text, comments and closing tags between objects are skipped. An element with any other
        // name is passed over node by node, so known elements nested inside it are still read.
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        if (named(reader, u"Location")) {
            const RefPtr<LocationConfig> config = readLocation(reader);
            // The config is read in full, consuming its element, before insertFirst decides
            // whether to keep it.
            insertFirst(m_locations, config, config->Name);
        } else if (named(reader, u"Resource")) {
            const RefPtr<ResourceConfig> config = readResource(reader);
            insertFirst(m_resources, config, config->Name);
        } else if (named(reader, u"Client")) {
            const RefPtr<ClientConfig> config = readClient(reader);
            insertFirst(m_clients, config, config->Name);
        } else if (named(reader, u"Staff")) {
            const RefPtr<StaffConfig> config = readStaff(reader);
            insertFirst(m_staff, config, config->Name);
        } else if (named(reader, u"ClientWishList")) {
            const RefPtr<ClientWishListConfig> config = ClientWishListConfig::read(reader);
            insertFirst(m_wishLists, config, config->Name);
        }
    }
    return false;
}

void ObjectConfigurations::linkResources() {
    array<ResourceConfig*> bases;
    // Bases are gathered first so the map is not changed while it is being walked; the variants
    // are inserted afterwards.
    for (auto& node : m_resources) {
        const array<int32_t>& counts = node.value->ModificationsCount;
        if (!counts.empty() && counts[0] > 1) bases.push_back(node.value.get());
    }
    for (ResourceConfig* base : bases) {
        // With two levels each variant keeps the base's ConvertsFrom unchanged. With one level, a
        // base converting from Dough makes variant 2 convert from Dough2.
        const bool twoLevels =
            base->ModificationsCount.size() >= 2 && base->ModificationsCount[1] > 1;
        for (const IntPair& n : variantNumbers(*base)) {
            const string suffix = variantSuffix(n.first, n.second);
            RefPtr<ResourceConfig> variant = base->clone();
            variant->Name = withSuffix(base->Name, suffix);
            // The icon name gets the same suffix as the resource name.
            variant->IconName.append(suffix);
            variant->UnmodifiedResource = base->Name;
            if (!twoLevels && !base->ConvertsFrom.isEmpty())
                variant->ConvertsFrom = withSuffix(base->ConvertsFrom, suffix);
            m_resources.insert(variant->Name, variant);
        }
    }
    // Variants can bring new conversions, so loops are cut only once the variants exist.
    breakConversionLoops();
}

void ObjectConfigurations::breakConversionLoops() {
    // 0 not seen, 1 on the chain being followed, 2 known to end.
    map<NameId, int32_t> marks;
    // Chains are followed from the resources in the order of their names' texts: the map's own
    // order follows the names' ids, which depend on whatever was interned before, so the same
    // file would lose a different conversion from one run to the next.
    std::vector<ResourceConfig*> starts;
    for (auto& node : m_resources)
        starts.push_back(node.value.get());
    std::sort(starts.begin(), starts.end(), [](const ResourceConfig* a, const ResourceConfig* b) {
        return std::strcmp(a->Name.getString().c_str(), b->Name.getString().c_str()) < 0;
    });
    for (ResourceConfig* start : starts) {
        // A resource already marked is not followed again, so each resource starts a walk at most
        // once.
        if (marks[start->Name] != 0) continue;
        array<ResourceConfig*> chain;
        ResourceConfig* current = start;
        // The walk stops at a resource already seen, at a name that is no resource, or once a loop
        // is cut.
        while (current != nullptr && marks[current->Name] == 0) {
            marks[current->Name] = 1;
            chain.push_back(current);
            ResourceConfig* next = findResource(current->ConvertsFrom);
            // Example: A converts from B and B from A. Starting at A marks A, then B; B's next is
            // A, still marked 1, so B's ConvertsFrom is dropped and A keeps its own.
            if (next != nullptr && marks[next->Name] == 1) {
                string line("Resource ");
                line.append(current->Name.getString());
                line.appendChars(" converts from ");
                line.append(next->Name.getString());
                line.appendChars(", which leads back to it: that conversion is dropped");
                vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
                current->ConvertsFrom = NameId();
                next = nullptr;
            }
            current = next;
        }
        // Every resource of the chain is marked done, so a later walk that reaches it stops there.
        for (ResourceConfig* done : chain)
            marks[done->Name] = 2;
    }
}

void ObjectConfigurations::linkLocations() {
    for (auto& node : m_locations) {
        array<ProvidedResource>& provided = node.value->ProvidedResources;
        bool warned = false;
        // i is not advanced after an erase, so the entry now at i is tested next.
        for (uint32_t i = 0; i < provided.size();) {
            const ResourceConfig* resource = findResource(provided[i].name);
            // Entries naming no known resource are removed.
            if (resource == nullptr) {
                provided.erase(i);
                continue;
            }
            // Taken as a copy, since the push_backs below may move the array's storage.
            const ProvidedResource entry = provided[i];
            // Advanced before the variants are appended at the end, where this same loop visits
            // them later. A variant whose resource linkResources made has an empty
            // ModificationsCount and adds nothing, and one with no resource is erased.
            ++i;
            for (const IntPair& n : variantNumbers(*resource)) {
                // The cap counts every entry of the location, and the warning is logged once per
                // location.
                if (provided.size() >= kMaxProvidedResources) {
                    if (!warned) {
                        string line("Location ");
                        line.append(node.key.getString());
                        line.appendChars(" provides too many resources; the rest are dropped");
                        vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
                        warned = true;
                    }
                    break;
                }
                ProvidedResource copy = entry;
                // Each copy keeps the base entry's amounts under the suffixed name: Cake provided
                // with MaxAmount 5 and counts {3} adds Cake1, Cake2 and Cake3, each with MaxAmount
                // 5.
                copy.name = withSuffix(entry.name, variantSuffix(n.first, n.second));
                provided.push_back(copy);
            }
        }
    }
}

void ObjectConfigurations::clear() {
    // Every registry is emptied, so a following load starts over and the first definition of each
    // name wins afresh.
    m_locations.clear();
    m_resources.clear();
    m_clients.clear();
    m_wishLists.clear();
    m_staff.clear();
}

bool ObjectConfigurations::load(vyk::IFileSystem* fileSystem) {
    if (fileSystem == nullptr) return false;
    // Order matters: resources come first so their variants exist when the locations are linked
    // right after the second file.
    static const char16_t* const kFiles[] = {
        u"levels/common/ResourceConfigs.xml", u"levels/common/LocationConfigs.xml",
        u"levels/common/StaffConfigs.xml", u"levels/common/ClientConfigs.xml",
        u"levels/common/ClientWishListConfigs.xml"};
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const stringw path(kFiles[i]);
        vyk::IReadFile* file = fileSystem->createAndOpenFile(path);
        // A missing file is skipped together with its link step, so without the resource file no
        // variants are made.
        if (file == nullptr) continue;
        auto reader = RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
        file->drop();
        // A file counts as loaded once opened, even if its reading ends early.
        any = true;
        // After the warning, loading goes on to the link steps and the next file, keeping whatever
        // was read before the end.
        if (!read(reader.get())) {
            string line("Object configuration file ");
            line.append(narrowText(path));
            line.appendChars(" ends before its closing tag");
            vyk::getLogger()->logNarrow(line, vyk::kLogWarning);
        }
        if (i == 0) linkResources();
        if (i == 1) linkLocations();
    }
    // Resources may also come from the later files.
    breakConversionLoops();
    return any;
}

std::vector<std::string> ObjectConfigurations::getKeyNames(const char* object) {
    // A null kind is treated as empty and gives an empty list, as does ClientWishList, which has
    // no key table.
    const std::string_view kind(object != nullptr ? object : "");
    if (kind == "Location") return keyNames(kLocationKeys);
    if (kind == "Resource") return keyNames(kResourceKeys);
    if (kind == "Client") return keyNames(kClientKeys);
    if (kind == "Staff") return keyNames(kStaffKeys);
    return {};
}

// Each finder gives null for an empty name or one not in its registry.
LocationConfig* ObjectConfigurations::findLocation(NameId name) const {
    return findIn(m_locations, name);
}
ResourceConfig* ObjectConfigurations::findResource(NameId name) const {
    return findIn(m_resources, name);
}
ClientConfig* ObjectConfigurations::findClient(NameId name) const {
    return findIn(m_clients, name);
}
ClientWishListConfig* ObjectConfigurations::findClientWishList(NameId name) const {
    return findIn(m_wishLists, name);
}
StaffConfig* ObjectConfigurations::findStaff(NameId name) const {
    return findIn(m_staff, name);
}

}  // namespace velmora
