#include "game/level/ObjectConfigurations.h"

#include <algorithm>
#include <cstring>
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
    const array<float> n = valueNumbers(reader);
    return {n.size() > 0 ? n[0] : 0.0f, n.size() > 1 ? n[1] : 0.0f};
}

vector3d valueVector3d(const CXMLReader* reader) {
    const array<float> n = valueNumbers(reader);
    return {n.size() > 0 ? n[0] : 0.0f, n.size() > 1 ? n[1] : 0.0f, n.size() > 2 ? n[2] : 0.0f};
}

bool valueIs(const CXMLReader* reader, const char16_t* text) {
    return reader->getAttributeValue(kValue).equalsChars(text);
}

bool named(const CXMLReader* reader, const char16_t* name) {
    return reader->getNodeName().equalsChars(name);
}

// Location form: a missing InitialAmount means "as MaxAmount". Staff form: InitialAmount stays
// -1 and MaxAmount defaults to 1.
void readProvidedResources(CXMLReader* reader, array<ProvidedResource>& out, bool staffForm) {
    forEachChildElement(reader, u"ProvidedResources", [&] {
        if (!named(reader, u"Resource")) return;
        ProvidedResource entry;
        entry.name = readNameAttribute(reader, u"Name");
        entry.maxAmount = reader->getAttributeValueAsInt(u"MaxAmount", staffForm ? 1 : -1);
        entry.initialAmount = reader->getAttributeValueAsInt(u"InitialAmount", -1);
        if (!staffForm && entry.initialAmount == -1) entry.initialAmount = entry.maxAmount;
        entry.currentAmount = static_cast<float>(entry.initialAmount);
        out.push_back(entry);
    });
}

RefPtr<LocationConfig> readLocation(CXMLReader* reader) {
    auto config = RefPtr<LocationConfig>::adopt(new LocationConfig());
    LocationConfig& c = *config;
    forEachChildElement(reader, u"Location", [&] {
        if (named(reader, u"Name"))
            c.Name = valueName(reader);
        else if (named(reader, u"NextLevelTemplate"))
            c.NextLevelTemplate = valueName(reader);
        else if (named(reader, u"PrevLevelTemplate"))
            c.PrevLevelTemplate = valueName(reader);
        else if (named(reader, u"ColorMatchBonus"))
            c.ColorMatchBonus = valueFloat(reader, 0);
        else if (named(reader, u"ColorMatchHeartsBonus"))
            c.ColorMatchHeartsBonus = valueFloat(reader, 0);
        else if (named(reader, u"StaffRechargeTime"))
            c.StaffRechargeTime = valueInt(reader, 0);
        else if (named(reader, u"SelfRechargeTime"))
            c.SelfRechargeTime = valueInt(reader, 0);
        else if (named(reader, u"AutoActivation"))
            c.AutoActivation = valueIs(reader, u"true");
        else if (named(reader, u"ServingMul"))
            c.ServingMul = valueFloat(reader, 0);
        else if (named(reader, u"HeartsDecMul"))
            c.HeartsDecMul = valueFloat(reader, 0);
        else if (named(reader, u"DirtyProbability"))
            c.DirtyProbability = valueFloat(reader, 0);
        else if (named(reader, u"MoneyMul"))
            c.MoneyMul = valueFloat(reader, 0);
        else if (named(reader, u"MaxServingClients"))
            c.MaxServingClients = truncateToInt32(valueFloat(reader, 0));
        else if (named(reader, u"HeroMountPoint"))
            c.HeroMountPoint = valueVector2d(reader);
        else if (named(reader, u"StaffMountPoint"))
            c.StaffMountPoint = valueVector2d(reader);
        else if (named(reader, u"ItemMountPoint"))
            c.ItemMountPoints.push_back(valueVector2d(reader));
        else if (named(reader, u"ProvidedResources"))
            readProvidedResources(reader, c.ProvidedResources, false);
        else if (named(reader, u"ActionCue"))
            c.ActionCue = valueName(reader);
        else if (named(reader, u"RechargingCue"))
            c.RechargingCue = valueName(reader);
        else if (named(reader, u"RechargedCue"))
            c.RechargedCue = valueName(reader);
        else if (named(reader, u"ClientMountPoint")) {
            const NameId client = readNameAttribute(reader, u"Client");
            if (client.isEmpty())
                c.ClientMountPoint = valueVector2d(reader);
            else
                c.ClientMountOffsets[client] = valueVector2d(reader);
        } else if (named(reader, u"ActionClientMountPoint")) {
            const NameId client = readNameAttribute(reader, u"Client");
            if (client.isEmpty())
                c.ActionClientMountPoint = valueVector3d(reader);
            else
                c.ActionClientMountOffsets[client] = valueVector3d(reader);
        }
    });
    return config;
}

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

