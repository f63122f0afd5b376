/*
 * Tests for the tables that map row names to getter and setter pairs on scene nodes, and for
 * saving and loading node fields through property collections. Each node class hands out one
 * shared table: BaseNode's holds the seventeen rows listed in kBaseRows, and a derived class may
 * build its own from the base rows followed by rows of its own. Values go in and out either by
 * index through getAt and setAt, or by name through getPropertyByName and setPropertyByName, which
 * look the name up in the node's own table. saveProperties writes only fields that differ from a
 * new node's, packing the four-bit layout fields into one NodeLayout int, and loadProperties reads
 * back only the keys present.
 */
#include "engine/scene/PropertyTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/BaseNode.h"

namespace vyk {
namespace {

using Value = RefPtr<IPropertyData>;

// Each call gives a new node, so no test sees fields that another test wrote.
RefPtr<BaseNode> tableNode() {
    return RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, nullptr));
}

// An empty collection for saveProperties to fill, or for a test to fill before loadProperties
// reads it.
RefPtr<PropertyCollection> makeCollection() {
    return RefPtr<PropertyCollection>::adopt(new PropertyCollection(nullptr));
}

// Formats a value as its type name and its text for failure messages, or "(null)" when there is no
// value.
std::string describe(const Value& value) {
    if (!value) return "(null)";
    return std::string(string(value->getTypeName().c_str()).c_str()) + " " +
           value->toString().c_str();
}

::testing::AssertionResult sameValue(const Value& expected, const Value& actual) {
    // A null on either side always fails, even against another null, so tests that expect no value
    // check with EXPECT_FALSE instead of this helper.
    if (expected && actual && expected->getTypeId() == actual->getTypeId() &&
        expected->equals(*actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "expected " << describe(expected) << ", got " << describe(actual);
}

// BaseNode's rows in table order, each with a value of the row's type that differs from a new
// node's.
struct RowSample {
    // The row's name as indexOf and setPropertyByName take it.
    const char* name;
    // The type id every value read from this row must carry.
    int32_t typeId;
    // Builds a new value on each call, chosen to differ from what a new node reads, so a write
    // that is lost shows up.
    Value (*sample)();
};

// The order must match the table's, since RowsInOrderWithTheirTypes checks that indexOf of each
// name is its position here. The layout samples fit the four bits each field keeps, and
// AlignmentX's -3 lies in the signed range -8 to 7, so every sample reads back unchanged.
const RowSample kBaseRows[] = {
    {"Name", kPropertyTypeString, [] { return makeStringProperty("Hero"); }},
    {"Visible", kPropertyTypeBool, [] { return makeBoolProperty(false); }},
    {"Position", kPropertyTypeVector3d,
     [] {
         return makeVector3dProperty({1, 2, 3});
     }},
    {"Rotation", kPropertyTypeVector3d,
     [] {
         return makeVector3dProperty({0, 0, 45});
     }},
    {"Scale", kPropertyTypeVector3d,
     [] {
         return makeVector3dProperty({2, 3, 1});
     }},
    {"Bounds", kPropertyTypeVector3d,
     [] {
         // A new node's Bounds is {100, 100, 0}, so this sample differs from it.
         return makeVector3dProperty({40, 50, 0});
     }},
    {"PivotPoint", kPropertyTypeVector2d,
     [] {
         return makeVector2dProperty({5, 6});
     }},
    {"TintColor", kPropertyTypeColor, [] { return makeColorProperty(color(0x80FF0000u)); }},
    {"AlignmentX", kPropertyTypeInt, [] { return makeIntProperty(-3); }},
    {"AlignmentY", kPropertyTypeInt, [] { return makeIntProperty(5); }},
    {"AnchorX", kPropertyTypeInt, [] { return makeIntProperty(7); }},
    {"AnchorY", kPropertyTypeInt, [] { return makeIntProperty(15); }},
    {"SizePolicyX", kPropertyTypeInt, [] { return makeIntProperty(1); }},
    {"SizePolicyY", kPropertyTypeInt, [] { return makeIntProperty(9); }},
    {"DefaultState", kPropertyTypeString, [] { return makeStringProperty("Idle"); }},
    {"ChildrenClipped", kPropertyTypeBool, [] { return makeBoolProperty(true); }},
    {"CanBeHit", kPropertyTypeBool, [] { return makeBoolProperty(false); }},
};
// Seventeen rows; this sizes the snapshot arrays and is the row count BaseNode's table must have.
constexpr uint32_t kBaseRowCount = sizeof(kBaseRows) / sizeof(kBaseRows[0]);

TEST(BaseNodePropertyTable, RowsInOrderWithTheirTypes) {
    auto node = tableNode();
    const PropertyTable& table = node->getPropertyTable();
    // An exact count, so a row added to BaseNode fails here until kBaseRows gains it in the same
    // place.
    ASSERT_EQ(table.getRowCount(), kBaseRowCount);
    for (uint32_t i = 0; i < kBaseRowCount; ++i) {
        SCOPED_TRACE(kBaseRows[i].name);
        EXPECT_EQ(table.indexOf(kBaseRows[i].name), static_cast<int32_t>(i));
        // Every read makes a value of its own, held only by the caller.
        const Value first = table.getAt(static_cast<int32_t>(i), node.get());
        const Value second = table.getAt(static_cast<int32_t>(i), node.get());
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->getTypeId(), kBaseRows[i].typeId);
        // Two reads of one row give two distinct objects, and neither is kept by the table or the
        // node.
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->getReferenceCount(), 1);
    }
    // The table is one shared object, handed out again on every call, not built per call.
    EXPECT_EQ(&node->getPropertyTable(), &table);
}

