// dialog_test.cpp: kymorc's dialog templates byte by byte: an empty dialog, frame flags,
// keyword default styles with NOT, window classes, presentation parameters, control data.
#include "testutil.h"

#include <os2/resources.h>

#include <cstring>

using namespace rctest;

namespace {

// Compiles small scripts in-process and checks the resulting dialog templates, some as complete
// byte strings and some field by field. dialogBytes() returns the template, item() picks out one
// 30-byte entry behind the 14-byte header, and textOf() follows that entry's offset into the data
// after the entries. Item 0 is the frame and the controls follow it in script order. The style
// below is what a frame gets when the script gives none, so the exact templates are built from it.
constexpr std::uint32_t kDialogStyle =
    0x16000080; // WS_SYNCPAINT|WS_CLIPSIBLINGS|WS_SAVEBITS|FS_DLGBORDER

// The id has to match the one after DLGTEMPLATE in the script. A failed compile is recorded as a
// test failure and gives empty bytes, which callers that go on to read items check for or compare.
Bytes dialogBytes(const std::string &script, std::uint32_t id = 1) {
    auto r = compile(script);
    EXPECT_TRUE(r.ok) << r.diagnostics;
    if (!r.ok)
        return {};
    return readBlob(r.blob)[Key(RT_DIALOG, id)];
}

// Reads item i of a template (the frame is item 0).
DLGTITEM item(const Bytes &t, std::size_t i) {
    DLGTITEM it{};
    // Entry i starts at 14 + 30 * i, so the first control is at 44. The bytes are copied out
    // because that address need not suit the alignment of the structure.
    std::size_t at = offsetof(DLGTEMPLATE, adlgti) + i * sizeof(DLGTITEM);
    if (at + sizeof it <= t.size())
        std::memcpy(&it, t.data() + at, sizeof it);
    else
        ADD_FAILURE() << "item " << i << " outside the template";
    return it;
}
std::string textOf(const Bytes &t, const DLGTITEM &it) {
    // An end equal to the template size is refused as well, because the NUL after the text must
    // still lie inside.
    if (it.offText + it.cchText >= t.size())
        return "<outside>";
    return std::string(reinterpret_cast<const char *>(t.data()) + it.offText, it.cchText);
}

TEST(RcDialog, EmptyDialogGivesThisExactTemplate) {
    Bytes t = dialogBytes("DLGTEMPLATE 1\nBEGIN\n DIALOG \"\", 1, 0, 0, 0, 0\n BEGIN\n END\nEND\n");
    // The size 45 is 14 bytes of header, 30 for the frame and one NUL for the empty title. That
    // NUL is at 44, so the title has an offset even with length 0, while absent parameters and
    // control data are marked 0xFFFF.
    Bytes expected = Le{}.u16s({45, 0, 437, 14, 0, 0xFFFF, 0})
                         // frame: status, children, class #1, no text (at 44), style
                         .u16s({0, 0, 0, 1, 0, 44})
                         .u32(kDialogStyle)
                         // geometry, id, no presentation parameters, no control data
                         .u16s({0, 0, 0, 0, 1, 0xFFFF, 0xFFFF})
                         .u8(0)
                         .b;
    EXPECT_EQ(hex(t), hex(expected));
}

TEST(RcDialog, FrameFlagsAndOneControlGiveThisExactTemplate) {
    // The resource id 65535 and the dialog's window id 1000 differ on purpose: the first is only
    // the lookup key, the second appears in the frame entry and again in the frame's control data.
    Bytes t = dialogBytes("CODEPAGE 850\n"
                          "DLGTEMPLATE 65535 LOADONCALL MOVEABLE DISCARDABLE\nBEGIN\n"
                          " DIALOG \"Ti\", 1000, 125, 63, 325, 195, NOT 0x02000000 | 0x10,"
                          " 0x04000003L\n BEGIN\n"
                          "  CONTROL \"OK\", 1, 6, -4, 40, 14, WC_BUTTON, 0x80030000\n"
                          "   PRESPARAMS 3, 0x00FF00L\n"
                          " END\nEND\n",
                          65535);
    // The frame starts from its default, so NOT takes a bit away and the other term adds one:
    // 0x16000080 becomes 0x14000090.
    const std::uint32_t frameStyle = (kDialogStyle & ~0x02000000u) | 0x10;
    // Two entries end at 14 + 60 = 74. \"Ti\" takes 74 to 76 and \"OK\" 77 to 79, so the
    // parameters start at 80 with no padding needed; their 16 bytes lead to 96, and 10 bytes of
    // frame data end the template at 106. The y position -4 is stored as 0xFFFC.
    Bytes expected = Le{}.u16s({106, 0, 850, 14, 0, 0xFFFF, 0})
                         // frame: one child, class #1, "Ti" at 74
                         .u16s({0, 1, 0, 1, 2, 74})
                         .u32(frameStyle)
                         .u16s({125, 63, 325, 195, 1000, 0xFFFF, 96}) // FRAMECDATA at 96
                         // button: class #3, "OK" at 77, PRESPARAMS at 80
                         .u16s({0, 0, 0, 3, 2, 77})
                         .u32(0x80030000)
                         .u16s({6, 0xFFFC, 40, 14, 1, 80, 0xFFFF})
                         .str("Ti")
                         .str("OK")
                         .pad(4)
                         .u32s({12, 3, 4, 0x00FF00}) // cb, PARAM {id, cb, value}
                         .u16(10)                    // FRAMECDATA {cb, flags, hmod, id}
                         .u32(0x04000003)
                         .u16s({0, 1000})
                         .b;
    EXPECT_EQ(hex(t), hex(expected));
}

// One control statement with the entry it must produce. The class is expected as a number because
// all statements in the table use predefined classes.
struct StyleCase {
    const char *statement; // one control line
    std::uint16_t classNumber;
    std::uint32_t style;
    const char *text;
};

TEST(RcDialog, KeywordClassesAndDefaultStyles) {
    // Keyword statements start from a default style that the script's terms then alter from left
    // to right. PUSHBUTTON's 0x80020000 with \"0x10000 | NOT 0x20000\" becomes 0x80010000, while
    // \"NOT 0x20000 | 0x20000\" clears the bit and sets it again. CONTROL has no default, so its
    // style 5 stays 5 and NOT 1 leaves 0. A number in place of the text, as in ICON 7, is stored
    // as \"#7\".
    const StyleCase cases[] = {
        {"LTEXT \"a\", 1, 0, 0, 1, 1", 5, 0x80010001, "a"},
        {"LTEXT \"a\", 1, 0, 0, 1, 1, NOT 0x10000", 5, 0x80000001, "a"},
        {"LTEXT \"a\", 1, 0, 0, 1, 1, 0x2000", 5, 0x80012001, "a"},
        {"RTEXT \"a\", 1, 0, 0, 1, 1", 5, 0x80010201, "a"},
        {"CTEXT \"a\", 1, 0, 0, 1, 1", 5, 0x80010101, "a"},
        {"GROUPBOX \"g\", 1, 0, 0, 1, 1", 5, 0x80010002, "g"},
        {"ICON 7, 1, 0, 0, 1, 1", 5, 0x80000003, "#7"},
        {"PUSHBUTTON \"p\", 1, 0, 0, 1, 1", 3, 0x80020000, "p"},
        {"PUSHBUTTON \"p\", 1, 0, 0, 1, 1, NOT 0x80000000", 3, 0x00020000, "p"},
        {"PUSHBUTTON \"p\", 1, 0, 0, 1, 1, 0x10000 | NOT 0x20000", 3, 0x80010000, "p"},
        {"PUSHBUTTON \"p\", 1, 0, 0, 1, 1, NOT 0x20000 | 0x20000", 3, 0x80020000, "p"},
        {"DEFPUSHBUTTON \"d\", 1, 0, 0, 1, 1", 3, 0x80020400, "d"},
        {"CHECKBOX \"c\", 1, 0, 0, 1, 1", 3, 0x80020001, "c"},
        {"AUTOCHECKBOX \"c\", 1, 0, 0, 1, 1", 3, 0x80020002, "c"},
        {"RADIOBUTTON \"r\", 1, 0, 0, 1, 1", 3, 0x80020003, "r"},
        {"AUTORADIOBUTTON \"r\", 1, 0, 0, 1, 1", 3, 0x80020004, "r"},
        {"ENTRYFIELD \"\", 1, 0, 0, 1, 1, 2 | 4 | 8", 6, 0x8002000E, ""},
        {"MLE \"\", 1, 0, 0, 1, 1, 1", 10, 0x80020003, ""},
        {"COMBOBOX \"\", 1, 0, 0, 1, 1", 2, 0x80020001, ""},
        {"LISTBOX 1, 0, 0, 1, 1", 7, 0x80020000, ""},
        {"CONTAINER 1, 0, 0, 1, 1", 37, 0x80020000, ""},
        {"CONTROL \"x\", 1, 0, 0, 1, 1, WC_BUTTON, 5", 3, 5, "x"},
        {"CONTROL \"x\", 1, 0, 0, 1, 1, WC_STATIC, NOT 1", 5, 0, "x"},
        {"CONTROL \"x\", 1, 0, 0, 1, 1, ((PCSZ)0xffff000AL), 0x80000000L", 10, 0x80000000, "x"},
        {"CONTROL \"x\", 1, 0, 0, 1, 1, \"#6\", 0", 6, 0, "x"},
        {"CONTROL 12, 1, 0, 0, 1, 1, WC_STATIC, 3", 5, 3, "#12"},
    };
    for (const auto &c : cases) {
        // Each statement is the only control in its dialog, so it is always item 1.
        Bytes t =
            dialogBytes(std::string("DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n") +
                        c.statement + "\nEND END");
        // Stops here after a failed compile, so that item() does not add a second, misleading
        // failure.
        ASSERT_FALSE(t.empty()) << c.statement;
        DLGTITEM it = item(t, 1);
        // A class name length of 0 means that offClassName holds the class number itself and is
        // not an offset.
        EXPECT_EQ(it.cchClassName, 0) << c.statement;
        EXPECT_EQ(it.offClassName, c.classNumber) << c.statement;
        EXPECT_EQ(it.flStyle, c.style) << c.statement << std::hex << " got 0x" << it.flStyle;
        EXPECT_EQ(textOf(t, it), c.text) << c.statement;
        EXPECT_EQ(item(t, 0).cChildren, 1) << c.statement;
    }
}

TEST(RcDialog, NamedClassIsStoredAsText) {
    Bytes t = dialogBytes("DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n"
                          " CONTROL \"x\", -1, 0, 0, 1, 1, \"MyClass\", 0\nEND END");
    DLGTITEM it = item(t, 1);
    ASSERT_EQ(it.cchClassName, 7);
    // Eight characters are compared, one more than the name's length, so that the NUL after it is
    // checked too.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(t.data()) + it.offClassName, 8),
              std::string("MyClass", 8));
    EXPECT_EQ(it.id, 0xFFFF); // -1
}

