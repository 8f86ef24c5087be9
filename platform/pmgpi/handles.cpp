// handles.cpp: the handle tables of bitmaps, device contexts and presentation spaces.
#include "gpi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gpi {

// constinit makes it a compile error for a table to need run-time construction, so handles work
// even in other files' static initialisers.
constinit Lasting<BitmapTable> bitmapTable;
constinit Lasting<DcTable> dcTable;
constinit Lasting<SpaceTable> spaceTable;

// The table takes ownership. The first bitmap gets 0x20100001: tag 2, generation 1, slot 0 stored
// as 1. A full table returns 0 and the object is destroyed.
HBITMAP AddBitmap(std::unique_ptr<Bitmap> bitmap) {
    return bitmapTable.value.Add(std::move(bitmap));
}
HDC AddDc(std::unique_ptr<DeviceContext> dc) {
    return dcTable.value.Add(std::move(dc));
}
HPS AddPs(std::unique_ptr<PresentationSpace> ps) {
    return spaceTable.value.Add(std::move(ps));
}
// Destroys the bitmap, so pointers from LookupBitmap dangle afterwards; a stale or zero handle
// changes nothing.
void RemoveBitmap(HBITMAP hbm) {
    bitmapTable.value.Remove(hbm);
}
void RemoveDc(HDC hdc) {
    dcTable.value.Remove(hdc);
}
void RemovePs(HPS hps) {
    spaceTable.value.Remove(hps);
}

HDC DisplayDc() {
    // Created on the first call and holding a dcTable slot from then on; the cached handle is
    // never renewed, so it must not reach RemoveDc.
    static HDC display = [] {
        auto dc = std::make_unique<DeviceContext>();
        dc->kind = DcKind::Display;
        return AddDc(std::move(dc));
    }();
    return display;
}

bool TraceOn() {
    // The environment is read once, at the first call; later changes have no effect.
    static const bool on = [] {
        const char *v = std::getenv("KYMO_TRACE");
        if (!v)
            return false;
        return std::strstr(v, "pmgpi") != nullptr || std::strstr(v, "all") != nullptr;
    }();
    return on;
}

void Trace(const char *format, ...) {
    if (!TraceOn())
        return;
    std::va_list args;
    va_start(args, format);
    std::fputs("pmgpi: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace gpi
