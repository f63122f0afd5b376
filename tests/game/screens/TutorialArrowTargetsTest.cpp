// Every arrow of every tutorial and introduction script that names a level object, shown over the
// level where the script runs (OpenGL driver, private Xvfb) and checked against where that object
// is drawn there: the arrow whole on the screen, clear of the hint's windows, and its tip within
// 24 px of the object. An introduction names the object the shop's steps give its type on its
// level; a level's own tutorial names its objects in its hints' actions, and is played through
// as a player follows it. Screenshots "tutorial_arrow_<script>_<hint>.png" in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Utf.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeState.h"
#include "game/level/ClientNode.h"
#include "game/level/ConfigReading.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LocationNode.h"
#include "game/level/StaffNode.h"
#include "game/screens/Tutorial.h"
#include "tests/game/screens/TutorialDisplaySupport.h"

namespace velmora {
namespace {

using namespace vyk;

// The yardstick: how far on from its tip an arrow may leave what it points at.
constexpr int32_t kTipReach = 24;

std::string narrowText(const stringw& text) {
    return std::string(toUtf8(text).c_str());
}

// What a hint's actions name (places, clients, staff), with the player's part in following it.
struct HintPlan {
    std::vector<NameId> named;
    bool click = false;
    std::vector<NameId> clickClients;
    std::vector<std::pair<NameId, NameId>> transfers;  // client, place
    bool arrows = false;
};

// The hints of a script as its document lists them. The presses of controls and list items
// name the screen's buttons, not the level's objects.
std::vector<HintPlan> readPlans(CXMLReader* reader) {
    std::vector<HintPlan> plans;
    while (reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        if (isElement(reader, u"Hint")) {
            plans.emplace_back();
        } else if (!plans.empty() && isElement(reader, u"Arrow")) {
            plans.back().arrows = true;
        } else if (!plans.empty() && isElement(reader, u"Action")) {
            HintPlan& plan = plans.back();
            const std::string type = narrowText(reader->getAttributeValue(u"Type"));
            if (type == "ControlPress" || type == "ListItemPress") continue;
            for (const char16_t* attribute :
                 {u"Names", u"ClientNames", u"Locations", u"DstLocations", u"Location", u"Name"}) {
                for (const NameId& name : readNameListAttribute(reader, attribute))
                    plan.named.push_back(name);
            }
            if (type == "MouseClick") plan.click = true;
            if (type == "ClientClick") {
                for (const NameId& name : readNameListAttribute(reader, u"Names"))
                    plan.clickClients.push_back(name);
            }
            if (type == "TransferClient") {
                const array<NameId> places = readNameListAttribute(reader, u"DstLocations");
                for (const NameId& client : readNameListAttribute(reader, u"ClientNames")) {
                    if (!places.empty()) plan.transfers.emplace_back(client, places[0]);
                }
            }
        }
    }
    return plans;
}

// The levels on which the first club's shop gives each object a step of a type: type -> (level,
// object) in the order the document lists them.
std::map<std::string, std::vector<std::pair<int32_t, NameId>>> readSteps(CXMLReader* reader) {
    std::map<std::string, std::vector<std::pair<int32_t, NameId>>> steps;
    int32_t level = 0;
    while (reader->read()) {
        if (isElement(reader, u"Level")) {
            level = reader->getAttributeValueAsInt(u"Index", 0);
        } else if (isElement(reader, u"U")) {
            const std::string type = narrowText(reader->getAttributeValue(u"Type"));
            if (!type.empty())
                steps[type].emplace_back(
                    level, NameId(narrowText(reader->getAttributeValue(u"Name")).c_str()));
        }
    }
    return steps;
}

bool providesAny(const array<ProvidedResource>& given, const array<ProvidedResource>& wanted) {
    for (const ProvidedResource& a : given) {
        for (const ProvidedResource& b : wanted) {
            if (a.name == b.name) return true;
        }
    }
    return false;
}

struct PointedAt {
    std::string what;
    BaseNode* node = nullptr;
};

// Where a node is drawn: its bounds through its absolute transform.
rectf drawnBox(const BaseNode* node) {
    vector3d a(0.0f, 0.0f, 0.0f);
    vector3d b = node->getBounds();
    node->getAbsoluteTransform().transformVector(a);
    node->getAbsoluteTransform().transformVector(b);
    return rectf(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

std::string describe(const rectf& box) {
    return "(" + std::to_string(static_cast<int>(box.x1)) + "," +
           std::to_string(static_cast<int>(box.y1)) + ")-(" +
           std::to_string(static_cast<int>(box.x2)) + "," +
           std::to_string(static_cast<int>(box.y2)) + ")";
}

class TutorialArrowTargets : public test::TutorialOverLevel {
protected:
    // The objects a name stands for on the level: a place, a client, or a staff member, who is
    // introduced at the places that give what she gives (the masseur at the massage table).
    std::vector<PointedAt> resolve(NameId name) const {
        GGameLevelScene* level = setup.level.get();
        const std::string text = name.getString().c_str();
        std::vector<PointedAt> places;
        GStaffNode* staff = level->findStaffByName(name);
        if (staff == nullptr || staff->getStaffConfig() == nullptr) {
            if (GLocationNode* place = level->findLocation(name)) return {{text, place}};
            if (GClientNode* client = level->findClientByName(name))
                return {{"client " + text, client}};
            return places;
        }
        for (GLocationNode* place : level->getLocations()) {
            if (place->isVisible() && providesAny(staff->getStaffConfig()->ProvidedResources,
                                                  place->getProvidedResources()))
                places.push_back({text + "'s " + place->getName().getString().c_str(), place});
        }
        return places;
    }

    // The hint followed as a player follows it: the named client dragged to her place, the
    // named client clicked, a click anywhere.
    void follow(const HintPlan& plan) {
        render();
        for (const auto& [clientName, placeName] : plan.transfers) {
            GClientNode* client = setup.level->findClientByName(clientName);
            GLocationNode* place = setup.level->findLocation(placeName);
            ASSERT_TRUE(client != nullptr && place != nullptr);
            drag(aimAt(client), aimAt(place));
        }
        for (const NameId& name : plan.clickClients) {
            GClientNode* client = setup.level->findClientByName(name);
            ASSERT_NE(client, nullptr);
            click(aimAt(client));
        }
        if (plan.click) click(vector2di(600, 300));
    }

    // The current hint's arrows (those of earlier hints are leaving) against what it points
    // at; the faults found, one line each.
    int32_t checkArrows(const std::string& where, const std::vector<PointedAt>& targets,
                        std::vector<std::string>& faults) {
        host->updateTransform();
        const dimension2du screen = driver->getScreenSize();
        std::vector<std::pair<std::string, rectf>> infront;
        for (BaseNode* window : {tutorial->getWindow(), tutorial->getIconWindow()}) {
            if (window == nullptr || !window->isVisible()) continue;
            infront.push_back({"its window", drawnBox(window)});
            BaseNode* veyla = window->findChild(NameId("Veyla"), 1);
            if (veyla != nullptr && veyla->isVisible())
                infront.push_back({"Veyla", drawnBox(veyla)});
        }
        int32_t checked = 0;
        for (BaseNode* arrow : tutorial->getArrowsContainer()->getChildren()) {
            const NodeState* state = arrow->getCurrentState();
            if (!arrow->isVisible() ||
                (state != nullptr && state->getName() == NameId("OnDisappear")))
                continue;
            ++checked;
            const BaseNode* image = arrow->findChild(NameId("Image"), 1);
            if (image == nullptr) {
                faults.push_back(where + ": an arrow without its picture");
                continue;
            }
            const rectf drawn = drawnBox(image);
            if (drawn.x1 < 0.0f || drawn.y1 < 0.0f || drawn.x2 > static_cast<float>(screen.width) ||
                drawn.y2 > static_cast<float>(screen.height))
                faults.push_back(where + ": the arrow " + describe(drawn) + " leaves the screen");
            for (const auto& [name, box] : infront) {
                if (drawn.x1 < box.x2 && box.x1 < drawn.x2 && drawn.y1 < box.y2 &&
                    box.y1 < drawn.y2)
                    faults.push_back(where + ": the arrow " + describe(drawn) + " lies under " +
                                     name + " " + describe(box));
            }
            bool reached = false;
            std::string missed;
            for (const PointedAt& target : targets) {
                const int32_t distance = distanceToTarget(arrow, target.node);
                std::printf("%s: %s %d px on from the arrow's tip\n", where.c_str(),
                            target.what.c_str(), distance);
                if (distance >= 0 && distance <= kTipReach) reached = true;
                missed += " " + target.what +
                          (distance < 0 ? std::string(" (not ahead)")
                                        : " (" + std::to_string(distance) + " px on)");
            }
            if (!reached)
                faults.push_back(where + ": the arrow " + describe(drawn) + " points at none of" +
                                 missed);
        }
        if (checked == 0) faults.push_back(where + ": no arrow shown");
        return checked;
    }
};

TEST_F(TutorialArrowTargets, EveryArrowAtALevelObjectPointsAtItWhereItIsDrawn) {
    // The introductions run on the first club only, where the shop's steps bring them.
    auto upgrades = read("levels/setting1/Upgrades.xml");
    ASSERT_TRUE(upgrades);
    const auto steps = readSteps(upgrades.get());

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(VYK_ASSETS_DIR) / "levels" / "tutorials"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);

    std::vector<std::string> faults;
    std::set<std::string> covered;
    int32_t arrows = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // The map's and the shop's scripts point at their screens' buttons (TutorialArrowsTest).
        if (file.rfind("MapLevel", 0) == 0 || file.rfind("ShopLevel", 0) == 0) continue;
        const std::string path = "levels/tutorials/" + file;
        auto reader = read(path);
        ASSERT_TRUE(reader);
        const std::vector<HintPlan> plans = readPlans(reader.get());
        if (std::none_of(plans.begin(), plans.end(), [](const HintPlan& p) { return p.arrows; }))
            continue;
        const std::string stem = file.substr(0, file.size() - 4);
        // A level's own tutorial, or the introduction of a type the shop gives an object.
        std::vector<std::pair<int32_t, NameId>> runs;
        if (stem.rfind("Level", 0) == 0) {
            runs.emplace_back(std::stoi(stem.substr(5)), NameId());
        } else if (const auto found = steps.find(stem); found != steps.end()) {
            runs = found->second;
        }
        ASSERT_FALSE(runs.empty()) << "a script with arrows that no level runs";
        for (const auto& [levelIndex, object] : runs) {
            const std::string where = file + " on 1." + std::to_string(levelIndex);
            ASSERT_TRUE(setup.switchLevel(levelIndex)) << setup.failure;
            ASSERT_TRUE(start(path));
            for (uint32_t h = 0; h < plans.size(); ++h) {
                const HintPlan& plan = plans[h];
                for (int32_t i = 0; i < 6000 && running && tutorial->getHintIndex() < h; ++i)
                    frame();
                if (!running) break;
                if (plan.arrows) {
                    ASSERT_EQ(tutorial->getHintIndex(), h) << "the hint passed by itself";
                    render();
                    std::vector<PointedAt> targets;
                    for (const NameId& name :
                         plan.named.empty() ? std::vector<NameId>{object} : plan.named) {
                        for (const PointedAt& target : resolve(name))
                            targets.push_back(target);
                    }
                    const std::string hint = where + " hint " + std::to_string(h);
                    if (targets.empty()) {
                        faults.push_back(hint + ": an arrow at no object of the level");
                    } else {
                        arrows += checkArrows(hint, targets, faults);
                        covered.insert(file);
                    }
                    // Seen once it has faded in.
                    for (int32_t i = 0; i < 15 && running && tutorial->getHintIndex() == h; ++i)
                        frame();
                    draw("tutorial_arrow_" + stem + "_" + std::to_string(h) + ".png");
                }
                if (running && tutorial->getHintIndex() == h) follow(plan);
                for (int32_t i = 0; i < 6000 && running && tutorial->getHintIndex() == h; ++i)
                    frame();
                ASSERT_TRUE(!running || tutorial->getHintIndex() > h)
                    << "hint " << h << " is never done";
            }
            stop();
        }
    }
    std::printf("%d arrows checked in %zu scripts\n", arrows, covered.size());
    // The level's first tutorial and the introductions of the objects act 1 brings.
    EXPECT_GE(covered.size(), 10u);
    EXPECT_GE(arrows, 12);
    std::string all;
    for (const std::string& line : faults)
        all += "\n  " + line;
    EXPECT_TRUE(faults.empty()) << faults.size() << " arrows astray:" << all;
}

}  // namespace
}  // namespace velmora
