#pragma once

#include <cstdint>

#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Map.h"
#include "engine/core/NodeEvents.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

// The interactive node: keyboard focus, hover, press and release, enabled or disabled, arrow-key
// navigation between sibling controls, all shown as visual states played on its children and
// on its template root (a private, unlisted child cloned from the scene manager's templates).
//
// Node events come in pairs: the plain event goes through the tree at once (the controls' own
// handlers react to it), its "notify" twin is queued in the scene manager for game listeners. A
// press reaches game code as the queued CEventNodeControlSignal (66), once the "Press" state
// has finished playing.
class ControlNode : public BaseNode {
public:
    // BaseNode's categories plus mouse and node; keyboard joins while the control is focused.
    static constexpr uint32_t kEventMask =
        BaseNode::kEventMask | kEventCategoryMouse | kEventCategoryNode;

    // Which mouse actions press the control (see onMouseDown and onMouseUp).
    static constexpr int32_t kPressModeOnRelease = 0;
    static constexpr int32_t kPressModeOnDown = 1;
    static constexpr int32_t kPressModeUpOnly = 2;
    static constexpr int32_t kPressModeDownAndUp = 3;

    VYK_NODE_CLASS(kNodeTypeIdControlNode);

    ControlNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~ControlNode() override;

    // ---- BaseNode overrides ------------------------------------------------------------------

    const PropertyTable& getPropertyTable() const override;
    void collectRenderables(RenderList& list) override;
    void render(IVideoDriver* driver, const recti* clipRect) override;
    // Hit through the template root's subtree only: without a template root never hit itself.
    bool hitTest(const vector3d& point) override;
    // Plays the state on every child and on the template root; 83 once all of them finished.
    void setTreeState(NameId state, StateFallback fallback = nullptr) override;
    void stopChildrenStates(bool jumpToEnd) override;
    void updateTransform() override;
    void updateColor() override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;

