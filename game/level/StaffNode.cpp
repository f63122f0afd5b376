/*
 * Drives a staff member of a level: it keeps a queue of orders (a location, a resource or client
 * name and an order kind), walks to the first order's location and acts on arrival. On arrival,
 * onWalkFinished tries serveClient on that location's clients, then actAtLocation for item and
 * recharge orders. A finished order goes through advanceOrders, which pops the queue and walks to
 * the next one; an empty queue sends the staff member home. Carried items live in m_carried, one
 * slot per sprite under the CarriedIcons part, and refreshCarriedIcons shows them. saveState and
 * loadState write and read the staff member's state, order queue and carried items as one Staff
 * element.
 */
#include "game/level/StaffNode.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SpriteNode.h"
#include "engine/ui/SoundNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LocationNode.h"
#include "game/level/SavedStateXml.h"
#include "game/level/UpgradeCatalogue.h"

namespace velmora {

using namespace vyk;

namespace {

// Names built once and compared as ids from then on. Stand, StandR, StandL and StandLR are picked
// by standAnimation from which hands are full.
struct StaffNames {
    NameId progressIcon{"ProgressIcon"};
    NameId carriedIcons{"CarriedIcons"};
    NameId sound{"Sound"};
    NameId icon{"Icon"};
    NameId actionProgress{"ActionProgress1"};
    NameId stand{"Stand"};
    NameId standR{"StandR"};
    NameId standL{"StandL"};
    NameId standLR{"StandLR"};
    NameId water{"Water"};
    NameId towel{"Towel"};
    NameId garbage{"Garbage"};
    NameId checkOut{"CheckOut"};
    NameId superDance{"SuperDance"};
    NameId masseur{"Masseur"};
    NameId fitness{"Fitness"};
};

// Function-local static: it is built on the first call, so no NameId is made before names() is
// first used.
const StaffNames& names() {
    static const StaffNames n;
    return n;
}

// The move states of a walk away from the viewer, where items show from behind.
bool isRearMoveState(NameId state) {
    // Nine move states of a walk away from the viewer; built once on first use.
    static const NameId rear[] = {
        NameId("MoveRightUpLR"), NameId("MoveUpLR"), NameId("MoveLeftUpLR"),
        NameId("MoveRightUpR"),  NameId("MoveUpR"),  NameId("MoveLeftUpR"),
        NameId("MoveRightUpL"),  NameId("MoveUpL"),  NameId("MoveLeftUpL")};
    for (const NameId& name : rear)
        if (state == name) return true;
    return false;
}

// Null when the engine services are missing; callers then fall back to fixed values (Stand1, a
// 10000 countdown).
CRandom* engineRandom() {
    CEngineServices* services = getEngineServices();
    return services != nullptr ? services->getRandom() : nullptr;
}

// A substring test on the name's text, so any type name containing "Masseur" matches, not only one
// equal to it.
bool contains(NameId name, const char* part) {
    return std::strstr(name.getString().c_str(), part) != nullptr;
}

// Lets callers pass null when they do not need to know whether a step was handled.
void setHandled(bool* handled, bool value) {
    if (handled != nullptr) *handled = value;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GStaffNode, kNodeTypeIdCharacter, kNodeTypeIdObjectNode,
                      kNodeTypeIdControlNode)

GStaffNode::GStaffNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GCharacterNode(key, parent, sceneManager) {}

GStaffNode::~GStaffNode() = default;

// The base loads the parts first, so findPart can see them. Clearing both arrays before filling
// them keeps a second load from doubling the slots. Each sprite child of CarriedIcons gets one
// empty carry slot in m_carried, so the slot count equals the sprite count. Children that are not
// sprites are skipped.
bool GStaffNode::onLoaded() {
    const bool result = GCharacterNode::onLoaded();
    m_progressIcon = findPart(names().progressIcon);
    if (m_progressIcon != nullptr) m_progressIcon->setVisible(false);
    m_carriedIcons.clear();
    m_carried.clear();
    if (BaseNode* icons = findPart(names().carriedIcons)) {
        for (BaseNode* child : icons->getChildren()) {
            if (!child->isKindOf(kNodeTypeIdSpriteNode)) continue;
            m_carriedIcons.push_back(static_cast<SpriteNode*>(child));
            m_carried.push_back(NameId());
        }
    }
    // Kept only when the part really is a sound node, so showUpgradeUi can toggle it without
    // checking its type.
    BaseNode* sound = findPart(names().sound);
    m_sound = sound != nullptr && sound->isKindOf(kNodeTypeIdSoundNode)
                  ? static_cast<SoundNode*>(sound)
                  : nullptr;
    return result;
}

// With a null config the velocity is left as it was. canServeAt, walkHome, playIdleAnimation and
// servesResource then do nothing or answer false.
void GStaffNode::setStaffConfig(StaffConfig* config) {
    m_config = RefPtr<StaffConfig>::share(config);
    if (config != nullptr) setVelocity(config->Velocity);
}

// Entering a level starts idle: the stand animation plays, a pending return home runs, and the
// icons are redrawn.
void GStaffNode::setLevelScene(GGameLevelScene* scene) {
    GCharacterNode::setLevelScene(scene);
    setStaffState(kStaffIdle);
    refreshCarriedIcons();
}

// ---- the queue ------------------------------------------------------------------------------

void GStaffNode::setCurrentLocation(GLocationNode* location) {
    // Returning early on the same location keeps the code below from clearing this staff member's
    // own claim on it.
    if (location == m_currentLocation) return;
    // The old location is released only if it still names this staff member, so a claim another
    // staff member made since then is kept.
    if (m_currentLocation != nullptr && m_currentLocation->getStaff() == this)
        m_currentLocation->setStaff(nullptr);
    m_currentLocation = location;
    if (location != nullptr) location->setStaff(this);
}

bool GStaffNode::isAvailable() const {
    return true;
}

// True only when the location has clients and one of its provided resources shares a name with one
// this staff member's config provides.
bool GStaffNode::canServeAt(GLocationNode* location) const {
    if (location == nullptr || !location->hasClients() || m_config == nullptr) return false;
    for (const ProvidedResource& provided : location->getProvidedResources())
        for (const ProvidedResource& served : m_config->ProvidedResources)
            if (provided.name == served.name) return true;
    return false;
}

void GStaffNode::enqueueOrder(GLocationNode* location, NameId name, int32_t order) {
    // An empty queue while walking means a walk home or toward an order already dropped. That walk
    // is stopped so the new order can start at once.
    if (m_queue.empty() && m_staffState == kStaffWalking) {
        // The walk (home, or to a dropped order) is abandoned for the new order, without the
        // arrival logic.
        clearPath();
        m_staffState = kStaffIdle;
    }
    QueueEntry entry;
    entry.location = location;
    entry.name = name;
    entry.order = order;
    m_queue.push_back(entry);
    groupItemOrders();
    onOrdersChanged(nullptr);
    // While working, the new order waits in the queue until advanceOrders reaches it.
    if (m_staffState == kStaffIdle) walkToFirstOrder();
}

void GStaffNode::dropLastOrder() {
    // The first entry is kept because it is the order being walked to or worked on; a queue of one
    // is left as it is.
    if (m_queue.size() > 1) m_queue.erase(m_queue.size() - 1);
}

void GStaffNode::clearOrders() {
    m_queue.clear();
}

bool GStaffNode::providesWaterOrTowel(GLocationNode* location) const {
    if (location == nullptr) return false;
    for (const ProvidedResource& provided : location->getProvidedResources())
        if (provided.name == names().water || provided.name == names().towel) return true;
    return false;
}

// With exactly four orders of the form items, serve, items, serve, both from the same location or
// both from water or towel providers, the two middle entries are swapped. Both items are then
// picked up before either client is served. For example, [A items, X serve, A items, Y serve]
// becomes [A items, A items, X serve, Y serve]. This happens only when every hand is empty.
void GStaffNode::groupItemOrders() {
    if (m_queue.size() != 4) return;
    for (NameId item : m_carried)
        if (!item.isEmpty()) return;
    const bool sameKind =
        m_queue[0].location == m_queue[2].location ||
        (providesWaterOrTowel(m_queue[0].location) && providesWaterOrTowel(m_queue[2].location));
    if (!sameKind) return;
    if (m_queue[0].order != kOrderItems || m_queue[1].order != kOrderServeClient ||
        m_queue[2].order != kOrderItems || m_queue[3].order != kOrderServeClient)
        return;
    const QueueEntry second = m_queue[1];
    m_queue[1] = m_queue[2];
    m_queue[2] = second;
}

void GStaffNode::onOrdersChanged(GLocationNode*) {
    // Only sets a flag; the walk home happens the next time setStaffState(kStaffIdle) runs.
    if (m_queue.empty()) m_returnHome = true;
}

// The queue is popped before the state turns idle. setStaffState then already sees the return-home
// flag that an emptied queue sets, and walkToFirstOrder does nothing on an empty queue.
void GStaffNode::advanceOrders() {
    if (!m_queue.empty()) {
        GLocationNode* location = m_queue[0].location;
        m_queue.erase(0);
        onOrdersChanged(location);
    }
    setStaffState(kStaffIdle);
    walkToFirstOrder();
}

void GStaffNode::walkToFirstOrder() {
    if (m_queue.empty()) return;
    GLocationNode* location = m_queue[0].location;
    if (location == nullptr) return;
    GClientNode* client = location->findClientByName(m_queue[0].name);
    // When the location reports a hero and the named client's state is above 3, the first order is
    // dropped. Only that one entry is skipped; the next entry is not checked again.
    if (location->getHero() != nullptr && client != nullptr && client->getClientState() > 3) {
        m_queue.erase(0);
        if (m_queue.empty()) return;
        location = m_queue[0].location;
        if (location == nullptr) return;
    }
    // Claims the location before walking. The target is the location's position plus its mount
    // point: a location at (100, 200) with mount (10, -5) gives (110, 195).
    setCurrentLocation(location);
    const vector2d mount = location->getStaffMountPoint();
    const vector3d& at = location->getPosition();
    const vector3d& own = getPosition();
    walkTo(vector2d(own.x, own.y), vector2d(at.x + mount.x, at.y + mount.y), false);
}

// Only config names containing "Masseur" or "Fitness" have a home: the first appear location of
// that group. Other staff stay where they are. The walk goes to that location's position with no
// mount offset.
void GStaffNode::walkHome() {
    if (m_config == nullptr) return;
    NameId home;
    if (contains(m_config->Name, "Masseur"))
        home = names().masseur;
    else if (contains(m_config->Name, "Fitness"))
        home = names().fitness;
    GGameLevelScene* level = getLevelScene();
    if (home.isEmpty() || level == nullptr) return;
    const array<GLocationNode*> places = level->getAppearLocations(home);
    if (places.empty()) return;
    const vector3d& own = getPosition();
    const vector3d& at = places[0]->getPosition();
    walkTo(vector2d(own.x, own.y), vector2d(at.x, at.y), false);
}

void GStaffNode::onWalkStarted() {
    setStaffState(kStaffWalking);
}

void GStaffNode::onWalkFinished() {
    // Joining a level stops a walk that never started: nothing has arrived anywhere.
    if (m_staffState != kStaffWalking) return;
    // advance is true when serveClient or actAtLocation returns false, meaning the order is done.
    // A true return means work has started and the order stays at the front.
    bool handled = false;
    bool advance = false;
    if (!m_queue.empty() && m_queue[0].location != nullptr) {
        GLocationNode* location = m_queue[0].location;
        array<GClientNode*> clients;
        // The client the order names is tried first. Every other client at the location follows
        // once, with the named one left out of the rest.
        if (GClientNode* named = location->findClientByName(m_queue[0].name))
            clients.push_back(named);
        for (GClientNode* client : location->getClients())
            if (clients.empty() || client != clients[0]) clients.push_back(client);
        for (GClientNode* client : clients) {
            advance = !serveClient(client, &handled, true);
            if (handled) break;
        }
        // Only when no client took anything does the location itself get the order.
        if (!handled) advance = !actAtLocation(&handled);
    }
    // An arrival nobody handles drops the whole queue. actAtLocation has then returned false, so
    // advanceOrders sets the staff member idle.
    if (!handled) clearOrders();
    if (advance) advanceOrders();
    refreshCarriedIcons();
}

// ---- working --------------------------------------------------------------------------------

void GStaffNode::continueServing(GClientNode* client) {
    // Called while a service runs. The pending service is not finished again, because
    // finishPending is false.
    if (m_staffState != kStaffWorking) return;
    bool handled = false;
    serveClient(client, &handled, false);
    if (!handled) clearOrders();
}

void GStaffNode::standWhileWorking() {
    if (m_staffState == kStaffWorking) setTreeState(names().stand);
}

// A negative progress hides the icon before the order is closed.
void GStaffNode::finishWork(GClientNode* client) {
    if (m_staffState != kStaffWorking) return;
    setServiceProgress(-1.0f);
    onWorkFinished(client);
    advanceOrders();
}

// Nothing happens on finished work here.
void GStaffNode::onWorkFinished(GClientNode*) {}

// ---- saved state ------------------------------------------------------------------------------

namespace {

// Every part between ';' trimmed; empty parts are kept as the empty name.
array<NameId> splitSlots(const string& text) {
    // Splits on ';' and trims each part. Empty parts stay as empty names, so slot positions
    // survive: " Water ; ;Towel" gives [Water, empty, Towel], and an empty text gives one empty
    // name. Splitting stops once the list holds more than kMaxCarrySlots names; loadState trims
    // the last extra one.
    array<NameId> slots;
    const char* c = text.c_str();
    while (true) {
        const char* end = std::strchr(c, ';');
        const char* stop = end != nullptr ? end : c + std::strlen(c);
        const char* first = c;
        while (first < stop && std::isspace(static_cast<unsigned char>(*first)))
            ++first;
        const char* last = stop;
        while (last > first && std::isspace(static_cast<unsigned char>(last[-1])))
            --last;
        slots.push_back(NameId(string(std::string(first, last).c_str())));
        if (end == nullptr || slots.size() > GStaffNode::kMaxCarrySlots) break;
        c = end + 1;
    }
    return slots;
}

}  // namespace

// Writes nothing without a writer. Type holds the config's name, or the empty name when there is
// no config.
void GStaffNode::saveState(CXMLWriter* writer) {
    if (writer == nullptr) return;
    const stringw name = wideName(getName());
    const stringw type = wideName(m_config != nullptr ? m_config->Name : NameId());
    writer->writeElement(u"Staff", false, u"Name", name.c_str(), u"Type", type.c_str());
    writer->writeLineBreak();
    writeValueElement(writer, u"StaffState", wideInt(m_staffState));
    writeValueElement(writer, u"StaffStateTime", wideInt(m_staffStateTime));
    // Location is written only while a location is claimed.
    if (m_currentLocation != nullptr)
        writeValueElement(writer, u"Location", wideName(m_currentLocation->getName()));
    writer->writeElement(u"LocationsQueue", false);
    writer->writeLineBreak();
    for (const QueueEntry& entry : m_queue) {
        // An entry with no resolved location writes the name it was read with, so a queue loaded
        // but not yet resolved is saved again unchanged.
        const stringw location =
            wideName(entry.location != nullptr ? entry.location->getName() : entry.locationName);
        const stringw order = wideInt(entry.order);
        const stringw resource = wideName(entry.name);
        writer->writeElement(u"I", true, u"Location", location.c_str(), u"Order", order.c_str(),
                             u"Resource", resource.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(u"LocationsQueue");
    writer->writeLineBreak();
    // Slots are joined with ';', empty ones included. [Water, empty] is written as "Water;", and
    // splitSlots reads that back as [Water, empty].
    string carried;
    for (uint32_t i = 0; i < m_carried.size(); ++i) {
        if (i > 0) carried.appendChar(';');
        carried.append(m_carried[i].getString());
    }
    writeValueElement(writer, u"CarriedResources", stringw(carried.c_str()));
    writer->writeClosingTag(u"Staff");
    writer->writeLineBreak();
}

void GStaffNode::loadState(CXMLReader* reader) {
    if (reader == nullptr) return;
    // The state is held in a local and applied only after the whole element is read. setStaffState
    // and standAnimation then see the loaded carried items, whatever order the child elements come
    // in.
    int32_t state = m_staffState;
    forEachChildElement(reader, u"Staff", [&] {
        const stringw& element = reader->getNodeName();
        if (element.equalsChars(u"StaffState")) {
            // A missing Value reads as 0.
            state = reader->getAttributeValueAsInt(u"Value", 0);
        } else if (element.equalsChars(u"StaffStateTime")) {
            m_staffStateTime = reader->getAttributeValueAsInt(u"Value", 0);
        } else if (element.equalsChars(u"LocationsQueue")) {
            readLocationsQueue(reader);
        } else if (element.equalsChars(u"CarriedResources")) {
            m_carried = splitSlots(narrowText(reader->getAttributeValue(u"Value")));
            // A staff member has a few hands, not as many as a file may list.
            while (m_carried.size() > kMaxCarrySlots)
                m_carried.erase(m_carried.size() - 1);
        }
    });
    setStaffState(state);
    refreshCarriedIcons();
}

void GStaffNode::readLocationsQueue(CXMLReader* reader) {
    // Clearing first makes a load replace the queue instead of adding to it. Entries keep only the
    // names they were read with; their location pointers are not looked up here.
    m_queue.clear();
    if (reader == nullptr) return;
    forEachChildElement(reader, u"LocationsQueue", [&] {
        if (!reader->getNodeName().equalsChars(u"I")) return;
        // The queue of a saved level is short; a longer one is not ours.
        if (m_queue.size() >= kMaxSavedQueue) return;
        QueueEntry entry;
        entry.order = reader->getAttributeValueAsInt(u"Order", 0);
        // Only the orders a queue holds: serve, item, recharge.
        if (entry.order < kOrderServeClient || entry.order > kOrderRecharge) return;
        // A missing Resource or Location gives the empty name.
        entry.name = NameId(narrowText(reader->getAttributeValue(u"Resource")));
        entry.locationName = NameId(narrowText(reader->getAttributeValue(u"Location")));
        m_queue.push_back(entry);
    });
}

// Every state change ends in a redraw of the carried icons. refreshCarriedIcons then skips the
// redraw if the new state is working at an occupied location.
void GStaffNode::setStaffState(int32_t state) {
    m_staffState = state;
    if (state == kStaffIdle) {
        setTreeState(standAnimation());
        // The flag is cleared before walkHome, so one idle entry uses it once.
        if (m_returnHome) {
            m_returnHome = false;
            walkHome();
        }
    }
    refreshCarriedIcons();
}

// Hand-specific stances exist only with exactly two slots: slot 0 is the right hand and slot 1 the
// left. [Water, empty] gives StandR, [empty, Towel] gives StandL, and any other slot count gives
// Stand.
NameId GStaffNode::standAnimation() const {
    if (m_carried.size() != 2) return names().stand;
    const bool right = !m_carried[0].isEmpty();
    const bool left = !m_carried[1].isEmpty();
    if (right && left) return names().standLR;
    if (right) return names().standR;
    if (left) return names().standL;
    return names().stand;
}

// Builds "Stand" plus a number from randMwcRange(1, count). Without a random source it is always
// Stand1. A count of zero or less plays nothing.
void GStaffNode::playIdleAnimation() {
    if (m_config == nullptr || m_config->StandAnimationsCount <= 0) return;
    CRandom* random = engineRandom();
    const uint32_t count = static_cast<uint32_t>(m_config->StandAnimationsCount);
    const uint32_t number = random != nullptr ? random->randMwcRange(1, count) : 1;
    string state("Stand");
    state.appendUnsigned(number);
    setTreeState(NameId(state));
}

bool GStaffNode::OnUpdate(int32_t elapsed) {
    GCharacterNode::OnUpdate(elapsed);
    // The state time grows every update, whatever the state.
    m_staffStateTime += elapsed;
    retryWhenLocationFree();
    // The idle animation counts down only while idle and not following a path of two or more
    // points.
    if (m_staffState == kStaffIdle && getPath().size() < 2) {
        m_idleCountdown -= elapsed;
        // When the countdown drops below 1 it restarts at a random value from 8000 to 12000, or
        // 10000 without a random source, and an idle animation plays.
        if (m_idleCountdown < 1) {
            CRandom* random = engineRandom();
            m_idleCountdown =
                random != nullptr ? static_cast<int32_t>(random->randMwcRange(8000, 12000)) : 10000;
            playIdleAnimation();
        }
    } else if (m_staffState == kStaffWorking) {
        // Working without a location cannot go on, so the staff member goes idle.
        if (m_currentLocation == nullptr) {
            setStaffState(kStaffIdle);
        } else if (m_currentLocation->hasClients()) {
            // Work ends once every client at the location is in state 1 or 11. The staff member
            // then goes idle and walks to the first order.
            bool allStanding = true;
            for (GClientNode* client : m_currentLocation->getClients())
                if (client->getClientState() != 1 && client->getClientState() != 11)
                    allStanding = false;
            if (allStanding) {
                setStaffState(kStaffIdle);
                walkToFirstOrder();
            }
        }
    }
    return true;
}

void GStaffNode::showUpgradeUi(bool on, const UpgradeEntry* entry) {
    showUpgradeUi(on, entry, nullptr);
}

void GStaffNode::showUpgradeUi(bool on, const UpgradeEntry* current, const UpgradeEntry* next) {
    // The sound part is hidden while the upgrade UI shows and shown again when it closes.
    if (m_sound != nullptr) m_sound->setVisible(!on);
    if (!on) {
        GCharacterNode::showUpgradeUi(on, current);
        return;
    }
    // When the current entry has an empty name and a named next entry exists, the staff member is
    // hidden but still hover-tracked and the base UI is shown. With no named next entry it is
    // disabled, hidden, not hittable and not tracked, and no base UI is shown.
    if (current != nullptr && current->Name.isEmpty()) {
        if (next != nullptr && !next->Name.isEmpty()) {
            setVisible(false);
            setHoverTrack(true);
            GCharacterNode::showUpgradeUi(on, current);
        } else {
            setEnabled(false);
            setVisible(false);
            setCanBeHit(false);
            setHoverTrack(false);
        }
        return;
    }
    setHoverTrack(true);
    GCharacterNode::showUpgradeUi(on, current);
}

// ---- service and items ----------------------------------------------------------------------

void GStaffNode::sendStaffAction() {
    // The message is dropped after sending, so only what sendToParent keeps holds it.
    GStaffActionMessage* message = new GStaffActionMessage();
    sendToParent(this, message);
    message->drop();
}

// -1 when every slot is full or there are no slots.
int32_t GStaffNode::firstFreeCarrySlot() const {
    for (uint32_t i = 0; i < m_carried.size(); ++i)
        if (m_carried[i].isEmpty()) return static_cast<int32_t>(i);
    return -1;
}

namespace {

bool servesResource(const StaffConfig* config, NameId resource) {
    if (config == nullptr) return false;
    for (const ProvidedResource& provided : config->ProvidedResources)
        if (provided.name == resource) return true;
    return false;
}

}  // namespace

// Returns true only when a staff service begins and the staff member is working. Every other
// outcome returns false, with *handled telling whether anything happened. Checks run in a fixed
// order: boost items first, then the client's wish (staff service, the wished item, checkout),
// then any item the client accepts. Each handed item empties one slot and ends the call.
bool GStaffNode::serveClient(GClientNode* client, bool* handled, bool finishPending) {
    setHandled(handled, false);
    if (client == nullptr || client->getClientState() == Leaving) return false;
    setHandled(handled, true);
    // A client at checkout or at the super dance has that activity ended before being served.
    if (client->getActivity() == names().checkOut || client->getActivity() == names().superDance)
        client->endActivity();
    // Set on arrival: a pending service is finished before anything new is given.
    if (finishPending) client->finishPendingService();
    ObjectConfigurations* configs = getObjectConfigurations();
    for (uint32_t i = 0; i < m_carried.size(); ++i) {
        // Boost items go only to clients in states 3 to 8.
        if (m_carried[i].isEmpty() || client->getClientState() < 3 || client->getClientState() > 8)
            continue;
        ResourceConfig* item = configs != nullptr ? configs->findResource(m_carried[i]) : nullptr;
        // Only resources with ClientBoostType 2 or 3 are handed out in this first pass; the client
        // may still refuse them.
        if (item == nullptr || (item->ClientBoostType != 2 && item->ClientBoostType != 3)) continue;
        if (!client->receiveItem(this, m_carried[i])) continue;
        m_carried[i] = NameId();
        refreshCarriedIcons();
        sendStaffAction();
        return false;
    }
    if (ResourceConfig* wish = client->getCurrentWish()) {
        const int32_t state = client->getClientState();
        // The server the client called (or is already served by) is this staff member.
        const bool called = client->getCalledServer() == this || client->getServer() == this;
        // A staff service starts only if the client waits for staff, this staff member is the one
        // called or already serving, and the config provides the wished resource.
        if (state == WaitingForStaff && called && servesResource(m_config.get(), wish->Name)) {
            showServiceIcon(client, wish);
            client->addHearts(client->getOwedHearts());
            client->beginStaffService(this);
            setStaffState(kStaffWorking);
            setTreeState(wish->ActionAnimationName);
            return true;
        }
        if (state == WantsItem || state == WaitingForItem) {
            for (uint32_t i = 0; i < m_carried.size(); ++i) {
                if (m_carried[i] != wish->Name) continue;
                // A client that only wants the item has this staff member assigned as its server
                // before receiving it.
                if (state == WantsItem) client->assignServer(this);
                client->addHearts(0.0f);
                client->receiveItem(this, wish->Name);
                m_carried[i] = NameId();
                refreshCarriedIcons();
                sendStaffAction();
                return false;
            }
        }
        // A client checking out is completed by any staff member whose config provides its wish.
        if (state == CheckingOut && servesResource(m_config.get(), wish->Name)) {
            client->completeServiceByStaff(this);
            return false;
        }
    }
    // Last resort: the first carried item the client accepts is given, even one it did not wish
    // for.
    for (uint32_t i = 0; i < m_carried.size(); ++i) {
        if (m_carried[i].isEmpty() || !client->receiveItem(this, m_carried[i])) continue;
        m_carried[i] = NameId();
        refreshCarriedIcons();
        sendStaffAction();
        return false;
    }
    setHandled(handled, false);
    return false;
}

// Returns true only when work starts (a recharge) or when the staff member waits at a busy
// location. A false return with *handled true means the order is done.
bool GStaffNode::actAtLocation(bool* handled) {
    setHandled(handled, false);
    if (m_queue.empty() || m_queue[0].location == nullptr) return false;
    setHandled(handled, true);
    QueueEntry& entry = m_queue[0];
    GLocationNode* location = entry.location;
    // An item order at a location that wants a recharge is treated as a recharge order.
    if (entry.order == kOrderItems && location->getState() == kLocationWantsRecharge)
        entry.order = kOrderRecharge;
    ObjectConfigurations* configs = getObjectConfigurations();
    if (entry.order == kOrderItems) {
        if (location->providesConvertedItem() && configs != nullptr) {
            for (const ProvidedResource& provided : location->getProvidedResources()) {
                ResourceConfig* product = configs->findResource(provided.name);
                if (product == nullptr) continue;
                ResourceConfig* unmodified = configs->findResource(product->UnmodifiedResource);
                for (uint32_t i = 0; i < m_carried.size(); ++i) {
                    if (m_carried[i].isEmpty()) continue;
                    // A carried item matches a product directly through the product's
                    // ConvertsFrom. It also matches when the carried item's UnmodifiedResource
                    // equals the ConvertsFrom of the product's own unmodified resource.
                    bool match =
                        !product->ConvertsFrom.isEmpty() && product->ConvertsFrom == m_carried[i];
                    if (!match && unmodified != nullptr) {
                        ResourceConfig* carried = configs->findResource(m_carried[i]);
                        match = carried != nullptr && !carried->UnmodifiedResource.isEmpty() &&
                                unmodified->ConvertsFrom == carried->UnmodifiedResource;
                    }
                    if (!match) continue;
                    // The slot is emptied so the taken product can land. The hands are then
                    // restored, the raw item is handed over, and the product is put in the raw
                    // item's slot. For carried [Raw, empty], the take fills slot 0, so converted
                    // is the product and the hands end as [Product, empty]. Only the first match
                    // is tried; every other outcome continues with the plain item handling.
                    const array<NameId> copy = m_carried;
                    m_carried[i] = NameId();
                    const int32_t free = firstFreeCarrySlot();
                    if (takeItemFrom(location, entry.name)) {
                        const NameId converted = free >= 0 ? m_carried[free] : NameId();
                        m_carried = copy;
                        if (giveItemsTo(location)) {
                            m_carried = copy;
                            m_carried[i] = converted;
                            refreshCarriedIcons();
                            sendStaffAction();
                            if (location->startRecharge(this)) {
                                setStaffState(kStaffWorking);
                                return true;
                            }
                            return false;
                        }
                    } else {
                        m_carried = copy;
                        refreshCarriedIcons();
                    }
                    goto plainItems;
                }
            }
        }
    plainItems:
        // A busy location counts as handled without advancing. retryWhenLocationFree walks to it
        // again once it is free.
        if (waitForBusyLocation(location)) return true;
        if (location->getState() != kLocationReady) {
            setHandled(handled, false);
            return false;
        }
        // Giving comes before taking; a ready location that neither accepts nor gives anything
        // leaves the order unhandled.
        if (!giveItemsTo(location) && !takeItemFrom(location, entry.name))
            setHandled(handled, false);
        return false;
    }
    if (entry.order == kOrderRecharge) {
        // A recharge starts only at a location that is not dirty, or when the staff member has
        // fewer than two slots. A location providing a converted item must first accept a carried
        // item; if it accepts none, the order ends as handled.
        if (!location->isDirty() || m_carried.size() < 2) {
            if (location->providesConvertedItem() && !giveItemsTo(location)) return false;
            if (location->startRecharge(this)) {
                setStaffState(kStaffWorking);
                return true;
            }
        }
        setHandled(handled, false);
        return false;
    }
    setHandled(handled, false);
    return false;
}

// Remembers the location so retryWhenLocationFree can watch it.
bool GStaffNode::waitForBusyLocation(GLocationNode* location) {
    const int32_t state = location->getState();
    if (state != kLocationAction && state != kLocationActionAnimation) return false;
    m_waitingAt = location;
    return true;
}

void GStaffNode::retryWhenLocationFree() {
    GLocationNode* location = m_waitingAt;
    if (location == nullptr) return;
    // The wait is given up once the first order points elsewhere or the staff member is no longer
    // walking.
    if (m_queue.empty() || m_queue[0].location != location || m_staffState != kStaffWalking) {
        m_waitingAt = nullptr;
        return;
    }
    const int32_t state = location->getState();
    if (state == kLocationAction || state == kLocationActionAnimation) return;
    m_waitingAt = nullptr;
    // She stands there already: the walk ends at once and the arrival runs again.
    walkToFirstOrder();
}

// Every carried garbage item the location accepts is handed over in one call. Only when no garbage
// was given is a single other accepted item handed over. A slot is emptied even when its resource
// config is not found.
bool GStaffNode::giveItemsTo(GLocationNode* location) {
    if (location == nullptr) return false;
    ObjectConfigurations* configs = getObjectConfigurations();
    bool given = false;
    for (uint32_t i = 0; i < m_carried.size(); ++i) {
        if (m_carried[i] != names().garbage || !location->acceptsItem(m_carried[i])) continue;
        if (ResourceConfig* garbage =
                configs != nullptr ? configs->findResource(m_carried[i]) : nullptr)
            location->takeItem(this, garbage);
        m_carried[i] = NameId();
        refreshCarriedIcons();
        given = true;
    }
    if (given) {
        sendStaffAction();
        return true;
    }
    for (uint32_t i = 0; i < m_carried.size(); ++i) {
        if (!location->acceptsItem(m_carried[i])) continue;
        if (ResourceConfig* item =
                configs != nullptr ? configs->findResource(m_carried[i]) : nullptr)
            location->takeItem(this, item);
        m_carried[i] = NameId();
        refreshCarriedIcons();
        sendStaffAction();
        return true;
    }
    return false;
}

bool GStaffNode::takeItemFrom(GLocationNode* location, NameId name) {
    // The location must be ready and must accept selectItem before anything is taken.
    if (location == nullptr || location->getState() != kLocationReady ||
        !location->selectItem(this, name))
        return false;
    ObjectConfigurations* configs = getObjectConfigurations();
    GGameLevelScene* level = getLevelScene();
    bool taken = false;
    // A copy: the location's actions below may change its stock.
    const array<ProvidedResource> provided = location->getProvidedResources();
    for (const ProvidedResource& stock : provided) {
        ResourceConfig* resource = configs != nullptr ? configs->findResource(stock.name) : nullptr;
        if (resource == nullptr) continue;
        // Item types 1 and 2 go into a free hand; with no free hand, the next stock entry is
        // tried. Type 3 boosts all clients and the neediest, and type 4 boosts all clients. Type 5
        // counts only when the level reports giving hearts to the neediest client. The first
        // success ends the search.
        switch (resource->ItemType) {
            case 1:
            case 2: {
                const int32_t slot = firstFreeCarrySlot();
                if (slot < 0) break;
                m_carried[slot] = resource->Name;
                location->startAction(resource->Name);
                location->onServiceEnded(resource->Name);
                refreshCarriedIcons();
                taken = true;
                break;
            }
            case 3:
                if (level != nullptr)
                    level->boostAllAndNeediest(location, resource->HeartsBoost, this);
                location->startAction(resource->Name);
                location->onServiceEnded(resource->Name);
                taken = true;
                break;
            case 4:
                if (level != nullptr) level->boostAllClients(location, resource->HeartsBoost);
                location->startAction(resource->Name);
                location->onServiceEnded(resource->Name);
                taken = true;
                break;
            case 5:
                if (level != nullptr &&
                    level->heartsToNeediestClient(location, resource->HeartsBoost, this)) {
                    location->startAction(resource->Name);
                    location->onServiceEnded(resource->Name);
                    taken = true;
                }
                break;
            default:
                break;
        }
        if (taken) break;
    }
    // Called after every successful selectItem, with whether anything was taken.
    location->resetItem(this, name, taken);
    if (taken) {
        sendStaffAction();
        playCue(kCueItemTaken, false);
    }
    return taken;
}

void GStaffNode::onRechargeDone(GLocationNode* location) {
    // Only a working staff member finishes a recharge.
    if (m_staffState != kStaffWorking) return;
    if (location != nullptr && location->isDirty()) {
        // A dirty location leaves garbage in the first free hand and adds a chain step at the
        // location's position offset by (-5, -140). With full hands no garbage is taken.
        const int32_t slot = firstFreeCarrySlot();
        if (slot >= 0) {
            m_carried[slot] = names().garbage;
            refreshCarriedIcons();
            if (GGameLevelScene* level = getLevelScene())
                level->addChainStep(names().garbage,
                                    location->getPosition() + vector3d(-5.0f, -140.0f, 0.0f));
        }
    }
    advanceOrders();
}

// Builds the icon path from the resource's IconName: "Water" gives levels/common/Icons/Water.png.
// The image is set only when the loaded object is an atlas texture. The object is dropped
// afterwards either way.
void GStaffNode::showServiceIcon(GClientNode* client, ResourceConfig* resource) {
    if (client != nullptr) client->addHearts(0.0f);
    if (m_progressIcon == nullptr || resource == nullptr) return;
    BaseNode* icon = m_progressIcon->findChild(names().icon, 1);
    if (icon == nullptr || !icon->isKindOf(kNodeTypeIdSpriteNode)) return;
    CContentManager* content = getNameKey().getOwner();
    if (content == nullptr) return;
    stringw path(u"levels/common/Icons/");
    path.append(stringw(resource->IconName.c_str()));
    path.append(stringw(u".png"));
    ContentObject* object = content->getAtlasTexture(path, true);
    if (object == nullptr) return;
    if (object->getContentType() == kContentTypeAtlasTexture)
        static_cast<SpriteNode*>(icon)->setImage(static_cast<CAtlasTexture*>(object));
    object->drop();
}

void GStaffNode::setServiceProgress(float fraction) {
    if (m_progressIcon == nullptr) return;
    // A negative fraction hides the progress icon; finishWork passes -1 for this.
    if (fraction < 0.0f) {
        m_progressIcon->setVisible(false);
        return;
    }
    m_progressIcon->setVisible(true);
    // The sector's angles are set through its property table, so no widget class is needed here.
    if (BaseNode* sector = m_progressIcon->findChild(names().actionProgress, 1)) {
        setPropertyByName(sector, "Angle1", makeFloatProperty(0.0f));
        // Angle2 is the fraction of a full circle rounded to a whole degree: 0.25 gives
        // floor(90.5) = 90, and 0.333 gives floor(120.38) = 120.
        setPropertyByName(sector, "Angle2",
                          makeFloatProperty(std::floor(fraction * 360.0f + 0.5f)));
    }
}

void GStaffNode::refreshCarriedIcons() {
    // While working at an occupied location the icons keep their last state.
    if (m_staffState == kStaffWorking && m_currentLocation != nullptr &&
        m_currentLocation->hasClients())
        return;
    ObjectConfigurations* configs = getObjectConfigurations();
    const bool rear = isRearMoveState(getMoveState());
    for (uint32_t i = 0; i < m_carriedIcons.size(); ++i) {
        SpriteNode* sprite = m_carriedIcons[i];
        // An icon with no slot behind it, or an empty slot, has its image cleared. An item with no
        // config leaves its icon as it was.
        if (i >= m_carried.size() || m_carried[i].isEmpty()) {
            sprite->setImage(nullptr);
            continue;
        }
        ResourceConfig* item = configs != nullptr ? configs->findResource(m_carried[i]) : nullptr;
        if (item == nullptr) continue;
        // The sprite state is the item's IconName plus 'R' on a walk away from the viewer, or 'N'
        // otherwise: Water becomes WaterR or WaterN.
        string state(item->IconName);
        state.appendChar(rear ? 'R' : 'N');
        sprite->setState(NameId(state));
    }
}

}  // namespace velmora
