// test_scriptrun.cpp: running the sampling and the double-click script through the interpreter:
// the call's parameters, the kept image, errors and their boxes, faults, the run guard and
// what a run changes afterwards.
#include "widget_env.h"

#include <pmdriver.h>

#include <stdio.h>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Leak checking is switched off for allocations made between the two macros. The calls have to
// stay paired, or leaks made later in the process would go unreported.
#define IGNORE_LEAKS_BEGIN() __lsan_disable()
#define IGNORE_LEAKS_END() __lsan_enable()
#else
// Outside the sanitizer build both macros become a void expression, so a use followed by a
// semicolon is still a complete statement.
#define IGNORE_LEAKS_BEGIN() ((void)0)
#define IGNORE_LEAKS_END() ((void)0)
#endif

using namespace wt;

namespace {

// Runs scripts through the widget and checks them from two sides: the scripts call TESTRECORD,
// which stores their arguments in calls, while Rec() holds what the widget asked of its
// surroundings (interpreter starts, timers, boxes, paints).
class WidgetScript : public WidgetTest {
  protected:
    // The base set-up comes first, then TESTRECORD is registered. It returns the number of calls
    // so far, the current one included, so a script can branch on it: the first call gives 1, the
    // second 2.
    void SetUp() override {
        WidgetTest::SetUp();
        calls.clear();
        RegisterRexxFunction("TESTRECORD", [this](const std::vector<std::string> &args) {
            calls.push_back(args);
            return std::to_string(calls.size());
        });
    }

    // Text of a message box as the widget formats it.
    static std::string Formatted(const char *fmt, int n) {
        // Replaces the first "%d" alone, as the widget does. The format has to contain one:
        // without it find() gives npos and replace() throws.
        std::string s = fmt;
        s.replace(s.find("%d"), 2, std::to_string(n));
        return s;
    }

    // Calls the timer routine directly instead of sending WM_TIMER, so a test can check its
    // result: TRUE lets the timer go on, FALSE says that the widget is gone.
    BOOL Tick(Widget *w) { return RwgtTimer(w->hwnd, &w->host); }

    // Position goes in the first parameter, x in the low and y in the high word; the key flags go
    // in the high word of the second. The answer has to be TRUE in every use, also when the script
    // is too short, fails, is skipped or destroys the window.
    void DoubleClick(Widget *w, USHORT x, USHORT y, USHORT fsKeys = 0) {
        EXPECT_EQ(
            WinSendMsg(w->hwnd, WM_BUTTON1DBLCLK, MPFROM2SHORT(x, y), MPFROM2SHORT(0, fsKeys)),
            (MRESULT)TRUE);
    }

    // Paints so far: the class paints at once when the widget invalidates itself.
    static size_t Paints() { return Rec().frames.size(); }

    // Also serves as a plain counter, so tests that go through several cases clear it where they
    // check its size or first entry.
    std::vector<std::vector<std::string>> calls; // arguments of every TESTRECORD call
};

// Records two values: how many arguments the script received and the first of them.
const std::string kRecordScript = "SCRIPT=/* sample */ call testrecord arg(), arg(1);";

} // namespace

TEST_F(WidgetScript, ScriptsOfFourCharactersOrFewerAreNotRun) {
    struct Case {
        const char *setup;
        bool fRun;
    } cases[] = {{"", false},
                 {"SCRIPT=a;", false},
                 {"SCRIPT=nop ;", false},
                 {"SCRIPT=abcd;", false},
                 {"SCRIPT=/**/x;", true},
                 {"SCRIPT=x %3D 1;", true}};
    RegisterRexxFunction("X", [](const std::vector<std::string> &) { return std::string(); });
    for (const Case &c : cases) {
        Widget *w = CreateWidget(c.setup);
        ASSERT_NE(w, nullptr);
        // Creation itself makes the first run, so a widget with a script long enough has a history
        // before any tick.
        EXPECT_EQ(w->Private()->historyLength != 0, c.fRun) << c.setup;
        // Both counts are taken after creation, so the differences below belong to the one tick.
        size_t cRuns = Rec().rexxStarts.size();
        size_t cPaints = Paints();
        // A tick with nothing to run is still a success, and the timer stays on for such a widget.
        EXPECT_TRUE(Tick(w)) << c.setup;
        EXPECT_EQ(Rec().rexxStarts.size(), cRuns + (c.fRun ? 1 : 0)) << c.setup;
        EXPECT_EQ(w->Private()->historyLength != 0, c.fRun) << c.setup;
        EXPECT_EQ(Paints() > cPaints, c.fRun) << c.setup;
        EXPECT_NE(w->Private()->timerId, 0u) << c.setup;
        // The streamed message is evaluated only if the check fails, and then element 0 exists.
        EXPECT_TRUE(Rec().msgBoxes.empty()) << c.setup << ": " << Rec().msgBoxes[0].text;
        DestroyWidget(w);
    }
}

