// helpers_host.cpp: the helpers exported to plug-ins that act on the bar: storing a setup
// string from the settings dialog, showing help, the timer set, and the exception handler.
#include "hoststate.h"

#include "helpfile.h"
#include "hostui.h"
#include "signals.h"

#include <csignal>
#include <cstdio>
#include <string>

using host::Event;
using host::TheHost;
using host::WidgetRec;

// Stores the text as the setup string of the widget that hSettings names, writes the bar file,
// and tells the widget (WM_CONTROL 7000, code 2) with the new string. FALSE for a handle of no
// (living) widget. A null text stores an empty string.
BOOL EXPENTRY ctrSetSetupString(LHANDLE hSettings, PCSZ pcszNewSetupString) {
    WidgetRec *w = host::WidgetFromSettingsHandle(hSettings);
    if (w == nullptr)
        return FALSE;
    // The widget gets its own copy: whatever it does during the notification (even a new
    // save-setup) cannot pull the string away under it.
    std::string text = pcszNewSetupString ? pcszNewSetupString : "";
    TheHost().log.Write(Event("set-setup").Widget(w->index).Str("setup", text));
    host::StoreSetup(*w, text);
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_HOST, HOSTN_SETUPCHANGED),
               MPFROMP(text.c_str()));
    return TRUE;
}

// Shows panel ulPanel of the help library in the bar's help window and logs its title as read
// from the library. TRUE when the panel was found.
BOOL EXPENTRY ctrDisplayHelp(PCHostGlobals pGlobals, PCSZ pcszHelpFile, ULONG ulPanel) {
    (void)pGlobals;
    std::string title;
    host::HelpLookup found = host::HelpLookup::NoFile;
    if (pcszHelpFile != nullptr)
        found = host::FindHelpPanel(pcszHelpFile, ulPanel, title);
    Event ev("help");
    ev.Str("library", pcszHelpFile).Num("panel", ulPanel);
    if (found == host::HelpLookup::Found)
        ev.Str("title", title);
    else
        ev.Str("title", nullptr)
            .Str("error",
                 found == host::HelpLookup::NoFile ? "help library not found" : "no such panel");
    TheHost().log.Write(ev);
    if (found != host::HelpLookup::Found)
        host::Complain("help panel " + std::to_string(ulPanel) + " of '" +
                       (pcszHelpFile ? pcszHelpFile : "") + "' not found");
    if (found == host::HelpLookup::Found)
        host::ShowHelpWindow(pcszHelpFile, ulPanel);
    return found == host::HelpLookup::Found;
}

namespace {

// Both timer helpers also take the bar's signal handlers back: a widget calls them right after
// its script runs, when its own code (as the interpreter does after a fault) may have put other
// handlers in place, and no run's end told the bar.
void TakeSignalsBackFromWidget() {
    host::NoteInterpreterUsed(); // look, whatever the runs so far did
    host::EnsureSignalHandlers();
}

} // namespace

// Starts (or restarts) timer usTimerID of hwnd; returns the id, 0 on failure.
USHORT EXPENTRY tmrStartXTimer(PVOID pSet, HWND hwnd, USHORT usTimerID, ULONG ulTimeout) {
    TakeSignalsBackFromWidget();
    host::Host &h = TheHost();
    if (pSet != &h.timers || usTimerID == 0)
        return 0;
    ULONG id = WinStartTimer(h.hab, hwnd, usTimerID, ulTimeout);
    if (id == 0)
        return 0;
    Event ev("timer-start");
    if (WidgetRec *w = host::WidgetFromWindow(hwnd))
        ev.Widget(w->index);
    h.log.Write(ev.Num("id", usTimerID).Num("ms", ulTimeout));
    return usTimerID;
}

BOOL EXPENTRY tmrStopXTimer(PVOID pSet, HWND hwnd, USHORT usTimerID) {
    TakeSignalsBackFromWidget();
    host::Host &h = TheHost();
    if (pSet != &h.timers)
        return FALSE;
    BOOL ok = WinStopTimer(h.hab, hwnd, usTimerID);
    Event ev("timer-stop");
    if (WidgetRec *w = host::WidgetFromWindow(hwnd))
        ev.Widget(w->index);
    h.log.Write(ev.Num("id", usTimerID).Bool("stopped", ok != FALSE));
    return ok;
}

namespace {

const char *ExceptionName(ULONG num) {
    switch (num) {
    case XCPT_ACCESS_VIOLATION:
        return "access violation";
    case XCPT_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    case XCPT_INTEGER_DIVIDE_BY_ZERO:
        return "integer divide by zero";
    case XCPT_FLOAT_INVALID_OPERATION:
        return "floating-point invalid operation";
    case XCPT_DATATYPE_MISALIGNMENT:
        return "data type misalignment";
    default:
        return "exception";
    }
}

} // namespace

// Reports a fault inside the guarded call (event log and standard error) and resumes at the
// jump point of the registration record, which must be a HostExceptionRecord. Unwinding and
// asynchronous signals are passed on.
ULONG EXPENTRY excHandlerLoud(PEXCEPTIONREPORTRECORD pReport, PEXCEPTIONREGISTRATIONRECORD pRegRec,
                              PCONTEXTRECORD pContext, PVOID pv) {
    (void)pv;
    if (pReport == nullptr || pRegRec == nullptr)
        return XCPT_CONTINUE_SEARCH;
    if (pReport->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND | EH_NESTED_CALL))
        return XCPT_CONTINUE_SEARCH;
    if (pReport->ExceptionNum == XCPT_SIGNAL)
        return XCPT_CONTINUE_SEARCH;
    char text[200];
    std::snprintf(text, sizeof text, "%s (exception %08X) at address %p%s%d",
                  ExceptionName(pReport->ExceptionNum), pReport->ExceptionNum,
                  pReport->ExceptionAddress, pContext ? ", signal " : "",
                  pContext ? pContext->ctx_Signal : 0);
    TheHost().log.Write(Event("fault").Str("text", text).Str("exception", [&] {
        char n[16];
        std::snprintf(n, sizeof n, "%08X", pReport->ExceptionNum);
        return std::string(n);
    }()));
    std::fprintf(stderr, "kymobar: fault in a plug-in: %s; resuming after the guarded call\n",
                 text);
    // The handler runs inside the fault's signal handler: unblock the fault signals again, or
    // the next fault in the process would find them blocked.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGSEGV);
    sigaddset(&set, SIGBUS);
    sigaddset(&set, SIGFPE);
    sigaddset(&set, SIGILL);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    longjmp(reinterpret_cast<PHostExceptionRecord>(pRegRec)->jmpThread, 1);
}
