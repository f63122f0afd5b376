// Each club drawn by the OpenGL driver (Mesa under a private Xvfb) with the last level of act 1
// moved into it and the club's own upgrades bought: its wall and floor show its own palette,
// and twenty seconds into the day its first clients stand at its doors. The screenshots are written
// to the build folder as "club_setting<N>_open.png" and "club_setting<N>_playing.png".
// A client dragged with the mouse lights the places that would take her, on every club's floor
// ("club_setting<N>_drag_lit.png", "club_setting<N>_drag_placed.png").
// With every club upgrade bought and a client on every place, the wall's decorations stand
// behind everything on the floor and clear of the clients' bubbles
// ("club_setting<N>_wall_decorations.png"), every client, of every kind and whatever kinds stand
// around her, is free to aim at and her hearts are readable
// ("club_setting<N>_every_place_taken.png"; two kinds waiting, one row over the other, in
// "club_setting<N>_every_place_taken_<kind>_over_<kind>.png"), and every charge dot of the
// machines shows ("club_setting<N>_charge_dots.png"); each wall piece has its own patch of the wall
// ("club_setting<N>_wall_pieces.png"), and the drinks and towels of the furniture look like the
// clients' wishes ("club_setting<N>_drinks_and_towels.png"). The heroine stands on the screen
// and clear of a place's badges where she serves, and a client up from the massage table leaves
// the client at the treadmill clear ("club_setting<N>_up_from_the_table.png").
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/io/DiskFile.h"
#include "engine/io/WriteFile.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/Image.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "engine/video/VideoDriver.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tests/support/FileText.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/OpenGLTestDevice.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

using Rgb = std::array<int, 3>;

// "name #rrggbb" lines of a palette file.
std::map<std::string, Rgb> readPalette(const fs::path& path) {
    std::map<std::string, Rgb> colours;
    std::istringstream lines(vyk::test::readWholeFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        std::string hex;
        if (line.empty() || line[0] == '#' || !(words >> name >> hex) || hex.size() != 7) continue;
        const long value = std::strtol(hex.c_str() + 1, nullptr, 16);
        colours[name] = {static_cast<int>((value >> 16) & 0xFF),
                         static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)};
    }
    return colours;
}

// The first club's colours are the game palette's; the others' replace some of them.
Rgb clubColour(int setting, const char* name) {
    const fs::path source(VELMORA_SOURCE_DIR);
    auto colours = readPalette(source / "content/style/palette.txt");
    if (setting != 1) {
        for (const auto& [key, value] : readPalette(
                 source / "content/levels" / ("setting" + std::to_string(setting)) / "palette.txt"))
            colours[key] = value;
    }
    return colours.at(name);
}

// The mean colour of a box of the screenshot.
Rgb meanColour(const CImage* shot, int x0, int y0, int x1, int y1) {
    long sums[3] = {0, 0, 0};
    long count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t argb =
                shot->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb();
            sums[0] += (argb >> 16) & 0xFF;
            sums[1] += (argb >> 8) & 0xFF;
            sums[2] += argb & 0xFF;
            ++count;
        }
    }
    return {static_cast<int>(sums[0] / count), static_cast<int>(sums[1] / count),
            static_cast<int>(sums[2] / count)};
}

int distance(const Rgb& a, const Rgb& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The club (1 to 4) whose colour is nearest.
int nearestClub(const Rgb& seen, const char* name) {
    int best = 0;
    for (int setting = 1; setting <= 4; ++setting) {
        if (best == 0 ||
            distance(seen, clubColour(setting, name)) < distance(seen, clubColour(best, name)))
            best = setting;
    }
    return best;
}

using vyk::test::writePng;

// The club drawn as a frame of the game; saved as "club_setting<N>_<name>.png" when named.
RefPtr<CImage> drawClub(IVideoDriver* driver, test::LevelOpener& club, int setting,
                        const std::string& name) {
    EXPECT_TRUE(driver->beginScene(true, true, color(0xFF000000u)));
    club.layer->render(driver);
    EXPECT_TRUE(driver->endScene());
    auto shot = RefPtr<CImage>::adopt(driver->createScreenShot());
    if (shot && !name.empty()) {
        const std::string path = std::string(VYK_BUILD_DIR) + "/club_setting" +
                                 std::to_string(setting) + "_" + name + ".png";
        EXPECT_TRUE(writePng(shot.get(), path)) << path;
        std::printf("screenshot: %s\n", path.c_str());
    }
    return shot;
}

class ClubDisplayTest : public testing::TestWithParam<int> {};

TEST_P(ClubDisplayTest, TheClubIsDrawnInItsOwnColoursWithItsUpgradesAndClients) {
    const int setting = GetParam();
    const RefPtr<CVYKDevice> device = vyk::test::createOpenGLTestDevice();
    ASSERT_TRUE(device);
    IVideoDriver* driver = device->getVideoDriver();
    // The club's own upgrades bought before the level: lights (with the plants), mirrors and
    // the disco ball.
    CProfile player(nullptr, stringw(u"P"));
    for (const char* key : {"Level9Env", "Level10Env"})
        player.setString(key, string("Up1;Lights;Up2;Mirrors;Up3;DiscoBall"));
    test::LevelOpener club;
    ASSERT_TRUE(club.open({.level = 10,
                           .club = setting,
                           .player = &player,
                           .device = device.get(),
                           .seed = 7,
                           .started = true,
                           .creditsMoney = true}))
        << club.failure;
    GGameLevelScene* level = club.level.get();
    for (const char* piece : {"PlantLeft", "Mirror", "DiscoBall", "SpotLeft", "LightPool"}) {
        BaseNode* node =
            level->getBg() != nullptr ? level->getBg()->findChild(NameId(piece), 1) : nullptr;
        ASSERT_NE(node, nullptr) << piece;
        EXPECT_TRUE(node->isVisible()) << piece << " is bought and shown";
    }

    auto draw = [&](const std::string& name) { return drawClub(driver, club, setting, name); };
    club.layer->OnUpdate(0);
    const auto open = draw("open");
    ASSERT_TRUE(open);
    // Bare wall above the left window and bare floor at the front edge, between the places.
    const Rgb wall = meanColour(open.get(), 240, 30, 280, 50);
    const Rgb floor = meanColour(open.get(), 560, 735, 620, 765);
    std::printf("wall %d,%d,%d floor %d,%d,%d\n", wall[0], wall[1], wall[2], floor[0], floor[1],
                floor[2]);
    EXPECT_EQ(nearestClub(wall, "wall"), setting);
    EXPECT_EQ(nearestClub(floor, "floor_wood_dark"), setting);

    // Twenty seconds of the day: the first clients come in at the doors and wait there.
    for (int frame = 0; frame < 1000; ++frame)
        club.advance(20);
    size_t came = 0;
    for (const TrackedClient& tracked : level->getTrackedClients())
        came += tracked.created.size();
    EXPECT_GT(came, 0u);
    ASSERT_TRUE(draw("playing"));
}

// Pixels of the box around (x, y) that turned towards the drag's mint glow from before to after:
// green rose against red by at least 30. Floors of every club are redder or greyer than mint.
int turnedMint(const CImage* before, const CImage* after, float x, float y, int halfWidth,
               int halfHeight) {
    int count = 0;
    for (int py = static_cast<int>(y) - halfHeight; py <= static_cast<int>(y) + halfHeight; ++py) {
        for (int px = static_cast<int>(x) - halfWidth; px <= static_cast<int>(x) + halfWidth;
             ++px) {
            if (px < 0 || py < 0 || px >= 1024 || py >= 768) continue;
            const color a = before->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
            const color b = after->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
            const int shiftBefore = static_cast<int>(a.getGreen()) - static_cast<int>(a.getRed());
            const int shiftAfter = static_cast<int>(b.getGreen()) - static_cast<int>(b.getRed());
            if (shiftAfter - shiftBefore >= 30) ++count;
        }
    }
    return count;
}

// Pixels of the box that are near white in after but not in before.
int turnedWhite(const CImage* before, const CImage* after, float x, float y, int halfWidth,
                int halfHeight) {
    const auto white = [](const color& c) {
        return c.getRed() >= 225 && c.getGreen() >= 225 && c.getBlue() >= 225;
    };
    int count = 0;
    for (int py = static_cast<int>(y) - halfHeight; py <= static_cast<int>(y) + halfHeight; ++py) {
        for (int px = static_cast<int>(x) - halfWidth; px <= static_cast<int>(x) + halfWidth;
             ++px) {
            if (px < 0 || py < 0 || px >= 1024 || py >= 768) continue;
            if (white(after->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py))) &&
                !white(before->getPixel(static_cast<uint32_t>(px), static_cast<uint32_t>(py))))
                ++count;
        }
    }
    return count;
}

