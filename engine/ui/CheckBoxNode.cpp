/*
 * Implements a check box on top of the button, with a checked flag that each accepted press
 * toggles. A picker maps checked, enabled, focused and hovered onto named template states. The
 * names live in one lazily built table of NameIds. States are applied with setTreeState and
 * checkStateCallback, which maps a check state to a fallback and otherwise defers to the control's
 * callback. Press, focus changes and template instantiation re-run the picker, and the idle hook
 * picks hover or KillHover variants. The post-press and pressed hooks are empty, so the control's
 * press states never replace the check states.
 */
#include "engine/ui/CheckBoxNode.h"

#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/ui/UiHelpers.h"

namespace vyk {

namespace {

// Every state name the picker and the callback use, constructed once rather than on each call.
struct CheckStates {
    NameId normalCheck{"NormalCheck"};
    NameId focusCheck{"FocusCheck"};
    NameId normalCheckDisable{"NormalCheckDisable"};
    NameId focusCheckDisable{"FocusCheckDisable"};
    NameId normalCheckHover{"NormalCheckHover"};
    NameId normalCheckKillHover{"NormalCheckKillHover"};
    NameId focusCheckHover{"FocusCheckHover"};
    NameId focusCheckKillHover{"FocusCheckKillHover"};
    NameId normal{"Normal"};
    NameId focus{"Focus"};
    NameId normalDisable{"NormalDisable"};
    NameId focusDisable{"FocusDisable"};
    NameId normalHover{"NormalHover"};
    NameId normalKillHover{"NormalKillHover"};
    NameId focusHover{"FocusHover"};
    NameId focusKillHover{"FocusKillHover"};
    NameId press{"Press"};
};

// Function-local static, built on the first call and reused afterwards.
const CheckStates& checkStates() {
    static const CheckStates states;
    return states;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(CheckBoxNode, kNodeTypeIdButtonNode, kNodeTypeIdControlNode)

CheckBoxNode::CheckBoxNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ButtonNode(key, parent, sceneManager) {
    // The control takes the focus when hovered, so focus and hover states change together on
    // pointer entry.
    setFocusOnHover(true);
}

void CheckBoxNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    ButtonNode::copyFrom(source, sceneManager);
    // Only the flag is copied; the visual state is not re-applied here.
    if (const CheckBoxNode* box = kindCast<const CheckBoxNode>(source)) m_checked = box->m_checked;
}

void CheckBoxNode::instantiateTemplate() {
    if (getSceneManager() == nullptr) return;
    ButtonNode::instantiateTemplate();
    // The base binds the new template; the check state is then played on it.
    applyVisualState();
}

// FocusCheckHover maps to NormalCheckHover, which maps to NormalCheck; FocusCheckDisable and
// FocusCheckKillHover map to FocusCheck. Every other state, including NormalCheck and all
// unchecked states, goes to the control's callback.
NameId CheckBoxNode::checkStateCallback(NameId state) {
    const CheckStates& s = checkStates();
    if (state == s.focusCheck || state == s.normalCheckDisable || state == s.normalCheckHover ||
        state == s.normalCheckKillHover)
        return s.normalCheck;
    if (state == s.focusCheckDisable || state == s.focusCheckKillHover) return s.focusCheck;
    if (state == s.focusCheckHover) return s.normalCheckHover;
    return ControlNode::visualStateCallback(state);
}

void CheckBoxNode::setChecked(bool checked) {
    m_checked = checked;
    applyVisualState();
}

void CheckBoxNode::applyVisualState() {
    const CheckStates& s = checkStates();
    const bool focused = isFocused();
    const bool hovered = isHovered();
    NameId state;
    // Disabled is tested first, so a disabled box reflects only checked and focused, never hover.
    if (!isEnabled()) {
        if (m_checked)
            state = focused ? s.focusCheckDisable : s.normalCheckDisable;
        else
            state = focused ? s.focusDisable : s.normalDisable;
    } else if (m_checked) {
        // Example: checked, enabled, focused and not hovered gives FocusCheck; adding hover gives
        // FocusCheckHover.
        state = focused ? (hovered ? s.focusCheckHover : s.focusCheck)
                        : (hovered ? s.normalCheckHover : s.normalCheck);
    } else {
        state = focused ? (hovered ? s.focusHover : s.focus) : (hovered ? s.normalHover : s.normal);
    }
    setTreeState(state, &CheckBoxNode::checkStateCallback);
}

bool CheckBoxNode::press() {
    // A press the control rejects changes nothing and returns false; otherwise the flag flips, the
    // picker runs and a value change is posted.
    if (!ControlNode::press()) return false;
    m_checked = !m_checked;
    applyVisualState();
    postValueChanged(this);
    return true;
}

void CheckBoxNode::enterPressState() {
    // A single Press state serves both checked and unchecked boxes.
    setTreeState(checkStates().press, &CheckBoxNode::checkStateCallback);
}

// After a press the visual state comes from press() through applyVisualState.
void CheckBoxNode::updateStateAfterPress() {}

void CheckBoxNode::updatePressedState() {}

void CheckBoxNode::updateIdleState() {
    // A disabled box keeps the state that applyVisualState chose.
    if (!isEnabled()) return;
    const CheckStates& s = checkStates();
    const bool focused = isFocused();
    NameId state;
    if (isHovered()) {
        state = m_checked ? (focused ? s.focusCheckHover : s.normalCheckHover)
                          : (focused ? s.focusHover : s.normalHover);
    } else {
        // Leaving hover plays the KillHover variants; for checked boxes checkStateCallback maps
        // them back to NormalCheck or FocusCheck.
        state = m_checked ? (focused ? s.focusCheckKillHover : s.normalCheckKillHover)
                          : (focused ? s.focusKillHover : s.normalKillHover);
    }
    setTreeState(state, &CheckBoxNode::checkStateCallback);
}

void CheckBoxNode::updateFocusState() {
    applyVisualState();
}

// Adds IsChecked to the button's table; writing it calls setChecked, which re-applies the visual
// state.
const PropertyTable& CheckBoxNode::getPropertyTable() const {
    static const PropertyTable table(
        ButtonNode::getPropertyTable(),
        {makePropertyAccessor<CPropertyDataBool, &CheckBoxNode::isChecked,
                              &CheckBoxNode::setChecked>("IsChecked")});
    return table;
}

void CheckBoxNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    ButtonNode::saveProperties(collection);
    // Only true is written, because unchecked is the default.
    if (m_checked) collection->setBool("IsChecked", true);
}

void CheckBoxNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    ButtonNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // Without the key, neither the flag nor the visual state changes.
    if (!findKey(*collection, "IsChecked", value)) return;
    m_checked = getPropertyValue<CPropertyDataBool>(value);
    applyVisualState();
}

}  // namespace vyk
