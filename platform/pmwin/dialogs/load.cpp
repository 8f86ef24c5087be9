// load.cpp: WinLoadDlg and WinDlgBox: a dialog template (DLGTEMPLATE) of a module is read
// within the resource's size, the frame and its controls are created with their places
// converted from dialog units, the frame is subclassed with the dialog procedure, and the
// procedure gets WM_INITDLG with the creation parameter.
//
// Dialog units: x * average character width / 4 and y * character height / 8 of the dialog's
// font (its PP_FONTNAMESIZE from the template, otherwise the default font). The template's
// rectangle is the part inside the frame's border and title bar: the frame is that much
// larger, and the controls' places count from the inside of the border. An entry field with
// ES_MARGIN gets its margin (half a character wide, a quarter high) around the template's
// rectangle. The frame's place counts from its owner's corner, or from the screen's with
// FS_SCREENALIGN.
#include "controls/common.h"

#include <internal/codepage.h>

#include <algorithm>

#include <cstring>

namespace pmwin {

namespace {

constexpr size_t kHeaderSize = offsetof(DLGTEMPLATE, adlgti);
constexpr size_t kItemSize = sizeof(DLGTITEM);
constexpr int kMaxDepth = 8;

// A dialog template's bytes with checked reads: nothing is read outside them.
class Template {
  public:
    Template(const BYTE *data, size_t size) : data_(data), size_(size) {}

    bool Header(USHORT &offItems, USHORT &focusIndex) {
        if (size_ < kHeaderSize)
            return false;
        offItems = U16(offsetof(DLGTEMPLATE, offadlgti));
        focusIndex = U16(offsetof(DLGTEMPLATE, iItemFocus));
        codepage_ = U16(offsetof(DLGTEMPLATE, codepage));
        return true;
    }

    bool Item(size_t offset, DLGTITEM &item) const {
        if (offset > size_ || size_ - offset < kItemSize)
            return false;
        std::memcpy(&item, data_ + offset, kItemSize);
        return true;
    }

    // The NUL-terminated text of cch characters at off (cch 0: empty).
    bool Text(USHORT off, USHORT cch, std::string &out) const {
        out.clear();
        if (cch == 0)
            return true;
        if (off > size_ || size_ - off < cch)
            return false;
        out.assign(reinterpret_cast<const char *>(data_ + off), cch);
        out.resize(strnlen(out.c_str(), cch));
        // Texts are written in the template's code page and shown in the process's.
        const ULONG cp = gpi::ProcessCodePage();
        const bool known = codepage_ == 437 || codepage_ == 850 || codepage_ == gpi::kCodePageUtf8;
        if (known && codepage_ != cp &&
            std::any_of(out.begin(), out.end(), [](char c) { return (c & 0x80) != 0; }))
            out = gpi::FromUtf8(gpi::ToUtf8(out, codepage_), cp);
        return true;
    }

    // A PRESPARAMS block at off that lies whole within the template, or null.
    const void *PresParams(USHORT off) const {
        if (off == DLGT_NONE || off > size_ || size_ - off < 4)
            return nullptr;
        ULONG cb;
        std::memcpy(&cb, data_ + off, sizeof cb);
        return size_ - off - 4 >= cb ? data_ + off : nullptr;
    }

    // Control data at off whose first USHORT, its size, keeps it within the template.
    const void *CtlData(USHORT off) const {
        if (off == DLGT_NONE || off > size_ || size_ - off < 2)
            return nullptr;
        USHORT cb = U16(off);
        return cb >= 2 && size_ - off >= cb ? data_ + off : nullptr;
    }

  private:
    USHORT U16(size_t at) const {
        USHORT v;
        std::memcpy(&v, data_ + at, sizeof v);
        return v;
    }
    const BYTE *data_;
    size_t size_;
    USHORT codepage_ = 437; // of the texts
};

struct Units {
    LONG cw = 8;  // average character width
    LONG ch = 16; // character height
    LONG X(LONG du) const { return du * cw / 4; }
    LONG Y(LONG du) const { return du * ch / 8; }
};

std::string ClassOf(const Template &t, const DLGTITEM &item, bool &ok) {
    if (item.cchClassName == 0)
        return "#" + std::to_string(item.offClassName);
    std::string name;
    ok = t.Text(item.offClassName, item.cchClassName, name) && ok;
    return name;
}

struct Loader {
    explicit Loader(const Template &tpl) : t(tpl) {}
    const Template &t;
    Units units;
    LONG border = 0;
    size_t next = 0;  // offset of the next item
    size_t index = 0; // its index in the template
    USHORT focusIndex = DLGT_NONE;
    HWND focusItem = 0;

