// backend_headless.cpp: the headless display: one memory surface as the screen and a virtual
// clock that only DrvAdvanceClock moves.
#include "backend.h"

namespace pmwin {
namespace {

gpi::Surface *screen = nullptr;
uint64_t clockMs = 0;

bool Open(LONG cx, LONG cy, LONG bitCount, ULONG fill) {
    if (screen)
        gpi::DestroySurface(screen);
    screen = gpi::CreateSurface(cx, cy, fill);
    gpi::SetDisplayCaps(cx, cy, bitCount);
    clockMs = 0;
    return screen != nullptr;
}

void Close() {
    if (screen)
        gpi::DestroySurface(screen);
    screen = nullptr;
}

gpi::Surface *Screen() {
    return screen;
}

bool Resize(LONG cx, LONG cy, LONG bitCount, ULONG fill) {
    // The capabilities change only with the screen (a refused size leaves both as they were).
    if (screen && !gpi::ResizeSurface(screen, cx, cy, fill))
        return false;
    gpi::SetDisplayCaps(cx, cy, bitCount);
    return true;
}

uint64_t Now() {
    return clockMs;
}

void SetNow(uint64_t ms) {
    if (ms > clockMs)
        clockMs = ms;
}

// Constant-initialised: Display() reaches it without an initialisation check.
constexpr Backend kHeadless{"headless", Open,    Close,   Screen,  Resize,  Now,     SetNow,
                            nullptr,    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr,    nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

const Backend &HeadlessBackend() {
    return kHeadless;
}

} // namespace pmwin
