/*
 * Shows one of several numbered tabs, each a child named TabN with an optional TabNButton, and
 * plays a transition state when switching between them. rebuildTabs fills tab and button lists
 * aligned by index and holds a grab on each node it finds. selectTab moves the active index, sends
 * change events, and plays either the state named fromTo on the old and new tab or the default
 * state on all tabs. finishTab counts those states ending, reported through
 * onTemplateStateFinished or at once in playOnTab. When the count reaches zero it posts the
 * changed events; until then input is withheld. Drawing puts the active tab and button above the
 * others.
 */
#include "engine/ui/TabSceneNode.h"

#include <cstdio>

#include "engine/content/PropertyValues.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/scene/PropertyTable.h"
#include "engine/ui/UiHelpers.h"

namespace vyk {

namespace {

// Numbers are 1-based, so tabName(2, "Button") gives "Tab2Button". Longer text is cut to fit the
// buffer.
NameId tabName(int32_t number, const char* suffix) {
    char text[48];
    std::snprintf(text, sizeof(text), "Tab%d%s", static_cast<int>(number), suffix);
    return NameId(text);
}

// Takes 1-based numbers, so moving from index 0 to index 2 gives "1To3".
NameId transitionName(int32_t from, int32_t to) {
    char text[32];
    std::snprintf(text, sizeof(text), "%dTo%d", static_cast<int>(from), static_cast<int>(to));
    return NameId(text);
}

// Looks only at direct children and returns -1 when the node is not one of them.
int32_t childIndexOf(const BaseNode* parent, const BaseNode* child) {
    const array<BaseNode*>& children = parent->getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        if (children[i] == child) return static_cast<int32_t>(i);
    }
    return -1;
}

// Whether a tree state played on the node reports its end only to the node itself.
bool reportsOnlyToItself(BaseNode* node) {
    if (!node->getChildren().empty()) return false;
    const ControlNode* control = kindCast<ControlNode>(node);
    if (control == nullptr) return true;
    const ControlNode* root = control->getTemplateRoot();
    return root == nullptr || root->getChildren().empty();
}

}  // namespace

VYK_DEFINE_NODE_CLASS(TabSceneNode, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

TabSceneNode::TabSceneNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : SceneNode(key, parent, sceneManager) {}

TabSceneNode::~TabSceneNode() {
    releaseTabs();
}

// The tab and button lists are not copied; rebuildTabs fills them.
void TabSceneNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    SceneNode::copyFrom(source, sceneManager);
    const TabSceneNode* tabs = kindCast<const TabSceneNode>(source);
    if (tabs == nullptr) return;
    m_tabsCount = tabs->m_tabsCount;
    m_activeTabIndex = tabs->m_activeTabIndex;
    m_hideTabButtonOnSelect = tabs->m_hideTabButtonOnSelect;
}

bool TabSceneNode::onLoaded() {
    // The lists are filled before the base class finishes loading.
    rebuildTabs();
    return SceneNode::onLoaded();
}

// Each drop balances the grab taken in rebuildTabs.
void TabSceneNode::releaseTabs() {
    for (BaseNode* node : m_tabs) {
        if (node != nullptr) node->drop();
    }
    for (BaseNode* node : m_buttons) {
        if (node != nullptr) node->drop();
    }
    m_tabs.clear();
    m_buttons.clear();
}

void TabSceneNode::rebuildTabs() {
    releaseTabs();
    BaseNode* lastTab = nullptr;
    BaseNode* lastButton = nullptr;
    // A missing node still pushes a null, so index n-1 always belongs to TabN. lastTab and
    // lastButton end as the highest-numbered ones found.
    for (int32_t n = 1; n <= m_tabsCount; ++n) {
        BaseNode* tab = findChild(tabName(n, ""), 1);
        BaseNode* button = findChild(tabName(n, "Button"), 1);
        if (tab != nullptr) {
            tab->grab();
            lastTab = tab;
        }
        if (button != nullptr) {
            button->grab();
            lastButton = button;
        }
        m_tabs.push_back(tab);
        m_buttons.push_back(button);
    }
    if (!m_tabs.empty() && !m_buttons.empty()) {
        // These child positions mark where collectRenderables draws the active tab and button.
        m_lastTabChildIndex = lastTab != nullptr ? childIndexOf(this, lastTab) : -1;
        m_lastButtonChildIndex = lastButton != nullptr ? childIndexOf(this, lastButton) : -1;
    }
}

