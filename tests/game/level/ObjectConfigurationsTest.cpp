/*
 * Tests how ObjectConfigurations reads location, resource, client, staff and client wish list
 * elements from XML, and how linkResources and linkLocations then change what was read. Each test
 * wraps its XML body in an ObjectConfigurations root through readAll and queries the result with
 * the find methods. Table-driven tests check each key's defaults and that each key changes its
 * field, and a further test ties those tables to getKeyNames. Later tests trace linking: variants
 * made from ModificationsCount, the cut of conversion loops, the cap on variant counts and the
 * depth limit on wish lists, several of them checking warnings in a captured log. Wish list trees
 * are also written back through an XML writer into a virtual file to check that the text
 * round-trips.
 */
#include "game/level/ObjectConfigurations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using vyk::test::readerOver;
using vyk::test::str;

// Reads body as the children of an ObjectConfigurations root and, unless link is false, runs
// linkResources and then linkLocations on the result. A failed read is reported through
// EXPECT_TRUE, but the object is still returned, so the caller goes on to inspect whatever was
// read. The per-key tests pass false so they check values exactly as read, before any linking step
// runs.
RefPtr<ObjectConfigurations> readAll(const std::string& body, bool link = true) {
    auto configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
    auto reader = readerOver("<ObjectConfigurations>" + body + "</ObjectConfigurations>");
    EXPECT_TRUE(configs->read(reader.get()));
    if (link) {
        configs->linkResources();
        configs->linkLocations();
    }
    return configs;
}

// Copies the provided resource names in list order, so tests can compare the order that linking
// leaves them in.
std::vector<std::string> providedNames(const array<ProvidedResource>& provided) {
    std::vector<std::string> names;
    for (const ProvidedResource& entry : provided)
        names.push_back(str(entry.name));
    return names;
}

// Collects the keys of getResources and sorts them, so comparisons do not depend on the
// container's iteration order. Once sorted, variant names follow their base, as in X, X11, X12.
std::vector<std::string> resourceNames(const ObjectConfigurations& configs) {
    std::vector<std::string> names;
    for (const auto& node : configs.getResources())
        names.push_back(str(node.key));
    std::sort(names.begin(), names.end());
    return names;
}

// A key missing from the object takes one default, the key present without Value another.
struct DefaultCase {
    // Element name of the object kind, such as Location; it opens and closes the document under
    // test.
    const char* object;
    // Child element under test, written as an empty element with no Value attribute; it also forms
    // part of the instance name.
    const char* key;
    // Reads the field from the object named N, which every document built by this test declares.
    std::function<double(const ObjectConfigurations&)> value;
    // Expected field value when the document has no such child.
    double missing;
    // Expected field value when the child appears without Value; for StaffRechargeTime that is 0,
    // against 1000 when the child is missing.
    double emptyValue;
};

class ObjectDefaultsTest : public testing::TestWithParam<DefaultCase> {};

TEST_P(ObjectDefaultsTest, MissingKeyAndKeyWithoutValueDiffer) {
    const DefaultCase& c = GetParam();
    const std::string open = std::string("<") + c.object + "><Name Value=\"N\"/>";
    const std::string close = std::string("</") + c.object + ">";
    EXPECT_EQ(c.value(*readAll(open + close, false)), c.missing) << c.key;
    EXPECT_EQ(c.value(*readAll(open + "<" + c.key + "/>" + close, false)), c.emptyValue) << c.key;
}

// Name that every row's object carries; the lookup lambdas find their object through it, so it
// must match the Value of the opening Name element.
const NameId kN("N");

// In most rows the two defaults differ. ServingSpeedBoost and NeigbhoursServMul stay 1 either way.
// The TalkActions row reads TalksWaitTime, which is -1 without the element and 0 with it.
INSTANTIATE_TEST_SUITE_P(
    Keys, ObjectDefaultsTest,
    testing::Values(
        DefaultCase{"Location", "StaffRechargeTime",
                    [](const auto& c) { return c.findLocation(kN)->StaffRechargeTime; }, 1000, 0},
        DefaultCase{"Location", "SelfRechargeTime",
                    [](const auto& c) { return c.findLocation(kN)->SelfRechargeTime; }, 1000, 0},
        DefaultCase{"Location", "ServingMul",
                    [](const auto& c) { return c.findLocation(kN)->ServingMul; }, 1, 0},
        DefaultCase{"Location", "HeartsDecMul",
                    [](const auto& c) { return c.findLocation(kN)->HeartsDecMul; }, 1, 0},
        DefaultCase{"Location", "MoneyMul",
                    [](const auto& c) { return c.findLocation(kN)->MoneyMul; }, 1, 0},
        DefaultCase{"Location", "MaxServingClients",
                    [](const auto& c) { return c.findLocation(kN)->MaxServingClients; }, 1, 0},
        DefaultCase{"Resource", "ServingSpeedBoost",
                    [](const auto& c) { return c.findResource(kN)->ServingSpeedBoost; }, 1, 1},
        DefaultCase{"Client", "InitialHearts",
                    [](const auto& c) { return c.findClient(kN)->InitialHearts; }, 5, 0},
        DefaultCase{"Client", "SecondsPerHeartQueue",
                    [](const auto& c) { return c.findClient(kN)->SecondsPerHeartQueue; }, 15, 0},
        DefaultCase{"Client", "SuperPadMinHearts",
                    [](const auto& c) { return c.findClient(kN)->SuperPadMinHearts; }, 4, 0},
        DefaultCase{"Client", "SuperPadClicks",
                    [](const auto& c) { return c.findClient(kN)->SuperPadClicks; }, 3, 0},
        DefaultCase{"Client", "AdditionalItemsRotationTime",
                    [](const auto& c) { return c.findClient(kN)->AdditionalItemsRotationTime; }, -1,
                    0},
        DefaultCase{"Client", "NeigbhoursServMul",
                    [](const auto& c) { return c.findClient(kN)->NeigbhoursServMul; }, 1, 1},
        DefaultCase{"Client", "IsMan", [](const auto& c) { return c.findClient(kN)->IsMan; }, 1, 0},
        DefaultCase{"Client", "TalkActions",
                    [](const auto& c) { return c.findClient(kN)->TalksWaitTime; }, -1, 0},
        DefaultCase{"Staff", "Velocity", [](const auto& c) { return c.findStaff(kN)->Velocity; },
                    250, 0}),
    [](const testing::TestParamInfo<DefaultCase>& row) {
        // Joins kind and key, for example LocationMoneyMul; each pair appears once, so names are
        // unique and hold only letters, as gtest requires.
        return std::string(row.param.object) + row.param.key;
    });

