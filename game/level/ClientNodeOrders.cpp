// The client's wish list: choosing orders at a location, item requests, received items, money
// earned per order and the payment at the check-out.
#include <cmath>

#include "engine/core/EngineServices.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/SoundCues.h"
#include "game/level/AchievementReporter.h"
#include "game/level/ClientNames.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Wish trees come from outside data: walks stop at this depth.
constexpr int32_t kMaxWishDepth = ClientWishListConfig::kMaxDepth + 1;

// True only when the location is currently handing out the resource by that exact name. A null
// location, or one without a location config, never provides. Unlike locationCanProvide, the
// config's own list and base variants are not consulted.
bool locationProvides(const GLocationNode* location, NameId resource) {
    if (location == nullptr || location->getLocationConfig() == nullptr) return false;
    for (const ProvidedResource& p : location->getProvidedResources())
        if (p.name == resource) return true;
    return false;
}

// The first node with a resource and a parent, depth first.
ClientWishListConfig* firstLeaf(ClientWishListConfig* node, int32_t depth) {
    // The depth check stops a malformed or cyclic tree from recursing without end. The root can
    // never be returned, even with a name, because it has no parent. Nodes with an empty name are
    // passed over but their children are still searched.
    if (node == nullptr || depth > kMaxWishDepth) return nullptr;
    if (!node->Name.isEmpty() && node->getParent() != nullptr) return node;
    for (const auto& child : node->getChildren()) {
        if (ClientWishListConfig* leaf = firstLeaf(child.get(), depth + 1)) return leaf;
    }
    return nullptr;
}

// Removes every node without children and without a resource, children first.
void prune(ClientWishListConfig* node, int32_t depth) {
    if (node == nullptr || depth > kMaxWishDepth) return;
    // The child list is edited in place through the const reference that getChildren returns.
    auto& children = const_cast<array<RefPtr<ClientWishListConfig>>&>(node->getChildren());
    // Children are pruned before their parent is checked. So a group whose leaves were all removed
    // is childless by the time the loop below looks at it, and it goes too.
    for (uint32_t i = 0; i < children.size(); ++i)
        prune(children[i].get(), depth + 1);
    // The loop walks backwards so that erasing index i leaves the unvisited indices below it
    // unchanged. Example: with children [A, B], both empty and unnamed, i=1 erases B, then i=0
    // erases A.
    for (uint32_t i = children.size(); i-- > 0;) {
        if (children[i]->getChildren().empty() && children[i]->Name.isEmpty()) children.erase(i);
    }
}

// What the location has now or can make: a machine that makes to order (the sandwich machine,
// a converter) starts a level with an empty list, and its products must still be wished for.
// The drinks machine lists "Drink" and hands out the flavour picked on its buttons (Drink1..3):
// a variant counts as made where its base resource is.
bool locationCanProvide(const GLocationNode* location, NameId resource) {
    if (locationProvides(location, resource)) return true;
    const LocationConfig* config = location != nullptr ? location->getLocationConfig() : nullptr;
    if (config == nullptr) return false;
    ObjectConfigurations* configs = location->getObjectConfigurations();
    const ResourceConfig* variant = configs != nullptr ? configs->findResource(resource) : nullptr;
    const NameId base = variant != nullptr ? variant->UnmodifiedResource : NameId();
    for (const ProvidedResource& p : config->ProvidedResources)
        if (p.name == resource || (!base.isEmpty() && p.name == base)) return true;
    return false;
}

// Blanks the name of every wish that no location of the level can provide. The node itself stays
// and its children are still walked; prune later removes it if it has no children left.
void dropUnavailable(ClientWishListConfig* node, const array<GLocationNode*>& locations,
                     int32_t depth) {
    if (node == nullptr || depth > kMaxWishDepth) return;
    // The check-out wish is never blanked, whatever the locations offer.
    if (!node->Name.isEmpty() && node->Name != clientNames().checkOut) {
        bool served = false;
        for (const GLocationNode* location : locations)
            if (locationCanProvide(location, node->Name)) served = true;
        if (!served) node->Name = NameId();
    }
    for (const auto& child : node->getChildren())
        dropUnavailable(child.get(), locations, depth + 1);
}

// A location of the level providing the resource, following what it converts from; the visited
// list ends a conversion loop in the configuration.
bool levelProvides(GGameLevelScene* level, ObjectConfigurations* configs,
                   const ResourceConfig* resource) {
    // Follows the ConvertsFrom chain, and every step must be provided by some location. Example:
    // if A converts from B and B converts from A, visited becomes [A, B], the next step reaches A
    // again and the answer is false.
    if (level == nullptr || resource == nullptr) return false;
    array<NameId> visited;
    while (resource != nullptr) {
        for (const NameId& seen : visited)
            if (seen == resource->Name) return false;
        visited.push_back(resource->Name);
        bool found = false;
        for (const GLocationNode* location : level->getLocations())
            if (locationCanProvide(location, resource->Name)) found = true;
        if (!found) return false;
        // The chain ends at a resource made from nothing else, and every step was provided.
        if (resource->ConvertsFrom.isEmpty()) return true;
        resource = configs != nullptr ? configs->findResource(resource->ConvertsFrom) : nullptr;
        // A source name with no config breaks the chain, so the resource counts as not provided.
        if (resource == nullptr) return false;
    }
    return false;
}

