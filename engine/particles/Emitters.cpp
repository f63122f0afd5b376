/*
 * Implements emission for the point and rectangle emitters through their shared RangeEmitter base.
 * On each timer update, RangeEmitter::OnUpdate turns accumulated milliseconds into a particle
 * count. It then fills each new particle with fillParticle, which asks the subclass, through
 * drawPlacement and drawStartScale, where the particle starts and how large it is. Loading, saving
 * and copying run the base steps first, then the subclass placement hook, then the shared range
 * fields. Each subclass property table holds the base rows, its own placement rows and the
 * getSharedRows rows, in that order.
 */
#include "engine/particles/Emitters.h"

#include <cmath>

#include "engine/content/PropertyCollection.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/PropertyTable.h"

namespace vyk {

namespace {

// Writes field only when the key is present, so a missing key keeps the member's current value.
template <class Value>
void loadKey(PropertyCollection& collection, const char* key, typename Value::ValueType& field) {
    RefPtr<IPropertyData> value;
    if (findPropertyKey(collection, key, value)) field = getPropertyValue<Value>(value);
}

// Skips the key when range equals initial (the zero vector unless given). An emitter whose field
// differs from its starting value but equals initial is therefore not written, and on reload keeps
// whatever the field starts at.
void saveRange(PropertyCollection& collection, const char* key, const vector2d& range,
               const vector2d& initial = vector2d()) {
    if (!(range == initial)) collection.setVector2d(key, range);
}

// Two separate statements fix the draw order, x before y, so the same random sequence always maps
// to the same pair.
vector2d drawPair(CRandom* random, const vector2d& xRange, const vector2d& yRange) {
    const float x = drawInRange(random, xRange.x, xRange.y);
    const float y = drawInRange(random, yRange.x, yRange.y);
    return {x, y};
}

// Whole degrees of a drawn angle, rounded to the nearest (floor of angle + 0.5). Out-of-range
// angles are taken modulo 360 first, which leaves the turn they stand for unchanged.
int32_t roundDegrees(float angle) {
    // Non-finite angles give 0, since converting them to an integer would be undefined.
    if (!std::isfinite(angle)) return 0;
    // Example: 359.6 becomes floor(360.1) = 360, then 0 after fmod. For -370.2, floor(-369.7) =
    // -370, then -10, since fmod keeps the sign. The result lies strictly between -360 and 360, so
    // the cast fits.
    const double rounded = std::floor(static_cast<double>(angle) + 0.5);
    return static_cast<int32_t>(std::fmod(rounded, 360.0));
}

}  // namespace

// ---- RangeEmitter -----------------------------------------------------------------------------

bool RangeEmitter::OnUpdate(int32_t elapsed) {
    // Without a particle array the emitter reports false and accumulates no time.
    if (m_particles == nullptr) return false;
    // A clock that ran backwards gives no emission time.
    if (elapsed > 0) m_emitAccumulator += static_cast<float>(elapsed);

    CRandom* random = getSharedRandom();
    // The rate is redrawn on every update from PPSRange, in particles per second, and period is
    // the milliseconds per particle. At 10 per second the period is 100 ms; if countPeriods yields
    // 2 for 250 accumulated ms, 50 ms carry over to the next update.
    const float rate = drawInRange(random, m_ppsRange.x, m_ppsRange.y);
    const float period = 1000.0f / rate;
    const double count = countPeriods(m_emitAccumulator, period);
    if (count < 1.0) {
        // A rate of 0 or below (or NaN) never emits; keep the accumulator from growing into
        // a burst should the rate be raised later.
        if (!(rate > 0.0f) || !std::isfinite(m_emitAccumulator)) m_emitAccumulator = 0.0f;
        return true;
    }
    // The time of every particle is consumed even when fewer fit.
    m_emitAccumulator = static_cast<float>(m_emitAccumulator - static_cast<double>(period) * count);
    // A negative or NaN remainder, whether from rounding or a non-finite product, is reset to 0 so
    // later updates start clean.
    if (!(m_emitAccumulator >= 0.0f)) m_emitAccumulator = 0.0f;

    // The batch is capped to the free room between size and allocation, so emission never grows
    // the array past its allocated capacity.
    const uint32_t room = m_particles->getAllocated() - m_particles->size();
    const uint32_t emitted = capCount(count, room);
    for (uint32_t i = 0; i < emitted; ++i) {
        Particle particle;
        fillParticle(particle, random);
        m_particles->push_back(particle);
    }
    return true;
}

void RangeEmitter::fillParticle(Particle& particle, CRandom* random) {
    // Draw order: placement, lifetime, velocity, the optional turn, acceleration, angle, angular
    // velocity, start scale, then growth time. Reordering these changes which random value each
    // field receives.
    const vector2d offset = drawPlacement(random);
    particle.age = 0;
    particle.lifeTime =
        truncateToUnsigned(drawInRange(random, m_lifeTimeRange.x, m_lifeTimeRange.y));
    particle.position = m_position + offset;
    particle.velocity = drawPair(random, m_velocityXRange, m_velocityYRange);
    // A zero turn range draws nothing, so emitters without rotation consume one fewer random value
    // per particle. The turn is applied in whole degrees.
    if (!(m_velocityRotationAngleRange == vector2d())) {
        const float turn =
            drawInRange(random, m_velocityRotationAngleRange.x, m_velocityRotationAngleRange.y);
        particle.velocity.rotateBy(roundDegrees(turn));
    }
    particle.acceleration = drawPair(random, m_accelerationXRange, m_accelerationYRange);
    particle.angle = drawInRange(random, m_angleRange.x, m_angleRange.y);
    particle.angularVelocity = drawInRange(random, m_angVelocityRange.x, m_angVelocityRange.y);
    particle.angularAcceleration = 0.0f;

    // A lifetime of 0 would make the velocities infinite; such a particle dies at its first
    // update before they are read, so they stay 0.
    const float lifeSeconds = static_cast<float>(particle.lifeTime) * 0.001f;
    particle.currentColor.fromArgb(m_colorStart);
    colorf end;
    end.fromArgb(m_colorEnd);
    if (particle.lifeTime != 0) {
        // This is the per-second colour change that reaches the end colour as the lifetime runs
        // out. A channel going from 1 to 0 over 2000 ms changes by -0.5 per second.
        particle.colorVelocity = colorf((end.r - particle.currentColor.r) / lifeSeconds,
                                        (end.g - particle.currentColor.g) / lifeSeconds,
                                        (end.b - particle.currentColor.b) / lifeSeconds,
                                        (end.a - particle.currentColor.a) / lifeSeconds);
    } else {
        particle.colorVelocity = colorf();
    }

    const float startScale = drawStartScale(random);
    particle.scale = startScale;
    particle.targetScale = startScale;
    float growth = drawInRange(random, m_startScaleTimeRange.x, m_startScaleTimeRange.y);
    // Growth time must be non-negative and shorter than the lifetime. NaN, negative or too-long
    // values mean no growth phase.
    if (!(growth >= 0.0f) || growth >= static_cast<float>(particle.lifeTime)) growth = 0.0f;
    particle.startScaleLeft = growth;
    particle.startScaleTotal = growth;
    // Scale moves toward ScaleRange.y over the time left after growth. With lifeTime 3000, growth
    // 1000 and scale 1 going to 3, 2 s remain and the scale rises by 1 per second. With no time
    // left, the velocity stays 0.
    const float restSeconds = (static_cast<float>(particle.lifeTime) - growth) * 0.001f;
    particle.scaleVelocity =
        restSeconds > 0.0f ? (m_scaleRange.y - startScale) / restSeconds : 0.0f;
}

void RangeEmitter::copyFrom(const BaseEmitter* other) {
    if (other == nullptr || other == this) return;
    BaseEmitter::copyFrom(other);
    // Only the base fields cross classes. The rest needs equal type ids, which makes the static
    // casts here and in copyPlacement match the real class.
    if (other->getTypeId() != getTypeId()) return;
    const auto* source = static_cast<const RangeEmitter*>(other);
    copyPlacement(*source);
    m_velocityXRange = source->m_velocityXRange;
    m_velocityYRange = source->m_velocityYRange;
    m_velocityRotationAngleRange = source->m_velocityRotationAngleRange;
    m_accelerationXRange = source->m_accelerationXRange;
    m_accelerationYRange = source->m_accelerationYRange;
    m_angleRange = source->m_angleRange;
    m_angVelocityRange = source->m_angVelocityRange;
    m_colorStart = source->m_colorStart;
    m_colorEnd = source->m_colorEnd;
    m_colorVariation = source->m_colorVariation;
    m_scaleRange = source->m_scaleRange;
    m_scaleVariation = source->m_scaleVariation;
    m_startScaleTimeRange = source->m_startScaleTimeRange;
}

void RangeEmitter::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    // Order is base keys, then placement keys, then shared ranges; every key is optional.
    BaseEmitter::loadProperties(collection);
    PropertyCollection& c = *collection;
    loadPlacement(c);
    loadKey<CPropertyDataVector2d>(c, "VelocityXRange", m_velocityXRange);
    loadKey<CPropertyDataVector2d>(c, "VelocityYRange", m_velocityYRange);
    loadKey<CPropertyDataVector2d>(c, "VelocityRotationAngleRange", m_velocityRotationAngleRange);
    loadKey<CPropertyDataVector2d>(c, "AccelerationXRange", m_accelerationXRange);
    loadKey<CPropertyDataVector2d>(c, "AccelerationYRange", m_accelerationYRange);
    loadKey<CPropertyDataVector2d>(c, "AngleRange", m_angleRange);
    loadKey<CPropertyDataVector2d>(c, "AngVelocityRange", m_angVelocityRange);
    loadKey<CPropertyDataColor>(c, "ColorStart", m_colorStart);
    loadKey<CPropertyDataColor>(c, "ColorEnd", m_colorEnd);
    loadKey<CPropertyDataFloat>(c, "ColorVariation", m_colorVariation);
    loadKey<CPropertyDataVector2d>(c, "ScaleRange", m_scaleRange);
    loadKey<CPropertyDataFloat>(c, "ScaleVariation", m_scaleVariation);
    loadKey<CPropertyDataVector2d>(c, "StartScaleTimeRange", m_startScaleTimeRange);
}

