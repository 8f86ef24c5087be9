// test_helpfile.cpp: panel titles, texts and links from a help library, and their wrapping.
#include "helpfile.h"
#include "helpwrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace {

// The cases are built around near misses. Panel 1002 is absent although 10020 and 1002x both start
// with its digits, so the number must match as a whole token. Panel 1003 is absent because a blank
// stands before its ":panel". Titles lose the blanks around them and a trailing "\r", and a byte
// above 127, as in 1004, comes through unchanged.
TEST(HostHelpFile, FindsPanelTitles) {
    char path[] = "/tmp/hosthlpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp creates the file to claim a unique name. Only that name is needed, so the descriptor
    // is closed and the stream below reopens the file by path.
    close(fd);
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // the file before the first lookup reads it.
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
        // After a miss only the result counts; what the title then holds is left open.
        if (c.result == host::HelpLookup::Found) {
            EXPECT_EQ(title, c.title);
        }
    }
    std::string title;
    // A library that cannot be opened has its own result, so a caller can tell it from a library
    // that lacks the panel.
    EXPECT_EQ(host::FindHelpPanel("/nonexistent/x.HLP", 1000, title), host::HelpLookup::NoFile);
    unlink(path);
}

// Words of a paragraph as "text" or "text@link".
std::string Words(const host::HelpParagraph &p) {
    std::string s;
    // The separator shows how a word joins the one before it: nothing for the first word, "+" for
    // a glued one, a blank otherwise. A full stop written straight after the link word "three"
    // therefore reads "three@1+.", and a lost glue flag would show up as a blank.
    for (const host::HelpWord &w : p.words)
        s += (s.empty() ? ""
              : w.glued ? "+"
                        : " ") +
             w.text + (w.link >= 0 ? "@" + std::to_string(w.link) : "");
    return s;
}

// Panel 1 ends where the next ":panel" line starts and panel 2 ends with the file, so both ways of
// closing a panel are read. In between, line breaks inside a paragraph become blanks, while a
// blank line or a deeper indent starts a new paragraph.
TEST(HostHelpFile, PanelTextParagraphsAndLinks) {
    char path[] = "/tmp/hosthlpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << ":panel 1 First\n"
                           "One line\r\n"
                           "joined to this.\n"
                           "\n"
                           "  Indented item\n"
                           "      deeper is its own\n"
                           "See [[2|the second panel]] and [[3|three]].\n"
                           "Not links: [[x|a]] [[4 b]] [[5|open\n"
                           "\n"
                           ":panel 2 Second\n"
                           "Back to [[1|first]]\n";
    host::HelpPanel p;
    ASSERT_EQ(host::ReadHelpPanel(path, 1, p), host::HelpLookup::Found);
    EXPECT_EQ(p.title, "First");
    // The five are the two joined lines, the blank line, the item at indent 2, the deeper one at
    // indent 6, and the "See" and "Not links" lines joined. The blank line just before ":panel 2"
    // adds no sixth.
    ASSERT_EQ(p.paragraphs.size(), 5u);
    EXPECT_EQ(Words(p.paragraphs[0]), "One line joined to this.");
    EXPECT_TRUE(p.paragraphs[1].words.empty()) << "a blank line";
    EXPECT_EQ(p.paragraphs[2].indent, 2u);
    EXPECT_EQ(Words(p.paragraphs[2]), "Indented item");
    EXPECT_EQ(p.paragraphs[3].indent, 6u);
    // The number after "@" is an index into p.links, not a panel number: the words of [[2|...]]
    // carry 0. A target that is no number, a missing "|" and a missing "]]" each leave the
    // brackets in the text and add no link.
    EXPECT_EQ(Words(p.paragraphs[4]),
              "See the@0 second@0 panel@0 and three@1+. Not links: [[x|a]] [[4 b]] [[5|open");
    ASSERT_EQ(p.links.size(), 2u);
    EXPECT_EQ(p.links[0].panel, 2u);
    EXPECT_EQ(p.links[0].text, "the second panel");
    EXPECT_EQ(p.links[1].panel, 3u);

    host::HelpPanel q;
    // Link indexes start again with each panel, so the link back to panel 1 is entry 0 of q's own
    // list.
    ASSERT_EQ(host::ReadHelpPanel(path, 2, q), host::HelpLookup::Found);
    ASSERT_EQ(q.links.size(), 1u);
    EXPECT_EQ(q.links[0].panel, 1u);
    EXPECT_EQ(host::ReadHelpPanel(path, 9, q), host::HelpLookup::NoPanel);
    EXPECT_EQ(host::ReadHelpPanel("/nonexistent/x.HLP", 1, q), host::HelpLookup::NoFile);
    unlink(path);
}

