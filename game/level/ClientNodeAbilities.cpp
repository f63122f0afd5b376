// Effects between clients on neighbouring places: talkers, street dancers, heart gifts,
// tecktonik hearts and the clients that cancel them.
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/NodeTypes.h"
#include "game/base/SoundCues.h"
#include "game/level/ClientNames.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/widgets/HeartsEffectNodes.h"
#include "game/widgets/MagnetMovableNode.h"

namespace velmora {

using namespace vyk;

namespace {

template <typename T>
bool containsClient(const array<T*>& list, const T* client) {
    for (const T* c : list)
        if (c == client) return true;
    return false;
}

template <typename T>
bool eraseClient(array<T*>& list, const T* client) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list[i] != client) continue;
        list[i] = list[list.size() - 1];
        list.erase(list.size() - 1);
        return true;
    }
    return false;
}

}  // namespace

bool GClientNode::isKind(NameId name) const {
    return getConfigName() == name;
}

// Clears out first, so the list is empty when there is no level; the level's lookup takes a
// non-const client, hence the const_cast.
void GClientNode::neighbours(array<GClientNode*>& out) const {
    out.clear();
    GGameLevelScene* level = getLevelScene();
    if (level != nullptr) level->getNeighbourClients(const_cast<GClientNode*>(this), out);
}

// Only a location whose configuration Name is dancePad1 counts as a pad; a missing location or
// configuration gives false.
bool GClientNode::onPad() const {
    return m_location != nullptr && m_location->getLocationConfig() != nullptr &&
           m_location->getLocationConfig()->Name == clientNames().dancePad1;
}

// A client already listed is ignored. The talk rate is the largest secondsPerHeart among the
// sources added so far: adding 2.0, then 3.5, then 1.0 leaves 3.5. Only the first source spawns
// the cloud, flying from that talker, and shows the Waver indicator at the location.
void GClientNode::addTalkRateSource(GClientNode* client, float secondsPerHeart) {
    for (const RateSource& s : m_talkRateSources)
        if (s.client == client) return;
    const bool wasEmpty = m_talkRateSources.empty();
    m_talkRateSources.push_back(RateSource{client, secondsPerHeart});
    if (secondsPerHeart > m_talkRate) m_talkRate = secondsPerHeart;
    if (wasEmpty) {
        spawnCloudEffect(client);
        if (m_location != nullptr) m_location->showAbility(AbilityIndicator::Waver);
    }
}

void GClientNode::removeTalkRateSource(GClientNode* client) {
    bool removed = false;
    for (uint32_t i = 0; i < m_talkRateSources.size(); ++i) {
        if (m_talkRateSources[i].client != client) continue;
        m_talkRateSources[i] = m_talkRateSources[m_talkRateSources.size() - 1];
        m_talkRateSources.erase(m_talkRateSources.size() - 1);
        removed = true;
        break;
    }
    // Removing a client that was never added changes nothing, not even the rate.
    if (!removed) return;
    // The swap-removal reorders the list, and the rate becomes the value of whichever source now
    // sits last, or 0 once none remain.
    m_talkRate =
        m_talkRateSources.empty() ? 0.0f : m_talkRateSources[m_talkRateSources.size() - 1].value;
    // When the last talker goes, the cloud is sent to its selfDestruct state and forgotten, so a
    // later first source spawns a new one.
    if (m_talkRateSources.empty()) {
        if (m_cloudEffect != nullptr) {
            m_cloudEffect->setTreeState(clientNames().selfDestruct);
            m_cloudEffect = nullptr;
        }
        if (m_location != nullptr) m_location->hideAbility(AbilityIndicator::Waver);
    }
}

