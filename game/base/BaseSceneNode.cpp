/*
 * Implements the base of the game's screens: events are looked up in a table that extends the
 * scene's own, and each row calls one of the overridable hooks. Entering a scene has two phases.
 * OnTransitionIn resets the clock, and OnTransitionOut then attaches the update hook to the
 * nearest timer manager and flags a one-time texture report. Leaving a scene detaches the hook in
 * OnTransitionIn, and OnTransitionOut may then free unused content. One services pointer is shared
 * by every scene in the process.
 */
#include "game/base/BaseSceneNode.h"

#include "engine/audio/AudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/core/Logger.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/LiveTextures.h"
#include "game/base/SoundCues.h"

namespace velmora {

using namespace vyk;

namespace {

// Shared by every scene; it stays null until setServices is called, and callers check for null.
IScreenServices* s_services = nullptr;

// A null sender or target counts as no button, so no sound plays.
bool isButton(const BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdButtonNode);
}

}  // namespace

VYK_DEFINE_NODE_IDENTITY(GBaseSceneNode, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

GBaseSceneNode::GBaseSceneNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : SceneNode(key, parent, sceneManager) {
    // The update interval is set here, but the updater itself is attached only once the scene is
    // entered.
    setUpdateInterval(kDefaultUpdateInterval);
    // Keeps the inherited event categories and adds the system category to them.
    setEventMask(getEventMask() | kEventCategorySystem);
}

GBaseSceneNode::~GBaseSceneNode() {
    // Detaches from any timer manager that still calls OnUpdate, so no tick reaches a destroyed
    // scene.
    setUpdater(nullptr);
}

IScreenServices* GBaseSceneNode::services() {
    return s_services;
}

void GBaseSceneNode::setServices(IScreenServices* services) {
    s_services = services;
}

BaseNode* GBaseSceneNode::clone(BaseNode* parent, SceneManager* sceneManager) const {
    // Builds a node of this same class under the given parent, then passes it to finishClone with
    // the original parent and manager.
    return finishClone(new GBaseSceneNode(getNameKey(), parent, cloneSceneManager(sceneManager)),
                       parent, sceneManager);
}

void GBaseSceneNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // No fields of this class are copied: the copy keeps the zero clock and the cleared pending
    // flag it got from its constructor.
    SceneNode::copyFrom(source, sceneManager);
}

bool GBaseSceneNode::onEvent(CEvent* event) {
    // The rows name virtual members, so a call through them reaches a derived screen's override.
    return handleOwnEvent(getEventHandlerMap(), event);
}

const EventHandlerMap& GBaseSceneNode::getEventHandlerMap() {
    // Built once, on first use, from SceneNode's table plus these sixteen rows; OnBackKey has no
    // row and is reached through onKeyUp instead.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        SceneNode::getEventHandlerMap(), {
                                             eventHandlerRow<&GBaseSceneNode::OnAppFocusChanged>(),
                                             eventHandlerRow<&GBaseSceneNode::OnAppClose>(),
                                             eventHandlerRow<&GBaseSceneNode::OnMessageBoxResult>(),
                                             eventHandlerRow<&GBaseSceneNode::OnTransitionIn>(),
                                             eventHandlerRow<&GBaseSceneNode::OnTransitionOut>(),
                                             eventHandlerRow<&GBaseSceneNode::OnTabChangeNotify>(),
                                             eventHandlerRow<&GBaseSceneNode::OnTabChanged>(),
                                             eventHandlerRow<&GBaseSceneNode::OnClickAccepted>(),
                                             eventHandlerRow<&GBaseSceneNode::OnButtonPressed>(),
                                             eventHandlerRow<&GBaseSceneNode::OnNodeHovered>(),
                                             eventHandlerRow<&GBaseSceneNode::OnNodeUnhovered>(),
                                             eventHandlerRow<&GBaseSceneNode::OnFocusGained>(),
                                             eventHandlerRow<&GBaseSceneNode::OnFocusLost>(),
                                             eventHandlerRow<&GBaseSceneNode::OnValueChanged>(),
                                             eventHandlerRow<&GBaseSceneNode::OnListItemPressed>(),
                                             eventHandlerRow<&GBaseSceneNode::OnListItemHovered>(),
                                         });
    return handlers;
}

bool GBaseSceneNode::OnUpdate(int32_t elapsed) {
    // Only focused time counts: ticks that arrive while the scene lacks the focus add nothing.
    if (isFocused()) m_sceneTimeMs += elapsed;
    // Once the scene has settled (its own showing work done, such as dropping unused content):
    // which textures it keeps loaded, for memory checks.
    if (m_liveTexturesPending) {
        // Cleared first, so the report is written once per entering, on the first tick after
        // OnTransitionOut set the flag.
        m_liveTexturesPending = false;
        CLogger* logger = getLogger();
        CContentManager* content = getNameKey().getOwner();
        // The lists are built only when debug lines would be kept, so runs at a higher log level
        // skip the work.
        if (logger->getLogLevel() <= kLogDebug && content != nullptr) {
            logger->write(describeLiveTextures(listLiveTextures(content)), kLogDebug);
            // And which sounds it holds decoded whole.
            SceneManager* sceneManager = getSceneManager();
            // The device and the audio driver may each be missing; the sound list is then left
            // out.
            CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
            if (IAudioDriver* audio = device != nullptr ? device->getAudioDriver() : nullptr)
                logger->write(audio->describeDecodedSounds(), kLogDebug);
        }
    }
    return true;
}

