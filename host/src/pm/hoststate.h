// hoststate.h: the state of the running bar: anchor block, bar and tooltip windows, the
// HostGlobals record, widgets with their setup strings, loaded modules and the event log.
#pragma once

#define KYMO_HOST_IMPLEMENTATION
#include <kymohost.h>

#include "barfile.h"
#include "barfilestate.h"
#include "eventlog.h"

#include <pmdriver.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

// One widget of the bar. Heap-allocated so that the HostWidget record handed to the widget
// keeps its address for the window's life.
struct WidgetRec {
    long index = 0; // creation order, never reused
    HostWidget hw{};
    std::string className;
    std::string setup;                    // the widget's current setup string
    bool inFile = false;                  // the bar file holds the widget (read or written)
    std::string fileSetup;                // its setup string as the file holds it
    const HostWidgetClass *cls = nullptr; // null: class not loaded (kept for the bar file)
    HWND hwnd = NULLHANDLE;
    bool alive = false; // window exists
    bool sizeKnown = false;
    SIZEL size{0, 0};           // last answer of the size query
    PFNWP widgetProc = nullptr; // the widget's own procedure (widgetwatch.cpp)
    // A failed sampling run stopped the widget (stopcue.cpp): the interpreter's message and the
    // script it failed with (the cue goes when the script changes or a run succeeds).
    bool stopped = false;
    std::string stopMessage;
    std::string stoppedScript;
};

struct LoadedModule {
    std::string path;
    HMODULE hmod = NULLHANDLE;
    PPLUGINUNINITMODULE uninit = nullptr;
    std::vector<const HostWidgetClass *> classes;
};

// The host's timer set: what HostGlobals hands to tmrStartXTimer / tmrStopXTimer.
struct TimerSet {
    ULONG magic = 0x54494D52; // 'TIMR'
};

// Where the live bar docks, as the bar file keeps it; the command line may put it elsewhere for
// one run (`run*`, empty: as kept).
struct DockSettings {
    std::string position = "bottom";
    std::string monitor;
    bool fill = false;
    std::string runPosition, runMonitor;
};

struct Host {
    bool headless = true;
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND hwndBar = NULLHANDLE;
    HWND hwndTooltip = NULLHANDLE;
    HostGlobals globals{};
    TimerSet timers;
    EventLog log;
    BarFileState barFile;
    bool startingUp = false; // the start widgets are being made: one layout after
    double scale = 1;        // the scale the bar runs at (DrvSetScale)
    std::vector<std::unique_ptr<WidgetRec>> widgets; // by creation index
    std::vector<WidgetRec *> order; // the same records in the bar's order, left to right
    uint32_t background = 0xC0C0C0; // the bar's free part, RRGGBB (`background`)
    bool overflowNoted = false;     // "wider than its monitor" said once
    // Widget windows to their records (an entry whose record no longer has that window is
    // stale and ignored): every message a widget handles looks its record up.
    std::unordered_map<HWND, WidgetRec *> widgetByWindow;
    std::vector<LoadedModule> modules;
    WidgetRec *tooltipWidget = nullptr; // widget whose tooltip shows
    std::string tooltipText;
    DockSettings dock;
    bool inLayout = false;
    bool layoutAgain = false;
};

Host &TheHost();

// A size in pels of the bar's own windows (menu, tooltip, help) at scale 1, as it is at the
// bar's scale; widgets' pels are their own and never go through it.
LONG ScaledPels(LONG v);

// ---- bar.cpp ---------------------------------------------------------------------------
bool CreateBarWindows(std::string &error);
void DestroyBarWindows();
// Creates a widget of class `cls` (may be null: kept for the bar file only). Returns it, or
// null when the widget refused creation (reported on standard error).
WidgetRec *CreateWidget(const HostWidgetClass *cls, const std::string &className,
                        const std::string &setup);