// A duplicate is not pushed again, but its multiplier can still raise the current one. The cue
// plays only when the multiplier leaves the neutral range (≤ 1.01) for a real boost (> 1).
// wasEmpty is taken before the push, so the indicator shows for the first source only.
void GClientNode::addStreetDancerSource(GClientNode* client, float multiplier) {
    bool present = false;
    for (const RateSource& s : m_streetDancerSources)
        if (s.client == client) present = true;
    const bool wasEmpty = m_streetDancerSources.empty();
    if (!present) m_streetDancerSources.push_back(RateSource{client, multiplier});
    if (multiplier > m_streetDancerMul) {
        if (m_streetDancerMul <= 1.01f && multiplier > 1.0f) playCue(kCueStreetDancerAction, true);
        m_streetDancerMul = multiplier;
    }
    if (wasEmpty && m_location != nullptr) m_location->showAbility(AbilityIndicator::StreetDancer);
}

// The multiplier is reset to 1 and then taken from the last remaining entry, whether or not the
// client was listed. With no sources left, the StreetDancer indicator is hidden.
void GClientNode::removeStreetDancerSource(GClientNode* client) {
    for (uint32_t i = 0; i < m_streetDancerSources.size(); ++i) {
        if (m_streetDancerSources[i].client != client) continue;
        m_streetDancerSources[i] = m_streetDancerSources[m_streetDancerSources.size() - 1];
        m_streetDancerSources.erase(m_streetDancerSources.size() - 1);
        break;
    }
    m_streetDancerMul = 1.0f;
    if (!m_streetDancerSources.empty())
        m_streetDancerMul = m_streetDancerSources[m_streetDancerSources.size() - 1].value;
    else if (m_location != nullptr)
        m_location->hideAbility(AbilityIndicator::StreetDancer);
}

// Returns false for a client already listed. The HipHop indicator shows only when the first source
// arrives.
bool GClientNode::addHipHopSource(GClientNode* client) {
    if (containsClient(m_hipHopSources, client)) return false;
    m_hipHopSources.push_back(client);
    if (m_hipHopSources.size() == 1 && m_location != nullptr)
        m_location->showAbility(AbilityIndicator::HipHop);
    return true;
}

// The indicator hides only when an actual removal emptied the list.
void GClientNode::removeHipHopSource(GClientNode* client) {
    if (eraseClient(m_hipHopSources, client) && m_hipHopSources.empty() && m_location != nullptr)
        m_location->hideAbility(AbilityIndicator::HipHop);
}

// Same rules as the hip-hop sources: false on a duplicate, and the indicator on the first source.
bool GClientNode::addTecktonikSource(GClientNode* client) {
    if (containsClient(m_tecktonikSources, client)) return false;
    m_tecktonikSources.push_back(client);
    if (m_tecktonikSources.size() == 1 && m_location != nullptr)
        m_location->showAbility(AbilityIndicator::Tecktonik);
    return true;
}

void GClientNode::removeTecktonikSource(GClientNode* client) {
    if (eraseClient(m_tecktonikSources, client) && m_tecktonikSources.empty() &&
        m_location != nullptr)
        m_location->hideAbility(AbilityIndicator::Tecktonik);
}

// Returns true only for the first discarder; this client then withdraws its own abilities from its
// neighbours. A duplicate or a second discarder is recorded (if new) but returns false, so callers
// show blockers and play the cue only once per client.
bool GClientNode::addDiscarder(GClientNode* client) {
    if (containsClient(m_discarders, client)) return false;
    m_discarders.push_back(client);
    if (m_discarders.size() != 1) return false;
    withdrawAbilities();
    return true;
}

// When the last discarder leaves, the client's own effects are re-applied with leaving = true.
// That pass does not re-run neighbours' talk and does not take street-dancer boosts from others.
void GClientNode::removeDiscarder(GClientNode* client) {
    if (!eraseClient(m_discarders, client)) return;
    if (m_discarders.empty()) refreshNeighbourEffects(true);
}

// Kept as a set: a client appears at most once.
void GClientNode::addStopper(GClientNode* client) {
    if (!containsClient(m_stoppers, client)) m_stoppers.push_back(client);
}

