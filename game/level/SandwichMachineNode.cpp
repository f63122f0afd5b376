/*
 * Lets the player put a product variant together before the machine makes it. instantiateTemplate
 * caches named template children: background, body, buttons, make button, icon, selector, and the
 * cursor with its glass and fruit pieces. setLevelScene links the machine into a main/attached
 * pair and resets it to waiting for recharge with no choices. Button presses set the left and
 * right choices (1-3), move the cursor pieces and mirror the choices onto the attached machine.
 * "SandwichMake" names the variant from the product name plus both digits and starts the recharge,
 * which clears the choices on the whole pair. setState then switches between the choosing UI and
 * the made product's icon.
 */
#include "game/level/SandwichMachineNode.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Matrix4.h"
#include "engine/core/NodeEvents.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/GameLevelScene.h"

namespace velmora {

using namespace vyk;

namespace {

// Names of template children, states and machine looks used by this machine; names() builds the
// table once, on first use.
struct SandwichNames {
    NameId background{"Bg"};
    NameId body{"Body"};
    NameId buttons{"Buttons"};
    NameId make{"SandwichMake"};
    NameId icon{"Icon"};
    NameId selector{"Selector"};
    NameId cursorArea{"CursorArea"};
    NameId cursor{"Cursor"};
    NameId fruit{"Fruit"};
    NameId glass{"Glass"};
    NameId move{"Move"};
    NameId left[3] = {NameId("Sandwich1L"), NameId("Sandwich2L"), NameId("Sandwich3L")};
    NameId right[3] = {NameId("Sandwich1R"), NameId("Sandwich2R"), NameId("Sandwich3R")};
    NameId select{"Select"};
    NameId unselect{"UnSelect"};
    NameId zero{"0"};
    NameId onAppear{"OnAppear"};
    NameId onDisappear{"OnDisappear"};
    NameId shopAppear{"ShopAppear"};
    NameId shopDisappear{"ShopDisappear"};
    NameId machine1{"SandwichMachine1"};
    NameId machine2{"SandwichMachine2"};
    NameId machine3{"SandwichMachine3"};
};

const SandwichNames& names() {
    static const SandwichNames n;
    return n;
}

// Where the cursor's pieces stand for choices 1, 2 and 3, from the cursor's position.
const vector3d kGlassOffsets[3] = {
    {-10.0f, -106.0f, 0.0f}, {49.0f, -109.0f, 0.0f}, {103.0f, -106.0f, 0.0f}};
// Indexed by choice minus one. moveCursorPiece uses this table for any piece that is not the
// glass.
const vector3d kFruitOffsets[3] = {
    {-7.0f, -44.0f, 0.0f}, {50.0f, -44.0f, 0.0f}, {110.0f, -46.0f, 0.0f}};

// 1-3 when the name is one of the side's buttons, else 0.
int32_t choiceOf(NameId name, const NameId (&buttons)[3]) {
    // For example, "Sandwich2L" searched in the left table gives 2, while a right button searched
    // there gives 0.
    for (int32_t i = 0; i < 3; ++i)
        if (buttons[i] == name) return i + 1;
    return 0;
}

// Only SandwichMachine2 and SandwichMachine3 count as upgraded looks; SandwichMachine1 does not.
bool isUpgradedLook(NameId templateName) {
    return templateName == names().machine2 || templateName == names().machine3;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GSandwichMachineNode, kNodeTypeIdDeviceNode, kNodeTypeIdLocationNode,
                      kNodeTypeIdObjectNode, kNodeTypeIdControlNode)

GSandwichMachineNode::GSandwichMachineNode(const NameKey& key, BaseNode* parent,
                                           SceneManager* sceneManager)
    : GDeviceNode(key, parent, sceneManager) {}

// Either partner link may point back here, because each machine writes its own side onto the
// other; clearing both keeps the surviving partner from reaching this machine.
GSandwichMachineNode::~GSandwichMachineNode() {
    // The partner may outlive this machine when the level drops one of them first.
    for (GSandwichMachineNode* partner : {m_mainMachine, m_attachedMachine}) {
        if (partner == nullptr) continue;
        if (partner->m_mainMachine == this) partner->m_mainMachine = nullptr;
        if (partner->m_attachedMachine == this) partner->m_attachedMachine = nullptr;
    }
}

// Built once from the inherited handlers plus onChoiceButtonPressed, so control signals reach the
// choice logic.
const EventHandlerMap& GSandwichMachineNode::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(GDeviceNode::getEventHandlerMap(),
                              {eventHandlerRow<&GSandwichMachineNode::onChoiceButtonPressed>()});
    return handlers;
}

// ---- template binding -------------------------------------------------------------------------

void GSandwichMachineNode::instantiateTemplate() {
    // The base runs first so the template root exists before its children are looked up. With no
    // scene manager or root, every cached pointer keeps its earlier value.
    GDeviceNode::instantiateTemplate();
    ControlNode* root = getTemplateRoot();
    if (getSceneManager() == nullptr || root == nullptr) return;
    m_background = root->findChild(names().background, 1);
    m_body = root->findChild(names().body, 1);
    m_buttons = root->findChild(names().buttons, 1);
    // Reset before the lookup so that a template without a control-kind "SandwichMake" leaves no
    // stale button pointer.
    m_makeButton = nullptr;
    if (m_buttons != nullptr) {
        BaseNode* make = m_buttons->findChild(names().make, 1);
        if (make != nullptr && make->isKindOf(kNodeTypeIdControlNode))
            m_makeButton = static_cast<ControlNode*>(make);
    }
    // The icon stays hidden until setState(kLocationReady) shows the made product.
    m_icon = nullptr;
    BaseNode* icon = root->findChild(names().icon, 1);
    if (icon != nullptr && icon->isKindOf(kNodeTypeIdSpriteNode)) {
        m_icon = static_cast<SpriteNode*>(icon);
        m_icon->setVisible(false);
    }
    // The selector part is hidden here and shown only once a variant is being made or is ready.
    m_selectorPart = root->findChild(names().selector, 1);
    if (m_selectorPart != nullptr) m_selectorPart->setVisible(false);
    m_cursorArea = root->findChild(names().cursorArea, 1);
    m_cursor = root->findChild(names().cursor, 1);
    // The glass and fruit pieces are looked up under the cursor, so they stay unset when there is
    // no cursor.
    m_fruit = m_cursor != nullptr ? m_cursor->findChild(names().fruit, 1) : nullptr;
    m_glass = m_cursor != nullptr ? m_cursor->findChild(names().glass, 1) : nullptr;
    hideBuiltInParts();
}

void GSandwichMachineNode::hideBuiltInParts() {
    const NameId look = getTemplateName();
    // The upgraded looks always hide the built-in parts. SandwichMachine1 hides them only in shop
    // mode.
    const bool hide = isUpgradedLook(look) || (isShopMode() && look == names().machine1);
    if (!hide) return;
    if (m_background != nullptr) m_background->setVisible(false);
    // The body stays for SandwichMachine1, and for SandwichMachine2 while it is shown in the shop.
    // SandwichMachine3 always loses it.
    const bool keepBody = look == names().machine1 || (look == names().machine2 && isShownInShop());
    if (m_body != nullptr && !keepBody) m_body->setVisible(false);
}

// ---- level set-up -----------------------------------------------------------------------------

void GSandwichMachineNode::setLevelScene(GGameLevelScene* scene) {
    GDeviceNode::setLevelScene(scene);
    // Without a location config the machine is not a level device, and none of the pairing or
    // reset below runs.
    if (getLocationConfig() == nullptr) return;
    GGameLevelScene* level = getLevelScene();
    if (getTemplateRoot() != nullptr && level != nullptr) {
        // Only the first other sandwich machine is linked. A machine with a background registers
        // itself as that partner's main machine; one without registers as its attached machine.
        // Both links are in place once both machines have run this.
        for (GLocationNode* other : level->getLocations()) {
            if (other == this || !other->isKindOf(kNodeTypeIdSandwichMachineNode)) continue;
            auto* partner = static_cast<GSandwichMachineNode*>(other);
            // Each machine sets its own side of the pair on the other one.
            if (m_background != nullptr)
                partner->m_mainMachine = this;
            else
                partner->m_attachedMachine = this;
            break;
        }
    }
    // Nothing is made before the player chooses.
    m_providedResources.clear();
    // Capacity is recomputed after the provided list is emptied, so the machine starts with
    // nothing to hand out.
    updateCapacity();
    // Goes through this class's setState override, which shows the buttons and hides the icon and
    // selector.
    setState(kLocationWantsRecharge);
    m_leftChoice = kNoChoice;
    m_rightChoice = kNoChoice;
    refreshChoiceUi();
}

void GSandwichMachineNode::showUpgradeUi(bool on, const UpgradeEntry* entry) {
    GDeviceNode::showUpgradeUi(on, entry);
    // The buttons hide in shop mode whether the UI opens or closes. The background and body come
    // back only on closing, undoing hideBuiltInParts.
    if (m_buttons != nullptr) m_buttons->setVisible(!isShopMode());
    if (m_selectorPart != nullptr) m_selectorPart->setVisible(false);
    if (on) return;
    if (m_background != nullptr) m_background->setVisible(true);
    if (m_body != nullptr) m_body->setVisible(true);
}

void GSandwichMachineNode::Show(NameId templateName) {
    setShownInShop(true);
    // A machine with no look yet takes the new one directly and plays "ShopAppear" with its glow.
    // A machine that already has a look plays "ShopDisappear" first.
    if (getTemplateName().isEmpty()) {
        setTemplateName(templateName);
        setState(names().shopAppear);
        if (BaseNode* glow = getGlow()) {
            glow->setVisible(true);
            glow->setTreeState(names().shopAppear);
        }
    } else {
        // The shop applies the pending look when "ShopDisappear" ends.
        setPendingTemplateName(templateName);
        setState(names().shopDisappear);
    }
    // An upgraded look hides the background and body at once, even while it is still pending.
    if (isUpgradedLook(templateName)) {
        if (m_background != nullptr) m_background->setVisible(false);
        if (m_body != nullptr) m_body->setVisible(false);
    }
}

// Leaving the shop drops any pending look and applies the given look immediately with
// "ShopAppear".
void GSandwichMachineNode::Hide(NameId templateName) {
    setShownInShop(false);
    setPendingTemplateName(NameId());
    setTemplateName(templateName);
    setState(names().shopAppear);
}

// Forwards to the base unchanged, as does onServiceEnded below.
void GSandwichMachineNode::startAction(NameId resource) {
    GDeviceNode::startAction(resource);
}

void GSandwichMachineNode::onServiceEnded(NameId resource) {
    GDeviceNode::onServiceEnded(resource);
}

// ---- making -----------------------------------------------------------------------------------

bool GSandwichMachineNode::productCounts(ResourceConfig*& product, int32_t& m1, int32_t& m2) const {
    // The product is the location's first provided resource. For example, counts {3, 2} allow left
    // choices up to 3 and right choices up to 2.
    product = nullptr;
    LocationConfig* config = getLocationConfig();
    ObjectConfigurations* configs = getObjectConfigurations();
    if (config == nullptr || configs == nullptr || config->ProvidedResources.empty()) return false;
    product = configs->findResource(config->ProvidedResources[0].name);
    if (product == nullptr || product->ModificationsCount.size() != 2) return false;
    m1 = product->ModificationsCount[0];
    m2 = product->ModificationsCount[1];
    return true;
}

void GSandwichMachineNode::makeChosenVariant(ResourceConfig* product, int32_t m1, int32_t m2) {
    // Both sides must be chosen and the machine must be waiting for recharge; otherwise the press
    // changes nothing.
    if (m_leftChoice == kNoChoice || m_rightChoice == kNoChoice ||
        m_state != kLocationWantsRecharge)
        return;
    // Choices above the product's counts are clamped. With counts {3, 2}, a right choice of 3
    // becomes 2.
    if (m_leftChoice > m1) m_leftChoice = m1;
    if (m_rightChoice > m2) m_rightChoice = m2;
    // The variant name is the product name followed by both digits: product X with choices 2 and 1
    // gives "X21". If that name has no resource config, the method stops here and the machine is
    // untouched.
    string name(product->Name.getString());
    name.appendInt(m_leftChoice);
    name.appendInt(m_rightChoice);
    const NameId variant(name);
    ObjectConfigurations* configs = getObjectConfigurations();
    if (configs == nullptr || configs->findResource(variant) == nullptr) return;
    // The configured entry is copied so its other fields carry over; it is then renamed to the
    // variant and emptied before the recharge fills it.
    ProvidedResource made = getLocationConfig()->ProvidedResources[0];
    made.name = variant;
    made.currentAmount = 0.0f;
    m_providedResources.clear();
    m_providedResources.push_back(made);
    // Passes no recharger. startRecharge also clears the choices on the pair. A main machine,
    // which has an attached partner, keeps its buttons visible.
    startRecharge(nullptr);
    if (m_buttons != nullptr && m_attachedMachine == nullptr) m_buttons->setVisible(false);
    if (m_icon != nullptr) m_icon->setVisible(false);
    if (m_selectorPart != nullptr) m_selectorPart->setVisible(true);
}

bool GSandwichMachineNode::onChoiceButtonPressed(CEventNodeControlSignal* event) {
    if (isShopMode()) {
        // In the shop a press anywhere on the machine picks the machine.
        event->setSender(this);
        return false;
    }
    BaseNode* sender = event->getSender();
    // A signal from anything other than a direct child of the button group counts as handled only
    // while the machine waits for recharge.
    if (sender == nullptr || m_buttons == nullptr || sender->getParent() != m_buttons)
        return m_state == kLocationWantsRecharge;
    ResourceConfig* product = nullptr;
    int32_t m1 = 0;
    int32_t m2 = 0;
    // If the product does not have exactly two modification counts, the buttons are ignored.
    if (!productCounts(product, m1, m2)) return false;
    GGameLevelScene* level = getLevelScene();
    // The level gets the first say. When it takes the event, the choices are not changed.
    if (level != nullptr && level->handleLevelEvent(event)) return true;
    const NameId pressed = sender->getName();
    if (pressed == names().make) {
        makeChosenVariant(product, m1, m2);
        return false;
    }
    // A button belongs to only one side, so at most one of left and right is non-zero.
    const int32_t left = choiceOf(pressed, names().left);
    const int32_t right = choiceOf(pressed, names().right);
    if (left == 0 && right == 0) return false;
    // The pressed button is highlighted first. If the press clears the side, refreshChoiceUi then
    // unselects every button on that side.
    showChoice(pressed, left != 0);
    if (left != 0) {
        if (left == m_leftChoice) {
            m_leftChoice = kNoChoice;
            if (m_glass != nullptr) m_glass->setState(names().zero);
        } else {
            m_leftChoice = left;
            moveCursorPiece(m_glass, pressed, left);
        }
    } else if (right == m_rightChoice) {
        m_rightChoice = kNoChoice;
        if (m_fruit != nullptr) m_fruit->setState(names().zero);
    } else {
        m_rightChoice = right;
        moveCursorPiece(m_fruit, pressed, right);
    }
    refreshChoiceUi();
    // Only a main machine has an attached partner; that partner mirrors the choices and the state
    // of the make button.
    if (m_attachedMachine != nullptr) {
        m_attachedMachine->setChoices(m_leftChoice, m_rightChoice);
        m_attachedMachine->refreshChoiceUi();
    }
    return false;
}

void GSandwichMachineNode::showChoice(NameId buttonName, bool left) {
    if (m_buttons == nullptr) return;
    // An empty name matches no button, which is how refreshChoiceUi unselects a whole side.
    for (NameId name : left ? names().left : names().right) {
        BaseNode* button = m_buttons->findChild(name, 1);
        if (button != nullptr)
            button->setTreeState(name == buttonName ? names().select : names().unselect);
    }
}

void GSandwichMachineNode::refreshChoiceUi() {
    // The cursor resets to "0" only when both sides are empty.
    if (m_leftChoice == kNoChoice) {
        if (m_rightChoice == kNoChoice && m_cursor != nullptr) m_cursor->setTreeState(names().zero);
        showChoice(NameId(), true);
    }
    if (m_rightChoice == kNoChoice) showChoice(NameId(), false);
    if (m_makeButton == nullptr) return;
    // A main machine that is not waiting for recharge hides Make. Otherwise Make is shown only
    // when both sides are chosen.
    if (m_attachedMachine != nullptr && m_state != kLocationWantsRecharge)
        m_makeButton->setVisible(false);
    else
        m_makeButton->setVisible(m_leftChoice != kNoChoice && m_rightChoice != kNoChoice);
}

void GSandwichMachineNode::moveCursorPiece(BaseNode* piece, NameId buttonName, int32_t value) {
    // Values outside 1-3, or a missing cursor or piece, do nothing; this keeps the offset table
    // indexes in range.
    if (m_cursor == nullptr || piece == nullptr || value < 1 || value > 3) return;
    // For example, the fruit with value 2 targets the cursor position plus (50, -44, 0).
    const vector3d offset = piece == m_glass ? kGlassOffsets[value - 1] : kFruitOffsets[value - 1];
    if (NodeState* state = piece->findState(buttonName)) {
        CAnimator* animator = state->findAnimator(names().move);
        if (animator != nullptr && animator->isKindOf(kAnimatorTypeIdKeyFrame)) {
            auto* move = static_cast<KeyFrame*>(animator);
            // The first key frame of the "Move" animator is rewritten to the target, so the piece
            // travels there when the state plays. Without that animator, the state still plays.
            if (move->getFrameCount() > 0)
                move->setFrameValue(0, 0, makeVector3dProperty(m_cursor->getPosition() + offset));
        }
    }
    piece->setState(buttonName);
}

void GSandwichMachineNode::updateCursor(const CEventMouse* event) {
    if (m_cursor == nullptr || m_cursorArea == nullptr || event == nullptr) return;
    const vector3d point(static_cast<float>(event->getX()), static_cast<float>(event->getY()),
                         100.0f);
    // The drawn tree is hit-tested first, and only a visible area is considered at all.
    bool inside = m_cursorArea->isVisible() && m_cursorArea->hitTestTree(point) != nullptr;
    if (!inside && m_cursorArea->isVisible()) {
        // An area that draws nothing answers by its bounds: centred, standing on its position.
        Matrix4 inverse;
        // If the transform cannot be inverted, the bounds test is skipped and the pointer counts
        // as outside. With bounds (200, 80), a local point is inside when x is in [-100, 100] and
        // y is in [-80, 0].
        if (m_cursorArea->getAbsoluteTransform().getInverse(inverse)) {
            vector3d local = point;
            inverse.transformVector(local);
            const vector3d size = m_cursorArea->getBounds();
            inside = local.x >= -size.x * 0.5f && local.x <= size.x * 0.5f && local.y >= -size.y &&
                     local.y <= 0.0f;
        }
    }
    if (inside) {
        // The cursor appears only when it is hidden and the machine is not in shop mode, so
        // repeated moves do not restart "OnAppear".
        if (!m_cursor->isVisible() && !isShopMode()) m_cursor->setState(names().onAppear);
        return;
    }
    NodeState* current = m_cursor->getCurrentState();
    // "OnDisappear" starts once; a running one is not restarted.
    if (m_cursor->isVisible() && (current == nullptr || current->getName() != names().onDisappear))
        m_cursor->setState(names().onDisappear);
}

bool GSandwichMachineNode::passToChildren(int32_t mode, CEvent* event) {
    // Every mouse move updates the cursor before dispatch, whether or not a child takes the event.
    if (event != nullptr && event->getTypeId() == CEventMouseMove::kTypeId)
        updateCursor(static_cast<CEventMouse*>(event));
    if (GDeviceNode::passToChildren(mode, event)) return true;
    // Only downward modes: an upward one would climb back to the machine.
    if (mode != kDispatchOwn && mode != kDispatchOwnThenChildren &&
        mode != kDispatchChildrenThenOwn)
        return false;
    // A button group that is a direct child is left to the base dispatch above. One placed deeper
    // in the template is dispatched to directly, and only while it is visible.
    return m_buttons != nullptr && m_buttons->isVisible() && m_buttons->getParent() != this &&
           m_buttons->dispatch(mode, event);
}

bool GSandwichMachineNode::startRecharge(GStaffNode* recharger) {
    // A refusal leaves the choices in place.
    if (m_leftChoice == kNoChoice || m_rightChoice == kNoChoice) return false;
    const bool started = GDeviceNode::startRecharge(recharger);
    if (m_icon != nullptr) m_icon->setVisible(false);
    // The choices are cleared on this machine and on both partners, even when the inherited start
    // returns false.
    for (GSandwichMachineNode* machine : {this, m_mainMachine, m_attachedMachine}) {
        if (machine == nullptr) continue;
        machine->setChoices(kNoChoice, kNoChoice);
        machine->refreshChoiceUi();
    }
    return started;
}

void GSandwichMachineNode::setState(int32_t state) {
    // The base state change happens first, then the choosing UI is adjusted.
    GDeviceNode::setState(state);
    if (state == kLocationWantsRecharge) {
        if (m_icon != nullptr) m_icon->setVisible(false);
        if (m_buttons != nullptr) m_buttons->setVisible(true);
        if (m_selectorPart != nullptr) m_selectorPart->setVisible(false);
        refreshChoiceUi();
    } else if (state == kLocationReady) {
        // When ready, a main machine keeps its buttons, and the icon shows the made product.
        if (m_buttons != nullptr && m_attachedMachine == nullptr) m_buttons->setVisible(false);
        if (m_selectorPart != nullptr) m_selectorPart->setVisible(true);
        if (m_icon == nullptr) return;
        m_icon->setVisible(true);
        ObjectConfigurations* configs = getObjectConfigurations();
        ResourceConfig* made = configs != nullptr && !m_providedResources.empty()
                                   ? configs->findResource(m_providedResources[0].name)
                                   : nullptr;
        // The icon is loaded from the machine's icon folder as the product's IconName plus ".png".
        // Only an atlas texture is applied, and the returned object is dropped after use.
        CContentManager* content = getNameKey().getOwner();
        if (made != nullptr && content != nullptr) {
            stringw path(u"levels/common/Locations/SandwichMachine/Icons/");
            path.append(stringw(made->IconName.c_str()));
            path.append(stringw(u".png"));
            if (ContentObject* object = content->getAtlasTexture(path, true)) {
                if (object->getContentType() == kContentTypeAtlasTexture)
                    m_icon->setImage(static_cast<CAtlasTexture*>(object));
                object->drop();
            }
        }
    }
}

}  // namespace velmora
