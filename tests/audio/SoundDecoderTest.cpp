/*
 * Tests the WAV and Ogg decoders that CSoundLoaderRegistry picks, and its WAV writer. Once per
 * suite, an external fixture script fills a temporary folder with sound files and raw sample
 * dumps. Decoded output is compared with those dumps, and written files are checked by reading
 * them back through sox. Header edge cases are built in memory with the WavBuilder helpers and
 * opened as memory files. A sink with limited room checks how the writer handles short writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/OggDecoder.h"
#include "engine/audio/SoundDecoder.h"
#include "engine/audio/WavDecoder.h"
#include "engine/io/DiskFile.h"
#include "engine/io/MemoryFile.h"
#include "tests/audio/WavBuilder.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;
using test::appendChunk;
using test::Bytes;
using test::formatBody;
using test::putU32;
using test::riff;

// A missing file reads as an empty byte vector, because the stream fails and the iterator range is
// empty.
Bytes readDiskFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeDiskFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

RefPtr<IReadFile> openDisk(const fs::path& path) {
    return RefPtr<IReadFile>::adopt(createReadFile(stringw(path.string().c_str())));
}

// A read stream over a copy of bytes, named name.
RefPtr<IReadFile> openMemory(const Bytes& bytes, const char* name) {
    // The buffer is one byte longer than the data, but only bytes.size() is passed on; memcpy is
    // skipped for empty input.
    auto* copy = new unsigned char[bytes.size() + 1];
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return RefPtr<IReadFile>::adopt(
        new CMemoryFile(copy, static_cast<int32_t>(bytes.size()), stringw(name), true));
}

// The buffer is sized from frames × frame bytes and filled 1000 frames at a time until it is full
// or a read returns 0 or less. It is then shrunk to what arrived; 11025 mono16 frames are read as
// eleven reads of 1000 and one of 25.
Bytes decodeAll(CSoundDecoder* decoder) {
    Bytes out(static_cast<size_t>(decoder->frames) * static_cast<size_t>(decoder->getFrameBytes()));
    // Odd-sized pieces, so reads that end inside the data are exercised too.
    size_t done = 0;
    while (done < out.size()) {
        const int32_t frames = decoder->read(out.data() + done, 1000);
        if (frames <= 0) break;
        done += static_cast<size_t>(frames) * static_cast<size_t>(decoder->getFrameBytes());
    }
    out.resize(done);
    return out;
}

// The byte pattern i*7+3 (mod 256) shifts every byte, so a skipped or misplaced byte breaks
// equality. 400 bytes are 200 frames of 16-bit mono, 100 of 16-bit stereo and 400 of 8-bit mono.
Bytes samples(size_t count) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

class SoundDecoderTest : public ::testing::Test {
protected:
    // The script's exit status is stored rather than asserted, because SetUp checks it for each
    // test.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        const fs::path script = VYK_SOUND_FIXTURE_SCRIPT;
        // The script path and the target folder are each quoted for the shell.
        const std::string command =
            "bash '" + script.string() + "' '" + s_dir->path().string() + "'";
        s_scriptResult = std::system(command.c_str());
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // A failed ASSERT in SetUp skips the test body, so no test runs on missing fixtures.
    void SetUp() override { ASSERT_EQ(s_scriptResult, 0) << "the sound fixture script failed"; }

    static fs::path fixture(const std::string& name) { return s_dir->path() / name; }

    // Returns null when the file can't be opened or when no loader accepts it; the EXPECT records
    // which file it was.
    RefPtr<CSoundDecoder> decode(const std::string& name) {
        const RefPtr<IReadFile> file = openDisk(fixture(name));
        EXPECT_TRUE(file) << name;
        if (!file) return {};
        return RefPtr<CSoundDecoder>::adopt(m_registry.createDecoder(file.get(), NameKey()));
    }

    static std::unique_ptr<test::TempDir> s_dir;
    static int s_scriptResult;
    CSoundLoaderRegistry m_registry;
};

std::unique_ptr<test::TempDir> SoundDecoderTest::s_dir;
// Starts at -1, so SetUp fails if the suite setup never ran the script.
int SoundDecoderTest::s_scriptResult = -1;

struct WavCase {
    const char* name;
    int32_t channels;
    int32_t frequency;
    int32_t format;
};

// gtest prints the case name instead of the struct's bytes in failure messages.
void PrintTo(const WavCase& c, std::ostream* out) {
    *out << c.name;
}

class WavFixtureTest : public SoundDecoderTest, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavFixtureTest, DecodesTheSamplesSoxWrote) {
    const WavCase& c = GetParam();
    const RefPtr<CSoundDecoder> decoder = decode(std::string(c.name) + ".wav");
    ASSERT_TRUE(decoder);
    EXPECT_NE(dynamic_cast<CWavDecoder*>(decoder.get()), nullptr);
    EXPECT_EQ(decoder->channels, c.channels);
    EXPECT_EQ(decoder->frequency, c.frequency);
    EXPECT_EQ(decoder->format, c.format);
    const Bytes raw = readDiskFile(fixture(std::string(c.name) + ".raw"));
    // The reported frame count, times the frame size, must equal the size of the raw dump sox
    // wrote.
    EXPECT_EQ(static_cast<size_t>(decoder->frames) * decoder->getFrameBytes(), raw.size());
    EXPECT_EQ(decodeAll(decoder.get()), raw);
    // After a rewind the same samples come again.
    ASSERT_TRUE(decoder->rewind());
    EXPECT_EQ(decodeAll(decoder.get()), raw);
}

// The fourth argument names each instance after its case, for example
// Layouts/WavFixtureTest.DecodesTheSamplesSoxWrote/mono16.
INSTANTIATE_TEST_SUITE_P(Layouts, WavFixtureTest,
                         ::testing::Values(WavCase{"mono16", 1, 22050, kSoundFormatMono16},
                                           WavCase{"stereo16", 2, 44100, kSoundFormatStereo16},
                                           WavCase{"mono8", 1, 11025, kSoundFormatMono8},
                                           WavCase{"stereo8", 2, 22050, kSoundFormatStereo8}),
                         [](const auto& param) { return std::string(param.param.name); });

// Ogg Vorbis is lossy: the decoded samples follow the source closely, not exactly.
TEST_F(SoundDecoderTest, OggDecodesCloseToItsSource) {
    for (const char* name : {"mono16", "stereo16"}) {
        SCOPED_TRACE(name);
        const RefPtr<CSoundDecoder> decoder = decode(std::string(name) + ".ogg");
        ASSERT_TRUE(decoder);
        EXPECT_NE(dynamic_cast<COggDecoder*>(decoder.get()), nullptr);
        const Bytes raw = readDiskFile(fixture(std::string(name) + ".raw"));
        EXPECT_EQ(static_cast<size_t>(decoder->frames) * decoder->getFrameBytes(), raw.size());
        const Bytes decoded = decodeAll(decoder.get());
        ASSERT_EQ(decoded.size(), raw.size());
        double error = 0.0;
        double worst = 0.0;
        // Both buffers are read as little-endian int16 pairs, and count covers every channel's
        // samples.
        const size_t count = raw.size() / 2;
        for (size_t i = 0; i < count; ++i) {
            const auto a = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
            const auto b = static_cast<int16_t>(decoded[2 * i] | (decoded[2 * i + 1] << 8));
            const double d = static_cast<double>(a) - b;
            error += d * d;
            worst = std::max(worst, std::fabs(d));
        }
        // RMS error must stay under 1% of full scale (327.68), and the worst single sample under
        // 10% (3276.8).
        EXPECT_LT(std::sqrt(error / static_cast<double>(count)), 0.01 * 32768) << "RMS error";
        EXPECT_LT(worst, 0.1 * 32768);
        ASSERT_TRUE(decoder->rewind());
        // Decoding after a rewind must repeat the first decode exactly, even though it differs
        // from the source.
        EXPECT_EQ(decodeAll(decoder.get()), decoded);
    }
}

TEST_F(SoundDecoderTest, ExtensionFirstThenContent) {
    // Capitals: the extension is lower-cased before the loaders are asked.
    RefPtr<CSoundDecoder> decoder = decode("LOUD.OGG");
    ASSERT_TRUE(decoder);
    EXPECT_NE(dynamic_cast<COggDecoder*>(decoder.get()), nullptr);
    // No extension: the probes recognise the content.
    decoder = decode("noextension");
    ASSERT_TRUE(decoder);
    EXPECT_NE(dynamic_cast<CWavDecoder*>(decoder.get()), nullptr);
    decoder = decode("oggnoextension");
    ASSERT_TRUE(decoder);
    EXPECT_NE(dynamic_cast<COggDecoder*>(decoder.get()), nullptr);
    // A WAV file named .ogg is still read, through the probe.
    const RefPtr<IReadFile> wavAsOgg = openMemory(readDiskFile(fixture("mono16.wav")), "x.ogg");
    decoder = RefPtr<CSoundDecoder>::adopt(m_registry.createDecoder(wavAsOgg.get(), NameKey()));
    ASSERT_TRUE(decoder);
    // The frame count shows the bytes were parsed as WAV data, not merely accepted.
    EXPECT_EQ(decoder->frames, 11025);
}

TEST_F(SoundDecoderTest, CutOffAndDamagedFilesNeverReadPastTheirData) {
    // The WAV header promises 22050 bytes; the file holds 3000 - 44.
    RefPtr<CSoundDecoder> decoder = decode("truncated.wav");
    ASSERT_TRUE(decoder);
    // 2956 data bytes at two bytes per frame give 1478 frames, counted from what the file holds
    // rather than from the header.
    EXPECT_EQ(decoder->frames, (3000 - 44) / 2);
    EXPECT_EQ(decodeAll(decoder.get()).size(), static_cast<size_t>(3000 - 44));
    // A cut-off Ogg file has no known length: unusable.
    EXPECT_FALSE(decode("truncated.ogg"));
    // A damaged one may or may not open; whatever it yields is bounded.
    decoder = decode("damaged.ogg");
    if (decoder) {
        // The bound is 176400 bytes, one second at four bytes per frame and 44100 frames.
        EXPECT_LE(decodeAll(decoder.get()).size(), 44100u * 4u);
    }
}

struct HeaderCase {
    const char* what;
    Bytes file;
    int32_t frames;  // 0: refused
};

// Each case pairs a whole in-memory file with the frame count expected from 400 data bytes, or 0
// when it must be refused.
std::vector<HeaderCase> headerCases() {
    const Bytes data = samples(400);
    std::vector<HeaderCase> cases;
    cases.push_back(
        {"plain", riff({{"fmt ", formatBody(16, 1, 1, 8000, 16)}, {"data", data}}), 200});
    cases.push_back(
        {"fmt18", riff({{"fmt ", formatBody(18, 1, 1, 8000, 16)}, {"data", data}}), 200});
    // A format chunk declared as 18 bytes is accepted, while one declared as 50 is refused.
    cases.push_back({"fmt50", riff({{"fmt ", formatBody(50, 1, 1, 8000, 16)}, {"data", data}}), 0});
    // A format chunk too short to hold its fields describes nothing.
    Bytes shortFormat = formatBody(16, 1, 1, 8000, 16);
    shortFormat.resize(14);
    cases.push_back({"fmt14", riff({{"fmt ", shortFormat}, {"data", data}}), 0});
    // Extensible headers (tag 0xFFFE) are accepted for the two layouts given here. They are
    // refused for the third layout and when the format chunk is only 24 bytes.
    cases.push_back({"extensibleMono",
                     riff({{"fmt ", formatBody(40, 0xFFFE, 1, 8000, 16, 4)}, {"data", data}}),
                     200});
    cases.push_back({"extensibleStereo",
                     riff({{"fmt ", formatBody(40, 0xFFFE, 2, 8000, 16, 3)}, {"data", data}}),
                     100});
    cases.push_back({"extensibleOtherLayout",
                     riff({{"fmt ", formatBody(40, 0xFFFE, 2, 8000, 16, 0x30)}, {"data", data}}),
                     0});
    cases.push_back({"extensibleShort",
                     riff({{"fmt ", formatBody(24, 0xFFFE, 1, 8000, 16, 4)}, {"data", data}}), 0});
    cases.push_back(
        {"threeChannels", riff({{"fmt ", formatBody(16, 1, 3, 8000, 16)}, {"data", data}}), 0});
    cases.push_back({"rateZero", riff({{"fmt ", formatBody(16, 1, 1, 0, 16)}, {"data", data}}), 0});
    cases.push_back(
        {"bits24", riff({{"fmt ", formatBody(16, 1, 1, 8000, 24)}, {"data", data}}), 0});
    cases.push_back(
        {"compressed", riff({{"fmt ", formatBody(16, 2, 1, 8000, 16)}, {"data", data}}), 0});
    // A three-byte chunk before the data must be stepped over for the data to be found; 8-bit mono
    // gives 400 frames.
    cases.push_back(
        {"oddChunkBeforeData",
         riff({{"fmt ", formatBody(16, 1, 1, 8000, 8)}, {"LIST", Bytes(3, 'x')}, {"data", data}}),
         400});
    // Chunk ids written in capitals are still matched.
    cases.push_back(
        {"lowerCaseIds", riff({{"FMT ", formatBody(16, 1, 1, 8000, 16)}, {"DATA", data}}), 200});
    cases.push_back({"noData", riff({{"fmt ", formatBody(16, 1, 1, 8000, 16)}}), 0});
    // A twelve-byte RIFF header whose form type is not WAVE.
    cases.push_back({"notWave", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, 0});
    // The data chunk claims 4 GiB; only what is there counts.
    Bytes huge = riff({{"fmt ", formatBody(16, 1, 1, 8000, 16)}});
    // The declared size overrides the real length; only the 400 bytes present count, which gives
    // 200 frames.
    appendChunk(huge, "data", data, 0xFFFFFFF0u);
    cases.push_back({"dataSizeBeyondTheFile", huge, 200});
    return cases;
}

TEST(WavHeaderTest, ChecksEveryFieldItUses) {
    CSoundLoaderRegistry registry;
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.what);
        const RefPtr<IReadFile> file = openMemory(c.file, "case.wav");
        const RefPtr<CSoundDecoder> decoder =
            RefPtr<CSoundDecoder>::adopt(registry.createDecoder(file.get(), NameKey()));
        // A refused file yields a null decoder, which maps to 0 frames.
        EXPECT_EQ(decoder ? decoder->frames : 0, c.frames);
    }
}

// 100 bytes of 8-bit mono are 100 frames, followed by a junk chunk. The first read must return
// exactly the data and the next one nothing, so no junk bytes leak in.
TEST(WavHeaderTest, StreamedDataStopsAtTheEndOfTheDataChunk) {
    const Bytes data = samples(100);
    Bytes file =
        riff({{"fmt ", formatBody(16, 1, 1, 8000, 8)}, {"data", data}, {"junk", Bytes(64, 0xEE)}});
    const RefPtr<IReadFile> stream = openMemory(file, "after.wav");
    CSoundLoaderRegistry registry;
    const RefPtr<CSoundDecoder> decoder =
        RefPtr<CSoundDecoder>::adopt(registry.createDecoder(stream.get(), NameKey()));
    ASSERT_TRUE(decoder);
    Bytes out(1000);
    EXPECT_EQ(decoder->read(out.data(), 1000), 100);
    out.resize(100);
    EXPECT_EQ(out, data);
    EXPECT_EQ(decoder->read(out.data(), 1000), 0);
}

// What the writer produces is read back by sox.
TEST_F(SoundDecoderTest, WriterOutputReadsBackThroughSox) {
    RefPtr<CSoundDecoder> decoder = decode("second22050.wav");
    ASSERT_TRUE(decoder);
    const fs::path out = fixture("written.wav");
    ASSERT_TRUE(m_registry.writeSoundFile(stringw(out.string().c_str()), decoder.get()));
    const Bytes written = readDiskFile(out);
    // A 44-byte header plus 44100 data bytes.
    ASSERT_EQ(written.size(), 44u + 44100u);
    // The RIFF size field at bytes 4 to 7 (little-endian) is the file size minus 8: 44144 − 8 =
    // 44136.
    EXPECT_EQ(written[4] | (written[5] << 8) | (written[6] << 16) | (written[7] << 24), 44136);

    const fs::path raw = fixture("written.raw");
    const std::string command = "sox '" + out.string() + "' -t raw '" + raw.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readDiskFile(raw), readDiskFile(fixture("second22050.raw")));

    // Stereo 8-bit as well.
    decoder = decode("stereo8.wav");
    ASSERT_TRUE(decoder);
    const fs::path out8 = fixture("written8.wav");
    ASSERT_TRUE(m_registry.writeSoundFile(stringw(out8.string().c_str()), decoder.get()));
    // soxi -c prints the channel count, and grep -qx exits with 0 only when a line is exactly "2".
    const std::string info = "soxi -c '" + out8.string() + "' | grep -qx 2";
    EXPECT_EQ(std::system(info.c_str()), 0);
    const fs::path raw8 = fixture("written8.raw");
    ASSERT_EQ(std::system(("sox '" + out8.string() + "' -t raw '" + raw8.string() + "'").c_str()),
              0);
    EXPECT_EQ(readDiskFile(raw8), readDiskFile(fixture("stereo8.raw")));
}

// A sink that takes only so many bytes.
class ShortWriteFile : public IWriteFile {
public:
    // Total writes are capped at room bytes; a write past the cap is partly taken or returns 0,
    // and seeking always fails.
    explicit ShortWriteFile(int32_t room) : m_room(room) {}
    int32_t write(const void*, int32_t count) override {
        const int32_t taken = std::max(0, std::min(count, m_room));
        m_room -= taken;
        m_position += taken;
        return taken;
    }
    bool seek(int32_t, bool) override { return false; }
    int32_t getPos() const override { return m_position; }
    const stringw& getFileName() const override { return m_name; }

private:
    int32_t m_room;
    int32_t m_position = 0;
    stringw m_name{"short.wav"};
};

TEST_F(SoundDecoderTest, WriterReportsFailedAndShortWrites) {
    const RefPtr<CSoundDecoder> decoder = decode("mono16.wav");
    ASSERT_TRUE(decoder);
    test::LogFileCapture log;
    // Room of 0 takes nothing, 20 cuts the 44-byte header, 44 holds only the header, and 5000 cuts
    // the data. Each of these must count as a failure.
    for (int32_t room : {0, 20, 44, 5000}) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(decoder->rewind());
        const RefPtr<ShortWriteFile> sink = RefPtr<ShortWriteFile>::adopt(new ShortWriteFile(room));
        EXPECT_FALSE(m_registry.writeSound(sink.get(), decoder.get()));
    }
    // Checked once after the loop, so it only shows that at least one of the failures was logged.
    EXPECT_TRUE(log.contains("Could not write sound file short.wav"));

    // A folder that does not exist: nothing is written and the failure is reported.
    ASSERT_TRUE(decoder->rewind());
    const fs::path missing = fixture("no/such/folder/out.wav");
    EXPECT_FALSE(m_registry.writeSoundFile(stringw(missing.string().c_str()), decoder.get()));
    // A failed open must leave no file at that path.
    EXPECT_FALSE(fs::exists(missing));

    // A decoder that ends before its frame count is a failure, not a short file; the old file
    // stays as it was.
    const fs::path target = fixture("kept.wav");
    writeDiskFile(target, Bytes{'o', 'l', 'd'});
    ASSERT_TRUE(decoder->rewind());
    Bytes skip(20000);
    // Reading 10000 frames (20000 bytes at two bytes per frame) leaves 1025 of the 11025 frames
    // that were announced, so the writer runs out early.
    decoder->read(skip.data(), 10000);
    EXPECT_FALSE(m_registry.writeSoundFile(stringw(target.string().c_str()), decoder.get()));
    // The failed write must not replace the existing three-byte file.
    EXPECT_EQ(readDiskFile(target), (Bytes{'o', 'l', 'd'}));
}

TEST(SoundLoaderRegistryTest, HoldsTheWavAndOggLoadersAndTheWavWriter) {
    CSoundLoaderRegistry registry;
    // Exactly one WAV loader and one Ogg loader, and a single writer.
    EXPECT_EQ(registry.getLoaderCount(), 2u);
    EXPECT_EQ(registry.getWriterCount(), 1u);
    EXPECT_EQ(registry.createDecoder(nullptr, NameKey()), nullptr);
    const RefPtr<IReadFile> empty = openMemory(Bytes{}, "empty.ogg");
    EXPECT_EQ(registry.createDecoder(empty.get(), NameKey()), nullptr);
    CWavWriter writer;
    // A name ending in .wav.tmp counts as writable, while .ogg does not.
    EXPECT_TRUE(writer.isWritableName(stringw("a.wav.tmp")));
    EXPECT_FALSE(writer.isWritableName(stringw("a.ogg")));
}

}  // namespace
}  // namespace vyk
