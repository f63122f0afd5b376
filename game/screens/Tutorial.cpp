/*
 * Reads tutorial scripts from XML and plays them hint by hint over a parent node.
 * GTutorialScript::load turns a Tutorial element into GTutorialHint objects, each with a position,
 * text, optional image, heroine position, arrows and actions. Non-finite numbers become zero, and
 * unknown or never-ending actions are left out, each with a warning. GTutorial clones its two
 * windows and an arrow template from a template collection. update polls the current hint's
 * actions and, once one is done, finishes them all and moves forward, while onEvent hands input to
 * them. setScript must come before restart, because hints start their actions with the level
 * stored there.
 */
#include "game/screens/Tutorial.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Logger.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/screens/TutorialActions.h"

#include <cmath>

namespace velmora {

using namespace vyk;

namespace {

// The state and child names the runner looks up, made together once and shared through names().
struct TutorialNames {
    NameId navTo{"NavTo"};
    NameId navFrom{"NavFrom"};
    NameId onAppear{"OnAppear"};
    NameId onDisappear{"OnDisappear"};
    NameId text{"Text"};
    NameId icon{"Icon"};
    NameId veyla{"Veyla"};
    NameId skipButton{"SkipTutorialButton"};
    NameId menuButton{"MenuButton"};
};

// A function-local static: built on first use, then the same object for every later call.
const TutorialNames& names() {
    static const TutorialNames n;
    return n;
}

// A node with no current state counts as in no state at all.
bool inState(const BaseNode* node, NameId state) {
    const NodeState* current = node->getCurrentState();
    return current != nullptr && current->getName() == state;
}

// Shown, and not on its way out.
bool isShown(const BaseNode* node) {
    return node->isVisible() && !inState(node, names().navFrom);
}

// A null level gives null configurations, which each action's read receives as is.
const ObjectConfigurations* configurationsOf(const GGameLevelScene* level) {
    return level != nullptr ? level->getObjectConfigurations() : nullptr;
}

// "<file>: <what>" as a warning; a script read from memory is "tutorial script".
void warnAbout(const stringw& file, const string& what) {
    stringw line(file.empty() ? stringw(u"tutorial script") : file);
    line.appendWide(u": ");
    line.append(stringw::fromChars(what.c_str()));
    getLogger()->write(line, kLogWarning);
}

// Used by finite to catch NaN or infinity in any of the three components.
bool isFinite(const vector3d& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

}  // namespace

// ---- hint ---------------------------------------------------------------------------------------

GTutorialHint::GTutorialHint() = default;

// The hint holds one reference to each action it kept after reading; it drops each one here.
GTutorialHint::~GTutorialHint() {
    for (GTutorialAction* action : m_actions)
        action->drop();
}

void GTutorialHint::warn(const char* what) const {
    string line("hint ");
    line.appendInt(static_cast<int32_t>(m_number));
    line.appendChars(" ");
    line.appendChars(what);
    warnAbout(m_file, line);
}

// One bad component replaces the whole vector with vector3d(), not just that component.
vector3d GTutorialHint::finite(const vector3d& value, const char* what) {
    if (isFinite(value)) return value;
    string line("has ");
    line.appendChars(what);
    line.appendChars(" that is not a number; 0 is taken");
    warn(line.c_str());
    return vector3d();
}

// The number is 1-based, as load passes the hint count plus one. An empty Hint element is skipped,
// because reading its content would run into the next element.
void GTutorialHint::read(CXMLReader* reader, GGameLevelScene* level, const stringw& file,
                         uint32_t number) {
    m_file = file;
    m_number = number;
    if (!reader->isEmptyElement()) readContent(reader, level);
    // Unknown actions are left out; a hint read without any action waits until the tutorial
    // is skipped, which the script tells in one line for all such hints.
    for (const string& type : m_unknownTypes) {
        string line("has an Action of unknown type \"");
        line.append(type);
        line.appendChars(m_actions.empty()
                             ? "\"; it is left out and the hint waits until the tutorial is skipped"
                             : "\"; it is left out");
        warn(line.c_str());
    }
    // Set before dropHoldingActions runs, so it counts the actions as read. A hint whose actions
    // were all unknown already got the longer warning above, so it stays out of the script's
    // summary line.
    m_waitsForSkip = m_actions.empty() && m_unknownTypes.empty();
    m_unknownTypes.clear();
    dropHoldingActions();
}

// Reads up to the closing Hint or the end of input; text and unknown elements are ignored, and a
// repeated element overwrites the earlier one.
void GTutorialHint::readContent(CXMLReader* reader, GGameLevelScene* level) {
    while (reader->read()) {
        if (isElementEnd(reader, u"Hint")) return;
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        if (isElement(reader, u"Position")) {
            m_position =
                finite(parseVector3dW(reader->getAttributeValue(u"Value").c_str()), "a Position");
        } else if (isElement(reader, u"VeylaPosition")) {
            m_heroinePosition = finite(parseVector3dW(reader->getAttributeValue(u"Value").c_str()),
                                       "a VeylaPosition");
            // Only a VeylaPosition element turns the heroine on for this hint.
            m_heroineShown = true;
        } else if (isElement(reader, u"Text")) {
            m_text = reader->getAttributeValue(u"Value");
        } else if (isElement(reader, u"Image")) {
            m_image = narrowText(reader->getAttributeValue(u"Value"));
        } else if (isElement(reader, u"Actions")) {
            if (!reader->isEmptyElement()) readActions(reader, level);
        } else if (isElement(reader, u"Arrows")) {
            if (!reader->isEmptyElement()) readArrows(reader);
        }
    }
}

// Nothing is dropped while any action can be done. Only when none can is each action that names a
// reason dropped. The loop runs backwards so that erase never shifts an entry not yet visited.
void GTutorialHint::dropHoldingActions() {
    for (const GTutorialAction* action : m_actions) {
        if (action->canBeDone()) return;
    }
    for (uint32_t i = m_actions.size(); i-- > 0;) {
        const char* why = m_actions[i]->whyItHoldsThePlayer();
        if (why == nullptr) continue;
        string line("can never end: ");
        line.appendChars(why);
        line.appendChars("; that action is left out");
        warn(line.c_str());
        m_actions[i]->drop();
        m_actions.erase(i);
    }
}

// Elements other than Action are skipped. An Action whose Type has no class leaves no object, only
// its name for the later warning.
void GTutorialHint::readActions(CXMLReader* reader, GGameLevelScene* level) {
    while (reader->read()) {
        if (isElementEnd(reader, u"Actions")) return;
        if (!isElement(reader, u"Action")) continue;
        const stringw type = reader->getAttributeValue(u"Type");
        GTutorialAction* action = GTutorialAction::create(type);
        if (action == nullptr) {
            // Told once the hint is read, with what stands in for it.
            m_unknownTypes.push_back(asciiText(type.subString(0, 40)));
            continue;
        }
        action->read(reader, configurationsOf(level));
        m_actions.push_back(action);
    }
}

// An Arrow turns only about z; a missing Rotation attribute gives 0.
void GTutorialHint::readArrows(CXMLReader* reader) {
    while (reader->read()) {
        if (isElementEnd(reader, u"Arrows")) return;
        if (!isElement(reader, u"Arrow")) continue;
        GTutorialArrow arrow;
        arrow.position = finite(parseVector3dW(reader->getAttributeValue(u"Position").c_str()),
                                "an Arrow Position");
        arrow.rotation =
            finite(vector3d(0.0f, 0.0f, reader->getAttributeValueAsFloat(u"Rotation", 0.0f)),
                   "an Arrow Rotation");
        m_arrows.push_back(arrow);
    }
}

// ---- script -------------------------------------------------------------------------------------

GTutorialScript::GTutorialScript() = default;

GTutorialScript::~GTutorialScript() {
    releaseHints();
}

// Drops the script's reference to each hint and empties the list, so load can run again on the
// same script.
void GTutorialScript::releaseHints() {
    for (GTutorialHint* hint : m_hints)
        hint->drop();
    m_hints.clear();
}

// An index past the end gives null; restart, update and showHint rely on this.
GTutorialHint* GTutorialScript::getHint(uint32_t index) const {
    return index < m_hints.size() ? m_hints[index] : nullptr;
}

// Any earlier hints are dropped first, even when the reader is null. The result is true at the
// closing Tutorial, or at once for an empty Tutorial element.
bool GTutorialScript::load(CXMLReader* reader, GGameLevelScene* level, const stringw& file) {
    releaseHints();
    if (reader == nullptr) return false;
    bool found = false;
    while (reader->read()) {
        if (isElementEnd(reader, u"Tutorial")) {
            tellHintsWithoutActions(file);
            return true;
        }
        if (isElement(reader, u"Tutorial")) {
            found = true;
            // Replaced by each Tutorial element met, read from its ForcedItemsForClients
            // attribute.
            m_forcedItems = readNameListAttribute(reader, u"ForcedItemsForClients");
            if (reader->isEmptyElement()) return true;
        } else if (isElement(reader, u"Hint")) {
            auto* hint = new GTutorialHint();
            hint->read(reader, level, file, m_hints.size() + 1);
            m_hints.push_back(hint);
        }
    }
    // Cut short: its last hint may wait for an action that was never read.
    warnAbout(file,
              string(found ? "ends before its Tutorial element closes; the tutorial is skipped"
                           : "has no Tutorial element; the tutorial is skipped"));
    // A failed load leaves no hints and no forced items, so the runner's update and onEvent do
    // nothing.
    releaseHints();
    m_forcedItems.clear();
    return false;
}

// Example: if hints 2 and 5 wait for the skip, one warning lists "(2, 5)".
void GTutorialScript::tellHintsWithoutActions(const stringw& file) const {
    string numbers;
    for (uint32_t i = 0; i < m_hints.size(); ++i) {
        if (!m_hints[i]->waitsForSkip()) continue;
        if (!numbers.empty()) numbers.appendChars(", ");
        numbers.appendInt(static_cast<int32_t>(i + 1));
    }
    if (numbers.empty()) return;
    string line("has hints with no action to end them (");
    line.append(numbers);
    line.appendChars("); each waits until the tutorial is skipped");
    warnAbout(file, line);
}

// ---- runner -------------------------------------------------------------------------------------

GTutorial::GTutorial(BaseNode* parent, TemplateCollectionNode* templates, CContentManager* content)
    : CEventListener(kEventCategoryKeyboard | kEventCategoryMouse | kEventCategoryNode),
      m_content(RefPtr<CContentManager>::share(content)),
      m_parent(parent),
      m_templates(templates) {
    // Without a parent or templates no node is made and m_window stays null, so no script is
    // created and setScript returns false.
    if (parent != nullptr && templates != nullptr) {
        // A plain holder under the parent for the arrow clones; showHint's arrow handling needs
        // it.
        m_arrows = new BaseNode(NameKey(), parent, parent->getSceneManager());
        m_arrowTemplate = templates->findTemplate(NameId("TutorialArrow"));
        m_iconWindow = cloneTemplate("TutorialIconWindow");
        if (m_iconWindow != nullptr) {
            m_iconText = kindCast<TextNode>(m_iconWindow->findChild(names().text, 1));
            m_icon = kindCast<SpriteNode>(m_iconWindow->findChild(names().icon, 1));
        }
        m_window = cloneTemplate("TutorialWindow");
        if (m_window != nullptr) {
            m_windowText = kindCast<TextNode>(m_window->findChild(names().text, 1));
            m_heroine = m_window->findChild(names().veyla, 1);
            // Hidden until a hint with a VeylaPosition shows it.
            if (m_heroine != nullptr) m_heroine->setVisible(false);
        }
    }
    // Every runner method checks m_script, so a missing window template leaves the whole tutorial
    // inert.
    if (m_window != nullptr) m_script = RefPtr<GTutorialScript>::adopt(new GTutorialScript());
}

// detach takes each node off its parent and drops one reference; null nodes are passed over.
GTutorial::~GTutorial() {
    detach(m_arrows);
    detach(m_iconWindow);
    detach(m_window);
    m_script.release();
    m_content.release();
}

// The clone starts hidden and carries an extra reference for the runner, which detach releases.
BaseNode* GTutorial::cloneTemplate(const char* name) {
    const BaseNode* found = m_templates->findTemplate(NameId(name));
    if (found == nullptr) return nullptr;
    BaseNode* copy = found->clone(m_parent, m_parent->getSceneManager());
    if (copy == nullptr) return nullptr;
    copy->grab();
    copy->setVisible(false);
    return copy;
}

void GTutorial::detach(BaseNode* node) {
    if (node == nullptr) return;
    if (node->getParent() != nullptr) node->getParent()->removeChild(node);
    node->drop();
}

// The level is stored even without a script; false when there is no script or the load fails.
bool GTutorial::setScript(CXMLReader* reader, GGameLevelScene* level, const stringw& file) {
    m_level = level;
    if (!m_script) return false;
    return m_script->load(reader, level, file);
}

// Showing hint 0 starts its actions; with no hints, getHint(0) is null and nothing appears.
void GTutorial::restart() {
    m_hintIndex = 0;
    if (m_script && m_parent != nullptr) showHint(0);
}

// False when there is no script or it is past its last hint, true while a hint is current. Only
// the first done action, in list order, decides the skip count.
bool GTutorial::update(int32_t elapsedMs) {
    if (!m_script || m_hintIndex >= m_script->getHintCount()) return false;
    const GTutorialHint* hint = m_script->getHint(m_hintIndex);
    const GTutorialAction* done = nullptr;
    for (GTutorialAction* action : hint->getActions()) {
        action->update(elapsedMs);
        if (action->isDone()) {
            done = action;
            break;
        }
    }
    if (done == nullptr) return true;
    // A negative count in a file would send the tutorial back: the index only moves forward.
    const int64_t skip = done->getSkipCount() > 0 ? done->getSkipCount() : 0;
    for (GTutorialAction* action : hint->getActions())
        action->finish();
    // Example: index 2, skip 1, 5 hints gives 4. A skip of 10 gives 13, clamped to 5, the end,
    // where showHint shows nothing. 64 bits keep a large count from wrapping.
    const int64_t next = static_cast<int64_t>(m_hintIndex) + skip + 1;
    const uint32_t count = m_script->getHintCount();
    m_hintIndex = next < count ? static_cast<uint32_t>(next) : count;
    showHint(m_hintIndex);
    return true;
}

// Control signals from the skip and menu buttons never reach the actions and are reported as not
// consumed.
bool GTutorial::onEvent(CEvent* event) {
    if (!m_script || event == nullptr || m_hintIndex >= m_script->getHintCount()) return false;
    if (event->getTypeId() == CEventNodeControlSignal::kTypeId) {
        const BaseNode* sender = static_cast<CEventNodeControlSignal*>(event)->getSender();
        if (sender != nullptr &&
            (sender->getName() == names().skipButton || sender->getName() == names().menuButton))
            return false;
    }
    bool consumed = false;
    for (GTutorialAction* action : m_script->getHint(m_hintIndex)->getActions())
        consumed = action->onEvent(event) || consumed;
    return consumed;
}

// Finishes the current hint's actions, then moves the index to the end, so update and onEvent do
// nothing afterwards.
void GTutorial::finishCurrentHint() {
    if (!m_script) return;
    if (const GTutorialHint* hint = m_script->getHint(m_hintIndex)) {
        for (GTutorialAction* action : hint->getActions())
            action->finish();
    }
    m_hintIndex = m_script->getHintCount();
}

void GTutorial::skip() {
    finishCurrentHint();
}

void GTutorial::end() {
    finishCurrentHint();
}

// The new hint's actions start before any window or arrow change, even when the hint shows
// nothing.
void GTutorial::showHint(uint32_t index) {
    const GTutorialHint* hint = m_script ? m_script->getHint(index) : nullptr;
    if (hint == nullptr) return;
    const TutorialNames& n = names();
    for (GTutorialAction* action : hint->getActions())
        action->start(m_level);

    // An icon that loads picks the icon window; otherwise the window with the heroine.
    CAtlasTexture* texture = nullptr;
    if (!hint->getImage().empty() && m_content) {
        stringw path(u"scenes/images/Tutorial/");
        path.append(stringw(hint->getImage().c_str()));
        // A result of another content type is dropped. A texture's load reference is dropped after
        // setImage.
        ContentObject* object = m_content->load(kContentTypeAtlasTexture, path, false);
        if (object != nullptr && object->getContentType() == kContentTypeAtlasTexture)
            texture = static_cast<CAtlasTexture*>(object);
        else if (object != nullptr)
            object->drop();
    }
    // The plain window is used when the hint has no image, there is no content manager, or the
    // load fails.
    BaseNode* used = texture != nullptr ? m_iconWindow : m_window;
    BaseNode* other = texture != nullptr ? m_window : m_iconWindow;
    TextNode* text = texture != nullptr ? m_iconText : m_windowText;
    if (texture != nullptr) {
        if (m_icon != nullptr) m_icon->setImage(texture);
        texture->drop();
    }

    // The unused window is sent out only when it is shown and not already leaving.
    if (other != nullptr && isShown(other)) other->setState(n.navFrom);
    if (used != nullptr) {
        const bool shown = isShown(used);
        const bool hasText = !hint->getText().empty();
        // A hint without text sends the used window out and leaves its text and position
        // unchanged.
        if (!shown && hasText) used->setState(n.navTo);
        if (shown && !hasText) used->setState(n.navFrom);
        if (hasText) {
            if (text != nullptr) text->setText(hint->getText());
            if (used == m_window && m_heroine != nullptr) {
                m_heroine->setVisible(hint->isHeroineShown());
                // The heroine is placed relative to the window. Example: a hint at (100,50) and a
                // heroine at (130,80) give (30,30).
                m_heroine->setPosition(hint->getHeroinePosition() - hint->getPosition());
            }
            // The file's z is dropped; the window always sits at kWindowDepth.
            used->setPosition(vector3d(hint->getPosition().x, hint->getPosition().y, kWindowDepth));
        }
    }

    if (m_arrows == nullptr) return;
    // Earlier arrows are sent to OnDisappear rather than removed; an arrow already disappearing is
    // not restarted.
    for (BaseNode* arrow : m_arrows->getChildren()) {
        if (!inState(arrow, n.onDisappear)) arrow->setState(n.onDisappear);
    }
    if (m_arrowTemplate == nullptr) return;
    for (const GTutorialArrow& record : hint->getArrows()) {
        // Each arrow record gets a fresh clone under the holder, shown at its position and
        // rotation and started in OnAppear.
        BaseNode* arrow = m_arrowTemplate->clone(m_arrows, m_arrows->getSceneManager());
        if (arrow == nullptr) continue;
        arrow->setVisible(true);
        arrow->setPosition(record.position);
        arrow->setRotation(record.rotation);
        arrow->setState(n.onAppear);
    }
}

}  // namespace velmora
