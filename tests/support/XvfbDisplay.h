#pragma once

namespace vyk::test {

// Starts a private virtual X server for this test process on the first call (later calls reuse
// it, or start a new one if it has died), points DISPLAY at it, makes SDL use X11 (not Wayland)
// and hides the session bus, so display tests never touch a developer's desktop. The server is
// stopped when the process exits. Returns false, after printing the reason to stderr, when no
// server could be started. Call it from the main thread (the server is tied to the thread that
// started it).
bool ensureDisplay();

}  // namespace vyk::test
