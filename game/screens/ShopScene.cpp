/*
 * The shop shown before a level borrows the level's scene, hangs its layer under the shop's
 * "Scene" holder, dims the level's objects and lists the offers that ShopOffers builds from the
 * upgrade catalogue. onLoaded must find the holder before open takes the level and catalogue;
 * entering with the transition flag set attaches the level, works out the purse and refreshes
 * objects and list. Hovering a card previews its step on the object or on the club's background,
 * and pressing it buys through catalogue and purse. Continuing stores the choices in the player's
 * profile, detaches the level and hands it, with the catalogue, to the gameplay scene.
 */
#include "game/screens/ShopScene.h"

#include <algorithm>
#include <limits>

#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/NumberText.h"
#include "engine/core/TextHelpers.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/Animator.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/base/AppGlobals.h"
#include "game/base/ProfileKeys.h"
#include "game/base/SceneFaults.h"
#include "game/base/SoundCues.h"
#include "game/base/TextFitting.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/ObjectNode.h"
#include "game/level/StaffNode.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/HintNode.h"
#include "game/widgets/ShopListMessages.h"
#include "game/widgets/ShopListNode.h"
#include "game/widgets/SpeedUpNode.h"

namespace velmora {

using namespace vyk;

namespace {

// The key OnBackKey matches, only while g_cheatsEnabled, to add kCheatMoney to the purse.
constexpr int32_t kKeyNumpadPlus = 107;
// Added per cheat press by paying it as a negative price, which pay turns into a gain.
constexpr int32_t kCheatMoney = 10000;
// Only the shop of level 3 comes with a tutorial, levels/tutorials/ShopLevel3.xml.
constexpr int32_t kTutorialShopLevel = 3;
// A purse saved over a whole act runs to five figures; it shrinks to stay clear of the
// offers' arrow beside it.
constexpr float kMoneyMinScale = 0.6f;

// Every name the shop looks up, gathered so each NameId is built once on first use instead of on
// every lookup.
struct ShopNames {
    NameId scene{"Scene"};
    NameId menu{"Menu"};
    NameId money{"Money"};
    NameId moneyText{"MoneyText"};
    NameId levelText{"LevelText"};
    NameId skipTutorialButton{"SkipTutorialButton"};
    NameId menuButton{"MenuButton"};
    NameId itemsList{"ItemsList"};
    NameId hintNode{"HintNode"};
    NameId boughtText{"BoughtText"};
    NameId shopAppear{kShopPreviewStates[2]};
    NameId shopDisappear{kShopPreviewStates[3]};
    NameId hideBought{kLocationBoughtState};
    NameId sandwichMachine{"SandwichMachine"};
    NameId sandwichMachine1{"SandwichMachine1"};
    NameId sandwichMachine2{"SandwichMachine2"};
    NameId sandwichMachine3{"SandwichMachine3"};
    NameId dancePad1{"DancePad1"};
    NameId item2R{"Shop_Item2RButton"};
    NameId item2{"Shop_Item2Button"};
    NameId item1R{"Shop_Item1RButton"};
    NameId item1{"Shop_Item1Button"};
    NameId grow{"Grow"};
    NameId slideL{"SlideL"};
    NameId onAppear{"OnAppear"};
    NameId onDisappear{"OnDisappear"};
    NameId moneyEffect{"MoneyEffectShop"};
    NameId textChild{"Text"};
    NameId moneyChild{"Money"};
};

// A function-local static: built on the first call and shared by every later one.
const ShopNames& names() {
    static const ShopNames n;
    return n;
}

// Null when no player is signed in; every caller here checks for that or passes it to actEarnings,
// which gives 0.
CProfile* player() {
    return currentPlayer();
}

// May be null; each caller tests it before playing or changing volumes.
CSoundManager* sounds() {
    return appSounds();
}

// Wraps the digits in the dictionary's "MoneyDollar" text. Grouped amounts use the services'
// thousands separator, or a zero character when there are no services; ungrouped ones are plain,
// so the money effect's -price of 300 becomes "-300" inside the same text.
stringw dollars(int32_t amount, bool grouped) {
    const char16_t separator = grouped && GBaseSceneNode::services() != nullptr
                                   ? GBaseSceneNode::services()->getThousandsSeparator()
                                   : char16_t(0);
    const stringw digits = grouped ? formatIntGrouped(amount, separator) : stringw::fromInt(amount);
    return getDictionary()->formatText(string("MoneyDollar"), digits, stringw(), stringw(),
                                       stringw());
}

// Appends the suffix to the name's text, so a type named X with "_Info" gives the name X_Info.
NameId suffixed(NameId base, const char* suffix) {
    string text = base.getString();
    text.appendChars(suffix);
    return NameId(text);
}

// Accepts null, so the result of levelObjectOf can be tested directly.
bool isLocation(const BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdLocationNode);
}

// Accepts null, like isLocation.
bool isStaff(const BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdStaffNode);
}

// The level object a press in the level came from: the pressed node or the object it is part
// of (the offer the shop shows on an object).
GObjectNode* levelObjectOf(BaseNode* node) {
    // Climbs from the pressed node towards the root. Reaching the level scene first means the
    // press was on the level but outside any object, giving null; a button inside a staff member's
    // upgrade UI gives that staff member.
    for (BaseNode* at = node; at != nullptr; at = at->getParent()) {
        if (at->isKindOf(kNodeTypeIdGameLevelScene)) return nullptr;
        if (at->isKindOf(kNodeTypeIdObjectNode)) return static_cast<GObjectNode*>(at);
    }
    return nullptr;
}

}  // namespace

// ---- GGameShopScene -----------------------------------------------------------------------------

VYK_DEFINE_NODE_CLASS(GGameShopScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GGameShopScene::GGameShopScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {
    // The shop is updated at its own interval, kShopUpdateInterval, rather than the default.
    setUpdateInterval(kShopUpdateInterval);
}

// The tutorial goes first while m_level is still held, so its handler can be removed from the
// level too; detachLevel runs before the level and its layer are released so the layer leaves the
// shop's holder.
GGameShopScene::~GGameShopScene() {
    endTutorial();
    detachLevel();
    m_offers.clear();
    m_previousItems.clear();
    m_level.release();
    m_catalogue.release();
}

// Built once: the base scene's handlers plus the two shop-list messages, which route to buying and
// previewing.
const EventHandlerMap& GGameShopScene::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(GBaseSceneNode::getEventHandlerMap(),
                              {eventHandlerRow<&GGameShopScene::onShopItemPressed>(),
                               eventHandlerRow<&GGameShopScene::onShopItemHovered>()});
    return handlers;
}

