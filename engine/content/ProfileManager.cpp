/*
 * Loads and saves the profiles of two files, each an XML document whose root is "Profiles": the
 * user file holds the common profile and the players, and the common file holds the global
 * profile. On load, openProfileFile copies the disk file into memory through unscrambleCopy, which
 * XORs it with the scramble key and checks a four-byte CRC trailer; the read functions then walk
 * the document and fill the CProfile objects. On save, the document is built in a memory file
 * through CCheckedWriteFile, then scrambleCopy turns it into one byte buffer for
 * writeFileAtomically. unscrambleCopy leaves its check result in m_lastCheckPassed, which
 * readUserFile reads to retry without the key. The manager holds one reference to each profile it
 * creates and drops them when removing them or in its destructor.
 */
#include "engine/content/ProfileManager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/WriteFile.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"

namespace vyk {

namespace {

constexpr int32_t kCopyBlockSize = 4096;
// Length of the CRC trailer that follows scrambled data, stored least significant byte first.
constexpr int32_t kCheckSize = 4;
// Block size handed to createVirtualFile for the in-memory copies used when loading and saving.
constexpr uint32_t kStageBlockSize = 65536;
constexpr const char16_t* kFileName = u"profile.dat";

// Forwards to a stream and remembers whether any write fell short, which the XML writer does
// not report.
class CCheckedWriteFile : public IWriteFile {
public:
    // Does not drop the wrapped file; saveFile drops the wrapper and the staged file separately.
    explicit CCheckedWriteFile(IWriteFile* file) : m_file(file) {}

    int32_t write(const void* buffer, int32_t count) override {
        const int32_t written = m_file->write(buffer, count);
        // A count of zero or less is never a failure; any other short write sets the flag for
        // good, since nothing clears it.
        if (count > 0 && written != count) m_failed = true;
        return written;
    }
    bool seek(int32_t position, bool relative) override { return m_file->seek(position, relative); }
    int32_t getPos() const override { return m_file->getPos(); }
    const stringw& getFileName() const override { return m_file->getFileName(); }

    bool failed() const { return m_failed; }

private:
    IWriteFile* m_file;
    bool m_failed = false;
};

// Collects the bytes that go to disk in one piece.
class CByteSink : public IWriteFile {
public:
    int32_t write(const void* buffer, int32_t count) override {
        // Always reports the full count, so scrambleCopy's length check never fails on this sink;
        // seeking is refused.
        if (count <= 0) return 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return count;
    }
    bool seek(int32_t, bool) override { return false; }
    int32_t getPos() const override { return static_cast<int32_t>(m_bytes.size()); }
    const stringw& getFileName() const override { return m_name; }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    stringw m_name{kFileName};
};

const std::array<uint32_t, 256>& crcTable() {
    // Built once, on the first call, as the byte-wise lookup table of the reflected CRC-32 that
    // updateProfileCrc32 steps through.
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            table[i] = value;
        }
        return table;
    }();
    return kTable;
}

// XORs each byte with the key, continuing at keyPosition and leaving it after the last key
// byte used.
void applyKey(const string& key, uint8_t* data, int32_t count, uint32_t& keyPosition) {
    // keyPosition carries over between calls so the key runs on across copy blocks: with a 10-byte
    // key and a first block of 4096 bytes, the next block starts at key byte 6.
    for (int32_t i = 0; i < count; ++i) {
        data[i] ^= static_cast<uint8_t>(key[keyPosition]);
        if (++keyPosition == key.size()) keyPosition = 0;
    }
}

void logSaveFailure(bool userFile, const stringw& path, const char* reason) {
    // An empty path is shown as "<no data folder>" so the line still reads whole.
    stringw message(userFile ? "Could not save the user profile to "
                             : "Could not save the common profile to ");
    message.append(path.empty() ? stringw("<no data folder>") : path);
    message.append(stringw(" ("));
    message.append(stringw(reason));
    message.appendChar(u')');
    getLogger()->write(message, kLogError);
}