TEST_F(WidgetScript, ScriptsRunAsWrittenAndTheSettingsKeepThem) {
    // A script that does not begin with a comment is neither changed nor broken.
    Widget *w = CreateWidget("SCRIPT=call testrecord 'ran';DBLCLK=call testrecord 'clicked';");
    ASSERT_NE(w, nullptr);
    // This one run comes from the creation; the double-click script waits for its click.
    ASSERT_EQ(Rec().rexxStarts.size(), 1u);
    EXPECT_EQ(Rec().rexxStarts[0].source, "call testrecord 'ran'");
    EXPECT_STREQ(w->Private()->setup.script, "call testrecord 'ran'");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(w->Private()->timerId, 0u) << "the run succeeded";
    WinSendMsg(w->hwnd, WM_BUTTON1DBLCLK, MPFROM2SHORT(1, 1), MPFROM2SHORT(0, 0));
    ASSERT_EQ(Rec().rexxStarts.size(), 2u);
    EXPECT_EQ(Rec().rexxStarts[1].source, "call testrecord 'clicked'");
    EXPECT_STREQ(w->Private()->setup.dblClk, "call testrecord 'clicked'");
    EXPECT_TRUE(Rec().msgBoxes.empty());
    // The next setup string the widget composes carries both texts unchanged.
    Rec().barMessages.clear();
    // A changed font makes the widget compose its setup string and send it to the bar. The
    // messages were cleared just before, so the single entry is that string.
    WinSendMsg(w->hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(PP_FONTNAMESIZE), 0);
    ASSERT_EQ(Rec().barMessages.size(), 1u);
    EXPECT_NE(Rec().barMessages[0].text.find("SCRIPT=call testrecord 'ran';"), std::string::npos)
        << Rec().barMessages[0].text;
    EXPECT_NE(Rec().barMessages[0].text.find("DBLCLK=call testrecord 'clicked';"),
              std::string::npos)
        << Rec().barMessages[0].text;
}

// Checks what the interpreter is handed on the first run and on later ones: the first gets no
// image and leaves one behind in scriptImage, the following runs are given that image back.
TEST_F(WidgetScript, SamplingRunParametersAndTheKeptImage) {
    Widget *w = CreateWidget(kRecordScript + "REFRESH=2000;");
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();
    ASSERT_EQ(Rec().rexxStarts.size(), 1u);
    // The checks through this reference come before the next tick, because further runs append to
    // the same list and may move its elements.
    const RexxStartCall &first = Rec().rexxStarts[0];
    EXPECT_EQ(first.procName, "RexxKymrTimer");
    ASSERT_EQ(first.cArgs, 1);
    EXPECT_EQ(first.args[0], p->windowIdText);
    EXPECT_EQ(first.args[0].size(), 8u);
    EXPECT_EQ(first.env, "CMD");
    EXPECT_EQ(first.callType, (long)RXCOMMAND);
    EXPECT_EQ(first.pExits, (const void *)ScriptExitList);
    EXPECT_NE(first.pResultBuffer, nullptr);
    EXPECT_EQ(first.cbResultBuffer, 250u);
    // Without an image the interpreter has to tokenise the source text; the result is what the two
    // checks on scriptImage below look for.
    EXPECT_EQ(first.pImageIn, nullptr);
    EXPECT_TRUE(first.fGuardRegistered);
    ASSERT_NE(p->scriptImage, nullptr);
    EXPECT_NE(p->scriptImageLength, 0u);
    // The script sees one argument, the handle text.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"1", p->windowIdText}));

    // Remembered to show that the later runs use this very block and do not replace it: one run at
    // creation and three ticks make four, of which runs 1 to 3 (counted from 0) carry the image.
    PVOID pImage = p->scriptImage;
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(Tick(w));
    ASSERT_EQ(Rec().rexxStarts.size(), 4u);
    for (size_t i = 1; i < 4; i++) {
        EXPECT_EQ(Rec().rexxStarts[i].pImageIn, pImage) << i;
        EXPECT_EQ(Rec().rexxStarts[i].cbImageIn, p->scriptImageLength) << i;
    }
    EXPECT_EQ(calls.size(), 4u) << "the kept image runs like the first";
}

TEST_F(WidgetScript, CommandsBehaveAlikeWithAndWithoutTheImage) {
    // Inside a setup value the script's own semicolon is written %3B, since a plain one would end
    // the value. The quoted text is a command for the environment, and rc receives its exit code,
    // 3.
    Widget *w = CreateWidget("SCRIPT=/* cmd */ 'exit 3'%3B call testrecord rc;");
    ASSERT_NE(w, nullptr);
    Tick(w);
    Tick(w);
    // One run from the source at creation and two from the kept image; the exit code has to be the
    // same in each.
    ASSERT_EQ(calls.size(), 3u);
    for (auto &c : calls)
        EXPECT_EQ(c[0], "3");
    EXPECT_TRUE(Rec().msgBoxes.empty());
}

