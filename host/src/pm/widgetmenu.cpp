// widgetmenu.cpp: the menu of the bar, a popup window of its own: on a widget its own items
// (Properties, Help, Remove), a separator and the bar's items (Add REXX Kymo widget, Move left,
// Move right, Bar properties, Close bar); on the bar's free part the bar's items alone; below
// them one "Show hidden" item for each widget beyond the monitor's edge. It takes the keyboard (up
// and down wrap and pass over greyed items, Home, End, Enter, Escape, an item's mnemonic letter,
// underlined in its text) and captures the pointer while open: moving over an item selects it, a
// press and release on an item chooses it, and a press anywhere else closes the menu. A chosen item
// acts once the menu is closed, from a message of its own, so that a dialog or box it opens runs
// outside the menu's handling.
#include "hostui.h"

#include "paneltext.h"
#include "uitext.h"
#include "widgetwatch.h"

#include <pmdriver.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace host {

// The widget as the user knows it: its title (the setup string's TITLE, escapes undone), else
// its class's title, else the class name.
std::string WidgetName(const WidgetRec &w) {
    std::string title;
    if (PSZ value = ctrScanSetupString(w.setup.c_str(), "TITLE")) {
        title = DecodeSetupValue(value);
        ctrFreeSetupValue(value);
    }
    if (title.empty())
        title = w.cls && w.cls->pcszClassTitle ? w.cls->pcszClassTitle : w.className;
    return title;
}

