// resources_test.cpp: the resources compiled into the product module: string table, the
// built-in picture 1024 and the settings dialog 1000 with its controls in template order.
#include "support.h"

#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace quavlet_test;

namespace {

// The module is loaded at the first call and stays loaded until the process ends. The tests below
// therefore share one handle, and no test may unload it.
Loaded &Module() {
    static Loaded module(ModuleFile());
    return module;
}

// EXPECT rather than ASSERT, because ASSERT can't return from a function with a result. A file
// that does not open is reported here and gives an empty vector, which then fails the caller's
// size check.
std::vector<unsigned char> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    // The two iterators select the vector's range constructor. Together with the binary mode
    // above, this takes the bytes over without any newline translation.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// The ids with a null text guard the edges and the gap of the table. String resources are stored
// in bundles of 16 ids: 992 to 1007 share one bundle and 1008 begins the next, so 992, 999 and
// 1003 to 1005 probe unused places of a bundle that does exist.
TEST(QuavletResources, StringTableTexts) {
    struct Case {
        ULONG id;
        const char *text; // null: not in the table
    } cases[] = {
        {1000, "REXX Kymo"},
        {1001, "An interpreter error occured while executing the double click script.  The error "
               "code was %d.  You can find more information on this error in the REXX "
               "Information online guide."},
        {1002, "An interpreter error occured while executing the script.  The error code was %d.  "
               "You can find more information on this error in the REXX Information online "
               "guide.  The gauge is stopped.  To restart it, you must fix the script."},
        {1006, "An instance of this script is already running.  Please wait for its completion "
               "before running it again."},
        {1007, "Line %d of %d  Column %d"},
        {992, nullptr},
        {999, nullptr},
        {1003, nullptr},
        {1004, nullptr},
        {1005, nullptr},
        {1008, nullptr},
    };
    for (const Case &c : cases) {
        // The same size as QUAVLET_TEXTSIZE, the buffer LoadTexts uses, so a text that arrives
        // whole here is not cut there either.
        CHAR achText[500];
        LONG cch = WinLoadString(Anchor(), Module().handle(), c.id, sizeof achText, achText);
        // An id without a string must give length 0, since LoadTexts takes a length of 0 or less
        // as the sign to put the missing-string text in its place.
        if (c.text == nullptr) {
            EXPECT_EQ(cch, 0) << c.id;
        } else {
            // The returned length leaves out the terminator, so it is compared with strlen
            // directly.
            EXPECT_EQ(cch, (LONG)strlen(c.text)) << c.id;
            EXPECT_STREQ(achText, c.text) << c.id;
        }
    }
}

// The picture's bytes, built by hand: an OS/2 1.x bitmap file of 2 x 2 pels, 4 bits per pel.
// clang-format off
static const unsigned char ExpectedPicture[] = {
    // BITMAPFILEHEADER: "BM", file size 82, hot spot 0,0, pel data at 74
    'B', 'M', 82, 0, 0, 0, 0, 0, 0, 0, 74, 0, 0, 0,
    // BITMAPINFOHEADER: cbFix 12, 2 x 2, 1 plane, 4 bits per pel
    12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 4, 0,
    // 16 palette entries, blue-green-red; entry 0 is black
    0x00, 0x00, 0x00,  0x00, 0x00, 0x80,  0x00, 0x80, 0x00,  0x00, 0x80, 0x80,
    0x80, 0x00, 0x00,  0x80, 0x00, 0x80,  0x80, 0x80, 0x00,  0xC0, 0xC0, 0xC0,
    0x80, 0x80, 0x80,  0x00, 0x00, 0xFF,  0x00, 0xFF, 0x00,  0x00, 0xFF, 0xFF,
    0xFF, 0x00, 0x00,  0xFF, 0x00, 0xFF,  0xFF, 0xFF, 0x00,  0xFF, 0xFF, 0xFF,
    // two rows of two pels of index 0, each padded to 4 bytes
    0, 0, 0, 0,
    0, 0, 0, 0,
};
// clang-format on
static_assert(sizeof ExpectedPicture == 82, "14 + 12 + 48 + 8 bytes");

// The same expected bytes are checked twice, first against the source file and then against the
// resource in the module. A failure thus shows whether the picture itself changed or only what was
// built into the module.
TEST(QuavletResources, BuiltInPictureIsATwoByTwoBlackBitmap) {
    std::vector<unsigned char> file = ReadFile(QUAVLET_BMP_FILE);
    // Must stop the test on a mismatch: the loop runs to the file's size and would index past
    // ExpectedPicture if the file were longer.
    ASSERT_EQ(file.size(), sizeof ExpectedPicture);
    for (size_t i = 0; i < file.size(); i++)
        EXPECT_EQ(file[i], ExpectedPicture[i]) << "byte " << i;

    PVOID pv = nullptr;
    ULONG cb = 0;
    // DosGetResource yields only an address, so the size has to be asked for separately. It must
    // match before memcmp may read cb bytes.
    ASSERT_EQ(DosQueryResourceSize(Module().handle(), RT_BITMAP, 1024, &cb), (APIRET)NO_ERROR);
    ASSERT_EQ(DosGetResource(Module().handle(), RT_BITMAP, 1024, &pv), (APIRET)NO_ERROR);
    ASSERT_EQ(cb, sizeof ExpectedPicture);
    EXPECT_EQ(memcmp(pv, ExpectedPicture, cb), 0);
    DosFreeResource(pv);
}

namespace {

// One row of the expected template. The style is compared as a whole value, so a surplus bit fails
// as well as a missing one.
struct ExpectedItem {
    USHORT id;
    USHORT classNumber; // 1 frame, 3 button, 5 static, 6 entry field, 10 MLE
    const char *text;
    SHORT x, y, cx, cy;
    ULONG style;
    LONG background; // PP_BACKGROUNDCOLOR, -1: no presentation parameters
};

// The id carried by texts and group boxes that have none of their own. It is compared like any
// other id, so these rows can only be told apart by their position.
constexpr USHORT NoId = 0xFFFF;
// Styles common to several rows. WS_GROUP and WS_TABSTOP are added in the row itself where
// controls of one kind differ in them.
constexpr ULONG Text = SS_TEXT | WS_VISIBLE;
constexpr ULONG Push = BS_PUSHBUTTON | WS_VISIBLE;
constexpr ULONG Group = SS_GROUPBOX | WS_GROUP | WS_VISIBLE;
constexpr ULONG Entry = ES_RIGHT | ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG Editor = MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG Radio = BS_AUTORADIOBUTTON | WS_VISIBLE;
constexpr ULONG Check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;

// The order is part of the check: row i is compared with child i of the template, so moving a
// control means moving its row. The pairs 1001/1002 and 1013/1014 have equal rectangles on purpose
// of the template, not by a slip in this table. Backgrounds are 0xRRGGBB, so 0xFFFF00 is yellow.
const ExpectedItem Controls[38] = {
    {NoId, 5, "Default ~title", 8, 186, 65, 8, Text | DT_LEFT | DT_TOP | DT_MNEMONIC, -1},
    {1004, 10, "", 8, 165, 225, 20,
     MLS_WORDWRAP | MLS_BORDER | MLS_IGNORETAB | WS_TABSTOP | WS_VISIBLE, -1},
    {1020, 3, "Show Kymo Script", 8, 151, 108, 11, Push | WS_GROUP | WS_TABSTOP, -1},
    {1021, 3, "Show Double Click Script", 125, 151, 107, 11, Push | WS_TABSTOP, -1},
    {1003, 6, "", 252, 167, 34, 8, Entry | WS_GROUP, -1},
    {NoId, 5, "ms", 288, 164, 13, 11, Text | DT_LEFT | DT_TOP, -1},
    {1001, 10, "", 8, 91, 225, 58, Editor, -1},
    {1002, 10, "", 8, 91, 225, 58, Editor, -1},
    {1013, 5, "", 127, 78, 107, 11, Text | DT_RIGHT | DT_TOP, -1},
    {1014, 5, "", 127, 78, 107, 11, Text | DT_RIGHT | DT_TOP, -1},
    {NoId, 5, "1", 254, 124, 14, 11, Text | DT_LEFT | DT_VCENTER, -1},
    {NoId, 5, "2", 254, 108, 14, 11, Text | DT_LEFT | DT_VCENTER, -1},
    {NoId, 5, "3", 254, 92, 14, 11, Text | DT_LEFT | DT_VCENTER, -1},
    {1005, 5, "", 274, 122, 20, 16, Text | DT_CENTER | DT_TOP, 0x00FF00},
    {1006, 5, "", 274, 106, 20, 16, Text | DT_CENTER | DT_TOP, 0xFFFF00},
    {1007, 5, "", 274, 90, 20, 16, Text | DT_CENTER | DT_TOP, 0xFF0000},
    {1019, 3, "Autoscale", 15, 55, 42, 12, Check | WS_GROUP, -1},
    {1017, 3, "Averaging", 15, 43, 42, 12, Check, -1},
    {1018, 3, "Baseline Mode", 15, 31, 58, 12, Check, -1},
    {1016, 3, "Line", 102, 53, 34, 11, Radio | WS_GROUP, -1},
    {1015, 3, "Filled", 102, 37, 34, 11, Radio, -1},
    {1022, 3, "Scaled", 175, 53, 51, 11, Radio | WS_GROUP, -1},
    {1023, 3, "Clipped", 175, 37, 51, 11, Radio, -1},
    {1008, 3, "Resizeable", 251, 56, 55, 11, Radio | WS_GROUP, -1},
    {1009, 3, "Fixed", 251, 45, 38, 11, Radio, -1},
    {1010, 6, "", 252, 35, 34, 8, Entry, -1},
    {NoId, 5, "pixels", 288, 32, 19, 11, Text | DT_LEFT | DT_TOP, -1},
    {1, 3, "OK", 6, 4, 40, 14, Push | WS_GROUP | WS_TABSTOP, -1},
    {1011, 3, "Apply", 49, 4, 40, 14, Push | WS_TABSTOP, -1},
    {1012, 3, "Reset", 92, 4, 40, 14, Push | WS_TABSTOP, -1},
    {2, 3, "Cancel", 135, 4, 40, 14, Push | WS_TABSTOP, -1},
    {97, 3, "Help", 178, 4, 40, 14, Push | WS_TABSTOP, -1},
    {NoId, 5, "Refresh rate", 241, 159, 67, 30, Group, -1},
    {NoId, 5, "Kymo colors", 241, 86, 67, 61, Group, -1},
    {NoId, 5, "Graph options", 8, 28, 67, 46, Group, -1},
    {NoId, 5, "Kymo graph", 85, 28, 67, 46, Group, -1},
    {NoId, 5, "Bitmap", 163, 28, 67, 46, Group, -1},
    {NoId, 5, "Kymo width", 241, 28, 67, 46, Group, -1},
};

// Reads a value at an offset of the template, bounded by its size.
template <typename T> bool ReadAt(const unsigned char *pb, ULONG cb, ULONG off, T &value) {
    // The order of the tests matters: cb - off is unsigned and would wrap if off were beyond cb.
    // With cb 100 and off 98, a 4-byte value is refused because only 2 bytes remain.
    if (off > cb || cb - off < sizeof(T))
        return false;
    // Copied rather than read through a cast pointer, since an offset in the template need not be
    // aligned for T.
    memcpy(&value, pb + off, sizeof(T));
    return true;
}

// The count comes from the template, not from a search for a terminator. An offset out of range
// gives "(outside)", which fails the caller's comparison instead of reading past the resource.
std::string TextAt(const unsigned char *pb, ULONG cb, USHORT off, USHORT cch) {
    // With >= one more byte must follow the text: with cb 100 and off 90, a count of 9 passes and
    // 10 is refused.
    if ((ULONG)off + cch >= cb)
        return "(outside)";
    return std::string(reinterpret_cast<const char *>(pb) + off, cch);
}

// The first presentation parameter of an item: its id and 4-byte value; false when none.
bool FirstPresParam(const unsigned char *pb, ULONG cb, USHORT off, ULONG &id, LONG &value) {
    ULONG cbParams = 0, cbValue = 0;
    // Layout from off: byte count, parameter id at +4, value length at +8, value at +12. DLGT_NONE
    // has to be ruled out first, as it would otherwise be used as an offset. A length other than 4
    // stops before the value is read.
    if (off == DLGT_NONE || !ReadAt(pb, cb, off, cbParams) || !ReadAt(pb, cb, off + 4u, id) ||
        !ReadAt(pb, cb, off + 8u, cbValue) || cbValue != 4 || !ReadAt(pb, cb, off + 12u, value))
        return false;
    // The count does not include itself: id 4, length 4 and value 4 make 12, so a second parameter
    // after the first gives false.
    return cbParams == 12;
}

} // namespace

// Walks the raw template from its header to the frame item and on to the children, without
// creating a dialog.
TEST(QuavletResources, SettingsDialogTemplate) {
    PVOID pv = nullptr;
    ULONG cb = 0;
    ASSERT_EQ(DosQueryResourceSize(Module().handle(), RT_DIALOG, 1000, &cb), (APIRET)NO_ERROR);
    ASSERT_EQ(DosGetResource(Module().handle(), RT_DIALOG, 1000, &pv), (APIRET)NO_ERROR);
    const unsigned char *pb = static_cast<const unsigned char *>(pv);
    DLGTEMPLATE head;
    ASSERT_TRUE(ReadAt(pb, cb, 0, head));
    // The braces here and the unary plus below make temporary copies, because the EXPECT macros
    // take their arguments by reference and should not bind to fields of the template structures.
    EXPECT_EQ(ULONG{head.cbTemplate}, cb);
    EXPECT_EQ(USHORT{head.codepage}, 437);
    EXPECT_EQ(USHORT{head.iItemFocus}, DLGT_NONE);

    DLGTITEM frame;
    ASSERT_TRUE(ReadAt(pb, cb, head.offadlgti, frame));
    EXPECT_EQ(+frame.cchClassName, 0);
    // With a class name length of 0, this field holds the number of a predefined window class
    // instead of an offset.
    EXPECT_EQ(+frame.offClassName, 1); // frame
    EXPECT_EQ(TextAt(pb, cb, frame.offText, frame.cchText), "REXX Kymo - Settings");
    EXPECT_EQ(+frame.id, 1000);
    EXPECT_EQ(+frame.x, 125);
    EXPECT_EQ(+frame.y, 63);
    EXPECT_EQ(+frame.cx, 325);
    EXPECT_EQ(+frame.cy, 195);
    // Only the two bits named here are checked for the frame, unlike the children, whose styles
    // must match completely.
    EXPECT_EQ(frame.flStyle & FS_DLGBORDER, (ULONG)FS_DLGBORDER);
    EXPECT_EQ(frame.flStyle & WS_VISIBLE, 0u) << "the dialog is created invisible";
    EXPECT_EQ(+frame.cChildren, 38);
    FRAMECDATA fcd;
    ASSERT_NE(+frame.offCtlData, DLGT_NONE);
    ASSERT_TRUE(ReadAt(pb, cb, frame.offCtlData, fcd));
    EXPECT_EQ(ULONG{fcd.flCreateFlags}, (ULONG)(FCF_TITLEBAR | FCF_SYSMENU | FCF_CLOSEBUTTON));

    for (int i = 0; i < 38; i++) {
        const ExpectedItem &e = Controls[i];
        DLGTITEM item;
        // The items lie one after another and the frame is item 0, so child i is at index i + 1.
        ASSERT_TRUE(ReadAt(pb, cb, head.offadlgti + (ULONG)(i + 1) * sizeof(DLGTITEM), item)) << i;
        EXPECT_EQ(+item.id, e.id) << "item " << i;
        EXPECT_EQ(+item.cchClassName, 0) << "item " << i;
        EXPECT_EQ(+item.offClassName, e.classNumber) << "item " << i;
        EXPECT_EQ(TextAt(pb, cb, item.offText, item.cchText), e.text) << "item " << i;
        EXPECT_EQ(+item.x, e.x) << "item " << i;
        EXPECT_EQ(+item.y, e.y) << "item " << i;
        EXPECT_EQ(+item.cx, e.cx) << "item " << i;
        EXPECT_EQ(+item.cy, e.cy) << "item " << i;
        EXPECT_EQ(ULONG{item.flStyle}, e.style) << "item " << i << " id " << e.id;
        // A child with children of its own would put further items in between and shift the rows
        // that follow.
        EXPECT_EQ(+item.cChildren, 0) << "item " << i;
        ULONG idParam = 0;
        LONG lValue = 0;
        if (e.background == -1) {
            // -1 can mark "none" because the colours in the table are never negative.
            EXPECT_EQ(+item.offPresParams, DLGT_NONE) << "item " << i;
        } else {
            ASSERT_TRUE(FirstPresParam(pb, cb, item.offPresParams, idParam, lValue)) << i;
            EXPECT_EQ(idParam, (ULONG)PP_BACKGROUNDCOLOR) << "item " << i;
            EXPECT_EQ(lValue, e.background) << "item " << i;
        }
    }
    // Released last, since pb points into this memory throughout the loop.
    DosFreeResource(pv);
}
