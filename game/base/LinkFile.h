#pragma once

#include "engine/core/String.h"

namespace velmora {

// A web link file ("[InternetShortcut]" with a "URL=" line). Only the link is used: the file is
// never run or handed to the desktop. Links other than http and https are logged and ignored.

// The URL= line's value (trimmed), or empty when the text has none.
vyk::string findLinkUrl(const vyk::string& text);
// Reads the file (at most 64 KiB) and opens its http or https link in the browser; false, with a
// log line, when the file cannot be read, names no link or the link is refused.
bool openLinkFile(const vyk::stringw& path);

}  // namespace velmora
