/*
 * Builds zip images in memory, one with stored entries and one with raw-deflated entries, and
 * times the engine's zip reader on them. It measures mounting alone, and mounting plus reading
 * every entry to its end. The images are made once, using zlib for compression and CRCs. Each
 * iteration wraps the same bytes in a new memory file and builds a new archive reader on it.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/io/MemoryFile.h"
#include "engine/io/ReadFile.h"
#include "engine/io/ZipArchive.h"

namespace {

constexpr int kEntryCount = 32;
constexpr size_t kEntrySize = 1 << 20;

// Zip fields are little-endian, low byte first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Text-like bytes that deflate to roughly a third, so inflating costs what game data costs.
std::vector<uint8_t> makeContent(uint32_t seed) {
    static const char* const kWords[] = {"node ",   "sprite ", "Position=", "\"12.5\" ", "scene ",
                                         "<Atlas ", "/>\r\n",  "Color=",    "0xFF00FF ", "state "};
    std::vector<uint8_t> out;
    out.reserve(kEntrySize);
    // Xorshift needs a nonzero state; the +1 makes seed 0 start at 1, and each seed gives a
    // different start.
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < kEntrySize) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const std::string word = kWords[x % 10];
        out.insert(out.end(), word.begin(), word.end());
        char number[16];
        const int n = std::snprintf(number, sizeof(number), "%u ", (x >> 4) % 100000);
        out.insert(out.end(), number, number + n);
    }
    // The last word may overrun, so the entry is cut to exactly kEntrySize bytes.
    out.resize(kEntrySize);
    return out;
}

std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& in) {
    z_stream stream{};
    // Negative window bits give raw deflate with no zlib header or checksum, the form zip method 8
    // stores.
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound makes the buffer large enough for the single Z_FINISH call below to finish the
    // stream.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(in.size())));
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A complete zip (local headers, data, central directory) of kEntryCount entries.
std::vector<uint8_t> makeZip(bool deflated) {
    std::vector<uint8_t> zip;
    std::vector<uint8_t> central;
    for (int i = 0; i < kEntryCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "data/entry%02d.xml", i);
        const std::vector<uint8_t> content = makeContent(static_cast<uint32_t>(i));
        const std::vector<uint8_t> stored = deflated ? rawDeflate(content) : content;
        // The CRC covers the uncompressed content, as the zip format requires, whichever method
        // stores it.
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, content.data(), static_cast<uInt>(content.size())));
        const uint32_t nameLength = static_cast<uint32_t>(std::string(name).size());
        // Taken before the local header is written, because the central directory entry points at
        // the header, not the data.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const uint16_t method = deflated ? 8 : 0;

        // Local header: signature, version needed, flags, method, a zero time and date, CRC,
        // compressed and uncompressed sizes, name length and a zero extra length, then the name
        // and the data.
        put32(zip, 0x04034B50);
        put16(zip, 20);
        put16(zip, 0);
        put16(zip, method);
        put32(zip, 0);
        put32(zip, crc);
        put32(zip, static_cast<uint32_t>(stored.size()));
        put32(zip, static_cast<uint32_t>(content.size()));
        put16(zip, nameLength);
        put16(zip, 0);
        zip.insert(zip.end(), name, name + nameLength);
        zip.insert(zip.end(), stored.begin(), stored.end());

        // The central record repeats those fields, with version made by placed before version
        // needed, and ends with the local header's offset.
        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put32(central, 0);
        put32(central, crc);
        put32(central, static_cast<uint32_t>(stored.size()));
        put32(central, static_cast<uint32_t>(content.size()));
        put16(central, nameLength);
        put32(central, 0);  // extra and comment lengths
        put32(central, 0);  // disk number, internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central.insert(central.end(), name, name + nameLength);
    }
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    // End of central directory: signature, zero disk numbers, entry counts on this disk and in
    // total, the directory's size and offset, and no comment.
    put32(zip, 0x06054B50);
    put32(zip, 0);
    put16(zip, kEntryCount);
    put16(zip, kEntryCount);
    put32(zip, static_cast<uint32_t>(central.size()));
    put32(zip, centralOffset);
    put16(zip, 0);
    return zip;
}

const std::vector<uint8_t>& zipImage(bool deflated) {
    // Both statics are built on the first call whatever the argument, so that call pays for all 32
    // entries compressed and later benchmarks reuse them.
    static const std::vector<uint8_t> deflatedZip = makeZip(true);
    static const std::vector<uint8_t> storedZip = makeZip(false);
    return deflated ? deflatedZip : storedZip;
}

// Mounts the archive and reads every entry to its end, as loading a content pack does.
void BM_ZipReadAllEntries(benchmark::State& state) {
    const bool deflated = state.range(0) != 0;
    const std::vector<uint8_t>& image = zipImage(deflated);
    std::vector<uint8_t> buffer(64 * 1024);
    // Accumulated over all iterations, since SetBytesProcessed takes a total and turns it into a
    // rate.
    int64_t bytes = 0;
    for (auto _ : state) {
        auto* file = new vyk::CMemoryFile(const_cast<uint8_t*>(image.data()),
                                          static_cast<int32_t>(image.size()), u"bench.zip", false);
        vyk::CVirtualFilesReaderZip archive(file);
        file->drop();
        for (uint32_t i = 0; i < archive.getFileCount(); ++i) {
            vyk::IReadFile* entry = archive.openFileByIndex(i);
            // A failed open stops the benchmark instead of reporting a rate over fewer bytes.
            if (entry == nullptr) {
                state.SkipWithError("entry did not open");
                return;
            }
            int32_t got;
            while ((got = entry->read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0)
                bytes += got;
            entry->drop();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
    // The image size in MiB, to set against the 32 MiB read out of it.
    state.counters["archive_MB"] = static_cast<double>(image.size()) / (1 << 20);
}
BENCHMARK(BM_ZipReadAllEntries)->ArgName("deflated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Only the header walk and the sort: what mounting costs before anything is read.
void BM_ZipMount(benchmark::State& state) {
    const std::vector<uint8_t>& image = zipImage(true);
    for (auto _ : state) {
        auto* file = new vyk::CMemoryFile(const_cast<uint8_t*>(image.data()),
                                          static_cast<int32_t>(image.size()), u"bench.zip", false);
        vyk::CVirtualFilesReaderZip archive(file);
        file->drop();
        // Every image holds entry00 to entry31, so this name is present.
        benchmark::DoNotOptimize(archive.findFile(u"data/entry17.xml"));
    }
}
BENCHMARK(BM_ZipMount)->Unit(benchmark::kMicrosecond);

}  // namespace
