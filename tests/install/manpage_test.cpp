// manpage_test.cpp: the man page renders without warnings and documents what kymobar offers;
// kymobar --version answers in the GNU form.
#include "support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace installtest;

namespace {

// Runs groff, man and the built kymobar as child processes and checks their exit status and
// output, partly against the source of the page. The tests share no changing state, only this path
// and the two helpers, so they can run in any order. Options are compared one way: each one found
// in --help must be in the page, while one found only in the page passes.
const char *const ManPage = KYMO_SOURCE_DIR "/docs/kymobar.1";

// The name goes unquoted into a shell command, so it must be a plain word.
bool HaveProgram(const std::string &name) {
    return RunProgram({"sh", "-c", "command -v " + name}).status == 0;
}

// Long options named in a text: --name.
std::set<std::string> OptionsIn(const std::string &text) {
    std::set<std::string> options;
    // A match ends at the first character that is neither a lowercase letter nor a dash, so
    // "--bar=x" yields "--bar".
    std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

} // namespace

TEST(KymoManPage, RendersWithoutWarnings) {
    if (!HaveProgram("groff"))
        GTEST_SKIP() << "groff is not installed (tools/setup installs groff-base)";
    Result groff = RunProgram({"groff", "-ww", "-man", "-z", ManPage});
    EXPECT_EQ(groff.status, 0) << groff.err;
    // Warnings alone need not change the exit status, so stderr must be empty too.
    EXPECT_EQ(groff.err, "");

    if (!HaveProgram("man"))
        GTEST_SKIP() << "man is not installed (tools/setup installs man-db)";
    // With cat as the pager nothing waits for a key, and the fixed width and locale keep the
    // rendering independent of the caller's terminal.
    Result man = RunProgram({"man", "--warnings", "-l", ManPage},
                            {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.err, "");
    // The newlines on both sides make a heading fill its line, so "SCENARIO FILES" cannot pass for
    // "FILES".
    for (const char *section : {"NAME", "SYNOPSIS", "OPTIONS", "BAR FILE", "SETUP STRINGS",
                                "SCENARIO FILES", "FILES", "EXIT STATUS", "SIGNALS", "EXAMPLES"})
        EXPECT_NE(man.out.find(std::string("\n") + section + "\n"), std::string::npos)
            << "no section " << section;
}

TEST(KymoManPage, DocumentsEveryOptionAndSetupKey) {
    Result help = RunProgram({KYMOBAR_PATH, "--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    std::string page = ReadFile(ManPage);
    ASSERT_FALSE(page.empty()) << ManPage;
    // The page writes a minus sign as \-.
    std::string text = std::regex_replace(page, std::regex(R"(\\-)"), "-");

    std::set<std::string> offered = OptionsIn(help.out);
    // Guards the loop below, which would pass without checking anything if no options were
    // extracted.
    ASSERT_GE(offered.size(), 10u) << help.out;
    std::set<std::string> documented = OptionsIn(text);
    for (const std::string &option : offered)
        EXPECT_TRUE(documented.count(option)) << option << " of --help is not in the man page";

    for (const char *key : {"BGNDCOL", "TEXTCOL", "FONT", "SCRIPT", "DBLCLK", "TITLE", "COLOR1",
                            "COLOR2", "COLOR3", "WIDTH", "HEIGHT", "REFRESH", "SIZEABLE", "FILLED",
                            "AUTOSCALE", "BMPSCALE", "AVERAGE", "BLMODE"})
        EXPECT_NE(text.find(std::string(key) + "="), std::string::npos) << "setup key " << key;

    // The page's header carries the project's version.
    EXPECT_NE(page.find("\"Kymo " KYMO_VERSION "\""), std::string::npos)
        << "the .TH line does not name Kymo " KYMO_VERSION;
}

TEST(KymoVersion, GnuFormOnStandardOutput) {
    Result r = RunProgram({KYMOBAR_PATH, "--version"});
    EXPECT_EQ(r.status, 0);
    // As GNU programs: name and version, then the copyright and the licence.
    EXPECT_EQ(r.out, "kymobar (Kymo) " KYMO_VERSION "\n"
                     "Copyright (c) 2026 The Kymo developers\n"
                     "License MIT: <https://opensource.org/licenses/MIT>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(r.err, "");
    // Named in --help too.
    Result help = RunProgram({KYMOBAR_PATH, "--help"});
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    // --help fits a terminal of 80 columns.
    size_t start = 0, lineNo = 1;
    // The length leaves out the newline: one at offset 79 of a line passes, at 80 fails. Text
    // after the last newline is not measured.
    for (size_t nl; (nl = help.out.find('\n', start)) != std::string::npos;
         start = nl + 1, ++lineNo)
        EXPECT_LE(nl - start, 79u)
            << "line " << lineNo << ": " << help.out.substr(start, nl - start);
}
