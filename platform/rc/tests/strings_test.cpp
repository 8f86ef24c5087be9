// strings_test.cpp: kymorc on tiny scripts: string tables (ids, escapes, code page 437 bytes),
// expressions, the blob layout byte by byte, and syntax errors with their lines.
#include "testutil.h"

#include <os2/resources.h>

using namespace rctest;

namespace {

// Pins the layout with worked offsets: an 8-byte magic and two u32 make 16 bytes, two 16-byte
// entries bring it to 48, where "lo" and its NUL take 3 bytes. Padding to 4 puts "hi" at 52, and
// its end at 55 is padded to 56, the size in the header. The script gives 65535 first, so the
// expected order also shows that entries are sorted by id and not kept in script order.
TEST(RcStringTable, LowestAndHighestIdsGiveThisExactBlob) {
    auto r = compile("STRINGTABLE\nBEGIN\n  65535, \"hi\"\n  0, \"lo\"\nEND\n");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    // Header, two entries sorted by id, then the texts (4-byte aligned), padded to 8.
    Bytes expected = Le{}.raw(Bytes{'O', 'S', '2', 'R', 'E', 'S', 0x1A, 0})
                         .u32s({2, 56})               // entries, size
                         .u32s({RT_STRING, 0, 48, 3}) // type, id, offset, size
                         .u32s({RT_STRING, 65535, 52, 3})
                         .str("lo")
                         .pad(4)
                         .str("hi")
                         .pad(8)
                         .b;
    EXPECT_EQ(hex(r.blob), hex(expected));
}

// Id 5 has no comma before its text and id 6 has one, so both forms are read from the same table.
// The load and memory options before the brace must be accepted too.
TEST(RcStringTable, CommaIsOptionalAndBracesServeAsBeginEnd) {
    auto r = compile("STRINGTABLE PRELOAD MOVEABLE { 5 \"a\" 6, \"b\" }");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    auto m = readBlob(r.blob);
    // Counted before the lookups below, since operator[] on a map adds an entry for a missing key.
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m[Key(RT_STRING, 5)], text("a"));
    EXPECT_EQ(m[Key(RT_STRING, 6)], text("b"));
}

struct EscapeCase {
    const char *name;
    std::string literal; // as written in the script, quotes included
    std::string bytes;   // stored text without the NUL
};

// An octal escape takes at most three digits: \0101 gives \010, which is byte 8, followed by a
// plain '1'. The expected text is split after "\x08" because C++ would otherwise read the '1' as a
// further hex digit. An unknown escape keeps its backslash, so a path such as C:\OS2\q survives
// unchanged.
TEST(RcStringTable, EscapesAndCodePageBytes) {
    const EscapeCase cases[] = {
        {"doubled quote", R"("say ""hi""")", "say \"hi\""},
        {"tab newline return", R"("a\tb\nc\rd")", "a\tb\nc\rd"},
        {"backslash and quote", R"("\\ \"")", "\\ \""},
        {"hex and octal", R"("\x41\101\0101")",
         "AA"
         "\x08"
         "1"},
        {"unknown escape kept", R"("C:\OS2\q")", "C:\\OS2\\q"},
        {"cp437 bytes kept", "\"caf\x82 \xE1\xFF\"", "caf\x82 \xE1\xFF"},
        {"adjacent strings join", R"("ab" "cd")", "abcd"},
        {"empty", R"("")", ""},
        {"only a quote", R"("""")", "\""},
        {"percent kept", R"("Line %d of %d  Column %d")", "Line %d of %d  Column %d"},
    };
    for (const auto &c : cases) {
        auto r = compile("STRINGTABLE BEGIN 1 " + c.literal + " END");
        ASSERT_TRUE(r.ok) << c.name << ": " << r.diagnostics;
        auto m = readBlob(r.blob);
        Bytes want(c.bytes.begin(), c.bytes.end());
        // The stored text ends in a NUL, so even the empty string is a resource of one byte.
        want.push_back(0);
        EXPECT_EQ(hex(m[Key(RT_STRING, 1)]), hex(want)) << c.name;
    }
}

