#pragma once

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/scene/PropertyTable.h"

namespace velmora {

// Reads key into field when the collection holds a value of class Value there; anything else
// leaves the field as it is.
template <class Value>
bool loadTypedProperty(const vyk::PropertyCollection& collection, const char* key,
                       typename Value::ValueType& field) {
    vyk::RefPtr<vyk::IPropertyData> value;
    if (!vyk::findPropertyKey(collection, key, value) || !value || !value->isKindOf(Value::kTypeId))
        return false;
    field = vyk::getPropertyValue<Value>(value);
    return true;
}

// A property-table row reading and writing a public or member field of Node directly.
template <class Value, class Node, auto Member>
vyk::PropertyAccessor makeFieldRow(const char* name) {
    return vyk::PropertyAccessor{
        vyk::string(name),
        [](vyk::BaseNode* node, const vyk::RefPtr<vyk::IPropertyData>& value) {
            static_cast<Node*>(node)->*Member = vyk::getPropertyValue<Value>(value);
        },
        [](vyk::RefPtr<vyk::IPropertyData>& out, const vyk::BaseNode* node) {
            out = vyk::RefPtr<vyk::IPropertyData>::adopt(
                new Value(static_cast<const Node*>(node)->*Member));
        }};
}

}  // namespace velmora