array<int32_t> valueModificationsCount(const CXMLReader* reader) {
    const array<int32_t> all = readIntListAttribute(reader, kValue);
    array<int32_t> kept;
    for (int32_t n : all) {
        if (n > 1) kept.push_back(n);
    }
    return kept;
}

RefPtr<ResourceConfig> readResource(CXMLReader* reader) {
    auto config = RefPtr<ResourceConfig>::adopt(new ResourceConfig());
    ResourceConfig& c = *config;
    bool waitAnimationSet = false;
    forEachChildElement(reader, u"Resource", [&] {
        if (named(reader, u"Name"))
            c.Name = valueName(reader);
        else if (named(reader, u"WaveIndex"))
            c.WaveIndex = valueInt(reader, 0);
        else if (named(reader, u"IconName"))
            c.IconName = narrowText(reader->getAttributeValue(kValue));
        else if (named(reader, u"ActionAnimationName"))
            c.ActionAnimationName = valueName(reader);
        else if (named(reader, u"ActionAnimationTime"))
            c.ActionAnimationTime = valueInt(reader, 0);
        else if (named(reader, u"WaitAnimationName")) {
            c.WaitAnimationName = valueName(reader);
            waitAnimationSet = true;
        } else if (named(reader, u"ActionCue"))
            c.ActionCue = valueName(reader);
        else if (named(reader, u"ItemType"))
            c.ItemType = valueInt(reader, 0);
        else if (named(reader, u"ClientBoostType"))
            c.ClientBoostType = valueInt(reader, 0);
        else if (named(reader, u"MiniGameProbability"))
            c.MiniGameProbability = valueFloat(reader, 0);
        else if (named(reader, u"MiniGameHeartsBoost"))
            c.MiniGameHeartsBoost = valueFloat(reader, 0);
        else if (named(reader, u"MiniGameHeartsBoostFail"))
            c.MiniGameHeartsBoostFail = valueFloat(reader, 0);
        else if (named(reader, u"MiniGameServedByStaffTime"))
            c.MiniGameServedByStaffTime = valueInt(reader, 0);
        else if (named(reader, u"SpecificResources"))
            c.SpecificResources = readNameListAttribute(reader, kValue);
        else if (named(reader, u"MoneyBoost"))
            c.MoneyBoost = valueFloat(reader, 0);
        else if (named(reader, u"HeartsBoost"))
            c.HeartsBoost = valueFloat(reader, 0);
        else if (named(reader, u"ServingSpeedBoost"))
            c.ServingSpeedBoost = valueFloat(reader, 1);
        else if (named(reader, u"RecycleMoneyPenalty"))
            c.RecycleMoneyPenalty = valueFloat(reader, 0);
        else if (named(reader, u"ConvertsFrom"))
            c.ConvertsFrom = valueName(reader);
        else if (named(reader, u"AdditionalItems"))
            readResourceItems(reader, c.AdditionalItems);
        else if (named(reader, u"ChainType"))
            c.ChainType = valueName(reader);
        else if (named(reader, u"UnmodifiedResource"))
            c.UnmodifiedResource = valueName(reader);
        else if (named(reader, u"ModificationsCount"))
            c.ModificationsCount = valueModificationsCount(reader);
    });
    if (!waitAnimationSet) c.WaitAnimationName = c.ActionAnimationName;
    return config;
}

void readResourceTimings(CXMLReader* reader, map<NameId, ResourceTiming>& out) {
    forEachChildElement(reader, u"ResourceTimings", [&] {
        if (!named(reader, u"Resource")) return;
        ResourceTiming timing;
        timing.resource = readNameAttribute(reader, u"Name");
        timing.servedByStaffTime = reader->getAttributeValueAsInt(u"ServedByStaffTime", 0);
        timing.servedBySelfTime = reader->getAttributeValueAsInt(u"ServedBySelfTime", 0);
        out[timing.resource] = timing;
    });
}

