/*
 * Implements a text field as a control node. The text lives in m_text and is mirrored into a bound
 * template text node. A cursor child inside that node is placed by line and column, where column
 * -1 means before the first character. Edits go straight to the text node, and afterEdit reads the
 * text back, moves the cursor and posts a value change. A horizontal scroll offset shifts the text
 * node from its template position to keep the cursor in view. For drawing, the text subtree leaves
 * the normal render list and is drawn as one entry of the field, clipped to the text's width while
 * m_drawingText is set. Typed input is filtered by mask flags built from the InputMask letters and
 * by a maximum length.
 */
#include "engine/ui/EditNode.h"

#include <algorithm>
#include <cwctype>

#include "engine/content/PropertyValues.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Timer.h"
#include "engine/device/Device.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/UiHelpers.h"

namespace vyk {

namespace {

// Bit flags built from the mask letters; m_maskFlags of -1 means no mask is applied.
constexpr int32_t kMaskDigits = 1;
constexpr int32_t kMaskLetters = 2;
constexpr int32_t kMaskBlanks = 4;
constexpr int32_t kMaskLineBreaks = 8;
constexpr int32_t kMaskTabs = 16;

// Unknown letters add no flag, so a mask made only of unknown letters yields 0 and admits no
// character.
int32_t maskFlagOf(char letter) {
    switch (letter) {
        case '0':
            return kMaskDigits;
        case 'A':
        case 'a':
            return kMaskLetters;
        case 'S':
        case 's':
            return kMaskBlanks;
        case 'R':
        case 'r':
            return kMaskLineBreaks;
        case 'T':
        case 't':
            return kMaskTabs;
        default:
            return 0;
    }
}

}  // namespace

VYK_DEFINE_NODE_IDENTITY(EditNode, kNodeTypeIdControlNode)

EditNode::EditNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ControlNode(key, parent, sceneManager) {}

EditNode::~EditNode() = default;

BaseNode* EditNode::clone(BaseNode* parent, SceneManager* sceneManager) const {
    return finishClone(new EditNode(getNameKey(), parent, cloneSceneManager(sceneManager)), parent,
                       sceneManager);
}

void EditNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    ControlNode::copyFrom(source, sceneManager);
    const EditNode* edit = kindCast<const EditNode>(source);
    if (edit == nullptr) return;
    // Uses setText rather than plain assignment, so a bound text node shows the copied text.
    setText(edit->m_text);
    m_maxTextLength = edit->m_maxTextLength;
    // setInputMask rebuilds the flags from the copied mask string.
    setInputMask(edit->m_inputMask);
}

uint32_t EditNode::getRealTime() const {
    const SceneManager* manager = getSceneManager();
    const CVYKDevice* device = manager != nullptr ? manager->getDevice() : nullptr;
    // Uses the device timer when it can be reached; otherwise one process-wide timer created on
    // first use keeps the key guard working.
    if (device != nullptr && device->getTimer() != nullptr)
        return device->getTimer()->getRealTime();
    static const RefPtr<CTimer> clock = RefPtr<CTimer>::adopt(new CTimer());
    return clock->getRealTime();
}

void EditNode::instantiateTemplate() {
    if (getSceneManager() == nullptr) return;
    ControlNode::instantiateTemplate();
    // Old bindings are dropped, so a template missing the text or cursor child leaves it unbound.
    m_textNode.release();
    m_cursorNode.release();
    if (ControlNode* root = getTemplateRoot()) {
        m_textNode = RefPtr<TextNode>::share(findDirectChild<TextNode>(root, uiNames().text));
        if (m_textNode)
            m_cursorNode = RefPtr<BaseNode>::share(m_textNode->findChild(uiNames().cursor, 1));
    }
    // Scroll resets and the template position becomes the home that scrolling is measured from;
    // this must precede setText, whose placeCursor scrolls relative to it.
    m_scrollX = 0.0f;
    if (m_textNode) m_textHome = m_textNode->getPosition();
    if (m_cursorNode) m_cursorNode->setVisible(isFocused());
    // Re-applies the stored text to the new node, which resets the cursor and restarts the key
    // guard.
    setText(m_text);
}

