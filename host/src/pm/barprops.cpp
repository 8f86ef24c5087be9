// barprops.cpp: the bar's properties dialog (dialog 2000 of kymobar's own resources): where the
// bar docks (bottom or top), on which of the display's monitors, whether it fills the
// monitor's width, and the colour of its free part. OK applies and writes the bar file; a
// colour that is not RRGGBB keeps the dialog open with a box that says so.
#include "hostui.h"

#include "textutil.h"

#include <pmdriver.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

const ULONG DialogId = 2000;
const ULONG IdTop = 2001, IdBottom = 2002, IdFill = 2003, IdBackground = 2004;
const ULONG IdPrimary = 2010, MonitorRows = 8; // 2011..2018: the named monitors

struct Names {
    std::vector<std::string> monitors; // the display's monitors, in its order
};

std::string Trim(const char *text) {
    std::string s = text;
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool Checked(HWND dlg, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
}

void Check(HWND dlg, ULONG id, bool on) {
    WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), MPVOID);
}

void Init(HWND dlg, Names &names) {
    Host &h = TheHost();
    Check(dlg, h.dock.position == "top" ? IdTop : IdBottom, true);
    Check(dlg, IdFill, h.dock.fill);
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "%06X", h.background & 0xFFFFFFu);
    WinSendDlgItemMsg(dlg, IdBackground, EM_SETTEXTLIMIT, MPFROMSHORT(7), MPVOID);
    WinSetDlgItemText(dlg, IdBackground, rgb);
    DRVMONITOR mons[MonitorRows];
    const ULONG n = std::min<ULONG>(DrvQueryMonitors(mons, MonitorRows), MonitorRows);
    bool found = h.dock.monitor.empty();
    for (ULONG i = 0; i < MonitorRows; ++i) {
        const ULONG id = IdPrimary + 1 + i;
        if (i < n) {
            names.monitors.push_back(mons[i].szName);
            WinSetDlgItemText(dlg, id, mons[i].szName);
            if (h.dock.monitor == mons[i].szName) {
                Check(dlg, id, true);
                found = true;
            }
        } else {
            WinShowWindow(WinWindowFromID(dlg, id), FALSE);
        }
    }
    // No name, or one the display lacks: the bar shows on the primary monitor.
    if (h.dock.monitor.empty() || !found)
        Check(dlg, IdPrimary, true);
}

// OK: false (the dialog stays) when the colour is not RRGGBB.
bool Apply(HWND dlg, const Names &names) {
    Host &h = TheHost();
    char text[16] = "";
    WinQueryDlgItemText(dlg, IdBackground, sizeof text, text);
    uint32_t rgb = 0;
    if (!ParseRgb(Trim(text), rgb)) {
        WinMessageBox(HWND_DESKTOP, dlg, "The background colour is six hexadecimal digits, RRGGBB.",
                      "Bar properties", 0, MB_OK | MB_WARNING | MB_MOVEABLE);
        return false;
    }
    std::string monitor;
    for (ULONG i = 0; i < names.monitors.size(); ++i)
        if (Checked(dlg, IdPrimary + 1 + i))
            monitor = names.monitors[i];
    // The primary monitor is kept as no name, so that the bar follows whichever is primary.
    if (!names.monitors.empty() && monitor == names.monitors[0])
        monitor.clear();
    h.dock.position = Checked(dlg, IdTop) ? "top" : "bottom";
    h.dock.monitor = monitor;
    h.dock.fill = Checked(dlg, IdFill);
    h.background = rgb;
    h.log.Write(Event("bar-properties")
                    .Str("position", h.dock.position)
                    .Str("monitor", h.dock.monitor)
                    .Num("fill", h.dock.fill)
                    .Str("background", Trim(text)));
    LayoutBar();
    RefreshBar();
    SaveBarFile();
    return true;
}

MRESULT EXPENTRY DialogProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static Names *names = nullptr;
    switch (msg) {
    case WM_INITDLG:
        names = static_cast<Names *>(PVOIDFROMMP(mp2));
        Init(dlg, *names);
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            if (names != nullptr && Apply(dlg, *names))
                WinDismissDlg(dlg, DID_OK);
            return 0;
        }
        if (SHORT1FROMMP(mp1) == DID_CANCEL) {
            WinDismissDlg(dlg, DID_CANCEL);
            return 0;
        }
        return 0;
    default:
        return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

} // namespace

ULONG OpenBarProperties() {
    Host &h = TheHost();
    Names names;
    const ULONG result = WinDlgBox(HWND_DESKTOP, h.hwndBar, DialogProc, DrvQueryExecutableModule(),
                                   DialogId, &names);
    h.log.Write(Event("settings").Str("window", "bar").Num("result", result));
    return result;
}

} // namespace host
