// support_test.cpp: the test-support library itself: the event-log reader, the expectation
// lines and their checks, program runs, scratch folders, pictures, waits, setup text.
#include "kymotest/eventlog.h"
#include "kymotest/expectations.h"
#include "kymotest/picture.h"
#include "kymotest/process.h"
#include "kymotest/setuptext.h"
#include "kymotest/tempdir.h"
#include "kymotest/wait.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

using namespace kymotest;

namespace {

// ---- The event log -------------------------------------------------------------------------

TEST(SupportEventLog, ReadsEveryFieldAsText) {
    struct Case {
        const char *line;
        const char *key;
        std::string value;
    } cases[] = {
        {R"({"ev":"tick","widget":0})", "widget", "0"},
        {R"({"ev":"x","ms":0.250})", "ms", "0.250"}, // numbers as written
        {R"({"ev":"x","ok":true})", "ok", "true"},
        {R"({"ev":"x","t":"a\tb\nc\rd"})", "t", "a\tb\nc\rd"},
        {R"({"ev":"x","t":"q\"s\\e\/"})", "t", "q\"s\\e/"},
        {R"({"ev":"x","t":"\u0001\u00e9\u007f"})", "t", std::string("\x01\xe9\x7f")},
        {R"( { "ev" : "x" , "t" : "" })", "t", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        LogEvent ev;
        ASSERT_TRUE(ParseLogLine(c.line, ev));
        EXPECT_EQ(ev[c.key], c.value);
        // has() tells a field that is there but empty, as in the last case, from one that is
        // absent, for which the operator gives "<absent>".
        EXPECT_TRUE(ev.has(c.key));
        EXPECT_FALSE(ev.has("nothere"));
        EXPECT_EQ(ev["nothere"], "<absent>");
    }
}

// Each line breaks one thing: a missing brace, a value that is no object, text after the end, a
// missing colon, an unclosed string, bad or short hex digits, an unquoted key, a trailing comma.
TEST(SupportEventLog, RefusesMalformedLines) {
    for (const char *line :
         {"", "{", "[]", R"({"ev":"x")", R"({"ev":"x"} extra)", R"({"ev" "x"})", R"({"ev":"x})",
          R"({"ev":"\u00zz"})", R"({"ev":"\u00"})", R"({ev:"x"})", R"({"ev":"x",})"}) {
        LogEvent ev;
        EXPECT_FALSE(ParseLogLine(line, ev)) << line;
    }
}

TEST(SupportEventLog, AMalformedLineIsKeptAsSuch) {
    TempDir dir;
    dir.write("log", "{\"ev\":\"a\"}\nnot json\n{\"ev\":\"b\",\"n\":1}\n{\"ev\":\"a\",\"n\":2}\n");
    const std::vector<LogEvent> log = ReadLog(dir.file("log"));
    // The malformed second line keeps its place between the others, and the newline at the end
    // adds no fifth event.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1]["ev"], "<malformed>");
    EXPECT_EQ(log[1]["line"], "not json");
    ASSERT_EQ(Events(log, "a").size(), 2u);
    EXPECT_EQ(Events(log, "a")[1]["n"], "2");
    // A file that does not exist reads as an empty log, not as an error.
    EXPECT_TRUE(ReadLog(dir.file("none")).empty());
}

// ---- Expectation lines ---------------------------------------------------------------------

std::vector<LogEvent> Log(std::initializer_list<const char *> lines) {
    // Builds a log without a file. The check below is an EXPECT because an ASSERT returns without
    // a value, which a function with a result does not allow.
    std::vector<LogEvent> log;
    for (const char *line : lines) {
        LogEvent ev;
        EXPECT_TRUE(ParseLogLine(line, ev)) << line;
        log.push_back(ev);
    }
    return log;
}

// Parses and checks in one step. The default folder need not exist, since event directives read no
// snapshot from it; pel checks pass their own.
std::vector<std::string> Check(const std::string &scenario, const std::vector<LogEvent> &log,
                               const std::string &dir = "/nonexistent") {
    std::vector<std::string> errors;
    const std::vector<Expectation> e = ParseExpectations(scenario, errors);
    // errors[0] is evaluated only when the expectation fails, that is when there is at least one
    // error.
    EXPECT_TRUE(errors.empty()) << errors[0];
    return CheckExpectations(e, log, dir);
}

