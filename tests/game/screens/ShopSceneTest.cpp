// The upgrade shop over a real act-1 level, as the loading scene opens it: the game's
// application on the fake window system, the level opened by LevelOpening on the application's
// level layer, the shop loaded from its scene file and shown on the main layer. The player
// points at and presses the offers through the fake platform's event delivery.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Profile.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/Font.h"
#include "game/application/IntroScene.h"
#include "game/base/AppGlobals.h"
#include "game/base/TextFitting.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/ShopScene.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/HintNode.h"
#include "game/widgets/ShopListMessages.h"
#include "game/widgets/ShopListNode.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/level/CountingSound.h"
#include "tests/support/DepthTies.h"
#include "tests/support/InlineDocument.h"

namespace velmora {
namespace {

using namespace vyk;

std::string text(const stringw& value) {
    return std::string(toUtf8(value).c_str());
}

std::string stateOf(const BaseNode* node) {
    const NodeState* state = node != nullptr ? node->getCurrentState() : nullptr;
    return state != nullptr ? std::string(state->getName().getString().c_str()) : "";
}

// A catalogue read from a document written in the test.
RefPtr<UpgradeCatalogue> catalogueOf(const std::string& xml, int32_t levelIndex,
                                     const CProfile* player) {
    auto catalogue = RefPtr<UpgradeCatalogue>::adopt(new UpgradeCatalogue());
    catalogue->load(vyk::test::readerOver(xml).get());
    string prefix("Level");
    prefix.appendInt(levelIndex - 1);
    catalogue->loadPurchases(levelIndex, prefix, player);
    return catalogue;
}

class ShopTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.init(extraContent));
        player = game.addCurrentPlayer(u"Ada");
        intro = RefPtr<GIntroScene>::adopt(new GIntroScene(NameKey(), nullptr, nullptr));
        intro->registerNodeClasses();
        intro->loadDictionary();
        intro->loadSceneCollections();
        sounds = game.device()->getSoundManager();
        ASSERT_NE(sounds, nullptr);
        countPlays("ShopBought", &boughtPlays);
        countPlays("ShopCantBought", &cantBuyPlays);
        // The shop tutorials have their own tests; the others play without them.
        player->setBool("ShowTutorialOn", false);
    }

    void TearDown() override {
        shop.release();
        if (GApplication* app = game.app()) {
            app->getMainSceneManager()->showScene(nullptr);
            app->getMainSceneManager()->OnUpdate(0);
        }
        game.update(20, 2);
        opening.reset();
    }

    void countPlays(const char* cue, int32_t* plays) {
        auto sound = RefPtr<Sound>::adopt(new Sound(NameId(cue)));
        auto counter = RefPtr<test::CountingSound>::adopt(new test::CountingSound(plays));
        sound->addVariant(counter.get());
        sounds->addSound(sound.get());
        sounds->setGroupVolume(1.0f, sound->getGroupId());
        keep.push_back(sound);
        keep.push_back(counter);
    }

    // The act's earlier levels, as their results were recorded.
    void earned(int32_t levelIndex, const char* record) {
        string key("Level");
        key.appendInt(levelIndex);
        key.appendChars("Stats");
        player->setString(key, string(record));
    }

    // The level as the loading scene leaves it before the shop: loaded, prepared and shown.
    void openLevel(int32_t levelIndex) {
        GApplication* app = game.app();
        opening = std::make_unique<LevelOpening>(game.device(), app->getContentManager(),
                                                 app->getLevelSceneManager());
        opening->setLevelIndex(levelIndex);
        opening->setPlayer(player);
        for (int step = 0; step < 6; ++step)
            ASSERT_TRUE(opening->runNextStep()) << opening->getError().c_str();
        level = opening->getLevelScene();
    }

    // The shop opened over the level and shown until its entering transition has ended.
    void showShop(UpgradeCatalogue* catalogue = nullptr) {
        GApplication* app = game.app();
        ContentObject* loaded = app->getContentManager()->load(
            kContentTypeSceneNode, stringw(u"scenes/GameShopScene.vscn"), false);
        ASSERT_NE(loaded, nullptr);
        auto* node = static_cast<BaseNode*>(loaded);
        ASSERT_TRUE(node->isKindOf(kNodeTypeIdGameShopScene));
        shop = RefPtr<GGameShopScene>::adopt(static_cast<GGameShopScene*>(node));
        ASSERT_TRUE(shop->open(level, catalogue != nullptr ? catalogue : opening->getCatalogue()));
        ASSERT_TRUE(app->getMainSceneManager()->showScene(shop.get()));
        game.update(20, 30);
        list = shop->getItemsList();
        ASSERT_NE(list, nullptr);
    }

    // The shop of another level, the previous level's record of one kind of purchases
    // ("Locations", "Env") holding the text given, with money to spend.
    void reopenWith(int32_t levelIndex, const char* kind, const char* held) {
        if (shop) {
            shop.release();
            game.app()->getMainSceneManager()->showScene(nullptr);
            game.update(20, 2);
            opening.reset();
        }
        earned(levelIndex - 1, "5000;1;1");
        string key("Level");
        key.appendInt(levelIndex - 1);
        key.appendChars(kind);
        player->setString(key, string(held));
        openLevel(levelIndex);
        showShop();
    }

    // Window pixels of a design point.
    vector2di toWindow(const vector3d& design) const {
        const vector3d& scale = game.app()->getViewScale();
        const vector3d& offset = game.app()->getViewOffset();
        return vector2di(static_cast<int32_t>(design.x * scale.x + offset.x + 0.5f),
                         static_cast<int32_t>(design.y * scale.y + offset.y + 0.5f));
    }

    void deliver(const PlatformMessage& message) {
        game.backend()->pushMessage(message);
        while (game.backend()->getPendingMessageCount() > 0)
            game.device()->run();
        game.update(20, 1);
    }

    void pointAt(const vector2di& at) {
        game.backend()->movePointer(at.x, at.y);
        deliver(makeMouseMessage(PlatformMessageType::MouseMove, at.x, at.y));
    }

    void press(const vector2di& at) {
        pointAt(at);
        deliver(makeMouseMessage(PlatformMessageType::MouseButtonDown, at.x, at.y));
        deliver(makeMouseMessage(PlatformMessageType::MouseButtonUp, at.x, at.y));
        // A button signals once its press has played.
        game.update(20, 15);
    }

    // A press on the middle of a button of the shop's menu.
    void pressMiddleOf(const BaseNode* button) {
        ASSERT_NE(button, nullptr);
        vector3d middle(button->getBounds().x * 0.5f, button->getBounds().y * 0.5f, 0.0f);
        button->getAbsoluteTransform().transformVector(middle);
        press(vector2di(static_cast<int32_t>(middle.x), static_cast<int32_t>(middle.y)));
    }

    // The middle of the card that shows the offer, in window pixels (the main layer draws the
    // design area scaled into the window).
    vector2di cardOf(int32_t item) const {
        const int32_t element = list->getElementIndex(item);
        EXPECT_GE(element, 0) << "offer " << item << " is not shown";
        const BaseNode* card = list->getElement(element);
        const Matrix4& at = card->getAbsoluteTransform();
        vector3d middle(card->getBounds().x * 0.5f, card->getBounds().y * 0.5f, 0.0f);
        at.transformVector(middle);
        return vector2di(static_cast<int32_t>(middle.x), static_cast<int32_t>(middle.y));
    }

    int32_t indexOf(const char* name) const {
        const auto& items = shop->getItems();
        for (uint32_t i = 0; i < items.size(); ++i) {
            const UpgradeEntry* next = items[i]->getNext();
            if (next != nullptr && next->Name == NameId(name)) return static_cast<int32_t>(i);
        }
        return -1;
    }

    std::vector<std::string> offeredNames() const {
        std::vector<std::string> names;
        for (const RefPtr<GShopItem>& item : shop->getItems())
            names.emplace_back(item->getNext()->Name.getString().c_str());
        return names;
    }

    NameId currentType(UpgradeCatalogue* catalogue, const char* name) const {
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        if (!catalogue->getValues(NameId(name), current, next) || current == nullptr)
            return NameId();
        return current->Type;
    }

    // Files that come before the built assets (a folder relative to the build folder); none
    // unless a test's fixture writes some before the game starts.
    stringw extraContent;
    test::GameHarness game;
    CProfile* player = nullptr;
    RefPtr<GIntroScene> intro;
    CSoundManager* sounds = nullptr;
    std::vector<RefPtr<IRefCounted>> keep;
    int32_t boughtPlays = 0;
    int32_t cantBuyPlays = 0;
    std::unique_ptr<LevelOpening> opening;
    GGameLevelScene* level = nullptr;
    RefPtr<GGameShopScene> shop;
    GShopListNode* list = nullptr;
};