    // Creates the item at `next` and its children inside `parent`; false on a bad item or a
    // window that cannot be made.
    bool Control(HWND dialog, HWND parent, LONG originX, LONG originY, int depth) {
        DLGTITEM item;
        if (depth > kMaxDepth || !t.Item(next, item))
            return false;
        next += kItemSize;
        const size_t myIndex = index++;
        bool ok = true;
        std::string cls = ClassOf(t, item, ok);
        std::string text;
        ok = t.Text(item.offText, item.cchText, text) && ok;
        if (!ok)
            return false;
        LONG x = originX + units.X(item.x), y = originY + units.Y(item.y);
        LONG cx = units.X(item.cx), cy = units.Y(item.cy);
        if (cls == "#6" && (item.flStyle & ES_MARGIN)) {
            const LONG mx = units.cw / 2, my = units.ch / 4;
            x -= mx;
            y -= my;
            cx += 2 * mx;
            cy += 2 * my;
        }
        HWND hwnd =
            WinCreateWindow(parent, cls.c_str(), text.c_str(), item.flStyle, x, y, cx, cy, dialog,
                            HWND_BOTTOM, item.id, const_cast<void *>(t.CtlData(item.offCtlData)),
                            const_cast<void *>(t.PresParams(item.offPresParams)));
        if (!hwnd) {
            PMWIN_TRACE("dialog: control %u of class \"%s\" cannot be created", item.id,
                        cls.c_str());
            return false;
        }
        if (myIndex == focusIndex)
            focusItem = hwnd;
        for (USHORT i = 0; i < item.cChildren; ++i)
            if (!Control(dialog, hwnd, 0, 0, depth + 1))
                return false;
        return true;
    }
};

} // namespace

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                                 ULONG idDlg, PVOID pCreateParams) {
    PVOID pv = nullptr;
    ULONG cb = 0;
    if (DosQueryResourceSize(hmod, RT_DIALOG, idDlg, &cb) != NO_ERROR ||
        DosGetResource(hmod, RT_DIALOG, idDlg, &pv) != NO_ERROR) {
        Fail(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    Template t(static_cast<const BYTE *>(pv), cb);
    USHORT offItems = 0, focusIndex = DLGT_NONE;
    DLGTITEM frameItem{};
    bool ok = t.Header(offItems, focusIndex) && t.Item(offItems, frameItem);
    std::string cls, title;
    if (ok)
        cls = ClassOf(t, frameItem, ok);
    ok = ok && t.Text(frameItem.offText, frameItem.cchText, title);
    if (!ok || cls != "#1") {
        PMWIN_TRACE("dialog %lu: not a dialog template", static_cast<unsigned long>(idDlg));
        DosFreeResource(pv);
        Fail(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    // The frame is made invisible and sized once its font is known.
    const ULONG frameStyle = frameItem.flStyle;
    HWND dlg = WinCreateWindow(hwndParent ? hwndParent : HWND_DESKTOP, WC_FRAME, title.c_str(),
                               frameStyle & ~WS_VISIBLE, 0, 0, 0, 0, hwndOwner, HWND_TOP,
                               frameItem.id, const_cast<void *>(t.CtlData(frameItem.offCtlData)),
                               const_cast<void *>(t.PresParams(frameItem.offPresParams)));
    ctl::FrameRec *f = dlg ? ctl::FrameOf(dlg) : nullptr;
    if (!f) {
        DosFreeResource(pv);
        return NULLHANDLE;
    }
    const ctl::Metrics &m = ctl::MetricsOf(dlg);
    Loader load(t);
    load.units.cw = m.avgWidth;
    load.units.ch = m.height;
    load.border = ctl::FrameBorder(frameStyle);
    load.next = offItems + kItemSize;
    load.index = 1;
    load.focusIndex = focusIndex;
    const LONG th = ctl::TitleBarHeight(f->fcf);
    // The place counts from the owner's corner unless FS_SCREENALIGN says the screen's.
    POINTL at{load.units.X(frameItem.x), load.units.Y(frameItem.y)};
    if (hwndOwner && WinIsWindow(NULLHANDLE, hwndOwner) && !(frameStyle & FS_SCREENALIGN))
        WinMapWindowPoints(hwndOwner, WinQueryWindow(dlg, QW_PARENT), &at, 1);
    WinSetWindowPos(dlg, NULLHANDLE, at.x, at.y, load.units.X(frameItem.cx) + 2 * load.border,
                    load.units.Y(frameItem.cy) + 2 * load.border + th, SWP_MOVE | SWP_SIZE);
    for (USHORT i = 0; ok && i < frameItem.cChildren; ++i)
        ok = load.Control(dlg, dlg, load.border, load.border, 0);
    DosFreeResource(pv);
    if (!ok) {
        WinDestroyWindow(dlg);
        Fail(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    f = ctl::FrameOf(dlg);
    f->isDialog = true;
    f->focusItem = load.focusItem;
    f->focusPending = true;
    WinSubclassWindow(dlg, pfnDlgProc ? pfnDlgProc : WinDefDlgProc);
    HWND focus =
        load.focusItem ? load.focusItem : WinEnumDlgItem(dlg, NULLHANDLE, EDI_FIRSTTABITEM);
    PMWIN_TRACE("dialog %lu loaded as %08lx", static_cast<unsigned long>(idDlg),
                static_cast<unsigned long>(dlg));
    if (WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(focus), MPFROMP(pCreateParams))) {
        if ((f = ctl::FrameOf(dlg)) != nullptr)
            f->focusPending = false; // the procedure placed the focus itself
    }
    if (!WinIsWindow(NULLHANDLE, dlg))
        return NULLHANDLE;
    if (frameStyle & WS_VISIBLE) {
        WinShowWindow(dlg, TRUE);
        ctl::GiveInitialFocus(dlg);
    }
    return dlg;
}

OS2_API ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                                 ULONG idDlg, PVOID pCreateParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg)
        return DID_ERROR;
    ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

} // extern "C"
