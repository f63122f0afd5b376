#pragma once

// A player of the whole game on the fake window system: from the main menu through the level
// loading scene, the level's pop-ups, its tutorial, the level itself (the headless player's
// decisions), the level-completed screen and the shop, every click going in as a window
// message at the point where the player sees the thing. A test helper only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "game/base/GameNodeTypes.h"
#include "tests/game/application/AppTestSupport.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora {
class GGamePlayScene;
class GGameShopScene;
class GGameLevelScene;
}  // namespace velmora

namespace velmora::test {

class ScreensPlayer : public PlayerHost {
public:
    // Its person aims at what the screen shows (HeadlessPlayer::setAimAsSeen).
    explicit ScreensPlayer(GameHarness& game) : m_game(game) { m_player.setAimAsSeen(true); }
    ~ScreensPlayer() override;

    // Play in the main menu, then on the city map the opening comic read (a new player's Next
    // starts level 1) or the map's Play; true once the loading scene has shown the shop or the
    // HUD.
    bool playFromMenu();
    // In the shop: its first-visit hints read (each clicked until one waits for Play), the
    // first affordable offer pointed at and clicked on its card (the money falls by its price
    // and the catalogue holds the step), then one press of Continue; true on the HUD.
    bool buyOneUpgradeAndContinue();
    // What buyOneUpgradeAndContinue bought.
    struct Purchase {
        vyk::NameId chain;
        vyk::NameId type;
        int32_t price = 0;
        bool environment = false;
    };
    const Purchase& bought() const { return m_bought; }
    // The level on the HUD to its end: pop-ups closed by their back button, the tutorial's
    // hints followed, the level played; true once the level-completed screen is shown.
    bool playLevel(int32_t maxFrames);
    // Next on the level-completed screen; true back on the main menu or the map.
    bool next();
    // Next on the level-completed screen, award pop-ups over it closed first; true back on the
    // main menu (the way to the final credits, whether or not the map lies below).
    bool nextToMenu();

    // ---- the city map ----
    // Play in the main menu; true once the city map is shown (for a new player the opening
    // comic stands over it).
    bool openMapFromMenu();
    // The comic on top read to its end (a click on each frame until the replay button shows),
    // then its Next clicked; true once the comic has gone.
    bool readComicAndNext();
    // The map's own hints followed with clicks, then its Play; true once the loading scene has
    // shown the shop or the HUD.
    bool playFromMap();
    // Next on the level-completed screen; true back on the map (with the act's comic over it
    // after an act's last level).
    bool nextToMap();
    // In the shop: every affordable upgrade shown bought, one by one as buyOneUpgradeAndContinue
    // buys one, then Continue; true on the HUD.
    bool shopAndContinue();
    // Frames pass until the loading scene has shown the shop or the HUD.
    bool waitForLevelScreen();

    // ---- the shop, step by step ----
    // The shop somewhere on the main stack, or null.
    GGameShopScene* shop() const;
    // Frames pass until the shop is on top, its opening over, with a hint of its tutorial
    // shown; false when none comes within maxFrames.
    bool waitForShopHint(int32_t maxFrames);
    // The shown hint of the shop's tutorial clicked; false when none is shown.
    bool followShopHint();
    // The offer of the step of that Type pointed at and clicked on its card; false when no card
    // shows it or the purse did not fall by its price.
    bool buyOffer(vyk::NameId type);
    // What the map's level buttons show, read from the buttons themselves.
    struct MapButtons {
        // Captions in slot order ("1.1" .. "1.10").
        std::vector<std::string> captions;
        std::vector<bool> enabled;
        // A star of some colour shown on the button.
        std::vector<bool> starred;
        // The slot whose button has the current look, -1 for none.
        int32_t current = -1;
    };
    bool readMapButtons(MapButtons& out) const;
    vyk::SceneNode* map() const { return findScene(kNodeTypeIdMapScene); }
    // Frames pass, pop-ups closed by their back button, until the HUD is on top with a hint
    // window shown; false when none comes within maxFrames.
    bool waitForHint(int32_t maxFrames);
    // A shown hint window is clicked, as a hint that waits for a click anywhere asks; false
    // when none is shown.
    bool followHint();
    // A click at the middle of the HUD's Skip tutorial button as drawn; false when it is not
    // shown.
    bool clickSkipTutorial();
    // The level on the HUD played for that many frames, whether or not it ends in them.
    const PlayResult& playFor(int32_t frames);

    GGamePlayScene* hud() const;
    GGameLevelScene* level() const;
    // The level-completed screen somewhere on the main stack, or null.
    vyk::SceneNode* completedScreen() const { return findScene(kNodeTypeIdLevelCompletedScene); }
    const PlayResult& result() const { return m_result; }
    // What went wrong, for the test's message.
    const std::string& failure() const { return m_failure; }
    int32_t hintsFollowed() const { return m_hintsFollowed; }
    int32_t popupsClosed() const { return m_popupsClosed; }
    // The award pop-ups closed so far, each by the text it showed ("%AwardAfter_1%" ...).
    const std::vector<std::string>& awardsSeen() const { return m_awardsSeen; }
    // Clicks on comics' pictures so far.
    int32_t comicClicks() const { return m_comicClicks; }
    // The person who plays the levels, with the counts of where they clicked.
    const HeadlessPlayer& person() const { return m_player; }

    // ---- PlayerHost ----
    void advance(int32_t ms) override;
    void mouse(Mouse what, const vyk::vector2di& levelPoint) override;
    void settle() override;
    bool beforeDecision() override;

private:
    bool fail(const std::string& why);
    // The shown scene of the type somewhere on the main stack, or null.
    vyk::SceneNode* findScene(int32_t typeId) const;
    // A shown hint window of the shop's tutorial clicked; false when none is shown.
    bool clickShopHint(GGameShopScene* shop);
    // The pointer moved to a window pixel.
    void pointAt(const vyk::vector2di& at);
    // The middle of the card that shows the offer, in window pixels; false when not shown.
    bool cardOf(GGameShopScene* shop, int32_t item, vyk::vector2di& out) const;
    // A pop-up over the HUD is closed with its back button; false when there is none.
    bool closePopup();
    // The pop-up clicked closed is let go once it has left the scene manager.
    void forgetClosedPopup();
    bool shopAndContinue(bool mustBuy);
    // A shown tutorial window under the scene clicked; false when none is shown.
    bool followHintIn(vyk::SceneNode* scene);
    // The HUD's tutorial windows and their texts, for a failure's message.
    std::string shownHints() const;
    // What keeps the level open after its day: the client carried, dirty places, clients left.
    static std::string workLeft(const GGameLevelScene* running);

    GameHarness& m_game;
    HeadlessPlayer m_player;
    PlayResult m_result;
    std::string m_failure;
    int32_t m_hintsFollowed = 0;
    int32_t m_popupsClosed = 0;
    int32_t m_comicClicks = 0;
    std::vector<std::string> m_awardsSeen;
    Purchase m_bought;
    // The pop-up clicked closed, held until it has left the scene manager: a pop-up made later
    // may take the address of one already freed.
    vyk::RefPtr<vyk::SceneNode> m_closing;
};

}  // namespace velmora::test