// ---- money --------------------------------------------------------------------------------------

TEST_F(ShopTest, MoneyIsTheActsEarningsLessTheUpgradesHeldAndNeverBelowZero) {
    struct Row {
        const char* level1;
        const char* level2;
        const char* bought;  // Level2Env text: what the player has already bought
        int32_t money;
    };
    const Row rows[] = {
        {"300;61000;12.5", "250.9;58000;10", "", 550},  // a fraction is cut off
        {"300;61000;12.5", "", "Up1;Plants", 240},      // Plants cost 60; no second record
        {"40;61000;2", "", "Up1;Plants", 0},            // held upgrades worth more than earned
        {"-900;1;1", "", "", 0},                        // a damaged record
        {"2147483647", "2147483647", "", 2147483647},   // no wrap-round
        {"", "", "", 0},
    };
    for (const Row& row : rows) {
        earned(1, row.level1);
        earned(2, row.level2);
        player->setString("Level2Env", string(row.bought));
        openLevel(3);
        showShop();
        EXPECT_EQ(shop->getMoney(), row.money) << row.level1 << " / " << row.level2;
        shop.release();
        game.app()->getMainSceneManager()->showScene(nullptr);
        game.update(20, 2);
    }
}

// Prices and earnings as a damaged catalogue or profile may hold them: the purse stays within
// 0 to 2147483647 (the sanitizers of the test build stop at any overflow), a negative price adds
// to it, and the cheat key fills it no further than the top.
TEST_F(ShopTest, HostilePricesAndEarningsKeepThePurseWithinItsRange) {
    struct Row {
        const char* price;
        const char* earnings;
        bool offered;  // a price that reads 0 is a free step, held from the start
        bool bought;
        int32_t money;
    };
    const Row rows[] = {
        {"2147483647", "2147483647", true, true, 0},
        {"2147483647", "100", true, false, 100},
        {"-2147483648", "2147483647", true, true, 2147483647},
        {"-50", "100", true, true, 150},
        {"NaN", "NaN", false, true, 0},
        {"1e309", "1e309", true, true, 2147483646},
        {"", "", false, true, 0},
    };
    const bool cheats = g_cheatsEnabled;
    g_cheatsEnabled = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.price) + " / " + row.earnings);
        earned(1, row.earnings);
        earned(2, "");
        openLevel(3);
        RefPtr<UpgradeCatalogue> catalogue =
            catalogueOf(std::string(R"(<Upgrades><Level Index="1"><Env><U Name="Up1" Price="0"/>)"
                                    R"(</Env></Level><Level Index="2"><Env>)"
                                    R"(<U Name="Up1" Type="Plants" Price=")") +
                            row.price + R"("/></Env></Level></Upgrades>)",
                        3, player);
        showShop(catalogue.get());
        const int32_t offer = indexOf("Up1");
        ASSERT_EQ(offer >= 0, row.offered);
        if (row.offered) press(cardOf(offer));
        EXPECT_EQ(currentType(catalogue.get(), "Up1") == NameId("Plants"), row.bought);
        EXPECT_EQ(shop->getMoney(), row.money);
        deliver(makeKeyMessage(PlatformMessageType::KeyDown, 107, 0, KeyModifiers()));
        deliver(makeKeyMessage(PlatformMessageType::KeyUp, 107, 0, KeyModifiers()));
        EXPECT_EQ(shop->getMoney(),
                  static_cast<int32_t>(std::min<int64_t>(int64_t{row.money} + 10000, 2147483647)));
        shop.release();
        game.app()->getMainSceneManager()->showScene(nullptr);
        game.update(20, 2);
    }
    g_cheatsEnabled = cheats;
}

TEST_F(ShopTest, TheMenuShowsThePurseAndTheLevelOfItsAct) {
    earned(1, "1234;1;1");
    earned(2, "1000;1;1");
    openLevel(3);
    showShop();
    ASSERT_NE(shop->getMoneyText(), nullptr);
    ASSERT_NE(shop->getLevelText(), nullptr);
    // 2234 less the nothing bought, grouped by the dictionary's thousands delimiter.
    EXPECT_EQ(text(shop->getMoneyText()->getText()), "$2,234");
    EXPECT_EQ(text(shop->getLevelText()->getText()), "1.3");
    // The level is shown behind the menu, paused, in shop input, its objects dimmed.
    EXPECT_EQ(game.app()->getLevelSceneManager()->getParent(), shop->getSceneHolder());
    EXPECT_EQ(shop->getSceneHolder()->getChildren()[0], game.app()->getLevelSceneManager());
    EXPECT_TRUE(level->isPaused());
    EXPECT_EQ(level->getInputMode(), 1);
    EXPECT_EQ(level->findLocation(NameId("DancePad1"))->getTintColor().getArgb(), 0xFF888888u);
    EXPECT_EQ(level->getHero()->getTintColor().getArgb(), 0xFF888888u);
    // What the club does not have yet stays out of sight: the third pad, the masseur (hired
    // from level 6) who stands ready in the shop for a preview.
    EXPECT_FALSE(level->findLocation(NameId("DancePad3"))->isVisible());
    GStaffNode* masseur = level->findStaffByName(NameId("Masseur"));
    ASSERT_NE(masseur, nullptr);
    EXPECT_FALSE(masseur->isVisible());
    // Plants are for sale (level 2's offer), so nothing says "all bought".
    ASSERT_NE(shop->getBoughtText(), nullptr);
    EXPECT_FALSE(shop->getBoughtText()->isVisible());
}

