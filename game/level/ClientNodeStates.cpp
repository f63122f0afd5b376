// The client's states: entering them, the per-frame update, falling hearts and giving up.
#include <cmath>

#include "engine/core/EngineServices.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/scene/TextNode.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientNames.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"

namespace velmora {

using namespace vyk;

// Without engine services or a random generator the countdown is always kIdleMin; otherwise it is
// drawn between kIdleMin and kIdleMax.
int32_t GClientNode::drawIdleCountdown() const {
    CRandom* random = getEngineServices() != nullptr ? getEngineServices()->getRandom() : nullptr;
    if (random == nullptr) return kIdleMin;
    return static_cast<int32_t>(random->randMwcRange(kIdleMin, kIdleMax));
}

// Hands the event to the parent node. Callers hold it in an adopted RefPtr, which releases it
// after the send.
void GClientNode::postUp(CEvent* message) {
    sendToParent(this, message);
}

// m_stateTime restarts even when the state does not change, which also restarts the talk timer.
// Only a real change posts the message, carrying both the new and the old state.
void GClientNode::setState(int32_t state) {
    const int32_t old = m_state;
    m_state = state;
    m_stateTime = 0;
    if (state != old) {
        const RefPtr<CEvent> message =
            RefPtr<CEvent>::adopt(new GClientStateChangedMessage(this, state, old));
        postUp(message.get());
    }
    switch (state) {
        case Waiting:
        case CheckingOut:
            playStandAnimation();
            break;
        case WantsItem:
            playWantItemAnimation();
            break;
        case Leaving:
            // A leaving client can no longer be hit. When its goodbye animation finishes,
            // onAnimationFinished removes it from its parent.
            setCanBeHit(false);
            playGoodbye();
            break;
        default:
            break;
    }
    // Each of the four waiting-like states starts with a fresh idle countdown for
    // updateIdleAnimation.
    if (state == Waiting || state == ReadyForService || state == WantsItem || state == CheckingOut)
        m_idleCountdown = drawIdleCountdown();
    // Any state entry ends a running talk. In a waiting state, OnUpdate starts it again once
    // TalksWaitTime has passed.
    if (m_config != nullptr && m_config->TalksWaitTime != -1 && m_talkActive) {
        setTalkIndicator(false);
        applyTalk(false);
    }
    updateHeartIcons();
}

// A null server keeps the server already remembered. ReadyForService moves to WaitingForStaff and
// WantsItem moves to WaitingForItem; other states only refresh the want icons.
void GClientNode::requestService(BaseNode* server) {
    if (server != nullptr) m_calledServer = server;
    if (m_state == ReadyForService) {
        m_actionPanelPending = false;
        setState(WaitingForStaff);
    } else if (m_state == WantsItem) {
        m_actionPanelPending = false;
        setState(WaitingForItem);
    }
    refreshWantIcons(false);
}

void GClientNode::assignServer(GStaffNode* staff) {
    // Only the called server: the client's own staff comes with beginStaffService. Setting it
    // here sent a client back to "waiting for staff" after an item during a self-served order.
    requestService(staff);
}

// The called server is cleared in every state, but only a client in WaitingForStaff takes the
// staff member. It then resets its owed hearts, enters ServedByStaff and starts the service
// animation at speed 1.
void GClientNode::beginStaffService(GStaffNode* staff) {
    m_calledServer = nullptr;
    if (m_state == WaitingForStaff) {
        m_owedHearts = 0.0f;
        m_staff = staff;
        setState(ServedByStaff);
        if (ResourceConfig* r = currentResource()) {
            startServiceAnimation(r, 1.0f);
            if (m_location != nullptr) m_location->startAction(r->Name);
        }
    }
    refreshWantIcons(false);
}

// Without force, only the listed waiting, stopped or choosing states may start. The animation
// starts only when the configuration has a timing for the resource. With staff the client waits
// while the staff continues serving; without staff it serves itself at the location.
void GClientNode::startService(bool force, float speed) {
    if (!force && m_state != Waiting && m_state != ReadyForService && m_state != Stopped &&
        m_state != WantsItem && m_state != WaitingForItem && m_state != ChoosingAction)
        return;
    m_actionPanelPending = false;
    ResourceConfig* r = currentResource();
    if (r != nullptr && m_config != nullptr && timingFor(r->Name) != nullptr) {
        startServiceAnimation(r, speed);
        if (m_location != nullptr) m_location->startAction(r->Name);
    }
    if (m_staff != nullptr) {
        setState(WaitingForStaff);
        m_staff->continueServing(this);
    } else {
        setState(SelfServing);
        placeAtLocation();
    }
    addHearts(0.0f);
    refreshWantIcons(false);
}

// While this client or the one it follows is being dragged, OnUpdate skips hearts, idle animations
// and talking.
bool GClientNode::isDraggedOrFollowsDragged() const {
    GGameLevelScene* level = getLevelScene();
    GClientNode* dragged = level != nullptr ? level->getDraggedClient() : nullptr;
    if (dragged == nullptr) return false;
    return dragged == this || dragged->hasFollower(this);
}

// A paused level returns before anything advances, so neither m_age nor m_stateTime counts paused
// time.
bool GClientNode::OnUpdate(int32_t elapsed) {
    GGameLevelScene* level = getLevelScene();
    if (level != nullptr && level->isPaused()) return true;
    // The walk may drop the last outside reference (a goodbye removal): keep alive to the end.
    const RefPtr<GClientNode> self = RefPtr<GClientNode>::share(this);
    GCharacterNode::OnUpdate(elapsed);
    if (s_showNames && m_nameLabel != nullptr && m_nameLabel->getText().empty())
        m_nameLabel->setText(stringw::fromChars(getName().getString().c_str()));
    m_age += elapsed;
    m_stateTime += elapsed;
    // The timers still advance first. The node then reports false once it is detached or leaving.
    if (getParent() == nullptr || m_state == Leaving) return false;

    switch (m_state) {
        case Waiting:
        case ReadyForService:
        case WaitingForStaff:
        case WantsItem:
        case WaitingForItem:
        case CheckingOut: {
            // A pending animation plays only in Waiting or ReadyForService; in the other waiting
            // states it is discarded by the clearing below.
            if (!m_pendingAnimation.isEmpty()) {
                if (m_state == Waiting || m_state == ReadyForService) {
                    playAnimation(m_pendingAnimation);
                    if (!m_pendingCue.isEmpty()) playCue(m_pendingCue, true);
                }
            }
            m_pendingAnimation = NameId();
            m_pendingCue = NameId();
            if (m_state == WantsItem || m_state == WaitingForItem) rotateItemRequests(elapsed);
            if (isDraggedOrFollowsDragged()) return true;
            updateHearts(elapsed, true);
            // updateHearts can end in giveUp; if the client is now Leaving, the rest of the frame
            // is skipped.
            if (m_state == Leaving) return true;
            updateIdleAnimation(elapsed);
            // Talkers start after waiting long enough in their state.
            if (m_location != nullptr && m_location->getLocationConfig() != nullptr &&
                m_config != nullptr && m_config->TalksWaitTime != -1 &&
                m_stateTime >= m_config->TalksWaitTime && !m_talkActive && m_discarders.empty()) {
                setTalkIndicator(true);
                applyTalk(true);
            }
            break;
        }
        case ServedByStaff:
        case SelfServing: {
            // Hearts drain during service only with a talk rate. Otherwise the heart icons are
            // refreshed once they are visible and the client is older than 2000 ms.
            if (m_talkRate != 0.0f) {
                updateHearts(elapsed, false);
                if (m_state == Leaving) return true;
            } else if (m_heartsHolder != nullptr && m_heartsHolder->isVisible() && m_age > 2000) {
                updateHeartIcons();
            }
            // A pending animation waits while an animation is locked and plays as soon as the lock
            // clears.
            if (m_lockedAnimation.isEmpty() && !m_pendingAnimation.isEmpty()) {
                playAnimation(m_pendingAnimation);
                if (!m_pendingCue.isEmpty()) playCue(m_pendingCue, false);
                m_pendingAnimation = NameId();
                m_pendingCue = NameId();
            }
            ClientWishListConfig* order = currentOrder();
            ResourceConfig* r = currentOrderResource();
            float served = order != nullptr ? order->ServiceTime : 0.0f;
            // Progress is stored in the order itself and grows by elapsed time times the speed
            // factors. For example, 16 ms with factors 1 × 1.5 × 2 adds 48.
            if (order != nullptr && m_lockedAnimation.isEmpty()) {
                float mul = m_streetDancerMul * m_servingSpeedMul;
                if (m_location != nullptr && m_location->getLocationConfig() != nullptr)
                    mul *= m_location->getLocationConfig()->ServingMul;
                order->ServiceTime += static_cast<float>(elapsed) * mul;
                served = order->ServiceTime;
            }
            if (r != nullptr && m_lockedAnimation.isEmpty()) {
                // The progress is truncated to whole units. If an item request becomes due, the
                // icons are refreshed in both modes and the frame ends there.
                if (raiseDueItemRequest(static_cast<int32_t>(served), r->Name)) {
                    refreshWantIcons(false);
                    refreshWantIcons(true);
                    return true;
                }
            }
            if (m_state == ServedByStaff) {
                // m_staff is cleared before finishWork, so the staff callback already sees the
                // client as unattended. Until then the staff shows a fraction: 300 of 1200 served
                // gives 0.25.
                if (static_cast<float>(m_totalStaffServeTime) <= served) {
                    GStaffNode* staff = m_staff;
                    m_staff = nullptr;
                    if (staff != nullptr) staff->finishWork(this);
                    setState(SelfServing);
                } else if (m_staff != nullptr && m_totalStaffServeTime > 0) {
                    m_staff->setServiceProgress(served / static_cast<float>(m_totalStaffServeTime));
                }
            } else if (m_state == SelfServing) {
                // The order completes at the staff time plus the self time, for example 1200 + 800
                // = 2000. Before that, any stopper halts the service and tells the location it
                // ended.
                if (static_cast<float>(m_totalStaffServeTime + m_totalSelfServeTime) <= served) {
                    finishOrder(r, order);
                } else if (!m_stoppers.empty()) {
                    if (m_location != nullptr && order != nullptr)
                        m_location->onServiceEnded(order->Name);
                    setState(Stopped);
                    playStandAnimation();
                }
            }
            refreshWantIcons(true);
            return true;
        }
        case Stopped:
            // Service resumes, unforced at speed 1, once every stopper is gone; until then the
            // client waits, losing hearts like any waiting client.
            if (m_stoppers.empty()) {
                startService(false, 1.0f);
            } else {
                updateHearts(elapsed, true);
                if (m_state == Leaving) return true;
                updateIdleAnimation(elapsed);
            }
            break;
        default:
            break;
    }
    return true;
}

// rate is seconds per heart. A waiting client without a talk rate uses the queue rate until it has
// visited a location, and the scene rate after that.
void GClientNode::updateHearts(int32_t elapsed, bool waiting) {
    float rate = m_talkRate;
    if (waiting && m_talkRate == 0.0f) {
        rate = 0.0f;
        if (m_config != nullptr)
            rate = m_visitedLocationCount == 0 ? m_config->SecondsPerHeartQueue
                                               : m_config->SecondsPerHeartScene;
    }
    GGameLevelScene* level = getLevelScene();
    const float old = m_hearts;
    // No hearts are lost during a tutorial. For example, 500 ms at a rate of 10 removes 0.05
    // hearts before the level and location factors are applied.
    if (rate > 0.0f && (level == nullptr || level->getTutorial() == nullptr)) {
        float decrease = static_cast<float>(elapsed) * 0.001f / rate;
        if (level != nullptr && level->getLevelConfig() != nullptr)
            decrease *= level->getLevelConfig()->ClientHappinessDecreaseMul;
        if (m_location != nullptr && m_location->getLocationConfig() != nullptr)
            decrease *= m_location->getLocationConfig()->HeartsDecMul;
        m_hearts -= decrease;
    }
    // The check runs even when nothing drained this frame, so any client at zero gives up.
    if (m_hearts <= 0.0f) {
        giveUp();
        return;
    }
    const ClientNames& n = clientNames();
    const NameId current = m_currentAnimation;
    // These are the animations a mood reaction may replace; others are left to finish.
    const bool idle = current == n.stand || current == n.stand1 || current == n.upset ||
                      current == n.mouseOverKill || current == n.killFocus ||
                      current == n.less2HeartsTo;
    // Crossing below 2 plays the angry cue and returns before the heart-minus check, so only one
    // cue sounds. The drop animation plays only for an idle waiting client with nothing pending or
    // locked and no one in its group hovered.
    if (m_hearts < 2.0f && old >= 2.0f) {
        const bool hovered = isHovered() || (m_leader != nullptr && m_leader->isHovered()) ||
                             (m_follower != nullptr && m_follower->isHovered());
        if (waiting && idle && m_pendingAnimation.isEmpty() && m_lockedAnimation.isEmpty() &&
            !hovered)
            playAnimation(n.less2HeartsTo);
        updateBodyHighlight(heroCarried());
        playCue(cueByGender(kCueClientAngryM, kCueClientAngryW), false);
        updateHeartIcons();
        return;
    }
    // A whole heart is counted lost when the integer part falls. Old 3.2 with new 2.9 gives 3 > 2,
    // so the cue plays; old 3.0 becomes 2.9999, so a drop to 2.99 gives 2 > 2 and no cue.
    if (static_cast<int32_t>(old - 0.0001f) > static_cast<int32_t>(m_hearts)) {
        playCue(kCueClientHeartMinus, false);
        if (idle || current == n.wantItem) playMoodAnimation(false, false);
    }
    updateHeartIcons();
}

// The staff member is detached before finishWork runs. If an order with a known resource is in
// progress, the location ends its service, rolls dirt and a served message is posted. The wish
// tree is then released and the next wish is taken.
void GClientNode::giveUp() {
    m_hearts = 0.0f;
    ClientWishListConfig* order = currentOrder();
    ResourceConfig* r = currentOrderResource();
    if (m_staff != nullptr) {
        GStaffNode* staff = m_staff;
        m_staff = nullptr;
        staff->finishWork(this);
    }
    if (r != nullptr && m_location != nullptr && order != nullptr) {
        m_location->onServiceEnded(r->Name);
        m_location->rollDirty(r->Name);
        const RefPtr<CEvent> served =
            RefPtr<CEvent>::adopt(new GClientServedMessage(this, order->Name));
        postUp(served.get());
    }
    releaseWishTree();
    nextWish();
    updateHeartIcons();
}

// The countdown runs only while the plain stand animation plays; when it expires, it is redrawn
// and an idle animation plays.
void GClientNode::updateIdleAnimation(int32_t elapsed) {
    if (m_currentAnimation != clientNames().stand) return;
    m_idleCountdown -= elapsed;
    if (m_idleCountdown > 0) return;
    m_idleCountdown = drawIdleCountdown();
    playIdleAnimation();
}

bool GClientNode::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    return onAnimationFinished(event);
}

