// words.cpp: window words: the class's bytes (index 0 and up; QWL_USER is index 0) and the
// reserved words every window has (QWS_ID, QWL_STYLE, QWP_PFNWP, QWL_HMQ).
//
// A window word is 32 bits wide, as the class's byte count says. A pointer stored with
// WinSetWindowPtr keeps its full width beside the bytes, so that the 4 bytes a class asks for
// hold one pointer on 64-bit too; WinQueryWindowULong of that index gives its low 32 bits.
#include "wm.h"

#include <cstring>

namespace pmwin {
namespace {

// Gives windows their extra storage, read and written by index as pointers, 32-bit words or 16-bit
// words. Each call resolves the handle, serves the reserved indices it knows from fields of the
// window, and sends other indices through the range check to the byte array. A second store,
// ptrWords, keeps full pointers by index; byte writes drop the entries they overlap, so a pointer
// query never returns a pointer whose bytes have since been replaced. A negative index that is not
// handled as reserved fails the range check.
bool InRange(const Window *w, LONG index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) + size <= w->words.size();
}

// An entry covers the 4 bytes from its index. With a pointer at 4 (bytes 4 to 7), a 2-byte write
// at 6 gives 4 < 8 and 6 < 8, so the entry goes; a write at 8 fails 8 < 8 and leaves it.
void ForgetPointers(Window *w, LONG index, size_t size) {
    for (auto it = w->ptrWords.begin(); it != w->ptrWords.end();) {
        bool overlaps = it->first < index + static_cast<LONG>(size) && index < it->first + 4;
        it = overlaps ? w->ptrWords.erase(it) : std::next(it);
    }
}

// The caller must have checked the range. memcpy is used because an index need not be a multiple
// of 4.
ULONG ReadULong(const Window *w, LONG index) {
    ULONG v;
    std::memcpy(&v, w->words.data() + index, sizeof v);
    return v;
}

void WriteBytes(Window *w, LONG index, const void *p, size_t size) {
    ForgetPointers(w, index, size);
    std::memcpy(w->words.data() + index, p, size);
}

} // namespace
} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    if (index == QWP_PFNWP) {
        if (!p)
            return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    if (!InRange(w, index, 4))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    ULONG low = static_cast<ULONG>(reinterpret_cast<uintptr_t>(p));
    WriteBytes(w, index, &low, sizeof low);
    // This must follow WriteBytes, which erases entries overlapping the index and would take the
    // new one with them.
    w->ptrWords[index] = p;
    return TRUE;
}

OS2_API PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return nullptr;
    }
    if (index == QWP_PFNWP)
        return reinterpret_cast<PVOID>(w->proc);
    if (!InRange(w, index, 4)) {
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return nullptr;
    }
    auto it = w->ptrWords.find(index);
    if (it != w->ptrWords.end())
        return it->second;
    // No full pointer is kept for exactly this index, so the 32 bits are widened with zeros: a
    // stored 0x1234 comes back as the pointer 0x1234.
    return reinterpret_cast<PVOID>(static_cast<uintptr_t>(ReadULong(w, index)));
}

OS2_API BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    if (index == QWL_STYLE) {
        // XOR leaves the bits that differ, so LayoutChanged runs when visibility flips and not for
        // other style bits.
        if ((w->style ^ ul) & WS_VISIBLE)
            LayoutChanged();
        w->style = ul;
        return TRUE;
    }
    if (!InRange(w, index, sizeof ul))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    WriteBytes(w, index, &ul, sizeof ul);
    return TRUE;
}

OS2_API ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return 0;
    }
    switch (index) {
    case QWL_STYLE:
        return w->style;
    case QWL_HMQ:
        return w->hmq;
    default:
        break;
    }
    if (!InRange(w, index, 4)) {
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    return ReadULong(w, index);
}

OS2_API BOOL APIENTRY WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    if (!InRange(w, index, sizeof us))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    WriteBytes(w, index, &us, sizeof us);
    return TRUE;
}

OS2_API USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return 0;
    }
    if (index == QWS_ID)
        return w->id;
    if (!InRange(w, index, sizeof(USHORT))) {
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    USHORT v;
    std::memcpy(&v, w->words.data() + index, sizeof v);
    return v;
}

// Bits set in flMask come from flData, the others keep their value: old 0x0F, data 0xF0 and mask
// 0x3C give 0x03 | 0x30 = 0x33.
OS2_API BOOL APIENTRY WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    if (index == QWL_STYLE) {
        const ULONG style = (w->style & ~flMask) | (flData & flMask);
        if ((w->style ^ style) & WS_VISIBLE)
            LayoutChanged();
        w->style = style;
        return TRUE;
    }
    if (!InRange(w, index, 4))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    ULONG v = (ReadULong(w, index) & ~flMask) | (flData & flMask);
    WriteBytes(w, index, &v, sizeof v);
    return TRUE;
}

} // extern "C"
