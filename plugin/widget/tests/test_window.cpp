// test_window.cpp: the widget window procedure: creation and its refusal, the host's
// notifications, presentation-parameter changes, routing and destruction.
#include "widget_env.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

using namespace wt;

namespace {

// Adds nothing to WidgetTest, whose SetUp gives each test an empty record, a host bar, a tooltip
// window and filled globals. The tests act by sending messages to a real window, then compare the
// widget's private data with what Rec() logged.
class WidgetWindow : public WidgetTest {};

// A host default procedure that logs what reaches it.
std::vector<ULONG> g_defaultMessages;
// Forwarding to WinDefWindowProc keeps the window working while it is logged. The list is global
// and the fixture does not reset it, so a test must clear it before counting.
MRESULT EXPENTRY RecordingDefProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    g_defaultMessages.push_back(msg);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// WM_CONTROL packs the sender's id into the low half of mp1 and the notification code into the
// high half; mp2 carries the structure or text that goes with the code.
MRESULT Control(Widget *w, USHORT usSender, USHORT usCode, PVOID pv) {
    return WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(usSender, usCode), MPFROMP(pv));
}

// Ends in a semicolon so that a test can append further settings, as in kQuietScript +
// "REFRESH=1000;".
const char *kQuietScript = "SCRIPT=/* quiet */ x = 1;";

} // namespace

TEST_F(WidgetWindow, CreationWithoutHostRecordIsRefused) {
    HWND hwnd = WinCreateWindow(HWND_DESKTOP, QUAVLET_PMCLASS, "", WS_VISIBLE, 0, 0, 100, 10,
                                NULLHANDLE, HWND_TOP, 50, NULL, NULL);
    EXPECT_EQ(hwnd, NULLHANDLE);

    // A record is passed this time, but habWidget and pfnwpDefWidgetProc stay zero. Those are the
    // fields that separate it from the record in HandledMessagesDoNotReachTheDefaultProcedure,
    // which is accepted.
    HostWidget host{};
    host.pGlobals = &globals;
    host.pcszSetupString = "";
    hwnd = WinCreateWindow(HWND_DESKTOP, QUAVLET_PMCLASS, "", WS_VISIBLE, 0, 0, 100, 10, NULLHANDLE,
                           HWND_TOP, 51, &host, NULL);
    EXPECT_EQ(hwnd, NULLHANDLE);
    EXPECT_EQ(host.pUser, nullptr) << "nothing is allocated for a refused window";
    EXPECT_TRUE(Rec().timers.empty());
}

TEST_F(WidgetWindow, CreationIsRefusedWhenTheInstanceCannotBeAllocated) {
    // 1 makes the very next calloc return NULL. It must be set right before the creation, because
    // every wrapped calloc in between would use up the count.
    FailCallocAfter(1);
    EXPECT_EQ(CreateWidget(kQuietScript), nullptr);
    EXPECT_TRUE(Rec().rexxStarts.empty());
    EXPECT_TRUE(Rec().timers.empty());
}

TEST_F(WidgetWindow, CreationLinksTheInstanceAndFillsTheHostRecord) {
    // There is no SCRIPT here, so everything checked below comes from creation itself and not from
    // a script's run.
    Widget *w = CreateWidget("TITLE=Load;SIZEABLE=1;REFRESH=1500;", 100, 10);
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->widget, &w->host);
    EXPECT_EQ(WinQueryWindowPtr(w->hwnd, QWL_USER), &w->host);
    EXPECT_EQ(w->host.fSizeable, 1u);
    EXPECT_EQ(w->host.pcszHelpLibrary, RwgtQueryHelpLibrary());
    EXPECT_EQ(w->host.ulHelpPanelID, 1001u);
    // -1 cannot be confused with a colour, as those lie between 0x000000 and 0xFFFFFF. Black,
    // which is 0, therefore stays usable as an override.
    EXPECT_EQ(p->textColorOverride, -1);
    EXPECT_EQ(p->backgroundColorOverride, -1);
    for (LONG l : p->seriesColorOverride)
        EXPECT_EQ(l, -1);
    // Scripts get the window as eight hexadecimal digits that read back to it.
    const std::string idText = p->windowIdText;
    // Short handles need leading zeros: 0x1A2B has to appear as 00001A2B. Lower-case digits would
    // fail the next check.
    EXPECT_EQ(idText.size(), 8u) << idText;
    EXPECT_EQ(idText.find_first_not_of("0123456789ABCDEF"), std::string::npos) << idText;
    EXPECT_EQ((HWND)strtoul(idText.c_str(), nullptr, 16), w->hwnd) << idText;
    EXPECT_STREQ(p->setup.title, "Load");

    // No script to run counts as a successful run: the timer starts, with id 1.
    ASSERT_EQ(Rec().timers.size(), 1u);
    EXPECT_TRUE(Rec().timers[0].fStart);
    EXPECT_EQ(Rec().timers[0].usId, 1);
    EXPECT_EQ(Rec().timers[0].ulMs, 1500u);
    EXPECT_NE(p->timerId, 0u);
    EXPECT_TRUE(Rec().rexxStarts.empty());
    EXPECT_EQ(p->historyLength, 0u);
}