void EditNode::setText(const stringw& text) {
    m_text = text;
    // While unbound, only the string is kept; the cursor and the guard time are untouched.
    if (!m_textNode) return;
    m_textNode->setText(m_text);
    m_cursorLine = 0;
    m_cursorColumn = -1;
    placeCursor();
    // onKeyDown ignores keys for kKeyGuardMs after this time.
    m_textSetTime = getRealTime();
}

void EditNode::setInputMask(const string& mask) {
    m_inputMask = mask;
    // An empty mask accepts everything; otherwise flags are ORed, e.g. "0a" gives 1|2 = 3,
    // admitting digits and letters.
    if (mask.empty()) {
        m_maskFlags = -1;
        return;
    }
    m_maskFlags = 0;
    for (uint32_t i = 0; i < mask.size(); ++i)
        m_maskFlags |= maskFlagOf(mask.c_str()[i]);
}

void EditNode::setMaxTextLength(int32_t length) {
    // -1 is the only "no limit"; other negative lengths admit nothing, as 0 does.
    m_maxTextLength = length == -1 ? -1 : clampInt(length, 0, kMaxEditTextLength);
}

bool EditNode::acceptsChar(char16_t character) const {
    if (m_maskFlags == -1) return true;
    // Carriage return and line feed depend only on the line-break flag, and tab only on the tab
    // flag; tab is decided here before iswblank could also match it.
    if (character == 13 || character == 10) return (m_maskFlags & kMaskLineBreaks) != 0;
    if (character == 9) return (m_maskFlags & kMaskTabs) != 0;
    const auto wide = static_cast<wint_t>(character);
    // The class tests use the C wide-character classifiers, whose results follow the current
    // locale.
    if ((m_maskFlags & kMaskDigits) != 0 && std::iswdigit(wide)) return true;
    if ((m_maskFlags & kMaskLetters) != 0 && std::iswalpha(wide)) return true;
    if ((m_maskFlags & kMaskBlanks) != 0 && std::iswblank(wide)) return true;
    return false;
}

void EditNode::setFocused(bool focused) {
    ControlNode::setFocused(focused);
    if (m_cursorNode) m_cursorNode->setVisible(isFocused());
}

// ---- cursor -----------------------------------------------------------------------------------

int32_t EditNode::lineCount() const {
    // Counts lines as the text node splits them; 0 when unbound.
    return m_textNode ? static_cast<int32_t>(m_textNode->getLines().size()) : 0;
}

int32_t EditNode::lineLength(int32_t line) const {
    // Out-of-range lines read as length 0.
    if (!m_textNode || line < 0 || line >= lineCount()) return 0;
    return static_cast<int32_t>(m_textNode->getLines()[static_cast<uint32_t>(line)].size());
}

void EditNode::placeCursor() {
    if (!m_textNode || !m_cursorNode) return;
    float x;
    // Column -1 uses the left edge of the line's first character; any other column uses the right
    // edge of that character, so the caret sits after it.
    if (m_cursorColumn < 0)
        x = m_textNode->getCharRectAt(m_cursorLine, 0).x1;
    else
        x = m_textNode->getCharRectAt(m_cursorLine, m_cursorColumn).x2;
    // An empty line has no glyph to measure: its aligned start stands in.
    if (lineLength(m_cursorLine) == 0) x = static_cast<float>(m_textNode->getLineX(m_cursorLine));
    const float y = static_cast<float>(m_textNode->getLineY(m_cursorLine));
    m_cursorNode->setPosition(vector3d(x, y, 0.0f));
    scrollToCursor(x);
}

