// tools_setup_test.cpp: tools/setup installs what its job needs and only that: an optional
// package that is missing is reported without running apt-get, a package manager holding the
// lock fails the set-up only when a needed package is missing, and the job chooses the
// interpreter variants. Runs the script in a scratch tree whose package tools are stand-ins.
#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

using namespace installtest;

namespace {

void Write(const std::string &path, const std::string &text, bool executable) {
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs(text.c_str(), f);
    fclose(f);
    if (executable) {
        ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
    }
}

} // namespace

TEST(KymoToolsSetup, InstallsWhatTheJobNeedsAndReportsWhatIsOptional) {
    struct Case {
        const char *name;
        const char *job;     // "" for none
        const char *missing; // packages the stand-in dpkg-query calls not installed
        bool aptFails;       // the stand-in apt-get fails (another package manager holds the lock)
        int status;
        bool aptRuns;
        const char *said;     // part of standard output or error
        const char *variants; // what build-regina was asked for ("" when it did not run)
    } cases[] = {
        {"all there, run", "run", "", false, 0, false, "", "release"},
        {"all there, test", "", "", false, 0, false, "", "release asan"},
        {"an optional package missing is reported", "run", "man-db", false, 0, false,
         "optional, not installed: man-db", "release"},
        {"the tests need it", "test", "man-db", false, 0, true, "installing man-db",
         "release asan"},
        {"the lock is held but only an optional package is missing", "run", "man-db", true, 0,
         false, "optional, not installed: man-db", "release"},
        {"the lock is held and a needed package is missing", "run", "cmake", true, 1, true,
         "cannot install cmake", ""},
        {"a needed package is installed", "run", "cmake", false, 0, true, "installing cmake",
         "release"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir tree("tools-setup");
        for (const char *dir : {"/tools", "/fakebin"})
            ASSERT_EQ(mkdir((tree.path() + dir).c_str(), 0755), 0) << dir;
        Write(tree.file("tools/setup"), ReadFile(KYMO_SOURCE_DIR "/tools/setup"), true);
        Write(tree.file("tools/build-regina"),
              "#!/bin/sh\necho \"$@\" >\"" + tree.file("variants") + "\"\n", true);
        // Installed unless named in $MISSING, or once the stand-in apt-get installed it.
        Write(tree.file("fakebin/dpkg-query"),
              "#!/bin/sh\nfor p in $MISSING; do\n"
              "  [ \"$p\" = \"$3\" ] && ! grep -qx \"$p\" \"" +
                  tree.file("installed") +
                  "\" 2>/dev/null && exit 1\ndone\necho 'install ok installed'\n",
              true);
        Write(tree.file("fakebin/apt-get"),
              "#!/bin/sh\necho \"$@\" >>\"" + tree.file("apt") +
                  "\"\n"
                  "[ -n \"$APT_FAILS\" ] && { echo 'E: Could not get lock' >&2; exit 100; }\n"
                  "case \" $* \" in *' install '*) for p in $MISSING; do echo $p >>\"" +
                  tree.file("installed") + "\"; done ;; esac\nexit 0\n",
              true);
        Write(tree.file("fakebin/id"), "#!/bin/sh\necho 0\n", true);
        std::vector<std::string> argv = {tree.file("tools/setup")};
        if (*c.job)
            argv.push_back(c.job);
        Result r = RunProgram(argv,
                              {"PATH=" + tree.file("fakebin") + ":/usr/bin:/bin",
                               std::string("MISSING=") + c.missing,
                               std::string("APT_FAILS=") + (c.aptFails ? "1" : "")},
                              tree.path());
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(IsFile(tree.file("apt")), c.aptRuns) << r.out << r.err;
        if (IsFile(tree.file("apt"))) {
            EXPECT_NE(ReadFile(tree.file("apt")).find("DPkg::Lock::Timeout="), std::string::npos)
                << "apt-get waits for a lock another package manager holds";
        }
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        const std::string variants =
            IsFile(tree.file("variants")) ? ReadFile(tree.file("variants")) : "";
        EXPECT_EQ(variants, *c.variants ? std::string(c.variants) + "\n" : "");
    }
}
