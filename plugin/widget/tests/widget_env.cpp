// widget_env.cpp: the recording host and the window system set-up of the widget's unit tests,
// and the link-time wrappers (-Wl,--wrap) that log the widget's drawing, message boxes and
// interpreter calls.
#define KYMO_HOST_IMPLEMENTATION /* the host's helpers, linked in from the host's objects */
#include "widget_env.h"

#include <pmdriver.h>

#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include <map>

namespace wt {

namespace {

Record g_record;
MsgBoxHook g_msgBoxHook;
// Countdown to a failing calloc; 0 means that none fails.
int g_callocFailAfter = 0;
bool g_failXcptRegistration = false;
// Handlers currently registered through the wrappers below. A script start logs whether this is
// above zero, which shows if the widget guarded the call.
int g_xcptRegistered = 0;
HAB g_hab = NULLHANDLE;
// Test functions by the name under which REXX calls them. CallTestFunction is registered for all
// of them and finds the right one here.
std::map<std::string, RexxFunction> g_functions;
int g_timerSet; // its address stands for the host's timer set

// ---- Host helpers: the host's own, with a record of the calls the tests look at -----------
VOID EXPENTRY tDraw3DFrame(HPS hps, PRECTL prcl, USHORT usWidth, LONG lLeft, LONG lRight) {
    // Copies the rectangle, since the pointer belongs to the caller, and then really draws, so
    // that tests can also read pixels.
    g_record.frames.push_back({hps, *prcl, lLeft, lRight});
    gpihDraw3DFrame(hps, prcl, usWidth, lLeft, lRight);
}

PHostMemoryBitmap EXPENTRY tCreateXBitmap(HAB hab, LONG cx, LONG cy) {
    PHostMemoryBitmap p = gpihCreateXBitmap(hab, cx, cy);
    // Only successful creations count, and tDestroyXBitmap counts only non-null bitmaps. Equal
    // totals therefore mean that everything created was given back.
    if (p)
        g_record.xbitmapsCreated++;
    return p;
}

LONG EXPENTRY tBox(HPS hps, LONG lControl, PRECTL prcl) {
    g_record.boxes.push_back({hps, lControl, *prcl});
    return gpihBox(hps, lControl, prcl);
}

VOID EXPENTRY tDestroyXBitmap(PHostMemoryBitmap *pp) {
    // Checked before the call, while the caller's pointer still tells whether there is a bitmap to
    // destroy.
    if (pp && *pp)
        g_record.xbitmapsDestroyed++;
    gpihDestroyXBitmap(pp);
}

USHORT EXPENTRY tStartXTimer(PVOID pSet, HWND hwnd, USHORT usId, ULONG ulMs) {
    // The widget must pass on the timer set it got in the globals; the address is only compared
    // and nothing is read from it.
    EXPECT_EQ(pSet, (PVOID)&g_timerSet);
    g_record.timers.push_back({hwnd, usId, ulMs, true});
    return (USHORT)WinStartTimer(g_hab, hwnd, usId, ulMs);
}

BOOL EXPENTRY tStopXTimer(PVOID pSet, HWND hwnd, USHORT usId) {
    EXPECT_EQ(pSet, (PVOID)&g_timerSet);
    // Starts and stops share one list, so a test can check their order. A stop is logged with
    // interval 0 and fStart false.
    g_record.timers.push_back({hwnd, usId, 0, false});
    return WinStopTimer(g_hab, hwnd, usId);
}

BOOL EXPENTRY tSetWindowFont(HWND hwnd, PCSZ pcszFont) {
    // A null pointer must not reach the std::string, so it is logged as readable text instead.
    g_record.fonts.push_back(pcszFont ? pcszFont : "(null)");
    return winhSetWindowFont(hwnd, pcszFont);
}

ULONG EXPENTRY tExcHandlerLoud(PEXCEPTIONREPORTRECORD pReport, PEXCEPTIONREGISTRATIONRECORD pRegRec,
                               PCONTEXTRECORD, PVOID) {
    // While the stack is unwound, handlers are called again with these flags. Jumping or counting
    // then would report one fault twice.
    if (pReport->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    g_record.faults++;
    // Returns to the setjmp of the code that registered the handler, which sees the value 1. The
    // cast relies on the registration record being the start of the larger host record that holds
    // jmpThread.
    longjmp(((PHostExceptionRecord)pRegRec)->jmpThread, 1);
}

// ---- Recording windows ---------------------------------------------------------------------
MRESULT EXPENTRY BarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == HOSTM_RECALC || msg == HOSTM_SAVESETUP) {
        BarMessage m{msg, (uintptr_t)mp1, ""};
        // Only HOSTM_SAVESETUP carries a text in mp2. It is copied while the message is handled,
        // since the sender may free it afterwards.
        if (msg == HOSTM_SAVESETUP && mp2)
            m.text = (const char *)mp2;
        g_record.barMessages.push_back(m);
        return (MRESULT)0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY TooltipProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == HOSTM_TOOLTIPUPDATE) {
        g_record.tooltipUpdates.push_back(mp1 ? (const char *)mp1 : "(null)");
        return (MRESULT)0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Answers a box in place of a user. The hook gets the newest logged box, which works because
// __wrap_WinMessageBox logs before it makes the real call. Without a hook the answer is OK, so no
// test waits for input.
ULONG EXPENTRY AnswerBox(PVOID, PDRVMSGBOXINFO) {
    if (g_record.msgBoxes.empty() || !g_msgBoxHook)
        return MBID_OK;
    return g_msgBoxHook(g_record.msgBoxes.back());
}

VOID EXPENTRY RecordBeep(PVOID, ULONG ulHz, ULONG ulMs) {
    g_record.beeps.push_back({ulHz, ulMs});
}

REXXULONG APIENTRY CallTestFunction(PCSZ name, REXXULONG argc, PRXSTRING argv, PCSZ,
                                    PRXSTRING ret) {
    auto it = g_functions.find(name);
    // A nonzero return tells the interpreter that the call failed, so the script gets an error and
    // not an empty result.
    if (it == g_functions.end())
        return 40;
    std::vector<std::string> args;
    // An argument left out in the script arrives with a null pointer and is handed on as an empty
    // string.
    for (REXXULONG i = 0; i < argc; i++)
        args.emplace_back(argv[i].strptr ? std::string(argv[i].strptr, argv[i].strlength) : "");
    std::string result = it->second(args);
    // On entry strlength holds the size of the interpreter's buffer. A longer result is cut to one
    // byte less: 300 characters for a buffer of 256 become 255.
    if (result.size() >= ret->strlength)
        result.resize(ret->strlength - 1);
    memcpy(ret->strptr, result.data(), result.size());
    ret->strlength = result.size();
    return 0;
}

void InstallModuleState() {
    // The module's entry points and the window classes belong to the process, not to a test, so
    // they are set up once and stay for all tests.
    static bool fDone = false;
    if (fDone)
        return;
    fDone = true;
    g_hab = InstallModuleInProcess({tStartXTimer, tStopXTimer, tExcHandlerLoud});
    // The calls the tests look at go through a record first.
    pgpihDraw3DFrame = tDraw3DFrame;
    // The replacements call the gpih and winh functions by name and not through these pointers, so
    // they do not end up calling themselves.
    pgpihCreateXBitmap = tCreateXBitmap;
    pgpihBox = tBox;
    pgpihDestroyXBitmap = tDestroyXBitmap;
    pwinhSetWindowFont = tSetWindowFont;
    WinRegisterClass(g_hab, "WidgetTestBar", BarProc, 0, 0);
    WinRegisterClass(g_hab, "WidgetTestTooltip", TooltipProc, 0, 0);
    DrvSetMsgBoxProc(AnswerBox, NULL);
    DrvSetBeepProc(RecordBeep, NULL);
}

} // namespace

Record &Rec() {
    return g_record;
}
void SetMsgBoxHook(MsgBoxHook hook) {
    g_msgBoxHook = std::move(hook);
}
// The n-th calloc from now returns NULL and later ones work again. SetUp turns a count that was
// not used up off.
void FailCallocAfter(int n) {
    g_callocFailAfter = n;
}
void FailExceptionRegistration(bool fFail) {
    g_failXcptRegistration = fFail;
}

void RegisterRexxFunction(const char *name, RexxFunction fn) {
    // Registered every time: a reset of the interpreter after a fault drops registrations.
    RexxRegisterFunctionExe(name, CallTestFunction);
    g_functions[name] = std::move(fn);
}

// ---- Fixture -------------------------------------------------------------------------------
void WidgetTest::SetUp() {
    // Has to come first: it sets g_hab, which the windows and globals below use.
    InstallModuleState();
    g_record = Record{};
    g_msgBoxHook = nullptr;
    g_callocFailAfter = 0;
    g_failXcptRegistration = false;
    // A global of the module that outlives each test; message boxes log its value, so it has to
    // start out empty.
    HelpOwnerWindow = NULLHANDLE;
    hab = g_hab;
    hwndBar = WinCreateWindow(HWND_DESKTOP, "WidgetTestBar", "", 0, 0, 0, 0, 0, NULLHANDLE,
                              HWND_TOP, 1, NULL, NULL);
    hwndTooltip = WinCreateWindow(HWND_DESKTOP, "WidgetTestTooltip", "", 0, 0, 0, 0, 0, NULLHANDLE,
                                  HWND_TOP, 2, NULL, NULL);
    globals = HostGlobals{};
    globals.hab = hab;
    globals.hwndBar = hwndBar;
    globals.lcol3DDark = 0x404040;
    globals.lcol3DLight = 0xF0F0F0;
    // The same address that tStartXTimer and tStopXTimer expect to get back.
    globals.pvXTimerSet = &g_timerSet;
    globals.hwndTooltip = hwndTooltip;
}

void WidgetTest::TearDown() {
    for (auto &w : widgets)
        if (w->hwnd && WinIsWindow(hab, w->hwnd))
            WinDestroyWindow(w->hwnd);
    // The records go only after their windows, which point to them. The bar and the tooltip go
    // last, as a widget may still send to them while it is destroyed.
    widgets.clear();
    WinDestroyWindow(hwndBar);
    WinDestroyWindow(hwndTooltip);
    Pump();
    // A hook may refer to local variables of the test that has just ended.
    g_msgBoxHook = nullptr;
}

Widget *WidgetTest::CreateWidget(const std::string &setup, LONG cx, LONG cy, LONG x) {
    auto w = std::make_unique<Widget>();
    // pcszSetupString points into this copy, so the text lives as long as the Widget. The Widget
    // is on the heap, so its address also holds when the list grows.
    w->setup = setup;
    w->host.habWidget = hab;
    w->host.pfnwpDefWidgetProc = WinDefWindowProc;
    w->host.pGlobals = &globals;
    w->host.pcszWidgetClass = QUAVLET_WIDGETCLASS;
    w->host.pcszSetupString = w->setup.c_str();
    w->hwnd = WinCreateWindow(HWND_DESKTOP, QUAVLET_PMCLASS, "", WS_VISIBLE, x, 0, cx, cy,
                              NULLHANDLE, HWND_TOP, 100 + (ULONG)widgets.size(), &w->host, NULL);
    // A refused creation gives nullptr; the Widget is freed on return and never enters the list.
    if (!w->hwnd)
        return nullptr;
    // Known only after the creation returned, so the widget's creation code cannot rely on this
    // field.
    w->host.hwndWidget = w->hwnd;
    widgets.push_back(std::move(w));
    return widgets.back().get();
}

void WidgetTest::DestroyWidget(Widget *w) {
    WinDestroyWindow(w->hwnd);
    w->hwnd = NULLHANDLE;
}

void WidgetTest::Resize(Widget *w, LONG cx, LONG cy) {
    // With SWP_SIZE alone the position and the order among windows stay as they are; the zeros are
    // ignored.
    WinSetWindowPos(w->hwnd, NULLHANDLE, 0, 0, cx, cy, SWP_SIZE);
}

void WidgetTest::Pump() {
    DrvProcessPending();
}

void WidgetTest::Paint(Widget *w) {
    // Marks the whole window as invalid and has it painted before returning, so a test can look at
    // the result at once.
    WinInvalidateRect(w->hwnd, NULL, FALSE);
    WinUpdateWindow(w->hwnd);
}

ULONG WidgetTest::ScreenPel(Widget *w, LONG x, LONG y) {
    HPS hps = WinGetPS(w->hwnd);
    // Makes the query return an RGB value and not an index into a colour table.
    gpihSwitchToRGB(hps);
    POINTL ptl = {x, y};
    ULONG ul = (ULONG)GpiQueryPel(hps, &ptl);
    WinReleasePS(hps);
    return ul;
}

ULONG WidgetTest::MemoryPel(Widget *w, LONG x, LONG y) {
    PRwgtPrivate p = w->Private();
    // Without a memory bitmap the result is 0xFFFFFFFF, which no 24-bit colour can equal.
    if (!p || !p->memoryBitmap)
        return ~0u;
    POINTL ptl = {x, y};
    return (ULONG)GpiQueryPel(p->memoryBitmap->hpsMem, &ptl);
}

} // namespace wt

// ---- Link-time wrappers of the calls the widget makes -----------------------------------------
using namespace wt;

extern "C" {
// With --wrap the linker sends calls of a function to its __wrap_ version and lets __real_ reach
// the original. The names must match exactly, hence extern "C".
ULONG __real_WinMessageBox(HWND, HWND, PCSZ, PCSZ, ULONG, ULONG);
BOOL __real_WinDrawBitmap(HPS, HBITMAP, PRECTL, PPOINTL, LONG, LONG, ULONG);
LONG __real_WinDrawText(HPS, LONG, PCCH, PRECTL, LONG, LONG, ULONG);
REXXULONG __real_DrvRexxStart(REXXLONG, PRXSTRING, PCSZ, PRXSTRING, PCSZ, REXXLONG, PRXSYSEXIT,
                              PSHORT, PRXSTRING);
APIRET __real_DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD);
APIRET __real_DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD);
void *__real_calloc(size_t, size_t);
REXXULONG __real_RexxRegisterExitDll(PCSZ, PCSZ, PCSZ, PUCHAR, REXXULONG);