// Each node is looked up one step below its parent, and a missing parent leaves the child null
// instead of failing. Only the continue button is looked up as required; when it is absent, Escape
// continues in its place (see OnBackKey).
bool GGameShopScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    const ShopNames& n = names();
    m_sceneHolder = findChild(n.scene, 1);
    auto child = [](BaseNode* parent, NameId name) {
        return parent != nullptr ? parent->findChild(name, 1) : nullptr;
    };
    m_menu = child(m_sceneHolder, n.menu);
    m_moneyNode = child(m_menu, n.money);
    m_moneyText = kindCast<TextNode>(child(m_moneyNode, n.moneyText));
    m_levelText = kindCast<TextNode>(child(m_moneyNode, n.levelText));
    m_continueButton = findRequiredButton(m_menu, sceneFileOf(this),
                                          {"ContinueButton", "the shop", "to go on to the level",
                                           "Escape goes on to the level in its place"});
    m_skipTutorialButton = child(m_menu, n.skipTutorialButton);
    BaseNode* list = child(m_menu, n.itemsList);
    // The kind is checked before the cast, so a node of another kind named ItemsList leaves the
    // list null and every list step is skipped.
    m_itemsList = list != nullptr && list->isKindOf(kNodeTypeIdShopListNode)
                      ? static_cast<GShopListNode*>(list)
                      : nullptr;
    BaseNode* hint = child(m_sceneHolder, n.hintNode);
    m_hintNode = hint != nullptr && hint->isKindOf(kNodeTypeIdHintNode)
                     ? static_cast<GHintNode*>(hint)
                     : nullptr;
    m_boughtText = child(m_sceneHolder, n.boughtText);
    return loaded;
}

// Fails without a level or before onLoaded has found the holder. The shop shares ownership of the
// level until continueToLevel or the destructor releases it.
bool GGameShopScene::open(GGameLevelScene* level, UpgradeCatalogue* catalogue) {
    if (level == nullptr || m_sceneHolder == nullptr) return false;
    m_level = RefPtr<GGameLevelScene>::share(level);
    // Every location appears and leaves the shop as the first one does.
    const array<GLocationNode*>& locations = level->getLocations();
    if (!locations.empty()) {
        // For each of the two shop states, the first location's state is cloned into every other
        // location that lacks one; locations with their own keep it. The clone's creation
        // reference is dropped once addState has it.
        for (NameId stateName : {names().shopAppear, names().shopDisappear}) {
            const NodeState* state = locations[0]->findState(stateName);
            if (state == nullptr) continue;
            for (uint32_t i = 1; i < locations.size(); ++i) {
                if (locations[i]->findState(stateName) != nullptr) continue;
                NodeState* copy = state->clone();
                locations[i]->addState(copy);
                copy->drop();
            }
        }
    }
    // Hidden first; startTutorial shows it again only when a script is actually loaded.
    if (m_skipTutorialButton != nullptr) m_skipTutorialButton->setVisible(false);
    // Runs after m_level is set, since the tutorial key and path use the level index.
    startTutorial();
    m_catalogue = RefPtr<UpgradeCatalogue>::share(catalogue);
    m_offers.setCatalogue(catalogue);
    return true;
}

void GGameShopScene::startTutorial() {
    // Nothing starts unless the player keeps tutorials on. A shop's tutorial plays once per level:
    // level 3 uses the key "ShownTutorialShopLevel3", and with cheats on it plays again
    // regardless. The script comes from "levels/tutorials/ShopLevel3.xml" for that level.
    CProfile* profile = player();
    if (profile == nullptr || !profile->getBool(kShowTutorialOnKey)) return;
    endTutorial();
    string shownKey("ShownTutorialShopLevel");
    shownKey.appendInt(getLevelIndex());
    if (!g_cheatsEnabled && profile->getBool(shownKey)) return;
    CContentManager* content = findContent();
    IFileSystem* files = content != nullptr ? content->getFileSystem() : nullptr;
    if (files == nullptr) return;
    string path("levels/tutorials/ShopLevel");
    path.appendInt(getLevelIndex());
    path.appendChars(".xml");
    // The RefPtr takes the reader's creation reference; a shop without a script simply gets no
    // tutorial.
    auto reader = RefPtr<CXMLReader>::adopt(files->createXMLReader(stringw(path.c_str())));
    if (!reader) {
        // The other shops have none; this one is missing only when the content is damaged.
        if (getLevelIndex() == kTutorialShopLevel)
            warnAboutFile(stringw(path.c_str()), "is missing; the shop's tutorial is skipped");
        return;
    }
    SceneManager* mainLayer =
        services() != nullptr ? services()->getMainSceneManager() : getSceneManager();
    // The tutorial takes its templates from the main layer's collection, or from the shop's own
    // scene manager when there are no services.
    m_tutorial = RefPtr<GTutorial>::adopt(new GTutorial(
        m_sceneHolder, mainLayer != nullptr ? mainLayer->getTemplateCollection() : nullptr,
        content));
    m_tutorial->setScript(reader.get(), m_level.get(), stringw(path.c_str()));
    // The shop's reference to the reader is given up once setScript has it.
    reader.release();
    // Marked as shown and saved as soon as the script loads, so leaving halfway does not replay it
    // next time.
    profile->setBool(shownKey, true);
    profile->save();
    // Registered ahead of both the shop's and the level's handlers so the tutorial sees their
    // input first; endTutorial undoes each of these steps.
    addHandlerBefore(m_tutorial.get());
    m_level->addHandlerBefore(m_tutorial.get());
    m_level->setTutorialMode(true);
    m_level->setTutorial(m_tutorial->getScript());
    if (m_skipTutorialButton != nullptr) m_skipTutorialButton->setVisible(true);
}

void GGameShopScene::endTutorial() {
    // A local reference keeps the tutorial alive while its handlers are removed. Clearing
    // m_tutorial first makes any later call return at once, so the destructor and continueToLevel
    // can both call this.
    if (!m_tutorial) return;
    const RefPtr<GTutorial> tutorial = m_tutorial;
    m_tutorial.release();
    removeHandlerBefore(tutorial.get());
    // The level's side is undone only while the shop still holds the level.
    if (m_level) {
        m_level->setTutorialMode(false);
        m_level->setTutorial(nullptr);
        m_level->removeHandlerBefore(tutorial.get());
    }
}

int32_t GGameShopScene::getLevelIndex() const {
    // 0 when there is no level or it has no configuration.
    const LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    return config != nullptr ? config->LevelIndex : 0;
}

int32_t GGameShopScene::getSettingIndex() const {
    // 0 when there is no level or it has no configuration, as for the level index.
    const LevelConfig* config = m_level ? m_level->getLevelConfig() : nullptr;
    return config != nullptr ? config->SettingIndex : 0;
}

// ---- transitions --------------------------------------------------------------------------------

void GGameShopScene::setLevelUpdaterEnabled(bool enabled) {
    // Switches the level's timer manager, or its updater when it has none, so the level's clocks
    // stop while the shop is left for another scene.
    if (!m_level) return;
    CTimerManager* timer = m_level->getTimerManager();
    if (timer == nullptr) timer = m_level->getUpdater();
    if (timer != nullptr) timer->setEnabled(enabled);
}

