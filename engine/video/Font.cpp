/*
 * Builds a bitmap font from its XML description and measures text with it. CFont::readXml clears
 * the resource, then streams elements: Properties set the global kerning, each Texture loads an
 * atlas texture into the next slot, each c adds a glyph and each k a kerning pair. Bad numbers and
 * missing textures are repaired or left empty and counted as faults instead of stopping the load.
 * finish runs after the last element: it picks the default glyph, drops texture indices that name
 * no slot and sets the line height that getTextExtent starts from.
 */
#include "engine/video/Font.h"

#include <cmath>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Logger.h"
#include "engine/io/XMLReader.h"
#include "engine/video/Texture.h"

namespace vyk {

namespace {

constexpr const char* kGlobalKerningName = "GlobalKerning";
// Glyph numbers are texture pixels; anything beyond this is a broken file, and keeping it would
// turn measured extents into infinities.
constexpr float kMaxGlyphCoordinate = 1.0e6f;

// Returned when neither a character's own glyph nor the default index names an entry, as in a font
// with no glyphs; it is a default-constructed static, so the returned reference stays valid.
const FontGlyph kEmptyGlyph{};

bool isUsableNumber(float value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxGlyphCoordinate;
}

// Zeroes unusable numbers; true when all were usable.
bool sanitize(float* values, uint32_t count) {
    bool allUsable = true;
    for (uint32_t i = 0; i < count; ++i) {
        if (!isUsableNumber(values[i])) {
            values[i] = 0.0f;
            allUsable = false;
        }
    }
    return allUsable;
}

// Takes over the one reference the caller passes in: an object that is not an atlas texture is
// dropped here, and an empty pointer comes back, as it does for null.
RefPtr<CAtlasTexture> adoptAtlasTexture(ContentObject* object) {
    auto* texture = dynamic_cast<CAtlasTexture*>(object);
    if (texture == nullptr && object != nullptr) object->drop();
    return RefPtr<CAtlasTexture>::adopt(texture);
}

stringw characterText(uint32_t character) {
    stringw text(u"U+");
    text.appendUnsigned(character);
    return text;
}

}  // namespace

CFontResource::CFontResource(const NameKey& name) : ContentObject(kContentFlagShared, name) {}

CFontResource::~CFontResource() = default;

uint32_t CFontResource::getContentType() const {
    return kContentTypeFont;
}

void CFontResource::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    // Zero kerning writes nothing; loadProperties, finding no entry, then leaves the kerning as it
    // is.
    if (m_globalKerning.x == 0.0f && m_globalKerning.y == 0.0f) return;
    collection->setProperty(kGlobalKerningName, makeVector2dProperty(m_globalKerning));
}

void CFontResource::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr || collection->indexOf(kGlobalKerningName) < 0) return;
    const RefPtr<IPropertyData> value = collection->getProperty(kGlobalKerningName);
    const CPropertyDataVector2d* kerning =
        value ? CPropertyDataVector2d::asThisClass(*value) : nullptr;
    // An entry of another type resets the kerning to zero instead of keeping the old value.
    if (kerning == nullptr) {
        m_globalKerning = vector2d();
        return;
    }
    float numbers[2] = {kerning->getValue().x, kerning->getValue().y};
    // Each bad component becomes 0 on its own, so (NaN, 2) loads as (0, 2) and counts one fault.
    if (!sanitize(numbers, 2)) reportFault("Font global kerning not finite", {});
    m_globalKerning = vector2d(numbers[0], numbers[1]);
}

const FontGlyph& CFontResource::getGlyph(uint32_t character) const {
    const auto found = m_characterMap.find(character);
    // Unmapped characters fall back to the default glyph; with no glyphs at all index 0 is out of
    // range and the empty glyph comes back.
    const int32_t index = found.atEnd() ? m_defaultGlyphIndex : found.getValue();
    if (index < 0 || static_cast<uint32_t>(index) >= m_glyphs.size()) return kEmptyGlyph;
    return m_glyphs[static_cast<uint32_t>(index)];
}

int32_t CFontResource::getKerning(uint32_t first, uint32_t second) const {
    const auto found = m_kerningPairs.find(FontCharPair{first, second});
    return found.atEnd() ? 0 : found.getValue();
}

CAtlasTexture* CFontResource::getTexture(int32_t index) const {
    // Null for an index outside the slots and also for a slot whose Texture failed to load, since
    // addTexture stores those as empty pointers.
    if (index < 0 || static_cast<uint32_t>(index) >= m_textures.size()) return nullptr;
    return m_textures[static_cast<uint32_t>(index)].get();
}

CAtlasTexture* CFontResource::getGlyphTexture(const FontGlyph& glyph) const {
    return getTexture(glyph.textureIndex);
}

