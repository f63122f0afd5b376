/*
 * Property tables are ordered lists of named accessor rows, each with an optional setter and
 * getter that act on a node. A derived table copies its base's rows and then appends its own, so
 * when a name repeats, indexOf finds the base's row first. The by-name helpers look the name up in
 * the node's own table and go through setAt and getAt, which treat the -1 of a failed lookup like
 * any other out-of-range index.
 */
#include "engine/scene/PropertyTable.h"

#include "engine/content/PropertyCollection.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

PropertyTable::PropertyTable(const PropertyTable& base,
                             std::initializer_list<PropertyAccessor> rows) {
    // Reserves room for the base rows and the new rows at once.
    m_rows.reallocate(base.getRowCount() + static_cast<uint32_t>(rows.size()));
    appendBase(base);
    for (const PropertyAccessor& row : rows)
        append(row);
}

void PropertyTable::appendBase(const PropertyTable& base) {
    // Appending a table to itself must stop at its original end.
    const uint32_t count = base.getRowCount();
    for (uint32_t i = 0; i < count; ++i)
        m_rows.push_back(base.m_rows[i]);
}

void PropertyTable::append(const PropertyAccessor& row) {
    m_rows.push_back(row);
}

// Linear and exact; with duplicate names the first row wins.
int32_t PropertyTable::indexOf(const string& name) const {
    for (uint32_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

void PropertyTable::setAt(int32_t index, BaseNode* node, const RefPtr<IPropertyData>& value) const {
    // A null node, a bad index or a row without a setter does nothing.
    if (node == nullptr || index < 0 || static_cast<uint32_t>(index) >= m_rows.size()) return;
    const PropertySetter setter = m_rows[static_cast<uint32_t>(index)].setter;
    if (setter != nullptr) setter(node, value);
}

RefPtr<IPropertyData> PropertyTable::getAt(int32_t index, const BaseNode* node) const {
    RefPtr<IPropertyData> value;
    // The empty RefPtr is also what comes back when the getter leaves value unset.
    if (node == nullptr || index < 0 || static_cast<uint32_t>(index) >= m_rows.size()) {
        return value;
    }
    const PropertyGetter getter = m_rows[static_cast<uint32_t>(index)].getter;
    if (getter != nullptr) getter(value, node);
    return value;
}

const PropertyTable& getEmptyPropertyTable() {
    // One empty table shared by every caller, built on first use.
    static const PropertyTable table;
    return table;
}

void setPropertyByName(BaseNode* node, const string& name, const RefPtr<IPropertyData>& value) {
    if (node == nullptr) return;
    const PropertyTable& table = node->getPropertyTable();
    table.setAt(table.indexOf(name), node, value);
}

RefPtr<IPropertyData> getPropertyByName(const BaseNode* node, const string& name) {
    if (node == nullptr) return {};
    const PropertyTable& table = node->getPropertyTable();
    return table.getAt(table.indexOf(name), node);
}

NameId readNamePropertyValue(const RefPtr<IPropertyData>& value) {
    return getPropertyNameId(value);
}

bool findPropertyKey(const PropertyCollection& collection, const char* key,
                     RefPtr<IPropertyData>& out) {
    // out is written only when the key is found, so a caller's default survives a miss.
    const int32_t index = collection.indexOf(string(key));
    if (index < 0) return false;
    out = collection.getAt(index);
    return true;
}

}  // namespace vyk
