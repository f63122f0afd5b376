#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "engine/scene/SceneNode.h"

namespace vyk {

// A modal scene built from a template: a title, a body and a row of buttons. The scene
// manager makes one per request and, when its closing transition ends, hands its result (the
// index of the pressed button) to the scene below in event 47.
//
// This is the part the scene manager relies on; binding the template's text and button nodes
// and closing on a button press belong to the controls built on top of the scene graph.
class MessageBoxNode : public SceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdMessageBoxNode);

    MessageBoxNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~MessageBoxNode() override;


    void setButtonTexts(const array<stringw>& texts) { m_buttonTexts = texts; }
    const array<stringw>& getButtonTexts() const { return m_buttonTexts; }
    void setTitle(const stringw& title) { m_title = title; }
    const stringw& getTitle() const { return m_title; }
    void setBody(const stringw& body) { m_body = body; }
    const stringw& getBody() const { return m_body; }
    // 0 until a button sets it.
    int32_t getResult() const { return m_result; }
    void setResult(int32_t result) { m_result = result; }

private:
    int32_t m_result = 0;
    stringw m_title;
    stringw m_body;
    array<stringw> m_buttonTexts;
};

}  // namespace vyk