// Every key of the four object kinds, each with a value that differs from what the object holds
// without it; the list of kinds' keys must be exactly these.
struct KeyCase {
    // Object kind whose element wraps the row's XML.
    const char* object;
    // Key name; within a kind, rows must list keys in the order getKeyNames returns them.
    const char* key;
    // XML inserted after Name N; it may hold several elements or a nested list when the key reads
    // more than one.
    const char* element;
    // True only when the field shows the value from element; it must be false for an object that
    // has only a Name.
    std::function<bool(const ObjectConfigurations&)> holds;
};

// Precondition for these four helpers: the configurations hold an object of that kind named N. The
// Name rows look up M directly instead, because a second Name element makes the object findable as
// M.
const LocationConfig& locationN(const ObjectConfigurations& c) {
    return *c.findLocation(kN);
}
const ResourceConfig& resourceN(const ObjectConfigurations& c) {
    return *c.findResource(kN);
}
const ClientConfig& clientN(const ObjectConfigurations& c) {
    return *c.findClient(kN);
}
const StaffConfig& staffN(const ObjectConfigurations& c) {
    return *c.findStaff(kN);
}

// Value the name-valued keys are set to; the holds checks compare against it, so they fail on an
// object that lacks the key.
const NameId kX("X");

// One row per key of each kind, grouped by kind in getKeyNames order. Worked values:
// MaxServingClients 3.9 reads as 3, and ClientMountPoint's base 1 2 plus X's offset 3 4 gives 4 6
// for client X.
const KeyCase kKeyCases[] = {
    {"Location", "Name", "<Name Value=\"M\"/>",
     [](const auto& c) { return c.findLocation(NameId("M")) != nullptr; }},
    {"Location", "NextLevelTemplate", "<NextLevelTemplate Value=\"X\"/>",
     [](const auto& c) { return locationN(c).NextLevelTemplate == kX; }},
    {"Location", "PrevLevelTemplate", "<PrevLevelTemplate Value=\"X\"/>",
     [](const auto& c) { return locationN(c).PrevLevelTemplate == kX; }},
    {"Location", "ColorMatchBonus", "<ColorMatchBonus Value=\"0.5\"/>",
     [](const auto& c) { return locationN(c).ColorMatchBonus == 0.5f; }},
    {"Location", "ColorMatchHeartsBonus", "<ColorMatchHeartsBonus Value=\"0.25\"/>",
     [](const auto& c) { return locationN(c).ColorMatchHeartsBonus == 0.25f; }},
    {"Location", "StaffRechargeTime", "<StaffRechargeTime Value=\"7\"/>",
     [](const auto& c) { return locationN(c).StaffRechargeTime == 7; }},
    {"Location", "SelfRechargeTime", "<SelfRechargeTime Value=\"8\"/>",
     [](const auto& c) { return locationN(c).SelfRechargeTime == 8; }},
    {"Location", "AutoActivation", "<AutoActivation Value=\"true\"/>",
     [](const auto& c) { return locationN(c).AutoActivation; }},
    {"Location", "ServingMul", "<ServingMul Value=\"2\"/>",
     [](const auto& c) { return locationN(c).ServingMul == 2.0f; }},
    {"Location", "HeartsDecMul", "<HeartsDecMul Value=\"3\"/>",
     [](const auto& c) { return locationN(c).HeartsDecMul == 3.0f; }},
    {"Location", "DirtyProbability", "<DirtyProbability Value=\"0.75\"/>",
     [](const auto& c) { return locationN(c).DirtyProbability == 0.75f; }},
    {"Location", "MoneyMul", "<MoneyMul Value=\"4\"/>",
     [](const auto& c) { return locationN(c).MoneyMul == 4.0f; }},
    {"Location", "MaxServingClients", "<MaxServingClients Value=\"3.9\"/>",
     [](const auto& c) { return locationN(c).MaxServingClients == 3; }},
    {"Location", "HeroMountPoint", "<HeroMountPoint Value=\"1 2\"/>",
     [](const auto& c) { return locationN(c).HeroMountPoint == vector2d(1, 2); }},
    {"Location", "StaffMountPoint", "<StaffMountPoint Value=\"3 4\"/>",
     [](const auto& c) { return locationN(c).StaffMountPoint == vector2d(3, 4); }},
    {"Location", "ItemMountPoint", "<ItemMountPoint Value=\"5 6\"/><ItemMountPoint Value=\"7 8\"/>",
     [](const auto& c) {
         // Two ItemMountPoint elements each add a point; checking index 1 shows that the second is
         // appended rather than replacing the first.
         const auto& points = locationN(c).ItemMountPoints;
         return points.size() == 2 && points[1] == vector2d(7, 8);
     }},
    {"Location", "ProvidedResources",
     "<ProvidedResources><Resource Name=\"X\" MaxAmount=\"2\"/></ProvidedResources>",
     [](const auto& c) {
         // Location ProvidedResources keep the name and MaxAmount of each Resource entry.
         const auto& provided = locationN(c).ProvidedResources;
         return provided.size() == 1 && provided[0].name == kX && provided[0].maxAmount == 2;
     }},
    {"Location", "ActionCue", "<ActionCue Value=\"X\"/>",
     [](const auto& c) { return locationN(c).ActionCue == kX; }},
    {"Location", "RechargingCue", "<RechargingCue Value=\"X\"/>",
     [](const auto& c) { return locationN(c).RechargingCue == kX; }},
    {"Location", "RechargedCue", "<RechargedCue Value=\"X\"/>",
     [](const auto& c) { return locationN(c).RechargedCue == kX; }},
    {"Location", "ClientMountPoint",
     "<ClientMountPoint Value=\"1 2\"/><ClientMountPoint Client=\"X\" Value=\"3 4\"/>",
     [](const auto& c) { return locationN(c).getClientMountPoint(kX) == vector2d(4, 6); }},
    {"Location", "ActionClientMountPoint",
     "<ActionClientMountPoint Value=\"1 2 3\"/>"
     "<ActionClientMountPoint Client=\"X\" Value=\"3 4 5\"/>",
     [](const auto& c) {
         // Action points add the client offset too: base 1 2 3 plus X's 3 4 5 gives point 4 6 and
         // rotation 3 plus 5, which is 8.
         return locationN(c).getActionClientMountPoint(kX) == vector2d(4, 6) &&
                locationN(c).getActionClientRotation(kX) == 8.0f;
     }},

    {"Resource", "Name", "<Name Value=\"M\"/>",
     [](const auto& c) { return c.findResource(NameId("M")) != nullptr; }},
    {"Resource", "WaveIndex", "<WaveIndex Value=\"2\"/>",
     [](const auto& c) { return resourceN(c).WaveIndex == 2; }},
    {"Resource", "IconName", "<IconName Value=\"Icon\"/>",
     [](const auto& c) { return resourceN(c).IconName == string("Icon"); }},
    {"Resource", "ActionAnimationName", "<ActionAnimationName Value=\"X\"/>",
     [](const auto& c) { return resourceN(c).ActionAnimationName == kX; }},
    {"Resource", "ActionAnimationTime", "<ActionAnimationTime Value=\"300\"/>",
     [](const auto& c) { return resourceN(c).ActionAnimationTime == 300; }},
    {"Resource", "WaitAnimationName", "<WaitAnimationName Value=\"X\"/>",
     [](const auto& c) { return resourceN(c).WaitAnimationName == kX; }},
    {"Resource", "ActionCue", "<ActionCue Value=\"X\"/>",
     [](const auto& c) { return resourceN(c).ActionCue == kX; }},
    {"Resource", "ItemType", "<ItemType Value=\"3\"/>",
     [](const auto& c) { return resourceN(c).ItemType == 3; }},
    {"Resource", "ClientBoostType", "<ClientBoostType Value=\"4\"/>",
     [](const auto& c) { return resourceN(c).ClientBoostType == 4; }},
    {"Resource", "MiniGameProbability", "<MiniGameProbability Value=\"0.5\"/>",
     [](const auto& c) { return resourceN(c).MiniGameProbability == 0.5f; }},
    {"Resource", "MiniGameHeartsBoost", "<MiniGameHeartsBoost Value=\"1.5\"/>",
     [](const auto& c) { return resourceN(c).MiniGameHeartsBoost == 1.5f; }},
    {"Resource", "MiniGameHeartsBoostFail", "<MiniGameHeartsBoostFail Value=\"-1\"/>",
     [](const auto& c) { return resourceN(c).MiniGameHeartsBoostFail == -1.0f; }},
    {"Resource", "MiniGameServedByStaffTime", "<MiniGameServedByStaffTime Value=\"900\"/>",
     [](const auto& c) { return resourceN(c).MiniGameServedByStaffTime == 900; }},
    {"Resource", "SpecificResources", "<SpecificResources Value=\"X;Y\"/>",
     [](const auto& c) {
         // SpecificResources splits its Value at ';' into names, with X first.
         const auto& names = resourceN(c).SpecificResources;
         return names.size() == 2 && names[0] == kX;
     }},
    {"Resource", "MoneyBoost", "<MoneyBoost Value=\"2\"/>",
     [](const auto& c) { return resourceN(c).MoneyBoost == 2.0f; }},
    {"Resource", "HeartsBoost", "<HeartsBoost Value=\"3\"/>",
     [](const auto& c) { return resourceN(c).HeartsBoost == 3.0f; }},
    {"Resource", "ServingSpeedBoost", "<ServingSpeedBoost Value=\"2.5\"/>",
     [](const auto& c) { return resourceN(c).ServingSpeedBoost == 2.5f; }},
    {"Resource", "RecycleMoneyPenalty", "<RecycleMoneyPenalty Value=\"6\"/>",
     [](const auto& c) { return resourceN(c).RecycleMoneyPenalty == 6.0f; }},
    {"Resource", "ConvertsFrom", "<ConvertsFrom Value=\"X\"/>",
     [](const auto& c) { return resourceN(c).ConvertsFrom == kX; }},
    {"Resource", "AdditionalItems",
     "<AdditionalItems><Item Name=\"X\" TimeRange=\"1,2\"/></AdditionalItems>",
     [](const auto& c) {
         // An AdditionalItems entry with no Probability attribute gets probability 1 here, unlike
         // wish list items, which the WishLists test expects to get 0.
         const auto& items = resourceN(c).AdditionalItems;
         return items.size() == 1 && items[0].name == kX && items[0].probability == 1.0f;
     }},
    {"Resource", "ChainType", "<ChainType Value=\"X\"/>",
     [](const auto& c) { return resourceN(c).ChainType == kX; }},
    {"Resource", "UnmodifiedResource", "<UnmodifiedResource Value=\"X\"/>",
     [](const auto& c) { return resourceN(c).UnmodifiedResource == kX; }},
    {"Resource", "ModificationsCount", "<ModificationsCount Value=\"2,1,3\"/>",
     [](const auto& c) {
         // Of 2,1,3 the count 1 is dropped, leaving 2 and 3; ResourceVariantsTest likewise shows
         // that a count of 1 adds no variant level.
         const auto& counts = resourceN(c).ModificationsCount;
         return counts.size() == 2 && counts[0] == 2 && counts[1] == 3;
     }},

    {"Client", "Name", "<Name Value=\"M\"/>",
     [](const auto& c) { return c.findClient(NameId("M")) != nullptr; }},
    {"Client", "TemplateName", "<TemplateName Value=\"X\"/>",
     [](const auto& c) { return clientN(c).TemplateName == kX; }},
    {"Client", "InitialHearts", "<InitialHearts Value=\"3\"/>",
     [](const auto& c) { return clientN(c).InitialHearts == 3.0f; }},
    {"Client", "SecondsPerHeartQueue", "<SecondsPerHeartQueue Value=\"9\"/>",
     [](const auto& c) { return clientN(c).SecondsPerHeartQueue == 9.0f; }},
    {"Client", "SecondsPerHeartScene", "<SecondsPerHeartScene Value=\"10\"/>",
     [](const auto& c) { return clientN(c).SecondsPerHeartScene == 10.0f; }},
    {"Client", "SuperPadMinHearts", "<SuperPadMinHearts Value=\"2\"/>",
     [](const auto& c) { return clientN(c).SuperPadMinHearts == 2.0f; }},
    {"Client", "SuperPadClicks", "<SuperPadClicks Value=\"6\"/>",
     [](const auto& c) { return clientN(c).SuperPadClicks == 6; }},
    {"Client", "AdditionalItemsRotationTime", "<AdditionalItemsRotationTime Value=\"500\"/>",
     [](const auto& c) { return clientN(c).AdditionalItemsRotationTime == 500; }},
    {"Client", "PatienceLevel", "<PatienceLevel Value=\"2\"/>",
     [](const auto& c) { return clientN(c).PatienceLevel == 2; }},
    {"Client", "ResourceTimings",
     "<ResourceTimings><Resource Name=\"X\" ServedByStaffTime=\"4\"/></ResourceTimings>",
     [](const auto& c) {
         // ResourceTimings is keyed by resource name, and find returns an iterator that is at its
         // end when X is missing.
         const auto found = clientN(c).ResourceTimings.find(kX);
         return !found.atEnd() && found.getValue().servedByStaffTime == 4;
     }},
    {"Client", "TalkActions",
     "<TalkActions TalksWaitTime=\"700\"><Client Client=\"X\" Stop=\"1\"/></TalkActions>",
     [](const auto& c) {
         // TalksWaitTime comes from an attribute of TalkActions itself, and each nested Client
         // entry becomes one action carrying its Stop flag.
         const auto& actions = clientN(c).TalkActions;
         return clientN(c).TalksWaitTime == 700 && actions.size() == 1 && actions[0].stop;
     }},
    {"Client", "NeigbhoursServMul", "<NeigbhoursServMul Value=\"0.5\"/>",
     [](const auto& c) { return clientN(c).NeigbhoursServMul == 0.5f; }},
    {"Client", "CanDiscardNeigbhoursAbilities", "<CanDiscardNeigbhoursAbilities Value=\"1\"/>",
     [](const auto& c) { return clientN(c).CanDiscardNeigbhoursAbilities; }},
    {"Client", "IsMan", "<IsMan Value=\"0\"/>", [](const auto& c) { return !clientN(c).IsMan; }},

    {"Staff", "Name", "<Name Value=\"M\"/>",
     [](const auto& c) { return c.findStaff(NameId("M")) != nullptr; }},
    {"Staff", "Template", "<Template Value=\"X\"/>",
     [](const auto& c) { return staffN(c).Template == kX; }},
    {"Staff", "NextLevelName", "<NextLevelName Value=\"X\"/>",
     [](const auto& c) { return staffN(c).NextLevelName == kX; }},
    {"Staff", "Level", "<Level Value=\"2\"/>", [](const auto& c) { return staffN(c).Level == 2; }},
    {"Staff", "Velocity", "<Velocity Value=\"120\"/>",
     [](const auto& c) { return staffN(c).Velocity == 120.0f; }},
    {"Staff", "StandAnimationsCount", "<StandAnimationsCount Value=\"3\"/>",
     [](const auto& c) { return staffN(c).StandAnimationsCount == 3; }},
    {"Staff", "ProvidedResources", "<ProvidedResources><Resource Name=\"X\"/></ProvidedResources>",
     [](const auto& c) {
         // A staff entry with only a Name gets maxAmount 1 and initialAmount -1.
         const auto& provided = staffN(c).ProvidedResources;
         return provided.size() == 1 && provided[0].maxAmount == 1 &&
                provided[0].initialAmount == -1;
     }},
};