TEST_F(WidgetWindow, FontComesFromTheSettingOrTheHostDefault) {
    struct Case {
        const char *setup;
        const char *font;
    } cases[] = {{"", "9.WarpSans"}, {"FONT=12.Helv;", "12.Helv"}};
    for (const Case &c : cases) {
        // Widgets of earlier rounds live on until TearDown, so the logs are emptied to make the
        // counts below speak of this round's widget alone.
        Rec().fonts.clear();
        Rec().barMessages.clear();
        Widget *w = CreateWidget(c.setup);
        ASSERT_NE(w, nullptr) << c.setup;
        ASSERT_EQ(Rec().fonts.size(), 1u) << c.setup;
        EXPECT_EQ(Rec().fonts[0], c.font) << c.setup;
        // Setting the font changes a presentation parameter: the widget takes the window's
        // font into its settings and tells the host.
        ASSERT_NE(w->Private()->setup.font, nullptr);
        EXPECT_STREQ(w->Private()->setup.font, c.font);
        ASSERT_FALSE(Rec().barMessages.empty()) << c.setup;
        // Looks at the last message only, since creation may tell the host more than once; the
        // final one has to carry the font.
        EXPECT_EQ(Rec().barMessages.back().msg, (ULONG)HOSTM_SAVESETUP);
        EXPECT_EQ(Rec().barMessages.back().mp1, (uintptr_t)w->hwnd);
        EXPECT_NE(Rec().barMessages.back().text.find(std::string("FONT=") + c.font + ";"),
                  std::string::npos)
            << Rec().barMessages.back().text;
    }
}

// The cases cover the defaults of 100 by 10, explicit values, and a negative width, which is
// handed to the host as it stands: WIDTH=-5 answers -5, with the height still at its default of
// 10.
TEST_F(WidgetWindow, SizeQueryAnswersWidthAndHeight) {
    struct Case {
        const char *setup;
        LONG cx, cy;
    } cases[] = {{"", 100, 10}, {"WIDTH=120;HEIGHT=12;", 120, 12}, {"WIDTH=-5;", -5, 10}};
    for (const Case &c : cases) {
        Widget *w = CreateWidget(c.setup);
        ASSERT_NE(w, nullptr);
        SIZEL szl = {0, 0};
        EXPECT_EQ(Control(w, HOST_ID_HOST, HOSTN_QUERYSIZE, &szl), (MRESULT)TRUE) << c.setup;
        EXPECT_EQ(szl.cx, c.cx) << c.setup;
        EXPECT_EQ(szl.cy, c.cy) << c.setup;
    }
}

TEST_F(WidgetWindow, OtherNotificationsAnswerZero) {
    Widget *w = CreateWidget("");
    ASSERT_NE(w, nullptr);
    struct Case {
        USHORT usSender, usCode;
    } cases[] = {{7000, 0}, {7000, 3}, {7001, 1}, {7001, 999}, {7002, 1}, {1, 2}};
    for (const Case &c : cases) {
        // 77 is a marker: a notification wrongly taken for a size query would overwrite it.
        SIZEL szl = {77, 77};
        EXPECT_EQ(Control(w, c.usSender, c.usCode, &szl), (MRESULT)0)
            << c.usSender << "/" << c.usCode;
        EXPECT_EQ(szl.cx, 77);
    }
}

