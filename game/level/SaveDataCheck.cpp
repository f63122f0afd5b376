/*
 * Checks a level save document against the current level without changing it. check requires a
 * SaveData root, lets walkSaveData call back for each kind of saved element, then checks the
 * leader links across the collected clients. Each callback bounds counts, times and floats, and
 * fail keeps only the first reason. Read clients go into m_clients and placed clients into
 * m_placed, so duplicate names and clients standing at two locations are caught. The level is
 * consulted for existing clients, staff and locations.
 */
#include "game/level/SaveDataCheck.h"

#include <cmath>

#include "engine/io/XMLReader.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/SaveDataWalk.h"
#include "game/level/SavedStateXml.h"
#include "game/level/StaffNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Compares the current element's name with the given wide name.
bool named(const CXMLReader* reader, const char16_t* name) {
    return reader->getNodeName().equalsChars(name);
}

// The parts of a ';' list, empty ones included (the carried slots keep them).
uint32_t countParts(const stringw& text) {
    // The count is separators plus one: "a;;b" gives 3, and an empty text gives 1.
    uint32_t parts = 1;
    for (uint32_t i = 0; i < text.size(); ++i)
        if (text[i] == u';') ++parts;
    return parts;
}

}  // namespace

SaveDataCheck::SaveDataCheck(const GGameLevelScene& level) : m_level(level) {}

void SaveDataCheck::fail(const char* why, NameId name) {
    // Later failures keep the first reason. For example, a bad time followed by a duplicate name
    // reports the time.
    if (failed()) return;
    m_reason = string(why);
    if (!name.isEmpty()) {
        m_reason.appendChars(": ");
        m_reason.append(name.getString());
    }
}

bool SaveDataCheck::check(CXMLReader* reader) {
    // A missing reader and a root other than SaveData both fail before the walk starts.
    if (reader == nullptr || !findRootElement(reader) || !named(reader, u"SaveData")) {
        fail("not a level save (no SaveData element)");
        return false;
    }
    // walkSaveData answers whether the document closed properly. An early end is reported only if
    // nothing failed before it.
    const bool closed = walkSaveData(reader, *this);
    if (!failed() && !closed) fail("the document ends early");
    // Leader links need every client, so they are checked only after a walk that did not fail.
    if (!failed()) checkLeaders();
    return !failed();
}

void SaveDataCheck::checkTime(const CXMLReader* reader, const char16_t* attribute,
                              const char* what) {
    // A missing attribute reads as 0, which passes. The allowed range is symmetric around zero.
    const int32_t time = reader->getAttributeValueAsInt(attribute, 0);
    if (time < -kMaxTime || time > kMaxTime) fail(what);
}

void SaveDataCheck::checkFloat(const CXMLReader* reader, const char16_t* attribute,
                               const char* what) {
    const float value = reader->getAttributeValueAsFloat(attribute, 0.0f);
    // NaN and infinities fail, as do magnitudes beyond kMaxSavedMagnitude.
    if (!std::isfinite(value) || std::fabs(value) > kMaxSavedMagnitude) fail(what);
}

void SaveDataCheck::value(CXMLReader* reader) {
    if (named(reader, u"Hearts")) {
        checkFloat(reader, u"Value", "the level's hearts are out of range");
    } else if (named(reader, u"ElapsedTime")) {
        checkTime(reader, u"Value", "the elapsed time is out of range");
    } else if (named(reader, u"ServedClients") || named(reader, u"LostClients") ||
               named(reader, u"ChainSize")) {
        checkTime(reader, u"Value", "a level count is out of range");
    } else if (named(reader, u"Money")) {
        // Money may be a ';'-free list of amounts, and each amount must pass the same test.
        for (float amount : parseFloatList(asciiText(reader->getAttributeValue(u"Value"))))
            if (!std::isfinite(amount) || std::fabs(amount) > kMaxSavedMagnitude)
                fail("the money is out of range");
    }
}

void SaveDataCheck::record(CXMLReader* reader) {
    // Each record counts toward kMaxRecords. Its client list is measured with countParts, so empty
    // slots count too.
    if (++m_records > kMaxRecords) fail("too many tracked records");
    checkTime(reader, u"TimeBeforeInGame", "a tracked record's time is out of range");
    if (countParts(reader->getAttributeValue(u"Clients")) > kMaxRecordSlots)
        fail("a tracked record lists too many clients");
    // A record's children are skipped, not checked.
    skipSavedElement(reader);
}

bool SaveDataCheck::isClientKnown(NameId name) const {
    // A name counts as known if it was already read from this save or already belongs to a client
    // in the level.
    for (const SavedClient& client : m_clients)
        if (client.name == name) return true;
    return m_level.findClient(name) != nullptr;
}