// The prefix, the path and the outcome; kept for diagnostics, never logged.
stringw traceText(const char* prefix, const stringw& path, bool ok) {
    // m_traceText keeps only the latest of these, since every load and save overwrites it.
    stringw text(prefix);
    text.append(path);
    text.appendWide(ok ? u": ok" : u": fail");
    return text;
}

stringw filePathIn(const stringw& folder) {
    // An empty folder gives an empty path, which openProfileFile treats as no file and saveFile
    // reports as "no data folder"; otherwise "folder" gives "folder/profile.dat".
    if (folder.empty()) return stringw();
    stringw path = stringw::plusChars(folder, "/");
    path.appendWide(kFileName);
    return path;
}

}  // namespace

// The fallback used by resolveProfileScrambleKey.
const string& getDefaultProfileScrambleKey() {
    static const string kDefault("Velmora/profile key: quiet-embers^over 3 harbour~Lanterns!?!");
    return kDefault;
}

string resolveProfileScrambleKey() {
    const char* value = std::getenv(kProfileKeyEnv);
    // An empty value counts as unset, so the default applies.
    if (value != nullptr && value[0] != '\0') return string(value);
    return getDefaultProfileScrambleKey();
}

// Chainable: passing the previous result continues the checksum over more data, starting from 0;
// with no data the given value comes back unchanged, since the two inversions cancel.
uint32_t updateProfileCrc32(uint32_t crc, const void* data, size_t size) {
    const std::array<uint32_t, 256>& table = crcTable();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t value = ~crc;
    for (size_t i = 0; i < size; ++i)
        value = (value >> 8) ^ table[(value ^ bytes[i]) & 0xFF];
    return ~value;
}

// All four profiles are created unnamed with this manager, so each can route save() back here, and
// the common profile describes itself as "Common profile".
CProfileManager::CProfileManager(IFileSystem* fileSystem)
    : m_fileSystem(fileSystem),
      m_commonDefaults(new CProfile(this)),
      m_playerDefaults(new CProfile(this)),
      m_globalProfile(new CProfile(this)),
      m_commonProfile(new CProfile(this)) {}

// Players are dropped first because clearPlayers also resets m_currentProfile.
CProfileManager::~CProfileManager() {
    clearPlayers();
    m_commonProfile->drop();
    m_globalProfile->drop();
    m_playerDefaults->drop();
    m_commonDefaults->drop();
}

void CProfileManager::setScrambleKey(const string& key) {
    // Only stored; it takes effect on the next load or save.
    m_scrambleKey = key;
}

int32_t CProfileManager::getProfileCount() const {
    return static_cast<int32_t>(m_players.size());
}

CProfile* CProfileManager::getProfile(int32_t index) const {
    if (index < 0 || index >= getProfileCount()) return nullptr;
    return m_players[static_cast<uint32_t>(index)];
}

CProfile* CProfileManager::findProfile(const stringw& name) const {
    // Exact name comparison, which addProfile relies on to keep player names unique.
    for (CProfile* player : m_players) {
        if (player->getName() == name) return player;
    }
    return nullptr;
}

bool CProfileManager::addProfile(const stringw& name) {
    if (findProfile(name) != nullptr) return false;
    // The new player starts with the player defaults, without noting them as missing; readUserFile
    // notes them itself through addMissingFromDefaults.
    CProfile* player = new CProfile(this, name);
    player->addMissing(*m_playerDefaults);
    m_players.push_back(player);
    return true;
}

bool CProfileManager::setCurrentProfile(int32_t index) {
    CProfile* player = getProfile(index);
    if (player == nullptr) return false;
    m_currentProfile = player;
    return true;
}

void CProfileManager::removeProfile(int32_t index) {
    CProfile* player = getProfile(index);
    if (player == nullptr) return;
    // Later players move down by one index, and the current profile is cleared even when another
    // player was current.
    m_players.erase(static_cast<uint32_t>(index));
    m_currentProfile = nullptr;
    player->drop();
}