SceneManager* GGameShopScene::findLevelLayer() const {
    // Prefers the application's level layer, which is where the level is normally shown.
    if (services() != nullptr && services()->getLevelSceneManager() != nullptr)
        return services()->getLevelSceneManager();
    // Without the application (tools, tests) the level's own layer is the one shown.
    return m_level ? m_level->getSceneManager() : nullptr;
}

void GGameShopScene::attachLevel() {
    // Keeps its own reference to the layer it attached, so detachLevel removes exactly that layer
    // even if the services' layer changes meanwhile.
    SceneManager* levelManager = findLevelLayer();
    if (m_sceneHolder == nullptr || levelManager == nullptr || !m_level) return;
    m_levelLayer = RefPtr<SceneManager>::share(levelManager);
    m_sceneHolder->insertChildAfter(levelManager, nullptr);
    // Joining the shop's tree made the shop the owner of the level's nodes; the level belongs
    // to its own layer.
    m_level->setOwner(levelManager, m_level.get());
}

void GGameShopScene::detachLevel() {
    // m_levelLayer is cleared first, so a second call does nothing. The layer is removed only
    // while it still hangs under the shop's holder.
    const RefPtr<SceneManager> levelManager = m_levelLayer;
    m_levelLayer.release();
    if (m_sceneHolder == nullptr || !levelManager) return;
    if (levelManager->getParent() != m_sceneHolder) return;
    m_sceneHolder->removeChild(levelManager.get());
    // Leaving the shop's tree cleared the owners; the level stays its layer's scene.
    if (m_level && m_level->getParent() == levelManager.get())
        m_level->setOwner(levelManager.get(), m_level.get());
}

bool GGameShopScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    // Anything the base scene handles ends here. Leaving the shop stops the level's clocks and
    // gives back the muted sound group its saved volume.
    if (GBaseSceneNode::OnTransitionIn(event)) return true;
    if (event->getFromScene() == this) {
        setLevelUpdaterEnabled(false);
        if (CSoundManager* manager = sounds())
            manager->setGroupVolume(m_savedVolume, kShopMutedGroup);
        return false;
    }
    // Only an arrival at this shop goes on: the group's volume is saved and muted, and the
    // setting's music starts unless it is already playing.
    if (event->getToScene() != this) return false;
    if (CSoundManager* manager = sounds()) {
        m_savedVolume = manager->getGroupVolume(kShopMutedGroup);
        manager->setGroupVolume(0.0f, kShopMutedGroup);
        const NameId music = getLevelMusicCue(getSettingIndex());
        if (!manager->isPlaying(music)) manager->play(music, false, 0);
    }
    // With the flag set the level is attached, paused, given input mode 1 and given the
    // catalogue's upgrades; then the purse, the level's objects and the list are rebuilt.
    if (event->getFlag()) {
        if (m_sceneHolder != nullptr && m_level) {
            attachLevel();
            m_level->setPaused(true);
            m_level->setInputMode(1);
            m_level->applyUpgrades(m_catalogue.get(), true);
        }
        setMoney(computeMoney());
        refreshMoneyText();
        refreshLevelObjects(true);
        if (m_levelText != nullptr) {
            const int32_t levelIndex = getLevelIndex();
            // Position inside the act, kept in 0 .. kLevelsPerAct - 1 even for level 0: level
            // kLevelsPerAct + 2 gives 1, shown as "<setting>.2", and level 0 gives kLevelsPerAct -
            // 1.
            int32_t inAct = (levelIndex - 1) % kLevelsPerAct;
            if (inAct < 0) inAct += kLevelsPerAct;
            stringw text = stringw::fromInt(getSettingIndex());
            text.appendChar(u'.');
            text.append(stringw::fromInt(inAct + 1));
            m_levelText->setText(text);
        }
    }
    // Reached only when this shop is the arrival, so the level's clocks run while the shop is
    // shown.
    setLevelUpdaterEnabled(true);
    return true;
}

bool GGameShopScene::OnTransitionOut(CEventSceneTransitionOut* event) {
    // With the flag set and a tutorial loaded, the tutorial restarts from its first hint when the
    // transition ends on this shop.
    GBaseSceneNode::OnTransitionOut(event);
    // Shown for the first time: the tutorial starts on its first hint.
    if (event->getToScene() == this && event->getFlag() && m_tutorial) m_tutorial->restart();
    return false;
}

bool GGameShopScene::OnUpdate(int32_t elapsed) {
    // The tutorial runs only while the shop is its manager's current scene. When update returns
    // false it is finished, so it is ended and the skip button is hidden.
    GBaseSceneNode::OnUpdate(elapsed);
    SceneManager* manager = getSceneManager();
    if (m_tutorial && manager != nullptr && manager->getCurrentScene() == this &&
        !m_tutorial->update(elapsed)) {
        endTutorial();
        if (m_skipTutorialButton != nullptr) m_skipTutorialButton->setVisible(false);
    }
    return true;
}

// ---- money --------------------------------------------------------------------------------------

int32_t GGameShopScene::computeMoney() const {
    // The act's earnings before this level minus everything the catalogue records as spent, never
    // below 0: earnings of 1200 and 800 with 500 spent give 1500.
    return ShopOffers::actEarnings(player(), getLevelIndex(),
                                   m_catalogue ? m_catalogue->getTotalSpent() : 0);
}

void GGameShopScene::refreshMoneyText() {
    // The grouped amount shrinks to fit its width, down to kMoneyMinScale.
    if (m_moneyText != nullptr) {
        m_moneyText->setText(dollars(getMoney(), true));
        fitTextToWidth(m_moneyText, kMoneyMinScale);
    }
    // "Bought" shows when there is no catalogue or the catalogue has no next step available at
    // this level.
    if (m_boughtText != nullptr)
        m_boughtText->setVisible(!m_catalogue ||
                                 !m_catalogue->isNextStepAvailable(getLevelIndex()));
}

// ---- offers -------------------------------------------------------------------------------------

stringw GGameShopScene::iconPath(NameId type, int32_t setting, bool environment) {
    // Builds the icon of an offered step. An environment type gets the setting after an "S", for
    // example S2<Type>.png in setting 2; DancePad1 gets it as a suffix, DancePad1_s2.png; any
    // other type is just <Type>.png.
    stringw path(u"scenes/images/GameMenu/ShopIcons/");
    if (environment) {
        path.appendChar(u'S');
        path.append(stringw::fromInt(setting));
    }
    path.append(stringw(type.getString().c_str()));
    if (!environment && type == names().dancePad1) {
        path.append(stringw(u"_s"));
        path.append(stringw::fromInt(setting));
    }
    path.append(stringw(u".png"));
    return path;
}

