// tools_run_test.cpp: tools/run adds its arguments to its defaults: an option given replaces
// its default, in either form, and everything else is kept (checked with KYMO_RUN_DRY, which
// prints the command instead of building and running it).
#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

using namespace installtest;

TEST(KymoToolsRun, ArgumentsAreAddedToTheDefaults) {
    const std::string defaults = "--headless --realtime --duration 30000 --snapshot bar.png "
                                 "--log bar.log --bar build/desktop.bar";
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
        {"a flag given twice is not doubled",
         {"--headless"},
         "--realtime --duration 30000 --snapshot bar.png --log bar.log --bar build/desktop.bar "
         "--headless"},
        {"another bar file and a script",
         {"--bar", "my.bar", "a.rexx"},
         "--headless --realtime --duration 30000 --snapshot bar.png --log bar.log --bar my.bar "
         "a.rexx"},
        {"a scenario sets its own pace and widgets",
         {"--scenario", "s.txt"},
         "--headless --snapshot bar.png --log bar.log --scenario s.txt"},
        {"after -- nothing is an option", {"--", "--log"}, defaults + " -- --log"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {KYMO_SOURCE_DIR "/tools/run"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // No display: the headless defaults.
        Result r = RunProgram(argv, {"KYMO_RUN_DRY=1", "DISPLAY="});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "kymo run: build/bin/kymobar " + c.command + "\n");
    }
}

TEST(KymoToolsRun, WithADisplayTheBarIsLiveUnlessAskedOtherwise) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string command; // after "build/bin/kymobar "
    } cases[] = {
        {"no arguments: live, with the log", {}, "--log bar.log --bar build/desktop.bar"},
        {"a duration stays live",
         {"--duration", "5000"},
         "--log bar.log --bar build/desktop.bar --duration 5000"},
        {"--headless takes the headless defaults",
         {"--headless"},
         "--realtime --duration 30000 --snapshot bar.png --log bar.log --bar build/desktop.bar "
         "--headless"},
        {"a scenario is headless",
         {"--scenario", "s.txt"},
         "--headless --snapshot bar.png --log bar.log --scenario s.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {KYMO_SOURCE_DIR "/tools/run"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Result r = RunProgram(argv, {"KYMO_RUN_DRY=1", "DISPLAY=:12345"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "kymo run: build/bin/kymobar " + c.command + "\n");
    }
}

// The example bar is copied into build/ only when no copy is there: the changes a user made in
// the bar (kept in that copy) survive the next run. Runs the script in a scratch tree whose
// set-up, build and bar are stand-ins, so that only the script's own file handling is tested.
TEST(KymoToolsRun, TheExampleBarIsCopiedOnlyWhenMissing) {
    ScratchDir tree("tools-run-copy");
    auto write = [](const std::string &path, const std::string &text, bool executable) {
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr) << path;
        fputs(text.c_str(), f);
        fclose(f);
        if (executable) {
            ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
        }
    };
    for (const char *dir : {"/tools", "/examples", "/build", "/build/bin", "/fakebin"})
        ASSERT_EQ(mkdir((tree.path() + dir).c_str(), 0755), 0) << dir;
    write(tree.file("tools/run"), ReadFile(KYMO_SOURCE_DIR "/tools/run"), true);
    write(tree.file("tools/setup"), "#!/bin/sh\nexit 0\n", true);
    write(tree.file("fakebin/cmake"), "#!/bin/sh\nexit 0\n", true);
    // The stand-in bar prints the bar file it was given.
    write(tree.file("build/bin/kymobar"),
          "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --bar ] && cat \"$2\"; shift; done\n",
          true);
    write(tree.file("examples/desktop.bar"), "example\n", false);

    const std::vector<std::string> env = {"DISPLAY=",
                                          "PATH=" + tree.file("fakebin") + ":/usr/bin:/bin"};
    Result first = RunProgram({tree.file("tools/run")}, env, tree.path());
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("example\n"), std::string::npos) << first.out;

    write(tree.file("build/desktop.bar"), "changed in the bar\n", false);
    Result second = RunProgram({tree.file("tools/run")}, env, tree.path());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("changed in the bar\n"), std::string::npos) << second.out;
    EXPECT_EQ(ReadFile(tree.file("build/desktop.bar")), "changed in the bar\n");
}