void CProfileManager::clearPlayers() {
    for (CProfile* player : m_players)
        player->drop();
    m_players.clear();
    m_currentProfile = nullptr;
}

stringw CProfileManager::getUserFilePath() const {
    return m_fileSystem != nullptr ? filePathIn(m_fileSystem->getUserDataFolder()) : stringw();
}

stringw CProfileManager::getCommonFilePath() const {
    return m_fileSystem != nullptr ? filePathIn(m_fileSystem->getCommonDataFolder()) : stringw();
}

// Returns true whether or not either file could be read; the common defaults are added only after
// the user file, so entries read from it win over them.
bool CProfileManager::load() {
    loadUserFile();
    loadCommonFile();
    m_commonProfile->addMissing(*m_commonDefaults);
    return true;
}

bool CProfileManager::loadUserFile() {
    const stringw path = getUserFilePath();
    const bool ok = readUserFile(path);
    m_traceText = traceText("Loading user profile from ", path, ok);
    return ok;
}

bool CProfileManager::readUserFile(const stringw& path) {
    // First try with the key; m_lastCheckPassed then tells whether the trailer matched.
    IReadFile* file = openProfileFile(path, false);
    if (file == nullptr) return false;
    if (hasScrambleKey() && !m_lastCheckPassed) {
        // Perhaps written before the key was set.
        file->drop();
        // With ignoreKey the bytes are copied as they are, without XOR or trailer check.
        file = openProfileFile(path, true);
        if (file == nullptr) return false;
    }
    CXMLReader* reader = m_fileSystem->createXMLReaderFromFile(file);
    file->drop();
    if (reader == nullptr) return false;

    // Stops at the end of "Profiles" or of the document; elements of other names are passed over.
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        const stringw& name = reader->getNodeName();
        if (type == XmlNodeType::ElementEnd && name.equalsChars(u"Profiles")) break;
        if (type != XmlNodeType::Element) continue;
        if (name.equalsChars(u"CommonProfile")) {
            m_commonProfile->readParameters(reader);
            // Only type settling here; the common defaults are added later, in load().
            m_commonProfile->settleTypes(*m_commonDefaults);
        } else if (name.equalsChars(u"Profile")) {
            // Copied: reading the parameters moves the reader on.
            const stringw playerName = reader->getAttributeValue(u"Name");
            const bool active = reader->getAttributeValue(u"Active").equalsChars(u"true");
            // A name read before keeps its first contents; the repeat is skipped.
            if (playerName.empty() || !addProfile(playerName)) continue;
            // addProfile has just appended this player.
            CProfile* player = m_players[m_players.size() - 1];
            player->readParameters(reader);
            // Types are settled first, then the absent entries are added from the defaults and
            // noted, so wasMissing can report them.
            player->settleTypes(*m_playerDefaults);
            player->addMissingFromDefaults(*m_playerDefaults);
            // With several active players the last one read wins; without any, the current profile
            // stays as it was.
            if (active) m_currentProfile = player;
        }
    }
    reader->drop();
    return true;
}

bool CProfileManager::loadCommonFile() {
    const stringw path = getCommonFilePath();
    const bool ok = readCommonFile(path);
    m_traceText = traceText("Loading common profile from ", path, ok);
    return ok;
}

bool CProfileManager::readCommonFile(const stringw& path) {
    // No retry without the key here, unlike readUserFile.
    IReadFile* file = openProfileFile(path, false);
    if (file == nullptr) return false;
    CXMLReader* reader = m_fileSystem->createXMLReaderFromFile(file);
    file->drop();
    if (reader == nullptr) return false;

    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        const stringw& name = reader->getNodeName();
        if (type == XmlNodeType::ElementEnd && name.equalsChars(u"Profiles")) break;
        if (type == XmlNodeType::Element && name.equalsChars(u"GlobalProfile")) {
            // Only "GlobalProfile" is read from this file.
            m_globalProfile->readParameters(reader);
        }
    }
    reader->drop();
    return true;
}

bool CProfileManager::saveUserFile() {
    const bool ok = saveFile(true);
    m_traceText = traceText("Saving user profile to ", getUserFilePath(), ok);
    return ok;
}

