#pragma once

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyData.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

// A nested property collection. Written as a "properties" element holding the collection's
// items; it has no text of its own and never interpolates.
class CPropertyDataProperties : public IPropertyData {
public:
    static constexpr int32_t kTypeId = kPropertyTypeProperties;

    CPropertyDataProperties() = default;
    // Shares the collection (which may be null).
    explicit CPropertyDataProperties(PropertyCollection* collection);
    ~CPropertyDataProperties() override;

    PropertyCollection* getCollection() const { return m_collection.get(); }

    const stringw& getTypeName() const override;
    const stringw& getClassName() const override;
    int32_t getTypeId() const override { return kTypeId; }
    // Deep: the new value holds a clone of the collection.
    RefPtr<IPropertyData> clone() const override;

    // The empty text; reading text changes nothing.
    stringw toStringW() const override;
    string toString() const override;
    void fromString(const string& text) override;
    void fromStringW(const stringw& text) override;
    // Equal only when both hold the same collection object.
    bool equals(const IPropertyData& other) const override;
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override;

    // Reads the items up to the element's end tag into the held collection, first creating an
    // empty one (without owner) when there is none.
    void readXml(CXMLReader* reader) override;
    // A "properties" element with the attribute "Name" around the collection's items; nothing
    // without a collection.
    void writeXml(CXMLWriter* writer, const string& name) const override;

private:
    RefPtr<PropertyCollection> m_collection;
};

// A handle to a new value sharing the collection.
RefPtr<IPropertyData> makePropertiesProperty(PropertyCollection* collection);
// The collection held by a "properties" value, or null for any other value or a null handle.
RefPtr<PropertyCollection> getPropertyCollection(const RefPtr<IPropertyData>& handle);

}  // namespace vyk