void EditNode::scrollToCursor(float x) {
    // A field of zero width never scrolls.
    const float width = m_textNode->getBounds().x;
    float scroll = 0.0f;
    if (width > 0.0f) {
        // The caret width is the cursor node's width, but at least 2.
        const float caret = m_cursorNode ? std::max(m_cursorNode->getBounds().x, 2.0f) : 2.0f;
        const float room = std::max(width - caret, 0.0f);
        scroll = m_scrollX;
        // Example: width 100, caret 2, room 98, scroll 0 and x 130 give a scroll of 32, putting
        // the caret at the right edge.
        if (x - scroll > room) scroll = x - room;
        // Near the start of the line the whole start shows (a glyph's bearing is no scroll).
        if (x - scroll < 0.0f) scroll = x < caret ? 0.0f : x;
        // No blank room after the text once it has become shorter.
        const float widest = m_textNode->getTextWidth() + caret;
        // Caps the scroll at text width plus caret minus field width; text 110, caret 2 and width
        // 100 allow at most 12.
        scroll = std::min(scroll, std::max(widest - width, 0.0f));
        scroll = std::max(scroll, 0.0f);
    }
    // Skips setPosition when neither the scroll nor the text node's position would change.
    if (scroll == m_scrollX && m_textNode->getPosition().x == m_textHome.x - scroll) return;
    m_scrollX = scroll;
    m_textNode->setPosition(vector3d(m_textHome.x - scroll, m_textHome.y, m_textHome.z));
}

// ---- drawing ----------------------------------------------------------------------------------

bool EditNode::isTextPart(const BaseNode* node) const {
    // Only called with a bound text node, which collectRenderables checks first.
    return node == m_textNode.get() || m_textNode->isAncestorOf(node);
}

void EditNode::collectRenderables(RenderList& list) {
    // Unbound, with clipped children, or invisible, the field collects like any control.
    if (!m_textNode || isChildrenClipped() || !isVisible()) {
        ControlNode::collectRenderables(list);
        return;
    }
    // Transform and colour are refreshed first, so the text's absolute transform read below is
    // current.
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    // Everything but the text goes to the list as usual; the text is one entry of this field,
    // at the text's depth, drawn clipped by render.
    m_collected.clearKeepingCapacity();
    // m_drawingText is false here, so every child is collected, including the text subtree, which
    // is filtered out next.
    collectChildRenderables(m_collected);
    for (const RenderItem& item : m_collected) {
        if (!isTextPart(item.node)) list.push_back(item);
    }
    m_collected.clearKeepingCapacity();
    // The field stands in for its text, keyed by element 14 of the text node's absolute transform,
    // the depth named above.
    if (m_textNode->isVisible()) list.push_back({this, 0, m_textNode->getAbsoluteTransform()[14]});
}

void EditNode::collectChildRenderables(RenderList& list) {
    // While the text is being drawn, only the text node's renderables are collected, so the
    // clipped pass below draws just the text.
    if (m_drawingText && m_textNode) {
        m_textNode->collectRenderables(list);
        return;
    }
    ControlNode::collectChildRenderables(list);
}

void EditNode::render(IVideoDriver* driver, const recti* clipRect) {
    if (!m_textNode || isChildrenClipped() || driver == nullptr) {
        ControlNode::render(driver, clipRect);
        return;
    }
    // Keeps the text node referenced while its subtree renders.
    const RefPtr<TextNode> text = m_textNode;
    // Set only around this call, so getClipRect and collectChildRenderables switch to their
    // text-only behaviour for it alone.
    m_drawingText = true;
    renderClippedChildren(driver, false);
    m_drawingText = false;
}

recti EditNode::getClipRect() const {
    const ControlNode* root = getTemplateRoot();
    if (!m_drawingText || !m_textNode || root == nullptr) return ControlNode::getClipRect();
    // Sideways the text node's own width; up and down the whole field, so that no glyph that
    // reaches past the text node's height is cut.
    const float height = std::max(getBounds().y, m_textHome.y + m_textNode->getBounds().y);
    return toClipRect(vector3d(m_textHome.x, 0.0f, 0.0f),
                      vector3d(m_textHome.x + m_textNode->getBounds().x, height, 0.0f));
}

