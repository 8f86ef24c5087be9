// pointer_test.cpp: system pointers, WinSetPointer / WinQueryPointer, and the arrow that
// WinDefWindowProc shows for a window that sets no pointer of its own.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinPointer = PmwinTest;

// The handle of a system pointer equals its SPTR_ number, so the table compares ids with handles
// directly. Ids outside the set, here 0, 1000 and -1, give NULLHANDLE.
TEST_F(PmwinPointer, SystemPointersAreTheirNumbersAndOthersAreRefused) {
    struct Case {
        LONG id;
        HPOINTER expected;
    };
    const Case cases[] = {
        {SPTR_ARROW, SPTR_ARROW},
        {SPTR_SIZEWE, SPTR_SIZEWE},
        {SPTR_SIZENS, SPTR_SIZENS},
        {SPTR_TEXT, SPTR_TEXT},
        {0, NULLHANDLE},
        {1000, NULLHANDLE},
        {-1, NULLHANDLE},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, c.id, FALSE), c.expected) << "id " << c.id;
        // Asking for a copy yields the same handle, so callers can compare it with the SPTR_
        // number either way.
        EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, c.id, TRUE), c.expected) << "copy of " << c.id;
    }
}

TEST_F(PmwinPointer, SetPointerChangesWhatQueryReports) {
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE)));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_SIZEWE));
    // SPTR_SIZEWE is set first so that a refused call which still reset the pointer to the arrow
    // would show in the query below.
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0x12345)) << "not a pointer";
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, NULLHANDLE)) << "not a pointer either";
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_SIZEWE)) << "kept";
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE)));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_ARROW));
}

TEST_F(PmwinPointer, DefaultMouseMoveShowsTheArrowAndAHandledOneKeepsItsShape) {
    HWND plain = Make(0, 0, 50, 20);
    HWND sizer = Make(50, 0, 50, 20);
    // Returning here without calling WinDefWindowProc is what keeps the shape, since the default
    // handling would set the arrow.
    OnMessage(sizer, WM_MOUSEMOVE, [](HWND, ULONG, MPARAM, MPARAM) {
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE));
        return MRFROMLONG(TRUE);
    });
    // x 60 lies in sizer, which spans 50 to 99. It goes first so that the arrow found after the
    // move to x 10, in plain, must be a change.
    DrvPostMouse(WM_MOUSEMOVE, 60, 5, 0);
    DrvProcessPending();
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_SIZEWE));
    DrvPostMouse(WM_MOUSEMOVE, 10, 5, 0);
    DrvProcessPending();
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), static_cast<HPOINTER>(SPTR_ARROW));
    WinDestroyWindow(plain);
    WinDestroyWindow(sizer);
}

} // namespace
