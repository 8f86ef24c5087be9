// hostui.h: the bar's own user interface around its widgets: the widget menu, the help
// window, dragging a widget's right edge, and opening a widget's settings.
#pragma once

#include "hoststate.h"

#include <string>

namespace host {

// ---- widgetmenu.cpp ----------------------------------------------------------------------
enum class MenuItem { Properties, Help, Remove };
// Opens the widget menu at a desktop point (the pointer's, for a menu asked for by mouse).
void OpenWidgetMenu(WidgetRec &w, POINTL at);
void CloseWidgetMenu();
HWND WidgetMenuWindow();        // NULLHANDLE until the menu has opened once
bool WidgetMenuOpen();
WidgetRec *WidgetMenuTarget(); // the widget whose menu is open; null when closed
// The item's rectangle in the menu window; false when the menu is closed.
bool WidgetMenuItemRect(MenuItem item, RECTL &rcl);
const char *MenuItemName(MenuItem item); // "properties", "help", "remove"
// Calls the class's settings entry for the widget as the host does (logs `settings`); returns
// the entry's result.
ULONG OpenWidgetSettings(WidgetRec &w);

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
