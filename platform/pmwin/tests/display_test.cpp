// display_test.cpp: what the window manager tells a live display through its table: each
// change of the pointer's shape and of the capture window, on a stand-in display built on the
// headless table.
#include "../backend.h"
#include "support.h"

#include <vector>

using namespace pmwintest;

namespace {

// The records are at file scope because the table's callbacks capture nothing and so cannot reach
// the fixture's members. SetUp empties them, or one test's entries would count in the next.
std::vector<HPOINTER> shapesTold;
std::vector<HWND> capturesTold;

class PmwinDisplayTable : public PmwinTest {
  protected:
    void SetUp() override {
        PmwinTest::SetUp();
        shapesTold.clear();
        capturesTold.clear();
        // Starts from a copy of the headless table, so all but the two callbacks replaced below
        // behave as without a display.
        display_ = pmwin::HeadlessBackend();
        display_.pointerShape = [](HPOINTER hptr) { shapesTold.push_back(hptr); };
        display_.captureChanged = [](HWND hwnd) { capturesTold.push_back(hwnd); };
        // The window manager is given the address of the member, so display_ must stay in place
        // until TearDown takes it away again.
        pmwin::SetStandInDisplay(&display_);
    }
    void TearDown() override {
        // Comes before the base class's clean-up, so that nothing done there is reported to this
        // display.
        pmwin::SetStandInDisplay(nullptr);
        PmwinTest::TearDown();
    }

  private:
    pmwin::Backend display_{};
};

HPOINTER Sys(LONG id) {
    return WinQuerySysPointer(HWND_DESKTOP, id, FALSE);
}

TEST_F(PmwinDisplayTable, TheDisplayIsToldEachNewPointerShapeOnce) {
    // Whether this call is told depends on the shape set before it, hence the clearing right
    // after.
    WinSetPointer(HWND_DESKTOP, Sys(SPTR_ARROW)); // the shape every case starts from
    shapesTold.clear();
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, Sys(SPTR_SIZEWE)));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, Sys(SPTR_SIZEWE))) << "the same shape again";
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0x12345)) << "not a pointer";
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, Sys(SPTR_TEXT)));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, Sys(SPTR_ARROW)));
    // Four calls succeed but only three are told: repeating a shape returns TRUE without a report.
    // The system pointers' handles compare equal to their SPTR_ ids here.
    const std::vector<HPOINTER> expected{SPTR_SIZEWE, SPTR_TEXT, SPTR_ARROW};
    EXPECT_EQ(shapesTold, expected);
}

TEST_F(PmwinDisplayTable, AMouseMoveThatKeepsTheArrowTellsNothing) {
    HWND plain = Make(0, 0, 50, 20);
    // With the arrow already set, a move over a plain window asks for the shape that is showing,
    // and this must not reach the display.
    WinSetPointer(HWND_DESKTOP, Sys(SPTR_ARROW));
    shapesTold.clear();
    DrvPostMouse(WM_MOUSEMOVE, 10, 5, 0);
    DrvProcessPending();
    EXPECT_TRUE(shapesTold.empty()) << shapesTold.size() << " shapes told";
    WinDestroyWindow(plain);
}

TEST_F(PmwinDisplayTable, TheDisplayIsToldEachChangeOfTheCaptureWindow) {
    HWND a = Make(0, 0, 50, 50);
    HWND b = Make(100, 100, 50, 50);
    HWND child = Make(5, 5, 10, 10, b);
    struct Case {
        const char *name;
        std::function<void()> act;
        std::vector<HWND> told;
    };
    // The cases run in order and build on each other: the second moves the capture that the first
    // set, and the fourth needs the third's release. The last destroys b, so a case that uses b
    // has to stand before it.
    const Case cases[] = {
        {"set", [&] { WinSetCapture(HWND_DESKTOP, a); }, {a}},
        {"moved to another window", [&] { WinSetCapture(HWND_DESKTOP, b); }, {b}},
        {"released", [&] { WinSetCapture(HWND_DESKTOP, NULLHANDLE); }, {NULLHANDLE}},
        {"released when none holds it", [&] { WinSetCapture(HWND_DESKTOP, NULLHANDLE); }, {}},
        {"released through HWND_DESKTOP",
         [&] {
             WinSetCapture(HWND_DESKTOP, a);
             WinSetCapture(HWND_DESKTOP, HWND_DESKTOP);
         },
         {a, NULLHANDLE}},
        {"refused for no window", [&] { WinSetCapture(HWND_DESKTOP, 0x80007777); }, {}},
        {"its window's parent destroyed",
         [&] {
             // The capture is held by the child, not by the window being destroyed, so the release
             // has to come from the child going down with its parent.
             WinSetCapture(HWND_DESKTOP, child);
             WinDestroyWindow(b);
         },
         {child, NULLHANDLE}},
    };
    for (const Case &c : cases) {
        // Clearing for each case means that told lists only that case's own changes, and an empty
        // list means the display heard nothing.
        capturesTold.clear();
        c.act();
        EXPECT_EQ(capturesTold, c.told) << c.name;
    }
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    WinDestroyWindow(a);
}

} // namespace