// A purse saved over the levels of an act reaches five figures by its last level: it is shown
// whole inside its box, which ends before the offers' arrow.
TEST_F(ShopTest, AnActsWholePurseFitsBesideTheOffers) {
    struct Row {
        const char* level1;
        const char* level2;
        const char* shown;
    };
    const Row rows[] = {
        {"1234;1;1", "1000;1;1", "$2,234"},
        {"9000;1;1", "3250;1;1", "$12,250"},
        {"60000;1;1", "40000;1;1", "$100,000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        earned(1, row.level1);
        earned(2, row.level2);
        openLevel(3);
        showShop();
        TextNode* money = shop->getMoneyText();
        ASSERT_NE(money, nullptr);
        ASSERT_NE(money->getFont(), nullptr);
        EXPECT_EQ(text(money->getDisplayText()), row.shown);
        EXPECT_LE(textWidthIn(money->getDisplayText(), money->getFont(), money->getFontScale()),
                  money->getBounds().x);
        shop.release();
        game.app()->getMainSceneManager()->showScene(nullptr);
        game.update(20, 2);
    }
}

TEST_F(ShopTest, EveryUpgradeOfTheFirstClubHasItsIcon) {
    CLinuxFileSystem* files = game.device()->getFileSystem();
    for (const char* document :
         {"levels/setting1/Upgrades.xml", "levels/setting1/UpgradesEasy.xml"}) {
        UpgradeCatalogue catalogue;
        auto reader = RefPtr<CXMLReader>::adopt(files->createXMLReader(fromUtf8(string(document))));
        ASSERT_TRUE(reader) << document;
        catalogue.load(reader.get());
        ASSERT_FALSE(catalogue.getLevels().empty()) << document;
        for (const UpgradeLevel& stepLevel : catalogue.getLevels()) {
            auto check = [&](const array<UpgradeEntry>& entries, bool environment) {
                for (const UpgradeEntry& entry : entries) {
                    if (entry.Type.isEmpty()) continue;
                    const stringw icon = GGameShopScene::iconPath(entry.Type, 1, environment);
                    EXPECT_TRUE(files->existFile(icon, true))
                        << text(icon) << " (" << document << ")";
                }
            };
            check(stepLevel.Locations, false);
            check(stepLevel.Staff, false);
            check(stepLevel.Env, true);
        }
    }
}

// ---- which offers, in which order ---------------------------------------------------------------

const char* const kMasseurCatalogue = R"(<Upgrades>
  <Level Index="1">
    <Locations><U Name="MassageTable1" Price="0"/></Locations>
    <Staff><U Name="Hero" Type="Hero1" Price="0"/><U Name="Masseur" Price="0"/></Staff>
  </Level>
  <Level Index="3">
    <Locations><U Name="MassageTable1" Type="MassageTable1" Price="100"/></Locations>
    <Staff><U Name="Masseur" Type="Masseur1" Price="200"/></Staff>
  </Level>
</Upgrades>)";

TEST_F(ShopTest, TheMasseursFirstHireWaitsForTheMassageTable) {
    earned(1, "1000;1;1");
    openLevel(3);
    RefPtr<UpgradeCatalogue> catalogue = catalogueOf(kMasseurCatalogue, 3, player);
    showShop(catalogue.get());
    EXPECT_EQ(offeredNames(), std::vector<std::string>{"MassageTable1"});
    press(cardOf(indexOf("MassageTable1")));
    EXPECT_EQ(currentType(catalogue.get(), "MassageTable1"), NameId("MassageTable1"));
    EXPECT_EQ(offeredNames(), std::vector<std::string>{"Masseur"});
    EXPECT_EQ(shop->getMoney(), 900);
    // The masseur is a new offer: his card grows in.
    EXPECT_EQ(stateOf(list->getElement(list->getElementIndex(0))), "Grow");
}

TEST_F(ShopTest, OffersAreSortedRecommendedFirstThenObjectsThenTheDearer) {
    earned(1, "5000;1;1");
    openLevel(3);
    RefPtr<UpgradeCatalogue> catalogue = catalogueOf(R"(<Upgrades>
  <Level Index="1">
    <Locations><U Name="DancePad3" Price="0"/><U Name="DancePad4" Price="0"/></Locations>
    <Env><U Name="Up1" Price="0"/><U Name="Up2" Price="0"/><U Name="Up3" Price="0"/></Env>
  </Level>
  <Level Index="2">
    <Locations>
      <U Name="DancePad3" Type="DancePad1" Price="200"/>
      <U Name="DancePad4" Type="DancePad1" Price="300" RecommendedLevel="3"/>
    </Locations>
    <Env>
      <U Name="Up1" Type="Plants" Price="60"/>
      <U Name="Up2" Type="Mirrors" Price="150"/>
      <U Name="Up3" Type="DiscoBall" Price="100" RecommendedLevel="2"/>
    </Env>
  </Level>
</Upgrades>)",
                                                     3, player);
    showShop(catalogue.get());
    EXPECT_EQ(offeredNames(),
              (std::vector<std::string>{"DancePad4", "Up3", "DancePad3", "Up2", "Up1"}));
    // Each card is the template of its kind, recommended ones marked.
    struct Row {
        const char* name;
        const char* element;
    };
    for (const Row& row :
         {Row{"DancePad4", "Shop_Item2RButton"}, Row{"DancePad3", "Shop_Item2Button"},
          Row{"Up3", "Shop_Item1RButton"}, Row{"Up1", "Shop_Item1Button"}}) {
        EXPECT_EQ(list->getItemData(indexOf(row.name)), NameId(row.element).getId()) << row.name;
    }
}

// Eight offers priced so that they keep their order: four pads, then four club upgrades.
const char* const kEightOffers = R"(<Upgrades>
  <Level Index="1">
    <Locations>
      <U Name="DancePad1" Price="0"/><U Name="DancePad2" Price="0"/>
      <U Name="DancePad3" Price="0"/><U Name="DancePad4" Price="0"/>
    </Locations>
    <Env><U Name="Up1" Price="0"/><U Name="Up2" Price="0"/><U Name="Up3" Price="0"/><U Name="Up4" Price="0"/></Env>
  </Level>
  <Level Index="2">
    <Locations>
      <U Name="DancePad1" Type="DancePad1" Price="400"/><U Name="DancePad2" Type="DancePad1" Price="350"/>
      <U Name="DancePad3" Type="DancePad1" Price="300"/><U Name="DancePad4" Type="DancePad1" Price="250"/>
    </Locations>
    <Env>
      <U Name="Up1" Type="Plants" Price="200"/><U Name="Up2" Type="Mirrors" Price="150"/>
      <U Name="Up3" Type="DiscoBall" Price="100"/><U Name="Up4" Type="Lights" Price="50"/>
    </Env>
  </Level>
</Upgrades>)";