TEST(SupportExpectations, EventDirectivesHoldOrNameTheirLine) {
    // The order matters to the cases: the two tooltips stand on either side of the message box and
    // the timer, so a "none" can hold in one stretch of the log and fail in another.
    const std::vector<LogEvent> log =
        Log({R"({"ev":"init","result":1})", R"({"ev":"tooltip","text":"user xx"})",
             R"({"ev":"msgbox","id":1004,"text":"The error code was 42."})",
             R"({"ev":"timer-start","ms":1000})", R"({"ev":"tooltip","text":"late"})"});
    struct Case {
        const char *scenario;
        bool holds;
    } cases[] = {
        {"#expect-seq init result=1\n#expect-seq tooltip text=\"user xx\"\n", true},
        {"#expect-seq tooltip text='user xx'\n#expect-seq init\n", false}, // out of order
        {"#expect-seq tooltip text=user\n", false},                        // = is whole
        {"#expect-seq tooltip text~=user\n", true},                        // ~= contains
        {"#expect-seq msgbox id=1004 text~=\"code was 42.\"\n", true},
        {"#expect-seq msgbox id=1003\n", false},
        {"#expect-seq tooltip nokey=1\n", false},
        {"#expect-count 2 tooltip\n#expect-count 0 fault\n#expect-count 1 tooltip text=late\n",
         true},
        {"#expect-count 1 tooltip\n", false},
        // No timer between the init and the tooltip; one after it.
        {"#expect-seq init\n#expect-none timer-start\n#expect-seq tooltip\n", true},
        {"#expect-seq init\n#expect-none tooltip text=late\n#expect-seq msgbox\n", true},
        {"#expect-seq init\n#expect-none msgbox\n#expect-seq timer-start\n", false},
        // A last "none" runs to the log's end.
        {"#expect-seq msgbox\n#expect-none tooltip\n", false},
        {"#expect-seq tooltip text=late\n#expect-none tooltip\n", true},
        {"# a comment that is no directive: expect nothing\n#plain\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        const std::vector<std::string> failures = Check(c.scenario, log);
        EXPECT_EQ(failures.empty(), c.holds) << (failures.empty() ? "" : failures[0]);
    }
    const std::vector<std::string> failures = Check("tick\n#expect-seq fault\n", log);
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves its rest free.
    EXPECT_EQ(failures[0].rfind("line 2: no event fault", 0), 0u) << failures[0];
}

TEST(SupportExpectations, MalformedDirectivesAreErrors) {
    for (const char *line :
         {"#expect-seq\n", "#expect-count x tooltip\n", "#expect-count 1\n",
          "#expect-seq tooltip text\n", "#expect-seq tooltip \"open\n", "#pel a.png 1 2\n",
          "#pel a.png 1 y 00FF00\n", "#pels a.png 0 1 0 1 GGGGGG\n", "#bmp a.bmp 2 1 FF0000\n",
          "#bmp a.bmp 1 1 12345\n"}) {
        // Fresh for each line, so that the count below belongs to this directive alone.
        std::vector<std::string> errors;
        // A refused directive must not be returned as well, or it would be checked half-read. The
        // two #bmp cases give one pel where 2 x 1 needs two, and five digits where a pel has six.
        EXPECT_TRUE(ParseExpectations(line, errors).empty()) << line;
        ASSERT_EQ(errors.size(), 1u) << line;
        EXPECT_EQ(errors[0].rfind("line 1: ", 0), 0u) << errors[0];
    }
}

TEST(SupportExpectations, DefinedValuesOfHeaderLines) {
    // Plays the part of the names defined further up in a header. With it "(MB_HELP | 0x4000 |
    // 0x0030)" is 0x2000 + 0x4000 + 0x30 = 0x6030.
    const std::map<std::string, long> known = {{"MB_HELP", 0x2000}, {"WM_USER", 0x1000}};
    struct Case {
        const char *text;
        bool ok;
        long value;
    } cases[] = {
        {" 1004", true, 1004},
        {" 0x0030", true, 0x30},
        {" 0x4000L", true, 0x4000},
        {" MB_HELP", true, 0x2000},
        {" (MB_HELP | 0x4000 | 0x0030)", true, 0x6030},
        {" (WM_USER + 1)", true, 0x1001},
        {" MB_NOSUCH", false, 0},
        {" \"text\"", false, 0},
        {" 12abc", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        long value = -1;
        EXPECT_EQ(DefinedValue(c.text, known, value), c.ok);
        // After a refusal the value is not looked at: the test asks for no particular content
        // then.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Names in conditions are the numbers of the headers that #names reads; other words stay
// words, and a header that cannot be read is an error of its line.
TEST(SupportExpectations, NamesOfHeadersStandForTheirNumbers) {
    TempDir dir;
    // MB_BOTH is built from the two names above it, IDH_ERROR has a comment behind its number, and
    // TEXTISH is no number at all, which must not make reading the header fail.
    WriteFile(dir.file("ids.h"),
              "#define IDH_ERROR 1004 /* the box */\n#define MB_HELP 0x2000\n"
              "#define MB_MOVEABLE 0x4000\n#define MB_BOTH (MB_HELP | MB_MOVEABLE)\n"
              "#define TEXTISH \"x\"\n");
    // The style 24576 is 0x6000, that is 0x2000 | 0x4000. The title is the text "MB_HELP" itself,
    // to show that a ~= condition is not turned into a number.
    const std::vector<LogEvent> log =
        Log({R"({"ev":"msgbox","id":1004,"style":24576,"title":"MB_HELP"})"});
    struct Case {
        const char *scenario;
        bool holds;
    } cases[] = {
        {"#names ids.h\n#expect-seq msgbox id=IDH_ERROR style=MB_HELP|MB_MOVEABLE\n", true},
        {"#names ids.h\n#expect-seq msgbox style=MB_BOTH\n", true},
        {"#names ids.h\n#expect-seq msgbox style=MB_HELP\n", false},
        {"#names ids.h\n#expect-seq msgbox title~=MB_HELP\n", true}, // ~= keeps its text
        {"#names ids.h\n#expect-seq msgbox id=IDH_NOSUCH\n", false}, // a word, not a name
        {"#expect-seq msgbox id=IDH_ERROR\n", false},                // no #names, no names
        {"#names ids.h\n#expect-count 1 msgbox id=IDH_ERROR\n", true},
        {"#names ids.h\n#expect-none msgbox id=IDH_ERROR\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        std::vector<std::string> errors;
        std::vector<Expectation> e = ParseExpectations(c.scenario, errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        std::string error;
        // Resolving has to come between parsing and checking, as it replaces the names inside the
        // parsed conditions. The folder is the one holding ids.h, since header paths are relative
        // to it.
        ASSERT_TRUE(ResolveNames(e, dir.path(), error)) << error;
        const std::vector<std::string> failures = CheckExpectations(e, log, dir.path());
        EXPECT_EQ(failures.empty(), c.holds) << (failures.empty() ? "" : failures[0]);
    }
    std::vector<std::string> errors;
    std::vector<Expectation> e = ParseExpectations("\n#names nosuch.h\n", errors);
    std::string error;
    EXPECT_FALSE(ResolveNames(e, dir.path(), error));
    EXPECT_EQ(error.rfind("line 2: cannot read ", 0), 0u) << error;
    ParseExpectations("#names\n", errors);
    // One error in all: parsing the #names line with the absent header above reported nothing.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "line 1: names needs a header file");
}

// Takes three bytes a pel, top row first. A failing ASSERT in here leaves just this helper; the
// calling test goes on and fails at its own read.
void WritePng(const std::string &path, int cx, int cy, const std::vector<uint8_t> &rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(cx);
    image.height = png_uint_32(cy);
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

TEST(SupportExpectations, PelsAreReadBottomUpAndCheckedInsideTheSnapshot) {
    TempDir dir;
    // 2 x 2, top row first: red green / blue white.
    WritePng(dir.file("s.png"), 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("s.png"), pic));
    // at(0, 0) is index (2 - 1 - 0) * 2 + 0 = 2, the third pel written, which is blue; atTop(0, 0)
    // is index 0, the red one.
    EXPECT_EQ(pic.at(0, 0), 0x0000FFu);
    EXPECT_EQ(pic.atTop(0, 0), 0xFF0000u);
    struct Case {
        const char *scenario;
        const char *failure; // start of the first failure, "" when it holds
    } cases[] = {
        {"#pel s.png 0 0 0000FF\n#pel s.png 1 1 00FF00\n#pels s.png 0 1 1 1 FF0000\n",
         "line 3: pel (1, 1) of s.png is 00FF00, expected FF0000"},
        {"#pel s.png 0 1 FF0000\n#pel s.png 1 0 FFFFFF\n", ""},
        {"#pels s.png 0 0 0 1 0000FF\n", "line 1: pel (0, 1) of s.png is FF0000, expected 0000FF"},
        {"#pel s.png 2 0 000000\n", "line 1: (2, 0) outside the 2x2 snapshot"},
        {"#pel missing.png 0 0 000000\n", "line 1: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        // The log is empty because pel directives need only the snapshots in the folder.
        const std::vector<std::string> failures = Check(c.scenario, {}, dir.path());
        if (*c.failure == '\0') {
            EXPECT_TRUE(failures.empty()) << failures[0];
        } else {
            ASSERT_FALSE(failures.empty());
            // Compared by its start, so that the case of the missing file can ask for the line
            // number alone and leave the wording of the reason open.
            EXPECT_EQ(failures.back().rfind(c.failure, 0), 0u) << failures.back();
        }
    }
}

TEST(SupportExpectations, BitmapFilesAreOs2BitmapsBottomRowFirst) {
    TempDir dir;
    std::vector<std::string> errors;
    // Two different colours in one row, so that a swapped byte order or a swapped pel order would
    // both show.
    const auto e = ParseExpectations("#bmp q.bmp 2 1 FF0000 00FF80\n", errors);
    ASSERT_TRUE(errors.empty());
    std::string error;
    ASSERT_TRUE(WriteExpectedFiles(e, dir.path(), error)) << error;
    // The file is 26 + 8 = 34 bytes long (0x22 in its header) with the pels at offset 26 (0x1a).
    // FF0000 is stored as 00 00 FF and 00FF80 as 80 FF 00, followed by two bytes of padding.
    const std::string bytes = ReadFile(dir.file("q.bmp"));
    // 14 + 12 header bytes, then one row of 2 x 3 bytes padded to 8, blue first.
    const std::string expected = std::string("BM\x22\0\0\0\0\0\0\0\x1a\0\0\0", 14) +
                                 std::string("\x0c\0\0\0\x02\0\x01\0\x01\0\x18\0", 12) +
                                 std::string("\0\0\xff\x80\xff\0\0\0", 8);
    EXPECT_EQ(bytes, expected);
}

// ---- Programs ------------------------------------------------------------------------------

Result Shell(const std::string &script, std::vector<std::string> env = {},
             const std::string &input = "", int timeoutMs = 0, const std::string &cwd = "") {
    // Goes through RunCommand with the script as one argument of sh, so each test can set just the
    // parts of a Command it is about.
    Command c;
    c.argv = {"sh", "-c", script};
    c.env = std::move(env);
    c.input = input;
    c.timeoutMs = timeoutMs;
    c.cwd = cwd;
    return RunCommand(c);
}

TEST(SupportProcess, StatusOutputErrorInputEnvironmentFolder) {
    Result r = Shell("echo out; echo err >&2; exit 3");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_FALSE(r.timedOut);
    // $$ is the shell's own pid: it ends by the signal instead of exiting, which gives 128 + 15 =
    // 143.
    EXPECT_EQ(Shell("kill -TERM $$").status, 128 + 15);
    EXPECT_EQ(Shell("cat", {}, "line one\nline two").out, "line one\nline two");
    EXPECT_EQ(Shell("cat").out, "") << "no input: /dev/null";
    // Set in the test process itself, so that the next lines can tell an inherited value from one
    // replaced by the command.
    setenv("KYMOTEST_PROBE", "inherited", 1);
    EXPECT_EQ(Shell("echo $KYMOTEST_PROBE").out, "inherited\n");
    EXPECT_EQ(Shell("echo $KYMOTEST_PROBE", {"KYMOTEST_PROBE=replaced"}).out, "replaced\n");
    // Counts the entries of that name: 1 shows that the inherited one was dropped, where a second
    // one might hide behind a lookup that takes the first.
    EXPECT_EQ(Shell("env | grep -c '^KYMOTEST_PROBE='", {"KYMOTEST_PROBE=x"}).out, "1\n");
    unsetenv("KYMOTEST_PROBE");
    TempDir dir;
    // pwd -P prints the folder with symbolic links resolved, so the expected path is made
    // canonical as well.
    EXPECT_EQ(Shell("pwd -P", {}, "", 0, dir.path()).out,
              std::filesystem::canonical(dir.path()).string() + "\n");
    Command missing;
    // Started directly, because a shell would start well and then report the missing program with
    // a status of its own.
    missing.argv = {"/nonexistent/program"};
    EXPECT_EQ(RunCommand(missing).status, 127);
}

TEST(SupportProcess, ATimeLimitKillsTheChild) {
    const auto start = std::chrono::steady_clock::now();
    // exec puts sleep in the shell's place, so the kill reaches the sleep itself and no grandchild
    // stays behind for 30 seconds.
    Result r = Shell("echo started; exec sleep 30", {}, "", 300);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, 128 + 9);
    // Output written before the kill must not be lost with the child.
    EXPECT_EQ(r.out, "started\n");
    EXPECT_GE(took, std::chrono::milliseconds(300));
    // Far below the 30 seconds of the sleep, which proves that it was cut short, yet wide enough
    // for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_FALSE(Shell("exit 0", {}, "", 10000).timedOut);
}

TEST(SupportProcess, StartedInTheBackgroundAndWaitedFor) {
    TempDir dir;
    Command c;
    // The shell blocks in read until the test sends a line, so the child is still running when
    // Start returns.
    c.argv = {"sh", "-c", "read line; echo \"got $line\"; echo e >&2; exit 5"};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    c.inputFd = fds[0];
    const int pid = Start(c, dir.file("out"), dir.file("err"));
    // The child has its own copy as standard input; the test needs the write end alone.
    close(fds[0]);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(write(fds[1], "hello\n", 6), 6);
    close(fds[1]);
    EXPECT_EQ(Wait(pid), 5);
    EXPECT_EQ(ReadFile(dir.file("out")), "got hello\n");
    EXPECT_EQ(ReadFile(dir.file("err")), "e\n");
    // The first Wait has collected the child, so waitpid fails now and the pid has no second
    // status to give.
    EXPECT_EQ(Wait(pid), -1) << "no child any more";
}

// ---- Folders, waits, setup text ------------------------------------------------------------

TEST(SupportTempDir, MadeFreshAndRemovedWithEverythingInIt) {
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        ASSERT_FALSE(path.empty());
        std::filesystem::create_directories(dir.file("a/b"));
        dir.write("a/b/c", "text");
        // Without write permission on "a", an ordinary user cannot remove "b" from it; the
        // destructor has to give the permission back first.
        ASSERT_EQ(chmod(dir.file("a").c_str(), 0500), 0);
        EXPECT_EQ(ReadFile(dir.file("a/b/c")), "text");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    TempDir base;
    {
        // Neither "more" nor "deep" exists yet, so the constructor must make both levels before
        // its own folder.
        TempDir inner(base.file("more/deep"), "named");
        EXPECT_EQ(inner.path().rfind(base.file("more/deep/named-"), 0), 0u) << inner.path();
    }
    // The object removes its own folder but leaves the base it made.
    EXPECT_TRUE(std::filesystem::is_empty(base.file("more/deep")));
    const std::string fresh = base.file("fresh");
    // Leaves a file behind for the second FreshDir, which must empty the folder and still leave it
    // in place.
    WriteFile(FreshDir(fresh) + "/old", "x");
    FreshDir(fresh);
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
    EXPECT_TRUE(std::filesystem::is_empty(fresh));
}

TEST(SupportWait, EndsWhenTheConditionHoldsOrAtTheDeadline) {
    int asked = 0;
    EXPECT_TRUE(WaitUntil([&] { return ++asked == 3; }, 10000, 1));
    // Exactly three calls: polling stops at the first true answer.
    EXPECT_EQ(asked, 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitUntil([] { return false; }, 100));
    // Only a lower bound, since sanitizer builds wait three times as long.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(SupportSetupText, EscapesWhatASetupStringCannotCarryAndReadsItBack) {
    // The length is given because the string is built from raw bytes. The space after \x01 ends
    // the hex escape, and as character 32 it is the first one that stays unescaped.
    const std::string raw = std::string("a;b=c%d\r\n\x01 e\xe9", 13);
    EXPECT_EQ(EscapeSetupText(raw), "a%3Bb%3Dc%25d%0D%0A%01 e\xe9");
    EXPECT_EQ(UnescapeSetupText(EscapeSetupText(raw)), raw);
    // A '%' at the very end has no digits to decode and is kept.
    EXPECT_EQ(UnescapeSetupText("100%"), "100%");
    // "%3d" stays because of its lower-case digit, "%3D" becomes '=', and "%4" stays because its
    // second digit is lacking.
    EXPECT_EQ(UnescapeSetupText("%3d%3D%4"), "%3d=%4") << "upper-case digits only, whole";
}

} // namespace