// Added to the client's position wherever money or chain-step effects are shown for this client.
const vector3d kMoneyOffset(-5.0f, -140.0f, 0.0f);

}  // namespace

// Looks up the client config's ResourceTimings by the exact name first, then by the variant's
// UnmodifiedResource. Null when there is no config, the name is empty, or neither key is present.
const ResourceTiming* GClientNode::timingFor(NameId resource) const {
    if (m_config == nullptr || resource.isEmpty()) return nullptr;
    auto found = m_config->ResourceTimings.find(resource);
    if (!found.atEnd()) return &found.getValue();
    const ResourceConfig* variant = findResource(resource);
    if (variant == nullptr || variant->UnmodifiedResource.isEmpty()) return nullptr;
    found = m_config->ResourceTimings.find(variant->UnmodifiedResource);
    return found.atEnd() ? nullptr : &found.getValue();
}

// Prefers the node's own configurations and falls back to the level's. Always null for an empty
// name.
ResourceConfig* GClientNode::findResource(NameId name) const {
    ObjectConfigurations* configs = getObjectConfigurations();
    if (configs == nullptr) {
        GGameLevelScene* level = getLevelScene();
        configs = level != nullptr ? level->getObjectConfigurations() : nullptr;
    }
    return configs != nullptr && !name.isEmpty() ? configs->findResource(name) : nullptr;
}

// Forgets the chosen group and orders but keeps the wish tree and the item requests, unlike
// releaseWishTree.
void GClientNode::releaseGroupPointers() {
    m_currentGroup = nullptr;
    m_currentOrderIndex = -1;
    m_otherOrders.clear();
    m_commonOrders.clear();
}

// The group is the parent of the first named leaf. It is null when no named leaf is left.
void GClientNode::takeFirstGroup() {
    ClientWishListConfig* leaf = firstLeaf(m_wishTree.get(), 0);
    m_currentGroup = leaf != nullptr ? leaf->getParent() : nullptr;
}

// m_currentGroup points into the tree, so it is cleared together with the tree. Item requests also
// go, since they belong to an order of this tree.
void GClientNode::releaseWishTree() {
    m_wishTree = RefPtr<ClientWishListConfig>();
    m_currentGroup = nullptr;
    m_currentOrderIndex = -1;
    m_otherOrders.clear();
    m_commonOrders.clear();
    m_itemRequests.clear();
    m_currentItemIndex = -1;
}

// Null when there is no group, when no order has been picked (index -1), or when the index has run
// past the group's children.
ClientWishListConfig* GClientNode::currentOrder() const {
    if (m_currentGroup == nullptr || m_currentOrderIndex < 0) return nullptr;
    const auto& orders = m_currentGroup->getChildren();
    if (static_cast<uint32_t>(m_currentOrderIndex) >= orders.size()) return nullptr;
    return orders[static_cast<uint32_t>(m_currentOrderIndex)].get();
}

ResourceConfig* GClientNode::currentItemRequestResource() const {
    if (m_currentItemIndex < 0 ||
        static_cast<uint32_t>(m_currentItemIndex) >= m_itemRequests.size())
        return nullptr;
    return findResource(m_itemRequests[static_cast<uint32_t>(m_currentItemIndex)].name);
}

ResourceConfig* GClientNode::currentOrderResource() const {
    ClientWishListConfig* order = currentOrder();
    return order != nullptr ? findResource(order->Name) : nullptr;
}

// An item request currently being asked for takes precedence over the order it belongs to.
ResourceConfig* GClientNode::currentResource() const {
    if (m_currentItemIndex >= 0 &&
        static_cast<uint32_t>(m_currentItemIndex) < m_itemRequests.size())
        return currentItemRequestResource();
    return currentOrderResource();
}

// After startOrder renames the order to a chosen specific resource, this returns that chosen name.
NameId GClientNode::wantedResourceName() const {
    ClientWishListConfig* order = currentOrder();
    return order != nullptr ? order->Name : NameId();
}

// Checks the whole current group, not just the picked order. It uses only what the location hands
// out now, not what it could make.
bool GClientNode::canBeServedAt(GLocationNode* location) const {
    if (m_currentGroup == nullptr || location == nullptr) return false;
    for (const auto& order : m_currentGroup->getChildren())
        if (!order->Name.isEmpty() && locationProvides(location, order->Name)) return true;
    return false;
}

// False while the order's ServiceTime exceeds the summed staff and self times. Example:
// ServiceTime 5000 against 2000 + 2000 gives false. Otherwise true only while a locked animation
// name is set.
bool GClientNode::isMoodHoldingService() const {
    ClientWishListConfig* order = currentOrder();
    if (order != nullptr &&
        order->ServiceTime > static_cast<float>(m_totalStaffServeTime + m_totalSelfServeTime))
        return false;
    return !m_lockedAnimation.isEmpty();
}

