/*
 * Makes a progress bar of two clipped sprite children that share one rectangle. The constructor
 * creates both sprites. Each public image setter, each value change and the end of a copy calls
 * layOut. layOut splits the background image's size by the bar's fraction: from the left when the
 * bar is no higher than it is wide, otherwise along the height. The declared properties route
 * loading and copying through the sprite-only setters and setting by name through the setters that
 * also lay out.
 */
#include "game/widgets/TwoSpritesProgressBarNode.h"

#include "engine/scene/SpriteNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/widgets/WidgetProperties.h"

namespace velmora {

using namespace vyk;

namespace {

// Each part is a ghost sprite that clips its image rather than stretching it. drop gives up the
// creation reference, so the returned pointer does not own the sprite.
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
    // The background is created before the fill.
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
    setBackgroundSpriteImage(image);
    layOut();
}

void GTwoSpritesProgressBarNode::setFillImage(CAtlasTexture* image) {
    setFillSpriteImage(image);
    layOut();
}

void GTwoSpritesProgressBarNode::setBackgroundSpriteImage(CAtlasTexture* image) {
    m_backgroundSprite->setImage(image);
}

void GTwoSpritesProgressBarNode::setFillSpriteImage(CAtlasTexture* image) {
    m_fillSprite->setImage(image);
}

// Every value change lays the sprites out again from the new fraction.
void GTwoSpritesProgressBarNode::onValueChanged() {
    layOut();
}

void GTwoSpritesProgressBarNode::layOut() {
    // The layout needs the background image's size.
    const CAtlasTexture* image = m_backgroundSprite->getImage();
    // Until a background image is set, nothing is laid out; the fill image's own size is never
    // read.
    if (image == nullptr) return;
    const float f = getFraction();
    const vector2d size = image->getPixelSize();
    const float w = size.x;
    const float h = size.y;
    SpriteNode* fill = m_fillSprite;
    SpriteNode* back = m_backgroundSprite;
    const vector3d bounds = getBounds();
    // A square bar counts as horizontal.
    if (bounds.y <= bounds.x) {
        // For example, w = 200 and f = 0.3 give filled = 60. The fill shows image columns 0 to 60,
        // and the background sits at x = 60, is 140 wide and starts its image at column 60.
        const float filled = w * f;
        fill->setImagePivotPoint(vector2d(0.0f, 0.0f));
        fill->setBounds(vector3d(filled, h, fill->getBounds().z));
        fill->setPosition(vector3d(0.0f, 0.0f, fill->getPosition().z));
        back->setImagePivotPoint(vector2d(filled, 0.0f));
        back->setBounds(vector3d(w - filled, h, back->getBounds().z));
        back->setPosition(vector3d(filled, 0.0f, fill->getPosition().z));
    } else {
        // For example, h = 100 and f = 0.25 give empty = 75. The background covers rows 0 to 75,
        // and the fill starts at y = 75 with a height of 25.
        const float empty = h * (1.0f - f);
        back->setImagePivotPoint(vector2d(0.0f, 0.0f));
        back->setBounds(vector3d(w, empty, back->getBounds().z));
        back->setPosition(vector3d(fill->getPosition().x, 0.0f, fill->getPosition().z));
        fill->setImagePivotPoint(vector2d(0.0f, empty));
        fill->setBounds(vector3d(w, h * f, fill->getBounds().z));
        fill->setPosition(vector3d(0.0f, empty, fill->getPosition().z));
    }
}

// Built once; the copy step lays the sprites out again after both images have been copied.
const auto& GTwoSpritesProgressBarNode::properties() {
    using Self = GTwoSpritesProgressBarNode;
    // Loading and copying only set the images; set by name, an image also lays the sprites out,
    // and so does the end of a copy.
    static const auto declared = declareNodeProperties(
        nodeProperty<AtlasTexturePropertyValue, &Self::getBackgroundImage,
                     &Self::setBackgroundSpriteImage>("AtlasTexture1", nullptr)
            .setByNameThrough<&Self::setBackgroundImage>(),
        nodeProperty<AtlasTexturePropertyValue, &Self::getFillImage, &Self::setFillSpriteImage>(
            "AtlasTexture2", nullptr)
            .setByNameThrough<&Self::setFillImage>(),
        copyStep<Self>([](Self& node, const Self&) { node.layOut(); }));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GTwoSpritesProgressBarNode, BaseProgressBarNode)

}  // namespace velmora
