// wintext.cpp: window text as PM routes it: WinSetWindowText sends WM_SETWINDOWPARAMS and
// the two queries WM_QUERYWINDOWPARAMS (WPM_TEXT, WPM_CCHTEXT) to the window, whose class
// keeps the text. A window whose procedure does not answer has no text.
#include "controls/common.h"

#include <cstring>

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.pszText = const_cast<PSZ>(pszText ? pszText : "");
    wp.cchText = static_cast<ULONG>(std::strlen(wp.pszText));
    if (!Send(w, WM_SETWINDOWPARAMS, MPFROMP(&wp), MPVOID))
        return FALSE;
    // A top-level window's text is its title on a live display.
    if (Win(hwnd))
        TopLevelChanged(Win(hwnd), TopLevelText);
    return TRUE;
}

OS2_API LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return 0;
    }
    if (!pchBuffer || cchBufferMax <= 0)
        return 0;
    pchBuffer[0] = '\0';
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = static_cast<ULONG>(cchBufferMax);
    wp.pszText = pchBuffer;
    if (!Send(w, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID)) {
        pchBuffer[0] = '\0';
        return 0;
    }
    // Whatever the procedure said, the text ends within the buffer.
    const LONG n = std::min<LONG>(static_cast<LONG>(wp.cchText), cchBufferMax - 1);
    pchBuffer[n] = '\0';
    return static_cast<LONG>(std::strlen(pchBuffer));
}

OS2_API LONG APIENTRY WinQueryWindowTextLength(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return 0;
    }
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CCHTEXT;
    if (!Send(w, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID))
        return 0;
    return static_cast<LONG>(wp.cchText);
}

} // extern "C"
