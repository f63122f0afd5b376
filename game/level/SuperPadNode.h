#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NodeEvents.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/LocationNode.h"

namespace vyk {
class ControlNode;
}

namespace velmora {

class GEllipseSectorNode;

// A dance location with its own click game: a client stepping on starts a dance of button
// steps. One button is lit at a time and the player has a fixed time to click it; every answer
// shows on a row of answer slots. A dance with at least one right answer ends with the clients
// on the pad served, paid by the share of right answers; an all-wrong dance costs each of them
// a heart.
class GSuperPadNode : public GLocationNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSuperPadNode);

    GSuperPadNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GSuperPadNode() override;

    void instantiateTemplate() override;
    bool OnUpdate(int32_t elapsed) override;

    // ---- location operations ----------------------------------------------------------------

    // Always: the pad's clients are served by its own game, not by a click on them.
    bool isClientHeld() const override;
    // startRound.
    int32_t addClient(GClientNode* client) override;
    void removeClient(GClientNode* client) override;
    void onClientsEmptied() override;
    // Room for one more client (MaxServingClients), whatever the state.
    bool isFree() const override;
    bool handlesOwnService() const override;
    // Right answers / answers given; 1 before any answer.
    float getMoneyFactor() const override;
    vyk::vector2d getClientMountPoint(GClientNode* client) const override;
    vyk::vector2d getActionClientMountPoint(GClientNode* client) const override;
    void setState(int32_t state) override;
    using GLocationNode::setState;

    // ---- the dance ----------------------------------------------------------------------------

    // The addClient override: the first client on the pad starts a dance, one arriving while
    // none runs waits for the next tick and is served without one.
    int32_t startRound(GClientNode* client);
    // Lights the current step's button and restarts the step's time.
    void showStep();
    void onStepAnswered(bool correct);
    void onStepFinished();
    // Ends a dance without success (nothing while none runs).
    void finishRound();
    // The steps a first client dances: its queue record's clicks, else its configuration's,
    // at most one per button.
    int32_t stepCountFor(const GClientNode* client) const;

    // Events 64 and 66 of the pad's buttons.
    bool onButtonPressAccepted(vyk::CEventNodeClickNotify* event);
    bool onButtonPressed(vyk::CEventNodeControlSignal* event);

    static const vyk::EventHandlerMap& getEventHandlerMap();

    bool isDanceRunning() const { return !m_steps.empty(); }
    const array<int32_t>& getSteps() const { return m_steps; }
    int32_t getCorrectAnswers() const { return m_correctAnswers; }
    int32_t getAnswersGiven() const { return m_answersGiven; }
    int32_t getStepTimeLeft() const { return m_stepTimeLeft; }
    const array<GClientNode*>& getWaitingClients() const { return m_waitingClients; }
    vyk::BaseNode* getButtonsNode() const { return m_buttonsNode; }
    const array<vyk::ControlNode*>& getButtons() const { return m_buttons; }
    GEllipseSectorNode* getProgressSector() const { return m_progressSector; }
    vyk::BaseNode* getAnswersNode() const { return m_answersNode; }
    vyk::BaseNode* getLightsNode() const { return m_lightsNode; }
    vyk::BaseNode* getPadsNode() const { return m_padsNode; }

private:
    // Before the pad's own table: input goes on to the buttons, which live under the template
    // root and so are no listed children of the pad.
    class ButtonsFilter final : public vyk::IEventHandler {
    public:
        explicit ButtonsFilter(GSuperPadNode& pad) : m_pad(pad) {}
        bool handle(vyk::CEvent* event) override;

    private:
        GSuperPadNode& m_pad;
    };

    // Hearts of the wish, happy mood, the service started; out of reach until it ends.
    void releaseClient(GClientNode* client);
    // Clients released after a dance take clicks again once their service is over.
    void restoreReleasedClients();
    // A client ready on the pad while no dance runs would be held for ever: it waits for the
    // next tick and is served without a dance.
    void holdNoClientWithoutDance();
    void playResult();
    void placeClients();
    int32_t stepWaitTime() const;
    bool pressedOnButtons(vyk::CEventNodeSender* event, vyk::BaseNode*& pressed) const;

    ButtonsFilter m_filter{*this};
    vyk::BaseNode* m_buttonsNode = nullptr;
    array<vyk::ControlNode*> m_buttons;
    GEllipseSectorNode* m_progressSector = nullptr;
    vyk::BaseNode* m_answersNode = nullptr;
    int32_t m_stepTimeLeft = 0;
    array<int32_t> m_steps;
    int32_t m_correctAnswers = 0;
    int32_t m_answersGiven = 0;
    array<GClientNode*> m_waitingClients;
    vyk::BaseNode* m_lightsNode = nullptr;
    vyk::BaseNode* m_padsNode = nullptr;
    array<GClientNode*> m_releasedClients;
};

}  // namespace velmora
