// create_test.cpp: WinCreateWindow: WM_CREATE with the creation parameter and CREATESTRUCT,
// refusal by a TRUE result, geometry and visibility after creation.
#include "support.h"

#include <cstring>

using namespace pmwintest;

namespace {

using PmwinCreate = PmwinTest;

// The log holds WM_CREATE as soon as Make returns, while WM_PAINT turns up after DrvProcessPending
// has run. Painting is therefore queued work, not part of the creation call.
TEST_F(PmwinCreate, CreateSequenceThenPaint) {
    // Static because the static step tables below store its address on their first pass. The
    // address of an automatic variable could differ when the test is repeated in one process.
    static int ctl;
    HWND w = Make(10, 20, 30, 40, HWND_DESKTOP, WS_VISIBLE, 5, kLogClass, &ctl);
    ASSERT_NE(w, NULLHANDLE);
    static const Step kCreated[] = {
        {0, WM_CREATE, kMp1, reinterpret_cast<uintptr_t>(&ctl), 0},
    };
    EXPECT_TRUE(SequenceIs(kCreated, std::span<const HWND>(&w, 1)));
    DrvProcessPending();
    // The log is not cleared in between, so the expected list starts with the creation step again
    // and adds the paint.
    static const Step kPainted[] = {
        {0, WM_CREATE, kMp1, reinterpret_cast<uintptr_t>(&ctl), 0},
        {0, WM_PAINT, kBoth, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kPainted, std::span<const HWND>(&w, 1)));
}

// The WM_CREATE handler only records what it sees; the checks follow once the call has returned.
// That separates the state during creation from the state afterwards.
TEST_F(PmwinCreate, CreateStructAndStateDuringCreate) {
    CREATESTRUCT seen{};
    RECTL rect{};
    ULONG style = 0;
    HWND parentSeen = 0;
    // Registered for window 0, the handler is not tied to a handle, which is needed here because w
    // has no known handle until its creation is over.
    OnMessage(0, WM_CREATE, [&](HWND hwnd, ULONG, MPARAM, MPARAM mp2) {
        seen = *static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
        WinQueryWindowRect(hwnd, &rect);
        style = WinQueryWindowULong(hwnd, QWL_STYLE);
        parentSeen = WinQueryWindow(hwnd, QW_PARENT);
        return MRFROMLONG(FALSE);
    });
    // This window's own WM_CREATE runs the handler too and fills the four variables. The creation
    // of w below overwrites them, so the checks see the values of w.
    HWND owner = Make(0, 0, 1, 1);
    static int ctl;
    HWND w = WinCreateWindow(HWND_DESKTOP, kLogClass, "Title", WS_VISIBLE | WS_TABSTOP, 3, 4, 50,
                             60, owner, HWND_TOP, 77, &ctl, nullptr);
    ASSERT_NE(w, NULLHANDLE);
    EXPECT_EQ(seen.pCtlData, &ctl);
    EXPECT_EQ(seen.id, 77u);
    EXPECT_EQ(seen.hwndOwner, owner);
    EXPECT_EQ(seen.x, 3);
    EXPECT_EQ(seen.y, 4);
    EXPECT_EQ(seen.cx, 50);
    EXPECT_EQ(seen.cy, 60);
    // The structure carries the style the caller asked for, WS_VISIBLE included, while the style
    // read from the window at the same moment still lacks that bit.
    EXPECT_EQ(seen.flStyle & (WS_VISIBLE | WS_TABSTOP), WS_VISIBLE | WS_TABSTOP);
    EXPECT_STREQ(seen.pszText, "Title");
    EXPECT_STREQ(seen.pszClass, kLogClass);
    // The caller passed the constant HWND_DESKTOP, but the structure holds the real handle of the
    // desktop window.
    EXPECT_EQ(seen.hwndParent, WinQueryDesktopWindow(hab_, 0));
    EXPECT_EQ(rect.xRight, 50) << "the window has its size during WM_CREATE";
    EXPECT_EQ(rect.yTop, 60);
    EXPECT_EQ(style & WS_VISIBLE, 0u) << "visible once WM_CREATE has accepted";
    EXPECT_EQ(parentSeen, WinQueryDesktopWindow(hab_, 0));
    EXPECT_TRUE(WinIsWindowVisible(w));
    EXPECT_EQ(WinQueryWindow(w, QW_OWNER), owner);
}

// Refusal has to clean up more than the window itself: a child made inside the refused WM_CREATE
// must go as well, and the desktop must end up with no top window.
TEST_F(PmwinCreate, TrueFromCreateRefusesTheWindow) {
    HWND refused = 0, child = 0;
    OnMessage(0, WM_CREATE, [&](HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
        // The outer window is created with &ctl and the child without a parameter, so mp1 tells
        // them apart. Without this test the child's WM_CREATE would come down here too and create
        // another child, without end.
        if (!mp1)
            return MRFROMLONG(FALSE); // the child accepts
        refused = hwnd;
        // The parent is still inside its own WM_CREATE at this point, yet its handle already works
        // as a parent.
        child = Make(0, 0, 5, 5, hwnd);
        return MRFROMLONG(TRUE);
    });
    static int ctl;
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, WS_VISIBLE, 0, kLogClass, &ctl);
    EXPECT_EQ(w, NULLHANDLE);
    ASSERT_NE(refused, NULLHANDLE);
    ASSERT_NE(child, NULLHANDLE);
    EXPECT_FALSE(WinIsWindow(hab_, refused));
    EXPECT_FALSE(WinIsWindow(hab_, child));
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), NULLHANDLE) << "nothing is left behind";
    // The refused window never gets WM_DESTROY; the child made meanwhile does.
    const HWND wins[] = {refused, child};
    // The first field of a step is an index into wins: 0 is the refused window, 1 its child.
    static const Step kRefused[] = {
        {0, WM_CREATE, kMp1, reinterpret_cast<uintptr_t>(&ctl), 0},
        {1, WM_CREATE, kMp1, 0, 0},
        {1, WM_DESTROY, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kRefused, wins));
    // WS_VISIBLE was asked for, so a paint left in the queue would be delivered here and show up
    // in the count.
    DrvProcessPending();
    EXPECT_EQ(TheLog().Count(refused, WM_PAINT), 0u);
}

