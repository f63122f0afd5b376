/*
 * Plays a comic as a chain of callbacks over shared indices. onLoaded collects the parts and the
 * show-at-start frames and listens to "Parts". A transition out starts nextPart, which gathers the
 * part's frames, listens to its "Bg" and plays the part's OnAppear. The end of that state calls
 * nextText, as clicks and self-advancing frames do, until finishPart plays OnDisappear, whose end
 * calls nextPart again. Any setState may finish inside the call and re-enter these methods, so
 * each step reads m_partIndex, m_frameIndex, m_appearing, m_disappearing and m_partStarts again
 * after it triggers a state.
 */
#include "game/frontend/ComicsScene.h"

#include "engine/content/Profile.h"
#include "engine/core/NodeEvents.h"
#include "engine/platform/VirtualKeys.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneFaults.h"
#include "game/base/SceneLookup.h"
#include "game/base/SoundCues.h"
#include "game/frontend/FrontendHelpers.h"

namespace velmora {

using namespace vyk;

namespace {

const NameId kOnAppear("OnAppear");
const NameId kOnDisappear("OnDisappear");
const NameId kUnhide("Unhide");

// The four frame kinds. Any other child of a part's "Bg" is not a frame and is left alone.
const NameId kTextBg("TextBg");
const NameId kTextBgShowAtStart("TextBgShowAtStart");
const NameId kTextBgNoWait("TextBgNoWait");
const NameId kTextBgNoDisappear("TextBgNoDisappear");

bool isTextFrame(const BaseNode* node) {
    const NameId name = node->getName();
    return name == kTextBg || name == kTextBgShowAtStart || name == kTextBgNoWait ||
           name == kTextBgNoDisappear;
}

// The frames that wait for their own "OnDisappear" before the next one.
bool disappearsOnAdvance(const BaseNode* frame) {
    // TextBgNoDisappear is left out, so such a frame stays on screen when the next frame comes,
    // and also when finishPart hides the others.
    const NameId name = frame->getName();
    return name == kTextBg || name == kTextBgShowAtStart || name == kTextBgNoWait;
}

// The frames whose appearance leads to the next frame by itself.
bool advancesByItself(const BaseNode* frame) {
    // Checked only when the current frame's OnAppear ends; the other two kinds wait for a click.
    const NameId name = frame->getName();
    return name == kTextBgNoWait || name == kTextBgNoDisappear;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GComicsScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GComicsScene::GComicsScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

GComicsScene::~GComicsScene() {
    // Removes this scene from the nodes' before-handlers before its memory goes.
    unbind();
}

// Also run on every load, so a reload drops the old parts and handlers instead of adding a second
// set.
void GComicsScene::unbind() {
    // The nodes keep raw pointers to their before-handlers: none may outlive this scene.
    if (m_listenedBg) m_listenedBg->removeHandlerBefore(this);
    if (m_partsNode) m_partsNode->removeHandlerBefore(this);
    m_listenedBg.release();
    m_partsNode.release();
    m_parts.clear();
    m_frames.clear();
    m_shownAtStart.clear();
    m_darkBg.release();
    m_nextButton.release();
    m_replayButton.release();
}

bool GComicsScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    // Runs after the base load, so the lookups below see the loaded tree.
    unbind();
    m_partIndex = -1;
    m_frameIndex = -1;
    m_appearing = false;
    m_disappearing = false;
    m_darkBg = RefPtr<BaseNode>::share(sceneChild(this, "DarkBg"));
    m_nextButton = RefPtr<BaseNode>::share(
        findRequiredButton(childNamed(this, "Scene"), sceneFileOf(this),
                           {"NextButton", "the comic", "to go on", "Escape goes on in its place"}));
    m_replayButton = RefPtr<BaseNode>::share(sceneChild(this, "ReplayButton"));
    // Hidden until nextPart runs past the last part.
    if (m_replayButton) m_replayButton->setVisible(false);
    m_partsNode = RefPtr<BaseNode>::share(sceneChild(this, "Parts"));
    if (m_partsNode) {
        for (BaseNode* part : m_partsNode->getChildren()) {
            // Every part starts hidden; nextPart shows only the current one.
            part->setVisible(false);
            m_parts.push_back(RefPtr<BaseNode>::share(part));
            BaseNode* bg = part->findChild(NameId("Bg"), 1);
            if (bg == nullptr) continue;
            for (BaseNode* frame : bg->getChildren()) {
                // Recorded once, from the scene file's visibility. Only these frames are shown
                // again each time their part starts.
                if (frame->getName() == kTextBgShowAtStart && frame->isVisible())
                    m_shownAtStart.push_back(RefPtr<BaseNode>::share(frame));
            }
        }
        // Brings the parts' tree-state ends to handle().
        m_partsNode->addHandlerBefore(this);
    }
    return loaded;
}

BaseNode* GComicsScene::getPart(uint32_t index) const {
    // Out of range gives nullptr, which nextPart takes as the end of the comic.
    return index < m_parts.size() ? m_parts[index].get() : nullptr;
}

BaseNode* GComicsScene::currentPart() const {
    // -1 means no part has begun yet.
    if (m_partIndex < 0) return nullptr;
    return getPart(static_cast<uint32_t>(m_partIndex));
}

// ---- transitions and the player --------------------------------------------------------------

bool GComicsScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    GBaseSceneNode::OnTransitionIn(event);
    // Transitions to other scenes are not this scene's, so they are left unhandled.
    if (event->getToScene() != this) return false;
    playCue(kCueComicsMusic);
    return true;
}

bool GComicsScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    GBaseSceneNode::OnTransitionOut(event);
    if (event->getToScene() != this) return false;
    // The from scene stays below only when this one was opened over it.
    if (event->getKeepFrom()) m_partIndex = -1;
    // On the first entry m_partIndex is -1 from onLoaded, so this shows part 0.
    nextPart();
    return true;
}

