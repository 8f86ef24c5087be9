// test_scenario_parse.cpp: the scenario parser: every command's syntax and the errors.
#include "scenario.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using host::Cmd;

// Checks that ParseScenario turns a text into the right list of commands, and a faulty text into a
// message that names the line. Some tests use fixed scenarios and compare fields or messages.
// Others walk the table from ScenarioCommands, so a new row is tested without a new case here:
// ExampleOf writes arguments for it, ScenarioWith puts the line where it may stand, and
// EmptyHeader stands in for the files of `names`. The help text is compared with the same table in
// both directions. Since messages are matched as text, rewording one means changing the tables
// here too.
TEST(HostScenarioParse, CommandsAndArguments) {
    const char *text = "# comment\n"
                       "  # indented comment\n"
                       "widget WIDTH=20;TITLE=a #1;\n"
                       "@1 setup X=1;\n"
                       "resize 30 12\n"
                       "tick\n"
                       "tick 5\n"
                       "advance 250\n"
                       "dblclick 3 4 shift alt\n"
                       "presparam font 9.WarpSans Bold\n"
                       "presparam background 00ff00\n"
                       "tooltip show\n"
                       "answer hold\n"
                       "box help\n"
                       "settings\n"
                       "text 1004 \"a \\\"q\\\"\\nb\\\\\"\n"
                       "cursor 1001 3 5\n"
                       "color 1005 #123456\n"
                       "key esc\n"
                       "end\n"
                       "display 800 600 8\n"
                       "framecolors 010203 A0B0C0\n"
                       "snapshot out.png\n"
                       "@0 destroy\n";
    std::vector<host::Command> cmds;
    std::string error;
    ASSERT_TRUE(host::ParseScenario(text, cmds, error)) << error;
    // The text has 24 lines; the two comment lines give no command, which leaves 22.
    ASSERT_EQ(cmds.size(), 22u);
    EXPECT_EQ(cmds[0].cmd, Cmd::Widget);
    // A # inside a line belongs to the text. Only a line whose first character after blanks is #
    // is a comment.
    EXPECT_EQ(cmds[0].text, "WIDTH=20;TITLE=a #1;");
    EXPECT_EQ(cmds[0].line, 3);
    EXPECT_EQ(cmds[1].target, 1);
    EXPECT_EQ(cmds[1].text, "X=1;");
    EXPECT_EQ(cmds[2].num, (std::vector<long long>{30, 12}));
    // A bare tick means one tick: the missing number is filled in as 1.
    EXPECT_EQ(cmds[3].num, (std::vector<long long>{1}));
    EXPECT_EQ(cmds[4].num, (std::vector<long long>{5}));
    // 0x28 is shift, 0x08, together with alt, 0x20.
    EXPECT_EQ(cmds[6].keys, 0x28u);
    EXPECT_EQ(cmds[7].text, "9.WarpSans Bold");
    EXPECT_EQ(cmds[8].num, (std::vector<long long>{0x00FF00}));
    EXPECT_EQ(cmds[9].kind, 1);
    EXPECT_EQ(cmds[10].kind, static_cast<int>(host::AnswerKind::Hold));
    EXPECT_EQ(cmds[11].kind, static_cast<int>(host::AnswerKind::Help));
    // The settings line itself is still outside the dialog; the lines after it, up to end, are
    // inside.
    EXPECT_FALSE(cmds[12].inSettings);
    EXPECT_TRUE(cmds[13].inSettings);
    // After the C++ escapes the scenario line reads "a \"q\"\nb\\" in quotes. The parser then
    // turns its escapes into a quote, a line break and a single backslash.
    EXPECT_EQ(cmds[13].text, "a \"q\"\nb\\");
    EXPECT_EQ(cmds[14].num, (std::vector<long long>{1001, 3, 5}));
    // The colour was written with a leading # here and without one for presparam above; both forms
    // are read as a hexadecimal number.
    EXPECT_EQ(cmds[15].num, (std::vector<long long>{1005, 0x123456}));
    EXPECT_EQ(cmds[16].text, "esc");
    EXPECT_EQ(cmds[17].cmd, Cmd::End);
    EXPECT_EQ(cmds[18].num, (std::vector<long long>{800, 600, 8}));
    EXPECT_EQ(cmds[20].text, "out.png");
    // Target 0 comes from an explicit @0, after the dialog has been closed by end.
    EXPECT_EQ(cmds[21].target, 0);
}

