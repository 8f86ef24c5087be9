// load_test.cpp: WinLoadDlg: dialog units in pels from the dialog font, the frame around the
// template's rectangle, the controls in template order with their classes, texts, styles and
// presentation parameters, WM_INITDLG first with the creation parameter, refused templates.
#include "support.h"

using namespace dlgtest;

namespace {

class PmwinDlgLoad : public DialogTest {};

// Child positions count from the parent's lower left corner, frame positions from the desktop's.
// The zeroed SWP keeps a failed query from yielding stray values, so a missing control shows up as
// a mismatch.
SWP PosOf(HWND hwnd) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    return swp;
}

// Walks the immediate children from the top of the z-order down, the order that the template test
// compares with. The enumeration handle has to be ended here, since callers get just the collected
// windows.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    HENUM e = WinBeginEnumWindows(parent);
    for (HWND h; (h = WinGetNextWindow(e)) != NULLHANDLE;)
        out.push_back(h);
    WinEndEnumWindows(e);
    return out;
}

// Public window classes come back as a number sign and digits, such as "#3" for a button and "#1"
// for a frame, so the tests compare with those strings.
std::string ClassOf(HWND hwnd) {
    char name[32] = "";
    WinQueryClassName(hwnd, sizeof name, name);
    return name;
}

} // namespace

// Expected places are computed from the font's measured units instead of fixed pel counts, so the
// test holds for whatever default font is in use. The asserts on cw and ch stop it early, because
// with zero units the sizes would prove nothing.
TEST_F(PmwinDlgLoad, DialogUnitsBecomePelsOfTheDialogFont) {
    const Units u = UnitsOf(nullptr);
    ASSERT_GT(u.cw, 0);
    ASSERT_GT(u.ch, 0);
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    const LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    SWP f = PosOf(dlg);
    EXPECT_EQ(f.x, u.X(10));
    EXPECT_EQ(f.y, u.Y(20));
    EXPECT_EQ(f.cx, u.X(200) + 2 * b) << "the template's rectangle lies inside the border";
    EXPECT_EQ(f.cy, u.Y(120) + 2 * b + th) << "and below the title bar";
    struct Case {
        ULONG id;
        LONG x, y, cx, cy; // dialog units
        bool margin;       // ES_MARGIN: half a character wide, a quarter high around it
    };
    // 102 is the row with a margin. With cw 8 and ch 16, mx and my are both 4: its left edge is
    // expected at b + X(50) - 4 and its width at X(60) + 8, so the text area keeps the template's
    // rectangle and the margin grows outwards.
    const Case cases[] = {
        {101, 8, 100, 40, 8, false},   {102, 50, 100, 60, 8, true}, {103, 120, 100, 70, 8, false},
        {104, 8, 60, 150, 36, false},  {110, 8, 28, 50, 10, false}, {130, 170, 60, 20, 16, false},
        {DID_OK, 6, 4, 40, 14, false},
    };
    for (const Case &c : cases) {
        SWP s = PosOf(Item(dlg, c.id));
        const LONG mx = c.margin ? u.cw / 2 : 0, my = c.margin ? u.ch / 4 : 0;
        EXPECT_EQ(s.x, b + u.X(c.x) - mx) << c.id;
        // The title bar height is missing here on purpose: y grows upwards from the lower edge, so
        // the bar at the top adds to the frame's height without shifting the controls.
        EXPECT_EQ(s.y, b + u.Y(c.y) - my) << c.id;
        EXPECT_EQ(s.cx, u.X(c.cx) + 2 * mx) << c.id;
        EXPECT_EQ(s.cy, u.Y(c.cy) + 2 * my) << c.id;
    }
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgLoad, TheDialogsOwnFontSetsItsUnits) {
    const Units small = UnitsOf(nullptr);
    const Units large = UnitsOf("20.Helv");
    // Without a real difference between the two fonts, the checks below could pass even if the
    // dialog were measured with the default font.
    ASSERT_GT(large.ch, small.ch);
    HWND dlg = Load(400);
    ASSERT_NE(dlg, NULLHANDLE);
    const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    SWP f = PosOf(dlg);
    EXPECT_EQ(f.cx, large.X(100) + 2 * b);
    EXPECT_EQ(f.cy, large.Y(40) + 2 * b) << "no title bar without FCF_TITLEBAR";
    SWP s = PosOf(Item(dlg, 401));
    EXPECT_EQ(s.x, b + large.X(8));
    EXPECT_EQ(s.y, b + large.Y(16));
    EXPECT_EQ(s.cx, large.X(40));
    EXPECT_EQ(s.cy, large.Y(8));
    WinDestroyWindow(dlg);
}

