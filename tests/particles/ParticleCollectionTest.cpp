/*
 * Loads particle collections and single-emitter files through the content manager from an
 * in-memory file system, and checks which emitters are created, cached by name and held by a
 * collection. It also checks how malformed or partial documents are read, that saving is refused
 * with a warning, and that registering the processors twice keeps the first ones. The fixture
 * stores two collection documents before each test; cached() looks an emitter up by name in the
 * manager's emitter cache.
 */
#include "engine/particles/ParticleCollection.h"

#include <gtest/gtest.h>

#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/io/VirtualFile.h"
#include "engine/particles/Emitters.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/LogFileCapture.h"

namespace vyk {
namespace {

// The first emitter has two Properties elements plus an unknown Extra element whose nested name
// must not be applied. An unknown Type follows, then a named rectangle, then two emitters without
// a Name, and finally an emitter after the closing root tag; the test expects only the two named
// emitters to be held.
const char kScenes[] =
    "<?xml version=\"1.0\"?>\n"
    "<ParticleCollection>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Notes\"/><vector2d Name=\"PPSRange\" Value=\"3;4\"/>"
    "</Properties><Properties><vector2d Name=\"RadiusRange\" Value=\"1;2\"/></Properties>"
    "<Extra><Properties><string Name=\"Name\" Value=\"Ignored\"/></Properties></Extra>"
    "</ParticleEmitter>"
    "<ParticleEmitter Type=\"FancyEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Fancy\"/></Properties></ParticleEmitter>"
    "<ParticleEmitter Type=\"RectangleEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Sparkles\"/><vector2d Name=\"XRange\" Value=\"5;6\"/>"
    "</Properties></ParticleEmitter>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<vector2d Name=\"PPSRange\" Value=\"9;9\"/></Properties></ParticleEmitter>"
    "<ParticleEmitter Type=\"PointEmitter\"/>"
    "</ParticleCollection>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"AfterTheEnd\"/></Properties></ParticleEmitter>";

// Defines a second Notes with a different rate, so the test can see which of the two the cache
// keeps.
const char kLevels[] =
    "<ParticleCollection>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Notes\"/><vector2d Name=\"PPSRange\" Value=\"50;50\"/>"
    "</Properties></ParticleEmitter>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Hearts\"/></Properties></ParticleEmitter>"
    "</ParticleCollection>";

class ParticleCollectionTest : public ::testing::Test {
protected:
    ParticleCollectionTest() {
        m_content.fileSystem->m_files["scenes/ParticleCollection.xml"] = kScenes;
        m_content.fileSystem->m_files["levels/common/ParticleCollection.xml"] = kLevels;
    }

    // The key is built against the manager from the wide name; the dynamic_cast yields null when
    // nothing of that name is cached.
    BaseEmitter* cached(const char16_t* name) {
        return dynamic_cast<BaseEmitter*>(m_content.manager->findInCache(
            kContentTypeParticleEmitter, NameKey(m_content.manager.get(), stringw(name))));
    }

    RefPtr<ParticleCollection> loadCollection(const char16_t* name) {
        return m_content.load<ParticleCollection>(kContentTypeParticleCollection, name);
    }

