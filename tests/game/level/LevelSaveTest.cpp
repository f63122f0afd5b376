// The level save document: a level in play written, read back into a fresh copy of the level
// and written again; damaged documents refused whole; the save file written in place of the old
// one only when the write succeeds.
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "game/level/ClientNode.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelSaveFile.h"
#include "game/level/LocationNode.h"
#include "game/level/StaffNode.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora::test {
namespace {

using vyk::NameId;

std::string saveBytes(GGameLevelScene* level) {
    auto file = vyk::RefPtr<vyk::CVirtualFile>::adopt(
        new vyk::CVirtualFile(vyk::stringw(u"save.dat"), 4096));
    {
        auto writer = vyk::RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(file.get()));
        level->saveData(writer.get());
    }
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0);
    file->read(bytes.data(), file->getSize());
    return bytes;
}

// The UTF-16 document as 8-bit text (the documents here are ASCII); the reader takes it back
// as it stands.
std::string asText(const std::string& bytes) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        if (bytes[i + 1] == 0) text.push_back(bytes[i]);
    return text;
}

// The first line where the two texts differ, as "first text line | second text line".
std::string firstDifferentLine(const std::string& first, const std::string& second) {
    std::istringstream a(first);
    std::istringstream b(second);
    std::string lineA;
    std::string lineB;
    while (true) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) return std::string();
        if (!moreA) lineA.clear();
        if (!moreB) lineB.clear();
        if (lineA != lineB || !moreA || !moreB) return lineA + " | " + lineB;
    }
}

// The fuzz corpus script sets VELMORA_LEVEL_SAVE_SEEDS to a folder that takes the saves made here.
void writeSeed(const char* name, const std::string& bytes) {
    if (const char* folder = std::getenv("VELMORA_LEVEL_SAVE_SEEDS"))
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
}