TEST(HostScenarioParse, ErrorsNameTheLine) {
    const char *cases[][2] = {
        {"bogus 1\n", "line 1: unknown command 'bogus'"},
        {"\n\nresize 10\n", "line 3: 'resize' needs 2 number(s)"},
        {"tick x\n", "line 1: bad number 'x'"},
        {"tick 1 2\n", "line 1: unexpected '2'"},
        {"@x tick\n", "line 1: bad widget index"},
        {"@2\n", "line 1: a command must follow"},
        {"@1 barflags 2\n", "line 1: 'barflags' does not act on a widget"},
        {"click 1\n", "line 1: 'click' is allowed only between settings and end"},
        {"settings\nclick 1\n", "line 1: settings without end"},
        {"settings\nsettings\nend\n", "line 2: settings inside settings"},
        {"end\n", "line 1: 'end' is allowed only"},
        {"settings\ntext 1 abc\nend\n", "line 2: 'text' needs a text in double quotes"},
        {"settings\ntext 1 \"a\\x\"\nend\n", "line 2: 'text' needs a text"},
        {"settings\ntype 1 \"unterminated\nend\n", "line 2: 'type' needs a text"},
        {"settings\nkey f13\nend\n", "line 2: unknown key 'f13'"},
        {"settings\ncursor 1001 0 1\nend\n", "line 2: bad number '0'"},
        {"presparam background red\n", "line 1: 'presparam background' needs a colour"},
        {"presparam size 3\n", "line 1: 'presparam' needs font"},
        {"answer maybe\n", "line 1: 'answer' needs ok, help or hold"},
        {"box hold\n", "line 1: 'box' needs ok or help"},
        {"dblclick 1 2 meta\n", "line 1: unknown key 'meta'"},
        {"framecolors 123456\n", "line 1: 'framecolors' needs two colours"},
        {"display 0 10 8\n", "line 1: bad number '0'"},
        {"snapshot\n", "line 1: 'snapshot' needs a file name"},
        {"tooltip blink\n", "line 1: 'tooltip' needs show or hide"},
        {"pointer 1\n", "line 1: 'pointer' needs 2 number(s)"},
        {"press 1 2 3\n", "line 1: unexpected '3'"},
        {"@0 pointer 1 2\n", "line 1: 'pointer' does not act on a widget"},
        {"menu open\n",
         "line 1: 'menu' needs properties, help, remove, add, left, right, bar, close or hidden N"},
        {"menu hidden\n", "line 1: 'menu' needs 1 number(s)"},
        {"menu properties\ntext 1 \"a\"\n", "line 1: settings without end"},
        {"settings\nmenu properties\nend\n", "line 2: menu properties inside settings"},
        {"wheel left\n", "line 1: 'wheel' needs up or down"},
        {"wheel up 0\n", "line 1: bad number '0'"},
        {"snapshot a.png desk\n", "line 1: 'snapshot FILE' takes bar, help, menu, tooltip or box"},
        {"key f13\n", "line 1: unknown key 'f13'"},
        {"key shift+\n", "line 1: unknown key 'shift+'"},
        {"key shift\n", "line 1: unknown key 'shift'"},
        {"key alt+ab\n", "line 1: unknown key 'alt+ab'"},
        {"key meta+a\n", "line 1: unknown key 'meta+a'"},
        {"key shift+shift+a\n", "line 1: unknown key 'shift+shift+a'"},
        {"key \xC3\xA9\n", "line 1: unknown key"},
        {"settings\nfocused 1\nend\n", "line 2: unexpected '1'"},
        {"focused\n", "line 1: 'focused' is allowed only between settings and end"},
    };
    for (auto &c : cases) {
        std::vector<host::Command> cmds;
        std::string error;
        EXPECT_FALSE(host::ParseScenario(c[0], cmds, error)) << c[0];
        // Looks for a part only, so a row may give just the start of a long message; the exact
        // wording is held by the next test.
        EXPECT_NE(error.find(c[1]), std::string::npos) << "for: " << c[0] << "got: " << error;
    }
}

