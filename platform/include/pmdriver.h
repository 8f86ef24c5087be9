/* pmdriver.h: how a host (and tests) drive the window manager's display backend: the display,
 * the virtual clock, input, the answering of message boxes, events the platform reports, and
 * snapshots. Not part of the OS/2 interfaces; a plug-in never includes it. */
#ifndef KYMO_PMDRIVER_H
#define KYMO_PMDRIVER_H

#include "os2/os2def.h"

OS2_EXTERN_C_BEGIN

/* ---- Backend ----------------------------------------------------------------------------- */
#define DRV_BACKEND_HEADLESS 0
#define DRV_BACKEND_LIVE 1
#define DRV_BACKEND_X11 2
#define DRV_BACKEND_WAYLAND 3
/* Chooses the backend before WinInitialize; headless is the default. DRV_BACKEND_LIVE takes the
 * Wayland compositor named by $WAYLAND_DISPLAY when it is set, else the X display named by
 * $DISPLAY; DRV_BACKEND_X11 and DRV_BACKEND_WAYLAND take that one. The desktop is as large as
 * the X screen, or as the compositor's outputs together. A compositor without a layer shell
 * (zwlr_layer_shell_v1) cannot dock the bar: DRV_BACKEND_LIVE then goes to X11 (Xwayland) when
 * $DISPLAY is set, otherwise the bar is an ordinary window; both say so on standard error.
 * FALSE when the display cannot be opened, its visual is not one the display can show (X11: not
 * TrueColor, 24 bits in 32-bit pels) or the build has no such kind. */
OS2_API BOOL DrvSelectBackend(ULONG ulBackend);
/* Why the last DrvSelectBackend(DRV_BACKEND_LIVE) refused a display it reached (its depth or
 * visual), as text into pszReason (cut to cbReason bytes with the NUL); returns the full
 * length, 0 when the display was not reached at all or not refused. */
OS2_API ULONG DrvQueryDisplayError(PSZ pszReason, ULONG cbReason);
/* The live kind connected (DRV_BACKEND_X11 or DRV_BACKEND_WAYLAND); 0 when none is. */
OS2_API ULONG DrvQueryLiveBackend(VOID);
/* Live display: ends every waiting message loop at once, as when the driver has nothing more
 * to give, and every later wait too (for a stop signal). Async-signal-safe. */
OS2_API VOID DrvWakeUp(VOID);
/* From a signal handler: posts msg (mp1 and mp2 0) to hwnd's queue, which a live loop's wait
 * takes at once (headless: at its next wait). A second post of the same message before the
 * loop took the first is the same one. FALSE for a null handle or when 8 others are pending.
 * Async-signal-safe. */
OS2_API BOOL DrvPostFromSignal(HWND hwnd, ULONG msg);
/* TRUE once the live display's connection has broken (the loops have ended then). */
OS2_API BOOL DrvQueryDisplayLost(VOID);
/* Live display: sends the pels of hwnd's rectangle as the screen holds them to the display
 * again (what an exposure does) and waits until the display has taken them; headless: does
 * nothing. FALSE for a bad handle. */
OS2_API BOOL DrvFlushWindow(HWND hwnd);

/* Display (desktop) size in pels (1..16384 each, at most 64 Mi pels in all) and colour bits
 * per pel (1, 4, 8, 16, 24 or 32), as DevQueryCaps reports them; FALSE leaves all as it was.
 * Default 1024 x 768, 24 bits. Kept across WinTerminate; after WinInitialize the screen is cleared
 * and every window repaints. */
OS2_API BOOL DrvSetDisplay(LONG cx, LONG cy, LONG lBitCount);

/* Called when the display's size has changed after WinInitialize (a live display's screen was
 * resized or turned), with the new size; the desktop window already has it. Kept across
 * WinTerminate. */
typedef VOID(EXPENTRY DRVDISPLAYPROC)(PVOID pCtx, LONG cx, LONG cy);
OS2_API VOID DrvSetDisplayChangeProc(DRVDISPLAYPROC *pfn, PVOID pCtx);