bool load(GGameLevelScene* level, const std::string& document) {
    return level->loadData(document.data(), document.size());
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

GLocationNode* locationNamed(GGameLevelScene* level, const char* name) {
    return level->findLocation(NameId(name));
}

// The hardest level of act 1 played for about 20 s by the headless player, then brought to a
// busy moment: the heroine carries a towel and walks to the drinks machine with two more orders
// queued, the towel shelf refills, the first tracked record's first slot is empty.
class MidLevel {
public:
    bool open() {
        if (!m_player.open(11, 7)) return false;
        GGameLevelScene* scene = level();
        GHeroNode* hero = scene->getHero();
        GLocationNode* drinks = locationNamed(scene, "DrinksMachine");
        GLocationNode* towels = locationNamed(scene, "TowelShelf");
        if (hero == nullptr || drinks == nullptr || towels == nullptr) return false;
        // From 20 s on, the first moment the heroine is away from the drinks machine while a
        // client waits for a place.
        m_player.play(1000);
        for (int32_t step = 0; step < 100 && !awayWhileAClientWaits(hero, drinks); ++step)
            m_player.play(10);
        // The towel alone: what the 20 s left in her hands depends on the staff's part too.
        hero->carriedItems()[0] = NameId("Towel");
        hero->carriedItems()[1] = NameId();
        hero->enqueueOrder(drinks, NameId("Drink1"), kOrderItems);
        hero->enqueueOrder(towels, NameId(), kOrderRecharge);
        hero->enqueueOrder(drinks, NameId("Drink2"), kOrderItems);
        // Part-empty shelf refilling itself: fractions of a towel come and go.
        if (towels->providedResources().empty()) return false;
        towels->providedResources()[0].currentAmount = 2.5f;
        if (!towels->startRecharge(nullptr)) return false;
        TrackedClient& record = scene->trackedClients()[0];
        if (record.inGame.size() != 1 || record.inGame[0] == nullptr) return false;
        record.inGame.insert(nullptr, 0);
        m_player.play(10);
        return hero->getStaffState() == kStaffWalking;
    }
    GGameLevelScene* level() const { return m_player.level(); }
    HeadlessPlayer& player() { return m_player; }

private:
    bool awayWhileAClientWaits(GHeroNode* hero, GLocationNode* drinks) const {
        if (hero->getCurrentLocation() == drinks) return false;
        for (const TrackedClient& record : level()->getTrackedClients())
            for (const vyk::RefPtr<GClientNode>& client : record.created)
                if (client->getParent() != nullptr && client->getClientState() == Waiting)
                    return true;
        return false;
    }

    HeadlessPlayer m_player;
};

TEST(LevelSaveTest, MidLevelStateComesBackWholeAndSavesAgainByteForByte) {
    MidLevel first;
    ASSERT_TRUE(first.open()) << first.player().failure();
    const std::string saved = saveBytes(first.level());
    writeSeed("level11_mid.dat", saved);
    const std::string text = asText(saved);
    // What the moment holds shows in the document.
    EXPECT_NE(text.find("<CarriedResources Value=\"Towel;\" />"), std::string::npos);
    EXPECT_NE(text.find("<StaffState Value=\"2\" />"), std::string::npos);
    EXPECT_NE(text.find("Clients=\"None;1\""), std::string::npos);
    EXPECT_NE(text.find("<ClientState Value=\"1\" />"), std::string::npos);

    HeadlessPlayer second;
    ASSERT_TRUE(second.open(11, 7)) << second.failure();
    GGameLevelScene* level = second.level();
    ASSERT_TRUE(level->loadData(saved.data(), saved.size()));
    const std::string again = saveBytes(level);
    EXPECT_TRUE(again == saved);
    if (again != saved)
        ADD_FAILURE() << "the documents part at: "
                      << firstDifferentLine(asText(saved), asText(again));

    GGameLevelScene* before = first.level();
    EXPECT_EQ(level->getElapsedTime(), before->getElapsedTime());
    EXPECT_EQ(level->getServedClients(), before->getServedClients());
    EXPECT_EQ(level->getHearts(), before->getHearts());
    for (int32_t category = 0; category < kMoneyCategoryCount; ++category)
        EXPECT_EQ(level->getRealMoney(category), level->getMoney(category));
    GHeroNode* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getStaffState(), kStaffWalking);
    ASSERT_EQ(hero->getLocationsQueue().size(), before->getHero()->getLocationsQueue().size());
    for (const QueueEntry& entry : hero->getLocationsQueue())
        EXPECT_NE(entry.location, nullptr);
    EXPECT_EQ(hero->getCarriedItems()[0], NameId("Towel"));
    EXPECT_TRUE(hero->getCarriedItems()[1].isEmpty());
    const int32_t refill = locationNamed(before, "TowelShelf")->getState();
    EXPECT_TRUE(refill == kLocationRechargeStaff || refill == kLocationRechargeSelf);
    EXPECT_EQ(locationNamed(level, "TowelShelf")->getState(), refill);
    EXPECT_EQ(locationNamed(level, "TowelShelf")->getProvidedResources()[0].currentAmount,
              locationNamed(before, "TowelShelf")->getProvidedResources()[0].currentAmount);
    const TrackedClient& record = level->getTrackedClients()[0];
    ASSERT_EQ(record.inGame.size(), 2u);
    EXPECT_EQ(record.inGame[0], nullptr);
    ASSERT_NE(record.inGame[1], nullptr);
    EXPECT_EQ(record.inGame[1]->getName(), NameId("1"));
    // Every client stands where it stood, linked both ways.
    uint32_t clients = 0;
    for (vyk::BaseNode* child : level->getCharactersNode()->getChildren()) {
        if (!child->isKindOf(kNodeTypeIdClient)) continue;
        auto* client = static_cast<GClientNode*>(child);
        ++clients;
        GClientNode* original = before->findClient(client->getName());
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(client->getClientState(), original->getClientState());
        // Six decimals are written.
        EXPECT_NEAR(client->getHearts(), original->getHearts(), 1e-5);
        if (client->getLocation() != nullptr) {
            EXPECT_EQ(client->getLocation()->getName(), original->getLocation()->getName());
            EXPECT_NE(client->getLocation()->findClientByName(client->getName()), nullptr);
        }
    }
    EXPECT_GT(clients, 1u);
    // The restored level plays on.
    second.play(200);
    first.player().close();
    second.close();
}

