// test_options.cpp: kymobar's command line.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs ParseOptions on the given words. The list holds no program name, so the first entry is
// already an option, and no null pointer ends it: the count alone bounds the array. Taking args by
// value gives writable strings that outlive the call.
bool Parse(std::vector<std::string> args, host::Options &o, std::string &error) {
    std::vector<char *> argv;
    // The reference matters: data() of a loop copy would dangle as soon as the next string is
    // taken.
    for (std::string &a : args)
        argv.push_back(a.data());
    return host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

// Values stand here as separate words. --hide-helper may come again and collects its values in
// order, and words that are neither options nor values become the scripts, also in order. Realtime
// was not asked for and must stay off.
TEST(HostOptions, AllOptions) {
    host::Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--headless", "--duration", "30000", "--snapshot", "b.png", "--log", "b.log",
                       "--bar", "my.bar", "--plugins", "/p", "--hide-helper", "gpihBox",
                       "--hide-helper", "xstrcat", "--class", "RexxKymr", "a.rexx", "b.rexx"},
                      o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_FALSE(o.realtime);
    EXPECT_TRUE(o.hasDuration);
    EXPECT_EQ(o.durationMs, 30000u);
    EXPECT_EQ(o.snapshot, "b.png");
    EXPECT_EQ(o.log, "b.log");
    EXPECT_EQ(o.bar, "my.bar");
    EXPECT_EQ(o.plugins, "/p");
    EXPECT_EQ(o.className, "RexxKymr");
    EXPECT_EQ(o.hiddenHelpers, (std::vector<std::string>{"gpihBox", "xstrcat"}));
    EXPECT_EQ(o.scripts, (std::vector<std::string>{"a.rexx", "b.rexx"}));
}

// "headless" is not stored as a backend name: it sets the same flag as --headless and leaves the
// name empty, while the two window systems do the reverse.
TEST(HostOptions, BackendKinds) {
    const struct {
        const char *kind;
        bool headless;
        const char *backend;
    } cases[] = {{"x11", false, "x11"}, {"wayland", false, "wayland"}, {"headless", true, ""}};
    for (const auto &c : cases) {
        host::Options o;
        std::string error;
        ASSERT_TRUE(Parse({"--backend", c.kind}, o, error)) << c.kind << ": " << error;
        EXPECT_EQ(o.headless, c.headless) << c.kind;
        EXPECT_EQ(o.backend, c.backend) << c.kind;
    }
}

// Asking for help is a successful parse that only sets a flag; the text comes separately from
// UsageText. Searching it for an option name leaves the rest of the wording free to change.
TEST(HostOptions, Help) {
    host::Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--help"}, o, error));
    EXPECT_TRUE(o.help);
    EXPECT_NE(std::string(host::UsageText()).find("--scenario FILE"), std::string::npos);
    host::Options s;
    ASSERT_TRUE(Parse({"--scenario-help"}, s, error)) << error; // no --headless needed
    EXPECT_TRUE(s.scenarioHelp);
    EXPECT_NE(std::string(host::UsageText()).find("--scenario-help"), std::string::npos);
}

struct BadCase {
    std::vector<std::string> args;
    const char *message; // part of the error text
};

