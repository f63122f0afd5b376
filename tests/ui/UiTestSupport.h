#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefCounted.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/ListNode.h"
#include "tests/support/RecordingVideoDriver.h"

namespace vyk::test {

// One event a scene heard: its id, the node it is about and, for list events, the item.
struct HeardEvent {
    int32_t id = 0;
    std::string node;
    int32_t item = -1;
    bool operator==(const HeardEvent& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const HeardEvent& event);

// Records the events of the given ids that reach a node's own handler; handles none.
class EventLog : public IEventHandler {
public:
    explicit EventLog(std::set<int32_t> ids) : m_ids(std::move(ids)) {}
    bool handle(CEvent* event) override;
    std::vector<HeardEvent> events;

private:
    std::set<int32_t> m_ids;
};

// A device on the fake window system with the null video driver and a clock the test moves,
// one scene manager registered with it as the game registers its own, and the control classes
// in the node factory. Input goes in as platform messages, so it takes the device's way.
class UiSceneFixture {
public:
    UiSceneFixture();
    ~UiSceneFixture();

    // A template collection read from an inline scene file, handed to the manager.
    void loadTemplates(const std::string& xml);
    // Reads the scene, shows it and lets its entering transition end.
    SceneNode* showScene(const std::string& xml);
    // The same for collections and scenes loaded elsewhere (from the content).
    void useTemplates(TemplateCollectionNode* templates);
    SceneNode* showLoadedScene(SceneNode* scene);
    // A node read from an inline scene file (one reference for the caller).
    RefPtr<BaseNode> loadNode(const std::string& xml);

    // Moves the clock and lets the device run a frame (updates, then the queued events).
    void advance(uint32_t ms);
    // Each handles its message and drains the queue.
    void mouseMove(int32_t x, int32_t y);
    void mouseDown(int32_t x, int32_t y);
    void mouseUp(int32_t x, int32_t y);
    void click(int32_t x, int32_t y);
    void key(int32_t virtualKey, char16_t character = 0);
    // Delivers what nodes have queued.
    void drain();
    // Draws a frame into the recording driver, as the main loop does between messages, so
    // transforms are up to date for hit tests.
    void renderFrame();
    CRecordingVideoDriver& driver() { return m_driver; }

    // The scene's descendant of that name (whole subtree, template roots of the scene's own
    // controls included one level down).
    template <class Node>
    Node* find(const char* name) const {
        return dynamic_cast<Node*>(findAnywhere(name));
    }
    BaseNode* findAnywhere(const char* name) const;

    CVYKDevice* device() const { return m_device.get(); }
    SceneManager* manager() const { return m_manager.get(); }
    SceneNode* scene() const { return m_scene.get(); }
    FakePlatformBackend* backend() const { return m_backend; }
    uint32_t now() const { return m_now; }

private:
    void handle(const PlatformMessage& message);

    uint32_t m_now = 1000;
    CRecordingVideoDriver m_driver;
    FakePlatformBackend* m_backend = nullptr;
    RefPtr<CVYKDevice> m_device;
    RefPtr<SceneManager> m_manager;
    RefPtr<CTimerManager> m_timer;
    RefPtr<TemplateCollectionNode> m_templates;
    RefPtr<SceneNode> m_scene;
};

// What each element of the list shows: its first "Text", or "-" while the element is hidden.
std::vector<std::string> elementTexts(const BaseListNode* list);

// The built demo assets read through a driver: a file system over the folder, the video and
// scene content processors (callers add others) and a content manager.
class BuiltContent {
public:
    BuiltContent(IVideoDriver* driver, const std::string& assetsFolder);

    // The named scene file as T (null when it is missing or of another class).
    template <class T>
    RefPtr<T> loadScene(const char16_t* name) {
        ContentObject* object = content->load(kContentTypeSceneNode, stringw(name), false);
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr && object != nullptr) object->drop();
        return RefPtr<T>::adopt(typed);
    }

    // The folder is mounted and the processors are registered.
    bool ready = false;
    RefPtr<CLinuxFileSystem> fileSystem;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<CContentManager> content;
};

}  // namespace vyk::test