/* ---- Scale ---------------------------------------------------------------------------------- */
/* The display's scale: 1 is 96 pels per inch, 2 is 192. What the platform sizes itself grows
 * with it: point sizes become pels at 96 x scale pels per inch (every font, the default ones
 * of dialogs, boxes and title bars too, and dialog units with them), the system values of
 * sizes (borders, title bar, scroll bars, icons), message boxes. Pels a program gives stay
 * pels. DRV_SCALE_MIN..DRV_SCALE_MAX, fractions allowed (1.5); FALSE leaves it as it was.
 * Default 1. Meant to be set before windows are made: fonts already measured keep their size. */
#define DRV_SCALE_MIN 0.5
#define DRV_SCALE_MAX 4.0
OS2_API BOOL DrvSetScale(double dScale);
OS2_API double DrvQueryScale(VOID);
/* The scale the desktop asks for: on the live X11 display Xft.dpi / 96 from the X resources
 * of the screen (the root window's RESOURCE_MANAGER), held to DRV_SCALE_MIN..DRV_SCALE_MAX;
 * 1 headless and where the desktop names no dpi. */
OS2_API double DrvQueryDesktopScale(VOID);
/* The scale the desktop asks for on the monitor named pszMonitor (a name DrvQueryMonitors
 * gives): where the outputs have scales of their own (Wayland) that output's, before a window
 * is shown on it; elsewhere, and for a null, empty or unknown name, DrvQueryDesktopScale's. */
OS2_API double DrvQueryMonitorScale(PCSZ pszMonitor);

/* ---- Clock (milliseconds) ---------------------------------------------------------------- */
/* Headless: virtual time since WinInitialize, moved only by DrvAdvanceClock. */
OS2_API ULONG DrvQueryClock(VOID);
/* Moves the virtual clock forward by ms, in steps: each timer of the calling thread's queue
 * that falls due makes its WM_TIMER pending at its due time and everything pending is
 * dispatched (as DrvProcessPending) before time moves on; at the end once more. May be called
 * from inside a modal loop (the idle proc of a held message box, say). */
OS2_API VOID DrvAdvanceClock(ULONG ms);
/* The due time of the next timer of hwnd (any id when usId is 0); FALSE when none runs. */
OS2_API BOOL DrvQueryNextTimer(HWND hwnd, USHORT usId, PULONG pulDue);
/* The earliest due time of any timer of the calling thread's queue; FALSE when none runs. */
OS2_API BOOL DrvQueryNextDue(PULONG pulDue);
/* Moves the virtual clock forward by ms at once, as a clock that was held up: each timer that
 * fell due meanwhile makes one WM_TIMER pending (the ticks it missed are merged into it, as in
 * PM), then everything pending is dispatched. */
OS2_API VOID DrvCatchUpClock(ULONG ms);

/* ---- Message processing ------------------------------------------------------------------ */
/* Dispatches every queued message and pending paint of the calling thread's queue, then
 * returns (without calling the idle driver). */
OS2_API VOID DrvProcessPending(VOID);

/* Called by every message loop (WinGetMsg, WinProcessDlg's, WinMessageBox's) whenever its
 * queue is empty and nothing is due: the driver feeds input or time. It returns FALSE when it
 * has nothing more to give; a modal loop then ends as by its default answer (a message box:
 * its default button, MBID_OK for an OK box; a dialog: DID_CANCEL), and WinGetMsg returns
 * FALSE with a WM_QUIT record (as after WM_QUIT). Without an idle proc that happens at once.
 * Kept across WinTerminate, as are the message-box procs. */
typedef BOOL(EXPENTRY DRVIDLEPROC)(PVOID pCtx);
OS2_API VOID DrvSetIdleProc(DRVIDLEPROC *pfn, PVOID pCtx);

/* ---- Input ------------------------------------------------------------------------------- */
/* Mouse messages at desktop coordinates (origin bottom-left): WM_BUTTON1DOWN, WM_BUTTON1UP,
 * WM_BUTTON1DBLCLK, WM_MOUSEMOVE... go to the window under the point, with the position in that
 * window's coordinates in mp1 and the KC_* flags (KC_SHIFT, KC_CTRL, KC_ALT) in the high word
 * of mp2. The message is posted; returns the target window (0 when none). */
OS2_API HWND DrvPostMouse(ULONG msg, LONG x, LONG y, ULONG fsKeys);
/* The desktop and disabled windows take no mouse input; with a capture window set
 * (WinSetCapture), every mouse message goes to it. */