// The whole text of the errors that are made from the table's words (key names, colours,
// choices, blocks), as users and scripts that read them see it.
TEST(HostScenarioParse, ErrorTextsInFull) {
    // These messages list key names, choices and the reason in full. Adding a key or a choice to
    // the parser changes the text, and the row here has to follow.
    const char *cases[][2] = {
        {"key f13\n", "line 1: unknown key 'f13' (esc, enter, newline, tab, backtab, backspace, "
                      "delete, left, right, up, down, home, end, pageup, pagedown, space or one "
                      "character, after shift+, ctrl+, alt+)"},
        {"presparam background red\n",
         "line 1: 'presparam background' needs a colour RRGGBB, not 'red'"},
        {"framecolors 123456 x\n", "line 1: 'framecolors' needs two colours RRGGBB, not 'x'"},
        {"settings\ncolor 1 blue\nend\n", "line 2: 'color' needs a colour RRGGBB, not 'blue'"},
        {"snapshot a.png desk\n", "line 1: 'snapshot FILE' takes bar, help, menu, tooltip or box "
                                  "after the file, not 'desk'"},
        {"presparam font   \n", "line 1: 'presparam font' needs a font name"},
        {"class\n", "line 1: 'class' needs a widget class name"},
        {"settings\nmenu bar\nend\n", "line 2: menu bar inside settings (line 1 is not ended)"},
        {"menu add\nsettings\nend\n", "line 2: settings inside settings (line 1 is not ended)"},
        {"dblclick 1 2 meta\n", "line 1: unknown key 'meta' for dblclick (shift, ctrl, alt)"},
        {"settings\ntype 1 x\nend\n",
         "line 2: 'type' needs a text in double quotes (escapes \\n \\t \\\" \\\\)"},
        {"@5\n", "line 1: a command must follow @5"},
        {"@-1 tick\n", "line 1: bad widget index '@-1'"},
        {"tick 1000001\n", "line 1: bad number '1000001' for 'tick'"},
        {"box\n", "line 1: 'box' needs ok or help (yes or no for a question)"},
        {"settings x\nend\n", "line 1: unexpected 'x' after 'settings'"},
        {"menu hidden x\n", "line 1: bad number 'x' for 'menu'"},
    };
    for (auto &c : cases) {
        std::vector<host::Command> cmds;
        std::string error;
        EXPECT_FALSE(host::ParseScenario(c[0], cmds, error)) << c[0];
        // Compared as a whole, so a missing hint or an extra word at the end fails too.
        EXPECT_EQ(error, c[1]) << "for: " << c[0];
    }
}

TEST(HostScenarioParse, PointerMenuAndHelpCommands) {
    std::vector<host::Command> cmds;
    std::string error;
    ASSERT_TRUE(host::ParseScenario("pointer 10 -3\n"
                                    "@1 contextmenu 5 6\n"
                                    "menu properties\n"
                                    "key tab\n"
                                    "end\n"
                                    "menu remove\n"
                                    "answer yes\n"
                                    "drag 99 140\n"
                                    "wheel down 3\n"
                                    "wheel up\n"
                                    "key pagedown\n"
                                    "snapshot h.png help\n"
                                    "press 1 2\n",
                                    cmds, error))
        << error;
    // Each of the 13 lines gives one command, so index i is line i + 1.
    ASSERT_EQ(cmds.size(), 13u);
    EXPECT_EQ(cmds[0].cmd, host::Cmd::Pointer);
    // Pointer positions may be negative, which puts the pointer outside the origin.
    EXPECT_EQ(cmds[0].num, (std::vector<long long>{10, -3}));
    EXPECT_EQ(cmds[1].cmd, host::Cmd::ContextMenu);
    EXPECT_EQ(cmds[1].target, 1);
    EXPECT_EQ(cmds[2].kind, static_cast<int>(host::MenuItemKind::Properties));
    EXPECT_TRUE(cmds[3].inSettings) << "the lines of menu properties run in the dialog";
    // The end before it closed the dialog that menu properties had opened, so menu remove runs
    // outside again.
    EXPECT_FALSE(cmds[5].inSettings);
    EXPECT_EQ(cmds[5].kind, static_cast<int>(host::MenuItemKind::Remove));
    EXPECT_EQ(cmds[6].kind, static_cast<int>(host::AnswerKind::Yes));
    EXPECT_EQ(cmds[7].num, (std::vector<long long>{99, 140}));
    // For wheel the number of steps is in num and the direction in kind, 0 for down and 1 for up.
    // Without a number it is one step, as the line for up shows.
    EXPECT_EQ(cmds[8].num, (std::vector<long long>{3}));
    EXPECT_EQ(cmds[8].kind, 0);
    EXPECT_EQ(cmds[9].num, (std::vector<long long>{1}));
    EXPECT_EQ(cmds[9].kind, 1);
    EXPECT_FALSE(cmds[10].inSettings) << "key outside settings goes to the focus window";
    // The optional word after the file name picks the window and is kept in kind.
    EXPECT_EQ(cmds[11].kind, static_cast<int>(host::SnapWindow::Help));
    EXPECT_EQ(cmds[12].cmd, host::Cmd::Press);
}