TEST_F(WidgetWindow, TooltipGetsTheScriptsTextOrTheTitle) {
    Widget *w = CreateWidget("TITLE=CPU load;");
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();

    HostToolTipText ttt{};
    EXPECT_EQ(Control(w, HOST_ID_TOOLTIP, HOSTTTN_NEEDTEXT, &ttt), (MRESULT)0);
    EXPECT_EQ(ttt.ulFormat, 1u);
    EXPECT_STREQ(ttt.pszText, "CPU load");
    // Compares addresses, not characters: the host receives a pointer into the widget's settings,
    // so the text is valid only as long as the widget keeps that title.
    EXPECT_EQ(ttt.pszText, p->setup.title) << "the widget's own text is handed over";

    // Stands in for a script that left a tooltip text. Once the buffer is not empty it wins over
    // the title.
    strcpy(p->tooltipText, "42 %");
    // Cleared so that the pointer from the first request cannot pass for an answer to the second.
    ttt = HostToolTipText{};
    Control(w, HOST_ID_TOOLTIP, HOSTTTN_NEEDTEXT, &ttt);
    EXPECT_EQ(ttt.pszText, p->tooltipText);

    EXPECT_FALSE(p->tooltipShown);
    Control(w, HOST_ID_TOOLTIP, HOSTTTN_SHOW, NULL);
    EXPECT_TRUE(p->tooltipShown);
    Control(w, HOST_ID_TOOLTIP, HOSTTTN_POP, NULL);
    EXPECT_FALSE(p->tooltipShown);
}

// With neither a title nor a script text the answer must still be a real, empty string, because
// the host gets a pointer it can read and not NULL.
TEST_F(WidgetWindow, TooltipWithoutTitleIsEmpty) {
    Widget *w = CreateWidget("");
    ASSERT_NE(w, nullptr);
    HostToolTipText ttt{};
    Control(w, HOST_ID_TOOLTIP, HOSTTTN_NEEDTEXT, &ttt);
    ASSERT_NE(ttt.pszText, nullptr);
    EXPECT_STREQ(ttt.pszText, "");
}

TEST_F(WidgetWindow, SetupChangeRereadsSettingsAndRestartsTheTimer) {
    Widget *w = CreateWidget(std::string(kQuietScript) + "REFRESH=1000;");
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();
    ASSERT_EQ(Rec().rexxStarts.size(), 1u);
    ASSERT_NE(p->scriptImage, nullptr);
    // Kept aside because the restart stores a new value in timerId, while the stop has to name the
    // old one.
    ULONG idOld = p->timerId;
    // Creation has already started a timer and written to the bar; with both logs empty, index 0
    // below is the first effect of the change.
    Rec().timers.clear();
    Rec().barMessages.clear();

    std::string next = "SCRIPT=/* other */ y = 2;REFRESH=700;SIZEABLE=1;TITLE=New;";
    EXPECT_EQ(Control(w, HOST_ID_HOST, HOSTN_SETUPCHANGED, (PVOID)next.c_str()), (MRESULT)0);

    // The order matters as well as the count: the old timer is stopped before the new one starts
    // with the new interval of 700.
    ASSERT_EQ(Rec().timers.size(), 2u);
    EXPECT_FALSE(Rec().timers[0].fStart);
    EXPECT_EQ(Rec().timers[0].usId, (USHORT)idOld);
    EXPECT_TRUE(Rec().timers[1].fStart);
    EXPECT_EQ(Rec().timers[1].ulMs, 700u);
    EXPECT_STREQ(p->setup.title, "New");
    EXPECT_EQ(w->host.fSizeable, 1u);
    // The new text was tokenised afresh: the run got no image.
    ASSERT_EQ(Rec().rexxStarts.size(), 2u);
    EXPECT_EQ(Rec().rexxStarts[1].pImageIn, nullptr);
    EXPECT_EQ(Rec().rexxStarts[1].source, "/* other */ y = 2");
    EXPECT_NE(p->scriptImage, nullptr);

    // Lets pending messages reach the bar before they are counted. A count of exactly one also
    // shows that taking over the host's own settings does not send HOSTM_SAVESETUP back to it.
    Pump();
    ASSERT_EQ(Rec().barMessages.size(), 1u);
    EXPECT_EQ(Rec().barMessages[0].msg, (ULONG)HOSTM_RECALC);
    EXPECT_EQ(Rec().barMessages[0].mp1, 9u);
}

