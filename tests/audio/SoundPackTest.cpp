/*
 * Checks that a sound pack XML file, loaded through the content manager, gives one Sound per
 * SoundCue with its name, group, volume and loop flag, and one variant per Sound element whose
 * file the driver could load. The fixture writes the pack and three WAV files into a temporary
 * folder. It also rebuilds the processors, content manager and sound manager whenever the driver
 * changes, so all of them follow it. Later tests register cues into a CSoundManager and play them,
 * check that packs are not saved, and follow the sound processor through driver release and
 * creation events; the last two check the null driver on its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/MemoryFile.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/audio/WavBuilder.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TestAudioDriver;
using test::TestSound;

// Parent folders are created first, since the stream does not create them; binary mode writes the
// text unchanged.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Same as above for raw bytes, such as a WAV from the builder.
void writeFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Sound packs loaded through a content manager whose processors follow the given driver.
class SoundPackTest : public ::testing::Test {
protected:
    // Each test starts on a TestAudioDriver, so loaded variants are TestSounds that tell whether
    // they were streamed.
    void SetUp() override { useDriver(RefPtr<IAudioDriver>::adopt(new TestAudioDriver())); }

    // The content manager is released before the processors it was constructed over, then both are
    // rebuilt so the sound processors take the new driver, and the sound manager is replaced too.
    // The ASSERT returns from this function early if registration fails.
    void useDriver(const RefPtr<IAudioDriver>& driver) {
        m_content.release();
        m_processors.release();
        m_driver = driver;
        m_fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
        m_processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, m_driver.get(), m_fileSystem.get(), nullptr));
        ASSERT_TRUE(registerAudioContentProcessors(m_processors.get()));
        m_content = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
        m_manager = RefPtr<CSoundManager>::adopt(new CSoundManager(m_driver.get()));
    }

    // Writes the pack (and a short and a long sound beside it) and loads it.
    RefPtr<SoundPack> load(const std::string& cues) {
        // Mono 16-bit with 2000 bytes of data: 1000 frames of 2 bytes, far below the threshold.
        writeFile(m_dir / "sounds" / "click.wav", test::pcmWav(1, 22050, 16, Bytes(2000, 1)));
        // Exactly at the threshold: decoded whole.
        writeFile(m_dir / "sounds" / "music" / "edge.wav",
                  test::pcmWav(2, 44100, 16, Bytes(0x40000, 2)));
        // Stereo 16-bit frames are 4 bytes, so 262148 bytes make 65537 frames, one frame past the
        // threshold, and the file is streamed.
        writeFile(m_dir / "sounds" / "music" / "over.wav",
                  test::pcmWav(2, 44100, 16, Bytes(0x40000 + 4, 2)));
        // The pack sits in sounds/, and its Filename attributes are resolved relative to that
        // folder.
        const fs::path pack = m_dir / "sounds" / "SoundPack.xml";
        writeFile(pack, "<?xml version=\"1.0\"?>\n<SoundPack>\n" + cues + "</SoundPack>\n");
        ContentObject* loaded =
            m_content->load(kContentTypeSoundPack, stringw(pack.string().c_str()), false);
        // On failure the test goes on; the cast also gives null for an object that is not a pack,
        // so callers assert on the result.
        EXPECT_NE(loaded, nullptr);
        return RefPtr<SoundPack>::adopt(dynamic_cast<SoundPack*>(loaded));
    }

    // Null when the variant is not a TestSound.
    static const TestSound* variant(const Sound* sound, uint32_t index) {
        return dynamic_cast<const TestSound*>(sound->getVariant(index));
    }

    // Declared first so it is destroyed last, after the objects built over its files.
    test::TempDir m_dir;
    RefPtr<IAudioDriver> m_driver;
    RefPtr<CLinuxFileSystem> m_fileSystem;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_content;
    RefPtr<CSoundManager> m_manager;
};

// Defaults are GroupID -1, Vol 1 and Loop false; an element other than Sound inside a cue adds no
// variant.
TEST_F(SoundPackTest, ReadsCuesWithTheirDefaults) {
    const RefPtr<SoundPack> pack = load(
        "<SoundCue Name=\"ButtonClick\"><Sound Filename=\"click.wav\"/></SoundCue>\n"
        "<SoundCue Name=\"MenuMusic\" GroupID=\"1\" Vol=\"0.6\" Loop=\"true\">"
        "<Sound Filename=\"music/edge.wav\"/><Other/><Sound Filename=\"missing.wav\"/>"
        "<Sound Filename=\"music/over.wav\"/></SoundCue>\n"
        "<SoundCue Name=\"Money\" Loop=\"True\"/>\n");
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->getContentType(), kContentTypeSoundPack);
    ASSERT_EQ(pack->getSoundCount(), 3u);
    const Sound* click = pack->getSound(0);
    EXPECT_EQ(click->getCueName(), NameId("ButtonClick"));
    EXPECT_EQ(click->getGroupId(), -1);
    EXPECT_FLOAT_EQ(click->getVol(), 1.0f);
    EXPECT_FALSE(click->getLoop());
    ASSERT_EQ(click->getVariantCount(), 1u);
    EXPECT_FALSE(variant(click, 0)->streamed);

    const Sound* music = pack->getSound(1);
    EXPECT_EQ(music->getGroupId(), 1);
    EXPECT_FLOAT_EQ(music->getVol(), 0.6f);
    EXPECT_TRUE(music->getLoop());
    // The missing file is skipped; the sizes decide: 262144 bytes whole, 4 more streamed.
    ASSERT_EQ(music->getVariantCount(), 2u);
    EXPECT_FALSE(variant(music, 0)->streamed);
    EXPECT_TRUE(variant(music, 1)->streamed);
    // Anything but exactly "true" does not loop.
    EXPECT_FALSE(pack->getSound(2)->getLoop());
    EXPECT_EQ(m_content->getBasePathCount(), 1u);
}

// StreamingType 1 streams the 2000-byte click anyway, and 2 decodes the over-threshold file whole;
// the driver's threshold stays at its default afterwards.
TEST_F(SoundPackTest, StreamingTypeOverridesTheThresholdForItsCueOnly) {
    const RefPtr<SoundPack> pack = load(
        "<SoundCue Name=\"A\" StreamingType=\"1\"><Sound Filename=\"click.wav\"/></SoundCue>\n"
        "<SoundCue Name=\"B\" StreamingType=\"2\"><Sound "
        "Filename=\"music/over.wav\"/></SoundCue>\n");
    ASSERT_EQ(pack->getSoundCount(), 2u);
    EXPECT_TRUE(variant(pack->getSound(0), 0)->streamed);
    EXPECT_FALSE(variant(pack->getSound(1), 0)->streamed);
    EXPECT_EQ(m_driver->getStreamingThreshold(), CNullAudioDriver::kDefaultStreamingThreshold);
}

// A self-closing cue ends there with no variants, and the next cue keeps its own name and sound.
TEST_F(SoundPackTest, AnEmptyCueElementDoesNotSwallowTheNextCue) {
    const RefPtr<SoundPack> pack = load(
        "<SoundCue Name=\"Quiet\" GroupID=\"2\"/>\n"
        "<SoundCue Name=\"Loud\"><Sound Filename=\"click.wav\"/></SoundCue>\n");
    ASSERT_EQ(pack->getSoundCount(), 2u);
    EXPECT_EQ(pack->getSound(0)->getVariantCount(), 0u);
    EXPECT_EQ(pack->getSound(1)->getCueName(), NameId("Loud"));
    EXPECT_EQ(pack->getSound(1)->getVariantCount(), 1u);
}

// Both cues stay in the pack, but the manager holds one definition per name and keeps the first
// one, with group 2.
TEST_F(SoundPackTest, RegistrationKeepsTheFirstOfTwoCuesWithOneName) {
    const RefPtr<SoundPack> pack = load(
        "<SoundCue Name=\"Twice\" GroupID=\"2\"><Sound Filename=\"click.wav\"/></SoundCue>\n"
        "<SoundCue Name=\"Twice\" GroupID=\"3\"/>\n");
    ASSERT_EQ(pack->getSoundCount(), 2u);
    pack->registerSounds(m_manager.get());
    EXPECT_EQ(m_manager->getDefinitionCount(), 1u);
    EXPECT_EQ(m_manager->findDefinition(NameId("Twice"))->getGroupId(), 2);
    // The variant is a definition: it never plays itself, its instance does.
    Sound* instance = m_manager->play(NameId("Twice"), false, 0);
    ASSERT_NE(instance, nullptr);
    // The definition's counter stays zero because createInstance gives the instance fresh
    // counters.
    EXPECT_EQ(variant(pack->getSound(0), 0)->plays, 0);
    EXPECT_EQ(variant(instance, 0)->plays, 1);
}

TEST_F(SoundPackTest, OnTheNullDriverCuesRegisterButNothingPlays) {
    // The null driver's createSound gives no sound, so the cue loads without variants, yet its
    // definition still registers and play returns null.
    useDriver(RefPtr<IAudioDriver>::adopt(new CNullAudioDriver(0, nullptr, nullptr)));
    const RefPtr<SoundPack> pack =
        load("<SoundCue Name=\"ButtonClick\"><Sound Filename=\"click.wav\"/></SoundCue>\n");
    ASSERT_EQ(pack->getSoundCount(), 1u);
    pack->registerSounds(m_manager.get());
    EXPECT_NE(m_manager->findDefinition(NameId("ButtonClick")), nullptr);
    EXPECT_EQ(m_manager->play(NameId("ButtonClick"), false, 0), nullptr);
}

TEST_F(SoundPackTest, SoundPacksCannotBeSaved) {
    // An empty pack still loads; save then reports failure.
    const RefPtr<SoundPack> pack = load("");
    EXPECT_FALSE(m_content->save(kContentTypeSoundPack, pack.get(),
                                 stringw((m_dir / "out.xml").string().c_str()), nullptr));
}

TEST_F(SoundPackTest, SoundProcessorFollowsTheAudioDriver) {
    auto* processor =
        dynamic_cast<CSoundProcessor*>(m_processors->findProcessor(kContentTypeSound));
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->getAudioDriver(), m_driver.get());
    EXPECT_NE(m_processors->findProcessor(kContentTypeSoundPack), nullptr);
    // The releasing event clears the processor's driver, and the created event below hands it the
    // new one.
    CEventAudioDriverReleasing releasing;
    m_processors->passToChildren(0, &releasing);
    EXPECT_EQ(processor->getAudioDriver(), nullptr);
    // Without a driver nothing loads.
    const RefPtr<SoundPack> pack =
        load("<SoundCue Name=\"ButtonClick\"><Sound Filename=\"click.wav\"/></SoundCue>\n");
    // The cue is still read, only without variants.
    EXPECT_EQ(pack->getSound(0)->getVariantCount(), 0u);
    const RefPtr<IAudioDriver> next = RefPtr<IAudioDriver>::adopt(new TestAudioDriver());
    CEventAudioDriverCreated created(next.get());
    m_processors->passToChildren(0, &created);
    EXPECT_EQ(processor->getAudioDriver(), next.get());
}

// The null driver reports a 262144-byte default threshold, which the setter replaces. It gives no
// sound even for a valid WAV and does not handle an update event.
TEST(NullAudioDriverTest, PlaysNothingAndDescribesItself) {
    CNullAudioDriver driver(0, nullptr, nullptr);
    EXPECT_EQ(driver.getDescription(), string("Null audio device"));
    EXPECT_EQ(driver.getEventMask(), 0x3u);
    EXPECT_FALSE(driver.isActive());
    EXPECT_EQ(driver.getStreamingThreshold(), 262144u);
    driver.setStreamingThreshold(5);
    EXPECT_EQ(driver.getStreamingThreshold(), 5u);
    const Bytes wav = test::pcmWav(1, 8000, 16, Bytes(100, 0));
    // The memory file reads the WAV's own bytes; the const_cast only matches the constructor's
    // parameter type.
    CMemoryFile file(const_cast<unsigned char*>(wav.data()), static_cast<int32_t>(wav.size()),
                     stringw("a.wav"), false);
    EXPECT_EQ(driver.createSound(&file, NameKey()), nullptr);
    CEventUpdate update(20);
    EXPECT_FALSE(driver.onEvent(&update));
}

// A TestAudioDriver has no file system, so by name it gives null even for a file that exists; with
// a file system, a missing file gives null as well.
TEST(NullAudioDriverTest, CreateSoundByNameOpensTheFileFirst) {
    test::TempDir dir;
    const RefPtr<CLinuxFileSystem> fileSystem =
        RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    writeFile(dir / "a.wav", test::pcmWav(1, 8000, 16, Bytes(100, 0)));
    const RefPtr<TestAudioDriver> driver = RefPtr<TestAudioDriver>::adopt(new TestAudioDriver());
    EXPECT_EQ(driver->createSoundByName(stringw((dir / "a.wav").string().c_str()), NameKey()),
              nullptr);  // no file system
    CNullAudioDriver withFiles(0, fileSystem.get(), nullptr);
    EXPECT_EQ(
        withFiles.createSoundByName(stringw((dir / "missing.wav").string().c_str()), NameKey()),
        nullptr);
}

}  // namespace
}  // namespace vyk