// `key` takes modifiers before a key name or one printable character.
TEST(HostScenarioParse, KeysWithModifiersAndCharacters) {
    // Modifiers are bits that add up: shift 0x08, ctrl 0x10 and alt 0x20, so ctrl+alt gives 0x30
    // and all three 0x38, in whatever order they are written. The case of a letter is kept. In
    // "alt++" the first plus joins and the second is the key, so splitting at each plus would not
    // do.
    const struct {
        const char *spec;
        const char *key;
        uint32_t mods;
    } cases[] = {
        {"tab", "tab", 0},
        {"shift+tab", "tab", 0x08},
        {"ctrl+tab", "tab", 0x10},
        {"alt+t", "t", 0x20},
        {"alt+T", "T", 0x20},
        {"ctrl+alt+x", "x", 0x30},
        {"alt+ctrl+shift+end", "end", 0x38},
        {"p", "p", 0},
        {"7", "7", 0},
        {"+", "+", 0},
        {"alt++", "+", 0x20},
    };
    for (const auto &c : cases) {
        std::vector<host::Command> cmds;
        std::string error;
        ASSERT_TRUE(host::ParseScenario(std::string("key ") + c.spec + "\n", cmds, error))
            << c.spec << ": " << error;
        ASSERT_EQ(cmds.size(), 1u);
        // The text holds the key alone, without the modifiers, which are in keys.
        EXPECT_EQ(cmds[0].text, c.key) << c.spec;
        EXPECT_EQ(cmds[0].keys, c.mods) << c.spec;
    }
    std::vector<host::Command> cmds;
    std::string error;
    // focused may stand only inside a dialog, so it needs the block around it and is the second of
    // three commands.
    ASSERT_TRUE(host::ParseScenario("settings\nfocused\nend\n", cmds, error)) << error;
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[1].cmd, host::Cmd::Focused);
    EXPECT_TRUE(cmds[1].inSettings);
}

// The words of a valid use of an argument, as a user would write them.
std::string ExampleOf(const host::Arg &a) {
    // The result has to be accepted by the parser, because the table test treats a refusal as a
    // failure. A new argument kind needs its own case here.
    switch (a.kind) {
    case host::ArgKind::Numbers: {
        std::string s;
        // Writes the upper bound count times with blanks between: a count of 2 and a bound of 9
        // give "9 9". This also proves that the upper bound itself is allowed.
        for (int i = 0; i < a.count; ++i)
            s += (i ? " " : "") + std::to_string(a.hi);
        return s;
    }
    case host::ArgKind::OptionalNumber:
        // Uses the lower bound, so that between them the two number kinds test both ends of a
        // range.
        return std::to_string(a.lo);
    case host::ArgKind::Rest:
        return "A=1;";
    case host::ArgKind::Word:
        return "name.png";
    case host::ArgKind::Line:
        return "9.WarpSans Bold";
    case host::ArgKind::Quoted:
        return "\"a\\tb\"";
    case host::ArgKind::Colours:
        // Two colours are written once without and once with #, so both forms are covered.
        return a.count == 1 ? "102030" : "102030 #A0B0C0";
    case host::ArgKind::KeySpec:
        return "ctrl+alt+pagedown";
    case host::ArgKind::Modifiers:
        return "alt shift";
    case host::ArgKind::Control:
        // DID_CANCEL is known without a names line, so the example works in a scenario that reads
        // no header.
        return "DID_CANCEL";
    case host::ArgKind::Choice: {
        // Takes the last choice. If that word needs a further argument, the function calls itself
        // for it and adds the result after a blank.
        const host::Option &o = a.options.back();
        return std::string(o.word) + (o.then ? " " + ExampleOf(*o.then) : "");
    }
    }
    // Reached only by a kind without a case above. The switch has no default, so a compiler that
    // warns about unhandled enum values can point it out.
    return "?";
}

