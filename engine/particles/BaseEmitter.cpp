/*
 * Implements the settings every emitter shares and the ways they reach it: a per-class table of
 * named property rows, load and save through PropertyCollection, and an XML walk that turns each
 * "Properties" element into a collection for loadProperties. Lookups by name go through the
 * virtual getPropertyTable, so derived classes answer with their longer tables while these methods
 * stay unchanged. Cloning builds a fresh emitter from the same key and copies settings through
 * copyFrom. The base OnUpdate creates no particles and only reports whether a particle array is
 * attached.
 */
#include "engine/particles/BaseEmitter.h"

#include <cstdio>

#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/core/NumberText.h"
#include "engine/device/TimerManager.h"
#include "engine/io/XMLReader.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/PropertyTable.h"

namespace vyk {

// ---- property tables --------------------------------------------------------------------------

EmitterPropertyTable::EmitterPropertyTable(const EmitterPropertyTable& base,
                                           std::initializer_list<EmitterPropertyRow> rows) {
    // Base rows go in first. Since indexOf returns the first match, a derived row that reuses a
    // base row's name is never found.
    append(base);
    for (const EmitterPropertyRow& row : rows)
        m_rows.push_back(row);
}

void EmitterPropertyTable::append(const EmitterPropertyTable& rows) {
    for (const EmitterPropertyRow& row : rows.m_rows)
        m_rows.push_back(row);
}

int32_t EmitterPropertyTable::indexOf(const string& name) const {
    for (uint32_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- BaseEmitter ------------------------------------------------------------------------------

BaseEmitter::BaseEmitter(const NameKey& key) : ContentObject(0, key) {}

// The hook comes off the timer manager before the object goes away. The particle array is not
// owned, so it is only forgotten, never freed.
BaseEmitter::~BaseEmitter() {
    detachUpdater();
    m_particles = nullptr;
}

const EmitterPropertyTable& BaseEmitter::getPropertyTable() const {
    // Built once, on the first call from any emitter. "Name" gets hand-written accessors because
    // makeEmitterPropertyRow builds its getter through the Value class's constructor, while
    // strings go through makeStringProperty.
    static const EmitterPropertyTable table(
        EmitterPropertyTable(),
        {
            EmitterPropertyRow{string("Name"),
                               [](BaseEmitter* emitter, const RefPtr<IPropertyData>& value) {
                                   emitter->m_name = getPropertyString(value);
                               },
                               [](RefPtr<IPropertyData>& out, const BaseEmitter* emitter) {
                                   out = makeStringProperty(emitter->m_name);
                               }},
            makeEmitterPropertyRow<CPropertyDataVector2d, &BaseEmitter::m_ppsRange>("PPSRange"),
            makeEmitterPropertyRow<CPropertyDataVector2d, &BaseEmitter::m_lifeTimeRange>(
                "LifeTimeRange"),
        });
    return table;
}

const stringw& BaseEmitter::getTypeName() const {
    static const stringw name(u"BaseEmitter");
    return name;
}

const stringw& BaseEmitter::getClassName() const {
    return BaseEmitter::getTypeName();
}

int32_t BaseEmitter::getTypeId() const {
    return kTypeId;
}

// Only the base id matches here; the derived classes also accept the base id.
bool BaseEmitter::isKindOf(int32_t id) const {
    return id == kTypeId;
}

// Always reports success; the move itself is left to GUpdatable.
bool BaseEmitter::setUpdater(CTimerManager* manager) {
    GUpdatable::setUpdater(manager);
    return true;
}

// Detaching means passing null to GUpdatable; this is skipped when no manager is set.
void BaseEmitter::detachUpdater() {
    if (getUpdater() != nullptr) GUpdatable::setUpdater(nullptr);
}

// Null and self-copy are ignored. The position and the particle array pointer are not copied, so a
// clone starts at the default position and unattached.
void BaseEmitter::copyFrom(const BaseEmitter* other) {
    if (other == nullptr || other == this) return;
    m_name = other->m_name;
    m_ppsRange = other->m_ppsRange;
    m_lifeTimeRange = other->m_lifeTimeRange;
    m_colors = other->m_colors;
}

BaseEmitter* BaseEmitter::clone() const {
    // Derived classes override clone to construct their own class; this one always yields a plain
    // BaseEmitter.
    auto* copy = new BaseEmitter(getNameKey());
    copy->copyFrom(this);
    return copy;
}

ContentObject* BaseEmitter::cloneContent() {
    return clone();
}

uint32_t BaseEmitter::getContentType() const {
    return kContentTypeParticleEmitter;
}

bool BaseEmitter::OnUpdate(int32_t) {
    return m_particles != nullptr;
}

// The table comes from the virtual getPropertyTable, so a derived emitter's own rows are found
// here too. An unknown name is ignored.
void BaseEmitter::setPropertyByName(const string& name, const RefPtr<IPropertyData>& value) {
    const EmitterPropertyTable& table = getPropertyTable();
    const int32_t index = table.indexOf(name);
    if (index >= 0) table.getRow(static_cast<uint32_t>(index)).setter(this, value);
}

RefPtr<IPropertyData> BaseEmitter::getPropertyByName(const string& name) const {
    const EmitterPropertyTable& table = getPropertyTable();
    const int32_t index = table.indexOf(name);
    RefPtr<IPropertyData> value;
    // The getter fills value in place; for an unknown name it stays null.
    if (index >= 0) table.getRow(static_cast<uint32_t>(index)).getter(value, this);
    return value;
}

void BaseEmitter::appendColors(const string& text) {
    // Every piece counts, empty ones too (they read as 0).
    int32_t start = 0;
    const auto length = static_cast<int32_t>(text.size());
    // The loop runs one past the end so the last piece, which has no ';' after it, is also taken.
    // For "aa;bb" (length 5), pieces end at i = 2 and i = 5, giving two colours; a trailing ';'
    // adds one more piece.
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && text[static_cast<uint32_t>(i)] != ';') continue;
        string piece;
        piece.appendPart(text, start, i - start);
        // Colours are appended and the list is never cleared, so loading into an emitter that
        // already has colours keeps the old ones in front.
        m_colors.push_back(color(parseHex(piece.c_str())));
        start = i + 1;
    }
}

string BaseEmitter::getColorsText() const {
    string text;
    for (uint32_t i = 0; i < m_colors.size(); ++i) {
        if (i != 0) text.appendChar(';');
        char hex[16];
        // Eight zero-padded lowercase hex digits per colour, joined by ';', which is the form
        // appendColors splits.
        std::snprintf(hex, sizeof hex, "%08x", m_colors[i].getArgb());
        text.appendChars(hex);
    }
    return text;
}

void BaseEmitter::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    if (!m_name.empty()) collection->setString("Name", m_name);
    // Values equal to the member initializers (10,10 and 2000,3000) are left out. Because
    // loadProperties leaves a missing key's field untouched, these literals must stay equal to the
    // initializers for a save and load to round-trip.
    if (!(m_ppsRange == vector2d(10.0f, 10.0f))) collection->setVector2d("PPSRange", m_ppsRange);
    if (!(m_lifeTimeRange == vector2d(2000.0f, 3000.0f)))
        collection->setVector2d("LifeTimeRange", m_lifeTimeRange);
    if (!m_colors.empty()) collection->setString("ColorsRange", getColorsText());
}

