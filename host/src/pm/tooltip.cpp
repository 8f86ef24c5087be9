// tooltip.cpp: the host's tooltip window: asks a widget for its text (7001/1000), tells it
// when the tooltip is shown (1001) and hidden (1002), and takes text updates (0x13F1).
#include "hoststate.h"

namespace host {

namespace {

const char TooltipClass[] = "KymoTooltip";
const LONG CharWidth = 6, TipHeight = 16, Margin = 3;

void PlaceTooltip(Host &h) {
    if (h.tooltipWidget == nullptr || !h.tooltipWidget->alive)
        return;
    POINTL pt{0, h.tooltipWidget->size.cy + 2};
    WinMapWindowPoints(h.tooltipWidget->hwnd, HWND_DESKTOP, &pt, 1);
    LONG cx = static_cast<LONG>(h.tooltipText.size()) * CharWidth + 2 * Margin;
    WinSetWindowPos(h.hwndTooltip, HWND_TOP, pt.x, pt.y, cx, TipHeight,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    WinInvalidateRect(h.hwndTooltip, nullptr, FALSE);
}

void PaintTooltip(HWND hwnd) {
    Host &h = TheHost();
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    if (hps == NULLHANDLE)
        return;
    gpihSwitchToRGB(hps);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, 0xFFFFE1);
    RECTL frame{all.xLeft, all.yBottom, all.xRight - 1, all.yTop - 1};
    gpihDraw3DFrame(hps, &frame, 1, 0x000000, 0x000000);
    RECTL text{all.xLeft + Margin, all.yBottom, all.xRight - Margin, all.yTop};
    WinDrawText(hps, static_cast<LONG>(h.tooltipText.size()), h.tooltipText.c_str(), &text,
                0x000000, 0xFFFFE1, DT_LEFT | DT_VCENTER);
    WinEndPaint(hps);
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
        PlaceTooltip(h);
        return 0;
    }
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
    h.log.Write(Event("tooltip").Widget(w.index).Str("text", h.tooltipText).Str("source", "request"));
    h.tooltipWidget = &w;
    PlaceTooltip(h);
    WinShowWindow(h.hwndTooltip, TRUE);
    WinSendMsg(w.hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_TOOLTIP, HOSTTTN_SHOW), MPVOID);
}

void HideTooltip() {
    Host &h = TheHost();
    WidgetRec *w = h.tooltipWidget;
    if (h.hwndTooltip != NULLHANDLE)
        WinShowWindow(h.hwndTooltip, FALSE);
    h.tooltipWidget = nullptr;
    if (w != nullptr && w->alive)
        WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_TOOLTIP, HOSTTTN_POP), MPVOID);
}

} // namespace host
