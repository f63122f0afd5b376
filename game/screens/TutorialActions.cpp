/*
 * Implements the tutorial's actions: create turns an Action element's type into a new action, and
 * read then takes that action's attributes from the element. The input actions filter the host's
 * events through one static handler map per class, built on CEventListener's map. A handler
 * answers true to swallow the event and false to let it through, and sets m_done once the awaited
 * input has come. The level actions call the base start first and then work on the level through
 * m_level, mostly once; PauseGenerate reasserts its pause on every update and lifts it in finish.
 */
#include "game/screens/TutorialActions.h"

#include "engine/core/InputEvents.h"
#include "engine/core/Random.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/ControlNode.h"
#include "engine/ui/ListNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"

namespace velmora {

using namespace vyk;

namespace {

// A linear search that answers false on an empty list, so each caller that takes an empty list to
// mean "any name" checks for emptiness first.
bool listed(const array<NameId>& names, NameId name) {
    for (const NameId& entry : names) {
        if (entry == name) return true;
    }
    return false;
}

// A null node yields a default NameId, so callers can compare the names of senders, clients and
// locations without checking for null themselves.
NameId nameOf(const BaseNode* node) {
    return node != nullptr ? node->getName() : NameId();
}

// The shop's list of upgrades, the only list that posts 4101.
const NameId& shopListName() {
    // A function-local static, built on the first call and shared by every ListItemPress action
    // after that.
    static const NameId name("ItemsList");
    return name;
}

}  // namespace

// ---- base --------------------------------------------------------------------------------------

GTutorialAction::GTutorialAction() : CEventListener(0) {}

// Most derived read methods call this first, so SkipCount (default 0) is read for them.
// PauseGenerate and SetRandom do not call it, so their skip count is never read.
void GTutorialAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    (void)objects;
    m_skipCount = reader->getAttributeValueAsInt(u"SkipCount", 0);
}

// The type must match a row's name exactly. An unknown type yields null, which the hint's reader
// reports in the log and leaves out.
GTutorialAction* GTutorialAction::create(const stringw& type) {
    struct Entry {
        const char16_t* name;
        GTutorialAction* (*make)();
    };
    // Each row pairs a type name with a captureless lambda that builds that action, so a new
    // action type needs only one more row.
    static const Entry kTypes[] = {
        {u"Timed", []() -> GTutorialAction* { return new GTimedAction(); }},
        {u"MouseClick", []() -> GTutorialAction* { return new GMouseClickAction(); }},
        {u"ControlPress", []() -> GTutorialAction* { return new GControlPressAction(); }},
        {u"ListItemPress", []() -> GTutorialAction* { return new GListItemPressAction(); }},
        {u"ClientClick", []() -> GTutorialAction* { return new GClientClickAction(); }},
        {u"LocationClick", []() -> GTutorialAction* { return new GLocationClickAction(); }},
        {u"ClientStateChanged",
         []() -> GTutorialAction* { return new GClientStateChangedAction(); }},
        {u"LocationStateChanged",
         []() -> GTutorialAction* { return new GLocationStateChangedAction(); }},
        {u"TransferClient", []() -> GTutorialAction* { return new GTransferClientAction(); }},
        {u"PauseGenerate", []() -> GTutorialAction* { return new GPauseGenerateAction(); }},
        {u"SetRandom", []() -> GTutorialAction* { return new GSetRandomAction(); }},
        {u"GiveItem", []() -> GTutorialAction* { return new GGiveItemAction(); }},
        {u"ChargeLocation", []() -> GTutorialAction* { return new GChargeLocationAction(); }},
        {u"NextClient", []() -> GTutorialAction* { return new GNextClientAction(); }},
        {u"EnableLocation", []() -> GTutorialAction* { return new GEnableLocationAction(); }},
        {u"InsertClientsQueue",
         []() -> GTutorialAction* { return new GInsertClientsQueueAction(); }},
    };
    // A linear scan that stops at the first row whose name equals the type.
    for (const Entry& entry : kTypes) {
        if (type.equalsChars(entry.name)) return entry.make();
    }
    return nullptr;
}

// ---- Timed --------------------------------------------------------------------------------------

void GTimedAction::update(int32_t elapsedMs) {
    // Counts down only while time is positive, so the last frame can overshoot. With Time 100 and
    // frames of 30 ms the value runs 70, 40, 10, -20 and then stays there.
    if (m_time > 0) m_time -= elapsedMs;
}

void GTimedAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    // A missing Time attribute reads as 0, so update never subtracts anything.
    m_time = reader->getAttributeValueAsInt(u"Time", 0);
}

// ---- MouseClick ---------------------------------------------------------------------------------

bool GMouseClickAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

const EventHandlerMap& GMouseClickAction::getEventHandlerMap() {
    // Left mouse down, control signals and list item presses all go to onPress, so any of these
    // three events ends the step.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(),
        {eventHandlerRow<&GMouseClickAction::onPress>(CEventMouseLeftDown::kTypeId),
         eventHandlerRow<&GMouseClickAction::onPress>(CEventNodeControlSignal::kTypeId),
         eventHandlerRow<&GMouseClickAction::onPress>(CEventNodeListItemPressed::kTypeId)});
    return handlers;
}

// The press that ends the step is also swallowed, so it never reaches the game.
bool GMouseClickAction::onPress(CEvent* event) {
    (void)event;
    m_done = true;
    return true;
}

// ---- ControlPress -------------------------------------------------------------------------------

bool GControlPressAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

void GControlPressAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    // The controls whose press ends the step. The other handlers use this list to decide what
    // passes through.
    m_names = readNameListAttribute(reader, u"Names");
}

const EventHandlerMap& GControlPressAction::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&GControlPressAction::onClickAccepted>(),
                               eventHandlerRow<&GControlPressAction::onButtonPressed>(),
                               eventHandlerRow<&GControlPressAction::onListItemPressed>()});
    return handlers;
}

// A click notification passes only when its sender is listed in Names. With Names empty, every
// click notification is swallowed.
bool GControlPressAction::onClickAccepted(CEventNodeClickNotify* event) {
    return m_names.empty() || !listed(m_names, nameOf(event->getSender()));
}

// Only a listed control ends the step, and its signal passes through so the control still works.
// With Names empty, the action never completes and every control signal is swallowed.
bool GControlPressAction::onButtonPressed(CEventNodeControlSignal* event) {
    if (!m_names.empty() && listed(m_names, nameOf(event->getSender()))) {
        m_done = true;
        return false;
    }
    return true;
}

// While this action waits, every list item press is swallowed.
bool GControlPressAction::onListItemPressed(CEventNodeListItemPressed* event) {
    (void)event;
    return true;
}

// ---- ListItemPress ------------------------------------------------------------------------------

bool GListItemPressAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

void GListItemPressAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_name = readNameAttribute(reader, u"Name");
    // Items holds list indices. When it is empty, any item of the named list is accepted.
    m_items = readIntListAttribute(reader, u"Items");
}

const EventHandlerMap& GListItemPressAction::getEventHandlerMap() {
    // Click notifications and control signals both go to onControlEvent, which swallows them, so
    // only a press on the chosen list can get through.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(),
        {eventHandlerRow<&GListItemPressAction::onControlEvent>(CEventNodeClickNotify::kTypeId),
         eventHandlerRow<&GListItemPressAction::onControlEvent>(CEventNodeControlSignal::kTypeId),
         eventHandlerRow<&GListItemPressAction::onListItemPressed>(),
         eventHandlerRow<&GListItemPressAction::onShopItemPressed>()});
    return handlers;
}

// With Items "2,5", item 5 is allowed and item 3 is not; with no Items, every index is allowed.
bool GListItemPressAction::itemAllowed(int32_t item) const {
    if (m_items.empty()) return true;
    for (int32_t allowed : m_items) {
        if (allowed == item) return true;
    }
    return false;
}

bool GListItemPressAction::onControlEvent(CEvent* event) {
    (void)event;
    return true;
}

bool GListItemPressAction::onListItemPressed(CEventNodeListItemPressed* event) {
    const BaseNode* list = event->getList();
    // A press on another list, or on an index that is not allowed, is swallowed. With Name "A" and
    // Items "2", pressing item 2 of list A ends the step and lets the press through.
    if (nameOf(list) != m_name || !itemAllowed(event->getItem())) return true;
    m_done = true;
    return false;
}

bool GListItemPressAction::onShopItemPressed(GShopItemPressedMessage* message) {
    // The shop message names no list, so it counts only when the action's Name is the shop list's
    // name.
    if (m_name != shopListName() || !itemAllowed(message->getItemIndex())) return true;
    m_done = true;
    return false;
}

