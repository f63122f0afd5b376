/*
 * Runs a drag of a client, together with the chain of followers behind her, over the level's
 * locations. begin records the press, and notePointer and movesAt decide whether the press became
 * a drag. moveTo then snaps the client onto a single place or a place pair, or lets her follow the
 * pointer. drop ends the drag in one of four ways: Placed, PairPlaced, Swapped or Returned. All of
 * these share m_dragged, m_pressed and m_pairIndex, and end clears the drop targets and drag state
 * once a case is settled.
 */
#include "game/level/ClientDragDrop.h"

#include <utility>

#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Pixels the pointer moves before a press on a client counts as a drag.
constexpr int32_t kDragDistance = 5;
// Follower chains come from data (saved levels); no group is longer than this.
constexpr int32_t kMaxGroup = 16;

// Follows follower links from the lead, stopping after kMaxGroup clients, so a looping chain still
// ends. A null lead gives an empty group.
void collectGroup(GClientNode* lead, array<GClientNode*>& out) {
    out.clear();
    int32_t steps = 0;
    for (GClientNode* c = lead; c != nullptr && steps < kMaxGroup; c = c->getFollower()) {
        out.push_back(c);
        ++steps;
    }
}

// The dragged client takes hovers and hits again.
void giveBack(GClientNode* client) {
    client->setCanBeHit(true);
    client->setEnabled(true);
}

}  // namespace

// Forgets every drag field without moving or releasing any client.
void ClientDragDrop::reset() {
    m_dragged = nullptr;
    m_pressed = nullptr;
    m_pressHeld = false;
    m_pressTravelled = false;
    m_pairIndex = -1;
    // Only a drop switches the characters back on: a level reset mid-drag has none.
    if (ControlNode* characters = m_level.getCharactersNode()) characters->setEnabled(true);
}

void ClientDragDrop::end() {
    // Nothing the drag showed outlives it: a later click on the group is a click, not a drop on
    // the places it was shown on before.
    array<GClientNode*> group;
    // With no dragged client the group is empty and nothing is cleared.
    collectGroup(m_dragged, group);
    for (GClientNode* member : group)
        member->setDropTarget(nullptr);
    m_pairIndex = -1;
    m_dragged = nullptr;
    m_pressHeld = false;
}

bool ClientDragDrop::groupStillFits(const array<GClientNode*>& group,
                                    const array<GLocationNode*>& targets) {
    // targets runs parallel to group and must be at least as long. Each target must be present,
    // free, able to serve its member and unused by any earlier member. Example: two members shown
    // on the same location fail at j = 0.
    for (uint32_t i = 0; i < group.size(); ++i) {
        GLocationNode* target = targets[i];
        if (target == nullptr || !target->isFree() || !group[i]->canBeServedAt(target))
            return false;
        for (uint32_t j = 0; j < i; ++j) {
            if (targets[j] == target) return false;
        }
    }
    return true;
}

void ClientDragDrop::setDown(GClientNode* client, GLocationNode* place) {
    // The location takes the client's colour before she is positioned and attached to it.
    place->setColor(client->getColor());
    client->placeAtLocationOf(place);
    client->arriveAtLocation(place);
}

// ---- the drag -----------------------------------------------------------------------------------

void ClientDragDrop::begin(GClientNode* pressed, GClientNode* lead, const vector2di& cursor,
                           bool held) {
    m_pressed = pressed;
    m_dragged = lead;
    m_pressPoint = cursor;
    // m_pressPoint is later overwritten to mark the threshold passed, while m_pressOrigin keeps
    // the press for notePointer.
    m_pressOrigin = cursor;
    m_pressHeld = held;
    m_pressTravelled = false;
    m_grabOffset = vector3d(0.0f, 60.0f, 0.0f);
    // The lead stops taking hovers and hits while dragged, and the characters stay disabled until
    // a drop or reset.
    lead->setMouseOverAnimation(false);
    lead->setCanBeHit(false);
    lead->setEnabled(false);
    if (ControlNode* characters = m_level.getCharactersNode()) characters->setEnabled(false);
}