// Level 1.3's drinks machine after the heroine has fetched two drinks of two flavours with its
// buttons: the save holds the two it has left in the record its dots show, and the level read
// back from it shows two dots and counts on from there.
TEST(LevelSaveTest, AHalfEmptiedDrinksMachineComesBackWithItsDots) {
    HeadlessPlayer first;
    ASSERT_TRUE(first.open(3, 7)) << first.failure();
    auto* machine =
        dynamic_cast<GDrinksMachineNode*>(locationNamed(first.level(), "DrinksMachine"));
    ASSERT_NE(machine, nullptr);
    ASSERT_NE(machine->getButtons(), nullptr);
    GHeroNode* hero = first.level()->getHero();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(HeadlessPlayer::litChargeDots(machine), 4);
    for (const char* drink : {"Drink1", "Drink2"}) {
        SCOPED_TRACE(drink);
        const auto holds = [&] {
            for (const NameId& item : hero->getCarriedItems())
                if (item == NameId(drink)) return true;
            return false;
        };
        auto* button =
            dynamic_cast<vyk::ControlNode*>(machine->getButtons()->findChild(NameId(drink), 1));
        ASSERT_NE(button, nullptr);
        first.pressButton(button);
        for (int32_t i = 0; i < 1000 && !(holds() && machine->getState() == kLocationReady); ++i)
            first.wait(1);
        ASSERT_TRUE(holds()) << "the heroine did not fetch it";
    }
    ASSERT_EQ(HeadlessPlayer::litChargeDots(machine), 2);
    const std::string saved = saveBytes(first.level());
    EXPECT_NE(asText(saved).find("<R Name=\"Drink\" InitialAmount=\"4\" MaxAmount=\"4\" "
                                 "Amount=\"2\" />"),
              std::string::npos);

    HeadlessPlayer second;
    ASSERT_TRUE(second.open(3, 7)) << second.failure();
    second.restart();
    ASSERT_TRUE(second.level()->loadData(saved.data(), saved.size()));
    GLocationNode* loaded = locationNamed(second.level(), "DrinksMachine");
    EXPECT_EQ(HeadlessPlayer::litChargeDots(loaded), 2);
    GHeroNode* secondHero = second.level()->getHero();
    ASSERT_NE(secondHero, nullptr);
    secondHero->carriedItems()[0] = NameId();
    auto* button = dynamic_cast<vyk::ControlNode*>(
        static_cast<GDrinksMachineNode*>(loaded)->getButtons()->findChild(NameId("Drink3"), 1));
    ASSERT_NE(button, nullptr);
    second.pressButton(button);
    for (int32_t i = 0; i < 1000 && HeadlessPlayer::litChargeDots(loaded) == 2; ++i)
        second.wait(1);
    EXPECT_EQ(HeadlessPlayer::litChargeDots(loaded), 1);
}

// A level of act 1 at its start, the document of which the cases below edit.
class FreshLevel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_player.open(1, 7)) << m_player.failure();
        m_player.play(400);
        const std::string bytes = saveBytes(level());
        writeSeed("level1_start.dat", bytes);
        m_saved = asText(bytes);
        // The HUD restarts the level before reading a save into it.
        m_player.restart();
    }
    GGameLevelScene* level() const { return m_player.level(); }

    HeadlessPlayer m_player;
    std::string m_saved;
};

