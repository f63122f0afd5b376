/*
 * Builds XML text from the public write methods, each of which first checks for a stream and a
 * non-null argument. Elements are composed from beginElement, writeAttribute and endElement, and
 * every path ends in writeRaw or writeEscaped and then writeChars, which emits little-endian
 * bytes. Two fields carry state between calls. m_depth counts open elements and sets the tab
 * indent. m_textWritten records whether text or a comment came last, so that a closing tag can
 * stay on its line. Each non-empty writeElement needs a matching writeClosingTag for the indents
 * to line up.
 */
#include "engine/io/XMLWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/io/WriteFile.h"

namespace vyk {

namespace {

// Tried in this order; names are written unescaped.
struct Escape {
    char16_t character;
    const char16_t* text;
};
constexpr Escape kEscapes[] = {
    {u'&', u"&amp;"},   {u'<', u"&lt;"},   {u'>', u"&gt;"},   {u'"', u"&quot;"},
    {u'\'', u"&apos;"}, {u'\r', u"&#xD;"}, {u'\n', u"&#xA;"},
};

// A character outside the table gives nullptr and is written unchanged.
const char16_t* escapeFor(char16_t c) {
    for (const Escape& escape : kEscapes) {
        if (escape.character == c) return escape.text;
    }
    return nullptr;
}

// Counts char16_t units up to the zero terminator, since strlen works only on char strings.
size_t textLength(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

}  // namespace

CXMLWriter::CXMLWriter(IWriteFile* file) : m_file(file) {
    if (m_file != nullptr) m_file->grab();
}

// Releases the reference the constructor took.
CXMLWriter::~CXMLWriter() {
    if (m_file != nullptr) m_file->drop();
}

void CXMLWriter::writeXMLHeader() {
    if (m_file == nullptr) return;
    const char16_t bom = 0xFEFF;
    // 0xFEFF written low byte first comes out as FF FE, the UTF-16 little-endian mark.
    writeChars(&bom, 1);
    writeRaw(u"<?xml version=\"1.0\"?>");
    writeLineBreak();
    // Cleared so that a closing tag written straight after the header is still indented.
    m_textWritten = false;
}

void CXMLWriter::writeElement(const char16_t* name, bool empty,
                              const array<stringw>& attributeNames,
                              const array<stringw>& attributeValues) {
    if (m_file == nullptr || name == nullptr) return;
    beginElement(name);
    const uint32_t count = std::min(attributeNames.size(), attributeValues.size());
    for (uint32_t i = 0; i < count; ++i) {
        writeAttribute(attributeNames[i].c_str(), attributeValues[i].c_str());
    }
    endElement(empty);
}

void CXMLWriter::writeElement(const char16_t* name, bool empty, const char16_t* name1,
                              const char16_t* value1, const char16_t* name2, const char16_t* value2,
                              const char16_t* name3, const char16_t* value3, const char16_t* name4,
                              const char16_t* value4, const char16_t* name5,
                              const char16_t* value5) {
    if (m_file == nullptr || name == nullptr) return;
    beginElement(name);
    writeAttribute(name1, value1);
    writeAttribute(name2, value2);
    writeAttribute(name3, value3);
    writeAttribute(name4, value4);
    writeAttribute(name5, value5);
    endElement(empty);
}

void CXMLWriter::writeComment(const char16_t* text) {
    if (m_file == nullptr || text == nullptr) return;
    writeRaw(u"<!--");
    writeEscaped(text);
    writeRaw(u"-->");
    // Marks the comment as inline text, so a closing tag that follows it gets no tabs.
    m_textWritten = true;
}

void CXMLWriter::writeClosingTag(const char16_t* name) {
    if (m_file == nullptr || name == nullptr) return;
    // Decremented before indenting so the end tag lines up with its start tag: an element opened
    // at depth 0 raises it to 1, and its end tag drops it back to 0 and gets no tabs.
    --m_depth;
    // Text right before the end tag keeps the element on one line.
    if (!m_textWritten) writeTabs();
    writeRaw(u"</");
    writeRaw(name);
    writeRaw(u">");
    m_textWritten = false;
}

void CXMLWriter::writeText(const char16_t* text) {
    if (m_file == nullptr || text == nullptr) return;
    writeEscaped(text);
    m_textWritten = true;
}

void CXMLWriter::writeLineBreak() {
    if (m_file == nullptr) return;
    writeRaw(u"\r\n");
}

// Always indents by the current depth, even when text was written just before.
void CXMLWriter::beginElement(const char16_t* name) {
    writeTabs();
    writeRaw(u"<");
    writeRaw(name);
}

void CXMLWriter::writeAttribute(const char16_t* name, const char16_t* value) {
    if (name == nullptr || value == nullptr) return;
    writeRaw(u" ");
    writeRaw(name);
    writeRaw(u"=\"");
    writeEscaped(value);
    writeRaw(u"\"");
}

// An empty element opens no level, so only a plain '>' raises the depth.
void CXMLWriter::endElement(bool empty) {
    if (empty) {
        writeRaw(u" />");
    } else {
        writeRaw(u">");
        ++m_depth;
    }
    m_textWritten = false;
}

void CXMLWriter::writeTabs() {
    for (int32_t i = 0; i < m_depth; ++i)
        writeRaw(u"\t");
}

void CXMLWriter::writeRaw(const char16_t* text) {
    writeChars(text, static_cast<uint32_t>(textLength(text)));
}

// For "a<b" this writes "a", then "&lt;", and the final writeRaw sends the remaining "b".
void CXMLWriter::writeEscaped(const char16_t* text) {
    // Runs without special characters go out in one piece.
    const char16_t* run = text;
    for (const char16_t* p = text; *p != 0; ++p) {
        const char16_t* escape = escapeFor(*p);
        if (escape == nullptr) continue;
        writeChars(run, static_cast<uint32_t>(p - run));
        writeRaw(escape);
        run = p + 1;
    }
    writeRaw(run);
}

// Has no null check of its own and relies on the public methods having checked m_file.
void CXMLWriter::writeChars(const char16_t* text, uint32_t count) {
    // Low byte first, whatever the host's byte order.
    uint8_t bytes[512];
    while (count > 0) {
        // The 512-byte buffer holds 256 characters, so 600 characters go out as 256, 256 and 88.
        const uint32_t piece = std::min<uint32_t>(count, sizeof(bytes) / 2);
        for (uint32_t i = 0; i < piece; ++i) {
            bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
        m_file->write(bytes, static_cast<int32_t>(piece * 2));
        text += piece;
        count -= piece;
    }
}

}  // namespace vyk