void GGameShopScene::refreshItemsList() {
    // Chains go in a fixed order: staff, then the hero, then locations. rebuild keeps that order
    // for their offers and then adds the environment's.
    const ShopNames& n = names();
    array<ShopOffers::Chain> chains;
    if (m_level) {
        for (GStaffNode* staff : m_level->getStaffMembers())
            chains.push_back(ShopOffers::Chain{staff->getName(), staff});
        if (GHeroNode* hero = m_level->getHero())
            chains.push_back(ShopOffers::Chain{hero->getName(), hero});
        for (GLocationNode* location : m_level->getLocations())
            chains.push_back(ShopOffers::Chain{location->getName(), location});
    }
    m_offers.rebuild(chains, getLevelIndex());
    const array<RefPtr<GShopItem>>& items = m_offers.getItems();
    showEnvironmentPlaces();

    // An offer is new when its object was not offered before.
    array<bool> isNew;
    for (const RefPtr<GShopItem>& item : items) {
        bool seen = false;
        for (const RefPtr<GShopItem>& before : m_previousItems) {
            if (before->getObject() == item->getObject()) {
                seen = true;
                break;
            }
        }
        isNew.push_back(!seen);
    }
    m_previousItems = items;

    if (m_itemsList == nullptr) return;
    // The old count and top are read before the count changes, for the scroll position worked out
    // below.
    const int32_t oldCount = m_itemsList->getItemsCount();
    const int32_t firstShown = m_itemsList->getTopItem();
    const int32_t newCount = static_cast<int32_t>(items.size());
    m_itemsList->setItemsCount(newCount);
    const int32_t levelIndex = getLevelIndex();
    const int32_t setting = getSettingIndex();
    CContentManager* content = findContent();
    for (int32_t j = 0; j < newCount; ++j) {
        const GShopItem& item = *items[static_cast<uint32_t>(j)];
        const bool recommended = item.isRecommendedAt(levelIndex);
        // Environment offers use the Item1 card and object offers the Item2 card, with the R
        // variant when the offer is recommended at this level.
        const NameId element = item.isEnvironment() ? (recommended ? n.item1R : n.item1)
                                                    : (recommended ? n.item2R : n.item2);
        m_itemsList->setItemData(j, element.getId());
        // A card is enabled only when the purse covers its price.
        m_itemsList->setItemEnabled(j, m_offers.canAfford(item));
        m_itemsList->setItemText(j, 0, dollars(item.getPrice(), true));
        // A missing icon leaves the card without one.
        CAtlasTexture* icon = nullptr;
        ContentObject* loaded = nullptr;
        // Loads are skipped without content or a next step. A loaded object that is not an atlas
        // texture also gives no icon, and the load's reference is dropped once the list has the
        // image.
        if (content != nullptr && item.getNext() != nullptr)
            loaded =
                content->load(kContentTypeAtlasTexture,
                              iconPath(item.getNext()->Type, setting, item.isEnvironment()), false);
        icon = dynamic_cast<CAtlasTexture*>(loaded);
        m_itemsList->setItemImage(j, 0, icon);
        if (loaded != nullptr) loaded->drop();
        m_itemsList->setItemObject(j, items[static_cast<uint32_t>(j)].get());
    }
    // The first shown offer stays unless the list ran short behind it.
    int32_t top = firstShown;
    // The top stays when more than kShownItems offers remain past it, or when the bought card was
    // at or after it. Otherwise it moves up by the number of cards removed: with 9 cards before
    // and 8 after, a top of 4 becomes 3.
    if (!(firstShown + kShownItems < newCount || m_boughtItem >= firstShown))
        top = firstShown - (oldCount - newCount);
    m_itemsList->setTopItem(top);
    m_itemsList->refreshElements();
    // Only new offers whose card is shown play Grow.
    for (int32_t j = 0; j < newCount; ++j) {
        if (!isNew[static_cast<uint32_t>(j)]) continue;
        const int32_t index = m_itemsList->getElementIndex(j);
        BaseNode* shown = index >= 0 ? m_itemsList->getElement(index) : nullptr;
        if (shown != nullptr && shown->isVisible()) shown->setState(n.grow);
    }
    // Hovering follows the list's new order.
    CVYKDevice* device = services() != nullptr ? services()->getDevice() : nullptr;
    SceneManager* manager = getSceneManager();
    // A mouse move at the cursor's current place is posted so hover is worked out again against
    // the reordered cards.
    if (device != nullptr && device->getCursorControl() != nullptr && manager != nullptr) {
        const vector2di at = device->getCursorControl()->getPosition();
        CEvent* move = new CEventMouseMove(at.x, at.y);
        manager->postEvent(manager, kDispatchOwnThenChildren, move);
        move->drop();
    }
}

void GGameShopScene::showEnvironmentPlaces() {
    // Each club place shows only while an environment offer's next step bears its name; with no
    // such offers every place is hidden.
    ControlNode* places = m_level ? m_level->getEnvUpgradeButtons() : nullptr;
    if (places == nullptr) return;
    for (BaseNode* place : places->getChildren()) {
        bool onSale = false;
        for (const RefPtr<GShopItem>& item : getItems())
            onSale = onSale || (item->isEnvironment() && item->getNext() != nullptr &&
                                item->getNext()->Name == place->getName());
        place->setVisible(onSale);
    }
}

// ---- the level's objects ------------------------------------------------------------------------

BaseNode* GGameShopScene::findBackground() const {
    return m_level ? m_level->getBg() : nullptr;
}

void GGameShopScene::showObjectUpgradeUi(GObjectNode* object, const UpgradeEntry* current,
                                         const UpgradeEntry* offered) const {
    // Staff also see the offered step. Every other object shows only its current step.
    if (isStaff(object))
        static_cast<GStaffNode*>(object)->showUpgradeUi(true, current, offered);
    else
        object->showUpgradeUi(true, current);
    // The object tells what its next step costs; with none on offer it shows no price.
    if (TextNode* price = object->getPriceText()) {
        // The price text is emptied and hidden when nothing is offered.
        price->setText(offered != nullptr ? dollars(offered->Price, true) : stringw());
        price->setVisible(offered != nullptr);
    }
}

void GGameShopScene::showUpgradeOffer(GObjectNode* object) const {
    // Objects without a catalogue entry or current step are left as they are.
    if (object == nullptr || !m_catalogue) return;
    const UpgradeEntry* current = nullptr;
    const UpgradeEntry* next = nullptr;
    if (!m_catalogue->getValues(object->getName(), current, next) || current == nullptr) return;
    // The next step is offered only when the current step has a type and the next is granted at or
    // before this level: a next step of level 4 seen at level 3 shows no offer and no price.
    const UpgradeEntry* offered =
        !current->Type.isEmpty() && next != nullptr && next->levelIndex <= getLevelIndex()
            ? next
            : nullptr;
    showObjectUpgradeUi(object, current, offered);
    // Not in the club yet: a location without its kind, staff not hired. They show only while
    // previewed.
    if (isLocation(object) && static_cast<GLocationNode*>(object)->getLocationConfig() == nullptr)
        object->setVisible(false);
    else if (object->isKindOf(kNodeTypeIdCharacter) && current->Type.isEmpty())
        object->setVisible(false);
}

