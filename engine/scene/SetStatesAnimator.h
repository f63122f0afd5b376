#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/scene/Animator.h"

namespace vyk {

// Sets states when reset: on the target as a tree state, or on named descendants of it. Like
// SetProps it never reports from the Animator list.
class SetStates : public CAnimator {
public:
    static constexpr int32_t kTypeId = kAnimatorTypeIdSetStates;

    // One state to set; without children it is set as the target's tree state.
    struct Entry {
        NameId state;
        array<NameId> children;
    };

    SetStates();
    ~SetStates() override;

    static const stringw& getStaticClassName();
    const stringw& getTypeName() const override;
    const stringw& getClassName() const override;
    int32_t getTypeId() const override;
    bool isKindOf(int32_t id) const override;

    // With apply every entry's state is set; the time is not used.
    void reset(float time, bool apply) override;
    float getElapsed() const override;
    int32_t getDuration() const override;
    bool loadXml(CXMLReader* reader, SceneManager* context, CContentManager* nameOwner,
                 const stringw& closingName) override;
    bool saveXml(CXMLWriter* writer, SceneManager* context,
                 const stringw& elementName) const override;
    CAnimator* clone() const override;

    bool OnUpdate(int32_t elapsed) override;

    const array<Entry>& getEntries() const { return m_entries; }
    void addEntry(NameId state, const array<NameId>& children);
    void clearEntries() { m_entries.clear(); }

private:
    array<Entry> m_entries;
};

}  // namespace vyk