vector2d CFontResource::getCharacterSize(uint32_t character, bool sizeOnly) const {
    const FontGlyph& glyph = getGlyph(character);
    vector2d size(glyph.width, glyph.height);
    // The full advance adds both spacings and the global kerning, but not pair kerning or the
    // extra spacing that getTextExtent accepts.
    if (!sizeOnly) size.x += glyph.a.x + glyph.b.x + m_globalKerning.x;
    return size;
}

vector2d CFontResource::getTextExtent(const stringw& text, const vector2d& extra) const {
    const float kx = m_globalKerning.x + extra.x;
    const float ky = m_globalKerning.y + extra.y;
    // Height starts at one line, so empty text measures one line high and zero wide.
    vector2d result(0.0f, m_lineHeight);
    float lineWidth = 0.0f;
    uint32_t lineCharacters = 0;

    for (const char16_t* p = text.c_str(); *p != 0; ++p) {
        const char16_t c = *p;
        if (c == u'\r' || c == u'\n') {
            // A \r\n pair is one line break; a lone \r or \n is one too.
            if (c == u'\r' && p[1] == u'\n') ++p;
            result.y += ky + m_lineHeight;
            // Each character added kx after itself, so the last one's is taken back: two glyphs of
            // width 10 with a.x and b.x of 1 and kx of 2 give 14 + 14 - 2 = 26.
            if (lineCharacters > 0) lineWidth -= kx;
            if (lineWidth > result.x) result.x = lineWidth;
            lineWidth = 0.0f;
            lineCharacters = 0;
            continue;
        }
        const FontGlyph& glyph = getGlyph(c);
        lineWidth += glyph.b.x + glyph.width + glyph.a.x + kx;
        // Pair kerning with the following unit, looked up also when that unit is a line break.
        if (p[1] != 0) lineWidth += static_cast<float>(getKerning(c, p[1]));
        ++lineCharacters;
    }
    if (lineCharacters > 0) lineWidth -= kx;
    if (lineWidth > result.x) result.x = lineWidth;
    return result;
}

void CFontResource::clear() {
    m_textures.clear();
    m_glyphs.clear();
    m_characterMap.clear();
    m_kerningPairs.clear();
    m_defaultGlyphIndex = 0;
    m_lineHeight = 0.0f;
    m_faultCount = 0;
}

void CFontResource::addTexture(CAtlasTexture* texture) {
    // Empty pointers are stored too, so slot n stays the nth Texture element in file order and
    // glyph indices keep matching.
    m_textures.push_back(RefPtr<CAtlasTexture>::share(texture));
}

void CFontResource::addGlyph(uint32_t character, const FontGlyph& glyph) {
    const auto index = static_cast<int32_t>(m_glyphs.size());
    // The first glyph of a character wins; later ones only take a place in the array.
    m_characterMap.insert(character, index);
    m_glyphs.push_back(glyph);
}

void CFontResource::setKerning(uint32_t first, uint32_t second, int32_t amount) {
    // A later pair with the same characters overwrites the amount, unlike glyphs, where the first
    // wins.
    m_kerningPairs[FontCharPair{first, second}] = amount;
}

void CFontResource::finish() {
    const auto space = m_characterMap.find(0x20u);
    // Unmapped characters then measure and draw as the space glyph; without a space, as glyph 0,
    // the first one read.
    m_defaultGlyphIndex = space.atEnd() ? 0 : space.getValue();

    // Texture elements may follow the glyphs, so indices are checked once all are read.
    const auto textureCount = static_cast<int64_t>(m_textures.size());
    for (uint32_t i = 0; i < m_glyphs.size(); ++i) {
        FontGlyph& glyph = m_glyphs[i];
        // -1 marks a glyph drawn from no texture and is left alone.
        if (glyph.textureIndex == -1) continue;
        // With 2 textures, indices 0 and 1 stand; an index of 2 or -3 is reported and becomes -1.
        if (glyph.textureIndex < 0 || glyph.textureIndex >= textureCount) {
            stringw subject(u"glyph ");
            subject.appendUnsigned(i);
            subject.appendWide(u", index ");
            subject.append(stringw::fromInt(glyph.textureIndex));
            reportFault("Font glyph texture index out of range, glyph has no texture", subject);
            glyph.textureIndex = -1;
        }
    }
    updateLineHeight();
}

void CFontResource::updateLineHeight() {
    float height = 0.0f;
    for (const FontGlyph& glyph : m_glyphs) {
        // Both spacings' y parts count: height 12 with b.y 2 and a.y 1 needs a line of 15.
        const float glyphHeight = glyph.height + glyph.b.y + glyph.a.y;
        if (glyphHeight > height) height = glyphHeight;
    }
    m_lineHeight = height;
}

void CFontResource::reportFault(const char* reason, const stringw& subject) {
    // Every fault is counted, so getFaultCount and the summary see all of them, though only the
    // first kMaxLoggedFaults are written.
    ++m_faultCount;
    if (m_faultCount > kMaxLoggedFaults) return;
    stringw message(reason);
    if (!subject.empty()) {
        message.appendWide(u": ");
        message.append(subject);
    }
    message.appendWide(u" (in ");
    message.append(getNameKey().getName());
    message.appendChar(u')');
    getLogger()->write(message, kLogWarning);
}

