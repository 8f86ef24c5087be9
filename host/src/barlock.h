// barlock.h: one bar per bar file, and the bar file's claim at start. A bar holds an advisory lock
// on a lock file beside its bar file (".NAME.lock", the bar file's final target's name) for as long
// as it runs; the kernel drops the lock when the process ends, however it ends, so a killed bar
// never blocks the next start.
#pragma once

#include "barfile.h"

#include <string>

namespace host {

enum class BarFileClaim {
    Writable, // read, and locked for this bar
    ReadOnly, // read; the file or its folder is read-only: never written (message says so)
    Refused,  // not to be used: unreadable, malformed, not a regular file, in use (message)
};

// A bar's start with the bar file `path`: whether it can be written (safefile.h), its lock
// when it can (another bar holding it: "the bar file PATH is in use by process N"), then its
// content.
BarFileClaim ClaimBarFile(const std::string &path, BarFileData &bar, std::string &message);

enum class BarLockStatus {
    Locked, // this process holds the lock now (until it ends)
    InUse,  // another running process holds it; `holder` is its pid (0 when unknown)
    Failed, // the lock file cannot be made or locked; the message says why
};

// Takes the lock for the bar file whose final target is `target` (absolute, links followed).
BarLockStatus LockBarFile(const std::string &target, long &holder, std::string &error);

// The lock file of `target`.
std::string BarLockPath(const std::string &target);

} // namespace host
