// Every text of every screen laid out in its box with the built fonts and the dictionary, at the
// widest case the game gives it: a line wider than its box, or more lines than its box is high,
// is an overflow. Texts the game writes at run time (greetings, headlines, names) are laid out
// with each of their possible texts, through the game's own fitting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Utf.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/Font.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/TextFitting.h"
#include "tests/game/application/AppTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// A pixel of rounding either way.
constexpr float kSlack = 1.5f;

struct Overflow {
    std::string where;
    std::string text;
    std::string why;
};

std::string pathOf(const BaseNode* node) {
    std::string path;
    for (const BaseNode* at = node; at != nullptr; at = at->getParent())
        path = std::string(at->getName().getString().c_str()) + (path.empty() ? "" : "/") + path;
    return path;
}

// Why the laid-out text does not fit its node's box; empty when it fits (or has no box).
std::string overflowOf(const TextNode* text) {
    const CFontResource* font = text->getFont();
    const vector3d box = text->getBounds();
    if (font == nullptr || text->getDisplayText().empty()) return "";
    const float scale = text->getFontScale();
    if (box.x > 0.0f) {
        for (const stringw& line : text->getLines()) {
            const float width = textWidthIn(line, font, scale);
            if (width > box.x + kSlack) {
                return "a line " + std::to_string(static_cast<int>(width)) + " wide in a box " +
                       std::to_string(static_cast<int>(box.x)) + " wide";
            }
        }
    }
    if (box.y > 0.0f) {
        const float height =
            static_cast<float>(text->getLines().size()) * font->getLineHeight() * scale;
        if (height > box.y + kSlack + font->getLineHeight() * scale * 0.25f) {
            return std::to_string(text->getLines().size()) + " lines " +
                   std::to_string(static_cast<int>(height)) + " high in a box " +
                   std::to_string(static_cast<int>(box.y)) + " high";
        }
    }
    return "";
}

void collectTexts(BaseNode* node, std::vector<TextNode*>& out) {
    if (node == nullptr) return;
    if (auto* text = kindCast<TextNode>(node)) out.push_back(text);
    if (auto* control = kindCast<ControlNode>(node)) collectTexts(control->getTemplateRoot(), out);
    for (BaseNode* child : node->getChildren())
        collectTexts(child, out);
}

class TextBoxes : public testing::Test {
protected:
    void SetUp() override {
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(game.init());
        game.addCurrentPlayer(u"Mira");
        ASSERT_NE(game.waitForScene(kNodeTypeIdMainMenuScene), nullptr);
    }

    RefPtr<SceneNode> load(const std::string& file) {
        ContentObject* loaded = game.app()->getContentManager()->load(
            kContentTypeSceneNode, fromUtf8(string(("scenes/" + file).c_str())), false);
        auto* scene = dynamic_cast<SceneNode*>(loaded);
        if (scene == nullptr && loaded != nullptr) loaded->drop();
        return RefPtr<SceneNode>::adopt(scene);
    }

    static std::string describe(const std::vector<Overflow>& found) {
        std::string all;
        for (const Overflow& o : found)
            all += "\n  " + o.where + ": \"" + o.text + "\": " + o.why;
        return all;
    }

    test::GameHarness game;
};

TEST_F(TextBoxes, EveryTextOfEveryScreenFitsItsBox) {
    const std::filesystem::path scenes =
        std::filesystem::path(VELMORA_TEST_BUILD_DIR) / "assets" / "scenes";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
        if (entry.path().extension() == ".vscn") files.push_back(entry.path().filename());
    }
    ASSERT_GT(files.size(), 20u);
    std::vector<Overflow> found;
    size_t checked = 0;
    for (const std::string& file : files) {
        const RefPtr<SceneNode> scene = load(file);
        if (!scene) continue;
        std::vector<TextNode*> texts;
        collectTexts(scene.get(), texts);
        for (TextNode* text : texts) {
            ++checked;
            const std::string why = overflowOf(text);
            if (!why.empty())
                found.push_back(
                    {file + ":" + pathOf(text), toUtf8(text->getDisplayText()).c_str(), why});
        }
    }
    EXPECT_GT(checked, 150u);
    EXPECT_TRUE(found.empty()) << found.size() << " texts overflow:" << describe(found);
}

// The texts the game writes into a box at run time, each of them, as the game fits them.
TEST_F(TextBoxes, TextsWrittenAtRunTimeFitTheirBoxes) {
    struct Row {
        const char* scene;
        const char* node;
        std::vector<std::u16string> texts;
        // The game fits this text with fitTextToWidth down to this scale (0: not fitted).
        float fitScale;
    };
    const std::u16string widestName(32, u'W');
    const std::vector<Row> rows = {
        {"LevelCompletedScene.vscn",
         "GreatingText",
         {u"%LevelCompleted_Greeting1%", u"%LevelCompleted_Greeting2%",
          u"%LevelCompleted_Greeting3%", u"%LevelCompleted_Greeting4%",
          u"%LevelCompleted_Greeting5%", u"%LevelCompleted_Fail1%", u"%LevelCompleted_Fail2%"},
         0.6f},
        {"MainMenuScene.vscn", "WelcomeText", {u"Welcome, " + widestName + u"!"}, 0.75f},
        {"GameShopScene.vscn", "BoughtText", {u"%Shop_AllBought%"}, 0.0f},
        {"SelectPlayerInputNameScene.vscn",
         "NameNote",
         {u"%InputName_Longest%", u"%InputName_LettersLeftOut%"},
         0.0f},
        {"MapScene.vscn", "MoneyLabelText", {u"%Map_Goal%\n%Map_GoalEx%\n%Map_GoalMaster%"}, 0.0f},
        {"MainMenuScene.vscn", "CreditsTipText", {u"%MainMenu_CreditsTip%"}, 0.0f},
    };
    std::vector<Overflow> found;
    for (const Row& row : rows) {
        const RefPtr<SceneNode> scene = load(row.scene);
        ASSERT_TRUE(scene) << row.scene;
        auto* text = kindCast<TextNode>(test::GameHarness::findNode(scene.get(), row.node));
        ASSERT_NE(text, nullptr) << row.scene << " " << row.node;
        for (const std::u16string& shown : row.texts) {
            text->setFontScale(1.0f);
            text->setText(stringw(shown.c_str()));
            if (row.fitScale > 0.0f) fitTextToWidth(text, row.fitScale);
            const std::string why = overflowOf(text);
            if (!why.empty())
                found.push_back({std::string(row.scene) + ":" + row.node,
                                 toUtf8(text->getDisplayText()).c_str(), why});
        }
    }
    EXPECT_TRUE(found.empty()) << found.size() << " texts overflow:" << describe(found);
}

}  // namespace
}  // namespace velmora