// complete rebuilds everything: it dims the background and every object, shows their offers, sets
// the sandwich node and queues the hints. A partial refresh, after a required purchase, keeps the
// tints and only relays the pads and refreshes the texts and the list.
void GGameShopScene::refreshLevelObjects(bool complete) {
    if (!m_level) return;
    const color dimmed(kDimmedTint);
    BaseNode* background = findBackground();
    if (complete) {
        if (background != nullptr) {
            for (BaseNode* child : background->getChildren())
                child->setTintColor(dimmed);
        }
        // The offer first: entering the shop display resets an object's colour.
        for (GLocationNode* location : m_level->getLocations()) {
            showUpgradeOffer(location);
            location->setTintColor(dimmed);
        }
        for (GStaffNode* staff : m_level->getStaffMembers()) {
            showUpgradeOffer(staff);
            staff->setTintColor(dimmed);
        }
        if (GHeroNode* hero = m_level->getHero()) {
            showUpgradeOffer(hero);
            hero->setTintColor(dimmed);
        }
        m_sandwichNode = m_level->getSandwich2();
        // The second sandwich node shows only when the SandwichMachine chain's current step has a
        // type.
        if (m_sandwichNode != nullptr)
            m_sandwichNode->setVisible(m_catalogue &&
                                       m_catalogue->hasTypedCurrent(names().sandwichMachine));
    }
    m_level->updateDancePadsLayout();
    if (m_boughtText != nullptr)
        m_boughtText->setVisible(!m_catalogue ||
                                 !m_catalogue->isNextStepAvailable(getLevelIndex()));
    // Enabled on every refresh.
    if (m_continueButton != nullptr) m_continueButton->setEnabled(true);
    if (complete && m_catalogue) {
        // The steps this level grants are introduced when the level starts.
        const int32_t levelIndex = getLevelIndex();
        // A hint is queued for each location whose current step is granted at this level, costs
        // nothing and has a type.
        for (GLocationNode* location : m_level->getLocations()) {
            const UpgradeEntry* current = nullptr;
            const UpgradeEntry* next = nullptr;
            if (m_catalogue->getValues(location->getName(), current, next) && current != nullptr &&
                current->levelIndex == levelIndex && current->Price == 0 &&
                !current->Type.isEmpty())
                m_level->pushPendingHint(current->Type);
        }
    }
    // The list comes last, after every object shows its current offer.
    refreshItemsList();
}

// ---- preview ------------------------------------------------------------------------------------

void GGameShopScene::tintEnvironment(NameId type, uint32_t argb) {
    // Tints each background child that has a state named after the type; an empty type tints
    // nothing.
    BaseNode* background = findBackground();
    if (background == nullptr || type.isEmpty()) return;
    for (BaseNode* child : background->getChildren()) {
        if (child->findState(type) != nullptr) child->setTintColor(color(argb));
    }
}

void GGameShopScene::showHint(NameId place, NameId type) {
    // The title is the dictionary text keyed by the type, and the body uses the type with "_Info".
    // The state named after the place positions the hint, and its depth is then set to 3000.
    if (m_hintNode == nullptr) return;
    CDictionary* dictionary = getDictionary();
    if (TextNode* title = m_hintNode->getTitle())
        title->setText(dictionary->getText(type.getString()));
    if (TextNode* text = m_hintNode->getText())
        text->setText(dictionary->getText(suffixed(type, "_Info").getString()));
    m_hintNode->setState(place);
    const vector3d at = m_hintNode->getPosition();
    m_hintNode->setPosition(vector3d(at.x, at.y, 3000.0f));
    const NodeState* playing = m_hintNode->getCurrentState();
    // OnAppear starts only when it is not already playing, so moving between cards does not
    // restart it.
    if (playing == nullptr || playing->getName() != names().onAppear)
        m_hintNode->setState(names().onAppear);
}

void GGameShopScene::hideHint() {
    // An invisible hint is left alone, and OnDisappear is not restarted while it plays.
    if (m_hintNode == nullptr || !m_hintNode->isVisible()) return;
    const NodeState* playing = m_hintNode->getCurrentState();
    if (playing == nullptr || playing->getName() != names().onDisappear)
        m_hintNode->setState(names().onDisappear);
}

void GGameShopScene::previewItem(int32_t index) {
    // Out-of-range indices are ignored. The index is kept so endPreview can undo this preview.
    if (index < 0 || index >= static_cast<int32_t>(getItems().size())) return;
    m_previewedItem = index;
    const GShopItem& item = *getItems()[static_cast<uint32_t>(index)];
    const NameId type = item.getNext() != nullptr ? item.getNext()->Type : NameId();
    // A club upgrade tints the background parts of its type and sets the tree states <Type> and
    // then <Type>Show; its hint sits at the place named after its chain.
    if (item.isEnvironment()) {
        tintEnvironment(type, kShownTint);
        if (BaseNode* background = findBackground()) {
            background->setTreeState(type);
            background->setTreeState(suffixed(type, "Show"));
        }
        // What a club upgrade does is said too, beside the club (a state named after its chain).
        showHint(item.getNext()->Name, type);
        return;
    }
    GObjectNode* object = item.getObject();
    showHint(object->getName(), type);
    const bool location = isLocation(object);
    // Characters show with an empty state name, locations with the offered type. SandwichMachine2
    // and 3 also show the sandwich node, whose first child shows only for 3.
    if (object->isKindOf(kNodeTypeIdCharacter)) {
        object->Show(NameId());
    } else if (location) {
        object->Show(type);
        if ((type == names().sandwichMachine2 || type == names().sandwichMachine3) &&
            m_sandwichNode != nullptr) {
            m_sandwichNode->setVisible(true);
            if (!m_sandwichNode->getChildren().empty())
                m_sandwichNode->getChildren()[0]->setVisible(type != names().sandwichMachine2);
        }
    }
    // Staff cards show the offered step here, and the object is lit and made visible even when it
    // is not yet in the club.
    showObjectUpgradeUi(object, item.getCurrent(), item.getNext());
    // Something not in the club yet (a pad to come, a masseur to hire) shows while previewed.
    object->setVisible(true);
    object->setTintColor(color(kShownTint));
    if (location && m_level) m_level->updateDancePadsLayout();
}

