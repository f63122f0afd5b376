#pragma once

#include <cstdint>

#include "game/base/GameNodeTypes.h"
#include "game/level/DeviceNode.h"

namespace vyk {
class CEventNodeControlSignal;
class SpriteNode;
}  // namespace vyk

namespace velmora {

// A machine whose product the player puts together before it is made: a left choice (the glass)
// and a right choice (the fruit), each 1-3, picked on the machine's buttons and shown by a cursor
// above it. "SandwichMake" makes the variant named after both choices through the location's
// recharge. A machine with a background ("Bg") is the main one of a pair and passes its choices
// to the attached machine without one.
class GSandwichMachineNode : public GDeviceNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSandwichMachineNode);

    // No choice on a side.
    static constexpr int32_t kNoChoice = -1;

    GSandwichMachineNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                         vyk::SceneManager* sceneManager);
    ~GSandwichMachineNode() override;

    void instantiateTemplate() override;
    bool passToChildren(int32_t mode, vyk::CEvent* event) override;
    void setLevelScene(GGameLevelScene* scene) override;
    void showUpgradeUi(bool on, const UpgradeEntry* entry) override;
    void Show(vyk::NameId templateName) override;
    void Hide(vyk::NameId templateName) override;
    void startAction(vyk::NameId resource) override;
    void onServiceEnded(vyk::NameId resource) override;
    // Refused until both sides are chosen; the choices are cleared on the pair whatever the
    // inherited start answers.
    bool startRecharge(GStaffNode* recharger) override;
    void setState(int32_t state) override;
    using GDeviceNode::setState;

    static const vyk::EventHandlerMap& getEventHandlerMap();

    // A press of a choice button, of "SandwichMake" or of the machine; true when handled here.
    bool onChoiceButtonPressed(vyk::CEventNodeControlSignal* event);
    // Shows the cursor while the pointer is over the cursor area; never consumes the event.
    void updateCursor(const vyk::CEventMouse* event);
    // Each of the side's three buttons plays "Select" when it is the named one, else
    // "UnSelect" (-1 unselects all three). left: the "L" buttons.
    void showChoice(vyk::NameId buttonName, bool left);
    void refreshChoiceUi();
    // Moves the piece to the cursor's spot for the value through the "Move" animator of the
    // piece's state named like the button, then plays that state.
    void moveCursorPiece(vyk::BaseNode* piece, vyk::NameId buttonName, int32_t value);

    int32_t getLeftChoice() const { return m_leftChoice; }
    int32_t getRightChoice() const { return m_rightChoice; }
    void setChoices(int32_t left, int32_t right) {
        m_leftChoice = left;
        m_rightChoice = right;
    }
    GSandwichMachineNode* getMainMachine() const { return m_mainMachine; }
    GSandwichMachineNode* getAttachedMachine() const { return m_attachedMachine; }
    vyk::BaseNode* getBackground() const { return m_background; }
    vyk::BaseNode* getBody() const { return m_body; }
    vyk::BaseNode* getButtons() const { return m_buttons; }
    vyk::ControlNode* getMakeButton() const { return m_makeButton; }
    vyk::SpriteNode* getIcon() const { return m_icon; }
    vyk::BaseNode* getSelectorPart() const { return m_selectorPart; }
    vyk::BaseNode* getCursorArea() const { return m_cursorArea; }
    vyk::BaseNode* getCursor() const { return m_cursor; }
    vyk::BaseNode* getFruit() const { return m_fruit; }
    vyk::BaseNode* getGlass() const { return m_glass; }

private:
    // Hides the background and body of the upgraded looks, whose art includes them.
    void hideBuiltInParts();
    // The two modification counts of the product, false unless it has exactly two.
    bool productCounts(ResourceConfig*& product, int32_t& m1, int32_t& m2) const;
    void makeChosenVariant(ResourceConfig* product, int32_t m1, int32_t m2);
    void clearChoices();

    int32_t m_leftChoice = kNoChoice;
    int32_t m_rightChoice = kNoChoice;
    vyk::BaseNode* m_background = nullptr;
    vyk::BaseNode* m_body = nullptr;
    vyk::BaseNode* m_buttons = nullptr;
    vyk::ControlNode* m_makeButton = nullptr;
    vyk::SpriteNode* m_icon = nullptr;
    vyk::BaseNode* m_selectorPart = nullptr;
    GSandwichMachineNode* m_mainMachine = nullptr;
    GSandwichMachineNode* m_attachedMachine = nullptr;
    vyk::BaseNode* m_cursorArea = nullptr;
    vyk::BaseNode* m_cursor = nullptr;
    vyk::BaseNode* m_fruit = nullptr;
    vyk::BaseNode* m_glass = nullptr;
};

}  // namespace velmora