// The module registers its exits by its file's path; the test program has the handlers linked
// in, so the registration is logged and made with the handlers' addresses.
REXXULONG __wrap_RexxRegisterExitDll(PCSZ pcszExit, PCSZ pcszModule, PCSZ pcszHandler,
                                     PUCHAR puchUser, REXXULONG ulDrop) {
    (void)pcszModule;
    (void)puchUser;
    (void)ulDrop;
    g_record.exitRegistrations.push_back({pcszExit, pcszHandler});
    RexxExitHandler *pfn = NULL;
    if (strcmp(pcszHandler, "RwgtInitializeKymrStem") == 0)
        pfn = RwgtInitializeKymrStem;
    else if (strcmp(pcszHandler, "RwgtExtractKymrStem") == 0)
        pfn = RwgtExtractKymrStem;
    // A handler name other than these two gives a nonzero code, so the registration is seen to
    // fail.
    return pfn ? RexxRegisterExitExe(pcszExit, pfn, NULL) : 50;
}

ULONG __wrap_WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                           ULONG idWindow, ULONG flStyle) {
    // Logged before the real call, because AnswerBox reads this entry during it. HelpOwnerWindow
    // is taken here to show its value while the box is up.
    g_record.msgBoxes.push_back({hwndParent, hwndOwner, idWindow, flStyle,
                                 pszCaption ? pszCaption : "(null)", pszText ? pszText : "(null)",
                                 HelpOwnerWindow});
    return __real_WinMessageBox(hwndParent, hwndOwner, pszText, pszCaption, idWindow, flStyle);
}

