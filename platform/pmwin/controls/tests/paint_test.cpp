// paint_test.cpp: what the controls draw, read from the screen's pels: the frame's border and
// title bar, the wells' background colour, 3-D push buttons, check and radio marks, sunken
// entry fields, and a snapshot of a dialog.
#include "../../dialogs/tests/support.h"

#include <cstdio>
#include <fstream>

using namespace dlgtest;

namespace {

// Fixture that samples single pels through At() and whole areas through CountPels(), comparing
// them with the system colours from Sys().
class PmwinDlgPaint : public DialogTest {
  protected:
    // The size of 0, 0 is ignored because SWP_SIZE is not given. Pending painting must run before
    // a test reads pels from the screen.
    HWND Open() {
        HWND dlg = Load(100);
        WinSetWindowPos(dlg, NULLHANDLE, 40, 30, 0, 0, SWP_MOVE | SWP_SHOW);
        DrvProcessPending();
        return dlg;
    }
    static ULONG Sys(LONG index) {
        return static_cast<ULONG>(WinQuerySysColor(HWND_DESKTOP, index, 0));
    }
    // Pel at window coordinates of hwnd.
    static ULONG At(HWND hwnd, LONG x, LONG y) {
        POINTL pt{x, y};
        // Converts the point in place to screen coordinates, which PelAt() takes. Tests can thus
        // count from a control's own bottom left corner, wherever the dialog stands.
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
        return PelAt(pt.x, pt.y);
    }
    // The rectangle is in the window's own coordinates, so xRight and yTop are its width and
    // height, and the last pel inside is at xRight - 1, yTop - 1.
    static RECTL Rect(HWND hwnd) {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        return r;
    }
};

} // namespace