// When m_commonOrders is set, only those indices are listed and out-of-range ones are skipped.
// Otherwise every order of the group is listed, including blanked ones with empty names.
void GClientNode::listOrderResources(array<NameId>& out) const {
    out.clear();
    if (m_currentGroup == nullptr) return;
    const auto& orders = m_currentGroup->getChildren();
    if (!m_commonOrders.empty()) {
        for (int32_t index : m_commonOrders)
            if (index >= 0 && static_cast<uint32_t>(index) < orders.size())
                out.push_back(orders[static_cast<uint32_t>(index)]->Name);
        return;
    }
    for (const auto& order : orders)
        out.push_back(order->Name);
}

// Clears the lock and runs an update with zero elapsed time, so the change takes effect at once.
void GClientNode::releaseMoodLock() {
    m_lockedAnimation = NameId();
    OnUpdate(0);
}

// Unavailable wishes are blanked first so that prune can remove them. A tree left with fewer than
// two groups is emptied. Example: three groups, two of them wholly unavailable, leaves one group,
// which is then cleared, and the result is false.
bool GClientNode::prepareWishList(GGameLevelScene* scene) {
    if (m_wishTree == nullptr) return false;
    dropUnavailableWishes(scene);
    prune(m_wishTree.get(), 0);
    if (m_wishTree->getChildren().size() < 2) {
        auto& groups = const_cast<array<RefPtr<ClientWishListConfig>>&>(m_wishTree->getChildren());
        groups.clear();
    }
    return !m_wishTree->getChildren().empty();
}

void GClientNode::dropUnavailableWishes(GGameLevelScene* scene) {
    if (m_wishTree == nullptr || scene == nullptr) return;
    dropUnavailable(m_wishTree.get(), scene->getLocations(), 0);
}

// Each pass prunes, takes the first remaining group and resets the per-order state. A pass that
// continues has blanked an order, which the next prune removes.
void GClientNode::nextWish() {
    if (m_config == nullptr) return;
    const ClientNames& n = clientNames();
    for (;;) {
        prune(m_wishTree.get(), 0);
        ClientWishListConfig* leaf = firstLeaf(m_wishTree.get(), 0);
        m_currentGroup = leaf != nullptr ? leaf->getParent() : nullptr;
        m_currentOrderIndex = -1;
        m_otherOrders.clear();
        m_totalStaffServeTime = 0;
        m_totalSelfServeTime = 0;
        m_spedUp = false;
        if (m_currentGroup == nullptr) {
            // m_staff is cleared before finishWork, so any call back into this client during it
            // finds no staff to release.
            if (m_staff != nullptr) {
                GStaffNode* staff = m_staff;
                m_staff = nullptr;
                staff->finishWork(this);
            }
            // adopt takes ownership of the new event; it is released when freed goes out of scope.
            const RefPtr<CEvent> freed = RefPtr<CEvent>::adopt(new GClientFreedMessage(this));
            if (GGameLevelScene* level = getLevelScene()) level->handleLevelEvent(freed.get());
            setState(Leaving);
            refreshWantIcons(false);
            return;
        }
        // A lone order is picked at once. With several, the index stays -1 until a location
        // chooses among them.
        if (m_currentGroup->getChildren().size() == 1) m_currentOrderIndex = 0;
        // r comes from currentResource, so with several orders and no pending item request it is
        // null and the client simply waits.
        ResourceConfig* r = currentResource();
        int32_t next = Waiting;
        // ItemType 6 sends the client to the check-out instead of waiting for service.
        if (r != nullptr && r->ItemType == 6) {
            next = CheckingOut;
        } else if (r != nullptr && r->Name == n.superDance && m_queueClient != nullptr &&
                   m_queueClient->S > m_hearts + 0.01f) {
            // The super dance is skipped when m_queueClient's S is more than 0.01 above this
            // client's hearts. Its name is blanked and the next group is tried.
            if (ClientWishListConfig* order = currentOrder()) order->Name = NameId();
            continue;
        }
        setState(next);
        // A client already at a free location that serves the new group is served there without
        // walking away.
        if (m_location != nullptr && m_state != Leaving && canBeServedAt(m_location) &&
            m_location->isFree())
            arriveAtLocation(m_location);
        refreshWantIcons(false);
        return;
    }
}

// Each neighbour effect is reset to its neutral value: a talk rate of 0 and a street dancer
// multiplier of 1.
void GClientNode::clearNeighbourLists() {
    m_stoppers.clear();
    m_talkRateSources.clear();
    m_talkRate = 0.0f;
    m_streetDancerSources.clear();
    m_streetDancerMul = 1.0f;
    m_hipHopSources.clear();
    m_tecktonikSources.clear();
}

