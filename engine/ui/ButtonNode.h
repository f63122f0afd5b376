#pragma once

#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/scene/ControlNode.h"

namespace vyk {

class CAtlasTexture;
class SpriteNode;
class TextNode;

// A push button: a control whose template shows its caption in a direct child "Text" (a text
// node) and its image in a direct child "Image" (a sprite). Focus, hover and press come from the
// control; scenes take the queued event 66 as the press.
class ButtonNode : public ControlNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdButtonNode);

    ButtonNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~ButtonNode() override;

    const PropertyTable& getPropertyTable() const override;
    // Copies caption and image from another button; does not instantiate the template.
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override;
    // Binds "Text" and "Image" again and shows the current caption and image on them.
    void instantiateTemplate() override;
    bool onReservedEvent43(CEvent* event) override;
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    void setText(const stringw& text);
    const stringw& getText() const { return m_caption; }
    // Pushes the image to the bound sprite even when it did not change.
    void setImage(CAtlasTexture* image);
    CAtlasTexture* getImage() const { return m_image.get(); }

    TextNode* getTextNode() const { return m_textNode.get(); }
    SpriteNode* getImageNode() const { return m_imageNode.get(); }

private:
    stringw m_caption;
    RefPtr<CAtlasTexture> m_image;
    RefPtr<TextNode> m_textNode;
    RefPtr<SpriteNode> m_imageNode;
};

// A button that closes the scene manager's active scene back to the scene that opened it. The
// press still travels on up, so the enclosing scene sees it as well.
class BackButtonNode : public ButtonNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdBackButtonNode);

    BackButtonNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);

    static const EventHandlerMap& getEventHandlerMap();

    virtual bool onControlSignal(CEventNodeControlSignal* event);
};

}  // namespace vyk
