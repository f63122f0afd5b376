/*
 * Parses XML-like text into a sequence of nodes, pulled one at a time with read. The constructor
 * reads the whole stream once and detects UTF-32, UTF-16 or UTF-8 by their byte-order marks,
 * otherwise taking each byte as one character. It holds the result as 16-bit characters in one
 * owned buffer. Each read call finds the next '<' and either returns the text before it as a Text
 * node or dispatches on the tag's first characters to one parse method. That method sets the node
 * type, the name or data (both kept in m_nodeName) and the attributes, and moves m_position past
 * the tag. Entities are replaced through a process-wide table that addEntity can extend.
 */
#include "engine/io/XMLReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/NumberText.h"
#include "engine/io/ReadFile.h"

namespace vyk {

namespace {

bool isWhitespace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Each entry holds the replacement character followed by the entity name after '&'; e.g. "<lt;"
// turns "&lt;" into '<'. The table is shared by all readers, and addEntity appends to it.
array<stringw>& entityTable() {
    static array<stringw> table = [] {
        array<stringw> t;
        for (const char16_t* entry :
             {u"&amp;", u"<lt;", u">gt;", u"\"quot;", u"'apos;", u"\r#xD;", u"\n#xA;"}) {
            t.push_back(stringw(entry));
        }
        return t;
    }();
    return table;
}

// Number of characters up to the first zero, at most count. The parser stops at a zero
// character as at the end of the text, so the text is cut there once.
int32_t lengthToZero(const char16_t* text, size_t count) {
    const char16_t* end = std::find(text, text + count, u'\0');
    return static_cast<int32_t>(end - text);
}

// UTF-8 after the byte-order mark. One character per byte that is not a continuation byte;
// a sequence cut short by the end of the data takes zeros for its missing bytes, and a byte
// from 0xF8 to 0xFF leaves its character zero.
char16_t* decodeUtf8(const uint8_t* data, size_t size, size_t& count) {
    count = 0;
    for (size_t i = 0; i < size; ++i) {
        // First pass counts the output characters: every byte that is not a continuation byte
        // starts one.
        if ((data[i] & 0xC0) != 0x80) ++count;
    }
    // Zero-filled, so a character slot left unset stays zero.
    auto* out = new (std::nothrow) char16_t[count + 1]();
    if (out == nullptr) return nullptr;
    // Reads past the end as 0, so a sequence cut short never reads outside data.
    auto byteAt = [&](size_t i) -> uint32_t { return i < size ? data[i] : 0u; };
    size_t o = 0;
    size_t i = 0;
    while (i < size && o < count) {
        const uint32_t b = data[i];
        if (b < 0x80) {
            out[o++] = static_cast<char16_t>(b);
            i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            out[o++] = static_cast<char16_t>(((b & 0x1F) << 6) | (byteAt(i + 1) & 0x3F));
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            out[o++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((byteAt(i + 1) & 0x3F) << 6) |
                                             (byteAt(i + 2) & 0x3F));
            i += 3;
        } else if ((b & 0xF8) == 0xF0) {
            // Beyond 16 bits; its continuation bytes are skipped below.
            out[o++] = u'?';
            i += 1;
        } else if ((b & 0xC0) == 0x80) {
            i += 1;
        } else {
            ++o;
            i += 1;
        }
    }
    return out;
}

// Low 16 bits of each 32-bit unit after the byte-order mark.
char16_t* decodeUtf32(const uint8_t* data, size_t size, bool bigEndian, size_t& count) {
    // The caller ensures size >= 4 for the mark; trailing bytes that do not fill a unit are
    // dropped, e.g. size 13 gives 2 characters.
    count = (size - 4) / 4;
    auto* out = new (std::nothrow) char16_t[count + 1];
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* unit = data + 4 + 4 * i;
        // Big-endian keeps bytes 2 and 3 of each unit, little-endian keeps bytes 0 and 1.
        out[i] = bigEndian ? static_cast<char16_t>((unit[2] << 8) | unit[3])
                           : static_cast<char16_t>(unit[0] | (unit[1] << 8));
    }
    out[count] = 0;
    return out;
}

}  // namespace

CXMLReader::CXMLReader(IReadFile* stream) {
    // Builds the shared entity table before any text is parsed.
    entityTable();
    loadText(stream);
}

CXMLReader::~CXMLReader() {
    delete[] m_buffer;
}