TEST_F(WidgetWindow, SetupChangeKeepsWhatTheScriptLeft) {
    Widget *w = CreateWidget(kQuietScript);
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();
    strcpy(p->displayText, "kept");
    strcpy(p->tooltipText, "tip");
    // Planted directly in the private data, as a script's run would have left them. A setup change
    // rereads the settings but must not reset these.
    p->seriesColorOverride[1] = 0x123456;
    // 97 is the last index of a history of 98 entries, the length checked below, so a history that
    // was shortened or shifted would lose this value.
    p->seriesHistory[0][0][97] = 77;
    std::string next = "SCRIPT=abc;TITLE=Other;"; // too short to run
    Control(w, HOST_ID_HOST, HOSTN_SETUPCHANGED, (PVOID)next.c_str());
    EXPECT_STREQ(p->displayText, "kept");
    EXPECT_STREQ(p->tooltipText, "tip");
    EXPECT_EQ(p->seriesColorOverride[1], 0x123456);
    EXPECT_EQ(p->historyLength, 98u);
    EXPECT_EQ(p->seriesHistory[0][0][97], 77);
    EXPECT_EQ(p->scriptImage, nullptr) << "the old image is released";
    EXPECT_EQ(p->scriptImageLength, 0u);
    // A script too short to run is no failure, so the timer is running after the change.
    EXPECT_NE(p->timerId, 0u);
}

TEST_F(WidgetWindow, WidgetStartedWithoutTimerStartsOnAGoodSetupChange) {
    // The dangling + leaves the REXX expression incomplete, so the first run fails and creation
    // succeeds without starting a timer.
    Widget *w = CreateWidget("SCRIPT=say 'x' +;");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Private()->timerId, 0u);
    EXPECT_TRUE(Rec().timers.empty());
    std::string next = "SCRIPT=/* ok */ nop;REFRESH=800;";
    Control(w, HOST_ID_HOST, HOSTN_SETUPCHANGED, (PVOID)next.c_str());
    ASSERT_EQ(Rec().timers.size(), 1u) << "no timer to stop, one to start";
    EXPECT_TRUE(Rec().timers[0].fStart);
    EXPECT_EQ(Rec().timers[0].ulMs, 800u);
    EXPECT_NE(w->Private()->timerId, 0u);
}

TEST_F(WidgetWindow, TimerMessagesRunTheScriptWhateverTheirId) {
    Widget *w = CreateWidget(kQuietScript);
    ASSERT_NE(w, nullptr);
    // The ids run up to 0xFFFF, the largest that MPFROMSHORT can carry. Each message has to add
    // exactly one run.
    for (ULONG id : {1u, 7u, 0xFFFFu}) {
        size_t before = Rec().rexxStarts.size();
        EXPECT_EQ(WinSendMsg(w->hwnd, WM_TIMER, MPFROMSHORT(id), 0), (MRESULT)0);
        EXPECT_EQ(Rec().rexxStarts.size(), before + 1) << id;
    }
}

namespace {
// One row of the table below. fText, fBackground and fFont tell which settings must be read again
// from the window; fHandled tells whether a repaint and a save must follow.
struct PresParamCase {
    const char *name;
    ULONG ulSet; // parameter set on the window before the message (0: none)
    LONG lValue;
    ULONG ulAttr; // attribute id of WM_PRESPARAMCHANGED
    bool fText, fBackground, fFont, fHandled;
};
} // namespace

