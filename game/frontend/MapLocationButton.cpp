/*
 * Registers the map location button as a node class with one declared property, the level index,
 * and keeps its star sprite in step with the button's template and state. instantiateTemplate
 * looks up the "Star" child of each new template root and re-applies the stored rank through
 * setStars. setStars loads the rank's atlas picture from the node's own content manager or,
 * failing that, the application's. setEnabled shows or hides the star along with the button.
 * setCurrent requests the other template name only when the name differs or no template root
 * exists yet.
 */
#include "game/frontend/MapLocationButton.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/SpriteNode.h"
#include "engine/ui/UiHelpers.h"
#include "engine/video/AtlasTexture.h"
#include "game/base/ContentLoading.h"
#include "game/base/NodeProperties.h"
#include "game/frontend/FrontendHelpers.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GMapLocationButton, kNodeTypeIdButtonNode, kNodeTypeIdControlNode)

GMapLocationButton::GMapLocationButton(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : ButtonNode(key, parent, sceneManager) {}

const auto& GMapLocationButton::properties() {
    // Built once, on the first call; AssociatedLevelIndex defaults to -1, matching the field's
    // initializer.
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataInt, &GMapLocationButton::AssociatedLevelIndex>(
            "AssociatedLevelIndex", -1));
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GMapLocationButton, ButtonNode)

void GMapLocationButton::setEnabled(bool enabled) {
    ControlNode::setEnabled(enabled);
    // Before any template is instantiated there is no sprite, so only the control's enabled state
    // changes.
    if (m_starSprite != nullptr) m_starSprite->setVisible(enabled);
}

void GMapLocationButton::instantiateTemplate() {
    ButtonNode::instantiateTemplate();
    // Only the template root's direct children are searched; a template without "Star" leaves the
    // pointer null. The stored rank is then re-applied, covering a rank set before this template
    // existed.
    m_starSprite = findDirectChild<SpriteNode>(getTemplateRoot(), NameId("Star"));
    setStars(m_starRank);
}

const char16_t* GMapLocationButton::starImageFor(int32_t rank) {
    switch (rank) {
        case 1:
            return u"scenes/images/Map/BronzeStar.png";
        case 2:
            return u"scenes/images/Map/SilverStar.png";
        case 3:
            return u"scenes/images/Map/GoldStar.png";
        default:
            return nullptr;
    }
}

void GMapLocationButton::setStars(int32_t rank) {
    m_starRank = rank;
    // Without a sprite the rank is only stored; the next instantiateTemplate shows it.
    if (m_starSprite == nullptr) return;
    const char16_t* file = starImageFor(rank);
    RefPtr<CAtlasTexture> image;
    // For a rank outside 1 to 3 the image stays empty and the sprite is given a null image.
    if (file != nullptr) {
        CContentManager* content = getNameKey().getOwner();
        if (content == nullptr) content = appContent();
        image = loadContentAs<CAtlasTexture>(content, kContentTypeAtlasTexture, stringw(file));
    }
    m_starSprite->setImage(image.get());
}

void GMapLocationButton::setCurrent(bool current) {
    const NameId name(current ? kCurrentTemplate : kTemplate);
    // The map refreshes every button often; an unchanged look keeps its hover and press.
    if (name == getTemplateName() && getTemplateRoot() != nullptr) return;
    setTemplateName(name);
}

}  // namespace velmora