/* A button pressed (fDown) or released at desktop coordinates, ulTime the event's own time
 * stamp (ms): what the live display calls for every X button event, and tests alike.
 * ulButton is PM's number: 1 left, 2 right, 3 middle; DRV_WHEEL_UP / DRV_WHEEL_DOWN the wheel
 * (pressed only). Button 1: a press within SV_DBLCLKTIME ms and SV_CXDBLCLK x SV_CYDBLCLK pels
 * of the previous one (itself no double-click) posts WM_BUTTON1DBLCLK in place of
 * WM_BUTTON1DOWN. Button 2 posts WM_BUTTON2DOWN / WM_BUTTON2UP and, on the release,
 * WM_CONTEXTMENU (mp1 the position, mp2 (0, TRUE): from the pointer). The wheel posts
 * WM_VSCROLL (mp1 0, mp2 (0, SB_LINEUP or SB_LINEDOWN)) to the window under the pointer, as
 * PM does; a window that scrolls by keys reads it there. Returns the target (0 when none). */
#define DRV_WHEEL_UP 4
#define DRV_WHEEL_DOWN 5
OS2_API HWND DrvPostButton(ULONG ulButton, BOOL fDown, LONG x, LONG y, ULONG fsKeys, ULONG ulTime);
/* A character or virtual key (WM_CHAR) for the focus window: mp1 = (fsFlags | KC_CHAR when
 * usChar | KC_VIRTUALKEY when usVKey, repeat 1, scan code 0), mp2 = (usChar, usVKey). Posted;
 * returns the focus window (0 when none has the focus). usChar is a byte of the process code
 * page (DosQueryCp) under 850 and 437, a Unicode value (up to U+FFFF) under 1208. */
OS2_API HWND DrvPostChar(USHORT usChar, USHORT usVKey, ULONG fsFlags);
/* Input that queued up for a window while it was busy (a long double-click): the events the
 * live display has sent until now are taken in first (so that every click made before the
 * call is queued), then the button messages posted to hwnd and its descendants are dropped
 * (presses, releases, double-clicks, WM_BUTTONnCLICK and the other extended mouse messages,
 * WM_CONTEXTMENU); pointer moves and keys stay. A press on the window that could have begun a
 * double-click is forgotten, so the next press there is a WM_BUTTON1DOWN. Returns how many
 * messages were dropped (0 for an invalid window). */
OS2_API ULONG DrvDiscardQueuedButtons(HWND hwnd);

/* ---- Message boxes ------------------------------------------------------------------------ */
typedef struct _DRVMSGBOXINFO {
    HWND hwndBox; /* the box window (its id is the id given to WinMessageBox) */
    HWND hwndOwner;
    ULONG idWindow;
    ULONG flStyle;
    PCSZ pszTitle;
    PCSZ pszText;
} DRVMSGBOXINFO, *PDRVMSGBOXINFO;
#define DRV_MBANSWER_HOLD 0 /* keep the box open: its modal loop runs the idle driver */
/* Otherwise an MBID_* value; DRV_MBANSWER_HELP presses Help first (a help request goes to the
 * HK_HELP hooks: mode HLPM_WINDOW, topic the box's id, subtopic 0, the box's rectangle), then
 * the default button (OK for an OK box). A box without MB_HELP takes no help request. */
#define DRV_MBANSWER_HELP 0x7FFF
typedef ULONG(EXPENTRY DRVMSGBOXPROC)(PVOID pCtx, PDRVMSGBOXINFO pInfo);
/* Asked when a box opens; without a proc every box is answered MBID_OK at once. */
OS2_API VOID DrvSetMsgBoxProc(DRVMSGBOXPROC *pfn, PVOID pCtx);
/* Answers the innermost open box (MBID_* or DRV_MBANSWER_HELP); FALSE when none is open. */
OS2_API BOOL DrvAnswerMsgBox(ULONG ulAnswer);
/* Called when a box has closed, with the answer it returned. */
typedef VOID(EXPENTRY DRVMSGBOXDONEPROC)(PVOID pCtx, PDRVMSGBOXINFO pInfo, ULONG ulAnswer);
OS2_API VOID DrvSetMsgBoxDoneProc(DRVMSGBOXDONEPROC *pfn, PVOID pCtx);

