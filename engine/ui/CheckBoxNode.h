#pragma once

#include "engine/ui/ButtonNode.h"

namespace vyk {

// A two-state button: every accepted press flips the checked flag, shows it through the check
// states of the template ("NormalCheck", "FocusCheckHover", ...) and tells the parent with
// event 67. It takes the focus when the pointer enters it.
class CheckBoxNode : public ButtonNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdCheckBoxNode);

    CheckBoxNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);

    const PropertyTable& getPropertyTable() const override;
    // The flag is copied; the visual state follows at its next application.
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void instantiateTemplate() override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    bool press() override;
    void enterPressState() override;
    // A check box never shows "Pressed" or "KillPressed".
    void updateStateAfterPress() override;
    void updatePressedState() override;
    void updateIdleState() override;
    void updateFocusState() override;

    // Plays the state chosen from checked, enabled, focused and hovered; even while pressed.
    virtual void applyVisualState();

    // Posts nothing.
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    // The check states' fallbacks, then the control's.
    static NameId checkStateCallback(NameId state);

private:
    bool m_checked = false;
};

}  // namespace vyk
