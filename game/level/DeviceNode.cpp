/*
 * Location nodes that are devices. GConverterNode turns one delivered item into the product it is
 * configured to make, and GDrinksMachineNode decides which drink variant it serves. The converter
 * empties its products at each level start and stays in want-recharge until takeItem finds a
 * listed product made from the delivered item. The drinks machine stores the drink chosen with a
 * button, passes the press on as a click on itself, and selectItem later writes the choice, or the
 * drink a client asks for, into its first provided resource.
 */
#include "game/level/DeviceNode.h"

#include "engine/core/NodeEvents.h"
#include "engine/scene/SceneManager.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/HeroNode.h"
#include "game/level/ObjectConfigurations.h"

namespace velmora {

using namespace vyk;

namespace {

// The names are interned once, through the function-local static in names().
struct MachineNames {
    NameId buttons{"Buttons"};
    NameId selector{"Selector"};
    NameId drink{"Drink"};
    NameId drink2{"Drink2"};
    NameId drink3{"Drink3"};
};

const MachineNames& names() {
    static const MachineNames n;
    return n;
}

}  // namespace

// ---- GDeviceNode ------------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GDeviceNode, kNodeTypeIdLocationNode, kNodeTypeIdObjectNode,
                      kNodeTypeIdControlNode)

GDeviceNode::GDeviceNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GLocationNode(key, parent, sceneManager) {}

GDeviceNode::~GDeviceNode() = default;

// Without a scene manager no template is built.
void GDeviceNode::instantiateTemplate() {
    if (getSceneManager() == nullptr) return;
    GLocationNode::instantiateTemplate();
}

bool GDeviceNode::OnUpdate(int32_t elapsed) {
    GLocationNode::OnUpdate(elapsed);
    return true;
}

// ---- GConverterNode ---------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GConverterNode, kNodeTypeIdDeviceNode, kNodeTypeIdLocationNode,
                      kNodeTypeIdObjectNode, kNodeTypeIdControlNode)

GConverterNode::GConverterNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GDeviceNode(key, parent, sceneManager) {}

GConverterNode::~GConverterNode() = default;

// Without a location configuration nothing is reset. Otherwise the machine starts empty and in
// want-recharge, so it first needs an item to convert.
void GConverterNode::setLevelScene(GGameLevelScene* scene) {
    GDeviceNode::setLevelScene(scene);
    if (getLocationConfig() == nullptr) return;
    // Every level starts with no product.
    m_providedResources.clear();
    updateCapacity();
    setState(kLocationWantsRecharge);
    setUpdater(findSceneUpdater());
}

// An empty converter always needs recharge, whatever the base state.
bool GConverterNode::needsRecharge() const {
    return GDeviceNode::needsRecharge() || !hasProduct();
}

// A stocked converter that needs no recharge refuses items. Otherwise an item is accepted when a
// listed product converts from it.
bool GConverterNode::acceptsItem(NameId item) const {
    if (hasProduct() && !needsRecharge()) return false;
    ObjectConfigurations* configs = getObjectConfigurations();
    LocationConfig* config = getLocationConfig();
    if (configs == nullptr || config == nullptr) return false;
    for (const ProvidedResource& listed : config->ProvidedResources) {
        ResourceConfig* product = configs->findResource(listed.name);
        if (product != nullptr && !product->ConvertsFrom.isEmpty() && product->ConvertsFrom == item)
            return true;
    }
    return false;
}

// The products are cleared first, so a failed take leaves the converter empty. The first matching
// listed product is stocked with an amount of 0.
bool GConverterNode::takeItem(GStaffNode*, ResourceConfig* item) {
    m_providedResources.clear();
    ObjectConfigurations* configs = getObjectConfigurations();
    LocationConfig* config = getLocationConfig();
    if (configs == nullptr || config == nullptr || item == nullptr) return false;
    for (const ProvidedResource& listed : config->ProvidedResources) {
        ResourceConfig* product = configs->findResource(listed.name);
        if (product == nullptr || product->ConvertsFrom.isEmpty() ||
            product->ConvertsFrom != item->Name)
            continue;
        ProvidedResource made = listed;
        made.currentAmount = 0.0f;
        m_providedResources.push_back(made);
        return true;
    }
    return false;
}