TEST_F(WidgetScript, ErrorInTheFirstRunShowsTheBoxAndStartsNoTimer) {
    // The first script cannot be translated (error 35), the second fails while it runs (error 42).
    // Both have to end in the same box, whose title is the TITLE setting or empty without one.
    struct Case {
        const char *setup;
        int error;
        const char *title;
    } cases[] = {{"SCRIPT=/* */ x = * 2;TITLE=Disk;", 35, "Disk"},
                 {"SCRIPT=/* */ x = 1 / 0;", 42, ""}};
    for (const Case &c : cases) {
        // Starts each case with an empty record, so the box and timer checks see this widget
        // alone.
        Rec() = Record{};
        HWND hwndHelpDuringBox = NULLHANDLE;
        // The help owner is set only while the box is open, so it has to be read from inside the
        // hook; after the box it must be null again.
        SetMsgBoxHook([&](const MsgBoxCall &box) {
            hwndHelpDuringBox = box.helpOwnerWhileOpen;
            return (ULONG)MBID_OK;
        });
        Widget *w = CreateWidget(c.setup);
        ASSERT_NE(w, nullptr) << "a failing first run does not fail the creation";
        PRwgtPrivate p = w->Private();
        ASSERT_EQ(Rec().msgBoxes.size(), 1u) << c.setup;
        const MsgBoxCall &box = Rec().msgBoxes[0];
        EXPECT_EQ(box.hwndParent, HWND_DESKTOP);
        EXPECT_EQ(box.hwndOwner, w->hwnd);
        EXPECT_EQ(box.idWindow, 1004u);
        EXPECT_EQ(box.flStyle, 0x6030u);
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.text, Formatted(kScriptErrorText, c.error));
        EXPECT_EQ(hwndHelpDuringBox, w->hwnd);
        EXPECT_EQ(HelpOwnerWindow, NULLHANDLE);
        // The list is empty, which means that no timer was started at all, not that one was
        // started and then stopped.
        EXPECT_TRUE(Rec().timers.empty()) << c.setup;
        EXPECT_EQ(p->timerId, 0u);
        EXPECT_FALSE(p->ScriptRunGuard);
        EXPECT_EQ(p->historyLength, 98u) << "the history still gets its sample";
        DestroyWidget(w);
    }
}

// Swaps the error text itself to show that the number is put in by replacing text and not by a
// printf-style call: with error 42, "%n%s %d %d" becomes "%n%s 42 %d", and a text without "%d" is
// shown as it is.
TEST_F(WidgetScript, ErrorTextsFillOnlyTheirNumber) {
    // A text of the string table is never read as a format beyond its first "%d": the text
    // that stands in for a missing string, say, holds a "%s" too.
    struct Case {
        const char *text, *shown;
    } cases[] = {
        {"RwgtInitModule error: string resource %d not found in module %s",
         "RwgtInitModule error: string resource 42 not found in module %s"},
        {"%n%s %d %d %x 100%", "%n%s 42 %d %x 100%"},
        {"no number at all", "no number at all"},
    };
    // ScriptErrorText is a global that the other tests read as well, so it is put back after the
    // loop.
    PSZ pszSaved = ScriptErrorText;
    for (const Case &c : cases) {
        Rec().msgBoxes.clear();
        ScriptErrorText = (PSZ)c.text;
        Widget *w = CreateWidget("SCRIPT=/* */ x %3D 1 / 0;");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(Rec().msgBoxes.size(), 1u);
        EXPECT_EQ(Rec().msgBoxes[0].text, c.shown);
        DestroyWidget(w);
    }
    ScriptErrorText = pszSaved;
}

TEST_F(WidgetScript, AnErrorOnATickStopsTheTimer) {
    // Shares the calls list as its counter. The creation gets 1, the tick at 1000 ms gets 2, and
    // the tick at 2000 ms gets 3, which passes "> 2" and divides by zero.
    RegisterRexxFunction("TESTCOUNT", [this](const std::vector<std::string> &) {
        calls.push_back({});
        return std::to_string(calls.size());
    });
    Widget *w = CreateWidget("SCRIPT=/* */ if testcount() > 2 then x = 1 / 0;REFRESH=1000;");
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();
    ASSERT_NE(p->timerId, 0u);
    // Kept because the failed run sets timerId to 0, and the recorded stop has to name the timer
    // that was running.
    ULONG idTimer = p->timerId;
    DrvAdvanceClock(1000);
    EXPECT_TRUE(Rec().msgBoxes.empty());
    size_t cPaints = Paints();
    DrvAdvanceClock(1000);
    EXPECT_GT(Paints(), cPaints) << "a failed run repaints too";
    ASSERT_EQ(Rec().msgBoxes.size(), 1u);
    EXPECT_EQ(Rec().msgBoxes[0].text, Formatted(kScriptErrorText, 42));
    EXPECT_EQ(p->timerId, 0u);
    // Two entries: the start at creation and the stop after the failed run.
    ASSERT_EQ(Rec().timers.size(), 2u);
    EXPECT_FALSE(Rec().timers[1].fStart);
    EXPECT_EQ(Rec().timers[1].usId, (USHORT)idTimer);
    size_t cRuns = Rec().rexxStarts.size();
    // Ten refresh intervals go by without a run, and the query below confirms that no timer is
    // pending for the window.
    DrvAdvanceClock(10000);
    EXPECT_EQ(Rec().rexxStarts.size(), cRuns) << "no more sampling until the settings change";
    ULONG ulDue;
    EXPECT_FALSE(DrvQueryNextTimer(w->hwnd, 0, &ulDue));
    // Double-clicks still run their script.
    std::string next = kRecordScript + "DBLCLK=/* */ call testrecord 'click';";
    // A new setup is what brings sampling back: its script runs without error and the timer starts
    // again.
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7000, 2), (MPARAM)next.c_str());
    EXPECT_NE(p->timerId, 0u);
}