bool CProfileManager::saveCommonFile() {
    const bool ok = saveFile(false);
    m_traceText = traceText("Saving common profile to ", getCommonFilePath(), ok);
    return ok;
}

bool CProfileManager::saveProfile(const PropertyCollection* profile) {
    if (profile == nullptr) return false;
    // Routing by pointer: the global profile lives in the common file, the common profile and all
    // players in the user file.
    if (profile == m_globalProfile) return saveCommonFile();
    if (profile == m_commonProfile) return saveUserFile();
    for (const CProfile* player : m_players) {
        if (profile == player) return saveUserFile();
    }
    return false;
}

void CProfileManager::writeUserContent(CXMLWriter* writer) const {
    writer->writeElement(u"CommonProfile", false);
    writer->writeLineBreak();
    m_commonProfile->writeParameters(writer);
    writer->writeClosingTag(u"CommonProfile");
    writer->writeLineBreak();
    for (const CProfile* player : m_players) {
        // Only the current player gets the "Active" attribute; the others pass null for the second
        // attribute pair.
        const bool active = player == m_currentProfile;
        writer->writeElement(u"Profile", false, u"Name", player->getName().c_str(),
                             active ? u"Active" : nullptr, active ? u"true" : nullptr);
        writer->writeLineBreak();
        player->writeParameters(writer);
        writer->writeClosingTag(u"Profile");
        writer->writeLineBreak();
    }
}

void CProfileManager::writeCommonContent(CXMLWriter* writer) const {
    writer->writeElement(u"GlobalProfile", false);
    writer->writeLineBreak();
    m_globalProfile->writeParameters(writer);
    writer->writeClosingTag(u"GlobalProfile");
    writer->writeLineBreak();
}

bool CProfileManager::saveFile(bool userFile) {
    const stringw path = userFile ? getUserFilePath() : getCommonFilePath();
    // Without a folder the path would name the root folder.
    if (path.empty()) {
        logSaveFailure(userFile, path, "no data folder");
        return false;
    }
    // The document is built in memory first, so a failed build never touches the file on disk.
    CVirtualFile* staged = m_fileSystem->createVirtualFile(stringw(kFileName), kStageBlockSize);
    if (staged == nullptr) {
        logSaveFailure(userFile, path, "out of memory");
        return false;
    }
    // The wrapper records short writes, which the XML writer does not report.
    CCheckedWriteFile* checked = new CCheckedWriteFile(staged);
    CXMLWriter* writer = m_fileSystem->createXMLWriterFromFile(checked);
    if (writer == nullptr) {
        checked->drop();
        staged->drop();
        logSaveFailure(userFile, path, "no XML writer");
        return false;
    }
    writer->writeXMLHeader();
    writer->writeElement(u"Profiles", false);
    writer->writeLineBreak();
    if (userFile) {
        writeUserContent(writer);
    } else {
        writeCommonContent(writer);
    }
    writer->writeClosingTag(u"Profiles");
    writer->writeLineBreak();
    writer->drop();
    // Read before the wrapper is dropped.
    const bool staging = !checked->failed();
    checked->drop();

    bool ok = false;
    if (!staging) {
        logSaveFailure(userFile, path, "could not build the document");
    } else {
        // Rewound so scrambleCopy reads the document from its start.
        staged->seek(0);
        ok = writeProfileFile(staged, path);
    }
    staged->drop();
    return ok;
}

bool CProfileManager::writeProfileFile(IReadFile* staged, const stringw& path) {
    // Gathers the scrambled bytes so writeFileAtomically receives them as one buffer.
    CByteSink sink;
    if (!scrambleCopy(staged, &sink)) return false;
    // Logs its own error line.
    return writeFileAtomically(path, sink.bytes().data(), sink.bytes().size(), m_fileHooks);
}