BOOL __wrap_WinDrawBitmap(HPS hps, HBITMAP hbm, PRECTL prclSrc, PPOINTL pptl, LONG lFore,
                          LONG lBack, ULONG fl) {
    DrawBitmapCall c{hps, hbm, prclSrc != NULL, {0, 0, 0, 0}, lFore, lBack, fl};
    if (pptl) {
        // With DBM_STRETCH the pointer leads to a whole rectangle, otherwise to a single point. A
        // point (3, 4) is logged as {3, 4, 0, 0}.
        if (fl & DBM_STRETCH)
            c.rclTarget = *(PRECTL)pptl;
        else
            c.rclTarget = {pptl->x, pptl->y, 0, 0};
    }
    g_record.drawBitmaps.push_back(c);
    return __real_WinDrawBitmap(hps, hbm, prclSrc, pptl, lFore, lBack, fl);
}

LONG __wrap_WinDrawText(HPS hps, LONG cch, PCCH pch, PRECTL prcl, LONG lFore, LONG lBack,
                        ULONG fl) {
    g_record.drawTexts.push_back(
        {hps, std::string(pch, cch > 0 ? (size_t)cch : 0), *prcl, lFore, lBack, fl});
    return __real_WinDrawText(hps, cch, pch, prcl, lFore, lBack, fl);
}

