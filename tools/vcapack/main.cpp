// vcapack: builds and lists the game's .vca asset archives.
//   vcapack pack <folder> <out.vca>   every regular file under folder, named relative to it
//   vcapack list <archive.vca>        one "name<TAB>size" line per entry
// The password comes from resolveAssetArchivePassword() (environment or password file, else the
// built-in default), never from the command line, so it stays out of shell history and process
// lists. It is never printed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/RefCounted.h"
#include "engine/core/Utf.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/DiskFile.h"
#include "engine/io/VcaArchive.h"
#include "engine/io/VcaWriter.h"

namespace fs = std::filesystem;

namespace {

// Exit codes: 0 on success, 1 for any failure once the command line has been accepted, and 2 for a
// command line that matches neither form, in which case main prints the usage to stderr.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Writes to stdout when help is asked for and to stderr on misuse, so the help text can be piped.
void printUsage(std::FILE* out) {
    std::fputs(
        "usage: vcapack pack <folder> <out.vca>\n"
        "       vcapack list <archive.vca>\n"
        "The password is taken from VELMORA_ASSET_PASSWORD, else from the file named by\n"
        "VELMORA_ASSET_PASSWORD_FILE, else the built-in default.\n",
        out);
}

// Returns kExitFailure so callers can end with a single `return fail(...)`.
int fail(const std::string& message) {
    std::fprintf(stderr, "vcapack: %s\n", message.c_str());
    return kExitFailure;
}

// The resolver clears ok only when the password file cannot be read. The password itself is never
// echoed.
bool resolvePassword(vyk::string& password) {
    bool ok = true;
    password = vyk::resolveAssetArchivePassword(&ok);
    if (!ok) std::fputs("vcapack: cannot read the asset archive password file\n", stderr);
    return ok;
}

// Converts a UTF-8 command-line path to the wide string the engine's file functions take.
vyk::stringw widePath(const std::string& utf8) {
    return vyk::fromUtf8(utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

// One file to pack: its archive name, with '/' separators, and its whole contents.
struct PackedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Reads to end of file; reaching end is normal, so only a failed open or a badbit counts as
// failure. An empty file yields an empty vector and true.
bool readWhole(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Collects every regular file under folder (symbolic links are skipped, never followed), except
// the output archive itself when it lies inside the folder.
bool collectFiles(const fs::path& folder, const fs::path& output, std::vector<PackedFile>& files,
                  std::string& error) {
    // One error code serves construction, increment and symlink_status. Any error ends the loop
    // and is reported after it.
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    const fs::recursive_directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        // symlink_status does not follow the link, so a link to a regular file is not regular here
        // and is skipped.
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) break;
        if (!fs::is_regular_file(status)) continue;
        // On the first pack the output does not exist yet, so equivalent() sets ec. It is cleared
        // next so the walk goes on.
        if (fs::equivalent(entry.path(), output, ec)) continue;
        ec.clear();

        PackedFile file;
        // For example, folder "assets" and file "assets/ui/font.png" give "ui/font.png".
        file.name = entry.path().lexically_relative(folder).generic_string();
        if (!readWhole(entry.path(), file.bytes)) {
            error = "cannot read " + entry.path().string();
            return false;
        }
        files.push_back(std::move(file));
    }
    if (ec) {
        error = "cannot walk " + folder.string() + ": " + ec.message();
        return false;
    }
    // Byte order, which is also the order the reader keeps.
    std::sort(files.begin(), files.end(),
              [](const PackedFile& a, const PackedFile& b) { return a.name < b.name; });
    return true;
}

int pack(const std::string& folderArg, const std::string& outputArg) {
    const fs::path folder(folderArg);
    std::error_code ec;
    // A missing path also gives false here, since the error code overload does not throw.
    if (!fs::is_directory(folder, ec)) return fail("not a folder: " + folderArg);

    std::vector<PackedFile> files;
    std::string error;
    // The output path is passed so that an archive written inside the folder is not packed into
    // itself on a later run.
    if (!collectFiles(folder, fs::path(outputArg), files, error)) return fail(error);

    // Entries point into the bytes held by files without copying them, so files must stay alive
    // until writeVcaArchive returns.
    vyk::array<vyk::VcaWriterEntry> entries;
    for (const PackedFile& file : files) {
        // Sizes are capped at 0x7FFFFFFF, which fits both the uint32_t size field and a signed
        // 32-bit range.
        if (file.bytes.size() > 0x7FFFFFFF) return fail("file too large: " + file.name);
        vyk::VcaWriterEntry entry;
        entry.name.assign(file.name.c_str(), static_cast<int32_t>(file.name.size()));
        entry.data = file.bytes.data();
        entry.size = static_cast<uint32_t>(file.bytes.size());
        entries.push_back(entry);
    }

    vyk::string password;
    // The password is resolved only after every file has been read, so walk and read errors are
    // reported first.
    if (!resolvePassword(password)) return kExitFailure;
    if (!vyk::writeVcaArchive(widePath(outputArg), entries, password.c_str())) {
        return fail("cannot write " + outputArg);
    }
    return kExitOk;
}

int list(const std::string& archiveArg) {
    vyk::string password;
    // The password is needed to construct the reader, so a failure here stops before the archive
    // is opened.
    if (!resolvePassword(password)) return kExitFailure;

    // adopt takes over the reference returned by createReadFile. A null result means the file
    // could not be opened.
    vyk::RefPtr<vyk::IReadFile> stream =
        vyk::RefPtr<vyk::IReadFile>::adopt(vyk::createReadFile(widePath(archiveArg)));
    if (!stream) return fail("cannot open " + archiveArg);
    // The loader is used only for its format check. It is given no file system.
    vyk::CArchiveLoaderVca loader(nullptr);
    if (!loader.canLoadFile(stream.get())) return fail("not a .vca archive: " + archiveArg);

    vyk::RefPtr<vyk::CVirtualFilesReaderVca> archive =
        vyk::RefPtr<vyk::CVirtualFilesReaderVca>::adopt(
            new vyk::CVirtualFilesReaderVca(stream.get(), password.c_str()));
    // A damaged archive and a wrong password give the same flag, so the message names both.
    if (archive->hadReadError()) return fail("damaged archive or wrong password: " + archiveArg);

    // Entries come out in the reader's order, which is the byte order pack sorted them into.
    for (uint32_t i = 0; i < archive->getFileCount(); ++i) {
        const vyk::FileArchiveEntry* entry = archive->getEntry(i);
        // Names are stored as bytes, one per character: print those bytes as they are.
        std::string name;
        for (uint32_t c = 0; c < entry->name.size(); ++c)
            name.push_back(static_cast<char>(entry->name[c]));
        std::fwrite(name.data(), 1, name.size(), stdout);
        // The size follows the name after a tab, making one line per entry.
        std::printf("\t%u\n", entry->dataSize);
    }
    // Flushing catches write errors on stdout, such as a closed pipe, and turns them into exit
    // code 1.
    return std::fflush(stdout) == 0 ? kExitOk : fail("cannot write the listing");
}

}  // namespace

// Argument counts must match exactly. Extra arguments lead to the usage text and exit code 2.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        printUsage(stdout);
        return kExitOk;
    }
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return pack(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return list(argv[2]);
    printUsage(stderr);
    return kExitUsage;
}
