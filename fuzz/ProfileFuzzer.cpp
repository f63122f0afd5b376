// Feeds arbitrary bytes to the profile manager as both "profile.dat" files (user and common),
// saves what it loaded and loads that again into a fresh manager, which must come back with the
// same players, current player and valued entries. The first input byte picks the mode:
//   0  no scramble key: the rest is a plain file;
//   1  a key is set and the rest is taken as it stands (the check value almost always fails, so
//      the user file is read again as plain text and the common file as descrambled noise);
//   2  a key is set and the rest is scrambled here with its check value appended, so that the
//      plain text behind it reaches the reader through the descrambler.
// Files live in memory; saves go through the atomic writer with hooks that keep the bytes and
// leave nothing on disk.
//   python3 fuzz/corpus/make_profile_seeds.py
//   profile_fuzzer -close_fd_mask=1 fuzz/corpus/profile
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/content/Profile.h"
#include "engine/content/ProfileManager.h"
#include "engine/content/PropertyDataProperties.h"
#include "engine/core/RefCounted.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/FileSystem.h"
#include "engine/io/MemoryFile.h"

namespace {

using vyk::CProfile;
using vyk::CProfileManager;
using vyk::PropertyCollection;
using vyk::RefPtr;
using vyk::stringw;
using Bytes = std::vector<uint8_t>;

// A test key of its own, never the game's.
constexpr const char* kKey = "fuzz-profile-key";

void check(bool condition) {
    if (!condition) std::abort();
}

std::string narrow(const stringw& text) {
    std::string out;
    for (uint32_t i = 0; i < text.size(); ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

// Profile files come from memory; every other name is looked up as usual.
class CMemoryProfileFileSystem : public vyk::CFileSystem {
public:
    vyk::IReadFile* createAndOpenFile(const stringw& name) override {
        const auto found = m_files.find(narrow(name));
        if (found == m_files.end()) return vyk::CFileSystem::createAndOpenFile(name);
        const Bytes& bytes = found->second;
        // A block of exactly the file's size, so that any over-read is reported.
        auto* block = new uint8_t[bytes.empty() ? 1 : bytes.size()];
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        return new vyk::CMemoryFile(block, static_cast<int32_t>(bytes.size()), name, true);
    }

    std::map<std::string, Bytes> m_files;
};

// The data folders: real and empty, since the atomic writer creates its temporary file there.
// Removed again at exit.
struct Folders {
    std::string root;
    std::string user;
    std::string common;
};

const Folders& folders() {
    static const Folders kFolders = [] {
        char pattern[] = "/tmp/vyk-profile-fuzz-XXXXXX";
        check(::mkdtemp(pattern) != nullptr);
        const std::string root(pattern);
        Folders made{root, root + "/user", root + "/common"};
        check(::mkdir(made.user.c_str(), 0700) == 0 && ::mkdir(made.common.c_str(), 0700) == 0);
        return made;
    }();
    static const bool kCleanUp = std::atexit([] {
                                     ::rmdir(kFolders.user.c_str());
                                     ::rmdir(kFolders.common.c_str());
                                     ::rmdir(kFolders.root.c_str());
                                 }) == 0;
    (void)kCleanUp;
    return kFolders;
}

// Writes land in saved (the temporary file stays empty); the rename removes the temporary file
// and files the bytes under the target's name.
vyk::AtomicFileHooks memoryHooks(CMemoryProfileFileSystem& fileSystem, Bytes& saved) {
    vyk::AtomicFileHooks hooks;
    hooks.write = [&saved](int, const void* data, size_t count) -> ssize_t {
        const auto* bytes = static_cast<const uint8_t*>(data);
        saved.insert(saved.end(), bytes, bytes + count);
        return static_cast<ssize_t>(count);
    };
    hooks.fsync = [](int) { return 0; };
    hooks.rename = [&fileSystem, &saved](const char* from, const char* to) {
        ::unlink(from);
        fileSystem.m_files[to] = saved;
        saved.clear();
        return 0;
    };
    return hooks;
}

RefPtr<CProfileManager> makeManager(vyk::IFileSystem* fileSystem, bool scrambled) {
    auto manager = RefPtr<CProfileManager>::adopt(new CProfileManager(fileSystem));
    if (scrambled) manager->setScrambleKey(vyk::string(kKey));
    manager->getPlayerDefaults()->setInt("Level", 1);
    manager->getPlayerDefaults()->setBool("Tutorial", true);
    manager->getCommonDefaults()->setFloat("Volume", 0.5f);
    return manager;
}

std::vector<int32_t> entriesWithValue(const PropertyCollection& collection) {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < collection.getCount(); ++i) {
        if (collection.getAt(i)) indices.push_back(i);
    }
    return indices;
}

// Reloaded holds the valued entries of original, in order, with the same names and types (down
// through nested collections). After them may come defaults whose names original held without
// a value: such an entry shadowed the default, but was not saved.
void checkSameEntries(const PropertyCollection& original, const PropertyCollection& reloaded,
                      const PropertyCollection* defaults) {
    const std::vector<int32_t> kept = entriesWithValue(original);
    check(static_cast<size_t>(reloaded.getCount()) >= kept.size());
    for (int32_t i = 0; i < reloaded.getCount(); ++i) {
        const vyk::string& name = reloaded.getNameAt(i);
        const RefPtr<vyk::IPropertyData> value = reloaded.getAt(i);
        if (static_cast<size_t>(i) >= kept.size()) {
            check(defaults != nullptr && defaults->indexOf(name) >= 0);
            const int32_t shadow = original.indexOf(name);
            check(shadow >= 0 && !original.getAt(shadow));
            continue;
        }
        const int32_t from = kept[static_cast<size_t>(i)];
        check(name == original.getNameAt(from));
        check(value && value->getTypeId() == original.getAt(from)->getTypeId());
        const RefPtr<PropertyCollection> nested = vyk::getPropertyCollection(value);
        if (nested) {
            checkSameEntries(*vyk::getPropertyCollection(original.getAt(from)), *nested, nullptr);
        }
    }
}

int32_t currentIndex(const CProfileManager& manager) {
    for (int32_t i = 0; i < manager.getProfileCount(); ++i) {
        if (manager.getProfile(i) == manager.getCurrentProfile()) return i;
    }
    return -1;
}

// Names present and unique, a current player from the list (or none).
void checkPlayers(const CProfileManager& manager) {
    const int32_t count = manager.getProfileCount();
    for (int32_t i = 0; i < count; ++i) {
        const CProfile* player = manager.getProfile(i);
        check(player != nullptr && !player->getName().empty());
        check(manager.findProfile(player->getName()) == player);
    }
    check(manager.getProfile(count) == nullptr);
    check(manager.getCurrentProfile() == nullptr || currentIndex(manager) >= 0);
}

Bytes scrambled(Bytes plain) {
    const uint32_t crc = vyk::updateProfileCrc32(0, plain.data(), plain.size());
    const size_t length = std::strlen(kKey);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] ^= static_cast<uint8_t>(kKey[i % length]);
    for (int i = 0; i < 4; ++i)
        plain.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const int mode = data[0] % 3;
    const bool withKey = mode != 0;
    Bytes file(data + 1, data + size);
    if (mode == 2) file = scrambled(file);

    const Folders& where = folders();
    auto fileSystem = RefPtr<CMemoryProfileFileSystem>::adopt(new CMemoryProfileFileSystem());
    fileSystem->setUserDataFolder(stringw(where.user.c_str()));
    fileSystem->setCommonDataFolder(stringw(where.common.c_str()));
    fileSystem->m_files[where.user + "/profile.dat"] = file;
    fileSystem->m_files[where.common + "/profile.dat"] = file;

    RefPtr<CProfileManager> first = makeManager(fileSystem.get(), withKey);
    check(first->load());
    checkPlayers(*first);
    if (mode == 2) check(first->getLastCheckPassed());
    // Every player takes at least one element of the input.
    check(static_cast<size_t>(first->getProfileCount()) <= size);

    Bytes saved;
    first->setFileHooks(memoryHooks(*fileSystem, saved));
    check(first->saveUserFile());
    check(first->saveCommonFile());

    RefPtr<CProfileManager> second = makeManager(fileSystem.get(), withKey);
    check(second->load());
    check(second->getLastCheckPassed());
    checkPlayers(*second);
    check(second->getProfileCount() == first->getProfileCount());
    check(currentIndex(*second) == currentIndex(*first));
    for (int32_t i = 0; i < first->getProfileCount(); ++i) {
        const CProfile* before = first->getProfile(i);
        const CProfile* after = second->getProfile(i);
        check(after->getName() == before->getName());
        checkSameEntries(*before, *after, first->getPlayerDefaults());
    }
    checkSameEntries(*first->getCommonProfile(), *second->getCommonProfile(),
                     first->getCommonDefaults());
    checkSameEntries(*first->getGlobalProfile(), *second->getGlobalProfile(), nullptr);
    return 0;
}
