#pragma once

#include "engine/content/PropertyData.h"
#include "engine/core/Map.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CContentManager;

// Makes a new value holding the zero value of its type. owner is the content manager of the
// collection being read (or null); only values that refer to content keep it.
using PropertyDataCreateCallback = RefPtr<IPropertyData> (*)(CContentManager* owner);

// Creates property values from their type names, as collections read them from XML.
class CPropertyDataFactory : public IRefCounted {
public:
    // Registers every value type the engine knows.
    CPropertyDataFactory();
    ~CPropertyDataFactory() override;
    CPropertyDataFactory(const CPropertyDataFactory&) = delete;
    CPropertyDataFactory& operator=(const CPropertyDataFactory&) = delete;

    // A name already registered keeps its first callback; a null callback is not registered.
    void registerType(const stringw& typeName, PropertyDataCreateCallback callback);
    // A new value, or null for a type name that is not registered (names match exactly).
    RefPtr<IPropertyData> create(const stringw& typeName, CContentManager* owner) const;
    bool isRegistered(const stringw& typeName) const;

private:
    map<stringw, PropertyDataCreateCallback> m_creators;
};

// The engine services' factory, created and installed there on first use; null only when it
// could not be allocated.
CPropertyDataFactory* getPropertyDataFactory();

}  // namespace vyk
