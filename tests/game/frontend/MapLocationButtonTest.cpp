// The map's level button on the game's own templates: the star of each rank, the star kept
// through template switches, hidden while the level is locked, and the level index it keeps in
// scene files.
#include <gtest/gtest.h>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/base/ContentLoading.h"
#include "game/frontend/MapLocationButton.h"
#include "tests/game/application/AppTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// Each test gets a started game whose main scene manager holds the real template collection, so
// the buttons built here instantiate the game's own MapButton templates and star images.
class MapLocationButtonTest : public testing::Test {
protected:
    void SetUp() override {
        // Pictures load (with their sizes only), so the stars have images.
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(game.init());
        // The intro loads the template collection.
        for (int i = 0; i < 400 && templates() == nullptr; ++i)
            game.update(30);
        // A second wait, this time for the MapButton template inside the collection the first wait
        // found; each wait allows at most 400 updates of 30 ms, which is 12 s of game time.
        for (int i = 0; i < 400 && templates()->findTemplate(NameId("MapButton")) == nullptr; ++i)
            game.update(30);
        ASSERT_NE(templates()->findTemplate(NameId("MapButton")), nullptr);
    }

    SceneManager* layer() const { return game.app()->getMainSceneManager(); }
    TemplateCollectionNode* templates() const { return layer()->getTemplateCollection(); }

    // Buttons start with no parent, and adopt takes over the reference from new. Setting the
    // template name builds the look, since the tests read the star sprite right after this
    // returns.
    RefPtr<GMapLocationButton> makeButton(const char* templateName) {
        auto button =
            RefPtr<GMapLocationButton>::adopt(new GMapLocationButton(NameKey(), nullptr, layer()));
        button->setTemplateName(NameId(templateName));
        return button;
    }

    // Loads the atlas texture a rank should show, or returns null when starImageFor has no file
    // for that rank. The texture is stored in held so the raw pointer stays valid, but only until
    // the next call replaces it.
    CAtlasTexture* starImage(int32_t rank) {
        const char16_t* file = GMapLocationButton::starImageFor(rank);
        if (file == nullptr) return nullptr;
        held = loadContentAs<CAtlasTexture>(game.app()->getContentManager(),
                                            kContentTypeAtlasTexture, stringw(file));
        return held.get();
    }

    test::GameHarness game;
    RefPtr<CAtlasTexture> held;
};

TEST_F(MapLocationButtonTest, EachRankShowsItsStar) {
    auto button = makeButton("MapButton");
    ASSERT_NE(button->getStarSprite(), nullptr);
    // The out-of-range ranks 0, -1 and 4 are stored as given but clear the image; the closing 2
    // shows that a star comes back after them.
    for (int32_t rank : {1, 2, 3, 0, -1, 4, 2}) {
        SCOPED_TRACE(rank);
        button->setStars(rank);
        EXPECT_EQ(button->getStars(), rank);
        CAtlasTexture* expected = starImage(rank);
        // This also checks starImageFor itself: it has a file for exactly the ranks 1 to 3.
        EXPECT_EQ(expected != nullptr, rank >= 1 && rank <= 3);
        EXPECT_EQ(button->getStarSprite()->getImage(), expected);
    }
}

// The current look is another template; each instantiation shows the stored star again.
TEST_F(MapLocationButtonTest, TheStarSurvivesBecomingCurrentAndBack) {
    auto button = makeButton("MapButton");
    button->setStars(2);
    CAtlasTexture* silver = starImage(2);
    ASSERT_NE(silver, nullptr);
    // Kept only for its address, to show that the current template builds a new star sprite.
    SpriteNode* before = button->getStarSprite();
    // Becoming current swaps the button to the MapButtonCurrent template and applies the stored
    // rank 2 to the new sprite; switching back does the same with MapButton.
    button->setCurrent(true);
    EXPECT_EQ(button->getTemplateName(), NameId("MapButtonCurrent"));
    ASSERT_NE(button->getStarSprite(), nullptr);
    EXPECT_NE(button->getStarSprite(), before);
    EXPECT_EQ(button->getStarSprite()->getImage(), silver);
    button->setCurrent(false);
    EXPECT_EQ(button->getTemplateName(), NameId("MapButton"));
    EXPECT_EQ(button->getStarSprite()->getImage(), silver);
}

