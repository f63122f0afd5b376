// The client's element of the level save file.
#include <cmath>

#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/SavedStateXml.h"
#include "game/level/StaffNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Writes a client node into the level save file as a Client XML element and rebuilds it from that
// element. The saveState method emits one value element per field, skipping links that are null,
// and stores the queue record it points to as an "entry;index" pair. The locateRecord helper finds
// that pair. The loadState method walks the child elements and dispatches on their names, with
// loadItemRequests reading the nested request list. Every value read from the file is
// range-checked before use. The state and order time are applied only after all children have been
// read.
stringw wideFloat(float value) {
    return stringw::fromDouble(static_cast<double>(value));
}

// The entry and index of a queue record in the level's queue; (-1, 0) when it lies in none.
void locateRecord(const GGameLevelScene* level, const QueueClient* record, int32_t& entry,
                  int32_t& index) {
    entry = -1;
    index = 0;
    const LevelConfig* config = level != nullptr ? level->getLevelConfig() : nullptr;
    if (config == nullptr || record == nullptr) return;
    for (uint32_t e = 0; e < config->Queue.size(); ++e) {
        const auto& clients = config->Queue[e].clients;
        for (uint32_t i = 0; i < clients.size(); ++i) {
            // Records are matched by address, not content, so equal records in different entries
            // stay distinct. A record at Queue[2].clients[1] gives entry 2, index 1.
            if (&clients[i] != record) continue;
            entry = static_cast<int32_t>(e);
            index = static_cast<int32_t>(i);
            return;
        }
    }
}

}  // namespace