void CXMLReader::loadText(IReadFile* stream) {
    if (stream == nullptr) return;
    const int32_t size = stream->getSize();
    if (size <= 0) return;

    // At least size + 4 bytes, the bytes after the data zero. Held as 16-bit units so that
    // UTF-16 text can be converted in place.
    const size_t units = (static_cast<size_t>(size) + 5) / 2;
    std::unique_ptr<char16_t[]> raw(new (std::nothrow) char16_t[units]);
    if (!raw) return;
    auto* bytes = reinterpret_cast<uint8_t*>(raw.get());
    const int32_t got = stream->read(bytes, size);
    if (got <= 0) return;
    // A short read leaves a shorter text, never unset bytes.
    const size_t n = static_cast<size_t>(std::min(got, size));
    // Zeroes the buffer from the end of the read onward, so every decoder sees terminating zeros.
    std::memset(bytes + n, 0, units * 2 - n);

    char16_t* text = nullptr;
    size_t count = 0;
    if (n >= 4 && bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0xFE && bytes[3] == 0xFF) {
        text = decodeUtf32(bytes, n, true, count);
        // The decoders return a new buffer, so the raw bytes are freed here and the decoded text
        // is owned instead.
        raw.reset(text);
    } else if (n >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0x00 &&
               bytes[3] == 0x00) {
        text = decodeUtf32(bytes, n, false, count);
        raw.reset(text);
    } else if (n >= 2 &&
               ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        // Each unit is read before it is overwritten by the same two bytes, converted.
        const bool bigEndian = bytes[0] == 0xFE;
        count = (n - 2) / 2;
        // Unit 0 holds the byte-order mark, so character i lands in unit i + 1, which covers bytes
        // 2 + 2i and 3 + 2i, the very bytes it is read from.
        text = raw.get() + 1;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t b0 = bytes[2 + 2 * i];
            const uint8_t b1 = bytes[3 + 2 * i];
            text[i] = bigEndian ? static_cast<char16_t>((b0 << 8) | b1)
                                : static_cast<char16_t>(b0 | (b1 << 8));
        }
        // With an odd byte count the last byte is no character.
        text[count] = 0;
    } else if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        text = decodeUtf8(bytes + 3, n - 3, count);
        raw.reset(text);
    } else {
        // No mark: each byte becomes one character of the same value.
        count = n;
        text = new (std::nothrow) char16_t[count + 1];
        if (text != nullptr) {
            for (size_t i = 0; i < count; ++i)
                text[i] = bytes[i];
            text[count] = 0;
        }
        raw.reset(text);
    }
    if (text == nullptr) return;

    // The reader takes the buffer only here; any earlier return leaves m_buffer null, so read
    // returns false.
    m_buffer = raw.release();
    m_textStart = text;
    m_textLength = lengthToZero(text, count);
    m_position = m_textStart;
}

bool CXMLReader::read() {
    if (m_buffer == nullptr) return false;
    const char16_t* end = m_textStart + m_textLength;
    const char16_t* p = m_position;
    if (p >= end || *p == 0) return false;

    const char16_t* start = p;
    while (p < end && *p != u'<')
        ++p;
    if (p == end) {
        // Trailing text after the last tag gives no node.
        m_position = end;
        return false;
    }

    if (p > start) {
        // A run of 1 or 2 whitespace characters between tags is skipped; 3 or more, or any other
        // text, make a Text node, e.g. "\n  " of 3 characters does.
        const bool shortBlank = p - start < 3 && std::all_of(start, p, isWhitespace);
        if (!shortBlank) {
            m_nodeType = XmlNodeType::Text;
            replaceEntities(start, p, m_nodeName);
            // The position stays on '<', so the next call starts with this tag.
            m_position = p;
            return true;
        }
    }

    // m_position now stands on the character after '<', which the parse methods start from.
    m_position = p + 1;
    const char16_t first = m_position < end ? m_position[0] : 0;
    const char16_t second = m_position + 1 < end ? m_position[1] : 0;
    // "<!" followed by '[' is taken as CDATA; any other "<!" goes to parseComment.
    if (first == u'!') {
        if (second == u'[') {
            parseCData();
        } else {
            parseComment();
        }
    } else if (first == u'/') {
        parseElementEnd();
    } else if (first == u'?') {
        // "<?...>" tags become Other nodes without data.
        skipOther();
    } else {
        parseElement();
    }
    return true;
}

