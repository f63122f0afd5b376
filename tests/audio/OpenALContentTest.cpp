// The OpenAL driver making sounds from files through the content manager: the demo sound pack's
// WAV effects are decoded whole, its Ogg music is streamed, and a streamed sound whose file
// has gone yields no instance.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/audio/openal/OpenALSound.h"
#include "engine/audio/openal/OpenALStreamedSound.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/io/LinuxFileSystem.h"
#include "tests/audio/OpenALTestSupport.h"
#include "tests/support/TempDir.h"

namespace vyk::test {
namespace {

class OpenALContentTest : public ::testing::Test {
protected:
    void mount(const std::string& folder) {
        m_fileSystem = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
        ASSERT_NE(m_fileSystem->addArchive(stringw(folder.c_str()), nullptr), nullptr);
        m_driver = RefPtr<COpenALLoopbackDriver>::adopt(
            new COpenALLoopbackDriver(0, m_fileSystem.get(), getSoundLoaderRegistry(), 1, kRate));
        ASSERT_TRUE(m_driver->init());
        m_processors = RefPtr<CContentProcessorsManager>::adopt(
            new CContentProcessorsManager(nullptr, m_driver.get(), m_fileSystem.get(), nullptr));
        ASSERT_TRUE(registerAudioContentProcessors(m_processors.get()));
        m_content = RefPtr<CContentManager>::adopt(
            new CContentManager(nullptr, m_fileSystem.get(), m_processors.get()));
    }

    RefPtr<ISound> loadSound(const char* name) {
        ContentObject* object = m_content->load(kContentTypeSound, stringw(name), false);
        return RefPtr<ISound>::adopt(static_cast<ISound*>(object));
    }

    RefPtr<CLinuxFileSystem> m_fileSystem;
    RefPtr<COpenALLoopbackDriver> m_driver;
    RefPtr<CContentProcessorsManager> m_processors;
    RefPtr<CContentManager> m_content;
};

TEST_F(OpenALContentTest, TheDemoPackPlaysItsButtonCueAndItsMusic) {
    mount(VYK_ASSETS_DIR);
    auto pack = RefPtr<SoundPack>::adopt(dynamic_cast<SoundPack*>(
        m_content->load(kContentTypeSoundPack, stringw("sounds/SoundPack.xml"), false)));
    ASSERT_TRUE(pack);
    auto manager = RefPtr<CSoundManager>::adopt(new CSoundManager(m_driver.get()));
    pack->registerSounds(manager.get());

    Sound* click = manager->play(NameId("ButtonClick"), false, 0);
    ASSERT_NE(click, nullptr);
    auto* clickSound = dynamic_cast<COpenALSound*>(click->getVariant(0));
    ASSERT_NE(clickSound, nullptr);
    EXPECT_GT(peakOf(renderFed(m_driver.get(), kRate / 10)), 0.01f);
    // A second click shares the first one's buffer.
    Sound* again = manager->play(NameId("ButtonClick"), false, 0);
    ASSERT_NE(again, nullptr);
    auto* againSound = dynamic_cast<COpenALSound*>(again->getVariant(0));
    ASSERT_NE(againSound, nullptr);
    EXPECT_EQ(againSound->getBuffer(), clickSound->getBuffer());
    EXPECT_NE(againSound->getSource(), clickSound->getSource());
    manager->stopGroup(-1);
    manager->update(10);

    Sound* music = manager->play(NameId("MenuMusic"), true, 0);
    ASSERT_NE(music, nullptr);
    auto* stream = dynamic_cast<COpenALStreamedSound*>(music->getVariant(0));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->getNameKey().getName().empty());
    const std::vector<float> out = renderFed(m_driver.get(), 3 * kRate);
    EXPECT_GT(peakOf(out, 2 * kRate), 0.05f) << "the music stops before three seconds";
    EXPECT_EQ(stream->getState(), ISound::kStatePlaying);
    manager->clear();
}

TEST_F(OpenALContentTest, AStreamedSoundWhoseFileIsGoneYieldsNoInstance) {
    TempDir dir;
    auto tone = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, kRate));
    const std::filesystem::path file = dir.path() / "tone.wav";
    ASSERT_TRUE(
        getSoundLoaderRegistry()->writeSoundFile(stringw(file.string().c_str()), tone.get()));
    mount(dir.path().string());
    // Everything streams.
    m_driver->setStreamingThreshold(0);
    RefPtr<ISound> definition = loadSound("tone.wav");
    ASSERT_TRUE(definition);
    ASSERT_NE(dynamic_cast<COpenALStreamedSound*>(definition.get()), nullptr);

    definition->setVolume(0.5f);
    auto instance = RefPtr<ISound>::adopt(definition->createInstance());
    ASSERT_TRUE(instance);
    EXPECT_NE(instance.get(), definition.get());
    EXPECT_FLOAT_EQ(instance->getVolume(), 0.5f);
    ASSERT_TRUE(instance->play());
    EXPECT_NEAR(peakOf(renderFed(m_driver.get(), kRate / 5)), 0.25, 0.005);

    std::filesystem::remove(file);
    EXPECT_EQ(definition->createInstance(), nullptr);
}

TEST_F(OpenALContentTest, TheStreamingThresholdIsAStrictUnsignedComparison) {
    TempDir dir;
    // 131,072 mono 16-bit frames are exactly 262,144 bytes.
    auto exact = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 131072));
    auto over = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 131073));
    ASSERT_TRUE(getSoundLoaderRegistry()->writeSoundFile(
        stringw((dir.path() / "exact.wav").string().c_str()), exact.get()));
    ASSERT_TRUE(getSoundLoaderRegistry()->writeSoundFile(
        stringw((dir.path() / "over.wav").string().c_str()), over.get()));
    mount(dir.path().string());
    EXPECT_NE(dynamic_cast<COpenALSound*>(loadSound("exact.wav").get()), nullptr);
    EXPECT_NE(dynamic_cast<COpenALStreamedSound*>(loadSound("over.wav").get()), nullptr);
    m_driver->setStreamingThreshold(0xFFFFFFFFu);
    EXPECT_NE(dynamic_cast<COpenALSound*>(loadSound("over.wav").get()), nullptr);
    EXPECT_FALSE(loadSound("missing.wav"));
}

}  // namespace
}  // namespace vyk::test