void GClientNode::removeStopper(GClientNode* client) {
    eraseClient(m_stoppers, client);
}

// The flag is always stored, but the waver look changes only while the client stands on a pad.
void GClientNode::setTalkIndicator(bool on) {
    m_talkActive = on;
    if (m_waverAbility != nullptr && onPad())
        m_waverAbility->setTreeState(on ? clientNames().abilityActive
                                        : clientNames().abilityInactive);
}

// Switching talk on while any discarder is present only clears the flag and touches no neighbour.
void GClientNode::applyTalk(bool on) {
    if (on && !m_discarders.empty()) {
        m_talkActive = false;
        return;
    }
    const ClientNames& n = clientNames();
    array<GClientNode*> around;
    neighbours(around);
    bool waverCue = false;
    for (GClientNode* other : around) {
        // Leaving neighbours are skipped in both directions, so switching off does not reach a
        // neighbour that has already started leaving.
        if (other == nullptr || other == this || other->m_state == Leaving) continue;
        // Only the first TalkAction whose client matches the neighbour's kind is used. A stop
        // action makes this client a stopper of the neighbour. A non-zero secondsPerHeart makes it
        // a talk-rate source. Otherwise a cwalk neighbour gets its cwalk ability toggled, with the
        // cue played both on and off.
        const TalkAction* action = nullptr;
        if (m_config != nullptr) {
            for (const TalkAction& a : m_config->TalkActions)
                if (a.client == other->getConfigName()) {
                    action = &a;
                    break;
                }
        }
        if (action != nullptr && action->stop) {
            if (on) {
                other->addStopper(this);
                waverCue = true;
            } else {
                other->removeStopper(this);
            }
        } else if (action != nullptr && action->secondsPerHeart != 0.0f) {
            if (on)
                other->addTalkRateSource(this, action->secondsPerHeart);
            else
                other->removeTalkRateSource(this);
        } else if (other->isKind(n.cwalk)) {
            playCue(kCueCwalkAction, true);
            if (other->m_cwalkAbility != nullptr)
                other->m_cwalkAbility->setTreeState(on ? n.abilityActive : n.abilityInactive);
        }
        // Every neighbour that was not skipped redraws its want icons, and this client redraws
        // after the loop.
        other->refreshWantIcons(false);
    }
    refreshWantIcons(false);
    // The waver cue plays once, however many stoppers were added.
    if (waverCue) playCue(kCueWaverAction, true);
}

// Clones the cloudEffect child (depth 1) of the talker's waver ability; the clone is first created
// under that ability and then moved under this client.
void GClientNode::spawnCloudEffect(GClientNode* talker) {
    if (talker == nullptr || talker->m_waverAbility == nullptr) return;
    BaseNode* source = talker->m_waverAbility->findChild(clientNames().cloudEffect, 1);
    if (source == nullptr) return;
    BaseNode* cloud = source->clone(talker->m_waverAbility, getSceneManager());
    if (cloud == nullptr) return;
    cloud->setGhost(true);
    // Moved under this client: the new parent holds it.
    cloud->grab();
    talker->m_waverAbility->removeChild(cloud);
    addChild(cloud);
    cloud->drop();
    // The cloud flies from the talker to this client: the clone's own move gets both ends.
    const NodeState* move = cloud->findState(clientNames().moveTo);
    auto* frames = move != nullptr ? kindCast<KeyFrame>(move->getAnimator(0)) : nullptr;
    const PropertyCollection* keys = frames != nullptr ? frames->getProperties() : nullptr;
    const int32_t position = keys != nullptr ? keys->indexOf(string("Position")) : -1;
    // Only a two-frame move is retargeted. Its start becomes the talker's offset from this client,
    // raised to z 10, and its end this client's origin. Any other shape plays as authored.
    if (position >= 0 && frames->getFrameCount() == 2) {
        vector3d from = talker->getPosition() - getPosition();
        from.z = 10.0f;
        const auto p = static_cast<uint32_t>(position);
        frames->setFrameValue(0, p, makeVector3dProperty(from));
        frames->setFrameValue(1, p, makeVector3dProperty(vector3d()));
    }
    cloud->setState(clientNames().moveTo);
    talker->m_waverAbility->setTreeState(clientNames().abilityActive);
    // Remembered so removeTalkRateSource can dismiss it.
    m_cloudEffect = cloud;
}

