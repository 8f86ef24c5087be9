// presparams.cpp: presentation parameters: per-window attribute values, looked up through the
// parents unless QPF_NOINHERIT says otherwise; a change sends WM_PRESPARAMCHANGED (mp1 = the
// attribute id) to the window and to the descendants that inherit the value.
#include "wm.h"

#include <algorithm>
#include <cstring>

namespace pmwin {

namespace {

constexpr ULONG kMaxBlock = 0x10000; // bytes of a PRESPARAMS block read at creation

// Looks at this window alone, with no step to the parents, which is how Notify tells an own value
// from an inherited one. The pointer leads into the window's list, so use it before the list
// changes again.
PresParam *Own(Window *w, ULONG id) {
    for (PresParam &p : w->presParams)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Keeps at most one entry per id by overwriting the value of an existing one. It sends no message:
// WinSetPresParam calls Changed afterwards, while SetPresParamsFromBlock stores silently.
void Store(Window *w, ULONG id, const BYTE *data, ULONG cb) {
    PresParam *p = Own(w, id);
    if (!p) {
        w->presParams.push_back(PresParam{id, {}});
        p = &w->presParams.back();
    }
    // With cb 0 the entry stays with an empty value. It still counts as the window's own and hides
    // the parents' value.
    p->value.assign(data, data + cb);
}

// The window, then every descendant that has no value of its own for id.
void Notify(Window *w, ULONG id, bool self) {
    if (!w)
        return;
    // The handle outlives the pointer: a handler of the message may destroy the window, so w is
    // looked up again after Send.
    HWND hwnd = w->hwnd;
    // A descendant with its own value ends the walk for its whole branch, since its children
    // inherit from it. The changed window itself (self) is told even though it has one.
    if (!self && Own(w, id))
        return;
    Send(w, WM_PRESPARAMCHANGED, MPFROMLONG(id), MPVOID);
    w = Win(hwnd);
    if (!w)
        return;
    // Handles are copied before the recursion because handlers may create, destroy or reorder
    // children. One that has died gives a null Win(c), which the first check drops.
    std::vector<HWND> kids(w->children.rbegin(), w->children.rend());
    for (HWND c : kids)
        Notify(Win(c), id, false);
}

// The font is updated before the messages go out, so handlers run with that step already done.
void Changed(Window *w, ULONG id) {
    if (id == PP_FONTNAMESIZE)
        UpdateWindowPSFont(w);
    Notify(w, id, true);
}

} // namespace

// Returns the nearest match going upwards, as a pointer into that window's list, or null. Without
// inherit the loop ends after the first window.
const PresParam *FindPresParam(const Window *w, ULONG id, bool inherit) {
    for (; w; w = inherit ? Parent(w) : nullptr)
        for (const PresParam &p : w->presParams)
            if (p.id == id)
                return &p;
    return nullptr;
}

std::string WindowFont(const Window *w) {
    const PresParam *p = FindPresParam(w, PP_FONTNAMESIZE, true);
    if (!p)
        return std::string();
    const char *text = reinterpret_cast<const char *>(p->value.data());
    size_t n = 0;
    // The stored value need not end in a NUL, so its size bounds the scan as well.
    while (n < p->value.size() && text[n])
        ++n;
    return std::string(text, n);
}

// The result points either into the stored value or into *buffer, so it holds only while both stay
// unchanged. No font and an empty text both give null.
const char *WindowFontSpec(const Window *w, std::string *buffer) {
    const PresParam *p = FindPresParam(w, PP_FONTNAMESIZE, true);
    if (!p)
        return nullptr;
    const char *text = reinterpret_cast<const char *>(p->value.data());
    const size_t size = p->value.size();
    if (size == 0 || text[0] == '\0')
        return nullptr;
    if (std::memchr(text, 0, size))
        return text; // ends in a NUL of its own
    buffer->assign(text, size);
    return buffer->c_str();
}

// The block is a ULONG byte count followed by packed records of id, length and data. A count of 20
// fits one record with 12 data bytes: 8 + 12.
void SetPresParamsFromBlock(Window *w, const void *block) {
    if (!block)
        return;
    const BYTE *b = static_cast<const BYTE *>(block);
    ULONG cb;
    std::memcpy(&cb, b, sizeof cb);
    cb = std::min(cb, kMaxBlock);
    const BYTE *p = b + sizeof cb;
    const BYTE *end = p + cb;
    while (end - p >= 8) {
        ULONG id, len;
        std::memcpy(&id, p, 4);
        std::memcpy(&len, p + 4, 4);
        p += 8;
        // The length is compared with the bytes left rather than added to p, so a huge len cannot
        // run the pointer past the end.
        if (len > static_cast<ULONG>(end - p))
            break; // a truncated record ends the block
        Store(w, id, p, len);
        p += len;
    }
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    // A null pointer is accepted with a size of 0, which stores an empty value.
    if ((cbParam && !pbParam) || cbParam > kMaxBlock)
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    Store(w, id, static_cast<const BYTE *>(pbParam), cbParam);
    Changed(w, id);
    return TRUE;
}

// Returns the number of bytes copied, which cbBuf may have cut short. Without pbBuf the result is
// 0, but *pulId still tells which id was found.
OS2_API ULONG APIENTRY WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf,
                                         PVOID pbBuf, ULONG fs) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return 0;
    }
    if (fs & ~static_cast<ULONG>(QPF_VALIDFLAGS)) {
        Fail(PMERR_INVALID_FLAG);
        return 0;
    }
    const bool inherit = !(fs & QPF_NOINHERIT);
    // Each window is asked for id1, then id2, before its parent is.
    for (const Window *x = w; x; x = inherit ? Parent(x) : nullptr) {
        for (int pass = 0; pass < 2; ++pass) {
            ULONG id = pass == 0 ? id1 : id2;
            // An id of 0 means that this slot is not asked for. If only the parent has id1 and the
            // window has id2, the window's id2 wins.
            if (id == 0)
                continue;
            const PresParam *p = FindPresParam(x, id, false);
            if (!p)
                continue;
            if (pulId)
                *pulId = id;
            const bool isIndex =
                (pass == 0 && (fs & QPF_ID1COLORINDEX)) || (pass == 1 && (fs & QPF_ID2COLORINDEX));
            // The stored index is turned into RGB on its way out. A value under 4 bytes cannot
            // hold an index and is copied raw below.
            if (isIndex && p->value.size() >= 4) {
                LONG index;
                std::memcpy(&index, p->value.data(), 4);
                LONG rgb = IndexToRGB(index);
                ULONG n = std::min<ULONG>(cbBuf, 4);
                if (pbBuf)
                    std::memcpy(pbBuf, &rgb, n);
                return pbBuf ? n : 0;
            }
            ULONG n = std::min<ULONG>(cbBuf, static_cast<ULONG>(p->value.size()));
            if (!pbBuf)
                return 0;
            std::memcpy(pbBuf, p->value.data(), n);
            return n;
        }
    }
    return 0;
}

OS2_API BOOL APIENTRY WinRemovePresParam(HWND hwnd, ULONG id) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    auto &list = w->presParams;
    auto it =
        std::find_if(list.begin(), list.end(), [&](const PresParam &p) { return p.id == id; });
    // Nothing to remove is reported by FALSE alone, without setting an error.
    if (it == list.end())
        return FALSE;
    // Erased before Changed, so a handler that queries the value already gets the inherited one.
    list.erase(it);
    Changed(w, id);
    return TRUE;
}

} // extern "C"
