// The clubs of settings 2 to 4 as built into the assets: each keeps every node, state and
// template name of the first club and draws only from its own atlas, and a level written for
// the first club opens and plays in each of them exactly as in the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/scene/NodeState.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/level/ClientNames.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/level/ObjectNode.h"
#include "game/screens/ShopScene.h"
#include "game/widgets/HeartsEffectNodes.h"
#include "tests/support/FileText.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

const fs::path kAssets(VYK_ASSETS_DIR);

using vyk::test::readWholeFile;

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

// ---- the built files --------------------------------------------------------------------------

TEST(ClubSettings, EveryClubKeepsTheFirstClubsNamesAndDrawsFromItsOwnAtlas) {
    const std::vector<std::string> scenes = {"Level.vscn", "TemplateCollection.vscn",
                                             "effects/MoneyEffect.vscn",
                                             "effects/HeartEffect.vscn"};
    const fs::path first = kAssets / "levels" / "setting1";
    for (const int setting : {2, 3, 4}) {
        const std::string prefix = "s" + std::to_string(setting) + "_";
        const fs::path folder = kAssets / "levels" / ("setting" + std::to_string(setting));
        ASSERT_TRUE(fs::exists(folder / "wgrid.bin")) << folder;
        EXPECT_EQ(readWholeFile(folder / "wgrid.bin"), readWholeFile(first / "wgrid.bin"))
            << "every club has the first club's floor plan";

        const std::string atlasName = "Setting" + std::to_string(setting);
        // The atlas description is UTF-16: its ASCII names are found once the zero bytes go.
        std::string atlas = readWholeFile(kAssets / "atlases" / (atlasName + ".xml"));
        atlas.erase(std::remove(atlas.begin(), atlas.end(), '\0'), atlas.end());
        ASSERT_FALSE(atlas.empty()) << atlasName;
        ASSERT_TRUE(fs::exists(kAssets / "atlases" / (atlasName + ".png")));
        for (const std::string& scene : scenes) {
            SCOPED_TRACE("setting " + std::to_string(setting) + " " + scene);
            const std::string mine = readWholeFile(folder / scene);
            const std::string theirs = readWholeFile(first / scene);
            ASSERT_FALSE(mine.empty());
            // The same nodes, states, templates and properties in the same order.
            for (const char* pattern :
                 {"Name=\"Name\" Value=\"([^\"]*)\"", "<State Name=\"([^\"]*)\"",
                  "Name=\"TemplateName\" Value=\"([^\"]*)\"", "<SceneNode ([^>]*)>",
                  "<(?:vector3d|vector2d) Name=\"(\\w+\" Value=\"[^\"]*)\""}) {
                std::vector<std::string> expected = matches(theirs, pattern);
                for (std::string& name : expected) {
                    if (name == "Level1Templates")
                        name = "Level" + std::to_string(setting) + "Templates";
                }
                EXPECT_EQ(matches(mine, pattern), expected) << pattern;
            }
            // Every picture is the club's own, and its atlas holds it.
            EXPECT_EQ(mine.find("s1_"), std::string::npos);
            EXPECT_EQ(mine.find("Level1.xml"), std::string::npos);
            const auto pictures = matches(mine, "Name=\"AtlasTexture\" Value=\"[./]*([^\"]*)\"");
            EXPECT_EQ(pictures.size(),
                      matches(theirs, "Name=\"AtlasTexture\" Value=\"([^\"]*)\"").size());
            for (const std::string& picture : pictures) {
                if (picture.rfind(prefix, 0) != 0) continue;
                EXPECT_NE(atlas.find("\"" + picture + "\""), std::string::npos) << picture;
            }
            EXPECT_NE(mine.find("atlases/" + atlasName + ".xml"), std::string::npos);
        }
        // What the shop shows for this club: its first dance pad and its own upgrades.
        for (const std::string icon : {"DancePad1_s", "S"}) {
            const std::vector<std::string> names =
                icon == "S" ? std::vector<std::string>{"Plants", "Mirrors", "DiscoBall", "Lights"}
                            : std::vector<std::string>{""};
            for (const std::string& name : names) {
                const std::string file = icon == "S" ? "S" + std::to_string(setting) + name + ".png"
                                                     : icon + std::to_string(setting) + ".png";
                EXPECT_TRUE(fs::exists(kAssets / "scenes/images/GameMenu/ShopIcons" / file))
                    << file;
            }
        }
    }
}