// While a tutorial runs the queue records keep the slot of a client who leaves, and the record
// holds the clients it made. A client read from a save is held by the level's characters alone:
// when she leaves during a tutorial and is gone, her slot is emptied, and the next save names
// nobody there instead of reading her. One the queue made keeps her slot, as before.
TEST_F(FreshLevel, AClientGoneDuringATutorialIsNamedByNoSaveAfterHer) {
    // Saved once a client stands in the club: the document names her in the records.
    const auto anyInGame = [&] {
        for (const TrackedClient& record : level()->getTrackedClients())
            for (GClientNode* client : record.inGame)
                if (client != nullptr) return true;
        return false;
    };
    for (int32_t round = 0; round < 100 && !anyInGame(); ++round)
        m_player.play(10);
    m_player.play(50);
    const std::string saved = saveBytes(level());
    m_player.restart();
    level()->setTutorialMode(true);
    ASSERT_TRUE(load(level(), asText(saved)));
    // The clients read into the records' slots, by name.
    std::vector<NameId> loaded;
    for (const TrackedClient& record : level()->getTrackedClients())
        for (GClientNode* client : record.inGame)
            if (client != nullptr) loaded.push_back(client->getName());
    ASSERT_FALSE(loaded.empty()) << "the save names no client in its records";
    const auto goneName = [&]() -> NameId {
        for (const NameId& name : loaded)
            if (level()->findClient(name) == nullptr) return name;
        return NameId();
    };
    for (int32_t round = 0; round < 200 && goneName().isEmpty(); ++round)
        m_player.play(20);
    const NameId gone = goneName();
    ASSERT_FALSE(gone.isEmpty()) << "no client read from the save left the level";
    // Whether the records of a save name the client.
    const auto recordsName = [&](const NameId& client) {
        const std::string text = asText(saveBytes(level()));
        for (size_t at = text.find("Clients=\""); at != std::string::npos;
             at = text.find("Clients=\"", at + 1)) {
            const size_t start = at + 9;
            std::istringstream list(text.substr(start, text.find('"', start) - start));
            for (std::string name; std::getline(list, name, ';');)
                if (name == client.getString().c_str()) return true;
        }
        return false;
    };
    EXPECT_FALSE(recordsName(gone)) << "the next save names the client who has gone";
    for (const TrackedClient& record : level()->getTrackedClients())
        for (GClientNode* client : record.inGame)
            if (client != nullptr) EXPECT_NE(client->getName(), gone);

    // A client the queue made is held by her record, which keeps her slot when she leaves.
    m_player.restart();
    level()->setTutorialMode(true);
    level()->releaseAllWaitingClients();
    const auto departed = [&]() -> GClientNode* {
        for (const TrackedClient& record : level()->getTrackedClients())
            for (GClientNode* client : record.inGame)
                if (client != nullptr && client->getParent() == nullptr) return client;
        return nullptr;
    };
    for (int32_t round = 0; round < 300 && departed() == nullptr; ++round)
        m_player.play(20);
    GClientNode* left = departed();
    ASSERT_NE(left, nullptr) << "no client the queue made left the level";
    EXPECT_TRUE(recordsName(left->getName())) << "her record let go of her slot";
    level()->setTutorialMode(false);
}

TEST_F(FreshLevel, MoneyIsWrittenAsSixWholeAmountsAndReadIntoShownAndEarnedMoney) {
    std::string text = m_saved;
    const size_t at = text.find("<Money Value=\"");
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find('"', at + 14);
    text.replace(at, end - at + 1, "<Money Value=\"120;0;0;0;0;0\"");
    ASSERT_TRUE(load(level(), text));
    EXPECT_EQ(level()->getMoney(0), 120.0f);
    EXPECT_EQ(level()->getRealMoney(0), 120.0f);
    EXPECT_NE(asText(saveBytes(level())).find("<Money Value=\"120;0;0;0;0;0\" />"),
              std::string::npos);
    // Two numbers set categories 0 and 1 and leave the others.
    text.replace(at, text.find('"', at + 14) - at + 1, "<Money Value=\"7;8\"");
    m_player.restart();
    ASSERT_TRUE(load(level(), text));
    EXPECT_EQ(level()->getMoney(0), 7.0f);
    EXPECT_EQ(level()->getRealMoney(1), 8.0f);
    EXPECT_EQ(level()->getMoney(2), 0.0f);
}

TEST_F(FreshLevel, HalfHeartsSurviveTheRoundTrip) {
    std::string text = m_saved;
    const size_t at = text.find("<Hearts Value=\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('"', at + 15) - at + 1, "<Hearts Value=\"4.5\"");
    const size_t client = text.find("</Clients>");
    ASSERT_NE(client, std::string::npos);
    text.insert(client,
                "<Client Name=\"Half\" Type=\"Waver\"><ClientState Value=\"1\"/>"
                "<Hearts Value=\"4.5\"/><Money Value=\"2.5\"/><ServingSpeedMul Value=\"1.25\"/>"
                "</Client>");
    ASSERT_TRUE(load(level(), text));
    EXPECT_EQ(level()->getHearts(), 4.5f);
    GClientNode* half = level()->findClient(NameId("Half"));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getHearts(), 4.5f);
    EXPECT_EQ(half->getMoney(), 2.5f);
    EXPECT_EQ(half->getServingSpeedMul(), 1.25f);
    const std::string again = asText(saveBytes(level()));
    EXPECT_NE(again.find("<Hearts Value=\"4.5\" />"), std::string::npos);
    EXPECT_NE(again.find("<ServingSpeedMul Value=\"1.25\" />"), std::string::npos);
}