TEST_F(WidgetScript, ARunBehindAnotherRunOfTheWidgetIsSkipped) {
    // Stays null until CreateWidget returns, so the function does nothing during the creation's
    // own run. The nesting takes place in the explicit Tick below, which finds w set because the
    // function holds it by reference.
    Widget *w = nullptr;
    bool fNested = false;
    size_t cRunsInside = 0;
    RegisterRexxFunction("TESTNEST", [&](const std::vector<std::string> &) {
        if (w && !fNested) {
            // Set before the nested calls, so the function could not nest a second time if one of
            // them did run the script.
            fNested = true;
            size_t before = Rec().rexxStarts.size();
            size_t cPaints = Paints();
            EXPECT_TRUE(Tick(w)) << "a skipped tick counts as success";
            WinSendMsg(w->hwnd, WM_TIMER, MPFROMSHORT(1), 0);
            // Counted before the double-click, so it covers the direct tick and the WM_TIMER
            // message. That the double-click did not run shows in the empty calls list instead.
            cRunsInside = Rec().rexxStarts.size() - before;
            EXPECT_EQ(Paints(), cPaints) << "a skipped tick does not repaint";
            DoubleClick(w, 10, 5);
        }
        return std::string("0");
    });
    w = CreateWidget("SCRIPT=/* */ call testnest;DBLCLK=/* */ call testrecord;TITLE=Net;");
    ASSERT_NE(w, nullptr);
    Tick(w);
    EXPECT_EQ(cRunsInside, 0u);
    EXPECT_TRUE(calls.empty()) << "the double-click script did not run";
    // The single box belongs to the double-click: a user's action is answered, while the two
    // skipped ticks stay silent.
    ASSERT_EQ(Rec().msgBoxes.size(), 1u);
    const MsgBoxCall &box = Rec().msgBoxes[0];
    EXPECT_EQ(box.idWindow, 1002u);
    EXPECT_EQ(box.text, kAlreadyRunningText);
    EXPECT_EQ(box.title, "Net");
    EXPECT_EQ(box.flStyle, 0x6030u);
    EXPECT_EQ(box.helpOwnerWhileOpen, w->hwnd);
    EXPECT_EQ(HelpOwnerWindow, NULLHANDLE);
    EXPECT_FALSE(w->Private()->ScriptRunGuard);
}

TEST_F(WidgetScript, WhileTheErrorBoxIsOpen) {
    // Inside the sampling error box: a double-click gets the "already running" box, a tick is
    // skipped, a setup change restarts the timer without a run, and the box's help owner is
    // given up by the inner box.
    Widget *w = CreateWidget("SCRIPT=/* */ nop;DBLCLK=/* */ call testrecord;");
    ASSERT_NE(w, nullptr);
    std::string bad = "SCRIPT=/* */ x = 1 / 0;DBLCLK=/* */ call testrecord;";
    std::string good = "SCRIPT=/* */ call testrecord 'good';REFRESH=900;";
    std::vector<HWND> helpOwners;
    size_t cRunsInBox = 0;
    // Entered twice, the second time from within the first: the double-click sent from box 1004
    // opens box 1002. The help owner is noted on entry to each and once more after the inner one
    // has closed, which gives window, window, null.
    SetMsgBoxHook([&](const MsgBoxCall &box) {
        helpOwners.push_back(HelpOwnerWindow);
        if (box.idWindow == 1004) {
            size_t before = Rec().rexxStarts.size();
            DoubleClick(w, 50, 5);
            helpOwners.push_back(HelpOwnerWindow);
            WinSendMsg(w->hwnd, WM_TIMER, MPFROMSHORT(1), 0);
            // Replaces the failing setup while its error box is still open. The run guard is still
            // held, so the timer starts but the new script has to wait for a later tick.
            WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7000, 2), (MPARAM)good.c_str());
            cRunsInBox = Rec().rexxStarts.size() - before;
        }
        return (ULONG)MBID_OK;
    });
    // Drops the start recorded at creation, so that the list holds just the stop and the start
    // caused by the two setup changes.
    Rec().timers.clear();
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7000, 2), (MPARAM)bad.c_str());

    ASSERT_EQ(Rec().msgBoxes.size(), 2u);
    EXPECT_EQ(Rec().msgBoxes[0].idWindow, 1004u);
    EXPECT_EQ(Rec().msgBoxes[1].idWindow, 1002u);
    EXPECT_EQ(Rec().msgBoxes[1].text, kAlreadyRunningText);
    EXPECT_EQ(cRunsInBox, 0u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(helpOwners, (std::vector<HWND>{w->hwnd, w->hwnd, NULLHANDLE}));
    EXPECT_EQ(HelpOwnerWindow, NULLHANDLE);
    // stop (bad setup), start (good setup inside the box); the failed run found no timer.
    ASSERT_EQ(Rec().timers.size(), 2u);
    EXPECT_FALSE(Rec().timers[0].fStart);
    EXPECT_TRUE(Rec().timers[1].fStart);
    EXPECT_EQ(Rec().timers[1].ulMs, 900u);
    PRwgtPrivate p = w->Private();
    EXPECT_NE(p->timerId, 0u) << "the timer started inside the box keeps running";
    EXPECT_FALSE(p->ScriptRunGuard);
    // With the box closed and the guard released, the script set inside the box gets its first
    // run.
    Tick(w);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][0], "good");
}