IReadFile* CProfileManager::openProfileFile(const stringw& path, bool ignoreKey) {
    if (m_fileSystem == nullptr || path.empty()) return nullptr;
    IReadFile* disk = m_fileSystem->createAndOpenFile(path);
    if (disk == nullptr) return nullptr;
    // The disk file is copied whole into memory and closed; the caller drops the returned copy,
    // positioned at its start.
    CVirtualFile* memory = m_fileSystem->createVirtualFile(stringw(kFileName), kStageBlockSize);
    if (memory == nullptr) {
        disk->drop();
        return nullptr;
    }
    const bool copied = unscrambleCopy(disk, memory, ignoreKey);
    disk->drop();
    if (!copied) {
        memory->drop();
        return nullptr;
    }
    memory->seek(0);
    return memory;
}

bool CProfileManager::scrambleCopy(IReadFile* source, IWriteFile* destination) {
    if (source == nullptr || destination == nullptr) return false;
    // Without a key the copy is plain, with no trailer.
    const bool scramble = hasScrambleKey();
    uint8_t block[kCopyBlockSize];
    uint32_t crc = 0;
    uint32_t keyPosition = 0;
    for (;;) {
        const int32_t count = source->read(block, kCopyBlockSize);
        if (count <= 0) break;
        if (scramble) {
            // The CRC covers the plain bytes, before the XOR, so unscrambleCopy can compute the
            // same value after undoing it.
            crc = updateProfileCrc32(crc, block, static_cast<size_t>(count));
            applyKey(m_scrambleKey, block, count, keyPosition);
        }
        if (destination->write(block, count) != count) return false;
    }
    if (!scramble) return true;
    uint8_t stored[kCheckSize];
    for (int32_t i = 0; i < kCheckSize; ++i)
        stored[i] = static_cast<uint8_t>(crc >> (8 * i));
    return destination->write(stored, kCheckSize) == kCheckSize;
}

bool CProfileManager::unscrambleCopy(IReadFile* source, IWriteFile* destination, bool ignoreKey) {
    if (source == nullptr || destination == nullptr) return false;
    // With ignoreKey, or without a key, the copy is plain and m_lastCheckPassed is left as it was.
    const bool descramble = hasScrambleKey() && !ignoreKey;
    uint8_t block[kCopyBlockSize];
    uint32_t crc = 0;
    uint32_t keyPosition = 0;
    bool reachedLast = false;
    for (;;) {
        int32_t wanted = kCopyBlockSize;
        if (descramble) {
            // The last block stops short of the stored check value; a file too short to hold
            // one has no data either.
            const int64_t left = int64_t{source->getSize()} - source->getPos();
            // For a 5000-byte file: 5000 is more than 4100, so 4096 bytes are read; then 904 are
            // left, so 900 are read and the last 4 are kept for the check.
            if (left <= kCopyBlockSize + kCheckSize) {
                reachedLast = true;
                // A file of 3 bytes yields no data, and the trailer read below then fails.
                wanted = static_cast<int32_t>(std::max<int64_t>(left - kCheckSize, 0));
            }
        }
        const int32_t count = wanted > 0 ? source->read(block, wanted) : 0;
        if (count > 0) {
            if (descramble) {
                applyKey(m_scrambleKey, block, count, keyPosition);
                // The XOR is undone before the CRC is taken, the reverse of scrambleCopy's order.
                crc = updateProfileCrc32(crc, block, static_cast<size_t>(count));
            }
            if (destination->write(block, count) != count) {
                if (descramble) m_lastCheckPassed = false;
                return false;
            }
        }
        if (reachedLast || count <= 0) break;
    }
    if (descramble) {
        uint8_t stored[kCheckSize];
        // The check also fails when reading stopped before the last block, as with a short read.
        bool passed = reachedLast && source->read(stored, kCheckSize) == kCheckSize;
        for (int32_t i = 0; passed && i < kCheckSize; ++i)
            passed = stored[i] == static_cast<uint8_t>(crc >> (8 * i));
        m_lastCheckPassed = passed;
    }
    // A failed check still returns true; it is reported only through m_lastCheckPassed.
    return true;
}

}  // namespace vyk
