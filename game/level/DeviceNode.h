#pragma once

#include <cstdint>

#include "game/base/GameNodeTypes.h"
#include "game/level/LocationNode.h"

namespace velmora {

// The base of every machine: a location whose template is instantiated only inside a scene
// manager and whose tick never leaves its updater.
class GDeviceNode : public GLocationNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdDeviceNode);

    GDeviceNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GDeviceNode() override;

    void instantiateTemplate() override;
    bool OnUpdate(int32_t elapsed) override;
};

// A machine that turns a brought resource into its one product, which then fills by the
// location's recharge cycle.
class GConverterNode : public GDeviceNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdConverterNode);

    GConverterNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GConverterNode() override;

    void setLevelScene(GGameLevelScene* scene) override;
    bool needsRecharge() const override;
    bool acceptsItem(vyk::NameId item) const override;
    bool takeItem(GStaffNode* staff, ResourceConfig* item) override;
    void showRecharging() override;
    void showRechargeEnded() override;

    bool hasProduct() const { return !m_providedResources.empty(); }
};

// A machine with drink buttons: a press chooses which drink the next take fetches.
class GDrinksMachineNode : public GDeviceNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdDrinksMachineNode);

    GDrinksMachineNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);
    ~GDrinksMachineNode() override;

    bool onLoaded() override;
    void instantiateTemplate() override;
    bool passToChildren(int32_t mode, vyk::CEvent* event) override;
    void setState(int32_t state) override;
    void getOfferedItem(vyk::NameId& item) const override;
    bool selectItem(GStaffNode* staff, vyk::NameId item) override;
    void resetItem(GStaffNode* staff, vyk::NameId item, bool taken) override;

    // A drink button's press, or a press on the machine itself.
    bool onControlPressed(vyk::CEventNodeControlSignal* event);

    static const vyk::EventHandlerMap& getEventHandlerMap();

    vyk::NameId getSelectedDrink() const { return m_selectedDrink; }
    void setSelectedDrink(vyk::NameId drink) { m_selectedDrink = drink; }
    vyk::BaseNode* getButtons() const { return m_buttons; }
    vyk::BaseNode* getSelectorPart() const { return m_selectorPart; }

private:
    vyk::BaseNode* m_buttons = nullptr;
    vyk::BaseNode* m_selectorPart = nullptr;
    // The drink of this machine the client asks for, or no name.
    vyk::NameId drinkAskedBy(const GClientNode* client) const;
    // The drink some client asks for that the heroine does not hold.
    vyk::NameId askedDrink() const;
    // What a take without a chosen drink fetches: first for the clients the staff member is
    // on the way to serve.
    vyk::NameId drinkFor(const GStaffNode* staff) const;

    vyk::NameId m_selectedDrink;
};

}  // namespace velmora