void BaseEmitter::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    RefPtr<IPropertyData> value;
    // Each key is optional; an absent one keeps the field's current value.
    if (findPropertyKey(*collection, "Name", value)) m_name = getPropertyString(value);
    if (findPropertyKey(*collection, "PPSRange", value))
        m_ppsRange = getPropertyValue<CPropertyDataVector2d>(value);
    if (findPropertyKey(*collection, "LifeTimeRange", value))
        m_lifeTimeRange = getPropertyValue<CPropertyDataVector2d>(value);
    if (findPropertyKey(*collection, "ColorsRange", value)) appendColors(getPropertyString(value));
}

void BaseEmitter::load(CXMLReader* reader) {
    if (reader == nullptr) return;
    // An empty element has no content and no end tag.
    if (reader->getNodeType() == XmlNodeType::Element && reader->isEmptyElement()) return;
    // Nested elements are read whole, so the first end tag met is the emitter's own.
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd) return;
        if (type != XmlNodeType::Element) continue;
        if (reader->getNodeName().equalsChars(u"Properties")) {
            // Each "Properties" element gets a fresh collection. Several such elements are applied
            // in document order: later ones overwrite scalar values and extend the colour list.
            auto collection =
                RefPtr<PropertyCollection>::adopt(new PropertyCollection(getNameKey().getOwner()));
            collection->readXml(reader, false, stringw());
            loadProperties(collection.get());
        } else if (!reader->isEmptyElement()) {
            // An empty unknown element has no end tag to skip to, so only non-empty ones are
            // skipped.
            skipToElementEnd(reader);
        }
    }
}

}  // namespace vyk