// Every character 1 pel wide: widths are lengths.
long Chars(std::string_view s) {
    return static_cast<long>(s.size());
}

// Turns laid-out pieces back into plain text so that a case can be written as the lines a reader
// would see. This works only with Chars as the measure, because x is then also a column. A line
// without pieces becomes an empty string.
std::vector<std::string> Lines(const std::vector<host::HelpLine> &lines) {
    std::vector<std::string> out;
    for (const host::HelpLine &l : lines) {
        std::string s;
        for (const host::HelpPiece &p : l.pieces) {
            // Pads with blanks up to the piece's x. If a piece started before the end of the one
            // before it, resize would cut that text off, so an overlap fails the comparison too.
            s.resize(static_cast<size_t>(p.x), ' ');
            s += p.text;
        }
        out.push_back(s);
    }
    return out;
}

// The width is an inclusive limit. At 20 the first line stops after "fox" at 19 characters, since
// " jumps" would make 25, and the 26-letter word is cut after exactly 20 letters with 6 left over.
// Wrapped lines of an indented paragraph repeat its indent.
TEST(HostHelpWrap, WrapsToTheWidthWithIndentsAndBreaksLongWords) {
    host::HelpPanel p;
    host::ParseHelpText("the quick brown fox jumps over the lazy dog\n"
                        "\n"
                        "  Item text that wraps\n"
                        "abcdefghijklmnopqrstuvwxyz\n",
                        p);
    // Width 44 holds the 43-character sentence whole. At width 3 the item's indent of 2 is given
    // up, as "Ite" shows, so three letters still fit on a line.
    struct Case {
        long width;
        std::vector<std::string> lines;
    } cases[] = {
        {20,
         {"the quick brown fox", "jumps over the lazy", "dog", "", "  Item text that", "  wraps",
          "abcdefghijklmnopqrst", "uvwxyz"}},
        {44,
         {"the quick brown fox jumps over the lazy dog", "", "  Item text that wraps",
          "abcdefghijklmnopqrstuvwxyz"}},
        {3, {"the", "qui", "ck",  "bro", "wn",  "fox", "jum", "ps",  "ove", "r", "the",
             "laz", "y",   "dog", "",    "Ite", "m",   "tex", "t",   "tha", "t", "wra",
             "ps",  "abc", "def", "ghi", "jkl", "mno", "pqr", "stu", "vwx", "yz"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Lines(host::WrapHelp(p, c.width, Chars)), c.lines) << "width " << c.width;
}

TEST(HostHelpWrap, AnExampleBetweenXmpAndExmpKeepsItsLinesAsWritten) {
    host::HelpPanel p;
    host::ParseHelpText("Text that\n"
                        "flows on\n"
                        ":xmp\n"
                        "    a = 1   /* one */\n"
                        "\n"
                        "  say a [[5|no link]]\n"
                        ":exmp\n"
                        "Flows again and\n"
                        "on\n",
                        p);
    // The flowing text before, three example lines with the blank one among them, and the flowing
    // text after. The :xmp and :exmp lines make no paragraph themselves.
    ASSERT_EQ(p.paragraphs.size(), 5u);
    EXPECT_TRUE(p.paragraphs[1].preformatted);
    EXPECT_TRUE(p.links.empty()) << "a link inside an example is text";
    struct Case {
        long width;
        std::vector<std::string> lines;
    } cases[] = {
        {40,
         {"Text that flows on", "    a = 1   /* one */", "", "  say a [[5|no link]]",
          "Flows again and on"}},
        // Narrower than an example line: the line stays whole (the window cuts it).
        {10,
         {"Text that", "flows on", "    a = 1   /* one */", "", "  say a [[5|no link]]", "Flows",
          "again and", "on"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Lines(host::WrapHelp(p, c.width, Chars)), c.lines) << "width " << c.width;
}

TEST(HostHelpWrap, TheModulesScriptExampleStaysLineForLineAndItsProseFlows) {
    host::HelpPanel p;
    ASSERT_EQ(host::ReadHelpPanel(QUAVLET_HELP_SOURCE, 1001, p), host::HelpLookup::Found);
    // At this width the paragraphs looked for below are not wrapped, so a line break in the result
    // comes from the help source and not from the layout.
    const std::vector<std::string> lines = Lines(host::WrapHelp(p, 1000, Chars));
    const std::vector<std::string> example{
        "      /* a random value between 0 and 100 */", "      kymr.1 = random(0, 100)",
        "      kymr.text = kymr.1'%'", "      kymr.tooltip = 'Random value' kymr.1"};
    // A search for the whole run requires the four lines to be adjacent and in order; looking for
    // each one alone would also accept them scattered.
    auto at = std::search(lines.begin(), lines.end(), example.begin(), example.end());
    EXPECT_NE(at, lines.end()) << "the example is not line for line";
    // A description of several source lines is one flowing paragraph.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "      The new sample of series 1, 2 and 3: a whole number. Decimals are "
                        "cut off (12.7 gives 12); a value that is not a number gives 0, and so "
                        "does a series that is not set. Without Autoscale the samples are "
                        "limited to -100 .. 100."),
              lines.end());
}

TEST(HostHelpWrap, ErrorPanelsPointToWhatReginaInstalls) {
    for (unsigned long panel : {1003ul, 1004ul}) {
        host::HelpPanel p;
        ASSERT_EQ(host::ReadHelpPanel(QUAVLET_HELP_SOURCE, panel, p), host::HelpLookup::Found);
        std::string text;
        // The large width keeps wrapping from splitting a phrase searched for below, and the added
        // newline keeps a match from running across two lines.
        for (const std::string &l : Lines(host::WrapHelp(p, 10000, Chars)))
            text += l + "\n";
        EXPECT_EQ(text.find("online guide"), std::string::npos) << panel;
        EXPECT_NE(text.find("man regina"), std::string::npos) << panel;
        EXPECT_NE(text.find("/usr/share/doc/regina-rexx/"), std::string::npos) << panel;
        EXPECT_NE(text.find("ERRORTEXT(n)"), std::string::npos) << panel;
    }
}

TEST(HostHelpWrap, PlainTextKeepsItsLineBreaksAndHasNoLinks) {
    // Both "\r\n" and "\n" end a line here, and link brackets stay text. Long lines still wrap:
    // "user 5% system" would need 14 of the 10 columns, so "system" moves down.
    host::HelpPanel p = host::PlainTextPanel("CPU 12%\r\nuser 5% system 7%\n\n[[1|x]]");
    EXPECT_EQ(Lines(host::WrapHelp(p, 10, Chars)),
              (std::vector<std::string>{"CPU 12%", "user 5%", "system 7%", "", "[[1|x]]"}));
    EXPECT_TRUE(p.links.empty());
    // Empty text still lays out as one empty line, not as no lines at all.
    EXPECT_EQ(Lines(host::WrapHelp(host::PlainTextPanel(""), 10, Chars)),
              (std::vector<std::string>{""}));
}

TEST(HostHelpWrap, LinkWordsKeepTheirLinkAcrossLines) {
    host::HelpPanel p;
    host::ParseHelpText("go to ([[7|the other panel]]), now", p);
    // Width 12 forces the glue to matter. "other panel" is 11 wide and would fit, but "panel"
    // cannot be parted from the "),", and together they need 13. So "panel" moves down with its
    // punctuation.
    auto lines = host::WrapHelp(p, 12, Chars);
    ASSERT_EQ(Lines(lines), (std::vector<std::string>{"go to (the", "other", "panel), now"}));
    EXPECT_EQ(lines[0].pieces[2].text, "(");
    EXPECT_EQ(lines[0].pieces[3].link, 0);
    // "go" starts at 0, "to" at 3 and "(" at 6, so a glued word follows at 7 where a separate one
    // would start at 8.
    EXPECT_EQ(lines[0].pieces[3].x, 7) << "written against the parenthesis";
    EXPECT_EQ(lines[1].pieces[0].link, 0);
    EXPECT_EQ(lines[2].pieces[0].link, 0) << "carried along by the glued \"),\"";
    EXPECT_EQ(lines[2].pieces[1].text, "),");
    // Punctuation glued to a link word is not part of the link, so it carries no link index.
    EXPECT_EQ(lines[2].pieces[1].link, -1);
    EXPECT_EQ(lines[2].pieces[2].link, -1);
}

} // namespace