bool GBaseSceneNode::OnAppFocusChanged(CEventWindowActivated*) {
    return false;
}

bool GBaseSceneNode::OnAppClose(CEventWindowDestroyed*) {
    return false;
}

bool GBaseSceneNode::OnMessageBoxResult(CEventSceneManagerSignal*) {
    return false;
}

bool GBaseSceneNode::OnTransitionIn(CEventSceneTransitionIn* event) {
    // The scene being left detaches its hook at the start of the change; the scene being entered
    // only restarts its clock here and gets its hook in OnTransitionOut.
    if (event->getFromScene() == this) {
        setUpdater(nullptr);
    } else if (event->getToScene() == this) {
        m_sceneTimeMs = 0;
    }
    // Answers false even when it acted, so the event is still reported as unhandled.
    return false;
}

bool GBaseSceneNode::dropPicturesWhenLeft() {
    return false;
}

bool GBaseSceneNode::OnTransitionOut(CEventSceneTransitionOut* event) {
    // Content is dropped only when this scene is really left, not kept visible underneath, and
    // dropPicturesWhenLeft agrees; that hook is called only when the other three conditions hold.
    if (event->getFromScene() == this && event->getToScene() != this &&
        !event->getKeepFromVisible() && dropPicturesWhenLeft()) {
        // This frees whatever nothing holds at this moment, so the scene now shown must already
        // hold its own content.
        if (CContentManager* content = getNameKey().getOwner()) content->removeUnusedContent();
    }
    if (event->getToScene() == this) {
        m_sceneTimeMs = 0;
        // A scene shown by a scene manager has a timer manager of its own; a sub-scene uses the
        // one of the scene that contains it.
        CTimerManager* timer = nullptr;
        // Walks up from this node, and the first scene node that has a timer manager wins: a
        // sub-scene without one uses the manager of the scene that contains it.
        for (BaseNode* node = this; node != nullptr && timer == nullptr; node = node->getParent()) {
            if (SceneNode* scene = kindCast<SceneNode>(node)) timer = scene->getTimerManager();
        }
        // With no timer manager on the chain, the scene gets no updates at all.
        if (timer != nullptr) setUpdater(timer);
        getLogger()->write(stringw::concat(u"Scene shown: ", getClassName()), kLogInformation);
        // Consumed by the next OnUpdate, which logs the textures this scene kept loaded.
        m_liveTexturesPending = true;
        if (services() != nullptr) services()->dropTexturesNotDrawnNextFrame();
    }
    return false;
}

bool GBaseSceneNode::OnTabChangeNotify(CEventNodeTabChangeNotify*) {
    return false;
}

bool GBaseSceneNode::OnTabChanged(CEventNodeTabChanged*) {
    return false;
}

bool GBaseSceneNode::OnClickAccepted(CEventNodeClickNotify*) {
    return false;
}

bool GBaseSceneNode::OnButtonPressed(CEventNodeControlSignal* event) {
    // Only a button sender gets the click; control signals from other senders stay silent.
    if (isButton(event->getSender())) playCue(kCueButtonClick);
    return false;
}

bool GBaseSceneNode::OnNodeHovered(CEventNodeHoverEnterNotify* event) {
    if (isButton(event->getTo())) playCue(kCueButtonOver);
    return false;
}

bool GBaseSceneNode::OnNodeUnhovered(CEventNodeHoverLeaveNotify*) {
    return false;
}

bool GBaseSceneNode::OnFocusGained(CEventNodeFocusGainedNotify*) {
    return false;
}

bool GBaseSceneNode::OnFocusLost(CEventNodeFocusLostNotify*) {
    return false;
}

bool GBaseSceneNode::OnValueChanged(CEventNodeValueChanged*) {
    return false;
}

bool GBaseSceneNode::OnListItemPressed(CEventNodeListItemPressed*) {
    // List items always sound; unlike buttons, the sender is not checked.
    playCue(kCueButtonClick);
    return false;
}

bool GBaseSceneNode::OnListItemHovered(CEventNodeListItemHovered*) {
    playCue(kCueButtonOver);
    return false;
}

bool GBaseSceneNode::OnBackKey(CEventKeyUp*) {
    return false;
}

bool GBaseSceneNode::onKeyUp(CEventKeyUp* event) {
    // Every key release is forwarded to OnBackKey, whose default leaves it unhandled.
    return OnBackKey(event);
}

void GBaseSceneNode::playCue(NameId cue) const {
    // The scene manager, the device and the sound manager may each be null; the cue is then
    // skipped without a log line.
    SceneManager* sceneManager = getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    CSoundManager* sounds = device != nullptr ? device->getSoundManager() : nullptr;
    if (sounds != nullptr) sounds->play(cue, false, 0);
}

}  // namespace velmora
