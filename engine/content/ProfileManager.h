#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/content/Profile.h"
#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/io/AtomicFile.h"

namespace vyk {

class IFileSystem;
class IReadFile;
class IWriteFile;
class CVirtualFile;
class PropertyCollection;

// The one definition of the profile scrambling key. Like the archive password, neither the value
// nor any part of it is ever logged or printed. Whether the game scrambles its profiles at all
// is its own choice: the manager starts without a key.

// Environment variable holding the key itself.
constexpr const char* kProfileKeyEnv = "VELMORA_PROFILE_KEY";

// The built-in key: 60 printable ASCII characters.
const string& getDefaultProfileScrambleKey();
// The value of VELMORA_PROFILE_KEY when it is set and not empty, else the default.
string resolveProfileScrambleKey();

// The CRC-32 of zlib and PNG. Running values chain: start from 0 and pass each result back in.
uint32_t updateProfileCrc32(uint32_t crc, const void* data, size_t size);

// Keeps the persistent settings and progress of the game: any number of player profiles (one of
// them current) and the common profile in "profile.dat" in the user's data folder, the global
// profile in "profile.dat" in the common data folder. With a scramble key set, files are XOR-ed
// with the key and carry the CRC-32 of their plain bytes in 4 bytes at the end.
class CProfileManager : public IRefCounted {
public:
    // The file system is not owned and must outlive the manager.
    explicit CProfileManager(IFileSystem* fileSystem);
    ~CProfileManager() override;
    CProfileManager(const CProfileManager&) = delete;
    CProfileManager& operator=(const CProfileManager&) = delete;

    // Empty means plain files. The key is never logged.
    void setScrambleKey(const string& key);
    bool hasScrambleKey() const { return !m_scrambleKey.empty(); }
    // Whether the last scrambled file read carried the right check value (true until one is
    // read).
    bool getLastCheckPassed() const { return m_lastCheckPassed; }

    // The fixed profiles; never null. The application fills the two default sets before load.
    CProfile* getCommonDefaults() const { return m_commonDefaults; }
    CProfile* getPlayerDefaults() const { return m_playerDefaults; }
    CProfile* getGlobalProfile() const { return m_globalProfile; }
    CProfile* getCommonProfile() const { return m_commonProfile; }
    // Null when no player is selected. Not valid across removeProfile.
    CProfile* getCurrentProfile() const { return m_currentProfile; }

    int32_t getProfileCount() const;
    // Null outside 0 .. count - 1. Not valid across removeProfile.
    CProfile* getProfile(int32_t index) const;
    // Exact, case-sensitive match; null when no player has the name.
    CProfile* findProfile(const stringw& name) const;
    // Appends a player filled with the player defaults; false when the name is taken. Neither
    // selects nor saves it.
    bool addProfile(const stringw& name);
    // False outside the list.
    bool setCurrentProfile(int32_t index);
    // Deletes the player and leaves no current profile, whichever was current. Nothing happens
    // outside the list.
    void removeProfile(int32_t index);

    // Both files, then the common defaults fill what the common profile lacks. True whatever
    // the files held: a missing or unreadable file leaves its profiles as they were.
    bool load();
    // Players and the common profile. A scrambled file whose check fails is read again as plain
    // text, so files written before a key was set still load.
    bool loadUserFile();
    // The global profile; it gets no defaults.
    bool loadCommonFile();
    // Replace the file without ever leaving a partial one; false, with an error line, when it
    // could not be written completely.
    bool saveUserFile();
    bool saveCommonFile();
    // The user file for the common profile or a player, the common file for the global profile,
    // false for any other collection.
    bool saveProfile(const PropertyCollection* profile);

    // Copies the whole source, scrambling and appending the check value when a key is set.
    // False when a write to the destination falls short.
    bool scrambleCopy(IReadFile* source, IWriteFile* destination);
    // Copies the source, descrambling (and setting the check result) when a key is set and
    // ignoreKey is false; the last 4 bytes are then the stored check value and are not copied.
    // A source shorter than those 4 bytes copies nothing and fails the check. False when a
    // write to the destination falls short.
    bool unscrambleCopy(IReadFile* source, IWriteFile* destination, bool ignoreKey);

    // folder + "/profile.dat"; empty when the file system has no such folder.
    stringw getUserFilePath() const;
    stringw getCommonFilePath() const;

    // Lets tests fail the steps of writing a file to disk.
    void setFileHooks(const AtomicFileHooks& hooks) { m_fileHooks = hooks; }

    // The diagnostic text of the last file loaded or saved ("Loading user profile from <path>:
    // ok" and the like); not written to the log.
    const stringw& getTraceText() const { return m_traceText; }

private:
    // The file's contents in memory, unscrambled, positioned at 0; null when it cannot be read.
    IReadFile* openProfileFile(const stringw& path, bool ignoreKey);
    // Scrambles the staged document into path, replacing the file as a whole.
    bool writeProfileFile(IReadFile* staged, const stringw& path);
    bool readUserFile(const stringw& path);
    bool readCommonFile(const stringw& path);
    bool saveFile(bool userFile);
    void writeUserContent(CXMLWriter* writer) const;
    void writeCommonContent(CXMLWriter* writer) const;
    void clearPlayers();

    string m_scrambleKey;
    IFileSystem* m_fileSystem;
    CProfile* m_commonDefaults;
    CProfile* m_playerDefaults;
    CProfile* m_globalProfile;
    CProfile* m_commonProfile;
    CProfile* m_currentProfile = nullptr;
    array<CProfile*> m_players;
    bool m_lastCheckPassed = true;
    AtomicFileHooks m_fileHooks;
    stringw m_traceText;
};

}  // namespace vyk
