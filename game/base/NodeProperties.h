#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/PropertyTable.h"

namespace velmora {

// A node property declared once: its key, how the node holds it (a field, or a getter and a
// setter) and its default. The class's property table, saveProperties, loadProperties and
// copyFrom are all derived from the list of these declarations, so none of the four can miss a
// property.
//
//     // GRectangleNode.h, in the class:
//     VELMORA_DECLARED_NODE_PROPERTIES();
//     // GRectangleNode.cpp:
//     const auto& GRectangleNode::properties() {
//         static const auto declared = declareNodeProperties(
//             nodeProperty<CPropertyDataColor, &GRectangleNode::BorderColor>("BorderColor",
//             color()), nodeProperty<CPropertyDataColor, &GRectangleNode::FillColor>("FillColor",
//             color()));
//         return declared;
//     }
//     VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GRectangleNode, BaseNode)
//
// Value is the property value class of the field (CPropertyDataInt, CPropertyDataVector2d ...)
// or a codec class for values that have none (a ValueType and static read, make and holds, as
// NamePropertyValue below).
// The table row sets the node to the held value, or to the zero value for a value of another
// type; saving writes the key only when the value differs from the default; loading reads a key
// that is present; copying takes the value from the source. Per-class deviations from that are
// declared on the row, never written beside it.
// Get and Set are a field (both the same) or a const getter and a setter member function.
// Holder is the node class whose objects hold the value, when it is declared in a base class
// that is not a node itself; by default the most derived class that declares one of them.

// The value classes as codecs.
template <class Value>
struct PropertyValueCodec {
    using ValueType = typename Value::ValueType;
    static ValueType read(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return vyk::getPropertyValue<Value>(value);
    }
    static vyk::RefPtr<vyk::IPropertyData> make(const ValueType& value) {
        return vyk::RefPtr<vyk::IPropertyData>::adopt(new Value(value));
    }
    static bool holds(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return value && value->isKindOf(Value::kTypeId);
    }
};

template <class Value>
concept PropertyCodecClass = requires(const vyk::RefPtr<vyk::IPropertyData>& value) {
    Value::read(value);
    Value::holds(value);
};

template <class Value>
struct PropertyCodecOf {
    using Type = PropertyValueCodec<Value>;
};
template <PropertyCodecClass Value>
struct PropertyCodecOf<Value> {
    using Type = Value;
};

// A name kept as a string value: any value's text is interned when set, the name's text is
// saved as a string.
struct NamePropertyValue {
    using ValueType = vyk::NameId;
    static vyk::NameId read(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return vyk::readNamePropertyValue(value);
    }
    static vyk::RefPtr<vyk::IPropertyData> make(vyk::NameId name) {
        return vyk::makeStringPropertyFromNameId(name);
    }
    static bool holds(const vyk::RefPtr<vyk::IPropertyData>& value) {
        return value && value->isKindOf(vyk::CPropertyDataString::kTypeId);
    }
};

// What one declared row of a class says, for code that goes through all rows (tests, tools).
struct GNodePropertyRow {
    const char* key;
    // Null for a row that is not in the property table.
    const char* tableKey;
    // The value saving leaves out.
    vyk::RefPtr<vyk::IPropertyData> defaultValue;
    bool copied;
};

namespace detail {

// The class a field or a member function belongs to.
template <class Member>
struct NodeMemberOf;
template <class Node, class Member>
struct NodeMemberOf<Member Node::*> {
    using Owner = Node;
};

// Of two classes one derives from, the derived one.
template <class A, class B>
using MoreDerived = std::conditional_t<std::is_base_of_v<A, B>, B, A>;

// The class whose objects reach all four members.
template <auto Get, auto Set, auto TableSet, auto CopySet>
using OwnerOf = MoreDerived<MoreDerived<typename NodeMemberOf<decltype(Get)>::Owner,
                                        typename NodeMemberOf<decltype(Set)>::Owner>,
                            MoreDerived<typename NodeMemberOf<decltype(TableSet)>::Owner,
                                        typename NodeMemberOf<decltype(CopySet)>::Owner>>;

template <auto Get, class Node>
decltype(auto) readMember(const Node& node) {
    if constexpr (std::is_member_object_pointer_v<decltype(Get)>)
        return (node.*Get);
    else
        return (node.*Get)();
}

template <auto Set, class Node, class Type>
void writeMember(Node& node, const Type& value) {
    if constexpr (std::is_member_object_pointer_v<decltype(Set)>)
        node.*Set = value;
    else
        (node.*Set)(value);
}

template <class Codec, class Type>
bool sameValue(const Type& a, const Type& b) {
    if constexpr (requires { Codec::same(a, b); })
        return Codec::same(a, b);
    else
        return a == b;
}

}  // namespace detail

// Get and Set serve the table, saving, loading and copying; TableSet, when given, replaces Set
// for values set by name, CopySet for copying.
template <class Value, auto Get, auto Set = Get, auto TableSet = Set, auto CopySet = Set,
          class Holder = void>
class GNodeProperty {
public:
    using ValueClass = Value;
    using Codec = typename PropertyCodecOf<Value>::Type;
    using Type = typename Codec::ValueType;

