/*
 * Reads an atlas description into image textures and atlas textures, and writes it back. readXml
 * empties the four lists, then passes each "a" element to readImageElement, which appends a file
 * name and its image texture (or null) in step. Each "t" element goes to readTextureElement, which
 * checks the entry, turns its pixel rectangle into texture fractions and puts a new atlas texture
 * into the manager's cache. Every skipped element goes through reportFault, which counts it and
 * logs only the first kMaxLoggedFaults. writeXml sorts the entries, then writes the file names in
 * index order and one "t" per entry.
 */
#include "engine/video/AtlasTextureCollection.h"

#include <cmath>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Logger.h"
#include "engine/core/NumberText.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/video/Texture.h"

namespace vyk {

namespace {

constexpr const char16_t* kRootElement = u"AtlasTextureCollection";

// A number starts only at a minus sign or a digit, so "+5" reads as 5 and ".5" also as 5.
bool startsNumber(char16_t c) {
    return c == u'-' || (c >= u'0' && c <= u'9');
}

// Converts toward zero without an out-of-range cast: NaN gives 0, and anything at or beyond ±2^31,
// such as 3e9, clamps to the 32-bit limit.
int32_t truncateSaturated(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool isFinite(const vector2d& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The image texture of a content object, with the caller's reference; null for anything else.
RefPtr<CImageTexture> adoptImageTexture(ContentObject* object) {
    auto* texture = dynamic_cast<CImageTexture*>(object);
    // load hands over a reference; when the object is not an image texture, that reference is
    // dropped here because the result will not hold it.
    if (texture == nullptr && object != nullptr) object->drop();
    return RefPtr<CImageTexture>::adopt(texture);
}

RefPtr<CImageTexture> loadImageTexture(CContentManager* manager, const stringw& fileName) {
    return adoptImageTexture(manager->load(kContentTypeImageTexture, fileName, true));
}

stringw joinInts(const int32_t* values, uint32_t count) {
    stringw text;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) text.appendChar(u',');
        text.append(stringw::fromInt(values[i]));
    }
    return text;
}

// Written as "x,y" in the doubles' text form, the same shape as the "b" and "a" attributes.
stringw vectorText(const vector2d& v) {
    stringw text = stringw::fromDouble(v.x);
    text.appendChar(u',');
    text.append(stringw::fromDouble(v.y));
    return text;
}

}  // namespace

bool AtlasTextureEntry::operator<(const AtlasTextureEntry& other) const {
    if (textureIndex != other.textureIndex) return textureIndex < other.textureIndex;
    if (!(name == other.name)) return name < other.name;
    if (rect.x1 != other.rect.x1) return rect.x1 < other.rect.x1;
    if (rect.y1 != other.rect.y1) return rect.y1 < other.rect.y1;
    if (rect.x2 != other.rect.x2) return rect.x2 < other.rect.x2;
    return rect.y2 < other.rect.y2;
}

recti parseRectInts(const char16_t* text) {
    int32_t values[4] = {0, 0, 0, 0};
    if (text != nullptr) {
        const char16_t* p = text;
        // Each pass fills the next of the four values; when the text ends, the rest keep their 0.
        for (int32_t& value : values) {
            while (*p != 0 && !startsNumber(*p))
                ++p;
            if (*p == 0) break;
            // parseFloatW consumes at least the '-' or the digit, so the scan always moves on.
            float number = 0.0f;
            p = parseFloatW(p, number);
            value = truncateSaturated(number);
        }
    }
    return recti(values[0], values[1], values[2], values[3]);
}

CAtlasTextureCollection::CAtlasTextureCollection(const NameKey& name)
    : ContentObject(kContentFlagNeverCached, name) {}

CAtlasTextureCollection::~CAtlasTextureCollection() = default;

uint32_t CAtlasTextureCollection::getContentType() const {
    return kContentTypeAtlasTextureCollection;
}

bool CAtlasTextureCollection::readXml(CXMLReader* reader) {
    // All four lists start empty, so the image list stays parallel to the file names that the
    // texture indices refer to even when a collection reads twice.
    m_entries.clear();
    m_textureFileNames.clear();
    m_imageTextures.clear();
    m_atlasTextures.clear();
    m_faultCount = 0;

    CContentManager* manager = getNameKey().getOwner();
    if (manager == nullptr || reader == nullptr) return false;

    // Reading stops at the root's end tag, so elements after it are never seen.
    bool rootSeen = false;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName().equalsChars(kRootElement))
            break;
        if (type != XmlNodeType::Element) continue;
        const stringw& element = reader->getNodeName();
        if (element.equalsChars(kRootElement)) {
            rootSeen = true;
        } else if (element.equalsChars(u"a")) {
            readImageElement(reader, manager);
        } else if (element.equalsChars(u"t")) {
            readTextureElement(reader, manager);
        }
    }

    if (!rootSeen) reportFault("Atlas description without AtlasTextureCollection element", {});
    // With 20 faults, 16 are logged one by one and this line reports the other 4.
    if (m_faultCount > kMaxLoggedFaults) {
        stringw message(u"Atlas description: ");
        message.appendUnsigned(m_faultCount - kMaxLoggedFaults);
        message.appendWide(u" more faults not logged (in ");
        message.append(getNameKey().getName());
        message.appendChar(u')');
        getLogger()->write(message, kLogWarning);
    }
    return m_faultCount == 0;
}