class ObjectKeysTest : public testing::TestWithParam<KeyCase> {};

// Both reads skip linking. The first confirms that the predicate fails on an object with only Name
// N, so no row can pass on the default value; the second inserts the row's element after the Name.
TEST_P(ObjectKeysTest, TheKeySetsItsValue) {
    const KeyCase& c = GetParam();
    const std::string open = std::string("<") + c.object + "><Name Value=\"N\"/>";
    const std::string close = std::string("</") + c.object + ">";
    EXPECT_FALSE(c.holds(*readAll(open + close, false)));
    EXPECT_TRUE(c.holds(*readAll(open + c.element + close, false)));
}

INSTANTIATE_TEST_SUITE_P(Keys, ObjectKeysTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& row) {
                             return std::string(row.param.object) + row.param.key;
                         });

// Ties the table to the reader's key list: for each kind, getKeyNames must equal that kind's rows
// in table order. A key added to or removed from the reader therefore fails here until its row
// changes with it. ClientWishList has no key list.
TEST(ObjectConfigurationsTest, EveryKeyReadHasItsCase) {
    for (const char* object : {"Location", "Resource", "Client", "Staff"}) {
        SCOPED_TRACE(object);
        std::vector<std::string> cases;
        for (const KeyCase& c : kKeyCases) {
            if (std::string(c.object) == object) cases.emplace_back(c.key);
        }
        EXPECT_EQ(ObjectConfigurations::getKeyNames(object), cases);
    }
    EXPECT_TRUE(ObjectConfigurations::getKeyNames("ClientWishList").empty());
}