// Only a real change of location leaves the old one and joins the new one. Arriving again at the
// same location still counts a visit, applies the streak bonus and picks a new order.
void GClientNode::arriveAtLocation(GLocationNode* location) {
    const ClientNames& n = clientNames();
    if (location != m_location) {
        if (m_location != nullptr || m_talkActive) withdrawAbilities();
        if (m_cwalkAbility != nullptr) m_cwalkAbility->setTreeState(n.abilityInactive);
        if (m_location != nullptr) {
            m_location->hideIndicator(NameId());
            m_location->removeClient(this);
        }
        m_location = location;
        if (location != nullptr) location->addClient(this);
    }
    if (location == nullptr) return;
    LocationConfig* config = location->getLocationConfig();
    if (config != nullptr) {
        ++m_visitedLocationCount;
        // The icons holder switches to the in-game state on the first visit to a configured
        // location.
        if (m_visitedLocationCount == 1 && m_iconsHolder != nullptr)
            m_iconsHolder->setTreeState(n.inGame);
    }
    updateBodyHighlight(heroCarried());
    GGameLevelScene* level = getLevelScene();
    // Example: a streak of 3 with ColorMatchBonus 10 pays 30, labelled with "x3". A message is
    // posted for each award whose report returns true.
    if (config != nullptr && location->getColorStreak() > 1) {
        const int32_t count = location->getColorStreak();
        if (config->ColorMatchBonus > 0.0f && level != nullptr) {
            stringw label(u"%Color% x");
            label.appendInt(count);
            level->addMoney(static_cast<float>(count) * config->ColorMatchBonus, kMoneyColourMatch,
                            getPosition() + kMoneyOffset, label);
            // The three colour-match awards count the same streak.
            if (IAchievementReporter* awards = level->getAchievementReporter()) {
                for (const int32_t award : {6, 7, 8}) {
                    if (!awards->report(award, count)) continue;
                    const RefPtr<CEvent> unlocked =
                        RefPtr<CEvent>::adopt(new GAwardUnlockedMessage(award));
                    postUp(unlocked.get());
                }
            }
        }
        if (config->ColorMatchHeartsBonus > 0.0f) addHearts(config->ColorMatchHeartsBonus);
    }
    m_spedUp = false;
    m_currentOrderIndex = -1;
    m_otherOrders.clear();
    if (m_currentGroup == nullptr) return;
    const auto& orders = m_currentGroup->getChildren();
    // The location's list is scanned in the outer loop, so its order decides. Example: the
    // location provides [Coffee, Tea] and the orders are [Tea, Coffee]; Coffee, index 1, is
    // picked.
    for (const ProvidedResource& p : location->getProvidedResources()) {
        for (uint32_t i = 0; i < orders.size() && m_currentOrderIndex < 0; ++i)
            if (!orders[i]->Name.isEmpty() && orders[i]->Name == p.name)
                m_currentOrderIndex = static_cast<int32_t>(i);
        if (m_currentOrderIndex >= 0) break;
    }
    // No order matches what the location hands out, so nothing starts and the other-orders list
    // stays empty.
    if (m_currentOrderIndex < 0) return;
    for (uint32_t i = 0; i < orders.size(); ++i)
        if (static_cast<int32_t>(i) != m_currentOrderIndex && !orders[i]->Name.isEmpty())
            m_otherOrders.push_back(static_cast<int32_t>(i));
    ResourceConfig* r = currentResource();
    m_actionPanelPending = false;
    m_additionalStaffTime = 0;
    // Two or more specific resources need the player's choice on the panel, and the order waits in
    // ChoosingAction.
    if (r != nullptr && r->SpecificResources.size() >= 2) {
        m_actionPanelPending = true;
        showActionPanel(true);
        setState(ChoosingAction);
    } else if (r != nullptr && r->SpecificResources.size() == 1) {
        // One choice needs no panel: it is taken at once.
        startOrder(r->SpecificResources[0], 0);
    } else {
        // Without a configuration the order is still served by time, by its own name.
        startOrder(r != nullptr ? r->Name : wantedResourceName(), -1);
    }
    clearNeighbourLists();
    refreshWantIcons(false);
}