void CAtlasTextureCollection::readImageElement(CXMLReader* reader, CContentManager* manager) {
    const stringw fileName = reader->getAttributeValue(u"f");
    // Pushed before loading, even for an empty name, so each "a" keeps its position among them as
    // its index.
    m_textureFileNames.push_back(fileName);
    RefPtr<CImageTexture> imageTexture;
    if (!fileName.empty()) imageTexture = loadImageTexture(manager, fileName);
    // A missing image only matters to the "t" elements that use it; they try it again.
    if (!imageTexture) reportFault("Can't load atlas image", fileName);
    m_imageTextures.push_back(imageTexture);
}

bool CAtlasTextureCollection::readTextureElement(CXMLReader* reader, CContentManager* manager) {
    AtlasTextureEntry entry;
    entry.name = reader->getAttributeValue(u"n");
    // A missing "i" reads as 0, the first image.
    entry.textureIndex = reader->getAttributeValueAsInt(u"i", 0);
    entry.rect = parseRectInts(reader->getAttributeValue(u"r").c_str());
    entry.spaceBefore = parseVector2dW(reader->getAttributeValue(u"b").c_str());
    entry.spaceAfter = parseVector2dW(reader->getAttributeValue(u"a").c_str());

    if (entry.name.empty()) {
        reportFault("Atlas texture skipped, no name", {});
        return false;
    }
    if (entry.textureIndex < 0 ||
        static_cast<uint32_t>(entry.textureIndex) >= m_imageTextures.size()) {
        reportFault("Atlas texture skipped, texture index out of range", entry.name);
        return false;
    }
    if (!isFinite(entry.spaceBefore) || !isFinite(entry.spaceAfter)) {
        reportFault("Atlas texture skipped, spacing not finite", entry.name);
        return false;
    }

    const auto index = static_cast<uint32_t>(entry.textureIndex);
    // An image that failed in readImageElement is tried again here, once for each "t" that uses
    // it; a success is stored for the next ones.
    if (!m_imageTextures[index]) {
        const stringw& fileName = m_textureFileNames[index];
        if (!fileName.empty()) m_imageTextures[index] = loadImageTexture(manager, fileName);
    }
    CImageTexture* imageTexture = m_imageTextures[index].get();
    if (imageTexture == nullptr) {
        reportFault("Atlas texture skipped, image not loaded", entry.name);
        return false;
    }
    // Measured without making the pixels: a page made on use is uploaded when first drawn.
    const dimension2du textureSize =
        imageTexture->canDraw() ? imageTexture->getTextureSize() : dimension2du();
    if (textureSize.width == 0 || textureSize.height == 0) {
        reportFault("Atlas texture skipped, image has no device texture", entry.name);
        return false;
    }

    const dimension2du& imageSize = imageTexture->getImageSize();
    recti pixels = entry.rect;
    // A reversed rectangle stands for the whole image; since x2 and y2 are exclusive, 0..width by
    // 0..height covers it exactly.
    if (pixels.x2 < pixels.x1 || pixels.y2 < pixels.y1) {
        pixels = recti(0, 0, static_cast<int32_t>(imageSize.width),
                       static_cast<int32_t>(imageSize.height));
    } else if (pixels.x1 < 0 || pixels.y1 < 0 ||
               static_cast<int64_t>(pixels.x2) > static_cast<int64_t>(imageSize.width) ||
               static_cast<int64_t>(pixels.y2) > static_cast<int64_t>(imageSize.height)) {
        // Texels outside the image are padding or another image's; never sample them.
        reportFault("Atlas texture skipped, rectangle outside the image", entry.name);
        return false;
    }

    // The fractions divide by the device texture's size, which may exceed the image's: pixels (0,
    // 0, 30, 20) on a 512 x 256 texture give (0, 0, 0.0586, 0.078).
    const auto width = static_cast<float>(textureSize.width);
    const auto height = static_cast<float>(textureSize.height);
    const rectf textureRect(
        static_cast<float>(pixels.x1) / width, static_cast<float>(pixels.y1) / height,
        static_cast<float>(pixels.x2) / width, static_cast<float>(pixels.y2) / height);

    // The name key pairs the manager with the entry's name, the name that later requests give.
    auto atlasTexture = RefPtr<CAtlasTexture>::adopt(
        new CAtlasTexture(NameKey(manager, entry.name), imageTexture, textureRect,
                          entry.spaceBefore, entry.spaceAfter));
    // A name already cached keeps its first atlas texture; this one lives in the list only.
    manager->addToCache(atlasTexture.get());
    m_atlasTextures.push_back(atlasTexture);
    // The entry is recorded only after its texture is made, so m_entries and m_atlasTextures stay
    // one to one.
    m_entries.push_back(entry);
    return true;
}

