// examples_tests.cpp: the example scripts of examples/ run twice with the real exits, as the
// widget runs them, reading this machine's /proc files: what they hand back has the promised
// form, the double-click script steers the sampling script through KYMR.USER, and the bar file
// holds exactly the example scripts.
#include "exitrun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

using namespace exchange_test;

namespace {

// Binary mode keeps every byte as it stands, which the exact comparison with the bar file relies
// on. A file that can't be opened gives an empty string here, not an error; the checks in the
// tests then fail on the empty text.
std::string ReadExample(const std::string &name) {
    std::ifstream in(std::string(KYMO_EXAMPLES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ExchangeExamples : public ExitFixture {
  protected:
    // The base SetUp must run first: it creates the window and fills the record with recognisable
    // presets, and the lines after it clear those that an example could mistake for the result of
    // an earlier run.
    void SetUp() override {
        ExitFixture::SetUp();
        // As a new widget: nothing kept, no overrides.
        priv.userValueLength = 0;
        for (int i = 0; i < RWGT_SERIES; i++)
            priv.seriesColorOverride[i] = -1;
        priv.textColorOverride = priv.backgroundColorOverride = -1;
    }

    // Runs an example as a sampling script; it must end without an interpreter error.
    void RunExample(const std::string &script) {
        // A negative rc is the negated interpreter error number, hence the minus in the message.
        // ASSERT_GE leaves just this helper, so after a failure the calling test still goes on to
        // its own checks.
        RunResult run = Sample(script);
        ASSERT_GE(run.rc, 0) << "interpreter error " << -run.rc;
    }

    std::string Text() const { return priv.displayText; }
    std::string Tooltip() const { return priv.tooltipText; }
};

// regex_match needs the whole text to fit, so the patterns carry no anchors and stray characters
// before or after fail the check.
bool Matches(const std::string &text, const char *pattern) {
    return std::regex_match(text, std::regex(pattern));
}

TEST_F(ExchangeExamples, EveryExampleSaysWhatItShowsOnItsFirstLine) {
    for (const char *name :
         {"cpu.rexx", "memory.rexx", "network.rexx", "loadavg.rexx", "loadavg.dblclk"}) {
        std::string text = ReadExample(name);
        SCOPED_TRACE(name);
        // Without a line feed find gives npos and substr takes the whole text. The dot in the
        // pattern matches no carriage return, so a script with CR LF line ends would fail as well.
        std::string first = text.substr(0, text.find('\n'));
        EXPECT_TRUE(Matches(first, R"(/\* .{20,} \*/)")) << first;
    }
}

TEST_F(ExchangeExamples, CpuLoadStacksUserSystemAndWait) {
    std::string script = ReadExample("cpu.rexx");
    RunExample(script);
    EXPECT_EQ(priv.currentSample[0], 0); // nothing to compare with yet
    EXPECT_EQ(Text(), "CPU");
    EXPECT_EQ(Tooltip(), "CPU: measuring");
    // The first run has no earlier counters, so it keeps four numbers. The second run must keep
    // seven, of which the code below reads the first four as user, system, wait and total.
    EXPECT_TRUE(Matches(UserValue(), R"(\d+ \d+ \d+ \d+)")) << "[" << UserValue() << "]";

    // Keep a CPU busy for a while so that the counters move.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // volatile makes each addition count as a visible effect, so the compiler can't drop the loop
    // and leave the CPU idle.
    volatile unsigned long spin = 0;
    while (std::chrono::steady_clock::now() < until)
        spin = spin + 1;
    RunExample(script);
    EXPECT_TRUE(Matches(UserValue(), R"((\d+ ){6}\d+)")) << "[" << UserValue() << "]";
    EXPECT_TRUE(Matches(Text(), R"(CPU \d+%)")) << Text();
    EXPECT_TRUE(Matches(Tooltip(), R"(CPU: user \d+%, system \d+%, I/O wait \d+%, idle -?\d+%)"))
        << Tooltip();
    // The three samples are running sums, each at least as high as the one before, so the last one
    // is the top of the stack and the whole load in percent.
    EXPECT_LE(0, priv.currentSample[0]);
    EXPECT_LE(priv.currentSample[0], priv.currentSample[1]);
    EXPECT_LE(priv.currentSample[1], priv.currentSample[2]);
    EXPECT_LE(priv.currentSample[2], 100);
    EXPECT_GT(priv.currentSample[2], 0) << "a busy CPU";

    // A run whose counters have not moved shows the last figures again: a stat file with
    // the counters of the last run.
    std::string kept = UserValue(), shown = Text();
    LONG lastTop = priv.currentSample[2];
    unsigned long long busyUser = 0, busySystem = 0, wait = 0, total = 0;
    // Reads four of the seven kept numbers; the other three stay in the temporary stream and are
    // dropped with it.
    std::istringstream(kept) >> busyUser >> busySystem >> wait >> total;
    std::ostringstream stat;
    // The idle field is whatever remains of the total, so that the fields add up to it again. Kept
    // counters of 300, 100, 50 and 1000 give "cpu  300 0 100 550 50" and five zeros, whose sum is
    // 1000.
    stat << "cpu  " << busyUser << " 0 " << busySystem << " "
         << total - busyUser - busySystem - wait << " " << wait << " 0 0 0 0 0\n";
    std::string still = script;
    // The 12 characters are the ten of the path and its two quotes. The script must contain this
    // quoted path: otherwise find gives npos and replace throws std::out_of_range. The first
    // occurrence is the one redirected to the scratch file.
    still.replace(still.find("'/proc/stat'"), 12, "'" + WriteScratchFile("stat", stat.str()) + "'");
    RunExample(still);
    EXPECT_EQ(Text(), shown);
    EXPECT_EQ(UserValue(), kept);
    EXPECT_EQ(priv.currentSample[2], lastTop);
}

TEST_F(ExchangeExamples, MemoryShowsMemoryAndSwapInUse) {
    RunExample(ReadExample("memory.rexx"));
    EXPECT_TRUE(Matches(Text(), R"(Mem \d+%)")) << Text();
    EXPECT_TRUE(
        Matches(Tooltip(), R"(Memory \d+ of \d+ MiB in use, swap \d+ of \d+ MiB, cache \d+ MiB)"))
        << Tooltip();
    EXPECT_GT(priv.currentSample[1], 0);
    EXPECT_LE(priv.currentSample[1], 100);
    // The exit reads the colour of a series just when its sample is not 0, so this check depends
    // on the sample above being positive.
    EXPECT_EQ(priv.seriesColorOverride[1], 0x4080FF);
    EXPECT_GE(priv.currentSample[0], 0);
}

TEST_F(ExchangeExamples, NetworkRatesFromTheCountersOfTheRunBefore) {
    std::string script = ReadExample("network.rexx");
    RunExample(script);
    EXPECT_TRUE(Matches(UserValue(), R"(\d+ \d+ [\d.]+)")) << UserValue();
    // Rates need two readings, so the first run hands back no text and merely keeps its counters
    // and the time.
    EXPECT_EQ(Text(), "");
    // Pretend the last run was a second earlier and saw fewer bytes.
    std::istringstream kept(UserValue());
    unsigned long long rx = 0, tx = 0;
    double when = 0;
    kept >> rx >> tx >> when;
    std::ostringstream earlier;
    // The default of six significant digits would turn a time such as 1234567.5 into 1.23457e+06
    // and spoil the interval of one second.
    earlier.precision(15);
    // The counters are unsigned: below 2048 the subtraction would wrap to a huge number, so 0 is
    // written instead. An rx of 5000 becomes 2952, while tx stays the same.
    earlier << (rx >= 2048 ? rx - 2048 : 0) << " " << tx << " " << when - 1.0;
    std::string value = earlier.str();
    // Writes straight into the kept value, as if the exit had stored it. There is no terminating
    // NUL; the length set next marks the end.
    std::memcpy(priv.userValue, value.data(), value.size());
    priv.userValueLength = USHORT(value.size());
    RunExample(script);
    EXPECT_TRUE(Matches(Text(), R"(R [\d.]+[BKM] T [\d.]+[BKM])")) << Text();
    EXPECT_TRUE(Matches(Tooltip(), R"(Receive [\d.]+[BKM]/s, transmit [\d.]+[BKM]/s \(.*\))"))
        << Tooltip();
    // The rate is certain to show just when the 2048 bytes could be taken off; with a smaller
    // counter 0 is accepted too.
    EXPECT_GE(priv.currentSample[0], rx >= 2048 ? 1 : 0);
}

TEST_F(ExchangeExamples, DoubleClickPicksWhatTheLoadAverageTextShows) {
    std::string sampling = ReadExample("loadavg.rexx");
    std::string dblclk = ReadExample("loadavg.dblclk");
    // With nothing kept, the script falls back to the one-minute load. The clicks below change
    // that through KYMR.USER.
    RunExample(sampling);
    EXPECT_TRUE(Matches(Text(), R"(Load 1m [\d.]+)")) << Text();
    EXPECT_TRUE(
        Matches(Tooltip(), R"(Load [\d.]+ [\d.]+ [\d.]+ on \d+ CPUs; running/total tasks \d+/\d+)"))
        << Tooltip();

    struct Click {
        const char *x, *keys, *user, *text;
    };
    // Each row is a click position, the key flags, the choice that the click script must keep and
    // the text that the next sampling run must show. The last row returns to the one-minute load,
    // so a choice can also be undone.
    for (const Click &c :
         {Click{"80", "0", "15", R"(Load 15m [\d.]+)"}, Click{"50", "16", "5", R"(Load 5m [\d.]+)"},
          Click{"10", "8", "tasks", R"(Tasks \d+/\d+)"},
          Click{"0", "0", "1", R"(Load 1m [\d.]+)"}}) {
        SCOPED_TRACE(std::string("x ") + c.x + ", keys " + c.keys);
        ASSERT_GE(DoubleClick(dblclk, c.x, "50", c.keys).rc, 0);
        EXPECT_EQ(UserValue(), c.user);
        // A run with four arguments doesn't touch the text, so it is still that of the sampling
        // run before, and any of the four forms is accepted. The new choice shows after the next
        // sampling run.
        EXPECT_TRUE(
            Matches(Text(), R"(Load 1m [\d.]+|Load 15m [\d.]+|Load 5m [\d.]+|Tasks \d+/\d+)"));
        RunExample(sampling);
        EXPECT_TRUE(Matches(Text(), c.text)) << Text();
    }
}

// ---- The bar file -------------------------------------------------------------------------------

// Undoes the bar file's escapes ("\\", "\xHH") and then the setup string's ("%HH").
std::string DecodeBarSetup(const std::string &text) {
    // Only the backslash escapes are undone here. Percent escapes pass through unchanged and are
    // decoded by SetupValue after it has split the string.
    std::string setup;
    for (size_t i = 0; i < text.size(); i++) {
        // The double backslash has to be tested before the hex form: the five characters \\x41
        // then become the four characters \x41 and not a backslash followed by A.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            setup += '\\';
            i++;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            // The bound above makes sure that both digits are there. The extra step of 3 and the
            // loop's own step pass the whole escape, so \x3B adds one semicolon.
            setup += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            setup += text[i];
        }
    }
    return setup;
}

// Finds the first item KEY=value in a list separated by semicolons. A missing key and an empty
// value both give an empty string. Splitting comes before decoding, so a %3B inside a script
// becomes a semicolon without ending the item.
std::string SetupValue(const std::string &setup, const std::string &key) {
    size_t at = 0;
    while (at < setup.size()) {
        size_t end = setup.find(';', at);
        std::string item =
            setup.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Comparing the equals sign along with the key keeps a longer key that begins with the
        // same letters from matching.
        if (item.compare(0, key.size() + 1, key + "=") == 0) {
            std::string value, raw = item.substr(key.size() + 1);
            for (size_t i = 0; i < raw.size(); i++) {
                // A percent sign counts as an escape only with two hex digits after it: %0A
                // becomes a line feed, while the sign in "5% x" stays as it is.
                if (raw[i] == '%' && i + 2 < raw.size() + 0 && isxdigit(raw[i + 1]) &&
                    isxdigit(raw[i + 2])) {
                    value += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    value += raw[i];
                }
            }
            return value;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

TEST_F(ExchangeExamples, TheBarFileHoldsTheExampleScripts) {
    std::ifstream in(std::string(KYMO_EXAMPLES_DIR) + "/desktop.bar");
    ASSERT_TRUE(in) << "examples/desktop.bar";
    std::vector<std::string> scripts, dblclks;
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match at the start of the line alone, so this is a prefix
        // test.
        if (line.rfind("widget ", 0) != 0)
            continue;
        std::istringstream words(line);
        std::string word, cls;
        words >> word >> cls;
        // The setup begins one separator after the class name and may hold blanks itself, which is
        // why it is cut from the line and not read as a word.
        std::string setup = DecodeBarSetup(line.substr(line.find(cls) + cls.size() + 1));
        scripts.push_back(SetupValue(setup, "SCRIPT"));
        dblclks.push_back(SetupValue(setup, "DBLCLK"));
        EXPECT_EQ(cls, QUAVLET_WIDGETCLASS);
    }
    std::vector<std::string> expected = {ReadExample("cpu.rexx"), ReadExample("memory.rexx"),
                                         ReadExample("network.rexx"), ReadExample("loadavg.rexx")};
    EXPECT_EQ(scripts, expected);
    // This must stop the test on a mismatch, as the next line reads element 3. That is the load
    // average widget, the fourth in the order that the comparison above requires.
    ASSERT_EQ(dblclks.size(), 4u);
    EXPECT_EQ(dblclks[3], ReadExample("loadavg.dblclk"));
}

} // namespace
