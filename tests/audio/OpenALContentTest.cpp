// The OpenAL driver making sounds from files through the content manager: the demo sound pack's
// WAV effects are decoded whole when first played, its Ogg music is streamed, and a sound whose
// file has gone yields no instance or stays silent.
#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/audio/SoundProcessors.h"
#include "engine/audio/openal/OpenALBuffer.h"
#include "engine/audio/openal/OpenALSound.h"
#include "engine/audio/openal/OpenALStreamedSound.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "tests/audio/OpenALTestSupport.h"
#include "tests/support/TempDir.h"

namespace vyk::test {
namespace {

// Converts an engine wide string to UTF-8 so gtest can compare it with plain literals and print
// readable values when a check fails.
std::string narrow(const stringw& text) {
    return toUtf8(text).c_str();
}

class OpenALContentTest : public ::testing::Test {
protected:
    // Builds the stack in dependency order: a file system with the folder as its only archive, a
    // loopback driver that reads through it, the audio content processors bound to both, then the
    // content manager over them. Each call replaces all four members, so a test that mounts again
    // drops what it built before. A failed ASSERT here returns only from this helper.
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

    // Loads through the content manager and adopts the returned reference. The static_cast assumes
    // that the sound content type always yields an ISound; a file that cannot be loaded gives a
    // null RefPtr, which the tests check with ASSERT_TRUE or EXPECT_FALSE.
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
    // Loading the pack reads its definitions but decodes no WAV, so no buffer holds samples yet.
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 0u);
    auto manager = RefPtr<CSoundManager>::adopt(new CSoundManager(m_driver.get()));
    pack->registerSounds(manager.get());

    Sound* click = manager->play(NameId("ButtonClick"), false, 0);
    ASSERT_NE(click, nullptr);
    auto* clickSound = dynamic_cast<COpenALSound*>(click->getVariant(0));
    ASSERT_NE(clickSound, nullptr);
    // A tenth of a second rendered with a peak above 0.01 shows that the click was decoded on this
    // play and actually sounds.
    EXPECT_GT(peakOf(renderFed(m_driver.get(), kRate / 10)), 0.01f);
    // A second click shares the first one's buffer.
    Sound* again = manager->play(NameId("ButtonClick"), false, 0);
    ASSERT_NE(again, nullptr);
    auto* againSound = dynamic_cast<COpenALSound*>(again->getVariant(0));
    ASSERT_NE(againSound, nullptr);
    EXPECT_EQ(againSound->getBuffer(), clickSound->getBuffer());
    // Each instance gets its own source even though the sample data is shared.
    EXPECT_NE(againSound->getSource(), clickSound->getSource());
    manager->stopGroup(-1);
    // The update lets the manager finish the stops before the decoded buffers are counted.
    manager->update(10);
    // Of the pack's effects only the one played holds samples.
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 1u);
    // The report lists the count and total size, then each decoded file with its size; the music,
    // which streams, never appears here.
    EXPECT_EQ(narrow(m_driver->describeDecodedSounds()),
              "Decoded sounds: 1, 12 KiB: sounds/ButtonClick.wav 12 KiB");