TEST_F(WidgetWindow, PresentationParameterChanges) {
    // Attribute 0 stands for a change of everything. In the row "all" only the background was set,
    // so the text colour falls back to 0x000000, the background becomes 0x0000FF and the font
    // 10.Helv.
    const PresParamCase cases[] = {
        {"foreground", PP_FOREGROUNDCOLOR, 0x123456, PP_FOREGROUNDCOLOR, true, false, false, true},
        {"background", PP_BACKGROUNDCOLOR, 0x654321, PP_BACKGROUNDCOLOR, false, true, false, true},
        {"font", 0, 0, PP_FONTNAMESIZE, false, false, true, true},
        {"all", PP_BACKGROUNDCOLOR, 0x0000FF, 0, true, true, true, true},
        {"foreground index", 0, 0, PP_FOREGROUNDCOLORINDEX, false, false, false, false},
        {"other", 0, 0, 40, false, false, false, false},
    };
    for (const PresParamCase &c : cases) {
        // A new window for each row, since a presentation parameter stays on its window and would
        // leak into the next row.
        Widget *w = CreateWidget("");
        ASSERT_NE(w, nullptr);
        PRwgtPrivate p = w->Private();
        Pump();
        if (c.ulSet)
            WinSetPresParam(w->hwnd, c.ulSet, sizeof c.lValue, (PVOID)&c.lValue);
        // 8 bytes are the seven characters of 10.Helv and the terminating zero. Setting a
        // parameter already notifies the widget, which is why the markers are written only after
        // this call.
        WinSetPresParam(w->hwnd, PP_FONTNAMESIZE, 8, (PVOID) "10.Helv");
        // Marks the settings so that a re-read shows.
        p->setup.textColor = 0x111111;
        p->setup.bgndColor = 0x222222;
        // The settings own their font as a heap string. The marker is made with strdup so that the
        // widget can free it in the same way when it reads the font again.
        free(p->setup.font);
        p->setup.font = strdup("marker");
        p->graphDirty = FALSE;
        Rec().barMessages.clear();
        size_t cPaints = Rec().frames.size();

        WinSendMsg(w->hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(c.ulAttr), 0);

        // Without a parameter on the window the widget's default colours are expected: black text
        // on 0xC0C0C0.
        LONG lExpectedText = c.ulSet == PP_FOREGROUNDCOLOR ? c.lValue : 0x000000;
        LONG lExpectedBack = c.ulSet == PP_BACKGROUNDCOLOR ? c.lValue : 0xC0C0C0;
        EXPECT_EQ(p->setup.textColor, c.fText ? lExpectedText : 0x111111) << c.name;
        EXPECT_EQ(p->setup.bgndColor, c.fBackground ? lExpectedBack : 0x222222) << c.name;
        EXPECT_STREQ(p->setup.font, c.fFont ? "10.Helv" : "marker") << c.name;
        // The class paints at once when invalidated: a handled change repaints.
        EXPECT_EQ(Rec().frames.size() > cPaints, c.fHandled) << c.name;
        EXPECT_FALSE(p->graphDirty) << c.name << ": the graph is not rendered again for it";
        if (c.fHandled) {
            ASSERT_EQ(Rec().barMessages.size(), 1u) << c.name;
            EXPECT_EQ(Rec().barMessages[0].msg, (ULONG)HOSTM_SAVESETUP);
            char szBack[32];
            snprintf(szBack, sizeof szBack, "BGNDCOL=%06lX;", (unsigned long)p->setup.bgndColor);
            // rfind with position 0 tests for a prefix. The saved text holds the current settings,
            // markers included: in the row "font" it starts with BGNDCOL=222222;.
            EXPECT_EQ(Rec().barMessages[0].text.rfind(szBack, 0), 0u)
                << c.name << ": " << Rec().barMessages[0].text;
        } else {
            EXPECT_TRUE(Rec().barMessages.empty()) << c.name;
        }
        DestroyWidget(w);
    }
}

