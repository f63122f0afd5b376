/*
 * Provides path helpers that treat '/' and '\\' alike: getAbsolutePath asks the system first and
 * otherwise joins the current directory and folds the result lexically, while makeRelativePath and
 * resolveRelativePath compare roots from getPathRoot before walking separators.
 */
#include "engine/io/PathUtil.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Utf.h"

#ifdef _WIN32
// The Windows test build of the drivers has no realpath; the full path serves there.
#define realpath(path, resolved) _fullpath(resolved, path, PATH_MAX)
#endif

namespace vyk {

namespace {

constexpr char16_t kSeparators[] = {u'/', u'\\'};
// The counts passed with these arrays (2 and 3) must match their lengths; ':' lets
// getFileDirectory stop after a drive letter.
constexpr char16_t kDirectorySeparators[] = {u'/', u'\\', u':'};

bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

int32_t findLastSeparator(const stringw& path) {
    return path.findLastOfAny(kSeparators, 2);
}

// Folds "." and ".." and repeated separators of an absolute UTF-8 path. ".." at the top stays at
// the top, as the system does.
std::string normaliseAbsolute(const std::string& path) {
    // A stack of folder names: ".." pops one and "." is skipped.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        size_t end = i;
        while (end < path.size() && path[end] != '/')
            ++end;
        if (end > i) {
            const std::string part = path.substr(i, end - i);
            if (part == "..") {
                // ".." with nothing left to pop is dropped, so "/../a" gives "/a".
                if (!parts.empty()) parts.pop_back();
            } else if (part != ".") {
                parts.push_back(part);
            }
        }
        i = end;
    }
    std::string result;
    for (const std::string& part : parts) {
        result += '/';
        result += part;
    }
    // When every part folds away, as for "/a/..", the result is the root "/".
    return result.empty() ? std::string("/") : result;
}

}  // namespace

stringw getAbsolutePath(const stringw& path) {
    if (path.empty()) return stringw();
    // The engine's names use either separator; on disk only '/' is one.
    stringw slashed(path);
    for (uint32_t i = 0; i < slashed.size(); ++i) {
        if (slashed[i] == u'\\') slashed[i] = u'/';
    }
    const string utf8 = toUtf8(slashed);

    char resolved[PATH_MAX];
    // An existing path resolves here with links followed and comes back as the system wrote it.
    if (realpath(utf8.c_str(), resolved) != nullptr) return fromUtf8(resolved, strlen(resolved));

    // Not there (yet): the lexical absolute form.
    std::string joined;
    // A relative path is joined to the current directory: "a/../b" with current directory
    // "/home/u" folds to "/home/u/b".
    if (utf8[0] != '/') {
        char current[PATH_MAX];
        if (getcwd(current, sizeof(current)) == nullptr) return stringw();
        joined = current;
        joined += '/';
    }
    joined += utf8.c_str();
    const std::string normal = normaliseAbsolute(joined);
    // The lexical form is held to the same length limit realpath works under.
    if (normal.size() >= PATH_MAX) return stringw();
    return fromUtf8(normal.c_str(), static_cast<uint32_t>(normal.size()));
}

stringw getPathRoot(const stringw& path) {
    if (path.size() < 2) return stringw();
    // Any second character ':' counts as a drive, so "C:\x" gives "C".
    if (path[1] == u':') return path.subString(0, 1);
    if (isSeparator(path[0]) && isSeparator(path[1])) {
        // Server and share: up to the second separator after the leading pair.
        int32_t separators = 0;
        for (uint32_t i = 2; i < path.size(); ++i) {
            // For "\\server\share\x" the separators at indices 8 and 14 are counted, and the first
            // 14 characters, "\\server\share", come back.
            if (isSeparator(path[i]) && ++separators == 2) {
                return path.subString(0, static_cast<int32_t>(i));
            }
        }
        // Without a second separator the whole path is the root.
        return path;
    }
    if (path[0] == u'/') return stringw(u"/");
    return stringw();
}

stringw getFileDirectory(const stringw& path) {
    const int32_t last = path.findLastOfAny(kDirectorySeparators, 3);
    // last > 0 leaves out a separator at index 0, so "/c.txt" gives nothing.
    if (last > 0) return path.subString(0, last + 1);
    return stringw();
}

stringw getFileExtension(const stringw& path) {
    const int32_t dot = path.findLastChar(u'.');
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
    if (dot < 0 || findLastSeparator(path) > dot) return stringw();
    return path.substrFrom(dot + 1);
}

stringw makeRelativePath(const stringw& base, const stringw& path) {
    if (base.empty() || !(getPathRoot(base) == getPathRoot(path))) return path;

    // The last index inside the shared prefix where both paths have a separator; the relative part
    // starts after it.
    int32_t lastCommon = -1;
    for (uint32_t i = 0; i < base.size() && i < path.size(); ++i) {
        const bool bothSeparators = isSeparator(base[i]) && isSeparator(path[i]);
        if (bothSeparators) {
            lastCommon = static_cast<int32_t>(i);
        } else if (base[i] != path[i]) {
            break;
        }
    }

    stringw result;
    // Each separator left in base climbs one level: base "/a/b/c.txt" and path "/a/d/e.txt" share
    // up to index 2, so one "../" precedes "d/e.txt".
    for (uint32_t i = static_cast<uint32_t>(lastCommon + 1); i < base.size(); ++i) {
        if (isSeparator(base[i])) result.appendWide(u"../");
    }
    result.append(path.substrFrom(lastCommon + 1));
    for (uint32_t i = 0; i < result.size(); ++i) {
        if (result[i] == u'\\') result[i] = u'/';
    }
    return result;
}

stringw resolveRelativePath(const stringw& base, const stringw& name) {
    if (base.empty() || !getPathRoot(name).empty()) return name;
    const int32_t lastSeparator = findLastSeparator(base);
    if (lastSeparator < 0) return name;

    // The folder of the base file, without its trailing separator.
    stringw folder = base.subString(0, lastSeparator);
    stringw rest = name;
    for (;;) {
        // Each leading "../" cuts one level off folder: base "a/b/f.txt" and name "../c.txt" give
        // folder "a" and "a/c.txt".
        if (rest.size() >= 3 && rest[0] == u'.' && rest[1] == u'.' && isSeparator(rest[2])) {
            rest = rest.substrFrom(3);
            const int32_t cut = findLastSeparator(folder);
            folder = cut >= 0 ? folder.subString(0, cut) : stringw();
        } else if (rest.size() >= 2 && rest[0] == u'.' && isSeparator(rest[1])) {
            rest = rest.substrFrom(2);
        } else {
            break;
        }
    }
    // All levels climbed off: the rest stands alone, with no leading separator.
    if (folder.empty()) return rest;
    stringw result(folder);
    result.appendChar(u'/');
    result.append(rest);
    return result;
}

}  // namespace vyk