void ClientDragDrop::notePointer(const vector2di& cursor) {
    if (!m_pressHeld) return;
    const int32_t dx = cursor.x - m_pressOrigin.x;
    const int32_t dy = cursor.y - m_pressOrigin.y;
    // Either axis moving 5 pixels counts. Example: from (100,100), (104,96) does not count, but
    // (105,100) does.
    if (dx >= kDragDistance || -dx >= kDragDistance || dy >= kDragDistance || -dy >= kDragDistance)
        m_pressTravelled = true;
}

bool ClientDragDrop::movesAt(const vector2di& cursor, bool viaClick) const {
    if (isThresholdPassed()) return true;
    // A grab that began with a click uses threshold 0, which every cursor meets. A press needs 5
    // pixels on either axis from the press point.
    const int32_t threshold = viaClick ? 0 : kDragDistance;
    const int32_t dx = cursor.x - m_pressPoint.x;
    const int32_t dy = cursor.y - m_pressPoint.y;
    return (dx < 0 ? -dx : dx) >= threshold || (dy < 0 ? -dy : dy) >= threshold;
}

void ClientDragDrop::moveTo(const vector3d& at, GLocationNode* place) {
    GClientNode* dragged = m_dragged;
    if (dragged == nullptr) return;
    // A lone client snaps onto a free place that serves her. A group tries a place pair, and
    // otherwise the client follows the pointer.
    if (dragged->getFollower() == nullptr && place != nullptr && place->isFree() &&
        dragged->canBeServedAt(place)) {
        dragged->placeAtLocationOf(place);
        dragged->setDropTarget(place);
        highlightTargets(true);
        highlightDropTargets(true);
    } else if (dragged->getFollower() != nullptr && placePairAt(at)) {
        dragged->updateCommonOrders();
        highlightTargets(true);
        highlightDropTargets(true);
    } else {
        vector3d offset = m_grabOffset;
        if (dragged != m_pressed) offset -= vector3d(25.0f, 14.0f, 0.0f);
        // z is raised by 1000 so the client draws above the level while she follows the pointer.
        dragged->setPosition(vector3d(at.x + offset.x, at.y + offset.y, offset.z + 1000.0f));
        dragged->placeFollowers();
        dragged->setDropTarget(nullptr);
        highlightTargets(false);
        highlightTargets(true);
    }
    // From here on movesAt answers true.
    m_pressPoint.x = kThresholdPassed;
}

bool ClientDragDrop::release(bool viaClick) {
    const bool held = m_pressHeld;
    m_pressHeld = false;
    // A click took the client: she follows the pointer until a place is clicked.
    return !viaClick || (held && m_pressTravelled);
}

void ClientDragDrop::placeReady(const vector3d& at) {
    // Re-fits a group onto a pair at the point. A lone client is not moved.
    if (m_dragged == nullptr) return;
    if (m_dragged->getFollower() != nullptr && placePairAt(at)) {
        m_dragged->updateCommonOrders();
        highlightTargets(true);
        highlightDropTargets(true);
    }
}

// ---- the drop -----------------------------------------------------------------------------------