TEST_F(WidgetWindow, HandledMessagesDoNotReachTheDefaultProcedure) {
    g_defaultMessages.clear();
    // Built by hand because CreateWidget installs WinDefWindowProc as the host's procedure. This
    // widget is not in the fixture's list, so the test destroys the window itself, and does so
    // while the record is still alive.
    auto w = std::make_unique<Widget>();
    std::string setup = "";
    w->host.habWidget = hab;
    w->host.pfnwpDefWidgetProc = RecordingDefProc;
    w->host.pGlobals = &globals;
    w->host.pcszSetupString = setup.c_str();
    w->hwnd = WinCreateWindow(HWND_DESKTOP, QUAVLET_PMCLASS, "", WS_VISIBLE, 0, 0, 100, 10,
                              NULLHANDLE, HWND_TOP, 60, &w->host, NULL);
    ASSERT_NE(w->hwnd, NULLHANDLE);
    HWND hwnd = w->hwnd;
    // Drops whatever creation passed on, so that only the messages sent below count.
    g_defaultMessages.clear();

    SIZEL szl;
    SWP aswp[2] = {};
    WinSendMsg(hwnd, WM_TIMER, MPFROMSHORT(1), 0);
    WinSendMsg(hwnd, WM_CONTROL, MPFROM2SHORT(7000, 1), &szl);
    WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, aswp, 0);
    // Attribute 40 changes nothing in the widget, yet the message still ends there and is not
    // passed on.
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(40), 0);
    EXPECT_EQ(WinSendMsg(hwnd, WM_BUTTON1DBLCLK, MPFROM2SHORT(1, 1), 0), (MRESULT)TRUE);
    Paint(w.get());
    // Element 0 is read only when the check fails, and then the list has at least one entry.
    EXPECT_TRUE(g_defaultMessages.empty()) << "first: " << g_defaultMessages[0];

    WinSendMsg(hwnd, WM_USER + 50, 0, 0);
    ASSERT_EQ(g_defaultMessages.size(), 1u);
    EXPECT_EQ(g_defaultMessages[0], (ULONG)(WM_USER + 50));

    g_defaultMessages.clear();
    WinDestroyWindow(hwnd);
    // Searches instead of comparing the whole list, because destroying a window can send other
    // messages to the default procedure too.
    EXPECT_NE(std::find(g_defaultMessages.begin(), g_defaultMessages.end(), (ULONG)WM_DESTROY),
              g_defaultMessages.end())
        << "WM_DESTROY goes on to the host after the widget's clean-up";
    EXPECT_EQ(w->host.pUser, nullptr);
}

TEST_F(WidgetWindow, DestructionReleasesWhatTheInstanceOwns) {
    Widget *w = CreateWidget(kQuietScript);
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();
    // Painting creates the memory bitmap. The assertions that follow make sure there is something
    // to release; without them the checks after destruction could pass on an empty instance.
    Paint(w);
    ASSERT_NE(p->memoryBitmap, nullptr);
    ASSERT_NE(p->historyLength, 0u);
    ASSERT_NE(p->scriptImage, nullptr);
    // A picture as the exit would leave it.
    HPS hps = WinGetPS(w->hwnd);
    BITMAPINFOHEADER2 bih{};
    // 16 bytes cover the header up to and including cBitCount (4 + 4 + 4 + 2 + 2), so the fields
    // after it are not read.
    bih.cbFix = 16;
    bih.cx = 2;
    bih.cy = 2;
    bih.cPlanes = 1;
    bih.cBitCount = 24;
    p->backgroundBitmap = GpiCreateBitmap(hps, &bih, 0, NULL, NULL);
    WinReleasePS(hps);
    // The handle and the timer id are copied out now, because p must not be used once the window
    // is destroyed.
    HBITMAP hbm = p->backgroundBitmap;
    ASSERT_NE(hbm, NULLHANDLE);
    ULONG idTimer = p->timerId;
    Rec().timers.clear();

    DestroyWidget(w);

    EXPECT_EQ(Rec().xbitmapsDestroyed, Rec().xbitmapsCreated);
    BITMAPINFOHEADER bmp{};
    bmp.cbFix = sizeof bmp;
    // The query fails for a handle that no longer names a bitmap, which is how the deletion can be
    // seen from outside.
    EXPECT_FALSE(GpiQueryBitmapParameters(hbm, &bmp)) << "the picture is deleted";
    ASSERT_EQ(Rec().timers.size(), 1u);
    EXPECT_FALSE(Rec().timers[0].fStart);
    EXPECT_EQ(Rec().timers[0].usId, (USHORT)idTimer);
    // Reading w is still valid: DestroyWidget ends the window but leaves the Widget in the
    // fixture's list until TearDown.
    EXPECT_EQ(w->host.pUser, nullptr);
    // Setup texts, image and history are left to the leak checker of the sanitizer build.
}