// After its box the widget may clear the help owner only if that is still itself. The hook acts as
// if another widget had taken it over meanwhile, and that value has to survive.
TEST_F(WidgetScript, AnotherWidgetsBoxKeepsTheHelpOwner) {
    Widget *w = CreateWidget("SCRIPT=/* */ nop;");
    Widget *other = CreateWidget("");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(other, nullptr);
    SetMsgBoxHook([&](const MsgBoxCall &) {
        HelpOwnerWindow = other->hwnd;
        return (ULONG)MBID_OK;
    });
    std::string bad = "SCRIPT=/* */ x = 1 / 0;";
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7000, 2), (MPARAM)bad.c_str());
    ASSERT_EQ(Rec().msgBoxes.size(), 1u);
    EXPECT_EQ(HelpOwnerWindow, other->hwnd);
}

// The instance is released while the error path is still waiting for its box, so what follows the
// box must not use the private data, yet still has to give up the help owner.
TEST_F(WidgetScript, DestructionWhileTheErrorBoxIsOpen) {
    Widget *w = CreateWidget("SCRIPT=/* */ nop;");
    ASSERT_NE(w, nullptr);
    SetMsgBoxHook([&](const MsgBoxCall &) {
        WinDestroyWindow(w->hwnd);
        return (ULONG)MBID_OK;
    });
    std::string bad = "SCRIPT=/* */ x = 1 / 0;";
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7000, 2), (MPARAM)bad.c_str());
    EXPECT_FALSE(WinIsWindow(hab, w->hwnd));
    EXPECT_EQ(w->host.pUser, nullptr);
    // The handle is cleared because the window no longer exists and must not be used or destroyed
    // again.
    w->hwnd = NULLHANDLE;
    EXPECT_EQ(HelpOwnerWindow, NULLHANDLE);
}

TEST_F(WidgetScript, DoubleClickArguments) {
    // The script gets the position as whole percentages, rounded down: x 29 of width 30 gives 2900
    // / 30 = 96, y 1 of height 20 gives 5. A size of zero gives 0. The key flags arrive as their
    // sum: Shift 8 and Ctrl 16 make 24, with Alt 32 it is 56.
    struct Case {
        LONG cx, cy;
        USHORT x, y, fsKeys;
        std::vector<std::string> args;
    } cases[] = {
        {100, 10, 0, 0, 0, {"0", "0", "0"}},
        {100, 10, 99, 9, KC_SHIFT | KC_CTRL, {"99", "90", "24"}},
        {100, 10, 50, 5, KC_ALT, {"50", "50", "32"}},
        {30, 20, 29, 1, KC_SHIFT | KC_CTRL | KC_ALT, {"96", "5", "56"}},
        {0, 10, 0, 3, 0, {"0", "30", "0"}},   // no width: no division by zero
        {100, 0, 10, 0, 0, {"10", "0", "0"}}, // no height
    };
    for (const Case &c : cases) {
        calls.clear();
        Widget *w = CreateWidget("DBLCLK=/* */ call testrecord arg(), arg(1), arg(2), arg(3), "
                                 "arg(4);",
                                 c.cx, c.cy);
        ASSERT_NE(w, nullptr);
        Rec().rexxStarts.clear();
        DoubleClick(w, c.x, c.y, c.fsKeys);
        ASSERT_EQ(calls.size(), 1u) << c.x << "," << c.y;
        // The first recorded value is arg(), the number of arguments; the window's handle text
        // comes last, as the fourth.
        std::vector<std::string> expected = {"4"};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        expected.push_back(w->Private()->windowIdText);
        EXPECT_EQ(calls[0], expected) << c.cx << "x" << c.cy << " at " << c.x << "," << c.y;
        ASSERT_EQ(Rec().rexxStarts.size(), 1u);
        const RexxStartCall &run = Rec().rexxStarts[0];
        EXPECT_EQ(run.procName, "RexxKymrDblClk");
        EXPECT_EQ(run.cArgs, 4);
        // Differs from the sampling run, which is started as RXCOMMAND and reuses an image; a
        // double-click is given none.
        EXPECT_EQ(run.callType, (long)RXSUBROUTINE);
        EXPECT_EQ(run.pImageIn, nullptr);
        EXPECT_EQ(run.env, "CMD");
        EXPECT_EQ(run.pExits, (const void *)ScriptExitList);
        EXPECT_EQ(run.cbResultBuffer, 250u);
        EXPECT_TRUE(run.fGuardRegistered);
        DestroyWidget(w);
    }
}