bool GComicsScene::OnButtonPressed(CEventNodeControlSignal* event) {
    if (GBaseSceneNode::OnButtonPressed(event)) return true;
    BaseNode* sender = event->getSender();
    if (sender != nullptr && sender == m_nextButton.get()) {
        goOn();
    } else if (sender != nullptr && sender == m_replayButton.get()) {
        replay();
    } else if (!m_appearing && !m_disappearing) {
        nextText();
    }
    return true;
}

bool GComicsScene::OnBackKey(CEventKeyUp* event) {
    if (GBaseSceneNode::OnBackKey(event)) return true;
    if (event->getVirtualKey() != kVkEscape) return false;
    // Without its next button the comic would only lead back, and a new player never on.
    if (m_nextButton)
        closeScenes(0);
    else
        goOn();
    return true;
}

void GComicsScene::goOn() {
    CProfile* player = currentPlayer();
    // A player with an unlocked level just leaves. A new player, or none, goes to level 1.
    if (player != nullptr && player->getInt(kMaxUnlockedLevelIndexKey) > 0) {
        closeScenes(0);
        return;
    }
    if (player != nullptr) player->setInt(kLevelIndexKey, 1);
    // A non-null scene means level 1 is loading, and the comic stays below it.
    if (openScene(stringw(kLoadingLevelScene), false) != nullptr) return;
    // No level can be built: the player goes to the map, as from a refused level, rather than
    // pressing a Next that does nothing.
    if (!m_toldNoLoading) {
        // Set before telling, so repeated presses report the failure only once.
        m_toldNoLoading = true;
        tellSceneNotOpened(stringw(kLoadingLevelScene),
                           "level 1 cannot be opened; the comic leaves for the map", true);
    }
    closeScenes(0);
}

