// panelexport.h: --export DIR, a widget's picture and texts for other panels. After a widget
// repaints (at most 10 times a second each), DIR gets N.png (its pels as a snapshot shows
// them), N.json (text, tooltip, class, percentage, alt: the fields Waybar's custom module
// reads), N.txt (its newest samples as block characters, for text-only bars) and N.genmon
// (xfce4's generic monitor, with a click that reaches the widget), N the widget's index; and
// bar.png for the whole bar. Each file is written beside its place and renamed over it, so a
// reader sees the old or the new file whole. A folder deleted while the bar runs is made again.
#pragma once

#include "hoststate.h"

#include <string>

namespace host {

// Makes `dir` when missing and checks that files can be made in it; makes its click socket;
// starts watching paints. False with the system's reason.
// The sparkline width and thresholds are the bar file's (BarFileState::Panel), read at each export.
bool StartExport(const std::string &dir, std::string &error);
// Removes the click socket (the bar ends).
void StopExport();
bool ExportActive();

// Exports the widgets that repainted since their last export, once 100 ms of the bar's clock
// have passed since it (the bar's chores call it every 100 ms).
void ExportDue();
// Exports every widget that still has a repaint to show, whatever the time (the bar ends).
void FlushExports();
// A widget destroyed on purpose: its files go, so that no panel shows it frozen.
void ForgetExport(const WidgetRec &w);

} // namespace host