// The first client of the day waits at a door and is picked up with the mouse. Dragged over the
// bare floor, every free place that serves her wish glows on the floor and the places that do not
// stay as they were; over one of the lit places she is shown set on it and its ring flashes
// white; let go there, she stays and the glow of the others goes out.
TEST_P(ClubDisplayTest, ADraggedClientLightsThePlacesThatWouldTakeHer) {
    const int setting = GetParam();
    const RefPtr<CVYKDevice> device = vyk::test::createOpenGLTestDevice();
    ASSERT_TRUE(device);
    IVideoDriver* driver = device->getVideoDriver();
    test::LevelOpener club;
    ASSERT_TRUE(club.open({.level = 6,
                           .club = setting,
                           .device = device.get(),
                           .seed = 7,
                           .started = true,
                           .creditsMoney = true}))
        << club.failure;
    GGameLevelScene* level = club.level.get();
    auto draw = [&](const std::string& name) {
        club.settle();
        return drawClub(driver, club, setting, name);
    };

    // The free places that serve a client's wish, and the places that take clients but serve
    // none of it.
    std::vector<GLocationNode*> taking;
    std::vector<GLocationNode*> others;
    const auto sortPlaces = [&](GClientNode* client) {
        taking.clear();
        others.clear();
        array<NameId> wanted;
        client->listOrderResources(wanted);
        for (GLocationNode* place : level->getLocations()) {
            if (!place->isVisible()) continue;
            bool serves = false;
            bool service = false;
            for (const ProvidedResource& provided : place->getProvidedResources()) {
                const ResourceConfig* resource = club.configs->findResource(provided.name);
                service = service || (resource != nullptr && resource->ItemType == 0);
                for (const NameId& name : wanted)
                    serves = serves || provided.name == name;
            }
            if (serves && place->isFree())
                taking.push_back(place);
            else if (service && !serves)
                others.push_back(place);
        }
    };
    // The first client who waits at a door for what two places or more serve.
    GClientNode* client = nullptr;
    for (int frame = 0; frame < 3000 && client == nullptr; ++frame) {
        club.advance(20);
        for (GLocationNode* door : level->getClientAppearLocations()) {
            for (GClientNode* waiting : door->getClients()) {
                if (client != nullptr || waiting->getClientState() != Waiting ||
                    waiting->getFollower() != nullptr)
                    continue;
                sortPlaces(waiting);
                if (taking.size() >= 2 && !others.empty()) client = waiting;
            }
        }
    }
    ASSERT_NE(client, nullptr) << "no client waits for two places";
    sortPlaces(client);
    const auto before = draw("");
    ASSERT_TRUE(before);

    // Picked up at her middle and carried to the bare floor between the machines and the pads.
    const vector3d at = client->getPosition();
    const vector2di grip(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y) - 40);
    club.mouse(test::PlayerHost::Mouse::Move, grip);
    club.mouse(test::PlayerHost::Mouse::Down, grip);
    ASSERT_EQ(level->getDraggedClient(), client);
    for (int step = 1; step <= 4; ++step) {
        club.mouse(test::PlayerHost::Mouse::Move, vector2di(grip.x + (590 - grip.x) * step / 4,
                                                            grip.y + (470 - grip.y) * step / 4));
        club.advance(20);
    }
    ASSERT_EQ(client->getDropTarget(), nullptr);
    const auto lit = draw("drag_lit");
    ASSERT_TRUE(lit);
    for (GLocationNode* place : taking) {
        const vector3d p = place->getPosition();
        const int glow = turnedMint(before.get(), lit.get(), p.x, p.y, 100, 60);
        std::printf("%s takes her: %d px lit\n", place->getName().getString().c_str(), glow);
        EXPECT_GE(glow, 1500) << place->getName().getString().c_str();
    }
    for (GLocationNode* place : others) {
        const vector3d p = place->getPosition();
        const int glow = turnedMint(before.get(), lit.get(), p.x, p.y, 60, 30);
        std::printf("%s does not: %d px lit\n", place->getName().getString().c_str(), glow);
        EXPECT_LE(glow, 100) << place->getName().getString().c_str();
    }

    // Over the first of them she is shown set on it, and its ring flashes out.
    GLocationNode* target = taking.front();
    const vector3d there = target->getPosition();
    club.mouse(test::PlayerHost::Mouse::Move,
               vector2di(static_cast<int32_t>(there.x), static_cast<int32_t>(there.y) - 8));
    club.advance(20);
    ASSERT_EQ(client->getDropTarget(), target);
    const auto placed = draw("drag_placed");
    ASSERT_TRUE(placed);
    const int flash = turnedWhite(lit.get(), placed.get(), there.x, there.y, 110, 70);
    std::printf("flash on %s: %d px\n", target->getName().getString().c_str(), flash);
    EXPECT_GE(flash, 400);
    for (GLocationNode* place : taking) {
        if (place == target) continue;
        const vector3d p = place->getPosition();
        EXPECT_LE(turnedWhite(lit.get(), placed.get(), p.x, p.y, 60, 60), 60)
            << place->getName().getString().c_str();
    }

    // Let go: she stays there, and no place glows any more.
    club.mouse(test::PlayerHost::Mouse::Up,
               vector2di(static_cast<int32_t>(there.x), static_cast<int32_t>(there.y) - 8));
    club.advance(20);
    EXPECT_EQ(client->getLocation(), target);
    const auto dropped = draw("drag_dropped");
    ASSERT_TRUE(dropped);
    for (GLocationNode* place : taking) {
        if (place == target) continue;
        const vector3d p = place->getPosition();
        EXPECT_LE(turnedMint(before.get(), dropped.get(), p.x, p.y, 100, 60), 100)
            << place->getName().getString().c_str();
    }
}

