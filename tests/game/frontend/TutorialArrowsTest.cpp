// Every arrow of every tutorial script, drawn over the screen that runs the script (the shop, the
// HUD, the city map) as the tutorial draws it, against the texts of that screen's buttons: an
// arrow that points at a button must not hide what another button says, nor what it points at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Utf.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/frontend/MapScene.h"
#include "game/screens/Tutorial.h"
#include "tests/game/screens/PopupTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// A screen-space box grown point by point; it stays empty until its first point, and an empty box
// overlaps nothing, so a text or arrow that draws nothing never counts as a hit.
struct DrawnRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool empty = true;

    // The first point sets both corners; later ones only widen them, so adding (10,5) and then
    // (4,8) gives (4,5)-(10,8).
    void add(float x, float y) {
        if (empty) {
            x0 = x1 = x;
            y0 = y1 = y;
            empty = false;
            return;
        }
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // The point is given in the node's own coordinates and carried through its absolute transform,
    // so boxes from different nodes of the scene compare in one space.
    void add(const BaseNode* node, float x, float y) {
        vector3d point(x, y, 0.0f);
        node->getAbsoluteTransform().transformVector(point);
        add(point.x, point.y);
    }
    // Overlap by more than a pixel's rounding.
    bool overlaps(const DrawnRect& other) const {
        // Both boxes must hold points and share more than one pixel on each axis: spans 0-10 and
        // 9-20 share exactly 1 in x, which is not an overlap.
        return !empty && !other.empty && std::min(x1, other.x1) - std::max(x0, other.x0) > 1.0f &&
               std::min(y1, other.y1) - std::max(y0, other.y0) > 1.0f;
    }
    // Corners are cut to whole pixels for the failure messages only; the overlap test uses the
    // exact values.
    std::string describe() const {
        return "(" + std::to_string(static_cast<int>(x0)) + "," +
               std::to_string(static_cast<int>(y0)) + ")-(" + std::to_string(static_cast<int>(x1)) +
               "," + std::to_string(static_cast<int>(y1)) + ")";
    }
};

// Where the glyphs of the text are drawn.
DrawnRect inkOf(const TextNode* text) {
    DrawnRect box;
    // Every corner of every glyph quad goes through the text's transform; a text with no quads
    // yields an empty box and is later left out of the captions.
    for (const QuadBlock& quad : text->getGlyphQuads()) {
        for (const auto& vertex : quad.vertices)
            box.add(text, vertex.position.x, vertex.position.y);
    }
    return box;
}

// A control's template root is searched on top of its children, because the texts a button draws
// can live under that root rather than among its children.
void collectButtonTexts(BaseNode* node, std::vector<TextNode*>& out) {
    if (node == nullptr) return;
    if (auto* text = kindCast<TextNode>(node)) out.push_back(text);
    if (auto* control = kindCast<ControlNode>(node))
        collectButtonTexts(control->getTemplateRoot(), out);
    for (BaseNode* child : node->getChildren())
        collectButtonTexts(child, out);
}

// One caption per drawn text of a button, so a button with two texts gives two captions with the
// same name.
struct Caption {
    std::string button;
    DrawnRect ink;
};

// The buttons a player can see on the screen (and the skip button, which the tutorial shows),
// each with where its caption is drawn.
void collectCaptions(BaseNode* node, bool shown, std::vector<Caption>& out) {
    if (node == nullptr) return;
    const bool skip = node->getName() == NameId("SkipTutorialButton");
    // A node counts only while every node above it is visible; the skip button overrides just its
    // own visibility, since the walk has already stopped at any hidden node above it.
    shown = (shown && node->isVisible()) || skip;
    if (!shown) return;
    // A button ends the walk: its texts become captions and nothing under it is searched for
    // further buttons.
    if (auto* button = kindCast<ButtonNode>(node)) {
        std::vector<TextNode*> texts;
        collectButtonTexts(button, texts);
        for (TextNode* text : texts) {
            const DrawnRect ink = inkOf(text);
            if (!ink.empty) out.push_back({button->getName().getString().c_str(), ink});
        }
        return;
    }
    for (BaseNode* child : node->getChildren())
        collectCaptions(child, true, out);
}

class TutorialArrows : public testing::Test {
protected:
    // The arrow template must be found here because each check clones it from this collection.
    void SetUp() override {
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(game.start());
        templates = game.layer->getTemplateCollection();
        ASSERT_NE(templates, nullptr);
        ASSERT_NE(templates->findTemplate(NameId("TutorialArrow")), nullptr);
    }