void TabSceneNode::setTabsCount(int32_t count) {
    // The new count takes effect at the next rebuildTabs.
    m_tabsCount = clampInt(count, 0, kMaxTabs);
}

BaseNode* TabSceneNode::getTab(int32_t index) const {
    // Out-of-range indices, including -1, give null, and entries inside the range may be null too.
    if (index < 0 || index >= static_cast<int32_t>(m_tabs.size())) return nullptr;
    return m_tabs[static_cast<uint32_t>(index)];
}

BaseNode* TabSceneNode::getTabButton(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_buttons.size())) return nullptr;
    return m_buttons[static_cast<uint32_t>(index)];
}

// ---- selection --------------------------------------------------------------------------------

void TabSceneNode::postTabEvent(BaseNode* target, BaseNode* previous, BaseNode* next,
                                bool changed) {
    if (target == nullptr) return;
    // The changed event is posted once the transition ends; the notify event is posted as it
    // starts.
    if (changed) {
        const auto event = adoptEvent(new CEventNodeTabChanged(previous, next));
        postEvent(target, kDispatchOwnThenParent, event.get());
    } else {
        const auto event = adoptEvent(new CEventNodeTabChangeNotify(previous, next));
        postEvent(target, kDispatchOwnThenParent, event.get());
    }
}

void TabSceneNode::playOnTab(BaseNode* tab, NameId state) {
    tab->setTreeState(state, nullptr);
    // For such a node the tab is counted as finished at once, instead of waiting for
    // onTemplateStateFinished.
    if (reportsOnlyToItself(tab) && m_pendingState == state) finishTab(tab);
}

void TabSceneNode::selectTab(int32_t index, bool force) {
    BaseNode* next = getTab(index);
    if (next == nullptr || (!force && index == m_activeTabIndex)) return;
    // The extra reference keeps this node alive while the event handlers below run.
    const RefPtr<TabSceneNode> self = RefPtr<TabSceneNode>::share(this);
    // Cuts short any transition still playing on the previous or active tab.
    for (BaseNode* running : {getTab(m_previousTabIndex), getTab(m_activeTabIndex)}) {
        if (running == nullptr) continue;
        running->stopAllStates(false);
        running->stopChildrenStates(false);
    }
    BaseNode* old = getTab(m_activeTabIndex);
    m_previousTabIndex = m_activeTabIndex;
    m_activeTabIndex = index;
    // A forced reselect of the active tab has no old tab, so it takes the default-state path.
    if (index == m_previousTabIndex) {
        m_previousTabIndex = -1;
        old = nullptr;
    }

    if (old != nullptr) {
        const auto change = adoptEvent(new CEventNodeTabChange(old, next));
        // The change event goes straight to each tab's handler, while the notify event is posted.
        old->onEvent(change.get());
        postTabEvent(old, old, next, false);
    }
    const auto change = adoptEvent(new CEventNodeTabChange(old, next));
    next->onEvent(change.get());
    postTabEvent(next, old, next, false);

    next->setVisible(true);
    if (m_hideTabButtonOnSelect) {
        if (BaseNode* button = getTabButton(index)) button->setVisible(false);
    }

    if (old != nullptr) {
        // Both tabs must finish before the change completes.
        m_pendingCount = 2;
        m_pendingState = transitionName(m_previousTabIndex + 1, index + 1);
        if (m_hideTabButtonOnSelect) {
            if (BaseNode* button = getTabButton(m_previousTabIndex)) button->setVisible(true);
        }
        // The state is copied because finishTab clears m_pendingState when the count reaches zero.
        const NameId state = m_pendingState;
        playOnTab(old, state);
        playOnTab(next, state);
        return;
    }
    // The previous index is -1 or names no tab here, so only the active tab's finish is counted.
    m_pendingCount = 1;
    m_pendingState = uiNames().defaultState;
    if (m_hideTabButtonOnSelect) {
        for (uint32_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i] != nullptr) m_buttons[i]->setVisible(static_cast<int32_t>(i) != index);
        }
    }
    // The loop runs over a copy, so changes to m_tabs during the calls do not disturb it.
    const array<BaseNode*> tabs(m_tabs);
    for (BaseNode* tab : tabs) {
        if (tab == nullptr) continue;
        if (tab != next) tab->setVisible(false);
        playOnTab(tab, uiNames().defaultState);
    }
}