// Every club answers what the shop plays for its own upgrades: each environment chain that its
// catalogues sell (Up<n> with a typed step) has its place among EnvUpgradeButtons, drawn by a
// template of the club's collection, and pieces under the background that play Up<n>Back.
TEST(ClubSettings, EveryClubHasAPlaceAndABackStateForEachUpgradeItSells) {
    for (const int setting : {1, 2, 3, 4}) {
        SCOPED_TRACE("setting " + std::to_string(setting));
        const fs::path folder = kAssets / "levels" / ("setting" + std::to_string(setting));
        std::vector<std::string> chains;
        for (const char* catalogue : {"Upgrades.xml", "UpgradesEasy.xml"}) {
            for (const std::string& chain :
                 matches(readWholeFile(folder / catalogue), "<U Name=\"(Up[0-9])\" Type=")) {
                if (std::find(chains.begin(), chains.end(), chain) == chains.end())
                    chains.push_back(chain);
            }
        }
        ASSERT_FALSE(chains.empty());
        const std::string level = readWholeFile(folder / "Level.vscn");
        const std::string templates = readWholeFile(folder / "TemplateCollection.vscn");
        const size_t buttons = level.find("Value=\"EnvUpgradeButtons\"");
        ASSERT_NE(buttons, std::string::npos);
        const std::string places = level.substr(buttons);
        const std::string background = level.substr(0, level.find("Value=\"AppearLocations\""));
        for (const std::string& chain : chains) {
            SCOPED_TRACE(chain);
            const std::string look = "EnvUpgrade" + chain.substr(2);
            EXPECT_NE(places.find("Name=\"Name\" Value=\"" + chain +
                                  "\"/>\n\t\t\t\t<string "
                                  "Name=\"TemplateName\" Value=\"" +
                                  look + "\""),
                      std::string::npos);
            EXPECT_NE(templates.find("Name=\"Name\" Value=\"" + look + "\""), std::string::npos);
            EXPECT_NE(background.find("<State Name=\"" + chain + "Back\""), std::string::npos);
        }
    }
}

// ---- what the game plays and binds by name -----------------------------------------------------

std::string str(NameId name) {
    return std::string(name.getString().c_str());
}

// A heart-giving effect of the kind asked for whose hearts are a template of the collection.
void expectGivenHearts(BaseNode* giver, int32_t kind, TemplateCollectionNode* templates) {
    BaseNode* hearts = giver != nullptr ? giver->findChild(NameId(kGivenHeartsNode), 1) : nullptr;
    ASSERT_NE(hearts, nullptr);
    ASSERT_TRUE(hearts->isKindOf(kind));
    EXPECT_NE(
        templates->findTemplate(static_cast<GHeartsEffectNodeBase*>(hearts)->getObjTemplateID()),
        nullptr);
}

// The game plays these states as tree states on the node: they reach its children, so a look
// it holds carries all of them.
void expectTreeStates(const BaseNode* node, std::initializer_list<const char*> states) {
    bool reached = false;
    for (const BaseNode* child : node->getChildren()) {
        bool all = true;
        for (const char* state : states)
            all = all && child->findState(NameId(state)) != nullptr;
        reached = reached || all;
    }
    EXPECT_TRUE(reached) << str(node->getName()) << ": no look takes " << *states.begin();
}

