#pragma once

// A level object's saved-state element written to text and read back, for the tests.
#include <string>

#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "game/level/ObjectNode.h"
#include "tests/support/InlineDocument.h"

namespace velmora::test {

inline std::string writeState(GObjectNode* node) {
    auto file =
        vyk::RefPtr<vyk::CVirtualFile>::adopt(new vyk::CVirtualFile(vyk::stringw(u"s.xml"), 256));
    {
        auto writer = vyk::RefPtr<vyk::CXMLWriter>::adopt(new vyk::CXMLWriter(file.get()));
        node->saveState(writer.get());
    }
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    file->seek(0);
    file->read(bytes.data(), file->getSize());
    // UTF-16 little-endian; the documents here are ASCII.
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i + 1] == 0 && bytes[i] != '\r') text.push_back(bytes[i]);
    return text;
}

inline void readState(GObjectNode* node, const std::string& text) {
    auto reader = vyk::test::readerOver(text);
    while (reader->read())
        if (reader->getNodeType() == vyk::XmlNodeType::Element) break;
    node->loadState(reader.get());
}

}  // namespace velmora::test
