#pragma once

#include <functional>

#include "engine/core/String.h"
#include "engine/io/FileSystem.h"

namespace vyk {

// The file system on Linux: a disk test that also finds folders, and the special folders on
// XDG paths. Folders it creates are never world-writable.
class CLinuxFileSystem : public CFileSystem {
public:
    // Answers the text of a setting by its key ("PublisherName", "TitleName").
    using NameSource = std::function<stringw(const char* key)>;

    CLinuxFileSystem() = default;

    // The two names that make up the user's data folder. An empty name adds no folder level.
    void setPublisherName(const stringw& name);
    void setTitleName(const stringw& name);
    // The device hands over its settings here: from then on the names are read from them at
    // every call, so whoever holds this file system sees a name changed after it was made.
    void setNameSource(NameSource source);
    stringw getPublisherName() const;
    stringw getTitleName() const;

    // Archives as in CFileSystem; on disk, anything that exists counts (folders too).
    bool existFile(const stringw& path, bool checkArchives) override;
    // The stored folder when set; else $XDG_DATA_HOME (or ~/.local/share) / publisher / title,
    // missing levels created with mode 0700. Empty when no home folder can be found. Built anew
    // on every call.
    stringw getUserDataFolder() override;
    // The stored folder when set; else "common" inside the user data folder, created with mode
    // 0755. Empty when there is no user data folder.
    stringw getCommonDataFolder() override;
    // The stored folder when set; else "cache" in the current directory, created with mode 0700
    // (a failure to create it is ignored).
    stringw getCacheFolder() override;

private:
    stringw m_publisherName;
    stringw m_titleName;
    NameSource m_nameSource;
};

}  // namespace vyk