    Sound* music = manager->play(NameId("MenuMusic"), true, 0);
    ASSERT_NE(music, nullptr);
    auto* stream = dynamic_cast<COpenALStreamedSound*>(music->getVariant(0));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->getNameKey().getName().empty());
    const std::vector<float> out = renderFed(m_driver.get(), 3 * kRate);
    // Only the third second is checked, so a stream that ran dry after its first queued buffers
    // would fail here.
    EXPECT_GT(peakOf(out, 2 * kRate), 0.05f) << "the music stops before three seconds";
    EXPECT_EQ(stream->getState(), ISound::kStatePlaying);
    // Clearing the manager before the fixture's members go releases the playing instances while
    // their driver still exists.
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
    // With a threshold of 0 any file with at least one byte of samples is larger than it, so the
    // sound loads as a stream.
    RefPtr<ISound> definition = loadSound("tone.wav");
    ASSERT_TRUE(definition);
    ASSERT_NE(dynamic_cast<COpenALStreamedSound*>(definition.get()), nullptr);

    definition->setVolume(0.5f);
    auto instance = RefPtr<ISound>::adopt(definition->createInstance());
    ASSERT_TRUE(instance);
    EXPECT_NE(instance.get(), definition.get());
    EXPECT_FLOAT_EQ(instance->getVolume(), 0.5f);
    ASSERT_TRUE(instance->play());
    // The instance copied the definition's volume of 0.5, and the tone's amplitude is 0.5, so the
    // peak is 0.5 × 0.5 = 0.25.
    EXPECT_NEAR(peakOf(renderFed(m_driver.get(), kRate / 5)), 0.25, 0.005);

    std::filesystem::remove(file);
    // The definition itself survives the file's removal, but a new streamed instance can no longer
    // be made from it.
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
    RefPtr<ISound> exactSound = loadSound("exact.wav");
    // At the default threshold a sound of exactly 262,144 bytes is not above it, so it is decoded
    // whole rather than streamed.
    auto* whole = dynamic_cast<COpenALSound*>(exactSound.get());
    ASSERT_NE(whole, nullptr);
    // Decoded when first played.
    EXPECT_FALSE(whole->getBuffer()->isFilled());
    // One frame more, 262,146 bytes, is above the threshold and streams.
    EXPECT_NE(dynamic_cast<COpenALStreamedSound*>(loadSound("over.wav").get()), nullptr);
    // The largest unsigned value puts every file at or below the threshold, so even over.wav is
    // decoded whole.
    m_driver->setStreamingThreshold(0xFFFFFFFFu);
    RefPtr<ISound> overSound = loadSound("over.wav");
    whole = dynamic_cast<COpenALSound*>(overSound.get());
    ASSERT_NE(whole, nullptr);
    // Too long to be decoded while a frame waits for it: decoded now.
    EXPECT_TRUE(whole->getBuffer()->isFilled());
    // 131,073 frames × 2 bytes = 262,146 bytes of samples.
    EXPECT_EQ(whole->getBuffer()->getFilledBytes(), 262146u);
    // A file not in the mounted folder gives no sound at all.
    EXPECT_FALSE(loadSound("missing.wav"));
}

// ---- sounds decoded whole when first played ---------------------------------------------------

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Overwrites or creates the file with exactly these bytes; the temporary stream closes at the end
// of the statement.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The fixtures made by sox and oggenc, with the raw samples as sox reads them.
class OpenALFirstPlayTest : public OpenALContentTest {
protected:
    // Runs the fixture script once for the whole suite, passing the temporary folder in single
    // quotes. Its result is kept rather than asserted here, so that SetUp can fail each test on
    // its own with a message.
    static void SetUpTestSuite() {
        s_fixtures = std::make_unique<TempDir>();
        const std::string command = std::string("bash '") + VYK_SOUND_FIXTURE_SCRIPT + "' '" +
                                    s_fixtures->path().string() + "'";
        s_scriptResult = std::system(command.c_str());
    }
    // Deleting the temporary folder removes every generated fixture.
    static void TearDownTestSuite() { s_fixtures.reset(); }

    // A result other than 0 stops each test before it reaches a fixture that may be missing; the
    // -1 start value counts as a failure too.
    void SetUp() override { ASSERT_EQ(s_scriptResult, 0) << "the sound fixture script failed"; }

    static fs::path fixture(const std::string& name) { return s_fixtures->path() / name; }

    // The samples of a 16-bit mono fixture as the mixer's floats.
    static std::vector<float> rawSamples(const std::string& name) {
        // Reads little-endian signed 16-bit samples. Bytes 0x00 0x80 give -32768 and so -1.0,
        // while 0xFF 0x7F give 32767, just under 1.0. A trailing odd byte is dropped by the
        // division.
        const std::string bytes = readBytes(fixture(name + ".raw"));
        std::vector<float> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto low = static_cast<uint8_t>(bytes[2 * i]);
            const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
            samples[i] = static_cast<float>(static_cast<int16_t>(low | (high << 8))) / 32768.0f;
        }
        return samples;
    }

    // Plays a new instance of the definition and renders it with a tenth of a second after it:
    // the largest difference from the samples, and the peak after them.
    struct Heard {
        // The defaults of 1.0 make any "below 1e-4" check fail when the instance never played.
        bool played = false;
        float worst = 1.0f;
        float after = 1.0f;
    };
    // It renders the samples plus a tenth of a second, takes the largest absolute difference over
    // the first samples.size() frames, and takes the peak of everything after them, which should
    // be silence.
    Heard playAndListen(ISound* definition, const std::vector<float>& samples) {
        Heard heard;
        auto instance = RefPtr<ISound>::adopt(definition->createInstance());
        if (!instance || !instance->play()) return heard;
        heard.played = true;
        const std::vector<float> out =
            renderFed(m_driver.get(), static_cast<int32_t>(samples.size()) + kRate / 10);
        heard.worst = 0.0f;
        for (size_t i = 0; i < samples.size(); ++i)
            heard.worst = std::max(heard.worst, std::fabs(out[i] - samples[i]));
        heard.after = peakOf(out, samples.size());
        return heard;
    }

    // Asks OpenAL for the buffer's byte size; -1 stays if the query fails, and an empty buffer
    // reports 0.
    static ALint bufferSize(uint32_t name) {
        ALint size = -1;
        alGetBufferi(name, AL_SIZE, &size);
        return size;
    }

    static std::unique_ptr<TempDir> s_fixtures;
    static int s_scriptResult;
};