    // An empty pointer means the file could not be opened or read as a script; the test asserts on
    // that.
    RefPtr<GTutorialScript> script(const std::string& file) {
        auto reader =
            RefPtr<CXMLReader>::adopt(game.game.device()->getFileSystem()->createXMLReader(
                fromUtf8(string(("levels/tutorials/" + file).c_str()))));
        auto loaded = RefPtr<GTutorialScript>::adopt(new GTutorialScript());
        if (!reader || !loaded->load(reader.get(), nullptr)) return {};
        return loaded;
    }

    // The arrow as the tutorial draws it under the host's Scene: where its picture lies.
    DrawnRect arrowOver(BaseNode* scene, const GTutorialArrow& record) {
        // The clone is placed under the scene, so it takes the scene's transform, as the
        // tutorial's arrow does.
        BaseNode* arrow = templates->findTemplate(NameId("TutorialArrow"))
                              ->clone(scene, scene->getSceneManager());
        if (arrow == nullptr) return {};
        arrow->setVisible(true);
        arrow->setPosition(record.position);
        arrow->setRotation(record.rotation);
        // The transform is refreshed after position and rotation are set; without it the children
        // would still carry the template's placement.
        arrow->updateTransform();
        DrawnRect box;
        // Each picture's four corners are carried through its transform, so a rotated arrow yields
        // the upright box around it, a little larger than the picture.
        for (BaseNode* picture : arrow->getChildren()) {
            picture->updateTransform();
            const vector3d size = picture->getBounds();
            for (const float x : {0.0f, size.x}) {
                for (const float y : {0.0f, size.y})
                    box.add(picture, x, y);
            }
        }
        // Removed again so the clones of earlier records do not stay in the scene.
        scene->removeChild(arrow);
        return box;
    }

    test::PopupGame game;
    TemplateCollectionNode* templates = nullptr;
};

TEST_F(TutorialArrows, NoArrowHidesTheCaptionOfAButtonOnItsScreen) {
    // The screens that run the scripts, by the script's name, each shown as the game shows
    // it, one over the other (the map fills its buttons' captions then).
    SceneNode* map = game.open(GMapScene::kSceneFile, false);
    ASSERT_NE(map, nullptr);
    SceneNode* shop = game.open(u"scenes/GameShopScene.vscn", false);
    ASSERT_NE(shop, nullptr);
    SceneNode* hud = game.open(u"scenes/GamePlayScene.vscn", false);
    ASSERT_NE(hud, nullptr);
    struct Host {
        const char* prefix;
        SceneNode* scene;
    };
    // Prefixes are tried in this order and the empty one matches every name, so it must stay last:
    // any file not starting with ShopLevel or MapLevel goes to the HUD.
    const Host hosts[] = {{"ShopLevel", shop}, {"MapLevel", map}, {"", hud}};

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(VELMORA_TEST_BUILD_DIR) / "assets" / "levels" / "tutorials"))
        files.push_back(entry.path().filename().string());
    // Directory order is not fixed, so sorting keeps the reported list in the same order from run
    // to run.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);

    std::vector<std::string> hidden;
    int32_t arrows = 0;
    for (const std::string& file : files) {
        const Host* host = nullptr;
        for (const Host& row : hosts) {
            // rfind from position 0 returns 0 only when the name starts with the prefix.
            if (file.rfind(row.prefix, 0) == 0) {
                host = &row;
                break;
            }
        }
        ASSERT_NE(host, nullptr) << file;
        BaseNode* scene = host->scene->findChild(NameId("Scene"), 0);
        ASSERT_NE(scene, nullptr) << file;
        // Transforms are refreshed before the captions are read, so every glyph box reflects where
        // the scene now places it.
        scene->updateTransform();
        std::vector<Caption> captions;
        collectCaptions(scene, true, captions);
        ASSERT_FALSE(captions.empty()) << file;
        const RefPtr<GTutorialScript> read = script(file);
        ASSERT_TRUE(read) << file;
        // Every arrow of every hint is compared with every caption, and each hit is recorded
        // rather than failing at once, so one run lists them all.
        for (uint32_t h = 0; h < read->getHintCount(); ++h) {
            for (const GTutorialArrow& record : read->getHint(h)->getArrows()) {
                ++arrows;
                const DrawnRect arrow = arrowOver(scene, record);
                ASSERT_FALSE(arrow.empty) << file;
                for (const Caption& caption : captions) {
                    if (arrow.overlaps(caption.ink))
                        hidden.push_back(file + " hint " + std::to_string(h) + ": the arrow " +
                                         arrow.describe() + " over the caption of " +
                                         caption.button + " " + caption.ink.describe());
                }
            }
        }
    }
    // These lower bounds stop the test from passing with nothing checked if scripts or arrows
    // stopped being found.
    EXPECT_GE(arrows, 15);
    std::string all;
    for (const std::string& line : hidden)
        all += "\n  " + line;
    EXPECT_TRUE(hidden.empty()) << hidden.size() << " captions hidden:" << all;
}

}  // namespace
}  // namespace velmora
