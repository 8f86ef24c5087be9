// test_live_stress.cpp: kymobar live under conditions a careless user or another program makes:
// a display it cannot use, monitor names it does not know and the list of those it does.
#include "../barrun.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

using namespace bartest;
using namespace livetest;

namespace {

std::string Widget(const std::string &script, int refresh, int width,
                   const std::string &more = "") {
    return "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" + EscapeSetupText(script) +
           ";TITLE=Test;REFRESH=" + std::to_string(refresh) + ";HEIGHT=24;WIDTH=" +
           std::to_string(width) + ";" + more + "\n";
}

std::vector<std::string> LinesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A server of depth 16 is refused once, with its reason, and no second message contradicts it.
TEST(LiveStress, ADisplayOfDepth16IsRefusedWithOneMessage) {
    VirtualDisplay x;
    std::string why;
    if (!x.Start({"-screen", "0", "640x480x16"}, why))
        GTEST_SKIP() << "no virtual X server: " << why;
    setenv("DISPLAY", x.Name().c_str(), 1);
    TempDir dir;
    dir.write("d.bar", Widget("kymr.1 = 1\n", 60000, 50));
    const Result r = RunBar({"--bar", dir.file("d.bar"), "--duration", "100"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = LinesOf(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(x.Name()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("depth is 16"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("cannot open"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    const Result listed = RunBar({"--monitors"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(LinesOf(listed.err).size(), 1u) << listed.err;
    EXPECT_NE(listed.err.find("depth is 16"), std::string::npos) << listed.err;
}

// Two heads that only Xinerama tells apart (Xephyr inside Xvfb): --monitors prints them, and a
// bar asked for a monitor that is not there names the ones that are.
TEST(LiveStress, MonitorsAreListedAndAnUnknownNameShowsTheKnownOnes) {
    VirtualDisplay outer, heads;
    std::string why;
    if (!outer.Start({"-screen", "0", "1024x768x24"}, why))
        GTEST_SKIP() << "no virtual X server: " << why;
    if (!heads.Start({"-screen", "640x768+0+0", "-screen", "384x480+640+0", "+xinerama"}, why,
                     "Xephyr", outer.Name()))
        GTEST_SKIP() << "no nested X server: " << why;
    setenv("DISPLAY", heads.Name().c_str(), 1);
    const Result listed = RunBar({"--monitors"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(LinesOf(listed.out),
              (std::vector<std::string>{"XINERAMA-0 640x768+0+0", "XINERAMA-1 384x480+640+0"}))
        << listed.out;
    EXPECT_EQ(listed.err, "");
    const Result given = RunBar({"--monitors", "--monitors=L:100x50+0+0,R:200x60+100+0"});
    EXPECT_EQ(given.status, 2) << "given twice";

    TempDir dir;
    dir.write("m.bar", Widget("kymr.1 = 1\n", 60000, 50));
    const int pid = StartBar({"--bar", dir.file("m.bar"), "--monitor", "bogus"}, dir);
    std::string err;
    const bool said = WaitUntil(
        [&] {
            err = ReadFile(dir.file("err"));
            return err.find("bogus") != std::string::npos;
        },
        10000);
    kill(pid, SIGTERM);
    WaitBar(pid);
    ASSERT_TRUE(said) << "no complaint: " << err;
    EXPECT_NE(err.find("XINERAMA-0, XINERAMA-1"), std::string::npos) << err;
}

// The headless display has one monitor of the display's size.
TEST(LiveStress, HeadlessMonitorsListTheOneDisplay) {
    const Result r = RunBar({"--headless", "--monitors"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "default 1024x768+0+0\n");
}

} // namespace