// The last level of act 1 in a club with its four dance pads and every club upgrade bought
// (lights with the plants, mirrors, disco ball) and a client on every place (each pad, the
// treadmill, the massage table, the super pad and the desk) for what it gives (unless told to
// leave them out). Each place with a client shows its colour badge ("x3") and an ability's badge
// beside it, as a streak of one colour and a client with an ability show them.
class FurnishedClub {
public:
    // The last level of act 1 in club setting, or (levelIndex) a level in its own club with
    // the upgrades its act sells bought.
    bool open(int setting, bool seated = true, int32_t levelIndex = 10) {
        m_setting = setting;
        device = vyk::test::createOpenGLTestDevice();
        if (!device) return false;
        const std::string looks = levelIndex == 10 ? "Up1;Lights;Up2;Mirrors;Up3;DiscoBall"
                                                   : "Up1;Plants;Up2;Mirrors;Up3;DiscoBall";
        for (const int32_t n : {levelIndex - 1, levelIndex})
            m_player.setString(("Level" + std::to_string(n) + "Env").c_str(),
                               string(looks.c_str()));
        m_player.setString(("Level" + std::to_string(levelIndex) + "Locations").c_str(),
                           string("DancePad3;DancePad2;DancePad4;DancePad2;DancePad1;DancePad2"));
        if (!club.open({.level = levelIndex,
                        .club = levelIndex == 10 ? setting : 0,
                        .player = &m_player,
                        .device = device.get(),
                        .seed = 7}))
            return false;
        return !seated || seat({"Waver", "Waver"});
    }

    // How the seated clients stand: at work on the place's service, or on their feet waiting to
    // pay (as a client waiting for an item stands), where the place seats each kind of client.
    enum class Pose { AtWork, Waiting };

    // The clients seated afresh, one on every place that gives a service, of the kinds the
    // arrangement puts there; the clients seated before go.
    bool seat(const test::ClientArrangement& arrangement, Pose pose = Pose::AtWork) {
        GGameLevelScene* level = club.level.get();
        for (GClientNode* client : clients)
            test::removeClient(client);
        clients.clear();
        std::vector<GLocationNode*> places;
        std::vector<const char*> services;
        for (GLocationNode* place : level->getLocations()) {
            if (!place->isVisible()) continue;
            // A service (item type 0) or the desk's check-out (6): given to a client standing
            // there.
            const char* service = nullptr;
            for (const ProvidedResource& provided : place->getProvidedResources()) {
                const ResourceConfig* resource = club.configs->findResource(provided.name);
                if (resource != nullptr && (resource->ItemType == 0 || resource->ItemType == 6))
                    service = provided.name.getString().c_str();
            }
            if (service == nullptr) continue;
            places.push_back(place);
            services.push_back(service);
        }
        const std::vector<std::string> kinds = arrangement.kindsFor(places);
        for (size_t i = 0; i < places.size(); ++i) {
            GLocationNode* place = places[i];
            m_wishes.push_back(
                test::wishTreeOf({{pose == Pose::AtWork ? services[i] : "CheckOut"}}));
            GClientNode* client =
                test::clientFromTemplate(level, club.layer.get(), club.templates.get(),
                                         *club.configs, kinds[i].c_str(), m_wishes.back().get());
            if (client == nullptr) return false;
            client->setColor(1);
            client->setHearts(3.5f);
            client->arriveAtLocation(place);
            if (pose == Pose::Waiting) client->setState(CheckingOut);
            client->placeAtLocation();
            client->updateHeartIcons();
            clients.push_back(client);
            while (place->getColorStreak() < 3)
                place->setColor(1);
            place->showAbility(AbilityIndicator::Waver);
        }
        // The bubbles and badges shown at their full size, before a service hides them.
        club.settle();
        for (GClientNode* client : clients)
            finishLooks(client);
        for (GLocationNode* place : level->getLocations())
            finishLooks(place);
        club.settle();
        return true;
    }