// Any existing panel is always removed first, so calling this with false simply closes it. A new
// panel is built only for a current resource with at least two specific resources.
void GClientNode::showActionPanel(bool show) {
    if (m_actionPanel != nullptr) {
        BaseNode* panel = m_actionPanel;
        m_actionPanel = nullptr;
        if (panel->getParent() != nullptr) panel->getParent()->removeChild(panel);
    }
    if (!show || getSceneManager() == nullptr) return;
    TemplateCollectionNode* templates = getSceneManager()->getTemplateCollection();
    ResourceConfig* r = currentResource();
    if (templates == nullptr || r == nullptr || r->SpecificResources.size() < 2) return;
    const uint32_t choices = r->SpecificResources.size();
    // Two choices use the two-button template; three or more use the three-button one.
    BaseNode* prototype = templates->findTemplate(choices < 3 ? clientNames().actionPanel2
                                                              : clientNames().actionPanel3);
    if (prototype == nullptr) return;
    BaseNode* panel = prototype->clone(this, getSceneManager());
    if (panel == nullptr) return;
    panel->setGhost(true);
    // onActionButton recognises the panel's buttons by this parent name.
    panel->setName(clientNames().actionPanel);
    panel->setVisible(true);
    m_actionPanel = panel;
    // Example: four specific resources give the three-button panel, and the fourth is never
    // offered.
    const uint32_t shown = choices < 3 ? choices : 3;
    GGameLevelScene* level = getLevelScene();
    CRandom* random = level != nullptr ? level->getRandom() : nullptr;
    // Without a random source the first button is the preferred one.
    m_preferredAction = static_cast<int32_t>((random != nullptr ? random->next() : 0u) % shown);
    BaseNode* glow = panel->findChild(clientNames().glow, 0);
    if (glow != nullptr) glow->setVisible(true);
    const NameId buttons[3] = {clientNames().button1, clientNames().button2, clientNames().button3};
    for (uint32_t i = 0; i < 3; ++i) {
        BaseNode* button = panel->findChild(buttons[i], 0);
        if (button == nullptr) continue;
        ResourceConfig* choice = i < choices ? findResource(r->SpecificResources[i]) : nullptr;
        // Buttons beyond the choices, or whose resource has no config, are hidden.
        if (choice == nullptr) {
            button->setVisible(false);
            continue;
        }
        BaseNode* icon = button->findChild(clientNames().icon, 0);
        if (icon != nullptr && icon->isKindOf(kNodeTypeIdSpriteNode))
            showIcon(static_cast<SpriteNode*>(icon), choice);
        if (static_cast<int32_t>(i) == m_preferredAction && glow != nullptr) {
            vector3d position = button->getPosition();
            // The glow sits on the preferred button, raised 0.1 in z.
            position.z += 0.1f;
            glow->setPosition(position);
        }
    }
}

bool GClientNode::onActionButton(CEventNodeControlSignal* event) {
    BaseNode* sender = event != nullptr ? event->getSender() : nullptr;
    // Signals from anything but a button directly under the action panel are left unhandled.
    if (sender == nullptr || sender->getParent() == nullptr ||
        sender->getParent()->getName() != clientNames().actionPanel)
        return false;
    const ClientNames& n = clientNames();
    int32_t k = -1;
    if (sender->getName() == n.button1)
        k = 0;
    else if (sender->getName() == n.button2)
        k = 1;
    else if (sender->getName() == n.button3)
        k = 2;
    if (k < 0) return false;
    ResourceConfig* r = currentResource();
    // The panel closes and the icons refresh even when the pressed index has no matching choice.
    if (r != nullptr && r->SpecificResources.size() > static_cast<uint32_t>(k)) {
        const NameId choice = r->SpecificResources[static_cast<uint32_t>(k)];
        // A dance choice records the dance variant belonging to the pressed button.
        if (choice == n.dance) m_chosenDance = n.danceN[k];
        startOrder(choice, k);
    }
    refreshWantIcons(false);
    showActionPanel(false);
    return true;
}