std::unique_ptr<TempDir> OpenALFirstPlayTest::s_fixtures;
int OpenALFirstPlayTest::s_scriptResult = -1;

TEST_F(OpenALFirstPlayTest, AnEffectHoldsNoSamplesUntilPlayedAndIsDecodedOnce) {
    TempDir dir;
    fs::copy_file(fixture("effect44100.wav"), dir / "effect.wav");
    mount(dir.path().string());
    const std::vector<float> samples = rawSamples("effect44100");
    // 17,640 mono 16-bit samples, so a filled buffer holds 35,280 bytes.
    ASSERT_EQ(samples.size(), 17640u);

    RefPtr<ISound> definition = loadSound("effect.wav");
    auto* sound = dynamic_cast<COpenALSound*>(definition.get());
    ASSERT_NE(sound, nullptr);
    COpenALBuffer* buffer = sound->getBuffer();
    // The OpenAL buffer name exists from load time, yet it holds no data until the first play.
    ASSERT_NE(buffer->getName(), 0u);
    EXPECT_FALSE(buffer->isFilled());
    EXPECT_EQ(bufferSize(buffer->getName()), 0);
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 0u);

    const Heard first = playAndListen(definition.get(), samples);
    ASSERT_TRUE(first.played);
    EXPECT_LT(first.worst, 1e-4f) << "the first play differs from the file's samples";
    EXPECT_LT(first.after, 1e-4f);
    EXPECT_TRUE(buffer->isFilled());
    // The buffer holds two bytes per sample, the same total the driver counts as decoded.
    EXPECT_EQ(bufferSize(buffer->getName()), static_cast<ALint>(samples.size() * 2));
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 1u);
    EXPECT_EQ(m_driver->getDecodedBytes(), samples.size() * 2);

    // The samples stay in the buffer: a second play does not need the file.
    fs::remove(dir / "effect.wav");
    const Heard second = playAndListen(definition.get(), samples);
    ASSERT_TRUE(second.played);
    EXPECT_LT(second.worst, 1e-4f);
    // A second play does not decode again, so the count stays at one buffer.
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 1u);

    // Released with the last sound that shares it.
    definition.release();
    // The content cache also holds the sound; once it and the test's reference are gone, nothing
    // keeps the decoded buffer.
    m_content->clearCache();
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 0u);
    EXPECT_EQ(narrow(m_driver->describeDecodedSounds()), "Decoded sounds: 0, 0 KiB");
}