// The tree state name is the prefix plus the product name: for example, a product "Coffee" gives
// "RechargingCoffee".
void GConverterNode::showRecharging() {
    if (!hasProduct()) return;
    string state("Recharging");
    state.append(m_providedResources[0].name.getString());
    setTreeState(NameId(state));
}

void GConverterNode::showRechargeEnded() {
    if (!hasProduct()) return;
    string state("RechargeEnded");
    state.append(m_providedResources[0].name.getString());
    setTreeState(NameId(state));
}

// ---- GDrinksMachineNode -----------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GDrinksMachineNode, kNodeTypeIdDeviceNode, kNodeTypeIdLocationNode,
                      kNodeTypeIdObjectNode, kNodeTypeIdControlNode)

GDrinksMachineNode::GDrinksMachineNode(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : GDeviceNode(key, parent, sceneManager) {}

GDrinksMachineNode::~GDrinksMachineNode() = default;

// Adds onControlPressed to the base handlers. The map is built once.
const EventHandlerMap& GDrinksMachineNode::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(GDeviceNode::getEventHandlerMap(),
                              {eventHandlerRow<&GDrinksMachineNode::onControlPressed>()});
    return handlers;
}

bool GDrinksMachineNode::onLoaded() {
    const bool result = GDeviceNode::onLoaded();
    m_buttons = findChild(names().buttons, 1);
    return result;
}

// The pointers are cleared first, so a failed instantiation leaves no stale parts. The selector
// starts hidden.
void GDrinksMachineNode::instantiateTemplate() {
    m_buttons = nullptr;
    m_selectorPart = nullptr;
    if (getSceneManager() == nullptr) return;
    GDeviceNode::instantiateTemplate();
    ControlNode* root = getTemplateRoot();
    if (root == nullptr) return;
    m_buttons = root->findChild(names().buttons, 1);
    m_selectorPart = root->findChild(names().selector, 1);
    if (m_selectorPart != nullptr) m_selectorPart->setVisible(false);
}

// Want-recharge shows the selector in place of the buttons, and Ready does the reverse. Other
// states leave both as they are.
void GDrinksMachineNode::setState(int32_t state) {
    GDeviceNode::setState(state);
    if (state == kLocationWantsRecharge) {
        if (m_buttons != nullptr) m_buttons->setVisible(false);
        if (m_selectorPart != nullptr) m_selectorPart->setVisible(true);
    } else if (state == kLocationReady) {
        if (m_buttons != nullptr) m_buttons->setVisible(true);
        if (m_selectorPart != nullptr) m_selectorPart->setVisible(false);
    }
}

bool GDrinksMachineNode::onControlPressed(CEventNodeControlSignal* event) {
    GGameLevelScene* level = getLevelScene();
    // The level gets the first chance to consume the press.
    if (level != nullptr && level->handleLevelEvent(event)) return true;
    LocationConfig* config = getLocationConfig();
    if (config == nullptr || config->ProvidedResources.empty() || m_providedResources.empty())
        return false;
    NameId choice = names().drink;
    BaseNode* sender = event->getSender();
    // A button picks variant 1 to 3, capped by the base resource's first modification count. For
    // example, base "Juice" with a count of 2 and Drink3 pressed gives "Juice2", which must exist
    // as a resource. Any other press keeps the plain Drink name.
    if (m_buttons != nullptr && sender != nullptr && sender->getParent() == m_buttons) {
        ObjectConfigurations* configs = getObjectConfigurations();
        ResourceConfig* base =
            configs != nullptr ? configs->findResource(config->ProvidedResources[0].name) : nullptr;
        if (base == nullptr || base->ModificationsCount.empty()) return false;
        int32_t n = 1;
        if (sender->getName() == names().drink2)
            n = 2;
        else if (sender->getName() == names().drink3)
            n = 3;
        if (base->ModificationsCount[0] < n) n = base->ModificationsCount[0];
        string drink(base->Name.getString());
        drink.appendInt(n);
        choice = NameId(drink);
        if (configs->findResource(choice) == nullptr) return false;
    }
    m_selectedDrink = choice;
    // Once the press has been re-sent as coming from the machine, it stops here, so it does not
    // loop.
    if (sender == this) return false;
    // The drink is remembered; the press then counts as a click on the machine.
    event->setSender(this);
    // The click is created with its own reference, which is dropped after the send.
    GLocationClickMessage* click = new GLocationClickMessage(this, false);
    sendToParent(this, click);
    click->drop();
    return true;
}