void CXMLReader::parseElement() {
    const char16_t* end = m_textStart + m_textLength;
    const char16_t* p = m_position;
    m_nodeType = XmlNodeType::Element;
    m_isEmptyElement = false;
    m_attributeCount = 0;

    const char16_t* nameBegin = p;
    // The name runs to whitespace or '>', so "<br/>" yields "br/" here, which is trimmed below.
    while (p < end && !isWhitespace(*p) && *p != u'>')
        ++p;
    const char16_t* nameEnd = p;

    bool cutInValue = false;
    while (p < end && *p != u'>') {
        if (isWhitespace(*p)) {
            ++p;
        } else if (*p == u'/') {
            // A '/' anywhere among the attributes marks the element empty.
            m_isEmptyElement = true;
            ++p;
        } else {
            const char16_t* attrNameBegin = p;
            while (p < end && !isWhitespace(*p) && *p != u'=')
                ++p;
            const char16_t* attrNameEnd = p;
            // The value starts after the next quote, whatever lies before it.
            while (p < end && *p != u'"' && *p != u'\'')
                ++p;
            if (p == end) {
                cutInValue = true;
                break;
            }
            const char16_t quote = *p++;
            const char16_t* valueBegin = p;
            while (p < end && *p != quote)
                ++p;
            if (p == end) {
                cutInValue = true;
                break;
            }
            // Attribute slots are reused from earlier elements: m_attributes only grows, and
            // m_attributeCount counts the slots valid for this node.
            if (m_attributeCount == m_attributes.size()) m_attributes.push_back(Attribute());
            Attribute& attribute = m_attributes[m_attributeCount++];
            attribute.name.assign(attrNameBegin, static_cast<int32_t>(attrNameEnd - attrNameBegin));
            replaceEntities(valueBegin, p, attribute.value);
            // Steps past the closing quote.
            ++p;
        }
    }

    if (cutInValue) {
        // The element ends here without a name. Keeping the previous node's name would read as
        // a repeat of that element.
        m_nodeName.assign(nullptr);
        m_position = end;
        return;
    }

    // For "<br/>" the name ran up to '>', so its trailing '/' is dropped and the element is marked
    // empty.
    if (nameEnd > nameBegin && nameEnd[-1] == u'/') {
        m_isEmptyElement = true;
        --nameEnd;
    }
    m_nodeName.assign(nameBegin, static_cast<int32_t>(nameEnd - nameBegin));
    m_position = p < end ? p + 1 : end;
}

void CXMLReader::parseElementEnd() {
    const char16_t* end = m_textStart + m_textLength;
    // m_position stands on '/'; the name is everything up to '>', spaces included.
    const char16_t* nameBegin = m_position + 1;
    const char16_t* p = nameBegin;
    while (p < end && *p != u'>')
        ++p;
    m_nodeType = XmlNodeType::ElementEnd;
    m_nodeName.assign(nameBegin, static_cast<int32_t>(p - nameBegin));
    m_position = p < end ? p + 1 : end;
}

void CXMLReader::parseComment() {
    const char16_t* end = m_textStart + m_textLength;
    // m_position stands on the '!'; the tag began one character earlier.
    const char16_t* tagBegin = m_position - 1;
    const char16_t* p = m_position;
    // Each nested '<' raises the depth, so a tag like "<!X [<!Y>]>" ends at its own final '>'.
    int32_t depth = 1;
    while (p < end) {
        if (*p == u'<') {
            ++depth;
        } else if (*p == u'>' && --depth == 0) {
            break;
        }
        ++p;
    }
    const char16_t* tagEnd = p < end ? p + 1 : end;
    // Between "<!--" and "-->", neither compared; a tag shorter than both gives empty data.
    const ptrdiff_t dataLength = (tagEnd - tagBegin) - 7;
    m_nodeType = XmlNodeType::Comment;
    if (dataLength > 0) {
        m_nodeName.assign(tagBegin + 4, static_cast<int32_t>(dataLength));
    } else {
        m_nodeName.assign(nullptr);
    }
    m_position = tagEnd;
}

void CXMLReader::parseCData() {
    const char16_t* end = m_textStart + m_textLength;
    // The opener "![CDATA[" is skipped without being compared.
    const char16_t* dataBegin = end - m_position > 8 ? m_position + 8 : end;
    const char16_t* p = dataBegin;
    while (end - p >= 3 && !(p[0] == u']' && p[1] == u']' && p[2] == u'>'))
        ++p;
    m_nodeType = XmlNodeType::CData;
    if (end - p >= 3) {
        m_nodeName.assign(dataBegin, static_cast<int32_t>(p - dataBegin));
        m_position = p + 3;
    } else {
        m_nodeName.assign(nullptr);
        m_position = end;
    }
}

void CXMLReader::skipOther() {
    const char16_t* end = m_textStart + m_textLength;
    const char16_t* p = m_position;
    while (p < end && *p != u'>')
        ++p;
    m_nodeType = XmlNodeType::Other;
    m_nodeName.assign(nullptr);
    m_position = p < end ? p + 1 : end;
}

