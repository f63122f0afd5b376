/*
 * Reads the upgrade shop of one club setting from XML into levels of Locations, Staff and Env
 * entries. It then links entries that share a Name across all levels into chains, and each chain
 * tracks the player's current step. load or loadFile fill m_levels, and loadPurchases must run
 * after them: the chains hold pointers into those levels, and a new load empties the chains.
 * Purchases are kept in the profile as name;type text, which parsePurchases turns into pairs and
 * setCurrentByType applies. getValues, getTotalSpent and isNextStepAvailable then read the chains.
 */
#include "game/level/UpgradeCatalogue.h"

#include "engine/content/Profile.h"
#include "engine/core/TextHelpers.h"
#include "engine/io/FileSystem.h"
#include "engine/io/ReadFile.h"
#include "engine/io/XMLReader.h"
#include "game/base/ProfileKeys.h"
#include "game/level/ConfigReading.h"

namespace velmora {

namespace {

using vyk::CXMLReader;
using vyk::XmlNodeType;

// Built once on first use and shared by reading, parsing and formatting as the marker for a
// missing name or Type.
const NameId& noneName() {
    static const NameId kNone("None");
    return kNone;
}

// Clears out first, so a second group of the same kind in one Level replaces the first. Only U
// children become entries; each takes the level's Index, and a missing RecommendedLevel stays at
// 1000000.
void readGroup(CXMLReader* reader, const char16_t* groupName, int32_t levelIndex,
               array<UpgradeEntry>& out) {
    out.clear();
    forEachChildElement(reader, groupName, [&] {
        if (!isElement(reader, u"U")) return;
        UpgradeEntry entry;
        entry.levelIndex = levelIndex;
        entry.Price = reader->getAttributeValueAsInt(u"Price", 0);
        entry.Type = readNameAttribute(reader, u"Type");
        entry.Name = readNameAttribute(reader, u"Name");
        entry.Required = readFlagAttribute(reader, u"Required");
        entry.RecommendedLevel = reader->getAttributeValueAsInt(u"RecommendedLevel", 1000000);
        out.push_back(entry);
    });
}

// Locations, Staff and Env may come in any order; other children are passed over.
void readLevel(CXMLReader* reader, UpgradeLevel& level) {
    level.Index = reader->getAttributeValueAsInt(u"Index", 0);
    forEachChildElement(reader, u"Level", [&] {
        if (isElement(reader, u"Locations"))
            readGroup(reader, u"Locations", level.Index, level.Locations);
        else if (isElement(reader, u"Staff"))
            readGroup(reader, u"Staff", level.Index, level.Staff);
        else if (isElement(reader, u"Env"))
            readGroup(reader, u"Env", level.Index, level.Env);
    });
}

}  // namespace

void UpgradeCatalogue::load(CXMLReader* reader) {
    m_chains.clear();
    m_levels.clear();
    // A null reader leaves the catalogue empty; loadFile uses this to clear it before opening the
    // file.
    if (reader == nullptr) return;
    while (reader->read()) {
        // Reading stops at the closing Upgrades tag; elements other than Level before it are
        // skipped.
        if (isElementEnd(reader, u"Upgrades")) return;
        if (!isElement(reader, u"Level")) continue;
        UpgradeLevel level;
        readLevel(reader, level);
        m_levels.push_back(level);
    }
}

// Setting 2 with easy set gives levels/setting2/UpgradesEasy.xml.
stringw UpgradeCatalogue::filePath(int32_t setting, bool easy) {
    stringw path(u"levels/setting");
    path.appendInt(setting);
    path.appendWide(easy ? u"/UpgradesEasy.xml" : u"/Upgrades.xml");
    return path;
}

bool UpgradeCatalogue::loadFile(vyk::IFileSystem* fileSystem, int32_t setting,
                                const vyk::CProfile* player) {
    load(nullptr);
    if (fileSystem == nullptr) return false;
    // A non-zero difficulty value in the profile picks the easy file; no profile means the normal
    // one.
    const bool easy = player != nullptr && player->getInt(kPlayerDifficultyKey) != 0;
    vyk::IReadFile* file = fileSystem->createAndOpenFile(filePath(setting, easy));
    if (file == nullptr) return false;
    auto reader = vyk::RefPtr<CXMLReader>::adopt(fileSystem->createXMLReaderFromFile(file));
    file->drop();
    // True once the file opened, even if the reader or the document yields no levels.
    load(reader.get());
    return true;
}

void UpgradeCatalogue::addToChain(UpgradeEntry& entry) {
    // Looking up an absent name adds a chain whose currentIndex starts at 0, the first entry.
    UpgradeChain& chain = m_chains[entry.Name];
    chain.entries.push_back(&entry);
}

void UpgradeCatalogue::loadPurchases(int32_t levelIndex, const string& prefix,
                                     const vyk::CProfile* player) {
    m_chains.clear();
    // Levels are walked in stored order and, within each level, Locations, Staff then Env, so a
    // chain's entries follow that order. cumulativePrice adds each Price to the last one already
    // in the same chain: prices 0, 100, 250 give 0, 100, 350. The sum is taken in 64 bits and cut
    // back to int32.
    for (UpgradeLevel& level : m_levels) {
        for (array<UpgradeEntry>* group : {&level.Locations, &level.Staff, &level.Env}) {
            for (UpgradeEntry& entry : *group) {
                const auto found = m_chains.find(entry.Name);
                const int64_t before = found.atEnd() || found.getValue().entries.empty()
                                           ? 0
                                           : found.getValue()
                                                 .entries[found.getValue().entries.size() - 1]
                                                 ->cumulativePrice;
                entry.cumulativePrice = truncateToInt32(static_cast<double>(before + entry.Price));
                addToChain(entry);
            }
        }
    }
    for (auto& node : m_chains) {
        UpgradeChain& chain = node.value;
        // Step numbers count from 1 when the first entry has a Type and from 0 when it has none:
        // entries [no Type, A, B] get 0, 1, 2, and entries [A, B] get 1, 2.
        const int32_t first = !chain.entries.empty() && !chain.entries[0]->Type.isEmpty() ? 1 : 0;
        for (uint32_t i = 0; i < chain.entries.size(); ++i)
            chain.entries[i]->step = static_cast<int32_t>(i) + first;
    }
    if (player != nullptr) {
        // Each group reads its own profile string, prefix plus group name, such as Level3Staff for
        // prefix Level3; a chain named again in a later group overrides the earlier choice.
        for (const char* group : {"Locations", "Staff", "Env"}) {
            string key = prefix;
            key.appendChars(group);
            setCurrentFromList(parsePurchases(player->getString(key)));
        }
    }
    for (auto& node : m_chains) {
        UpgradeChain& chain = node.value;
        // Free steps are taken next: the current index moves on while the next entry costs 0 and
        // belongs to a level at or below levelIndex. With current 0 and a next entry of Price 0 at
        // level 2, levelIndex 3 moves it to 1; a priced entry or a later level stops it.
        while (chain.currentIndex >= 0 &&
               static_cast<uint32_t>(chain.currentIndex) + 1 < chain.entries.size()) {
            const UpgradeEntry* next = chain.entries[static_cast<uint32_t>(chain.currentIndex) + 1];
            if (next->Price != 0 || next->levelIndex > levelIndex) break;
            ++chain.currentIndex;
        }
    }
}

bool UpgradeCatalogue::getValues(NameId name, const UpgradeEntry*& current,
                                 const UpgradeEntry*& next) const {
    // Both outputs are nulled first, so a false return never leaves stale pointers; next stays
    // null on a chain's last step.
    current = nullptr;
    next = nullptr;
    const auto found = m_chains.find(name);
    if (found.atEnd()) return false;
    const UpgradeChain& chain = found.getValue();
    if (chain.currentIndex < 0 || static_cast<uint32_t>(chain.currentIndex) >= chain.entries.size())
        return false;
    const auto index = static_cast<uint32_t>(chain.currentIndex);
    current = chain.entries[index];
    if (index + 1 < chain.entries.size()) next = chain.entries[index + 1];
    return true;
}

void UpgradeCatalogue::setCurrentByType(NameId name, NameId type) {
    // An unknown name adds an empty chain, which hasChain then reports. The first entry whose Type
    // matches wins; no match keeps the current index.
    UpgradeChain& chain = m_chains[name];
    // None matches the entry with an empty Type.
    const NameId wanted = type == noneName() ? NameId() : type;
    for (uint32_t i = 0; i < chain.entries.size(); ++i) {
        if (chain.entries[i]->Type == wanted) {
            chain.currentIndex = static_cast<int32_t>(i);
            return;
        }
    }
}

void UpgradeCatalogue::setCurrentFromList(const array<NameId>& pairs) {
    // The i + 1 < size bound skips an odd last element.
    for (uint32_t i = 0; i + 1 < pairs.size(); i += 2) {
        // A pair without an upgrade name names no chain.
        if (pairs[i].isEmpty() || pairs[i] == noneName()) continue;
        setCurrentByType(pairs[i], pairs[i + 1]);
    }
}

bool UpgradeCatalogue::isNextStepAvailable(int32_t levelIndex) const {
    // True when any chain has a next step whose level is at or below levelIndex, whatever its
    // Price.
    for (const auto& node : m_chains) {
        const UpgradeChain& chain = node.value;
        if (chain.currentIndex < 0) continue;
        const auto next = static_cast<uint32_t>(chain.currentIndex) + 1;
        if (next < chain.entries.size() && chain.entries[next]->levelIndex <= levelIndex)
            return true;
    }
    return false;
}

bool UpgradeCatalogue::hasTypedCurrent(NameId name) const {
    const UpgradeEntry* current = nullptr;
    const UpgradeEntry* next = nullptr;
    return getValues(name, current, next) && current != nullptr && !current->Type.isEmpty();
}

// Sums the cumulativePrice of each chain's current step, so a chain at its third entry counts all
// three prices. Chains with an index out of range add nothing.
int32_t UpgradeCatalogue::getTotalSpent() const {
    int64_t total = 0;
    for (const auto& node : m_chains) {
        const UpgradeChain& chain = node.value;
        if (chain.currentIndex < 0 ||
            static_cast<uint32_t>(chain.currentIndex) >= chain.entries.size())
            continue;
        total += chain.entries[static_cast<uint32_t>(chain.currentIndex)]->cumulativePrice;
    }
    return truncateToInt32(static_cast<double>(total));
}

bool UpgradeCatalogue::hasChain(NameId name) const {
    return !m_chains.find(name).atEnd();
}

// Choices {Bar, empty} and {empty, Lamp} give Bar;None;None;Lamp; an empty list gives an empty
// text.
string UpgradeCatalogue::formatPurchases(const array<UpgradeChoice>& choices) {
    string text;
    for (uint32_t i = 0; i < choices.size(); ++i) {
        if (i > 0) text.appendChar(';');
        text.append(choices[i].name.isEmpty() ? noneName().getString()
                                              : choices[i].name.getString());
        text.appendChar(';');
        text.append(choices[i].type.isEmpty() ? noneName().getString()
                                              : choices[i].type.getString());
    }
    return text;
}

// Surrounding whitespace is trimmed, and a blank text gives no pairs; each empty part becomes
// None.
array<NameId> UpgradeCatalogue::parsePurchases(const string& text) {
    string trimmed = text;
    trimmed.trim();
    if (trimmed.empty()) return {};
    array<NameId> parts = vyk::splitNameIds(trimmed, false);
    for (NameId& part : parts) {
        if (part.isEmpty()) part = noneName();
    }
    return parts;
}

}  // namespace velmora
