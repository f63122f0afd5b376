/*
 * Implements a push button and a back button as control nodes. The button keeps its caption and
 * image itself and binds the template's direct text and image children each time the template is
 * instantiated. It then pushes the stored values onto those children. Setters write through only
 * when a child is bound, so values set earlier appear once the template exists. Properties go
 * through one shared static table and through save and load on a PropertyCollection, each chaining
 * to the control first. The back button adds a control-signal handler that closes scenes on the
 * current scene and lets the event continue.
 */
#include "engine/ui/ButtonNode.h"

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/UiHelpers.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"

namespace vyk {

VYK_DEFINE_NODE_CLASS(ButtonNode, kNodeTypeIdControlNode)
VYK_DEFINE_NODE_CLASS(BackButtonNode, kNodeTypeIdButtonNode, kNodeTypeIdControlNode)

ButtonNode::ButtonNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ControlNode(key, parent, sceneManager) {}

// Drops the held references on the image and on both bound template children before the members
// themselves are destroyed.
ButtonNode::~ButtonNode() {
    m_image.release();
    m_textNode.release();
    m_imageNode.release();
}

void ButtonNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // Null and self copies return before the base copy runs, so a node is never copied onto
    // itself.
    if (source == nullptr || source == this) return;
    ControlNode::copyFrom(source, sceneManager);
    const ButtonNode* button = kindCast<const ButtonNode>(source);
    // A source that is not a button has still had its control part copied; only the button fields
    // are skipped.
    if (button == nullptr) return;
    m_caption = button->m_caption;
    if (m_textNode) m_textNode->setText(m_caption);
    // setImage also pushes the image to the bound sprite, if there is one.
    setImage(button->m_image.get());
}

void ButtonNode::setText(const stringw& text) {
    m_caption = text;
    if (m_textNode) m_textNode->setText(m_caption);
}

void ButtonNode::setImage(CAtlasTexture* image) {
    // The reference is replaced only when the pointer differs, so passing the held image again
    // keeps the same reference.
    if (image != m_image.get()) m_image = RefPtr<CAtlasTexture>::share(image);
    if (m_imageNode) m_imageNode->setImage(m_image.get());
}

void ButtonNode::instantiateTemplate() {
    // Without a scene manager nothing is instantiated and the old bindings stay as they were.
    if (getSceneManager() == nullptr) return;
    ControlNode::instantiateTemplate();
    // Old bindings are dropped first, so a template lacking either child leaves that binding empty
    // rather than pointing into the previous template.
    m_textNode.release();
    m_imageNode.release();
    if (ControlNode* root = getTemplateRoot()) {
        m_textNode = RefPtr<TextNode>::share(findDirectChild<TextNode>(root, uiNames().text));
        m_imageNode = RefPtr<SpriteNode>::share(findDirectChild<SpriteNode>(root, uiNames().image));
    }
    // Caption and image kept while unbound are shown now, so setText and setImage calls made
    // before instantiation take effect.
    if (m_textNode) m_textNode->setText(m_caption);
    setImage(m_image.get());
}

bool ButtonNode::onReservedEvent43(CEvent* event) {
    // After the control's handling, the caption is written to the text node again; false is
    // returned whatever the base returned.
    ControlNode::onReservedEvent43(event);
    if (m_textNode) m_textNode->setText(m_caption);
    return false;
}

const PropertyTable& ButtonNode::getPropertyTable() const {
    // Built on first use and shared by every button; both accessors cast the node to ButtonNode,
    // so the table is only valid for button nodes.
    static const PropertyTable table(
        ControlNode::getPropertyTable(),
        {
            PropertyAccessor{string("Text"),
                             [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                                 static_cast<ButtonNode*>(node)->setText(wideTextOf(value));
                             },
                             [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                                 out = RefPtr<IPropertyData>::adopt(new CPropertyDataStringW(
                                     static_cast<const ButtonNode*>(node)->getText()));
                             }},
            PropertyAccessor{
                string("Image"),
                [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                    static_cast<ButtonNode*>(node)->setImage(getPropertyAtlasTexture(value));
                },
                [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                    out =
                        makeAtlasTextureProperty(static_cast<const ButtonNode*>(node)->getImage());
                }},
        });
    return table;
}

void ButtonNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    ControlNode::saveProperties(collection);
    // An empty caption and a null image are not written, so loading that collection leaves those
    // fields unchanged.
    if (!m_caption.empty()) collection->setStringW("Text", m_caption);
    if (m_image) collection->setProperty("Image", makeAtlasTextureProperty(m_image.get()));
}

void ButtonNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    ControlNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    // Each key is applied only when present; a missing key keeps the current value.
    if (findKey(*collection, "Text", value)) setText(wideTextOf(value));
    if (findKey(*collection, "Image", value)) setImage(getPropertyAtlasTexture(value));
}

// ---- back button ------------------------------------------------------------------------------

BackButtonNode::BackButtonNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ButtonNode(key, parent, sceneManager) {}

const EventHandlerMap& BackButtonNode::getEventHandlerMap() {
    // Extends the control's map directly with a row for onControlSignal; built once and shared.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        ControlNode::getEventHandlerMap(), {eventHandlerRow<&BackButtonNode::onControlSignal>()});
    return handlers;
}

bool BackButtonNode::onControlSignal(CEventNodeControlSignal*) {
    SceneManager* manager = getSceneManager();
    // With no scene manager or no current scene, the press closes nothing.
    SceneNode* active = manager != nullptr ? manager->getCurrentScene() : nullptr;
    if (active != nullptr) active->closeScenes(0, NameId(), NameId());
    // The enclosing scene still hears the press.
    return false;
}

}  // namespace vyk