TEST(BaseNodePropertyTable, DefaultsReadBackAsANewNodeHasThem) {
    auto node = tableNode();
    // A new node's empty name reads back as an empty string value, not as no value.
    EXPECT_TRUE(sameValue(makeStringProperty(""), getPropertyByName(node.get(), "Name")));
    EXPECT_TRUE(sameValue(makeBoolProperty(true), getPropertyByName(node.get(), "Visible")));
    EXPECT_TRUE(sameValue(makeVector3dProperty({1, 1, 1}), getPropertyByName(node.get(), "Scale")));
    EXPECT_TRUE(
        sameValue(makeVector3dProperty({100, 100, 0}), getPropertyByName(node.get(), "Bounds")));
    EXPECT_TRUE(sameValue(makeColorProperty(color(0xFFFFFFFFu)),
                          getPropertyByName(node.get(), "TintColor")));
    EXPECT_TRUE(sameValue(makeBoolProperty(true), getPropertyByName(node.get(), "CanBeHit")));
}

// Each row writes its own field only: after setting one row, every other row still reads what
// a new node reads.
TEST(BaseNodePropertyTable, EachRowRoundTripsAndTouchesOnlyItsField) {
    // A new node for each row, so a row written in an earlier pass cannot leak into this one.
    for (uint32_t i = 0; i < kBaseRowCount; ++i) {
        SCOPED_TRACE(kBaseRows[i].name);
        auto node = tableNode();
        const PropertyTable& table = node->getPropertyTable();
        // Snapshot of every row before the write, taken through the same table the test then
        // checks.
        Value defaults[kBaseRowCount];
        for (uint32_t j = 0; j < kBaseRowCount; ++j)
            defaults[j] = table.getAt(static_cast<int32_t>(j), node.get());

        const Value sample = kBaseRows[i].sample();
        setPropertyByName(node.get(), kBaseRows[i].name, sample);

        for (uint32_t j = 0; j < kBaseRowCount; ++j) {
            SCOPED_TRACE(kBaseRows[j].name);
            // Only the row just written should change; every other row must still equal its
            // snapshot.
            const Value expected = i == j ? sample : defaults[j];
            EXPECT_TRUE(sameValue(expected, table.getAt(static_cast<int32_t>(j), node.get())));
        }
    }
}

