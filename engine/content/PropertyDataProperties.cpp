/*
 * Implements a property value that holds a shared, reference-counted PropertyCollection instead of
 * text. The constructor shares the caller's collection, clone gives the copy whatever the
 * collection's own clone returns, and equality compares collection identity. Text conversion is
 * empty and interpolation always fails, so the value's content moves only through XML. readXml
 * fills the held collection, creating one first if needed, and writeXml wraps the collection's
 * items in an element named by the type name. The free helpers build a handle, or pull the
 * collection back out of one after an isKindOf check.
 */
#include "engine/content/PropertyDataProperties.h"

#include "engine/io/XMLWriter.h"

namespace vyk {

CPropertyDataProperties::CPropertyDataProperties(PropertyCollection* collection)
    : m_collection(RefPtr<PropertyCollection>::share(collection)) {}

CPropertyDataProperties::~CPropertyDataProperties() = default;

const stringw& CPropertyDataProperties::getTypeName() const {
    return getPropertyTypeName(kTypeId);
}

const stringw& CPropertyDataProperties::getClassName() const {
    return getPropertyClassName(kTypeId);
}

RefPtr<IPropertyData> CPropertyDataProperties::clone() const {
    auto* copy = new CPropertyDataProperties();
    // A value without a collection clones to one without a collection, so cloning an empty value
    // never dereferences null.
    if (m_collection) copy->m_collection = m_collection->clone();
    return RefPtr<IPropertyData>::adopt(copy);
}

stringw CPropertyDataProperties::toStringW() const {
    return stringw();
}

string CPropertyDataProperties::toString() const {
    return string();
}

void CPropertyDataProperties::fromString(const string& /*text*/) {}

void CPropertyDataProperties::fromStringW(const stringw& /*text*/) {}

bool CPropertyDataProperties::equals(const IPropertyData& other) const {
    if (other.getTypeId() != kTypeId) return false;
    // The static_cast is only reached after the type id matched. Comparing the RefPtrs means two
    // values with equal but separate collections are unequal, and so are clones.
    return static_cast<const CPropertyDataProperties&>(other).m_collection == m_collection;
}

bool CPropertyDataProperties::interpolate(const IPropertyData& /*to*/, IPropertyData& /*out*/,
                                          float /*t*/) const {
    return false;
}

void CPropertyDataProperties::readXml(CXMLReader* reader) {
    if (reader == nullptr) return;
    // The collection is created before reading so the items always have a target.
    if (!m_collection) m_collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    m_collection->readXml(reader, true, stringw(u"properties"));
}

void CPropertyDataProperties::writeXml(CXMLWriter* writer, const string& name) const {
    // Without a collection nothing is written, not even the element.
    if (writer == nullptr || !m_collection) return;
    const stringw wideName(name.c_str());
    writer->writeElement(getTypeName().c_str(), false, u"Name", wideName.c_str());
    writer->writeLineBreak();
    // The items sit between the opening element written above and the closing tag below, both
    // named by getTypeName.
    m_collection->writeXml(writer, false, stringw(), false);
    writer->writeClosingTag(getTypeName().c_str());
}

RefPtr<IPropertyData> makePropertiesProperty(PropertyCollection* collection) {
    return RefPtr<IPropertyData>::adopt(new CPropertyDataProperties(collection));
}

RefPtr<PropertyCollection> getPropertyCollection(const RefPtr<IPropertyData>& handle) {
    // The cast below is only reached for a non-null handle of this kind.
    if (!handle || !handle->isKindOf(kPropertyTypeProperties)) return RefPtr<PropertyCollection>();
    return RefPtr<PropertyCollection>::share(
        static_cast<CPropertyDataProperties*>(handle.get())->getCollection());
}

}  // namespace vyk