// A scenario that holds the row's command once where it may stand, on the line it returns.
int ScenarioWith(const host::CommandSyntax &row, const std::string &line, std::string &text) {
    const bool inDialog = row.scope == host::Scope::Dialog;
    text = inDialog ? "settings\n" + line + "\n" : line + "\n";
    // A command may open a dialog by itself or through one of its choices, as menu does with
    // properties. The second kind is found by looking for the choice's word in the line, since
    // only that choice needs an end.
    bool opens = row.block == host::Block::Opens;
    for (int i = 0; i < row.args.count; ++i)
        for (const host::Option &o : row.args.items[i].options)
            opens = opens || (o.opensDialog && line.find(o.word) != std::string::npos);
    // A command that closes the block, such as end itself, must not get a second end, which would
    // be refused as standing outside settings.
    if (inDialog && row.block != host::Block::Ends)
        text += "end\n";
    // Closes the block that the line itself opened. For "menu properties" the text becomes that
    // line and end, and the function returns 1.
    if (opens)
        text += "end\n";
    return inDialog ? 2 : 1;
}

// A reader of `names FILE` that finds every file, empty.
bool EmptyHeader(const std::string &, std::string &content, std::string &) {
    // Without a reader ParseScenario refuses `names`, so the table test passes this one. An empty
    // content is enough, as the examples use no name from a header.
    content.clear();
    return true;
}

// Every row of the command table parses by its name with arguments of its kinds, on the line
// it stands on, and keeps @N for widget commands only.
TEST(HostScenarioParse, EveryCommandOfTheTableParsesByName) {
    // With an empty table the loop below would check nothing and still pass.
    ASSERT_FALSE(host::ScenarioCommands().empty());
    for (const host::CommandSyntax &row : host::ScenarioCommands()) {
        std::string line = row.name;
        for (int i = 0; i < row.args.count; ++i)
            line += " " + ExampleOf(row.args.items[i]);
        std::string text, error;
        // Each line of the built text is one command, so this number serves both as the line and,
        // less one, as the index in cmds.
        const int at = ScenarioWith(row, line, text);
        std::vector<host::Command> cmds;
        ASSERT_TRUE(host::ParseScenario(text, cmds, error, EmptyHeader)) << text << error;
        // Must stop the test on failure, because the next lines index cmds with at - 1.
        ASSERT_GE(cmds.size(), static_cast<size_t>(at)) << text;
        EXPECT_EQ(cmds[at - 1].cmd, row.cmd) << text;
        EXPECT_EQ(cmds[at - 1].line, at) << text;

        std::string targeted;
        // The same scenario with @3 before the command. The returned line is the same as before,
        // so at is still right.
        ScenarioWith(row, "@3 " + line, targeted);
        const bool parsed = host::ParseScenario(targeted, cmds, error, EmptyHeader);
        // Widget commands must keep the 3 as their target; for all others the same text must be
        // refused with a message that names the command.
        if (row.scope == host::Scope::Widget) {
            ASSERT_TRUE(parsed) << targeted << error;
            EXPECT_EQ(cmds[at - 1].target, 3) << targeted;
        } else {
            EXPECT_FALSE(parsed) << targeted;
            EXPECT_NE(error.find("'" + std::string(row.name) + "' does not act on a widget"),
                      std::string::npos)
                << targeted << error;
        }

        if (row.scope == host::Scope::Dialog) { // outside settings ... end
            // The same line without settings around it. No reader is given here, as the line is
            // refused for its place.
            EXPECT_FALSE(host::ParseScenario(line + "\n", cmds, error)) << line;
            EXPECT_EQ(error, "line 1: '" + std::string(row.name) +
                                 "' is allowed only between settings and end");
        }
    }
}