bool GDrinksMachineNode::passToChildren(int32_t mode, CEvent* event) {
    if (GDeviceNode::passToChildren(mode, event)) return true;
    // Only downward modes: an upward one would climb back to the machine.
    if (mode != kDispatchOwn && mode != kDispatchOwnThenChildren &&
        mode != kDispatchChildrenThenOwn)
        return false;
    // The buttons are dispatched only when they are not a direct child of the machine.
    return m_buttons != nullptr && m_buttons->getParent() != this &&
           m_buttons->dispatch(mode, event);
}

void GDrinksMachineNode::getOfferedItem(NameId& item) const {
    // Without a drink button the choice waits for the take: by then the player has clicked
    // the client the drink is for.
    item = m_selectedDrink;
}

// A client's wish counts only while it wants an item and the wish is the machine's base drink or a
// variant of it through UnmodifiedResource.
NameId GDrinksMachineNode::drinkAskedBy(const GClientNode* client) const {
    const LocationConfig* config = getLocationConfig();
    if (client == nullptr || config == nullptr || config->ProvidedResources.empty())
        return NameId();
    const int32_t state = client->getClientState();
    if (state != WantsItem && state != WaitingForItem) return NameId();
    const ResourceConfig* wish = client->currentResource();
    const NameId base = config->ProvidedResources[0].name;
    if (wish == nullptr || (wish->Name != base && wish->UnmodifiedResource != base))
        return NameId();
    return wish->Name;
}

// Locations and their clients are scanned in order. Without a hero, the first asked drink is
// returned.
NameId GDrinksMachineNode::askedDrink() const {
    GGameLevelScene* level = getLevelScene();
    if (level == nullptr) return NameId();
    const GStaffNode* hero = level->getHero();
    // The drink a client asks for, the first one the heroine does not hold already.
    for (GLocationNode* location : level->getLocations()) {
        for (GClientNode* client : location->getClients()) {
            const NameId wish = drinkAskedBy(client);
            if (wish.isEmpty()) continue;
            bool held = false;
            if (hero != nullptr) {
                for (const NameId& carried : hero->getCarriedItems())
                    held = held || carried == wish;
            }
            if (!held) return wish;
        }
    }
    return NameId();
}

// Walks the staff queue, and each carried drink is used up by the first queued client wanting it.
// For example, with one "Juice2" in hand and two clients wanting it, the second client's drink is
// returned. If every wish is covered, the result comes from askedDrink.
NameId GDrinksMachineNode::drinkFor(const GStaffNode* staff) const {
    if (staff == nullptr) return askedDrink();
    // The clients the staff member goes on to serve, in order; each drink already in hand
    // is hers whom it comes first for.
    array<NameId> inHand = staff->getCarriedItems();
    for (const QueueEntry& entry : staff->getLocationsQueue()) {
        if (entry.order != kOrderServeClient || entry.location == nullptr) continue;
        const NameId wish = drinkAskedBy(entry.location->findClientByName(entry.name));
        if (wish.isEmpty()) continue;
        bool held = false;
        for (NameId& item : inHand) {
            if (held || item != wish) continue;
            item = NameId();
            held = true;
        }
        if (!held) return wish;
    }
    return askedDrink();
}

// An empty item is derived from the clients' wishes. The plain Drink name is stored as the empty
// name, and the button choice is consumed.
bool GDrinksMachineNode::selectItem(GStaffNode* staff, NameId item) {
    if (item.isEmpty()) item = drinkFor(staff);
    if (item.isEmpty()) return false;
    if (!m_providedResources.empty())
        m_providedResources[0].name = item == names().drink ? NameId() : item;
    m_selectedDrink = NameId();
    return true;
}

// Puts the plain Drink name back on the first provided resource.
void GDrinksMachineNode::resetItem(GStaffNode*, NameId, bool) {
    if (!m_providedResources.empty()) m_providedResources[0].name = names().drink;
}

}  // namespace velmora
