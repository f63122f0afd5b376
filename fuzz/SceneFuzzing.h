#pragma once

// What the scene fuzzers share: reading scene files the way the game reads them (through a
// content manager and the scene content processor, which refuses a file cut short, takes the
// last root and hands out a copy of the cached tree) and handing input to a scene manager the
// way the device does.
#include <cstddef>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/InputEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/device/TimerManager.h"
#include "engine/io/FileArchive.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/MemoryFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/NullDriver.h"

namespace fuzzing {

// The name the fuzzed bytes are read under: files it includes by relative names are looked for
// beside the game's screens.
constexpr const char16_t* kSceneInputName = u"scenes/fuzz.vscn";

// The bytes being read under their name; any other name from the built assets when the fuzzer
// has them, never from the working folder or above the assets (the input must decide alone).
class SceneFiles : public vyk::CLinuxFileSystem {
public:
    vyk::IReadFile* createAndOpenFile(const vyk::stringw& name) override {
        if (name == m_name) {
            // A block of exactly the file's size, so that any over-read is reported.
            auto* block = new uint8_t[m_size == 0 ? 1 : m_size];
            if (m_size > 0) std::memcpy(block, m_data, m_size);
            return new vyk::CMemoryFile(block, static_cast<int32_t>(m_size), name, true);
        }
        if (name.empty() || name[0] == u'/' || name.findAscii("..") >= 0) return nullptr;
        for (uint32_t i = 0; i < getArchiveCount(); ++i) {
            if (vyk::IReadFile* file = getArchive(i)->openFile(name)) return file;
        }
        return nullptr;
    }

    vyk::stringw m_name;
    const void* m_data = nullptr;
    size_t m_size = 0;
};

struct SceneReading {
    vyk::RefPtr<SceneFiles> files;
    vyk::RefPtr<vyk::CContentProcessorsManager> processors;
    vyk::RefPtr<vyk::CContentManager> content;
};

inline SceneReading& sceneReading() {
    static SceneReading* made = [] {
        auto* s = new SceneReading();
        s->files = vyk::RefPtr<SceneFiles>::adopt(new SceneFiles());
#ifdef VYK_ASSETS_DIR
        if (s->files->addArchive(vyk::stringw(VYK_ASSETS_DIR), nullptr) == nullptr) std::abort();
#endif
        s->processors = vyk::RefPtr<vyk::CContentProcessorsManager>::adopt(
            new vyk::CContentProcessorsManager(nullptr, nullptr, s->files.get(), nullptr));
        if (!vyk::registerSceneContentProcessors(s->processors.get())) std::abort();
        s->content = vyk::RefPtr<vyk::CContentManager>::adopt(
            new vyk::CContentManager(nullptr, s->files.get(), s->processors.get()));
        return s;
    }();
    return *made;
}

// The tree the game's content manager hands out for the bytes as the scene file of that name;
// null when the loader refuses the file (cut short, no root it can make, past a read bound).
inline vyk::RefPtr<vyk::BaseNode> readNode(const void* data, size_t size,
                                           const char16_t* name = kSceneInputName) {
    SceneReading& s = sceneReading();
    s.files->m_name = vyk::stringw(name);
    s.files->m_data = data;
    s.files->m_size = size;
    vyk::ContentObject* object =
        s.content->load(vyk::kContentTypeSceneNode, vyk::stringw(name), false);
    auto* node = dynamic_cast<vyk::BaseNode*>(object);
    if (node == nullptr && object != nullptr) object->drop();
    // The next bytes are read afresh, and so is what they include.
    s.content->clearCache();
    s.files->m_data = nullptr;
    s.files->m_size = 0;
    return vyk::RefPtr<vyk::BaseNode>::adopt(node);
}

#ifdef VYK_ASSETS_DIR
// A scene file of the built assets by its name there, read as the game reads it, with what it
// includes; aborts when the loader refuses it (the build is broken).
inline vyk::RefPtr<vyk::BaseNode> readAssetNode(const std::string& path) {
    SceneReading& s = sceneReading();
    s.files->m_name = vyk::stringw();
    const std::u16string name(path.begin(), path.end());
    vyk::ContentObject* object =
        s.content->load(vyk::kContentTypeSceneNode, vyk::stringw(name.c_str()), false);
    auto* node = dynamic_cast<vyk::BaseNode*>(object);
    if (node == nullptr) std::abort();
    s.content->clearCache();
    return vyk::RefPtr<vyk::BaseNode>::adopt(node);
}
#endif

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