TEST_F(ShopTest, TheFirstShownOfferMovesBackOnlyWhenTheListRunsShortBehindIt) {
    struct Row {
        int32_t firstShown;
        int32_t bought;
        int32_t firstShownAfter;
    };
    // A + 6 >= 7 offers left: a purchase before A moves A back by the one offer lost; a
    // purchase at or after A keeps it. With A + 6 < 7 it stays whatever is bought.
    for (const Row& row : {Row{4, 1, 3}, Row{4, 5, 4}, Row{4, 4, 4}, Row{0, 2, 0}}) {
        earned(1, "100000;1;1");
        openLevel(3);
        RefPtr<UpgradeCatalogue> catalogue = catalogueOf(kEightOffers, 3, player);
        showShop(catalogue.get());
        ASSERT_EQ(shop->getItems().size(), 8u);
        list->setTopItem(row.firstShown);
        game.update(20, 2);
        const std::string boughtName = offeredNames()[static_cast<size_t>(row.bought)];
        press(cardOf(row.bought));
        EXPECT_EQ(shop->getItems().size(), 7u) << boughtName;
        EXPECT_EQ(indexOf(boughtName.c_str()), -1);
        EXPECT_EQ(list->getTopItem(), row.firstShownAfter)
            << "first shown " << row.firstShown << ", bought " << row.bought;
        // The cards from the bought one on slide in from one card to the right.
        const int32_t from = list->getElementIndex(row.bought);
        ASSERT_GE(from, 0);
        for (int32_t e = from; e < list->getElementCount(); ++e) {
            const BaseNode* card = list->getElement(e);
            EXPECT_EQ(stateOf(card), "SlideL") << "card " << e;
            const NodeState* slide = card->findState(NameId("SlideL"));
            ASSERT_NE(slide, nullptr);
            const auto* frames = dynamic_cast<const KeyFrame*>(slide->getAnimator(0));
            ASSERT_NE(frames, nullptr);
            ASSERT_GE(frames->getFrameCount(), 2u);
            const auto* start =
                dynamic_cast<const CPropertyDataVector3d*>(frames->getFrame(0).values[0].get());
            const auto* end = dynamic_cast<const CPropertyDataVector3d*>(
                frames->getFrame(frames->getFrameCount() - 1).values[0].get());
            ASSERT_TRUE(start != nullptr && end != nullptr);
            // Cards stand 104 pixels apart from the first one's place (52, 76).
            EXPECT_FLOAT_EQ(end->getValue().x, 52.0f + 104.0f * static_cast<float>(e));
            EXPECT_FLOAT_EQ(start->getValue().x, end->getValue().x + 104.0f) << "card " << e;
            EXPECT_FLOAT_EQ(start->getValue().y, end->getValue().y) << "card " << e;
        }
        for (int32_t e = 0; e < from; ++e)
            EXPECT_NE(stateOf(list->getElement(e)), "SlideL") << "card " << e;
        shop.release();
        game.app()->getMainSceneManager()->showScene(nullptr);
        game.update(20, 2);
    }
}

// ---- buying -------------------------------------------------------------------------------------

TEST_F(ShopTest, PressingAnOfferBuysItOnTheLevel) {
    // Level 4 sells the glowing pad for the first pad (150).
    earned(1, "200;1;1");
    earned(2, "100;1;1");
    earned(3, "0;1;1");
    openLevel(4);
    showShop();
    UpgradeCatalogue* catalogue = opening->getCatalogue();
    auto* pad = level->findLocation(NameId("DancePad1"));
    ASSERT_NE(pad, nullptr);
    const int32_t offer = indexOf("DancePad1");
    ASSERT_GE(offer, 0);
    EXPECT_EQ(shop->getMoney(), 300);
    const uint32_t effectsBefore = level->getEffectsHolder()->getChildren().size();

    press(cardOf(offer));

    EXPECT_EQ(shop->getMoney(), 150);
    EXPECT_EQ(text(shop->getMoneyText()->getText()), "$150");
    EXPECT_EQ(currentType(catalogue, "DancePad1"), NameId("DancePad2"));
    EXPECT_EQ(pad->getTemplateName(), NameId("DancePad2"));
    ASSERT_NE(pad->getLocationConfig(), nullptr);
    EXPECT_EQ(pad->getLocationConfig()->Name, NameId("DancePad2"));
    EXPECT_EQ(stateOf(pad), "HideBought");
    const array<NameId>& pending = level->getPendingHints();
    bool introduced = false;
    for (NameId hint : pending)
        introduced = introduced || hint == NameId("DancePad2");
    EXPECT_TRUE(introduced);
    EXPECT_EQ(boughtPlays, 1);
    // The money leaves the pad as an effect.
    EXPECT_EQ(level->getEffectsHolder()->getChildren().size(), effectsBefore + 1);
    EXPECT_EQ(indexOf("DancePad1"), -1);
    // The second pad's offer (150 too) cannot be afforded any more... it can, exactly.
    const int32_t second = indexOf("DancePad2");
    ASSERT_GE(second, 0);
    EXPECT_TRUE(list->getItemEnabled(second));
}

TEST_F(ShopTest, AnOfferThePlayerCannotAffordChangesNothing) {
    earned(1, "100;1;1");
    openLevel(4);
    showShop();
    UpgradeCatalogue* catalogue = opening->getCatalogue();
    auto* pad = level->findLocation(NameId("DancePad1"));
    const int32_t offer = indexOf("DancePad1");
    ASSERT_GE(offer, 0);
    EXPECT_FALSE(list->getItemEnabled(offer));
    press(cardOf(offer));
    EXPECT_EQ(shop->getMoney(), 100);
    EXPECT_EQ(currentType(catalogue, "DancePad1"), NameId("DancePad1"));
    // Only previewed: away from the card the pad is the one the club has.
    EXPECT_EQ(pad->getTemplateName(), NameId("DancePad2"));
    pointAt(toWindow(vector3d(512.0f, 700.0f, 0.0f)));
    EXPECT_EQ(pad->getTemplateName(), NameId("DancePad1"));
    EXPECT_EQ(boughtPlays, 0);
    // Nor is it bought by the object in the level or by the message behind a press.
    EXPECT_FALSE(shop->buyLocation(pad));
    EXPECT_FALSE(shop->buyItem(offer));
    EXPECT_FALSE(shop->buyItem(99));
    EXPECT_EQ(currentType(catalogue, "DancePad1"), NameId("DancePad1"));
    // A club upgrade the purse cannot pay, asked for by the list's message: refused, and its
    // card does not leave the list.
    shop->setMoney(10);
    const int32_t plants = indexOf("Up1");
    ASSERT_GE(plants, 0);
    const uint32_t listChildren = list->getChildren().size();
    auto pressed = RefPtr<CEvent>::adopt(new GShopItemPressedMessage(plants));
    shop->dispatch(kDispatchOwnThenParent, pressed.get());
    EXPECT_EQ(shop->getMoney(), 10);
    EXPECT_TRUE(currentType(catalogue, "Up1").isEmpty());
    EXPECT_EQ(list->getChildren().size(), listChildren);
    EXPECT_EQ(boughtPlays, 0);
}

TEST_F(ShopTest, AStepWithoutALocationKindIsNotSold) {
    earned(1, "1000;1;1");
    openLevel(3);
    RefPtr<UpgradeCatalogue> catalogue = catalogueOf(R"(<Upgrades>
  <Level Index="1"><Locations><U Name="DancePad3" Price="0"/></Locations></Level>
  <Level Index="2"><Locations><U Name="DancePad3" Type="NoSuchPad" Price="10"/></Locations></Level>
</Upgrades>)",
                                                     3, player);
    showShop(catalogue.get());
    ASSERT_EQ(offeredNames(), std::vector<std::string>{"DancePad3"});
    press(cardOf(0));
    EXPECT_EQ(shop->getMoney(), 1000);
    EXPECT_TRUE(currentType(catalogue.get(), "DancePad3").isEmpty());
    EXPECT_EQ(boughtPlays, 0);
}

// ---- preview ------------------------------------------------------------------------------------

