// wait.cpp: polling with a deadline.
#include "kymotest/wait.h"

#include <chrono>
#include <thread>

namespace kymotest {

namespace {
// Sanitizer builds run everything a few times slower: the bounds of the waits grow with them
// (a wait still ends as soon as its condition holds).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kWaitScale = 3;
#else
constexpr int kWaitScale = 1;
#endif
} // namespace

bool WaitUntil(const std::function<bool()> &done, int timeoutMs, int pollMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) * kWaitScale;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

} // namespace kymotest