// The help lists one line for each command, and exactly the words that parse as commands.
TEST(HostScenarioParse, HelpListsEachCommandThatParses) {
    const std::string help = host::ScenarioHelpText();
    std::set<std::string> listed;
    std::istringstream lines(help);
    for (std::string l; std::getline(lines, l);) {
        // Command lines start with exactly two blanks. A third blank marks the folded rest of a
        // description, and no indent at all marks the introduction, so a change of the help's
        // layout has to be followed here.
        if (l.rfind("  ", 0) != 0 || l.size() < 3 || l[2] == ' ')
            continue; // not a command line: the introduction or a folded description
        std::istringstream words(l);
        std::string word;
        words >> word;
        // A leading [@N] marks a command that takes a widget index; the command's name is then the
        // next word.
        const bool widget = word == "[@N]";
        if (widget)
            words >> word;
        EXPECT_TRUE(listed.insert(word).second) << word << " is listed twice";
        std::vector<host::Command> cmds;
        std::string error;
        // The result is not checked, because a bare word may lack arguments or stand outside its
        // block. Only the message for an unknown command would be wrong.
        host::ParseScenario(word + "\n", cmds, error);
        EXPECT_EQ(error.find("unknown command"), std::string::npos) << word << ": " << error;
        // [@N] is shown exactly for the commands that take it.
        host::ParseScenario("@0 " + word + "\n", cmds, error);
        // Both sides are truth values: the complaint about @0 must be absent exactly when the help
        // showed [@N]. This catches a missing mark as well as a wrong one.
        EXPECT_EQ(error.find("does not act on a widget") == std::string::npos, widget) << word;
    }
    for (const host::CommandSyntax &row : host::ScenarioCommands()) {
        // The other direction, from the table to the help. Together with the equal counts below,
        // neither side can hold a word that the other lacks.
        EXPECT_TRUE(listed.count(row.name)) << row.name << " is not in the help";
        EXPECT_NE(std::string(row.help), "") << row.name;
    }
    EXPECT_EQ(listed.size(), host::ScenarioCommands().size());
    // Near misses: a plural, another case, a shortened word, an extra hyphen and a lone @. Names
    // must match in full.
    for (const char *near : {"widgets", "Widget", "snap", "dbl-click", "@"}) {
        std::vector<host::Command> cmds;
        std::string error;
        EXPECT_FALSE(host::ParseScenario(std::string(near) + "\n", cmds, error)) << near;
    }
    std::vector<host::Command> cmds;
    std::string error;
    EXPECT_FALSE(host::ParseScenario("widgets 1\n", cmds, error));
    EXPECT_EQ(error, "line 1: unknown command 'widgets'");
}