void RangeEmitter::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseEmitter::saveProperties(collection);
    PropertyCollection& c = *collection;
    savePlacement(c);
    saveRange(c, "VelocityXRange", m_velocityXRange);
    saveRange(c, "VelocityYRange", m_velocityYRange);
    saveRange(c, "VelocityRotationAngleRange", m_velocityRotationAngleRange);
    saveRange(c, "AccelerationXRange", m_accelerationXRange);
    saveRange(c, "AccelerationYRange", m_accelerationYRange);
    saveRange(c, "AngleRange", m_angleRange);
    saveRange(c, "AngVelocityRange", m_angVelocityRange);
    // Colours are omitted at 0xFFFFFFFF, floats at 0 and ScaleRange at (1,1). Since an absent key
    // leaves the field as it stands, such values reload unchanged only if the fields start at
    // them.
    if (m_colorStart != color(0xFFFFFFFFu)) c.setColor("ColorStart", m_colorStart);
    if (m_colorEnd != color(0xFFFFFFFFu)) c.setColor("ColorEnd", m_colorEnd);
    if (m_colorVariation != 0.0f) c.setFloat("ColorVariation", m_colorVariation);
    saveRange(c, "ScaleRange", m_scaleRange, vector2d(1.0f, 1.0f));
    if (m_scaleVariation != 0.0f) c.setFloat("ScaleVariation", m_scaleVariation);
    saveRange(c, "StartScaleTimeRange", m_startScaleTimeRange);
}