// The current order is renamed to the chosen resource and all per-order state is reset. Nothing
// happens without a current order.
void GClientNode::startOrder(NameId resource, int32_t choice) {
    ClientWishListConfig* order = currentOrder();
    if (order == nullptr) return;
    m_totalStaffServeTime = 0;
    m_totalSelfServeTime = 0;
    NameId oldName;
    const bool renamed = order->Name != resource && !resource.isEmpty();
    if (renamed) {
        oldName = order->Name;
        order->Name = resource;
    }
    m_itemRequests.clear();
    m_servingSpeedMul = 1.0f;
    m_currentItemIndex = -1;
    m_itemBringsServer = false;
    m_actionPanelPending = false;
    ResourceConfig* r = currentResource();
    // With no config for the resource the order is served by time alone, at normal speed.
    if (r == nullptr) {
        // An order nobody configured is served by itself, by time only.
        startService(false, 1.0f);
        return;
    }
    // The timing is looked up under the name before renaming first, then under the chosen one.
    // Without any timing the method returns and leaves the state unchanged.
    const ResourceTiming* timing = renamed ? timingFor(oldName) : nullptr;
    if (timing == nullptr) timing = timingFor(order->Name);
    if (timing == nullptr) return;
    if (renamed) {
        // The mini-game hearts depend on whether the chosen button was the glowing, preferred one.
        // The preference is then used up.
        m_additionalStaffTime = r->MiniGameServedByStaffTime;
        m_owedHearts =
            m_preferredAction == choice ? r->MiniGameHeartsBoost : r->MiniGameHeartsBoostFail;
        m_preferredAction = -1;
    }
    m_totalStaffServeTime = timing->servedByStaffTime;
    m_totalSelfServeTime = timing->servedBySelfTime;
    bool immediate = false;
    GGameLevelScene* level = getLevelScene();
    if (m_totalSelfServeTime > 0) {
        ObjectConfigurations* configs =
            level != nullptr ? level->getObjectConfigurations() : getObjectConfigurations();
        // An order's extra item is requested only if the resource also offers it. The level must
        // also be able to make it, down its whole conversion chain.
        for (const AdditionalItem& entry : order->AdditionalItems) {
            bool offered = false;
            for (const AdditionalItem& own : r->AdditionalItems)
                if (own.name == entry.name) offered = true;
            if (!offered) continue;
            ResourceConfig* a = findResource(entry.name);
            if (a == nullptr) continue;
            // One digit is appended per modification: the entry's fixed value when it lies in
            // 1..count, otherwise a random one. Example: Cake with counts [3, 2] and an entry
            // fixing [2] gives Cake2 followed by 1 or 2.
            if (!a->ModificationsCount.empty()) {
                string name = a->Name.getString();
                for (uint32_t m = 0; m < a->ModificationsCount.size(); ++m) {
                    const int32_t count = a->ModificationsCount[m];
                    int32_t v = 1;
                    if (count > 1) {
                        CRandom* random = level != nullptr ? level->getRandom() : nullptr;
                        v = static_cast<int32_t>((random != nullptr ? random->next() : 0u) %
                                                 static_cast<uint32_t>(count)) +
                            1;
                    }
                    if (m < entry.modifications.size() && entry.modifications[m] >= 1 &&
                        entry.modifications[m] <= count)
                        v = entry.modifications[m];
                    name.append(string::fromInt(v));
                }
                a = findResource(NameId(name));
                if (a == nullptr) continue;
            }
            if (!levelProvides(level, configs, a)) continue;
            ItemRequest request;
            request.name = a->Name;
            // A first time of -1 means the item is wanted at once, before any service.
            if (entry.timeRange.first == -1) {
                request.time = -1;
                immediate = true;
            } else {
                CRandom* random =
                    getEngineServices() != nullptr ? getEngineServices()->getRandom() : nullptr;
                int32_t lo = entry.timeRange.first;
                int32_t hi = entry.timeRange.second;
                if (hi < lo) hi = lo;
                const int32_t p = random != nullptr
                                      ? static_cast<int32_t>(random->randMwcRange(
                                            static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)))
                                      : lo;
                // The request falls p percent into the self-serve time, after the staff time.
                // Example: p=20, self 5000, staff 2000 gives 1000 + 2000 = 3000.
                request.time = static_cast<int32_t>(
                    static_cast<float>(p) * static_cast<float>(m_totalSelfServeTime) * 0.01f +
                    static_cast<float>(m_totalStaffServeTime));
            }
            m_itemRequests.push_back(request);
        }
    }
    // The first matching case decides: a location that serves by itself, then no staff time
    // (hearts and self service at once), then an immediate item, and otherwise waiting for staff.
    if (m_location != nullptr && m_location->handlesOwnService()) {
        setState(ReadyForService);
    } else if (m_totalStaffServeTime == 0) {
        addHearts(r->HeartsBoost);
        startService(false, 1.0f);
    } else if (immediate) {
        // Time -1 matches only the immediate requests. m_itemBringsServer lets the staff member
        // who brings the item take over the service.
        if (raiseDueItemRequest(-1, NameId())) m_itemBringsServer = true;
    } else {
        setState(ReadyForService);
    }
}

// The first request in list order whose time has come becomes current. Example: times [3000, 1500]
// at serviceTime 2000 pick index 1. The location is told that the named service ended, and the
// client asks for the item.
bool GClientNode::raiseDueItemRequest(int32_t serviceTime, NameId resource) {
    for (uint32_t i = 0; i < m_itemRequests.size(); ++i) {
        if (m_itemRequests[i].time > serviceTime) continue;
        m_currentItemIndex = static_cast<int32_t>(i);
        m_rotationTimer = 0;
        m_actionPanelPending = false;
        if (m_state == ServedByStaff && m_staff != nullptr) m_staff->standWhileWorking();
        if (!resource.isEmpty() && m_location != nullptr) m_location->onServiceEnded(resource);
        setState(WantsItem);
        return true;
    }
    return false;
}

// The timer advances even when there is nothing to rotate. A period of -1 turns rotation off.
void GClientNode::rotateItemRequests(int32_t elapsed) {
    const int32_t old = m_rotationTimer;
    m_rotationTimer += elapsed;
    if (m_currentItemIndex < 0 ||
        static_cast<uint32_t>(m_currentItemIndex) >= m_itemRequests.size() || m_config == nullptr ||
        m_config->AdditionalItemsRotationTime == -1)
        return;
    const int32_t period = m_config->AdditionalItemsRotationTime;
    const uint32_t current = static_cast<uint32_t>(m_currentItemIndex);
    const int32_t time = m_itemRequests[current].time;
    const bool sameNext =
        current + 1 < m_itemRequests.size() && m_itemRequests[current + 1].time == time;
    const bool samePrev = current > 0 && m_itemRequests[current - 1].time == time;
    // The warning fires once, when the timer crosses 3500 before the period's end. It fires only
    // if another request shares the current one's time.
    if (old < period - 3500 && m_rotationTimer >= period - 3500 && (sameNext || samePrev)) {
        setItemHighlight(clientNames().hlChange);
        m_highlightChanged = true;
        playCue(kCueClubBefore, true);
    }
    if (m_rotationTimer < period) return;
    m_rotationTimer = 0;
    m_highlightChanged = false;
    array<uint32_t> others;
    // Only the unbroken run of neighbours with the same time, on either side of the current
    // request, can be picked. Example: times [3000, 3000, 5000] with current 0 give others = [1].
    for (uint32_t i = current + 1; i < m_itemRequests.size() && m_itemRequests[i].time == time; ++i)
        others.push_back(i);
    for (uint32_t i = current; i-- > 0 && m_itemRequests[i].time == time;)
        others.push_back(i);
    if (others.empty()) return;
    GGameLevelScene* level = getLevelScene();
    CRandom* random = level != nullptr ? level->getRandom() : nullptr;
    const uint32_t pick = (random != nullptr ? random->randMwc() : 0u) % others.size();
    m_currentItemIndex = static_cast<int32_t>(others[pick]);
    updateItemHighlight(heroCarried());
    refreshWantIcons(false);
    playCue(kCueClubAction, true);
}