// The flying heart comes from the sender's own "hearts" ability child, which must be a hip-hop
// hearts node. It launches toward the target's side and upward: a target to the right gets (40,
// -80), to the left (-40, -80), with a pull of 500.
void GClientNode::sendHeartTo(GClientNode* target, float hearts) {
    if (target == nullptr || m_ability == nullptr) return;
    BaseNode* effect = m_ability->findChild(clientNames().hearts, 1);
    if (effect == nullptr || !effect->isKindOf(kNodeTypeIdHipHopHeartsNode)) return;
    const float targetX = target->getAbsoluteTransform().getTranslation().x;
    const float ownX = getAbsoluteTransform().getTranslation().x;
    target->receiveFlyingHeart(effect, hearts, targetX,
                               vector2d(targetX > ownX ? 40.0f : -40.0f, -80.0f), 500.0f);
}

bool GClientNode::receiveFlyingHeart(BaseNode* effect, float hearts, float nearX,
                                     const vector2d& velocity, float pull) {
    if (effect == nullptr || !(effect->isKindOf(kNodeTypeIdHipHopHeartsNode) ||
                               effect->isKindOf(kNodeTypeIdBoomboxHeartsEffectNode)))
        return false;
    // The target icon is the one for the hearts after the gain: 2.5 hearts plus 1 aims at the icon
    // for 3.5. This function changes no heart count itself; onDancePadArrival adds the hearts
    // right after sending.
    BaseNode* icon = heartIconAt(m_hearts + hearts);
    GGameLevelScene* level = getLevelScene();
    BaseNode* holder = level != nullptr ? level->getEffectsHolder() : nullptr;
    if (icon == nullptr || holder == nullptr) return false;
    BaseNode* heart = static_cast<GHeartsEffectNodeBase*>(effect)->detachNearestObject(nearX);
    if (heart == nullptr) return false;
    // The gained heart shows only when the flying one lands: the magnet releases both flags.
    setHeartsHidden(true);
    setHeartsShownByEffect(true);
    updateHeartIcons();
    // Holds the detached heart for the rest of the function while it is moved under the magnet.
    const RefPtr<BaseNode> keepHeart = RefPtr<BaseNode>::share(heart);
    const vector3d heartAt = heart->getAbsoluteTransform().getTranslation();
    const RefPtr<GMagnetMovableNode> magnet =
        RefPtr<GMagnetMovableNode>::adopt(new GMagnetMovableNode(NameKey(), nullptr, nullptr));
    holder->addChild(magnet.get());
    // The magnet starts at the heart's absolute x/y, flattened to z 0. It takes the heart's size
    // with a centred pivot, and the heart sits at its origin.
    magnet->setPosition(vector3d(heartAt.x, heartAt.y, 0.0f));
    const vector3d bounds = heart->getBounds();
    magnet->setBounds(bounds);
    magnet->setPivot(vector2d(bounds.x * 0.5f, bounds.y * 0.5f));
    magnet->addChild(heart);
    heart->setPosition(vector3d());
    magnet->attractionAcceleration = pull;
    // This client is the hearts receiver the magnet reports back to.
    magnet->setTarget(icon, this);
    magnet->setInitialVelocity(velocity);
    heart->setTreeState(clientNames().delivering);
    return true;
}

