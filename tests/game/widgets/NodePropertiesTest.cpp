/*
 * Tests for declareNodeProperties, driven through ProbeNode, whose property table, save, load and
 * copy all come from one six-row declaration. One test walks every row generically through
 * std::apply and a fold, so a new row is checked without new code. The others check the order of
 * table rows, which values are saved and in what order, and how loading and setting by name treat
 * missing or wrongly typed values.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/PropertyTable.h"
#include "game/base/NodeProperties.h"

namespace velmora {
namespace {

using namespace vyk;

// A node class whose four property operations come from one declaration, as the game's do.
class ProbeNode : public BaseNode {
public:
    ProbeNode() : BaseNode(NameKey(), nullptr, nullptr) {}

    // The declaration is built once. Speed keeps its value on a wrongly typed load, Flag appears
    // in the table as "FlagByName" while its file key stays "Flag", and Steps is skipped by copy.
    // savedInOrder lists row indexes, so Steps (index 5) is written first.
    static const auto& properties() {
        static const auto declared =
            declareNodeProperties(
                nodeProperty<CPropertyDataInt, &ProbeNode::Count>("Count", 3),
                nodeProperty<CPropertyDataFloat, &ProbeNode::Speed>("Speed", 0.5f)
                    .keptOnWrongType(),
                nodeProperty<CPropertyDataVector2d, &ProbeNode::Range>("Range", vector2d(1, 2)),
                nodeProperty<CPropertyDataColor, &ProbeNode::Tint>("Tint", color(0xFFFFFFFFu)),
                nodeProperty<CPropertyDataBool, &ProbeNode::Flag>("Flag", false)
                    .listedAs("FlagByName"),
                nodeProperty<CPropertyDataInt, &ProbeNode::Steps>("Steps", 32).notCopied())
                .savedInOrder({5, 0, 1, 2, 3, 4});
        return declared;
    }

    const PropertyTable& getPropertyTable() const override {
        // The table is built once: the base rows come first and the declared rows follow.
        static const PropertyTable table = properties().makeTable(BaseNode::getPropertyTable());
        return table;
    }
    void saveProperties(PropertyCollection* collection) const override {
        BaseNode::saveProperties(collection);
        properties().save(*this, *collection);
    }
    void loadProperties(PropertyCollection* collection) override {
        BaseNode::loadProperties(collection);
        properties().load(*this, *collection);
    }
    // Declared rows are copied only when the source is itself a ProbeNode.
    void copyFrom(const BaseNode* source, SceneManager* sceneManager) override {
        BaseNode::copyFrom(source, sceneManager);
        if (const auto* other = dynamic_cast<const ProbeNode*>(source))
            properties().copy(*this, *other);
    }

    // The initialisers equal the declared defaults, so an untouched probe saves nothing beyond the
    // base rows.
    int32_t Count = 3;
    float Speed = 0.5f;
    vector2d Range{1, 2};
    color Tint{0xFFFFFFFFu};
    bool Flag = false;
    int32_t Steps = 32;
};

using ProbeRef = RefPtr<ProbeNode>;

ProbeRef makeProbe() {
    return ProbeRef::adopt(new ProbeNode());
}

// A value of the row's type that differs from its default.
int32_t otherThan(int32_t value) {
    return value + 7;
}
float otherThan(float value) {
    return value + 1.5f;
}
bool otherThan(bool value) {
    return !value;
}
vector2d otherThan(const vector2d& value) {
    return vector2d(value.x + 1.0f, value.y - 2.0f);
}
color otherThan(const color& value) {
    return color(value.getArgb() ^ 0x00FF00FFu);
}

template <class Value>
RefPtr<IPropertyData> valueOf(const typename Value::ValueType& value) {
    return RefPtr<IPropertyData>::adopt(new Value(value));
}

// Names are returned in the collection's own order, so tests can compare save order.
std::vector<std::string> namesOf(const PropertyCollection& collection) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < collection.getCount(); ++i)
        names.emplace_back(collection.getNameAt(i).c_str());
    return names;
}

// Whatever a row declares, setting it by name shows in the table, the saved collection, a node
// loaded from that collection and a copy; a row cannot be left out of one of them.
TEST(NodePropertiesTest, EveryDeclaredRowReachesTableSaveLoadAndCopy) {
    // For each row, the value is set by table name, read back, saved, loaded into a fresh probe
    // and copied. A notCopied row must keep its default in the copy. The count of 6 proves that
    // the fold visited every row.
    int rows = 0;
    std::apply(
        [&](const auto&... row) {
            (
                [&](const auto& property) {
                    using Row = std::decay_t<decltype(property)>;
                    using Value = typename Row::ValueClass;
                    SCOPED_TRACE(property.key());
                    ++rows;
                    const auto changed = otherThan(property.defaultValue());

                    const ProbeRef node = makeProbe();
                    setPropertyByName(node.get(), string(property.tableKey()),
                                      valueOf<Value>(changed));
                    EXPECT_TRUE(getPropertyValue<Value>(getPropertyByName(
                                    node.get(), string(property.tableKey()))) == changed);

                    PropertyCollection saved;
                    node->saveProperties(&saved);
                    EXPECT_TRUE(getPropertyValue<Value>(saved.getProperty(property.key())) ==
                                changed);

                    const ProbeRef loaded = makeProbe();
                    loaded->loadProperties(&saved);
                    EXPECT_TRUE(getPropertyValue<Value>(getPropertyByName(
                                    loaded.get(), string(property.tableKey()))) == changed);

                    const ProbeRef copy = makeProbe();
                    copy->copyFrom(node.get(), nullptr);
                    const auto copied = getPropertyValue<Value>(
                        getPropertyByName(copy.get(), string(property.tableKey())));
                    EXPECT_TRUE(copied ==
                                (property.isCopied() ? changed : property.defaultValue()));
                }(row),
                ...);
        },
        ProbeNode::properties().rows());
    EXPECT_EQ(rows, 6);
}

TEST(NodePropertiesTest, TheTableFollowsTheBaseRowsInDeclaredOrder) {
    const ProbeRef node = makeProbe();
    const PropertyTable& base = node->BaseNode::getPropertyTable();
    const PropertyTable& table = node->getPropertyTable();
    // The table holds every base row unchanged, followed by the six rows under their table names.
    ASSERT_EQ(table.getRowCount(), base.getRowCount() + 6);
    for (uint32_t i = 0; i < base.getRowCount(); ++i)
        EXPECT_EQ(table.getRow(i).name, base.getRow(i).name);
    const char* declared[] = {"Count", "Speed", "Range", "Tint", "FlagByName", "Steps"};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(table.getRow(base.getRowCount() + i).name, string(declared[i]));
    // The file key of a row listed under another name is not a table name.
    EXPECT_EQ(table.indexOf(string("Flag")), -1);
}

// A default probe saves only the base names. After the changes the order follows savedInOrder,
// giving Steps, Count, Tint and Flag. Count 0 is saved because it differs from the default 3,
// while the unchanged Speed and Range are left out.
TEST(NodePropertiesTest, SavingWritesOnlyChangedValuesInTheSaveOrder) {
    const ProbeRef plain = makeProbe();
    PropertyCollection baseOnly;
    plain->BaseNode::saveProperties(&baseOnly);
    PropertyCollection defaults;
    plain->saveProperties(&defaults);
    EXPECT_EQ(namesOf(defaults), namesOf(baseOnly));

    const ProbeRef node = makeProbe();
    node->Count = 0;
    node->Flag = true;
    node->Steps = 8;
    node->Tint = color(0u);
    PropertyCollection saved;
    node->saveProperties(&saved);
    std::vector<std::string> expected = namesOf(baseOnly);
    for (const char* key : {"Steps", "Count", "Tint", "Flag"})
        expected.emplace_back(key);
    EXPECT_EQ(namesOf(saved), expected);
    EXPECT_EQ(saved.getInt("Count"), 0);
    EXPECT_TRUE(saved.getBool("Flag"));
}

TEST(NodePropertiesTest, LoadingHandlesMissingAndWronglyTypedValuesAsDeclared) {
    const ProbeRef node = makeProbe();
    node->Count = 11;
    node->Speed = 4.0f;
    node->Tint = color(0xFF102030u);
    PropertyCollection collection;
    collection.setString("Count", "12");               // wrong type: the zero value
    collection.setInt("Speed", 9);                     // wrong type, kept: unchanged
    collection.add("Range", RefPtr<IPropertyData>());  // present without a value: zero
    node->loadProperties(&collection);
    EXPECT_EQ(node->Count, 0);
    EXPECT_EQ(node->Speed, 4.0f);
    EXPECT_EQ(node->Range, vector2d());
    EXPECT_EQ(node->Tint, color(0xFF102030u));  // absent: unchanged

    // Set by name, a wrongly typed value gives the zero value even where loading keeps it.
    setPropertyByName(node.get(), string("Speed"), valueOf<CPropertyDataInt>(9));
    // Loading kept Speed at 4, but setting it by name with an int makes it 0.
    EXPECT_EQ(node->Speed, 0.0f);
    setPropertyByName(node.get(), string("Flag"), valueOf<CPropertyDataBool>(true));
    // "Flag" is a file key, not a table name, so setting by that name leaves the field false.
    EXPECT_FALSE(node->Flag);
}

}  // namespace
}  // namespace velmora
