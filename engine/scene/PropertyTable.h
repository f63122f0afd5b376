#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/content/PropertyData.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class BaseNode;
class PropertyCollection;

// The save/load key helper every loadProperties shares: the newest value stored under key, in out.
// A key counts as present even when its entry holds no value (an unknown type in a file): the
// field then gets the zero value, as from a value of the wrong type.
bool findPropertyKey(const PropertyCollection& collection, const char* key,
                     RefPtr<IPropertyData>& out);

// Moves value into the node. Every setter accepts a null value and values of any type.
using PropertySetter = void (*)(BaseNode* node, const RefPtr<IPropertyData>& value);
// Puts a new value (one reference, held by out) with the node's current value into out.
using PropertyGetter = void (*)(RefPtr<IPropertyData>& out, const BaseNode* node);

// One row of a node class's property table. The setter and getter expect a node of the class
// that owns the row (or of a class derived from it).
struct PropertyAccessor {
    string name;
    PropertySetter setter = nullptr;
    PropertyGetter getter = nullptr;
};

// The named values of a node class, reached by name or by row index. A class's table starts
// with a copy of its base class's rows, so row indexes of a base class stay valid in every
// derived class; tables are built once, as function-local statics, and never change afterwards.
//
//     const PropertyTable& ControlNode::getPropertyTable() const {
//         static const PropertyTable table(BaseNode::getPropertyTable(), {
//             makePropertyAccessor<CPropertyDataBool, &ControlNode::isEnabled,
//                                  &ControlNode::setEnabled>("Enabled"),
//             ...});
//         return table;
//     }
class PropertyTable {
public:
    PropertyTable() = default;
    // The rows of base, then rows.
    PropertyTable(const PropertyTable& base, std::initializer_list<PropertyAccessor> rows);

    // Appends a copy of every row of base, in order.
    void appendBase(const PropertyTable& base);
    void append(const PropertyAccessor& row);

    uint32_t getRowCount() const { return m_rows.size(); }
    // index must be below getRowCount().
    const PropertyAccessor& getRow(uint32_t index) const { return m_rows[index]; }

    // The first row whose name equals name exactly (case-sensitive), or -1. Animators bind
    // their property names to rows once and call them by index afterwards.
    int32_t indexOf(const string& name) const;

    // The row's setter or getter; nothing (a null value) for a null node or an index outside
    // the rows.
    void setAt(int32_t index, BaseNode* node, const RefPtr<IPropertyData>& value) const;
    RefPtr<IPropertyData> getAt(int32_t index, const BaseNode* node) const;

private:
    array<PropertyAccessor> m_rows;
};

// The root of every chain of tables: no rows. Also the table of objects without properties.
const PropertyTable& getEmptyPropertyTable();

// Through the node's own table (getPropertyTable): the first row of that exact name receives
// the value. An unknown name or a null node changes nothing and reports nothing.
void setPropertyByName(BaseNode* node, const string& name, const RefPtr<IPropertyData>& value);
// A new value holding the named property, or null for an unknown name or a null node.
RefPtr<IPropertyData> getPropertyByName(const BaseNode* node, const string& name);

// Text properties: whatever the value's type, its text is interned (null and the empty text
// give the empty name, -1).
NameId readNamePropertyValue(const RefPtr<IPropertyData>& value);

namespace detail {

template <class Member>
struct PropertyMemberTraits;

template <class Node_, class Result>
struct PropertyMemberTraits<Result (Node_::*)() const> {
    using Node = Node_;
};
template <class Node_, class Result>
struct PropertyMemberTraits<Result (Node_::*)() const noexcept> {
    using Node = Node_;
};
template <class Node_, class Result, class Arg>
struct PropertyMemberTraits<Result (Node_::*)(Arg)> {
    using Node = Node_;
};
template <class Node_, class Result, class Arg>
struct PropertyMemberTraits<Result (Node_::*)(Arg) noexcept> {
    using Node = Node_;
};

}  // namespace detail

// A row for a field of a plain value type, through the node class's getter and setter member
// functions. Value is the property value class (CPropertyDataBool, CPropertyDataVector3d ...):
// the setter receives the held value when the value is of that type and the zero value of the
// type for a null value or a value of any other type; the getter makes a new value of Value.
template <class Value, auto Getter, auto Setter>
PropertyAccessor makePropertyAccessor(const char* name) {
    using GetNode = typename detail::PropertyMemberTraits<decltype(Getter)>::Node;
    using SetNode = typename detail::PropertyMemberTraits<decltype(Setter)>::Node;
    return PropertyAccessor{
        string(name),
        [](BaseNode* node, const RefPtr<IPropertyData>& value) {
            (static_cast<SetNode*>(node)->*Setter)(getPropertyValue<Value>(value));
        },
        [](RefPtr<IPropertyData>& out, const BaseNode* node) {
            out = RefPtr<IPropertyData>::adopt(
                new Value((static_cast<const GetNode*>(node)->*Getter)()));
        }};
}

// A row for a NameId field: the setter takes the text of a value of any type and interns it;
// the getter makes a "string" value holding the name's text.
template <auto Getter, auto Setter>
PropertyAccessor makeNamePropertyAccessor(const char* name) {
    using GetNode = typename detail::PropertyMemberTraits<decltype(Getter)>::Node;
    using SetNode = typename detail::PropertyMemberTraits<decltype(Setter)>::Node;
    return PropertyAccessor{
        string(name),
        [](BaseNode* node, const RefPtr<IPropertyData>& value) {
            (static_cast<SetNode*>(node)->*Setter)(readNamePropertyValue(value));
        },
        [](RefPtr<IPropertyData>& out, const BaseNode* node) {
            out = makeStringPropertyFromNameId((static_cast<const GetNode*>(node)->*Getter)());
        }};
}

}  // namespace vyk
