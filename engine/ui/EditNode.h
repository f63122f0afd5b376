#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/scene/ControlNode.h"

namespace vyk {

class TextNode;

// A text input field. The template's direct child "Text" (a text node) shows the text and its
// child "Cursor" marks the insertion point while the field holds the focus. Key-downs edit the
// text: typed characters admitted by the input mask (up to MaxTextLength), Backspace, Delete,
// Enter (a line feed) and the cursor keys. Every edit posts event 67 to the parent.
class EditNode : public ControlNode {
public:
    VYK_NODE_IDENTITY(kNodeTypeIdEditNode);

    // Key-downs this soon after the text was set are ignored (the key that opened the field).
    static constexpr uint32_t kKeyGuardMs = 100;

    EditNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~EditNode() override;

    const PropertyTable& getPropertyTable() const override;
    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) const override;
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    void instantiateTemplate() override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // Shows the cursor exactly while the field holds the focus.
    void setFocused(bool focused) override;
    bool onMouseDown(CEventMouseLeftDown* event) override;
    bool onKeyDown(CEventKeyDown* event) override;
    bool onKeyUp(CEventKeyUp* event) override;

    // Posts nothing; with a bound text node the cursor goes to the start.
    void setText(const stringw& text);
    const stringw& getText() const { return m_text; }
    // Letters: 0 digits, A letters, S blanks, R line breaks, T tabs. Empty admits everything.
    void setInputMask(const string& mask);
    const string& getInputMask() const { return m_inputMask; }
    // -1: no limit. Values from files are kept within a sane range.
    void setMaxTextLength(int32_t length);
    int32_t getMaxTextLength() const { return m_maxTextLength; }
    bool acceptsChar(char16_t character) const;

    // A line wider than the text node scrolls sideways so that the cursor stays inside; the
    // text is drawn clipped to the text node's width (and the field's height).
    void collectRenderables(RenderList& list) override;
    void render(IVideoDriver* driver, const recti* clipRect) override;
    // How far the text is scrolled to the left, in the text node's units.
    float getScrollX() const { return m_scrollX; }

    int32_t getCursorLine() const { return m_cursorLine; }
    int32_t getCursorColumn() const { return m_cursorColumn; }
    TextNode* getTextNode() const { return m_textNode.get(); }
    BaseNode* getCursorNode() const { return m_cursorNode.get(); }

protected:
    void collectChildRenderables(RenderList& list) override;
    recti getClipRect() const override;

private:
    uint32_t getRealTime() const;
    // Moves the text node so that the cursor at x (text node space) lies inside its width.
    void scrollToCursor(float x);
    bool isTextPart(const BaseNode* node) const;
    int32_t lineLength(int32_t line) const;
    int32_t lineCount() const;
    void placeCursor();
    // Takes the text back from the text node, places the cursor and posts event 67.
    void afterEdit();
    // Typed character or Enter: false when the key is not the field's.
    bool insertCharacter(char16_t character, bool& swallowed);

    RefPtr<TextNode> m_textNode;
    RefPtr<BaseNode> m_cursorNode;
    int32_t m_cursorLine = 0;
    int32_t m_cursorColumn = -1;
    uint32_t m_textSetTime = 0;
    stringw m_text;
    int32_t m_maxTextLength = -1;
    string m_inputMask;
    int32_t m_maskFlags = -1;
    // The text node's position as the template placed it, before any scrolling.
    vector3d m_textHome;
    float m_scrollX = 0.0f;
    // While true, the field's clipped drawing collects the text node alone.
    bool m_drawingText = false;
    RenderList m_collected;
};

}  // namespace vyk