ClientDragDrop::Drop ClientDragDrop::drop(GLocationNode* place, bool cancel) {
    // m_dragged must be set; it is used without a check below.
    GClientNode* dragged = m_dragged;
    if (ControlNode* characters = m_level.getCharactersNode()) characters->setEnabled(true);
    highlightTargets(false);

    // Case 1: a lone client dropped on a free place that serves her.
    if (place != nullptr && dragged->getFollower() == nullptr && dragged->canBeServedAt(place) &&
        place->isFree()) {
        setDown(dragged, place);
        dragged->addHearts(0.0f);
        dragged->setMouseOverAnimation(true);
        giveBack(dragged);
        end();
        m_level.shiftQueue(false);
        m_level.afterClientPlaced(place, dragged);
        return Drop::Placed;
    }

    array<GClientNode*> group;
    array<GLocationNode*> targets;
    // Case 2 is considered only when the drop is not cancelled and the group's lead was shown on a
    // place.
    if (!cancel && dragged->getFollower() != nullptr && dragged->getDropTarget() != nullptr) {
        collectGroup(dragged, group);
        for (GClientNode* member : group)
            targets.push_back(member->getDropTarget());
    }
    // A group is seated only where every member still has a free place that serves her: a place
    // taken since it was shown would otherwise get a second client.
    if (!targets.empty() && groupStillFits(group, targets)) {
        for (GClientNode* member : group)
            member->setMouseOverAnimation(true);
        // The lead is unlinked before end, so end clears only her drop target; the loop below
        // clears each member's.
        dragged->setFollower(nullptr);
        dragged->updateCommonOrders();
        giveBack(dragged);
        end();
        for (uint32_t i = 0; i < group.size(); ++i) {
            GClientNode* member = group[i];
            GLocationNode* target = targets[i];
            setDown(member, target);
            member->addHearts(0.0f);
            member->setDropTarget(nullptr);
            m_level.afterClientPlaced(target, member);
        }
        m_level.shiftQueue(false);
        return Drop::PairPlaced;
    }

    // Case 3: swapping with the client under the cursor. Each client must be servable at the
    // other's place, and both are detached before either is set down.
    if (place != nullptr && place->hasClients()) {
        GClientNode* other = m_level.locationClientUnderCursor(place);
        GLocationNode* own = dragged->getLocation();
        if (other != nullptr && own != nullptr && other->canBeServedAt(own) &&
            dragged->canBeServedAt(place)) {
            place->setSwapping(true);
            own->setSwapping(true);
            dragged->arriveAtLocation(nullptr);
            dragged->addHearts(0.0f);
            other->arriveAtLocation(nullptr);
            other->addHearts(0.0f);
            setDown(dragged, place);
            giveBack(dragged);
            end();
            setDown(other, own);
            place->setSwapping(false);
            own->setSwapping(false);
            m_level.afterClientPlaced(place, dragged);
            m_level.afterClientPlaced(own, other);
            m_level.paySwapBonus(place);
            return Drop::Swapped;
        }
    }

    // Case 4: the client goes back. A release that never passed the threshold counts as a click.
    const bool clicked = !isThresholdPassed();
    giveBack(dragged);
    end();
    // The group shows its shared wishes again, the followers without hearts of their own.
    if (dragged->getFollower() != nullptr) dragged->updateCommonOrders();
    if (GLocationNode* own = dragged->getLocation()) {
        dragged->placeAtLocationOf(own);
        dragged->placeFollowers();
        // A press and release without a drag is a click on her place.
        if (clicked && own->getParent() == m_level.getLocationsNode()) m_level.heroToLocation(own);
    }
    return Drop::Returned;
}

// ---- pairs and highlights -----------------------------------------------------------------------