// Every club as built holds, where the game looks for them, the nodes and states it plays or
// binds by name: each client's ability nodes with their looks on and off, the hearts of every
// client that gives hearts to a neighbour and of every staff member, the upgrade display of
// every location kind the shop deals in and of its staff with the states of a preview, and the
// level's places with theirs.
TEST(ClubSettings, EveryClubHoldsWhatTheGamePlaysOnItsFiguresAndObjects) {
    const auto abilityStates = {kClientAbilityStates[0], kClientAbilityStates[1]};
    const auto glowStates = {kShopPreviewStates[2], kShopPreviewStates[3]};
    for (const int setting : {1, 2, 3, 4}) {
        SCOPED_TRACE("setting " + std::to_string(setting));
        test::LevelOpener club;
        ASSERT_TRUE(club.open({.level = 1, .club = setting})) << club.failure;
        TemplateCollectionNode* templates = club.templates.get();
        ASSERT_NE(templates, nullptr);
        const ObjectConfigurations& configs = *club.configs;
        const auto figureOf = [&](NameId kind) -> BaseNode* {
            const ClientConfig* client = configs.findClient(kind);
            return client != nullptr ? templates->findTemplate(client->TemplateName) : nullptr;
        };

        // Every client: its ability nodes, each but its own ability with a look to play.
        for (const auto& node : configs.getClients()) {
            SCOPED_TRACE("client " + str(node.key));
            BaseNode* figure = figureOf(node.key);
            ASSERT_NE(figure, nullptr);
            for (const char* name : kClientAbilityNodes) {
                BaseNode* ability = figure->findChild(NameId(name), 1);
                ASSERT_NE(ability, nullptr) << name;
                if (ability->getChildren().empty()) {
                    EXPECT_STREQ(name, kClientAbilityNodes[0]);
                    continue;
                }
                expectTreeStates(ability, abilityStates);
            }
        }
        // A client with an ability of its own shows it at work: it gives a neighbour hearts
        // (the first of a pair in the level's next-place boosts), speeds its neighbours up or
        // drowns their abilities out.
        std::vector<NameId> able;
        for (const NextClientPlaceBoost& boost : club.levels->nextClientPlaceBoosts) {
            SCOPED_TRACE("giver " + str(boost.Name1));
            BaseNode* figure = figureOf(boost.Name1);
            ASSERT_NE(figure, nullptr);
            expectGivenHearts(figure->findChild(NameId(kClientAbilityNodes[0]), 1),
                              kNodeTypeIdHipHopHeartsNode, templates);
            able.push_back(boost.Name1);
        }
        for (const auto& node : configs.getClients()) {
            if (node.value->NeigbhoursServMul > 1.0f || node.value->CanDiscardNeigbhoursAbilities)
                able.push_back(node.key);
        }
        ASSERT_GE(able.size(), 3u);
        for (NameId kind : able) {
            SCOPED_TRACE("able " + str(kind));
            BaseNode* ability = figureOf(kind)->findChild(NameId(kClientAbilityNodes[0]), 1);
            ASSERT_NE(ability, nullptr);
            expectTreeStates(ability, abilityStates);
        }

        // The glow under a previewed object comes and goes.
        const auto expectGlow = [&](BaseNode* object) {
            BaseNode* glow = object->findChild(NameId(kUpgradeDisplayParts[2]), 0);
            ASSERT_NE(glow, nullptr);
            EXPECT_FALSE(glow->isVisible()) << "the shop shows it";
            expectTreeStates(glow, glowStates);
        };
        for (const auto& node : configs.getStaff()) {
            SCOPED_TRACE("staff " + str(node.key));
            BaseNode* figure = templates->findTemplate(node.value->Template);
            ASSERT_NE(figure, nullptr);
            expectGivenHearts(figure, kNodeTypeIdBoomboxHeartsEffectNode, templates);
            // Its own figure, no template: of the display only the glow (what the shop shows
            // in a figure's subtree goes when the level starts).
            expectGlow(figure);
            for (const char* state : kShopPreviewStates)
                EXPECT_NE(figure->findState(NameId(state)), nullptr) << state;
        }
        // Every location kind the club's shop sells or grants (a step's Type naming a location).
        const fs::path folder = kAssets / "levels" / ("setting" + std::to_string(setting));
        std::vector<std::string> kinds;
        for (const char* catalogue : {"Upgrades.xml", "UpgradesEasy.xml"}) {
            for (const std::string& type :
                 matches(readWholeFile(folder / catalogue), "<U Name=\"\\w+\" Type=\"(\\w+)\"")) {
                if (configs.findLocation(NameId(type.c_str())) != nullptr &&
                    std::find(kinds.begin(), kinds.end(), type) == kinds.end())
                    kinds.push_back(type);
            }
        }
        ASSERT_GE(kinds.size(), 5u);
        for (const std::string& kind : kinds) {
            SCOPED_TRACE("location " + kind);
            BaseNode* look = templates->findTemplate(NameId(kind.c_str()));
            ASSERT_NE(look, nullptr);
            for (const char* part : kUpgradeDisplayParts) {
                BaseNode* found = look->findChild(NameId(part), 0);
                ASSERT_NE(found, nullptr) << part;
                EXPECT_FALSE(found->isVisible()) << part << ": the shop shows it";
            }
            EXPECT_TRUE(
                look->findChild(NameId(kUpgradeDisplayParts[0]), 0)->isKindOf(kNodeTypeIdTextNode));
            expectGlow(look);
        }
        // The level's places: a preview starts and ends on each, a purchase bounces it, and the
        // shop gives every place the first one's appearing and disappearing.
        const array<GLocationNode*>& places = club.level->getLocations();
        ASSERT_FALSE(places.empty());
        for (GLocationNode* place : places) {
            SCOPED_TRACE("place " + str(place->getName()));
            for (const char* state :
                 {kShopPreviewStates[0], kShopPreviewStates[1], kLocationBoughtState})
                EXPECT_NE(place->findState(NameId(state)), nullptr) << state;
        }
        for (const char* state : glowStates)
            EXPECT_NE(places[0]->findState(NameId(state)), nullptr) << state;
        club.close();
    }
}