    test::ParticleContent m_content;
};

// The collection itself is never cached, holds only the two named emitters, and leaves the manager
// with one base path after loading.
TEST_F(ParticleCollectionTest, NamedEmittersAreCachedAndHeld) {
    auto collection = loadCollection(u"scenes/ParticleCollection.xml");
    ASSERT_TRUE(collection);
    EXPECT_TRUE(collection->isNeverCached());
    EXPECT_EQ(collection->getEmitters().size(), 2u);

    BaseEmitter* notes = cached(u"Notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes, collection->findEmitter(string("Notes")));
    EXPECT_EQ(notes->getTypeId(), PointEmitter::kTypeId);
    // Both Properties elements were applied; the unknown element was skipped whole.
    EXPECT_EQ(notes->getPPSRange(), vector2d(3, 4));
    EXPECT_EQ(static_cast<PointEmitter*>(notes)->m_radiusRange, vector2d(1, 2));
    EXPECT_STREQ(notes->getName().c_str(), "Notes");

    BaseEmitter* sparkles = cached(u"Sparkles");
    ASSERT_NE(sparkles, nullptr);
    EXPECT_EQ(static_cast<RectangleEmitter*>(sparkles)->m_xRange, vector2d(5, 6));
    EXPECT_EQ(cached(u"Fancy"), nullptr);
    EXPECT_EQ(cached(u"Ignored"), nullptr);
    EXPECT_EQ(cached(u"AfterTheEnd"), nullptr);
    EXPECT_EQ(m_content.manager->getBasePathCount(), 1u);
}

// Loading a second file with a Notes emitter does not replace the cached Notes, whose rate is
// still 3..4, but that collection can still find its own copy.
TEST_F(ParticleCollectionTest, TheFirstEmitterOfANameIsTheOneFound) {
    auto scenes = loadCollection(u"scenes/ParticleCollection.xml");
    auto levels = loadCollection(u"levels/common/ParticleCollection.xml");
    ASSERT_TRUE(scenes && levels);
    EXPECT_EQ(cached(u"Notes")->getPPSRange(), vector2d(3, 4));
    // The second Notes lives only in its own collection.
    EXPECT_EQ(levels->findEmitter(string("Notes"))->getPPSRange(), vector2d(50, 50));
    EXPECT_NE(cached(u"Hearts"), nullptr);

    // Loading the same file again makes a new collection whose emitters do not replace the
    // cached ones.
    auto again = loadCollection(u"scenes/ParticleCollection.xml");
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), scenes.get());
    EXPECT_NE(again->findEmitter(string("Notes")), cached(u"Notes"));
}

// A single-emitter file yields an emitter with an empty name whose content key is the file name.
// If the first element has an unknown type, the whole load fails even though a valid emitter
// follows. With two named emitters the load returns the last one, B, while both names end up
// cached.
TEST_F(ParticleCollectionTest, EmitterFilesLoadUnderTheirContentName) {
    m_content.fileSystem->m_files["Lonely.pemt"] =
        "<ParticleEmitter Type=\"RectangleEmitter\"><Properties>"
        "<vector2d Name=\"YRange\" Value=\"1;1\"/></Properties></ParticleEmitter>";
    m_content.fileSystem->m_files["Named.pemt"] =
        "<ParticleEmitter Type=\"Unknown\"></ParticleEmitter>"
        "<ParticleEmitter Type=\"PointEmitter\"/>";
    m_content.fileSystem->m_files["Twice.pemt"] =
        "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" Value=\"A\"/>"
        "</Properties></ParticleEmitter>"
        "<ParticleEmitter Type=\"PointEmitter\"><Properties><string Name=\"Name\" Value=\"B\"/>"
        "</Properties></ParticleEmitter>";

    auto lonely = m_content.load<BaseEmitter>(kContentTypeParticleEmitter, u"Lonely.pemt");
    ASSERT_TRUE(lonely);
    EXPECT_EQ(static_cast<RectangleEmitter*>(lonely.get())->m_yRange, vector2d(1, 1));
    EXPECT_TRUE(lonely->getName().empty());
    EXPECT_TRUE(lonely->getNameKey().getName().equalsChars(u"Lonely.pemt"));

    // Reading stops at the end tag of the element nobody made.
    EXPECT_FALSE(m_content.load<BaseEmitter>(kContentTypeParticleEmitter, u"Named.pemt"));

    auto twice = m_content.load<BaseEmitter>(kContentTypeParticleEmitter, u"Twice.pemt");
    ASSERT_TRUE(twice);
    EXPECT_STREQ(twice->getName().c_str(), "B");
    EXPECT_NE(cached(u"A"), nullptr);
    EXPECT_NE(cached(u"B"), nullptr);
    EXPECT_EQ(m_content.manager->getBasePathCount(), 1u);
}

// Both processors must refuse to save, leave the output file empty and log a warning naming the
// file.
TEST_F(ParticleCollectionTest, SavingEitherTypeFailsWithAWarning) {
    test::LogFileCapture log;
    auto collection = loadCollection(u"scenes/ParticleCollection.xml");
    ASSERT_TRUE(collection);
    for (uint32_t type : {kContentTypeParticleCollection, kContentTypeParticleEmitter}) {
        IContentProcessor* processor = m_content.processors->findProcessor(type);
        ASSERT_NE(processor, nullptr);
        auto file = RefPtr<CVirtualFile>::adopt(new CVirtualFile(stringw(u"out.xml"), 16));
        EXPECT_FALSE(
            processor->saveContent(m_content.manager.get(), collection.get(), file.get(), nullptr));
        EXPECT_EQ(file->getSize(), 0);
    }
    EXPECT_NE(log.text().find("Particle collection can't be saved: out.xml"), std::string::npos);
}

// A second registration returns false and leaves the original processor in place; a null registry
// also returns false.
TEST_F(ParticleCollectionTest, RegisteringTwiceKeepsTheFirstProcessors) {
    IContentProcessor* first = m_content.processors->findProcessor(kContentTypeParticleCollection);
    EXPECT_FALSE(registerParticleContentProcessors(m_content.processors.get()));
    EXPECT_EQ(m_content.processors->findProcessor(kContentTypeParticleCollection), first);
    EXPECT_FALSE(registerParticleContentProcessors(nullptr));
}

// An empty file, an unclosed start tag, a document cut off inside Properties with Name stored as a
// vector2d, and nested lower-case properties elements each still give a collection, and the base
// path count stays at one.
TEST_F(ParticleCollectionTest, BrokenFilesLoadWhatTheyCan) {
    const char* const documents[] = {
        "",
        "<ParticleCollection",
        "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"><Properties>"
        "<vector2d Name=\"Name\" Value=\"1;2\"/>",
        "<ParticleCollection><ParticleEmitter Type=\"PointEmitter\"><Properties>"
        "<string Name=\"Name\" Value=\"Deep\"/><properties Name=\"x\"><properties Name=\"y\">"
        "</properties></properties></Properties></ParticleEmitter></ParticleCollection>",
    };
    for (const char* document : documents) {
        m_content.fileSystem->m_files["bad.xml"] = document;
        auto collection = loadCollection(u"bad.xml");
        EXPECT_TRUE(collection) << document;
        EXPECT_EQ(m_content.manager->getBasePathCount(), 1u);
    }
}

}  // namespace
}  // namespace vyk