// A control argument is a number or a name: DID_OK and DID_CANCEL always, and the names that a
// `names FILE` line read from a header's #define lines, for the lines below it.
TEST(HostScenarioParse, ControlNames) {
    // Only a #define with a plain decimal number gives a name. The hexadecimal value, the sum, the
    // line with a blank after # and the int line give none, while a comment after the number does
    // no harm. The value 70000L is read as 70000 and refused only where the name is used, because
    // it is too large for a control id.
    const std::string header = "/* ids */\n"
                               "#define IDC_TITLE 1004   /* title editor */\n"
                               "#define IDC_APPLY 1011\n"
                               "#define IDC_WELL  0x10   /* hexadecimal: passed over */\n"
                               "#define IDC_SUM (1 + 2)\n"
                               "#define IDC_LONG 70000L\n"
                               "# define IDC_SPACED 5\n"
                               "int IDC_NOT = 3;\n";
    std::vector<std::string> asked;
    // Notes each file asked for and knows only ids.h. For other files it fails with a reason,
    // which the parser must pass on in its message.
    auto reader = [&](const std::string &file, std::string &content, std::string &why) {
        asked.push_back(file);
        if (file != "ids.h") {
            why = "no such file";
            return false;
        }
        content = header;
        return true;
    };
    const struct {
        const char *line; // inside settings ... end, after `names ids.h`
        long long id;     // the control id it names
    } named[] = {
        {"click DID_OK", 1},
        {"click DID_CANCEL", 2},
        {"click IDC_APPLY", 1011},
        {"show IDC_TITLE", 1004},
        {"focus 1011", 1011},
        {"text IDC_TITLE \"t\"", 1004},
        {"type IDC_APPLY \"t\"", 1011},
        {"cursor IDC_TITLE 1 2", 1004},
        {"color IDC_TITLE 123456", 1004},
    };
    for (const auto &c : named) {
        std::vector<host::Command> cmds;
        std::string error;
        ASSERT_TRUE(host::ParseScenario(std::string("names ids.h\nsettings\n") + c.line + "\nend\n",
                                        cmds, error, reader))
            << c.line << ": " << error;
        ASSERT_EQ(cmds.size(), 4u) << c.line;
        EXPECT_EQ(cmds[0].cmd, Cmd::Names);
        EXPECT_EQ(cmds[0].text, "ids.h");
        ASSERT_FALSE(cmds[2].num.empty()) << c.line;
        // The id comes first in num, before other numbers: "cursor IDC_TITLE 1 2" starts with
        // 1004.
        EXPECT_EQ(cmds[2].num[0], c.id) << c.line;
        EXPECT_EQ(cmds[2].line, 3) << c.line;
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "ids.h") << "the name as written, for the caller to place";

    // Names hold only for the lines below their `names` line, so the second row fails although the
    // file is named later. An argument that starts with a digit, like 1x, is taken as a bad number
    // and not as an unknown control.
    const char *refused[][2] = {
        {"settings\nclick IDC_APPLY\nend\n", "line 2: unknown control 'IDC_APPLY' for 'click'"},
        {"settings\nclick IDC_APPLY\nend\nnames ids.h\n", "line 2: unknown control 'IDC_APPLY'"},
        {"names ids.h\nsettings\nclick IDC_WELL\nend\n", "line 3: unknown control 'IDC_WELL'"},
        {"names ids.h\nsettings\nclick IDC_SUM\nend\n", "line 3: unknown control 'IDC_SUM'"},
        {"names ids.h\nsettings\nshow IDC_LONG\nend\n",
         "line 3: control 'IDC_LONG' is 70000, not a control id"},
        {"names ids.h\nsettings\nshow IDC_SPACED\nend\n", "line 3: unknown control 'IDC_SPACED'"},
        {"names ids.h\nsettings\nshow IDC_NOT\nend\n", "line 3: unknown control 'IDC_NOT'"},
        {"names other.h\n", "line 1: cannot read the names of 'other.h': no such file"},
        {"names\n", "line 1: 'names' needs a file name"},
        {"settings\nclick 1x\nend\n", "line 2: bad number '1x' for 'click'"},
    };
    for (auto &c : refused) {
        std::vector<host::Command> cmds;
        std::string error;
        EXPECT_FALSE(host::ParseScenario(c[0], cmds, error, reader)) << c[0];
        EXPECT_NE(error.find(c[1]), std::string::npos) << "for: " << c[0] << "got: " << error;
    }
    std::vector<host::Command> cmds;
    std::string error;
    // The call leaves out the reader, and the parser then refuses the line instead of opening the
    // file itself.
    EXPECT_FALSE(host::ParseScenario("names ids.h\n", cmds, error));
    EXPECT_NE(error.find("line 1: cannot read the names of 'ids.h'"), std::string::npos)
        << "without a reader no file is read: " << error;
}

TEST(HostScenarioParse, CrLfAndEmptySetup) {
    std::vector<host::Command> cmds;
    std::string error;
    // The carriage return is taken off with the line break, so "widget\r" is still the command
    // widget, with an empty text.
    ASSERT_TRUE(host::ParseScenario("widget\r\nsetup   A=1; \r\n", cmds, error)) << error;
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].text, "");
    EXPECT_EQ(cmds[1].text, "  A=1; "); // the rest of the line after one blank, kept
}

} // namespace
