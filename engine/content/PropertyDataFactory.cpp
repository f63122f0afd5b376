/*
 * Fills the factory with one creator function per value type, keyed by the type name of that
 * class's type id, and hands out a single factory through the engine services. Plain values are
 * made without the owner; sound values, registered as references, keep the owner of the collection
 * being read. create finds the creator by exact name and calls it, and getPropertyDataFactory
 * builds the factory on its first call.
 */
#include "engine/content/PropertyDataFactory.h"

#include <new>

#include "engine/content/PropertyDataProperties.h"
#include "engine/content/PropertyDataSound.h"
#include "engine/content/PropertyDataStringWArray.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"

namespace vyk {

namespace {

template <class Value>
RefPtr<IPropertyData> createValue(CContentManager* /*owner*/) {
    return RefPtr<IPropertyData>::adopt(new Value());
}

template <class Value>
void registerValue(CPropertyDataFactory& factory) {
    // Keying by getPropertyTypeName(Value::kTypeId) ties the element name to the type id, so the
    // name table decides which element name each class reads under.
    factory.registerType(getPropertyTypeName(Value::kTypeId), &createValue<Value>);
}

// Values that refer to content keep the owner of the collection being read.
template <class Value>
RefPtr<IPropertyData> createReference(CContentManager* owner) {
    return RefPtr<IPropertyData>::adopt(new Value(owner));
}

template <class Value>
void registerReference(CPropertyDataFactory& factory) {
    factory.registerType(getPropertyTypeName(Value::kTypeId), &createReference<Value>);
}

}  // namespace

CPropertyDataFactory::CPropertyDataFactory() {
    registerValue<CPropertyDataBool>(*this);
    registerValue<CPropertyDataInt>(*this);
    registerValue<CPropertyDataFloat>(*this);
    registerValue<CPropertyDataColor>(*this);
    registerValue<CPropertyDataColorf>(*this);
    registerValue<CPropertyDataVector2d>(*this);
    registerValue<CPropertyDataVector3d>(*this);
    registerValue<CPropertyDataRect>(*this);
    registerValue<CPropertyDataString>(*this);
    registerValue<CPropertyDataStringW>(*this);
    registerValue<CPropertyDataStringWArray>(*this);
    // "font" and "atlasTexture" are video values: registerVideoPropertyTypes adds them at
    // start-up. Until then their elements read as named entries without a value.
    registerReference<CPropertyDataSound>(*this);
    // Nested collections are registered as plain values and are made without the owner.
    registerValue<CPropertyDataProperties>(*this);
}

CPropertyDataFactory::~CPropertyDataFactory() = default;

void CPropertyDataFactory::registerType(const stringw& typeName,
                                        PropertyDataCreateCallback callback) {
    // A null callback would be called by create, so it is refused here.
    if (callback == nullptr) return;
    m_creators.insert(typeName, callback);
}

RefPtr<IPropertyData> CPropertyDataFactory::create(const stringw& typeName,
                                                   CContentManager* owner) const {
    const auto found = m_creators.find(typeName);
    // An unknown name gives a null handle; readItem then stores the entry without a value.
    if (found.atEnd()) return RefPtr<IPropertyData>();
    return found.getValue()(owner);
}

bool CPropertyDataFactory::isRegistered(const stringw& typeName) const {
    return !m_creators.find(typeName).atEnd();
}

CPropertyDataFactory* getPropertyDataFactory() {
    CEngineServices* services = getEngineServices();
    // The check runs on every call: the first call creates the factory, and later calls return the
    // installed one.
    if (services->getPropertyDataFactory() == nullptr) {
        // A failed allocation leaves the slot empty; the next call tries again.
        services->setPropertyDataFactory(new (std::nothrow) CPropertyDataFactory());
    }
    return services->getPropertyDataFactory();
}

}  // namespace vyk