    // The looks that node and its subtree play, ended where they end.
    static void finishLooks(BaseNode* node) {
        if (node == nullptr) return;
        node->stopAllStates(true);
        for (BaseNode* child : node->getChildren())
            finishLooks(child);
        if (const auto* control = kindCast<ControlNode>(node))
            finishLooks(control->getTemplateRoot());
    }

    RefPtr<CImage> draw(const std::string& name) {
        return drawClub(device->getVideoDriver(), club, m_setting, name);
    }

    RefPtr<CVYKDevice> device;
    test::LevelOpener club;
    std::vector<GClientNode*> clients;

private:
    int m_setting = 0;
    CProfile m_player{nullptr, stringw(u"P")};
    std::vector<RefPtr<ClientWishListConfig>> m_wishes;
};

// The path of node's names below the level, for messages.
std::string pathOf(const BaseNode* node, const BaseNode* level) {
    std::string path;
    for (; node != nullptr && node != level; node = node->getParent())
        path = std::string(node->getName().getString().c_str()) + (path.empty() ? "" : "/") + path;
    return path;
}

bool isUnder(const BaseNode* node, const BaseNode* ancestor) {
    for (; node != nullptr; node = node->getParent()) {
        if (node == ancestor) return true;
    }
    return false;
}

// What a sprite covers of the level, from its drawn frame.
struct Area {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;

    bool overlaps(const Area& other) const {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
};

Area areaOf(const BaseNode* sprite) {
    const vector3d size = sprite->getBounds();
    Area area{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& corner : {vector3d(0.0f, 0.0f, 0.0f), vector3d(size.x, 0.0f, 0.0f),
                               vector3d(0.0f, size.y, 0.0f), vector3d(size.x, size.y, 0.0f)}) {
        vector3d point = corner;
        sprite->getAbsoluteTransform().transformVector(point);
        area.x0 = std::min(area.x0, point.x);
        area.y0 = std::min(area.y0, point.y);
        area.x1 = std::max(area.x1, point.x);
        area.y1 = std::max(area.y1, point.y);
    }
    return area;
}

// The sprites of the frame's render list under node.
std::vector<const BaseNode*> drawnUnder(const RenderList& list, const BaseNode* node) {
    std::vector<const BaseNode*> drawn;
    for (const RenderItem& item : list) {
        if (item.node->isKindOf(kNodeTypeIdSpriteNode) && isUnder(item.node, node))
            drawn.push_back(item.node);
    }
    return drawn;
}

// The named picture of a place or a button, inside the template it shows.
const BaseNode* pictureOf(const BaseNode* control, const char* name) {
    if (control == nullptr || !control->isKindOf(kNodeTypeIdControlNode)) return nullptr;
    const BaseNode* root = static_cast<const ControlNode*>(control)->getTemplateRoot();
    return root != nullptr ? root->findChild(NameId(name), 1) : nullptr;
}

// The sprites the club draws this frame.
RenderList renderListOf(const FurnishedClub& furnished) {
    RenderList list;
    for (BaseNode* child : furnished.club.layer->getChildren())
        child->collectRenderables(list);
    return list;
}

// With every club upgrade bought, each piece on the wall has its own patch: no piece covers
// another (the plants stand clear of the mirror's ends), and the plants, the disco ball and the
// spotlights stand clear of the objects of the floor in front of the wall, the recycle bin's lid
// swinging open on its throws included. (The mirror is wider than any gap between the
// machines: the bin may stand before its foot.)
TEST_P(ClubDisplayTest, EachWallPieceHasItsOwnPatchOfTheWall) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam(), false)) << furnished.club.failure;
    GGameLevelScene* level = furnished.club.level.get();
    ASSERT_TRUE(furnished.draw("wall_pieces"));
    BaseNode* room = level->getBg();
    ASSERT_NE(room, nullptr);
    // The pieces on the wall: what reaches above the skirting at y 300.
    std::vector<std::pair<const BaseNode*, Area>> onWall;
    for (const BaseNode* piece : drawnUnder(renderListOf(furnished), room)) {
        const Area area = areaOf(piece);
        if (piece != room && area.y0 < 300.0f) onWall.emplace_back(piece, area);
    }
    ASSERT_GE(onWall.size(), 6u) << "plants, mirror, disco ball, spotlights";
    for (size_t i = 0; i < onWall.size(); ++i) {
        for (size_t j = i + 1; j < onWall.size(); ++j) {
            EXPECT_FALSE(onWall[i].second.overlaps(onWall[j].second))
                << pathOf(onWall[i].first, level) << " covers " << pathOf(onWall[j].first, level);
        }
    }

    GLocationNode* bin = level->findLocation(NameId("RecycleBin"));
    ASSERT_TRUE(bin != nullptr && bin->isVisible());
    std::set<std::string> crowded;
    for (int throwing = 0; throwing < 3; ++throwing) {
        ASSERT_TRUE(bin->takeItem(nullptr, nullptr));
        for (int ms = 0; ms <= 400; ms += 20) {
            const RenderList list = renderListOf(furnished);
            for (GLocationNode* place : level->getLocations()) {
                for (const BaseNode* sprite : drawnUnder(list, place)) {
                    for (const auto& [piece, wall] : onWall) {
                        if (piece->getName() != NameId("Mirror") && areaOf(sprite).overlaps(wall))
                            crowded.insert(pathOf(sprite, level) + " over " + pathOf(piece, level));
                    }
                }
            }
            furnished.club.layer->OnUpdate(20);
        }
    }
    for (const std::string& pair : crowded)
        ADD_FAILURE() << pair;
}

