#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/scene/SceneNode.h"

namespace vyk {

// A scene showing one of its tabs at a time. Tab n is the direct child "Tab<n>", its button
// "Tab<n>Button" (n from 1). Selecting a tab plays the state "<old>To<new>" on the old and the
// new tab, hides the old one when its state has finished and reports the change with events
// 48 (at once), 50 (queued) and 49 (queued, once both tabs have finished).
class TabSceneNode : public SceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdTabSceneNode);

    TabSceneNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~TabSceneNode() override;

    const PropertyTable& getPropertyTable() const override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    // Binds the tabs and their buttons.
    bool onLoaded() override;
    // The active tab and button are drawn above the others.
    void collectRenderables(RenderList& list) override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    bool passToChildren(int32_t mode, CEvent* event) override;
    static const EventHandlerMap& getEventHandlerMap();
    // Shows the active tab when the scene manager shows the scene.
    bool onSceneChanged(CEventNodeSceneChanged* event) override;
    bool onTemplateStateFinished(CEventNodeTreeStateFinished* event) override;
    virtual bool onClickNotify(CEventNodeClickNotify* event);
    virtual bool onButtonActivated(CEventNodeControlSignal* event);

    // Ignored for an index without a tab, and for the active index without force.
    void selectTab(int32_t index, bool force);
    void setActiveTabIndex(int32_t index) { selectTab(index, false); }
    int32_t getActiveTabIndex() const { return m_activeTabIndex; }
    // Kept within a sane range; takes effect when the tabs are bound again.
    void setTabsCount(int32_t count);
    int32_t getTabsCount() const { return m_tabsCount; }
    void setHideTabButtonOnSelect(bool hide) { m_hideTabButtonOnSelect = hide; }
    bool getHideTabButtonOnSelect() const { return m_hideTabButtonOnSelect; }
    // Tabs whose transition is still playing.
    int32_t getPendingCount() const { return m_pendingCount; }
    BaseNode* getTab(int32_t index) const;
    BaseNode* getTabButton(int32_t index) const;
    void rebuildTabs();

private:
    void releaseTabs();
    // Tree state on a tab; a tab whose tree reports only to itself counts as finished at once.
    void playOnTab(BaseNode* tab, NameId state);
    bool finishTab(BaseNode* tab);
    void postTabEvent(BaseNode* target, BaseNode* previous, BaseNode* next, bool changed);

    array<BaseNode*> m_tabs;
    array<BaseNode*> m_buttons;
    NameId m_pendingState;
    int32_t m_pendingCount = 0;
    int32_t m_previousTabIndex = -1;
    int32_t m_lastTabChildIndex = -1;
    int32_t m_lastButtonChildIndex = -1;
    int32_t m_tabsCount = 0;
    int32_t m_activeTabIndex = -1;
    bool m_hideTabButtonOnSelect = false;
};

}  // namespace vyk
