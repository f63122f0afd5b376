// The drink game opened over level 1 as an opener must, played with the mouse through the fake
// window system: stepping through the cups, the face and the tokens that show each cup's
// amount, taking one, and scene files with too few nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "game/minigames/DrinkScene.h"
#include "tests/game/minigames/MiniGameOpener.h"
#include "tests/game/minigames/MiniGamePlay.h"

namespace velmora {
namespace {

using namespace vyk;
using test::MiniGameOpener;
using test::screenCentre;

constexpr const char16_t* kDrinkScene = u"scenes/MiniGameDrink.vscn";

// Opens level 1 with a seed, picks one client and opens the drink scene for it at configuration
// position 0. Presses go in as the opener's mouse clicks on each button's screen centre.
class DrinkGame : public testing::Test {
protected:
    // The ASSERT calls in this void helper end only the helper, so a caller goes on even when
    // opening failed and client stays null.
    void open(int32_t seed, const std::string& extraFolder = {}) {
        ASSERT_TRUE(opener.openLevel(1, seed, extraFolder)) << opener.failure;
        client = opener.someClient();
        ASSERT_NE(client, nullptr);
    }
    // Checks that the scene loaded as the drink class before the cast, runs 15 frames, and returns
    // null if openGame failed.
    GMiniGameDrinkScene* start(const char16_t* file = kDrinkScene) {
        GMiniGameScene* game = opener.openGame(stringw(file), 0, client);
        EXPECT_NE(game, nullptr) << opener.failure;
        if (game == nullptr) return nullptr;
        EXPECT_EQ(game->getClassName(), stringw(u"GMiniGameDrinkScene"));
        opener.frames(15);
        return static_cast<GMiniGameDrinkScene*>(game);
    }
    // The watch is made before the click, which goes to the button's screen centre. completeByHand
    // is then called and two frames run, so that each press has taken effect before the next
    // check.
    void press(BaseNode* button) {
        ASSERT_NE(button, nullptr);
        test::PressWatch watch(button);
        const test::ScreenPoint at = screenCentre(button);
        opener.click(at.x, at.y);
        watch.completeByHand();
        opener.frames(2);
    }
    // Looks the button up under Scene and then Buttons; any missing level gives null, which press
    // rejects.
    static BaseNode* button(GMiniGameDrinkScene* game, const char* name) {
        BaseNode* scene = game->findChild(NameId("Scene"), 1);
        BaseNode* buttons = scene != nullptr ? scene->findChild(NameId("Buttons"), 1) : nullptr;
        return buttons != nullptr ? buttons->findChild(NameId(name), 1) : nullptr;
    }
    // The same walk as button, under Scene and then Face.
    static BaseNode* face(GMiniGameDrinkScene* game, const char* name) {
        BaseNode* scene = game->findChild(NameId("Scene"), 1);
        BaseNode* faces = scene != nullptr ? scene->findChild(NameId("Face"), 1) : nullptr;
        return faces != nullptr ? faces->findChild(NameId(name), 1) : nullptr;
    }
    // What the player sees matches the amount under the cup shown: one cup, as many tokens as
    // the amount, and the face of that amount.
    static void expectShown(GMiniGameDrinkScene* game) {
        const int32_t cursor = game->getCursor();
        const int32_t amount = game->getValues()[static_cast<uint32_t>(cursor)];
        for (int32_t i = 0; i < game->getCupCount(); ++i) {
            EXPECT_EQ(game->getCups()[static_cast<uint32_t>(i)]->isVisible(), i == cursor) << i;
            EXPECT_EQ(game->getMoneys()[static_cast<uint32_t>(i)]->isVisible(), i < amount) << i;
        }
        EXPECT_EQ(face(game, "f1")->isVisible(), amount == 1) << amount;
        EXPECT_EQ(face(game, "f2")->isVisible(), amount != 1 && amount != 5) << amount;
        EXPECT_EQ(face(game, "f3")->isVisible(), amount == 5) << amount;
    }

