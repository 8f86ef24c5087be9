// edgedrag.cpp: dragging the right edge of a sizeable widget. Over its last EdgeGrabWidth pels
// the pointer shows the west-east sizing shape; button 1 pressed there captures the pointer,
// and every move sizes the widget as the scenario's resize does (the widget stores its new
// width and hands the host its setup string). The bar file is written once, when the button
// is released.
#include "hostui.h"

#include <algorithm>

namespace host {

namespace {

const LONG MinWidth = 2 * EdgeGrabWidth + 2, MaxWidth = 32767;

struct DragState {
    WidgetRec *widget = nullptr; // null: no drag
    LONG grab = 0;               // pels from the pointer to the edge when the drag began
    LONG startCx = 0;
} D;

LONG WidthOf(const WidgetRec &w) {
    SWP swp{};
    WinQueryWindowPos(w.hwnd, &swp);
    return swp.cx;
}

bool OnEdge(const WidgetRec &w, LONG x, LONG y) {
    SWP swp{};
    WinQueryWindowPos(w.hwnd, &swp);
    return w.hw.fSizeable && x >= swp.cx - EdgeGrabWidth && x < swp.cx && y >= 0 && y < swp.cy;
}

void SizingPointer() {
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE));
}

void SizeTo(WidgetRec &w, LONG cx) {
    cx = std::clamp(cx, MinWidth, MaxWidth);
    SWP swp{};
    WinQueryWindowPos(w.hwnd, &swp);
    if (cx == swp.cx)
        return;
    WinSetWindowPos(w.hwnd, NULLHANDLE, 0, 0, cx, swp.cy, SWP_SIZE);
    LayoutBar();
}

void EndDrag() {
    Host &h = TheHost();
    WidgetRec *w = D.widget;
    D.widget = nullptr;
    if (w != nullptr && w->alive && WinQueryCapture(HWND_DESKTOP) == w->hwnd)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    if (h.barFile.Release())
        SaveBarFile();
    if (w != nullptr)
        h.log.Write(Event("drag")
                        .Widget(w->index)
                        .Str("action", "end")
                        .Num("from", D.startCx)
                        .Num("cx", w->alive ? WidthOf(*w) : 0));
}

} // namespace

void CancelEdgeDrag(WidgetRec &w) {
    if (D.widget == &w)
        EndDrag();
}

bool EdgeDragMouse(WidgetRec &w, ULONG msg, MPARAM mp1) {
    Host &h = TheHost();
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    if (D.widget != nullptr && D.widget != &w)
        return false;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (D.widget == &w) {
            if (!w.alive || !w.hw.fSizeable || WinQueryCapture(HWND_DESKTOP) != w.hwnd) {
                EndDrag(); // the widget went fixed or another window took the pointer
                return false;
            }
            SizeTo(w, x + D.grab);
            SizingPointer();
            return true;
        }
        if (!OnEdge(w, x, y))
            return false;
        SizingPointer();
        return true;
    case WM_BUTTON1DOWN:
        if (D.widget != nullptr || !OnEdge(w, x, y))
            return false;
        D.widget = &w;
        D.startCx = WidthOf(w);
        D.grab = D.startCx - x;
        h.barFile.Hold();
        WinSetCapture(HWND_DESKTOP, w.hwnd);
        SizingPointer();
        h.log.Write(Event("drag").Widget(w.index).Str("action", "begin").Num("cx", D.startCx));
        return true;
    case WM_BUTTON1UP:
        if (D.widget != &w)
            return false;
        if (w.alive && w.hw.fSizeable)
            SizeTo(w, x + D.grab);
        EndDrag();
        return true;
    default:
        return false;
    }
}

} // namespace host