    constexpr GNodeProperty(const char* key, const Type& defaultValue)
        : m_key(key), m_tableKey(key), m_default(defaultValue) {}

    // The row is named differently in the property table than in saved collections.
    GNodeProperty listedAs(const char* tableKey) const {
        GNodeProperty row = *this;
        row.m_tableKey = tableKey;
        return row;
    }
    // The row is saved, loaded and copied but not in the property table.
    GNodeProperty unlisted() const {
        GNodeProperty row = *this;
        row.m_tableKey = nullptr;
        return row;
    }
    // A stored value of another type leaves the node unchanged when loading (instead of giving
    // it the zero value).
    GNodeProperty keptOnWrongType() const {
        GNodeProperty row = *this;
        row.m_keepOnWrongType = true;
        return row;
    }
    // Saving treats a value within tolerance of the default (Type::equals) as the default.
    GNodeProperty defaultWithin(float tolerance) const {
        GNodeProperty row = *this;
        row.m_tolerance = tolerance;
        return row;
    }
    // A clone keeps its own value.
    GNodeProperty notCopied() const {
        GNodeProperty row = *this;
        row.m_copied = false;
        return row;
    }
    // Set by name through Setter (say, one that also starts something) rather than Set.
    template <auto Setter>
    GNodeProperty<Value, Get, Set, Setter, CopySet, Holder> setByNameThrough() const {
        GNodeProperty<Value, Get, Set, Setter, CopySet, Holder> row(m_key, m_default);
        row.copyOptionsFrom(m_tableKey, m_keepOnWrongType, m_copied, m_tolerance);
        return row;
    }
    // Copied through Setter (say, the bare field, when copying ends with a step that redoes
    // what Set would) rather than Set.
    template <auto Setter>
    GNodeProperty<Value, Get, Set, TableSet, Setter, Holder> copiedThrough() const {
        GNodeProperty<Value, Get, Set, TableSet, Setter, Holder> row(m_key, m_default);
        row.copyOptionsFrom(m_tableKey, m_keepOnWrongType, m_copied, m_tolerance);
        return row;
    }

    const char* key() const { return m_key; }
    // Null for an unlisted row.
    const char* tableKey() const { return m_tableKey; }
    const Type& defaultValue() const { return m_default; }
    bool isCopied() const { return m_copied; }

    void describe(std::vector<GNodePropertyRow>& rows) const {
        rows.push_back({m_key, m_tableKey, Codec::make(m_default), m_copied});
    }

    void appendTo(vyk::PropertyTable& table) const {
        if (m_tableKey == nullptr) return;
        table.append(vyk::PropertyAccessor{
            vyk::string(m_tableKey),
            [](vyk::BaseNode* node, const vyk::RefPtr<vyk::IPropertyData>& value) {
                detail::writeMember<TableSet>(*static_cast<Owner*>(node), Codec::read(value));
            },
            [](vyk::RefPtr<vyk::IPropertyData>& out, const vyk::BaseNode* node) {
                out = Codec::make(detail::readMember<Get>(*static_cast<const Owner*>(node)));
            }});
    }

