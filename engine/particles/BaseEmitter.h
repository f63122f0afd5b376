#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/content/PropertyData.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/particles/Particle.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

class BaseEmitter;
class CTimerManager;
class CXMLReader;

// Type ids of the emitter classes.
inline constexpr int32_t kEmitterTypeIdBase = 0;
inline constexpr int32_t kEmitterTypeIdPoint = 1;
inline constexpr int32_t kEmitterTypeIdRectangle = 2;

// One named value of an emitter class, reached through the emitter's property table.
struct EmitterPropertyRow {
    string name;
    void (*setter)(BaseEmitter* emitter, const RefPtr<IPropertyData>& value) = nullptr;
    void (*getter)(RefPtr<IPropertyData>& out, const BaseEmitter* emitter) = nullptr;
};

// The rows of an emitter class: its base class's rows first, then its own.
class EmitterPropertyTable {
public:
    EmitterPropertyTable() = default;
    EmitterPropertyTable(const EmitterPropertyTable& base,
                         std::initializer_list<EmitterPropertyRow> rows);

    uint32_t getRowCount() const { return m_rows.size(); }
    const EmitterPropertyRow& getRow(uint32_t index) const { return m_rows[index]; }
    void append(const EmitterPropertyTable& rows);
    // The first row of exactly that name, or -1.
    int32_t indexOf(const string& name) const;

private:
    array<EmitterPropertyRow> m_rows;
};

// Creates particles. Configured by properties (from particle files), cloned for every particle
// system node that shows it and then attached to that node's particle array. While its update
// hook runs on a timer manager it turns the elapsed time into new particles; it never touches a
// particle again. This class holds what every emitter shares and emits nothing itself.
//
// The update hook is the engine's timer-manager hook (GUpdatable), the same one scene managers
// and animators use.
class BaseEmitter : public ContentObject, public IPropertyHolder, public GUpdatable {
public:
    static constexpr int32_t kTypeId = kEmitterTypeIdBase;

    explicit BaseEmitter(const NameKey& key);
    ~BaseEmitter() override;
    BaseEmitter(const BaseEmitter&) = delete;
    BaseEmitter& operator=(const BaseEmitter&) = delete;

    virtual const EmitterPropertyTable& getPropertyTable() const;
    virtual const stringw& getTypeName() const;
    virtual const stringw& getClassName() const;
    virtual int32_t getTypeId() const;
    virtual bool isKindOf(int32_t id) const;
    // Moves the hook to manager (null: to none) when it is another one; true.
    virtual bool setUpdater(CTimerManager* manager);
    // Takes the hook off its timer manager, if any.
    virtual void detachUpdater();
    // The name, rates, lifetimes and colour list; derived classes add their own fields when
    // other is of their class.
    virtual void copyFrom(const BaseEmitter* other);

    // A new emitter of the same class with the same key and this one's settings, unattached.
    virtual BaseEmitter* clone() const;
    ContentObject* cloneContent() override;
    uint32_t getContentType() const override;

    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // The base emits nothing; true while attached to a particle array.
    bool OnUpdate(int32_t elapsed) override;

    // Reads the "ParticleEmitter" element the reader stands on up to its end: every
    // "Properties" element inside is read into a collection (owned by the key's content
    // manager) and applied in turn; other elements are skipped.
    void load(CXMLReader* reader);

    // Through the property table; unknown names change nothing / give null.
    void setPropertyByName(const string& name, const RefPtr<IPropertyData>& value);
    RefPtr<IPropertyData> getPropertyByName(const string& name) const;

    const string& getName() const { return m_name; }
    void setName(const string& name) { m_name = name; }
    const vector2d& getPosition() const { return m_position; }
    void setPosition(const vector2d& position) { m_position = position; }
    const vector2d& getPPSRange() const { return m_ppsRange; }
    void setPPSRange(const vector2d& range) { m_ppsRange = range; }
    const vector2d& getLifeTimeRange() const { return m_lifeTimeRange; }
    void setLifeTimeRange(const vector2d& range) { m_lifeTimeRange = range; }
    const array<color>& getColors() const { return m_colors; }
    // Appends the ";"-separated hexadecimal colours of text.
    void appendColors(const string& text);
    // The colours as "%08x" texts joined by ";".
    string getColorsText() const;
    // Not owned; new particles go into its free room (never beyond its allocated capacity).
    array<Particle>* getParticles() const { return m_particles; }
    void setParticles(array<Particle>* particles) { m_particles = particles; }

protected:
    string m_name;
    vector2d m_position;
    vector2d m_ppsRange{10.0f, 10.0f};
    vector2d m_lifeTimeRange{2000.0f, 3000.0f};
    array<color> m_colors;
    array<Particle>* m_particles = nullptr;
};

// A row for a plain field of an emitter class: Value is the property value class; the setter
// stores the held value when the value is of that type and the zero value otherwise.
namespace detail {
template <class Member>
struct EmitterMemberTraits;
template <class Class_, class Type_>
struct EmitterMemberTraits<Type_ Class_::*> {
    using Class = Class_;
};
}  // namespace detail

template <class Value, auto Member>
EmitterPropertyRow makeEmitterPropertyRow(const char* name) {
    using Class = typename detail::EmitterMemberTraits<decltype(Member)>::Class;
    return EmitterPropertyRow{string(name),
                              [](BaseEmitter* emitter, const RefPtr<IPropertyData>& value) {
                                  static_cast<Class*>(emitter)->*Member =
                                      getPropertyValue<Value>(value);
                              },
                              [](RefPtr<IPropertyData>& out, const BaseEmitter* emitter) {
                                  out = RefPtr<IPropertyData>::adopt(
                                      new Value(static_cast<const Class*>(emitter)->*Member));
                              }};
}

}  // namespace vyk