namespace {

const char MenuClass[] = "KymoMenu";
const ULONG MenuWindowId = 3;
// Room beside the item texts, above and below the items and for a separator, grown with the
// bar's scale.
LONG PadX() {
    return ScaledPels(10);
}
LONG PadY() {
    return ScaledPels(3);
}
LONG SeparatorCy() {
    return ScaledPels(6);
}
const char RemoveTitle[] = "Remove widget";

// One item of the open menu. '~' marks the mnemonic, as in PM's menu texts.
struct Entry {
    MenuItem item;
    std::string text;
    bool enabled = true;
    bool separatorAbove = false;
    long widget = -1; // ShowHidden: the hidden widget; else the menu's widget (-1: the bar)
};

struct MenuState {
    HWND hwnd = NULLHANDLE;
    bool open = false;
    WidgetRec *widget = nullptr; // the widget whose menu is open; null for the bar's menu
    std::vector<Entry> entries;
    int selected = -1;
    bool pressedInside = false; // a press on the menu came before the release that chooses
    HWND previousFocus = NULLHANDLE;
    LONG itemHeight = 16;
} M;

const char *const ItemNames[] = {"properties", "help", "remove", "add",   "left",
                                 "right",      "bar",  "close",  "hidden"};

int Count() {
    return static_cast<int>(M.entries.size());
}

bool Enabled(int i) {
    return i >= 0 && i < Count() && M.entries[static_cast<size_t>(i)].enabled;
}

// The items of a widget's menu (w not null) or of the bar's.
std::vector<Entry> EntriesFor(WidgetRec *w) {
    std::vector<Entry> e;
    const long index = w ? w->index : -1;
    if (w != nullptr) {
        e.push_back({MenuItem::Properties, "~Properties",
                     w->cls != nullptr && w->cls->pShowSettingsDlg != nullptr, false, index});
        e.push_back({MenuItem::Help, "~Help",
                     w->hw.pcszHelpLibrary != nullptr && w->hw.pcszHelpLibrary[0] != '\0', false,
                     index});
        e.push_back({MenuItem::Remove, "~Remove", true, false, index});
    }
    e.push_back(
        {MenuItem::Add, "~Add REXX Kymo widget", KymoClass() != nullptr, w != nullptr, index});
    if (w != nullptr) {
        e.push_back(
            {MenuItem::MoveLeft, "Move ~left", NeighbourWidget(*w, -1) != nullptr, false, index});
        e.push_back(
            {MenuItem::MoveRight, "Move r~ight", NeighbourWidget(*w, 1) != nullptr, false, index});
    }
    e.push_back({MenuItem::BarProperties, "~Bar properties", true, false, index});
    e.push_back({MenuItem::CloseBar, "~Close bar", true, false, index});
    bool first = true;
    for (WidgetRec *hidden : HiddenWidgets()) {
        e.push_back({MenuItem::ShowHidden, "Show hidden: " + WidgetName(*hidden), true, first,
                     hidden->index});
        first = false;
    }
    return e;
}

// The item's text as shown, without its '~' mark.
std::string Shown(const std::string &text) {
    std::string shown;
    for (char c : text)
        if (c != '~')
            shown += c;
    return shown;
}

// The item whose mnemonic is ch (either case); -1 when none is.
int ItemOfMnemonic(int ch) {
    if (ch <= ' ' || ch >= 0x7F)
        return -1;
    for (int i = 0; i < Count(); ++i) {
        const std::string &t = M.entries[static_cast<size_t>(i)].text;
        const size_t mark = t.find('~');
        if (mark != std::string::npos && mark + 1 < t.size() &&
            std::tolower(static_cast<unsigned char>(t[mark + 1])) == std::tolower(ch))
            return i;
    }
    return -1;
}

void LogMenu(const char *action, const char *item = nullptr) {
    Event ev("menu");
    if (M.widget != nullptr)
        ev.Widget(M.widget->index);
    else
        ev.Str("window", "bar");
    ev.Str("action", action);
    if (item != nullptr)
        ev.Str("item", item);
    TheHost().log.Write(ev);
}

// The item's rows from the top of the menu: its top edge below the menu's top (pels).
LONG TopOf(int item) {
    LONG y = PadY();
    for (int i = 0; i < item; ++i)
        y += M.itemHeight + (M.entries[static_cast<size_t>(i)].separatorAbove ? SeparatorCy() : 0);
    return y + (M.entries[static_cast<size_t>(item)].separatorAbove ? SeparatorCy() : 0);
}

LONG MenuCy() {
    LONG cy = 2 * PadY();
    for (const Entry &e : M.entries)
        cy += M.itemHeight + (e.separatorAbove ? SeparatorCy() : 0);
    return cy;
}

RECTL ItemRect(int item, LONG cx, LONG cy) {
    const LONG top = cy - TopOf(item);
    return RECTL{1, top - M.itemHeight, cx - 1, top};
}

// The item at a point of the menu window; -1 outside the items.
int ItemAt(LONG x, LONG y) {
    SWP swp{};
    WinQueryWindowPos(M.hwnd, &swp);
    if (x < 0 || x >= swp.cx)
        return -1;
    for (int i = 0; i < Count(); ++i) {
        const RECTL r = ItemRect(i, swp.cx, swp.cy);
        if (y >= r.yBottom && y < r.yTop)
            return i;
    }
    return -1;
}

void Select(int item) {
    if (item == M.selected)
        return;
    M.selected = item;
    WinInvalidateRect(M.hwnd, nullptr, FALSE);
}

// The next enabled item from `from` in direction `step` (wrapping); -1 when none is.
int NextEnabled(int from, int step) {
    const int n = Count();
    for (int i = 1; i <= n; ++i) {
        int item = ((from + step * i) % n + n) % n;
        if (Enabled(item))
            return item;
    }
    return -1;
}

void Choose(int item) {
    if (!M.open || !Enabled(item))
        return;
    const Entry e = M.entries[static_cast<size_t>(item)];
    LogMenu("choose", ItemNames[static_cast<size_t>(e.item)]);
    CloseWidgetMenu();
    WinPostMsg(M.hwnd, WM_COMMAND, MPFROMLONG(static_cast<LONG>(e.item)), MPFROMLONG(e.widget));
}

void Remove(WidgetRec &w) {
    Host &h = TheHost();
    const std::string title = WidgetName(w);
    std::string text = "Remove the widget " + title + " from the bar? Its settings are lost.";
    ULONG answer = WinMessageBox(HWND_DESKTOP, h.hwndBar, text.c_str(), RemoveTitle, 0,
                                 MB_YESNO | MB_QUERY | MB_DEFBUTTON2 | MB_MOVEABLE);
    if (answer != MBID_YES || !w.alive)
        return;
    DestroyWidget(w);
}

// The menu of a hidden widget opens where the bar's menu was asked for: at the right end of
// the bar's part on its monitor.
void OpenHiddenWidgetMenu(WidgetRec &w) {
    SWP bar{};
    WinQueryWindowPos(TheHost().hwndBar, &bar);
    POINTL at{bar.x, bar.y + bar.cy / 2};
    // The monitor of the bar's left end (a bar can reach beyond its monitor's edge).
    const RECTL rclBar{bar.x, bar.y, bar.x + 1, bar.y + bar.cy};
    DRVMONITOR mon{};
    DrvQueryMonitorOf(&rclBar, &mon);
    at.x = std::max<LONG>(bar.x, mon.rcl.xRight - 1);
    OpenWidgetMenu(w, at);
}

void Act(int item, long index) {
    WidgetRec *w = index >= 0 ? WidgetFromIndex(index) : nullptr;
    if (index >= 0 && (w == nullptr || !w->alive))
        return;
    switch (static_cast<MenuItem>(item)) {
    case MenuItem::Properties:
        OpenWidgetSettings(*w);
        break;
    case MenuItem::Help:
        ctrDisplayHelp(&TheHost().globals, w->hw.pcszHelpLibrary, w->hw.ulHelpPanelID);
        break;
    case MenuItem::Remove:
        // Inside a widget's own handling (a modal loop of one of its boxes) its window must
        // not go away under it.
        if (WatchDepth() > 0) {
            WinMessageBox(HWND_DESKTOP, TheHost().hwndBar,
                          "The widget cannot be removed while one of its windows is open.",
                          RemoveTitle, 0, MB_OK | MB_WARNING | MB_MOVEABLE);
            return;
        }
        Remove(*w);
        break;
    case MenuItem::Add:
        AddKymoWidget();
        break;
    case MenuItem::MoveLeft:
    case MenuItem::MoveRight:
        MoveWidget(*w, item == static_cast<int>(MenuItem::MoveLeft) ? -1 : 1);
        break;
    case MenuItem::BarProperties:
        OpenBarProperties();
        break;
    case MenuItem::CloseBar:
        CloseBarFromMenu();
        break;
    case MenuItem::ShowHidden:
        OpenHiddenWidgetMenu(*w);
        break;
    }
}

void Paint(HWND hwnd) {
    const LONG back = WinQuerySysColor(HWND_DESKTOP, SYSCLR_MENU, 0);
    const LONG dark = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0),
               light = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0);
    RECTL all;
    HPS hps = BeginFramedPaint(hwnd, back, 1, light, dark, all);
    if (hps == NULLHANDLE)
        return;
    for (int i = 0; i < Count(); ++i) {
        const Entry &e = M.entries[static_cast<size_t>(i)];
        RECTL item = ItemRect(i, all.xRight, all.yTop);
        if (e.separatorAbove) { // a groove in the middle of the gap above the item
            const LONG y = item.yTop + SeparatorCy() / 2;
            RECTL groove{item.xLeft + 2, y, item.xRight - 2, y + 1};
            WinFillRect(hps, &groove, dark);
            groove.yBottom -= 1;
            groove.yTop -= 1;
            WinFillRect(hps, &groove, light);
        }
        LONG fg = WinQuerySysColor(HWND_DESKTOP, SYSCLR_MENUTEXT, 0), bg = back;
        if (!e.enabled) {
            fg = WinQuerySysColor(HWND_DESKTOP, SYSCLR_MENUDISABLEDTEXT, 0);
        } else if (i == M.selected) {
            fg = WinQuerySysColor(HWND_DESKTOP, SYSCLR_MENUHILITE, 0);
            bg = WinQuerySysColor(HWND_DESKTOP, SYSCLR_MENUHILITEBGND, 0);
            WinFillRect(hps, &item, bg);
        }
        RECTL text{item.xLeft + PadX(), item.yBottom, item.xRight - PadX(), item.yTop};
        WinDrawText(hps, -1, e.text.c_str(), &text, fg, bg, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
    }
    WinEndPaint(hps);
}