// A window created on top goes before its siblings and one created with HWND_BOTTOM goes after
// them. Creating a, then b, then c at the bottom gives b, a, c from top to bottom.
TEST_F(PmwinCreate, ZOrderOfNewWindows) {
    HWND parent = Make(0, 0, 100, 100);
    HWND a = Make(0, 0, 10, 10, parent);
    HWND b = Make(0, 0, 10, 10, parent);
    HWND c =
        WinCreateWindow(parent, kLogClass, "", 0, 0, 0, 1, 1, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    EXPECT_EQ(WinQueryWindow(a, QW_NEXT), c);
    EXPECT_EQ(WinQueryWindow(parent, QW_BOTTOM), c);
    EXPECT_EQ(WinQueryWindow(c, QW_PREV), a);
    EXPECT_EQ(WinQueryWindow(c, QW_NEXT), NULLHANDLE);
    EXPECT_TRUE(WinIsChild(a, parent));
    EXPECT_FALSE(WinIsChild(parent, a));
    // The enumeration must give the same order as the QW_NEXT links, top first, and then a null
    // handle. The handle it uses has to be ended separately.
    HENUM e = WinBeginEnumWindows(parent);
    EXPECT_EQ(WinGetNextWindow(e), b);
    EXPECT_EQ(WinGetNextWindow(e), a);
    EXPECT_EQ(WinGetNextWindow(e), c);
    EXPECT_EQ(WinGetNextWindow(e), NULLHANDLE);
    EXPECT_TRUE(WinEndEnumWindows(e));
}

TEST_F(PmwinCreate, PresParamsGivenAtCreation) {
    // PRESPARAMS: cb, then {id, cb, bytes} records; a truncated last record is ignored.
    alignas(4) unsigned char block[64] = {};
    ULONG cb = 0;
    // Appends one ULONG behind the leading cb field, hence the offset of 4. The counter covers the
    // records alone, not the field itself.
    auto put = [&](ULONG v) {
        memcpy(block + 4 + cb, &v, 4);
        cb += 4;
    };
    put(PP_BACKGROUNDCOLOR);
    put(4);
    put(0x123456);
    put(PP_FOREGROUNDCOLOR);
    put(40); // claims more bytes than the block holds
    // The length goes in last, when it is known: five values of 4 bytes make 20. The first record
    // takes 12 of them; the second has just its 8 bytes of header, although it claims 40 bytes of
    // data.
    memcpy(block, &cb, 4);
    HWND w =
        WinCreateWindow(HWND_DESKTOP, kLogClass, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, block);
    ASSERT_NE(w, NULLHANDLE);
    ULONG value = 0, id = 0;
    // QPF_NOINHERIT keeps the query to the window itself, so a colour set on an owner could not be
    // mistaken for the one given here. The result is the number of bytes, 4 for one colour.
    EXPECT_EQ(WinQueryPresParam(w, PP_BACKGROUNDCOLOR, 0, &id, 4, &value, QPF_NOINHERIT), 4u);
    EXPECT_EQ(value, 0x123456u);
    EXPECT_EQ(WinQueryPresParam(w, PP_FOREGROUNDCOLOR, 0, &id, 4, &value, QPF_NOINHERIT), 0u);
    EXPECT_EQ(TheLog().Count(w, WM_PRESPARAMCHANGED), 0u) << "no notification at creation";
}

} // namespace