TEST_F(ShopTest, PointingAtAnOfferPreviewsItAndLeavingEndsThePreview) {
    earned(1, "1000;1;1");
    openLevel(4);
    showShop();
    auto* pad = level->findLocation(NameId("DancePad1"));
    const int32_t offer = indexOf("DancePad1");
    ASSERT_GE(offer, 0);

    pointAt(cardOf(offer));
    EXPECT_EQ(shop->getPreviewedItem(), offer);
    EXPECT_EQ(pad->getTemplateName(), NameId("DancePad2"));
    EXPECT_EQ(pad->getTintColor().getArgb(), 0xFFFFFFFFu);
    GHintNode* hint = shop->getHintNode();
    ASSERT_NE(hint, nullptr);
    game.update(20, 10);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(text(hint->getTitle()->getText()), "Glowing dance pad");
    EXPECT_EQ(hint->getPosition().z, 3000.0f);

    // Off the list, onto the level.
    pointAt(toWindow(vector3d(512.0f, 700.0f, 0.0f)));
    EXPECT_EQ(shop->getPreviewedItem(), -1);
    EXPECT_EQ(pad->getTemplateName(), NameId("DancePad1"));
    EXPECT_EQ(pad->getTintColor().getArgb(), 0xFF888888u);
    game.update(20, 20);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(ShopTest, AClubUpgradeIsPreviewedOnTheWalls) {
    earned(1, "1000;1;1");
    openLevel(3);
    showShop();
    const int32_t offer = indexOf("Up1");
    ASSERT_GE(offer, 0);
    BaseNode* plants = nullptr;
    for (BaseNode* child : level->getBg()->getChildren()) {
        if (child->findState(NameId("Plants")) != nullptr) plants = child;
    }
    ASSERT_NE(plants, nullptr) << "the club's background has no plants to show";
    EXPECT_EQ(plants->getTintColor().getArgb(), 0xFF888888u);
    pointAt(cardOf(offer));
    EXPECT_EQ(stateOf(plants), "PlantsShow");
    EXPECT_EQ(plants->getTintColor().getArgb(), 0xFFFFFFFFu);
    pointAt(toWindow(vector3d(512.0f, 700.0f, 0.0f)));
    EXPECT_EQ(stateOf(plants), "PlantsHide");
    EXPECT_EQ(plants->getTintColor().getArgb(), 0xFF888888u);
    // Bought, the plants stay.
    press(cardOf(offer));
    EXPECT_EQ(stateOf(plants), "PlantsHideBought");
    EXPECT_EQ(currentType(opening->getCatalogue(), "Up1"), NameId("Plants"));
}

using vyk::test::DrawnArea;
using vyk::test::drawnAreaOf;

// Every picture drawn under the node as the frame has it.
std::vector<BaseNode*> picturesUnder(BaseNode* node) {
    std::vector<BaseNode*> out;
    RenderList list;
    if (node != nullptr) node->collectRenderables(list);
    for (const RenderItem& item : list)
        if (item.node->isKindOf(kNodeTypeIdSpriteNode)) out.push_back(item.node);
    return out;
}

BaseNode* bodyOf(ControlNode* place) {
    return place->getTemplateRoot() != nullptr
               ? place->getTemplateRoot()->findChild(NameId("Body"), 1)
               : nullptr;
}

// The shop's pictures with the sizes of their images (a null driver with sized textures).
class ShopPicturesTest : public ShopTest {
protected:
    void SetUp() override {
        test::FakeOpenGL::textures = true;
        ShopTest::SetUp();
    }

    // The first visit's tutorial over level 3, check run on each of its hints with the plants'
    // card pointed at (their bubble up over the wall); on from a hint by a click on the bare
    // floor, then by the plants bought on the cards' hint.
    void onEveryFirstVisitHint(const std::function<void(GTutorial*)>& check) {
        player->setBool("ShowTutorialOn", true);
        player->setBool("ShownTutorialShopLevel3", false);
        openLevel(3);
        showShop();
        GTutorial* tutorial = shop->getTutorial();
        ASSERT_NE(tutorial, nullptr);
        const int32_t plants = indexOf("Up1");
        ASSERT_GE(plants, 0);
        for (uint32_t hint = 0; hint < 3; ++hint) {
            SCOPED_TRACE(testing::Message() << "hint " << hint);
            game.update(20, 25);
            ASSERT_EQ(tutorial->getHintIndex(), hint);
            pointAt(cardOf(plants));
            game.update(20, 25);
            check(tutorial);
            if (hint == 0) press(toWindow(vector3d(600.0f, 460.0f, 0.0f)));
            if (hint == 1) press(cardOf(plants));
        }
    }

    // The hint's arrow as it points: down at the object under the bubble or up at a piece
    // above it.
    void expectArrowAt(const DrawnArea& target, bool up) {
        GHintNode* hint = shop->getHintNode();
        ASSERT_NE(hint, nullptr);
        ASSERT_TRUE(hint->isVisible());
        ASSERT_NE(hint->getArrow(), nullptr);
        const DrawnArea arrow = drawnAreaOf(hint->getArrow());
        const DrawnArea bubble = drawnAreaOf(hint);
        SCOPED_TRACE(testing::Message()
                     << "arrow " << arrow << ", bubble " << bubble << ", target " << target);
        EXPECT_GE(arrow.middleX(), target.x0);
        EXPECT_LE(arrow.middleX(), target.x1);
        EXPECT_FALSE(bubble.overlaps(target)) << "the bubble hides what it points at";
        const float reach = 0.5f * (arrow.y1 - arrow.y0);
        if (up) {
            EXPECT_LT(arrow.middleY(), bubble.y0 + reach) << "the arrow is not over the bubble";
            EXPECT_GE(arrow.y0, target.y1 - reach);
            EXPECT_LE(arrow.y0, target.y1 + reach);
        } else {
            EXPECT_GT(arrow.middleY(), bubble.y1 - reach) << "the arrow is not under the bubble";
            EXPECT_GE(arrow.y1, target.y0);
            EXPECT_LE(arrow.y1, target.y0 + 2.0f * reach);
        }
    }
};

// A pad on sale is previewed where it will stand once bought, with the act's pads laid out as
// the club has them: on the club's floor, clear of every other object's picture, and its hint
// points at it. Over each step of the pad layouts a shop sells: the third pad beside two, the
// fourth beside three in every club.
TEST_F(ShopPicturesTest, APadOnSaleShowsWhereItWillStandClearOfTheClub) {
    struct Row {
        int32_t level;
        const char* held;  // the previous level's Locations record
        const char* pad;
        uint32_t before;  // pads the club has
    };
    const Row rows[] = {
        {5, "", "DancePad3", 2},                     // the third beside the two of level 2
        {9, "DancePad3;DancePad1", "DancePad4", 3},  // the fourth, the third bought at 1.5
        {13, "", "DancePad4", 3},                    // each later club opens with three
        {24, "", "DancePad4", 3},
        {35, "", "DancePad4", 3},
    };
    const auto shownPads = [&] {
        uint32_t count = 0;
        for (GLocationNode* place : level->getLocations())
            if (place->isVisible() && place->getLocationConfig() != nullptr &&
                std::string(place->getName().getString().c_str()).rfind("DancePad", 0) == 0)
                ++count;
        return count;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pad << " at level " << row.level);
        reopenWith(row.level, "Locations", row.held);
        ASSERT_EQ(shownPads(), row.before);
        GLocationNode* pad = level->findLocation(NameId(row.pad));
        ASSERT_NE(pad, nullptr);
        const int32_t offer = indexOf(row.pad);
        ASSERT_GE(offer, 0);

        pointAt(cardOf(offer));
        // The preview's pop has settled.
        game.update(20, 25);
        ASSERT_TRUE(pad->isVisible());
        ASSERT_EQ(shownPads(), row.before) << "the preview is laid out as a pad of the club";
        BaseNode* body = bodyOf(pad);
        ASSERT_NE(body, nullptr);
        const DrawnArea seen = drawnAreaOf(body);
        const vector3d previewedAt = pad->getPosition();
        // On the floor: below the wall's foot, inside the club.
        const vector2di floorTop = toWindow(vector3d(0.0f, 300.0f, 0.0f));
        const vector2di floorEnd = toWindow(vector3d(1024.0f, 768.0f, 0.0f));
        EXPECT_GE(seen.x0, static_cast<float>(floorTop.x)) << seen;
        EXPECT_GE(seen.y0, static_cast<float>(floorTop.y)) << seen;
        EXPECT_LE(seen.x1, static_cast<float>(floorEnd.x)) << seen;
        EXPECT_LE(seen.y1, static_cast<float>(floorEnd.y)) << seen;
        for (GLocationNode* other : level->getLocations()) {
            if (other == pad) continue;
            for (BaseNode* picture : picturesUnder(other))
                EXPECT_FALSE(seen.overlaps(drawnAreaOf(picture)))
                    << "over " << other->getName().getString().c_str() << "/"
                    << picture->getName().getString().c_str() << " " << drawnAreaOf(picture)
                    << " by " << seen;
        }
        for (BaseNode* picture : picturesUnder(level->getCharactersNode()))
            EXPECT_FALSE(seen.overlaps(drawnAreaOf(picture)))
                << "over the figure " << picture->getName().getString().c_str();
        expectArrowAt(seen, false);

        press(cardOf(offer));
        game.update(20, 25);
        ASSERT_EQ(indexOf(row.pad), -1) << "not bought";
        EXPECT_EQ(shownPads(), row.before + 1);
        EXPECT_EQ(pad->getPosition(), previewedAt) << "bought, the pad stands elsewhere";
    }
}

