#pragma once

#include <cstdint>

#include "engine/particles/BaseEmitter.h"

namespace vyk {

class CRandom;

// What point and rectangle emitters share: the random ranges of every starting value and the
// emission step. Only the placement of a new particle (and whether the start scale varies)
// differs between them; this class is no kind of its own.
class RangeEmitter : public BaseEmitter {
public:
    // Each emission allocates nothing: the count is cut to the particle array's free room.
    bool OnUpdate(int32_t elapsed) override;
    // Copies every field of the class (not the accumulated time) when other is of the same
    // class as this emitter.
    void copyFrom(const BaseEmitter* other) override;
    // The base keys, the placement ranges, then the shared keys, in that order.
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // Ranges are (min, max) unless said otherwise.
    vector2d m_velocityXRange;
    vector2d m_velocityYRange;
    vector2d m_velocityRotationAngleRange;
    vector2d m_accelerationXRange;
    vector2d m_accelerationYRange;
    vector2d m_angleRange;
    vector2d m_angVelocityRange;
    color m_colorStart{0xFFFFFFFFu};
    color m_colorEnd{0xFFFFFFFFu};
    // Kept, copied, saved and loaded; no emission reads it.
    float m_colorVariation = 0.0f;
    // (start scale, end scale): not a random range.
    vector2d m_scaleRange{1.0f, 1.0f};
    float m_scaleVariation = 0.0f;
    // Milliseconds during which a new particle grows from 0 to its start scale.
    vector2d m_startScaleTimeRange;
    // Milliseconds of emission time not yet turned into particles.
    float m_emitAccumulator = 0.0f;

protected:
    explicit RangeEmitter(const NameKey& key) : BaseEmitter(key) {}

    // The offset of a new particle from the emitter's position.
    virtual vector2d drawPlacement(CRandom* random) = 0;
    virtual float drawStartScale(CRandom* random) = 0;
    // The placement ranges, read, written and copied by the derived class.
    virtual void loadPlacement(PropertyCollection& collection) = 0;
    virtual void savePlacement(PropertyCollection& collection) const = 0;
    virtual void copyPlacement(const RangeEmitter& other) = 0;

    // The rows after the placement rows, in table order.
    static const EmitterPropertyTable& getSharedRows();

private:
    void fillParticle(Particle& particle, CRandom* random);
};

// Emits around its position at a random distance in a random whole-degree direction.
class PointEmitter : public RangeEmitter {
public:
    static constexpr int32_t kTypeId = kEmitterTypeIdPoint;

    explicit PointEmitter(const NameKey& key);

    const EmitterPropertyTable& getPropertyTable() const override;
    const stringw& getTypeName() const override;
    const stringw& getClassName() const override;
    int32_t getTypeId() const override;
    bool isKindOf(int32_t id) const override;
    BaseEmitter* clone() const override;

    vector2d m_radiusRange;

protected:
    // Draws r; when r > 0 a direction d = randMwc() mod 360 follows, read from the sine table.
    vector2d drawPlacement(CRandom* random) override;
    // The first component of the scale range; the variation is not used.
    float drawStartScale(CRandom* random) override;
    void loadPlacement(PropertyCollection& collection) override;
    void savePlacement(PropertyCollection& collection) const override;
    void copyPlacement(const RangeEmitter& other) override;
};

// Emits inside a rectangular frame around its position, on one of four sides chosen at random
// (each side equally likely whatever its length).
class RectangleEmitter : public RangeEmitter {
public:
    static constexpr int32_t kTypeId = kEmitterTypeIdRectangle;

    explicit RectangleEmitter(const NameKey& key);

    const EmitterPropertyTable& getPropertyTable() const override;
    const stringw& getTypeName() const override;
    const stringw& getClassName() const override;
    int32_t getTypeId() const override;
    bool isKindOf(int32_t id) const override;
    BaseEmitter* clone() const override;

    // (inner, outer) half-width and half-height of the frame.
    vector2d m_xRange;
    vector2d m_yRange;

protected:
    vector2d drawPlacement(CRandom* random) override;
    // Drawn in (first scale - variation, first scale + variation).
    float drawStartScale(CRandom* random) override;
    void loadPlacement(PropertyCollection& collection) override;
    void savePlacement(PropertyCollection& collection) const override;
    void copyPlacement(const RangeEmitter& other) override;
};

}  // namespace vyk