// ---- ClientClick --------------------------------------------------------------------------------

bool GClientClickAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

void GClientClickAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_names = readNameListAttribute(reader, u"Names");
    // NamesSkipCount runs parallel to Names: its entry i gives the skip count used when the client
    // named at position i is clicked.
    m_namesSkipCount = readIntListAttribute(reader, u"NamesSkipCount");
    m_locations = readNameListAttribute(reader, u"Locations");
}

const EventHandlerMap& GClientClickAction::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&GClientClickAction::onClientClick>(),
                               eventHandlerRow<&GClientClickAction::onLocationClick>(),
                               eventHandlerRow<&GClientClickAction::onButtonPressed>()});
    return handlers;
}

bool GClientClickAction::onClientClick(GClientClickMessage* message) {
    const GClientNode* client = message->getClient();
    const NameId name = nameOf(client);
    // The step ends when the clicked client's name is listed or the client stands at a listed
    // location. Once m_done is set, every later client click passes through.
    if (!m_names.empty() && listed(m_names, name)) m_done = true;
    if (!m_done && client != nullptr && client->getLocation() != nullptr && !m_locations.empty() &&
        listed(m_locations, client->getLocation()->getName()))
        m_done = true;
    if (!m_done) return true;
    // The first matching name picks the skip count. With Names "a,b" and NamesSkipCount "0,2", a
    // click on b sets m_skipCount to 2. A name past the list's end, or a match through the
    // location only, keeps the count read from SkipCount.
    if (!m_namesSkipCount.empty()) {
        for (uint32_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] != name) continue;
            if (i < m_namesSkipCount.size()) m_skipCount = m_namesSkipCount[i];
            break;
        }
    }
    return false;
}

// Location clicks never end this step, so all of them are swallowed.
bool GClientClickAction::onLocationClick(GLocationClickMessage* message) {
    (void)message;
    return true;
}

// A control signal passes when it comes from a listed client, or from a location whose first
// client is listed, or from a listed location. Signals from other senders, and signals with no
// sender, are swallowed.
bool GClientClickAction::onButtonPressed(CEventNodeControlSignal* event) {
    BaseNode* sender = event->getSender();
    if (sender == nullptr) return true;
    NameId name;
    const GLocationNode* location = nullptr;
    if (sender->isKindOf(kNodeTypeIdClient)) {
        const auto* client = static_cast<const GClientNode*>(sender);
        name = client->getName();
        location = client->getLocation();
    } else if (sender->isKindOf(kNodeTypeIdLocationNode)) {
        location = static_cast<const GLocationNode*>(sender);
        // For a location node, the first client there stands for the location when Names is
        // checked.
        if (location->hasClients()) name = location->getClients()[0]->getName();
    }
    if (!m_names.empty() && listed(m_names, name)) return false;
    if (location == nullptr || m_locations.empty()) return true;
    return !listed(m_locations, location->getName());
}

// ---- LocationClick ------------------------------------------------------------------------------

bool GLocationClickAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

void GLocationClickAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_names = readNameListAttribute(reader, u"Names");
}

const EventHandlerMap& GLocationClickAction::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&GLocationClickAction::onClientClick>(),
                               eventHandlerRow<&GLocationClickAction::onLocationClick>(),
                               eventHandlerRow<&GLocationClickAction::onButtonPressed>()});
    return handlers;
}

bool GLocationClickAction::onClientClick(GClientClickMessage* message) {
    (void)message;
    return true;
}

// A click with no location is swallowed until the step is done and passes through after that. With
// Names empty, any location click ends the step.
bool GLocationClickAction::onLocationClick(GLocationClickMessage* message) {
    const GLocationNode* location = message->getLocation();
    if (location == nullptr) return !m_done;
    m_done = m_names.empty();
    if (m_names.empty()) return false;
    if (listed(m_names, location->getName())) {
        m_done = true;
        return false;
    }
    return true;
}

// A control signal passes only from a listed sender. With Names empty, or with no sender, it is
// swallowed.
bool GLocationClickAction::onButtonPressed(CEventNodeControlSignal* event) {
    const BaseNode* sender = event->getSender();
    if (sender == nullptr || m_names.empty()) return true;
    return !listed(m_names, sender->getName());
}

// ---- ClientStateChanged and LocationStateChanged ------------------------------------------------

