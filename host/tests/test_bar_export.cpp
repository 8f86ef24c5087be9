// test_bar_export.cpp: the export for other panels with the real module: N.json's fields as
// Waybar's custom module reads them (checked with jq), percentages and states from the bar
// file's thresholds, N.txt for a known history, the click of N.genmon reaching the widget's
// double-click script in the running bar, and a folder deleted while the bar runs.
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"
#include "kymotest/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kymotest;

namespace {

using Clock = std::chrono::steady_clock;

// How long a running bar is given to show a change (a loaded machine is slow).
constexpr int kWaitMs = 20000;

// Runs a shell command line; its exit status and standard output.
int Shell(const std::string &command, std::string *out = nullptr) {
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr)
        return -1;
    std::string text;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A widget line of the real module: SCRIPT run each REFRESH ms.
std::string Widget(const std::string &script, const std::string &more = "") {
    return "widget RexxKymr WIDTH=40;HEIGHT=12;REFRESH=1000;" + more +
           "SCRIPT=" + EscapeSetupText(script) + ";\n";
}

std::vector<std::string> Args(const TempDir &dir, const std::vector<std::string> &more) {
    std::vector<std::string> a{"--headless",    "--plugins",     QUAVLET_PLUGIN_DIR,
                               "--log",         dir.file("log"), "--bar",
                               dir.file("bar"), "--export",      dir.file("exp")};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// What Waybar 0.9.17's custom module takes with "return-type": "json": text, tooltip and alt
// strings, class a string or an array of strings, percentage a number 0..100.
const char WaybarFormat[] =
    "(.text|type==\"string\") and (.tooltip|type==\"string\") and (.alt|type==\"string\") and "
    "(.class|type==\"array\" and all(.[]; type==\"string\" and test(\"^[a-z][a-z0-9-]*$\"))) and "
    "(.percentage|type==\"number\" and . >= 0 and . <= 100) and "
    "(keys - [\"text\",\"tooltip\",\"class\",\"percentage\",\"alt\"] == [])";

TEST(HostBarExportSamples, JsonFieldsPercentageAndStates) {
    TempDir dir;
    // Four widgets: over the critical mark, over the warning mark, no thresholds, autoscale.
    dir.write("bar", "thresholds 0:70:90 1:70:90 3:20:\n" +
                         Widget("kymr.1 = 95; kymr.text = 'CPU 95% <&>'; kymr.tooltip = 'CPU: user "
                                "95%, system 0%'",
                                "TITLE=CPU load;") +
                         Widget("kymr.1 = 75; kymr.text = 'Mem 75%'", "TITLE=mem;") +
                         Widget("kymr.1 = 50; kymr.text = 'Net'") +
                         Widget("kymr.1 = 50; kymr.2 = 200; kymr.text = 'Disk'",
                                "AUTOSCALE=1;TITLE=50%;"));
    Result r = RunBar(Args(dir, {"--duration", "1500"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string exp = dir.file("exp");
    EXPECT_EQ(ReadFile(exp + "/0.json"),
              "{\"text\":\"CPU 95% <&>\",\"tooltip\":\"CPU: user 95%, system 0%\",\"class\":"
              "[\"cpu-load\",\"critical\"],\"percentage\":95,\"alt\":\"critical\"}\n");
    const struct {
        const char *file, *text, *cls, *alt;
        int percentage;
    } rows[] = {
        {"0.json", "CPU 95% <&>", "[\"cpu-load\",\"critical\"]", "critical", 95},
        {"1.json", "Mem 75%", "[\"mem\",\"warning\"]", "warning", 75},
        {"2.json", "Net", "[\"rexxkymr\"]", "normal", 50},
        {"3.json", "Disk", "[\"kymo-50\",\"warning\"]", "warning", 25},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        const std::string file = Quote(exp + "/" + row.file);
        std::string out;
        EXPECT_EQ(Shell("jq -e " + Quote(WaybarFormat) + " " + file + " >/dev/null 2>&1"), 0)
            << ReadFile(exp + "/" + row.file);
        ASSERT_EQ(Shell("jq -r '.text' " + file, &out), 0);
        EXPECT_EQ(out, std::string(row.text) + "\n");
        ASSERT_EQ(Shell("jq -c '.class' " + file, &out), 0);
        EXPECT_EQ(out, std::string(row.cls) + "\n");
        ASSERT_EQ(Shell("jq -r '.alt' " + file, &out), 0);
        EXPECT_EQ(out, std::string(row.alt) + "\n");
        ASSERT_EQ(Shell("jq '.percentage' " + file, &out), 0);
        EXPECT_EQ(out, std::to_string(row.percentage) + "\n");
    }
}

// A known history as blocks: eight runs (at 0, 1000, ..., 7000 ms) of the values below, shown
// ten wide: the two oldest places have no sample yet.
TEST(HostBarExportSamples, SparklineOfAKnownHistory) {
    TempDir dir;
    dir.write("bar", "sparkline 10\n" +
                         Widget("parse var kymr.user n; if n = '' then n = 0; n = n + 1;"
                                " kymr.user = n; kymr.1 = word('0 14 29 43 57 71 86 100', n)"));
    Result r = RunBar(Args(dir, {"--duration", "7500"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.file("exp") + "/0.txt"),
              "\u2581\u2581\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588\n");
    EXPECT_NE(ReadFile(dir.file("bar")).find("sparkline 10\n"), std::string::npos)
        << "the bar file keeps the setting";
}

// The command in N.genmon's <click> (run as genmon runs it, through the shell's words) makes
// the running bar run the widget's double-click script; a click of no widget, or with no bar,
// fails with a message.
TEST(HostBarExportClick, GenmonClickReachesTheDoubleClickScript) {
    TempDir dir;
    const std::string mark = dir.file("clicked");
    dir.write("bar", Widget("kymr.1 = 10", "DBLCLK=" +
                                               EscapeSetupText("/* click */ call lineout '" + mark +
                                                               "', 'at' arg(1) arg(2)") +
                                               ";"));
    const std::string exp = dir.file("exp");
    int pid = StartBar(Args(dir, {"--realtime", "--duration", "60000"}), dir);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return access((exp + "/0.genmon").c_str(), F_OK) == 0; }, kWaitMs))
        << ReadFile(dir.file("err"));
    const std::string genmon = ReadFile(exp + "/0.genmon");
    const size_t a = genmon.find("<click>"), b = genmon.find("</click>");
    ASSERT_NE(a, std::string::npos) << genmon;
    ASSERT_NE(b, std::string::npos) << genmon;
    std::string click = genmon.substr(a + 7, b - a - 7);
    EXPECT_EQ(click, Quote(KYMOBAR_PATH) + " --export " + Quote(exp) + " --click 0");
    std::string out;
    EXPECT_EQ(Shell(click + " 2>&1", &out), 0) << out;
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(mark) == "at 50 50\n"; }, kWaitMs))
        << ReadFile(mark);
    EXPECT_EQ(Shell(Quote(KYMOBAR_PATH) + " --export " + Quote(exp) + " --click 3 2>&1", &out), 1);
    EXPECT_NE(out.find("no widget 3"), std::string::npos) << out;
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
    struct stat st;
    EXPECT_NE(lstat((exp + "/.kymobar-click").c_str(), &st), 0) << "the socket stays behind";
    EXPECT_EQ(Shell(click + " 2>&1", &out), 1) << "no bar runs";
    EXPECT_NE(out.find("no bar exports into"), std::string::npos) << out;
    EXPECT_EQ(Shell(Quote(KYMOBAR_PATH) + " --click 0 2>&1", &out), 2) << "needs --export";
}

// The folder deleted while the bar runs is made again with every file, the socket included.
TEST(HostBarExportClick, DeletedFolderIsMadeAgain) {
    TempDir dir;
    dir.write("bar", Widget("kymr.1 = 10; kymr.text = 'x'"));
    const std::string exp = dir.file("exp");
    int pid = StartBar(Args(dir, {"--realtime", "--duration", "60000"}), dir);
    ASSERT_GT(pid, 0);
    auto complete = [&] {
        struct stat st;
        return access((exp + "/0.json").c_str(), F_OK) == 0 &&
               access((exp + "/bar.png").c_str(), F_OK) == 0 &&
               lstat((exp + "/.kymobar-click").c_str(), &st) == 0;
    };
    ASSERT_TRUE(WaitUntil(complete, kWaitMs)) << ReadFile(dir.file("err"));
    ASSERT_EQ(Shell("rm -rf " + Quote(exp)), 0);
    EXPECT_TRUE(WaitUntil(complete, kWaitMs)) << ReadFile(dir.file("err"));
    EXPECT_EQ(Shell(Quote(KYMOBAR_PATH) + " --export " + Quote(exp) + " --click 0"), 0);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
}

} // namespace