// Each flag accepts only its own spelling. AutoActivation is true for "true" but not for "1",
// while CanDiscardNeigbhoursAbilities is true for "1". IsMan given "true" reads false, even though
// its default is 1.
TEST(ObjectConfigurationsTest, FlagsTakeOnlyTheirOwnText) {
    const auto configs = readAll(
        "<Location><Name Value=\"A\"/><AutoActivation Value=\"1\"/></Location>"
        "<Location><Name Value=\"B\"/><AutoActivation Value=\"true\"/></Location>"
        "<Client><Name Value=\"C\"/><IsMan Value=\"true\"/>"
        "<CanDiscardNeigbhoursAbilities Value=\"1\"/></Client>");
    EXPECT_FALSE(configs->findLocation(NameId("A"))->AutoActivation);
    EXPECT_TRUE(configs->findLocation(NameId("B"))->AutoActivation);
    EXPECT_FALSE(configs->findClient(NameId("C"))->IsMan);
    EXPECT_TRUE(configs->findClient(NameId("C"))->CanDiscardNeigbhoursAbilities);
}

// Both location entries for R are kept, duplicates included. A location entry with no
// InitialAmount starts at its MaxAmount, 4, and currentAmount matches it; an explicit
// InitialAmount of 1 takes precedence. The staff entry gets initialAmount -1 and maxAmount 1.
TEST(ObjectConfigurationsTest, ProvidedAmountsDifferBetweenLocationsAndStaff) {
    const auto configs = readAll(
        "<Resource><Name Value=\"R\"/></Resource>"
        "<Location><Name Value=\"L\"/><ProvidedResources>"
        "<Resource Name=\"R\" MaxAmount=\"4\"/><Resource Name=\"R\" MaxAmount=\"4\" "
        "InitialAmount=\"1\"/>"
        "</ProvidedResources></Location>"
        "<Staff><Name Value=\"S\"/><ProvidedResources><Resource "
        "Name=\"R\"/></ProvidedResources></Staff>");
    const auto& location = configs->findLocation(NameId("L"))->ProvidedResources;
    ASSERT_EQ(location.size(), 2u);
    EXPECT_EQ(location[0].initialAmount, 4);
    EXPECT_EQ(location[0].currentAmount, 4.0f);
    EXPECT_EQ(location[1].initialAmount, 1);
    const auto& staff = configs->findStaff(NameId("S"))->ProvidedResources;
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(staff[0].initialAmount, -1);
    EXPECT_EQ(staff[0].maxAmount, 1);
}