bool GClientStateChangedAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

void GClientStateChangedAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_names = readNameListAttribute(reader, u"Names");
    m_state = reader->getAttributeValueAsInt(u"State", 0);
    // Only the exact text "true" turns CheckCurrent on; any other value, or none, leaves it off.
    m_checkCurrent = reader->getAttributeValue(u"CheckCurrent").equalsChars(u"true");
}

const EventHandlerMap& GClientStateChangedAction::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(),
        {eventHandlerRow<&GClientStateChangedAction::onClientStateChanged>()});
    return handlers;
}

// State changes are never swallowed. With State 3 and Names "x", a change of client y to state 3
// first sets m_done and then clears it at the name check.
bool GClientStateChangedAction::onClientStateChanged(GClientStateChangedMessage* message) {
    if (m_done) return false;
    m_done = message->getNewState() == m_state;
    if (m_done && !m_names.empty()) m_done = listed(m_names, nameOf(message->getClient()));
    return false;
}

// With CheckCurrent on, a listed client that is already in the state ends the step before any
// message comes. With Names empty, this check is skipped even when CheckCurrent is on.
void GClientStateChangedAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (!m_checkCurrent || level == nullptr || m_names.empty()) return;
    // The clients at the appear locations are checked together with the clients at every location
    // of the level.
    array<GLocationNode*> places = level->getAppearLocations(NameId());
    for (GLocationNode* location : level->getLocations())
        places.push_back(location);
    for (const GLocationNode* place : places) {
        for (const GClientNode* client : place->getClients()) {
            if (client->getClientState() == m_state && listed(m_names, client->getName()))
                m_done = true;
        }
    }
}

bool GLocationStateChangedAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

void GLocationStateChangedAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_names = readNameListAttribute(reader, u"Names");
    m_state = reader->getAttributeValueAsInt(u"State", 0);
    m_checkCurrent = reader->getAttributeValue(u"CheckCurrent").equalsChars(u"true");
}

const EventHandlerMap& GLocationStateChangedAction::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(),
        {eventHandlerRow<&GLocationStateChangedAction::onLocationStateChanged>()});
    return handlers;
}

// Works like the client version: never swallows anything, and once done it stays done.
bool GLocationStateChangedAction::onLocationStateChanged(GLocationStateChangedMessage* message) {
    if (m_done) return false;
    m_done = message->getNewState() == m_state;
    if (m_done && !m_names.empty()) m_done = listed(m_names, nameOf(message->getLocation()));
    return false;
}

// Only the level's locations are searched, and a listed location already in the state completes
// the step at once.
void GLocationStateChangedAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (!m_checkCurrent || level == nullptr || m_names.empty()) return;
    for (const GLocationNode* location : level->getLocations()) {
        if (location->getState() == m_state && listed(m_names, location->getName())) m_done = true;
    }
}

// ---- TransferClient -----------------------------------------------------------------------------

bool GTransferClientAction::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

void GTransferClientAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_clientNames = readNameListAttribute(reader, u"ClientNames");
    m_dstLocations = readNameListAttribute(reader, u"DstLocations");
}

const EventHandlerMap& GTransferClientAction::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&GTransferClientAction::onClientClick>(),
                               eventHandlerRow<&GTransferClientAction::onLocationClick>()});
    return handlers;
}

// Clicking a listed client (or any client when ClientNames is empty) marks it picked and lets the
// click through. Clicking any other client is swallowed and drops the earlier pick.
bool GTransferClientAction::onClientClick(GClientClickMessage* message) {
    m_picked = m_clientNames.empty();
    if (m_picked) return false;
    if (listed(m_clientNames, nameOf(message->getClient()))) {
        m_picked = true;
        return false;
    }
    return true;
}

// A location click with no location drops the pick and passes through. Without a pick, location
// clicks pass through and do not end the step.
bool GTransferClientAction::onLocationClick(GLocationClickMessage* message) {
    const GLocationNode* location = message->getLocation();
    if (location == nullptr) {
        m_picked = false;
        return false;
    }
    if (!m_picked) return false;
    // With a pick, the step ends at any destination when DstLocations is empty, or else at a
    // listed one. A click on an unlisted location is swallowed and keeps the pick, so the player
    // can try again.
    m_done = m_dstLocations.empty();
    if (m_done) return false;
    if (listed(m_dstLocations, location->getName())) {
        m_done = true;
        return false;
    }
    return true;
}

