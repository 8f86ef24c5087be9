// testwidget.cpp: HOSTTEST, a small plug-in module for the bar's tests. Its widget class
// "HostTest" resolves all 25 helpers by name and reacts to its setup string, so that a scenario
// can drive every notification, message and helper of the bar and read the answers in the log.
//
// Setup keys: WIDTH, HEIGHT (size query; default 40 x 12), SIZEABLE=1, TIMER=ms (host timer 1
// started at creation and after each setup change), TOOLTIP=text, BG=RRGGBB (paint colour),
// REFUSE=1 (creation refused), ONTICK=action and ONDBLCLK=action, where an action is one of
// msgbox, beep, help, fault, hang, loop (a REXX script that never ends), foreignsignal (own
// SIGTERM handler, timer stopped, SIGTERM), tipupdate, recalc, selftest.
#define INCL_REXXSAA
#include "testwidget.h"

#include <kymohost.h>
#include <os2.h>
#include <rexxsaa.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// Provides a widget that its setup string steers and that reports by sending the bar that string
// with further "KEY=value;" items. RwgtInitModule has to succeed first: it fills H, whose pointers
// the other code calls unchecked, and registers the window classes. WidgetProc makes a Widget at
// WM_CREATE, reaches it through hw->pUser and deletes it at WM_DESTROY; in between, messages lead
// to Control, Paint or Action. ShowSettings works apart from the widgets, on the dialog data
// alone, and its modal window collects events in the global Dlg.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// An address whose every access faults: a page without access rights.
volatile int *FaultAddress() {
    // Mapped at the first call and kept, so later faults hit the same page.
    static void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int *>(page);
}

// One table for all widgets of the module, filled once by RwgtInitModule. A new helper needs a
// field here and a line in Imports.
struct Helpers {
    PCMNQUERYDEFAULTFONT cmnQueryDefaultFont;
    PCMNSETCONTROLSFONT cmnSetControlsFont;
    PCTRDISPLAYHELP ctrDisplayHelp;
    PCTRFREESETUPVALUE ctrFreeSetupValue;
    PCTRPARSECOLORSTRING ctrParseColorString;
    PCTRSCANSETUPSTRING ctrScanSetupString;
    PCTRSETSETUPSTRING ctrSetSetupString;
    PGPIHDRAW3DFRAME gpihDraw3DFrame;
    PGPIHSWITCHTORGB gpihSwitchToRGB;
    PGPIHCREATEXBITMAP gpihCreateXBitmap;
    PGPIHBOX gpihBox;
    PGPIHDESTROYXBITMAP gpihDestroyXBitmap;
    PTMRSTARTXTIMER tmrStartXTimer;
    PTMRSTOPXTIMER tmrStopXTimer;
    PWINHFREE winhFree;
    PWINHQUERYPRESCOLOR winhQueryPresColor;
    PWINHQUERYWINDOWFONT winhQueryWindowFont;
    PWINHSETWINDOWFONT winhSetWindowFont;
    PWINHCENTERWINDOW winhCenterWindow;
    PXSTRCAT xstrcat;
    PXSTRCLEAR xstrClear;
    PXSTRINIT xstrInit;
    PXSTRENCODE xstrEncode;
    PXSTRDECODE xstrDecode;
    PEXCHANDLERLOUD excHandlerLoud;
} H;

// The slot is untyped so that pointers to functions of different types fit one table.
struct Import {
    const char *name;
    void *slot;
};

