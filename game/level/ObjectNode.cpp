/*
 * Implements the level object's base behaviour: binding the upgrade display's parts, switching the
 * object in and out of the upgrade shop, and playing the shop's preview states. Parts are bound
 * once when the object loads and again after each template instantiation, because instantiation
 * replaces the children the pointers refer to. Show and Hide switch template and play "Show" or
 * "Hide" then "ShopAppear". When a "ShopDisappear" state finishes, onStateFinished applies any
 * pending template and sets the glow from m_shownInShop. The sound and timer helpers walk scene
 * manager, device and scene, yielding null or doing nothing where a link is missing.
 */
#include "game/level/ObjectNode.h"

#include "engine/audio/SoundManager.h"
#include "engine/device/Device.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TextNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/UpgradeCatalogue.h"

namespace velmora {

using namespace vyk;

namespace {

struct ObjectNames {
    NameId pointers{"Pointers"};
    NameId selector{"Selector"};
    NameId price{kUpgradeDisplayParts[0]};
    NameId upLevelIcons{kUpgradeDisplayParts[1]};
    NameId upLevelArrow{"UpLevelArrow"};
    NameId glow{kUpgradeDisplayParts[2]};
    NameId shopAppear{kShopPreviewStates[2]};
    NameId shopDisappear{kShopPreviewStates[3]};
    NameId show{kShopPreviewStates[0]};
    NameId hide{kShopPreviewStates[1]};
    NameId upButton{"UpButton"};
    NameId upRequired{"Shop_UpRequired"};
    NameId upRecommended{"Shop_UpRecommended"};
};

// The NameIds are built once, on the first call, instead of on every lookup.
const ObjectNames& names() {
    static const ObjectNames n;
    return n;
}

}  // namespace

VYK_DEFINE_NODE_CLASS_OWN_CLONE(GObjectNode, kNodeTypeIdControlNode)

GObjectNode::GObjectNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ControlNode(key, parent, sceneManager) {}

GObjectNode::~GObjectNode() {
    // Clears the updater while the node is still a GObjectNode, before the ControlNode base is
    // torn down.
    setUpdater(nullptr);
}

// A plain GObjectNode cannot be cloned; the caller gets null.
BaseNode* GObjectNode::clone(BaseNode*, SceneManager*) const {
    return nullptr;
}

const EventHandlerMap& GObjectNode::getEventHandlerMap() {
    // Built once: the base map plus the onClientServed row, so the base handlers still apply.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        ControlNode::getEventHandlerMap(), {eventHandlerRow<&GObjectNode::onClientServed>()});
    return handlers;
}

bool GObjectNode::onLoaded() {
    bool result = ControlNode::onLoaded();
    // Only the node's own children are searched here; bindUpgradeDisplay also searches the
    // template.
    m_pointers = findChild(names().pointers, 0);
    return result;
}

BaseNode* GObjectNode::findPart(NameId name) const {
    BaseNode* node = findChild(name, 0);
    if (node == nullptr && getTemplateRoot() != nullptr)
        node = getTemplateRoot()->findChild(name, 0);
    return node;
}

void GObjectNode::bindUpgradeDisplay() {
    m_pointers = findPart(names().pointers);
    m_selector = findPart(names().selector);
    BaseNode* price = findPart(names().price);
    // Kept only when it really is a TextNode, so getPriceText never returns another kind of node.
    m_priceText = price != nullptr && price->isKindOf(kNodeTypeIdTextNode)
                      ? static_cast<TextNode*>(price)
                      : nullptr;
    m_upLevelIcons = findPart(names().upLevelIcons);
    m_glow = findPart(names().glow);
    // The glow starts hidden; only a shop preview shows it.
    if (m_glow != nullptr) m_glow->setVisible(false);
}

void GObjectNode::instantiateTemplate() {
    ControlNode::instantiateTemplate();
    bindUpgradeDisplay();
}

bool GObjectNode::onStateFinished(CEventStateFinished* event) {
    bool result = ControlNode::onStateFinished(event);
    NameId finished = event->getStateName();
    // A finished state may be reported by name or by state object; either matching "ShopDisappear"
    // counts.
    if (finished != names().shopDisappear && event->getState() != nullptr)
        finished = event->getState()->getName();
    if (finished != names().shopDisappear) return result;
    // Nothing sets a pending template but the shop; without one the object keeps its own.
    if (!m_pendingTemplateName.isEmpty()) setTemplateName(m_pendingTemplateName);
    // Show left m_shownInShop true, so the glow replays "ShopAppear" and stays; after Hide it
    // plays "ShopDisappear" and is hidden.
    if (m_glow != nullptr) {
        if (m_shownInShop) {
            m_glow->setTreeState(names().shopAppear);
            m_glow->setVisible(true);
        } else {
            m_glow->setTreeState(names().shopDisappear);
            m_glow->setVisible(false);
        }
    }
    return true;
}

bool GObjectNode::OnUpdate(int32_t) {
    return true;
}

void GObjectNode::setLevelScene(GGameLevelScene* scene) {
    if (scene == nullptr) return;
    m_configurations = RefPtr<ObjectConfigurations>();
    m_levelScene = scene;
    m_configurations = RefPtr<ObjectConfigurations>::share(scene->getObjectConfigurations());
}

void GObjectNode::showUpgradeUi(bool on, const UpgradeEntry* entry) {
    m_shopMode = on;
    // The glow goes when the shop closes, or when the object has no entry in it.
    if (m_glow != nullptr && (!on || entry == nullptr)) {
        m_glow->setTreeState(names().shopDisappear);
        m_glow->setVisible(false);
    }
    if (on) {
        setHovered(false);
        setEnabled(false);
        setCanBeHit(false);
        if (m_selector != nullptr) m_selector->setVisible(false);
        setColor(0);
        // Without a named entry the visibility is left as it was.
        if (entry != nullptr && !entry->Name.isEmpty()) setVisible(true);
        if (m_upLevelIcons != nullptr) m_upLevelIcons->setVisible(true);
        // The arrow is looked up in the template first, the reverse of findPart's order.
        BaseNode* arrow = getTemplateRoot() != nullptr
                              ? getTemplateRoot()->findChild(names().upLevelArrow, 0)
                              : nullptr;
        if (arrow == nullptr) arrow = findChild(names().upLevelArrow, 0);
        if (arrow != nullptr) arrow->setVisible(false);
        return;
    }
    setTintColor(color(0xFFFFFFFFu));
    updateColor();
    setEnabled(true);
    setCanBeHit(true);
    if (m_selector != nullptr) m_selector->setVisible(true);
    if (m_upLevelIcons != nullptr) m_upLevelIcons->setVisible(false);
    // The shop-only children are detached from their parents when the shop closes.
    for (NameId name :
         {names().upButton, names().price, names().upRequired, names().upRecommended}) {
        BaseNode* child = findChild(name, 0);
        // removeChild is called on the parent, so a child without one is skipped.
        if (child == nullptr || child->getParent() == nullptr) continue;
        // The member is cleared before removal so it does not keep pointing at the removed price
        // text.
        if (child == m_priceText) m_priceText = nullptr;
        child->getParent()->removeChild(child);
    }
}

void GObjectNode::Show(NameId templateName) {
    m_shownInShop = true;
    // A pending template set after this call is applied when "ShopDisappear" finishes.
    m_pendingTemplateName = NameId();
    setTemplateName(templateName);
    setState(names().show);
    setState(names().shopAppear);
    if (m_glow != nullptr) {
        m_glow->setVisible(true);
        m_glow->setTreeState(names().shopAppear);
    }
}

void GObjectNode::Hide(NameId templateName) {
    m_shownInShop = false;
    m_pendingTemplateName = NameId();
    setTemplateName(templateName);
    setState(names().hide);
    setState(names().shopAppear);
}

// Only records the index; nothing is redrawn here.
void GObjectNode::setColor(int32_t colorIndex) {
    m_colorIndex = colorIndex;
}

void GObjectNode::saveState(CXMLWriter*) {}

void GObjectNode::loadState(CXMLReader*) {}

bool GObjectNode::onClientServed(GClientServedMessage*) {
    return false;
}

CTimerManager* GObjectNode::findSceneUpdater() const {
    SceneManager* sceneManager = getSceneManager();
    SceneNode* scene = getScene();
    // Order: the scene's own timer manager, then the one the scene manager holds for the scene,
    // then the scene manager's own.
    if (scene != nullptr && scene->getTimerManager() != nullptr) return scene->getTimerManager();
    if (sceneManager == nullptr) return nullptr;
    if (scene != nullptr) {
        CTimerManager* timer = sceneManager->getSceneTimer(scene);
        if (timer != nullptr) return timer;
    }
    return sceneManager->getTimerManager();
}

void GObjectNode::playCue(NameId cue, bool unique) const {
    // An empty cue, or a missing scene manager, device or sound manager, plays nothing.
    if (cue.isEmpty()) return;
    SceneManager* sceneManager = getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    CSoundManager* sounds = device != nullptr ? device->getSoundManager() : nullptr;
    if (sounds != nullptr) sounds->play(cue, unique, 0);
}

bool GObjectNode::isCuePlaying(NameId cue) const {
    SceneManager* sceneManager = getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    CSoundManager* sounds = device != nullptr ? device->getSoundManager() : nullptr;
    // False when no sound manager can be reached.
    return sounds != nullptr && sounds->isPlaying(cue);
}

}  // namespace velmora