TEST(RcDialog, PresentationParametersAndControlData) {
    Bytes t = dialogBytes("DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n"
                          " LTEXT \"a\", 2, 0, 0, 1, 1\n"
                          "  PRESPARAMS 3, 0x00FF00L\n"
                          "  PRESPARAMS 15L, \"8.Helv\"\n"
                          "  CTLDATA 1, -2, \"z\"\nEND END");
    DLGTITEM it = item(t, 1);
    // Both offsets are checked first, because 0xFFFF means absent and would send the slices below
    // far outside the template.
    ASSERT_NE(it.offPresParams, 0xFFFF);
    ASSERT_NE(it.offCtlData, 0xFFFF);
    EXPECT_EQ(it.offPresParams % 4, 0);
    // Several PRESPARAMS lines merge into one block with a single leading size. The colour takes 4
    // + 4 + 4 = 12 bytes and the font 4 + 4 + 7 = 15, so the size is 27, which does not count its
    // own 4 bytes.
    Bytes pp(t.begin() + it.offPresParams, t.begin() + it.offPresParams + 4 + 12 + 15);
    EXPECT_EQ(hex(pp),
              hex(Le{}.u32(27).u32(3).u32(4).u32(0x00FF00).u32(15).u32(7).str("8.Helv").b));
    // The last control's data ends the template, so the slice can run to the end. Numbers take 16
    // bits each, with -2 stored as 0xFFFE, and the string keeps its NUL.
    Bytes cd(t.begin() + it.offCtlData, t.end());
    EXPECT_EQ(hex(cd), hex(Le{}.u16(1).u16(0xFFFE).str("z").b));
    EXPECT_EQ(item(t, 0).offPresParams, 0xFFFF);
    EXPECT_EQ(item(t, 0).offCtlData, 0xFFFF); // no frame flags, no control data
}

