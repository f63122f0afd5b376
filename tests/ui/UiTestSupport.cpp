/*
 * Drives UI controls in tests through a real device on a fake platform, with a clock the test
 * moves. The fixture builds the device, scene manager and timer manager, and feeds input as
 * platform messages. Each input call renders a frame, runs the device until the backend's queue is
 * empty, then updates the manager once. advance dispatches an update event before the same update
 * and render. EventLog records chosen events for assertions. BuiltContent mounts an assets folder
 * and registers content processors, so scenes can also come from built files instead of inline
 * XML.
 */
#include "tests/ui/UiTestSupport.h"

#include <ostream>

#include "engine/core/DeviceEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Utf.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/UiNodeClasses.h"
#include "engine/video/ContentProcessorsVideo.h"
#include "engine/video/VideoTypes.h"
#include "tests/support/InlineDocument.h"

namespace vyk::test {

namespace {

// A null node prints as "-", so events about no node still compare as text.
std::string nameOf(const BaseNode* node) {
    return node == nullptr ? std::string("-") : std::string(node->getName().getString().c_str());
}

}  // namespace

// Prints as {id node item}, which gtest shows when event lists differ.
std::ostream& operator<<(std::ostream& out, const HeardEvent& event) {
    return out << "{" << event.id << " " << event.node << " " << event.item << "}";
}

// Events whose id is not in the set are ignored. Recorded events leave node empty and item -1
// unless a branch below fills them. The handler always returns false, so the event goes on to the
// node's other handlers.
bool EventLog::handle(CEvent* event) {
    const int32_t id = event->getTypeId();
    if (m_ids.count(id) == 0) return false;
    HeardEvent heard;
    heard.id = id;
    // These ids are read as list events, giving the list's name and the item index.
    if (id >= 68 && id <= 72) {
        const auto* list = static_cast<const CEventNodeList*>(event);
        heard.node = nameOf(reinterpret_cast<const BaseNode*>(list->getList()));
        heard.item = list->getItem();
    } else if (id == 64 || id == 65 || id == 66 || id == 67) {
        heard.node = nameOf(static_cast<const CEventNodeSender*>(event)->getSender());
    } else if (id == 47) {
        // Only the result is kept here, in item; node stays empty.
        heard.item = static_cast<const CEventSceneManagerSignal*>(event)->getResult();
    } else if (id >= 48 && id <= 50) {
        heard.node = nameOf(static_cast<const CEventNodeTabChange*>(event)->getNewTab());
    } else if (id == 56 || id == 58) {
        const auto* pair = static_cast<const CEventNode*>(event);
        // The destination node is named when there is one, otherwise the source.
        heard.node = nameOf(pair->getTo() != nullptr ? pair->getTo() : pair->getFrom());
    }
    events.push_back(heard);
    return false;
}

// The UI classes are registered in the shared node factory before any scene is read. The backend
// is adopted into the platform description; m_backend keeps a plain pointer to it for pushing
// messages. realTime reads m_now, so time only moves through advance, and sleep does nothing, so
// running the device never waits.
UiSceneFixture::UiSceneFixture() {
    registerUiNodeClasses(getNodeFactory());
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverNull;
    DevicePlatform platform;
    m_backend = new FakePlatformBackend();
    platform.backend = RefPtr<IPlatformBackend>::adopt(m_backend);
    platform.realTime = [this] { return m_now; };
    platform.sleep = [](uint32_t) {};
    m_device = RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
    m_manager = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
    m_timer = RefPtr<CTimerManager>::adopt(m_device->createTimerManager());
    m_manager->setDevice(m_device.get());
    m_manager->setTimerManager(m_timer.get());
    m_device->addListener(m_manager.get(), 2);
    m_device->addListener(m_timer.get(), 5);
    // Whatever the window system said at start-up goes first.
    while (m_backend->getPendingMessageCount() > 0)
        m_device->run();
}

// The manager is set to show no scene and updated once before the fixture's scene reference is
// released. Both listeners are removed from the device before the manager reference goes.
UiSceneFixture::~UiSceneFixture() {
    m_manager->showScene(nullptr);
    m_manager->OnUpdate(0);
    m_scene.release();
    m_device->removeListener(m_manager.get());
    m_device->removeListener(m_timer.get());
    m_manager->setTimerManager(nullptr);
    m_manager.release();
    m_templates.release();
}

// The node's class comes from the reader's Type attribute. An unknown type gives an empty pointer,
// and loadXml is skipped.
RefPtr<BaseNode> UiSceneFixture::loadNode(const std::string& xml) {
    InlineDocument document(xml);
    NodeFactory* factory = getNodeFactory();
    const stringw type = document.reader()->getAttributeValue(u"Type");
    RefPtr<BaseNode> node = RefPtr<BaseNode>::adopt(factory->create(type, NameKey()));
    if (node) node->loadXml(document.reader(), factory);
    return node;
}

void UiSceneFixture::loadTemplates(const std::string& xml) {
    RefPtr<BaseNode> node = loadNode(xml);
    // m_templates takes its own reference, so the collection outlives the local pointer.
    m_templates =
        RefPtr<TemplateCollectionNode>::share(kindCast<TemplateCollectionNode>(node.get()));
    m_manager->setTemplateCollection(m_templates.get());
}

void UiSceneFixture::useTemplates(TemplateCollectionNode* templates) {
    m_templates = RefPtr<TemplateCollectionNode>::share(templates);
    m_manager->setTemplateCollection(templates);
}

SceneNode* UiSceneFixture::showScene(const std::string& xml) {
    RefPtr<BaseNode> node = loadNode(xml);
    return showLoadedScene(kindCast<SceneNode>(node.get()));
}

// A null scene clears m_scene and returns null without showing anything. Otherwise two 20 ms
// frames run; on a fresh fixture this moves the clock from 1000 to 1040.
SceneNode* UiSceneFixture::showLoadedScene(SceneNode* scene) {
    m_scene = RefPtr<SceneNode>::share(scene);
    if (!m_scene) return nullptr;
    m_manager->showScene(m_scene.get());
    advance(20);
    advance(20);
    return m_scene.get();
}

void UiSceneFixture::advance(uint32_t ms) {
    m_now += ms;
    // The update event carries the elapsed ms; the manager's own update and a render follow, so
    // queued events are delivered and transforms are current.
    const auto update = RefPtr<CEventUpdate>::adopt(new CEventUpdate(ms));
    m_device->dispatch(kDispatchOwnThenChildren, update.get());
    m_manager->OnUpdate(0);
    renderFrame();
}

void UiSceneFixture::drain() {
    // Unlike advance, this neither moves the clock nor renders.
    m_manager->OnUpdate(0);
}

void UiSceneFixture::renderFrame() {
    // Clearing first leaves only the latest frame's records in the driver.
    m_driver.clearRecords();
    m_manager->render(&m_driver);
}

void UiSceneFixture::handle(const PlatformMessage& message) {
    // Rendering first refreshes transforms before the message is hit-tested. The device then runs
    // until the message and anything it queued are consumed, and one manager update delivers what
    // nodes queued meanwhile.
    renderFrame();
    m_backend->pushMessage(message);
    while (m_backend->getPendingMessageCount() > 0)
        m_device->run();
    m_manager->OnUpdate(0);
}

void UiSceneFixture::mouseMove(int32_t x, int32_t y) {
    // The backend's pointer position is set before the move message, so both agree.
    m_backend->movePointer(x, y);
    handle(makeMouseMessage(PlatformMessageType::MouseMove, x, y));
}

void UiSceneFixture::mouseDown(int32_t x, int32_t y) {
    handle(makeMouseMessage(PlatformMessageType::MouseButtonDown, x, y));
}

void UiSceneFixture::mouseUp(int32_t x, int32_t y) {
    handle(makeMouseMessage(PlatformMessageType::MouseButtonUp, x, y));
}

// Moving first lets hover state follow the pointer before the press, as a real click would.
void UiSceneFixture::click(int32_t x, int32_t y) {
    mouseMove(x, y);
    mouseDown(x, y);
    mouseUp(x, y);
}

void UiSceneFixture::key(int32_t virtualKey, char16_t character) {
    // A full press: KeyDown then KeyUp, with no modifiers held.
    handle(makeKeyMessage(PlatformMessageType::KeyDown, virtualKey, character, KeyModifiers()));
    handle(makeKeyMessage(PlatformMessageType::KeyUp, virtualKey, character, KeyModifiers()));
}

// First the scene's own tree is searched, then the template root of each direct child that is a
// control, in child order; the first match wins.
BaseNode* UiSceneFixture::findAnywhere(const char* name) const {
    if (!m_scene) return nullptr;
    const NameId wanted(name);
    if (BaseNode* found = m_scene->findChild(wanted, -1)) return found;
    // Parts of the scene's controls sit in their template roots.
    for (BaseNode* child : m_scene->getChildren()) {
        const auto* control = kindCast<ControlNode>(child);
        if (control == nullptr || control->getTemplateRoot() == nullptr) continue;
        if (BaseNode* found = control->getTemplateRoot()->findChild(wanted, -1)) return found;
    }
    return nullptr;
}

// A hidden element gives "-". A visible one with no "Text" child gives an empty string. Each code
// unit is cast to char, so only ASCII text comes out as written.
std::vector<std::string> elementTexts(const BaseListNode* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->getElementCount(); ++i) {
        const BaseNode* element = list->getElement(i);
        if (!element->isVisible()) {
            out.push_back("-");
            continue;
        }
        const auto* text = kindCast<const TextNode>(element->findChild(NameId("Text"), 1));
        std::string narrow;
        for (uint32_t c = 0; text != nullptr && c < text->getText().size(); ++c)
            narrow.push_back(static_cast<char>(text->getText()[c]));
        out.push_back(narrow);
    }
    return out;
}

// ready ends true only if the folder was mounted and both registrations succeeded. Each
// registration stands before && ready, so it runs even after an earlier failure. The content
// manager is built either way.
BuiltContent::BuiltContent(IVideoDriver* driver, const std::string& assetsFolder) {
    fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    ready = fileSystem->addArchive(
                fromUtf8(assetsFolder.c_str(), static_cast<uint32_t>(assetsFolder.size())),
                nullptr) != nullptr;
    processors = RefPtr<CContentProcessorsManager>::adopt(
        new CContentProcessorsManager(driver, nullptr, fileSystem.get(), getNodeFactory()));
    ready = registerVideoContentProcessors(processors.get()) && ready;
    ready = registerSceneContentProcessors(processors.get()) && ready;
    content = RefPtr<CContentManager>::adopt(
        new CContentManager(driver, fileSystem.get(), processors.get()));
}

}  // namespace vyk::test
