#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/scene/SceneNode.h"

namespace vyk {

class TextNode;

// A modal scene built from a template: a title ("TitleText"), a body ("BodyText") and a row of
// buttons (the template root's direct children named "Button", told apart by their order).
// The scene manager makes one per request; the first button activated becomes the result and
// closes the box, and when its closing transition ends the scene manager hands the result to
// the scene below in event 47.
//
// The buttons are found by kind and get their captions through their "Text" property, so the
// scene graph does not depend on the button class, which lives with the other controls.
class MessageBoxNode : public SceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdMessageBoxNode);

    MessageBoxNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~MessageBoxNode() override;

    // Title, body, captions and result are not copied by clone.
    // Binds the title, body and buttons of the template and shows the stored texts on them.
    void instantiateTemplate() override;

    // After the control's children, the bound buttons in order.
    bool passToChildren(int32_t mode, CEvent* event) override;
    static const EventHandlerMap& getEventHandlerMap();
    // A press of one of the bound buttons: its index becomes the result and the box closes.
    virtual bool onButtonActivated(CEventNodeControlSignal* event);

    // Button i gets caption i, or the empty caption when there are fewer captions.
    void setButtonTexts(const array<stringw>& texts);
    const array<stringw>& getButtonTexts() const { return m_buttonTexts; }
    void setTitle(const stringw& title);
    const stringw& getTitle() const { return m_title; }
    void setBody(const stringw& body);
    const stringw& getBody() const { return m_body; }
    TextNode* getTitleNode() const { return m_titleNode.get(); }
    TextNode* getBodyNode() const { return m_bodyNode.get(); }
    const array<ControlNode*>& getButtonNodes() const { return m_buttonNodes; }
    // 0 until a button sets it.
    int32_t getResult() const { return m_result; }
    void setResult(int32_t result) { m_result = result; }

private:
    void releaseBindings();
    void applyButtonTexts();

    int32_t m_result = 0;
    stringw m_title;
    stringw m_body;
    array<stringw> m_buttonTexts;
    RefPtr<TextNode> m_titleNode;
    RefPtr<TextNode> m_bodyNode;
    // Each entry holds one reference.
    array<ControlNode*> m_buttonNodes;
};

}  // namespace vyk