// A double-click must leave graph, history, timer and tooltip as they were, whether its script
// succeeds or fails.
TEST_F(WidgetScript, DoubleClickChangesNothingOnTheScreen) {
    for (const char *dblclk : {"DBLCLK=/* */ call testrecord;", "DBLCLK=/* */ x = 1 / 0;"}) {
        Rec() = Record{};
        Widget *w = CreateWidget(std::string("SCRIPT=/* */ nop;TITLE=T;") + dblclk);
        ASSERT_NE(w, nullptr);
        PRwgtPrivate p = w->Private();
        // Marked as shown, because a hidden tooltip gets no update anyway and the check below
        // would prove nothing.
        p->tooltipShown = TRUE;
        // Painting first gives a settled state, so a graphDirty flag found set later would come
        // from the double-clicks.
        Paint(w);
        auto raw = std::vector<LONG>(p->seriesHistory[0][0], p->seriesHistory[0][0] + 98);
        Rec().timers.clear();
        Rec().tooltipUpdates.clear();
        size_t cPaints = Paints();
        DoubleClick(w, 1, 1);
        DoubleClick(w, 2, 2);
        EXPECT_EQ(Paints(), cPaints) << dblclk;
        EXPECT_FALSE(p->graphDirty) << dblclk;
        EXPECT_EQ(std::vector<LONG>(p->seriesHistory[0][0], p->seriesHistory[0][0] + 98), raw);
        EXPECT_TRUE(Rec().timers.empty());
        EXPECT_TRUE(Rec().tooltipUpdates.empty());
        // Unlike a failed sampling run, a failed double-click script does not stop the timer.
        EXPECT_NE(p->timerId, 0u);
        if (strstr(dblclk, "/ 0")) {
            ASSERT_EQ(Rec().msgBoxes.size(), 2u);
            EXPECT_EQ(Rec().msgBoxes[0].idWindow, 1003u);
            EXPECT_EQ(Rec().msgBoxes[0].text, Formatted(kDblClkErrorText, 42));
            EXPECT_EQ(Rec().msgBoxes[0].title, "T");
            EXPECT_EQ(Rec().msgBoxes[0].helpOwnerWhileOpen, w->hwnd);
            EXPECT_EQ(HelpOwnerWindow, NULLHANDLE);
        } else {
            EXPECT_TRUE(Rec().msgBoxes.empty());
            EXPECT_EQ(calls.size(), 2u) << "tokenised anew and run each time";
        }
        DestroyWidget(w);
    }
}

TEST_F(WidgetScript, ShortDoubleClickScriptsAreNotRun) {
    // The limit is the one for sampling scripts: four characters, blanks included, are still too
    // few.
    for (const char *setup : {"", "DBLCLK=nop ;", "DBLCLK=abcd;"}) {
        Widget *w = CreateWidget(setup);
        ASSERT_NE(w, nullptr);
        Rec().rexxStarts.clear();
        DoubleClick(w, 5, 5);
        EXPECT_TRUE(Rec().rexxStarts.empty()) << setup;
        EXPECT_FALSE(w->Private()->ScriptRunGuard);
        DestroyWidget(w);
    }
}

TEST_F(WidgetScript, TooltipFollowsEveryRunWhileShown) {
    // The script hands back a tooltip from its third run on.
    Widget *w = CreateWidget("SCRIPT=/* */ if testrecord() > 2 then kymr.tooltip %3D 'free' "
                             "testrecord();TITLE=Mem;");
    ASSERT_NE(w, nullptr);
    Tick(w);
    EXPECT_TRUE(Rec().tooltipUpdates.empty()) << "not while hidden";
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7001, 1001), 0);
    Tick(w);
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7001, 1002), 0);
    Tick(w);
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7001, 1001), 0);
    Tick(w);
    // Each run calls testrecord() once for the test and, past 2, once more for the text. Runs 1
    // and 2 count 1 and 2; run 3 counts 3 and gives "free 4"; run 4 uses 5 and 6 while hidden; run
    // 5 counts 7 and gives "free 8".
    EXPECT_EQ(Rec().tooltipUpdates, (std::vector<std::string>{"free 4", "free 8"}));
}

// The script sets no tooltip text, so the title is what the update carries.
TEST_F(WidgetScript, TooltipFallsBackToTheTitle) {
    Widget *w = CreateWidget("SCRIPT=/* */ nop;TITLE=Mem;");
    ASSERT_NE(w, nullptr);
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7001, 1001), 0);
    Tick(w);
    EXPECT_EQ(Rec().tooltipUpdates, (std::vector<std::string>{"Mem"}));
}

TEST_F(WidgetScript, LongResultsAreReleased) {
    // 300 characters do not fit the 250-byte result buffer, so the interpreter allocates a block
    // of its own, which the widget has to free after the run.
    Widget *w = CreateWidget("SCRIPT=/* */ return copies('x', 300);");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Tick(w));
    EXPECT_TRUE(Rec().msgBoxes.empty());
    // A leak of the interpreter's result block shows in the sanitizer build.
}