// Built once and shared by both subclass tables, which append it after their placement rows.
const EmitterPropertyTable& RangeEmitter::getSharedRows() {
    static const EmitterPropertyTable table(
        EmitterPropertyTable(),
        {
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_velocityXRange>(
                "VelocityXRange"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_velocityYRange>(
                "VelocityYRange"),
            makeEmitterPropertyRow<CPropertyDataVector2d,
                                   &RangeEmitter::m_velocityRotationAngleRange>(
                "VelocityRotationAngleRange"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_accelerationXRange>(
                "AccelXRange"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_accelerationYRange>(
                "AccelYRange"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_angleRange>(
                "AngleRange"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_angVelocityRange>(
                "AngVelocityRange"),
            makeEmitterPropertyRow<CPropertyDataColor, &RangeEmitter::m_colorStart>("ColorStart"),
            makeEmitterPropertyRow<CPropertyDataColor, &RangeEmitter::m_colorEnd>("ColorEnd"),
            makeEmitterPropertyRow<CPropertyDataFloat, &RangeEmitter::m_colorVariation>(
                "ColorVariation"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_scaleRange>(
                "ScaleRange"),
            makeEmitterPropertyRow<CPropertyDataFloat, &RangeEmitter::m_scaleVariation>(
                "ScaleVariation"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &RangeEmitter::m_startScaleTimeRange>(
                "StartScaleTimeRange"),
        });
    return table;
}

// ---- PointEmitter -----------------------------------------------------------------------------

PointEmitter::PointEmitter(const NameKey& key) : RangeEmitter(key) {}

const EmitterPropertyTable& PointEmitter::getPropertyTable() const {
    // Built once, on the first call. The lambda names BaseEmitter::getPropertyTable explicitly, so
    // it gets the base rows instead of re-entering this static initialization through the virtual
    // call. The result is 3 base rows, RadiusRange, then the shared rows.
    static const EmitterPropertyTable table = [this] {
        EmitterPropertyTable rows(
            BaseEmitter::getPropertyTable(),
            {makeEmitterPropertyRow<CPropertyDataVector2d, &PointEmitter::m_radiusRange>(
                "RadiusRange")});
        rows.append(getSharedRows());
        return rows;
    }();
    return table;
}

const stringw& PointEmitter::getTypeName() const {
    static const stringw name(u"PointEmitter");
    return name;
}

const stringw& PointEmitter::getClassName() const {
    return PointEmitter::getTypeName();
}

int32_t PointEmitter::getTypeId() const {
    return kTypeId;
}

bool PointEmitter::isKindOf(int32_t id) const {
    // Accepts its own id or the base id, but not the rectangle emitter's id.
    return id == kTypeId || id == kEmitterTypeIdBase;
}

BaseEmitter* PointEmitter::clone() const {
    auto* copy = new PointEmitter(getNameKey());
    copy->copyFrom(this);
    return copy;
}

vector2d PointEmitter::drawPlacement(CRandom* random) {
    const float radius = drawInRange(random, m_radiusRange.x, m_radiusRange.y);
    // A non-positive or NaN radius, or a missing generator, gives a zero offset and draws no
    // angle, so the particle starts at the emitter position.
    if (!(radius > 0.0f) || random == nullptr) return {};
    // A whole-degree angle from 0 to 359, taken from one raw draw.
    const auto degrees = static_cast<int32_t>(random->randMwc() % 360u);
    return {radius * cosDegrees(degrees), radius * sinDegrees(degrees)};
}

float PointEmitter::drawStartScale(CRandom*) {
    // Every particle starts at ScaleRange.x with no variation, and no random value is consumed.
    return m_scaleRange.x;
}

void PointEmitter::loadPlacement(PropertyCollection& collection) {
    loadKey<CPropertyDataVector2d>(collection, "RadiusRange", m_radiusRange);
}

void PointEmitter::savePlacement(PropertyCollection& collection) const {
    saveRange(collection, "RadiusRange", m_radiusRange);
}

void PointEmitter::copyPlacement(const RangeEmitter& other) {
    // Relies on copyFrom having matched type ids before calling this.
    m_radiusRange = static_cast<const PointEmitter&>(other).m_radiusRange;
}

// ---- RectangleEmitter -------------------------------------------------------------------------

RectangleEmitter::RectangleEmitter(const NameKey& key) : RangeEmitter(key) {}

const EmitterPropertyTable& RectangleEmitter::getPropertyTable() const {
    static const EmitterPropertyTable table = [this] {
        // The result is 3 base rows, XRange and YRange, then the shared rows.
        EmitterPropertyTable rows(
            BaseEmitter::getPropertyTable(),
            {makeEmitterPropertyRow<CPropertyDataVector2d, &RectangleEmitter::m_xRange>("XRange"),
             makeEmitterPropertyRow<CPropertyDataVector2d, &RectangleEmitter::m_yRange>("YRange")});
        rows.append(getSharedRows());
        return rows;
    }();
    return table;
}

const stringw& RectangleEmitter::getTypeName() const {
    static const stringw name(u"RectangleEmitter");
    return name;
}

const stringw& RectangleEmitter::getClassName() const {
    return RectangleEmitter::getTypeName();
}

int32_t RectangleEmitter::getTypeId() const {
    return kTypeId;
}

bool RectangleEmitter::isKindOf(int32_t id) const {
    return id == kTypeId || id == kEmitterTypeIdBase;
}

BaseEmitter* RectangleEmitter::clone() const {
    auto* copy = new RectangleEmitter(getNameKey());
    copy->copyFrom(this);
    return copy;
}

vector2d RectangleEmitter::drawPlacement(CRandom* random) {
    // Without a generator the offset is zero and no side is chosen.
    if (random == nullptr) return {};
    const float x0 = m_xRange.x;
    const float x1 = m_xRange.y;
    const float y0 = m_yRange.x;
    const float y1 = m_yRange.y;
    // Top, right, bottom, left; x is drawn before y on every side.
    switch (random->randMwc() % 4u) {
        case 0:
            return drawPair(random, {-x1, x1}, {y0, y1});
        case 1:
            return drawPair(random, {x0, x1}, {-y1, y1});
        case 2:
            return drawPair(random, {-x1, x1}, {-y0, -y1});
        default:
            return drawPair(random, {-x0, -x1}, {-y1, y1});
    }
}

float RectangleEmitter::drawStartScale(CRandom* random) {
    // The start scale spreads around ScaleRange.x by ScaleVariation: 1 with 0.25 gives a draw
    // between 0.75 and 1.25.
    return drawInRange(random, m_scaleRange.x - m_scaleVariation,
                       m_scaleRange.x + m_scaleVariation);
}

void RectangleEmitter::loadPlacement(PropertyCollection& collection) {
    loadKey<CPropertyDataVector2d>(collection, "XRange", m_xRange);
    // XRange and YRange are separate optional keys; either can be missing.
    loadKey<CPropertyDataVector2d>(collection, "YRange", m_yRange);
}

void RectangleEmitter::savePlacement(PropertyCollection& collection) const {
    saveRange(collection, "XRange", m_xRange);
    saveRange(collection, "YRange", m_yRange);
}

void RectangleEmitter::copyPlacement(const RangeEmitter& other) {
    // Relies on copyFrom having matched type ids before calling this.
    const auto& source = static_cast<const RectangleEmitter&>(other);
    m_xRange = source.m_xRange;
    m_yRange = source.m_yRange;
}

}  // namespace vyk
