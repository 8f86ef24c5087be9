// format_test.cpp: filling message texts with their values, and the help library's path from a
// module path, through the test build's functions.
#include "support.h"

#include <stdint.h>
#include <string.h>

#include <vector>

using namespace quavlet_test;

namespace {

// Drives the text functions of the test build through pointers looked up by name: filling
// directives from typed arguments, filling them from plain numbers, and turning a module path into
// its help library's path. The module is loaded at the first call and kept for the process, so the
// tests share one instance. The table-driven tests fill the output with a sentinel byte first,
// call the function with a stated buffer size, then check the result, the text and the bytes past
// that size. This shows both what is written and that the size is respected.
Loaded &Probe() {
    static Loaded probe(ProbeModuleFile());
    return probe;
}

using FormatTextFn = ULONG (*)(PSZ, ULONG, PCSZ, const RwgtFormatArg *, ULONG);
using FormatNumbersFn = ULONG (*)(PSZ, ULONG, PCSZ, const LONG *, ULONG);
using DeriveFn = BOOL (*)(PCSZ, PSZ, ULONG);

// The fill byte for output buffers; a byte at or past the stated size that no longer holds it was
// written by the function.
constexpr CHAR Sentinel = 0x5A;

} // namespace

// Arguments are used strictly in order, and the next one decides which directive is filled. With a
// number first in the list, "%s then %d" keeps its "%s" and becomes "%s then 4"; the text argument
// behind it is left over. Text that was filled in isn't scanned again, so a path holding "%n" or
// "%d" comes out unchanged.
TEST(QuavletFormat, DirectivesAreFilledInOrderAndNothingElseIsRead) {
    FormatTextFn format = Probe().Proc<FormatTextFn>("RwgtFormatText");
    ASSERT_NE(format, nullptr);
    const char *missing = "RwgtInitModule error: string resource %d not found in module %s";
    struct Case {
        const char *what;
        const char *text;
        std::vector<RwgtFormatArg> args;
        // The size passed to the function, counting the terminating NUL: 10 bytes leave "Import
        // wi", nine characters. It must stay below the 600 bytes of the real buffer, or the
        // sentinel check has nothing to look at.
        ULONG cbOut;
        std::string expected;
    } cases[] = {
        {"import",
         "Import %s failed.",
         {{'s', 0, "winhCenterWindow"}},
         500,
         "Import winhCenterWindow failed."},
        {"missing string",
         missing,
         {{'d', 1007, nullptr}, {'s', 0, "D:\\PLUGINS\\QUAVLET.DLL"}},
         500,
         "RwgtInitModule error: string resource 1007 not found in module D:\\PLUGINS\\QUAVLET.DLL"},
        {"path with directives",
         missing,
         {{'d', 1002, nullptr}, {'s', 0, "/tmp/%s%n%d%x/Q.DLL"}},
         500,
         "RwgtInitModule error: string resource 1002 not found in module /tmp/%s%n%d%x/Q.DLL"},
        {"only the first %d",
         "code %d and %d and %s",
         {{'d', -35, nullptr}},
         500,
         "code -35 and %d and %s"},
        {"most negative", "%d", {{'d', INT32_MIN, nullptr}}, 500, "-2147483648"},
        {"zero", "[%d]", {{'d', 0, nullptr}}, 500, "[0]"},
        {"lone percent at the end", "100%", {{'d', 1, nullptr}}, 500, "100%"},
        {"other directives stay", "%x %n %ld %s %d", {{'d', 7, nullptr}}, 500, "%x %n %ld %s 7"},
        {"%s before the %d it waits for",
         "%s then %d",
         {{'d', 4, nullptr}, {'s', 0, "p"}},
         500,
         "%s then 4"},
        {"no arguments", "Line %d of %d", {}, 500, "Line %d of %d"},
        {"null text argument", "in %s.", {{'s', 0, nullptr}}, 500, "in ."},
        {"cut to the buffer", "Import %s failed.", {{'s', 0, "winhCenterWindow"}}, 10, "Import wi"},
        {"number cut", "ab%d", {{'d', 123456, nullptr}}, 6, "ab123"},
        {"one byte", "Import %s failed.", {{'s', 0, "x"}}, 1, ""},
    };
    for (const Case &c : cases) {
        CHAR achOut[600];
        memset(achOut, Sentinel, sizeof achOut);
        ULONG cch = format(achOut, c.cbOut, c.text, c.args.data(), (ULONG)c.args.size());
        EXPECT_EQ(std::string(achOut), c.expected) << c.what;
        // The returned length is that of the text as cut, without its NUL: "ab%d" with 123456 in 6
        // bytes gives "ab123" and 5.
        EXPECT_EQ(cch, c.expected.size()) << c.what;
        // Starts at the stated size, not after the NUL, so unused bytes inside the buffer aren't
        // checked.
        for (size_t i = c.cbOut; i < sizeof achOut; i++)
            ASSERT_EQ(achOut[i], Sentinel) << c.what << ": byte " << i << " written";
    }
    // Nothing is written into a buffer of no bytes.
    CHAR ch = Sentinel;
    EXPECT_EQ(format(&ch, 0, "x", nullptr, 0), 0u);
    EXPECT_EQ(ch, Sentinel);
}