// One value sets the sampling limit (0 turns off both), two set both.
TEST(HostOptions, ScriptLimit) {
    // The expected values include the defaults, so a row also shows what an option leaves alone:
    // "500" keeps the second limit at 10000, whereas a lone "0" clears both and "0,3000" only the
    // first.
    struct Case {
        std::vector<std::string> args;
        bool given;
        uint32_t sampling, dblClk;
        // Rows that name no size expect this default of 256 MiB.
        uint64_t memory = 256ull << 20;
    };
    // Sizes count in powers of 1024, so 1500k is 1536000 bytes, and 1g shows that a small letter
    // works. A size of 0 needs no unit. 4294967295 is the largest value the 32-bit limits can
    // hold, and 1024G is the largest size taken, as 1025G is refused further down.
    const Case cases[] = {
        {{}, false, 2000, 10000},
        {{"--script-limit", "500"}, true, 500, 10000},
        {{"--script-limit", "0"}, true, 0, 0},
        {{"--script-limit", "500,3000"}, true, 500, 3000},
        {{"--script-limit", "0,3000"}, true, 0, 3000},
        {{"--script-limit", "4294967295,0"}, true, 4294967295u, 0},
        {{"--script-limit", "500,3000,64M"}, true, 500, 3000, 64ull << 20},
        {{"--script-limit", "500,3000,0"}, true, 500, 3000, 0},
        {{"--script-limit", "0,0,1g"}, true, 0, 0, 1ull << 30},
        {{"--script-limit", "500,3000,1500k"}, true, 500, 3000, 1500ull << 10},
        {{"--script-limit", "500,3000,1024G"}, true, 500, 3000, 1ull << 40},
    };
    for (const Case &c : cases) {
        host::Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.hasScriptLimit, c.given);
        // The first row has no arguments, so args[1] may be read for the failure text only after
        // the check for empty.
        EXPECT_EQ(o.scriptLimitMs, c.sampling) << (c.args.empty() ? "" : c.args[1]);
        EXPECT_EQ(o.dblClkLimitMs, c.dblClk) << (c.args.empty() ? "" : c.args[1]);
        EXPECT_EQ(o.memoryLimitBytes, c.memory) << (c.args.empty() ? "" : c.args[1]);
        // The table has no column for this flag; it is derived from the size differing from the
        // default. That holds only while no row spells out 256M.
        EXPECT_EQ(o.hasMemoryLimit, c.memory != 256ull << 20) << (c.args.empty() ? "" : c.args[1]);
    }
}

// Each line must fail and also say why, so a case refused for the wrong reason does not pass.
TEST(HostOptions, BadCommandLines) {
    // Several rows sit just past a limit: 99999999999 does not fit 32 bits, and "1,2,3" has a
    // third value that is neither 0 nor followed by a unit. The second --realtime row does give
    // --headless, so there it is the scenario that rules it out.
    const BadCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--backend", "mir"}, "--backend needs x11, wayland or headless, not 'mir'"},
        {{"--backend"}, "--backend needs a value"},
        {{"--duration"}, "--duration needs a value"},
        {{"--duration", "12x"}, "number of milliseconds"},
        {{"--duration", "-5"}, "number of milliseconds"},
        {{"--duration", "99999999999"}, "number of milliseconds"},
        {{"--log"}, "--log needs a value"},
        {{"--scenario", "s.txt"}, "--scenario needs --headless"},
        {{"--plugins", ""}, "non-empty"},
        {{"--realtime"}, "--realtime is for headless runs"},
        {{"--headless", "--realtime", "--scenario", "s.txt"}, "--realtime is for headless runs"},
        {{"--script-limit"}, "--script-limit needs a value"},
        {{"--script-limit", "2s"}, "MS or MS,MS"},
        {{"--script-limit", "100,"}, "MS or MS,MS"},
        {{"--script-limit", ",100"}, "MS or MS,MS"},
        {{"--script-limit", "1,2,3"}, "MS or MS,MS"},
        {{"--script-limit", "-1"}, "MS or MS,MS"},
        {{"--script-limit", "1,2,3M,4"}, "MS,MS,SIZE"},
        {{"--script-limit", "1,2,M"}, "MS,MS,SIZE"},
        {{"--script-limit", "1,2,"}, "MS,MS,SIZE"},
        {{"--script-limit", "1,2,3T"}, "MS,MS,SIZE"},
        {{"--script-limit", "1,2,1025G"}, "MS,MS,SIZE"},
    };
    for (const BadCase &c : cases) {
        host::Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

// Both spellings may be mixed on one command line, and the two --hide-helper values land in one
// list whichever way they were written.
TEST(HostOptions, ValuesAfterAnEqualsSign) {
    host::Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--duration=250", "--log=a=b.log", "--export=out", "--stats", "--log-runs",
                       "--hide-helper=gpihBox", "--hide-helper", "xstrcat", "--bar", "x.bar"},
                      o, error))
        << error;
    EXPECT_TRUE(o.hasDuration);
    EXPECT_EQ(o.durationMs, 250u);
    EXPECT_EQ(o.log, "a=b.log") << "only the first '=' separates";
    EXPECT_EQ(o.exportDir, "out");
    EXPECT_TRUE(o.stats);
    EXPECT_TRUE(o.logRuns);
    EXPECT_EQ(o.bar, "x.bar");
    EXPECT_EQ(o.hiddenHelpers, (std::vector<std::string>{"gpihBox", "xstrcat"}));
}

