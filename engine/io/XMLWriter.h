#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"

namespace vyk {

class IWriteFile;

// Writes XML as UTF-16 little-endian text, one tab per open element before each tag. It builds
// no tree and checks no nesting: callers write in document order and place the line breaks.
// Text, comments and attribute values are escaped; names are written as given. A null name or
// text writes nothing; a writer without a stream writes nothing.
class CXMLWriter : public IRefCounted {
public:
    // Takes a reference to the stream.
    explicit CXMLWriter(IWriteFile* file);
    ~CXMLWriter() override;
    CXMLWriter(const CXMLWriter&) = delete;
    CXMLWriter& operator=(const CXMLWriter&) = delete;

    // The byte-order mark, the declaration and a line break.
    void writeXMLHeader();
    // As many attributes as the shorter of the two arrays holds.
    void writeElement(const char16_t* name, bool empty, const array<stringw>& attributeNames,
                      const array<stringw>& attributeValues);
    // Pairs whose name or value is null are left out.
    void writeElement(const char16_t* name, bool empty, const char16_t* name1 = nullptr,
                      const char16_t* value1 = nullptr, const char16_t* name2 = nullptr,
                      const char16_t* value2 = nullptr, const char16_t* name3 = nullptr,
                      const char16_t* value3 = nullptr, const char16_t* name4 = nullptr,
                      const char16_t* value4 = nullptr, const char16_t* name5 = nullptr,
                      const char16_t* value5 = nullptr);
    void writeComment(const char16_t* text);
    void writeClosingTag(const char16_t* name);
    void writeText(const char16_t* text);
    // CR LF.
    void writeLineBreak();

    int32_t getDepth() const { return m_depth; }

private:
    void beginElement(const char16_t* name);
    void writeAttribute(const char16_t* name, const char16_t* value);
    void endElement(bool empty);
    void writeTabs();
    void writeRaw(const char16_t* text);
    void writeEscaped(const char16_t* text);
    void writeChars(const char16_t* text, uint32_t count);

    IWriteFile* m_file = nullptr;
    int32_t m_depth = 0;
    bool m_textWritten = false;
};

}  // namespace vyk