void readTalkActions(CXMLReader* reader, ClientConfig& c) {
    c.TalksWaitTime = reader->getAttributeValueAsInt(u"TalksWaitTime", 0);
    forEachChildElement(reader, u"TalkActions", [&] {
        if (!named(reader, u"Client")) return;
        TalkAction action;
        action.client = readNameAttribute(reader, u"Client");
        action.secondsPerHeart = reader->getAttributeValueAsFloat(u"SecondsPerHeart", 0.0f);
        action.stop = reader->getAttributeValueAsInt(u"Stop", 0) == 1;
        c.TalkActions.push_back(action);
    });
}

RefPtr<ClientConfig> readClient(CXMLReader* reader) {
    auto config = RefPtr<ClientConfig>::adopt(new ClientConfig());
    ClientConfig& c = *config;
    forEachChildElement(reader, u"Client", [&] {
        if (named(reader, u"Name"))
            c.Name = valueName(reader);
        else if (named(reader, u"TemplateName"))
            c.TemplateName = valueName(reader);
        else if (named(reader, u"InitialHearts"))
            c.InitialHearts = valueFloat(reader, 0);
        else if (named(reader, u"SecondsPerHeartQueue"))
            c.SecondsPerHeartQueue = valueFloat(reader, 0);
        else if (named(reader, u"SecondsPerHeartScene"))
            c.SecondsPerHeartScene = valueFloat(reader, 0);
        else if (named(reader, u"SuperPadMinHearts"))
            c.SuperPadMinHearts = valueFloat(reader, 0);
        else if (named(reader, u"SuperPadClicks"))
            c.SuperPadClicks = valueInt(reader, 0);
        else if (named(reader, u"AdditionalItemsRotationTime"))
            c.AdditionalItemsRotationTime = valueInt(reader, 0);
        else if (named(reader, u"PatienceLevel"))
            c.PatienceLevel = valueInt(reader, 0);
        else if (named(reader, u"ResourceTimings"))
            readResourceTimings(reader, c.ResourceTimings);
        else if (named(reader, u"TalkActions"))
            readTalkActions(reader, c);
        else if (named(reader, u"NeigbhoursServMul"))
            c.NeigbhoursServMul = valueFloat(reader, 1);
        else if (named(reader, u"CanDiscardNeigbhoursAbilities"))
            c.CanDiscardNeigbhoursAbilities = valueIs(reader, u"1");
        else if (named(reader, u"IsMan"))
            c.IsMan = valueIs(reader, u"1");
    });
    return config;
}

RefPtr<StaffConfig> readStaff(CXMLReader* reader) {
    auto config = RefPtr<StaffConfig>::adopt(new StaffConfig());
    StaffConfig& c = *config;
    forEachChildElement(reader, u"Staff", [&] {
        if (named(reader, u"Name"))
            c.Name = valueName(reader);
        else if (named(reader, u"Template"))
            c.Template = valueName(reader);
        else if (named(reader, u"NextLevelName"))
            c.NextLevelName = valueName(reader);
        else if (named(reader, u"Level"))
            c.Level = valueInt(reader, 0);
        else if (named(reader, u"Velocity"))
            c.Velocity = valueFloat(reader, 0);
        else if (named(reader, u"StandAnimationsCount"))
            c.StandAnimationsCount = valueInt(reader, 0);
        else if (named(reader, u"ProvidedResources"))
            readProvidedResources(reader, c.ProvidedResources, true);
    });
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
    if (name.isEmpty()) return nullptr;
    const auto found = source.find(name);
    return found.atEnd() ? nullptr : found.getValue().get();
}

string variantSuffix(int32_t j, int32_t k) {
    string suffix;
    if (j > 0) suffix.appendInt(j);
    suffix.appendInt(k);
    return suffix;
}

NameId withSuffix(NameId base, const string& suffix) {
    string text = base.getString();
    text.append(suffix);
    return NameId(text);
}

