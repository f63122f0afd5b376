#pragma once

// What the scene fuzzers share: reading a node from bytes through the node factory and handing
// input to a scene manager the way the device does.
#include <cstddef>

#include <cstdint>

#include "engine/core/InputEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/device/TimerManager.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/NullDriver.h"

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

// Shows the scene with the templates, plays forty frames of 100 ms with a click now and then,
// and takes it down again.
inline void playScene(vyk::SceneNode* scene, vyk::TemplateCollectionNode* templates) {
    auto layer = vyk::RefPtr<vyk::SceneManager>::adopt(
        new vyk::SceneManager(vyk::NameKey(), nullptr, nullptr));
    auto timer = vyk::RefPtr<vyk::CTimerManager>::adopt(new vyk::CTimerManager());
    layer->setTemplateCollection(templates);
    auto driver =
        vyk::RefPtr<vyk::CNullDriver>::adopt(new vyk::CNullDriver(nullptr, {1024, 768}, 32));
    if (layer->showScene(scene)) {
        scene->setTimerManager(timer.get());
        layer->OnUpdate(0);
        for (int32_t frame = 0; frame < 40; ++frame) {
            layer->render(driver.get());
            timer->update(100);
            layer->OnUpdate(0);
            if (frame % 8 == 0) {
                const int32_t x = frame * 23 % 1024;
                const int32_t y = frame * 17 % 768;
                deliver<vyk::CEventMouseMove>(layer.get(), x, y);
                deliver<vyk::CEventMouseLeftDown>(layer.get(), x, y);
                deliver<vyk::CEventMouseLeftUp>(layer.get(), x, y);
            }
        }
        scene->setTimerManager(nullptr);
    }
    layer->showScene(nullptr);
    layer->OnUpdate(0);
    layer->setTemplateCollection(nullptr);
}

}  // namespace fuzzing