void GGameShopScene::endPreview() {
    // Without a valid previewed card the mark is just cleared.
    if (m_previewedItem < 0 || m_previewedItem >= static_cast<int32_t>(getItems().size())) {
        m_previewedItem = -1;
        return;
    }
    const GShopItem& item = *getItems()[static_cast<uint32_t>(m_previewedItem)];
    m_previewedItem = -1;
    const NameId type = item.getNext() != nullptr ? item.getNext()->Type : NameId();
    const NameId currentType = item.getCurrent() != nullptr ? item.getCurrent()->Type : NameId();
    // A club upgrade is dimmed again and put back with the tree states <CurrentType> and then
    // <Type>Hide.
    if (item.isEnvironment()) {
        tintEnvironment(type, kDimmedTint);
        if (BaseNode* background = findBackground()) {
            background->setTreeState(currentType);
            background->setTreeState(suffixed(type, "Hide"));
        }
        return;
    }
    GObjectNode* object = item.getObject();
    const bool location = isLocation(object);
    // Locations hide back to their current type; a current SandwichMachine1 also hides the
    // sandwich node's first child.
    if (object->isKindOf(kNodeTypeIdCharacter)) {
        object->Hide(NameId());
    } else if (location) {
        object->Hide(currentType);
        if (currentType == names().sandwichMachine1 && m_sandwichNode != nullptr &&
            !m_sandwichNode->getChildren().empty())
            m_sandwichNode->getChildren()[0]->setVisible(false);
    }
    // Puts the offer back, which hides again anything not yet in the club, then dims the object.
    showUpgradeOffer(object);
    object->setTintColor(color(kDimmedTint));
    if (location && m_level) m_level->updateDancePadsLayout();
}

// ---- buying -------------------------------------------------------------------------------------

void GGameShopScene::spawnMoneyEffect(GObjectNode* object, int32_t price) {
    // The effect is cloned from the level layer's templates into the level's effects holder, 50
    // units above the object, and removes itself through its self-destruct state. Any missing part
    // skips it.
    SceneManager* levelManager = findLevelLayer();
    TemplateCollectionNode* templates =
        levelManager != nullptr ? levelManager->getTemplateCollection() : nullptr;
    BaseNode* holder = m_level ? m_level->getEffectsHolder() : nullptr;
    BaseNode* prototype =
        templates != nullptr ? templates->findTemplate(names().moneyEffect) : nullptr;
    if (prototype == nullptr || holder == nullptr || object == nullptr) return;
    BaseNode* effect = prototype->clone(holder, holder->getSceneManager());
    if (effect == nullptr) return;
    effect->setPosition(object->getPosition() + vector3d(0.0f, -50.0f, 0.0f));
    effect->setVisible(true);
    effect->setTreeState(getSelfDestructName());
    BaseNode* effectHolder = effect->findChild(getHolderName(), 1);
    if (effectHolder == nullptr) return;
    // The text child is emptied, and the money child shows the price negated and ungrouped.
    if (auto* text = kindCast<TextNode>(effectHolder->findChild(names().textChild, 1)))
        text->setText(stringw());
    if (auto* money = kindCast<TextNode>(effectHolder->findChild(names().moneyChild, 1)))
        money->setText(dollars(-price, false));
    // The Left and Right animators are stopped and reset to time 0, so the clone plays them from
    // the start.
    if (const NodeState* state = effectHolder->findState(getSelfDestructName())) {
        for (NameId name : {getLeftName(), getRightName()}) {
            if (CAnimator* animator = state->findAnimator(name)) {
                animator->stop(false, false);
                animator->reset(0.0f, true);
            }
        }
    }
}

bool GGameShopScene::buyLocation(GLocationNode* location) {
    // buyableStep gives the next step only when this level grants it and the purse covers it. A
    // type without a location configuration buys nothing, and nothing has changed yet when that
    // happens.
    if (location == nullptr || !m_catalogue || !m_level) return false;
    const UpgradeEntry* next = m_offers.buyableStep(location->getName(), getLevelIndex());
    if (next == nullptr) return false;
    const NameId type = next->Type;
    ObjectConfigurations* configs = m_level->getObjectConfigurations();
    LocationConfig* config = configs != nullptr ? configs->findLocation(type) : nullptr;
    if (config == nullptr) return false;
    const int32_t price = next->Price;
    const bool required = next->Required;
    // The effect uses the price before paying. The catalogue moves to the new step before the
    // location takes its configuration, so the refresh below sees the bought step.
    spawnMoneyEffect(location, price);
    m_catalogue->setCurrentByType(location->getName(), type);
    m_offers.pay(price);
    location->setTemplateName(config->Name);
    location->setColor(0);
    location->setLocationConfig(config);
    location->setLevelScene(m_level.get());
    // A required step refreshes every level object without redimming; another step updates only
    // this location, the dance pads and the list.
    if (required) {
        refreshLevelObjects(false);
    } else {
        m_level->updateDancePadsLayout();
        showUpgradeOffer(location);
        refreshItemsList();
    }
    // The location plays its bought state, the purse text updates, and the type's hint is queued
    // for the level's start.
    location->setState(names().hideBought);
    refreshMoneyText();
    m_level->pushPendingHint(type);
    if (CSoundManager* manager = sounds()) manager->play(kCueShopBought, false, 0);
    return true;
}

bool GGameShopScene::buyStaff(GStaffNode* staff) {
    // Follows the same order as buyLocation, with a staff configuration. Staff play no bought
    // state.
    if (staff == nullptr || !m_catalogue || !m_level) return false;
    const UpgradeEntry* next = m_offers.buyableStep(staff->getName(), getLevelIndex());
    if (next == nullptr) return false;
    const NameId type = next->Type;
    ObjectConfigurations* configs = m_level->getObjectConfigurations();
    StaffConfig* config = configs != nullptr ? configs->findStaff(type) : nullptr;
    if (config == nullptr) return false;
    const int32_t price = next->Price;
    const bool required = next->Required;
    spawnMoneyEffect(staff, price);
    m_catalogue->setCurrentByType(staff->getName(), type);
    m_offers.pay(price);
    staff->setStaffConfig(config);
    staff->setLevelScene(m_level.get());
    if (required) {
        refreshLevelObjects(false);
    } else {
        m_level->updateDancePadsLayout();
        showUpgradeOffer(staff);
        refreshItemsList();
    }
    refreshMoneyText();
    m_level->pushPendingHint(type);
    if (CSoundManager* manager = sounds()) manager->play(kCueShopBought, false, 0);
    return true;
}

// Catalogue and purse change before the background takes the tree states <Type> and then
// <Type>HideBought; no level object is refreshed.
bool GGameShopScene::buyEnvironment(const GShopItem& item) {
    // The list disables what the player cannot afford; a press that comes another way (the
    // message itself) must not take the purse below zero either.
    if (item.getNext() == nullptr || !m_catalogue || !m_offers.canAfford(item)) return false;
    const NameId type = item.getNext()->Type;
    m_catalogue->setCurrentByType(item.getNext()->Name, type);
    m_offers.pay(item.getNext()->Price);
    if (BaseNode* background = findBackground()) {
        background->setTreeState(type);
        background->setTreeState(suffixed(type, "HideBought"));
    }
    refreshItemsList();
    refreshMoneyText();
    if (CSoundManager* manager = sounds()) manager->play(kCueShopBought, false, 0);
    return true;
}