const Import Imports[] = {
    {"cmnQueryDefaultFont", &H.cmnQueryDefaultFont},
    {"cmnSetControlsFont", &H.cmnSetControlsFont},
    {"ctrDisplayHelp", &H.ctrDisplayHelp},
    {"ctrFreeSetupValue", &H.ctrFreeSetupValue},
    {"ctrParseColorString", &H.ctrParseColorString},
    {"ctrScanSetupString", &H.ctrScanSetupString},
    {"ctrSetSetupString", &H.ctrSetSetupString},
    {"gpihDraw3DFrame", &H.gpihDraw3DFrame},
    {"gpihSwitchToRGB", &H.gpihSwitchToRGB},
    {"gpihCreateXBitmap", &H.gpihCreateXBitmap},
    {"gpihBox", &H.gpihBox},
    {"gpihDestroyXBitmap", &H.gpihDestroyXBitmap},
    {"tmrStartXTimer", &H.tmrStartXTimer},
    {"tmrStopXTimer", &H.tmrStopXTimer},
    {"winhFree", &H.winhFree},
    {"winhQueryPresColor", &H.winhQueryPresColor},
    {"winhQueryWindowFont", &H.winhQueryWindowFont},
    {"winhSetWindowFont", &H.winhSetWindowFont},
    {"winhCenterWindow", &H.winhCenterWindow},
    {"xstrcat", &H.xstrcat},
    {"xstrClear", &H.xstrClear},
    {"xstrInit", &H.xstrInit},
    {"xstrEncode", &H.xstrEncode},
    {"xstrDecode", &H.xstrDecode},
    {"excHandlerLoud", &H.excHandlerLoud},
};

const char PMClass[] = "HostTestWidget";
char ModulePath[260];
char HelpPath[260];

// hw belongs to the host, while setup is a copy of the widget's own. A timer of 0 means none is
// running. tooltip has to live here because the host is given only a pointer to its text.
struct Widget {
    PHostWidget hw;
    std::string setup;
    USHORT timer;
    BOOL tipShown;
    int ticks;
    std::string tooltip;
};

// The text found belongs to the host's allocator, so it is copied and then given back through the
// host's own function. The fallback is used only when the scan returns null.
std::string Value(const std::string &setup, const char *key, const char *fallback) {
    PSZ v = H.ctrScanSetupString(setup.c_str(), key);
    if (v == nullptr)
        return fallback;
    std::string s = v;
    H.ctrFreeSetupValue(v);
    return s;
}

// A missing or empty value gives the fallback, but text that is no number gives 0, as atol does.
LONG Number(const std::string &setup, const char *key, LONG fallback) {
    std::string v = Value(setup, key, "");
    return v.empty() ? fallback : std::atol(v.c_str());
}

// Null before creation is complete, after a refused creation and once WM_DESTROY has cleared
// pUser, so callers must test it.
Widget *Of(HWND hwnd) {
    PHostWidget hw = static_cast<PHostWidget>(WinQueryWindowPtr(hwnd, QWL_USER));
    return hw ? static_cast<Widget *>(hw->pUser) : nullptr;
}

// `extra` goes only into the string sent; this function leaves w->setup as it is. With setup
// "TIMER=100;" and extra "TICKS=3;" the bar gets "TIMER=100;TICKS=3;". Sending rather than posting
// keeps x.psz valid until the bar has handled it. An empty result is not sent.
void SaveSetup(HWND hwnd, Widget *w, const std::string &extra) {
    // Composed through the host's growable string, as widgets do.
    HostXString x;
    H.xstrInit(&x, 100);
    H.xstrcat(&x, w->setup.c_str(), 0);
    H.xstrcat(&x, extra.c_str(), 0);
    if (x.ulLength != 0)
        WinSendMsg(w->hw->pGlobals->hwndBar, HOSTM_SAVESETUP, MPFROMHWND(hwnd), MPFROMP(x.psz));
    H.xstrClear(&x);
}

// Without a positive TIMER nothing is started and w->timer is left alone, so callers make sure it
// is 0 beforehand.
void StartTimer(HWND hwnd, Widget *w) {
    LONG ms = Number(w->setup, "TIMER", 0);
    if (ms > 0)
        w->timer = H.tmrStartXTimer(w->hw->pGlobals->pvXTimerSet, hwnd, 1, static_cast<ULONG>(ms));
}