    template <class Node>
    void save(const Node& node, vyk::PropertyCollection& collection) const {
        const Type value = detail::readMember<Get>(static_cast<const Owner&>(node));
        if (isDefault(value)) return;
        collection.setProperty(vyk::string(m_key), Codec::make(value));
    }

    template <class Node>
    void load(Node& node, const vyk::PropertyCollection& collection) const {
        vyk::RefPtr<vyk::IPropertyData> value;
        if (!vyk::findPropertyKey(collection, m_key, value)) return;
        if (m_keepOnWrongType && !Codec::holds(value)) return;
        detail::writeMember<Set>(static_cast<Owner&>(node), Codec::read(value));
    }

    template <class Node>
    void copy(Node& target, const Node& source) const {
        if (!m_copied) return;
        const Type value = detail::readMember<Get>(static_cast<const Owner&>(source));
        detail::writeMember<CopySet>(static_cast<Owner&>(target), value);
    }

    void copyOptionsFrom(const char* tableKey, bool keepOnWrongType, bool copied, float tolerance) {
        m_tableKey = tableKey;
        m_keepOnWrongType = keepOnWrongType;
        m_copied = copied;
        m_tolerance = tolerance;
    }

private:
    bool isDefault(const Type& value) const {
        if constexpr (requires { value.equals(value, 0.0f); }) {
            if (m_tolerance >= 0.0f) return value.equals(m_default, m_tolerance);
        }
        return detail::sameValue<Codec>(value, m_default);
    }

    using Owner = std::conditional_t<std::is_void_v<Holder>,
                                     detail::OwnerOf<Get, Set, TableSet, CopySet>, Holder>;

    const char* m_key;
    const char* m_tableKey;
    Type m_default;
    bool m_keepOnWrongType = false;
    bool m_copied = true;
    // Below zero: only the default itself is the default.
    float m_tolerance = -1.0f;
};

// A row for a field.
template <class Value, auto Field, class Holder = void>
GNodeProperty<Value, Field, Field, Field, Field, Holder> nodeProperty(
    const char* key, const typename PropertyCodecOf<Value>::Type::ValueType& defaultValue) {
    return GNodeProperty<Value, Field, Field, Field, Field, Holder>(key, defaultValue);
}

// A row through a getter and a setter.
template <class Value, auto Getter, auto Setter>
GNodeProperty<Value, Getter, Setter> nodeProperty(
    const char* key, const typename PropertyCodecOf<Value>::Type::ValueType& defaultValue) {
    return GNodeProperty<Value, Getter, Setter>(key, defaultValue);
}

// A step of copyFrom that is no property: it runs where it stands among the rows (after the
// rows before it) and nowhere else.
template <class Node>
class GNodeCopyStep {
public:
    using Step = void (*)(Node& target, const Node& source);
    explicit GNodeCopyStep(Step step) : m_step(step) {}

    void describe(std::vector<GNodePropertyRow>&) const {}
    void appendTo(vyk::PropertyTable&) const {}
    void save(const Node&, vyk::PropertyCollection&) const {}
    void load(Node&, const vyk::PropertyCollection&) const {}
    void copy(Node& target, const Node& source) const { m_step(target, source); }

private:
    Step m_step;
};

template <class Node>
GNodeCopyStep<Node> copyStep(void (*step)(Node& target, const Node& source)) {
    return GNodeCopyStep<Node>(step);
}

// The declared properties of one node class, in property-table order. Each operation covers
// only these rows; the class calls its base class's operation first, as every node does.
template <class... Rows>
class GNodeProperties {
public:
    static constexpr std::size_t kCount = sizeof...(Rows);

    explicit GNodeProperties(Rows... rows) : m_rows(std::move(rows)...) {
        for (std::size_t i = 0; i < kCount; ++i)
            m_saveOrder[i] = i;
    }