void GGameShopScene::slideList() {
    // Reads and clears the bought index. Without the list or a purchase nothing slides.
    const int32_t bought = m_boughtItem;
    m_boughtItem = -1;
    if (m_itemsList == nullptr || bought < 0) return;
    const BaseNode* container = m_itemsList->getElementsContainer();
    const NodeState* containerState =
        container != nullptr ? container->findState(names().slideL) : nullptr;
    // The container's SlideL key frames serve as the pattern of offsets.
    const auto* pattern =
        containerState != nullptr ? kindCast<KeyFrame>(containerState->getAnimator(0)) : nullptr;
    if (pattern == nullptr) return;
    // Walks the cards from the bought one on, stopping at the first hidden card.
    for (int32_t e = m_itemsList->getElementIndex(bought);
         e >= 0 && e < m_itemsList->getElementCount(); ++e) {
        BaseNode* element = m_itemsList->getElement(e);
        if (element == nullptr || !element->isVisible()) break;
        const NodeState* own = element->findState(names().slideL);
        auto* frames = own != nullptr ? kindCast<KeyFrame>(own->getAnimator(0)) : nullptr;
        if (frames != nullptr) {
            const uint32_t frameCount = std::min(frames->getFrameCount(), pattern->getFrameCount());
            for (uint32_t k = 0; k < frameCount; ++k) {
                const KeyFrameRecord& from = pattern->getFrame(k);
                const KeyFrameRecord& to = frames->getFrame(k);
                // Every vector value of a card's own SlideL frames becomes the pattern's offset
                // plus the card's position, so an offset (dx, dy, 0) for a card at (x, y, z)
                // becomes (x + dx, y + dy, z) and each card slides from where it stands.
                const uint32_t values = std::min(from.values.size(), to.values.size());
                for (uint32_t v = 0; v < values; ++v) {
                    const auto* offset =
                        dynamic_cast<const CPropertyDataVector3d*>(from.values[v].get());
                    if (offset == nullptr ||
                        dynamic_cast<const CPropertyDataVector3d*>(to.values[v].get()) == nullptr)
                        continue;
                    frames->setFrameValue(k, v,
                                          RefPtr<IPropertyData>::adopt(new CPropertyDataVector3d(
                                              offset->getValue() + element->getPosition())));
                }
            }
        }
        element->setState(names().slideL);
    }
}

bool GGameShopScene::buyItem(int32_t index) {
    // The item is held by its own reference because buying rebuilds the list and drops the old
    // offers. m_boughtItem is set before buying, so refreshItemsList keeps the top and slideList
    // knows where to start.
    if (index < 0 || index >= static_cast<int32_t>(getItems().size())) return false;
    const RefPtr<GShopItem> item = getItems()[static_cast<uint32_t>(index)];
    const uint32_t countBefore = getItems().size();
    m_boughtItem = index;
    RefPtr<BaseNode> leaving;
    if (m_itemsList != nullptr) {
        const int32_t elementIndex = m_itemsList->getElementIndex(index);
        BaseNode* element = elementIndex >= 0 ? m_itemsList->getElement(elementIndex) : nullptr;
        // A self-destructing copy of the card is placed 100 units nearer in depth and cannot be
        // hit.
        if (element != nullptr) {
            // The bought card leaves in a copy while the list moves on under it.
            leaving = RefPtr<BaseNode>::adopt(
                new GSelfDestructNode(NameKey(), m_itemsList, m_itemsList->getSceneManager()));
            const vector3d at = element->getPosition();
            leaving->setPosition(vector3d(at.x, at.y, at.z + 100.0f));
            if (BaseNode* copy = element->clone(leaving.get(), m_itemsList->getSceneManager())) {
                copy->setPosition(vector3d(0.0f, 0.0f, 0.0f));
                copy->setCanBeHit(false);
            }
            leaving->setTreeState(getSelfDestructName());
        }
    }
    RefPtr<GShopItem> previous;
    // The bought offer is removed from the previous offers, so the chain's following step for the
    // same object counts as new and plays Grow.
    if (static_cast<uint32_t>(index) < m_previousItems.size()) {
        previous = m_previousItems[static_cast<uint32_t>(index)];
        m_previousItems.erase(static_cast<uint32_t>(index));
    }
    bool bought = false;
    GObjectNode* object = item->getObject();
    if (item->isEnvironment())
        bought = buyEnvironment(*item);
    else if (isLocation(object))
        bought = buyLocation(static_cast<GLocationNode*>(object));
    else if (isStaff(object))
        bought = buyStaff(static_cast<GStaffNode*>(object));
    // A failed buy removes the copy, puts the previous offer back at its index and clears the
    // mark.
    if (!bought) {
        // Nothing changed: the card stays where it is.
        if (leaving && leaving->getParent() != nullptr)
            leaving->getParent()->removeChild(leaving.get());
        if (previous) m_previousItems.insert(previous, static_cast<uint32_t>(index));
        m_boughtItem = -1;
        return false;
    }
    // The cards slide only when the list grew shorter.
    if (getItems().size() < countBefore) slideList();
    m_boughtItem = -1;
    hideHint();
    // The card that now sits at the same index is previewed.
    if (index < static_cast<int32_t>(getItems().size())) {
        m_previewedItem = index;
        previewItem(index);
    }
    return true;
}

// ---- storing ------------------------------------------------------------------------------------

void GGameShopScene::storeUpgradeState() const {
    // Stored under "Level<n>Locations", "Level<n>Staff" and "Level<n>Env", so level 3 writes
    // Level3Staff.
    CProfile* profile = player();
    if (profile == nullptr || !m_level) return;
    const NameId none = getNoneName();
    // Gives a chain's current type. Without a catalogue, an entry, a current step or a type, it
    // gives the none name.
    auto typeOf = [&](NameId name) {
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        if (!m_catalogue || !m_catalogue->getValues(name, current, next) || current == nullptr ||
            current->Type.isEmpty())
            return none;
        return current->Type;
    };
    array<UpgradeChoice> locations;
    for (GLocationNode* location : m_level->getLocations()) {
        const LocationConfig* config = location->getLocationConfig();
        // Locations store their configuration's name, or the none name when they have no
        // configuration.
        locations.push_back({location->getName(), config != nullptr ? config->Name : none});
    }
    array<UpgradeChoice> staff;
    for (GStaffNode* member : m_level->getStaffMembers())
        staff.push_back({member->getName(), typeOf(member->getName())});
    if (GHeroNode* hero = m_level->getHero())
        staff.push_back({hero->getName(), typeOf(hero->getName())});
    array<UpgradeChoice> environment;
    // The six environment chains, Up1 to Up6, are stored in order.
    for (int32_t u = 0; u < kEnvironmentUpgradeCount; ++u) {
        const NameId up = ShopOffers::environmentUpgrade(u);
        environment.push_back({up, typeOf(up)});
    }
    string prefix("Level");
    prefix.appendInt(getLevelIndex());
    auto store = [&](const char* group, const array<UpgradeChoice>& choices) {
        string key(prefix);
        key.appendChars(group);
        profile->setString(key, UpgradeCatalogue::formatPurchases(choices));
    };
    store("Locations", locations);
    store("Staff", staff);
    store("Env", environment);
}