TEST(BaseNodePropertyTable, RowsReachTheNodesFields) {
    auto node = tableNode();
    setPropertyByName(node.get(), "Name", makeStringProperty("Hero"));
    setPropertyByName(node.get(), "DefaultState", makeStringProperty("Idle"));
    setPropertyByName(node.get(), "Position", makeVector3dProperty({1, 2, 3}));
    setPropertyByName(node.get(), "PivotPoint", makeVector2dProperty({5, 6}));
    setPropertyByName(node.get(), "AnchorY", makeIntProperty(3));
    setPropertyByName(node.get(), "AlignmentX", makeIntProperty(2));

    // The text rows intern their text, so the name reads back equal to a NameId built from the
    // same text.
    EXPECT_EQ(node->getName(), NameId("Hero"));
    EXPECT_EQ(node->getDefaultState(), NameId("Idle"));
    EXPECT_EQ(node->getPosition(), vector3d(1, 2, 3));
    EXPECT_EQ(node->getPivot(), vector2d(5, 6));
    // Setting AlignmentX leaves AnchorY's bits alone.
    EXPECT_EQ(node->getLayoutWord(), 0x20030000u);
    // In 0x20030000 the top nibble 2 is AlignmentX and the 3 in bits 16 to 19 is AnchorY, so
    // writing one field kept the other's bits.
    EXPECT_EQ(node->getAnchorY(), 3);
}

// Setters take a value of any type (or none): a value of another type gives the field's zero
// value, text rows take the text of whatever value they get.
TEST(BaseNodePropertyTable, ConversionOfOtherTypesAndNullValues) {
    // Each case writes seed, checks that it reads back, then writes given and expects expected.
    struct Case {
        const char* row;
        Value (*seed)();
        Value (*given)();
        Value (*expected)();
    };
    // Seeds differ from the expected values, so a row that ignored the write would fail. Worked
    // layout numbers: 9 is 1001 in binary, read back signed as 9 - 16 = -7; 0x123 keeps its low
    // nibble 3; -1 keeps 0xF, read back unsigned as 15 by AnchorY; 16 keeps 0 in its low nibble.
    const Case cases[] = {
        {"Visible", [] { return makeBoolProperty(true); }, [] { return makeIntProperty(1); },
         [] { return makeBoolProperty(false); }},
        {"Visible", [] { return makeBoolProperty(true); }, [] { return Value(); },
         [] { return makeBoolProperty(false); }},
        {"CanBeHit", [] { return makeBoolProperty(true); },
         [] { return makeStringProperty("true"); }, [] { return makeBoolProperty(false); }},
        {"Bounds",
         [] {
             return makeVector3dProperty({1, 2, 3});
         },
         [] {
             // A 2D vector is not widened into Bounds; the row gets the zero vector instead of {4,
             // 5, 0}.
             return makeVector2dProperty({4, 5});
         },
         [] { return makeVector3dProperty({}); }},
        {"Scale",
         [] {
             return makeVector3dProperty({1, 2, 3});
         },
         [] { return Value(); }, [] { return makeVector3dProperty({}); }},
        {"PivotPoint",
         [] {
             return makeVector2dProperty({1, 2});
         },
         [] {
             // Nor is a 3D vector cut down to the pivot's two parts; the zero vector results.
             return makeVector3dProperty({4, 5, 6});
         },
         [] { return makeVector2dProperty({}); }},
        {"TintColor", [] { return makeColorProperty(color(0xFF102030u)); },
         [] { return makeIntProperty(-1); }, [] { return makeColorProperty(color(0u)); }},
        {"AnchorX", [] { return makeIntProperty(6); }, [] { return makeFloatProperty(3.0f); },
         [] { return makeIntProperty(0); }},
        // Text rows: the text of any value, interned.
        {"Name", [] { return makeStringProperty("Old"); }, [] { return makeIntProperty(42); },
         [] { return makeStringProperty("42"); }},
        {"Name", [] { return makeStringProperty("Old"); },
         [] { return makeStringWProperty(u"Wide"); }, [] { return makeStringProperty("Wide"); }},
        {"DefaultState", [] { return makeStringProperty("Old"); },
         [] { return makeBoolProperty(true); }, [] { return makeStringProperty("true"); }},
        {"DefaultState", [] { return makeStringProperty("Old"); }, [] { return Value(); },
         [] { return makeStringProperty(""); }},
        // Layout fields keep the low four bits; AlignmentX reads back signed.
        {"AlignmentX", [] { return makeIntProperty(0); }, [] { return makeIntProperty(9); },
         [] { return makeIntProperty(-7); }},
        {"AlignmentX", [] { return makeIntProperty(0); }, [] { return makeIntProperty(-8); },
         [] { return makeIntProperty(-8); }},
        {"AlignmentY", [] { return makeIntProperty(0); }, [] { return makeIntProperty(0x123); },
         [] { return makeIntProperty(3); }},
        {"AnchorY", [] { return makeIntProperty(0); }, [] { return makeIntProperty(-1); },
         [] { return makeIntProperty(15); }},
        {"SizePolicyY", [] { return makeIntProperty(4); }, [] { return makeIntProperty(16); },
         [] { return makeIntProperty(0); }},
    };
    for (const Case& c : cases) {
        // given builds a new value on each call, so calling it once for the trace and again for
        // the write is harmless.
        SCOPED_TRACE(std::string(c.row) + " <- " + describe(c.given()));
        auto node = tableNode();
        setPropertyByName(node.get(), c.row, c.seed());
        // ASSERT stops the case if the seed did not stick, since the later check would then prove
        // nothing.
        ASSERT_TRUE(sameValue(c.seed(), getPropertyByName(node.get(), c.row)));
        setPropertyByName(node.get(), c.row, c.given());
        EXPECT_TRUE(sameValue(c.expected(), getPropertyByName(node.get(), c.row)));
    }
}

