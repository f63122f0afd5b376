/*
 * Runs a dance pad location. When a first client arrives, a random sequence of button steps is
 * drawn and shown one step at a time, and the player presses the lit button before a timer runs
 * out. A click notify scores the press through onButtonPressAccepted, and the control signal that
 * follows ends the step through onStepFinished. OnUpdate counts the step time down, draws the
 * progress sector and treats a timeout as a wrong answer followed by the end of the step. If the
 * dance ends with at least one right answer, every client on the pad is released into service and
 * paid by the share of right answers; if it ends with none, finishRound costs each client a heart
 * and its wish. A non-empty m_steps marks a running dance, and m_waitingClients and
 * m_releasedClients carry clients between ticks so that none stays held on the pad without a
 * dance.
 */
#include "game/level/SuperPadNode.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/scene/ControlNode.h"
#include "game/base/SoundCues.h"
#include "game/level/AchievementReporter.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelsConfiguration.h"
#include "game/widgets/EllipseSectorNode.h"

namespace velmora {

using namespace vyk;

namespace {

// Node and state names looked up in the pad's template; names() builds them once and every pad
// shares them.
struct SuperPadNames {
    NameId buttons{"Buttons"};
    NameId progress{"Progress"};
    NameId answers{"Answers"};
    NameId lights{"Lights"};
    NameId pads{"Pads"};
    NameId makeActive{"MakeActive"};
    NameId makeNormal{"MakeNormal"};
    NameId question{"Q"};
    NameId appear{"Appear"};
    NameId wrong{"W"};
    NameId miniAppear{"MiniAppear"};
    NameId miniDisappear{"MiniDisappear"};
    NameId idle{"Idle"};
    NameId off{"Off"};
    NameId action{"Action"};
    // The answer symbols of buttons 0 to 3.
    NameId symbols[4] = {NameId("U"), NameId("R"), NameId("D"), NameId("L")};
};

const SuperPadNames& names() {
    static const SuperPadNames n;
    return n;
}

// Steps of a dance when the client has neither a queue record nor a client config; stepCountFor
// still caps this at the number of buttons.
constexpr int32_t kDefaultClicks = 3;
// The step time of a pad outside a configured level.
constexpr int32_t kDefaultWaitTime = 5000;
// Horizontal offset of the mount points when two or more clients share the pad: the first client
// goes this far left, every other one this far right.
constexpr float kMountShift = 30.0f;
// The award counted by a dance of exactly three right answers.
constexpr int32_t kThreeStepsAward = 12;

// Adds the client only if it is not listed yet, so a client is released or restored once per
// listing.
void appendOnce(array<GClientNode*>& list, GClientNode* client) {
    for (GClientNode* listed : list)
        if (listed == client) return;
    list.push_back(client);
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GSuperPadNode, kNodeTypeIdLocationNode, kNodeTypeIdObjectNode,
                      kNodeTypeIdControlNode)

GSuperPadNode::GSuperPadNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GLocationNode(key, parent, sceneManager) {
    // The filter sees events before the pad's own handlers and hands input to the buttons; the
    // destructor removes it again.
    addHandlerBefore(&m_filter);
}

GSuperPadNode::~GSuperPadNode() {
    removeHandlerBefore(&m_filter);
}

// The base location's handlers plus the two button handlers: the click notify scores a press, and
// the control signal ends the step.
const EventHandlerMap& GSuperPadNode::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(GLocationNode::getEventHandlerMap(),
                              {eventHandlerRow<&GSuperPadNode::onButtonPressAccepted>(),
                               eventHandlerRow<&GSuperPadNode::onButtonPressed>()});
    return handlers;
}

// Gives input events to the buttons node, children first, and returns whether they took them;
// nothing goes down while the buttons are hidden or don't accept the event's category.
bool GSuperPadNode::ButtonsFilter::handle(CEvent* event) {
    BaseNode* buttons = m_pad.m_buttonsNode;
    // Only input goes down: node events rising from the buttons would come back to them.
    if (buttons == nullptr || event == nullptr || !event->isKindOf(kEventIdInput)) return false;
    if (!buttons->isVisible() || !buttons->acceptsCategoryOf(event)) return false;
    // Keeps the buttons node referenced for the length of the dispatch.
    const RefPtr<BaseNode> held = RefPtr<BaseNode>::share(buttons);
    return buttons->dispatch(kDispatchChildrenThenOwn, event);
}

// ---- template binding -------------------------------------------------------------------------

void GSuperPadNode::instantiateTemplate() {
    // Every bound pointer is cleared first, so a pad without a scene manager or template root
    // keeps nothing from an earlier binding.
    m_buttonsNode = nullptr;
    m_buttons.clear();
    m_progressSector = nullptr;
    m_answersNode = nullptr;
    m_lightsNode = nullptr;
    m_padsNode = nullptr;
    if (getSceneManager() == nullptr) return;
    GLocationNode::instantiateTemplate();
    ControlNode* root = getTemplateRoot();
    if (root == nullptr) return;
    const SuperPadNames& n = names();
    m_buttonsNode = root->findChild(n.buttons, 1);
    if (m_buttonsNode != nullptr) {
        // Each control-node child of Buttons becomes a button; its index in m_buttons is the value
        // a step names and selects the answer symbol it shows.
        for (BaseNode* child : m_buttonsNode->getChildren())
            if (child->isKindOf(kNodeTypeIdControlNode))
                m_buttons.push_back(static_cast<ControlNode*>(child));
        // The progress sector is optional and is used only if it is an ellipse sector node.
        BaseNode* progress = m_buttonsNode->findChild(n.progress, 1);
        if (progress != nullptr && progress->isKindOf(kNodeTypeIdEllipseSectorNode))
            m_progressSector = static_cast<GEllipseSectorNode*>(progress);
    }
    m_answersNode = root->findChild(n.answers, 1);
    m_lightsNode = root->findChild(n.lights, 1);
    m_padsNode = root->findChild(n.pads, 1);
}

// ---- location operations ----------------------------------------------------------------------

bool GSuperPadNode::isClientHeld() const {
    return true;
}

// Every arriving client goes through startRound, but only the first one can start a dance.
int32_t GSuperPadNode::addClient(GClientNode* client) {
    return startRound(client);
}

void GSuperPadNode::removeClient(GClientNode* client) {
    // A client that leaves is neither released later nor touched again.
    for (uint32_t i = m_waitingClients.size(); i-- > 0;)
        if (m_waitingClients[i] == client) m_waitingClients.erase(i);
    // Both lists are walked from the end, so erasing an entry never skips the next one.
    for (uint32_t i = m_releasedClients.size(); i-- > 0;)
        if (m_releasedClients[i] == client) m_releasedClients.erase(i);
    GLocationNode::removeClient(client);
    // The remaining clients are placed again, because the mount points depend on how many clients
    // share the pad.
    placeClients();
}

void GSuperPadNode::onClientsEmptied() {
    GLocationNode::onClientsEmptied();
    // A dance still running when the last client goes ends as a failure; after a finished dance
    // m_steps is empty and this does nothing.
    finishRound();
}

bool GSuperPadNode::isFree() const {
    // Without a location config the pad never counts as free.
    LocationConfig* config = getLocationConfig();
    return config != nullptr &&
           static_cast<int32_t>(getClients().size()) < config->MaxServingClients;
}

bool GSuperPadNode::handlesOwnService() const {
    return true;
}

float GSuperPadNode::getMoneyFactor() const {
    // A client served without a dance (or before any answer) pays in full.
    if (m_answersGiven <= 0) return 1.0f;
    // Pay scales with the share of right answers: 2 right out of 3 answered gives about 0.667.
    return static_cast<float>(m_correctAnswers) / static_cast<float>(m_answersGiven);
}

vector2d GSuperPadNode::getClientMountPoint(GClientNode* client) const {
    vector2d point = GLocationNode::getClientMountPoint(client);
    const array<GClientNode*>& clients = getClients();
    if (clients.size() > 1) point.x += clients[0] == client ? -kMountShift : kMountShift;
    return point;
}

vector2d GSuperPadNode::getActionClientMountPoint(GClientNode* client) const {
    vector2d point = GLocationNode::getActionClientMountPoint(client);
    const array<GClientNode*>& clients = getClients();
    if (clients.size() > 1) point.x += clients[0] == client ? -kMountShift : kMountShift;
    return point;
}

void GSuperPadNode::setState(int32_t state) {
    GLocationNode::setState(state);
    const SuperPadNames& n = names();
    if (state == kLocationReady) {
        if (m_lightsNode != nullptr) m_lightsNode->setTreeState(n.idle);
        if (m_padsNode != nullptr) m_padsNode->setTreeState(n.off);
    } else if (state == kLocationAction) {
        if (m_lightsNode != nullptr) m_lightsNode->setTreeState(n.action);
        if (m_padsNode != nullptr) m_padsNode->setTreeState(n.action);
    }
}

// ---- the dance ----------------------------------------------------------------------------------

int32_t GSuperPadNode::stepCountFor(const GClientNode* client) const {
    int32_t clicks = kDefaultClicks;
    // A queue record's Cl takes precedence over the client config's SuperPadClicks.
    if (client != nullptr) {
        if (const QueueClient* record = client->getQueueClient())
            clicks = record->Cl;
        else if (const ClientConfig* config = client->getClientConfig())
            clicks = config->SuperPadClicks;
    }
    const auto buttons = static_cast<int32_t>(m_buttons.size());
    // The count is capped at the number of buttons and floored at zero: 5 clicks on four buttons
    // gives 4, and -2 gives 0.
    if (clicks > buttons) clicks = buttons;
    return clicks > 0 ? clicks : 0;
}

int32_t GSuperPadNode::startRound(GClientNode* client) {
    const int32_t index = GLocationNode::addClient(client);
    const array<GClientNode*>& clients = getClients();
    const int32_t count = client != nullptr ? stepCountFor(client) : 0;
    // A dance starts only for the first client on a pad that has buttons and at least one step for
    // that client; a client arriving during a dance joins it and is released with the others if it
    // succeeds.
    if (m_buttonsNode != nullptr && client != nullptr && clients.size() < 2 && count > 0) {
        const SuperPadNames& n = names();
        m_correctAnswers = 0;
        m_answersGiven = 0;
        if (m_answersNode != nullptr) m_answersNode->setTreeState(n.question);
        setTreeState(n.miniAppear);
        // Every button twice, so that one comes up at most twice in a dance.
        array<int32_t> pool;
        for (uint32_t i = 0; i < m_buttons.size(); ++i) {
            pool.push_back(static_cast<int32_t>(i));
            pool.push_back(static_cast<int32_t>(i));
        }
        GGameLevelScene* level = getLevelScene();
        CRandom* random = level != nullptr ? level->getRandom() : nullptr;
        m_steps.clear();
        // Draws without replacement: the drawn entry is overwritten by the last one and the last
        // is removed. Without a random source every draw is 0, so four buttons and three steps
        // turn the pool 0,0,1,1,2,2,3,3 into the steps 0, 3, 3.
        while (static_cast<int32_t>(m_steps.size()) < count && !pool.empty()) {
            const uint32_t draw = random != nullptr ? random->next() : 0u;
            const uint32_t k = draw % pool.size();
            m_steps.push_back(pool[k]);
            pool[k] = pool[pool.size() - 1];
            pool.erase(pool.size() - 1);
        }
        showStep();
    } else if (!clients.empty() && m_steps.empty()) {
        // Also a first client with no steps to dance: it must not stand on the pad for ever.
        appendOnce(m_waitingClients, clients[clients.size() - 1]);
    }
    placeClients();
    return index;
}

int32_t GSuperPadNode::stepWaitTime() const {
    GGameLevelScene* level = getLevelScene();
    const LevelConfig* config = level != nullptr ? level->getLevelConfig() : nullptr;
    const int32_t wait = config != nullptr ? config->SuperDanceClickWaitTime : kDefaultWaitTime;
    // A negative time from the levels file runs out at once (and counts down without overflow).
    return wait > 0 ? wait : 0;
}

void GSuperPadNode::showStep() {
    if (m_buttons.empty() || m_steps.empty()) return;
    const SuperPadNames& n = names();
    m_buttonsNode->setVisible(true);
    // A step naming no button (the buttons changed under the dance) lights none and runs out.
    const int32_t current = m_steps[0];
    // Only the button at the current step's index is made active, and every button is enabled.
    for (uint32_t i = 0; i < m_buttons.size(); ++i) {
        ControlNode* button = m_buttons[i];
        button->setTreeState(static_cast<int32_t>(i) == current ? n.makeActive : n.makeNormal);
        button->setEnabled(true);
    }
    // Each step restarts the full countdown, and clients on the pad cannot be hit while it runs.
    m_stepTimeLeft = stepWaitTime();
    for (GClientNode* client : getClients())
        client->setCanBeHit(false);
}

// Records one answer in the slot at index m_answersGiven: a right answer sets the step's symbol
// and then Appear, a wrong one sets W. Answers beyond the last slot are counted but not shown.
void GSuperPadNode::onStepAnswered(bool correct) {
    const SuperPadNames& n = names();
    const int32_t slotCount =
        m_answersNode != nullptr ? static_cast<int32_t>(m_answersNode->getChildren().size()) : 0;
    BaseNode* slot = m_answersGiven >= 0 && m_answersGiven < slotCount
                         ? m_answersNode->getChildren()[static_cast<uint32_t>(m_answersGiven)]
                         : nullptr;
    if (correct) {
        ++m_correctAnswers;
        playCue(kCueSuperPadButtonClicked, false);
        // Symbols exist only for values 0 to 3, so a right answer on any further button shows no
        // symbol.
        const int32_t value = m_steps.empty() ? -1 : m_steps[0];
        if (slot != nullptr && value >= 0 && value < 4) {
            slot->setState(n.symbols[value]);
            slot->setState(n.appear);
        }
    } else {
        playCue(kCueSuperPadFail, false);
        if (slot != nullptr) slot->setState(n.wrong);
    }
    ++m_answersGiven;
}

// Starts the client's service with its wish's hearts boost and lists the client, so
// restoreReleasedClients makes it hittable again once the service is over.
void GSuperPadNode::releaseClient(GClientNode* client) {
    if (ResourceConfig* wish = client->getCurrentWish()) client->addHearts(wish->HeartsBoost);
    client->playMoodAnimation(true, true);
    client->startService(false, 1.0f);
    client->setCanBeHit(false);
    appendOnce(m_releasedClients, client);
}

void GSuperPadNode::onStepFinished() {
    if (m_steps.empty()) return;
    // The dance fails only on its last step with no right answer so far. For example, with three
    // steps all answered wrong, the first two are dropped and the third ends the round; one right
    // answer among the three lets the dance succeed.
    if (m_steps.size() == 1 && m_correctAnswers == 0) {
        finishRound();
        return;
    }
    m_steps.erase(0);
    if (!m_steps.empty()) {
        showStep();
        return;
    }
    // The dance succeeded.
    const array<GClientNode*> clients(getClients());
    // Walks a copy of the client list, so a call that changes the pad's clients cannot disturb the
    // loop.
    for (GClientNode* client : clients)
        releaseClient(client);
    playResult();
    // The award needs exactly three right answers, whatever the number of steps: four steps with
    // three right also count.
    if (m_correctAnswers != 3) return;
    GGameLevelScene* level = getLevelScene();
    IAchievementReporter* awards = level != nullptr ? level->getAchievementReporter() : nullptr;
    if (awards == nullptr || !awards->report(kThreeStepsAward, 1)) return;
    // The award message goes to the parent only when report returns true; the pad drops its own
    // reference after sending.
    GAwardUnlockedMessage* unlocked = new GAwardUnlockedMessage(kThreeStepsAward);
    sendToParent(this, unlocked);
    unlocked->drop();
}

void GSuperPadNode::playResult() {
    string count;
    count.appendInt(m_correctAnswers);
    // Shows the result as the tree state named by the count of right answers, for example "2",
    // then plays MiniDisappear.
    setTreeState(NameId(count));
    setTreeState(names().miniDisappear);
}

void GSuperPadNode::finishRound() {
    // Returns at once when no dance runs, so a round that has ended is never failed a second time.
    if (m_steps.empty()) return;
    m_steps.clear();
    const array<GClientNode*> clients(getClients());
    for (GClientNode* client : clients) {
        client->playMoodAnimation(false, true);
        client->addHearts(-1.0f);
        // The failed dance is over for the client: without dropping the wish it would be
        // taken up again at once, held on the pad with no dance to end it.
        ClientWishListConfig* order = client->currentOrder();
        if (order != nullptr && client->canBeServedAt(this)) order->Name = NameId();
        client->nextWish();
        client->setCanBeHit(true);
    }
    playResult();
}

void GSuperPadNode::placeClients() {
    const array<GClientNode*> clients(getClients());
    for (GClientNode* client : clients)
        client->placeAtLocation();
}

// A released client stays listed while it is serving itself, served by staff or waiting for staff;
// in any other state it leaves the list and, unless it is leaving, becomes hittable again.
void GSuperPadNode::restoreReleasedClients() {
    for (uint32_t i = m_releasedClients.size(); i-- > 0;) {
        GClientNode* client = m_releasedClients[i];
        const int32_t state = client->getClientState();
        if (state == SelfServing || state == ServedByStaff || state == WaitingForStaff) continue;
        if (state != Leaving) client->setCanBeHit(true);
        m_releasedClients.erase(i);
    }
}

// While no dance runs, a client that is ready for service is queued for release on the next tick,
// because nothing would start a dance for it.
void GSuperPadNode::holdNoClientWithoutDance() {
    for (GClientNode* client : getClients()) {
        if (client->getClientState() == ReadyForService) appendOnce(m_waitingClients, client);
    }
}

// ---- input --------------------------------------------------------------------------------------

bool GSuperPadNode::pressedOnButtons(CEventNodeSender* event, BaseNode*& pressed) const {
    // A press counts only during a dance and only from a direct child of the Buttons node.
    pressed = event != nullptr ? event->getSender() : nullptr;
    return !m_steps.empty() && m_buttonsNode != nullptr && pressed != nullptr &&
           pressed->getParent() == m_buttonsNode;
}

bool GSuperPadNode::onButtonPressAccepted(CEventNodeClickNotify* event) {
    GGameLevelScene* level = getLevelScene();
    // The level may take the event first, and then the pad does not score it.
    if (level != nullptr && level->handleLevelEvent(event)) return true;
    BaseNode* pressed = nullptr;
    if (!pressedOnButtons(event, pressed)) return false;
    // The answer is right when the pressed node is the button at the current step's index; a step
    // that names no button makes every press wrong.
    const int32_t current = m_steps[0];
    const bool correct = current >= 0 && current < static_cast<int32_t>(m_buttons.size()) &&
                         pressed == m_buttons[static_cast<uint32_t>(current)];
    onStepAnswered(correct);
    return true;
}

bool GSuperPadNode::onButtonPressed(CEventNodeControlSignal* event) {
    GGameLevelScene* level = getLevelScene();
    if (level != nullptr && level->handleLevelEvent(event)) return true;
    BaseNode* pressed = nullptr;
    if (!pressedOnButtons(event, pressed)) return false;
    // The control signal that follows a press ends the step, whether the press was right or wrong.
    onStepFinished();
    return true;
}

// ---- tick ---------------------------------------------------------------------------------------

bool GSuperPadNode::OnUpdate(int32_t elapsed) {
    GGameLevelScene* level = getLevelScene();
    // While the level is paused nothing runs, including the base update and the countdown.
    if (level != nullptr && level->isPaused()) return true;
    if (!m_waitingClients.empty()) {
        const array<GClientNode*> waiting(m_waitingClients);
        m_waitingClients.clear();
        for (GClientNode* client : waiting)
            releaseClient(client);
    }
    restoreReleasedClients();
    if (m_steps.empty()) holdNoClientWithoutDance();
    GLocationNode::OnUpdate(elapsed);
    if (m_steps.empty()) return true;
    m_stepTimeLeft -= elapsed;
    const int32_t wait = stepWaitTime();
    if (m_progressSector != nullptr && wait >= 1) {
        // Share of the step time used, drawn as an angle: with a wait of 5000 and 3750 left, done
        // is 0.25 and the sector spans 0 to 90. A zero wait draws nothing.
        const float done = 1.0f - static_cast<float>(m_stepTimeLeft) / static_cast<float>(wait);
        m_progressSector->setAngle1(0);
        m_progressSector->setAngle2(static_cast<int32_t>(std::floor(done * 360.0f + 0.5f)));
    }
    // A step times out only once the time left is below zero, so a remainder of exactly 0 waits
    // one more tick; a zero wait times out on the first tick with a positive elapsed.
    if (m_stepTimeLeft < 0) {
        // Running out of time counts as a wrong answer.
        onStepAnswered(false);
        onStepFinished();
    }
    return true;
}

}  // namespace velmora