TEST(RcDialog, TemplateHeaderAndItemOrder) {
    Bytes t = dialogBytes("DLGTEMPLATE 7 BEGIN DIALOG \"T\", 9, 1, 2, 3, 4 BEGIN\n"
                          " LTEXT \"a\", 10, 0, 0, 1, 1\n PUSHBUTTON \"b\", 11, 0, 0, 1, 1\n"
                          " MLE \"c\", 12, 0, 0, 1, 1\nEND END",
                          7);
    // One frame and three controls need at least 14 + 120 = 134 bytes before any text.
    ASSERT_GE(t.size(), 14u + 4 * 30);
    DLGTEMPLATE h{};
    // Only the 14 header bytes are copied; the structure goes on with its first item, which item()
    // reads instead.
    std::memcpy(&h, t.data(), 14);
    EXPECT_EQ(h.cbTemplate, t.size());
    EXPECT_EQ(h.codepage, 437);
    EXPECT_EQ(h.iItemFocus, 0xFFFF);
    // The children count belongs to the frame alone. The controls lie flat behind it and each has
    // a count of 0.
    EXPECT_EQ(item(t, 0).cChildren, 3);
    EXPECT_EQ(item(t, 0).id, 9);
    EXPECT_EQ(textOf(t, item(t, 0)), "T");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(item(t, static_cast<std::size_t>(i)).id, 9 + i);
        EXPECT_EQ(item(t, static_cast<std::size_t>(i)).cChildren, 0);
        // Each text is one character long, so its NUL is one byte after offText.
        EXPECT_EQ(t[item(t, static_cast<std::size_t>(i)).offText + 1], 0) << "NUL after the text";
    }
}

