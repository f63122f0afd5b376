#pragma once

#include "engine/core/Array.h"
#include "engine/core/String.h"

namespace vyk {

// Opens an http or https link in the user's browser through xdg-open (started directly, never
// through a shell). Every link that does not open is logged as "Unable to open URL: ", the text,
// and the reason in brackets: why it was refused ("it is no http or https link"), why xdg-open
// could not be started ("the program xdg-open was not found in PATH"), or, once a started
// xdg-open has ended on its own thread, how it failed ("xdg-open ended with exit status 3",
// "xdg-open was ended by signal 15"); that last line is not written once the engine shuts down.
// True once xdg-open was started.
bool openURL(const stringw& url);

// The argument vector openURL starts: {"xdg-open", the URL in UTF-8}, the URL always one
// argument whatever it holds. Empty when the URL is refused: its scheme is not http or https
// (in any case) followed by "//" and a host, or it holds control characters or an unpaired
// surrogate, or it is longer than kMaxURLLength.
array<string> buildOpenURLCommand(const stringw& url);

constexpr uint32_t kMaxURLLength = 8192;

// The started xdg-open programs whose end has not yet been awaited (and logged when it failed).
uint32_t countWatchedURLOpeners();

}  // namespace vyk