// ---- the looks a place plays by name ----------------------------------------------------------

// A child of node (node itself not counted) with the state; the template's direct children are
// the ones its place's tree states reach.
bool childHasState(const BaseNode* node, const char* state) {
    for (const BaseNode* child : node->getChildren())
        if (child->findState(NameId(state)) != nullptr) return true;
    return false;
}

// Every place of every club that takes clients (it provides a service, not an item) draws what
// the play shows on it by name: the lit, placed-on and off looks of a drag on its own parts, the
// neutral and coloured looks under its colour part where that part holds pictures (a colour-match
// badge is its own picture, shown by its tint), and each ability indicator a shipped client kind
// can light, with the states that show and hide it. The speed-up looks are wanted once a shipped
// item speeds a service up with its own look (boost type 3); no shipped item does yet, and no
// shipped client kind is a Tecktonik.
TEST(ClubSettings, EveryPlaceThatTakesClientsDrawsWhatThePlayShowsOnIt) {
    for (const int setting : {1, 2, 3, 4}) {
        SCOPED_TRACE("setting " + std::to_string(setting));
        test::LevelOpener club;
        ASSERT_TRUE(club.open({.level = 1, .club = setting})) << club.failure;
        const ObjectConfigurations& configs = *club.configs;
        bool speedsUp = false;
        for (const auto& resource : configs.getResources())
            speedsUp = speedsUp || resource.value->ClientBoostType == 3;
        std::vector<const char*> abilities;
        for (const char* ability : kAbilityIndicators)
            if (configs.findClient(NameId(ability)) != nullptr) abilities.push_back(ability);
        ASSERT_FALSE(abilities.empty());

        int places = 0;
        for (const auto& location : configs.getLocations()) {
            bool takesClients = false;
            for (const ProvidedResource& provided : location.value->ProvidedResources) {
                const ResourceConfig* resource = configs.findResource(provided.name);
                takesClients = takesClients || (resource != nullptr && resource->ItemType == 0);
            }
            if (!takesClients) continue;
            const std::string name(location.key.getString().c_str());
            SCOPED_TRACE(name);
            const BaseNode* look = club.templates->findTemplate(location.key);
            ASSERT_NE(look, nullptr);
            ++places;
            for (const char* state : kDragHighlightStates)
                EXPECT_TRUE(childHasState(look, state)) << state;
            if (speedsUp) {
                for (const char* state : kSpeedUpStates)
                    EXPECT_TRUE(childHasState(look, state)) << state;
            }
            const BaseNode* colour = look->findChild(NameId(kColourPart), 0);
            if (colour != nullptr && !colour->getChildren().empty()) {
                for (const char* state : kColourPartStates)
                    EXPECT_TRUE(childHasState(colour, state)) << state;
            }
            const BaseNode* row = look->findChild(NameId(kIndicatorRow), 0);
            if (row == nullptr) continue;
            for (const char* ability : abilities) {
                const BaseNode* indicator = row->findChild(NameId(ability), 0);
                ASSERT_NE(indicator, nullptr) << ability;
                EXPECT_FALSE(indicator->isVisible()) << ability << " shows before its ability";
                for (const char* state : kIndicatorStates)
                    EXPECT_NE(indicator->findState(NameId(state)), nullptr)
                        << ability << " " << state;
            }
        }
        EXPECT_GE(places, 4) << "the pads, the fitness place, the massage table, the desk";
    }
}