// The raw literal hands the compiler a backslash and a zero, not a NUL byte. The text must not be
// cut there: the result is four bytes, the last being the terminator.
TEST(RcStringTable, EmbeddedNulStaysInTheResource) {
    auto r = compile(R"(STRINGTABLE BEGIN 1 "a\0b" END)");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    EXPECT_EQ(readBlob(r.blob)[Key(RT_STRING, 1)], (Bytes{'a', 0, 'b', 0}));
}

struct ExprCase {
    const char *expr;
    std::uint32_t id;
};

// The value of an expression is read back as the id of the string, so each expected result has to
// lie within 0 to 65535. "NOT 0 & 7" shows that NOT binds tighter than &: the complement of 0
// masked with 7 is 7, while complementing 0 & 7 would give -1, which is no valid id.
TEST(RcExpressions, IdsAreEvaluated) {
    const ExprCase cases[] = {
        {"1007", 1007},    {"(1000+7)", 1007}, {"0x3E8|7", 1007}, {"2*500+7", 1007},
        {"1007L", 1007},   {"1007U", 1007},    {"1007UL", 1007},  {"010", 8},
        {"-1+1008", 1007}, {"~0 & 0xFF", 255}, {"NOT 0 & 7", 7},  {"(ULONG)1007", 1007},
        {"100 / 3", 33},   {"100 % 7", 2},     {"1 << 10", 1024}, {"0x400 >> 2", 256},
        {"6 ^ 3", 5},      {"'A'", 65},        {"2 + 3 * 4", 14}, {"(2 + 3) * 4", 20},
        {"-(-5)", 5},      {"0xFFFF", 65535},  {"0", 0},
    };
    for (const auto &c : cases) {
        auto r = compile(std::string("STRINGTABLE BEGIN ") + c.expr + ", \"x\" END");
        ASSERT_TRUE(r.ok) << c.expr << ": " << r.diagnostics;
        auto m = readBlob(r.blob);
        // Must stop the test on failure, because the next line dereferences begin().
        ASSERT_EQ(m.size(), 1u) << c.expr;
        EXPECT_EQ(m.begin()->first.second, c.id) << c.expr;
    }
}

struct ErrorCase {
    const char *name;
    std::string script;
    int line;
    const char *message; // part of the diagnostic
};