bool TabSceneNode::finishTab(BaseNode* tab) {
    BaseNode* previous = getTab(m_previousTabIndex);
    BaseNode* active = getTab(m_activeTabIndex);
    // Nodes other than the previous and active tab, and calls with nothing pending, are not
    // counted.
    if (tab == nullptr || (tab != previous && tab != active) || m_pendingCount <= 0) return false;
    --m_pendingCount;
    if (tab == previous) tab->setVisible(false);
    if (m_pendingCount != 0) return true;
    // The previous tab may be null, and postTabEvent ignores a null target.
    postTabEvent(previous, previous, active, true);
    postTabEvent(active, previous, active, true);
    m_pendingState = NameId();
    return true;
}

bool TabSceneNode::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    BaseNode* node = event->getNode();
    // Only a direct child finishing the pending state is claimed; everything else goes to the base
    // class.
    if (node != nullptr && node->getParent() == this && !m_pendingState.isEmpty() &&
        event->getStateName() == m_pendingState && finishTab(node))
        return true;
    return SceneNode::onTemplateStateFinished(event);
}

// ---- events -----------------------------------------------------------------------------------

const EventHandlerMap& TabSceneNode::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        ControlNode::getEventHandlerMap(), {eventHandlerRow<&TabSceneNode::onClickNotify>(),
                                            eventHandlerRow<&TabSceneNode::onButtonActivated>()});
    return handlers;
}

bool TabSceneNode::onSceneChanged(CEventNodeSceneChanged* event) {
    SceneNode::onSceneChanged(event);
    // Forces the active tab to replay its default state. The handler returns false, so the event
    // is not consumed.
    selectTab(m_activeTabIndex, true);
    return false;
}

bool TabSceneNode::onClickNotify(CEventNodeClickNotify*) {
    return false;
}

bool TabSceneNode::onButtonActivated(CEventNodeControlSignal* event) {
    const BaseNode* sender = event->getSender();
    for (uint32_t i = 0; i < m_buttons.size(); ++i) {
        if (sender != nullptr && m_buttons[i] == sender) {
            // Unforced, so pressing the active tab's button does nothing.
            selectTab(static_cast<int32_t>(i), false);
            break;
        }
    }
    return false;
}

