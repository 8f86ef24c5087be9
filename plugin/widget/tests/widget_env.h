// widget_env.h: a headless window system with a recording host for the widget's unit tests:
// the host helpers the widget calls, a bar and a tooltip window that log what they receive,
// message boxes, beeps and interpreter calls as the widget made them.
#pragma once

#include "module_inprocess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wt {

struct FrameCall {
    HPS hps;
    RECTL rcl;
    LONG lLeft, lRight;
};
struct BoxCall {
    HPS hps;
    LONG lControl;
    RECTL rcl;
};
struct TimerCall {
    HWND hwnd;
    USHORT usId;
    ULONG ulMs; // 0 for a stop
    bool fStart;
};
struct BarMessage {
    ULONG msg;
    uintptr_t mp1;
    std::string text; // the setup string of a save-setup message
};
struct MsgBoxCall {
    HWND hwndParent, hwndOwner;
    ULONG idWindow, flStyle;
    std::string title, text;
    HWND helpOwnerWhileOpen;
};
struct DrawBitmapCall {
    HPS hps;
    HBITMAP hbm;
    bool fSourceRect;
    RECTL rclTarget; // point in xLeft/yBottom unless DBM_STRETCH
    LONG lFore, lBack;
    ULONG fl;
};
struct DrawTextCall {
    HPS hps;
    std::string text;
    RECTL rcl;
    LONG lFore, lBack;
    ULONG fl;
};
struct RexxStartCall {
    long cArgs;
    std::vector<std::string> args;
    std::string procName;
    std::string source;
    const void *pImageIn;
    unsigned long cbImageIn;
    std::string env;
    long callType;
    const void *pExits;
    const void *pResultBuffer;
    unsigned long cbResultBuffer;
    long rc;
    bool fGuardRegistered; // an exception record was registered around the call
};

// Everything the widget did through the host and the platform, in order per kind.
struct Record {
    std::vector<FrameCall> frames;
    std::vector<BoxCall> boxes;
    std::vector<TimerCall> timers;
    std::vector<BarMessage> barMessages;
    std::vector<std::string> tooltipUpdates;
    std::vector<MsgBoxCall> msgBoxes;
    std::vector<std::pair<ULONG, ULONG>> beeps;
    std::vector<std::string> fonts; // winhSetWindowFont texts
    std::vector<DrawBitmapCall> drawBitmaps;
    std::vector<DrawTextCall> drawTexts;
    std::vector<RexxStartCall> rexxStarts;
    std::vector<std::pair<std::string, std::string>> exitRegistrations; // {exit, handler}
    int faults = 0;
    int xbitmapsCreated = 0;
    int xbitmapsDestroyed = 0;
};

Record &Rec();

// Called inside a message box as it opens; returns the MBID_* answer.
using MsgBoxHook = std::function<ULONG(const MsgBoxCall &)>;
void SetMsgBoxHook(MsgBoxHook hook);

// Failure injection for the tests: the next n-th calloc made by the widget's code fails
// (1 = the next one); 0 disarms.
void FailCallocAfter(int n);
// DosSetExceptionHandler refuses registration while set.
void FailExceptionRegistration(bool fFail);

// A widget window of the class with its own HostWidget record.
struct Widget {
    HostWidget host{};
    HWND hwnd = NULLHANDLE;
    std::string setup; // the host's copy of the setup string
    PRwgtPrivate Private() const { return (PRwgtPrivate)host.pUser; }
};

class WidgetTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a widget of cx x cy at (x, 0) with the setup string; null on refusal.
    Widget *CreateWidget(const std::string &setup, LONG cx = 100, LONG cy = 10, LONG x = 0);
    void DestroyWidget(Widget *w);
    void Resize(Widget *w, LONG cx, LONG cy);
    // Dispatches everything queued (posted messages, paints).
    void Pump();
    // Paints the widget now (WinUpdateWindow after invalidating it).
    void Paint(Widget *w);

    // The screen pel at (x, y) of the widget's window coordinates.
    ULONG ScreenPel(Widget *w, LONG x, LONG y);
    // The pel of the widget's memory bitmap, or ~0 when it has none.
    ULONG MemoryPel(Widget *w, LONG x, LONG y);

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND hwndBar = NULLHANDLE;
    HWND hwndTooltip = NULLHANDLE;
    HostGlobals globals{};
    std::vector<std::unique_ptr<Widget>> widgets;
};

// Registers an external REXX function NAME for the scripts of the test; it receives the
// arguments and returns the function's result text.
using RexxFunction = std::function<std::string(const std::vector<std::string> &)>;
void RegisterRexxFunction(const char *name, RexxFunction fn);

} // namespace wt