TEST_F(PmwinDlgPaint, FrameBorderTitleBarAndBackground) {
    HWND dlg = Open();
    const RECTL r = Rect(dlg);
    const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    const LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    EXPECT_EQ(At(dlg, 0, 0), Sys(SYSCLR_WINDOWFRAME));
    EXPECT_EQ(At(dlg, 1, r.yTop / 2), Sys(SYSCLR_BUTTONLIGHT)) << "raised border, left";
    EXPECT_EQ(At(dlg, r.xRight - 2, r.yTop / 2), Sys(SYSCLR_BUTTONDARK)) << "and right";
    // The sample must hit bare title bar, 2 pels below the border; a pel of the title's text would
    // have another colour.
    EXPECT_EQ(At(dlg, r.xRight / 2 + 70, r.yTop - b - 2), Sys(SYSCLR_ACTIVETITLE));
    // Down past the border and the title bar, then 2 pels more, into the client area.
    EXPECT_EQ(At(dlg, b + 1, r.yTop - b - th - 2), Sys(SYSCLR_DIALOGBACKGROUND));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgPaint, WellsShowTheirBackgroundColour) {
    HWND dlg = Open();
    HWND well = Item(dlg, 130);
    const RECTL r = Rect(well);
    // The count must equal width times height: the whole well has the one colour, with no border
    // or text.
    EXPECT_EQ(CountPels(well, r, 0x123456), (r.xRight - r.xLeft) * (r.yTop - r.yBottom));
    LONG rgb = 0xABCDEF;
    WinSetPresParam(well, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
    EXPECT_EQ(At(well, r.xRight / 2, r.yTop / 2), 0xABCDEFu) << "a dropped colour repaints it";
    // Checks the full area, since the sample in the middle would miss old colour left at the
    // edges.
    EXPECT_EQ(CountPels(well, r, 0x123456), 0);
    WinDestroyWindow(dlg);
}

// Cancel: a push button without the default emphasis (dialog 100 names no BS_DEFAULT button,
// so its DID_OK button has it, drawn with a second ring of the frame colour).
TEST_F(PmwinDlgPaint, PushButtonsAreRaisedAndSinkWhilePressed) {
    HWND dlg = Open();
    HWND cancel = Item(dlg, DID_CANCEL);
    const RECTL r = Rect(cancel);
    // y grows upwards: 0, 0 is the bottom left corner and 1, yTop - 2 is one pel in from the top
    // left.
    EXPECT_EQ(At(cancel, 0, 0), Sys(SYSCLR_WINDOWFRAME)) << "outline";
    EXPECT_EQ(At(cancel, 1, r.yTop - 2), Sys(SYSCLR_BUTTONLIGHT)) << "lit top left";
    EXPECT_EQ(At(cancel, r.xRight - 2, 1), Sys(SYSCLR_BUTTONDARK)) << "dark bottom right";
    EXPECT_EQ(At(cancel, 4, r.yTop / 2), Sys(SYSCLR_BUTTONMIDDLE)) << "face";
    HWND ok = Item(dlg, DID_OK);
    // The extra ring pushes the raised edge one pel inwards, so the light pel that Cancel has at
    // 1, yTop - 2 is at 2, yTop - 3 here.
    EXPECT_EQ(At(ok, 1, Rect(ok).yTop - 2), Sys(SYSCLR_WINDOWFRAME)) << "the default's second ring";
    EXPECT_EQ(At(ok, 2, Rect(ok).yTop - 3), Sys(SYSCLR_BUTTONLIGHT)) << "lit inside it";
    // Sets the pressed look by message, with no mouse involved; the pel that was light above must
    // now be dark.
    WinSendMsg(cancel, BM_SETHILITE, MPFROMSHORT(TRUE), MPVOID);
    EXPECT_EQ(At(cancel, 1, r.yTop - 2), Sys(SYSCLR_BUTTONDARK)) << "pressed: no light edge";
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgPaint, CheckAndRadioMarksFollowTheState) {
    HWND dlg = Open();
    const ULONG mark = Sys(SYSCLR_WINDOWTEXT);
    for (ULONG id : {110u, 120u}) {
        HWND b = Item(dlg, id);
        const RECTL r = Rect(b);
        // Only a strip at the left, at most 16 pels wide, is counted, which keeps out pels of the
        // same colour farther right.
        const RECTL box{0, 0, std::min<LONG>(r.yTop, 16), r.yTop};
        const int before = CountPels(b, box, mark);
        WinSendMsg(b, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        const int checked = CountPels(b, box, mark);
        // The unchecked button may already have pels of this colour, so the counts are compared
        // with before: a mark must add at least 5, and unchecking must remove exactly what was
        // added.
        EXPECT_GT(checked, before + 4) << id;
        WinSendMsg(b, BM_SETCHECK, MPFROMSHORT(0), MPVOID);
        EXPECT_EQ(CountPels(b, box, mark), before) << id;
    }
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgPaint, EntryFieldsWithMarginAreSunken) {
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    const RECTL r = Rect(field);
    // The reverse of a raised button: the dark edge is at the top left and the light one at the
    // bottom right.
    EXPECT_EQ(At(field, 0, r.yTop - 1), Sys(SYSCLR_BUTTONDARK)) << "dark top left";
    EXPECT_EQ(At(field, r.xRight - 1, 0), Sys(SYSCLR_BUTTONLIGHT)) << "light bottom right";
    EXPECT_EQ(At(field, r.xRight / 2, r.yTop / 2), Sys(SYSCLR_ENTRYFIELD));
    HWND plain = Item(dlg, 103);
    EXPECT_EQ(At(plain, 0, Rect(plain).yTop - 1), Sys(SYSCLR_ENTRYFIELD)) << "no margin: no edge";
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgPaint, HiddenControlsLeaveTheirPlace) {
    HWND dlg = Open();
    HWND mle = Item(dlg, 104);
    const RECTL r = Rect(mle);
    EXPECT_EQ(At(mle, r.xRight / 2, r.yTop / 2), Sys(SYSCLR_ENTRYFIELD));
    WinShowWindow(mle, FALSE);
    // The rectangle still fits, since hiding does not move the window. The dialog must have
    // repainted the uncovered area in its own background.
    EXPECT_EQ(At(mle, r.xRight / 2, r.yTop / 2), Sys(SYSCLR_DIALOGBACKGROUND));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgPaint, SnapshotOfTheDialog) {
    HWND dlg = Open();
    const std::string file = ::testing::TempDir() + "pmwin_dialog_snapshot.png";
    // Nothing below makes sense without the file, so a failure ends the test here.
    ASSERT_TRUE(DrvSnapshotWindow(dlg, file.c_str()));
    std::ifstream in(file, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the length and type of the IHDR chunk, 4 bytes
    // each, so the width is at 16 and the height at 20. The zeroed buffer makes a short read fail
    // the size checks.
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char *>(head), sizeof head);
    // PNG numbers are big-endian: 00 00 01 2C gives 300. Each byte is widened to ULONG before its
    // shift, because a byte of 0x80 or more shifted by 24 would not fit an int.
    auto be32 = [&](int at) {
        return (ULONG(head[at]) << 24) | (ULONG(head[at + 1]) << 16) | (ULONG(head[at + 2]) << 8) |
               head[at + 3];
    };
    const RECTL r = Rect(dlg);
    EXPECT_EQ(be32(16), static_cast<ULONG>(r.xRight)) << "PNG width";
    EXPECT_EQ(be32(20), static_cast<ULONG>(r.yTop)) << "PNG height";
    std::remove(file.c_str());
    WinDestroyWindow(dlg);
}