// The hint of a club upgrade stands on the floor under the piece on the wall that the upgrade
// shows, its arrow pointing up at it; the next offer pointed at has its arrow down at its
// object again.
TEST_F(ShopPicturesTest, AClubUpgradesHintPointsUpAtItsPieceOnTheWall) {
    struct Row {
        int32_t level;
        const char* held;  // the previous level's Env record
        const char* chain;
        const char* piece;  // a child of the background that the upgrade shows
    };
    const Row rows[] = {
        {3, "", "Up1", "PlantRight"},
        {6, "Up1;Plants", "Up2", "Mirror"},
        {8, "Up1;Plants;Up2;Mirrors", "Up3", "DiscoBall"},
        {38, "Up1;Plants;Up2;Mirrors", "Up3", "DiscoBall"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.chain << " at level " << row.level);
        reopenWith(row.level, "Env", row.held);
        const int32_t offer = indexOf(row.chain);
        ASSERT_GE(offer, 0);
        BaseNode* piece = level->getBg()->findChild(NameId(row.piece), 1);
        ASSERT_NE(piece, nullptr);

        pointAt(cardOf(offer));
        game.update(20, 25);
        ASSERT_TRUE(piece->isVisible());
        expectArrowAt(drawnAreaOf(piece), true);

        // On to an offer for a place of the club.
        int32_t place = -1;
        for (uint32_t i = 0; i < shop->getItems().size() && place < 0; ++i) {
            GObjectNode* object = shop->getItems()[i]->getObject();
            if (object != nullptr && object->isKindOf(kNodeTypeIdLocationNode) &&
                bodyOf(static_cast<GLocationNode*>(object)) != nullptr)
                place = static_cast<int32_t>(i);
        }
        if (place < 0) continue;
        pointAt(cardOf(place));
        game.update(20, 25);
        auto* object = static_cast<GLocationNode*>(shop->getItems()[place]->getObject());
        SCOPED_TRACE(object->getName().getString().c_str());
        expectArrowAt(drawnAreaOf(bodyOf(object)), false);
    }
}

// The first visit's hints and an upgrade's own bubble are read side by side: while the player
// points at the plants' card, the bubble over the wall leaves the tutorial's window and Veyla
// beside it clear, on every hint of the visit.
TEST_F(ShopPicturesTest, TheFirstVisitsHintsLeaveAnUpgradesBubbleClear) {
    onEveryFirstVisitHint([&](GTutorial* tutorial) {
        GHintNode* bubble = shop->getHintNode();
        ASSERT_NE(bubble, nullptr);
        ASSERT_TRUE(bubble->isVisible());
        const DrawnArea over = drawnAreaOf(bubble);
        BaseNode* window = tutorial->getWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(over.overlaps(drawnAreaOf(window))) << over << " " << drawnAreaOf(window);
        if (BaseNode* veyla = window->findChild(NameId("Veyla"), 1)) {
            EXPECT_FALSE(over.overlaps(drawnAreaOf(veyla)));
        }
    });
}

// The first visit's Skip button stands clear of the club behind the shop (the pieces on its wall,
// the places of the upgrades on sale, its objects and figures), of the tutorial's window with
// Veyla and of an upgrade's bubble: on every hint, with the plants on sale shown on the wall.
TEST_F(ShopPicturesTest, TheTutorialsSkipButtonLeavesTheClubAndTheHintsClear) {
    onEveryFirstVisitHint([&](GTutorial* tutorial) {
        BaseNode* skip = shop->getSkipTutorialButton();
        ASSERT_TRUE(skip != nullptr && skip->isVisible());
        ASSERT_TRUE(level->getBg()->findChild(NameId("PlantRight"), 1)->isVisible());
        std::vector<BaseNode*> around;
        for (BaseNode* picture : picturesUnder(level))
            if (picture != level->getBg()) around.push_back(picture);
        BaseNode* window = tutorial->getWindow();
        ASSERT_NE(window, nullptr);
        for (BaseNode* overTheClub : {window, window->findChild(NameId("Veyla"), 1),
                                      static_cast<BaseNode*>(shop->getHintNode())})
            if (overTheClub != nullptr && overTheClub->isVisible()) around.push_back(overTheClub);
        const DrawnArea button = drawnAreaOf(skip);
        for (BaseNode* picture : around)
            EXPECT_FALSE(button.overlaps(drawnAreaOf(picture)))
                << "over " << picture->getName().getString().c_str() << " " << drawnAreaOf(picture)
                << " by " << button;
    });
}