// The owner stands at (100, 50), so dialog 100 with its template position (10, 20) is expected at
// 100 + X(10), 50 + Y(20). Dialog 400 gets the same owner but must land at the desktop's origin.
TEST_F(PmwinDlgLoad, PlacedFromTheOwnerUnlessScreenAligned) {
    const Units u = UnitsOf(nullptr);
    HWND owner = PlainWindow(HWND_DESKTOP, 100, 50, 300, 200);
    HWND dlg = Load(100, nullptr, owner);
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_EQ(PosOf(dlg).x, 100 + u.X(10));
    EXPECT_EQ(PosOf(dlg).y, 50 + u.Y(20));
    EXPECT_EQ(WinQueryWindow(dlg, QW_OWNER), owner);
    // The query returns the desktop's actual window handle, not the HWND_DESKTOP constant that was
    // passed to the load, so the comparison needs WinQueryDesktopWindow.
    EXPECT_EQ(WinQueryWindow(dlg, QW_PARENT), WinQueryDesktopWindow(hab_, NULLHANDLE));
    HWND aligned = Load(400, nullptr, owner);
    ASSERT_NE(aligned, NULLHANDLE);
    EXPECT_EQ(PosOf(aligned).x, 0) << "FS_SCREENALIGN";
    EXPECT_EQ(PosOf(aligned).y, 0);
    WinDestroyWindow(aligned);
    WinDestroyWindow(dlg);
    WinDestroyWindow(owner);
}