// Both a null value and an empty string clear the name.
TEST(BaseNodePropertyTable, EmptyTextGivesTheEmptyName) {
    for (const Value& given : {Value(), makeStringProperty("")}) {
        auto node = tableNode();
        node->setName(NameId("Old"));
        setPropertyByName(node.get(), "Name", given);
        // The empty name has the id -1.
        EXPECT_EQ(node->getName().getId(), -1);
    }
}

// The five placement rows mark the transform dirty and not the colour; TintColor does the reverse.
TEST(BaseNodePropertyTable, PlacementRowsSetTheDirtyFlags) {
    const char* const transformRows[] = {"Position", "Rotation", "Scale", "Bounds", "PivotPoint"};
    for (const char* row : transformRows) {
        SCOPED_TRACE(row);
        auto node = tableNode();
        // Both updates clear their dirty flags first, so the write below is the only thing that
        // can set them.
        node->updateTransform();
        node->updateColor();
        ASSERT_FALSE(node->isTransformDirty());
        // A null value still counts as a write: the row takes its zero value and marks the
        // transform dirty.
        setPropertyByName(node.get(), row, Value());
        EXPECT_TRUE(node->isTransformDirty());
        EXPECT_FALSE(node->isColorDirty());
    }
    auto node = tableNode();
    node->updateTransform();
    node->updateColor();
    setPropertyByName(node.get(), "TintColor", makeColorProperty(color(0xFF000000u)));
    EXPECT_TRUE(node->isColorDirty());
    EXPECT_FALSE(node->isTransformDirty());
}

TEST(SetPropertyByName, MatchesNamesExactly) {
    auto node = tableNode();
    node->updateTransform();
    // Case, a missing or extra letter, a trailing space and the empty name all miss the Position
    // row.
    for (const char* wrong : {"position", "POSITION", "Positio", "Position ", "Positions", ""}) {
        SCOPED_TRACE(wrong);
        setPropertyByName(node.get(), wrong, makeVector3dProperty({7, 8, 9}));
        // A missed name writes nothing and leaves the transform clean.
        EXPECT_EQ(node->getPosition(), vector3d());
        EXPECT_FALSE(node->isTransformDirty());
        // A read by an unknown name gives no value.
        EXPECT_FALSE(getPropertyByName(node.get(), wrong));
    }
    setPropertyByName(node.get(), "Position", makeVector3dProperty({7, 8, 9}));
    EXPECT_EQ(node->getPosition(), vector3d(7, 8, 9));
    EXPECT_TRUE(node->isTransformDirty());
}

