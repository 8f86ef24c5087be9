// bar.cpp: the bar window, its widgets (creation, layout, destruction), their setup strings
// and the bar file, and the host's default widget procedure.
#include "hoststate.h"

#include "barfile.h"
#include "hostui.h"
#include "panelexport.h"
#include "runstats.h"
#include "signals.h"
#include "widgetwatch.h"

#include <pmdriver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

const char BarClass[] = "KymoBar";
// The bar's own chores every 100 ms: a SIGUSR1 request for the figures, due exports.
const ULONG ChoresTimerId = 0x7F01, ChoresIntervalMs = 100;
// Posted to the bar when its file changed outside it or SIGUSR2 asked to read it again.
const ULONG BarRereadMsg = BarRereadMessage;
// Posted to the bar when the live display's screen changed size: the bar docks anew.
const ULONG BarRedock = WM_USER + 0x7F0;
const ULONG WidgetIdBase = 100;
// Largest extent of a widget (a size query answering more is cut to it) and of the bar.
const LONG MaxWidgetExtent = 32767, MaxBarExtent = 0x7FFFFFFF;
WidgetRec *Creating = nullptr; // the widget whose WM_CREATE is running
// Width and height of the handle that a bar without widgets shows.
const LONG EmptyBarExtent = 24;

// After each layout: a bar wider than its monitor is said once, with how many widgets lie
// beyond its edge (the bar's menu lists them).
void NoteOverflow() {
    Host &h = TheHost();
    if (h.overflowNoted)
        return;
    const std::vector<WidgetRec *> hidden = HiddenWidgets();
    if (hidden.empty())
        return;
    SWP bar{};
    WinQueryWindowPos(h.hwndBar, &bar);
    // The monitor of the bar's left end (a bar can reach beyond its monitor's edge).
    const RECTL rclBar{bar.x, bar.y, bar.x + 1, bar.y + bar.cy};
    DRVMONITOR mon{};
    DrvQueryMonitorOf(&rclBar, &mon);
    const LONG cxMonitor = mon.rcl.xRight - bar.x;
    NoteBarOverflow(static_cast<LONG>(h.globals.cxBar), cxMonitor, hidden.size());
}

// Where a WM_CONTEXTMENU of hwnd opens its menu, in desktop coordinates: the pointer's place
// (mp1), or hwnd's middle when it came from the keyboard (mp2's high word FALSE).
POINTL ContextMenuPoint(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    POINTL pt{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
    if (!SHORT2FROMMP(mp2)) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        pt = POINTL{swp.cx / 2, swp.cy / 2};
    }
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    return pt;
}

// The bar's own use of a widget's pointer input: the widget menu, edge dragging.
bool HostWidgetInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT &mr) {
    WidgetRec *w = WidgetFromWindow(hwnd);
    if (w == nullptr || !w->alive)
        return false;
    mr = MRFROMLONG(TRUE);
    if (msg == WM_CONTEXTMENU) {
        OpenWidgetMenu(*w, ContextMenuPoint(hwnd, mp1, mp2));
        return true;
    }
    if (msg == WM_MOUSEMOVE || msg == WM_BUTTON1DOWN || msg == WM_BUTTON1UP)
        return EdgeDragMouse(*w, msg, mp1);
    return false;
}