// Returns whether the item counted for anything. Hearts, money, cues and mood follow only from
// counted items.
bool GClientNode::receiveItem(GStaffNode* server, NameId name) {
    ResourceConfig* r = findResource(name);
    if (r == nullptr || currentOrder() == nullptr) return false;
    float money = 0.0f;
    array<ResourceConfig*> counted;
    bool resume = false;
    bool noMood = false;
    bool moodLocked = true;
    bool speedUp = false;
    // Boost types 2 and 3 act only in the states from WaitingForStaff to WaitingForItem, in the
    // enum's order.
    if ((r->ClientBoostType == 2 || r->ClientBoostType == 3) && m_state >= WaitingForStaff &&
        m_state <= WaitingForItem) {
        m_servingSpeedMul = r->ServingSpeedBoost;
        // Type 3 settles every pending request at once: it pays their money boosts and drops them,
        // then speeds up the service.
        if (r->ClientBoostType == 3) {
            money = r->MoneyBoost;
            if (r->HeartsBoost > 0.0f) addHearts(r->HeartsBoost);
            for (const ItemRequest& request : m_itemRequests) {
                ResourceConfig* a = findResource(request.name);
                if (a != nullptr && a->MoneyBoost > 0.0f) money += a->MoneyBoost;
            }
            m_itemRequests.clear();
            m_currentItemIndex = -1;
            moodLocked = false;
            speedUp = true;
            m_spedUp = true;
            if (m_state == WaitingForStaff || m_state == WantsItem || m_state == WaitingForItem) {
                resume = true;
                noMood = true;
            }
            if (m_location != nullptr) m_location->showSpeedUp(true);
        }
        counted.push_back(r);
    }
    // A delivery that matches the current request removes it and posts a state change.
    if (!resume && m_state == WaitingForItem) {
        resume = true;
        if (m_currentItemIndex >= 0 &&
            static_cast<uint32_t>(m_currentItemIndex) < m_itemRequests.size() &&
            m_itemRequests[static_cast<uint32_t>(m_currentItemIndex)].name == name) {
            const RefPtr<CEvent> delivered =
                RefPtr<CEvent>::adopt(new GClientStateChangedMessage(this, 0, WaitingForItem));
            postUp(delivered.get());
            if (counted.empty()) counted.push_back(r);
            const int32_t time = m_itemRequests[static_cast<uint32_t>(m_currentItemIndex)].time;
            if (m_config != nullptr && m_config->AdditionalItemsRotationTime != -1) {
                // With rotation on, every request sharing the delivered one's time is met.
                // Example: times [3000, 3000, 5000] leave [5000].
                for (uint32_t i = m_itemRequests.size(); i-- > 0;)
                    if (m_itemRequests[i].time == time) m_itemRequests.erase(i);
            } else {
                m_itemRequests.erase(static_cast<uint32_t>(m_currentItemIndex));
            }
            m_currentItemIndex = -1;
            m_highlightChanged = false;
        }
        // Once the request is met, the next request due within the order's ServiceTime is asked
        // for at once, instead of resuming the service.
        if (m_currentItemIndex < 0) {
            ClientWishListConfig* order = currentOrder();
            const float served = order != nullptr ? order->ServiceTime : 0.0f;
            for (uint32_t i = 0; i < m_itemRequests.size(); ++i) {
                if (static_cast<float>(m_itemRequests[i].time) > served) continue;
                m_currentItemIndex = static_cast<int32_t>(i);
                resume = false;
                refreshWantIcons(false);
                setState(WantsItem);
                break;
            }
        }
    }
    // Type 1 counts whatever the state; earlier cases have already counted types 2 and 3.
    if (counted.empty() && r->ClientBoostType == 1) counted.push_back(r);
    for (ResourceConfig* a : counted) {
        // Type 3 hearts were already added above, so they are not added twice.
        if (a->HeartsBoost > 0.0f && a->ClientBoostType != 3) addHearts(a->HeartsBoost);
        if (a->MoneyBoost > 0.0f) money += a->MoneyBoost;
        if (!a->ActionCue.isEmpty()) playCue(a->ActionCue, true);
    }
    GGameLevelScene* level = getLevelScene();
    if (money > 0.0f && level != nullptr)
        level->addMoney(money, kMoneyItemBoost, getPosition() + kMoneyOffset,
                        stringw(kMoneyEffectOnly));
    if (!counted.empty() && !noMood && m_state != ServedByStaff && m_state != SelfServing)
        playMoodAnimation(true, moodLocked);
    // speedUp is set only together with m_spedUp. So a type 3 item that arrives during service
    // doubles the running animation instead of restarting it.
    if (resume) {
        if (m_itemBringsServer && server != nullptr) m_staff = server;
        startService(noMood, speedUp ? 2.0f : 1.0f);
    } else if (speedUp && m_spedUp) {
        // A service under way goes on, at double pace.
        setServiceAnimationSpeed(2.0f);
    }
    if (!counted.empty() && level != nullptr)
        level->addChainStep(r->Name, getPosition() + kMoneyOffset);
    if (r->Name == clientNames().firstAid) applyFirstAid();
    return !counted.empty();
}

