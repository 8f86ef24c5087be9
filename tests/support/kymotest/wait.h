// wait.h: waiting for a condition with a deadline instead of a fixed sleep.
#pragma once

#include <functional>

namespace kymotest {

// Polls `done` every pollMs until it is true or timeoutMs passed; true when it became true
// (it is asked once more at the deadline). Sanitizer builds wait three times as long.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs, int pollMs = 20);

} // namespace kymotest