// Receives what a widget does not handle itself, and WM_DESTROY after the widget's clean-up.
MRESULT EXPENTRY DefWidgetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (MRESULT mr; HostWidgetInput(hwnd, msg, mp1, mp2, mr))
        return mr;
    if (msg == WM_DESTROY) {
        if (WidgetRec *w = WidgetFromWindow(hwnd)) {
            w->alive = false;
            w->hwnd = NULLHANDLE;
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void PaintBar(HWND hwnd) {
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    if (hps == NULLHANDLE)
        return;
    gpihSwitchToRGB(hps);
    Host &h = TheHost();
    WinFillRect(hps, &rcl, static_cast<LONG>(h.background));
    // The live bar's free part, and the handle of a bar without widgets, headless too.
    if (!h.headless || h.globals.cxBar == 0) {
        // The live bar's free part is framed in the frame colours: light above, dark below.
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        RECTL top{r.xLeft, r.yTop - 1, r.xRight, r.yTop};
        RECTL bottom{r.xLeft, r.yBottom, r.xRight, r.yBottom + 1};
        WinFillRect(hps, &top, h.globals.lcol3DLight);
        WinFillRect(hps, &bottom, h.globals.lcol3DDark);
        if (h.globals.cxBar == 0) { // the handle of a bar without widgets: framed all round
            RECTL left{r.xLeft, r.yBottom, r.xLeft + 1, r.yTop};
            RECTL right{r.xRight - 1, r.yBottom, r.xRight, r.yTop};
            WinFillRect(hps, &left, h.globals.lcol3DLight);
            WinFillRect(hps, &right, h.globals.lcol3DDark);
        }
    }
    WinEndPaint(hps);
}

MRESULT EXPENTRY BarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Host &h = TheHost();
    switch (msg) {
    case HOSTM_RECALC:
        h.log.Write(Event("post")
                        .Num("msg", msg)
                        .Num("mp1", static_cast<int64_t>(LONGFROMMP(mp1)))
                        .Num("mp2", static_cast<int64_t>(LONGFROMMP(mp2))));
        LayoutBar();
        return 0;
    case HOSTM_SAVESETUP: {
        WidgetRec *w = WidgetFromWindow(HWNDFROMMP(mp1));
        const char *setup = static_cast<const char *>(PVOIDFROMMP(mp2));
        if (w == nullptr || setup == nullptr)
            return MRFROMLONG(FALSE);
        std::string text = setup; // may point into the string it replaces
        h.log.Write(Event("save-setup").Widget(w->index).Str("setup", text));
        StoreSetup(*w, text);
        return MRFROMLONG(TRUE);
    }
    case WM_PAINT:
        PaintBar(hwnd);
        return 0;
    case WM_CONTEXTMENU: {
        // The bar's free part or its frame.
        OpenBarMenu(ContextMenuPoint(hwnd, mp1, mp2));
        return MRFROMLONG(TRUE);
    }
    case BarRereadMsg:
        ReloadBarFile();
        return 0;
    case StatsRequestMsg:
        PollStatsRequest();
        return 0;
    case BarRedock:
        LayoutBar(); // places the dock on its monitor of the new screen
        return 0;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == ChoresTimerId) {
            PollStatsRequest();
            ExportDue();
            return 0;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

Host &TheHost() {
    static Host host;
    return host;
}

LONG ScaledPels(LONG v) {
    const double scale = TheHost().scale;
    if (scale == 1 || v == 0)
        return v;
    const LONG r = static_cast<LONG>(std::lround(static_cast<double>(v) * scale));
    return v > 0 ? std::max<LONG>(r, 1) : r;
}

void Complain(const std::string &text) {
    std::fprintf(stderr, "kymobar: %s\n", text.c_str());
}

bool CreateBarWindows(std::string &error) {
    Host &h = TheHost();
    if (!WinRegisterClass(h.hab, BarClass, BarWndProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 0) ||
        !RegisterTooltipClass(h.hab)) {
        error = "cannot register the bar's window classes";
        return false;
    }
    h.hwndBar = WinCreateWindow(HWND_DESKTOP, BarClass, "kymobar", WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                0, 0, 0, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    if (h.hwndBar == NULLHANDLE) {
        error = "cannot create the bar window";
        return false;
    }
    h.hwndTooltip = WinCreateWindow(HWND_DESKTOP, "KymoTooltip", "", 0, 0, 0, 0, 0, h.hwndBar,
                                    HWND_TOP, 2, nullptr, nullptr);
    if (h.hwndTooltip == NULLHANDLE) {
        error = "cannot create the tooltip window";
        return false;
    }
    InitTooltip();
    InitStopCue();
    if (!h.headless) {
        DrvSetWindowRole(h.hwndBar, DRV_ROLE_DOCK); // the tooltip's role: InitTooltip
        // A top bar keeps to the top and a `fill` bar to its monitor's width when the screen
        // changes size; the layout runs from the bar's queue, not inside the display's event.
        DrvSetDisplayChangeProc(
            [](PVOID, LONG, LONG) { WinPostMsg(TheHost().hwndBar, BarRedock, nullptr, nullptr); },
            nullptr);
    }
    HostGlobals &g = h.globals;
    g.hab = h.hab;
    g.hmq = h.hmq;
    g.hwndBar = h.hwndBar;
    g.hwndFrame = h.hwndBar;
    g.pvXTimerSet = &h.timers;
    g.hwndTooltip = h.hwndTooltip;
    // The loops look at the figures request themselves after every step (a live one is woken
    // for it), so that a bar with nothing due sleeps; exports still need their timer.
    if (ExportActive())
        WinStartTimer(h.hab, h.hwndBar, ChoresTimerId, ChoresIntervalMs);
    return true;
}

void DestroyBarWindows() {
    Host &h = TheHost();
    CloseHostUi();
    DrvSetDisplayChangeProc(nullptr, nullptr);
    if (h.hwndBar != NULLHANDLE)
        WinStopTimer(h.hab, h.hwndBar, ChoresTimerId);
    if (h.hwndTooltip != NULLHANDLE)
        WinDestroyWindow(h.hwndTooltip);
    if (h.hwndBar != NULLHANDLE)
        WinDestroyWindow(h.hwndBar);
    h.hwndTooltip = h.hwndBar = NULLHANDLE;
}

WidgetRec *WidgetFromWindow(HWND hwnd) {
    Host &h = TheHost();
    if (hwnd == NULLHANDLE)
        return nullptr;
    auto it = h.widgetByWindow.find(hwnd);
    if (it != h.widgetByWindow.end() && it->second->hwnd == hwnd)
        return it->second;
    // A message from a widget whose WM_CREATE is still running (WinCreateWindow has not
    // told its handle yet): the one child of the bar that is not known.
    if (Creating != nullptr && Creating->hwnd == NULLHANDLE &&
        WinQueryWindow(hwnd, QW_PARENT) == h.hwndBar) {
        Creating->hwnd = hwnd;
        Creating->hw.hwndWidget = hwnd;
        h.widgetByWindow[hwnd] = Creating;
        return Creating;
    }
    return nullptr;
}

WidgetRec *WidgetFromIndex(long index) {
    Host &h = TheHost();
    if (index < 0 || static_cast<size_t>(index) >= h.widgets.size())
        return nullptr;
    return h.widgets[static_cast<size_t>(index)].get();
}

WidgetRec *NewestWidget() {
    Host &h = TheHost();
    for (auto it = h.widgets.rbegin(); it != h.widgets.rend(); ++it)
        if ((*it)->alive)
            return it->get();
    return nullptr;
}

WidgetRec *CreateWidget(const HostWidgetClass *cls, const std::string &className,
                        const std::string &setup) {
    Host &h = TheHost();
    auto rec = std::make_unique<WidgetRec>();
    WidgetRec *w = rec.get();
    w->index = static_cast<long>(h.widgets.size());
    w->className = className;
    w->setup = setup.substr(0, setup.find('\0')); // what the widget reads of it: a C string
    w->cls = cls;
    h.widgets.push_back(std::move(rec));
    h.order.push_back(w);
    if (cls == nullptr)
        return w; // kept for the bar file until its class is there again

    HostWidget &hw = w->hw;
    hw.habWidget = h.hab;
    hw.pfnwpDefWidgetProc = DefWidgetProc;
    hw.pGlobals = &h.globals;
    hw.pWidgetClass = cls;
    hw.pcszWidgetClass = cls->pcszWidgetClass;
    hw.ulWidgetIndex = static_cast<ULONG>(w->index);
    hw.pcszSetupString = w->setup.c_str();

    SWP swp{};
    WinQueryWindowPos(h.hwndBar, &swp);
    WidgetRec *outer = Creating;
    Creating = w;
    HWND hwnd =
        WinCreateWindow(h.hwndBar, cls->pcszPMClass, "", WS_VISIBLE, swp.cx, 0, 0, 0, h.hwndBar,
                        HWND_TOP, WidgetIdBase + static_cast<ULONG>(w->index), &hw, nullptr);
    Creating = outer;
    if (hwnd == NULLHANDLE) {
        if (w->hwnd != NULLHANDLE) // known early (ShowBarBeforeBox), then refused
            h.widgetByWindow.erase(w->hwnd);
        w->alive = false;
        w->hwnd = NULLHANDLE;
        Complain("widget " + std::to_string(w->index) + " of class " + className +
                 " refused to be created");
        return nullptr;
    }
    w->hwnd = hwnd;
    hw.hwndWidget = hwnd;
    h.widgetByWindow[hwnd] = w;
    w->alive = true;
    WatchWidget(*w);
    if (w->stopped) // its first run failed: its paints so far came without the frame
        WinInvalidateRect(hwnd, nullptr, FALSE);
    if (!h.startingUp) // the start widgets are laid out once, when all exist
        LayoutBar();
    SaveBarFile(); // after the start widgets only: until then the file keeps the whole old bar
    return w;
}

void DestroyWidget(WidgetRec &w) {
    Host &h = TheHost();
    if (!w.alive)
        return;
    if (h.tooltipWidget == &w)
        HideTooltip();
    ForgetWidgetUi(w);
    WinDestroyWindow(w.hwnd);
    w.alive = false;
    w.hwnd = NULLHANDLE;
    w.cls = nullptr;
    w.className.clear(); // destroyed on purpose: no longer part of the bar file
    ForgetExport(w);
    h.log.Write(Event("destroy").Widget(w.index));
    LayoutBar();
    SaveBarFile();
}

void DestroyAllWidgets() {
    Host &h = TheHost();
    HideTooltip();
    for (auto &w : h.widgets) {
        if (!w->alive)
            continue;
        ForgetWidgetUi(*w);
        WinDestroyWindow(w->hwnd);
        w->alive = false;
        w->hwnd = NULLHANDLE;
        h.log.Write(Event("destroy").Widget(w->index));
    }
}

void LayoutBar() {
    Host &h = TheHost();
    if (h.inLayout) {
        h.layoutAgain = true; // a size query or move caused another request: run once more
        return;
    }
    h.inLayout = true;
    do {
        h.layoutAgain = false;
        LONG x = 0, cyMax = 0;
        bool any = false;
        // By index: a modal loop inside a widget's answer may create widgets meanwhile.
        for (size_t i = 0; i < h.order.size(); ++i) {
            WidgetRec &w = *h.order[i];
            if (!w.alive)
                continue;
            SIZEL szl{w.size.cx, w.size.cy};
            if (LONGFROMMR(WinSendMsg(w.hwnd, WM_CONTROL,
                                      MPFROM2SHORT(HOST_ID_HOST, HOSTN_QUERYSIZE),
                                      MPFROMP(&szl))) == FALSE)
                szl = w.size; // no answer: keep what it has
            szl.cx = std::clamp<LONG>(szl.cx, 0, MaxWidgetExtent);
            szl.cy = std::clamp<LONG>(szl.cy, 0, MaxWidgetExtent);
            if (!w.alive)
                continue;
            if (!w.sizeKnown || szl.cx != w.size.cx || szl.cy != w.size.cy)
                h.log.Write(Event("size").Widget(w.index).Num("cx", szl.cx).Num("cy", szl.cy));
            w.sizeKnown = true;
            w.size = szl;
            // The bar's coordinates stay within PM's range however many widgets it holds.
            LONG cx = std::min<LONG>(szl.cx, MaxBarExtent - x);
            SWP swp{};
            WinQueryWindowPos(w.hwnd, &swp);
            if (swp.x != x || swp.y != 0 || swp.cx != cx || swp.cy != szl.cy)
                WinSetWindowPos(w.hwnd, NULLHANDLE, x, 0, cx, szl.cy, SWP_MOVE | SWP_SIZE);
            if (!w.alive) // destroyed itself meanwhile
                continue;
            x += cx;
            any = true;
            if (szl.cy > cyMax)
                cyMax = szl.cy;
        }
        h.globals.cxBar = static_cast<ULONG>(x);
        h.globals.cyBar = static_cast<ULONG>(cyMax);
        // A bar without widgets (or only empty ones) stays a small handle that has the menu.
        LONG cxBar = x, cyBar = cyMax;
        if (!any || x == 0 || cyMax == 0) {
            cxBar = std::max(x, EmptyBarExtent);
            cyBar = std::max(cyMax, EmptyBarExtent);
        }
        if (h.headless)
            WinSetWindowPos(h.hwndBar, NULLHANDLE, 0, 0, cxBar, cyBar,
                            SWP_MOVE | SWP_SIZE | SWP_SHOW);
        else
            PlaceDock(cxBar, cyBar);
        NoteOverflow();
    } while (h.layoutAgain);
    h.inLayout = false;
}

void StoreSetup(WidgetRec &w, const std::string &setup) {
    w.setup = setup;
    w.hw.pcszSetupString = w.setup.c_str();
    SaveBarFile();
}

bool SaveBarFile() {
    Host &h = TheHost();
    BarFileState &file = h.barFile;
    if (!file.Ready())
        return true;
    if (file.ReadOnly()) {
        file.SayReadOnlyOnce();
        return true;
    }
    if (file.Held()) {
        file.NoteChange();
        return true;
    }
    // An edit made outside since the bar last read or wrote the file is taken first (never
    // inside a widget's own handling, which a removed widget would pull away: later, from the
    // bar's queue), and a file that holds a mistake is not written over.
    if (file.ChangedOutside()) {
        if (WatchDepth() > 0) {
            file.NoteChange();
            RequestBarReread();
            return true;
        }
        if (!ReloadBarFile()) {
            file.NoteChange();
            return true;
        }
    }
    file.ForgetChange();
    if (file.Write(ComposeBarFile(CurrentBarData())) == BarFileState::WriteResult::Failed)
        return false;
    for (WidgetRec *w : h.order)
        if (!w->className.empty()) {
            w->inFile = true;
            w->fileSetup = w->setup;
        }
    return true;
}

BarFileData CurrentBarData() {
    Host &h = TheHost();
    BarFileData data;
    data.displayFlags = h.globals.flDisplayStyle;
    data.frameColor1 = static_cast<uint32_t>(h.globals.lcol3DDark);
    data.frameColor2 = static_cast<uint32_t>(h.globals.lcol3DLight);
    data.position = h.dock.position;
    data.monitor = h.dock.monitor;
    data.fill = h.dock.fill;
    h.barFile.FillKept(data);
    data.background = h.background;
    for (WidgetRec *w : h.order)
        if (!w->className.empty())
            data.widgets.push_back({w->className, w->setup});
    return data;
}

void RefreshBar() {
    Host &h = TheHost();
    WinInvalidateRect(h.hwndBar, nullptr, TRUE);
}

WidgetRec *WidgetBeingCreated() {
    return Creating;
}

void ShowBarBeforeBox(HWND hwndOwner) {
    Host &h = TheHost();
    if (!h.startingUp || h.headless)
        return;
    WidgetRec *w = WidgetFromWindow(hwndOwner); // learns the handle of a widget being created
    if (w != nullptr && w == Creating && w->hwnd == hwndOwner)
        w->alive = true; // its window exists; WinCreateWindow tells the same when it returns
    LayoutBar();
}

LHANDLE SettingsHandleOf(const WidgetRec &w) {
    return static_cast<LHANDLE>(w.index + 1);
}

WidgetRec *WidgetFromSettingsHandle(LHANDLE handle) {
    if (handle == 0)
        return nullptr;
    WidgetRec *w = WidgetFromIndex(static_cast<long>(handle) - 1);
    return (w != nullptr && w->alive) ? w : nullptr;
}

} // namespace host