// Returns "ok" or the names of the failed checks, joined by commas, such as "scan,box".
std::string SelfTest(HWND hwnd) {
    std::string failed;
    auto check = [&](bool ok, const char *name) {
        if (!ok)
            failed += std::string(failed.empty() ? "" : ",") + name;
    };
    // The key is stored in lower case and asked for in upper case, so this also checks that case
    // is ignored.
    PSZ v = H.ctrScanSetupString("AA=1;b=2;", "B");
    check(v && std::strcmp(v, "2") == 0, "scan");
    H.ctrFreeSetupValue(v);
    check(H.ctrParseColorString("#102030") == 0x102030, "color");
    HostXString x;
    H.xstrInit(&x, 500);
    H.xstrcat(&x, "ab", 0);
    // A length of 0 takes the whole text, 2 takes "cd" of "cdef": the sum is "abcd" with length 4.
    H.xstrcat(&x, "cdef", 2);
    check(x.ulLength == 4 && std::strcmp(x.psz, "abcd") == 0, "xstrcat");
    H.xstrClear(&x);
    check(x.psz == nullptr, "xstrClear");
    check(std::strcmp(H.cmnQueryDefaultFont(), "9.WarpSans") == 0, "font");
    // These two rely on the window having no highlight colour set, so the fallback decides: a
    // plain RGB value must come back unchanged, a system colour index as the colour it stands for.
    check(H.winhQueryPresColor(hwnd, PP_HILITEFOREGROUNDCOLOR, FALSE, 0x123456) == 0x123456,
          "prescolor");
    check(H.winhQueryPresColor(hwnd, PP_HILITEFOREGROUNDCOLOR, FALSE, SYSCLR_DIALOGBACKGROUND) ==
              WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0),
          "sysclr");
    PHostMemoryBitmap bmp = H.gpihCreateXBitmap(WinQueryAnchorBlock(hwnd), 10, 8);
    check(bmp && bmp->hpsMem && bmp->hbm, "xbitmap");
    if (bmp) {
        // The box includes its corners, so a 10 x 8 bitmap ends at 9, 7.
        RECTL r{0, 0, 9, 7};
        GpiSetColor(bmp->hpsMem, 0x00FF00);
        H.gpihBox(bmp->hpsMem, DRO_FILL, &r);
        POINTL pt{5, 5};
        check(GpiQueryPel(bmp->hpsMem, &pt) == 0x00FF00, "box");
        // Takes the address of the pointer, because the helper is also expected to clear it.
        H.gpihDestroyXBitmap(&bmp);
        check(bmp == nullptr, "destroyxbitmap");
    }
    return failed.empty() ? "ok" : failed;
}