// An object's level and the price of its next step read in full: where the heroine or a staff
// member stands over them, they are drawn in front of her. Over shops of the first club.
TEST_F(ShopPicturesTest, PriceTagsAndStarsStandInFrontOfTheFigures) {
    for (const int32_t levelIndex : {5, 9}) {
        SCOPED_TRACE(testing::Message() << "level " << levelIndex);
        reopenWith(levelIndex, "Env", "");
        RenderList frame;
        level->collectRenderables(frame);
        std::sort(frame.begin(), frame.end());
        const auto drawnAt = [&](const BaseNode* node) {
            for (uint32_t i = 0; i < frame.size(); ++i)
                if (frame[i].node == node) return static_cast<int32_t>(i);
            return -1;
        };
        const std::vector<BaseNode*> figures = picturesUnder(level->getCharactersNode());
        uint32_t covered = 0;
        for (GLocationNode* place : level->getLocations()) {
            BaseNode* icons = place->getUpLevelIcons();
            if (icons == nullptr || !icons->isVisible()) continue;
            for (BaseNode* mark : picturesUnder(icons)) {
                const DrawnArea markArea = drawnAreaOf(mark);
                for (BaseNode* figure : figures) {
                    if (!markArea.overlaps(drawnAreaOf(figure))) continue;
                    ++covered;
                    EXPECT_GT(drawnAt(mark), drawnAt(figure))
                        << place->getName().getString().c_str() << "/"
                        << mark->getName().getString().c_str() << " behind "
                        << figure->getName().getString().c_str();
                }
            }
        }
        // The heroine stands over the top-right pad's price.
        EXPECT_GT(covered, 0u);
    }
}

// Every offer for a place of the club points the hint's arrow down at the place, in either row of
// the floor: the pads of the first club's shops, and the treadmill and the massage table put on
// sale in a shop of their own.
TEST_F(ShopPicturesTest, EachPlacesHintPointsDownAtIt) {
    const auto pointEachPlace = [&] {
        uint32_t pointed = 0;
        for (uint32_t i = 0; i < shop->getItems().size(); ++i) {
            GObjectNode* object = shop->getItems()[i]->getObject();
            if (object == nullptr || !object->isKindOf(kNodeTypeIdLocationNode)) continue;
            auto* place = static_cast<GLocationNode*>(object);
            SCOPED_TRACE(object->getName().getString().c_str());
            pointAt(cardOf(static_cast<int32_t>(i)));
            game.update(20, 25);
            // The preview builds the place's pictures anew.
            if (bodyOf(place) == nullptr) continue;
            expectArrowAt(drawnAreaOf(bodyOf(place)), false);
            ++pointed;
        }
        return pointed;
    };
    for (const int32_t levelIndex : {4, 7, 10}) {
        SCOPED_TRACE(testing::Message() << "level " << levelIndex);
        reopenWith(levelIndex, "Env", "");
        EXPECT_GT(pointEachPlace(), 0u);
    }
    earned(1, "1000;1;1");
    openLevel(3);
    RefPtr<UpgradeCatalogue> catalogue = catalogueOf(R"(<Upgrades>
  <Level Index="1">
    <Locations><U Name="FitnessPlace1" Price="0"/><U Name="MassageTable1" Price="0"/></Locations>
  </Level>
  <Level Index="3">
    <Locations><U Name="FitnessPlace1" Type="FitnessPlace1" Price="100"/>
      <U Name="MassageTable1" Type="MassageTable1" Price="100"/></Locations>
  </Level>
</Upgrades>)",
                                                     3, player);
    showShop(catalogue.get());
    EXPECT_EQ(pointEachPlace(), 2u);
}

// The places of the club's own upgrades (a dashed patch on the wall each) show only where one is
// on sale in this shop: bought here or before, or not offered until a later level, a place is
// hidden. Over the acts' levels whose shops sell (or have sold) them.
TEST_F(ShopTest, OnlyTheClubUpgradesOnSaleShowTheirPlaces) {
    struct Row {
        int32_t level;
        // What the earlier shops of the act bought: the previous level's Env record.
        const char* held;
        // A club upgrade bought on its card in this shop (its chain), or null.
        const char* buy;
        // Up1, Up2 and Up3 shown.
        std::array<bool, 3> shown;
    };
    const Row rows[] = {
        {3, "", nullptr, {true, false, false}},
        {3, "", "Up1", {false, false, false}},
        {4, "Up1;Plants", nullptr, {false, false, false}},
        {6, "Up1;Plants", nullptr, {false, true, false}},
        {6, "", nullptr, {true, true, false}},
        {8, "Up1;Plants;Up2;Mirrors", "Up3", {false, false, false}},
        {10, "Up1;Plants;Up2;Mirrors;Up3;DiscoBall", nullptr, {true, false, false}},
        {10, "Up1;Lights;Up2;Mirrors;Up3;DiscoBall", nullptr, {false, false, false}},
        {14, "Up1;Plants", nullptr, {false, true, false}},
        {24, "", "Up1", {false, false, false}},
        {38, "Up1;Plants;Up2;Mirrors", nullptr, {false, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "level " << row.level << " holding \"" << row.held << "\""
                     << (row.buy ? " buying " : "") << (row.buy ? row.buy : ""));
        reopenWith(row.level, "Env", row.held);
        if (row.buy != nullptr) {
            const int32_t offer = indexOf(row.buy);
            ASSERT_GE(offer, 0);
            press(cardOf(offer));
            ASSERT_EQ(indexOf(row.buy), -1) << "not bought";
        }
        ControlNode* places = level->getEnvUpgradeButtons();
        ASSERT_NE(places, nullptr);
        EXPECT_TRUE(places->isVisible());
        for (int32_t n = 0; n < 3; ++n) {
            const std::string chain = "Up" + std::to_string(n + 1);
            BaseNode* place = places->findChild(NameId(chain.c_str()), 1);
            ASSERT_NE(place, nullptr) << chain;
            EXPECT_EQ(place->isVisible(), row.shown[static_cast<size_t>(n)]) << chain;
            EXPECT_EQ(indexOf(chain.c_str()) >= 0, row.shown[static_cast<size_t>(n)])
                << chain << " on sale";
        }
    }
}

// ---- leaving the shop ---------------------------------------------------------------------------

TEST_F(ShopTest, PlayStoresTheUpgradeStateAndTheNextOpeningOfTheLevelHasIt) {
    earned(1, "300;1;1");
    earned(2, "300;1;1");
    openLevel(4);
    showShop();
    press(cardOf(indexOf("DancePad2")));
    ASSERT_EQ(currentType(opening->getCatalogue(), "DancePad2"), NameId("DancePad2"));
    // Play: the level goes on to the HUD.
    pressMiddleOf(shop->getContinueButton());
    game.update(20, 30);
    const BaseNode* holder = game.app()->getLevelSceneManager()->getParent();
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->getParent(), nullptr);
    EXPECT_TRUE(holder->getParent()->isKindOf(kNodeTypeIdGamePlayScene));
    EXPECT_EQ(shop->getLevelScene(), nullptr);
    EXPECT_EQ(level->getInputMode(), 0);
    const std::string locations(player->getString("Level4Locations").c_str());
    EXPECT_NE(locations.find("DancePad1;DancePad1;DancePad2;DancePad2;"), std::string::npos)
        << locations;
    // The masseur and the trainer stand in the shop as offers to come; not hired, they are None.
    EXPECT_EQ(std::string(player->getString("Level4Staff").c_str()),
              "Masseur;None;Fitness;None;Hero;Hero1");
    EXPECT_EQ(std::string(player->getString("Level4Env").c_str()),
              "Up1;None;Up2;None;Up3;None;Up4;None;Up5;None;Up6;None");

    // Played again (a restart reads this level's own purchases), the level has the pad.
    shop.release();
    game.app()->getMainSceneManager()->showScene(nullptr);
    game.update(20, 2);
    LevelOpening again(game.device(), game.app()->getContentManager(),
                       game.app()->getLevelSceneManager());
    again.setLevelIndex(4);
    again.setPlayer(player);
    again.setRestart(true);
    ASSERT_TRUE(again.runAll()) << again.getError().c_str();
    EXPECT_EQ(currentType(again.getCatalogue(), "DancePad2"), NameId("DancePad2"));
    GLocationNode* pad = again.getLevelScene()->findLocation(NameId("DancePad2"));
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->getLocationConfig(), nullptr);
    EXPECT_EQ(pad->getLocationConfig()->Name, NameId("DancePad2"));
}