TEST_F(FreshLevel, ExtraRecordsAreIgnoredAndRecordsWithoutOneKeepTheirValues) {
    const uint32_t records = level()->getTrackedClients().size();
    ASSERT_GT(records, 1u);
    const TrackedClient last = level()->getTrackedClients()[records - 1];
    // Only the first record in the document, then more records than the level has.
    std::string text = m_saved;
    const size_t open = text.find("<TrackedClients>") + 16;
    const size_t close = text.find("</TrackedClients>");
    text.replace(open, close - open, "<C WasInGame=\"1\" TimeBeforeInGame=\"-5\" Clients=\"\"/>");
    ASSERT_TRUE(load(level(), text));
    EXPECT_EQ(level()->getTrackedClients()[0].TimeBeforeInGame, -5);
    EXPECT_EQ(level()->getTrackedClients()[records - 1].TimeBeforeInGame, last.TimeBeforeInGame);
    std::string many;
    for (uint32_t i = 0; i < records + 3; ++i)
        many += "<C WasInGame=\"0\" TimeBeforeInGame=\"" + std::to_string(100 + i) +
                "\" Clients=\"\"/>";
    text = m_saved;
    text.replace(open, text.find("</TrackedClients>") - open, many);
    m_player.restart();
    ASSERT_TRUE(load(level(), text));
    EXPECT_EQ(level()->getTrackedClients().size(), records);
    EXPECT_EQ(level()->getTrackedClients()[records - 1].TimeBeforeInGame,
              static_cast<int32_t>(100 + records - 1));
}

TEST_F(FreshLevel, TwoStaffElementsOfOneNameAreBothReadByTheFirst) {
    std::string text = m_saved;
    const size_t close = text.find("\t</Staff>");
    ASSERT_NE(close, std::string::npos);
    text.insert(close,
                "<Staff Name=\"Hero\" Type=\"Hero1\"><StaffState Value=\"1\"/>"
                "<StaffStateTime Value=\"1234\"/><LocationsQueue></LocationsQueue>"
                "<CarriedResources Value=\"Water;\"/></Staff>");
    ASSERT_TRUE(load(level(), text));
    EXPECT_EQ(level()->getHero()->getStaffStateTime(), 1234);
    EXPECT_EQ(level()->getHero()->getCarriedItems()[0], NameId("Water"));
}

TEST_F(FreshLevel, UnknownNamesArePassedOverAndQueueEntriesWithoutLocationDropped) {
    std::string text = m_saved;
    text = replaced(text, "<LocationsQueue>",
                    "<LocationsQueue><I Location=\"Nowhere\" Order=\"2\" Resource=\"Drink\"/>"
                    "<I Location=\"DancePad1\" Order=\"1\" Resource=\"4\"/>");
    text = replaced(text, "<Location Name=\"DancePad2\">",
                    "<Location Name=\"DancePad2\"><Clients Value=\"Ghost;Nobody\"/>"
                    "<Staff Value=\"Nobody\"/><Hero Value=\"Nobody\"/><Recharger Value=\"X\"/>");
    text = replaced(text, "</Clients>",
                    "<Client Name=\"Odd\" Type=\"NoSuchType\"><ClientState Value=\"99\"/></Client>"
                    "<Client Name=\"Lone\" Type=\"Waver\"><ClientState Value=\"1\"/>"
                    "<Staff Value=\"Nobody\"/><ParentLinker Value=\"Nobody\"/></Client></Clients>");
    text = replaced(text, "</Staff>\r\n\t</Staff>",
                    "</Staff><Staff Name=\"Nobody\"><StaffState Value=\"9\"/></Staff></Staff>");
    text = replaced(text, "</Locations>", "<Location Name=\"Nowhere\"/></Locations>");
    ASSERT_TRUE(load(level(), text));
    const vyk::array<QueueEntry>& queue = level()->getHero()->getLocationsQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].location, locationNamed(level(), "DancePad1"));
    EXPECT_EQ(level()->findClient(NameId("Odd")), nullptr);
    GClientNode* lone = level()->findClient(NameId("Lone"));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->getLeader(), nullptr);
    EXPECT_EQ(lone->getServer(), nullptr);
    EXPECT_TRUE(locationNamed(level(), "DancePad2")->getClients().empty());
    m_player.play(50);
}

