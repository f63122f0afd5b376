#pragma once

#include <string>

#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"

namespace vyk::test {

// A reader over an inline document, standing on its first element.
class InlineDocument {
public:
    explicit InlineDocument(const std::string& text);

    CXMLReader* reader() const { return m_reader.get(); }
    // On to the next start tag; false at the end.
    bool nextElement();

private:
    RefPtr<CVirtualFile> m_file;
    RefPtr<CXMLReader> m_reader;
};

// A reader over a document written in the test, standing before its first node.
RefPtr<CXMLReader> readerOver(const std::string& text);

// Engine texts and names as standard strings, for comparisons in tests.
std::string str(const string& text);
std::string str(NameId name);

}  // namespace vyk::test
