#pragma once

#include <cstdint>

#include "engine/ui/ButtonNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"

namespace vyk {
class SpriteNode;
}

namespace velmora {

// One level on the city map: a button whose template shows the star rank the level earned on
// its "Star" sprite, and which switches to another template while its level is the current one.
class GMapLocationButton : public vyk::ButtonNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdMapLocationButton);

    static constexpr const char* kTemplate = "MapButton";
    static constexpr const char* kCurrentTemplate = "MapButtonCurrent";

    GMapLocationButton(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);

    VELMORA_DECLARED_NODE_PROPERTIES();
    // A disabled level shows no star.
    void setEnabled(bool enabled) override;
    // Binds the new template's "Star" sprite and shows the stored rank on it again.
    void instantiateTemplate() override;

    // 1 bronze, 2 silver, 3 gold; any other rank shows no star.
    void setStars(int32_t rank);
    int32_t getStars() const { return m_starRank; }
    void setCurrent(bool current);
    vyk::SpriteNode* getStarSprite() const { return m_starSprite; }
    // The picture of a rank, or null.
    static const char16_t* starImageFor(int32_t rank);

    int32_t AssociatedLevelIndex = -1;

private:
    vyk::SpriteNode* m_starSprite = nullptr;
    int32_t m_starRank = -1;
};

}  // namespace velmora
