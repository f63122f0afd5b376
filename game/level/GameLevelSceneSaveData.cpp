// The level save document: the running level written as one "SaveData" element and read back
// into a freshly restarted copy of the level.
#include <climits>
#include <cstring>
#include <string>

#include "engine/core/Logger.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/SaveDataCheck.h"
#include "game/level/SaveDataWalk.h"
#include "game/level/SavedStateXml.h"
#include "game/level/StaffNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Shared by the writer and the reader. An empty client slot is written as this name and read back
// as an empty NameId, so the slots after it keep their index through a save and load.
const NameId& noneName() {
    static const NameId none("None");
    return none;
}

}  // namespace

// Writes the elements in a fixed order: the value elements, TrackedClients, ChainType and
// ChainSize, Staff, Clients, ClientAppearLocations, then Locations. TrackedClients comes before
// Clients, so the reader knows the record slots before any client arrives to be linked into them.
// A null writer writes nothing.
void GGameLevelScene::saveData(CXMLWriter* writer) {
    if (writer == nullptr) return;
    writer->writeXMLHeader();
    writer->writeElement(u"SaveData", false);
    writer->writeLineBreak();
    // Flags are written as 1 or 0, and the reader takes only 1 as true.
    writeValueElement(writer, u"WasClosed", wideInt(m_wasClosed ? 1 : 0));
    writeValueElement(writer, u"ServedClients", wideInt(m_ledger.servedClients()));
    writeValueElement(writer, u"LostClients", wideInt(m_ledger.lostClients()));
    stringw money;
    // All categories go into one semicolon-separated list in category order. For example, three
    // categories showing 12, 0 and 5 give "12;0;5". Each shown amount is truncated to a 32-bit
    // integer.
    for (int32_t i = 0; i < kMoneyCategoryCount; ++i) {
        if (i > 0) money.appendChar(u';');
        money.appendInt(truncateToInt32(m_ledger.shown(i)));
    }
    writeValueElement(writer, u"Money", money);
    writeValueElement(writer, u"Hearts", formatTrimmedFloat(m_ledger.hearts()));
    writeValueElement(writer, u"ElapsedTime", wideInt(m_elapsedTime));

    writer->writeElement(u"TrackedClients", false);
    writer->writeLineBreak();
    // Writes one C element per tracked record, in array order. The reader pairs saved record i
    // with the level's record i, so this order carries meaning.
    for (const TrackedClient& record : m_trackedClients) {
        string names;
        for (uint32_t j = 0; j < record.inGame.size(); ++j) {
            if (j > 0) names.appendChar(';');
            // A null slot is written as "None" rather than skipped, so later clients stay at their
            // slot index.
            names.append(record.inGame[j] != nullptr ? record.inGame[j]->getName().getString()
                                                     : noneName().getString());
        }
        writer->writeElement(u"C", true, u"WasInGame", wideInt(record.WasInGame ? 1 : 0).c_str(),
                             u"TimeBeforeInGame", wideInt(record.TimeBeforeInGame).c_str(),
                             u"Clients", stringw(names.c_str()).c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(u"TrackedClients");
    writer->writeLineBreak();

    writeValueElement(writer, u"ChainType", wideName(m_ledger.chainType()));
    writeValueElement(writer, u"ChainSize", wideInt(m_ledger.chainSize()));

    writer->writeElement(u"Staff", false);
    writer->writeLineBreak();
    // The hero is written inside Staff ahead of the other staff members. On load, each staff
    // element finds its owner by its Name attribute.
    if (m_hero != nullptr) m_hero->saveState(writer);
    for (GStaffNode* staff : m_staff)
        staff->saveState(writer);
    writer->writeClosingTag(u"Staff");
    writer->writeLineBreak();

    writer->writeElement(u"Clients", false);
    writer->writeLineBreak();
    if (m_charactersNode != nullptr) {
        // Only the characters node's children that are clients are saved. Any other kind of child
        // is passed over.
        for (BaseNode* child : m_charactersNode->getChildren())
            if (child->isKindOf(kNodeTypeIdClient))
                static_cast<GClientNode*>(child)->saveState(writer);
    }
    writer->writeClosingTag(u"Clients");
    writer->writeLineBreak();

    writer->writeElement(u"ClientAppearLocations", false);
    writer->writeLineBreak();
    for (GLocationNode* location : m_clientAppearLocations)
        location->saveState(writer);
    writer->writeClosingTag(u"ClientAppearLocations");
    writer->writeLineBreak();

    writer->writeElement(u"Locations", false);
    writer->writeLineBreak();
    for (GLocationNode* location : m_locations)
        location->saveState(writer);
    writer->writeClosingTag(u"Locations");
    writer->writeLineBreak();

    writer->writeClosingTag(u"SaveData");
    writer->writeLineBreak();
}

// Reads a checked document into the level, as the walk hands over its elements.
class SaveDataReader {
public:
    explicit SaveDataReader(GGameLevelScene& level) : m_level(level) {}

    // Splits the Clients list at each ';' into one slot per part. For example, "A;None;B" gives
    // the slots A, empty, B. Reading stops once kMaxRecordSlots slots exist, and records beyond
    // kMaxRecords are read but not kept.
    void record(CXMLReader* reader) {
        SavedRecord saved;
        saved.wasInGame = readFlagAttribute(reader, u"WasInGame");
        saved.timeBeforeInGame = reader->getAttributeValueAsInt(u"TimeBeforeInGame", 0);
        // "None" keeps its place as no name.
        const stringw& text = reader->getAttributeValue(u"Clients");
        if (!text.empty()) {
            // A narrow copy is made so that strchr can find each ';' separator.
            const string narrow = narrowText(text);
            const char* c = narrow.c_str();
            while (true) {
                const char* end = std::strchr(c, ';');
                const string part =
                    end != nullptr ? string(std::string(c, end).c_str()) : string(c);
                // Only the first name parsed from each part is kept. A part that yields no name
                // adds no slot, so the names after it move down one index.
                const array<NameId> trimmed = parseNameList(part);
                if (!trimmed.empty())
                    saved.names.push_back(trimmed[0] == noneName() ? NameId() : trimmed[0]);
                if (end == nullptr || saved.names.size() >= SaveDataCheck::kMaxRecordSlots) break;
                c = end + 1;
            }
        }
        if (m_records.size() < SaveDataCheck::kMaxRecords) m_records.push_back(saved);
        skipSavedElement(reader);
    }

    // Record i of the level takes saved record i; its slots are laid out for the clients.
    void recordsEnd() {
        // Applies only the first min(saved, level) records; surplus records on either side are
        // left as they are. The slots are filled with nulls here, and link fills them when the
        // clients are read. Because link searches only the records counted here, a client read
        // before this call is never linked.
        array<TrackedClient>& tracked = m_level.m_trackedClients;
        const uint32_t count =
            m_records.size() < tracked.size() ? m_records.size() : tracked.size();
        for (uint32_t i = 0; i < count; ++i) {
            tracked[i].WasInGame = m_records[i].wasInGame;
            tracked[i].TimeBeforeInGame = m_records[i].timeBeforeInGame;
            tracked[i].inGame.clear();
            for (uint32_t j = 0; j < m_records[i].names.size(); ++j)
                tracked[i].inGame.push_back(nullptr);
        }
        m_linkedRecords = count;
    }

    // An empty name, or a name that matches no staff member, skips the element unread.
    void staff(CXMLReader* reader) {
        const NameId name = readNameAttribute(reader, u"Name");
        GStaffNode* owner = name.isEmpty() ? nullptr : m_level.findStaffByName(name);
        if (owner == nullptr) {
            skipSavedElement(reader);
            return;
        }
        owner->loadState(reader);
    }

    // Builds a new client by cloning the template named in the config of the saved Type. A missing
    // config, template, template of the wrong kind, or characters node skips the element.
    void client(CXMLReader* reader) {
        ObjectConfigurations* configs = m_level.getObjectConfigurations();
        ClientConfig* config =
            configs != nullptr ? configs->findClient(readNameAttribute(reader, u"Type")) : nullptr;
        TemplateCollectionNode* templates = m_level.getTemplateCollection();
        BaseNode* prototype =
            config != nullptr && !config->TemplateName.isEmpty() && templates != nullptr
                ? templates->findTemplate(config->TemplateName)
                : nullptr;
        ControlNode* characters = m_level.getCharactersNode();
        if (prototype == nullptr || !prototype->isKindOf(kNodeTypeIdClient) ||
            characters == nullptr) {
            skipSavedElement(reader);
            return;
        }
        // The clone is adopted so that its creation reference is released when copy leaves scope,
        // on every path out of this method.
        RefPtr<BaseNode> copy = RefPtr<BaseNode>::adopt(prototype->clone(nullptr, nullptr));
        if (!copy) {
            skipSavedElement(reader);
            return;
        }
        auto* client = static_cast<GClientNode*>(copy.get());
        // The client is placed in the characters node, initialised, and given its level and config
        // before loadState reads the saved state into it.
        characters->addChild(client);
        client->OnPostSceneNodeInit(templates);
        client->setLevelScene(&m_level);
        client->setClientData(config, nullptr, nullptr);
        client->loadState(reader);
        // The label is set after loadState, so it shows the name that was read back.
        if (TextNode* label = client->getNameLabel())
            label->setText(stringw::fromChars(client->getName().getString().c_str()));
        link(client);
    }

    // The first appear location whose name matches takes the element. If none matches, the element
    // is skipped.
    void appearLocation(CXMLReader* reader) {
        const NameId name = readNameAttribute(reader, u"Name");
        for (GLocationNode* location : m_level.getClientAppearLocations()) {
            if (location->getName() == name) {
                location->loadState(reader);
                return;
            }
        }
        skipSavedElement(reader);
    }

    // Only children of the locations node that have the location kind and a matching name qualify.
    void location(CXMLReader* reader) {
        const NameId name = readNameAttribute(reader, u"Name");
        if (ControlNode* node = m_level.getLocationsNode()) {
            for (BaseNode* child : node->getChildren()) {
                if (child->getName() == name && child->isKindOf(kNodeTypeIdLocationNode)) {
                    static_cast<GLocationNode*>(child)->loadState(reader);
                    return;
                }
            }
        }
        skipSavedElement(reader);
    }

    // Every value element is read as an integer Value, with a missing attribute reading as 0.
    // Money, Hearts and ChainType read Value again in their own formats. Names this method does
    // not know are ignored.
    void value(CXMLReader* reader) {
        const stringw& name = reader->getNodeName();
        const int32_t number = reader->getAttributeValueAsInt(u"Value", 0);
        if (name.equalsChars(u"WasClosed")) {
            m_level.m_wasClosed = number == 1;
        } else if (name.equalsChars(u"ServedClients")) {
            m_level.m_ledger.restoreServed(number);
        } else if (name.equalsChars(u"LostClients")) {
            m_level.m_ledger.restoreLost(number);
        } else if (name.equalsChars(u"Money")) {
            // The earned money is the money shown, so the catch-up has nothing to move.
            const array<int32_t> amounts = readIntListAttribute(reader, u"Value");
            // List entries beyond kMoneyCategoryCount are ignored. Categories missing from a
            // shorter list keep their restarted amounts.
            for (uint32_t i = 0; i < amounts.size() && i < kMoneyCategoryCount; ++i)
                m_level.m_ledger.restoreAmount(static_cast<int32_t>(i), amounts[i]);
        } else if (name.equalsChars(u"Hearts")) {
            m_level.m_ledger.restoreHearts(readSavedFloat(reader, u"Value"));
        } else if (name.equalsChars(u"ElapsedTime")) {
            m_level.m_elapsedTime = number;
        } else if (name.equalsChars(u"ChainType")) {
            m_level.m_ledger.restoreChainType(readNameAttribute(reader, u"Value"));
        } else if (name.equalsChars(u"ChainSize")) {
            m_level.m_ledger.restoreChainSize(number);
        }
    }

    // Queue entries whose location the document never named go; then the walkers walk on,
    // the staff first and the heroine last.
    void finish() {
        // This is a copy of the staff list with the hero appended, so the hero is handled last in
        // both loops below.
        array<GStaffNode*> staff = m_level.getStaffMembers();
        if (GHeroNode* hero = m_level.getHero()) staff.push_back(hero);
        for (GStaffNode* member : staff) {
            array<QueueEntry>& queue = member->locationsQueue();
            // Entries are erased from the back so that erasing does not shift the indices still to
            // be visited.
            for (uint32_t i = queue.size(); i > 0; --i)
                if (queue[i - 1].location == nullptr) queue.erase(i - 1);
        }
        // Only members whose loaded state is walking are set walking again.
        for (GStaffNode* member : staff)
            if (member->getStaffState() == kStaffWalking) member->walkToFirstOrder();
    }

private:
    // The defaults describe a record that has not been in game, has a time of -1, and holds no
    // slots.
    struct SavedRecord {
        bool wasInGame = false;
        int32_t timeBeforeInGame = -1;
        array<NameId> names;
    };

    // The first record naming the client takes it in that slot.
    void link(GClientNode* client) {
        array<TrackedClient>& tracked = m_level.m_trackedClients;
        // Records are scanned in order, and each record's slots are scanned in order. The first
        // slot holding the client's name takes the client, and each client fills at most one slot.
        // Empty slots never match.
        for (uint32_t i = 0; i < m_linkedRecords && i < tracked.size(); ++i) {
            const array<NameId>& names = m_records[i].names;
            for (uint32_t j = 0; j < names.size(); ++j) {
                if (names[j].isEmpty() || names[j] != client->getName()) continue;
                // This grows the slot array with nulls if it is shorter than the matching slot
                // index.
                while (tracked[i].inGame.size() <= j)
                    tracked[i].inGame.push_back(nullptr);
                tracked[i].inGame[j] = client;
                return;
            }
        }
    }

    GGameLevelScene& m_level;
    // Holds the records parsed from the document; at most kMaxRecords are kept.
    array<SavedRecord> m_records;
    // Counts the records applied by recordsEnd; link searches no further than this.
    uint32_t m_linkedRecords = 0;
};

// Makes two passes over the same block. SaveDataCheck validates the whole document first, and only
// then does a second reader apply it. Data that is null or larger than INT_MAX is refused, because
// CMemoryFile takes an int32_t size.
bool GGameLevelScene::loadData(const void* data, size_t size) {
    if (data == nullptr || size > static_cast<size_t>(INT_MAX)) {
        getLogger()->logNarrow(string("Level save not read: no document"), kLogWarning);
        return false;
    }
    // Each call opens a new reader at the start of the block, so the second pass begins from the
    // top.
    auto open = [&] {
        // The reader only reads the block.
        auto* file = new CMemoryFile(const_cast<void*>(data), static_cast<int32_t>(size),
                                     stringw(u"save.dat"), false);
        auto reader = RefPtr<CXMLReader>::adopt(new CXMLReader(file));
        file->drop();
        return reader;
    };
    {
        // The check and its reader live in their own scope. A failed check logs its reason and
        // returns before the reading pass begins.
        SaveDataCheck check(*this);
        RefPtr<CXMLReader> reader = open();
        if (!check.check(reader.get())) {
            string line("Level save not read: ");
            line.append(check.reason());
            getLogger()->logNarrow(line, kLogWarning);
            return false;
        }
    }
    RefPtr<CXMLReader> reader = open();
    // The reader is first positioned at the root element; the walk then hands each element to the
    // callbacks of saved. finish runs only after the whole document has been walked.
    findRootElement(reader.get());
    SaveDataReader saved(*this);
    walkSaveData(reader.get(), saved);
    saved.finish();
    return true;
}

}  // namespace velmora
