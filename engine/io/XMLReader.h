#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class IReadFile;

enum class XmlNodeType : int32_t {
    None = 0,    // before the first successful read
    Element,     // name: the element name
    ElementEnd,  // name: the name in the end tag
    Text,        // data: the text between two tags, entities replaced, not trimmed
    Comment,     // data: the comment's inner text
    CData,       // data: the section's inner text, no entity replacement
    Other,       // "<?...>": processing instructions and the declaration
};

// Pull parser over a whole document read into memory at construction and converted to UTF-16 by
// its byte-order mark (UTF-32 BE/LE, UTF-16 BE/LE, UTF-8; anything else is taken as 8-bit
// text). No validation, namespaces or document types; malformed input gives odd nodes or ends
// the sequence, never an error.
class CXMLReader : public IRefCounted {
public:
    // Reads the stream from its current position; no reference to it is kept. A null stream, or
    // one that cannot be read, gives a reader whose first read() returns false.
    explicit CXMLReader(IReadFile* stream);
    ~CXMLReader() override;
    CXMLReader(const CXMLReader&) = delete;
    CXMLReader& operator=(const CXMLReader&) = delete;

    // Parses the next node; false at the end of the text.
    bool read();

    // The current element's tag closed with '/' before its '>'.
    bool isEmptyElement() const;
    XmlNodeType getNodeType() const;
    const stringw& getNodeName() const;
    // The same string as the name.
    const stringw& getNodeData() const;

    uint32_t getAttributeCount() const;
    // The empty string for an index out of range or an absent name. Names match exactly; the
    // first in document order wins.
    const stringw& getAttributeName(uint32_t index) const;
    const stringw& getAttributeValue(uint32_t index) const;
    const stringw& getAttributeValue(const char16_t* name) const;
    const stringw& getAttributeValue(const stringw& name) const;

    // An absent attribute gives the default; a present one is converted even when it is empty
    // or not a number (giving 0).
    int32_t getAttributeValueAsInt(uint32_t index, int32_t defaultValue = 0) const;
    int32_t getAttributeValueAsInt(const char16_t* name, int32_t defaultValue = 0) const;
    int32_t getAttributeValueAsInt(const stringw& name, int32_t defaultValue = 0) const;
    float getAttributeValueAsFloat(uint32_t index, float defaultValue = 0.0f) const;
    float getAttributeValueAsFloat(const char16_t* name, float defaultValue = 0.0f) const;
    float getAttributeValueAsFloat(const stringw& name, float defaultValue = 0.0f) const;

    // The entity table shared by every reader. Each entry is the replacement character followed
    // by the entity name with its ';' (u"&amp;" stands for "&amp;").
    static const array<stringw>& getEntityTable();
    // Appends one entry in the table's format, for all readers. Entries shorter than two
    // characters are ignored.
    static void addEntity(const stringw& entry);

private:
    struct Attribute {
        stringw name;
        stringw value;
    };

    void loadText(IReadFile* stream);
    void parseElement();
    void parseElementEnd();
    void parseComment();
    void parseCData();
    void skipOther();
    const Attribute* findAttribute(const char16_t* name) const;
    // Writes the text with its entities replaced into out, reusing out's storage.
    static void replaceEntities(const char16_t* begin, const char16_t* end, stringw& out);

    // Owned; always followed by at least one zero character when not null.
    char16_t* m_buffer = nullptr;
    const char16_t* m_position = nullptr;
    const char16_t* m_textStart = nullptr;
    int32_t m_textLength = 0;
    XmlNodeType m_nodeType = XmlNodeType::None;
    stringw m_nodeName;
    bool m_isEmptyElement = false;
    // The current element's attributes are the first m_attributeCount entries; the others keep
    // their storage for later elements, so reading allocates only while the document's longest
    // texts are still growing it.
    array<Attribute> m_attributes;
    uint32_t m_attributeCount = 0;
};

// Reads on past the end tag that closes the current open element, nested elements included.
// Nesting is counted rather than recursed into, so deep input cannot exhaust the stack.
void skipToElementEnd(CXMLReader* reader);

}  // namespace vyk