MRESULT Key(MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP)
        return MRFROMLONG(TRUE);
    // The mnemonic letter (with or without Alt) chooses its item; a greyed item stays.
    if ((fs & KC_CHAR) && !(fs & KC_CTRL)) {
        const int item = ItemOfMnemonic(SHORT1FROMMP(mp2));
        if (item >= 0) {
            Choose(item);
            return MRFROMLONG(TRUE);
        }
    }
    if (!(fs & KC_VIRTUALKEY))
        return MRFROMLONG(TRUE);
    switch (SHORT2FROMMP(mp2)) {
    case VK_UP:
        Select(NextEnabled(M.selected < 0 ? 0 : M.selected, -1));
        break;
    case VK_DOWN:
        Select(NextEnabled(M.selected < 0 ? Count() - 1 : M.selected, 1));
        break;
    case VK_HOME:
        Select(NextEnabled(Count() - 1, 1));
        break;
    case VK_END:
        Select(NextEnabled(0, -1));
        break;
    case VK_ENTER:
    case VK_NEWLINE:
        Choose(M.selected);
        break;
    case VK_ESC:
        LogMenu("close", "escape");
        CloseWidgetMenu();
        break;
    default:
        break;
    }
    return MRFROMLONG(TRUE);
}

MRESULT Mouse(ULONG msg, MPARAM mp1) {
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    const int item = ItemAt(x, y);
    SWP swp{};
    WinQueryWindowPos(M.hwnd, &swp);
    const bool inside = x >= 0 && y >= 0 && x < swp.cx && y < swp.cy;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (Enabled(item))
            Select(item);
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        break;
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DBLCLK:
    case WM_CONTEXTMENU:
        if (!inside) {
            LogMenu("close", "click elsewhere");
            CloseWidgetMenu();
        } else {
            M.pressedInside = true;
            if (Enabled(item))
                Select(item);
        }
        break;
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
        if (inside && M.pressedInside && item >= 0)
            Choose(item);
        break;
    default:
        break;
    }
    return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_CHAR)
        return M.open ? Mouse(msg, mp1) : MRFROMLONG(TRUE);
    switch (msg) {
    case WM_CONTEXTMENU:
        return M.open ? Mouse(msg, mp1) : MRFROMLONG(TRUE);
    case WM_CHAR:
        return M.open ? Key(mp1, mp2) : MRFROMLONG(TRUE);
    case WM_COMMAND:
        Act(static_cast<int>(LONGFROMMP(mp1)),
            static_cast<long>(static_cast<LONG>(LONGFROMMP(mp2))));
        return 0;
    case WM_SETFOCUS:
        // Losing the keyboard to another window (not to a box the menu opened) closes it.
        if (!SHORT1FROMMP(mp2) && M.open && HWNDFROMMP(mp1) != hwnd) {
            LogMenu("close", "focus");
            M.previousFocus = NULLHANDLE;
            CloseWidgetMenu();
        }
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

bool EnsureWindow() {
    Host &h = TheHost();
    if (M.hwnd != NULLHANDLE && WinIsWindow(h.hab, M.hwnd))
        return true;
    WinRegisterClass(h.hab, MenuClass, MenuWndProc, CS_SAVEBITS, 0);
    M.hwnd = WinCreateWindow(HWND_DESKTOP, MenuClass, "", 0, 0, 0, 0, 0, h.hwndBar, HWND_TOP,
                             MenuWindowId, nullptr, nullptr);
    if (M.hwnd == NULLHANDLE)
        return false;
    DrvSetWindowRole(M.hwnd, DRV_ROLE_MENU);
    return true;
}

} // namespace