TEST_F(WidgetScript, FailedGuardRegistrationBeepsAndRunsUnguarded) {
    // Covers just the creation, so the one run made there is the one without a guard. The widget
    // beeps, but still runs the script and starts its timer.
    FailExceptionRegistration(true);
    Widget *w = CreateWidget(kRecordScript);
    FailExceptionRegistration(false);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Rec().beeps.size(), 1u);
    EXPECT_EQ(Rec().beeps[0], (std::pair<ULONG, ULONG>{1000, 1000}));
    ASSERT_EQ(Rec().rexxStarts.size(), 1u);
    EXPECT_FALSE(Rec().rexxStarts[0].fGuardRegistered);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_NE(w->Private()->timerId, 0u);
}

namespace {
// A page that may not be written: the store faults like a wild pointer in the interpreter. The
// function holds nothing that the jump out of it would leave behind.
void *g_pvGuardPage;
// The volatile access keeps the compiler from dropping the store, whose whole purpose is to fault.
REXXULONG APIENTRY CrashingFunction(PCSZ, REXXULONG, PRXSTRING, PCSZ, PRXSTRING) {
    *(volatile int *)g_pvGuardPage = 1;
    return 0;
}
} // namespace

TEST_F(WidgetScript, AFaultInsideTheInterpreterCountsAsAFailedRun) {
    // PROT_NONE makes any access to the page fault, so the crash happens at a known address and
    // harms no other memory.
    g_pvGuardPage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(g_pvGuardPage, MAP_FAILED);
    // Registered directly and not through RegisterRexxFunction, whose handlers take a vector of
    // strings that the jump would abandon.
    RexxRegisterFunctionExe("TESTCRASH", CrashingFunction);
    // The interpreter's frames that the jump abandons keep their blocks for good.
    IGNORE_LEAKS_BEGIN();
    Widget *w = CreateWidget("SCRIPT=/* */ call testcrash;DBLCLK=/* */ call testcrash;");
    ASSERT_NE(w, nullptr);
    PRwgtPrivate p = w->Private();
    EXPECT_EQ(Rec().faults, 1);
    ASSERT_EQ(Rec().msgBoxes.size(), 1u);
    EXPECT_EQ(Rec().msgBoxes[0].idWindow, 1004u);
    EXPECT_EQ(Rec().msgBoxes[0].text, Formatted(kScriptErrorText, RWGT_FAULT_ERROR));
    EXPECT_EQ(p->timerId, 0u);
    EXPECT_TRUE(Rec().timers.empty());
    // The guard has to be released although the run was left by a jump; otherwise every later tick
    // and double-click would be turned away as already running.
    EXPECT_FALSE(p->ScriptRunGuard);
    EXPECT_EQ(p->historyLength, 98u);

    // The reset of the interpreter after the fault dropped the test's own function too.
    RexxRegisterFunctionExe("TESTCRASH", CrashingFunction);
    DoubleClick(w, 1, 1);
    // Put after the double-click, because the second fault abandons interpreter blocks as well.
    IGNORE_LEAKS_END();
    EXPECT_EQ(Rec().faults, 2);
    ASSERT_EQ(Rec().msgBoxes.size(), 2u);
    EXPECT_EQ(Rec().msgBoxes[1].idWindow, 1003u);
    EXPECT_EQ(Rec().msgBoxes[1].text, Formatted(kDblClkErrorText, RWGT_FAULT_ERROR));
    EXPECT_FALSE(p->ScriptRunGuard);

    // After each fault the exits were registered again (the interpreter was reset), and the
    // interpreter goes on working with them: the script's sample reaches the history.
    using Reg = std::pair<std::string, std::string>;
    EXPECT_EQ(Rec().exitRegistrations, (std::vector<Reg>{{"KYMRINIT", "RwgtInitializeKymrStem"},
                                                         {"KYMRSTEM", "RwgtExtractKymrStem"},
                                                         {"KYMRINIT", "RwgtInitializeKymrStem"},
                                                         {"KYMRSTEM", "RwgtExtractKymrStem"}}));
    // The reset also dropped the TESTRECORD that SetUp registered, and the next script calls it.
    RegisterRexxFunction("TESTRECORD", [this](const std::vector<std::string> &args) {
        calls.push_back(args);
        return std::to_string(calls.size());
    });
    std::string next = "SCRIPT=/* */ call testrecord%3B kymr.1 %3D 64;";
    WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(7000, 2), (MPARAM)next.c_str());
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_NE(p->timerId, 0u);
    EXPECT_EQ(p->currentSample[0], 64);
    // Index 97 is the newest of the 98 entries, as the history runs from oldest to newest.
    EXPECT_EQ(p->seriesHistory[0][0][97], 64);
    munmap(g_pvGuardPage, 4096);
}

namespace {
// The widget window named by a script's handle argument (8 hexadecimal digits).
HWND WindowOfArgument(const std::vector<std::string> &args) {
    // Base 16 matches the handle text given to the scripts; a call without arguments yields
    // NULLHANDLE.
    return args.empty() ? NULLHANDLE : (HWND)strtoul(args[0].c_str(), nullptr, 16);
}
} // namespace