// The base class handles the event first, and events for other nodes are declined. Every finish
// redraws the idle countdown.
bool GClientNode::onAnimationFinished(CEventNodeTreeStateFinished* event) {
    if (GCharacterNode::onTemplateStateFinished(event)) return true;
    if (event->getNode() != this) return false;
    const NameId name = event->getStateName();
    m_idleCountdown = drawIdleCountdown();
    // The self reference keeps the node alive through removeChild, which may drop the last
    // reference to it. An empty goodbye name never matches.
    if (m_state == Leaving && name == m_goodbyeAnimation && !name.isEmpty()) {
        const RefPtr<GClientNode> self = RefPtr<GClientNode>::share(this);
        arriveAtLocation(nullptr);
        if (BaseNode* parent = getParent()) parent->removeChild(this);
        return true;
    }
    placeAtLocation();
    // The end of the locked animation only unlocks it and leaves the event unhandled.
    if (!m_lockedAnimation.isEmpty() && name == m_lockedAnimation) {
        m_lockedAnimation = NameId();
        return false;
    }
    if (m_animSwitching) return false;
    const ClientNames& n = clientNames();
    // After a mood animation, a client waiting for an item goes back to wantItem. After
    // less2Hearts1 the animation is left as it is. Any other client goes to less2HeartsTo below 2
    // hearts, or else to stand.
    if (name == n.happyMusic || name == n.less2Hearts1 || name == n.upset || name == n.happy) {
        if (m_state == WantsItem || m_state == WaitingForItem)
            playAnimation(n.wantItem);
        else if (name == n.less2Hearts1) {
        } else
            playAnimation(m_hearts < 2.0f ? n.less2HeartsTo : n.stand);
        return true;
    }
    if (name == n.mouseOverKill) {
        // The drop animation follows only when the mouse has left, nothing is pending and
        // mouseOverKill is still the current animation.
        if (m_hearts < 2.0f && m_pendingAnimation.isEmpty() &&
            m_currentAnimation == n.mouseOverKill && !isHoveredOrLocation()) {
            playAnimation(n.less2HeartsTo);
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace velmora