void GComicsScene::replay() {
    if (m_replayButton) m_replayButton->setVisible(false);
    for (const RefPtr<BaseNode>& part : m_parts)
        part->setVisible(false);
    // With -1, nextPart begins again at part 0.
    m_partIndex = -1;
    nextPart();
}

// ---- parts and frames ------------------------------------------------------------------------

void GComicsScene::playPartState(BaseNode* part, NameId state) {
    // Setting the tree state sends its end later, through the "Parts" handler.
    if (!part->getChildren().empty()) {
        part->setTreeState(state);
        return;
    }
    // A childless part ends its tree state at once without telling its parent.
    onPartStateFinished(part, state);
}

void GComicsScene::nextPart() {
    // Stops listening to the old part's "Bg" before its frames are replaced.
    if (m_listenedBg) {
        m_listenedBg->removeHandlerBefore(this);
        m_listenedBg.release();
    }
    ++m_partIndex;
    // Counted even past the last part, so nextText can tell that a part began under it.
    ++m_partStarts;
    m_frames.clear();
    BaseNode* part = currentPart();
    // Past the last part m_partIndex stays at the part count. nextText then does nothing, and only
    // the replay button acts.
    if (part == nullptr) {
        if (m_replayButton) {
            m_replayButton->setVisible(true);
            m_replayButton->setState(kOnAppear);
        }
        return;
    }
    // Listening to "Bg" brings the frames' state ends to handle().
    if (BaseNode* bg = part->findChild(NameId("Bg"), 1)) {
        m_listenedBg = RefPtr<BaseNode>::share(bg);
        bg->addHandlerBefore(this);
        for (BaseNode* child : bg->getChildren()) {
            if (isTextFrame(child)) m_frames.push_back(RefPtr<BaseNode>::share(child));
        }
    }
    // Frames start hidden, except the show-at-start frames the scene file showed.
    for (const RefPtr<BaseNode>& frame : m_frames) {
        if (frame->getName() != kTextBgShowAtStart) {
            frame->setVisible(false);
            continue;
        }
        for (const RefPtr<BaseNode>& shown : m_shownAtStart) {
            if (shown == frame) frame->setVisible(true);
        }
    }
    // A first frame shown at start counts as already shown, so the first nextText leads from it to
    // frame 1. Otherwise -1 makes frame 0 the first to appear.
    m_frameIndex = !m_frames.empty() && m_frames[0]->getName() == kTextBgShowAtStart ? 0 : -1;
    // Blocks clicks until the part's OnAppear ends.
    m_appearing = true;
    part->setVisible(true);
    playCue(kCueComicsText);
    // Last, because the state may end at once and call nextText.
    playPartState(part, kOnAppear);
}

void GComicsScene::nextText() {
    // Does nothing before the first part and after the last one.
    if (m_partIndex < 0 || static_cast<uint32_t>(m_partIndex) >= m_parts.size()) return;
    if (m_frameIndex >= 0 && static_cast<uint32_t>(m_frameIndex) < m_frames.size()) {
        BaseNode* current = m_frames[static_cast<uint32_t>(m_frameIndex)].get();
        if (disappearsOnAdvance(current)) {
            // A snapshot, compared after setState to spot re-entry.
            const uint32_t partStart = m_partStarts;
            const int32_t frameIndex = m_frameIndex;
            current->setState(kOnDisappear);
            // A leaving that ends at once may have led on already, to a later frame or out of
            // the part (whose frames are then another part's, or none): that step was this one.
            if (m_partStarts != partStart || m_frameIndex != frameIndex || m_disappearing) return;
        }
    }
    // Worked through with 3 frames: index 2 becomes 3, which ends the part. A further click keeps
    // it at 3, and finishPart returns because the part is already leaving.
    const uint32_t count = m_frames.size();
    // Past the end it stays one past the last frame, however often the player clicks.
    if (m_frameIndex < static_cast<int32_t>(count)) ++m_frameIndex;
    // With no frames at all, -1 becomes 0, which ends the part at once.
    if (static_cast<uint32_t>(m_frameIndex) >= count) {
        finishPart();
        return;
    }
    BaseNode* frame = m_frames[static_cast<uint32_t>(m_frameIndex)].get();
    frame->setVisible(true);
    playCue(kCueComicsText);
    // For NoWait and NoDisappear frames, the end of this state calls nextText again.
    frame->setState(kOnAppear);
}