TEST(SetPropertyByName, NullNodeIsIgnored) {
    // A null node takes no write, and a read from it gives no value.
    setPropertyByName(nullptr, "Visible", makeBoolProperty(false));
    EXPECT_FALSE(getPropertyByName(nullptr, "Visible"));
}

// A node class with rows of its own: BaseNode's, then Speed, then a second Visible row that
// name lookups never reach because the base row comes first.
class ProbeNode : public BaseNode {
public:
    VYK_NODE_IDENTITY(1042);

    using BaseNode::BaseNode;

    const PropertyTable& getPropertyTable() const override {
        // Built once on the first call and shared by every ProbeNode: BaseNode's seventeen rows,
        // then Speed at 17, then the second Visible at 18.
        static const PropertyTable table(
            BaseNode::getPropertyTable(),
            {
                makePropertyAccessor<CPropertyDataFloat, &ProbeNode::getSpeed,
                                     &ProbeNode::setSpeed>("Speed"),
                makePropertyAccessor<CPropertyDataBool, &ProbeNode::isShadowVisible,
                                     &ProbeNode::setShadowVisible>("Visible"),
            });
        return table;
    }

    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    bool isShadowVisible() const { return m_shadowVisible; }
    void setShadowVisible(bool visible) { m_shadowVisible = visible; }

private:
    // Starts at 1.0, so when a conversion gives 0 the test sees the write and not an untouched
    // field.
    float m_speed = 1.0f;
    // Starts true, so a write of false through row 18 is seen.
    bool m_shadowVisible = true;
};

VYK_DEFINE_NODE_IDENTITY(ProbeNode)

// A class that adds nothing and shares its base class's table.
class PlainProbeNode : public BaseNode {
public:
    VYK_NODE_IDENTITY(1043);

    using BaseNode::BaseNode;

    // Returning the base reference is what makes the identity check in
    // DerivedTableStartsWithTheBaseRows hold.
    const PropertyTable& getPropertyTable() const override { return BaseNode::getPropertyTable(); }
};

VYK_DEFINE_NODE_IDENTITY(PlainProbeNode)

TEST(PropertyTableChain, DerivedTableStartsWithTheBaseRows) {
    auto base = tableNode();
    auto probe = RefPtr<ProbeNode>::adopt(new ProbeNode(NameKey(), nullptr, nullptr));
    const PropertyTable& baseTable = base->getPropertyTable();
    const PropertyTable& probeTable = probe->getPropertyTable();

    // Exactly the two extra rows on top of the base rows.
    ASSERT_EQ(probeTable.getRowCount(), baseTable.getRowCount() + 2);
    for (uint32_t i = 0; i < baseTable.getRowCount(); ++i) {
        // The base rows are copied with the same name and the same function pointers.
        EXPECT_EQ(probeTable.getRow(i).name, baseTable.getRow(i).name);
        EXPECT_EQ(probeTable.getRow(i).setter, baseTable.getRow(i).setter);
        EXPECT_EQ(probeTable.getRow(i).getter, baseTable.getRow(i).getter);
    }
    EXPECT_EQ(probeTable.indexOf("Name"), 0);
    // CanBeHit is the last base row, so the derived rows start right after it.
    EXPECT_EQ(probeTable.indexOf("CanBeHit"), 16);
    EXPECT_EQ(probeTable.indexOf("Speed"), 17);
    // The first of two rows of one name is the one found.
    EXPECT_EQ(probeTable.indexOf("Visible"), 1);
    // Building the derived table added nothing to the base table.
    EXPECT_EQ(baseTable.indexOf("Speed"), -1);

    auto plain = RefPtr<PlainProbeNode>::adopt(new PlainProbeNode(NameKey(), nullptr, nullptr));
    EXPECT_EQ(&plain->getPropertyTable(), &baseTable);
}

