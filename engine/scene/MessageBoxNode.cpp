/*
 * Drives a modal message box scene. The node keeps the title, body and captions itself and pushes
 * them onto the text and button nodes it binds in the template, so texts set before or after
 * instantiation both show. Button events reach the bound buttons through passToChildren, and
 * onButtonActivated turns the pressed button's position into the result before closing the box.
 */
#include "engine/scene/MessageBoxNode.h"

#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"

namespace vyk {

namespace {

// Built once, on first use, by messageBoxNames and shared by every box.
struct MessageBoxNames {
    NameId titleText{"TitleText"};
    NameId bodyText{"BodyText"};
    NameId button{"Button"};
};

const MessageBoxNames& messageBoxNames() {
    static const MessageBoxNames names;
    return names;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(MessageBoxNode, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

MessageBoxNode::MessageBoxNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : SceneNode(key, parent, sceneManager) {}

MessageBoxNode::~MessageBoxNode() {
    // Drops the reference that each bound button holds.
    releaseBindings();
}

void MessageBoxNode::releaseBindings() {
    m_titleNode.release();
    m_bodyNode.release();
    // The list is emptied before any drop runs, so a drop that frees a button cannot leave a stale
    // entry behind.
    const array<ControlNode*> buttons(m_buttonNodes);
    m_buttonNodes.clear();
    for (ControlNode* button : buttons)
        button->drop();
}

void MessageBoxNode::instantiateTemplate() {
    if (getSceneManager() == nullptr) return;
    SceneNode::instantiateTemplate();
    // Bindings from an earlier instantiation are let go only after the base has rebuilt the
    // template.
    releaseBindings();
    if (ControlNode* root = getTemplateRoot()) {
        const MessageBoxNames& names = messageBoxNames();
        m_titleNode =
            RefPtr<TextNode>::share(kindCast<TextNode>(root->findChild(names.titleText, 1)));
        m_bodyNode =
            RefPtr<TextNode>::share(kindCast<TextNode>(root->findChild(names.bodyText, 1)));
        for (BaseNode* child : root->getChildren()) {
            // Only direct children that are buttons by kind and named Button are bound, in child
            // order, which gives each its result index.
            if (child->getName() != names.button || !child->isKindOf(kNodeTypeIdButtonNode))
                continue;
            auto* button = static_cast<ControlNode*>(child);
            button->grab();
            m_buttonNodes.push_back(button);
        }
    }
    // Stored texts are applied again, so values set before the template existed still appear.
    if (m_titleNode) m_titleNode->setText(m_title);
    if (m_bodyNode) m_bodyNode->setText(m_body);
    applyButtonTexts();
}

void MessageBoxNode::setTitle(const stringw& title) {
    m_title = title;
    if (m_titleNode) m_titleNode->setText(m_title);
}

void MessageBoxNode::setBody(const stringw& body) {
    m_body = body;
    if (m_bodyNode) m_bodyNode->setText(m_body);
}

void MessageBoxNode::setButtonTexts(const array<stringw>& texts) {
    m_buttonTexts = texts;
    applyButtonTexts();
}

void MessageBoxNode::applyButtonTexts() {
    for (uint32_t i = 0; i < m_buttonNodes.size(); ++i) {
        // Captions beyond the number of bound buttons are kept but unused.
        const stringw caption = i < m_buttonTexts.size() ? m_buttonTexts[i] : stringw();
        setPropertyByName(m_buttonNodes[i], string("Text"),
                          RefPtr<IPropertyData>::adopt(new CPropertyDataStringW(caption)));
    }
}

const EventHandlerMap& MessageBoxNode::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        ControlNode::getEventHandlerMap(), {eventHandlerRow<&MessageBoxNode::onButtonActivated>()});
    return handlers;
}

bool MessageBoxNode::onButtonActivated(CEventNodeControlSignal* event) {
    const BaseNode* sender = event->getSender();
    for (uint32_t i = 0; i < m_buttonNodes.size(); ++i) {
        // The sender is matched by pointer against the bound buttons; an unknown sender leaves the
        // result unchanged and returns false.
        if (sender == nullptr || m_buttonNodes[i] != sender) continue;
        m_result = static_cast<int32_t>(i);
        closeScenes(0, SceneManager::getNavBackFromState(), SceneManager::getNavBackToState());
        return true;
    }
    return false;
}

bool MessageBoxNode::passToChildren(int32_t mode, CEvent* event) {
    if (SceneNode::passToChildren(mode, event)) return true;
    // A disabled or hidden box passes no input events to its buttons; other events still go
    // through.
    if ((!isEnabled() || !isVisible()) && event->isKindOf(kEventIdInput)) return false;
    // Works on a grabbed copy so a dispatch that rebinds or releases the buttons cannot free one
    // mid-loop; the first button that handles the event stops the rest.
    const array<ControlNode*> buttons(m_buttonNodes);
    for (ControlNode* button : buttons)
        button->grab();
    bool handled = false;
    for (ControlNode* button : buttons) {
        if (!handled && button->acceptsCategoryOf(event)) handled = button->dispatch(mode, event);
    }
    for (ControlNode* button : buttons)
        button->drop();
    return handled;
}

}  // namespace vyk