TEST(RcErrors, SyntaxErrorsNameTheLine) {
    const ErrorCase cases[] = {
        {"unterminated string", "STRINGTABLE\nBEGIN\n 1 \"abc\nEND\n", 3, "unterminated string"},
        {"missing END", "STRINGTABLE\nBEGIN\n 1 \"a\"\n", 4, "STRINGTABLE without END"},
        {"missing BEGIN", "STRINGTABLE\n 1 \"a\"\nEND\n", 2, "expected BEGIN"},
        {"unknown statement", "\n\nFOO 1\n", 3, "expected a resource statement"},
        {"unsupported statement", "MENU 1\nBEGIN\nEND\n", 1, "MENU is not supported"},
        {"id too high", "STRINGTABLE\nBEGIN\n 65536 \"a\"\nEND\n", 3, "out of range"},
        {"negative id", "STRINGTABLE\nBEGIN\n -1 \"a\"\nEND\n", 3, "out of range"},
        {"duplicate id", "STRINGTABLE\nBEGIN\n 7 \"a\"\n 7 \"b\"\nEND\n", 4,
         "string 7 defined twice (first at test.rc:3)"},
        {"bad number", "STRINGTABLE\nBEGIN\n 12ab \"a\"\nEND\n", 3, "malformed number"},
        {"too big number", "STRINGTABLE BEGIN\n 0x100000000 \"a\"\nEND\n", 2, "32 bits"},
        {"unexpected character", "STRINGTABLE BEGIN\n\n 1 @ \"a\" END\n", 3,
         "unexpected character '@'"},
        {"undefined symbol", "STRINGTABLE BEGIN\n IDS_NOPE \"a\" END\n", 2,
         "undefined symbol 'IDS_NOPE'"},
        {"division by zero", "STRINGTABLE BEGIN\n 1/0 \"a\" END\n", 2, "division by zero"},
        {"not a type name", "STRINGTABLE BEGIN\n (NOPE)-1 \"a\" END\n", 2,
         "undefined symbol 'NOPE'"},
        {"missing text", "STRINGTABLE BEGIN\n 1\n 2 \"a\" END\n", 3, "expected the text"},
        {"unterminated comment", "/* abc\n\n", 1, "unterminated comment"},
        {"line marker", "# 40 \"other.rc\"\nFOO\n", 40, "expected a resource statement"},
    };
    // Nesting far beyond any real script ends in an error, not in an exhausted stack.
    const std::string parens = "STRINGTABLE BEGIN\n " + std::string(100000, '(') + "1" +
                               std::string(100000, ')') + " \"a\" END\n";
    const std::string minuses = "STRINGTABLE BEGIN\n " + std::string(200000, '-') + "1 \"a\" END\n";
    // Built by a lambda called on the spot, so that the repeated text can be const.
    const std::string casts = [] {
        std::string s = "STRINGTABLE BEGIN\n ";
        for (int i = 0; i < 50000; ++i)
            s += "(ULONG)";
        return s + "1 \"a\" END\n";
    }();
    // One case for each way to nest an expression: parentheses, prefix operators and casts.
    const ErrorCase deep[] = {
        {"nested parentheses", parens.c_str(), 2, "nested too deeply"},
        {"prefix operators", minuses.c_str(), 2, "nested too deeply"},
        {"nested casts", casts.c_str(), 2, "nested too deeply"},
    };
    for (const auto &c : deep) {
        auto r = compile(c.script);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.diagnostics.find(":" + std::to_string(c.line) + ": error: "), std::string::npos)
            << c.name << ": " << r.diagnostics.substr(0, 200);
        EXPECT_NE(r.diagnostics.find(c.message), std::string::npos)
            << c.name << ": " << r.diagnostics.substr(0, 200);
    }
    // Nesting a real script uses still compiles.
    auto nested = compile("STRINGTABLE BEGIN\n " + std::string(64, '(') + "7" +
                          std::string(64, ')') + " \"a\" END\n");
    // With 64 levels accepted here and 50000 casts refused above, a change to the nesting limit
    // has to stay between the two.
    EXPECT_TRUE(nested.ok) << nested.diagnostics;
    for (const auto &c : cases) {
        auto r = compile(c.script);
        EXPECT_FALSE(r.ok) << c.name;
        // A failed compilation must hand back no partial blob.
        EXPECT_TRUE(r.blob.empty()) << c.name;
        std::string where = ":" + std::to_string(c.line) + ": error: ";
        EXPECT_NE(r.diagnostics.find(where), std::string::npos) << c.name << ": " << r.diagnostics;
        EXPECT_NE(r.diagnostics.find(c.message), std::string::npos)
            << c.name << ": " << r.diagnostics;
    }
}

TEST(RcErrors, LineMarkerNamesTheIncludedFile) {
    auto r = compile("# 1 \"test.rc\"\nSTRINGTABLE BEGIN 1 \"a\" END\n# 1 \"dlg.dlg\" 1\n\nBAD\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.diagnostics.find("dlg.dlg:2: error: "), std::string::npos) << r.diagnostics;
}

// The typedef and the prototype are no resource statements, so parsing them would fail the
// compilation. The marker back to test.rc ends the skipping, and the string table after it must
// still yield its one resource.
TEST(RcHeaders, DeclarationsOfHeadersAreSkipped) {
    // What the preprocessor makes of #include <os2.h>: C declarations marked as a header.
    auto r = compile("# 1 \"test.rc\"\n# 1 \"os2def.h\" 1\ntypedef struct _X { int a; } X;\n"
                     "int f(int (*)(void));\n# 2 \"test.rc\" 2\nSTRINGTABLE BEGIN 1 \"a\" END\n");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    EXPECT_EQ(readBlob(r.blob).size(), 1u);
}

} // namespace