void SaveDataCheck::client(CXMLReader* reader) {
    // Only an element whose type gives a client template makes a client; others are passed over.
    const ObjectConfigurations* configs = m_level.getObjectConfigurations();
    ClientConfig* config =
        configs != nullptr ? configs->findClient(readNameAttribute(reader, u"Type")) : nullptr;
    // A missing template collection also makes the element be skipped.
    TemplateCollectionNode* templates = m_level.getTemplateCollection();
    BaseNode* prototype =
        config != nullptr && !config->TemplateName.isEmpty() && templates != nullptr
            ? templates->findTemplate(config->TemplateName)
            : nullptr;
    if (prototype == nullptr || !prototype->isKindOf(kNodeTypeIdClient)) {
        skipSavedElement(reader);
        return;
    }
    const NameId name = readNameAttribute(reader, u"Name");
    // The checks go on after a failure so that the element is still read to its end; only the
    // first reason is kept.
    if (name.isEmpty()) fail("a client has no name");
    if (isClientKnown(name)) fail("two clients have the same name", name);
    if (m_clients.size() >= kMaxClients) fail("too many clients");
    SavedClient saved;
    saved.name = name;
    bool hasState = false;
    // The same walk as the client's own reading.
    forEachChildElement(reader, u"Client", [&] {
        if (named(reader, u"ClientState")) {
            const int32_t state = reader->getAttributeValueAsInt(u"Value", 0);
            // The state must lie between Waiting and CheckingOut, inclusive.
            if (state < Waiting || state > CheckingOut)
                fail("a client state is outside 1 to 11", name);
            hasState = true;
        } else if (named(reader, u"ParentLinker")) {
            // The leader is kept for checkLeaders. A client naming itself as leader fails at once.
            saved.leader = NameId(narrowText(reader->getAttributeValue(u"Value")));
            if (saved.leader == name) fail("a client leads itself", name);
        } else if (named(reader, u"ClientWishList")) {
            // Read as the client reads it, so that both stop at the same tag.
            ClientWishListConfig::read(reader);
        } else if (named(reader, u"AdditionalItemRequests")) {
            uint32_t requests = 0;
            forEachChildElement(reader, u"AdditionalItemRequests", [&] {
                if (!named(reader, u"I")) return;
                // Each "I" child counts; more than GClientNode::kMaxItemRequests fails.
                if (++requests > GClientNode::kMaxItemRequests)
                    fail("too many item requests", name);
                checkTime(reader, u"Time", "an item request's time is out of range");
            });
        } else if (named(reader, u"Money") || named(reader, u"Hearts") ||
                   named(reader, u"ServingSpeedMul") || named(reader, u"CurrentOrderTime")) {
            checkFloat(reader, u"Value", "a client's number is out of range");
        } else if (named(reader, u"ClientStateTime") || named(reader, u"TotalStaffServeTime") ||
                   named(reader, u"TotalSelfServeTime") || named(reader, u"AdditionalStaffTime") ||
                   named(reader, u"VisitedLocationCount")) {
            checkTime(reader, u"Value", "a client's time is out of range");
        }
    });
    // A client without a ClientState child fails, but it is still recorded.
    if (!hasState) fail("a client has no state", name);
    m_clients.push_back(saved);
}

void SaveDataCheck::checkLeaders() {
    const uint32_t count = m_clients.size();
    // Stops at the first failure. Only clients that have a leader are tested.
    for (uint32_t i = 0; i < count && !failed(); ++i) {
        if (m_clients[i].leader.isEmpty()) continue;
        for (uint32_t j = i + 1; j < count; ++j) {
            // A leader may have at most one follower; two clients with the same leader fail.
            if (m_clients[j].leader == m_clients[i].leader) {
                fail("two clients follow the same leader", m_clients[i].leader);
                return;
            }
        }
        // Following the leaders from here must end: more steps than clients is a circle.
        NameId at = m_clients[i].name;
        // If A leads B and B leads A, the walk from A runs A, B, A and fails once the steps exceed
        // the count of 2. A leader not among the read clients ends the walk with an empty name.
        for (uint32_t steps = 0; !at.isEmpty(); ++steps) {
            if (steps > count) {
                fail("clients lead each other in a circle", m_clients[i].name);
                return;
            }
            NameId next;
            for (const SavedClient& client : m_clients) {
                if (client.name == at) {
                    next = client.leader;
                    break;
                }
            }
            at = next;
        }
    }
}

