// test_cmdenv.cpp: the "CMD" command environment: RC on every run, command results and
// conditions, closed standard input, SIGPIPE, unknown routines, options, other threads.
#include "helpers.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace doscalls_test;

namespace {

TEST(DoscallsCmdEnvironment, ExitStatusIsRcOnEveryRunWithAKeptImage) {
    RXSTRING image{0, nullptr};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const RexxRun r = RunRexx("'exit 3'; return rc", &image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.result, "3");
        ASSERT_NE(image.strptr, nullptr);
    }
    DosFreeMem(image.strptr);
}

TEST(DoscallsCmdEnvironment, CommandResults) {
    struct Case {
        const char *what;
        std::string command;  // a REXX expression
        std::string expected; // RC and the condition raised
    } cases[] = {
        {"success", "'true'", "0 none"},
        {"exit status", "'exit 3'", "3 ERROR"},
        {"shell syntax", "'x=5; exit $((x + 2))'", "7 ERROR"},
        {"unknown command", "'kymo_no_such_command_xyz 2>/dev/null'", "127 ERROR"},
        {"ended by a signal", "'kill -9 $$'", "137 ERROR"},
        {"a NUL in the command", "'true' || '00'x || 'x'", "-1 ERROR"},
        {"empty command", "''", "0 none"},
        {"ADDRESS CMD", "", "0 none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = c.command.empty() ? "address cmd 'exit 0'" : c.command;
        const RexxRun r = RunRexx("cond = 'none'; signal on error; " + body +
                                  "; return rc cond; error: return rc condition('c')");
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.result, c.expected);
    }
}

TEST(DoscallsCmdEnvironment, StandardInputIsClosed) {
    // Standard input of this process holds a line; the command must not see it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "secret\n", 7), 7);
    close(fds[1]);
    const int saved = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    close(fds[0]);
    const RexxRun r = RunRexx("'read line && exit 5; exit 0'; return rc");
    const RexxRun device = RunRexx("'test \"$(readlink /proc/self/fd/0)\" = /dev/null'; return rc");
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(r.result, "0") << "the command read this process's input";
    EXPECT_EQ(device.result, "0");
}

TEST(DoscallsCmdEnvironment, IgnoredSigpipeStaysIgnoredHereButNotInTheCommand) {
    struct sigaction ign {
    }, old{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &old);
    // Bit 13 of SigIgn is SIGPIPE; the command checks that it is not ignored there.
    const RexxRun r = RunRexx("'m=$(sed -n \"s/^SigIgn:[[:space:]]*//p\" /proc/self/status); [ "
                              "$((0x$m & 0x1000)) -eq 0 ]';"
                              " return rc");
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(r.result, "0");
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the process's own SIGPIPE setting changed";
}

void NoBrokenPipe(int) {}

// The interpreter's shell environment puts SIGPIPE back at its default after each command; the
// caller's handler (or SIG_IGN) is in force again once the run returns.
TEST(DoscallsCmdEnvironment, SigpipeOfTheCallerIsBackAfterTheInterpretersShell) {
    for (void (*handler)(int) : {SIG_IGN, &NoBrokenPipe}) {
        struct sigaction mine {
        }, old{};
        mine.sa_handler = handler;
        sigemptyset(&mine.sa_mask);
        sigaction(SIGPIPE, &mine, &old);
        const RexxRun r = RunRexx("address system 'true'; x = 1; address system 'true' with "
                                  "output stem o.; return rc");
        struct sigaction now {};
        sigaction(SIGPIPE, nullptr, &now);
        sigaction(SIGPIPE, &old, nullptr);
        EXPECT_EQ(r.result, "0");
        EXPECT_EQ(now.sa_handler, handler) << (handler == SIG_IGN ? "SIG_IGN" : "a handler");
    }
}

TEST(DoscallsCmdEnvironment, UnknownRoutineIsError43OnEveryRun) {
    const char *options = std::getenv("REGINA_OPTIONS");
    ASSERT_NE(options, nullptr);
    EXPECT_NE(std::string(options).find("NOEXT_COMMANDS_AS_FUNCS"), std::string::npos);
    RXSTRING image{0, nullptr};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(RunRexx("call kymo_no_such_routine 1; return 'ran'", &image).rc, -43);
        EXPECT_EQ(RunRexx("x = kymo_no_such_function(1); return 'ran'").rc, -43);
    }
    if (image.strptr)
        DosFreeMem(image.strptr);
}

// The options are settled when the library loads: each case runs the probe program in a fresh
// process that starts with the given REGINA_OPTIONS.
std::string RunOptionsProbe(const char *given) {
    std::string command =
        given ? "REGINA_OPTIONS='" + std::string(given) + "' " : "env -u REGINA_OPTIONS ";
    command += DOSCALLS_OPTIONS_PROBE " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    // The last line: with STDOUT_FOR_STDERR the error message comes before it.
    char line[512] = {};
    std::string out;
    while (std::fgets(line, sizeof line, pipe))
        out = line;
    pclose(pipe);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(DoscallsCmdEnvironment, ReginaOptionsGetNoExtCommandsAsFuncs) {
    struct Case {
        const char *given; // null: not set
        const char *expected;
    } cases[] = {
        {nullptr, "NOEXT_COMMANDS_AS_FUNCS|-43"},
        {"", "NOEXT_COMMANDS_AS_FUNCS|-43"},
        {"STDOUT_FOR_STDERR", "STDOUT_FOR_STDERR NOEXT_COMMANDS_AS_FUNCS|-43"},
        {"noext_commands_as_funcs", "noext_commands_as_funcs|-43"},
        // The user's own choice stays; the registered CMD handler still makes it error 43.
        {"EXT_COMMANDS_AS_FUNCS", "EXT_COMMANDS_AS_FUNCS|-43"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(unset)");
        EXPECT_EQ(RunOptionsProbe(c.given), c.expected);
    }
}

TEST(DoscallsCmdEnvironment, OtherThreadsRegisterExplicitly) {
    std::thread t([] {
        EXPECT_TRUE(DrvRegisterCommandEnvironment());
        EXPECT_TRUE(DrvRegisterCommandEnvironment()) << "registering again";
        RXSTRING image{0, nullptr};
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(RunRexx("'exit 3'; return rc", &image).result, "3");
        }
        DosFreeMem(image.strptr);
    });
    t.join();
}

} // namespace
