// The front-end screens' own rules: the statistics text, player names, deleting without a
// selection, the option buttons and the logos' skip rule.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Dictionary.h"
#include "engine/content/ProfileManager.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Utf.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/base/LogosList.h"
#include "game/frontend/CreditsScene.h"
#include "game/frontend/FrontendHelpers.h"
#include "game/frontend/LogosScene.h"
#include "game/frontend/OptionsScene.h"
#include "game/frontend/SelectPlayerScene.h"
#include "tests/game/application/AppTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// The table pins the layout: "fps: " then the rate unpadded, a newline, then "ms:" with the
// milliseconds right-aligned in three places. For example 7 gives "ms:  7", 42 gives "ms: 42" and
// 120 fills all three as "ms:120"; zero for both is covered too.
TEST(DebugStatsScene, TheMillisecondsFillThreePlaces) {
    struct Row {
        int32_t fps;
        uint32_t ms;
        const char16_t* text;
    };
    for (const Row& row : {Row{60, 7, u"fps: 60\nms:  7"}, Row{59, 42, u"fps: 59\nms: 42"},
                           Row{12, 120, u"fps: 12\nms:120"}, Row{0, 0, u"fps: 0\nms:  0"}}) {
        // On failure the formatted text is printed as UTF-8 so the actual layout shows beside the
        // mismatch.
        EXPECT_TRUE(GDebugStatsScene::formatStats(row.fps, row.ms).equalsChars(row.text))
            << toUtf8(GDebugStatsScene::formatStats(row.fps, row.ms)).c_str();
    }
}

// A fresh scene reports an update interval of 0. Entering creates the stats text node, which
// starts out as "0".
TEST(DebugStatsScene, EnteringAgainReplacesTheText) {
    auto scene = RefPtr<GDebugStatsScene>::adopt(new GDebugStatsScene(NameKey(), nullptr, nullptr));
    EXPECT_EQ(scene->getUpdateInterval(), 0);
    auto enter = RefPtr<CEventSceneTransitionIn>::adopt(
        new CEventSceneTransitionIn(nullptr, scene.get(), true));
    scene->OnTransitionIn(enter.get());
    TextNode* first = scene->getStatsText();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getText().equalsChars(u"0"));
    // The same transition event is sent a second time; the scene must swap its text node rather
    // than add one, so exactly one child remains.
    scene->OnTransitionIn(enter.get());
    EXPECT_NE(scene->getStatsText(), nullptr);
    EXPECT_EQ(scene->getChildren().size(), 1u);
}