namespace {

void OpenMenu(WidgetRec *w, POINTL at) {
    if ((w != nullptr && !w->alive) || !EnsureWindow())
        return;
    if (M.open)
        CloseWidgetMenu();
    M.entries = EntriesFor(w);
    HPS hps = WinGetPS(M.hwnd);
    LONG textCx = 0;
    TextExtent ext{};
    for (const Entry &e : M.entries) {
        ext = MeasureText(hps, Shown(e.text));
        textCx = std::max(textCx, ext.cx);
    }
    WinReleasePS(hps);
    M.itemHeight = std::max<LONG>(ext.cy + ScaledPels(4), ScaledPels(12));
    const LONG cx = textCx + 2 * PadX() + 2, cy = MenuCy();
    // Upward from the pointer (a bar sits at a screen edge), downward where the monitor ends
    // above it, inside the monitor; anchored to the pel at the point, in the bar's coordinates.
    Host &h = TheHost();
    POINTL pt = at;
    WinMapWindowPoints(HWND_DESKTOP, h.hwndBar, &pt, 1);
    DRVPLACE place{};
    place.hwndAnchor = h.hwndBar;
    place.rclAnchor = RECTL{pt.x, pt.y, pt.x + 1, pt.y + 1};
    place.flPlace = DRV_PLACE_ABOVE | DRV_PLACE_FLIP | DRV_PLACE_INSIDE;
    M.open = true;
    M.widget = w;
    M.selected = -1;
    M.pressedInside = false;
    M.previousFocus = WinQueryFocus(HWND_DESKTOP);
    // Capture first: on a display the pointer is then held from the moment the menu shows,
    // and a click that comes at once closes it like any other.
    WinSetCapture(HWND_DESKTOP, M.hwnd);
    RECTL placed{};
    DrvPlaceWindow(M.hwnd, cx, cy, &place, HWND_TOP, SWP_ZORDER | SWP_SHOW, &placed);
    const LONG x = placed.xLeft, y = placed.yBottom;
    WinInvalidateRect(M.hwnd, nullptr, FALSE);
    WinSetFocus(HWND_DESKTOP, M.hwnd);
    Event ev("menu");
    if (w != nullptr)
        ev.Widget(w->index);
    else
        ev.Str("window", "bar");
    TheHost().log.Write(
        ev.Str("action", "open").Num("x", x).Num("y", y).Num("cx", cx).Num("cy", cy));
}

} // namespace

