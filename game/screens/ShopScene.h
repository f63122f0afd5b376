#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/screens/ShopOffers.h"

namespace vyk {
class CContentManager;
class ControlNode;
class TextNode;
}  // namespace vyk

namespace velmora {

class GGameLevelScene;
class GHintNode;
class GLocationNode;
class GObjectNode;
class GShopItemHoveredMessage;
class GShopItemPressedMessage;
class GShopListNode;
class GStaffNode;
class GTutorial;
class UpgradeCatalogue;
struct UpgradeEntry;

// The state a location plays when its upgrade is bought in the shop.
inline constexpr const char* kLocationBoughtState = "HideBought";

// The upgrade shop between two levels: the freshly loaded level shown dimmed behind a menu that
// lists the upgrades the player can buy with what the act's levels earned. Pointing at an offer
// previews it on the level with a hint bubble; pressing it (or the object in the level) buys
// it. Continue stores what the level has in the player's profile and starts the level.
class GGameShopScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdGameShopScene);

    static constexpr const char16_t* kGamePlayScene = u"scenes/GamePlayScene.vscn";
    static constexpr int32_t kShopUpdateInterval = 30;
    // The tint of the level's objects while the shop is shown, and of a previewed one.
    static constexpr uint32_t kDimmedTint = 0xFF888888u;
    static constexpr uint32_t kShownTint = 0xFFFFFFFFu;
    // How many offers the list shows at once.
    static constexpr int32_t kShownItems = 6;
    static constexpr int32_t kMusicGroup = 1;
    static constexpr int32_t kShopMutedGroup = 2;
    static constexpr int32_t kEnvironmentUpgradeCount = ShopOffers::kEnvironmentUpgradeCount;

    GGameShopScene(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GGameShopScene() override;

    // The loading scene hands the level and its setting's catalogue over before showing the
    // shop; false without a level or without the shop's "Scene" child.
    bool open(GGameLevelScene* level, UpgradeCatalogue* catalogue);

    bool onLoaded() override;
    bool OnBackKey(vyk::CEventKeyUp* event) override;
    bool OnTransitionIn(vyk::CEventSceneTransitionIn* event) override;
    bool OnTransitionOut(vyk::CEventSceneTransitionOut* event) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;
    bool OnNodeUnhovered(vyk::CEventNodeHoverLeaveNotify* event) override;
    bool OnListItemPressed(vyk::CEventNodeListItemPressed* event) override;
    bool OnListItemHovered(vyk::CEventNodeListItemHovered* event) override;
    bool OnUpdate(int32_t elapsed) override;
    bool onShopItemPressed(GShopItemPressedMessage* message);
    bool onShopItemHovered(GShopItemHoveredMessage* message);
    static const vyk::EventHandlerMap& getEventHandlerMap();

    // ---- what the player does ------------------------------------------------------------------

    // False when nothing was bought (no such offer, or the purchase is not possible).
    bool buyItem(int32_t index);
    // Previews the offer at index on the level (nothing outside the offers).
    void previewItem(int32_t index);
    void endPreview();
    // A location or a staff member (or the heroine) bought in the level itself.
    bool buyLocation(GLocationNode* location);
    bool buyStaff(GStaffNode* staff);
    // Continue: the upgrade state stored and the level started on the gameplay scene; false
    // (the player stays) when the gameplay scene cannot be made.
    bool continueToLevel();
    // Level<N>Locations, Level<N>Staff and Level<N>Env in the current player's profile.
    void storeUpgradeState() const;

    // ---- the shop's state ----------------------------------------------------------------------

    // The act's earnings before this level minus what the held upgrades are worth, never below
    // 0 (the player's Level<i>Stats records; 0 without a player).
    int32_t computeMoney() const;
    int32_t getMoney() const { return m_offers.getMoney(); }
    void setMoney(int32_t money) { m_offers.setMoney(money); }
    const vyk::array<vyk::RefPtr<GShopItem>>& getItems() const { return m_offers.getItems(); }
    const ShopOffers& getOffers() const { return m_offers; }
    int32_t getPreviewedItem() const { return m_previewedItem; }
    int32_t getBoughtItem() const { return m_boughtItem; }
    GGameLevelScene* getLevelScene() const { return m_level.get(); }
    UpgradeCatalogue* getCatalogue() const { return m_catalogue.get(); }
    int32_t getLevelIndex() const;
    int32_t getSettingIndex() const;

    void refreshItemsList();
    // complete: also dims the level, shows every object's offer and queues the introductions of
    // the steps this level grants.
    void refreshLevelObjects(bool complete);
    void refreshMoneyText();

    // The shop tutorial running over the shop, or null.
    GTutorial* getTutorial() const { return m_tutorial.get(); }
    // Drops the tutorial: out of the shop's and the level's handling, the level's tutorial
    // mode off.
    void endTutorial();

    vyk::BaseNode* getSceneHolder() const { return m_sceneHolder; }
    GShopListNode* getItemsList() const { return m_itemsList; }
    GHintNode* getHintNode() const { return m_hintNode; }
    vyk::TextNode* getMoneyText() const { return m_moneyText; }
    vyk::TextNode* getLevelText() const { return m_levelText; }
    vyk::BaseNode* getBoughtText() const { return m_boughtText; }
    vyk::BaseNode* getSkipTutorialButton() const { return m_skipTutorialButton; }
    vyk::ControlNode* getContinueButton() const { return m_continueButton; }

    // The icon picture of an offered step: "scenes/images/GameMenu/ShopIcons/" + the Type (+
    // "_s" + setting for the dance pad), or "S" + setting + Type for the environment.
    static vyk::stringw iconPath(vyk::NameId type, int32_t setting, bool environment);

private:
    void showUpgradeOffer(GObjectNode* object) const;
    void showObjectUpgradeUi(GObjectNode* object, const UpgradeEntry* current,
                             const UpgradeEntry* offered) const;
    // The hint bubble placed by its state named place, with the texts of the Type.
    void showHint(vyk::NameId place, vyk::NameId type);
    void hideHint();
    bool buyEnvironment(const GShopItem& item);
    void spawnMoneyEffect(GObjectNode* object, int32_t price);
    void slideList();
    void tintEnvironment(vyk::NameId type, uint32_t argb);
    // The places of the club's own upgrades show where one is on sale now: a place whose step
    // was bought, or whose next step comes later, is hidden.
    void showEnvironmentPlaces();
    void applyCurrentEnvironment(const GShopItem& item, const char* suffix);
    vyk::BaseNode* findBackground() const;
    // The layer the level is shown on: the application's level layer.
    vyk::SceneManager* findLevelLayer() const;
    vyk::CContentManager* findContent() const;
    // Opens levels/tutorials/ShopLevel<N>.xml once per player (every time with the cheats).
    void startTutorial();
    void attachLevel();
    void detachLevel();
    void setLevelUpdaterEnabled(bool enabled);

    vyk::BaseNode* m_sceneHolder = nullptr;
    vyk::BaseNode* m_menu = nullptr;
    vyk::BaseNode* m_moneyNode = nullptr;
    vyk::TextNode* m_moneyText = nullptr;
    vyk::TextNode* m_levelText = nullptr;
    vyk::ControlNode* m_continueButton = nullptr;
    vyk::BaseNode* m_skipTutorialButton = nullptr;
    GShopListNode* m_itemsList = nullptr;
    GHintNode* m_hintNode = nullptr;
    vyk::BaseNode* m_boughtText = nullptr;

    vyk::RefPtr<GGameLevelScene> m_level;
    vyk::RefPtr<vyk::SceneManager> m_levelLayer;
    vyk::RefPtr<UpgradeCatalogue> m_catalogue;
    ShopOffers m_offers;
    vyk::array<vyk::RefPtr<GShopItem>> m_previousItems;
    int32_t m_previewedItem = -1;
    int32_t m_boughtItem = -1;
    vyk::BaseNode* m_sandwichNode = nullptr;
    float m_savedVolume = 1.0f;
    vyk::RefPtr<GTutorial> m_tutorial;
};

}  // namespace velmora