void GComicsScene::finishPart() {
    BaseNode* part = currentPart();
    // m_disappearing keeps a second call from starting the part's leaving twice.
    if (part == nullptr || m_disappearing) return;
    for (const RefPtr<BaseNode>& frame : m_frames) {
        if (frame->getName() != kTextBgNoDisappear) frame->setVisible(false);
    }
    m_disappearing = true;
    const int32_t index = m_partIndex;
    // With 3 parts, index 2 is the last.
    const bool last = static_cast<uint32_t>(index) + 1 >= m_parts.size();
    // The darkening layer and the earlier parts first: the part's state may end at once and
    // move on to the next part.
    if (m_darkBg) {
        // The first part's end brings the dark layer in. The last part's end takes it away and
        // shows the earlier parts again. Parts in between leave it alone. A single part takes only
        // the first branch.
        if (index == 0) {
            m_darkBg->setState(kOnAppear);
        } else if (last) {
            m_darkBg->setState(kOnDisappear);
            for (int32_t i = 0; i < index; ++i) {
                BaseNode* earlier = m_parts[static_cast<uint32_t>(i)].get();
                // Each earlier part's running states are stopped before Unhide is played on its
                // whole tree.
                earlier->stopChildrenStates(false);
                earlier->setTreeState(kUnhide);
            }
        }
    }
    // Last, because its end may come at once and call nextPart.
    playPartState(part, kOnDisappear);
}

// ---- state notifications ---------------------------------------------------------------------

bool GComicsScene::handle(CEvent* event) {
    if (event == nullptr) return false;
    // Tree-state ends come from "Parts" for whole parts. Plain state ends come from the current
    // "Bg" for single frames.
    if (event->getTypeId() == CEventNodeTreeStateFinished::kTypeId) {
        auto* finished = static_cast<CEventNodeTreeStateFinished*>(event);
        onPartStateFinished(finished->getNode(), finished->getStateName());
    } else if (event->getTypeId() == CEventNodeStateFinished::kTypeId) {
        auto* finished = static_cast<CEventNodeStateFinished*>(event);
        onFrameStateFinished(finished->getNode(), finished->getStateName());
    }
    return false;
}

void GComicsScene::onPartStateFinished(BaseNode* part, NameId state) {
    // Ends on other parts are ignored, such as the Unhide of earlier parts.
    if (part == nullptr || part != currentPart()) return;
    // The flags make each part state lead on once, and a matching end with its flag clear does
    // nothing.
    if (state == kOnAppear && m_appearing) {
        m_appearing = false;
        nextText();
    } else if (state == kOnDisappear && m_disappearing) {
        m_disappearing = false;
        nextPart();
    }
}

void GComicsScene::onFrameStateFinished(BaseNode* frame, NameId state) {
    // Nothing is shown yet, so no frame end counts.
    if (frame == nullptr || m_frameIndex < 0) return;
    const uint32_t count = m_frames.size();
    const uint32_t index = static_cast<uint32_t>(m_frameIndex);
    if (index < count) {
        // Only the current frame's own OnAppear leads on, and only for the kinds that advance by
        // themselves.
        if (m_frames[index].get() == frame && state == kOnAppear && advancesByItself(frame))
            nextText();
        return;
    }
    // Past the end, the last frame's leaving calls finishPart, which returns at once if the part
    // is already leaving.
    if (count > 0 && m_frames[count - 1].get() == frame && state == kOnDisappear) finishPart();
}

}  // namespace velmora