void EditNode::afterEdit() {
    // Edits go to the text node directly, so the string is read back from it.
    m_text = m_textNode->getText();
    placeCursor();
    postValueChanged(this);
}

// ---- input ------------------------------------------------------------------------------------

bool EditNode::onMouseDown(CEventMouseLeftDown* event) {
    // A press the control does not accept is passed on; an accepted one is handled even when the
    // cursor cannot move.
    if (!ControlNode::onMouseDown(event)) return false;
    if (!m_textNode) return true;
    if (m_textNode->isTransformDirty()) m_textNode->updateTransform();
    Matrix4 inverse;
    // A transform with no inverse leaves the cursor where it was.
    if (!m_textNode->getAbsoluteTransform().getInverse(inverse)) return true;
    vector3d local(static_cast<float>(event->getX()), static_cast<float>(event->getY()), 0.0f);
    inverse.transformVector(local);
    int32_t line = 0;
    int32_t column = -1;
    m_textNode->hitTestChar(vector2d(local.x, local.y), line, column);
    m_cursorLine = line;
    m_cursorColumn = column;
    placeCursor();
    return true;
}

bool EditNode::insertCharacter(char16_t character, bool& swallowed) {
    swallowed = false;
    if (character == 0 || !acceptsChar(character)) return false;
    swallowed = true;
    // The length counts every character of m_text, line breaks included: with a limit of 5 and 5
    // characters, nothing is inserted but the key is still swallowed.
    if (m_maxTextLength != -1 && static_cast<int32_t>(m_text.size()) >= m_maxTextLength)
        return true;
    // Inserts after the cursor column, so column -1 inserts at index 0.
    m_textNode->insertText(character, m_cursorLine, m_cursorColumn + 1);
    // A line feed moves the cursor to the start of the new line.
    if (character == 10) {
        ++m_cursorLine;
        m_cursorColumn = -1;
    } else {
        ++m_cursorColumn;
    }
    afterEdit();
    return true;
}