// A file that is no sound, or is missing, is reported while the pack loads, as when every
// effect was decoded there; a cut-off file plays what it holds.
TEST_F(OpenALFirstPlayTest, APackReportsItsBadFilesWhenItLoads) {
    TempDir dir;
    fs::copy_file(fixture("effect44100.wav"), dir / "effect.wav");
    fs::copy_file(fixture("truncated.wav"), dir / "cut.wav");
    // Starts like a RIFF file but holds nothing valid after that, so decoding its header fails.
    writeBytes(dir / "noise.wav", "RIFF, but nothing after it that a WAV file would hold");
    writeBytes(dir / "pack.xml", R"(<SoundPack>
  <SoundCue Name="Effect"><Sound Filename="effect.wav"/></SoundCue>
  <SoundCue Name="Noise"><Sound Filename="noise.wav"/></SoundCue>
  <SoundCue Name="Missing"><Sound Filename="missing.wav"/></SoundCue>
  <SoundCue Name="Cut"><Sound Filename="cut.wav"/></SoundCue>
</SoundPack>)");
    mount(dir.path().string());

    array<HeldLogLine> lines;
    RefPtr<SoundPack> pack;
    {
        // The scope keeps log lines in the array instead of printing them, for the length of the
        // block.
        const LogMuteScope keep(&lines);
        pack = RefPtr<SoundPack>::adopt(dynamic_cast<SoundPack*>(
            m_content->load(kContentTypeSoundPack, stringw("pack.xml"), false)));
    }
    ASSERT_TRUE(pack);
    std::vector<std::string> logged;
    for (const HeldLogLine& line : lines)
        logged.push_back(std::to_string(line.level) + " " + narrow(line.message));
    // Only the unreadable and the missing file warn, in pack order; the cut-off file loads without
    // a warning.
    EXPECT_EQ(logged, (std::vector<std::string>{
                          std::to_string(kLogWarning) + " Could not load sound: noise.wav",
                          std::to_string(kLogWarning) + " Could not load sound: missing.wav"}));
    auto manager = RefPtr<CSoundManager>::adopt(new CSoundManager(m_driver.get()));
    pack->registerSounds(manager.get());
    const struct {
        const char* cue;
        uint32_t variants;
    } cues[] = {{"Effect", 1}, {"Noise", 0}, {"Missing", 0}, {"Cut", 1}};
    for (const auto& cue : cues) {
        SCOPED_TRACE(cue.cue);
        Sound* definition = manager->findDefinition(NameId(cue.cue));
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->getVariantCount(), cue.variants);
    }
    // Registering the sounds decodes nothing; only playing does.
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 0u);

    // The cut-off file: 3,000 bytes, of which 2,956 are samples.
    Sound* cut = manager->play(NameId("Cut"), false, 0);
    ASSERT_NE(cut, nullptr);
    auto* cutSound = dynamic_cast<COpenALSound*>(cut->getVariant(0));
    ASSERT_NE(cutSound, nullptr);
    // The buffer holds exactly the 2,956 sample bytes the cut-off file contains.
    EXPECT_EQ(bufferSize(cutSound->getBuffer()->getName()), 2956);
    // A cue without variants plays nothing and returns null, and the decoded count stays at the
    // one buffer Cut used.
    EXPECT_EQ(manager->play(NameId("Noise"), false, 0), nullptr);
    EXPECT_EQ(m_driver->getDecodedBufferCount(), 1u);
    manager->clear();
}

// The file went away or changed after the sound was made: the first play fails, says so once,
// and the sound stays silent (its cue plays nothing, as a cue without variants).
TEST_F(OpenALFirstPlayTest, AFileGoneOrChangedBeforeTheFirstPlayLeavesTheSoundSilent) {
    const struct {
        const char* what;
        void (*change)(const fs::path& file);
    } cases[] = {
        {"removed", [](const fs::path& file) { fs::remove(file); }},
        {"another sound",
         [](const fs::path& file) {
             // The replaced file is a valid WAV but a different one from the sound made at load,
             // which the first play must reject.
             fs::copy_file(fixture("second22050.wav"), file, fs::copy_options::overwrite_existing);
         }},
        {"no sound any more", [](const fs::path& file) { writeBytes(file, "not a sound"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::copy_file(fixture("effect44100.wav"), dir / "effect.wav");
        // Every case mounts its own folder and so gets a fresh driver, with no decoded buffers or
        // held sources left from an earlier case.
        mount(dir.path().string());
        RefPtr<ISound> definition = loadSound("effect.wav");
        ASSERT_NE(dynamic_cast<COpenALSound*>(definition.get()), nullptr);
        c.change(dir / "effect.wav");

        array<HeldLogLine> lines;
        Heard first;
        Heard second;
        {
            const LogMuteScope keep(&lines);
            // The expected samples are 100 zeros; only whether the instance played matters here.
            first = playAndListen(definition.get(), std::vector<float>(100));
            second = playAndListen(definition.get(), std::vector<float>(100));
        }
        EXPECT_FALSE(first.played);
        EXPECT_FALSE(second.played);
        // Exactly one warning across two plays: the failure is remembered, so the second play
        // neither decodes again nor logs.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, kLogWarning);
        EXPECT_EQ(narrow(lines[0].message), "Could not decode sound: effect.wav");
        EXPECT_LT(peakOf(renderFed(m_driver.get(), kRate / 10)), 1e-4f);
        EXPECT_EQ(m_driver->getDecodedBufferCount(), 0u);
        // The failed plays hand back any source they took.
        EXPECT_EQ(m_driver->getFreeSourceCount(), m_driver->getSourceCount());
    }
}

}  // namespace
}  // namespace vyk::test
