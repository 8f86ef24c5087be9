// bitmap_fuzzer.cpp: libFuzzer target for the bitmap file loader: every input is taken as the
// bytes of a bitmap file and handed to the loader on three displays; every bitmap it creates
// is checked against the input's claims and deleted.
#define INCL_GPIBITMAPS
#include "exchange/bmpfile.h"

#include <internal/gpisurface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

HPS MemoryPS() {
    static HPS hps = [] {
        HDC hdc = DevOpenDC(NULLHANDLE, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
        SIZEL sizl = {0, 0};
        return GpiCreatePS(NULLHANDLE, hdc, &sizl, PU_PELS | GPIA_ASSOC);
    }();
    return hps;
}

struct Display {
    LONG cx, cy, bits;
};
constexpr Display kDisplays[] = {{1024, 768, 24}, {640, 480, 4}, {800, 600, 8}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    // An exact-size copy, so that any read past the input is caught.
    std::vector<BYTE> bytes(data, data + size);
    const BYTE *p = bytes.empty() ? nullptr : bytes.data();
    for (const Display &d : kDisplays) {
        gpi::SetDisplayCaps(d.cx, d.cy, d.bits);
        HBITMAP hbm = 0x5EB7;
        APIRET rc = RwgtCreateBitmapFromData(&hbm, MemoryPS(), p, ULONG(size));
        bool stored = hbm != 0x5EB7;
        // A result of 0 either created a bitmap or left the location alone (no bitmap file).
        if (rc == NO_ERROR && stored && hbm == NULLHANDLE)
            std::abort();
        if (rc != NO_ERROR && rc != ERROR_INVALID_DATA)
            std::abort();
        // Unusable data never leaves a bitmap behind: at most the 0 of a failed creation.
        if (rc == ERROR_INVALID_DATA && stored && hbm != NULLHANDLE)
            std::abort();
        if (rc == NO_ERROR && stored) {
            BITMAPINFOHEADER bmp = {};
            bmp.cbFix = sizeof bmp;
            if (!GpiQueryBitmapParameters(hbm, &bmp) || bmp.cx == 0 || bmp.cy == 0 ||
                bmp.cx > RWGT_BITMAP_MAX_EXTENT || bmp.cy > RWGT_BITMAP_MAX_EXTENT)
                std::abort();
        }
        if (stored && hbm)
            GpiDeleteBitmap(hbm);
        // Neither "BM" nor "BA": nothing is stored, whatever the display.
        if (size >= 2 && !(data[0] == 'B' && (data[1] == 'M' || data[1] == 'A')) &&
            (rc != NO_ERROR || stored))
            std::abort();
    }
    return 0;
}