// The name lookup goes through the node's own table even when reached through a BaseNode pointer.
TEST(PropertyTableChain, ByNameGoesThroughTheNodesOwnClassTable) {
    auto probe = RefPtr<ProbeNode>::adopt(new ProbeNode(NameKey(), nullptr, nullptr));
    BaseNode* asBase = probe.get();

    setPropertyByName(asBase, "Speed", makeFloatProperty(2.5f));
    EXPECT_EQ(probe->getSpeed(), 2.5f);
    EXPECT_TRUE(sameValue(makeFloatProperty(2.5f), getPropertyByName(asBase, "Speed")));
    setPropertyByName(asBase, "Speed", makeIntProperty(4));
    // An int is not converted into the float row; Speed takes 0, not 4.
    EXPECT_EQ(probe->getSpeed(), 0.0f);

    // Base rows work on the derived node; the shadowing row is never reached by name.
    setPropertyByName(asBase, "Visible", makeBoolProperty(false));
    EXPECT_FALSE(probe->isVisible());
    EXPECT_TRUE(probe->isShadowVisible());
    const PropertyTable& table = probe->getPropertyTable();
    // Index 18 reaches the shadowing row that a lookup by name never finds.
    table.setAt(18, asBase, makeBoolProperty(false));
    EXPECT_FALSE(probe->isShadowVisible());

    // A plain node has no Speed row.
    auto plain = tableNode();
    setPropertyByName(plain.get(), "Speed", makeFloatProperty(9.0f));
    EXPECT_FALSE(getPropertyByName(plain.get(), "Speed"));
}

TEST(PropertyTable, IndexAccessOutsideTheRowsDoesNothing) {
    auto node = tableNode();
    const PropertyTable& table = node->getPropertyTable();
    const int32_t count = static_cast<int32_t>(table.getRowCount());
    // Negative, one past the end, far past and the lowest int all miss every row.
    for (int32_t index : {-1, count, count + 5, INT32_MIN}) {
        SCOPED_TRACE(index);
        table.setAt(index, node.get(), makeBoolProperty(false));
        EXPECT_FALSE(table.getAt(index, node.get()));
    }
    // A null node at a valid index is skipped too, as the unchanged Visible shows.
    table.setAt(1, nullptr, makeBoolProperty(false));
    EXPECT_FALSE(table.getAt(1, nullptr));
    EXPECT_TRUE(node->isVisible());
    // The empty table has no rows, so any name lookup gives -1.
    EXPECT_EQ(getEmptyPropertyTable().getRowCount(), 0u);
    EXPECT_EQ(getEmptyPropertyTable().indexOf("Name"), -1);
}

TEST(PropertyTable, AppendBaseCopiesRowsInOrderEvenFromItself) {
    auto node = tableNode();
    PropertyTable table;
    // A table built by hand: BaseNode's rows, one row of its own, then a copy of itself.
    table.appendBase(node->getPropertyTable());
    table.append(PropertyAccessor{string("Extra"), nullptr, nullptr});
    // Only the rows present before the call are copied, so the table doubles to 2 * (17 + 1) = 36
    // rows instead of growing while it is read.
    table.appendBase(table);
    ASSERT_EQ(table.getRowCount(), 2 * (kBaseRowCount + 1));
    for (uint32_t i = 0; i < kBaseRowCount + 1; ++i)
        EXPECT_EQ(table.getRow(i + kBaseRowCount + 1).name, table.getRow(i).name);
    // Extra is found at 17, in the first half, since indexOf returns the first match.
    EXPECT_EQ(table.indexOf("Extra"), static_cast<int32_t>(kBaseRowCount));

    // A row without functions is skipped quietly.
    table.setAt(table.indexOf("Extra"), node.get(), makeIntProperty(1));
    EXPECT_FALSE(table.getAt(table.indexOf("Extra"), node.get()));
}

