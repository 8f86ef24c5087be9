// tooltip.cpp: the host's tooltip window: asks a widget for its text (7001/1000), tells it
// when the tooltip is shown (1001) and hidden (1002), takes text updates (0x13F1) in place,
// and opens by itself when the pointer rests on a widget. A stopped widget's tooltip shows why
// it stopped below its own text.
//
// Hovering: the WM_MOUSEMOVE messages that reach a widget pass through the host's watch; each
// move restarts a 750 ms rest timer, whose expiry shows the tooltip. A second timer checks the
// pointer's position while it is over a widget, since a pointer that leaves the bar sends the
// widget nothing; leaving hides the tooltip, and so does a press on the widget. A tooltip shown
// through ShowTooltip alone (the protocol, as a scenario drives it) stays until HideTooltip.
#include "hoststate.h"

#include "helpwrap.h"
#include "hostui.h"
#include "tooltipplace.h"
#include "uitext.h"
#include "widgetwatch.h"

#include <pmdriver.h>

#include <algorithm>

namespace host {

namespace {

const char TooltipClass[] = "KymoTooltip";
// The text's inset from the window's edges: the border, then the padding.
const LONG Inset = static_cast<LONG>(TooltipBorder + TooltipPadding);
const ULONG RestTimerId = 1, LeaveTimerId = 2;
const ULONG RestMs = 750, LeaveCheckMs = 100;
const LONG TextColor = 0x000000, BackColor = 0xFFFFE1;
// A longer text is wrapped to lines of at most this many pels (at scale 1); its line breaks
// are kept.
LONG MaxTextWidth() {
    return ScaledPels(400);
}

std::vector<HelpLine> TipLines; // the text as laid out for the window
LONG TipLineHeight = 16;

struct Hover {
    WidgetRec *widget = nullptr; // the widget the pointer is over; null: none
    POINTL at{-1, -1};           // desktop position of its last move
    bool shownByHover = false;   // the tooltip showing was opened by resting
    bool pressed = false;        // a press hid it: no tooltip until the pointer moves on
    bool checking = false;       // the leave check's timer runs
} Hov;

bool Visible(const Host &h) {
    return h.tooltipWidget != nullptr;
}

RECTL DesktopRectOf(HWND hwnd) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    POINTL pt{0, 0};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    return RECTL{pt.x, pt.y, pt.x + swp.cx, pt.y + swp.cy};
}

bool PointerOver(const WidgetRec &w) {
    if (!w.alive)
        return false;
    POINTL pt;
    WinQueryPointerPos(HWND_DESKTOP, &pt);
    RECTL r = DesktopRectOf(w.hwnd);
    return pt.x >= r.xLeft && pt.x < r.xRight && pt.y >= r.yBottom && pt.y < r.yTop;
}

std::string ShownText(Host &h);

void LogWindow(Host &h, const char *action, const RECTL &r) {
    Event ev("tooltip-window");
    if (h.tooltipWidget != nullptr)
        ev.Widget(h.tooltipWidget->index);
    ev.Str("action", action)
        .Num("x", r.xLeft)
        .Num("y", r.yBottom)
        .Num("cx", r.xRight - r.xLeft)
        .Num("cy", r.yTop - r.yBottom);
    if (h.tooltipWidget != nullptr && std::string_view(action) != "hide")
        ev.Str("shown", ShownText(h));
    h.log.Write(ev);
}

// What the tooltip shows: the widget's text, and below it why a stopped widget stopped (the
// interpreter's message, which the user would not see otherwise).
std::string ShownText(Host &h) {
    const std::string reason = StopReason(*h.tooltipWidget);
    if (reason.empty())
        return h.tooltipText;
    return (h.tooltipText.empty() ? "" : h.tooltipText + "\n") + "Stopped: " + reason;
}

// Sizes the window to the text and places it beside its widget; returns its rectangle.
RECTL PlaceWindow(Host &h) {
    WidgetRec &w = *h.tooltipWidget;
    HPS hps = WinGetPS(h.hwndTooltip);
    TipLineHeight = std::max<LONG>(MeasureText(hps, "").cy, 1);
    TipLines = WrapHelp(PlainTextPanel(ShownText(h)), MaxTextWidth(), [hps](std::string_view t) {
        return static_cast<long>(MeasureText(hps, t).cx);
    });
    WinReleasePS(hps);
    TextExtent ext{0, TipLineHeight * static_cast<LONG>(TipLines.size())};
    for (const HelpLine &line : TipLines)
        if (!line.pieces.empty())
            ext.cx =
                std::max(ext.cx, static_cast<LONG>(line.pieces.back().x + line.pieces.back().cx));
    // Anchored to the widget's columns across the bar's whole height, in the bar's coordinates.
    SWP bar{}, widget{};
    WinQueryWindowPos(h.hwndBar, &bar);
    WinQueryWindowPos(w.hwnd, &widget);
    POINTL origin{0, 0};
    WinMapWindowPoints(w.hwnd, h.hwndBar, &origin, 1);
    const DRVPLACE place =
        TooltipRequest(h.hwndBar, RECTL{origin.x, 0, origin.x + widget.cx, bar.cy});
    const TooltipSize size = TooltipSizeFor(ext.cx, ext.cy);
    RECTL rcl{};
    DrvPlaceWindow(h.hwndTooltip, static_cast<LONG>(size.cx), static_cast<LONG>(size.cy), &place,
                   HWND_TOP, SWP_ZORDER, &rcl);
    WinInvalidateRect(h.hwndTooltip, nullptr, FALSE);
    return rcl;
}

void PaintTooltip(HWND hwnd) {
    RECTL all;
    HPS hps = BeginFramedPaint(hwnd, BackColor, static_cast<USHORT>(TooltipBorder), TextColor,
                               TextColor, all);
    if (hps == NULLHANDLE)
        return;
    // The lines from the top, inside the border and the padding, and cut there too.
    const LONG xRight = all.xRight - Inset, yBottom = all.yBottom + Inset;
    LONG yTop = all.yTop - Inset;
    for (const HelpLine &line : TipLines) {
        if (yTop - TipLineHeight < yBottom)
            break; // a tooltip cut to its monitor shows the lines that fit
        for (const HelpPiece &p : line.pieces) {
            const LONG x = all.xLeft + Inset + static_cast<LONG>(p.x);
            RECTL r{x, yTop - TipLineHeight, std::min(xRight, x + static_cast<LONG>(p.cx)), yTop};
            WinDrawText(hps, static_cast<LONG>(p.text.size()), p.text.c_str(), &r, TextColor,
                        BackColor, DT_LEFT | DT_TOP);
        }
        yTop -= TipLineHeight;
    }
    WinEndPaint(hps);
}

void StopTimer(ULONG id) {
    Host &h = TheHost();
    WinStopTimer(h.hab, h.hwndTooltip, id);
}

// The pointer's leaving is looked for every LeaveCheckMs only while it matters: a rest is being
// timed or the tooltip that resting opened shows. Otherwise the bar has no timer of its own
// to wake it; the widget's next move starts the check again.
void StartLeaveCheck() {
    if (Hov.checking)
        return;
    Host &h = TheHost();
    Hov.checking = WinStartTimer(h.hab, h.hwndTooltip, LeaveTimerId, LeaveCheckMs) != 0;
}

void StopLeaveCheck() {
    StopTimer(LeaveTimerId);
    Hov.checking = false;
}

// The pointer is no longer over the hovered widget.
void Leave() {
    Host &h = TheHost();
    StopTimer(RestTimerId);
    StopLeaveCheck();
    if (Hov.shownByHover && h.tooltipWidget == Hov.widget)
        HideTooltip();
    Hov = Hover{};
}

void OnRest() {
    Host &h = TheHost();
    StopTimer(RestTimerId);
    WidgetRec *w = Hov.widget;
    if (w == nullptr || Hov.pressed)
        return;
    if (!PointerOver(*w)) {
        Leave();
        return;
    }
    if (h.tooltipWidget != w) {
        ShowTooltip(*w);
        Hov.shownByHover = h.tooltipWidget == w;
    }
    if (!Hov.shownByHover)
        StopLeaveCheck(); // nothing pending, nothing of the hover's showing
}

void OnPointerMove(WidgetRec &w) {
    Host &h = TheHost();
    POINTL pt;
    WinQueryPointerPos(HWND_DESKTOP, &pt);
    if (Hov.widget != &w) {
        if (Hov.widget != nullptr)
            Leave();
        Hov.widget = &w;
        StartLeaveCheck();
    } else if (pt.x == Hov.at.x && pt.y == Hov.at.y) {
        return; // no movement (a repeated message)
    }
    Hov.at = pt;
    // While a window holds the pointer (an edge being dragged) moves are no resting.
    if (WinQueryCapture(HWND_DESKTOP) != NULLHANDLE) {
        StopTimer(RestTimerId);
        return;
    }
    Hov.pressed = false;
    if (h.tooltipWidget != &w) { // resting starts anew; a tooltip already shown stays
        WinStartTimer(h.hab, h.hwndTooltip, RestTimerId, RestMs);
        StartLeaveCheck();
    }
}

void OnPress(WidgetRec &w) {
    if (Hov.widget != &w)
        return;
    StopTimer(RestTimerId);
    Hov.pressed = true;
    if (Hov.shownByHover && TheHost().tooltipWidget == &w)
        HideTooltip();
    StopLeaveCheck(); // nothing pending, and the hover's tooltip has gone
}

bool IsPress(ULONG msg) {
    switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DBLCLK:
    case WM_CONTEXTMENU:
        return true;
    default:
        return false;
    }
}