// Copies the text into out, then rewrites out in place, replacing each entity found in the table
// with its character; an '&' sequence not in the table is kept as it is. Example: "a&lt;b" becomes
// "a<b".
void CXMLReader::replaceEntities(const char16_t* begin, const char16_t* end, stringw& out) {
    const ptrdiff_t length = end - begin;
    out.assign(begin, static_cast<int32_t>(length));
    const char16_t* p = std::find(begin, end, u'&');
    if (p == end) return;

    // Every entity is at least two characters long, so the result never outgrows the copy and
    // is rewritten in place from the first '&' on, reading from the document.
    const array<stringw>& table = entityTable();
    char16_t* written = &out[static_cast<uint32_t>(p - begin)];
    const char16_t* copied = p;
    // Only an '&' before the last two characters may start an entity.
    while (p != end && p - begin < length - 2) {
        const char16_t* after = p + 1;
        for (uint32_t i = 0; i < table.size(); ++i) {
            const stringw& entry = table[i];
            // The first character is the replacement, so the name is one shorter; addEntity keeps
            // entries at 2 or more characters, so the name is at least 1 long.
            const size_t nameLength = entry.size() - 1;
            if (static_cast<size_t>(end - after) >= nameLength &&
                std::equal(after, after + nameLength, entry.c_str() + 1)) {
                // Flushes the text since the last replacement, then the replacement character.
                written = std::copy(copied, p, written);
                *written++ = entry[0];
                copied = after + nameLength;
                break;
            }
        }
        // Searches on after the entity just consumed, or after this '&' when none matched.
        p = std::find(std::max(after, copied), end, u'&');
    }
    written = std::copy(copied, end, written);
    // Trims out to the characters written.
    out.assign(out.c_str(), static_cast<int32_t>(written - out.c_str()));
}

bool CXMLReader::isEmptyElement() const {
    return m_isEmptyElement;
}

XmlNodeType CXMLReader::getNodeType() const {
    return m_nodeType;
}

const stringw& CXMLReader::getNodeName() const {
    return m_nodeName;
}

const stringw& CXMLReader::getNodeData() const {
    // Data and name share one string; which of the two it holds depends on the node type.
    return m_nodeName;
}

uint32_t CXMLReader::getAttributeCount() const {
    return m_attributeCount;
}

const stringw& CXMLReader::getAttributeName(uint32_t index) const {
    return index < m_attributeCount ? m_attributes[index].name : emptyStringW();
}

const stringw& CXMLReader::getAttributeValue(uint32_t index) const {
    return index < m_attributeCount ? m_attributes[index].value : emptyStringW();
}

const stringw& CXMLReader::getAttributeValue(const char16_t* name) const {
    const Attribute* attribute = findAttribute(name);
    return attribute != nullptr ? attribute->value : emptyStringW();
}

const stringw& CXMLReader::getAttributeValue(const stringw& name) const {
    return getAttributeValue(name.c_str());
}

int32_t CXMLReader::getAttributeValueAsInt(uint32_t index, int32_t defaultValue) const {
    return index < m_attributeCount ? parseIntW(m_attributes[index].value.c_str()) : defaultValue;
}

int32_t CXMLReader::getAttributeValueAsInt(const char16_t* name, int32_t defaultValue) const {
    const Attribute* attribute = findAttribute(name);
    return attribute != nullptr ? parseIntW(attribute->value.c_str()) : defaultValue;
}

int32_t CXMLReader::getAttributeValueAsInt(const stringw& name, int32_t defaultValue) const {
    return getAttributeValueAsInt(name.c_str(), defaultValue);
}

float CXMLReader::getAttributeValueAsFloat(uint32_t index, float defaultValue) const {
    if (index >= m_attributeCount) return defaultValue;
    float value = 0.0f;
    parseFloatW(m_attributes[index].value.c_str(), value);
    return value;
}

float CXMLReader::getAttributeValueAsFloat(const char16_t* name, float defaultValue) const {
    const Attribute* attribute = findAttribute(name);
    if (attribute == nullptr) return defaultValue;
    float value = 0.0f;
    parseFloatW(attribute->value.c_str(), value);
    return value;
}

float CXMLReader::getAttributeValueAsFloat(const stringw& name, float defaultValue) const {
    return getAttributeValueAsFloat(name.c_str(), defaultValue);
}

const array<stringw>& CXMLReader::getEntityTable() {
    return entityTable();
}

// Entries shorter than 2 have no name after the replacement character and are ignored.
void CXMLReader::addEntity(const stringw& entry) {
    if (entry.size() < 2) return;
    entityTable().push_back(entry);
}

const CXMLReader::Attribute* CXMLReader::findAttribute(const char16_t* name) const {
    if (name == nullptr || name[0] == 0) return nullptr;
    for (uint32_t i = 0; i < m_attributeCount; ++i) {
        if (m_attributes[i].name.equalsChars(name)) return &m_attributes[i];
    }
    return nullptr;
}

// Reads on until the ElementEnd that closes the element already open, counting nested non-empty
// elements on the way; it stops at the end of the text if that ElementEnd never comes.
void skipToElementEnd(CXMLReader* reader) {
    uint32_t open = 0;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element && !reader->isEmptyElement()) {
            ++open;
        } else if (type == XmlNodeType::ElementEnd) {
            if (open == 0) return;
            --open;
        }
    }
}

}  // namespace vyk