/* ---- Events the platform reports ---------------------------------------------------------- */
/* DosBeep(hz, ms): reported instead of a sound in headless mode. */
typedef VOID(EXPENTRY DRVBEEPPROC)(PVOID pCtx, ULONG ulHz, ULONG ulMs);
OS2_API VOID DrvSetBeepProc(DRVBEEPPROC *pfn, PVOID pCtx);

/* ---- Snapshots ------------------------------------------------------------------------------ */
/* Writes a PNG of hwnd and its children as the screen shows them (HWND_DESKTOP: all): pending
 * paints first, then the window's rectangle, cut at the screen's edges. FALSE when nothing of
 * it is on the screen or the file cannot be written. */
OS2_API BOOL DrvSnapshotWindow(HWND hwnd, PCSZ pszPngFile);
/* The same PNG written to the open descriptor fd at its offset (left open, its offset after the
 * picture), for a caller that made the file itself (a temporary file it then renames). FALSE
 * with errno 0 when nothing of the window is on the screen, else with the system's errno. */
OS2_API BOOL DrvSnapshotWindowToFd(HWND hwnd, int fd);

/* ---- Top-level windows and monitors --------------------------------------------------------- */
/* What a top-level window (a child of the desktop) is for. A live display maps each top-level
 * window to a window of its own and treats it by its role; headless keeps the role only. */
#define DRV_ROLE_NORMAL 0  /* an ordinary window */
#define DRV_ROLE_DOCK 1    /* the bar: docked at a screen edge, on every desktop */
#define DRV_ROLE_DIALOG 2  /* a dialog, message box or help window: transient for its owner */
#define DRV_ROLE_TOOLTIP 3 /* shown above the others, never takes the focus */
#define DRV_ROLE_MENU 4    /* a popup menu: above the others, takes the keyboard and pointer */
/* FALSE for a handle that is not a top-level window or a role that is not one of the above. */
OS2_API BOOL DrvSetWindowRole(HWND hwnd, ULONG ulRole);
/* DRV_ROLE_NORMAL for a window whose role was never set (and for a handle that is none). */
OS2_API ULONG DrvQueryWindowRole(HWND hwnd);

/* A monitor: its rectangle in desktop coordinates (origin bottom-left, xRight/yTop exclusive). */
typedef struct _DRVMONITOR {
    RECTL rcl;
    CHAR szName[32]; /* the output's name ("HDMI-1"); "default" for the headless display */
    BOOL fPrimary;
} DRVMONITOR, *PDRVMONITOR;
/* Copies up to cMax monitors (the primary first) and returns how many there are. Headless:
 * the whole display is one primary monitor, unless DrvSetMonitors named others. */
OS2_API ULONG DrvQueryMonitors(PDRVMONITOR aMonitors, ULONG cMax);
/* Replaces what the display reports (tests, --monitors); cMonitors 0 goes back to the
 * display's own. FALSE when a rectangle is empty or there are more than 16. */
OS2_API BOOL DrvSetMonitors(const DRVMONITOR *aMonitors, ULONG cMonitors);
/* The monitor that holds *prcl (desktop coordinates): the one its centre lies on, else the one
 * it shares most pels with, else the primary. FALSE for a null argument. */
OS2_API BOOL DrvQueryMonitorOf(const RECTL *prcl, PDRVMONITOR pMonitor);

/* ---- Placement of top-level windows --------------------------------------------------------- */
/* A top-level window (tooltip, menu, dialog, help window) is placed relative to an anchor
 * rectangle of another window, never at desktop coordinates of its own: a display that has
 * none (Wayland) hands the request to its compositor, the others place it as computed here.
 * The monitor is the one that holds the anchor (DrvQueryMonitorOf). */
/* The side: ABOVE puts the window's bottom edge lGap pels above the anchor, BELOW its top edge
 * lGap pels below it, both with the left edges met; AWAY is above or below, the side with more
 * room (above on a tie); CENTER centres it on the monitor; CENTER_AWAY centres it in the
 * monitor's part above or below the anchor, whichever is larger (above on a tie). */
#define DRV_PLACE_ABOVE 0x0001
#define DRV_PLACE_BELOW 0x0002
#define DRV_PLACE_AWAY 0x0003
#define DRV_PLACE_CENTER 0x0004
#define DRV_PLACE_CENTER_AWAY 0x0005
#define DRV_PLACE_SIDES 0x000F
/* The rules: FLIP (above or below) takes the other side where the first is too short; INSIDE
 * moves it into the monitor (a window larger than it keeps its left and bottom edges there);
 * FIT cuts it to the monitor (to the part, for CENTER_AWAY), yet not below sizlMin;
 * CLEAR_POINTER, where it cannot lie beside the anchor, keeps it DRV_PLACE_POINTER_CLEARANCE
 * pels from the pointer: right of it where that fits, else left, else the larger side cut to
 * its room. */