// A restart drops the staff; no place may keep pointing at one of them (a recharger link read
// from a save outlived the heroine it named).
TEST_F(FreshLevel, RestartLeavesNoPlaceLinkedToTheOldStaff) {
    GLocationNode* pad = locationNamed(level(), "DancePad1");
    GLocationNode* door = level()->getClientAppearLocations()[0];
    pad->setRecharger(level()->getHero());
    door->setHero(level()->getHero());
    door->setRecharger(level()->getHero());
    m_player.restart();
    EXPECT_EQ(pad->getRecharger(), nullptr);
    EXPECT_EQ(door->getHero(), nullptr);
    EXPECT_EQ(door->getRecharger(), nullptr);
    m_player.play(20);
    EXPECT_FALSE(asText(saveBytes(level())).empty());
}

struct DamagedCase {
    const char* name;
    // Applied to the saved text: the first from replaced by to.
    const char* from;
    const char* to;
    const char* reason;
    // A second edit when not null.
    const char* from2 = nullptr;
    const char* to2 = nullptr;
};

class DamagedSave : public FreshLevel, public testing::WithParamInterface<DamagedCase> {};

// A level part-way, the document edited to the damaged case; nothing of the level changes.
TEST_P(DamagedSave, RestoresNothingAndSaysWhy) {
    const DamagedCase& c = GetParam();
    std::string text = replaced(m_saved, c.from, c.to);
    if (c.from2 != nullptr) text = replaced(text, c.from2, c.to2);
    level()->trackedClients()[0].TimeBeforeInGame = 777;
    const std::string before = asText(saveBytes(level()));
    vyk::test::LogFileCapture log;
    EXPECT_FALSE(load(level(), text));
    EXPECT_EQ(asText(saveBytes(level())), before);
    EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
    m_player.play(20);
}

const char kClients[] = "</Clients>";
const char kTwoClients[] =
    "<Client Name=\"A\" Type=\"Waver\"><ClientState Value=\"1\"/><ParentLinker "
    "Value=\"B\"/></Client>"
    "<Client Name=\"B\" Type=\"Waver\"><ClientState Value=\"1\"/><ParentLinker "
    "Value=\"A\"/></Client>"
    "</Clients>";

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSave,
    testing::Values(
        DamagedCase{"Truncated", "</Locations>", "", "ends early"},
        DamagedCase{"WrongRoot", "<SaveData>", "<Profile>", "not a level save"},
        DamagedCase{"SelfParent", kClients,
                    "<Client Name=\"A\" Type=\"Waver\"><ClientState Value=\"1\"/>"
                    "<ParentLinker Value=\"A\"/></Client></Clients>",
                    "leads itself"},
        DamagedCase{"ParentCycle", kClients, kTwoClients, "circle"},
        DamagedCase{"State12", "<ClientState Value=\"5\" />", "<ClientState Value=\"12\" />",
                    "outside 1 to 11"},
        DamagedCase{"State0", "<ClientState Value=\"5\" />", "<ClientState Value=\"0\" />",
                    "outside 1 to 11"},
        DamagedCase{"Order4", "<LocationsQueue>",
                    "<LocationsQueue><I Location=\"DancePad1\" Order=\"4\" Resource=\"\"/>",
                    "outside 1 to 3"},
        DamagedCase{"SameClientTwice", kClients,
                    "<Client Name=\"Twin\" Type=\"Waver\"><ClientState Value=\"1\"/></Client>"
                    "<Client Name=\"Twin\" Type=\"Waver\"><ClientState Value=\"1\"/></Client>"
                    "</Clients>",
                    "same name"},
        DamagedCase{"ClientAtTwoLocations", kClients,
                    "<Client Name=\"Solo\" Type=\"Waver\"><ClientState Value=\"1\"/></Client>"
                    "</Clients>",
                    "two locations", "<Location Name=\"DancePad2\">",
                    "<Location Name=\"DancePad2\"><Clients Value=\"Solo;Solo\"/>"},
        DamagedCase{"TwoFollowers", kClients,
                    "<Client Name=\"L\" Type=\"Waver\"><ClientState Value=\"1\"/></Client>"
                    "<Client Name=\"F1\" Type=\"Waver\"><ClientState Value=\"1\"/>"
                    "<ParentLinker Value=\"L\"/></Client>"
                    "<Client Name=\"F2\" Type=\"Waver\"><ClientState Value=\"1\"/>"
                    "<ParentLinker Value=\"L\"/></Client></Clients>",
                    "same leader"},
        DamagedCase{"HugeCarried", "<CarriedResources Value=\";\" />",
                    "<CarriedResources Value=\"a;b;c;d;e;f;g;h;i;j\" />", "hands"},
        DamagedCase{"HugeTime", "<ElapsedTime Value=\"", "<ElapsedTime Value=\"2147483647",
                    "out of range"},
        DamagedCase{"HugeHearts", "<Hearts Value=\"", "<Hearts Value=\"1e30", "out of range"},
        DamagedCase{"InfiniteClientMoney", "<Money Value=\"0\" />", "<Money Value=\"-1e39\" />",
                    "out of range"},
        DamagedCase{"HugeColourCount", "<ColorMatchCounts Value=\"1\" />",
                    "<ColorMatchCounts Value=\"2147483647\" />", "colour-match"}),
    [](const testing::TestParamInfo<DamagedCase>& param) { return std::string(param.param.name); });