    // Saving writes the rows in this order (row indexes) rather than in table order.
    GNodeProperties savedInOrder(const std::array<std::size_t, kCount>& order) const {
        GNodeProperties declared = *this;
        declared.m_saveOrder = order;
        return declared;
    }

    // The rows of base, then these.
    vyk::PropertyTable makeTable(const vyk::PropertyTable& base) const {
        vyk::PropertyTable table;
        table.appendBase(base);
        std::apply([&](const Rows&... row) { (row.appendTo(table), ...); }, m_rows);
        return table;
    }

    template <class Node>
    void save(const Node& node, vyk::PropertyCollection& collection) const {
        for (std::size_t index : m_saveOrder)
            saveRow(node, collection, index, std::index_sequence_for<Rows...>());
    }

    template <class Node>
    void load(Node& node, const vyk::PropertyCollection& collection) const {
        std::apply([&](const Rows&... row) { (row.load(node, collection), ...); }, m_rows);
    }

    template <class Node>
    void copy(Node& target, const Node& source) const {
        std::apply([&](const Rows&... row) { (row.copy(target, source), ...); }, m_rows);
    }

    const std::tuple<Rows...>& rows() const { return m_rows; }

    // The property rows in table order (copy steps have none).
    std::vector<GNodePropertyRow> describe() const {
        std::vector<GNodePropertyRow> described;
        std::apply([&](const Rows&... row) { (row.describe(described), ...); }, m_rows);
        return described;
    }

private:
    template <class Node, std::size_t... I>
    void saveRow(const Node& node, vyk::PropertyCollection& collection, std::size_t index,
                 std::index_sequence<I...>) const {
        ((I == index ? std::get<I>(m_rows).save(node, collection) : void()), ...);
    }

    std::tuple<Rows...> m_rows;
    std::array<std::size_t, kCount> m_saveOrder{};
};

template <class... Rows>
GNodeProperties<Rows...> declareNodeProperties(Rows... rows) {
    return GNodeProperties<Rows...>(std::move(rows)...);
}

// The four property operations of a node class, derived from the rows its static properties()
// declares (put in the class's public part).
#define VELMORA_DECLARED_NODE_PROPERTIES()                                      \
    static const auto& properties();                                            \
    static std::vector<velmora::GNodePropertyRow> describeDeclaredProperties(); \
    const vyk::PropertyTable& getPropertyTable() const override;                \
    void saveProperties(vyk::PropertyCollection* collection) const override;    \
    void loadProperties(vyk::PropertyCollection* collection) override;          \
    void copyFrom(const vyk::BaseNode* source, vyk::SceneManager* sceneManager) override

// Defines the four operations declared above, each calling Base's first; copying takes the
// declared values from a source of the same class only. After the definition of properties().
#define VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(Class, Base)                                      \
    std::vector<velmora::GNodePropertyRow> Class::describeDeclaredProperties() {                  \
        return properties().describe();                                                           \
    }                                                                                             \
    const vyk::PropertyTable& Class::getPropertyTable() const {                                   \
        static const vyk::PropertyTable table = properties().makeTable(Base::getPropertyTable()); \
        return table;                                                                             \
    }                                                                                             \
    void Class::saveProperties(vyk::PropertyCollection* collection) const {                       \
        if (collection == nullptr) return;                                                        \
        Base::saveProperties(collection);                                                         \
        properties().save(*this, *collection);                                                    \
    }                                                                                             \
    void Class::loadProperties(vyk::PropertyCollection* collection) {                             \
        if (collection == nullptr) return;                                                        \
        Base::loadProperties(collection);                                                         \
        properties().load(*this, *collection);                                                    \
    }                                                                                             \
    void Class::copyFrom(const vyk::BaseNode* source, vyk::SceneManager* sceneManager) {          \
        if (source == nullptr || source == this) return;                                          \
        Base::copyFrom(source, sceneManager);                                                     \
        if (const auto* other = dynamic_cast<const Class*>(source))                               \
            properties().copy(*this, *other);                                                     \
    }

}  // namespace velmora