// An unknown or empty name does nothing, so a widget without ONTICK merely counts its ticks.
// Results are reported through SaveSetup; "hang" does not return.
void Action(HWND hwnd, Widget *w, const std::string &action) {
    if (action == "msgbox") {
        WinMessageBox(HWND_DESKTOP, hwnd, "Something \"happened\".", "HostTest box",
                      HOSTTEST_BOX_ID, HOSTTEST_BOX_STYLE);
    } else if (action == "beep") {
        DosBeep(440, 50);
    } else if (action == "help") {
        H.ctrDisplayHelp(w->hw->pGlobals, HelpPath,
                         static_cast<ULONG>(Number(w->setup, "PANEL", 1001)));
    } else if (action == "fault") {
        HostExceptionRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.RegRec2.ExceptionHandler = H.excHandlerLoud;
        volatile int resumed = 0;
        if (DosSetExceptionHandler(&rec.RegRec2) == 0) {
            // setjmp returns 0 the first time and the write below faults. The else branch runs
            // only if something jumps back through rec.jmpThread, and that is what FAULT=resumed
            // reports.
            if (setjmp(rec.jmpThread) == 0) {
                volatile int *p = FaultAddress();
                *p = 1;
            } else {
                resumed = 1;
            }
            // The record lies on this stack frame, so it has to leave the handler chain before the
            // block ends, whichever branch was taken.
            DosUnsetExceptionHandler(&rec.RegRec2);
        }
        SaveSetup(hwnd, w, resumed ? "FAULT=resumed;" : "FAULT=none;");
    } else if (action == "hang") {
        // pause returns after each handled signal, hence the loop around it.
        for (;;)
            pause();
    } else if (action == "loop") {
        // A script that never ends by itself, as a runaway widget script would.
        SaveSetup(hwnd, w, "LOOPING=1;");
        RXSTRING instore[2];
        const char source[] = "do forever; nop; end";
        // The length leaves out the closing zero byte, which is no part of the script.
        MAKERXSTRING(instore[0], const_cast<char *>(source), sizeof source - 1);
        // An empty second entry lets the interpreter return its tokenised script in memory of its
        // own, which is freed below.
        MAKERXSTRING(instore[1], nullptr, 0);
        short rc = 0;
        RXSTRING result;
        char buffer[16];
        MAKERXSTRING(result, buffer, sizeof buffer);
        LONG ret = RexxStart(0, nullptr, const_cast<char *>("hostloop"), instore,
                             const_cast<char *>("CMD"), RXCOMMAND, nullptr, &rc, &result);
        if (instore[1].strptr)
            RexxFreeMemory(instore[1].strptr);
        // The interpreter may replace the 16 byte buffer with memory of its own for a longer
        // result. Only such memory may be freed, not the array on the stack.
        if (result.strptr && result.strptr != buffer)
            RexxFreeMemory(result.strptr);
        // Reached only when the script was ended from outside; the value is what RexxStart
        // returned.
        SaveSetup(hwnd, w, "LOOP=" + std::to_string(ret) + ";");
    } else if (action == "foreignsignal") {
        // As the interpreter does at its first use after a fault: handlers of its own for the
        // bar's signals, then the timer helper, then a SIGTERM before the bar's next step.
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = [](int) {};
        // Signal handlers belong to the whole process, so this displaces whichever SIGTERM handler
        // was set. The empty one swallows the signal unless another is installed before it
        // arrives.
        sigaction(SIGTERM, &sa, nullptr);
        if (w->timer)
            H.tmrStopXTimer(w->hw->pGlobals->pvXTimerSet, hwnd, w->timer);
        w->timer = 0;
        kill(getpid(), SIGTERM);
    } else if (action == "tipupdate") {
        if (w->tipShown) {
            std::string text = "tick " + std::to_string(w->ticks);
            // Sent, not posted, because the text is a local that is gone after this block.
            WinSendMsg(w->hw->pGlobals->hwndTooltip, HOSTM_TOOLTIPUPDATE, MPFROMP(text.c_str()),
                       MPVOID);
        }
    } else if (action == "recalc") {
        // Posted, so that the bar takes it up only after the current message is finished.
        WinPostMsg(w->hw->pGlobals->hwndBar, HOSTM_RECALC, MPFROMLONG(9), MPVOID);
    } else if (action == "count") {
        SaveSetup(hwnd, w, "TICKS=" + std::to_string(w->ticks) + ";");
        WinInvalidateRect(hwnd, nullptr, FALSE);
    } else if (action == "selftest") {
        SaveSetup(hwnd, w, "SELFTEST=" + SelfTest(hwnd) + ";");
    }
}

void Paint(HWND hwnd, Widget *w) {
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    if (hps == NULLHANDLE)
        return;
    // Has to come before the colours are used, since those are RGB values and not colour indexes.
    H.gpihSwitchToRGB(hps);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    // The window rectangle excludes its right and top edge, the box includes them: 40 x 12 gives
    // 39 and 11.
    RECTL box{0, 0, all.xRight - 1, all.yTop - 1};
    GpiSetColor(hps, H.ctrParseColorString(Value(w->setup, "BG", "0000FF").c_str()));
    H.gpihBox(hps, DRO_FILL, &box);
    // Drawn after the fill, which would otherwise cover the frame.
    if (w->hw->pGlobals->flDisplayStyle & HOST_DISPLAY_3DFRAME)
        H.gpihDraw3DFrame(hps, &box, 1, w->hw->pGlobals->lcol3DDark, w->hw->pGlobals->lcol3DLight);
    WinEndPaint(hps);
}

