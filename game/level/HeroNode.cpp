/*
 * Specialises staff behaviour for the heroine. Her move and stand state names carry a hands suffix
 * taken from her carried slots. She takes a location's hero link and leaves its staff link as it
 * was. Her queued locations show numbered queue icons, which renumberQueue rebuilds whenever her
 * orders change. When her work finishes with nothing queued, she walks back to the hero spot with
 * m_returning set, and onWalkFinished uses that flag to advance her orders instead of running the
 * staff arrival.
 */
#include "game/level/HeroNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientNode.h"
#include "game/level/LocationNode.h"

namespace velmora {

using namespace vyk;

namespace {

// A slot counts as holding an item only if it exists and holds a non-empty name.
bool holds(const array<NameId>& carried, uint32_t slot) {
    return slot < carried.size() && !carried[slot].isEmpty();
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GHeroNode, kNodeTypeIdStaffNode, kNodeTypeIdCharacter, kNodeTypeIdObjectNode,
                      kNodeTypeIdControlNode)

GHeroNode::GHeroNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GStaffNode(key, parent, sceneManager) {}

GHeroNode::~GHeroNode() = default;

// Slot 0 is the right hand and slot 1 the left. For example, items in both slots give "LR".
const char16_t* GHeroNode::handsSuffix() const {
    const array<NameId>& carried = getCarriedItems();
    const bool right = holds(carried, 0);
    const bool left = holds(carried, 1);
    if (right && left) return u"LR";
    if (right) return u"R";
    if (left) return u"L";
    return u"";
}

// A negative sector means the heading has no direction, and the state is left unchanged. For
// example, moving right with both hands full gives "MoveRightLR".
void GHeroNode::setDirection(const vector2d& heading) {
    const int32_t sector = sectorFor(heading);
    if (sector < 0) return;
    string state("Move");
    state.append(string(directionName(sector)));
    state.append(string(handsSuffix()));
    if (switchMoveState(NameId(state))) refreshCarriedIcons();
}

// For example, StandAnimationsCount 3 and a draw of 7 give 7 % 3 + 1 = 2, which becomes "StandR2"
// when only the right hand holds an item. With no random source the draw is 0, which gives number
// 1.
void GHeroNode::playIdleAnimation() {
    StaffConfig* config = getStaffConfig();
    const int32_t count = config != nullptr ? config->StandAnimationsCount : 0;
    if (count <= 0) return;
    CEngineServices* services = getEngineServices();
    CRandom* random = services != nullptr ? services->getRandom() : nullptr;
    const uint32_t draw = random != nullptr ? random->next() : 0;
    const auto number = static_cast<int32_t>(draw % static_cast<uint32_t>(count)) + 1;
    string state("Stand");
    state.append(string(handsSuffix()));
    state.append(string::fromInt(number));
    setTreeState(NameId(state));
}

// Both staff links are read before the base call, which overwrites them. The old location's staff
// link is then restored, or cleared if it pointed to her. Its hero link is cleared only if it was
// hers.
void GHeroNode::setCurrentLocation(GLocationNode* location) {
    GLocationNode* old = getCurrentLocation();
    if (old == location) return;
    // The base links the staff link; the heroine takes the hero link and leaves the staff
    // link as it was.
    GStaffNode* staffLink = location != nullptr ? location->getStaff() : nullptr;
    GStaffNode* oldStaffLink = old != nullptr ? old->getStaff() : nullptr;
    GStaffNode::setCurrentLocation(location);
    if (old != nullptr) {
        old->setStaff(oldStaffLink == this ? nullptr : oldStaffLink);
        if (old->getHero() == this) old->setHero(nullptr);
    }
    if (location != nullptr) {
        location->setStaff(staffLink);
        location->setHero(this);
    }
}

// The first pass clears the icon of every queued location; the second numbers them by queue
// position from 1. Null entries still count toward the position, so a queue of A, null, B numbers
// A as 1 and B as 3.
void GHeroNode::renumberQueue() {
    const array<QueueEntry>& queue = getLocationsQueue();
    for (const QueueEntry& entry : queue) {
        if (entry.location != nullptr) entry.location->addHeroQueueIcon(0);
    }
    int32_t position = 1;
    for (const QueueEntry& entry : queue) {
        if (entry.location != nullptr) entry.location->addHeroQueueIcon(position);
        ++position;
    }
}

// The given location is cleared separately, because renumberQueue touches only the locations still
// in the queue.
void GHeroNode::onOrdersChanged(GLocationNode* location) {
    if (location != nullptr) location->addHeroQueueIcon(0);
    renumberQueue();
}

// With fewer than two entries nothing is dropped, so her current order is never removed.
void GHeroNode::dropLastOrder() {
    const array<QueueEntry>& queue = getLocationsQueue();
    if (queue.size() < 2) return;
    GLocationNode* last = queue[queue.size() - 1].location;
    locationsQueue().erase(queue.size() - 1);
    onOrdersChanged(last);
}

void GHeroNode::clearOrders() {
    for (const QueueEntry& entry : getLocationsQueue()) {
        if (entry.location != nullptr) entry.location->addHeroQueueIcon(0);
    }
    locationsQueue().clear();
    playCue(kCueHeroLocationsQueueBroken, false);
}

// The new entry goes to the front with order kOrderReturnToClient. It has no client name and
// points at the client's location, or at null if the client is null.
void GHeroNode::continueServing(GClientNode* client) {
    GLocationNode* location = client != nullptr ? client->getLocation() : nullptr;
    QueueEntry entry;
    entry.location = location;
    entry.order = kOrderReturnToClient;
    locationsQueue().insert(entry, 0);
    onOrdersChanged(nullptr);
    if (getStaffState() == kStaffIdle) walkToFirstOrder();
}

void GHeroNode::standWhileWorking() {
    finishWork(nullptr);
}

// She returns only when her queue is empty. m_returning makes the next finished walk advance her
// orders.
void GHeroNode::onWorkFinished(GClientNode*) {
    GLocationNode* location = getCurrentLocation();
    if (location == nullptr || !getLocationsQueue().empty()) return;
    m_returning = true;
    const vector3d& at = location->getPosition();
    const vector2d mount = location->getHeroMountPoint();
    const vector3d& own = getPosition();
    walkTo(vector2d(own.x, own.y), vector2d(at.x + mount.x, at.y + mount.y), 1);
}

// She uses the staff spot when the location has no staff and the named client is at least waiting
// for staff; otherwise she uses the hero spot. The footstep cue plays only when the target differs
// from where she stands.
void GHeroNode::walkToFirstOrder() {
    const array<QueueEntry>& queue = getLocationsQueue();
    if (queue.empty()) return;
    const QueueEntry entry = queue[0];
    GLocationNode* location = entry.location;
    if (location == nullptr) return;
    GClientNode* client = location->findClientByName(entry.name);
    setCurrentLocation(location);
    const vector3d& at = location->getPosition();
    const vector2d mount = location->getStaff() == nullptr && client != nullptr &&
                                   client->getClientState() >= WaitingForStaff
                               ? location->getStaffMountPoint()
                               : location->getHeroMountPoint();
    const vector2d target(at.x + mount.x, at.y + mount.y);
    const vector3d& own = getPosition();
    if (target.x != own.x || target.y != own.y) playCue(kCueHeroSteps, false);
    walkTo(vector2d(own.x, own.y), target, 1);
}

// m_returning is cleared on both paths, so a return walk advances her orders only once.
void GHeroNode::onWalkFinished() {
    if (m_returning) {
        m_returning = false;
        advanceOrders();
    } else {
        GStaffNode::onWalkFinished();
    }
    m_returning = false;
}

// Returns true whatever the staff tick returns.
bool GHeroNode::OnUpdate(int32_t elapsed) {
    GStaffNode::OnUpdate(elapsed);
    return true;
}

}  // namespace velmora