// A drink looks the same wherever the player meets it: the client's wish, the button that pours
// it and its bottle in the machine's window above the button wear one colour; and the towels on
// the shelf wear the towel wish's colour. In every club, whose furniture otherwise takes the
// club's own colours.
TEST_P(ClubDisplayTest, ADrinkOrATowelLooksAlikeInTheWishAndOnTheFurniture) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam(), false)) << furnished.club.failure;
    GGameLevelScene* level = furnished.club.level.get();
    const auto shot = furnished.draw("drinks_and_towels");
    ASSERT_TRUE(shot);
    // The commonest colour of a wish icon's opaque pixels, its ink outline left out.
    const Rgb outline = clubColour(1, "ink");
    const color ink(0xFF000000u |
                    static_cast<uint32_t>(outline[0] << 16 | outline[1] << 8 | outline[2]));
    const auto wishColour = [&](const char* icon) {
        const std::string path =
            std::string(VYK_ASSETS_DIR) + "/levels/common/Icons/" + icon + ".png";
        auto file = RefPtr<IReadFile>::adopt(createReadFile(fromUtf8(string(path.c_str()))));
        EXPECT_TRUE(file) << path;
        if (!file) return color(0);
        auto image =
            RefPtr<CImage>::adopt(getImageLoaderRegistry()->loadImage(file.get(), NameKey()));
        EXPECT_TRUE(image && image->m_data) << path;
        if (!image || image->m_data == nullptr) return color(0);
        std::map<uint32_t, int> seen;
        for (int32_t y = 0; y < image->m_height; ++y) {
            for (int32_t x = 0; x < image->m_width; ++x) {
                const color c = image->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                if (c.getAlpha() == 255 && vyk::test::colourDistance(c, ink) > 60)
                    ++seen[c.getArgb()];
            }
        }
        const auto most =
            std::max_element(seen.begin(), seen.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        return most == seen.end() ? color(0) : color(most->first);
    };
    const auto hex = [](color c) {
        char text[16];
        std::snprintf(text, sizeof text, "%06x", c.getArgb() & 0xFFFFFFu);
        return std::string(text);
    };

    GLocationNode* machine = level->findLocation(NameId("DrinksMachine"));
    ASSERT_TRUE(machine != nullptr && machine->isVisible());
    const BaseNode* body = pictureOf(machine, "Body");
    ASSERT_NE(body, nullptr);
    const Area front = areaOf(body);
    for (const char* drink : {"Drink1", "Drink2", "Drink3"}) {
        SCOPED_TRACE(drink);
        const BaseNode* image =
            pictureOf(machine->getTemplateRoot()->findChild(NameId(drink), -1), "Image");
        ASSERT_NE(image, nullptr);
        const Area at = areaOf(image);
        const auto x = static_cast<int32_t>((at.x0 + at.x1) / 2.0f);
        const auto y = static_cast<int32_t>((at.y0 + at.y1) / 2.0f);
        const color pressed = shot->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        const color wished = wishColour(drink);
        EXPECT_LE(vyk::test::colourDistance(pressed, wished), 24)
            << "button " << hex(pressed) << ", wish " << hex(wished);
        const int32_t bottle =
            vyk::test::countNear(shot.get(), x - 6, static_cast<int32_t>(front.y0), x + 7,
                                 static_cast<int32_t>(at.y0), pressed, 24);
        std::printf("%s: button %s, wish %s, %d px of it above the button\n", drink,
                    hex(pressed).c_str(), hex(wished).c_str(), bottle);
        EXPECT_GE(bottle, 250) << "no bottle of the button's colour above it";
    }

    GLocationNode* shelf = level->findLocation(NameId("TowelShelf"));
    ASSERT_TRUE(shelf != nullptr && shelf->isVisible());
    const BaseNode* shelfBody = pictureOf(shelf, "Body");
    ASSERT_NE(shelfBody, nullptr);
    const Area towels = areaOf(shelfBody);
    const color towel = wishColour("Towel");
    const int32_t onShelf = vyk::test::countNear(
        shot.get(), static_cast<int32_t>(towels.x0), static_cast<int32_t>(towels.y0),
        static_cast<int32_t>(towels.x1), static_cast<int32_t>(towels.y1), towel, 24);
    std::printf("towel wish %s: %d px of it on the shelf\n", hex(towel).c_str(), onShelf);
    EXPECT_GE(onShelf, 400) << "no towel of the wish's colour on the shelf";
}

// The club's own upgrades hang on the wall (plants, mirror, disco ball, spotlights) or light
// the floor, children of the room's picture: every one of them is drawn before every floor
// object, character, heart and bubble, and a client waiting on a place has her hearts and wish
// bubble clear of the wall's pieces, where they would read as behind them.
TEST_P(ClubDisplayTest, WallDecorationsStandBehindEverythingOnTheFloor) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam())) << furnished.club.failure;
    GGameLevelScene* level = furnished.club.level.get();
    BaseNode* room = level->getBg();
    ASSERT_NE(room, nullptr);
    ASSERT_GE(furnished.clients.size(), 7u) << "four pads, treadmill, massage table, super pad";
    ASSERT_TRUE(furnished.draw("wall_decorations"));

    RenderList list;
    for (BaseNode* child : furnished.club.layer->getChildren())
        child->collectRenderables(list);
    float deepestFloor = 1e9f;
    float nearestWall = -1e9f;
    for (const RenderItem& item : list) {
        if (isUnder(item.node, room))
            nearestWall = std::max(nearestWall, item.z);
        else
            deepestFloor = std::min(deepestFloor, item.z);
    }
    const std::vector<const BaseNode*> decorations = drawnUnder(list, room);
    ASSERT_GE(decorations.size(), 8u) << "room, plants, mirror, disco ball, lights";
    for (const RenderItem& item : list) {
        if (!isUnder(item.node, room)) {
            EXPECT_GT(item.z, nearestWall)
                << pathOf(item.node, level) << " is drawn among the wall's decorations";
        }
    }

    // The pieces on the wall: what reaches above the skirting at y 300 (the lights' pools lie on
    // the floor).
    std::vector<std::pair<const BaseNode*, Area>> onWall;
    for (const BaseNode* piece : decorations) {
        const Area area = areaOf(piece);
        if (piece != room && area.y0 < 300.0f) onWall.emplace_back(piece, area);
    }
    ASSERT_GE(onWall.size(), 6u) << "plants, mirror, disco ball, spotlights";
    for (GClientNode* client : furnished.clients) {
        for (const char* holder : {"Icons", "ClientHearts"}) {
            const BaseNode* overlays = client->findChild(NameId(holder), 1);
            ASSERT_NE(overlays, nullptr) << holder;
            const std::vector<const BaseNode*> drawn = drawnUnder(list, overlays);
            EXPECT_FALSE(drawn.empty()) << pathOf(client->getLocation(), level) << " " << holder;
            for (const BaseNode* sprite : drawn) {
                const Area area = areaOf(sprite);
                for (const auto& [piece, wall] : onWall) {
                    EXPECT_FALSE(area.overlaps(wall))
                        << "on " << pathOf(client->getLocation(), level) << ": "
                        << pathOf(sprite, level) << " (" << area.x0 << ";" << area.y0 << " to "
                        << area.x1 << ";" << area.y1 << ") over " << pathOf(piece, level);
                }
            }
        }
    }
}