void OpenWidgetMenu(WidgetRec &w, POINTL at) {
    OpenMenu(&w, at);
}

void OpenBarMenu(POINTL at) {
    OpenMenu(nullptr, at);
}

void CloseWidgetMenu() {
    if (!M.open)
        return;
    M.open = false;
    M.widget = nullptr;
    if (WinQueryCapture(HWND_DESKTOP) == M.hwnd)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinShowWindow(M.hwnd, FALSE);
    HWND back = M.previousFocus;
    M.previousFocus = NULLHANDLE;
    if (WinQueryFocus(HWND_DESKTOP) == M.hwnd)
        WinSetFocus(HWND_DESKTOP,
                    back != NULLHANDLE && WinIsWindow(TheHost().hab, back) ? back : NULLHANDLE);
}

HWND WidgetMenuWindow() {
    return M.hwnd;
}

bool WidgetMenuOpen() {
    return M.open;
}

WidgetRec *WidgetMenuTarget() {
    return M.widget;
}

bool WidgetMenuItemRect(MenuItem item, RECTL &rcl, int nth) {
    if (!M.open)
        return false;
    SWP swp{};
    WinQueryWindowPos(M.hwnd, &swp);
    for (int i = 0; i < Count(); ++i)
        if (M.entries[static_cast<size_t>(i)].item == item && nth-- == 0) {
            rcl = ItemRect(i, swp.cx, swp.cy);
            return true;
        }
    return false;
}

const char *MenuItemName(MenuItem item) {
    return ItemNames[static_cast<size_t>(item)];
}

ULONG OpenWidgetSettings(WidgetRec &w) {
    Host &h = TheHost();
    if (!w.alive || w.cls == nullptr || w.cls->pShowSettingsDlg == nullptr)
        return 0;
    // The dialog keeps this text for its whole life (Reset parses it again), while the
    // widget's string may be replaced meanwhile: hand it a copy of its own.
    std::string opened = w.setup;
    HostSettingsDlgData data{};
    data.hwndOwner = h.hwndBar;
    data.pcszSetupString = opened.c_str();
    data.hSettings = SettingsHandleOf(w);
    data.pGlobals = &h.globals;
    const long index = w.index;
    ULONG result = w.cls->pShowSettingsDlg(&data);
    h.log.Write(Event("settings").Widget(index).Num("result", result));
    return result;
}

void ForgetWidgetUi(WidgetRec &w) {
    if (M.widget == &w)
        CloseWidgetMenu();
    CancelEdgeDrag(w);
}

void CloseHostUi() {
    CloseWidgetMenu();
    if (M.hwnd != NULLHANDLE)
        WinDestroyWindow(M.hwnd);
    M.hwnd = NULLHANDLE;
    CloseHelpWindow();
}

bool IsHostUiWindow(HWND hwnd) {
    Host &h = TheHost();
    return hwnd != NULLHANDLE && (hwnd == h.hwndTooltip || hwnd == M.hwnd || hwnd == HelpWindow());
}

} // namespace host
