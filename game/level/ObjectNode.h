#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/device/Updatable.h"
#include "engine/scene/ControlNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/ObjectConfigurations.h"

namespace vyk {
class CXMLReader;
class CXMLWriter;
class TextNode;
}  // namespace vyk

namespace velmora {

class GGameLevelScene;
class GClientServedMessage;
struct UpgradeEntry;

// The parts of an object's upgrade display that the shop shows and hides on it (the price text,
// the level icons, the glow of a previewed upgrade), looked up in its own subtree, else in its
// template; besides them the object binds "Pointers" and "Selector".
inline constexpr const char* kUpgradeDisplayParts[] = {"Shop_UpPrice", "UpLevelIcons", "Glow"};
// The states a shop preview plays: on the object "Show" or "Hide" then "ShopAppear", and on its
// glow "ShopAppear" while shown, "ShopDisappear" when it goes.
inline constexpr const char* kShopPreviewStates[] = {"Show", "Hide", "ShopAppear", "ShopDisappear"};

// The base of every object living in a level: locations, machines, clients, staff and the
// heroine. It links the object to its level scene and the object configurations, holds its
// colour, gives it the save hooks of the level save file and carries the upgrade shop's
// in-place display (pointers, selector, level icons, price, glow).
class GObjectNode : public vyk::ControlNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS_OWN_CLONE(kNodeTypeIdObjectNode);

    GObjectNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GObjectNode() override;

    // Level objects come only from their own classes' clones.
    vyk::BaseNode* clone(vyk::BaseNode* parent, vyk::SceneManager* sceneManager) const override;
    bool onLoaded() override;
    bool onStateFinished(vyk::CEventStateFinished* event) override;
    void instantiateTemplate() override;

    // Keeps updating and does nothing more.
    bool OnUpdate(int32_t elapsed) override;

    // Null keeps the scene and configurations held before.
    virtual void setLevelScene(GGameLevelScene* scene);
    // entry: the object's upgrade entry in the shop (null when the level scene leaves the shop).
    virtual void showUpgradeUi(bool on, const UpgradeEntry* entry);
    // The shop's preview of an upgrade: template name of the upgrade (-1 for a character).
    virtual void Show(vyk::NameId templateName);
    virtual void Hide(vyk::NameId templateName);
    virtual void setColor(int32_t colorIndex);
    // The object's running state in the level save file; nothing here.
    virtual void saveState(vyk::CXMLWriter* writer);
    virtual void loadState(vyk::CXMLReader* reader);
    // Game message 4113; never handled here.
    virtual bool onClientServed(GClientServedMessage* message);

    static const vyk::EventHandlerMap& getEventHandlerMap();

    GGameLevelScene* getLevelScene() const { return m_levelScene; }
    ObjectConfigurations* getObjectConfigurations() const { return m_configurations.get(); }
    int32_t getColor() const { return m_colorIndex; }
    bool isShopMode() const { return m_shopMode; }
    bool isShownInShop() const { return m_shownInShop; }
    vyk::NameId getPendingTemplateName() const { return m_pendingTemplateName; }
    void setPendingTemplateName(vyk::NameId name) { m_pendingTemplateName = name; }

    vyk::BaseNode* getPointers() const { return m_pointers; }
    vyk::BaseNode* getSelector() const { return m_selector; }
    vyk::TextNode* getPriceText() const { return m_priceText; }
    vyk::BaseNode* getUpLevelIcons() const { return m_upLevelIcons; }
    vyk::BaseNode* getGlow() const { return m_glow; }

protected:
    // The updater of the scene the node belongs to (its scene's timer manager, else its scene
    // manager's), or null.
    vyk::CTimerManager* findSceneUpdater() const;
    // Through the device's sound manager; unique: not restarted while it plays.
    void playCue(vyk::NameId cue, bool unique) const;
    bool isCuePlaying(vyk::NameId cue) const;
    // Looked up in the node's subtree, then in the template root's.
    vyk::BaseNode* findPart(vyk::NameId name) const;

    // The shop display's children are bound again after every template instantiation.
    void bindUpgradeDisplay();
    // For machines whose shop preview differs from the plain one.
    void setShownInShop(bool shown) { m_shownInShop = shown; }

    int32_t m_colorIndex = 0;

private:
    GGameLevelScene* m_levelScene = nullptr;
    RefPtr<ObjectConfigurations> m_configurations;
    vyk::BaseNode* m_pointers = nullptr;
    vyk::BaseNode* m_selector = nullptr;
    vyk::TextNode* m_priceText = nullptr;
    vyk::BaseNode* m_upLevelIcons = nullptr;
    vyk::BaseNode* m_glow = nullptr;
    bool m_shopMode = false;
    vyk::NameId m_pendingTemplateName;
    bool m_shownInShop = false;
};

}  // namespace velmora