// The variant suffixes of a resource's ModificationsCount, as (j, k) with j 0 for one-level
// names; at most kMaxVariants of them.
array<IntPair> variantNumbers(const ResourceConfig& base) {
    array<IntPair> numbers;
    const array<int32_t>& counts = base.ModificationsCount;
    if (counts.empty() || counts[0] <= 1) return numbers;
    const int64_t limit = ObjectConfigurations::kMaxVariants;
    if (counts.size() >= 2 && counts[1] > 1) {
        for (int64_t j = 1; j <= counts[0] && j <= limit; ++j) {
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
    const auto found = ClientMountOffsets.find(clientName);
    return found.atEnd() ? ClientMountPoint : ClientMountPoint + found.getValue();
}

vector2d LocationConfig::getActionClientMountPoint(NameId clientName) const {
    vector2d point(ActionClientMountPoint.x, ActionClientMountPoint.y);
    const auto found = ActionClientMountOffsets.find(clientName);
    if (!found.atEnd()) point += vector2d(found.getValue().x, found.getValue().y);
    return point;
}

float LocationConfig::getActionClientRotation(NameId clientName) const {
    float rotation = ActionClientMountPoint.z;
    const auto found = ActionClientMountOffsets.find(clientName);
    if (!found.atEnd()) rotation += found.getValue().z;
    return rotation;
}

RefPtr<ResourceConfig> ResourceConfig::clone() const {
    auto copy = RefPtr<ResourceConfig>::adopt(new ResourceConfig(*this));
    copy->UnmodifiedResource = NameId();
    copy->ModificationsCount.clear();
    return copy;
}

// --- the registry -----------------------------------------------------------------------------

bool ObjectConfigurations::read(CXMLReader* reader) {
    if (reader == nullptr) return false;
    while (reader->read()) {
        if (isElementEnd(reader, u"ObjectConfigurations")) return true;
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        if (named(reader, u"Location")) {
            const RefPtr<LocationConfig> config = readLocation(reader);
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
    for (auto& node : m_resources) {
        const array<int32_t>& counts = node.value->ModificationsCount;
        if (!counts.empty() && counts[0] > 1) bases.push_back(node.value.get());
    }
    for (ResourceConfig* base : bases) {
        const bool twoLevels =
            base->ModificationsCount.size() >= 2 && base->ModificationsCount[1] > 1;
        for (const IntPair& n : variantNumbers(*base)) {
            const string suffix = variantSuffix(n.first, n.second);
            RefPtr<ResourceConfig> variant = base->clone();
            variant->Name = withSuffix(base->Name, suffix);
            variant->IconName.append(suffix);
            variant->UnmodifiedResource = base->Name;
            if (!twoLevels && !base->ConvertsFrom.isEmpty())
                variant->ConvertsFrom = withSuffix(base->ConvertsFrom, suffix);
            m_resources.insert(variant->Name, variant);
        }
    }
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
        if (marks[start->Name] != 0) continue;
        array<ResourceConfig*> chain;
        ResourceConfig* current = start;
        while (current != nullptr && marks[current->Name] == 0) {
            marks[current->Name] = 1;
            chain.push_back(current);
            ResourceConfig* next = findResource(current->ConvertsFrom);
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
        for (ResourceConfig* done : chain)
            marks[done->Name] = 2;
    }
}

void ObjectConfigurations::linkLocations() {
    for (auto& node : m_locations) {
        array<ProvidedResource>& provided = node.value->ProvidedResources;
        bool warned = false;
        for (uint32_t i = 0; i < provided.size();) {
            const ResourceConfig* resource = findResource(provided[i].name);
            if (resource == nullptr) {
                provided.erase(i);
                continue;
            }
            const ProvidedResource entry = provided[i];
            ++i;
            for (const IntPair& n : variantNumbers(*resource)) {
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
                copy.name = withSuffix(entry.name, variantSuffix(n.first, n.second));
                provided.push_back(copy);
            }
        }
    }
}

void ObjectConfigurations::clear() {
    m_locations.clear();
    m_resources.clear();
    m_clients.clear();
    m_wishLists.clear();
    m_staff.clear();
}

bool ObjectConfigurations::load(vyk::IFileSystem* fileSystem) {
    if (fileSystem == nullptr) return false;
    static const char16_t* const kFiles[] = {
        u"levels/common/ResourceConfigs.xml", u"levels/common/LocationConfigs.xml",
        u"levels/common/StaffConfigs.xml", u"levels/common/ClientConfigs.xml",
        u"levels/common/ClientWishListConfigs.xml"};
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const stringw path(kFiles[i]);
        vyk::IReadFile* file = fileSystem->createAndOpenFile(path);
        if (file == nullptr) continue;
        auto reader = RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
        file->drop();
        any = true;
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
