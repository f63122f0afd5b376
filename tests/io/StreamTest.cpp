/*
 * Checks the engine's stream classes: a memory file over a caller's block, a growable virtual file
 * built from fixed-size blocks, a sub-stream that exposes a window of a parent stream, and read
 * and write files on disk. The pattern helper supplies bytes that are easy to tell apart.
 * PatternStream acts as a sub-stream's parent, so window arithmetic near 2^31 - 1 can be checked
 * without that much data. Each test builds its own objects and releases reference-counted ones
 * with drop, whose result shows whether the last reference went.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "engine/io/DiskFile.h"
#include "engine/io/MemoryFile.h"
#include "engine/io/SubStream.h"
#include "engine/io/VirtualFile.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

// Byte i is (seed + 7i + 1) mod 256, so with seed 0 the bytes start 1, 8, 15, 22. Neighbouring
// bytes differ and different seeds give different runs, so a byte copied to the wrong place shows
// up in a comparison.
std::vector<uint8_t> pattern(size_t n, uint8_t seed = 0) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + 1);
    return bytes;
}

// A parent stream that pretends to be as large as asked (byte i is i & 0xFF) and records where
// it was last sought to, so that a window's reads can be checked without gigabytes of data.
class PatternStream : public IReadFile {
public:
    // refuseSeeks makes every seek fail, modelling a parent that cannot seek.
    explicit PatternStream(int32_t size, bool refuseSeeks = false)
        : m_size(size), m_refuseSeeks(refuseSeeks) {}

    int32_t read(void* buffer, int32_t count) override {
        // The limit is computed in 64 bits so a count of INT32_MAX cannot overflow. With size
        // 1000, position 990 and count 80, n is 10.
        const int64_t n = std::min<int64_t>(count, int64_t{m_size} - m_position);
        // A negative count, or a position at the end, gives n <= 0, so nothing is read or counted.
        if (n <= 0) return 0;
        auto* out = static_cast<uint8_t*>(buffer);
        for (int64_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>((m_position + i) & 0xFF);
        m_position += static_cast<int32_t>(n);
        m_bytesRead += n;
        return static_cast<int32_t>(n);
    }
    bool seek(int32_t position, bool relative) override {
        // The target is computed in 64 bits so relative seeks by INT32_MAX or INT32_MIN cannot
        // wrap before the range check.
        const int64_t target = int64_t{position} + (relative ? m_position : 0);
        // Targets outside 0..size, and every seek when m_refuseSeeks is set, fail and leave both
        // the position and m_lastSeek as they were.
        if (m_refuseSeeks || target < 0 || target > m_size) return false;
        m_position = static_cast<int32_t>(target);
        // Only successful seeks are recorded, so a test can read back the parent offset that a
        // window last asked for.
        m_lastSeek = m_position;
        return true;
    }
    int32_t getSize() const override { return m_size; }
    int32_t getPos() const override { return m_position; }
    const stringw& getFileName() const override { return m_name; }

    int32_t m_size;
    bool m_refuseSeeks;
    int32_t m_position = 0;
    // Stays -1 until the first successful seek.
    int32_t m_lastSeek = -1;
    // Running total of bytes handed out, used to show that a window read nothing.
    int64_t m_bytesRead = 0;
    stringw m_name{u"pattern"};
};

// --- memory file ---------------------------------------------------------------------------

TEST(MemoryFileTest, SeekAcceptsZeroToSizeAndKeepsPositionOtherwise) {
    std::vector<uint8_t> block = pattern(10);
    CMemoryFile file(block.data(), 10, u"mem", false);

    struct Row {
        int32_t start;
        int32_t offset;
        bool relative;
        bool ok;
        int32_t pos;
    };
    // Each row first seeks absolutely to start, then seeks by offset. The file is 10 bytes, so
    // only targets 0 through 10 succeed, and a failed seek leaves the position at start. 4 + 6
    // relative lands exactly on 10 and succeeds, 4 + 7 would be 11 and fails, and 9 + INT32_MAX
    // checks that the sum does not wrap into range.
    const Row rows[] = {
        {0, 10, false, true, 10},       {0, 11, false, false, 0}, {0, -1, false, false, 0},
        {4, 3, true, true, 7},          {4, -4, true, true, 0},   {4, -5, true, false, 4},
        {4, 7, true, false, 4},         {4, 6, true, true, 10},   {9, INT32_MAX, true, false, 9},
        {3, INT32_MIN, true, false, 3},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(file.seek(row.start, false));
        EXPECT_EQ(file.seek(row.offset, row.relative), row.ok)
            << row.start << " + " << row.offset << " relative " << row.relative;
        EXPECT_EQ(file.getPos(), row.pos) << row.start << " + " << row.offset;
    }

    // At the end a read returns 0 and leaves the position where it was.
    uint8_t out[4] = {};
    ASSERT_TRUE(file.seek(10, false));
    EXPECT_EQ(file.read(out, 4), 0);
    EXPECT_EQ(file.getPos(), 10);
}

TEST(MemoryFileTest, ReadsAndWritesAreCutAtTheBlockEnd) {
    // The 0xEE filler marks bytes that the write must not reach.
    std::vector<uint8_t> block(8, 0xEE);
    CMemoryFile file(block.data(), 8, u"mem", false);
    IWriteFile* writer = &file;
    IReadFile* reader = &file;

    const std::vector<uint8_t> data = pattern(12);
    ASSERT_TRUE(writer->seek(5, false));
    // From position 5 only 3 of the 8 bytes remain, so the 12-byte write is cut to 3 and the block
    // does not grow.
    EXPECT_EQ(writer->write(data.data(), 12), 3);
    EXPECT_EQ(reader->getSize(), 8);
    EXPECT_EQ(writer->getPos(), 8);
    // At the block end even a one-byte write gives 0.
    EXPECT_EQ(writer->write(data.data(), 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 5, block.end()),
              std::vector<uint8_t>(data.begin(), data.begin() + 3));

    // Both interfaces move the one position over the one block.
    ASSERT_TRUE(reader->seek(4, false));
    uint8_t out[16] = {};
    // From 4 only 4 bytes remain: byte 4 still holds filler and byte 5 holds the first byte
    // written.
    EXPECT_EQ(reader->read(out, 16), 4);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[1], data[0]);
    // A negative count reads nothing and keeps the position at the end.
    EXPECT_EQ(reader->read(out, -3), 0);
    EXPECT_EQ(reader->getPos(), 8);
}

TEST(MemoryFileTest, BlockIsFreedOnlyWhenAsked) {
    std::vector<uint8_t> callers = pattern(16);
    // The copy lets the test compare the caller's block after a non-owning file is dropped.
    const std::vector<uint8_t> copy = callers;
    auto* kept = new CMemoryFile(callers.data(), 16, u"kept", false);
    kept->drop();
    EXPECT_EQ(callers, copy);

    // Under the sanitizers a block that is not freed shows as a leak.
    auto* owned = new uint8_t[16];
    // With the last argument true the file takes the new[] block. drop returning true shows this
    // was the last reference.
    auto* freed = new CMemoryFile(owned, 16, u"owned", true);
    EXPECT_TRUE(freed->drop());
}

TEST(MemoryFileTest, BothInterfacesShareOneReferenceCount) {
    std::vector<uint8_t> block(4);
    auto* file = new CMemoryFile(block.data(), 4, u"mem", false);
    IReadFile* reader = file;
    IWriteFile* writer = file;
    // A grab through the read side is visible through the write side. The first drop therefore
    // leaves one reference, and the second releases the file.
    reader->grab();
    EXPECT_EQ(writer->getReferenceCount(), 2);
    EXPECT_FALSE(writer->drop());
    EXPECT_TRUE(reader->drop());
}

// --- virtual file --------------------------------------------------------------------------

TEST(VirtualFileTest, WriteThatFillsTheBlocksExactlyAddsOneMore) {
    CVirtualFile file(u"virtual", 16);
    EXPECT_EQ(file.getBlockCount(), 0u);
    const std::vector<uint8_t> data = pattern(16);
    EXPECT_EQ(file.write(data.data(), 16), 16);
    // Sixteen bytes fill the first block exactly, yet the file reports a second block, while the
    // size stays 16.
    EXPECT_EQ(file.getBlockCount(), 2u);
    EXPECT_EQ(file.getSize(), 16);

    ASSERT_TRUE(file.seek(0, false));
    std::vector<uint8_t> out(16);
    EXPECT_EQ(file.read(out.data(), 16), 16);
    EXPECT_EQ(out, data);
    // A zero-length write writes nothing and leaves the size unchanged.
    EXPECT_EQ(file.write(data.data(), 0), 0);
    EXPECT_EQ(file.getSize(), 16);
}

TEST(VirtualFileTest, WritesAcrossBlocksAndOverwritesInPlace) {
    CVirtualFile file(u"virtual", 16);
    const std::vector<uint8_t> first = pattern(5, 1);
    const std::vector<uint8_t> second = pattern(35, 2);  // from 5 to 40: blocks 0, 1 and 2
    ASSERT_EQ(file.write(first.data(), 5), 5);
    ASSERT_EQ(file.write(second.data(), 35), 35);
    EXPECT_EQ(file.getPos(), 40);
    EXPECT_EQ(file.getSize(), 40);
    // Bytes 0..39 touch block 0 (0..15), block 1 (16..31) and block 2 (32..47). Since 40 is not a
    // multiple of 16, no extra block appears.
    EXPECT_EQ(file.getBlockCount(), 3u);

    const std::vector<uint8_t> patch = pattern(20, 3);  // 10..30 spans two block edges
    ASSERT_TRUE(file.seek(10, false));
    // Overwriting inside the file keeps the size at 40 and moves the position to the end of the
    // patch.
    ASSERT_EQ(file.write(patch.data(), 20), 20);
    EXPECT_EQ(file.getPos(), 30);
    EXPECT_EQ(file.getSize(), 40);

    std::vector<uint8_t> expected(first);
    expected.insert(expected.end(), second.begin(), second.end());
    std::copy(patch.begin(), patch.end(), expected.begin() + 10);
    std::vector<uint8_t> out(64);
    // From 30, a relative seek of -30 returns to 0.
    ASSERT_TRUE(file.seek(-30, true));
    EXPECT_EQ(file.getPos(), 0);
    // Of the 64 bytes asked for, only the 40 that exist come back.
    EXPECT_EQ(file.read(out.data(), 64), 40);
    out.resize(40);
    EXPECT_EQ(out, expected);

    // A seek past the size fails, and so does a relative seek whose target would overflow. Both
    // leave the position at 40.
    EXPECT_FALSE(file.seek(41, false));
    EXPECT_FALSE(file.seek(INT32_MAX, true));
    EXPECT_EQ(file.getPos(), 40);
}

TEST(VirtualFileTest, ManyBlocksReadBackThroughTheReadSide) {
    // A block size of 3 spreads the 1000 bytes over hundreds of blocks, and 7-byte writes straddle
    // block edges. The final write carries 6 bytes, because 994 is the last multiple of 7 below
    // 1000.
    auto* file = new CVirtualFile(u"virtual", 3);
    const std::vector<uint8_t> data = pattern(1000);
    for (size_t i = 0; i < data.size(); i += 7) {
        const auto n = static_cast<int32_t>(std::min<size_t>(7, data.size() - i));
        ASSERT_EQ(static_cast<IWriteFile*>(file)->write(data.data() + i, n), n);
    }
    IReadFile* reader = file;
    ASSERT_TRUE(reader->seek(0, false));
    std::vector<uint8_t> out(1000);
    EXPECT_EQ(reader->read(out.data(), 1000), 1000);
    EXPECT_EQ(out, data);
    // The file was created with new and never grabbed, so this drop releases it.
    EXPECT_TRUE(reader->drop());
}

// --- sub-stream ----------------------------------------------------------------------------

TEST(SubStreamTest, SeeksClampIntoTheWindow) {
    PatternStream parent(1000);
    // A 50-byte window starting at parent offset 100.
    CSubStream* sub = createSubStream(u"sub", &parent, 100, 50);
    EXPECT_EQ(sub->getSize(), 50);
    // Seeks past either end still return true but clamp: 80 becomes 50 and -5 becomes 0.
    EXPECT_TRUE(sub->seek(80, false));
    EXPECT_EQ(sub->getPos(), 50);
    EXPECT_TRUE(sub->seek(-5, false));
    EXPECT_EQ(sub->getPos(), 0);
    EXPECT_TRUE(sub->seek(30, false));
    // From 30, relative seeks by INT32_MAX and INT32_MIN clamp to the window ends instead of
    // wrapping.
    EXPECT_TRUE(sub->seek(INT32_MAX, true));
    EXPECT_EQ(sub->getPos(), 50);
    EXPECT_TRUE(sub->seek(INT32_MIN, true));
    EXPECT_EQ(sub->getPos(), 0);
    sub->drop();
}

TEST(SubStreamTest, ReadStopsAtTheWindowEndAndSeeksTheParentFirst) {
    PatternStream parent(1000);
    CSubStream* sub = createSubStream(u"sub", &parent, 100, 50);
    ASSERT_TRUE(sub->seek(40, false));
    parent.seek(0, false);  // someone else moved the shared parent meanwhile
    uint8_t out[80] = {};
    // From window position 40 only 10 bytes remain, so the 80-byte request gives 10.
    EXPECT_EQ(sub->read(out, 80), 10);
    // The window seeks the parent to 100 + 40 before reading, instead of relying on the parent's
    // current position, which is 0 here.
    EXPECT_EQ(parent.m_lastSeek, 140);
    // PatternStream bytes equal their offsets, so parent offsets 140 through 149 come back as the
    // values 140 to 149.
    EXPECT_EQ(out[0], 140);
    EXPECT_EQ(out[9], 149);
    EXPECT_EQ(sub->getPos(), 50);
    EXPECT_EQ(sub->read(out, 80), 0);
    sub->drop();
}

TEST(SubStreamTest, HugeCountsAndWindowsDoNotWrapAround) {
    PatternStream parent(INT32_MAX);
    uint8_t out[64] = {};

    // start + count passes 2^31 - 1: the whole rest of the window, not nothing.
    CSubStream* sub = createSubStream(u"sub", &parent, 100, 50);
    // The 64-byte buffer is enough because the window caps the count at 50.
    EXPECT_EQ(sub->read(out, INT32_MAX), 50);
    EXPECT_EQ(out[0], 100);
    sub->drop();

    // A window reaching past 2^31 - 1 ends there.
    sub = createSubStream(u"high", &parent, INT32_MAX - 10, 100);
    // Start INT32_MAX - 10 plus size 100 would pass 2^31 - 1, so the window is trimmed to 10
    // bytes.
    EXPECT_EQ(sub->getSize(), 10);
    ASSERT_TRUE(sub->seek(5, false));
    EXPECT_EQ(sub->read(out, INT32_MAX), 5);
    // Window position 5 maps to parent offset (INT32_MAX - 10) + 5.
    EXPECT_EQ(parent.m_lastSeek, INT32_MAX - 5);
    EXPECT_EQ(sub->getPos(), 10);
    sub->drop();

    // A negative start or size gives only the addressable part.
    sub = createSubStream(u"low", &parent, -10, 20);
    // Start -10 with size 20 covers parent offsets -10..9. Only 0..9 exist, so the window holds 10
    // bytes beginning at parent offset 0.
    EXPECT_EQ(sub->getSize(), 10);
    EXPECT_EQ(sub->read(out, 64), 10);
    EXPECT_EQ(out[0], 0);
    sub->drop();
    sub = createSubStream(u"negative", &parent, 10, -20);
    EXPECT_EQ(sub->getSize(), 0);
    EXPECT_EQ(sub->read(out, 64), 0);
    sub->drop();
}

TEST(SubStreamTest, ParentThatCannotSeekGivesNothing) {
    PatternStream parent(1000, true);
    CSubStream* sub = createSubStream(u"sub", &parent, 100, 50);
    uint8_t out[8] = {};
    // When the parent refuses the seek, nothing is read from the parent and the window keeps its
    // position at 0.
    EXPECT_EQ(sub->read(out, 8), 0);
    EXPECT_EQ(parent.m_bytesRead, 0);
    EXPECT_EQ(sub->getPos(), 0);
    sub->drop();
}

TEST(SubStreamTest, NullParentIsAnEmptyWindow) {
    CSubStream* sub = createSubStream(u"none", nullptr, 100, 50);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getSize(), 0);
    // Without a parent, a seek to 10 still returns true but clamps to 0 in the empty window.
    EXPECT_TRUE(sub->seek(10, false));
    EXPECT_EQ(sub->getPos(), 0);
    uint8_t out[8] = {};
    EXPECT_EQ(sub->read(out, 8), 0);
    EXPECT_EQ(sub->getFileName(), stringw(u"none"));
    sub->drop();
}

TEST(SubStreamTest, WindowKeepsItsParentAlive) {
    std::vector<uint8_t> block = pattern(64);
    auto* parent = new CMemoryFile(block.data(), 64, u"parent", false);
    CSubStream* sub = createSubStream(u"sub", parent, 8, 8);
    // Creating the window took a second reference on the parent.
    EXPECT_EQ(parent->getReferenceCount(), 2);
    EXPECT_FALSE(parent->drop());
    uint8_t out[8] = {};
    // With the creator's reference gone, the window still reads parent byte 8 onward.
    EXPECT_EQ(sub->read(out, 8), 8);
    EXPECT_EQ(out[0], block[8]);
    // drop returns true: this was the window's last reference.
    EXPECT_TRUE(sub->drop());
}

// --- disk files ----------------------------------------------------------------------------

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DiskFileTest, MissingEmptyOrFolderNamesGiveNull) {
    test::TempDir dir;
    const stringw folder = stringw::fromChars(dir.path().c_str());
    const stringw missing = stringw::fromChars((dir / "missing.bin").c_str());
    // Reading fails for an empty name, a missing file and a folder. Writing fails for an empty
    // name, a folder and a path whose folders do not exist.
    EXPECT_EQ(createReadFile(stringw()), nullptr);
    EXPECT_EQ(createReadFile(missing), nullptr);
    EXPECT_EQ(createReadFile(folder), nullptr);
    EXPECT_EQ(createWriteFile(stringw(), false), nullptr);
    EXPECT_EQ(createWriteFile(folder, false), nullptr);
    EXPECT_EQ(createWriteFile(stringw::fromChars((dir / "no/such/folder.bin").c_str()), false),
              nullptr);

    // A file object built on a missing name reports that it is not open, reads 0 bytes and refuses
    // seeks.
    CReadFile closed(missing);
    uint8_t out[4];
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.read(out, 4), 0);
    EXPECT_FALSE(closed.seek(0, false));
}

TEST(DiskFileTest, WideNamesAreUtf8OnDiskAndContentRoundTrips) {
    test::TempDir dir;
    // "é" and a character outside the BMP, as UTF-16.
    const stringw name = stringw::plus(stringw::fromChars(dir.path().c_str()),
                                       stringw(u"/caf\u00e9-\U0001F600.bin"));
    const std::vector<uint8_t> data = pattern(300);

    IWriteFile* writer = createWriteFile(name, false);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->getFileName(), name);
    EXPECT_EQ(writer->write(data.data(), 300), 300);
    EXPECT_EQ(writer->getPos(), 300);
    writer->drop();
    // On disk the file carries the UTF-8 form of the UTF-16 name.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / u8"caf\u00e9-\U0001F600.bin"));

    IReadFile* reader = createReadFile(name);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getSize(), 300);
    EXPECT_EQ(reader->getPos(), 0);
    // An absolute seek to 100 followed by a relative seek of 50 lands at 150.
    ASSERT_TRUE(reader->seek(100, false));
    ASSERT_TRUE(reader->seek(50, true));
    EXPECT_EQ(reader->getPos(), 150);
    std::vector<uint8_t> out(400);
    // Only 150 of the 400 requested bytes remain.
    EXPECT_EQ(reader->read(out.data(), 400), 150);
    EXPECT_TRUE(std::equal(data.begin() + 150, data.end(), out.begin()));
    EXPECT_EQ(reader->read(out.data(), 400), 0);
    // At the end a read gives 0, and a negative absolute seek fails.
    EXPECT_FALSE(reader->seek(-1, false));
    reader->drop();
}

TEST(DiskFileTest, AppendKeepsContentAndPlainWriteTruncates) {
    test::TempDir dir;
    const std::filesystem::path path = dir / "log.txt";
    const stringw name = stringw::fromChars(path.c_str());

    // Without append the file is created or emptied. Content is read back only after each drop.
    IWriteFile* file = createWriteFile(name, false);
    ASSERT_NE(file, nullptr);
    file->write("first", 5);
    file->drop();

    // With append true the new bytes follow the earlier content.
    file = createWriteFile(name, true);
    ASSERT_NE(file, nullptr);
    file->write("+second", 7);
    file->drop();
    EXPECT_EQ(readAll(path), "first+second");

    // A plain open throws away the earlier 12 bytes.
    file = createWriteFile(name, false);
    ASSERT_NE(file, nullptr);
    file->write("new", 3);
    file->drop();
    EXPECT_EQ(readAll(path), "new");
}

}  // namespace
}  // namespace vyk