// Values here use ',' and ';' as separators. Client C's point is the base 10,20 plus its offset
// 5,-10, giving 15,10, while a client with no entry of its own gets the base alone. The action
// point for C is 1,2 plus 1,1, giving 2,3, and its rotation 30 plus -5 gives 25. An ItemMountPoint
// with no Value still adds a point, at 0,0.
TEST(ObjectConfigurationsTest, MountPointsAddTheClientKindOffset) {
    const auto configs = readAll(
        "<Location><Name Value=\"L\"/><ClientMountPoint Value=\"10,20\"/>"
        "<ClientMountPoint Client=\"C\" Value=\"5,-10\"/>"
        "<ActionClientMountPoint Value=\"1;2;30\"/>"
        "<ActionClientMountPoint Client=\"C\" Value=\"1,1,-5\"/>"
        "<ItemMountPoint Value=\"3,4\"/><ItemMountPoint/></Location>");
    const LocationConfig* location = configs->findLocation(NameId("L"));
    EXPECT_EQ(location->getClientMountPoint(NameId("C")), vector2d(15, 10));
    EXPECT_EQ(location->getClientMountPoint(NameId("Other")), vector2d(10, 20));
    EXPECT_EQ(location->getActionClientMountPoint(NameId("C")), vector2d(2, 3));
    EXPECT_EQ(location->getActionClientRotation(NameId("C")), 25.0f);
    ASSERT_EQ(location->ItemMountPoints.size(), 2u);
    EXPECT_EQ(location->ItemMountPoints[1], vector2d(0, 0));
}