void CAtlasTextureCollection::reportFault(const char* reason, const stringw& subject) {
    ++m_faultCount;
    // The count still grows past the limit, so readXml can report how many went unlogged.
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

bool CAtlasTextureCollection::writeXml(CXMLWriter* writer) {
    if (writer == nullptr) return false;
    // Sorting first gives a stable order: by image index, then name, then rectangle edges.
    m_entries.sort();

    writer->writeElement(kRootElement, false);
    writer->writeLineBreak();
    for (uint32_t i = 0; i < m_textureFileNames.size(); ++i) {
        const stringw index = stringw::fromUnsigned(i);
        // readXml ignores "Index" and takes each image's index from its position among the "a"
        // elements.
        writer->writeElement(u"a", true, u"Index", index.c_str(), u"f",
                             m_textureFileNames[i].c_str());
        writer->writeLineBreak();
    }
    writer->writeLineBreak();

    for (const AtlasTextureEntry& entry : m_entries) {
        array<stringw> names;
        array<stringw> values;
        names.push_back(stringw(u"n"));
        values.push_back(entry.name);
        names.push_back(stringw(u"i"));
        values.push_back(stringw::fromInt(entry.textureIndex));
        // The rectangle is written as read, not as the whole-image rectangle that a reversed one
        // stood for, so it reads back the same.
        const int32_t rect[4] = {entry.rect.x1, entry.rect.y1, entry.rect.x2, entry.rect.y2};
        names.push_back(stringw(u"r"));
        values.push_back(joinInts(rect, 4));
        // An entry without spacing gets only n, i and r.
        if (!(entry.spaceBefore == vector2d())) {
            names.push_back(stringw(u"b"));
            values.push_back(vectorText(entry.spaceBefore));
        }
        if (!(entry.spaceAfter == vector2d())) {
            names.push_back(stringw(u"a"));
            values.push_back(vectorText(entry.spaceAfter));
        }
        writer->writeElement(u"t", true, names, values);
        writer->writeLineBreak();
    }

    writer->writeClosingTag(kRootElement);
    writer->writeLineBreak();
    return true;
}

}  // namespace vyk