REXXULONG __wrap_DrvRexxStart(REXXLONG cArgs, PRXSTRING paArgs, PCSZ pcszName, PRXSTRING paInstore,
                              PCSZ pcszEnv, REXXLONG lCallType, PRXSYSEXIT pExits, PSHORT psRc,
                              PRXSTRING prxResult) {
    // Nothing of C++ stays alive across the real call: a fault inside it leaves by longjmp.
    size_t i = g_record.rexxStarts.size();
    {
        RexxStartCall c;
        c.cArgs = cArgs;
        for (REXXLONG i = 0; i < cArgs; i++)
            c.args.emplace_back(paArgs[i].strptr, paArgs[i].strlength);
        c.procName = pcszName ? pcszName : "(null)";
        c.source =
            paInstore[0].strptr ? std::string(paInstore[0].strptr, paInstore[0].strlength) : "";
        // Taken before the call, because the interpreter can put a new image into the same slot.
        c.pImageIn = paInstore[1].strptr;
        c.cbImageIn = paInstore[1].strlength;
        c.env = pcszEnv ? pcszEnv : "(null)";
        c.callType = lCallType;
        c.pExits = pExits;
        c.pResultBuffer = prxResult ? prxResult->strptr : NULL;
        c.cbResultBuffer = prxResult ? prxResult->strlength : 0;
        c.fGuardRegistered = g_xcptRegistered > 0;
        c.rc = 0;
        g_record.rexxStarts.push_back(std::move(c));
    }
    REXXULONG rc = __real_DrvRexxStart(cArgs, paArgs, pcszName, paInstore, pcszEnv, lCallType,
                                       pExits, psRc, prxResult);
    // Not reached when a fault leaves the call by longjmp; the entry then keeps the 0 set above.
    g_record.rexxStarts[i].rc = (long)rc;
    return rc;
}

APIRET __wrap_DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD p) {
    // Fails without calling the system, so nothing is registered and the count stays as it was.
    if (g_failXcptRegistration)
        return ERROR_INVALID_PARAMETER;
    APIRET rc = __real_DosSetExceptionHandler(p);
    if (rc == NO_ERROR)
        g_xcptRegistered++;
    return rc;
}

APIRET __wrap_DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD p) {
    APIRET rc = __real_DosUnsetExceptionHandler(p);
    if (rc == NO_ERROR)
        g_xcptRegistered--;
    return rc;
}

void *__wrap_calloc(size_t n, size_t cb) {
    // With a count of 1 this call brings it to 0 and fails; the next one finds 0 and goes through.
    // With 3, two calls succeed first.
    if (g_callocFailAfter > 0 && --g_callocFailAfter == 0)
        return NULL;
    return __real_calloc(n, cb);
}
}