// A script that must fail, with the line its diagnostic must name and a part of the message. Lines
// count from 1, and each \\n in the script starts a new one.
struct ErrorLike {
    std::string script;
    int line;
    const char *message;
};

TEST(RcDialog, Errors) {
    const ErrorLike cases[] = {
        {"DLGTEMPLATE 1 BEGIN\nDIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n CONTROL \"x\", 1, 0, 0, 1, 1, 5, "
         "0\nEND END",
         3, "window class must be"},
        {"DLGTEMPLATE 1 BEGIN\nDIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n BUTTONX \"x\", 1, 0, 0, 1, "
         "1\nEND END",
         3, "expected a control statement"},
        {"DLGTEMPLATE 1 BEGIN\nDIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n LTEXT \"x\", 1, 0, 40000, 1, "
         "1\nEND END",
         3, "coordinate 40000 out of range"},
        {"DLGTEMPLATE 1 BEGIN\nDIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n LTEXT \"x\", 1, 0, 0, 1, 1\n "
         "BEGIN END\nEND END",
         4, "child windows"},
        {"DLGTEMPLATE 1 BEGIN\nDIALOG \"\", 1, 0, 0, 9, 9, 0, 1 CTLDATA 5\nBEGIN END END", 2,
         "CTLDATA and frame flags"},
        {"DLGTEMPLATE 1 BEGIN\nDIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n", 3, "DIALOG without END"},
        {"DLGTEMPLATE 1 BEGIN\n LTEXT \"\", 1, 0, 0, 9, 9\nEND", 2, "expected DIALOG"},
        {"DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 9, 9 BEGIN END END\n"
         "DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 9, 9 BEGIN END END",
         2, "DLGTEMPLATE 1 defined twice"},
        {"DLGTEMPLATE 1 BEGIN\nDIALOG \"\", 1, 0, 0, 9, 9 BEGIN\n LTEXT \"" +
             std::string(70000, 'x') + "\", 1, 0, 0, 1, 1\nEND END",
         1, "larger than 64 KiB"},
    };
    for (const auto &c : cases) {
        auto r = compile(c.script);
        // Only the start of the script is printed, since one of them is over 70000 characters
        // long.
        EXPECT_FALSE(r.ok) << c.script.substr(0, 120);
        EXPECT_NE(r.diagnostics.find(":" + std::to_string(c.line) + ": error: "), std::string::npos)
            << r.diagnostics;
        EXPECT_NE(r.diagnostics.find(c.message), std::string::npos) << r.diagnostics;
    }
}

} // namespace