void CFontResource::reportFaultSummary() {
    // Silent unless faults went unlogged; it reports only the count beyond the logged ones.
    if (m_faultCount <= kMaxLoggedFaults) return;
    stringw message(u"Font: ");
    message.appendUnsigned(m_faultCount - kMaxLoggedFaults);
    message.appendWide(u" more faults not logged (in ");
    message.append(getNameKey().getName());
    message.appendChar(u')');
    getLogger()->write(message, kLogWarning);
}

CFont::CFont(const NameKey& name) : CFontResource(name) {}

CFont::~CFont() = default;

bool CFont::readXml(CXMLReader* reader, bool /*flag*/) {
    // Cleared first, so reading replaces the textures, glyphs and kerning pairs instead of adding
    // to them.
    clear();
    if (reader == nullptr) return false;
    // Textures load through the manager that owns this name; without one, every Texture element is
    // a fault with an empty slot.
    CContentManager* manager = getNameKey().getOwner();

    while (reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        const stringw& element = reader->getNodeName();

        if (element.equalsChars(u"Properties")) {
            auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection(manager));
            collection->readXml(reader, false, stringw(u"Properties"));
            loadProperties(collection.get());
        } else if (element.equalsChars(u"Texture")) {
            const stringw fileName = reader->getAttributeValue(u"Filename");
            RefPtr<CAtlasTexture> texture;
            // An empty Filename is reported as a fault without trying to load.
            if (manager != nullptr && !fileName.empty())
                texture =
                    adoptAtlasTexture(manager->load(kContentTypeAtlasTexture, fileName, true));
            if (texture) {
                // Glyph quads are drawn from the device texture; its source pixels are not
                // needed any more.
                CImageTexture* imageTexture = texture->m_imageTexture.get();
                if (imageTexture != nullptr && imageTexture->m_texture)
                    imageTexture->m_texture->releaseImage();
            } else {
                reportFault("Can't load font texture", fileName);
            }
            addTexture(texture.get());
        } else if (element.equalsChars(u"c")) {
            const stringw& characterValue = reader->getAttributeValue(u"c");
            // Only the first UTF-16 unit counts, cast to 16 bits, so every mapped character is
            // below 0x10000.
            const uint32_t character = static_cast<uint16_t>(characterValue.c_str()[0]);
            float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            parseFloatValues4W(reader->getAttributeValue(u"r").c_str(), rect);
            const vector2d before = parseVector2dW(reader->getAttributeValue(u"b").c_str());
            const vector2d after = parseVector2dW(reader->getAttributeValue(u"a").c_str());
            float spacing[4] = {before.x, before.y, after.x, after.y};
            const bool rectUsable = sanitize(rect, 4);
            const bool spacingUsable = sanitize(spacing, 4);
            if (!rectUsable || !spacingUsable)
                reportFault("Font glyph numbers out of range, read as 0", characterText(character));

            FontGlyph glyph;
            // Without an i attribute the glyph takes texture 0.
            glyph.textureIndex = reader->getAttributeValueAsInt(u"i", 0);
            glyph.x0 = rect[0];
            glyph.y0 = rect[1];
            glyph.x1 = rect[2];
            glyph.y1 = rect[3];
            if (glyph.x1 < glyph.x0 || glyph.y1 < glyph.y0) {
                // A negative size would pull the following characters backwards.
                reportFault("Font glyph rectangle reversed, glyph left empty",
                            characterText(character));
                // Only the reversed axis collapses: r of 10,0,4,8 becomes 10,0,10,8, giving width
                // 0 and height 8.
                if (glyph.x1 < glyph.x0) glyph.x1 = glyph.x0;
                if (glyph.y1 < glyph.y0) glyph.y1 = glyph.y0;
            }
            glyph.b = vector2d(spacing[0], spacing[1]);
            glyph.a = vector2d(spacing[2], spacing[3]);
            glyph.width = glyph.x1 - glyph.x0;
            glyph.height = glyph.y1 - glyph.y0;
            addGlyph(character, glyph);
        } else if (element.equalsChars(u"k")) {
            const stringw& pair = reader->getAttributeValue(u"c");
            // A pair must be exactly two units; any other length is skipped without a fault.
            if (pair.size() == 2) {
                setKerning(static_cast<uint16_t>(pair.c_str()[0]),
                           static_cast<uint16_t>(pair.c_str()[1]),
                           reader->getAttributeValueAsInt(u"k", 0));
            }
        }
    }

    finish();
    reportFaultSummary();
    // False for any fault, even a repaired one; the font still holds whatever could be read.
    return getFaultCount() == 0;
}

}  // namespace vyk