void DestroyWidget(WidgetRec &w);
void DestroyAllWidgets();
// Widgets side by side from x 0 at y 0, each as its size query answers; the bar as wide as
// their sum and as high as the tallest.
void LayoutBar();
// A live bar that is still making its start widgets when a box opens (a script failing in its
// first run) is laid out at once with the widgets made so far and the one whose WM_CREATE
// opened the box, so that it shows before the user has to answer the box.
void ShowBarBeforeBox(HWND hwndOwner);
WidgetRec *WidgetFromWindow(HWND hwnd);
WidgetRec *WidgetFromIndex(long index);
WidgetRec *NewestWidget();
// The widget whose window is being created (its WM_CREATE runs), or null.
WidgetRec *WidgetBeingCreated();
// Replaces a widget's setup string (and keeps the bar file up to date).
void StoreSetup(WidgetRec &w, const std::string &setup);
// Rewrites the bar file when there is one, every start widget exists and its text changed. The
// first failure of a run of failures is reported on standard error and in the log; the setup
// strings stay in memory and the next call tries again. False when the file is not up to date.
bool SaveBarFile();
// Posted to the bar (from the file watcher's thread or SIGUSR2's handler): read the file again.
constexpr ULONG BarRereadMessage = WM_USER + 0x7F2;
// Reads the bar file again and applies what changed in it outside the bar (barwatch.cpp).
// False when it cannot be read or holds a mistake (reported once per version of the file).
bool ReloadBarFile();
// The bar's picture as the bar file keeps it.
BarFileData CurrentBarData();
// Repaints every widget (display flags or frame colours changed).
void RefreshBar();
// Settings handles of ctrSetSetupString.
LHANDLE SettingsHandleOf(const WidgetRec &w);
WidgetRec *WidgetFromSettingsHandle(LHANDLE h);

// ---- barwatch.cpp ---------------------------------------------------------------------
// Starts watching the bar file's folder (inotify, for the file's final target: editors
// replace the file by rename); an outside change posts BarRereadMessage to the bar.
void StartBarWatch();
void StopBarWatch();
// SIGUSR2 that came before the bar existed, or while nothing posted it: read the file now.
void PollBarReread();

// ---- dock.cpp --------------------------------------------------------------------------
// Live bar: puts the bar of cx x cy pels (its widgets' extent) at its edge of its monitor, as
// wide as the monitor when it fills it.
void PlaceDock(LONG cx, LONG cy);
// Parses NAME:WxH+X+Y,... (X's coordinates: y down from the top of a screen cyScreen high)
// into monitors, the first the primary. False with a message on a mistake.
bool ParseMonitorList(const std::string &text, LONG cyScreen, std::vector<DRVMONITOR> &out,
                      std::string &error);
// The display's monitors as `NAME WxH+X+Y` lines (X's coordinates, the primary first).
std::string MonitorLines();
// --monitors alone: opens the display (live unless headless) and gives its MonitorLines; 0,
// or 1 with a message when the display cannot be opened.
int ListMonitors(bool headless, std::string &lines);

// ---- tooltip.cpp -----------------------------------------------------------------------
bool RegisterTooltipClass(HAB hab);
// Gives the tooltip window its role and starts watching widgets for the pointer resting.
void InitTooltip();
void ShowTooltip(WidgetRec &w);
void HideTooltip();

// ---- stopcue.cpp -----------------------------------------------------------------------
// Starts drawing the frame of stopped widgets after each of their paints.
void InitStopCue();
// The end of a widget's outermost sampling run: a failed one stops it, a good one resumes it.
void NoteSamplingRunEnd(WidgetRec &w, const DRVSCRIPTRUN &run);
// Why the widget is stopped, for its tooltip; empty while it is not.
std::string StopReason(WidgetRec &w);

// ---- modules.cpp -----------------------------------------------------------------------
// The default plug-in folder: plugins/ beside the folder that holds the executable.
std::string DefaultPluginFolder();
// The *.dll files of `folder`, sorted by name. False with the system's reason when the folder
// cannot be read, or when it holds none.
bool FindModuleFiles(const std::string &folder, std::vector<std::string> &files,
                     std::string &error);
// Loads every *.dll of `folder` (sorted by name). Failed modules are reported and skipped;
// false as FindModuleFiles.
bool LoadModules(const std::string &folder, std::string &error);
void UnloadModules();
const HostWidgetClass *FindClass(const std::string &name);
const HostWidgetClass *FirstClass();

// ---- report ----------------------------------------------------------------------------
// "kymobar: " + text on standard error.
void Complain(const std::string &text);

} // namespace host
