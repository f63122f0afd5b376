#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace vyk {

// Installs, once (later calls do nothing), a handler for the fatal signals SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT. It writes a crash report (the signal, its code and address, the
// process, the executable and a backtrace) to "<folder>/<executable>.<seconds since 1970>.dmp"
// with mode 0600, reports the file on standard error and ends the process with exit code
// 128 + the signal number. The folder is the user data folder (made 0700 when missing) until
// setCrashReportFolder names another. askUser and fullMemory are kept for callers only: a signal
// handler shows no dialog, and the report never holds the process's memory.
void installCrashHandler(bool askUser, int32_t fullMemory);

bool isCrashHandlerInstalled();

// Where later reports go (made 0700 when missing), for instance the game's own data folder once
// it is known. False, leaving the folder as it was, when the path is too long or cannot be made.
bool setCrashReportFolder(const string& folder);

// The report file for a crash at the given time; empty when no folder is set.
string getCrashReportPath(int64_t secondsSince1970);

}  // namespace vyk