// Handles the host's notifications: the low word of mp1 says who sends it, the high word what
// happened. What mp2 points to depends on that code. Pairs not handled here return 0.
MRESULT Control(HWND hwnd, Widget *w, MPARAM mp1, MPARAM mp2) {
    USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
    if (id == HOST_ID_HOST && code == HOSTN_QUERYSIZE) {
        PSIZEL szl = static_cast<PSIZEL>(PVOIDFROMMP(mp2));
        szl->cx = Number(w->setup, "WIDTH", 40);
        szl->cy = Number(w->setup, "HEIGHT", 12);
        return MRFROMLONG(TRUE);
    }
    if (id == HOST_ID_HOST && code == HOSTN_SETUPCHANGED) {
        // The old timer goes first, because the new string may have another TIMER or none;
        // clearing the field keeps a stopped timer from being stopped again later.
        if (w->timer)
            H.tmrStopXTimer(w->hw->pGlobals->pvXTimerSet, hwnd, w->timer);
        w->timer = 0;
        // Copied, so nothing depends on the host keeping its string.
        w->setup = static_cast<const char *>(PVOIDFROMMP(mp2));
        w->hw->fSizeable = Number(w->setup, "SIZEABLE", 0) == 1;
        WinPostMsg(w->hw->pGlobals->hwndBar, HOSTM_RECALC, MPFROMLONG(9), MPVOID);
        StartTimer(hwnd, w);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    if (id == HOST_ID_TOOLTIP) {
        if (code == HOSTTTN_NEEDTEXT) {
            PHostToolTipText ttt = static_cast<PHostToolTipText>(PVOIDFROMMP(mp2));
            // The text must outlive this call. It stays until the next request replaces it.
            w->tooltip = Value(w->setup, "TOOLTIP", "");
            ttt->ulFormat = HOST_TOOLTIP_FORMAT_TEXT;
            ttt->pszText = w->tooltip.c_str();
        } else if (code == HOSTTTN_SHOW) {
            // Lets the tipupdate action send text only while the tooltip is on screen.
            w->tipShown = TRUE;
        } else if (code == HOSTTTN_POP) {
            w->tipShown = FALSE;
        }
    }
    return 0;
}

// The widget is looked up before every message and may be null. Cases that break, and messages not
// listed, go to the host's default procedure if there is a widget, else to the system's.
MRESULT EXPENTRY WidgetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Widget *w = Of(hwnd);
    switch (msg) {
    case WM_CREATE: {
        PHostWidget hw = static_cast<PHostWidget>(PVOIDFROMMP(mp1));
        WinSetWindowPtr(hwnd, QWL_USER, hw);
        // A TRUE result from WM_CREATE refuses the window. Both refusals come before the Widget is
        // allocated, so nothing has to be freed.
        if (hw == nullptr || hw->pfnwpDefWidgetProc == nullptr)
            return MRFROMLONG(TRUE);
        std::string setup = hw->pcszSetupString ? hw->pcszSetupString : "";
        if (Number(setup, "REFUSE", 0) == 1)
            return MRFROMLONG(TRUE);
        w = new Widget{hw, setup, 0, FALSE, 0, ""};
        // From here on Of finds the widget, so this precedes StartTimer.
        hw->pUser = w;
        hw->fSizeable = Number(setup, "SIZEABLE", 0) == 1;
        hw->pcszHelpLibrary = HelpPath;
        hw->ulHelpPanelID = 1001;
        StartTimer(hwnd, w);
        return 0;
    }
    case WM_DESTROY:
        if (w != nullptr) {
            if (w->timer)
                H.tmrStopXTimer(w->hw->pGlobals->pvXTimerSet, hwnd, w->timer);
            // Fetched before the delete, as it is reached through w. pUser is cleared as well, so
            // that later messages find no widget instead of freed memory.
            PFNWP def = w->hw->pfnwpDefWidgetProc;
            w->hw->pUser = nullptr;
            delete w;
            return def(hwnd, msg, mp1, mp2);
        }
        break;
    case WM_CONTROL:
        return w ? Control(hwnd, w, mp1, mp2) : 0;
    case WM_TIMER:
        if (w != nullptr) {
            // Counted before the action, so the first tick reports 1.
            ++w->ticks;
            Action(hwnd, w, Value(w->setup, "ONTICK", ""));
        }
        return 0;
    case WM_BUTTON1DBLCLK:
        if (w != nullptr) {
            // Reports the two words of mp1 and the high word of mp2, before the action runs, so
            // the click is on record even if the action hangs.
            SaveSetup(hwnd, w,
                      "CLICK=" + std::to_string(SHORT1FROMMP(mp1)) + "," +
                          std::to_string(SHORT2FROMMP(mp1)) + "," +
                          std::to_string(SHORT2FROMMP(mp2)) + ";");
            Action(hwnd, w, Value(w->setup, "ONDBLCLK", ""));
        }
        return MRFROMLONG(TRUE);
    case WM_PRESPARAMCHANGED:
        if (w != nullptr) {
            char extra[160];
            PSZ font = H.winhQueryWindowFont(hwnd);
            // The fallback ABCDEF shows up in BGPP when no background colour is set. Text beyond
            // the buffer is cut off.
            std::snprintf(
                extra, sizeof extra, "PP=%lu;FG=%06X;BGPP=%06X;PPFONT=%s;",
                static_cast<unsigned long>(LONGFROMMP(mp1)),
                H.winhQueryPresColor(hwnd, PP_FOREGROUNDCOLOR, FALSE, SYSCLR_WINDOWSTATICTEXT),
                H.winhQueryPresColor(hwnd, PP_BACKGROUNDCOLOR, FALSE, 0xABCDEF), font ? font : "");
            // Freed only after the formatting above has used it.
            H.winhFree(font);
            SaveSetup(hwnd, w, extra);
        }
        return 0;
    case WM_WINDOWPOSCHANGED:
        if (w != nullptr) {
            PSWP swp = static_cast<PSWP>(PVOIDFROMMP(mp1));
            // Entry 0 is the new position, entry 1 the old. Only a changed width of a sizeable
            // widget is saved; moves and changes of height alone are ignored.
            if ((swp[0].fl & SWP_SIZE) && swp[0].cx != swp[1].cx && w->hw->fSizeable) {
                std::string setup;
                // WIDTH is replaced, the rest kept.
                const char *p = w->setup.c_str();
                // Goes through the items between semicolons and drops empty ones. With a new width
                // of 60, "WIDTH=40;BG=FF0000;" becomes "BG=FF0000;WIDTH=60;".
                while (*p) {
                    const char *end = std::strchr(p, ';');
                    std::string item(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
                    if (item.compare(0, 6, "WIDTH=") != 0 && !item.empty())
                        setup += item + ";";
                    if (!end)
                        break;
                    p = end + 1;
                }
                // Here w->setup itself changes, so later reports and size queries use the new
                // width.
                w->setup = setup + "WIDTH=" + std::to_string(swp[0].cx) + ";";
                SaveSetup(hwnd, w, "");
            }
        }
        return 0;
    case WM_PAINT:
        if (w != nullptr) {
            Paint(hwnd, w);
            return 0;
        }
        break;
    }
    if (w != nullptr)
        return w->hw->pfnwpDefWidgetProc(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// SETTINGS=window: a small modal window of the widget's own (a frame with two controls, ids
// 101 and 102) with a message loop of its own, which records what reaches it.
struct DialogRun {
    // The events in the order they came, for example "tick,down101,up101".
    std::string got;
    BOOL done;
    ULONG result;
} Dlg;

void Record(const std::string &what) {
    Dlg.got += (Dlg.got.empty() ? "" : ",") + what;
}

// WM_COMMAND and a close request end the modal loop by setting Dlg.done; they do not destroy the
// window themselves. Other system commands are swallowed.
MRESULT EXPENTRY DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND:
        Record("cmd" + std::to_string(SHORT1FROMMP(mp1)));
        Dlg.done = TRUE;
        Dlg.result = SHORT1FROMMP(mp1);
        return 0;
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE) {
            Record("close");
            Dlg.done = TRUE;
            Dlg.result = HOSTTEST_CLOSED_RESULT;
        }
        return 0;
    case WM_TIMER:
        Record("tick");
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Serves both controls; the window id in each record tells them apart.
MRESULT EXPENTRY ControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string id = std::to_string(WinQueryWindowUShort(hwnd, QWS_ID));
    switch (msg) {
    case WM_BUTTON1DOWN:
        Record("down" + id);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        Record("up" + id);
        return MRFROMLONG(TRUE);
    case WM_SETFOCUS:
        // Only gaining the focus is recorded, not losing it.
        if (SHORT1FROMMP(mp2))
            Record("focus" + id);
        return 0;
    case WM_CHAR:
        // Releases are swallowed, so that a keystroke is not recorded a second time.
        if (CHARMSG_FS(mp1) & KC_KEYUP)
            return MRFROMLONG(TRUE);
        // Tested before the character case, so Esc is recorded by name; a typed letter gives, for
        // example, "char101:a".
        if ((CHARMSG_FS(mp1) & KC_VIRTUALKEY) && CHARMSG_VKEY(mp2) == VK_ESC)
            Record("esc" + id);
        else if (CHARMSG_FS(mp1) & KC_CHAR)
            Record("char" + id + ":" + std::string(1, static_cast<char>(CHARMSG_CHR(mp2))));
        return MRFROMLONG(TRUE);
    case WM_PRESPARAMCHANGED: {
        char text[32];
        std::snprintf(text, sizeof text, "pp%s:%06X", id.c_str(),
                      H.winhQueryPresColor(hwnd, PP_BACKGROUNDCOLOR, FALSE, 0));
        Record(text);
        return 0;
    }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

ULONG RunWindowDialog(PHostSettingsDlgData data) {
    // Dlg is shared by all runs, so a `done` left from the last one would end the loop at once. It
    // is cleared before the windows exist, as creating them can already send messages to record.
    Dlg = DialogRun{"", FALSE, 0};
    HAB hab = WinQueryAnchorBlock(data->hwndOwner);
    HWND dlg = WinCreateWindow(HWND_DESKTOP, "HostTestDialog", "Test dialog", WS_VISIBLE, 100, 100,
                               200, 100, data->hwndOwner, HWND_TOP, 1000, nullptr, nullptr);
    WinCreateWindow(dlg, "HostTestControl", "", WS_VISIBLE, 10, 10, 50, 20, dlg, HWND_TOP, 101,
                    nullptr, nullptr);
    WinCreateWindow(dlg, "HostTestControl", "", WS_VISIBLE, 70, 10, 50, 20, dlg, HWND_TOP, 102,
                    nullptr, nullptr);
    // The ticks in the record show that timers are delivered while this loop runs.
    WinStartTimer(hab, dlg, 1, 100);
    QMSG qmsg;
    // Ends when a handler sets `done`, or when WinGetMsg returns false for WM_QUIT; in that case
    // the result may still be 0.
    while (!Dlg.done && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    WinStopTimer(hab, dlg, 1);
    WinDestroyWindow(dlg);
    std::string setup = data->pcszSetupString ? data->pcszSetupString : "";
    // Stored however the window was ended; only the return value tells the ways apart.
    H.ctrSetSetupString(data->hSettings, (setup + "GOT=" + Dlg.got + ";").c_str());
    return Dlg.result;
}

// The settings entry: stores the setup string with CHANGED=1 added, shows help panel 1000 and
// returns HOSTTEST_SETTINGS_RESULT. SETTINGS=keep stores the string the entry was given, unchanged;
// SETTINGS=window runs the modal window above.
ULONG EXPENTRY ShowSettings(PHostSettingsDlgData data) {
    std::string setup = data->pcszSetupString ? data->pcszSetupString : "";
    std::string mode = Value(setup, "SETTINGS", "");
    // Returns early, so this mode neither adds CHANGED=1 nor shows the help panel.
    if (mode == "window")
        return RunWindowDialog(data);
    if (mode != "keep")
        setup += "CHANGED=1;";
    H.ctrSetSetupString(data->hSettings, setup.c_str());
    H.ctrDisplayHelp(data->pGlobals, HelpPath, 1000);
    return HOSTTEST_SETTINGS_RESULT;
}

// Has static storage because RwgtInitModule hands out its address.
HostWidgetClass Class = {PMClass, 0, "HostTest", "Host test widget", 0x10, ShowSettings};

} // namespace

EXPORT VOID EXPENTRY RwgtQueryVersion(PULONG major, PULONG minor, PULONG revision) {
    if (major)
        *major = 0;
    if (minor)
        *minor = 9;
    if (revision)
        *revision = 19;
}

// Returns 0 with the reason in `error` when an import or a window class fails, and otherwise 1
// with `classes` set. The result of the trial script is not looked at, so it cannot refuse the
// module.
EXPORT ULONG EXPENTRY RwgtInitModule(HAB hab, HMODULE hmod, HMODULE hmodHost,
                                     PHostWidgetClass *classes, PSZ error) {
    DosQueryModuleName(hmod, sizeof ModulePath, ModulePath);
    std::snprintf(HelpPath, sizeof HelpPath, "%s", ModulePath);
    size_t n = std::strlen(HelpPath);
    // Turns the extension DLL into HLP in place: D becomes H, the middle L stays and the last L
    // becomes P. A path under three characters is left as it is.
    if (n >= 3) {
        HelpPath[n - 3] = 'H';
        HelpPath[n - 1] = 'P';
    }
    for (const Import &imp : Imports) {
        PFN pfn = nullptr;
        if (DosQueryProcAddr(hmodHost, 0, imp.name, &pfn) != 0) {
            std::snprintf(error, HOST_ERROR_BUFFER_SIZE, "Import %s failed.", imp.name);
            return 0;
        }
        // Copies the bits of the pointer, since the slot's real function type is not known here.
        std::memcpy(imp.slot, &pfn, sizeof pfn);
    }
    // The extra window bytes hold the pointer that WidgetProc stores at QWL_USER. The two dialog
    // classes need none, as they keep their state in Dlg.
    if (!WinRegisterClass(hab, PMClass, WidgetProc, CS_SIZEREDRAW, sizeof(PVOID)) ||
        !WinRegisterClass(hab, "HostTestDialog", DialogProc, 0, 0) ||
        !WinRegisterClass(hab, "HostTestControl", ControlProc, 0, 0)) {
        std::snprintf(error, HOST_ERROR_BUFFER_SIZE, "WinRegisterClass failed.");
        return 0;
    }
    // One interpreter call, so that the interpreter is set up in this thread (and has put its
    // own signal handlers in place) as with a real REXX widget.
    RXSTRING instore[2];
    const char source[] = "return 1";
    MAKERXSTRING(instore[0], const_cast<char *>(source), sizeof source - 1);
    MAKERXSTRING(instore[1], nullptr, 0);
    short rc = 0;
    RXSTRING result;
    char buffer[16];
    MAKERXSTRING(result, buffer, sizeof buffer);
    RexxStart(0, nullptr, const_cast<char *>("hostinit"), instore, const_cast<char *>("CMD"),
              RXCOMMAND, nullptr, &rc, &result);
    if (instore[1].strptr)
        RexxFreeMemory(instore[1].strptr);
    if (result.strptr && result.strptr != buffer)
        RexxFreeMemory(result.strptr);
    *classes = &Class;
    return 1;
}

EXPORT VOID EXPENTRY RwgtUnInitModule(VOID) {}