// When a client name repeats, the first element's values stay, so InitialHearts is 2, not 3.
// Looking up an empty NameId finds nothing.
TEST(ObjectConfigurationsTest, FirstDefinitionWinsAndAnUnclosedDocumentReportsIt) {
    const auto configs = readAll(
        "<Client><Name Value=\"C\"/><InitialHearts Value=\"2\"/></Client>"
        "<Client><Name Value=\"C\"/><InitialHearts Value=\"3\"/></Client>");
    EXPECT_EQ(configs->findClient(NameId("C"))->InitialHearts, 2.0f);
    EXPECT_EQ(configs->findClient(NameId()), nullptr);

    // A document whose root is never closed makes read return false, yet the Staff element read
    // before the end is still stored; this object is never linked.
    ObjectConfigurations open;
    auto reader = readerOver("<ObjectConfigurations><Staff><Name Value=\"S\"/></Staff>");
    EXPECT_FALSE(open.read(reader.get()));
    EXPECT_NE(open.findStaff(NameId("S")), nullptr);
}

// Resource A gives no WaitAnimationName and takes its ActionAnimationName, Jump, while B's own
// Idle is kept.
TEST(ObjectConfigurationsTest, WaitAnimationFollowsTheActionAnimationUnlessGiven) {
    const auto configs = readAll(
        "<Resource><Name Value=\"A\"/><ActionAnimationName Value=\"Jump\"/></Resource>"
        "<Resource><Name Value=\"B\"/><ActionAnimationName Value=\"Jump\"/>"
        "<WaitAnimationName Value=\"Idle\"/></Resource>");
    EXPECT_EQ(str(configs->findResource(NameId("A"))->WaitAnimationName), "Jump");
    EXPECT_EQ(str(configs->findResource(NameId("B"))->WaitAnimationName), "Idle");
}

struct VariantCase {
    // ModificationsCount Value for resource X, with counts separated by ';'.
    const char* counts;
    // Sorted names that all resources should have after linking.
    std::vector<std::string> resources;
    // Names that location L should provide, in list order; the entry for the undeclared resource
    // Missing is expected to be gone.
    std::vector<std::string> provided;
};

class ResourceVariantsTest : public testing::TestWithParam<VariantCase> {};

// Resource X carries IconName Ic, and location L provides both X and a resource that is never
// declared. Every resource other than X must be a variant: it names X as its UnmodifiedResource,
// its IconName takes the digits after X, and it has no ModificationsCount of its own.
TEST_P(ResourceVariantsTest, ModificationsCountMakesNamedVariants) {
    const VariantCase& c = GetParam();
    const auto configs = readAll(
        std::string("<Resource><Name Value=\"X\"/><IconName Value=\"Ic\"/>"
                    "<ModificationsCount Value=\"") +
        c.counts +
        "\"/></Resource>"
        "<Location><Name Value=\"L\"/><ProvidedResources><Resource Name=\"X\" MaxAmount=\"2\"/>"
        "<Resource Name=\"Missing\"/></ProvidedResources></Location>");
    EXPECT_EQ(resourceNames(*configs), c.resources);
    EXPECT_EQ(providedNames(configs->findLocation(NameId("L"))->ProvidedResources), c.provided);
    for (const auto& node : configs->getResources()) {
        const ResourceConfig& resource = *node.value;
        if (str(resource.Name) == "X") continue;
        EXPECT_EQ(str(resource.UnmodifiedResource), "X");
        // substr(1) drops the single letter of the base name, so X12 is expected to carry Ic12.
        EXPECT_EQ(str(resource.IconName), "Ic" + str(resource.Name).substr(1));
        EXPECT_TRUE(resource.ModificationsCount.empty());
    }
}

// Each count adds one digit to every variant name, so "2;3" gives X11 to X23, six variants. A
// count of 1 adds nothing, so "3;1" matches "3", and "1", "0" or an empty Value make no variants.
// In each row the provided list mirrors the resource list.
INSTANTIATE_TEST_SUITE_P(
    Counts, ResourceVariantsTest,
    testing::Values(VariantCase{"3", {"X", "X1", "X2", "X3"}, {"X", "X1", "X2", "X3"}},
                    VariantCase{"2;3",
                                {"X", "X11", "X12", "X13", "X21", "X22", "X23"},
                                {"X", "X11", "X12", "X13", "X21", "X22", "X23"}},
                    VariantCase{"3;1", {"X", "X1", "X2", "X3"}, {"X", "X1", "X2", "X3"}},
                    VariantCase{"1", {"X"}, {"X"}}, VariantCase{"0", {"X"}, {"X"}},
                    VariantCase{"", {"X"}, {"X"}}),
    [](const testing::TestParamInfo<VariantCase>& row) {
        // gtest names allow only letters, digits and underscores, so ';' becomes 'x'. The row
        // index keeps every name unique, including the empty count, which alone would give just
        // Count.
        std::string name = std::string("Count") + row.param.counts;
        for (char& c : name) {
            if (c == ';') c = 'x';
        }
        return name + "_" + std::to_string(row.index);
    });