// ---- actions on the level -----------------------------------------------------------------------

void GPauseGenerateAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (m_level != nullptr) m_level->setPaused(true);
}

// The pause is set again every frame, so an unpause from elsewhere lasts at most until the next
// update while the hint is shown.
void GPauseGenerateAction::update(int32_t elapsedMs) {
    (void)elapsedMs;
    if (m_level != nullptr) m_level->setPaused(true);
}

// Lifts the pause. GTutorial::end finishes the current hint's actions, so ending the tutorial
// early does not leave the level paused.
void GPauseGenerateAction::finish() {
    if (m_level != nullptr) m_level->setPaused(false);
}

// Takes no attributes and does not call the base read.
void GPauseGenerateAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    (void)reader;
    (void)objects;
}

void GSetRandomAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    // Seeds only when the level has a random generator. Seed falls back to kDefaultSeed, and
    // SkipCount is not read because the base read is not called.
    if (m_level != nullptr && m_level->getRandom() != nullptr) m_level->getRandom()->seed(m_seed);
}

void GSetRandomAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    (void)objects;
    m_seed = reader->getAttributeValueAsInt(u"Seed", kDefaultSeed);
}

void GGiveItemAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (m_level == nullptr) return;
    // Receiving may send a client on and change the list under the walk: collect first.
    array<GClientNode*> receivers;
    // Only clients at the level's locations are searched, not those at appear locations. Each
    // matching client receives the item once, however many times its name appears in Names.
    for (const GLocationNode* location : m_level->getLocations()) {
        for (GClientNode* client : location->getClients()) {
            if (listed(m_names, client->getName())) receivers.push_back(client);
        }
    }
    for (GClientNode* client : receivers)
        client->receiveItem(nullptr, m_item);
}

void GGiveItemAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_names = readNameListAttribute(reader, u"Names");
    m_item = readNameAttribute(reader, u"Item");
}

void GChargeLocationAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (m_level == nullptr) return;
    // Only the first location with a matching name is recharged; later locations with the same
    // name are left untouched.
    for (GLocationNode* location : m_level->getLocations()) {
        if (location->getName() != m_location) continue;
        location->rechargeFully();
        return;
    }
}

void GChargeLocationAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_location = readNameAttribute(reader, u"Location");
}

void GNextClientAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (m_level == nullptr) return;
    // Only AllowNext equal to 1 turns tutorial mode off before the waiting clients are released;
    // any other value keeps tutorial mode on.
    if (m_allowNext) m_level->setTutorialMode(false);
    m_level->releaseAllWaitingClients();
}

void GNextClientAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_allowNext = reader->getAttributeValueAsInt(u"AllowNext", 0) == 1;
}

void GEnableLocationAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (m_level == nullptr) return;
    // Only the first location with a matching name is switched.
    for (GLocationNode* location : m_level->getLocations()) {
        if (location->getName() != m_name) continue;
        location->setEnabled(m_enable);
        return;
    }
}

void GEnableLocationAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    m_name = readNameAttribute(reader, u"Name");
    // Enable must be exactly 1 to enable the location; any other value, or none, disables it.
    m_enable = reader->getAttributeValueAsInt(u"Enable", 0) == 1;
}

void GInsertClientsQueueAction::start(GGameLevelScene* level) {
    GTutorialAction::start(level);
    if (m_level == nullptr) return;
    // The level lives on the application's level scene manager: its templates are that
    // manager's, which the level takes when given none.
    m_level->createQueueClients(m_queue, nullptr);
}

void GInsertClientsQueueAction::read(CXMLReader* reader, const ObjectConfigurations* objects) {
    GTutorialAction::read(reader, objects);
    // Without configurations the clients' wishes are not found, but the queue still reads.
    static const ObjectConfigurations kNone;
    if (objects == nullptr) objects = &kNone;
    // An empty Action element has no end tag, so reading on would run into the elements that
    // follow it.
    if (reader->isEmptyElement()) return;
    // Reads the nested elements until the Action element's end tag, or until the document ends.
    // Every ClientsQueue element found is read into the same m_queue.
    while (reader->read()) {
        if (isElementEnd(reader, u"Action")) return;
        if (isElement(reader, u"ClientsQueue"))
            LevelConfig::readClientsQueue(m_queue, reader, *objects);
    }
}

}  // namespace velmora