// The blocker look shows only on a pad.
void GClientNode::showAbilityBlocker() {
    if (m_abilityBlocker != nullptr && onPad())
        m_abilityBlocker->setTreeState(clientNames().abilityActive);
}

// Runs in three passes on a dance pad (discarders, pair boosts, tecktonik) and then re-applies the
// lasting effects.
void GClientNode::onDancePadArrival() {
    if (!onPad()) return;
    const ClientNames& n = clientNames();
    array<GClientNode*> around;
    neighbours(around);
    // 1. Discarders.
    const bool canDiscard = m_config != nullptr && m_config->CanDiscardNeigbhoursAbilities;
    // A client that cannot discard looks only at the first discarding neighbour; the break follows
    // that neighbour whether or not it was newly added.
    if (!canDiscard) {
        for (GClientNode* other : around) {
            if (other->m_config == nullptr || !other->m_config->CanDiscardNeigbhoursAbilities)
                continue;
            if (addDiscarder(other)) {
                other->showAbilityBlocker();
                showAbilityBlocker();
                playCue(kCueUrbanDancerAction, true);
            }
            break;
        }
    } else {
        // A discarder offers itself to every neighbour. Blockers show on each neighbour for which
        // it became the first discarder, and its own blocker and the cue show once if any did.
        bool any = false;
        for (GClientNode* other : around) {
            if (other->addDiscarder(this)) {
                other->showAbilityBlocker();
                any = true;
            }
        }
        if (any) {
            showAbilityBlocker();
            playCue(kCueUrbanDancerAction, true);
        }
    }
    // 2. Pair boosts.
    GGameLevelScene* level = getLevelScene();
    LevelConfig* config = level != nullptr ? level->getLevelConfig() : nullptr;
    bool heartSent = false;
    for (GClientNode* other : around) {
        // Without a level configuration the loop does nothing.
        if (config == nullptr) break;
        // A hip-hop neighbour that is itself discarded gives no boost.
        if (other->isKind(n.hipHop) && !other->m_discarders.empty()) continue;
        const NextClientPlaceBoost* e =
            config->findNextClientPlaceBoost(getConfigName(), other->getConfigName());
        if (e == nullptr || e->Probability == 0.0f) continue;
        CRandom* random =
            getEngineServices() != nullptr ? getEngineServices()->getRandom() : nullptr;
        // The draw is a 32-bit random value divided by 2^32, giving [0, 1); without a random
        // service it is 0. It passes when p ≤ Probability + 0.01: with 0.3, a draw of 0.305 passes
        // and 0.32 fails.
        const float p =
            random != nullptr
                ? static_cast<float>(static_cast<double>(random->next()) * (1.0 / 4294967296.0))
                : 0.0f;
        if (p > e->Probability + 0.01f) continue;
        // The Name1 side gets Hearts1 directly. The other side gets Hearts2 as a flying heart,
        // plus a hip-hop source, and only when it can still gain hearts. The else branch is the
        // same with the roles swapped.
        if (getConfigName() == e->Name1) {
            if (e->Hearts1 > 0.0f) addHearts(e->Hearts1);
            if (e->Hearts2 > 0.0f && other->canGainHearts()) {
                sendHeartTo(other, e->Hearts2);
                other->addHipHopSource(this);
                other->addHearts(e->Hearts2);
                heartSent = true;
            }
        } else {
            if (e->Hearts2 > 0.0f && canGainHearts()) {
                other->sendHeartTo(this, e->Hearts2);
                addHipHopSource(other);
                addHearts(e->Hearts2);
                heartSent = true;
            }
            if (e->Hearts1 > 0.0f) other->addHearts(e->Hearts1);
        }
    }
    if (heartSent) playCue(kCueHipHopAction, true);
    // 3. Tecktonik.
    if (isKind(n.tecktonik) && m_discarders.empty()) {
        bool any = false;
        for (GClientNode* other : around) {
            if (other->isKind(n.tecktonik) || other->m_maxHearts == 6) continue;
            other->setMaxHearts(6);
            sendHeartTo(other, 5.0f);
            other->addTecktonikSource(this);
            any = true;
        }
        if (any) playCue(kCueTecktonikAction, true);
    } else if (!isKind(n.tecktonik) && m_maxHearts != 6) {
        for (GClientNode* other : around) {
            if (!other->m_discarders.empty() || !other->isKind(n.tecktonik)) continue;
            setMaxHearts(6);
            other->sendHeartTo(this, 5.0f);
            addTecktonikSource(other);
            playCue(kCueTecktonikAction, true);
            break;
        }
    }
    refreshNeighbourEffects(false);
}