void SaveDataCheck::staff(CXMLReader* reader) {
    if (++m_staff > kMaxStaff) fail("too many staff members");
    const NameId name = readNameAttribute(reader, u"Name");
    // Unnamed staff, and names the level has no staff member for, are skipped unchecked.
    GStaffNode* owner = name.isEmpty() ? nullptr : m_level.findStaffByName(name);
    if (owner == nullptr) {
        skipSavedElement(reader);
        return;
    }
    forEachChildElement(reader, u"Staff", [&] {
        if (named(reader, u"StaffState")) {
            const int32_t state = reader->getAttributeValueAsInt(u"Value", 0);
            // The state must lie between 0 and kStaffWorking.
            if (state < 0 || state > kStaffWorking) fail("a staff state is outside 1 to 3", name);
        } else if (named(reader, u"StaffStateTime")) {
            checkTime(reader, u"Value", "a staff time is out of range");
        } else if (named(reader, u"LocationsQueue")) {
            uint32_t entries = 0;
            forEachChildElement(reader, u"LocationsQueue", [&] {
                if (!named(reader, u"I")) return;
                // More than GStaffNode::kMaxSavedQueue "I" entries fail.
                if (++entries > GStaffNode::kMaxSavedQueue) fail("a staff queue is too long", name);
                const int32_t order = reader->getAttributeValueAsInt(u"Order", 0);
                // Each entry's order must lie between kOrderServeClient and kOrderRecharge.
                if (order < kOrderServeClient || order > kOrderRecharge)
                    fail("a staff order is outside 1 to 3", name);
            });
        } else if (named(reader, u"CarriedResources")) {
            const uint32_t slots = owner->getCarriedItems().size();
            // The limit is the member's current carry slots, or kMaxCarrySlots when it has none.
            // Empty slots count, so "x;;" needs three.
            const uint32_t limit = slots > 0 ? slots : GStaffNode::kMaxCarrySlots;
            if (countParts(reader->getAttributeValue(u"Value")) > limit)
                fail("a staff member carries more than its hands hold", name);
        }
    });
}

void SaveDataCheck::appearLocation(CXMLReader* reader) {
    const NameId name = readNameAttribute(reader, u"Name");
    bool found = false;
    // Only client-appear locations count, and the saved name must match one of them.
    for (GLocationNode* location : m_level.getClientAppearLocations())
        found = found || location->getName() == name;
    checkLocation(reader, name, found);
}

void SaveDataCheck::location(CXMLReader* reader) {
    const NameId name = readNameAttribute(reader, u"Name");
    bool found = false;
    if (ControlNode* node = m_level.getLocationsNode()) {
        // Only direct children of the locations node that are location nodes count.
        for (BaseNode* child : node->getChildren())
            found = found || (child->getName() == name && child->isKindOf(kNodeTypeIdLocationNode));
    }
    checkLocation(reader, name, found);
}

void SaveDataCheck::checkLocation(CXMLReader* reader, NameId name, bool found) {
    // Every location element counts toward the limit, whether it is found or not.
    if (++m_locations > kMaxLocations) fail("too many locations");
    // The level's reader passes over elements that name no location of the group.
    if (!found) {
        skipSavedElement(reader);
        return;
    }
    uint32_t provided = 0;
    forEachChildElement(reader, u"Location", [&] {
        if (named(reader, u"Clients")) {
            const array<NameId> names =
                parseNameList(narrowText(reader->getAttributeValue(u"Value")));
            if (names.size() > kMaxClientsAtLocation) fail("too many clients at a location", name);
            // Unknown client names are passed over. Each known client may be placed only once
            // across all locations, which also catches a repeat within one list.
            for (NameId client : names) {
                if (!isClientKnown(client)) continue;
                for (NameId placed : m_placed) {
                    if (placed == client) fail("a client stands at two locations", client);
                }
                m_placed.push_back(client);
            }
        } else if (named(reader, u"ProvidedResources")) {
            // A ProvidedResources element restarts the count of the "R" elements that follow it.
            provided = 0;
        } else if (named(reader, u"R")) {
            if (++provided > ObjectConfigurations::kMaxProvidedResources)
                fail("a location provides too many resources", name);
            checkFloat(reader, u"Amount", "a provided amount is out of range");
        } else if (named(reader, u"ColorMatchCounts")) {
            const int32_t count = reader->getAttributeValueAsInt(u"Value", 0);
            // The count must lie between 0 and GLocationNode::kMaxColorStreak.
            if (count < 0 || count > GLocationNode::kMaxColorStreak)
                fail("a colour-match count is out of range", name);
        } else if (named(reader, u"LocationStateTime") || named(reader, u"ActionAnimationTime") ||
                   named(reader, u"StaffRechargeTime") || named(reader, u"SelfRechargeTime")) {
            checkTime(reader, u"Value", "a location time is out of range");
        }
    });
}

}  // namespace velmora
