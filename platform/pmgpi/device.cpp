// device.cpp: device contexts (the display and memory contexts) and their capabilities.
#include "gpi.h"

#include "font.h"

#include <cmath>

namespace gpi {
namespace {

// The one set of display values that SetDisplayCaps writes and the queries read. As a
// function-local static it is built on the first call, so it is ready even when that call comes
// from another file's static initialiser.
DisplayCaps &Caps() {
    static DisplayCaps caps;
    return caps;
}

// Pels per metre at the resolution text sizes are computed for (3780 at 96 pels per inch).
LONG PelsPerMetre() {
    // Rounding matters here: 96 / 0.0254 is 3779.53, which truncation would turn into 3779.
    return LONG(std::lround(FontResolution() / 0.0254));
}

} // namespace

void SetDisplayCaps(LONG cx, LONG cy, LONG bitCount) {
    // Width and height are taken only as a pair and the depth is checked apart from them, so (0,
    // 0, 8) changes just the depth and a rejected value leaves the old one standing.
    if (cx > 0 && cy > 0)
        Caps().cx = cx, Caps().cy = cy;
    if (bitCount > 0 && bitCount <= 32)
        Caps().bitCount = bitCount;
    Trace("display %d x %d, %d bits", int(Caps().cx), int(Caps().cy), int(Caps().bitCount));
}

DisplayCaps CurrentDisplayCaps() {
    return Caps();
}

} // namespace gpi

using namespace gpi;

extern "C" {

OS2_API HDC APIENTRY DevOpenDC(HAB, LONG lType, PCSZ, LONG, PDEVOPENDATA, HDC) {
    if (lType != OD_MEMORY)
        return DEV_ERROR;
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = DcKind::Memory;
    HDC hdc = AddDc(std::move(dc));
    Trace("DevOpenDC -> %08x", unsigned(hdc));
    return hdc;
}

OS2_API HMF APIENTRY DevCloseDC(HDC hdc) {
    DeviceContext *dc = LookupDc(hdc);
    // Only contexts of the kind DevOpenDC makes can be closed here; a display context is refused.
    if (!dc || dc->kind != DcKind::Memory)
        return DEV_ERROR;
    // A space still associated loses its device (and its bitmap selection).
    if (PresentationSpace *ps = LookupPs(dc->associated)) {
        // The bitmap has to be released before the space loses its hdc: GpiSetBitmap needs a live
        // context to deselect it, and while selectedIn names a live space GpiDeleteBitmap refuses
        // the bitmap.
        if (Bitmap *bm = LookupBitmap(ps->bitmap))
            bm->selectedIn = 0;
        ps->bitmap = 0;
        ps->hdc = 0;
    }
    RemoveDc(hdc);
    Trace("DevCloseDC %08x", unsigned(hdc));
    return DEV_OK;
}

OS2_API BOOL APIENTRY DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray) {
    // A count of 0 succeeds even with a null array, and nothing is written.
    if (!LookupDc(hdc) || lStart < 0 || lCount < 0 || (lCount > 0 && !alArray))
        return FALSE;
    // Memory contexts are compatible with the display and report its capabilities.
    const DisplayCaps caps = Caps();
    for (LONG i = 0; i < lCount; ++i) {
        // Item numbers past the last one are 0; summed wide so that none wraps.
        const int64_t item = int64_t(lStart) + i;
        LONG v = 0;
        switch (item) {
        case CAPS_TECHNOLOGY:
            v = CAPS_TECH_RASTER_DISPLAY;
            break;
        case CAPS_HEIGHT:
            v = caps.cy;
            break;
        case CAPS_WIDTH:
            v = caps.cx;
            break;
        case CAPS_HEIGHT_IN_CHARS:
            // Whole cells of 8 x 16 pels, matching the character size reported below: 1024 x 768
            // gives 128 columns and 48 rows.
            v = caps.cy / 16;
            break;
        case CAPS_WIDTH_IN_CHARS:
            v = caps.cx / 8;
            break;
        case CAPS_VERTICAL_RESOLUTION:
        case CAPS_HORIZONTAL_RESOLUTION:
            v = PelsPerMetre();
            break;
        case CAPS_CHAR_HEIGHT:
            v = 16;
            break;
        case CAPS_CHAR_WIDTH:
            v = 8;
            break;
        case CAPS_SMALL_CHAR_HEIGHT:
            v = 8;
            break;
        case CAPS_SMALL_CHAR_WIDTH:
            v = 8;
            break;
        case CAPS_COLORS:
            // LONG has 32 bits, so shifting by 31 or more would not fit; those depths report the
            // largest LONG instead. A depth of 8 gives 256.
            v = caps.bitCount >= 31 ? 0x7FFFFFFF : LONG(1) << caps.bitCount;
            break;
        case CAPS_COLOR_PLANES:
            v = 1;
            break;
        case CAPS_COLOR_BITCOUNT:
            v = caps.bitCount;
            break;
        case CAPS_COLOR_TABLE_SUPPORT:
            v = 1;
            break;
        case CAPS_MOUSE_BUTTONS:
            v = 3;
            break;
        case CAPS_BITMAP_FORMATS:
            v = 1;
            break;
        case CAPS_PHYS_COLORS:
            // Capped at 24 bits of colour, so a depth of 32 reports 16777216 here but 0x7FFFFFFF
            // for CAPS_COLORS.
            v = caps.bitCount >= 24 ? 0x1000000 : LONG(1) << caps.bitCount;
            break;
        case CAPS_HORIZONTAL_FONT_RES:
        case CAPS_VERTICAL_FONT_RES:
            v = LONG(std::lround(FontResolution()));
            break;
        default:
            v = 0;
            break;
        }
        alArray[i] = v;
    }
    return TRUE;
}

} // extern "C"