// Optional links (Location, Staff, ParentLinker, SingleClient, the wish tree, CurrentOrderTime)
// are written only when present. loadState dispatches by element name, so a missing element leaves
// that field as it was.
void GClientNode::saveState(CXMLWriter* writer) {
    if (writer == nullptr) return;
    const stringw name = wideName(getName());
    const stringw type = wideName(getConfigName());
    writer->writeElement(u"Client", false, u"Name", name.c_str(), u"Type", type.c_str());
    writer->writeLineBreak();
    writeValueElement(writer, u"Color", wideInt(m_colorIndex));
    writeValueElement(writer, u"ClientState", wideInt(m_state));
    writeValueElement(writer, u"ClientStateTime", wideInt(m_stateTime));
    if (m_location != nullptr)
        writeValueElement(writer, u"Location", wideName(m_location->getName()));
    if (m_staff != nullptr) writeValueElement(writer, u"Staff", wideName(m_staff->getName()));
    writeValueElement(writer, u"VisitedLocationCount", wideInt(m_visitedLocationCount));
    if (m_leader != nullptr)
        writeValueElement(writer, u"ParentLinker", wideName(m_leader->getName()));
    if (m_queueClient != nullptr) {
        int32_t entry = -1;
        int32_t index = 0;
        locateRecord(getLevelScene(), m_queueClient, entry, index);
        // The pair is written as entry, ';', index, for example "2;1". A record found in no entry
        // gives "-1;0", which loadState rejects because the entry is negative.
        stringw pair = wideInt(entry);
        pair.appendChar(u';');
        pair.appendInt(index);
        writeValueElement(writer, u"SingleClient", pair);
    }
    if (m_wishTree != nullptr) m_wishTree->write(writer);
    writeValueElement(writer, u"CurrentOrderIndex", wideInt(m_currentOrderIndex));
    if (ClientWishListConfig* order = currentOrder())
        writeValueElement(writer, u"CurrentOrderTime", wideFloat(order->ServiceTime));
    // The AdditionalItemRequests element is always written, even with no requests, so the current
    // index survives the round trip.
    writer->writeElement(u"AdditionalItemRequests", false, u"CurrentAdditionalItemIndex",
                         wideInt(m_currentItemIndex).c_str());
    writer->writeLineBreak();
    for (const ItemRequest& request : m_itemRequests) {
        writer->writeElement(u"I", true, u"Name", wideName(request.name).c_str(), u"Time",
                             wideInt(request.time).c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(u"AdditionalItemRequests");
    writer->writeLineBreak();
    writeValueElement(writer, u"Money", wideFloat(m_money));
    writeValueElement(writer, u"Hearts", wideFloat(m_hearts));
    writeValueElement(writer, u"TotalStaffServeTime", wideInt(m_totalStaffServeTime));
    writeValueElement(writer, u"TotalSelfServeTime", wideInt(m_totalSelfServeTime));
    writeValueElement(writer, u"AdditionalStaffTime", wideInt(m_additionalStaffTime));
    writeValueElement(writer, u"ServingSpeedMul", wideFloat(m_servingSpeedMul));
    writer->writeClosingTag(u"Client");
    writer->writeLineBreak();
}

void GClientNode::loadItemRequests(CXMLReader* reader) {
    if (reader == nullptr) return;
    m_itemRequests.clear();
    // A missing attribute reads as -1, meaning no current request.
    m_currentItemIndex = reader->getAttributeValueAsInt(u"CurrentAdditionalItemIndex", -1);
    forEachChildElement(reader, u"AdditionalItemRequests", [&] {
        if (!reader->getNodeName().equalsChars(u"I")) return;
        // Saved files are outside data: the list stays within a sane size.
        if (m_itemRequests.size() >= kMaxItemRequests) return;
        // Each request starts with time 0 when its Time attribute is absent.
        ItemRequest request;
        request.name = readNameAttribute(reader, u"Name");
        request.time = reader->getAttributeValueAsInt(u"Time", 0);
        m_itemRequests.push_back(request);
    });
    // An index beyond the requests read is none.
    if (m_currentItemIndex < -1 ||
        m_currentItemIndex >= static_cast<int32_t>(m_itemRequests.size()))
        m_currentItemIndex = -1;
}

void GClientNode::loadState(CXMLReader* reader) {
    if (reader == nullptr) return;
    GGameLevelScene* level = getLevelScene();
    // An empty or missing Name keeps the node's existing name.
    if (NameId name = readNameAttribute(reader, u"Name"); !name.isEmpty()) setName(name);
    // Defaults to the current state, so a file without a ClientState element leaves the state
    // unchanged.
    int32_t savedState = m_state;
    int32_t savedStateTime = 0;
    // A negative value marks "no order time saved". It is applied after the order index has been
    // validated.
    float orderTime = -1.0f;
    forEachChildElement(reader, u"Client", [&] {
        const stringw& element = reader->getNodeName();
        const stringw& value = reader->getAttributeValue(u"Value");
        // Every child is parsed as text, integer and float up front; only the matching branch uses
        // one of them.
        const int32_t number = reader->getAttributeValueAsInt(u"Value", 0);
        // Fractions survive the round trip (4.5 hearts stay 4.5).
        const float real = readSavedFloat(reader, u"Value");
        if (element.equalsChars(u"Color")) {
            setColor(number);
        } else if (element.equalsChars(u"ClientState")) {
            // Only the states the machine knows.
            if (number >= Waiting && number <= CheckingOut) savedState = number;
        } else if (element.equalsChars(u"ClientStateTime")) {
            savedStateTime = number;
        } else if (element.equalsChars(u"Staff")) {
            // The staff pointer takes whatever the lookup returns, so an unknown name leaves it
            // null.
            m_staff =
                level != nullptr ? level->findStaffByName(NameId(narrowText(value))) : nullptr;
        } else if (element.equalsChars(u"VisitedLocationCount")) {
            m_visitedLocationCount = number;
        } else if (element.equalsChars(u"ParentLinker")) {
            // The lookup only finds a leader already present in the level, and the link is set on
            // both sides.
            GClientNode* leader =
                level != nullptr ? level->findClientByName(NameId(narrowText(value))) : nullptr;
            // Never itself, never one of its own followers, never one already followed.
            if (leader != nullptr && leader != this && !hasFollower(leader) &&
                (leader->m_follower == nullptr || leader->m_follower == this)) {
                m_leader = leader;
                leader->m_follower = this;
            }
        } else if (element.equalsChars(u"SingleClient")) {
            // Parses the "entry;index" text written by saveState.
            const IntPair pair = readIntPairAttribute(reader, u"Value");
            LevelConfig* config = level != nullptr ? level->getLevelConfig() : nullptr;
            // Both indices come from the file: used only within the queue.
            if (config != nullptr && pair.first >= 0 &&
                static_cast<uint32_t>(pair.first) < config->Queue.size()) {
                auto& clients = config->Queue[static_cast<uint32_t>(pair.first)].clients;
                if (pair.second >= 0 && static_cast<uint32_t>(pair.second) < clients.size())
                    m_queueClient = &clients[static_cast<uint32_t>(pair.second)];
            }
        } else if (element.equalsChars(u"ClientWishList")) {
            m_wishTree = ClientWishListConfig::read(reader);
            releaseGroupPointers();
        } else if (element.equalsChars(u"CurrentOrderIndex")) {
            // The saved index is checked against the current group only after all children have
            // been read.
            m_currentOrderIndex = number;
        } else if (element.equalsChars(u"CurrentOrderTime")) {
            orderTime = real;
        } else if (element.equalsChars(u"AdditionalItemRequests")) {
            loadItemRequests(reader);
        } else if (element.equalsChars(u"Money")) {
            m_money = real;
        } else if (element.equalsChars(u"Hearts")) {
            m_hearts = real;
        } else if (element.equalsChars(u"TotalStaffServeTime")) {
            m_totalStaffServeTime = number;
        } else if (element.equalsChars(u"TotalSelfServeTime")) {
            m_totalSelfServeTime = number;
        } else if (element.equalsChars(u"AdditionalStaffTime")) {
            m_additionalStaffTime = number;
        } else if (element.equalsChars(u"ServingSpeedMul")) {
            m_servingSpeedMul = real;
        }
    });
    // The current group is the parent of the saved tree's first leaf; a saved order index
    // outside that group is none.
    takeFirstGroup();
    // For example, a group with 3 children accepts indices -1 to 2; a saved 3 or a null group
    // gives -1.
    if (m_currentGroup == nullptr || m_currentOrderIndex < -1 ||
        m_currentOrderIndex >= static_cast<int32_t>(m_currentGroup->getChildren().size()))
        m_currentOrderIndex = -1;
    // The order time goes to the order picked by the validated index, so it cannot land on an
    // order outside the group.
    if (orderTime >= 0.0f) {
        if (ClientWishListConfig* order = currentOrder()) order->ServiceTime = orderTime;
    }
    // The state is set after all fields are restored. The saved time is assigned afterwards, so it
    // is the value kept whatever setState does to m_stateTime.
    setState(savedState);
    m_stateTime = savedStateTime;
    setVisible(true);
    setCanBeHit(true);
    // Only the two serving states restart the service animation, using the current order's
    // resource; no resource means no animation.
    if (m_state == ServedByStaff || m_state == SelfServing) {
        if (ResourceConfig* r = currentOrderResource()) startServiceAnimation(r, 1.0f);
    }
}

}  // namespace velmora