CContentManager* GGameShopScene::findContent() const {
    // Without the application's content manager, the content that owns the scene's name key is
    // used.
    if (services() != nullptr && services()->getContentManager() != nullptr)
        return services()->getContentManager();
    return getNameKey().getOwner();
}

bool GGameShopScene::continueToLevel() {
    // The gameplay scene is loaded first, and a failure leaves the shop unchanged. A scene of
    // another kind is dropped and logged.
    CContentManager* content = findContent();
    if (content == nullptr || !m_level) return false;
    ContentObject* loaded = content->load(kContentTypeSceneNode, stringw(kGamePlayScene), false);
    auto* scene = static_cast<BaseNode*>(loaded);
    if (scene == nullptr || !scene->isKindOf(kNodeTypeIdGamePlayScene)) {
        if (scene != nullptr) scene->drop();
        getLogger()->logNarrow("Shop: the gameplay scene cannot be opened", kLogWarning);
        return false;
    }
    // The RefPtr adopts the load's reference.
    const auto play = RefPtr<GGamePlayScene>::adopt(static_cast<GGamePlayScene*>(scene));
    // The upgrades are stored while the level is still held. The background is lit again, the
    // tutorial ends and the level is detached before startLevel takes it with the catalogue.
    storeUpgradeState();
    if (BaseNode* background = findBackground()) {
        for (BaseNode* child : background->getChildren())
            child->setTintColor(color(kShownTint));
    }
    endTutorial();
    detachLevel();
    play->startLevel(m_level.get(), m_catalogue.get());
    showScene(play.get(), false, SceneManager::getNavFromState(), SceneManager::getNavToState());
    // After the switch the shop no longer holds the level.
    m_level.release();
    return true;
}

// ---- input --------------------------------------------------------------------------------------

bool GGameShopScene::onShopItemPressed(GShopItemPressedMessage* message) {
    // The message is always consumed, whether the purchase succeeds or not.
    buyItem(message->getItemIndex());
    return true;
}

bool GGameShopScene::onShopItemHovered(GShopItemHoveredMessage* message) {
    // The old hint goes first. Out-of-range indices only hide it, and the message is passed on.
    hideHint();
    const int32_t index = message->getItemIndex();
    if (index >= 0 && index < static_cast<int32_t>(getItems().size())) {
        m_previewedItem = index;
        previewItem(index);
    }
    return false;
}

bool GGameShopScene::OnListItemPressed(CEventNodeListItemPressed* event) {
    // List events buy and preview through the same steps as the list's messages.
    GBaseSceneNode::OnListItemPressed(event);
    buyItem(event->getItem());
    return false;
}

bool GGameShopScene::OnListItemHovered(CEventNodeListItemHovered* event) {
    // As for onShopItemHovered: the hint is hidden, and only valid indices are previewed.
    GBaseSceneNode::OnListItemHovered(event);
    hideHint();
    const int32_t index = event->getItem();
    if (index >= 0 && index < static_cast<int32_t>(getItems().size())) {
        m_previewedItem = index;
        previewItem(index);
    }
    return false;
}

bool GGameShopScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    BaseNode* sender = event->getSender();
    if (sender == nullptr) return false;
    const ShopNames& n = names();
    // The continue button goes on to the level, and the menu button closes this one scene.
    if (sender == m_continueButton) {
        continueToLevel();
        return true;
    }
    if (sender->getName() == n.menuButton) {
        closeScenes(1, SceneManager::getNavBackFromState(), SceneManager::getNavBackToState());
        return true;
    }
    // Skipping also turns tutorials off in the player's profile, so no later shop starts one.
    if (sender == m_skipTutorialButton) {
        if (m_tutorial) {
            m_skipTutorialButton->setVisible(false);
            m_tutorial->skip();
            if (CProfile* profile = player()) {
                profile->setBool(kShowTutorialOnKey, false);
                profile->save();
            }
        }
        return true;
    }
    // A press the list reports as its own plays the can't-buy cue.
    if (sender == m_itemsList) {
        if (CSoundManager* manager = sounds()) manager->play(kCueShopCantBought, false, 0);
        return true;
    }
    // Presses on the level's objects buy their next step directly. They count as handled even when
    // nothing is bought.
    GObjectNode* object = levelObjectOf(sender);
    if (isLocation(object)) return buyLocation(static_cast<GLocationNode*>(object)), true;
    if (isStaff(object)) return buyStaff(static_cast<GStaffNode*>(object)), true;
    return false;
}

bool GGameShopScene::OnNodeUnhovered(CEventNodeHoverLeaveNotify* event) {
    GBaseSceneNode::OnNodeUnhovered(event);
    hideHint();
    BaseNode* node = event->getFrom();
    if (node == nullptr) return false;
    // Leaving a club place named Up1 to Up6 sets the background's <Name>Back tree state, but only
    // when that chain still has a next step.
    for (int32_t u = 0; u < kEnvironmentUpgradeCount; ++u) {
        if (node->getName() != ShopOffers::environmentUpgrade(u)) continue;
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        if (m_catalogue &&
            m_catalogue->getValues(ShopOffers::environmentUpgrade(u), current, next) &&
            next != nullptr) {
            if (BaseNode* background = findBackground())
                background->setTreeState(suffixed(ShopOffers::environmentUpgrade(u), "Back"));
        }
        return false;
    }
    // Leaving the list or any of its cards ends the preview.
    if (m_itemsList != nullptr && (node == m_itemsList || m_itemsList->isAncestorOf(node)))
        endPreview();
    return false;
}

bool GGameShopScene::OnBackKey(CEventKeyUp* event) {
    GBaseSceneNode::OnBackKey(event);
    // Escape continues only when the scene has no continue button, and is consumed either way.
    if (event->getVirtualKey() == kVkEscape) {
        if (m_continueButton == nullptr) continueToLevel();
        return true;
    }
    if (g_cheatsEnabled && event->getVirtualKey() == kKeyNumpadPlus) {
        // The cheat pays a negative price, adding 10000, and the list refreshes so cards the purse
        // now covers are enabled.
        m_offers.pay(-static_cast<int64_t>(kCheatMoney));
        refreshMoneyText();
        refreshItemsList();
        return true;
    }
    return false;
}

}  // namespace velmora
