#pragma once

#include <string>

#include "engine/core/RefCounted.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"

namespace velmora::test {

// A reader over a document written in the test, standing before its first node.
inline vyk::RefPtr<vyk::CXMLReader> readerOver(const std::string& text) {
    auto file = vyk::RefPtr<vyk::CVirtualFile>::adopt(
        new vyk::CVirtualFile(vyk::stringw(u"inline.xml"), 256));
    file->write(text.data(), static_cast<int32_t>(text.size()));
    file->seek(0);
    return vyk::RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file.get()));
}

inline std::string str(const vyk::string& text) {
    return text.c_str();
}

inline std::string str(vyk::NameId name) {
    return name.getString().c_str();
}

}  // namespace velmora::test
