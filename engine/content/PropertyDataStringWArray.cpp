/*
 * Implements a property value holding a list of wide strings that lives only in XML. Text
 * conversion is empty and does nothing. Equality compares the lists element by element, and
 * interpolation switches to the target's list at the end. readXml collects the "stringw" children
 * until the closing tag of its own type name. writeXml emits the matching shape, so a written
 * value reads back with the same strings in the same order. A file-local type-id check replaces a
 * dynamic_cast throughout.
 */
#include "engine/content/PropertyDataStringWArray.h"

#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace vyk {

namespace {

// The type id alone decides the cast, so any class reporting kTypeId is treated as this one.
const CPropertyDataStringWArray* asStringWArray(const IPropertyData& value) {
    return value.getTypeId() == CPropertyDataStringWArray::kTypeId
               ? static_cast<const CPropertyDataStringWArray*>(&value)
               : nullptr;
}

}  // namespace

CPropertyDataStringWArray::CPropertyDataStringWArray(const array<stringw>& strings)
    : m_strings(strings) {}

CPropertyDataStringWArray::~CPropertyDataStringWArray() = default;

const stringw& CPropertyDataStringWArray::getTypeName() const {
    return getPropertyTypeName(kTypeId);
}

const stringw& CPropertyDataStringWArray::getClassName() const {
    return getPropertyClassName(kTypeId);
}

RefPtr<IPropertyData> CPropertyDataStringWArray::clone() const {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataStringWArray(m_strings));
}

stringw CPropertyDataStringWArray::toStringW() const {
    return stringw();
}

string CPropertyDataStringWArray::toString() const {
    return string();
}

void CPropertyDataStringWArray::fromString(const string& /*text*/) {}

void CPropertyDataStringWArray::fromStringW(const stringw& /*text*/) {}

bool CPropertyDataStringWArray::equals(const IPropertyData& other) const {
    const CPropertyDataStringWArray* typed = asStringWArray(other);
    // Comparing sizes first lets the loop index both arrays safely. Two empty lists are equal.
    if (typed == nullptr || typed->m_strings.size() != m_strings.size()) return false;
    for (uint32_t i = 0; i < m_strings.size(); ++i) {
        if (!(typed->m_strings[i] == m_strings[i])) return false;
    }
    return true;
}

bool CPropertyDataStringWArray::interpolate(const IPropertyData& to, IPropertyData& out,
                                            float t) const {
    const CPropertyDataStringWArray* target = asStringWArray(to);
    // !(t >= 1.0f) also rejects a NaN t. Before the end, out keeps its strings and the call
    // returns false.
    if (target == nullptr || out.getTypeId() != kTypeId || !(t >= 1.0f)) return false;
    static_cast<CPropertyDataStringWArray&>(out).m_strings = target->m_strings;
    return true;
}

void CPropertyDataStringWArray::readXml(CXMLReader* reader) {
    // The list is cleared first, so a null reader or an empty element leaves an empty list, never
    // stale strings.
    m_strings.clear();
    // An empty element has no end tag, so the loop below would read past it into sibling nodes.
    if (reader == nullptr || reader->isEmptyElement()) return;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        // The string is taken from the first attribute by index, which matches writeXml because
        // "Value" is the only attribute it writes.
        if (type == XmlNodeType::Element && reader->getNodeName() == stringw(u"stringw")) {
            m_strings.push_back(reader->getAttributeValue(0u));
        } else if (type == XmlNodeType::ElementEnd && reader->getNodeName() == getTypeName()) {
            return;
        }
    }
}

void CPropertyDataStringWArray::writeXml(CXMLWriter* writer, const string& name) const {
    // Unlike the properties value, an empty list still writes the element with no children.
    if (writer == nullptr) return;
    const stringw wideName(name.c_str());
    writer->writeElement(getTypeName().c_str(), false, u"Name", wideName.c_str());
    writer->writeLineBreak();
    for (const stringw& text : m_strings) {
        writer->writeElement(u"stringw", true, u"Value", text.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(getTypeName().c_str());
}

RefPtr<IPropertyData> makeStringWArrayProperty(const array<stringw>& strings) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataStringWArray(strings));
}

array<stringw> getPropertyStringWArray(const RefPtr<IPropertyData>& handle) {
    if (!handle) return array<stringw>();
    const CPropertyDataStringWArray* typed = asStringWArray(*handle);
    // getValue returns a reference, and returning it by value copies the strings for the caller.
    return typed != nullptr ? typed->getValue() : array<stringw>();
}

}  // namespace vyk