// Each variant of Juice converts from the variant of Fruit with the same suffix, so Juice2
// converts from Fruit2. Fruit itself converts from nothing, so its variant Fruit1 keeps an empty
// ConvertsFrom.
TEST(ObjectConfigurationsTest, VariantsConvertFromTheMatchingVariant) {
    const auto configs = readAll(
        "<Resource><Name Value=\"Juice\"/><ConvertsFrom Value=\"Fruit\"/>"
        "<ModificationsCount Value=\"2\"/></Resource>"
        "<Resource><Name Value=\"Fruit\"/><ModificationsCount Value=\"2\"/></Resource>");
    EXPECT_EQ(str(configs->findResource(NameId("Juice2"))->ConvertsFrom), "Fruit2");
    EXPECT_EQ(str(configs->findResource(NameId("Fruit1"))->ConvertsFrom), "");
}

// Two counts of 2000000000 ask for a product of 4e18 variants. The total stays at the base plus
// kMaxVariants, location L's single entry for X expands to the same number, and a warning naming X
// is logged.
TEST(ObjectConfigurationsTest, HugeModificationCountsAreCappedWithAWarning) {
    vyk::test::LogFileCapture log;
    const auto configs = readAll(
        "<Resource><Name Value=\"X\"/><ModificationsCount "
        "Value=\"2000000000;2000000000\"/></Resource>"
        "<Location><Name Value=\"L\"/><ProvidedResources><Resource Name=\"X\"/>"
        "</ProvidedResources></Location>");
    EXPECT_EQ(configs->getResources().size(), 1u + ObjectConfigurations::kMaxVariants);
    EXPECT_EQ(configs->findLocation(NameId("L"))->ProvidedResources.size(),
              1u + ObjectConfigurations::kMaxVariants);
    EXPECT_TRUE(log.contains("WRN: Resource X asks for"));
}

// A conversion that leads back to its own resource is cut where the loop closes; the rest of
// the chain stays.
TEST(ObjectConfigurationsTest, ConversionLoopsAreCutWithAWarning) {
    // One document, together with the ConvertsFrom each listed resource should have after linking.
    struct Case {
        const char* body;
        std::vector<std::pair<const char*, const char*>> expected;  // resource, ConvertsFrom
    };
    // Traced cases: A converting from itself loses the link. In the loop where A converts from B,
    // B from C and C from A, only C's link is cleared, and D, which only leads into the loop,
    // keeps A.
    const Case cases[] = {
        {"<Resource><Name Value=\"A\"/><ConvertsFrom Value=\"A\"/></Resource>", {{"A", ""}}},
        {"<Resource><Name Value=\"A\"/><ConvertsFrom Value=\"B\"/></Resource>"
         "<Resource><Name Value=\"B\"/><ConvertsFrom Value=\"C\"/></Resource>"
         "<Resource><Name Value=\"C\"/><ConvertsFrom Value=\"A\"/></Resource>"
         "<Resource><Name Value=\"D\"/><ConvertsFrom Value=\"A\"/></Resource>",
         {{"A", "B"}, {"B", "C"}, {"C", ""}, {"D", "A"}}},
        // Variants of a resource that converts from itself each convert from themselves.
        {"<Resource><Name Value=\"V\"/><ConvertsFrom Value=\"V\"/>"
         "<ModificationsCount Value=\"2\"/></Resource>",
         {{"V", ""}, {"V1", ""}, {"V2", ""}}},
    };
    // Each case gets a fresh capture, so each warning check sees only that case's log.
    for (const Case& c : cases) {
        vyk::test::LogFileCapture log;
        const auto configs = readAll(c.body);
        for (const auto& [resource, from] : c.expected)
            EXPECT_EQ(str(configs->findResource(NameId(resource))->ConvertsFrom), from) << c.body;
        EXPECT_TRUE(log.contains("which leads back to it")) << c.body;
    }
    // A chain without a loop, A from B and B from nothing, must log no warning at all.
    vyk::test::LogFileCapture log;
    readAll(
        "<Resource><Name Value=\"A\"/><ConvertsFrom Value=\"B\"/></Resource>"
        "<Resource><Name Value=\"B\"/></Resource>");
    EXPECT_FALSE(log.contains("WRN"));
}

// Names met earlier in the process (here in reverse order) must not move the cut.
TEST(ObjectConfigurationsTest, TheCutLoopConversionDoesNotDependOnNamesSeenBefore) {
    // Creates the three NameIds in Z, Y, X order before the document is read. The expected cut,
    // LoopZ losing LoopX while the other two links stay, must hold regardless of that order.
    for (const char* name : {"LoopZ", "LoopY", "LoopX"})
        EXPECT_FALSE(NameId(name).isEmpty());
    vyk::test::LogFileCapture log;
    const auto configs = readAll(
        "<Resource><Name Value=\"LoopY\"/><ConvertsFrom Value=\"LoopZ\"/></Resource>"
        "<Resource><Name Value=\"LoopZ\"/><ConvertsFrom Value=\"LoopX\"/></Resource>"
        "<Resource><Name Value=\"LoopX\"/><ConvertsFrom Value=\"LoopY\"/></Resource>");
    EXPECT_EQ(str(configs->findResource(NameId("LoopX"))->ConvertsFrom), "LoopY");
    EXPECT_EQ(str(configs->findResource(NameId("LoopY"))->ConvertsFrom), "LoopZ");
    EXPECT_EQ(str(configs->findResource(NameId("LoopZ"))->ConvertsFrom), "");
}

