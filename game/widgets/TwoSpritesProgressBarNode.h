#pragma once

#include <cstdint>

#include "engine/ui/ProgressBarNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace vyk {
class CAtlasTexture;
class SpriteNode;
}  // namespace vyk

namespace velmora {

// A progress bar of two images of one size over one rectangle: the fill image over the part
// that matches the value (from the left, or from the bottom for a bar higher than wide), the
// background image over the rest. Each image is a sprite child cut to its part, never scaled.
class GTwoSpritesProgressBarNode : public vyk::BaseProgressBarNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdTwoSpritesProgressBarNode);

    GTwoSpritesProgressBarNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                               vyk::SceneManager* sceneManager);

    VELMORA_DECLARED_NODE_PROPERTIES();
    void onValueChanged() override;

    // Each sets its sprite's image and lays the sprites out.
    void setBackgroundImage(vyk::CAtlasTexture* image);
    void setFillImage(vyk::CAtlasTexture* image);
    vyk::CAtlasTexture* getBackgroundImage() const;
    vyk::CAtlasTexture* getFillImage() const;

    vyk::SpriteNode* getBackgroundSprite() const { return m_backgroundSprite; }
    vyk::SpriteNode* getFillSprite() const { return m_fillSprite; }

private:
    void layOut();
    // Only the sprite's image, without laying the sprites out.
    void setBackgroundSpriteImage(vyk::CAtlasTexture* image);
    void setFillSpriteImage(vyk::CAtlasTexture* image);

    // Children "_Texture1" and "_Texture2"; the child list holds their references.
    vyk::SpriteNode* m_backgroundSprite = nullptr;
    vyk::SpriteNode* m_fillSprite = nullptr;
};

}  // namespace velmora
