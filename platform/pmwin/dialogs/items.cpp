// items.cpp: dialog items by id: WinWindowFromID, WinSendDlgItemMsg, their texts, and their
// texts as 16-bit numbers (WinSetDlgItemShort, WinQueryDlgItemShort).
#include "controls/common.h"

#include <cstdio>
#include <vector>

namespace pmwin {

namespace {

// Reads a 16-bit number as PM's dialog items do: blanks, a '-' only when signed, at least one
// decimal digit, blanks; nothing else, and within -32768..32767 (signed) or 0..65535.
bool ReadShort(const std::string &text, bool isSigned, SHORT &out) {
    size_t i = 0;
    auto blank = [&](size_t at) {
        return at < text.size() && (text[at] == ' ' || text[at] == '\t');
    };
    while (blank(i))
        ++i;
    bool negative = false;
    // An unsigned read leaves the '-' where it is, so the loop below finds no digit there and "-0"
    // fails just as "-1" does.
    if (isSigned && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    size_t digits = 0;
    // The value stops growing once it is above 100000, so a long run of digits cannot overflow and
    // still fails the range check: 99999999999999 stops at 999999. Further digits are still
    // consumed and counted, and leading zeros cost nothing.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        if (value <= 100000)
            value = value * 10 + (text[i] - '0');
    while (blank(i))
        ++i;
    // Stopping short of the end means something other than blanks follows the number, as in "12a"
    // or "1 2".
    if (digits == 0 || i != text.size())
        return false;
    if (negative)
        value = -value;
    // The sign is already applied here, which lets -32768 pass although 32768 is too large for a
    // signed read.
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535)
        return false;
    // An unsigned value above 32767 keeps its 16 bits and comes out negative: 65535 is stored as
    // -1, and the caller casts it back to USHORT.
    out = static_cast<SHORT>(static_cast<USHORT>(value & 0xFFFF));
    return true;
}

std::string TextOf(HWND hwnd) {
    LONG length = WinQueryWindowTextLength(hwnd);
    // The extra byte holds the NUL and keeps the buffer non-empty when the length is zero or
    // negative.
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    WinQueryWindowText(hwnd, static_cast<LONG>(buffer.size()), buffer.data());
    return std::string(buffer.data());
}

} // namespace

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id) {
    Window *p = Win(hwndParent);
    if (!p) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    // Only direct children are searched, and the first match wins. Just the low 16 bits of id
    // count, so 0x10065 finds item 101.
    for (HWND h : p->children)
        if (Window *c = Win(h); c && c->id == static_cast<USHORT>(id))
            return h;
    Fail(0x1008 /* PMERR_INVALID_ID */);
    return NULLHANDLE;
}

OS2_API MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1,
                                           MPARAM mp2) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSendMsg(item, msg, mp1, mp2) : 0;
}

OS2_API BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSetWindowText(item, pszText) : FALSE;
}

OS2_API ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax,
                                           PSZ pchBuffer) {
    // Emptied before the lookup, so that an unknown id leaves an empty string instead of the
    // buffer's old contents.
    if (pchBuffer && cchBufferMax > 0)
        pchBuffer[0] = '\0';
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item)
        return 0;
    LONG n = WinQueryWindowText(item, cchBufferMax, pchBuffer);
    return n > 0 ? static_cast<ULONG>(n) : 0;
}

OS2_API LONG APIENTRY WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinQueryWindowTextLength(item) : 0;
}

OS2_API BOOL APIENTRY WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned) {
    // The longest text, "-32768", takes seven bytes with its NUL.
    char text[8];
    // The cast through SHORT makes the top bit a sign: 0xFFFF is written as "-1" when signed and
    // as "65535" otherwise.
    if (fSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<SHORT>(usValue)));
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(usValue));
    return WinSetDlgItemText(hwndDlg, idItem, text);
}

OS2_API BOOL APIENTRY WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult,
                                           BOOL fSigned) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item || !pResult)
        return FALSE;
    // The number is read into a local, so *pResult keeps its old value when the text is not a
    // valid number.
    SHORT value = 0;
    if (!ReadShort(TextOf(item), fSigned != FALSE, value))
        return FALSE;
    *pResult = value;
    return TRUE;
}

} // extern "C"
