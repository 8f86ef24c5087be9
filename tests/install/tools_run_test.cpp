// tools_run_test.cpp: tools/run adds its arguments to its defaults: an option given replaces
// its default, in either form, and everything else is kept (checked with KYMO_RUN_DRY, which
// prints the command instead of building and running it).
#include "support.h"

#include <gtest/gtest.h>

using namespace installtest;

// Both tests run the tools/run script once per table row and compare its whole printed line, so
// the order of options counts as much as their presence: surviving defaults first, in their usual
// order, then the caller's arguments as typed. The two tests differ in DISPLAY, empty here and set
// in the second, which changes the defaults expected.
TEST(KymoToolsRun, ArgumentsAreAddedToTheDefaults) {
    const std::string defaults = "--headless --realtime --duration 30000 --snapshot bar.png "
                                 "--log bar.log --bar build/desktop.bar";
    // Each row lists the full result. For example, --duration 5000 removes "--duration 30000" from
    // the middle of the defaults and lands at the end, while --scenario also drops --realtime,
    // --duration and --bar. After -- the word --log replaces nothing, so "--log bar.log" stays.
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string command; // after "build/bin/kymobar "
    } cases[] = {
        {"no arguments", {}, defaults},
        {"a duration keeps headless and the picture",
         {"--duration", "5000"},
         "--headless --realtime --snapshot bar.png --log bar.log --bar build/desktop.bar "
         "--duration 5000"},
        {"the equals form replaces a default too",
         {"--duration=5000", "--snapshot=x.png"},
         "--headless --realtime --log bar.log --bar build/desktop.bar --duration=5000 "
         "--snapshot=x.png"},
        {"a flag given twice is not doubled", {"--headless"},
         "--realtime --duration 30000 --snapshot bar.png --log bar.log --bar build/desktop.bar "
         "--headless"},
        {"another bar file and a script", {"--bar", "my.bar", "a.rexx"},
         "--headless --realtime --duration 30000 --snapshot bar.png --log bar.log --bar my.bar "
         "a.rexx"},
        {"a scenario sets its own pace and widgets", {"--scenario", "s.txt"},
         "--headless --snapshot bar.png --log bar.log --scenario s.txt"},
        {"after -- nothing is an option", {"--", "--log"}, defaults + " -- --log"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // KYMO_SOURCE_DIR must be a string literal, since it is joined to the path at compile
        // time. The slash in the result keeps RunProgram from searching PATH.
        std::vector<std::string> argv = {KYMO_SOURCE_DIR "/tools/run"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // No display: the headless defaults.
        Result r = RunProgram(argv, {"KYMO_RUN_DRY=1", "DISPLAY="});
        // A non-zero status ends the whole test, skipping later rows; a wrong command line below
        // lets them go on.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "kymo run: build/bin/kymobar " + c.command + "\n");
    }
}

// With DISPLAY set, --headless and --scenario each bring back the headless set, minus whatever
// they replace.
TEST(KymoToolsRun, WithADisplayTheBarIsLiveUnlessAskedOtherwise) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string command; // after "build/bin/kymobar "
    } cases[] = {
        {"no arguments: live, with the log", {}, "--log bar.log --bar build/desktop.bar"},
        {"a duration stays live", {"--duration", "5000"},
         "--log bar.log --bar build/desktop.bar --duration 5000"},
        {"--headless takes the headless defaults", {"--headless"},
         "--realtime --duration 30000 --snapshot bar.png --log bar.log --bar build/desktop.bar "
         "--headless"},
        {"a scenario is headless", {"--scenario", "s.txt"},
         "--headless --snapshot bar.png --log bar.log --scenario s.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {KYMO_SOURCE_DIR "/tools/run"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Result r = RunProgram(argv, {"KYMO_RUN_DRY=1", "DISPLAY=:12345"});
        // The script's error output is shown on failure, under the row's name from SCOPED_TRACE.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "kymo run: build/bin/kymobar " + c.command + "\n");
    }
}