bool EditNode::onKeyDown(CEventKeyDown* event) {
    if (!m_textNode) return true;
    // Unsigned difference: correct across the clock's wrap.
    if (getRealTime() - m_textSetTime <= kKeyGuardMs) return true;
    // Keeps this node referenced until the handler returns, while edits post value changes.
    const RefPtr<EditNode> self = RefPtr<EditNode>::share(this);
    switch (event->getVirtualKey()) {
        case kVkBack:
            // Backspace erases the character at the cursor column, the one just before the caret.
            if (m_cursorColumn >= 0) {
                m_textNode->eraseText(m_cursorLine, m_cursorColumn);
                --m_cursorColumn;
                afterEdit();
            } else if (m_cursorLine > 0) {
                // The break before this line starts right after the previous line's text.
                --m_cursorLine;
                // Example: a previous line "abc" gives column 2, and index 3 is erased.
                m_cursorColumn = lineLength(m_cursorLine) - 1;
                m_textNode->eraseText(m_cursorLine, m_cursorColumn + 1);
                afterEdit();
            }
            return true;
        case kVkReturn: {
            bool swallowed = false;
            // Enter inserts a line feed, subject to the line-break flag and the length limit; the
            // key is swallowed either way.
            insertCharacter(10, swallowed);
            return true;
        }
        case kVkEnd:
            // End puts the caret after the last character; on an empty line that is -1.
            m_cursorColumn = lineLength(m_cursorLine) - 1;
            placeCursor();
            return true;
        case kVkHome:
            m_cursorColumn = -1;
            placeCursor();
            return true;
        case kVkLeft:
            if (m_cursorColumn >= 0) {
                --m_cursorColumn;
            } else if (m_cursorLine > 0) {
                --m_cursorLine;
                m_cursorColumn = lineLength(m_cursorLine) - 1;
            }
            placeCursor();
            return true;
        case kVkUp:
            // On the first line, Up falls through to the control's handler.
            if (m_cursorLine == 0) break;
            --m_cursorLine;
            // The column is clamped to the shorter line's last character; -1 stays -1.
            if (m_cursorColumn > lineLength(m_cursorLine) - 1)
                m_cursorColumn = lineLength(m_cursorLine) - 1;
            placeCursor();
            return true;
        case kVkRight:
            // Moves right within the line, otherwise to the start of the next line; after the last
            // character of the last line nothing moves.
            if (m_cursorColumn + 1 <= lineLength(m_cursorLine) - 1) {
                ++m_cursorColumn;
            } else if (m_cursorLine + 1 < lineCount()) {
                ++m_cursorLine;
                m_cursorColumn = -1;
            }
            placeCursor();
            return true;
        case kVkDown:
            // On the last line, Down goes to the control's handler.
            if (m_cursorLine + 1 >= lineCount()) break;
            ++m_cursorLine;
            if (m_cursorColumn >= 0 && m_cursorColumn > lineLength(m_cursorLine) - 1)
                m_cursorColumn = lineLength(m_cursorLine) - 1;
            placeCursor();
            return true;
        case kVkDelete:
            // Delete erases the character after the caret; at column -1 that is index 0.
            m_textNode->eraseText(m_cursorLine, m_cursorColumn + 1);
            afterEdit();
            return true;
        default: {
            bool swallowed = false;
            // A character rejected by the mask, or a zero character, falls through to the
            // control's key handling.
            insertCharacter(event->getCharacter(), swallowed);
            if (swallowed) return true;
            break;
        }
    }
    return ControlNode::onKeyDown(event);
}

bool EditNode::onKeyUp(CEventKeyUp*) {
    // Key releases are never reported as handled.
    return false;
}

// ---- properties -------------------------------------------------------------------------------

const PropertyTable& EditNode::getPropertyTable() const {
    // Built once and shared by every field; MaxTextLength written through it is clamped by
    // setMaxTextLength.
    static const PropertyTable table(
        ControlNode::getPropertyTable(),
        {
            PropertyAccessor{string("Text"),
                             [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                                 static_cast<EditNode*>(node)->setText(wideTextOf(value));
                             },
                             [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                                 out = RefPtr<IPropertyData>::adopt(new CPropertyDataStringW(
                                     static_cast<const EditNode*>(node)->getText()));
                             }},
            makePropertyAccessor<CPropertyDataInt, &EditNode::getMaxTextLength,
                                 &EditNode::setMaxTextLength>("MaxTextLength"),
            PropertyAccessor{string("InputMask"),
                             [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                                 static_cast<EditNode*>(node)->setInputMask(narrowTextOf(value));
                             },
                             [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                                 out = RefPtr<IPropertyData>::adopt(new CPropertyDataString(
                                     static_cast<const EditNode*>(node)->getInputMask()));
                             }},
        });
    return table;
}

void EditNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    ControlNode::saveProperties(collection);
    if (!m_text.empty()) collection->setStringW("Text", m_text);
    // The default of -1 is not written.
    if (m_maxTextLength != -1) collection->setInt("MaxTextLength", m_maxTextLength);
    if (!m_inputMask.empty()) collection->setString("InputMask", m_inputMask);
}

void EditNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    ControlNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // setText applies neither the mask nor the length limit, so loaded text may exceed them.
    if (findKey(*collection, "Text", value)) setText(wideTextOf(value));
    if (findKey(*collection, "MaxTextLength", value))
        setMaxTextLength(getPropertyValue<CPropertyDataInt>(value));
    if (findKey(*collection, "InputMask", value)) setInputMask(narrowTextOf(value));
}

}  // namespace vyk