bool TabSceneNode::passToChildren(int32_t mode, CEvent* event) {
    if (event == nullptr) return false;
    const RefPtr<TabSceneNode> self = RefPtr<TabSceneNode>::share(this);
    // Non-input events go to children in order until one handles them. The snapshot and grabs keep
    // the children valid if handlers remove them, and children no longer under this node are
    // skipped.
    if (!event->isKindOf(kEventIdInput)) {
        const array<BaseNode*> children(getChildren());
        for (BaseNode* child : children)
            child->grab();
        bool handled = false;
        for (BaseNode* child : children) {
            if (handled || child->getParent() != this || !child->acceptsCategoryOf(event)) continue;
            handled = child->dispatch(mode, event);
        }
        for (BaseNode* child : children)
            child->drop();
        return handled;
    }
    // Input is refused while a transition is pending.
    if (m_pendingCount != 0 || !isEnabled() || !isVisible()) return false;
    // Input order is the active tab, then its button, then the other buttons. Inactive tabs never
    // get input.
    array<BaseNode*> order;
    if (BaseNode* tab = getTab(m_activeTabIndex)) order.push_back(tab);
    BaseNode* activeButton = getTabButton(m_activeTabIndex);
    if (activeButton != nullptr) order.push_back(activeButton);
    for (BaseNode* button : m_buttons) {
        if (button != nullptr && button != activeButton) order.push_back(button);
    }
    for (BaseNode* node : order)
        node->grab();
    bool handled = false;
    for (BaseNode* node : order) {
        if (handled || node->getParent() != this || !node->acceptsCategoryOf(event)) continue;
        handled = node->dispatch(mode, event);
    }
    for (BaseNode* node : order)
        node->drop();
    return handled;
}

// ---- drawing ----------------------------------------------------------------------------------

void TabSceneNode::collectRenderables(RenderList& list) {
    if (!isVisible()) return;
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    // With children Tab1, Tab2, Tab3, Tab1Button, Tab2Button, Tab3Button and index 0, drawing goes
    // Tab2, Tab3, Tab1, then Tab2Button, Tab3Button, Tab1Button. This puts the active pair above
    // its siblings.
    if (ControlNode* root = getTemplateRoot()) root->collectRenderables(list);
    BaseNode* activeTab = getTab(m_activeTabIndex);
    BaseNode* activeButton = getTabButton(m_activeTabIndex);
    const array<BaseNode*>& children = getChildren();
    for (uint32_t i = 0; i < children.size(); ++i) {
        BaseNode* child = children[i];
        if (child != activeTab && child != activeButton) child->collectRenderables(list);
        const auto at = static_cast<int32_t>(i);
        if (at == m_lastTabChildIndex && activeTab != nullptr) activeTab->collectRenderables(list);
        if (at == m_lastButtonChildIndex && activeButton != nullptr)
            activeButton->collectRenderables(list);
    }
}

// ---- properties -------------------------------------------------------------------------------

const PropertyTable& TabSceneNode::getPropertyTable() const {
    static const PropertyTable table(
        SceneNode::getPropertyTable(),
        {
            makePropertyAccessor<CPropertyDataInt, &TabSceneNode::getTabsCount,
                                 &TabSceneNode::setTabsCount>("TabsCount"),
            makePropertyAccessor<CPropertyDataInt, &TabSceneNode::getActiveTabIndex,
                                 &TabSceneNode::setActiveTabIndex>("ActiveTabIndex"),
            makePropertyAccessor<CPropertyDataBool, &TabSceneNode::getHideTabButtonOnSelect,
                                 &TabSceneNode::setHideTabButtonOnSelect>("HideTabButtonOnSelect"),
        });
    return table;
}

void TabSceneNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    SceneNode::saveProperties(collection);
    // Default values (count 0, index -1, flag off) are not written.
    if (m_tabsCount != 0) collection->setInt("TabsCount", m_tabsCount);
    if (m_activeTabIndex != -1) collection->setInt("ActiveTabIndex", m_activeTabIndex);
    if (m_hideTabButtonOnSelect) collection->setBool("HideTabButtonOnSelect", true);
}

void TabSceneNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    SceneNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // The count passes through the clamping setter. The active index is stored without selecting,
    // so it takes effect at the next selectTab, for example from onSceneChanged.
    if (findKey(*collection, "TabsCount", value))
        setTabsCount(getPropertyValue<CPropertyDataInt>(value));
    if (findKey(*collection, "ActiveTabIndex", value))
        m_activeTabIndex = getPropertyValue<CPropertyDataInt>(value);
    if (findKey(*collection, "HideTabButtonOnSelect", value))
        m_hideTabButtonOnSelect = getPropertyValue<CPropertyDataBool>(value);
}

}  // namespace vyk