TEST_F(PmwinDlgLoad, ControlsFollowTheTemplateInOrderClassTextAndStyle) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    struct Case {
        USHORT id;
        const char *cls;
        const char *text;
        ULONG style; // bits that must be set
    };
    // The style column lists a minimum: bits beyond it are accepted. It cannot demand that a bit
    // is clear, which is why the hidden button 140 gets its own WS_VISIBLE check after the loop.
    // The group box has id 0xFFFF, which is -1 in 16 bits.
    const Case cases[] = {
        {101, "#5", "~Name", SS_TEXT | DT_MNEMONIC | WS_VISIBLE},
        {102, "#6", "", ES_MARGIN | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
        {103, "#6", "", ES_RIGHT | WS_TABSTOP},
        {104, "#10", "", MLS_BORDER | MLS_VSCROLL | WS_GROUP | WS_TABSTOP},
        {105, "#10", "", MLS_WORDWRAP | WS_TABSTOP},
        {110, "#3", "~Check", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP},
        {111, "#3", "Check 2", BS_AUTOCHECKBOX | WS_TABSTOP},
        {120, "#3", "One", BS_AUTORADIOBUTTON | WS_GROUP},
        {121, "#3", "Two", BS_AUTORADIOBUTTON},
        {122, "#3", "Three", BS_AUTORADIOBUTTON},
        {130, "#5", "", SS_TEXT | DT_CENTER},
        {DID_OK, "#3", "OK", WS_GROUP | WS_TABSTOP},
        {DID_CANCEL, "#3", "Cancel", WS_TABSTOP},
        {140, "#3", "Hidden", WS_TABSTOP},
        {0xFFFF, "#5", "Box", SS_GROUPBOX | WS_GROUP},
    };
    std::vector<HWND> kids = Children(dlg);
    // This has to be an ASSERT: the loop uses the child's index to pick a row, and a surplus child
    // would read past the end of the table.
    ASSERT_EQ(kids.size(), std::size(cases)) << "top child first: template order";
    for (size_t i = 0; i < kids.size(); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(WinQueryWindowUShort(kids[i], QWS_ID), c.id) << i;
        EXPECT_EQ(ClassOf(kids[i]), c.cls) << c.id;
        EXPECT_EQ(TextOf(kids[i]), c.text) << c.id;
        EXPECT_EQ(WinQueryWindowULong(kids[i], QWL_STYLE) & c.style, c.style) << c.id;
        EXPECT_EQ(WinQueryWindow(kids[i], QW_OWNER), dlg) << c.id;
    }
    EXPECT_FALSE(WinQueryWindowULong(Item(dlg, 140), QWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(ClassOf(dlg), "#1");
    EXPECT_EQ(TextOf(dlg), "Test dialog");
    EXPECT_EQ(WinQueryWindowUShort(dlg, QWS_ID), 100);
    EXPECT_FALSE(WinIsWindowVisible(dlg)) << "a template without WS_VISIBLE loads hidden";
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgLoad, PresentationParametersOfTheTemplate) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    LONG rgb = 0;
    ULONG found = 0;
    // The return value is the number of bytes stored, so a colour that is present gives sizeof rgb
    // and an absent one gives 0. QPF_NOINHERIT keeps a colour set on an owner from being reported
    // as the control's own.
    EXPECT_EQ(WinQueryPresParam(Item(dlg, 130), PP_BACKGROUNDCOLOR, 0, &found, sizeof rgb, &rgb,
                                QPF_NOINHERIT),
              sizeof rgb);
    EXPECT_EQ(rgb, 0x123456);
    EXPECT_EQ(WinQueryPresParam(Item(dlg, 101), PP_BACKGROUNDCOLOR, 0, &found, sizeof rgb, &rgb,
                                QPF_NOINHERIT),
              0u);
    WinDestroyWindow(dlg);
}

// The recording procedure logs a message before handling it, so the first entry shows what the
// dialog really received first. The parameter is compared by address: mp2 must be the very pointer
// given to Load.
TEST_F(PmwinDlgLoad, InitDlgComesFirstWithTheCreationParameter) {
    int param = 42;
    HWND dlg = Load(100, &param);
    ASSERT_NE(dlg, NULLHANDLE);
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received()[0].msg, static_cast<ULONG>(WM_INITDLG)) << Describe(Received());
    EXPECT_EQ(Received()[0].hwnd, dlg);
    EXPECT_EQ(Received()[0].mp2, reinterpret_cast<uintptr_t>(&param));
    EXPECT_EQ(Received()[0].mp1, static_cast<uintptr_t>(Item(dlg, 102)))
        << "the first tab item is to get the focus";
    EXPECT_EQ(Only({WM_INITDLG}).size(), 1u);
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgLoad, RefusedTemplatesLeaveNoWindow) {
    struct Case {
        ULONG id;
        const char *what;
    };
    const Case cases[] = {
        {999, "no such resource"},
        {500, "a control of an unknown class"},
        {700, "too short for a header"},
        {701, "items outside the template"},
    };
    // The count of desktop children is taken before the first attempt, so a half-built dialog left
    // behind by a failed load raises it.
    const size_t before = Children(HWND_DESKTOP).size();
    for (const Case &c : cases) {
        // Reading the error also resets it, so the code checked below must come from this round's
        // load and not from an earlier one.
        WinGetLastError(hab_);
        EXPECT_EQ(Load(c.id), NULLHANDLE) << c.what;
        EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab_)), PMERR_RESOURCE_NOT_FOUND) << c.what;
        EXPECT_EQ(Children(HWND_DESKTOP).size(), before) << c.what;
        // The record is not cleared between rounds, so a WM_INITDLG from an earlier refused
        // template would show here too.
        EXPECT_TRUE(Only({WM_INITDLG}).empty()) << c.what;
    }
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, NULLHANDLE, RecordingDlgProc, NULLHANDLE, 999, nullptr),
              static_cast<ULONG>(DID_ERROR));
}

// No loop runs in this test: both the visibility and the focus on 301 must come from the load
// itself, unlike dialog 100, which loads hidden.
TEST_F(PmwinDlgLoad, AVisibleTemplateShowsAtOnceWithTheFocus) {
    HWND dlg = Load(300);
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, 301));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgLoad, CentringAsTheHostDoesIt) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    RECTL desk;
    WinQueryWindowRect(WinQueryWindow(dlg, QW_PARENT), &desk);
    SWP swp = PosOf(dlg);
    const SWP okBefore = PosOf(Item(dlg, DID_OK));
    // SWP_MOVE alone makes the call ignore the zero width and height. On a desktop 640 wide, a
    // dialog 300 wide goes to x = 170.
    ASSERT_TRUE(WinSetWindowPos(dlg, NULLHANDLE, (desk.xRight - swp.cx) / 2,
                                (desk.yTop - swp.cy) / 2, 0, 0, SWP_MOVE));
    SWP now = PosOf(dlg);
    EXPECT_EQ(now.x, (desk.xRight - swp.cx) / 2);
    EXPECT_EQ(now.y, (desk.yTop - swp.cy) / 2);
    EXPECT_EQ(now.cx, swp.cx);
    const SWP okAfter = PosOf(Item(dlg, DID_OK));
    EXPECT_EQ(okAfter.x, okBefore.x) << "controls keep their places in the dialog";
    EXPECT_EQ(okAfter.y, okBefore.y);
    WinDestroyWindow(dlg);
}