// ---- saving and loading through property collections ------------------------------------------

TEST(BaseNodeSaveProperties, DefaultsSaveNothing) {
    auto node = tableNode();
    auto collection = makeCollection();
    node->saveProperties(collection.get());
    EXPECT_EQ(collection->getCount(), 0);

    // Changes within the tolerance still count as defaults.
    node->setPosition({0.0000005f, 0, 0});
    node->setScale({1.0000005f, 1, 1});
    node->setBounds({100, 100.0000005f, 0});
    node->saveProperties(collection.get());
    EXPECT_EQ(collection->getCount(), 0);
    // A null collection is accepted and nothing is saved.
    node->saveProperties(nullptr);
}

TEST(BaseNodeSaveProperties, OnlyVisibleChangedSavesOneEntry) {
    auto node = tableNode();
    node->setVisible(false);
    auto collection = makeCollection();
    node->saveProperties(collection.get());
    // Only the one changed field is written, under its row's name.
    ASSERT_EQ(collection->getCount(), 1);
    EXPECT_EQ(collection->getNameAt(0), string("Visible"));
    EXPECT_TRUE(sameValue(makeBoolProperty(false), collection->getAt(0)));
}

// A node with every field changed.
RefPtr<BaseNode> makeChangedNode() {
    // Of the layout fields only AlignmentX and SizePolicyY change, which makes the layout word
    // 0xF0000200: -1 fills the top nibble with 0xF and 2 sits in bits 8 to 11.
    auto node = tableNode();
    node->setName(NameId("Hero"));
    node->setVisible(false);
    node->setPosition({1, 2, 3});
    node->setRotation({0, 0, 90});
    node->setScale({2, 2, 1});
    node->setBounds({40, 50, 0});
    node->setPivot({0, 0.5f});
    node->setTintColor(color(0x80FFFFFFu));
    node->setAlignmentX(-1);
    node->setSizePolicyY(2);
    node->setDefaultState(NameId("Idle"));
    node->setChildrenClipped(true);
    node->setCanBeHit(false);
    return node;
}

TEST(BaseNodeSaveProperties, ChangedFieldsSaveInOrderWithTheirTypes) {
    auto node = makeChangedNode();
    auto collection = makeCollection();
    // Saves twelve entries: the six four-bit layout rows go out as one NodeLayout int placed
    // between TintColor and DefaultState.
    node->saveProperties(collection.get());

    const struct {
        const char* name;
        Value value;
    } expected[] = {
        {"Name", makeStringProperty("Hero")},
        {"Visible", makeBoolProperty(false)},
        {"Position", makeVector3dProperty({1, 2, 3})},
        {"Rotation", makeVector3dProperty({0, 0, 90})},
        {"Scale", makeVector3dProperty({2, 2, 1})},
        {"Bounds", makeVector3dProperty({40, 50, 0})},
        {"PivotPoint", makeVector2dProperty({0, 0.5f})},
        {"TintColor", makeColorProperty(color(0x80FFFFFFu))},
        {"NodeLayout", makeIntProperty(static_cast<int32_t>(0xF0000200u))},
        {"DefaultState", makeStringProperty("Idle")},
        {"ChildrenClipped", makeBoolProperty(true)},
        {"CanBeHit", makeBoolProperty(false)},
    };
    // Exactly the listed entries, in this order, with nothing more.
    ASSERT_EQ(collection->getCount(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < collection->getCount(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(collection->getNameAt(i), string(expected[i].name));
        EXPECT_TRUE(sameValue(expected[i].value, collection->getAt(i)));
    }
}

TEST(BaseNodeLoadProperties, SavedFieldsLoadBackIntoANewNode) {
    auto source = makeChangedNode();
    auto saved = makeCollection();
    source->saveProperties(saved.get());

    auto copy = tableNode();
    // Flags are cleared first, so the dirty flags seen after the load come from the load itself.
    copy->updateTransform();
    copy->updateColor();
    copy->loadProperties(saved.get());
    EXPECT_TRUE(copy->isTransformDirty());
    EXPECT_TRUE(copy->isColorDirty());

    // Every row reads the same on both nodes.
    const PropertyTable& table = copy->getPropertyTable();
    // BaseNode's table has exactly kBaseRowCount rows, so kBaseRows gives each row's trace name.
    for (uint32_t i = 0; i < table.getRowCount(); ++i) {
        SCOPED_TRACE(kBaseRows[i].name);
        EXPECT_TRUE(sameValue(table.getAt(static_cast<int32_t>(i), source.get()),
                              table.getAt(static_cast<int32_t>(i), copy.get())));
    }
    // The layout word is compared whole, since it travelled as the single NodeLayout key.
    EXPECT_EQ(copy->getLayoutWord(), source->getLayoutWord());
}

TEST(BaseNodeLoadProperties, MissingKeysLeaveFieldsAlone) {
    auto node = makeChangedNode();
    const uint32_t layout = node->getLayoutWord();
    auto collection = makeCollection();
    collection->setString("Name", "Other");
    // Layout fields have no keys of their own in collections.
    collection->setInt("AlignmentX", 3);
    node->loadProperties(collection.get());
    // A null collection leaves every field as it was.
    node->loadProperties(nullptr);

    EXPECT_EQ(node->getName(), NameId("Other"));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), vector3d(1, 2, 3));
    EXPECT_EQ(node->getBounds(), vector3d(40, 50, 0));
    EXPECT_EQ(node->getTintColor(), color(0x80FFFFFFu));
    // The AlignmentX key above did not reach the layout word.
    EXPECT_EQ(node->getLayoutWord(), layout);
    EXPECT_EQ(node->getDefaultState(), NameId("Idle"));
    EXPECT_TRUE(node->isChildrenClipped());
    EXPECT_FALSE(node->canBeHit());
}