// ---- a first-club level in every club ---------------------------------------------------------

struct ClubCase {
    int setting;
    int32_t level;
};

class ClubSettingsPlay : public testing::TestWithParam<ClubCase> {};

// Drinks (level 3), the masseur (6) and the super pad (9): the same seed plays the same day in
// the other club as in the first, and the player wins it.
TEST_P(ClubSettingsPlay, AFirstClubLevelPlaysTheSameDayInTheClub) {
    const ClubCase c = GetParam();
    test::PlayResult results[2];
    for (const int setting : {1, c.setting}) {
        SCOPED_TRACE("setting " + std::to_string(setting));
        test::LevelOpener club;
        ASSERT_TRUE(club.open(
            {.level = c.level, .club = setting, .seed = 7, .started = true, .creditsMoney = true}))
            << club.failure;
        GGameLevelScene* level = club.level.get();
        EXPECT_EQ(club.opening->getSettingIndex(), setting);
        ASSERT_NE(level->getHero(), nullptr);
        ASSERT_NE(club.opening->getTemplates(), nullptr);
        EXPECT_EQ(std::string(club.opening->getTemplates()->getName().getString().c_str()),
                  "Level" + std::to_string(setting) + "Templates");
        test::HeadlessPlayer player;
        ASSERT_TRUE(player.attach(level, club.opening->getObjectConfigurations(), &club));
        results[setting == 1 ? 0 : 1] = player.play(20000);
        player.close();
    }
    const test::PlayResult& first = results[0];
    const test::PlayResult& other = results[1];
    EXPECT_TRUE(other.finished);
    EXPECT_TRUE(other.success) << "money " << other.money;
    EXPECT_GT(other.served, 0);
    EXPECT_EQ(other.framesWithClientsAtHiddenPlaces, 0);
    EXPECT_EQ(other.frames, first.frames);
    EXPECT_EQ(other.money, first.money);
    EXPECT_EQ(other.served, first.served);
    EXPECT_EQ(other.lost, first.lost);
    EXPECT_EQ(other.superDances, first.superDances);
}

INSTANTIATE_TEST_SUITE_P(Clubs, ClubSettingsPlay,
                         testing::Values(ClubCase{2, 3}, ClubCase{3, 6}, ClubCase{4, 9}),
                         [](const testing::TestParamInfo<ClubCase>& param) {
                             return "Setting" + std::to_string(param.param.setting) + "Level" +
                                    std::to_string(param.param.level);
                         });

}  // namespace
}  // namespace velmora