// ---- the shop tutorial --------------------------------------------------------------------------

// Level 3's shop tutorial as the game has it (levels/tutorials/ShopLevel3.xml).
using ShopTutorialTest = ShopTest;

TEST_F(ShopTutorialTest, RunsOncePerPlayerAndLevelEveryTimeWithTheCheats) {
    struct Row {
        bool tutorialsOn;
        bool cheats;
        bool shownBefore;
        bool runs;
    };
    for (const Row& row :
         {Row{true, false, false, true}, Row{true, false, true, false}, Row{true, true, true, true},
          Row{false, false, false, false}, Row{false, true, false, false}}) {
        player->setBool("ShowTutorialOn", row.tutorialsOn);
        player->setBool("ShownTutorialShopLevel3", row.shownBefore);
        g_cheatsEnabled = row.cheats;
        openLevel(3);
        showShop();
        const std::string label = std::to_string(row.tutorialsOn) + std::to_string(row.cheats) +
                                  std::to_string(row.shownBefore);
        EXPECT_EQ(shop->getTutorial() != nullptr, row.runs) << label;
        EXPECT_EQ(shop->getSkipTutorialButton()->isVisible(), row.runs) << label;
        EXPECT_EQ(level->isTutorialMode(), row.runs) << label;
        EXPECT_EQ(level->getTutorial() != nullptr, row.runs) << label;
        if (row.runs) {
            EXPECT_TRUE(player->getBool("ShownTutorialShopLevel3")) << label;
        }
        shop.release();
        game.app()->getMainSceneManager()->showScene(nullptr);
        game.update(20, 2);
        // Leaving the shop ends its tutorial.
        EXPECT_FALSE(level->isTutorialMode()) << label;
        g_cheatsEnabled = false;
    }
}

TEST_F(ShopTutorialTest, SkippingItTurnsTheTutorialsOff) {
    player->setBool("ShowTutorialOn", true);
    openLevel(3);
    showShop();
    ASSERT_NE(shop->getTutorial(), nullptr);
    BaseNode* skip = shop->getSkipTutorialButton();
    ASSERT_TRUE(skip->isVisible());
    pressMiddleOf(skip);
    EXPECT_EQ(shop->getTutorial(), nullptr);
    EXPECT_FALSE(skip->isVisible());
    EXPECT_FALSE(player->getBool("ShowTutorialOn"));
    EXPECT_FALSE(level->isTutorialMode());
    EXPECT_EQ(level->getTutorial(), nullptr);
}

// What a press of Play does under a hint is the script's to say, not the shop's: a hint that
// waits for a click takes the press for itself, one that waits for Play lets it through, and one
// that waits for a card holds it back. Each row plays the first shop over a one-hint script
// written here in place of the game's.
struct PlayUnderAHint {
    const char* name;
    const char* action;
    // After one press of Play: the hint has ended, the level has started.
    bool hintEnded;
    bool left;
};

void PrintTo(const PlayUnderAHint& row, std::ostream* out) {
    *out << row.name;
}

class ShopTutorialPlayTest : public ShopTest, public testing::WithParamInterface<PlayUnderAHint> {
protected:
    ShopTutorialPlayTest() {
        const std::filesystem::path folder = content.path() / "levels" / "tutorials";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "ShopLevel3.xml")
            << "<?xml version=\"1.0\"?>\n<Tutorial>\n  <Hint>\n"
               "    <Position Value=\"360;330;0\"/>\n"
               "    <Text Value=\"%Tutorial_Shop_Play%\"/>\n"
               "    <Actions>\n      "
            << GetParam().action << "\n    </Actions>\n  </Hint>\n</Tutorial>\n";
        const std::string relative =
            std::filesystem::relative(content.path(), VELMORA_TEST_BUILD_DIR).string();
        extraContent = fromUtf8(string(relative.c_str()));
    }

    vyk::test::TempDir content;
};

TEST_P(ShopTutorialPlayTest, TheHintDecidesWhatAPressOfPlayDoes) {
    player->setBool("ShowTutorialOn", true);
    openLevel(3);
    showShop();
    ASSERT_NE(shop->getTutorial(), nullptr);
    ASSERT_EQ(shop->getTutorial()->getScript()->getHintCount(), 1u) << "the fixture's script";
    SceneManager* menus = game.app()->getMainSceneManager();
    auto inPlay = [&]() {
        const SceneNode* scene = menus->getCurrentScene();
        return scene != nullptr && scene->isKindOf(kNodeTypeIdGamePlayScene);
    };

    pressMiddleOf(shop->getContinueButton());
    game.update(20, 30);
    EXPECT_EQ(shop->getTutorial() == nullptr, GetParam().hintEnded) << "the hint's end";
    EXPECT_EQ(inPlay(), GetParam().left) << "the level's start";
    if (GetParam().left || !GetParam().hintEnded) return;
    // The hint is gone: the next press is the shop's.
    EXPECT_EQ(menus->getCurrentScene(), shop.get());
    pressMiddleOf(shop->getContinueButton());
    game.update(20, 30);
    EXPECT_TRUE(inPlay()) << "Play did not leave once the hint had ended";
}

INSTANTIATE_TEST_SUITE_P(
    Hints, ShopTutorialPlayTest,
    testing::Values(PlayUnderAHint{"WaitsForAClick", "<Action Type=\"MouseClick\"/>", true, false},
                    PlayUnderAHint{"WaitsForPlay",
                                   "<Action Type=\"ControlPress\" Names=\"ContinueButton\"/>", true,
                                   true},
                    PlayUnderAHint{"WaitsForACard",
                                   "<Action Type=\"ListItemPress\" Name=\"ItemsList\"/>", false,
                                   false}),
    [](const testing::TestParamInfo<PlayUnderAHint>& row) { return std::string(row.param.name); });

TEST_F(ShopTest, EscapeStaysInTheShopAndTheCheatKeyFillsThePurse) {
    openLevel(3);
    showShop();
    auto key = [&](int32_t virtualKey) {
        deliver(makeKeyMessage(PlatformMessageType::KeyDown, virtualKey, 0, KeyModifiers()));
        deliver(makeKeyMessage(PlatformMessageType::KeyUp, virtualKey, 0, KeyModifiers()));
    };
    key(27);
    EXPECT_EQ(game.app()->getMainSceneManager()->getCurrentScene(), shop.get());
    key(107);
    EXPECT_EQ(shop->getMoney(), 0);
    g_cheatsEnabled = true;
    key(107);
    EXPECT_EQ(shop->getMoney(), 10000);
    EXPECT_TRUE(list->getItemEnabled(indexOf("Up1")));
}

}  // namespace
}  // namespace velmora