TEST_F(FreshLevel, HugeListsAreRefused) {
    std::string items;
    for (int i = 0; i < 1100; ++i)
        items += "<I Location=\"DancePad1\" Order=\"2\" Resource=\"x\"/>";
    std::string records;
    for (int i = 0; i < 4100; ++i)
        records += "<C/>";
    std::string requests;
    for (int i = 0; i < 300; ++i)
        requests += "<I Name=\"Drink\" Time=\"1\"/>";
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"<LocationsQueue>", "<LocationsQueue>" + items},
        {"<TrackedClients>", "<TrackedClients>" + records},
        {"<AdditionalItemRequests CurrentAdditionalItemIndex=\"-1\">",
         "<AdditionalItemRequests CurrentAdditionalItemIndex=\"-1\">" + requests},
    };
    for (const auto& [from, to] : edits) {
        const std::string before = asText(saveBytes(level()));
        EXPECT_FALSE(load(level(), replaced(m_saved, from, to))) << from;
        EXPECT_EQ(asText(saveBytes(level())), before);
    }
}

TEST_F(FreshLevel, SaveFileIsReplacedOnlyByAWholeWrite) {
    vyk::test::TempDir dir;
    const vyk::stringw folder = vyk::stringw::fromChars(dir.path().string().c_str());
    ASSERT_TRUE(writeLevelSave(*level(), folder));
    const std::string path = dir.path().string() + "/save.dat";
    std::ifstream in(path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), saveBytes(level()));
    // The disk fills up half-way: the old save stays as it was.
    m_player.play(100);
    vyk::AtomicFileHooks full;
    full.write = [](int, const void*, size_t count) -> ssize_t {
        errno = ENOSPC;
        return count > 16 ? -1 : static_cast<ssize_t>(count);
    };
    vyk::test::LogFileCapture log;
    EXPECT_FALSE(writeLevelSave(*level(), folder, full));
    std::ifstream again(path, std::ios::binary);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), written.str());
    EXPECT_NE(log.text().find("save.dat"), std::string::npos);
    // Read back at a level start only when asked; a missing file is no error.
    EXPECT_TRUE(readLevelSaveAtStart(*level(), false, folder));
    m_player.restart();
    EXPECT_TRUE(readLevelSaveAtStart(*level(), true, folder));
    EXPECT_EQ(saveBytes(level()), written.str());
    m_player.restart();
    EXPECT_TRUE(
        readLevelSaveAtStart(*level(), true, vyk::stringw::plus(folder, vyk::stringw(u"/none"))));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "<SaveData><Money";
    EXPECT_FALSE(readLevelSaveAtStart(*level(), true, folder));
}

}  // namespace
}  // namespace velmora::test
