#pragma once

#include "engine/core/Array.h"
#include "engine/core/String.h"

namespace vyk {

// Opens an http or https link in the user's browser through xdg-open (started directly, never
// through a shell). Anything else is refused with the log line "Unable to open URL: " and the
// text; so is a failure to start xdg-open, with the reason in brackets after the text (a desktop
// without xdg-open: "the program xdg-open was not found in PATH"). True once xdg-open was
// started.
bool openURL(const stringw& url);

// The argument vector openURL starts: {"xdg-open", the URL in UTF-8}, the URL always one
// argument whatever it holds. Empty when the URL is refused: its scheme is not http or https
// (in any case) followed by "//" and a host, or it holds control characters or an unpaired
// surrogate, or it is longer than kMaxURLLength.
array<string> buildOpenURLCommand(const stringw& url);

constexpr uint32_t kMaxURLLength = 8192;

}  // namespace vyk