#define DRV_PLACE_FLIP 0x0010
#define DRV_PLACE_INSIDE 0x0020
#define DRV_PLACE_FIT 0x0040
#define DRV_PLACE_CLEAR_POINTER 0x0080
#define DRV_PLACE_POINTER_CLEARANCE 12
typedef struct _DRVPLACE {
    HWND hwndAnchor; /* rclAnchor is in this window's coordinates; 0 or HWND_DESKTOP: desktop */
    RECTL rclAnchor; /* xRight/yTop exclusive */
    ULONG flPlace;   /* one DRV_PLACE_ side, and rules */
    LONG lGap;       /* pels between the anchor (or hwndBeside) and the window */
    SIZEL sizlMin;   /* DRV_PLACE_FIT: the least size (the part's, where that is smaller) */
    HWND hwndBeside; /* CENTER_AWAY: a window to stand beside, right of it where the part has
                      * room, else left of it, lGap apart; 0: none */
} DRVPLACE, *PDRVPLACE;
/* Sizes hwnd to cx x cy (less where DRV_PLACE_FIT cuts it) and places it as *pPlace asks, as
 * WinSetWindowPos does with SWP_MOVE | SWP_SIZE and the SWP_ZORDER, SWP_SHOW, SWP_ACTIVATE of
 * fl (hwndInsertBehind for SWP_ZORDER); the rectangle it got goes to *prclPlaced when that is not
 * null. FALSE for a handle that is no top-level window, a null pPlace, an anchor window that is
 * none or a side that is none. The request is kept with the window until it is moved otherwise. */
OS2_API BOOL DrvPlaceWindow(HWND hwnd, LONG cx, LONG cy, const DRVPLACE *pPlace,
                            HWND hwndInsertBehind, ULONG fl, PRECTL prclPlaced);
/* The rectangle DrvPlaceWindow gives a cx x cy window on the monitor *prclMonitor with the
 * pointer at ptlPointer, rclAnchor (and *prclBeside, the hwndBeside's rectangle, or null) in
 * desktop coordinates; hwndAnchor and hwndBeside are not looked at. A pure function of its
 * arguments. FALSE for a null argument or a side that is none. */
OS2_API BOOL DrvComputePlace(const DRVPLACE *pPlace, const RECTL *prclMonitor, POINTL ptlPointer,
                             const RECTL *prclBeside, LONG cx, LONG cy, PRECTL prclPlaced);

/* ---- Modules -------------------------------------------------------------------------------- */
/* Makes DosQueryProcAddr on hmod fail with ERROR_PROC_NOT_FOUND for pszName. */
OS2_API BOOL DrvHideProcName(HMODULE hmod, PCSZ pszName);
/* Handle of the running executable (DosQueryModuleName gives its full path). */
OS2_API HMODULE DrvQueryExecutableModule(VOID);

/* ---- Appended by libdoscalls: modules and the command environment ------------------------ */
/* Handle of the loaded module (the executable or a shared object) that pAddr lies in; 0 when
 * the address belongs to none. The same module always gives the same handle. */
OS2_API HMODULE DrvModuleFromAddress(const void *pAddr);
/* Registers the "CMD" command environment (commands run by /bin/sh -c in a process group of
 * their own with standard input closed, RC = exit status) for the calling thread's interpreter.
 * libdoscalls does this for the thread that loads it; call it in any other thread that runs
 * scripts and after ReginaCleanup.
 * TRUE when the environment is registered. (DosUnsetExceptionHandler resets the thread's
 * interpreter when a fault was caught inside RexxStart, and registers this environment again.) */
OS2_API BOOL DrvRegisterCommandEnvironment(VOID);

/* ---- Appended by libdoscalls: script runs ------------------------------------------------ */
/* Every RexxStart of code built with the platform's rexxsaa.h passes through the platform,
 * which tells a host when a run begins and ends, on the thread that runs it. */