void GClientNode::refreshNeighbourEffects(bool leaving) {
    const ClientNames& n = clientNames();
    // The own street-dancer multiplier is rebuilt from 1 on each pass.
    m_streetDancerMul = 1.0f;
    array<GClientNode*> around;
    neighbours(around);
    for (GClientNode* other : around) {
        // Talking neighbours re-apply their talk, which now reaches this client. A talking
        // neighbour that has discarders only loses its talk flag.
        if (!leaving && other->m_talkActive) {
            if (!other->m_discarders.empty())
                other->m_talkActive = false;
            else
                other->applyTalk(true);
        }
        // An undiscarded street dancer boosts every non-street-dancer neighbour, even when
        // leaving, by NeigbhoursServMul (1 without a configuration). Any other client takes the
        // boost from non-leaving, undiscarded street-dancer neighbours, unless leaving.
        if (isKind(n.streetDancer) && m_discarders.empty()) {
            if (!other->isKind(n.streetDancer))
                other->addStreetDancerSource(
                    this, m_config != nullptr ? m_config->NeigbhoursServMul : 1.0f);
        } else if (!isKind(n.streetDancer) && !leaving && other->m_state != Leaving &&
                   other->isKind(n.streetDancer) && other->m_discarders.empty()) {
            addStreetDancerSource(
                other, other->m_config != nullptr ? other->m_config->NeigbhoursServMul : 1.0f);
        }
    }
    if (m_discarders.empty() && m_ability != nullptr && m_location != nullptr &&
        m_location->getLocationConfig() != nullptr) {
        // The children are copied first because spawners are removed during the loop. Each spawner
        // is replaced by a fresh clone under the ability node.
        const array<BaseNode*> children(m_ability->getChildren());
        for (BaseNode* child : children) {
            if (!child->isKindOf(kNodeTypeIdSpawnerNode)) continue;
            child->clone(m_ability, getSceneManager());
            m_ability->removeChild(child);
        }
        m_ability->setTreeState(n.abilityActive);
    }
}

void GClientNode::withdrawAbilities() {
    const ClientNames& n = clientNames();
    // Talk is switched off only when the configuration has talk actions and the client is
    // currently talking.
    if (m_config != nullptr && !m_config->TalkActions.empty() && m_talkActive) {
        setTalkIndicator(false);
        applyTalk(false);
    }
    array<GClientNode*> around;
    neighbours(around);
    const bool canDiscard = m_config != nullptr && m_config->CanDiscardNeigbhoursAbilities;
    for (GClientNode* other : around) {
        if (isKind(n.streetDancer)) other->removeStreetDancerSource(this);
        if (isKind(n.hipHop)) other->removeHipHopSource(this);
        if (isKind(n.tecktonik)) other->removeTecktonikSource(this);
        // A discarder leaving a neighbour may make that neighbour re-apply its own effects,
        // through removeDiscarder.
        if (canDiscard) other->removeDiscarder(this);
    }
    // The ability look goes inactive only when the location has a configuration, which is the same
    // condition under which refreshNeighbourEffects activates it.
    if (m_ability != nullptr && m_location != nullptr && m_location->getLocationConfig() != nullptr)
        m_ability->setTreeState(n.abilityInactive);
}

}  // namespace velmora