    bool onSceneChanged(CEventNodeSceneChanged* event) override;
    bool onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged* event) override;
    bool onReservedEvent43(CEvent* event) override;
    bool onStateStarted(CEventStateStarted* event) override;
    // Counts the template root as one member of the control's tree states.
    bool onChildTreeStateFinished(CEventNodeStateFinished* event) override;
    bool onTemplateStateFinished(CEventNodeTreeStateFinished* event) override;

    // Drops input events while the control is disabled or hidden.
    bool passToChildren(int32_t mode, CEvent* event) override;

    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    static const EventHandlerMap& getEventHandlerMap();

    // ---- virtual operations of controls, in table order --------------------------------------

    virtual void setFocused(bool focused);
    virtual void setEnabled(bool enabled);
    // Stores the flag only.
    virtual void setHoverTrack(bool hoverTrack);
    virtual void setHovered(bool hovered);
    virtual void setPressed(bool pressed);
    // Accepts a press and plays "Press": false while an earlier press is still playing.
    virtual bool press();
    virtual void instantiateTemplate();
    virtual void enterPressState();
    virtual void updateStateAfterPress();
    virtual void updatePressedState();
    virtual void updateIdleState();
    virtual void updateFocusState();
    virtual void updateState();
    virtual void focusDefaultObject();
    virtual bool onHoverEnter(CEventNodeHoverEnter* event);
    virtual bool onHoverLeave(CEventNodeHoverLeave* event);
    virtual bool onFocusGained(CEventNodeFocusGained* event);
    virtual bool onFocusLost(CEventNodeFocusLost* event);
    // Events 51 and 53 have no class of their own; they arrive as plain node pairs.
    virtual bool onPressDown(CEventNode* event);
    virtual bool onPressUp(CEventNode* event);
    virtual bool onActivated(CEventNodeActivated* event);
    virtual bool onMouseMove(CEventMouseMove* event);
    virtual bool onMouseDown(CEventMouseLeftDown* event);
    virtual bool onMouseUp(CEventMouseLeftUp* event);
    virtual bool onKeyDown(CEventKeyDown* event);
    // Never handled.
    virtual bool onKeyUp(CEventKeyUp* event);
    // A button held when the window loses the focus is let go: its release goes to the window
    // that took the focus, and the control would otherwise stay pressed, ready to take a later
    // release that was never its own. Never handled, so every control hears it.
    bool onWindowActivated(CEventWindowActivated* event);

    // ---- non-virtual operations --------------------------------------------------------------

    // Stores the name and instantiates the template again.
    void setTemplateName(NameId name);
    // Values outside 0..3 are ignored.
    void setPressMode(int32_t mode);
    // The replacement tried for a visual state a node lacks; the empty name when there is none.
    static NameId visualStateCallback(NameId state);

    // ---- fields ------------------------------------------------------------------------------

    NameId getDefaultFocusObjectName() const { return m_defaultFocusObjectName; }
    void setDefaultFocusObjectName(NameId name) { m_defaultFocusObjectName = name; }
    NameId getNavLeftObjectName() const { return m_navLeftObjectName; }
    void setNavLeftObjectName(NameId name) { m_navLeftObjectName = name; }
    NameId getNavRightObjectName() const { return m_navRightObjectName; }
    void setNavRightObjectName(NameId name) { m_navRightObjectName = name; }
    NameId getNavDownObjectName() const { return m_navDownObjectName; }
    void setNavDownObjectName(NameId name) { m_navDownObjectName = name; }
    NameId getNavUpObjectName() const { return m_navUpObjectName; }
    void setNavUpObjectName(NameId name) { m_navUpObjectName = name; }
    NameId getTemplateName() const { return m_templateName; }

    // The unlisted child holding the instantiated template, or null before the first
    // instantiation that found a template collection.
    ControlNode* getTemplateRoot() const { return m_templateRoot; }
    // The direct child through which the focus last arrived; null when that node is no longer
    // a direct child.
    BaseNode* getFocusedChild() const;

    bool getWantFocus() const { return m_wantFocus; }
    void setWantFocus(bool wantFocus) { m_wantFocus = wantFocus; }
    bool isFocused() const { return m_focused; }
    bool isEnabled() const { return m_enabled; }
    bool getHoverTrack() const { return m_hoverTrack; }
    bool isHovered() const { return m_hovered; }
    bool isFocusOnHover() const { return m_focusOnHover; }
    void setFocusOnHover(bool focusOnHover) { m_focusOnHover = focusOnHover; }
    bool isPressed() const { return m_pressed; }
    bool isPressPending() const { return m_pressPending; }
    int32_t getPressMode() const { return m_pressMode; }

protected:
    // The template root's entries, then the children's.
    void collectChildRenderables(RenderList& list) override;
    // Queues a notify event for game listeners: the control's own handlers first, then upward.
    virtual void postNotify(CEvent* event);

private:
    // Creates the empty template root and attaches it as an unlisted child.
    void createTemplateRoot();
    void releaseTemplateRoot();
    bool templateRootHasChildren() const;
    bool isDirectChild(const BaseNode* node) const;
    bool isHitAt(const CEventMouse* event);
    void setVisualState(NameId state);

    NameId m_defaultFocusObjectName;
    NameId m_navLeftObjectName;
    NameId m_navRightObjectName;
    NameId m_navDownObjectName;
    NameId m_navUpObjectName;
    NameId m_templateName;
    // Held through the one reference attaching it took.
    ControlNode* m_templateRoot = nullptr;
    BaseNode* m_focusedChild = nullptr;
    bool m_wantFocus = true;
    bool m_focused = false;
    bool m_enabled = true;
    bool m_hoverTrack = true;
    bool m_hovered = false;
    bool m_focusOnHover = false;
    bool m_pressed = false;
    bool m_pressPending = false;
    int32_t m_pressMode = kPressModeOnRelease;
    bool m_isTemplateRoot = false;
    // Members (listed children and the template root) still playing a tree state of that name.
    map<NameId, int32_t> m_pendingTreeStates;
};

}  // namespace vyk