// The variant for plain numbers fills "%d" from the array in order. A '%' that begins no "%d", as
// in "50% of %s", stays as it is.
TEST(QuavletFormat, NumbersFillTheCursorLineAndTheErrorTexts) {
    FormatNumbersFn format = Probe().Proc<FormatNumbersFn>("RwgtFormatNumbers");
    ASSERT_NE(format, nullptr);
    CHAR achOut[500];
    const LONG al[3] = {3, 10, 5};
    format(achOut, sizeof achOut, "Line %d of %d  Column %d", al, 3);
    EXPECT_STREQ(achOut, "Line 3 of 10  Column 5");
    const LONG alError[1] = {41};
    format(achOut, sizeof achOut, "The error code was %d.  50% of %s", alError, 1);
    EXPECT_STREQ(achOut, "The error code was 41.  50% of %s");
    // A missing-string text used as a format keeps its path as it is.
    format(achOut, sizeof achOut,
           "RwgtInitModule error: string resource 1002 not found in module /a%s/%n.DLL", alError,
           1);
    // The path here holds no "%d", so the number goes unused; literal_test.cpp covers a path that
    // does.
    EXPECT_STREQ(achOut,
                 "RwgtInitModule error: string resource 1002 not found in module /a%s/%n.DLL");
}

// The last character becomes 'P' and the third from the end 'H', whatever stood there, while the
// one between is kept: "DxL" gives "HxP" and "dll" gives "HlP". A path under three characters, or
// one that doesn't fit with its NUL, gives FALSE.
TEST(QuavletHelpLibrary, PathFollowsTheModulePath) {
    DeriveFn derive = Probe().Proc<DeriveFn>("RwgtDeriveHelpLibrary");
    ASSERT_NE(derive, nullptr);
    // 1 + 254 + 4 = 259 characters, which with the NUL exactly fill the 260 bytes. The expected
    // result keeps the first 256, up to and including the dot, and adds "HLP".
    const std::string longPath = "/" + std::string(254, 'd') + ".DLL"; // 259 characters
    const std::string tooLong = "/" + std::string(255, 'd') + ".DLL";  // 260: no room for NUL
    struct Case {
        const char *what;
        const char *path;
        ULONG cbOut;
        BOOL fResult;
        std::string expected;
    } cases[] = {
        {"OS/2 path", "D:\\APPS\\PLUGINS\\WIDGET.DLL", 260, TRUE, "D:\\APPS\\PLUGINS\\WIDGET.HLP"},
        {"OS/2 root", "C:\\QUAVLET.DLL", 260, TRUE, "C:\\QUAVLET.HLP"},
        {"Linux path", "/home/user/kymo/build/plugins/QUAVLET.DLL", 260, TRUE,
         "/home/user/kymo/build/plugins/QUAVLET.HLP"},
        {"middle letter stays", "/p/NAME.DxL", 260, TRUE, "/p/NAME.HxP"},
        {"lower case extension", "/p/widget.dll", 260, TRUE, "/p/widget.HlP"},
        {"three characters", "DLL", 260, TRUE, "HLP"},
        {"two characters", "LL", 260, FALSE, ""},
        {"one character", "L", 260, FALSE, ""},
        {"empty", "", 260, FALSE, ""},
        {"null", nullptr, 260, FALSE, ""},
        {"longest path", longPath.c_str(), 260, TRUE, longPath.substr(0, 256) + "HLP"},
        {"path without room for its end", tooLong.c_str(), 260, FALSE, ""},
        {"small buffer", "D:\\W.DLL", 8, FALSE, ""},
        {"exact buffer", "D:\\W.DLL", 9, TRUE, "D:\\W.HLP"},
    };
    for (const Case &c : cases) {
        CHAR achOut[300];
        memset(achOut, Sentinel, sizeof achOut);
        EXPECT_EQ(derive(c.path, achOut, c.cbOut), c.fResult) << c.what;
        // On failure the buffer must hold an empty string; since it was filled with the sentinel,
        // this proves that the function itself wrote the NUL.
        EXPECT_EQ(std::string(achOut), c.expected) << c.what;
        for (size_t i = c.cbOut; i < sizeof achOut; i++)
            ASSERT_EQ(achOut[i], Sentinel) << c.what << ": byte " << i << " written";
    }
}
