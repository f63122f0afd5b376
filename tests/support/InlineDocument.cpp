/*
 * Writes test text into an in-memory virtual file and puts an XML reader over it. InlineDocument
 * keeps the file and reader together and advances to the first element, readerOver stops before
 * any node, and str turns engine strings and names into std::string.
 */
#include "tests/support/InlineDocument.h"

namespace vyk::test {

InlineDocument::InlineDocument(const std::string& text) {
    m_file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"inline.xml"), 256));
    m_file->write(text.data(), static_cast<int32_t>(text.size()));
    // Back to the start, so the reader sees the text just written.
    m_file->seek(0);
    m_reader = RefPtr<CXMLReader>::adopt(new CXMLReader(m_file.get()));
    nextElement();
}

bool InlineDocument::nextElement() {
    // Skips every node that is not an element; a document with no elements leaves the reader at
    // its end and returns false.
    while (m_reader->read()) {
        if (m_reader->getNodeType() == XmlNodeType::Element) return true;
    }
    return false;
}

RefPtr<CXMLReader> readerOver(const std::string& text) {
    auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"inline.xml"), 256));
    file->write(text.data(), static_cast<int32_t>(text.size()));
    file->seek(0);
    return RefPtr<CXMLReader>::adopt(new CXMLReader(file.get()));
}

std::string str(const string& text) {
    return text.c_str();
}

std::string str(NameId name) {
    return name.getString().c_str();
}

}  // namespace vyk::test
