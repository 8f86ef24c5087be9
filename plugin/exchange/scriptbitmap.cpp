/* scriptbitmap.cpp: replaces a widget's background picture by the one its script named, or by
 * the module's own picture when the named file is not a bitmap file. */
#define INCL_WINWINDOWMGR
#define INCL_GPIBITMAPS
#include "../widget/w_rkymr.h"

VOID RwgtLoadScriptBitmap(HWND hwnd, PRwgtPrivate pPrivate) {
    HPS hps = WinGetPS(hwnd);

    if (pPrivate->backgroundBitmap) {
        GpiDeleteBitmap(pPrivate->backgroundBitmap);
        pPrivate->backgroundBitmap = NULLHANDLE;
    }

    if (pPrivate->bitmapFileName[0] != '\0') {
        APIRET rc = RwgtLoadBitmapFile(&pPrivate->backgroundBitmap, hps, pPrivate->bitmapFileName);
        /* Success without a bitmap: the file was read but is of another kind. */
        if (rc == NO_ERROR && pPrivate->backgroundBitmap == NULLHANDLE)
            pPrivate->backgroundBitmap = GpiLoadBitmap(hps, ModuleHandle, IDB_UNKNOWNPICTURE, 0, 0);
    }

    if (hps)
        WinReleasePS(hps);
}