    MiniGameOpener opener;
    GClientNode* client = nullptr;
};

TEST_F(DrinkGame, StepsThroughTheCupsBothWaysAndTakesTheBestOne) {
    open(7);
    GMiniGameDrinkScene* game = start();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->getCupCount(), 5);
    // Once sorted, the dealt values must be exactly 1 to 5, each appearing once.
    std::vector<int32_t> dealt(game->getValues().begin(), game->getValues().end());
    std::sort(dealt.begin(), dealt.end());
    EXPECT_EQ(dealt, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The game opens on the cup worth 1: the unimpressed face and a single token.
    EXPECT_EQ(game->getValues()[static_cast<uint32_t>(game->getCursor())], 1);
    expectShown(game);

    const int32_t first = game->getCursor();
    for (int32_t step = 1; step <= 5; ++step) {
        press(button(game, "Button2"));
        // Button2 moves one cup forward and wraps after the last: from cursor 3, step 4 gives (3 +
        // 4) % 5 = 2.
        EXPECT_EQ(game->getCursor(), (first + step) % 5);
        expectShown(game);
    }
    for (int32_t step = 1; step <= 5; ++step) {
        press(button(game, "Button1"));
        // Button1 moves back, and adding 5 before the modulo keeps the value non-negative: from 3,
        // step 4 gives (3 + 5 - 4) % 5 = 4.
        EXPECT_EQ(game->getCursor(), (first + 5 - step) % 5);
        expectShown(game);
    }
    // Ten presses, five each way, return to the first cup, which holds 1.
    EXPECT_TRUE(face(game, "f1")->isVisible());

    // At most five forward presses reach the cup worth 5.
    for (int32_t i = 0; i < 5 && game->getValues()[static_cast<uint32_t>(game->getCursor())] != 5;
         ++i)
        press(button(game, "Button2"));
    EXPECT_TRUE(face(game, "f3")->isVisible());
    const int32_t taken = game->getCursor();
    // Button3 takes the cup under the cursor: the result is 1, the value is the one taken, and
    // that cup is hidden.
    press(button(game, "Button3"));
    EXPECT_EQ(game->getResult(), 1);
    EXPECT_EQ(game->getValue(), 5);
    EXPECT_FALSE(game->getCups()[static_cast<uint32_t>(taken)]->isVisible());
    ASSERT_TRUE(opener.waitUntilClosed());
    EXPECT_EQ(opener.levelReturns(), 1);
}

TEST_F(DrinkGame, EachOpeningDealsAfreshAndTakingAtOnceGivesOne) {
    open(11);
    std::set<std::vector<int32_t>> orders;
    // Four rounds in the same level; each reopening must deal again, so at least two distinct
    // orders are expected across the rounds.
    for (int32_t round = 1; round <= 4; ++round) {
        GMiniGameDrinkScene* game = start();
        ASSERT_NE(game, nullptr);
        orders.insert(std::vector<int32_t>(game->getValues().begin(), game->getValues().end()));
        press(button(game, "Button3"));
        EXPECT_EQ(game->getResult(), 1);
        // The game opens on the cup worth 1, so taking at once gives 1.
        EXPECT_EQ(game->getValue(), 1);
        ASSERT_TRUE(opener.waitUntilClosed());
        EXPECT_EQ(opener.levelReturns(), round);
    }
    EXPECT_GT(orders.size(), 1u) << "the cups were dealt the same way four times";
}

TEST_F(DrinkGame, ATakenCupIsNotChangedByPressesWhileTheGameCloses) {
    open(3);
    GMiniGameDrinkScene* game = start();
    ASSERT_NE(game, nullptr);
    press(button(game, "Button3"));
    ASSERT_EQ(game->getValue(), 1);
    // The buttons are still drawn while the game fades out.
    for (const char* name : {"Button2", "Button3", "Button2", "Button3"})
        press(button(game, name));
    // Presses on Button2 and Button3 after the take leave the taken value at 1.
    EXPECT_EQ(game->getValue(), 1);
    ASSERT_TRUE(opener.waitUntilClosed());
    EXPECT_EQ(game->getValue(), 1);
    EXPECT_EQ(opener.levelReturns(), 1);
}

// A drink scene with the given cups and tokens (each cup's and token's file visibility given by
// a letter: v visible, h hidden) and faces.
std::string drinkScene(const std::string& cups, const std::string& tokens,
                       const std::vector<std::string>& faces) {
    // Builds a root drink scene holding a Scene control. Inside it sit a Face group with the given
    // names, Cup and Money groups with one child per letter, and a Buttons group with Button1 to
    // Button3.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SceneNode Type=\"GMiniGameDrinkScene\"><Properties>"
        "<vector3d Name=\"Position\" Value=\"0;0;3000\"/>"
        "<vector3d Name=\"Bounds\" Value=\"1024;768;0\"/></Properties>"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" Value=\"Scene\"/>"
        "<vector3d Name=\"Bounds\" Value=\"1024;768;0\"/></Properties>";
    xml +=
        "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Face\"/>"
        "</Properties>";
    for (const std::string& name : faces)
        xml += "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"" + name +
               "\"/></Properties></SceneNode>";
    xml += "</SceneNode>";
    for (const auto& [group, letters] : {std::pair{"Cup", cups}, std::pair{"Money", tokens}}) {
        // "-" leaves the whole group out, while an empty string writes the group node with no
        // children; the cases use both.
        if (letters == "-") continue;
        xml += std::string(
                   "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" "
                   "Value=\"") +
               group + "\"/></Properties>";
        for (char letter : letters)
            xml += std::string(
                       "<SceneNode Type=\"BaseNode\"><Properties><bool Name=\"Visible\" "
                       "Value=\"") +
                   (letter == 'v' ? "true" : "false") + "\"/></Properties></SceneNode>";
        xml += "</SceneNode>";
    }
    xml +=
        "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Buttons\"/>"
        "<vector3d Name=\"Bounds\" Value=\"1024;768;0\"/></Properties>";
    // Button i sits at x = 100 * i, y = 600, with a size of 80 by 60: Button1 at 100, Button3 at
    // 300.
    for (int32_t i = 1; i <= 3; ++i)
        xml += "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"Button" +
               std::to_string(i) + "\"/><vector3d Name=\"Position\" Value=\"" +
               std::to_string(100 * i) +
               ";600;1\"/><vector3d Name=\"Bounds\" Value=\"80;60;0\"/></Properties></SceneNode>";
    xml += "</SceneNode></SceneNode></SceneNode>\n";
    return xml;
}

struct SmallScene {
    const char* name;
    std::string cups;
    std::string tokens;
    std::vector<std::string> faces;
    // The cups that take part, and the file visibility of every cup after the game started.
    int32_t cupCount;
    // One character per cup: v for visible, h for hidden, ? for not checked.
    std::string cupsShownAtStart;
};

TEST_F(DrinkGame, SceneFilesWithTooFewNodes) {
    const SmallScene cases[] = {
        // Nothing to show or take: the game ends before the player sees it, empty-handed.
        {"NoCups", "", "vvvvv", {"f1", "f2", "f3"}, 0, ""},
        {"NoMoney", "vhh", "-", {"f1", "f2", "f3"}, 0, "vhh"},
        {"NoCupNode", "-", "vv", {"f1", "f2", "f3"}, 0, ""},
        // One cup: both arrows keep it, taking it gives 1.
        {"OneCup", "h", "h", {"f1", "f2", "f3"}, 1, "v"},
        // Fewer tokens than cups: the third cup takes no part and keeps its file look.
        {"FewerTokens", "hhv", "hh", {"f1", "f2", "f3"}, 2, "??v"},
        // Without all three faces the faces are left alone.
        {"TwoFaces", "hhh", "hhh", {"f1", "f3"}, 3, "???"},
    };
    // All the scene files go into one temporary folder, which is passed as the level's extra
    // folder so that the opener finds them by their scenes/ path.
    vyk::test::TempDir folder;
    for (const SmallScene& c : cases)
        test::writeFile(folder, std::string("scenes/Drink") + c.name + ".vscn",
                        drinkScene(c.cups, c.tokens, c.faces));
    open(5, folder.path().string());
    int32_t returns = 0;
    for (const SmallScene& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("scenes/Drink") + c.name + ".vscn";
        // Widens each ASCII character of the path to build the wide file name.
        GMiniGameScene* opened =
            opener.openGame(stringw(std::u16string(file.begin(), file.end()).c_str()), 0, client);
        ASSERT_NE(opened, nullptr) << opener.failure;
        auto* game = static_cast<GMiniGameDrinkScene*>(opened);
        EXPECT_EQ(game->getCupCount(), c.cupCount);
        // With no cups the game closes without input, with result 0 and value 0, and the level
        // still counts one return.
        if (c.cupCount == 0) {
            ASSERT_TRUE(opener.waitUntilClosed());
            EXPECT_EQ(game->getResult(), 0);
            EXPECT_EQ(game->getValue(), 0);
            EXPECT_EQ(opener.levelReturns(), ++returns);
            continue;
        }
        opener.frames(15);
        // There are exactly as many dealt values as cups taking part.
        ASSERT_EQ(game->getValues().size(), static_cast<uint32_t>(c.cupCount));
        BaseNode* cupGroup = game->findChild(NameId("Scene"), 1)->findChild(NameId("Cup"), 1);
        for (uint32_t i = 0; i < c.cupsShownAtStart.size(); ++i) {
            const char wanted = c.cupsShownAtStart[i];
            if (wanted == '?') continue;
            // Only cups whose letter is not ? are checked; in FewerTokens the third cup keeps the
            // visible look from its file.
            EXPECT_EQ(cupGroup->getChildren()[i]->isVisible(), wanted == 'v') << i;
        }
        // With fewer than three faces, both faces that are present are expected to stay visible.
        if (c.faces.size() < 3) {
            EXPECT_TRUE(face(game, "f1")->isVisible());
            EXPECT_TRUE(face(game, "f3")->isVisible());
        }
        const int32_t first = game->getCursor();
        press(button(game, "Button1"));
        press(button(game, "Button2"));
        press(button(game, "Button2"));
        // Back one and then forward two is a net step of one. With two cups from cursor 0 this
        // goes 1, 0, 1, and (0 + 1) % 2 = 1; with one cup every step stays at 0.
        EXPECT_EQ(game->getCursor(), (first + 1) % c.cupCount);
        press(button(game, "Button3"));
        EXPECT_EQ(game->getResult(), 1);
        // The value taken is whatever the cup under the cursor holds.
        EXPECT_EQ(game->getValue(), game->getValues()[static_cast<uint32_t>(game->getCursor())]);
        if (c.cupCount == 1) {
            // With a single cup, the one value dealt is 1.
            EXPECT_EQ(game->getValue(), 1);
        }
        ASSERT_TRUE(opener.waitUntilClosed());
        EXPECT_EQ(opener.levelReturns(), ++returns);
    }
}

}  // namespace
}  // namespace velmora