// An option with a value may be given once, in either spelling, and repeating the same value does
// not excuse it. The unknown option is reported by its name alone, without the "=1".
TEST(HostOptions, RepeatedAndMisusedOptions) {
    const BadCase cases[] = {
        {{"--log", "a", "--log", "b"}, "option --log is given more than once"},
        {{"--bar=a", "--bar", "b"}, "option --bar is given more than once"},
        {{"--duration=1", "--duration=1"}, "option --duration is given more than once"},
        {{"--headless=yes"}, "option --headless takes no value"},
        {{"--log="}, "non-empty"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"--duration=x"}, "number of milliseconds"},
    };
    for (const BadCase &c : cases) {
        host::Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
    host::Options o;
    std::string error;
    // Switches without a value are exempt: giving one twice changes nothing, so it is accepted.
    EXPECT_TRUE(Parse({"--headless", "--headless", "--stats", "--stats"}, o, error)) << error;
}

// Without the "--" this name would be read as an unknown option. The "--" itself is not kept as a
// script.
TEST(HostOptions, DoubleDashEndsOptions) {
    host::Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--", "--odd-name.rexx"}, o, error));
    EXPECT_EQ(o.scripts, (std::vector<std::string>{"--odd-name.rexx"}));
}

} // namespace

TEST(HostOptions, CodePage) {
    for (const char *cp : {"437", "850", "1208"}) {
        host::Options o;
        std::string error;
        ASSERT_TRUE(Parse({"--codepage", cp}, o, error)) << error;
        EXPECT_EQ(o.codePage, std::stoul(cp));
    }
    // 0 is refused as a value because codePage uses it for "not given". "-850" is still taken as
    // the option's value despite its dash, so the message is about the code page and not about an
    // unknown option.
    for (const char *bad : {"1252", "0", "x", "-850"}) {
        host::Options o;
        std::string error;
        EXPECT_FALSE(Parse({"--codepage", bad}, o, error)) << bad;
        EXPECT_NE(error.find("--codepage needs 437, 850 or 1208"), std::string::npos) << error;
    }
    host::Options o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error));
    EXPECT_EQ(o.codePage, 0u) << "the locale decides";
}

// --monitors alone asks for the list; with a value it names the monitors to take.
TEST(HostOptions, MonitorsAloneListsWithAValueReplaces) {
    // The list flag and the monitors are compared for refused lines too, so they pin down what the
    // options hold when parsing stops.
    struct Case {
        std::vector<std::string> args;
        bool ok, list;
        const char *monitors;
    };
    // The next word is taken as the value unless it looks like an option, so "--monitors
    // --headless" still asks for the list. An empty value after "=" is an error and does not fall
    // back to listing. A second --monitors is refused in either form, and what the first one set
    // remains.
    const Case cases[] = {
        {{"--monitors"}, true, true, ""},
        {{"--monitors", "--headless"}, true, true, ""},
        {{"--monitors", "A:10x10+0+0"}, true, false, "A:10x10+0+0"},
        {{"--monitors=A:10x10+0+0,B:5x5+10+0"}, true, false, "A:10x10+0+0,B:5x5+10+0"},
        {{"--monitors=", "x"}, false, false, ""},
        {{"--monitors", "--monitors"}, false, true, ""},
        {{"--monitors", "A:1x1+0+0", "--monitors"}, false, false, "A:1x1+0+0"},
    };
    for (const Case &c : cases) {
        host::Options o;
        std::string error;
        std::string joined;
        for (const std::string &a : c.args)
            joined += a + " ";
        EXPECT_EQ(Parse(c.args, o, error), c.ok) << joined << error;
        EXPECT_EQ(o.listMonitors, c.list) << joined;
        EXPECT_EQ(o.monitors, c.monitors) << joined;
    }
    // The run of blanks is part of the search: it picks the usage line for the form without a
    // value, so realigning the columns of the usage text means changing this string as well.
    EXPECT_NE(std::string(host::UsageText()).find("--monitors           print"), std::string::npos);
}