// Rows: surrounding spaces and a tab are trimmed, a newline and an escape inside are dropped, a
// 36-character name keeps its first 32, and a name made only of control characters ends up empty.
TEST(PlayerNames, AreCutToThirtyTwoCharactersWithoutControlCharacters) {
    struct Row {
        const char16_t* typed;
        const char16_t* kept;
    };
    for (const Row& row :
         {Row{u"Mira", u"Mira"}, Row{u"  Mira \t", u"Mira"}, Row{u"Mi\nra\x1b", u"Mira"},
          Row{u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"},
          Row{u"\x01\x02", u""}}) {
        EXPECT_TRUE(cleanPlayerName(stringw(row.typed)).equalsChars(row.kept))
            << toUtf8(stringw(row.typed)).c_str();
    }
}

// 32 code units at most, and never half of a surrogate pair (U+1F483 is D83D DC83).
TEST(PlayerNames, KeepSurrogatePairsWholeAtTheLengthLimit) {
    // Thirty-one units plus a two-unit pair make 33, one past the limit, so the whole pair goes;
    // thirty plus the pair is exactly 32 and fits.
    const std::u16string thirty(30, u'a');
    const std::u16string thirtyOne(31, u'a');
    const std::u16string pair = u"\xD83D\xDC83";
    struct Row {
        std::u16string typed;
        std::u16string kept;
    };
    for (const Row& row : {
             Row{thirtyOne + pair, thirtyOne},            // the pair straddles the limit
             Row{thirty + pair + u"b", thirty + pair},    // the pair ends on the limit
             Row{thirtyOne + pair + u"b", thirtyOne},     // nothing after a cut pair
             Row{u"\x01" + thirtyOne + pair, thirtyOne},  // a dropped control shifts it
             Row{pair + u"Mira", pair + u"Mira"},         // a pair first
             Row{u"Mi\xD83Dra", u"Mira"},                 // a lone high surrogate
             Row{u"Mi\xDC83ra", u"Mira"},                 // a lone low surrogate
             Row{thirtyOne + u"\xD83D", thirtyOne},       // a high surrogate at the end
         }) {
        // Converting through c_str works here because none of the rows holds an embedded null
        // unit.
        const stringw kept = cleanPlayerName(stringw(row.typed.c_str()));
        EXPECT_TRUE(kept.equalsChars(row.kept.c_str()))
            << toUtf8(stringw(row.typed.c_str())).c_str();
        // Besides the exact text, every row's result must stay within kMaxPlayerNameLength.
        EXPECT_LE(kept.size(), kMaxPlayerNameLength);
    }
}

// Because the dictionary defines Yes, an unescaped "%Yes%" would expand to "Oui";
// escapeDictionaryText must keep it and the lone "%" after 100 exactly as typed.
TEST(PlayerNames, AreShownAsTypedNeverAsDictionaryReferences) {
    CDictionary dictionary;
    dictionary.setText("Yes", stringw(u"Oui"));
    const stringw name(u"%Yes% 100%");
    EXPECT_TRUE(dictionary.expandText(escapeDictionaryText(name)).equalsChars(u"%Yes% 100%"));
}

// Two profiles exist and no row is selected, so deleting must leave the count at two.
TEST(SelectPlayerScene, DeleteWithoutASelectionRemovesNobody) {
    test::GameHarness game;
    ASSERT_TRUE(game.init());
    game.addCurrentPlayer(u"Ada");
    game.addCurrentPlayer(u"Bo");
    auto scene =
        RefPtr<GSelectPlayerScene>::adopt(new GSelectPlayerScene(NameKey(), nullptr, nullptr));
    scene->deleteSelectedPlayer();
    EXPECT_EQ(game.device()->getProfileManager()->getProfileCount(), 2);
    // A "Yes" from the question changes nothing either.
    auto yes = RefPtr<CEventSceneManagerSignal>::adopt(new CEventSceneManagerSignal(0));
    // The handler still reports the result as handled (true) while the profile count stays at two.
    EXPECT_TRUE(scene->OnMessageBoxResult(yes.get()));
    EXPECT_EQ(game.device()->getProfileManager()->getProfileCount(), 2);
}

// The existing "Mira" is also refused when padded with a space and a newline, so the comparison is
// made after the name is cleaned.
TEST(SelectPlayerInputNameScene, NamesMustBeNewAndNotEmpty) {
    test::GameHarness game;
    ASSERT_TRUE(game.init());
    game.addCurrentPlayer(u"Mira");
    EXPECT_FALSE(GSelectPlayerInputNameScene::isNameAcceptable(stringw(u"")));
    EXPECT_FALSE(GSelectPlayerInputNameScene::isNameAcceptable(stringw(u"  ")));
    EXPECT_FALSE(GSelectPlayerInputNameScene::isNameAcceptable(stringw(u"Mira")));
    EXPECT_FALSE(GSelectPlayerInputNameScene::isNameAcceptable(stringw(u" Mira\n")));
    // Names differing only in case are different players.
    EXPECT_TRUE(GSelectPlayerInputNameScene::isNameAcceptable(stringw(u"mira")));
}

// A new button reads as off. Setting it on writes "%Options_On%" as its text, and isOptionOn then
// reports on. Null is accepted by both calls and reads as off.
TEST(OptionsScene, AButtonIsOnExactlyWithTheOnTemplate) {
    auto button = RefPtr<ButtonNode>::adopt(new ButtonNode(NameKey(), nullptr, nullptr));
    EXPECT_FALSE(GOptionsScene::isOptionOn(button.get()));
    GOptionsScene::setOptionButton(button.get(), true);
    EXPECT_TRUE(GOptionsScene::isOptionOn(button.get()));
    EXPECT_TRUE(button->getText().equalsChars(u"%Options_On%"));
    GOptionsScene::setOptionButton(button.get(), false);
    EXPECT_FALSE(GOptionsScene::isOptionOn(button.get()));
    GOptionsScene::setOptionButton(nullptr, true);
    EXPECT_FALSE(GOptionsScene::isOptionOn(nullptr));
}

// Skipping zeroes the countdown and clears the skippable state. Two further calls to showNextLogo
// follow: the first still succeeds, the second fails because the list is spent.
TEST(LogosScene, OnlySkippableLogosAreSkipped) {
    test::GameHarness game;
    ASSERT_TRUE(game.init());
    auto scene = RefPtr<GLogosScene>::adopt(new GLogosScene(NameKey(), nullptr, nullptr));
    // The first logo of the built list is skippable and shows 2200 ms.
    ASSERT_TRUE(scene->showNextLogo());
    EXPECT_TRUE(scene->isSkippable());
    EXPECT_TRUE(scene->skipLogo());
    EXPECT_EQ(scene->getCountdown(), 0);
    EXPECT_FALSE(scene->isSkippable());
    // The list runs out: the last picture fades for a second, then the intro comes.
    ASSERT_TRUE(scene->showNextLogo());
    EXPECT_FALSE(scene->showNextLogo());
    EXPECT_TRUE(scene->isFinished());
    // Once finished, the countdown is set to 1000 for the final fade.
    EXPECT_EQ(scene->getCountdown(), 1000);
}

TEST(LogosScene, ANonSkippableLogoIgnoresTheSkip) {
    test::GameHarness game;
    ASSERT_TRUE(game.init());
    // The harness's shared logo list is edited before the scene is built, so the scene reads the
    // changed flag.
    game.app()->getLogosList()->logos[0].skippable = false;
    auto scene = RefPtr<GLogosScene>::adopt(new GLogosScene(NameKey(), nullptr, nullptr));
    ASSERT_TRUE(scene->showNextLogo());
    const int32_t before = scene->getCountdown();
    // skipLogo still returns true for a logo that cannot be skipped, but it leaves the countdown
    // where it was.
    EXPECT_TRUE(scene->skipLogo());
    EXPECT_EQ(scene->getCountdown(), before);
}

}  // namespace
}  // namespace velmora