TEST_F(WidgetScript, ASetupChangeDuringTheRunHoldsForTheNextRun) {
    // A message dispatched inside the interpreter call (here: by a function of the script)
    // changes the settings. The run still sees its own text (SOURCELINE), and the image that
    // comes back, tokenised from the old text, is not kept for the new one.
    struct Case {
        const char *name;
        bool fAtCreation; // the change arrives in the first run (no image given)
    } cases[] = {{"first run", true}, {"run with the kept image", false}};
    const std::string next = "SCRIPT=/* new */ call testrecord 'new';REFRESH=1000;";
    for (const Case &c : cases) {
        calls.clear();
        // In the first case the change has to strike during CreateWidget. In the second the
        // creation runs undisturbed, so that an image is kept, and the flag is set just before the
        // tick that uses it.
        bool fArmed = c.fAtCreation;
        RegisterRexxFunction("TESTCHANGE", [&](const std::vector<std::string> &args) {
            if (fArmed) {
                fArmed = false;
                // The window comes from the script's argument because in the first case
                // CreateWidget has not returned yet and there is no Widget to ask.
                WinSendMsg(WindowOfArgument(args), WM_CONTROL, MPFROM2SHORT(7000, 2),
                           (MPARAM)next.c_str());
            }
            return std::string("0");
        });
        Widget *w = CreateWidget("SCRIPT=/* old */ call testchange arg(1)%3B kymr.text %3D "
                                 "sourceline(1);REFRESH=1000;");
        ASSERT_NE(w, nullptr) << c.name;
        PRwgtPrivate p = w->Private();
        if (!c.fAtCreation) {
            ASSERT_NE(p->scriptImage, nullptr);
            fArmed = true;
            Tick(w);
        }
        EXPECT_FALSE(fArmed) << c.name;
        // A match at position 0 means that the text begins with the old script: sourceline(1)
        // still gave the old source after the settings had changed.
        EXPECT_EQ(std::string(p->displayText).rfind("/* old */ call testchange", 0), 0u)
            << c.name << ": " << p->displayText;
        EXPECT_EQ(p->scriptImage, nullptr) << c.name;
        EXPECT_EQ(p->scriptImageLength, 0u) << c.name;
        EXPECT_NE(p->timerId, 0u) << c.name;

        Rec().rexxStarts.clear();
        EXPECT_TRUE(Tick(w));
        ASSERT_EQ(Rec().rexxStarts.size(), 1u) << c.name;
        EXPECT_EQ(Rec().rexxStarts[0].source, "/* new */ call testrecord 'new'") << c.name;
        EXPECT_EQ(Rec().rexxStarts[0].pImageIn, nullptr) << c.name << ": tokenised anew";
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0], (std::vector<std::string>{"new"})) << c.name;
        EXPECT_TRUE(Rec().msgBoxes.empty()) << c.name;
        DestroyWidget(w);
    }
}

TEST_F(WidgetScript, DestructionDuringTheRun) {
    // The window is destroyed by a message dispatched inside the interpreter call: the run
    // ends without touching the released instance and starts no timer.
    for (bool fDoubleClick : {false, true}) {
        // Off during creation, so that the first run completes and leaves an image; the
        // destruction then happens in the run under test.
        bool fArmed = false;
        // Registered anew on each pass, since the function refers to the flag of the current pass.
        RegisterRexxFunction("TESTKILL", [&](const std::vector<std::string> &args) {
            if (fArmed) {
                fArmed = false;
                WinDestroyWindow(WindowOfArgument(args));
            }
            return std::string("0");
        });
        // The handle is the first argument of a sampling run but the fourth of a double-click.
        // After the kill both scripts go on, one setting a sample and the other failing with a
        // division by zero, and neither result may reach the released instance.
        Widget *w = CreateWidget("SCRIPT=/* */ call testkill arg(1)%3B kymr.1 %3D 5;"
                                 "DBLCLK=/* */ call testkill arg(4)%3B x %3D 1 / 0;");
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->Private()->scriptImage, nullptr);
        Rec().timers.clear();
        fArmed = true;
        if (fDoubleClick)
            DoubleClick(w, 1, 1);
        else
            EXPECT_FALSE(Tick(w)) << "the widget is gone: no caller may start its timer";
        EXPECT_FALSE(fArmed);
        EXPECT_FALSE(WinIsWindow(hab, w->hwnd)) << fDoubleClick;
        EXPECT_EQ(w->host.pUser, nullptr) << fDoubleClick;
        w->hwnd = NULLHANDLE;
        ASSERT_EQ(Rec().timers.size(), 1u) << fDoubleClick << ": the stop at destruction only";
        EXPECT_FALSE(Rec().timers[0].fStart);
        EXPECT_TRUE(Rec().msgBoxes.empty()) << fDoubleClick << ": no box for a window that is gone";
        EXPECT_EQ(HelpOwnerWindow, NULLHANDLE);
        // The image and the instance are left to the sanitizer build's checks.
    }
}
