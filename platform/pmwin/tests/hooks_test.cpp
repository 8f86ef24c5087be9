// hooks_test.cpp: HK_HELP hooks: the chain's order (newest first, the queue's before the
// system's), its end at the first TRUE, release, and a help request from a message box.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinHook = PmwinTest;

// Installs help hooks, triggers a help request and checks which hooks ran, in what order and with
// what arguments. HelpHook is a template so that each number gives a separate function to install;
// it appends to calls and returns its entry of answers, which decides whether the chain goes on.
// Both are shared by the tests, so PmwinHookChain resets them before each one. WM_HELP is sent,
// not posted, so calls is complete once WinSendMsg returns.
struct Call {
    int hook;
    HAB hab;
    SHORT mode;
    USHORT topic;
    USHORT subtopic;
    RECTL rect;
};
std::vector<Call> calls;
BOOL answers[4];

template <int N> BOOL EXPENTRY HelpHook(HAB hab, SHORT mode, USHORT topic, USHORT sub, PRECTL r) {
    // The rectangle is copied so that it can be read after the hook returns; a null pointer is
    // recorded as all zeros.
    calls.push_back(Call{N, hab, mode, topic, sub, r ? *r : RECTL{}});
    return answers[N];
}

PFN AsPfn(PFNHELPHOOK p) {
    // The same hook gives the same PFN each time, which lets WinReleaseHook find what WinSetHook
    // installed.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)(void)>(p));
}

class PmwinHookChain : public PmwinTest {
  protected:
    void SetUp() override {
        PmwinTest::SetUp();
        calls.clear();
        for (BOOL &a : answers)
            a = FALSE;
    }
};

TEST_F(PmwinHookChain, NewestFirstUntilOneReturnsTrue) {
    ASSERT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<0>), 0));
    ASSERT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<1>), 0));
    ASSERT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<2>), 0));
    // Hook 2 runs first and returns FALSE, hook 1 ends the chain, and hook 0 is not reached: two
    // calls.
    answers[1] = TRUE;
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, WS_VISIBLE, 1234);
    WinSendMsg(w, WM_HELP, MPFROMSHORT(1234), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].hook, 2);
    EXPECT_EQ(calls[1].hook, 1);
    EXPECT_EQ(calls[0].mode, HLPM_WINDOW);
    EXPECT_EQ(calls[0].topic, 1234);
}

TEST_F(PmwinHookChain, QueueHooksBeforeSystemHooksAndRelease) {
    ASSERT_TRUE(WinSetHook(hab_, hmq_, HK_HELP, AsPfn(HelpHook<0>), 0));
    ASSERT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<1>), 7));
    // HMQ_CURRENT names the same queue as hmq_ here, so hook 2 is the newest of that queue's chain
    // and runs before hook 0. Hook 1 is newer than hook 0 but comes last, as a system hook.
    ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_HELP, AsPfn(HelpHook<2>), 0));
    HWND w = Make(0, 0, 10, 10);
    WinSendMsg(w, WM_HELP, MPFROMSHORT(1), MPVOID);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].hook, 2);
    EXPECT_EQ(calls[1].hook, 0);
    EXPECT_EQ(calls[2].hook, 1);
    EXPECT_FALSE(WinReleaseHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<1>), 0))
        << "the module handle must match";
    ASSERT_TRUE(WinReleaseHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<1>), 7));
    ASSERT_TRUE(WinReleaseHook(hab_, hmq_, HK_HELP, AsPfn(HelpHook<2>), 0));
    // Already released by the line before, so there is nothing left to find.
    EXPECT_FALSE(WinReleaseHook(hab_, hmq_, HK_HELP, AsPfn(HelpHook<2>), 0));
    calls.clear();
    WinSendMsg(w, WM_HELP, MPFROMSHORT(1), MPVOID);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hook, 0);
}

TEST_F(PmwinHookChain, HelpOfAControlGoesToItsOwner) {
    ASSERT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<0>), 0));
    HWND owner = Make(0, 0, 10, 10);
    HWND child = Make(0, 0, 5, 5, owner, WS_VISIBLE, 9, kLogClass, nullptr, owner);
    WinSendMsg(child, WM_HELP, MPFROMSHORT(9), MPVOID);
    EXPECT_EQ(TheLog().Count(owner, WM_HELP), 1u);
    // One call, not two: the child passes the request on without running the hooks itself.
    ASSERT_EQ(calls.size(), 1u);
}

TEST_F(PmwinHookChain, MessageBoxHelpPressReachesTheHooks) {
    ASSERT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_HELP, AsPfn(HelpHook<0>), 0));
    answers[0] = TRUE;
    HWND owner = Make(0, 0, 10, 10);
    // This answers Help whenever it is asked, yet the box must still end with OK, since Help is a
    // request and not a result.
    DrvSetMsgBoxProc([](PVOID, PDRVMSGBOXINFO) -> ULONG { return DRV_MBANSWER_HELP; }, nullptr);
    ULONG r = WinMessageBox(HWND_DESKTOP, owner, "Something failed.", "Title", 1004,
                            MB_OK | MB_INFORMATION | MB_HELP | MB_MOVEABLE);
    EXPECT_EQ(r, ULONG(MBID_OK)) << "Help first, then OK";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hab, hab_);
    EXPECT_EQ(calls[0].mode, HLPM_WINDOW);
    EXPECT_EQ(calls[0].topic, 1004) << "the box's window id is the topic";
    EXPECT_EQ(calls[0].subtopic, 0);
    EXPECT_GT(calls[0].rect.xRight, calls[0].rect.xLeft) << "the box's rectangle";
    // A box without a Help button cannot ask for help.
    calls.clear();
    // The same proc is still installed, so only the absent MB_HELP keeps the hook from being
    // called.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "x", "y", 5, MB_OK), ULONG(MBID_OK));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PmwinHook, OtherHookTypesAreKeptButBadOnesRefused) {
    EXPECT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_INPUT, AsPfn(HelpHook<0>), 0));
    EXPECT_TRUE(WinReleaseHook(hab_, NULLHANDLE, HK_INPUT, AsPfn(HelpHook<0>), 0));
    EXPECT_FALSE(WinSetHook(hab_, NULLHANDLE, HK_HELP, nullptr, 0));
    // No queue has this handle, so the hook is refused and not put in the system's chain.
    EXPECT_FALSE(WinSetHook(hab_, 0x10009999, HK_HELP, AsPfn(HelpHook<0>), 0));
}

} // namespace