// What lies over the clients as the frame draws it: each client's hearts and wish bubble, and
// each place's badges (the colour streak and the abilities beside it).
struct Overlay {
    const BaseNode* sprite = nullptr;
    const GClientNode* owner = nullptr;  // the client it belongs to; none for a place's badge
    Area area;
};

std::vector<Overlay> overlaysOf(const RenderList& list, const FurnishedClub& furnished) {
    std::vector<Overlay> out;
    for (GClientNode* client : furnished.clients) {
        for (const char* holder : {"Icons", "ClientHearts"}) {
            for (const BaseNode* sprite : drawnUnder(list, client->findChild(NameId(holder), 1)))
                out.push_back({sprite, client, areaOf(sprite)});
        }
    }
    for (GLocationNode* place : furnished.club.level->getLocations()) {
        if (!place->isVisible()) continue;
        for (const BaseNode* sprite : drawnUnder(list, place->getIndicators()))
            out.push_back({sprite, nullptr, areaOf(sprite)});
    }
    return out;
}

// The client as a message names her: her kind and her place.
std::string whoIs(const GClientNode* client, const BaseNode* level) {
    if (client == nullptr) return "nobody";
    return std::string(client->getConfigName().getString().c_str()) + " on " +
           pathOf(client->getLocation(), level);
}

// The client a press at the point takes: of the clients drawn there (figure, hearts or bubble),
// the one in front.
const GClientNode* clientPressedAt(const std::vector<GClientNode*>& clients, float x, float y) {
    const GClientNode* front = nullptr;
    for (GClientNode* client : clients) {
        if (!GGameLevelScene::isNodeHit(client, vector3d(x, y, 0.0f))) continue;
        if (front == nullptr ||
            client->getAbsoluteTransform()[14] >= front->getAbsoluteTransform()[14])
            front = client;
    }
    return front;
}

// A player aims at a client's middle or her head. With a client on every place of the club, the
// two rows of pads, the treadmill, the massage table and the super pad beside one another, no
// other client's hearts or bubble and no place's badge lie over them, and a press there takes
// her.
void expectEveryClientFreeToAimAt(const FurnishedClub& furnished) {
    GGameLevelScene* level = furnished.club.level.get();
    ASSERT_GE(furnished.clients.size(), 8u)
        << "four pads, treadmill, massage table, super pad, desk";
    const RenderList list = renderListOf(furnished);
    const std::vector<Overlay> overlays = overlaysOf(list, furnished);
    int32_t badges = 0;
    for (const Overlay& overlay : overlays)
        badges += overlay.owner == nullptr ? 1 : 0;
    EXPECT_GE(badges, 14) << "a colour and an ability badge on the pads, treadmill, table, desk";
    for (GClientNode* target : furnished.clients) {
        const std::string who = whoIs(target, level);
        const vector3d feet = target->getPosition();
        const struct {
            const char* name;
            Area area;
        } aims[] = {
            {"middle", {feet.x - 6.0f, feet.y - 50.0f, feet.x + 6.0f, feet.y - 30.0f}},
            {"head", {feet.x - 8.0f, feet.y - 72.0f, feet.x + 8.0f, feet.y - 54.0f}},
        };
        for (const auto& aim : aims) {
            for (const Overlay& overlay : overlays) {
                if (overlay.owner == target) continue;
                EXPECT_FALSE(overlay.area.overlaps(aim.area))
                    << "the " << aim.name << " of the " << who << " lies under "
                    << (overlay.owner != nullptr ? "the " + whoIs(overlay.owner, level) + "'s "
                                                 : std::string())
                    << pathOf(overlay.sprite, level) << " (" << overlay.area.x0 << ";"
                    << overlay.area.y0 << " to " << overlay.area.x1 << ";" << overlay.area.y1
                    << ")";
            }
            const float x = (aim.area.x0 + aim.area.x1) / 2.0f;
            const float y = (aim.area.y0 + aim.area.y1) / 2.0f;
            const GClientNode* pressed = clientPressedAt(furnished.clients, x, y);
            EXPECT_EQ(pressed, target) << "a press on the " << aim.name << " of the " << who
                                       << " takes the " << whoIs(pressed, level);
        }
    }
}

// With a client on every place, every client's five hearts are drawn whole: no other client's
// hearts or bubble and no place's badge (her own place's streak badge too) lie over any of them.
void expectEveryClientsHeartsReadable(const FurnishedClub& furnished) {
    GGameLevelScene* level = furnished.club.level.get();
    ASSERT_GE(furnished.clients.size(), 8u);
    const RenderList list = renderListOf(furnished);
    const std::vector<Overlay> overlays = overlaysOf(list, furnished);
    for (GClientNode* client : furnished.clients) {
        const std::string who = whoIs(client, level);
        const std::vector<const BaseNode*> hearts =
            drawnUnder(list, client->findChild(NameId("ClientHearts"), 1));
        EXPECT_EQ(hearts.size(), 5u) << who;
        for (const BaseNode* heart : hearts) {
            const Area area = areaOf(heart);
            for (const Overlay& overlay : overlays) {
                if (overlay.owner == client) continue;
                EXPECT_FALSE(overlay.area.overlaps(area))
                    << pathOf(heart, level) << " of the " << who << " lies under "
                    << (overlay.owner != nullptr ? "the " + whoIs(overlay.owner, level) + "'s "
                                                 : std::string())
                    << pathOf(overlay.sprite, level);
            }
        }
    }
}

