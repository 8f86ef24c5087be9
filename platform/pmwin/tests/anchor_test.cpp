// anchor_test.cpp: anchor blocks, queues, the last error, and 32-bit window handles.
#include "support.h"

#include <cstdio>

using namespace pmwintest;

namespace {

using PmwinAnchor = PmwinTest;

// The fixture has already initialized this thread, so the second call must return the same block.
// The desktop check afterwards shows that the outer initialization is still in force.
TEST_F(PmwinAnchor, SecondInitializeOnTheThreadSharesTheAnchorBlock) {
    HAB again = WinInitialize(0);
    EXPECT_EQ(again, hab_);
    EXPECT_TRUE(WinTerminate(again)) << "the inner terminate only drops the count";
    EXPECT_TRUE(WinIsWindow(hab_, WinQueryDesktopWindow(hab_, NULLHANDLE)));
}

TEST_F(PmwinAnchor, OneQueuePerThread) {
    EXPECT_EQ(WinCreateMsgQueue(hab_, 0), NULLHANDLE);
    // The refused queue must leave an error. The first read takes it, so the order of these two
    // lines matters.
    EXPECT_NE(WinGetLastError(hab_), 0u);
    EXPECT_EQ(WinGetLastError(hab_), 0u) << "reading the error clears it";
}

TEST_F(PmwinAnchor, DesktopIsTheParentOfTopLevelWindows) {
    HWND desktop = WinQueryDesktopWindow(hab_, NULLHANDLE);
    ASSERT_NE(desktop, NULLHANDLE);
    EXPECT_NE(desktop, HWND_DESKTOP) << "a real handle, not the pseudo handle";
    HWND w = Make(0, 0, 10, 10);
    EXPECT_EQ(WinQueryWindow(w, QW_PARENT), desktop);
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(HWND_DESKTOP, &r));
    // The desktop's rectangle and the system values must agree on the test screen, 320 by 240.
    EXPECT_EQ(r.xRight, 320);
    EXPECT_EQ(r.yTop, 240);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 320);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 240);
}

TEST_F(PmwinAnchor, BadHandlesFailWithAnError) {
    EXPECT_FALSE(WinIsWindow(hab_, 0x80001234));
    EXPECT_EQ(WinSendMsg(0x80001234, WM_USER, MPVOID, MPVOID), MRESULT(0));
    // Read straight after the failed send, before another failing call can replace the error.
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab_)), PMERR_INVALID_HWND);
    EXPECT_FALSE(WinPostMsg(0x12345678, WM_USER, MPVOID, MPVOID));
    EXPECT_FALSE(WinDestroyWindow(HWND_DESKTOP));
}

TEST_F(PmwinAnchor, HandlePrintedAsEightHexDigitsReadsBack) {
    HWND w = Make(0, 0, 10, 10);
    char text[16];
    // The cast matches %lX where long is wider than the handle. Eight digits suffice because the
    // handle has 32 bits.
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(w));
    EXPECT_EQ(std::string(text).size(), 8u);
    unsigned long back = 0;
    ASSERT_EQ(std::sscanf(text, "%lx", &back), 1);
    EXPECT_EQ(static_cast<HWND>(back), w);
    // The address of text serves only as a recognizable pointer to store and compare.
    ASSERT_TRUE(WinSetWindowPtr(static_cast<HWND>(back), QWL_USER, text));
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), text);
    EXPECT_GT(w, HWND_THREADCAPTURE) << "never one of the pseudo handles";
}

// The old handle must stay dead even after a new window has been created, so code that kept it
// cannot reach the newcomer.
TEST_F(PmwinAnchor, StaleHandleNeverNamesANewerWindow) {
    HWND first = Make(0, 0, 10, 10);
    ASSERT_TRUE(WinDestroyWindow(first));
    HWND second = Make(0, 0, 10, 10);
    ASSERT_NE(second, NULLHANDLE);
    EXPECT_NE(second, first) << "the slot is reused with a new generation";
    EXPECT_FALSE(WinIsWindow(hab_, first));
    EXPECT_TRUE(WinIsWindow(hab_, second));
}

TEST_F(PmwinAnchor, DestroyingTheQueueDestroysItsWindows) {
    HWND w = Make(0, 0, 10, 10);
    HWND child = Make(0, 0, 5, 5, w);
    // Cleared after both windows exist, so the two entries expected below are one WM_DESTROY for
    // the parent and one for the child.
    TheLog().Clear();
    TheLog().Only({WM_DESTROY});
    ASSERT_TRUE(WinDestroyMsgQueue(hmq_));
    // The member must not go on naming a queue that has been destroyed.
    hmq_ = NULLHANDLE;
    EXPECT_FALSE(WinIsWindow(hab_, w));
    EXPECT_FALSE(WinIsWindow(hab_, child));
    EXPECT_EQ(TheLog().Entries().size(), 2u);
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, kLogClass, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr,
                              nullptr),
              NULLHANDLE)
        << "no queue, no windows";
}

} // namespace