typedef struct _DRVSCRIPTRUN {
    ULONG ulSerial;  /* the run's number in the process, from 1 */
    ULONG ulDepth;   /* 0 for an outermost run, 1 for a run started inside another, ... */
    PCSZ pszName;    /* the program name given to RexxStart */
    LONG lResult;    /* end: RexxStart's result (negative: REXX error); 0 for a skipped run */
    BOOL fHalted;    /* end: a halt was asked for while it ran (DrvHaltScript) */
    BOOL fAbandoned; /* end: a fault caught around the call left the run */
    PCSZ pszError;   /* end: the interpreter's error message ("Error 36 running ..., line 2: ..."
                      * and its "Error 36.1: ..." line, one a line), or null; valid during the
                      * call. The message also goes to standard error, as before. */
} DRVSCRIPTRUN, *PDRVSCRIPTRUN;
#define DRV_RUN_BEGIN 0
#define DRV_RUN_END 1
/* At DRV_RUN_BEGIN a FALSE answer skips the run: RexxStart then returns 0 with no result and
 * runs nothing (the host is ending). The answer at DRV_RUN_END is ignored. */
typedef BOOL(EXPENTRY DRVSCRIPTRUNPROC)(PVOID pCtx, ULONG ulEvent, PDRVSCRIPTRUN pRun);
OS2_API VOID DrvSetScriptRunProc(DRVSCRIPTRUNPROC *pfn, PVOID pCtx);
/* Halts the run ulSerial of the calling thread (0: its innermost run) at its next clause, as
 * REXX error 4, and ends a command of the "CMD" environment that it waits for (the command's
 * process group gets SIGTERM, SIGKILL 200 ms later). FALSE, and nothing is left pending, when
 * that run is not in progress on this thread. Safe inside a signal handler. */
OS2_API BOOL DrvHaltScript(ULONG ulSerial);
/* As DrvHaltScript, for a host that is ending: the run's caller sees a skipped run (RexxStart
 * returns 0 with ReturnCode 0 and no result) instead of REXX error 4, and what the interpreter
 * writes about the run from now on (error message, trace and traceback lines) is dropped. The
 * run's DRV_RUN_END still has the interpreter's own result in lResult. Safe inside a signal
 * handler. */
OS2_API BOOL DrvEndScript(ULONG ulSerial);
/* Standard output of the commands of the "CMD" environment. With a proc set it goes to the proc
 * instead of the process's standard output: the first cbOutput bytes (at most
 * DRV_CMD_OUTPUT_KEPT) and the count of all (64 bits), once the command has ended; nothing for a
 * command that wrote nothing. Without a proc it goes to standard output. */
#define DRV_CMD_OUTPUT_KEPT 1000
typedef VOID(EXPENTRY DRVCMDOUTPUTPROC)(PVOID pCtx, PCSZ pszCommand, const CHAR *pchOutput,
                                        ULONG cbOutput, unsigned long long cbTotal);
OS2_API VOID DrvSetCommandOutputProc(DRVCMDOUTPUTPROC *pfn, PVOID pCtx);

/* ---- Appended by libdoscalls: the interpreter's reset and the script thread ------------- */
/* Each thread's interpreter is reset between runs (destroyed, its memory given back, every
 * exit, subcommand environment and external function registered through the interpreter's
 * calls registered again, the signal handlers in force kept): every cRuns outermost runs
 * (default 1000, or the environment variable KYMO_RESET_RUNS; 0: never for that reason), after
 * a run that ended halted (REXX error 4 or 11) and after a fault inside a run. */
OS2_API VOID DrvSetInterpreterResetInterval(ULONG cRuns);
/* Resets the calling thread's interpreter now; FALSE (nothing done) inside a run. */
OS2_API BOOL DrvResetInterpreter(VOID);
/* How often the calling thread's interpreter was reset. */
OS2_API ULONG DrvQueryInterpreterResets(VOID);
/* Runs pfnMain(pArg) on a new thread and returns its result; the caller waits, with signals
 * sent to the process going to that thread. The thread's stack (24 MiB, taken from the system
 * as it is used) ends in a recursion guard: a script that recurses into its last 8 MiB is
 * halted and its run ends with REXX error 11; the command environment is registered there. */
OS2_API int DrvRunScriptThread(int (*pfnMain)(void *), void *pArg);

OS2_EXTERN_C_END

#endif