// Every kind of client the levels bring in, seated on the places in turn, at work and waiting:
// each kind on every place, with each kind on the places below and above it (see
// test::ClientArrangement).
template <typename Check>
void forEveryArrangement(FurnishedClub& furnished, Check check) {
    const std::vector<test::ClientArrangement> arrangements =
        test::everyClientArrangement(*furnished.club.configs);
    ASSERT_GE(arrangements.size(), 16u) << "four kinds of client";
    for (const auto pose : {FurnishedClub::Pose::AtWork, FurnishedClub::Pose::Waiting}) {
        for (const test::ClientArrangement& arrangement : arrangements) {
            SCOPED_TRACE(arrangement.name() +
                         (pose == FurnishedClub::Pose::AtWork ? ", at work" : ", waiting"));
            ASSERT_TRUE(furnished.seat(arrangement, pose));
            check();
        }
    }
}

// Each machine shows its charges as gold dots at its foot, as many as it holds at most (the
// towel shelf five). With every dot lit and a client on every place, no other object of the club
// and no client's hearts or bubble cover any of them: each dot's middle is drawn gold. (A client
// passing in front may hide one for a moment, as she hides the machine.) The frame is saved as
// "club_setting<N>_<name>.png".
void expectEveryChargeDotShows(FurnishedClub& furnished, const std::string& name) {
    GGameLevelScene* level = furnished.club.level.get();
    std::vector<const BaseNode*> dots;
    std::map<std::string, int32_t> most;
    for (GLocationNode* place : level->getLocations()) {
        BaseNode* icons = place->getCapacityIcons();
        if (!place->isVisible() || icons == nullptr || !icons->isVisible()) continue;
        const int32_t full = place->getProvidedResources()[0].maxAmount;
        icons->setTreeState(NameId(("Capacity" + std::to_string(full)).c_str()));
        icons->setTreeState(NameId(("MaxCapacity" + std::to_string(full)).c_str()));
        int32_t shown = 0;
        for (const BaseNode* dot : icons->getChildren()) {
            if (!dot->isVisible()) continue;
            dots.push_back(dot);
            ++shown;
        }
        const std::string machine = place->getName().getString().c_str();
        most[machine] = full;
        EXPECT_EQ(shown, full) << machine << " shows " << shown << " dots for " << full;
    }
    EXPECT_EQ(most["DrinksMachine"], 4);
    EXPECT_EQ(most["EnergyDrinkMachine"], 2);
    EXPECT_EQ(most["TowelShelf"], 5);
    furnished.club.layer->OnUpdate(0);
    const auto shot = furnished.draw(name);
    ASSERT_TRUE(shot);
    const color gold(0xFFF0A818u);
    for (const BaseNode* dot : dots) {
        const Area area = areaOf(dot);
        const auto x = static_cast<int32_t>((area.x0 + area.x1) / 2.0f);
        const auto y = static_cast<int32_t>((area.y0 + area.y1) / 2.0f);
        const int32_t seen = vyk::test::countNear(shot.get(), x - 2, y - 2, x + 3, y + 3, gold, 40);
        EXPECT_GE(seen, 22) << pathOf(dot, level) << " at " << x << ";" << y << ": " << seen
                            << " of 25 pixels gold";
    }
}

TEST_P(ClubDisplayTest, EveryClientOnAPlaceIsFreeToAimAt) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam())) << furnished.club.failure;
    ASSERT_TRUE(furnished.draw("every_place_taken"));
    forEveryArrangement(furnished, [&] { expectEveryClientFreeToAimAt(furnished); });
    // Two kinds, one row above the other, waiting, as the frame shows them.
    const std::vector<std::string> kinds = test::clientKinds(*furnished.club.configs);
    ASSERT_GE(kinds.size(), 2u);
    ASSERT_TRUE(furnished.seat({kinds[1], kinds[0]}, FurnishedClub::Pose::Waiting));
    ASSERT_TRUE(furnished.draw("every_place_taken_" + kinds[1] + "_over_" + kinds[0]));
}

TEST_P(ClubDisplayTest, EveryClientsHeartsAreReadable) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam())) << furnished.club.failure;
    forEveryArrangement(furnished, [&] { expectEveryClientsHeartsReadable(furnished); });
}

TEST_P(ClubDisplayTest, EveryChargeDotOfTheMachinesShows) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam())) << furnished.club.failure;
    expectEveryChargeDotShows(furnished, "charge_dots");
}

// What a character's figure covers as the frame draws it: her sprites, a client's hearts and
// bubble left out.
Area figureOf(const RenderList& list, const BaseNode* character) {
    Area figure{1e9f, 1e9f, -1e9f, -1e9f};
    const BaseNode* icons = character->findChild(NameId("Icons"), 1);
    const BaseNode* hearts = character->findChild(NameId("ClientHearts"), 1);
    for (const BaseNode* sprite : drawnUnder(list, character)) {
        if ((icons != nullptr && isUnder(sprite, icons)) ||
            (hearts != nullptr && isUnder(sprite, hearts)))
            continue;
        const Area area = areaOf(sprite);
        figure.x0 = std::min(figure.x0, area.x0);
        figure.y0 = std::min(figure.y0, area.y0);
        figure.x1 = std::max(figure.x1, area.x1);
        figure.y1 = std::max(figure.y1, area.y1);
    }
    return figure;
}

