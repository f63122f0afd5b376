/*
 * Tests the content processor registry. A fixture registers ten RecordingProcessors, one per
 * built-in type, and the tests check lookup by index and by type, refusal of null and duplicate
 * types, reference holding, and how device events fan out to processors whose event mask is set.
 * Each RecordingProcessor appends "name:event" to a log shared with the fixture and keeps the
 * driver carried by each event, so a test can check both the order of delivery and the state it
 * leaves. One test puts the manager into a listener list next to another listener to check the
 * manager holds a new driver first. A last test checks the base processor's defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/ContentProcessor.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/ListenerList.h"
#include "engine/core/RefCounted.h"

namespace vyk {
namespace {

// Drivers are only declared at this level; the manager stores and compares their addresses.
template <class T>
T* fakeDriver(char& storage) {
    // The char only supplies a distinct, non-null address. The pointer is never dereferenced, so
    // it can be cast to any driver type.
    return reinterpret_cast<T*>(&storage);
}

// Records which driver events it saw and which drivers it holds, like the built-in processors
// that follow driver changes.
class RecordingProcessor : public IContentProcessor {
public:
    // eventMask goes to the base class. The fixture passes 0x1 for types that follow drivers and 0
    // for the rest. The log is borrowed from the fixture and must outlive the processor.
    RecordingProcessor(uint32_t type, uint32_t eventMask, std::vector<std::string>* log,
                       std::string name)
        : IContentProcessor(eventMask), m_type(type), m_log(log), m_name(std::move(name)) {}

    uint32_t getContentType() const override { return m_type; }
    // Loading is not exercised here, so no content object is ever produced.
    ContentObject* loadContent(CContentManager*, IReadFile*, const NameKey&) override {
        return nullptr;
    }

    // Every handler answers false. The dispatch tests then expect the manager's overall result to
    // stay false.
    bool onVideoDriverReleased(CEventVideoDriverReleasing*) override {
        m_log->push_back(m_name + ":video-");
        m_videoDriver = nullptr;
        return false;
    }
    bool onVideoDriverCreated(CEventVideoDriverCreated* event) override {
        m_log->push_back(m_name + ":video+");
        m_videoDriver = event->getDriver();
        return false;
    }
    bool onAudioDriverCreated(CEventAudioDriverCreated* event) override {
        m_log->push_back(m_name + ":audio+");
        m_audioDriver = event->getDriver();
        return false;
    }

    // These fields are public so that tests can read them through the fixture's processor()
    // helper.
    IVideoDriver* m_videoDriver = nullptr;
    IAudioDriver* m_audioDriver = nullptr;

private:
    uint32_t m_type;
    std::vector<std::string>* m_log;
    std::string m_name;
};

// The built-in types in their registration order, and which of them follow driver changes.
struct BuiltIn {
    const char* name;
    bool followsDrivers;
};
// The order matters. FindsTheProcessorOfEachType pairs getProcessor(i) with m_processors[i], and
// the expected video log lists itex, atex, font and isnd in this order.
const BuiltIn kBuiltIns[] = {
    {"itex", true}, {"atex", true},  {"atxc", false}, {"imag", false}, {"snod", false},
    {"font", true}, {"prtc", false}, {"pemt", false}, {"isnd", true},  {"sndp", false},
};

// Only the first four characters are used, so name must have at least four.
uint32_t typeOf(const char* name) {
    return makeContentType(name[0], name[1], name[2], name[3]);
}

class ContentProcessorsManagerTest : public ::testing::Test {
public:
    // EXPECT_TRUE reports a refused registration but carries on, so a failure here would also
    // shift the indexes that later tests compare.
    ContentProcessorsManagerTest() {
        for (const BuiltIn& builtIn : kBuiltIns) {
            auto* processor = new RecordingProcessor(
                typeOf(builtIn.name), builtIn.followsDrivers ? 0x1 : 0, &m_log, builtIn.name);
            EXPECT_TRUE(m_manager->registerProcessor(processor));
            m_processors.push_back(processor);
            // After this drop, the raw pointers in m_processors stay valid only as long as the
            // manager lives.
            processor->drop();  // the manager holds the only reference
        }
    }

    // The static_cast relies on every registered processor being a RecordingProcessor. An unknown
    // type comes back as null.
    RecordingProcessor* processor(const char* name) {
        return static_cast<RecordingProcessor*>(m_manager->findProcessor(typeOf(name)));
    }

    std::vector<std::string> m_log;
    // adopt takes over the initial reference of the new object, so the fixture never needs its own
    // drop. The manager is built with all four arguments null because none of the tests needs
    // them.
    RefPtr<CContentProcessorsManager> m_manager = RefPtr<CContentProcessorsManager>::adopt(
        new CContentProcessorsManager(nullptr, nullptr, nullptr, nullptr));
    std::vector<RecordingProcessor*> m_processors;
};

// The constants are compared with fixed numbers, so any change in how four letters are packed into
// a type fails here. The hex and decimal forms of the image type check each other.
TEST(ContentTypeTest, FourLettersSpellTheValue) {
    EXPECT_EQ(kContentTypeImage, 0x67616D69u);
    EXPECT_EQ(kContentTypeImage, 1734438249u);
    EXPECT_EQ(kContentTypeImageTexture, 2019914857u);
    EXPECT_EQ(kContentTypeAtlasTexture, 2019914849u);
    EXPECT_EQ(kContentTypeAtlasTextureCollection, 1668838497u);
    EXPECT_EQ(kContentTypeSceneNode, 1685024371u);
    EXPECT_EQ(kContentTypeFont, 1953394534u);
    EXPECT_EQ(kContentTypeParticleCollection, 1668575856u);
    EXPECT_EQ(kContentTypeParticleEmitter, 1953326448u);
    EXPECT_EQ(kContentTypeSound, 1684960105u);
    EXPECT_EQ(kContentTypeSoundPack, 1885630067u);
}

TEST_F(ContentProcessorsManagerTest, FindsTheProcessorOfEachType) {
    // Ten is the length of kBuiltIns.
    ASSERT_EQ(m_manager->getProcessorCount(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(m_manager->getProcessor(i), m_processors[i]);
        EXPECT_EQ(m_manager->findProcessor(typeOf(kBuiltIns[i].name)), m_processors[i]);
    }
    // Index 3 is "imag" in kBuiltIns, so the named constant and the letter form of the same type
    // must agree.
    EXPECT_EQ(m_manager->findProcessor(kContentTypeImage), m_manager->getProcessor(3));
    // The string overload of makeContentType builds a type nobody registered, so the lookup finds
    // nothing.
    EXPECT_EQ(m_manager->findProcessor(makeContentType("none")), nullptr);
    // An index one past the end yields null instead of failing.
    EXPECT_EQ(m_manager->getProcessor(10), nullptr);
}

TEST_F(ContentProcessorsManagerTest, RefusesNullAndSecondProcessorOfAType) {
    EXPECT_FALSE(m_manager->registerProcessor(nullptr));

    // "font" is already registered at index 5, so this second font processor must be refused.
    auto second = RefPtr<RecordingProcessor>::adopt(
        new RecordingProcessor(kContentTypeFont, 0x1, &m_log, "font2"));
    EXPECT_FALSE(m_manager->registerProcessor(second.get()));
    // A count of 1 is the adopt's own reference: the manager took none while refusing.
    EXPECT_EQ(second->getReferenceCount(), 1) << "a refused processor is not held";
    EXPECT_EQ(m_manager->getProcessorCount(), 10u);
    EXPECT_EQ(m_manager->findProcessor(kContentTypeFont), m_processors[5]);
    // The trace text names the type by its decimal value, the same number the first test expects
    // for kContentTypeFont.
    EXPECT_STREQ(m_manager->getTraceText().c_str(),
                 "CContentProcessorsManager: IContentProcessor for the type #1953394534 is "
                 "already present");
}

TEST_F(ContentProcessorsManagerTest, HoldsProcessorsUntilDestroyed) {
    auto extra = RefPtr<RecordingProcessor>::adopt(
        new RecordingProcessor(makeContentType("xtra"), 0, &m_log, "xtra"));
    ASSERT_TRUE(m_manager->registerProcessor(extra.get()));
    // A count of 2 means the test's reference plus the one the manager took on registration.
    EXPECT_EQ(extra->getReferenceCount(), 2);
    // release gives up the fixture's only reference, destroying the manager, and that must drop
    // the manager's reference to each processor.
    m_manager.release();
    EXPECT_EQ(extra->getReferenceCount(), 1);
}

TEST_F(ContentProcessorsManagerTest, DeviceEventsReachOnlyProcessorsThatFollowDrivers) {
    // One char's address serves as both the fake video driver and the fake audio driver, because
    // the manager and the processors only store and compare them.
    char storage = 0;
    IVideoDriver* driver = fakeDriver<IVideoDriver>(storage);
    CEventVideoDriverCreated* created = new CEventVideoDriverCreated(driver);
    // The result is false because every handler returned false.
    EXPECT_FALSE(m_manager->dispatch(kDispatchOwnThenChildren, created));
    created->drop();

    // The manager keeps the video driver itself, besides passing the event on to the processors.
    EXPECT_EQ(m_manager->getVideoDriver(), driver);
    // Only the four types with followsDrivers set receive the event, and they receive it in
    // registration order.
    EXPECT_EQ(m_log, (std::vector<std::string>{"itex:video+", "atex:video+", "font:video+",
                                               "isnd:video+"}));
    EXPECT_EQ(processor("itex")->m_videoDriver, driver);
    // "imag" was registered with mask 0, so its field is never touched.
    EXPECT_EQ(processor("imag")->m_videoDriver, nullptr);

    m_log.clear();
    CEventAudioDriverCreated* audio =
        new CEventAudioDriverCreated(fakeDriver<IAudioDriver>(storage));
    m_manager->dispatch(kDispatchOwnThenChildren, audio);
    audio->drop();
    // "isnd" follows drivers, so it is the processor that takes the audio driver.
    EXPECT_EQ(processor("isnd")->m_audioDriver, fakeDriver<IAudioDriver>(storage));
    EXPECT_EQ(m_manager->getVideoDriver(), driver) << "audio events leave the video driver";

    m_log.clear();
    CEventVideoDriverReleasing* releasing = new CEventVideoDriverReleasing();
    m_manager->dispatch(kDispatchOwnThenChildren, releasing);
    releasing->drop();
    EXPECT_EQ(m_manager->getVideoDriver(), nullptr);
    EXPECT_EQ(processor("font")->m_videoDriver, nullptr);
    // The release reaches the same four processors as the creation did.
    EXPECT_EQ(m_log.size(), 4u);

    m_log.clear();
    // A mouse move is not a device event. No processor hook is called and the log stays empty.
    CEventMouseMove* move = new CEventMouseMove(1, 2);
    EXPECT_FALSE(m_manager->dispatch(kDispatchOwnThenChildren, move));
    move->drop();
    EXPECT_TRUE(m_log.empty());
}

// The manager listens at -1: by the time a later device listener sees a new driver, the
// manager and the processors that follow drivers already hold it.
TEST_F(ContentProcessorsManagerTest, ProcessorsHoldTheNewDriverBeforeLaterListeners) {
    // This listener registers for the device category only. onEvent casts without checking because
    // the only event dispatched to it is a video-driver creation.
    class LaterListener : public CEventListener {
    public:
        explicit LaterListener(ContentProcessorsManagerTest* test)
            : CEventListener(kEventCategoryDevice), m_test(test) {}
        bool onEvent(CEvent* event) override {
            auto* created = static_cast<CEventVideoDriverCreated*>(event);
            // The listener reads through the fixture to capture the manager's and the processors'
            // state at the moment this listener runs.
            m_managerHeld = m_test->m_manager->getVideoDriver() == created->getDriver();
            m_processorHeld = m_test->processor("atex")->m_videoDriver == created->getDriver();
            m_seen = true;
            return false;
        }
        ContentProcessorsManagerTest* m_test;
        bool m_seen = false;
        bool m_managerHeld = false;
        bool m_processorHeld = false;
    };

    auto later = RefPtr<LaterListener>::adopt(new LaterListener(this));
    CListenerList listeners;
    // The later listener is added at 1 and the manager at -1. The test expects the lower value to
    // be dispatched first.
    ASSERT_TRUE(listeners.addListener(later.get(), 1));
    ASSERT_TRUE(listeners.addListener(m_manager.get(), -1));

    char storage = 0;
    CEventVideoDriverCreated* created =
        new CEventVideoDriverCreated(fakeDriver<IVideoDriver>(storage));
    EXPECT_FALSE(listeners.dispatchEvent(kDispatchOwnThenChildren, created));
    created->drop();
    // clear empties the list while both listeners still exist.
    listeners.clear();

    ASSERT_TRUE(later->m_seen);
    EXPECT_TRUE(later->m_managerHeld);
    EXPECT_TRUE(later->m_processorHeld);
}

TEST(ContentProcessorTest, BaseAnswersNotHandledAndSavesNothing) {
    // Only the two required methods are overridden, so everything else shows the base defaults.
    class Minimal : public IContentProcessor {
    public:
        uint32_t getContentType() const override { return makeContentType("mini"); }
        ContentObject* loadContent(CContentManager*, IReadFile*, const NameKey&) override {
            return nullptr;
        }
    };
    auto processor = RefPtr<Minimal>::adopt(new Minimal());
    EXPECT_EQ(processor->getCacheEventOrder(), 0);
    EXPECT_FALSE(processor->saveContent(nullptr, nullptr, nullptr, nullptr));
    // The base constructor's default mask is 0, so such a processor follows no driver events.
    EXPECT_EQ(processor->getEventMask(), 0u);

    // Null drivers are enough here: the test only needs the base to answer false to each of the
    // four device events.
    CEvent* events[] = {new CEventVideoDriverReleasing(), new CEventVideoDriverCreated(nullptr),
                        new CEventAudioDriverReleasing(), new CEventAudioDriverCreated(nullptr)};
    for (CEvent* event : events) {
        EXPECT_FALSE(processor->onEvent(event));
        // Each event is dropped right after use, balancing its new.
        event->drop();
    }
}

}  // namespace
}  // namespace vyk