TEST(BaseNodeLoadProperties, PresentKeysOfAnotherTypeOrWithoutValueGiveZero) {
    auto node = makeChangedNode();
    auto collection = makeCollection();
    collection->setInt("Visible", 1);
    collection->setString("Bounds", "1;2;3");
    collection->add("TintColor", Value());  // an unknown type in a file: no value
    // A float under NodeLayout zeroes the whole word rather than converting 5.0.
    collection->setFloat("NodeLayout", 5.0f);
    // The text rows take the text of an int, so DefaultState becomes the name "7".
    collection->setInt("DefaultState", 7);
    collection->add("Name", Value());
    node->loadProperties(collection.get());

    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getBounds(), vector3d());
    EXPECT_EQ(node->getTintColor(), color(0u));
    EXPECT_EQ(node->getLayoutWord(), 0u);
    EXPECT_EQ(node->getDefaultState(), NameId("7"));
    // A key with no value clears the name.
    EXPECT_TRUE(node->getName().isEmpty());
    // Untouched keys keep their values.
    EXPECT_EQ(node->getPosition(), vector3d(1, 2, 3));
}

// In 0x9A000300 the top nibble 9 reads back signed as 9 - 16 = -7, the next nibble gives
// AlignmentY 10, and the 3 in bits 8 to 11 gives SizePolicyY 3.
TEST(BaseNodeLoadProperties, NodeLayoutSetsTheWholeWord) {
    auto node = tableNode();
    node->setAnchorX(4);
    auto collection = makeCollection();
    collection->setInt("NodeLayout", static_cast<int32_t>(0x9A000300u));
    node->loadProperties(collection.get());
    EXPECT_EQ(node->getLayoutWord(), 0x9A000300u);
    EXPECT_EQ(node->getAlignmentX(), -7);
    EXPECT_EQ(node->getAlignmentY(), 10);
    // The whole word is replaced, so the AnchorX of 4 set earlier reads back as 0.
    EXPECT_EQ(node->getAnchorX(), 0);
    EXPECT_EQ(node->getSizePolicyY(), 3);
}

}  // namespace
}  // namespace vyk
