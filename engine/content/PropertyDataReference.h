#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/content/PropertyData.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class CContentManager;

// The text a reference value writes for object: empty without one; the name relative to the
// owner's current base folder when the object has an owner (so a scene written while its folder
// is pushed stores names relative to it); else the plain name.
stringw makeContentNameText(const ContentObject* object);

// Loads type by name through manager (resolved against its base folder when resolveRelative).
// The result carries one reference for the caller; null without a manager or when the load
// fails.
RefPtr<ContentObject> loadContentByName(CContentManager* manager, uint32_t type,
                                        const stringw& name, bool resolveRelative);

// What the values referring to loaded content share: a counted reference to the object, the
// content manager that resolves names (not owned), text as content names, identity equality and
// stepping interpolation. Object is the content class, ContentType the type loaded by name.
template <class Derived, class Object, int32_t TypeId, uint32_t ContentType>
class TPropertyDataReference : public IPropertyData {
public:
    static constexpr int32_t kTypeId = TypeId;

    TPropertyDataReference() = default;
    // An empty value that loads names through contentManager.
    explicit TPropertyDataReference(CContentManager* contentManager)
        : m_contentManager(contentManager) {}

    Object* getObject() const { return m_object.get(); }
    CContentManager* getContentManager() const { return m_contentManager; }
    // Holds object (its count raised) and releases the previous one. A non-null object makes
    // its owner the value's content manager. Only for values not yet handed to a collection.
    void setObject(Object* object) {
        m_object = RefPtr<Object>::share(object);
        if (object != nullptr) m_contentManager = object->getNameKey().getOwner();
    }

    const stringw& getTypeName() const override { return getPropertyTypeName(TypeId); }
    const stringw& getClassName() const override { return getPropertyClassName(TypeId); }
    int32_t getTypeId() const override { return TypeId; }
    // The same object; the object's owner as content manager (none without an object).
    RefPtr<IPropertyData> clone() const override {
        auto* copy = new Derived();
        copy->setObject(m_object.get());
        return RefPtr<IPropertyData>::adopt(copy);
    }

    stringw toStringW() const override { return makeContentNameText(m_object.get()); }
    // Each character's low byte.
    string toString() const override { return narrowPropertyText(toStringW()); }
    // Each byte sign-extended, then read as wide text.
    void fromString(const string& text) override { fromStringW(stringw(text.c_str())); }
    // Loads the name through the content manager; a failed load leaves no object. Without a
    // content manager nothing changes.
    void fromStringW(const stringw& text) override {
        if (m_contentManager == nullptr) return;
        const RefPtr<ContentObject> loaded =
            loadContentByName(m_contentManager, ContentType, text, true);
        m_object = RefPtr<Object>::share(dynamic_cast<Object*>(loaded.get()));
    }
    // Equal when both hold the same object (or none).
    bool equals(const IPropertyData& other) const override {
        const Derived* typed = asThisClass(other);
        return typed != nullptr && typed->getObject() == getObject();
    }
    // out takes the target's object from t = 1 on, this value's before; false when out
    // already holds that object.
    bool interpolate(const IPropertyData& to, IPropertyData& out, float t) const override {
        const Derived* target = asThisClass(to);
        Derived* result = asThisClass(out);
        if (target == nullptr || result == nullptr) return false;
        return result->takeObject(t >= 1.0f ? target->getObject() : getObject());
    }

    static const Derived* asThisClass(const IPropertyData& value) {
        return value.getTypeId() == TypeId ? static_cast<const Derived*>(&value) : nullptr;
    }
    static Derived* asThisClass(IPropertyData& value) {
        return value.getTypeId() == TypeId ? static_cast<Derived*>(&value) : nullptr;
    }

protected:
    // setObject unless the value holds object already; true when it changed.
    bool takeObject(Object* object) {
        if (getObject() == object) return false;
        setObject(object);
        return true;
    }

    RefPtr<Object> m_object;
    CContentManager* m_contentManager = nullptr;
};

}  // namespace vyk