// While any hearts are left, every wish before the first check-out leaf is blanked, so the client
// goes to pay. At zero or below, hearts are set to 0 and the whole tree is dropped, so nextWish
// sends the client away.
void GClientNode::applyFirstAid() {
    if (m_hearts > 0.0f) {
        // firstLeaf skips blanked names, so each pass reaches the next wish. The guard bounds the
        // passes.
        for (uint32_t guard = 0; guard < 4096; ++guard) {
            ClientWishListConfig* leaf = firstLeaf(m_wishTree.get(), 0);
            if (leaf == nullptr || leaf->Name == clientNames().checkOut) break;
            leaf->Name = NameId();
        }
    } else {
        m_hearts = 0.0f;
        releaseWishTree();
    }
    nextWish();
}

void GClientNode::finishOrder(ResourceConfig* resource, ClientWishListConfig* order) {
    if (m_staff != nullptr) {
        GStaffNode* staff = m_staff;
        m_staff = nullptr;
        staff->finishWork(this);
    }
    // The name is read before it is blanked below, so the served message still carries it.
    const NameId served = order != nullptr ? order->Name : NameId();
    if (m_location != nullptr) {
        m_location->showSpeedUp(false);
        if (resource != nullptr) {
            m_location->onServiceEnded(resource->Name);
            m_location->rollDirty(resource->Name);
        }
    }
    const RefPtr<CEvent> message = RefPtr<CEvent>::adopt(new GClientServedMessage(this, served));
    postUp(message.get());
    if (resource != nullptr) {
        const float locationMul =
            m_location != nullptr && m_location->getLocationConfig() != nullptr
                ? m_location->getLocationConfig()->MoneyMul
                : 1.0f;
        const float factor = m_location != nullptr ? m_location->getMoneyFactor() : 1.0f;
        // Example: factor 1.5, MoneyMul 1 and MoneyBoost 7 give floor(10.5 + 0.5) = 11.
        m_money += std::floor(factor * (locationMul * resource->MoneyBoost) + 0.5f);
    }
    // Blanking the name lets nextWish's prune remove the order and move to the next group.
    if (order != nullptr) order->Name = NameId();
    nextWish();
}

void GClientNode::finishSpedUpOrder() {
    // Does nothing unless a type 3 item has sped up the current order.
    if (!m_spedUp) return;
    m_spedUp = false;
    if (currentOrder() != nullptr) finishOrder(currentOrderResource(), currentOrder());
}

void GClientNode::finishPendingService() {
    finishSpedUpOrder();
}

// Pays a fifth of the money earned, times the whole hearts plus one, rounded. Example: money 40
// and hearts 2.7 give 8 × 3 = 24.
int32_t GClientNode::checkOutAmount(float money, float hearts) {
    return static_cast<int32_t>(
        std::floor(money / 5.0f * static_cast<float>(static_cast<int32_t>(hearts) + 1) + 0.5f));
}

// Ignored outside CheckingOut. The check-out order is finished first, so its own money boost is
// part of m_money before the amount is worked out.
void GClientNode::checkOut(GStaffNode*) {
    if (m_state != CheckingOut) return;
    if (currentOrder() != nullptr && currentResource() != nullptr)
        finishOrder(currentResource(), currentOrder());
    const int32_t amount = checkOutAmount(m_money, m_hearts);
    GGameLevelScene* level = getLevelScene();
    // Without a level nothing is paid out, though the order was already finished.
    if (level == nullptr) return;
    level->addMoney(static_cast<float>(amount), kMoneyService, getPosition() + kMoneyOffset,
                    stringw(kMoneyEffectOnly));
    level->addChainStep(clientNames().checkOut, getPosition() + kMoneyOffset);
}

// Has an effect only while the client is checking out.
void GClientNode::completeServiceByStaff(GStaffNode* staff) {
    checkOut(staff);
}

}  // namespace velmora
