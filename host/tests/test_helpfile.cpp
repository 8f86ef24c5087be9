// test_helpfile.cpp: panel titles from a help library.
#include "helpfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

TEST(HostHelpFile, FindsPanelTitles) {
    char path[] = "/tmp/hosthlpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "intro text\n"
                           ":panel 1000 Settings of the widget\r\n"
                           "text of 1000\n"
                           ":panel 1001   Widget  \n"
                           ":panel 10020 Not 1002\n"
                           ":panel 1002x Not either\n"
                           " :panel 1003 Indented is no panel\n"
                           ":panel 1004 Script error \xe4\n";
    struct Case {
        unsigned long panel;
        host::HelpLookup result;
        const char *title;
    } cases[] = {
        {1000, host::HelpLookup::Found, "Settings of the widget"},
        {1001, host::HelpLookup::Found, "Widget"},
        {1002, host::HelpLookup::NoPanel, ""},
        {1003, host::HelpLookup::NoPanel, ""},
        {1004, host::HelpLookup::Found, "Script error \xe4"},
        {10020, host::HelpLookup::Found, "Not 1002"},
    };
    for (const Case &c : cases) {
        std::string title;
        EXPECT_EQ(host::FindHelpPanel(path, c.panel, title), c.result) << c.panel;
        if (c.result == host::HelpLookup::Found) {
            EXPECT_EQ(title, c.title);
        }
    }
    std::string title;
    EXPECT_EQ(host::FindHelpPanel("/nonexistent/x.HLP", 1000, title), host::HelpLookup::NoFile);
    unlink(path);
}

} // namespace
