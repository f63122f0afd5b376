/*
 * Drives the game's screens in a test as a player would: from the main menu or the city map,
 * through comics and the level loading scene, into the shop and the HUD, through a level played by
 * m_player, and on to the level-completed screen. Methods find scenes with findScene, which walks
 * down from the top scene, and advance m_game in loops with a fixed frame limit. A step that fails
 * stores its reason through fail and returns false. m_closing holds the pop-up whose back button
 * was already clicked, and counters record the pop-ups closed, hints followed, comic clicks and
 * awards seen. The usual order is playFromMenu or openMapFromMenu, then shopAndContinue or
 * playLevel, then next.
 */
#include "tests/game/application/ScreensPlayer.h"

#include "engine/content/Profile.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Utf.h"
#include "engine/device/CursorControl.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/application/Application.h"
#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/AwardUnlockedScene.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/ShopScene.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/ShopListNode.h"

namespace velmora::test {

using namespace vyk;

namespace {

// The scenes the loading scene may show over itself.
bool isLevelScreen(const SceneNode* scene) {
    // Callers pass in the result of findScene for a type, so a scene that is not shown yet gives
    // null here, which reads as false and keeps the wait going.
    return scene != nullptr && (scene->getTypeId() == kNodeTypeIdGamePlayScene ||
                                scene->getTypeId() == kNodeTypeIdGameShopScene);
}

// The pop-ups of a level, each closed by its back button.
bool isPopup(const SceneNode* scene) {
    if (scene == nullptr) return false;
    // Only the scene passed in is tested, and callers pass the top scene, so a pop-up lower in the
    // stack is not counted.
    const int32_t type = scene->getTypeId();
    return type == kNodeTypeIdGameBriefingScene || type == kNodeTypeIdGameNewClientScene ||
           type == kNodeTypeIdAwardUnlockedScene;
}

// A shown tutorial window of that name under the scene. Every tutorial the scene holds has
// windows of its own, hidden until it runs, so the first of the name may not be the shown one.
BaseNode* shownWindow(BaseNode* node, const char* name) {
    // A hidden node hides its whole subtree, so the search never goes into it; this is what skips
    // the windows of tutorials that are not running.
    if (node == nullptr || !node->isVisible()) return nullptr;
    if (node->getName() == NameId(name)) return node;
    // A control draws its own template tree as well as its children, so that tree is searched
    // first, and a match found there wins over one among the children.
    if (const auto* control = kindCast<ControlNode>(node)) {
        if (BaseNode* found = shownWindow(control->getTemplateRoot(), name)) return found;
    }
    for (BaseNode* child : node->getChildren()) {
        if (BaseNode* found = shownWindow(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

// Makes sure m_player is closed when this object is destroyed, whatever state a play left it in.
ScreensPlayer::~ScreensPlayer() {
    m_player.close();
}

// Keeps only the latest reason and returns false, so a caller can write return fail(...) in one
// step.
bool ScreensPlayer::fail(const std::string& why) {
    m_failure = why;
    return false;
}

// Returns the first match on the way down, so the topmost scene of that type wins; returns null
// when no scene in the stack has that type.
SceneNode* ScreensPlayer::findScene(int32_t typeId) const {
    for (SceneNode* scene = m_game.currentScene(); scene != nullptr;
         scene = scene->getPreviousScene()) {
        if (scene->getTypeId() == typeId) return scene;
    }
    return nullptr;
}

GGamePlayScene* ScreensPlayer::hud() const {
    // The static cast relies on findScene having matched the type id of the play scene.
    return static_cast<GGamePlayScene*>(findScene(kNodeTypeIdGamePlayScene));
}

GGameLevelScene* ScreensPlayer::level() const {
    GGamePlayScene* play = hud();
    return play != nullptr ? play->getLevelScene() : nullptr;
}

// The menu's Play can open the map, possibly with a comic over it first, or go straight to the
// level loading scene; every path that succeeds ends in waitForLevelScreen.
bool ScreensPlayer::playFromMenu() {
    // Back from a level the player is on the city map.
    const SceneNode* shown = m_game.currentScene();
    if (shown != nullptr && shown->getTypeId() == kNodeTypeIdMapScene) return playFromMap();
    if (m_game.waitForScene(kNodeTypeIdMainMenuScene, 2000) == nullptr)
        return fail("not on the main menu");
    // The menu's transition ends before its buttons take a click.
    m_game.update(30, 40);
    if (!m_game.clickNamed("NewGameButton")) return fail("no Play button to click");
    // Polls in 30 ms frames, at most 100 of them, until either destination appears. When both are
    // present, the loading scene is checked first and wins.
    for (int i = 0;
         i < 100 && map() == nullptr && findScene(kNodeTypeIdLoadingLevelScene) == nullptr; ++i)
        m_game.update(30);
    if (findScene(kNodeTypeIdLoadingLevelScene) != nullptr) return waitForLevelScreen();
    if (map() == nullptr) return fail("Play opened neither the map nor the level loading scene");
    m_game.update(30, 40);
    const SceneNode* top = m_game.currentScene();
    // A comic may open over the map. Reading it can lead straight on into the loading scene; if it
    // does not, the map's Play button is pressed instead.
    if (top != nullptr && top->getTypeId() == kNodeTypeIdComicsScene) {
        if (!readComicAndNext()) return false;
        if (findScene(kNodeTypeIdLoadingLevelScene) != nullptr) return waitForLevelScreen();
    }
    return playFromMap();
}

bool ScreensPlayer::waitForLevelScreen() {
    // Stops as soon as the HUD or the shop is anywhere in the stack, after at most 300 frames of
    // 30 ms.
    for (int i = 0; i < 300 && !isLevelScreen(findScene(kNodeTypeIdGamePlayScene)) &&
                    !isLevelScreen(findScene(kNodeTypeIdGameShopScene));
         ++i) {
        m_game.update(30);
        // Only the top scene is checked: the menu or the map appearing there means the loading
        // scene gave up.
        const SceneNode* top = m_game.currentScene();
        if (top != nullptr && (top->getTypeId() == kNodeTypeIdMainMenuScene ||
                               top->getTypeId() == kNodeTypeIdMapScene))
            return fail("the loading scene closed back to the menu or the map");
    }
    // Checked again because the loop may have stopped by running out of frames rather than by
    // finding a screen.
    if (findScene(kNodeTypeIdGamePlayScene) == nullptr &&
        findScene(kNodeTypeIdGameShopScene) == nullptr)
        return fail("the loading scene showed neither the shop nor the HUD");
    // Extra frames let the new screen settle before the caller acts on it.
    m_game.update(30, 20);
    return true;
}

void ScreensPlayer::advance(int32_t ms) {
    m_game.update(static_cast<uint32_t>(ms));
}

void ScreensPlayer::mouse(Mouse what, const vector2di& levelPoint) {
    GGameLevelScene* scene = level();
    // With no level there is nowhere to map the point, so the event is dropped without recording a
    // failure.
    if (scene == nullptr) return;
    // Where the player sees the level's point on the window.
    vector3d at(static_cast<float>(levelPoint.x), static_cast<float>(levelPoint.y), 0.0f);
    scene->getAbsoluteTransform().transformVector(at);
    // Adds 0.5 and then truncates, which rounds to the nearest pixel for coordinates that are not
    // negative: a transformed x of 10.6 becomes 11, and 10.4 becomes 10.
    const auto x = static_cast<int32_t>(at.x + 0.5f);
    const auto y = static_cast<int32_t>(at.y + 0.5f);
    // Any value other than Down or Up is sent as a move.
    PlatformMessageType type = PlatformMessageType::MouseMove;
    if (what == Mouse::Down) type = PlatformMessageType::MouseButtonDown;
    if (what == Mouse::Up) type = PlatformMessageType::MouseButtonUp;
    if (what == Mouse::Move) {
        m_game.backend()->movePointer(x, y);
        // The device reads the pointer at each frame of its own loop, which the test's updates
        // do not run: the level asks where the pointer is when a client is clicked.
        if (CCursorControl* cursor = m_game.device()->getCursorControl()) cursor->update();
    }
    // The message is queued on the backend, and the device then runs until the queue is empty, so
    // the event is handled before mouse returns.
    m_game.backend()->pushMessage(makeMouseMessage(type, x, y));
    while (m_game.backend()->getPendingMessageCount() > 0)
        m_game.device()->run();
}

void ScreensPlayer::settle() {
    // Runs an update with zero elapsed time on each scene manager that exists, so changes of state
    // take effect without time passing.
    if (SceneManager* layer = m_game.app()->getMainSceneManager()) layer->OnUpdate(0);
    if (SceneManager* layer = m_game.app()->getLevelSceneManager()) layer->OnUpdate(0);
}

void ScreensPlayer::forgetClosedPopup() {
    // The closing pop-up is forgotten once it has left its scene manager. This lets the next
    // pop-up be clicked, and releases the reference so the closed scene can be freed.
    if (m_closing && m_closing->getSceneManager() == nullptr) m_closing = RefPtr<SceneNode>();
}

// Returns true whenever a pop-up is on top, whether or not it was clicked, so callers know to keep
// waiting; returns false only when no pop-up is on top.
bool ScreensPlayer::closePopup() {
    forgetClosedPopup();
    SceneNode* top = m_game.currentScene();
    if (!isPopup(top)) return false;
    // Its opening transition ends before the button takes the click.
    if (static_cast<GBaseSceneNode*>(top)->getSceneTime() < 600 || top == m_closing.get())
        return true;
    // One click: a second one while it closes would reach what lies below.
    if (m_game.clickNode(GameHarness::findNode(top, "BackButton"))) {
        // The counter, m_closing and the list of awards change only when the click on the back
        // button got through.
        ++m_popupsClosed;
        m_closing = RefPtr<SceneNode>::share(top);
        if (top->getTypeId() == kNodeTypeIdAwardUnlockedScene) {
            // The award's description is copied at the moment of the click, and an empty string is
            // stored when the scene has none.
            const TextNode* desc = static_cast<GAwardUnlockedScene*>(top)->getAwardDesc();
            m_awardsSeen.push_back(desc != nullptr ? toUtf8(desc->getText()).c_str() : "");
        }
    }
    return true;
}

bool ScreensPlayer::followHint() {
    GGamePlayScene* play = hud();
    // Acts only when the HUD itself is on top, not while a pop-up stands over it. The first shown
    // window is clicked, with TutorialWindow checked before TutorialIconWindow.
    if (play == nullptr || m_game.currentScene() != play) return false;
    for (const char* name : {"TutorialWindow", "TutorialIconWindow"}) {
        BaseNode* window = shownWindow(play, name);
        if (window == nullptr) continue;
        // A hint that waits for a click anywhere takes one on its window; one that waits for
        // something done in the level lets the player do it.
        if (!m_game.clickNode(window)) return false;
        ++m_hintsFollowed;
        return true;
    }
    return false;
}

bool ScreensPlayer::clickSkipTutorial() {
    GGamePlayScene* play = hud();
    BaseNode* button = play != nullptr ? play->getSkipTutorialButton() : nullptr;
    // A button that is hidden, or a HUD that has none, gives false without a click.
    if (button == nullptr || !button->isVisible()) return false;
    return m_game.clickNode(button);
}

// Unlike playLevel, this records no failure and does not wait for the completed screen. With no
// level, or when attach fails, it returns an empty result.
const PlayResult& ScreensPlayer::playFor(int32_t frames) {
    // Reset first, so a failed attach returns a default result rather than the result of the last
    // play.
    m_result = PlayResult{};
    GGameLevelScene* scene = level();
    if (scene == nullptr || !m_player.attach(scene, m_game.app()->getObjectConfigurations(), this))
        return m_result;
    m_result = m_player.play(frames);
    m_player.close();
    return m_result;
}

bool ScreensPlayer::waitForHint(int32_t maxFrames) {
    // For each frame without a hint, a pop-up on top is dealt with and 20 ms pass. Returns true as
    // soon as a hint window shows on the HUD while the HUD is on top.
    for (int32_t i = 0; i < maxFrames; ++i) {
        GGamePlayScene* play = hud();
        if (play != nullptr && m_game.currentScene() == play) {
            for (const char* name : {"TutorialWindow", "TutorialIconWindow"}) {
                if (shownWindow(play, name) != nullptr) return true;
            }
        }
        closePopup();
        m_game.update(20);
    }
    return false;
}

bool ScreensPlayer::beforeDecision() {
    // Returns false while a pop-up or any scene other than the HUD is on top. Returns true once
    // the HUD is on top, after following a hint if one is shown.
    if (closePopup()) return false;
    if (m_game.currentScene() != hud()) return false;
    followHint();
    return true;
}

bool ScreensPlayer::playLevel(int32_t maxFrames) {
    GGamePlayScene* play = hud();
    if (play == nullptr) return fail("no HUD to play in");
    GGameLevelScene* scene = level();
    if (scene == nullptr) return fail("the HUD has no level");
    ObjectConfigurations* configs = m_game.app()->getObjectConfigurations();
    if (!m_player.attach(scene, configs, this)) return fail("the player could not attach");
    m_result = m_player.play(maxFrames);
    m_player.close();
    // The failure message gathers the type id of the top scene, whether the level is paused, the
    // HUD's tutorial count, the elapsed time, the shown hints and the work left in the level, to
    // show where play got stuck.
    if (!m_result.finished) {
        const SceneNode* top = m_game.currentScene();
        GGameLevelScene* running = level();
        return fail("the level did not finish: on top " +
                    std::to_string(top != nullptr ? top->getTypeId() : -1) + ", paused " +
                    std::to_string(running != nullptr && running->isPaused()) + ", tutorials " +
                    std::to_string(hud() != nullptr ? hud()->getTutorialCount() : 0u) + ", time " +
                    std::to_string(running != nullptr ? running->getElapsedTime() : -1) +
                    shownHints() + workLeft(running));
    }
    // After the level ends, pop-ups such as awards are closed while waiting up to 600 frames of 30
    // ms for the completed screen.
    for (int i = 0; i < 600 && findScene(kNodeTypeIdLevelCompletedScene) == nullptr; ++i) {
        closePopup();
        m_game.update(30);
    }
    if (findScene(kNodeTypeIdLevelCompletedScene) == nullptr)
        return fail("no level-completed screen after the level");
    m_game.update(30, 40);
    return true;
}

bool ScreensPlayer::next() {
    // Whether the map is still in the stack decides whether this game goes back to the map or to
    // the menu.
    if (map() != nullptr) return nextToMap();
    return nextToMenu();
}

bool ScreensPlayer::nextToMenu() {
    SceneNode* completed = findScene(kNodeTypeIdLevelCompletedScene);
    if (completed == nullptr) return fail("no level-completed screen");
    // An award won at the end may stand over it.
    for (int i = 0; i < 300 && m_game.currentScene() != completed; ++i) {
        closePopup();
        m_game.update(30);
    }
    if (!m_game.clickNode(GameHarness::findNode(completed, "NextButton")))
        return fail("no Next button to click");
    if (m_game.waitForScene(kNodeTypeIdMainMenuScene, 300) == nullptr)
        return fail("Next did not lead back to the main menu");
    // The pop-up that was clicked closed may still be held; it is dropped here once it has left
    // its manager.
    forgetClosedPopup();
    return true;
}

GGameShopScene* ScreensPlayer::shop() const {
    return static_cast<GGameShopScene*>(findScene(kNodeTypeIdGameShopScene));
}

// Unlike waitForHint, this closes no pop-ups, waits until the shop's scene time reaches 600, and
// records a failure when no hint shows.
bool ScreensPlayer::waitForShopHint(int32_t maxFrames) {
    for (int32_t i = 0; i < maxFrames; ++i) {
        GGameShopScene* shown = shop();
        if (shown != nullptr && m_game.currentScene() == shown && shown->getSceneTime() >= 600) {
            for (const char* name : {"TutorialWindow", "TutorialIconWindow"}) {
                if (shownWindow(shown, name) != nullptr) return true;
            }
        }
        m_game.update(30);
    }
    return fail("no hint of the shop's tutorial shown");
}

bool ScreensPlayer::followShopHint() {
    if (!clickShopHint(shop())) return fail("no hint of the shop's tutorial to click");
    ++m_hintsFollowed;
    return true;
}

bool ScreensPlayer::buyOffer(NameId type) {
    GGameShopScene* shown = shop();
    if (shown == nullptr) return fail("no shop to buy in");
    const auto& items = shown->getItems();
    // Takes the first item whose next step has the given type; items with no next step are
    // skipped. Unlike shopAndContinue, it does not check the preview or the catalogue.
    for (int32_t item = 0; item < static_cast<int32_t>(items.size()); ++item) {
        const GShopItem* offer = items[static_cast<uint32_t>(item)].get();
        if (offer->getNext() == nullptr || offer->getNext()->Type != type) continue;
        vector2di at;
        if (!cardOf(shown, item, at)) return fail("the offer's card is not shown");
        const int32_t money = shown->getMoney();
        const int32_t price = offer->getPrice();
        // The pointer is moved onto the card before the click, as a player's would be.
        pointAt(at);
        m_game.update(20, 5);
        m_game.clickPixel(at.x, at.y);
        // A card signals once its press has played.
        m_game.update(20, 20);
        if (shown->getMoney() != money - price) return fail("the money did not fall by the price");
        return true;
    }
    return fail("no offer of that type");
}

bool ScreensPlayer::clickShopHint(GGameShopScene* shop) {
    // Clicks only while the shop has a tutorial; the first shown window among the two names is the
    // one clicked.
    if (shop == nullptr || shop->getTutorial() == nullptr) return false;
    for (const char* name : {"TutorialWindow", "TutorialIconWindow"}) {
        BaseNode* window = shownWindow(shop, name);
        if (window == nullptr) continue;
        return m_game.clickNode(window);
    }
    return false;
}

void ScreensPlayer::pointAt(const vector2di& at) {
    m_game.backend()->movePointer(at.x, at.y);
    m_game.backend()->pushMessage(makeMouseMessage(PlatformMessageType::MouseMove, at.x, at.y));
    // The move is pumped through the device until the queue is empty, so the hover is handled
    // before this returns.
    while (m_game.backend()->getPendingMessageCount() > 0)
        m_game.device()->run();
}

bool ScreensPlayer::cardOf(GGameShopScene* shop, int32_t item, vector2di& out) const {
    GShopListNode* list = shop->getItemsList();
    if (list == nullptr) return false;
    // The item's index is mapped to an element of the list; a negative element index means the
    // item has no card in the list.
    const int32_t element = list->getElementIndex(item);
    if (element < 0) return false;
    const BaseNode* card = list->getElement(element);
    if (card == nullptr || !card->isVisible()) return false;
    // The centre of the card in its own space is half its bounds: bounds of 200 by 100 give (100,
    // 50). Its absolute transform then turns that into window pixels, which are rounded.
    vector3d middle(card->getBounds().x * 0.5f, card->getBounds().y * 0.5f, 0.0f);
    card->getAbsoluteTransform().transformVector(middle);
    out = vector2di(static_cast<int32_t>(middle.x + 0.5f), static_cast<int32_t>(middle.y + 0.5f));
    return true;
}

bool ScreensPlayer::buyOneUpgradeAndContinue() {
    return shopAndContinue(true);
}

bool ScreensPlayer::shopAndContinue() {
    return shopAndContinue(false);
}

bool ScreensPlayer::shopAndContinue(bool mustBuy) {
    // m_bought is reset first, so after a run with no purchase it holds a price of zero.
    m_bought = Purchase{};
    auto* shop = static_cast<GGameShopScene*>(findScene(kNodeTypeIdGameShopScene));
    if (shop == nullptr) return fail("no shop to buy in");
    // The shop's opening transition ends and its first-visit hints are read, each with a click,
    // up to one that a click does not move on: it waits for Play, the way out of the shop.
    bool hintWaitsForPlay = false;
    // Each pass moves on one 30 ms frame, and nothing is clicked until the shop is on top with a
    // scene time of at least 600.
    for (int i = 0; i < 400 && !hintWaitsForPlay; ++i) {
        m_game.update(30);
        if (m_game.currentScene() != shop || shop->getSceneTime() < 600) continue;
        // With no tutorial at all there is nothing to read, so the hint loop ends at once.
        if (shop->getTutorial() == nullptr) break;
        // The index before the click is compared with the index after it, to tell whether the
        // click moved the tutorial on.
        const uint32_t hint = shop->getTutorial()->getHintIndex();
        if (!clickShopHint(shop)) continue;
        m_game.update(30, 10);
        hintWaitsForPlay =
            shop->getTutorial() != nullptr && shop->getTutorial()->getHintIndex() == hint;
        if (!hintWaitsForPlay) ++m_hintsFollowed;
    }
    // A tutorial that is still running after 400 frames, without having reached the hint that
    // waits for Play, fails this step.
    if (shop->getTutorial() != nullptr && !hintWaitsForPlay)
        return fail("the shop's hints did not end");
    if (m_game.currentScene() != shop) return fail("the shop is not on top");
    UpgradeCatalogue* catalogue = shop->getCatalogue();
    if (catalogue == nullptr) return fail("the shop has no catalogue");

    // One purchase, or (a player spending what the results earned) every offer affordable.
    for (int32_t round = 0; round < 30; ++round) {
        // Money is read again each round, because a purchase lowers it and leaves fewer offers
        // affordable.
        const int32_t money = shop->getMoney();
        const auto& items = shop->getItems();
        bool bought = false;
        for (int32_t item = 0; item < static_cast<int32_t>(items.size()); ++item) {
            const GShopItem* offer = items[static_cast<uint32_t>(item)].get();
            // Offers with no next step, or with a price above the money, are skipped; an offer
            // whose price equals the money is bought.
            if (offer->getNext() == nullptr || offer->getPrice() > money) continue;
            vector2di at;
            // An offer whose card is not shown in the list is skipped here instead of failing,
            // unlike in buyOffer.
            if (!cardOf(shop, item, at)) continue;
            const NameId chain = offer->getNext()->Name;
            const UpgradeEntry* offered = offer->getNext();
            m_bought = Purchase{chain, offered->Type, offer->getPrice(), offer->isEnvironment()};

            // Pointing at the card previews the offer on the level.
            pointAt(at);
            m_game.update(20, 5);
            if (shop->getPreviewedItem() != item)
                return fail("pointing at a card previewed nothing");
            m_game.clickPixel(at.x, at.y);
            // A card signals once its press has played.
            m_game.update(20, 20);
            if (shop->getMoney() != money - m_bought.price)
                return fail("the money did not fall by the price");
            const UpgradeEntry* current = nullptr;
            const UpgradeEntry* next = nullptr;
            // After the purchase, the catalogue's current step for the chain must be the very
            // entry that was offered, compared by pointer.
            if (!catalogue->getValues(chain, current, next) || current != offered)
                return fail("the catalogue does not hold the bought step");
            bought = true;
            break;
        }
        // Rounds stop at the first one that buys nothing, after the first purchase when mustBuy is
        // set, or after 30 rounds; m_bought keeps the last purchase made.
        if (!bought || mustBuy) break;
    }
    // m_bought was reset at the start, so a price of zero here means no purchase was made.
    if (mustBuy && m_bought.price == 0) return fail("no affordable offer shown");

    if (!m_game.clickNode(shop->getContinueButton())) return fail("no Continue button to click");
    // Waits up to 300 frames of 30 ms for the HUD to appear after Continue.
    for (int i = 0; i < 300 && findScene(kNodeTypeIdGamePlayScene) == nullptr; ++i)
        m_game.update(30);
    if (findScene(kNodeTypeIdGamePlayScene) == nullptr)
        return fail("Continue did not start the level on the HUD");
    // The one press both ended the hint that pointed at Play and left the shop.
    if (hintWaitsForPlay) ++m_hintsFollowed;
    m_game.update(30, 20);
    return true;
}

// Builds, for the failure message, the client being dragged, each dirty location, and each client
// with its location and numeric state. Every part starts with a comma so it can be appended to a
// sentence.
std::string ScreensPlayer::workLeft(const GGameLevelScene* running) {
    if (running == nullptr) return std::string();
    const auto nameOf = [](const BaseNode* node) {
        return std::string(node->getName().getString().c_str());
    };
    std::string out;
    if (const GClientNode* dragged = running->getDraggedClient())
        out += ", carrying " + nameOf(dragged);
    for (const GLocationNode* location : running->getLocations()) {
        if (location->isDirty()) out += ", " + nameOf(location) + " dirty";
        for (const GClientNode* client : location->getClients())
            out += ", " + nameOf(client) + " at " + nameOf(location) + " in state " +
                   std::to_string(client->getClientState());
    }
    return out;
}

std::string ScreensPlayer::shownHints() const {
    // With no HUD the result is empty, because shownWindow returns null for a null node.
    std::string out;
    SceneNode* play = hud();
    for (const char* name : {"TutorialWindow", "TutorialIconWindow"}) {
        BaseNode* window = shownWindow(play, name);
        if (window == nullptr) continue;
        out += std::string(", ") + name + " shown";
        // The text of a child named Text is added in quotes when that child is a TextNode.
        if (auto* text = kindCast<TextNode>(GameHarness::findNode(window, "Text")))
            out += " \"" + std::string(toUtf8(text->getText()).c_str()) + "\"";
    }
    return out;
}

bool ScreensPlayer::followHintIn(SceneNode* scene) {
    // Works like followHint, but for whatever scene is passed in and on top, such as the map.
    if (scene == nullptr || m_game.currentScene() != scene) return false;
    for (const char* name : {"TutorialWindow", "TutorialIconWindow"}) {
        BaseNode* window = shownWindow(scene, name);
        if (window == nullptr) continue;
        if (!m_game.clickNode(window)) return false;
        ++m_hintsFollowed;
        return true;
    }
    return false;
}

// Like playFromMenu, but Play must open the map: if the level loading scene opens instead, the map
// never appears and the step fails.
bool ScreensPlayer::openMapFromMenu() {
    if (m_game.waitForScene(kNodeTypeIdMainMenuScene, 2000) == nullptr)
        return fail("not on the main menu");
    m_game.update(30, 40);
    if (!m_game.clickNamed("NewGameButton")) return fail("no Play button to click");
    for (int i = 0; i < 100 && map() == nullptr; ++i)
        m_game.update(30);
    if (map() == nullptr) return fail("Play did not open the city map");
    m_game.update(30, 40);
    return true;
}

bool ScreensPlayer::readComicAndNext() {
    SceneNode* comic = m_game.currentScene();
    // First waits up to 100 frames of 30 ms for a comic to be on top.
    for (int i = 0; i < 100 && (comic == nullptr || comic->getTypeId() != kNodeTypeIdComicsScene);
         ++i) {
        m_game.update(30);
        comic = m_game.currentScene();
    }
    if (comic == nullptr || comic->getTypeId() != kNodeTypeIdComicsScene)
        return fail("no comic on top");
    // Each frame comes with a click on the picture; the replay button shows after the last part.
    BaseNode* replay = GameHarness::findNode(comic, "ReplayButton");
    // Clicks a fixed point in the window, 10 frames apart, until the replay button shows, at most
    // 400 times. The comic leaving the top before then is a failure.
    for (int i = 0; i < 400 && (replay == nullptr || !replay->isVisible()); ++i) {
        m_game.update(30, 10);
        if (m_game.currentScene() != comic) return fail("the comic left before its end");
        m_game.click(512.0f, 300.0f);
        ++m_comicClicks;
    }
    if (replay == nullptr || !replay->isVisible())
        return fail("the comic never reached its replay button");
    m_game.update(30, 20);
    if (!m_game.clickNode(GameHarness::findNode(comic, "NextButton")))
        return fail("no Next button on the comic");
    // Waits for the comic to leave the stack. The step ends early if the loading scene appears
    // while the comic is still under it.
    for (int i = 0; i < 200 && findScene(kNodeTypeIdComicsScene) == comic; ++i) {
        m_game.update(30);
        // Before the first level Next goes on into the loading scene over the comic.
        if (findScene(kNodeTypeIdLoadingLevelScene) != nullptr) return true;
    }
    if (findScene(kNodeTypeIdComicsScene) == comic) return fail("Next did not leave the comic");
    return true;
}

bool ScreensPlayer::playFromMap() {
    SceneNode* shown = map();
    if (shown == nullptr || m_game.currentScene() != shown) return fail("the map is not on top");
    auto* base = static_cast<GBaseSceneNode*>(shown);
    // Waits up to 100 frames of 30 ms for the map's scene time to reach 600, then presses Play up
    // to 20 times, with 20 frames after each press.
    for (int i = 0; i < 100 && base->getSceneTime() < 600; ++i)
        m_game.update(30);
    for (int attempt = 0; attempt < 20 && findScene(kNodeTypeIdLoadingLevelScene) == nullptr;
         ++attempt) {
        if (!m_game.clickNamed("PlayButton")) return fail("no Play button on the map");
        for (int i = 0; i < 20 && findScene(kNodeTypeIdLoadingLevelScene) == nullptr; ++i)
            m_game.update(30);
        // A hint of the map's tutorial that waits to be read held the press back.
        if (findScene(kNodeTypeIdLoadingLevelScene) == nullptr && followHintIn(shown))
            m_game.update(30, 10);
    }
    if (findScene(kNodeTypeIdLoadingLevelScene) == nullptr)
        return fail("the map's Play did not open the level loading scene");
    return waitForLevelScreen();
}

bool ScreensPlayer::nextToMap() {
    SceneNode* completed = findScene(kNodeTypeIdLevelCompletedScene);
    if (completed == nullptr) return fail("no level-completed screen");
    // Closes pop-ups, such as an award won at the end, until the completed screen is on top again.
    for (int i = 0; i < 300 && m_game.currentScene() != completed; ++i) {
        closePopup();
        m_game.update(30);
    }
    if (!m_game.clickNode(GameHarness::findNode(completed, "NextButton")))
        return fail("no Next button to click");
    // Unlike nextToMenu, the map may come back with a comic over it. A comic on top with the map
    // in the stack also ends the wait, but only once the completed screen is gone.
    for (int i = 0; i < 300; ++i) {
        m_game.update(30);
        forgetClosedPopup();
        const SceneNode* top = m_game.currentScene();
        if (top == nullptr || findScene(kNodeTypeIdLevelCompletedScene) != nullptr) continue;
        if (top->getTypeId() == kNodeTypeIdMapScene) break;
        if (top->getTypeId() == kNodeTypeIdComicsScene && map() != nullptr) break;
    }
    if (map() == nullptr || findScene(kNodeTypeIdLevelCompletedScene) != nullptr)
        return fail("Next did not lead back to the map");
    m_game.update(30, 40);
    return true;
}

// Reads the map's location buttons under LevelButtons, in child order, into three parallel lists:
// caption, whether the button is enabled, and whether its Star sprite is shown with an image.
bool ScreensPlayer::readMapButtons(MapButtons& out) const {
    out = MapButtons{};
    BaseNode* buttons = GameHarness::findNode(map(), "LevelButtons");
    if (buttons == nullptr) return false;
    for (BaseNode* child : buttons->getChildren()) {
        if (!child->isKindOf(kNodeTypeIdMapLocationButton)) continue;
        // A child of the location-button kind that does not cast to ButtonNode is skipped
        // entirely, which keeps the three lists aligned.
        auto* button = kindCast<ButtonNode>(child);
        if (button == nullptr) continue;
        out.captions.push_back(toUtf8(button->getText()).c_str());
        out.enabled.push_back(button->isEnabled());
        const BaseNode* star = GameHarness::findNode(button->getTemplateRoot(), "Star");
        const auto* sprite = kindCast<const SpriteNode>(star);
        out.starred.push_back(sprite != nullptr && sprite->isVisible() &&
                              sprite->getImage() != nullptr);
        // current ends up as the index of the last button using the MapButtonCurrent template, and
        // keeps the value from MapButtons{} when no button uses it.
        if (button->getTemplateName() == NameId("MapButtonCurrent"))
            out.current = static_cast<int32_t>(out.captions.size()) - 1;
    }
    // Returns false when no location button was found.
    return !out.captions.empty();
}

}  // namespace velmora::test
