#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"

namespace velmora {

// A node property declared once: its key, the field behind it and its default. The class's
// property table, saveProperties, loadProperties and copyFrom are all derived from the list of
// these declarations, so none of the four can miss a property.
//
//     const auto& GRectangleNode::properties() {
//         static const auto declared = declareNodeProperties(
//             nodeProperty<CPropertyDataColor, &GRectangleNode::BorderColor>("BorderColor",
//             color()), nodeProperty<CPropertyDataColor, &GRectangleNode::FillColor>("FillColor",
//             color()));
//         return declared;
//     }
//
// Value is the property value class of the field (CPropertyDataInt, CPropertyDataVector2d ...).
// The table row sets the field to the held value, or to the zero value for a value of another
// type; saving writes the key only when the field differs from the default; loading reads a key
// that is present; copying takes the field from the source. Per-class deviations from that are
// declared on the row, never written beside it.
// Holder is the node class whose objects hold the field, when the field is declared in a base
// class that is not a node itself; by default the class that declares the field.
template <class Value, auto Field, class Holder = void>
class GNodeProperty {
public:
    using ValueClass = Value;
    using Type = typename Value::ValueType;

    constexpr GNodeProperty(const char* key, const Type& defaultValue)
        : m_key(key), m_tableKey(key), m_default(defaultValue) {}

    // The row is named differently in the property table than in saved collections.
    GNodeProperty listedAs(const char* tableKey) const {
        GNodeProperty row = *this;
        row.m_tableKey = tableKey;
        return row;
    }
    // A stored value of another type leaves the field unchanged when loading (instead of
    // giving it the zero value).
    GNodeProperty keptOnWrongType() const {
        GNodeProperty row = *this;
        row.m_keepOnWrongType = true;
        return row;
    }
    // A clone keeps its own value.
    GNodeProperty notCopied() const {
        GNodeProperty row = *this;
        row.m_copied = false;
        return row;
    }

    const char* key() const { return m_key; }
    const char* tableKey() const { return m_tableKey; }
    const Type& defaultValue() const { return m_default; }
    bool isCopied() const { return m_copied; }

    vyk::PropertyAccessor tableRow() const {
        return vyk::PropertyAccessor{
            vyk::string(m_tableKey),
            [](vyk::BaseNode* node, const vyk::RefPtr<vyk::IPropertyData>& value) {
                static_cast<Owner*>(node)->*Field = vyk::getPropertyValue<Value>(value);
            },
            [](vyk::RefPtr<vyk::IPropertyData>& out, const vyk::BaseNode* node) {
                out = vyk::RefPtr<vyk::IPropertyData>::adopt(
                    new Value(static_cast<const Owner*>(node)->*Field));
            }};
    }

    template <class Node>
    void save(const Node& node, vyk::PropertyCollection& collection) const {
        const Type& value = node.*Field;
        if (value == m_default) return;
        collection.setProperty(vyk::string(m_key),
                               vyk::RefPtr<vyk::IPropertyData>::adopt(new Value(value)));
    }

    template <class Node>
    void load(Node& node, const vyk::PropertyCollection& collection) const {
        vyk::RefPtr<vyk::IPropertyData> value;
        if (!vyk::findPropertyKey(collection, m_key, value)) return;
        if (m_keepOnWrongType && !(value && value->isKindOf(Value::kTypeId))) return;
        node.*Field = vyk::getPropertyValue<Value>(value);
    }

    template <class Node>
    void copy(Node& target, const Node& source) const {
        if (m_copied) target.*Field = source.*Field;
    }

private:
    template <class Member>
    struct FieldOf;
    template <class Node, class Member>
    struct FieldOf<Member Node::*> {
        using Owner = Node;
    };
    using Owner = std::conditional_t<std::is_void_v<Holder>,
                                     typename FieldOf<decltype(Field)>::Owner, Holder>;

    const char* m_key;
    const char* m_tableKey;
    Type m_default;
    bool m_keepOnWrongType = false;
    bool m_copied = true;
};

template <class Value, auto Field, class Holder = void>
GNodeProperty<Value, Field, Holder> nodeProperty(const char* key,
                                                 const typename Value::ValueType& defaultValue) {
    return GNodeProperty<Value, Field, Holder>(key, defaultValue);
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
        std::apply([&](const Rows&... row) { (table.append(row.tableRow()), ...); }, m_rows);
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

}  // namespace velmora