// A wish list with no Resource children has an empty child list and keeps its Filter. In Tree,
// AdditionalItems does not count as a child, so the children are A and the Any2 group, which
// points back to Tree as its parent. The text Odd is expected to read as Sequental. The item's
// TimeRange 100;200 becomes the pair 100,200, Modifications 1;2 gives two entries, and with no
// Probability attribute the probability is 0.
TEST(ObjectConfigurationsTest, WishListsKeepTheirTreeAndFilters) {
    const auto configs = readAll(
        "<ClientWishList Name=\"Empty\" Filter=\"Any\"/>"
        "<ClientWishList Name=\"Tree\">"
        "<Resource Name=\"A\"/>"
        "<Resource Filter=\"Any2\"><Resource Name=\"B\"/><Resource Name=\"C\" "
        "Filter=\"Odd\"/></Resource>"
        "<AdditionalItems><I Name=\"T\" Modifications=\"1;2\" "
        "TimeRange=\"100;200\"/></AdditionalItems>"
        "</ClientWishList>");
    const ClientWishListConfig* empty = configs->findClientWishList(NameId("Empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getChildren().empty());
    EXPECT_EQ(empty->Filter, WishListFilter::Any);
    const ClientWishListConfig* tree = configs->findClientWishList(NameId("Tree"));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->getChildren().size(), 2u);
    const ClientWishListConfig* group = tree->getChildren()[1].get();
    EXPECT_EQ(group->Filter, WishListFilter::Any2);
    // Pins the numeric value of Any2 at 3.
    EXPECT_EQ(static_cast<int>(group->Filter), 3);
    EXPECT_EQ(group->getParent(), tree);
    ASSERT_EQ(group->getChildren().size(), 2u);
    EXPECT_EQ(group->getChildren()[1]->Filter, WishListFilter::Sequental);
    ASSERT_EQ(tree->AdditionalItems.size(), 1u);
    EXPECT_EQ(tree->AdditionalItems[0].timeRange, (IntPair{100, 200}));
    EXPECT_EQ(tree->AdditionalItems[0].probability, 0.0f);
    EXPECT_EQ(tree->AdditionalItems[0].modifications.size(), 2u);
}

// Writes one wish list tree through a CXMLWriter into a virtual file named w.xml and returns the
// written text as a narrow string.
std::string written(const ClientWishListConfig& tree) {
    auto file = RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(stringw(u"w.xml"), 256));
    {
        // The writer lives only inside this block, so its reference is released before the file is
        // read back.
        auto writer = RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(file.get()));
        tree.write(writer.get());
    }
    // Reads the whole file from its start into a byte string of the file's size.
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0);
    file->read(bytes.data(), file->getSize());
    // The writer writes UTF-16; the tests compare ASCII.
    std::string text;
    // Keeps the first byte of each two-byte unit and drops carriage returns; this gives the right
    // text only while the content is ASCII.
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i] != '\r') text.push_back(bytes[i]);
    }
    return text;
}

// The written text must keep attribute order and formatting: Probability 0.250 comes out as 0.25,
// and an element with no children ends in a space and />. Reading that text back and writing it
// again must give the same text, and so must writing a clone of the tree.
TEST(ObjectConfigurationsTest, WishListWriterRoundTrips) {
    const auto configs = readAll(
        "<ClientWishList Name=\"W\" Filter=\"Any1\"><Resource Name=\"A\"/>"
        "<Resource Filter=\"Any3\"><Resource Name=\"B\"/></Resource>"
        "<AdditionalItems><I Name=\"T\" Modifications=\"2;-1\" TimeRange=\"3000;4000\" "
        "Probability=\"0.250\"/></AdditionalItems></ClientWishList>");
    const ClientWishListConfig* tree = configs->findClientWishList(NameId("W"));
    const std::string text = written(*tree);
    EXPECT_NE(text.find("<ClientWishList Name=\"W\" Filter=\"Any1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Resource Name=\"A\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<Resource Filter=\"Any3\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<I Name=\"T\" Modifications=\"2;-1\" TimeRange=\"3000;4000\" "
                        "Probability=\"0.25\" />"),
              std::string::npos)
        << text;

    // The text is a ClientWishList element, so readAll can wrap it in a new root.
    const auto again = readAll(text);
    const std::string twice = written(*again->findClientWishList(NameId("W")));
    EXPECT_EQ(twice, text);
    const RefPtr<ClientWishListConfig> copy = tree->clone();
    EXPECT_EQ(written(*copy), text);
}

// Nests 100 Resource elements. The reader keeps a chain of kMaxDepth - 1 levels below the root and
// logs a warning, and it still reads the Client that follows the list, so the cut does not stop
// the rest of the document.
TEST(ObjectConfigurationsTest, DeepWishListsAreCutAtTheDepthLimit) {
    vyk::test::LogFileCapture log;
    std::string body = "<ClientWishList Name=\"Deep\">";
    for (int i = 0; i < 100; ++i)
        body += "<Resource Name=\"R\">";
    for (int i = 0; i < 100; ++i)
        body += "</Resource>";
    body += "</ClientWishList><Client><Name Value=\"After\"/></Client>";
    const auto configs = readAll(body);
    // Counts the edges down the first-child chain until it reaches a node with no children.
    int depth = 0;
    for (const ClientWishListConfig* node = configs->findClientWishList(NameId("Deep"));
         !node->getChildren().empty(); node = node->getChildren()[0].get())
        ++depth;
    EXPECT_EQ(depth, ClientWishListConfig::kMaxDepth - 1);
    EXPECT_NE(configs->findClient(NameId("After")), nullptr);
    EXPECT_TRUE(log.contains("nests too deep"));
}

}  // namespace
}  // namespace velmora
