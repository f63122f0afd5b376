// The player selection and the name entry played through the fake window system: which row
// is lit, what a typed name keeps, and how a long name fits the menu and the list.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/content/ProfileManager.h"
#include "engine/core/Utf.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/EditNode.h"
#include "engine/ui/ListNode.h"
#include "engine/video/Font.h"
#include "game/base/TextFitting.h"
#include "game/frontend/SelectPlayerScene.h"
#include "tests/game/screens/PopupTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

class PlayerScreens : public testing::Test {
protected:
    void SetUp() override {
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(game.start());
    }

    BaseNode* find(const char* name) const {
        return test::GameHarness::findNode(game.current(), name);
    }

    // The menu's "Change player" clicked; true once the selection is on top.
    bool openSelection() {
        game.click(test::GameHarness::findNode(game.menu, "ChangePlayerButton"));
        game.settle(20);
        return game.current() != nullptr &&
               game.current()->getTypeId() == kNodeTypeIdSelectPlayerScene;
    }

    ListNode* list() const { return kindCast<ListNode>(find("PlayersList")); }

    // The rows that show as picked: their highlight at (nearly) full strength, more than a
    // hovered row's, and drawn in front of the list's frame (behind it, it is never seen).
    std::string litRows() const {
        ListNode* players = list();
        if (players == nullptr) return "no list";
        const BaseNode* frame = test::GameHarness::findNode(players->getTemplateRoot(), "Frame");
        const float frameZ =
            frame != nullptr ? frame->getAbsoluteTransform().getTranslation().z : -1000.0f;
        std::string rows;
        for (int32_t i = 0; i < players->getElementCount(); ++i) {
            BaseNode* row = players->getElement(i);
            if (!row->isVisible()) continue;
            const BaseNode* highlight = row->findChild(NameId("Highlight"), 1);
            if (highlight == nullptr) continue;
            const bool strong = highlight->getAbsoluteTint().getAlpha() >= 0xC0;
            const bool inFront = highlight->getAbsoluteTransform().getTranslation().z > frameZ;
            if (strong && inFront) rows += std::to_string(i);
        }
        return rows;
    }

    void clickRow(int32_t row) { game.click(list()->getElement(row)); }

    // Characters typed into the focused control, as the window system sends typed text.
    void type(const std::u16string& text) {
        // An edit field ignores keys for a tenth of a second after its text is set by code.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (const char16_t c : text) {
            game.game.backend()->pushMessage(
                makeKeyMessage(PlatformMessageType::KeyDown, 0, c, KeyModifiers{}));
            while (game.game.backend()->getPendingMessageCount() > 0)
                game.game.device()->run();
        }
        game.settle(5);
    }

    std::u16string fieldText() const {
        auto* edit = kindCast<EditNode>(find("NameEdit"));
        return edit != nullptr ? std::u16string(edit->getText().c_str()) : u"<none>";
    }

    std::string note() const {
        auto* text = kindCast<TextNode>(find("NameNote"));
        return text != nullptr ? std::string(toUtf8(text->getDisplayText()).c_str()) : "<none>";
    }

    test::PopupGame game;
};

// The picked player's row is lit, the first row too, and never two rows at once: not after a
// click on another row, not after a new player is added.
TEST_F(PlayerScreens, OnlyThePickedPlayersRowIsLit) {
    CProfileManager* profiles = game.game.device()->getProfileManager();
    profiles->addProfile(stringw(u"Jon"));
    ASSERT_TRUE(openSelection());
    EXPECT_EQ(litRows(), "0");  // Mira, the current player

    clickRow(1);
    EXPECT_EQ(list()->getSelectedItem(), 1);
    EXPECT_EQ(litRows(), "1");
    clickRow(0);
    EXPECT_EQ(litRows(), "0");

    game.click(find("NewPlayerButton"));
    game.settle(20);
    ASSERT_EQ(game.current()->getTypeId(), kNodeTypeIdSelectPlayerInputNameScene);
    type(u"Cy");
    game.click(find("OkButton"));
    game.settle(20);
    ASSERT_EQ(game.current()->getTypeId(), kNodeTypeIdSelectPlayerScene);
    EXPECT_EQ(list()->getSelectedItem(), 2);
    EXPECT_EQ(litRows(), "2");
    // Delete asks about the lit row only.
    EXPECT_TRUE(kindCast<ControlNode>(find("DeletePlayerButton"))->isEnabled());
}

// What the name's font cannot draw is left out at entry and the note says so; typing past the
// longest name says that a name cannot be longer.
TEST_F(PlayerScreens, TheNameEntryRefusesWhatItCannotShowAndSaysWhenANameIsFull) {
    ASSERT_TRUE(openSelection());
    game.click(find("NewPlayerButton"));
    game.settle(20);
    ASSERT_EQ(game.current()->getTypeId(), kNodeTypeIdSelectPlayerInputNameScene);
    EXPECT_EQ(note(), "");

    struct Row {
        const char16_t* typed;
        std::u16string kept;
        const char* note;
    };
    const std::u16string longName(100, u'a');
    for (const Row& row : {Row{u"Mira\U0001F600", u"Mira", "Letters the game cannot show"},
                           Row{u"Ann\u4E2D", u"Ann", "Letters the game cannot show"},
                           Row{u"Z\u00E9lie", u"Z\u00E9lie", ""},
                           Row{longName.c_str(), std::u16string(32, u'a'), "32 letters"}}) {
        SCOPED_TRACE(toUtf8(stringw(row.typed)).c_str());
        auto* edit = kindCast<EditNode>(find("NameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(stringw());
        game.settle(20);
        type(row.typed);
        EXPECT_EQ(fieldText(), row.kept);
        if (row.note[0] == 0) {
            EXPECT_EQ(note(), "");
        } else {
            EXPECT_NE(note().find(row.note), std::string::npos) << note();
        }
    }
}

// A name as long as a name can be, of the widest letter, stays inside the menu's panel and the
// list's row.
TEST_F(PlayerScreens, TheLongestWidestNameFitsTheMenuAndTheList) {
    CProfileManager* profiles = game.game.device()->getProfileManager();
    const stringw widest(std::u16string(32, u'W').c_str());
    profiles->addProfile(widest);
    profiles->setCurrentProfile(profiles->getProfileCount() - 1);
    // Back to the menu by its selection's OK: the greeting is written for the new player.
    ASSERT_TRUE(openSelection());
    game.click(find("OkButton"));
    game.settle(30);
    ASSERT_EQ(game.current(), game.menu);
    auto* welcome = kindCast<TextNode>(test::GameHarness::findNode(game.menu, "WelcomeText"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_NE(std::string(toUtf8(welcome->getDisplayText()).c_str()).find("WWW"),
              std::string::npos);
    EXPECT_LE(textWidthIn(welcome->getDisplayText(), welcome->getFont(), welcome->getFontScale()),
              welcome->getBounds().x);

    ASSERT_TRUE(openSelection());
    for (int32_t i = 0; i < list()->getElementCount(); ++i) {
        BaseNode* row = list()->getElement(i);
        if (!row->isVisible()) continue;
        auto* name = kindCast<TextNode>(row->findChild(NameId("Text"), 1));
        ASSERT_NE(name, nullptr);
        EXPECT_LE(textWidthIn(name->getDisplayText(), name->getFont(), name->getFontScale()),
                  name->getBounds().x)
            << toUtf8(name->getDisplayText()).c_str();
    }
}

}  // namespace
}  // namespace velmora
