#pragma once

#include "engine/core/String.h"

namespace vyk {

// Path helpers shared by the file system, the archives and the content manager. Both '/' and
// '\\' count as separators; ':' separates a drive letter.

// The absolute form of path with '/' separators: an existing path is resolved by the operating
// system (links followed); one that does not exist yet is joined to the current directory and
// normalised ("." and ".." folded). Empty for an empty path, when the current directory cannot
// be had, or when the result would exceed the system's path length limit.
stringw getAbsolutePath(const stringw& path);

// The drive letter alone ("C" for "C:\x"), server and share for a path opening with two
// separators ("\\server\share"), "/" for a path opening with one '/' (a Linux absolute path),
// otherwise empty. Paths shorter than two characters have no root.
stringw getPathRoot(const stringw& path);

// The prefix up to and including the last separator or ':' when it stands after index 0;
// otherwise empty ("a/b/c.txt" gives "a/b/", "/c.txt" and "c.txt" give nothing).
stringw getFileDirectory(const stringw& path);

// The text after the last '.', empty when there is none or a separator follows it. Case kept.
stringw getFileExtension(const stringw& path);

// path relative to the folder base, with '/' separators. A base that does not end with a
// separator names a file whose folder is meant. path comes back unchanged when base is empty
// or the two roots differ.
stringw makeRelativePath(const stringw& base, const stringw& path);

// name joined to the folder of the file base, with leading "./" and "../" folded into it. name
// comes back unchanged when base is empty or has no separator, or when name has a root.
stringw resolveRelativePath(const stringw& base, const stringw& name);

}  // namespace vyk