TEST_F(MapLocationButtonTest, ALockedLevelShowsNoStar) {
    auto button = makeButton("MapButton");
    // Rank 0 is included to show that visibility follows the enabled flag alone: an enabled button
    // shows its star sprite even when its rank gives no image.
    for (int32_t rank : {3, 0}) {
        SCOPED_TRACE(rank);
        button->setStars(rank);
        button->setEnabled(false);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->getStarSprite()->isVisible());
        button->setEnabled(true);
        EXPECT_TRUE(button->getStarSprite()->isVisible());
    }
}

// Templates without a star sprite: the rank is only kept, and shown once a template has one.
TEST_F(MapLocationButtonTest, WithoutAStarSpriteTheRankIsOnlyKept) {
    // A template named OddMapButton whose child named Star is a ControlNode rather than a
    // SpriteNode, so the button finds no star sprite in it; CaptionButton is a game template with
    // no star sprite at all.
    auto odd = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, layer()));
    odd->setName(NameId("OddMapButton"));
    auto notASprite = RefPtr<ControlNode>::adopt(new ControlNode(NameKey(), odd.get(), layer()));
    notASprite->setName(NameId("Star"));
    templates()->addChild(odd.get());
    for (const char* name : {"CaptionButton", "OddMapButton"}) {
        SCOPED_TRACE(name);
        auto button = makeButton(name);
        ASSERT_NE(button->getTemplateRoot(), nullptr);
        EXPECT_EQ(button->getStarSprite(), nullptr);
        // With no sprite, the rank and the enabled flag are only stored, and neither call fails.
        button->setStars(3);
        EXPECT_EQ(button->getStars(), 3);
        button->setEnabled(false);
        EXPECT_FALSE(button->isEnabled());
        button->setEnabled(true);
        // Switching to a template that has a star sprite shows the kept rank 3 at once.
        button->setTemplateName(NameId("MapButton"));
        ASSERT_NE(button->getStarSprite(), nullptr);
        EXPECT_EQ(button->getStarSprite()->getImage(), starImage(3));
    }
    // Taken out of the collection again once both templates have been checked.
    templates()->removeChild(odd.get());
}

TEST_F(MapLocationButtonTest, TheLevelIndexIsSavedLoadedAndCopied) {
    auto button = makeButton("MapButton");
    // The index is a registered property, yet a button still holding its default value saves no
    // key for it.
    EXPECT_GE(button->getPropertyTable().indexOf(string("AssociatedLevelIndex")), 0);
    RefPtr<IPropertyData> value;
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    button->saveProperties(saved.get());
    EXPECT_FALSE(findPropertyKey(*saved, "AssociatedLevelIndex", value));

    struct Row {
        RefPtr<IPropertyData> stored;  // null: the key is absent
        int32_t loaded;
    };
    // The rows are loaded in order on one button: an int 7 is taken, an absent key leaves the 7
    // from the row before, the string "12" is not converted and gives 0, and -1 is kept as it is.
    const Row rows[] = {
        {RefPtr<IPropertyData>::adopt(new CPropertyDataInt(7)), 7},
        {RefPtr<IPropertyData>(), 7},
        {RefPtr<IPropertyData>::adopt(new CPropertyDataString(string("12"))), 0},
        {RefPtr<IPropertyData>::adopt(new CPropertyDataInt(-1)), -1},
    };
    for (const Row& row : rows) {
        auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
        if (row.stored) collection->setProperty(string("AssociatedLevelIndex"), row.stored);
        button->loadProperties(collection.get());
        EXPECT_EQ(button->AssociatedLevelIndex, row.loaded);
    }
    // A value that has been set is saved as an int property, and clone copies it into a node of
    // the same kind.
    button->AssociatedLevelIndex = 4;
    saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    button->saveProperties(saved.get());
    ASSERT_TRUE(findPropertyKey(*saved, "AssociatedLevelIndex", value));
    EXPECT_EQ(getPropertyValue<CPropertyDataInt>(value), 4);

    RefPtr<BaseNode> copy = RefPtr<BaseNode>::adopt(button->clone(nullptr, layer()));
    ASSERT_TRUE(copy->isKindOf(kNodeTypeIdMapLocationButton));
    EXPECT_EQ(static_cast<GMapLocationButton*>(copy.get())->AssociatedLevelIndex, 4);
}

}  // namespace
}  // namespace velmora
