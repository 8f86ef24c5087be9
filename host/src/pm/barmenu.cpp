// barmenu.cpp: what the bar's own menu items do: a new REXX Kymo widget at the bar's end, a
// widget moved one place left or right, the bar closed, and the widgets that lie beyond the
// monitor's edge (listed in the menu, said once).
#include "hostui.h"

#include "scale.h"
#include "textutil.h"

#include <pmdriver.h>

#include <algorithm>
#include <csignal>

namespace host {

namespace {

const char KymoClassName[] = "RexxKymr";
// The example a new widget runs: a value that wanders, and the time as its text.
const char ExampleScript[] = "/* an example: replace it with your own */\r\n"
                             "kymr.1 = random(10, 90)\r\n"
                             "kymr.text = time()\r\n";

// The living widgets in the bar's order.
std::vector<WidgetRec *> LivingInOrder() {
    std::vector<WidgetRec *> out;
    for (WidgetRec *w : TheHost().order)
        if (w->alive)
            out.push_back(w);
    return out;
}

} // namespace

const HostWidgetClass *KymoClass() {
    return FindClass(KymoClassName);
}

ULONG AddKymoWidget() {
    Host &h = TheHost();
    const HostWidgetClass *cls = KymoClass();
    if (cls == nullptr)
        return 0;
    // As high as the bar, or on an empty bar as its handle and the example bar's widgets (24
    // pels, grown with the scale).
    const LONG height = h.globals.cyBar > 0 && !LivingInOrder().empty()
                            ? static_cast<LONG>(h.globals.cyBar)
                            : static_cast<LONG>(UsualWidgetHeight(h.scale));
    const std::string setup = "TITLE=New Kymo;HEIGHT=" + std::to_string(height) +
                              ";REFRESH=1000;SCRIPT=" + EscapeSetupValue(ExampleScript) + ";";
    WidgetRec *w = CreateWidget(cls, KymoClassName, setup);
    if (w == nullptr || !w->alive)
        return 0;
    return OpenWidgetSettings(*w);
}

WidgetRec *NeighbourWidget(const WidgetRec &w, int step) {
    const std::vector<WidgetRec *> living = LivingInOrder();
    auto it = std::find(living.begin(), living.end(), &w);
    if (it == living.end())
        return nullptr;
    const long at = static_cast<long>(it - living.begin()) + step;
    return at >= 0 && at < static_cast<long>(living.size()) ? living[static_cast<size_t>(at)]
                                                            : nullptr;
}

void MoveWidget(WidgetRec &w, int step) {
    Host &h = TheHost();
    WidgetRec *other = NeighbourWidget(w, step);
    if (other == nullptr)
        return;
    auto a = std::find(h.order.begin(), h.order.end(), &w);
    auto b = std::find(h.order.begin(), h.order.end(), other);
    std::iter_swap(a, b);
    h.log.Write(Event("move").Widget(w.index).Num("step", step).Num("other", other->index));
    LayoutBar();
    SaveBarFile();
}

void CloseBarFromMenu() {
    // The bar's own handler notes it and ends the loops, as for a SIGTERM from outside.
    std::raise(SIGTERM);
}

std::vector<WidgetRec *> HiddenWidgets() {
    Host &h = TheHost();
    std::vector<WidgetRec *> hidden;
    if (h.hwndBar == NULLHANDLE)
        return hidden;
    SWP bar{};
    WinQueryWindowPos(h.hwndBar, &bar);
    // The monitor of the bar's left end (a bar can reach beyond its monitor's edge).
    const RECTL rclBar{bar.x, bar.y, bar.x + 1, bar.y + bar.cy};
    DRVMONITOR mon{};
    DrvQueryMonitorOf(&rclBar, &mon);
    const LONG edge = mon.rcl.xRight;
    for (WidgetRec *w : LivingInOrder()) {
        SWP swp{};
        WinQueryWindowPos(w->hwnd, &swp);
        if (swp.cx > 0 && bar.x + swp.x + swp.cx > edge)
            hidden.push_back(w);
    }
    return hidden;
}

void NoteBarOverflow(LONG cxBar, LONG cxMonitor, size_t hidden) {
    Host &h = TheHost();
    if (h.overflowNoted)
        return;
    h.overflowNoted = true;
    Complain("the bar is " + std::to_string(cxBar) + " pels wide, wider than its monitor (" +
             std::to_string(cxMonitor) + " pels): " + std::to_string(hidden) +
             " widgets lie beyond its edge; the bar's menu lists them (Show hidden)");
    h.log.Write(Event("overflow")
                    .Num("cx", cxBar)
                    .Num("monitor_cx", cxMonitor)
                    .Num("hidden", static_cast<int64_t>(hidden)));
}

} // namespace host