void WatchBegin(void *, WidgetRec &w, ULONG msg, int) {
    if (msg == WM_MOUSEMOVE)
        OnPointerMove(w);
    else if (IsPress(msg))
        OnPress(w);
}

MRESULT EXPENTRY TooltipWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Host &h = TheHost();
    switch (msg) {
    case HOSTM_TOOLTIPUPDATE: {
        const char *text = static_cast<const char *>(PVOIDFROMMP(mp1));
        h.tooltipText = text ? text : "";
        Event ev("tooltip");
        if (h.tooltipWidget != nullptr)
            ev.Widget(h.tooltipWidget->index);
        h.log.Write(ev.Str("text", h.tooltipText).Str("source", "update"));
        // The window stays where it is shown: only its size and text follow.
        if (Visible(h) && h.tooltipWidget->alive)
            LogWindow(h, "update", PlaceWindow(h));
        return 0;
    }
    case WM_TIMER:
        if (LONGFROMMP(mp1) == RestTimerId)
            OnRest();
        else if (LONGFROMMP(mp1) == LeaveTimerId && Hov.widget != nullptr &&
                 !PointerOver(*Hov.widget))
            Leave();
        return 0;
    case WM_PAINT:
        PaintTooltip(hwnd);
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

bool RegisterTooltipClass(HAB hab) {
    return WinRegisterClass(hab, TooltipClass, TooltipWndProc, CS_SAVEBITS, 0);
}

void InitTooltip() {
    Host &h = TheHost();
    DrvSetWindowRole(h.hwndTooltip, DRV_ROLE_TOOLTIP);
    WatchObserver o;
    o.begin = WatchBegin;
    AddWatchObserver(o);
}

void ShowTooltip(WidgetRec &w) {
    Host &h = TheHost();
    if (!w.alive)
        return;
    if (h.tooltipWidget != nullptr)
        HideTooltip();
    HostToolTipText ttt{};
    ttt.hwndFrom = h.hwndTooltip;
    ttt.idFrom = HOST_ID_TOOLTIP;
    WinSendMsg(w.hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_TOOLTIP, HOSTTTN_NEEDTEXT), MPFROMP(&ttt));
    if (!w.alive)
        return;
    // Only a text in the agreed format counts; the text stays the widget's, so copy it.
    h.tooltipText = (ttt.ulFormat == HOST_TOOLTIP_FORMAT_TEXT && ttt.pszText) ? ttt.pszText : "";
    h.log.Write(
        Event("tooltip").Widget(w.index).Str("text", h.tooltipText).Str("source", "request"));
    h.tooltipWidget = &w;
    Hov.shownByHover = false;
    const RECTL r = PlaceWindow(h);
    WinShowWindow(h.hwndTooltip, TRUE);
    LogWindow(h, "show", r);
    WinSendMsg(w.hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_TOOLTIP, HOSTTTN_SHOW), MPVOID);
}

void HideTooltip() {
    Host &h = TheHost();
    WidgetRec *w = h.tooltipWidget;
    if (h.hwndTooltip != NULLHANDLE && WinIsWindowVisible(h.hwndTooltip)) {
        WinShowWindow(h.hwndTooltip, FALSE);
        SWP swp{};
        WinQueryWindowPos(h.hwndTooltip, &swp);
        LogWindow(h, "hide", RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy});
    }
    h.tooltipWidget = nullptr;
    Hov.shownByHover = false;
    if (w != nullptr && w->alive)
        WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_TOOLTIP, HOSTTTN_POP), MPVOID);
}

} // namespace host