bool ClientDragDrop::findPairPlacement(const vector3d& point, array<GClientNode*>& members,
                                       array<GLocationNode*>& targets) {
    // Every member's drop target is cleared first, so a failed search leaves none shown. Only
    // two-member groups are placed.
    targets.clear();
    collectGroup(m_dragged, members);
    for (GClientNode* member : members)
        member->setDropTarget(nullptr);
    if (members.size() != 2) {
        m_pairIndex = -1;
        return false;
    }
    const array<LocationPair>& pairs = m_level.getLocationPairs();
    const auto inside = [&point](const LocationPair& pair) {
        return pair.x0 <= point.x && point.x <= pair.x1 && pair.y0 <= point.y && point.y <= pair.y1;
    };
    // The pair chosen before is kept while the point stays in its box. Otherwise the first pair
    // whose box holds the point and whose two places are free is chosen.
    if (m_pairIndex >= 0 && (static_cast<uint32_t>(m_pairIndex) >= pairs.size() ||
                             !inside(pairs[static_cast<uint32_t>(m_pairIndex)])))
        m_pairIndex = -1;
    if (m_pairIndex < 0) {
        for (uint32_t i = 0; i < pairs.size(); ++i) {
            const LocationPair& pair = pairs[i];
            if (inside(pair) && pair.a->isFree() && pair.b->isFree()) {
                m_pairIndex = static_cast<int32_t>(i);
                break;
            }
        }
        if (m_pairIndex < 0) return false;
    }
    const LocationPair& pair = pairs[static_cast<uint32_t>(m_pairIndex)];
    const auto distance = [&point](const GLocationNode* location) {
        const vector3d& at = location->getPosition();
        return (at.x - point.x) * (at.x - point.x) + (at.y - point.y) * (at.y - point.y);
    };
    GLocationNode* nearLocation = pair.a;
    GLocationNode* farLocation = pair.b;
    // The place nearer the point goes to the lead. Example: point (10,0) with a at (0,0) and b at
    // (30,0) gives squared distances 100 and 400, so a is nearer.
    if (distance(pair.b) < distance(pair.a)) std::swap(nearLocation, farLocation);
    GClientNode* lead = members[0];
    GClientNode* second = members[1];
    if (!(nearLocation->isFree() && lead->canBeServedAt(nearLocation) && farLocation->isFree() &&
          second->canBeServedAt(farLocation))) {
        m_pairIndex = -1;
        return false;
    }
    // When the second member was the one pressed, the two places trade, so the pressed client
    // lands nearer the pointer.
    if (m_pressed == second) std::swap(nearLocation, farLocation);
    lead->setDropTarget(nearLocation);
    second->setDropTarget(farLocation);
    targets.push_back(nearLocation);
    targets.push_back(farLocation);
    return true;
}

bool ClientDragDrop::placePairAt(const vector3d& point) {
    array<GClientNode*> members;
    array<GLocationNode*> targets;
    if (!findPairPlacement(point, members, targets)) return false;
    // Moves the members onto the chosen places. The drop targets were already set by
    // findPairPlacement.
    for (uint32_t i = 0; i < members.size() && i < targets.size(); ++i)
        members[i]->placeAtLocationOf(targets[i]);
    return true;
}

// Toggles only free locations that provide at least one resource the dragged client's orders want.
void ClientDragDrop::highlightTargets(bool on) {
    if (m_dragged == nullptr) return;
    array<NameId> wanted;
    m_dragged->listOrderResources(wanted);
    for (GLocationNode* location : m_level.getLocations()) {
        if (!location->isFree()) continue;
        bool provides = false;
        for (const ProvidedResource& provided : location->getProvidedResources()) {
            for (const NameId& name : wanted) {
                if (provided.name == name) provides = true;
            }
        }
        if (provides) location->setDraggingHighlight(on);
    }
}

void ClientDragDrop::highlightDropTargets(bool on) {
    if (m_dragged == nullptr) return;
    // Off only turns off the wanted-resource highlight; placed highlights are not switched off
    // here.
    if (!on) {
        highlightTargets(false);
        return;
    }
    array<GClientNode*> group;
    collectGroup(m_dragged, group);
    array<GLocationNode*> seen;
    // Each distinct drop target of the group is lit once.
    for (GClientNode* member : group) {
        GLocationNode* target = member->getDropTarget();
        if (target == nullptr) continue;
        bool repeated = false;
        for (GLocationNode* s : seen)
            repeated = repeated || s == target;
        if (repeated) continue;
        seen.push_back(target);
        target->setPlacedHighlight(true);
    }
}

}  // namespace velmora
