#pragma once

#include <cstdint>

#include "engine/content/PropertyCollection.h"
#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/Animator.h"

namespace vyk {

// Sets node properties at once when reset. Started in a state's Animator list it leaves its timer
// manager at the first update without reporting, so such a state ends only through stop.
class SetProps : public CAnimator {
public:
    static constexpr int32_t kTypeId = kAnimatorTypeIdSetProps;

    SetProps();
    ~SetProps() override;

    static const stringw& getStaticClassName();
    const stringw& getTypeName() const override;
    const stringw& getClassName() const override;
    int32_t getTypeId() const override;
    bool isKindOf(int32_t id) const override;

    // Binds the property keys to the target's table rows.
    void setTarget(BaseNode* node) override;
    // With apply every bound property is set on the target; the time is not used.
    void reset(float time, bool apply) override;
    float getElapsed() const override;
    int32_t getDuration() const override;
    bool loadXml(CXMLReader* reader, SceneManager* context, CContentManager* nameOwner,
                 const stringw& closingName) override;
    bool saveXml(CXMLWriter* writer, SceneManager* context,
                 const stringw& elementName) const override;
    CAnimator* clone() const override;

    bool OnUpdate(int32_t elapsed) override;

    // Never null.
    PropertyCollection* getProperties() const { return m_properties.get(); }
    // A null collection is replaced by an empty one; rebinds to the target.
    void setProperties(const RefPtr<PropertyCollection>& properties);
    const array<int32_t>& getPropertyIndex() const { return m_propertyIndex; }

private:
    array<int32_t> m_propertyIndex;
    RefPtr<PropertyCollection> m_properties;
};

}  // namespace vyk