// The heroine has two spots at each place: her own, where she rests, and the staff's, where a
// client there calls her unless a staff member serves the place (the masseur at the massage
// table: then she is called to her own). With a client on every place, at both spots her whole
// figure is on the screen, and where she serves none of the place's badges stands over her.
TEST_P(ClubDisplayTest, TheHeroineStandsOnTheScreenAndClearOfThePlacesBadgesWhereSheServes) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam())) << furnished.club.failure;
    GGameLevelScene* level = furnished.club.level.get();
    GHeroNode* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    std::set<std::string> servedByStaff;
    int32_t badgesAtHerSpot = 0;
    for (GLocationNode* place : level->getLocations()) {
        if (!place->isVisible() || place->getLocationConfig() == nullptr) continue;
        const std::string name = pathOf(place, level);
        bool staffServes = false;
        for (GStaffNode* staff : level->getStaffMembers())
            staffServes = staffServes || staff->canServeAt(place);
        if (staffServes) servedByStaff.insert(name);
        const struct {
            const char* name;
            vector2d mount;
            bool serves;
        } spots[] = {
            {"her own spot", place->getHeroMountPoint(), staffServes},
            {"the staff's spot", place->getStaffMountPoint(), !staffServes},
        };
        for (const auto& spot : spots) {
            const vector3d at = place->getPosition();
            const float y = at.y + spot.mount.y;
            hero->setPosition(vector3d(at.x + spot.mount.x, y, y + 1.0f));
            const RenderList list = renderListOf(furnished);
            const Area figure = figureOf(list, hero);
            SCOPED_TRACE(testing::Message()
                         << "at " << name << ", " << spot.name << ": " << figure.x0 << ";"
                         << figure.y0 << " to " << figure.x1 << ";" << figure.y1);
            ASSERT_LT(figure.x0, figure.x1) << "the heroine is not drawn";
            EXPECT_TRUE(figure.x0 >= 0.0f && figure.y0 >= 0.0f && figure.x1 <= 1024.0f &&
                        figure.y1 <= 768.0f)
                << "off the screen";
            if (!spot.serves) continue;
            for (const BaseNode* badge : drawnUnder(list, place->getIndicators())) {
                const Area area = areaOf(badge);
                ++badgesAtHerSpot;
                EXPECT_FALSE(area.overlaps(figure))
                    << pathOf(badge, level) << " (" << area.x0 << ";" << area.y0 << " to "
                    << area.x1 << ";" << area.y1 << ") stands over her";
            }
        }
    }
    EXPECT_EQ(servedByStaff, std::set<std::string>{"LocationsNode/MassageTable1"});
    EXPECT_GE(badgesAtHerSpot, 14) << "a colour and an ability badge on the pads, treadmill, "
                                      "table, desk";
}

// A client up from the massage table, to pay or for an item, stands at its front edge: her
// bubble and hearts stand clear of the figure of the client at the treadmill behind it, whether
// that one waits beside it or runs on it.
TEST_P(ClubDisplayTest, AClientUpFromTheMassageTableLeavesTheTreadmillsClientClear) {
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(GetParam())) << furnished.club.failure;
    GGameLevelScene* level = furnished.club.level.get();
    GClientNode* upFromTable = nullptr;
    GClientNode* atTreadmill = nullptr;
    for (GClientNode* client : furnished.clients) {
        if (client->getLocation()->getName() == NameId("MassageTable1")) upFromTable = client;
        if (client->getLocation()->getName() == NameId("FitnessPlace1")) atTreadmill = client;
    }
    ASSERT_TRUE(upFromTable != nullptr && atTreadmill != nullptr);
    for (const bool running : {false, true}) {
        if (running) {
            atTreadmill->startService(true, 1.0f);
        } else {
            atTreadmill->setState(Waiting);
            atTreadmill->placeAtLocation();
        }
        ASSERT_EQ(atTreadmill->getClientState(), running ? SelfServing : Waiting);
        for (const int32_t state : {CheckingOut, WantsItem}) {
            SCOPED_TRACE(testing::Message()
                         << (state == CheckingOut ? "paying" : "asking for an item") << ", the "
                         << (running ? "runner" : "client waiting") << " at the treadmill");
            upFromTable->setState(state);
            upFromTable->placeAtLocation();
            upFromTable->refreshWantIcons(false);
            furnished.club.settle();
            FurnishedClub::finishLooks(upFromTable);
            furnished.club.settle();
            const RenderList list = renderListOf(furnished);
            const Area figure = figureOf(list, atTreadmill);
            size_t drawn = 0;
            for (const char* holder : {"Icons", "ClientHearts"}) {
                for (const BaseNode* sprite :
                     drawnUnder(list, upFromTable->findChild(NameId(holder), 1))) {
                    const Area area = areaOf(sprite);
                    ++drawn;
                    EXPECT_FALSE(area.overlaps(figure))
                        << pathOf(sprite, level) << " (" << area.x0 << ";" << area.y0 << " to "
                        << area.x1 << ";" << area.y1 << ") over the figure at " << figure.x0 << ";"
                        << figure.y0 << " to " << figure.x1 << ";" << figure.y1;
                }
            }
            EXPECT_GE(drawn, 6u) << "five hearts and a bubble";
        }
    }
    furnished.club.layer->OnUpdate(0);
    ASSERT_TRUE(furnished.draw("up_from_the_table"));
}

INSTANTIATE_TEST_SUITE_P(Clubs, ClubDisplayTest, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& param) {
                             return "Setting" + std::to_string(param.param);
                         });

// The levels where a player found clients covered on the pads and by badges, 1.9 and 4.10 in
// their own clubs with every upgrade of their act bought and a client on every place: each
// client, of every kind and whatever kinds stand around her, free to aim at, her hearts readable
// and every charge dot shown
// ("club_setting<N>_level<L>_every_place_taken.png").
struct ReportedLevel {
    const char* name;
    int32_t setting;
    int32_t levelIndex;
};

class ReportedLevelDisplayTest : public testing::TestWithParam<ReportedLevel> {};

TEST_P(ReportedLevelDisplayTest, EveryClientAndChargeDotIsClearWithEveryPlaceTaken) {
    const ReportedLevel& row = GetParam();
    FurnishedClub furnished;
    ASSERT_TRUE(furnished.open(row.setting, true, row.levelIndex)) << furnished.club.failure;
    forEveryArrangement(furnished, [&] {
        expectEveryClientFreeToAimAt(furnished);
        expectEveryClientsHeartsReadable(furnished);
    });
    expectEveryChargeDotShows(furnished,
                              "level" + std::to_string(row.levelIndex) + "_every_place_taken");
}

INSTANTIATE_TEST_SUITE_P(Levels, ReportedLevelDisplayTest,
                         testing::Values(ReportedLevel{"Act1Level9", 1, 9},
                                         ReportedLevel{"Act4Level10", 4, 43}),
                         [](const testing::TestParamInfo<ReportedLevel>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmora
