#pragma once

// What the scene fuzzers share: reading a node from bytes through the node factory and handing
// input to a scene manager the way the device does.
#include <cstddef>

#include "engine/core/RefCounted.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"

namespace fuzzing {

// The first element of the bytes, made by the node factory and read whole; null when none.
inline vyk::RefPtr<vyk::BaseNode> readNode(const void* data, size_t size) {
    auto file = vyk::RefPtr<vyk::CVirtualFile>::adopt(
        new vyk::CVirtualFile(vyk::stringw(u"fuzz.vscn"), 256));
    file->write(data, static_cast<int32_t>(size));
    file->seek(0);
    auto reader = vyk::RefPtr<vyk::CXMLReader>::adopt(new vyk::CXMLReader(file.get()));
    while (reader->read()) {
        if (reader->getNodeType() != vyk::XmlNodeType::Element) continue;
        vyk::NodeFactory* factory = vyk::getNodeFactory();
        auto node = vyk::RefPtr<vyk::BaseNode>::adopt(
            factory->create(reader->getAttributeValue(u"Type"), vyk::NameKey()));
        if (node) node->loadXml(reader.get(), factory);
        return node;
    }
    return vyk::RefPtr<vyk::BaseNode>();
}

// Dispatches one event to the layer and drains what it queued.
template <class Event, class... Args>
void deliver(vyk::SceneManager* layer, Args... args) {
    auto event = vyk::RefPtr<vyk::CEvent>::adopt(new Event(args...));
    layer->dispatch(vyk::kDispatchOwnThenChildren, event.get());
    layer->OnUpdate(0);
}

}  // namespace fuzzing
