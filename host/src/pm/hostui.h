// hostui.h: the bar's own user interface around its widgets: the widget menu, the help
// window, dragging a widget's right edge, and opening a widget's settings.
#pragma once

#include "hoststate.h"

#include <string>
#include <vector>

namespace host {

// ---- widgetmenu.cpp ----------------------------------------------------------------------
// The widget's own items, then the bar's (also alone, on the bar's free part), then one item for
// each widget that lies beyond the monitor's edge.
enum class MenuItem {
    Properties,
    Help,
    Remove,
    Add,
    MoveLeft,
    MoveRight,
    BarProperties,
    CloseBar,
    ShowHidden
};
// Opens the widget menu at a desktop point (the pointer's, for a menu asked for by mouse): the
// widget's items, a separator and the bar's items.
void OpenWidgetMenu(WidgetRec &w, POINTL at);
// Opens the bar's menu (its free part, its frame, the handle of an empty bar).
void OpenBarMenu(POINTL at);
void CloseWidgetMenu();
HWND WidgetMenuWindow(); // NULLHANDLE until the menu has opened once
bool WidgetMenuOpen();
WidgetRec *WidgetMenuTarget(); // the widget whose menu is open; null when closed
// The item's rectangle in the menu window (`nth`: which ShowHidden item); false when the menu is
// closed or does not hold it.
bool WidgetMenuItemRect(MenuItem item, RECTL &rcl, int nth = 0);
// "properties", "help", "remove", "add", "left", "right", "bar", "close", "hidden"
const char *MenuItemName(MenuItem item);
// The widget as the user knows it: its title, else its class's title, else the class name.
std::string WidgetName(const WidgetRec &w);
// Calls the class's settings entry for the widget as the host does (logs `settings`); returns
// the entry's result.
ULONG OpenWidgetSettings(WidgetRec &w);

// ---- popuppaint.cpp ----------------------------------------------------------------------
// Begins painting a popup: the whole window filled with `back` inside a frame `border` pels wide
// (light above and left, dark below and right); `all` gets the window's rectangle. End with
// WinEndPaint; NULLHANDLE when there is nothing to paint.
HPS BeginFramedPaint(HWND hwnd, LONG back, USHORT border, LONG light, LONG dark, RECTL &all);

// ---- barmenu.cpp -------------------------------------------------------------------------
// The class of "Add REXX Kymo widget"; null when it is not loaded.
const HostWidgetClass *KymoClass();
// A new REXX Kymo widget at the end of the bar with a short example setup, its settings dialog
// opened at once (returns the entry's result; 0 when no widget was made).
ULONG AddKymoWidget();
// The next living widget left (step -1) or right (+1) of w in the bar; null at that end.
WidgetRec *NeighbourWidget(const WidgetRec &w, int step);
// Swaps w with that neighbour, lays the bar out and writes the bar file.
void MoveWidget(WidgetRec &w, int step);
// Ends the bar as SIGTERM does.
void CloseBarFromMenu();
// The living widgets that lie wholly or partly beyond the right edge of the bar's monitor.
std::vector<WidgetRec *> HiddenWidgets();
// Says once (standard error and an `overflow` event) that the bar is wider than its monitor.
void NoteBarOverflow(LONG cxBar, LONG cxMonitor, size_t hidden);

// ---- barprops.cpp ------------------------------------------------------------------------
// The bar's own properties dialog (position, monitor, fill, background colour), modal; the
// changes are applied and written to the bar file when it is left with OK.
ULONG OpenBarProperties();

// ---- helpwindow.cpp ----------------------------------------------------------------------
// Shows panel `panel` of the library in the help window (opened, or raised and refilled);
// false when the panel cannot be read (nothing changes then).
bool ShowHelpWindow(const std::string &library, unsigned long panel);
void CloseHelpWindow();
HWND HelpWindow(); // NULLHANDLE while no help window is open

// ---- edgedrag.cpp ------------------------------------------------------------------------
// Pointer messages that reach the host's default widget procedure: over a sizeable widget's
// right edge the pointer shows the sizing shape and button 1 drags the edge. True when the
// message was used.
bool EdgeDragMouse(WidgetRec &w, ULONG msg, MPARAM mp1);
void CancelEdgeDrag(WidgetRec &w);
// Pels at the right edge of a sizeable widget in which the sizing pointer shows.
constexpr LONG EdgeGrabWidth = 3;

// A widget goes away: its menu closes and a drag of its edge ends.
void ForgetWidgetUi(WidgetRec &w);
// Before the bar's windows go: the menu and the help window close.
void CloseHostUi();

// Windows of the host's own (tooltip, menu, help window): not dialogs of a plug-in.
bool IsHostUiWindow(HWND hwnd);

} // namespace host
