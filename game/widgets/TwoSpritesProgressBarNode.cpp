#include "game/widgets/TwoSpritesProgressBarNode.h"

#include "engine/scene/SpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "engine/video/PropertyDataAtlasTexture.h"
#include "game/widgets/WidgetProperties.h"

namespace velmora {

using namespace vyk;

namespace {

SpriteNode* makePart(BaseNode* bar, const char* name) {
    auto* sprite = new SpriteNode(NameKey(), bar, bar->getSceneManager());
    sprite->setName(NameId(name));
    sprite->setGhost(true);
    sprite->setImageStretchX(kImageStretchClip);
    sprite->setImageStretchY(kImageStretchClip);
    sprite->drop();
    return sprite;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GTwoSpritesProgressBarNode, kNodeTypeIdBaseProgressBarNode,
                      kNodeTypeIdControlNode)

GTwoSpritesProgressBarNode::GTwoSpritesProgressBarNode(const NameKey& key, BaseNode* parent,
                                                       SceneManager* sceneManager)
    : BaseProgressBarNode(key, parent, sceneManager) {
    m_backgroundSprite = makePart(this, "_Texture1");
    m_fillSprite = makePart(this, "_Texture2");
}

CAtlasTexture* GTwoSpritesProgressBarNode::getBackgroundImage() const {
    return m_backgroundSprite->getImage();
}

CAtlasTexture* GTwoSpritesProgressBarNode::getFillImage() const {
    return m_fillSprite->getImage();
}

void GTwoSpritesProgressBarNode::setBackgroundImage(CAtlasTexture* image) {
    m_backgroundSprite->setImage(image);
    layOut();
}

void GTwoSpritesProgressBarNode::setFillImage(CAtlasTexture* image) {
    m_fillSprite->setImage(image);
    layOut();
}

void GTwoSpritesProgressBarNode::onValueChanged() {
    layOut();
}

void GTwoSpritesProgressBarNode::layOut() {
    // The layout needs the background image's size.
    const CAtlasTexture* image = m_backgroundSprite->getImage();
    if (image == nullptr) return;
    const float f = getFraction();
    const vector2d size = image->getPixelSize();
    const float w = size.x;
    const float h = size.y;
    SpriteNode* fill = m_fillSprite;
    SpriteNode* back = m_backgroundSprite;
    const vector3d bounds = getBounds();
    if (bounds.y <= bounds.x) {
        const float filled = w * f;
        fill->setImagePivotPoint(vector2d(0.0f, 0.0f));
        fill->setBounds(vector3d(filled, h, fill->getBounds().z));
        fill->setPosition(vector3d(0.0f, 0.0f, fill->getPosition().z));
        back->setImagePivotPoint(vector2d(filled, 0.0f));
        back->setBounds(vector3d(w - filled, h, back->getBounds().z));
        back->setPosition(vector3d(filled, 0.0f, fill->getPosition().z));
    } else {
        const float empty = h * (1.0f - f);
        back->setImagePivotPoint(vector2d(0.0f, 0.0f));
        back->setBounds(vector3d(w, empty, back->getBounds().z));
        back->setPosition(vector3d(fill->getPosition().x, 0.0f, fill->getPosition().z));
        fill->setImagePivotPoint(vector2d(0.0f, empty));
        fill->setBounds(vector3d(w, h * f, fill->getBounds().z));
        fill->setPosition(vector3d(0.0f, empty, fill->getPosition().z));
    }
}

const PropertyTable& GTwoSpritesProgressBarNode::getPropertyTable() const {
    using Self = GTwoSpritesProgressBarNode;
    static const PropertyTable table(
        BaseProgressBarNode::getPropertyTable(),
        {
            PropertyAccessor{string("AtlasTexture1"),
                             [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                                 static_cast<Self*>(node)->setBackgroundImage(
                                     getPropertyAtlasTexture(value));
                             },
                             [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                                 out = makeAtlasTextureProperty(
                                     static_cast<const Self*>(node)->getBackgroundImage());
                             }},
            PropertyAccessor{
                string("AtlasTexture2"),
                [](BaseNode* node, const RefPtr<IPropertyData>& value) {
                    static_cast<Self*>(node)->setFillImage(getPropertyAtlasTexture(value));
                },
                [](RefPtr<IPropertyData>& out, const BaseNode* node) {
                    out = makeAtlasTextureProperty(static_cast<const Self*>(node)->getFillImage());
                }},
        });
    return table;
}

void GTwoSpritesProgressBarNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseProgressBarNode::saveProperties(collection);
    if (getBackgroundImage() != nullptr)
        collection->setAtlasTexture("AtlasTexture1", getBackgroundImage());
    if (getFillImage() != nullptr) collection->setAtlasTexture("AtlasTexture2", getFillImage());
}

void GTwoSpritesProgressBarNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseProgressBarNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    if (findPropertyKey(*collection, "AtlasTexture1", value))
        m_backgroundSprite->setImage(getPropertyAtlasTexture(value));
    if (findPropertyKey(*collection, "AtlasTexture2", value))
        m_fillSprite->setImage(getPropertyAtlasTexture(value));
}

void GTwoSpritesProgressBarNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    BaseProgressBarNode::copyFrom(source, sceneManager);
    const auto* other = dynamic_cast<const GTwoSpritesProgressBarNode*>(source);
    if (other == nullptr) return;
    m_backgroundSprite->setImage(other->getBackgroundImage());
    m_fillSprite->setImage(other->getFillImage());
    layOut();
}

}  // namespace velmora
