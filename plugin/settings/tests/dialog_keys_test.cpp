// dialog_keys_test.cpp: the settings dialog by keyboard, as PM's dialog manager runs it: Enter
// presses the default push button (OK, the DID_OK button, as the template names none) from
// every control that does not take Enter itself, Escape cancels from anywhere, Tab and Shift+Tab
// walk the tab stops in template order, the arrow keys move inside a group, the mnemonic of
// "Default ~title" reaches the title field, and the default and focus emphasis show in the pels.
#include "dialog_run.h"

#include "settings/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dialog_test;

namespace {

// FILLED=0 checks "Line", SIZEABLE=1 "Resizeable"; no AUTOSCALE.
const std::string kWidget =
    "widget SCRIPT=/* sampling */ kymr.1 %3D 50;DBLCLK=nop;TITLE=Base;REFRESH=2000;WIDTH=120;"
    "SIZEABLE=1;FILLED=0\n";

// Runs `lines` inside a settings block of the widget above; they may name the dialog's controls.
ScenarioRun Keys(const std::string &name, const std::string &lines) {
    ScenarioRun run = RunScenarioText("keys_" + name, "names " KYMO_DIALOG_HEADER "\n" + kWidget +
                                                          "settings\n" + lines + "end\n");
    EXPECT_EQ(run.status, 0) << name << ": " << run.output;
    return run;
}

std::vector<std::string> SetSetups(const ScenarioRun &run) {
    std::vector<std::string> out;
    for (const Event &e : Events(run, "set-setup"))
        out.push_back(e["setup"]);
    return out;
}

// Whether the dialog was still open at the block's end (and so cancelled by it).
bool OpenAtEnd(const ScenarioRun &run) {
    return !Events(run, "end-cancel").empty();
}

// The control ids that `focused` logged, in order.
std::vector<int> FocusTrail(const ScenarioRun &run) {
    std::vector<int> ids;
    for (const Event &e : Events(run, "focus"))
        ids.push_back(std::stoi(e["id"]));
    return ids;
}

std::string Repeat(const std::string &lines, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += lines;
    return out;
}

// ---- Enter -----------------------------------------------------------------------------------

struct EnterCase {
    const char *name;
    const char *lines;
    enum { PressesOk, PressesApply, PressesCancel, TakenByControl } outcome;
};

const EnterCase EnterCases[] = {
    {"refresh_field", "text IDC_REFRESH \"3000\"\nfocus IDC_REFRESH\nkey enter\n",
     EnterCase::PressesOk},
    {"width_field", "text IDC_REFRESH \"3000\"\nfocus IDC_WIDTH\nkey enter\n",
     EnterCase::PressesOk},
    {"check_box", "text IDC_REFRESH \"3000\"\nfocus IDC_AUTOSCALE\nkey enter\n",
     EnterCase::PressesOk},
    {"radio_button", "text IDC_REFRESH \"3000\"\nfocus IDC_FILLED\nkey enter\n",
     EnterCase::PressesOk},
    {"ok_button", "text IDC_REFRESH \"3000\"\nfocus DID_OK\nkey enter\n", EnterCase::PressesOk},
    {"apply_button", "text IDC_REFRESH \"3000\"\nfocus IDC_APPLY\nkey enter\n",
     EnterCase::PressesApply},
    {"cancel_button", "text IDC_REFRESH \"3000\"\nfocus DID_CANCEL\nkey enter\n",
     EnterCase::PressesCancel},
    // Multi-line editors take Enter as a line break, the title field too (it is one).
    {"script_editor", "text IDC_REFRESH \"3000\"\nfocus IDC_SCRIPT\nkey enter\n",
     EnterCase::TakenByControl},
    {"title_field", "text IDC_REFRESH \"3000\"\nfocus IDC_TITLE\nkey enter\n",
     EnterCase::TakenByControl},
};

TEST(QuavletDialogKeys, EnterPressesTheDefaultButtonFromControlsThatDoNotTakeIt) {
    for (const EnterCase &c : EnterCases) {
        SCOPED_TRACE(c.name);
        ScenarioRun run = Keys(std::string("enter_") + c.name, c.lines);
        const std::vector<std::string> stored = SetSetups(run);
        switch (c.outcome) {
        case EnterCase::PressesOk:
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(KeyValue(stored[0], "REFRESH"), "3000");
            EXPECT_FALSE(HasKey(stored[0], "AUTOSCALE")) << "Enter toggled the check box";
            EXPECT_EQ(KeyValue(stored[0], "FILLED"), "0") << "Enter changed the radio buttons";
            EXPECT_FALSE(OpenAtEnd(run));
            break;
        case EnterCase::PressesApply:
            // Apply stores, the dialog stays; the end's Cancel gives the opened string back.
            ASSERT_EQ(stored.size(), 2u);
            EXPECT_EQ(KeyValue(stored[0], "REFRESH"), "3000");
            EXPECT_EQ(KeyValue(stored[1], "REFRESH"), "2000");
            EXPECT_TRUE(OpenAtEnd(run));
            break;
        case EnterCase::PressesCancel:
            EXPECT_TRUE(stored.empty());
            EXPECT_FALSE(OpenAtEnd(run));
            break;
        case EnterCase::TakenByControl:
            EXPECT_TRUE(stored.empty());
            EXPECT_TRUE(OpenAtEnd(run));
            break;
        }
    }
}

TEST(QuavletDialogKeys, EnterInTheScriptEditorBreaksTheLineAndOkStoresIt) {
    ScenarioRun run =
        Keys("enter_script_line", "focus IDC_SCRIPT\ncursor IDC_SCRIPT 1 4\nkey enter\n"
                                  "key x\nshow IDC_SCRIPT\nclick DID_OK\n");
    const std::vector<std::string> stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Unescape(KeyValue(stored[0], "SCRIPT")), "/* \r\nxsampling */ kymr.1 = 50");
}

// ---- Escape ----------------------------------------------------------------------------------

TEST(QuavletDialogKeys, EscapeCancelsFromEveryKindOfControl) {
    const struct {
        const char *name;
        int id;
    } cases[] = {{"refresh_field", IDC_REFRESH},
                 {"title_field", IDC_TITLE},
                 {"script_editor", IDC_SCRIPT},
                 {"check_box", IDC_AUTOSCALE},
                 {"radio_button", IDC_LINE},
                 {"apply_button", IDC_APPLY},
                 {"ok_button", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // After an Apply, Cancel hands the opened settings back: proof that Cancel ran.
        ScenarioRun run = Keys(std::string("escape_") + c.name,
                               "text IDC_REFRESH \"3000\"\nclick IDC_APPLY\nfocus " +
                                   std::to_string(c.id) + "\nkey esc\n");
        const std::vector<std::string> stored = SetSetups(run);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(KeyValue(stored[0], "REFRESH"), "3000");
        EXPECT_EQ(KeyValue(stored[1], "REFRESH"), "2000");
        EXPECT_FALSE(OpenAtEnd(run)) << "Escape left the dialog open";
    }
}

// ---- Tab -------------------------------------------------------------------------------------

// The tab stops in template order (editor IDC_DBLCLK is hidden; the radio buttons carry no
// WS_TABSTOP), starting after the title field IDC_TITLE and wrapping back to it.
const std::vector<int> kTabOrder = {IDC_SHOWSCRIPT, IDC_SHOWDBLCLK, IDC_REFRESH,  IDC_SCRIPT,
                                    IDC_AUTOSCALE,  IDC_AVERAGING,  IDC_BASELINE, IDC_WIDTH,
                                    DID_OK,         IDC_APPLY,      IDC_RESET,    DID_CANCEL,
                                    IDC_HELP,       IDC_TITLE};

// Tab stays in the script editor, which takes it as a character (PM's editor does); Ctrl+Tab
// goes on from there, Shift+Tab goes back out of it.
TEST(QuavletDialogKeys, TabAndShiftTabWalkTheTabStopsInTemplateOrder) {
    std::vector<int> backward(kTabOrder.rbegin() + 1, kTabOrder.rend());
    backward.push_back(IDC_TITLE);
    const std::vector<int> untilTheEditor = {IDC_SHOWSCRIPT, IDC_SHOWDBLCLK, IDC_REFRESH,
                                             IDC_SCRIPT, IDC_SCRIPT};
    const struct {
        const char *key;
        const std::vector<int> &order;
    } cases[] = {{"tab", untilTheEditor},
                 {"ctrl+tab", kTabOrder},
                 {"backtab", backward},
                 {"shift+tab", backward}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        std::string name = c.key;
        std::replace(name.begin(), name.end(), '+', '_');
        ScenarioRun run =
            Keys("tab_" + name, "focus IDC_TITLE\n" +
                                    Repeat(std::string("key ") + c.key + "\nfocused\n",
                                           static_cast<int>(c.order.size())) +
                                    "show IDC_TITLE\n");
        EXPECT_EQ(FocusTrail(run), c.order);
        ASSERT_EQ(Shown(run, IDC_TITLE).size(), 1u);
        EXPECT_EQ(Shown(run, IDC_TITLE)[0]["text"], "Base") << "Tab went into the title";
    }
}

TEST(QuavletDialogKeys, TabIntoAnEntryFieldSelectsItsTextSoTypingReplacesIt) {
    ScenarioRun run =
        Keys("tab_selects", "focus IDC_SHOWDBLCLK\nkey tab\nkey 7\nkey 5\nkey 0\nkey enter\n");
    const std::vector<std::string> stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(KeyValue(stored[0], "REFRESH"), "750");
}

// A script editor keeps Tab as a character (indenting REXX); Shift+Tab and Ctrl+Tab leave it.
TEST(QuavletDialogKeys, TheScriptEditorTakesTabAndShiftOrCtrlTabLeaveIt) {
    ScenarioRun run =
        Keys("tab_script", "focus IDC_SCRIPT\ncursor IDC_SCRIPT 1 1\nkey tab\nfocused\n"
                           "key shift+tab\nfocused\n"
                           "focus IDC_SCRIPT\nkey ctrl+tab\nfocused\nclick DID_OK\n");
    EXPECT_EQ(FocusTrail(run), (std::vector<int>{IDC_SCRIPT, IDC_REFRESH, IDC_AUTOSCALE}));
    const std::vector<std::string> stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Unescape(KeyValue(stored[0], "SCRIPT")), "\t/* sampling */ kymr.1 = 50");
}

// ---- Mnemonics -------------------------------------------------------------------------------

TEST(QuavletDialogKeys, TheTitleMnemonicReachesTheTitleFieldWithAltOrFromAButton) {
    const struct {
        const char *name;
        const char *lines;
        int focus;
        const char *refresh; // the refresh field's text: a typed letter lands there
    } cases[] = {
        {"alt_from_entry", "focus IDC_REFRESH\nkey alt+t\n", IDC_TITLE, "2000"},
        {"alt_upper_from_editor", "focus IDC_SCRIPT\nkey alt+T\n", IDC_TITLE, "2000"},
        {"plain_from_check_box", "focus IDC_AUTOSCALE\nkey t\n", IDC_TITLE, "2000"},
        {"plain_from_button", "focus IDC_APPLY\nkey T\n", IDC_TITLE, "2000"},
        // In a text control a plain letter is text.
        {"plain_in_entry", "focus IDC_REFRESH\nkey end\nkey t\n", IDC_REFRESH, "2000t"},
        {"other_letter", "focus IDC_AUTOSCALE\nkey q\n", IDC_AUTOSCALE, "2000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioRun run =
            Keys(std::string("mnemonic_") + c.name,
                 std::string(c.lines) + "focused\nshow IDC_REFRESH\nshow IDC_SCRIPT\n");
        EXPECT_EQ(FocusTrail(run), std::vector<int>{c.focus});
        ASSERT_EQ(Shown(run, IDC_REFRESH).size(), 1u);
        EXPECT_EQ(Shown(run, IDC_REFRESH)[0]["text"], c.refresh);
        ASSERT_EQ(Shown(run, IDC_SCRIPT).size(), 1u);
        EXPECT_EQ(Shown(run, IDC_SCRIPT)[0]["text"], "/* sampling */ kymr.1 = 50");
    }
}

// ---- Arrows in a group -----------------------------------------------------------------------

TEST(QuavletDialogKeys, ArrowsMoveInsideAGroupAndSelectTheRadioButtonTheyReach) {
    const struct {
        const char *name;
        const char *lines;
        std::vector<int> trail;
        const char *filled, *sizeable; // FILLED and SIZEABLE stored by OK ("" absent)
    } cases[] = {
        // The check boxes' group wraps; moving does not check them.
        {"check_boxes",
         "focus IDC_AUTOSCALE\nkey down\nfocused\nkey down\nfocused\nkey down\nfocused\n"
         "key up\nfocused\nkey left\nfocused\n",
         {IDC_AVERAGING, IDC_BASELINE, IDC_AUTOSCALE, IDC_BASELINE, IDC_AVERAGING},
         "0",
         "1"},
        // Line, Filled: reaching Filled selects it, moving back selects Line.
        {"radio_down", "focus IDC_LINE\nkey down\nfocused\n", {IDC_FILLED}, "1", "1"},
        {"radio_wraps", "focus IDC_LINE\nkey down\nkey right\nfocused\n", {IDC_LINE}, "0", "1"},
        // Up in the width field goes to the group's Fixed, which is selected.
        {"entry_up", "focus IDC_WIDTH\nkey up\nfocused\n", {IDC_FIXED}, "0", ""},
        // Left and right stay in an entry field: they move its cursor.
        {"entry_left", "focus IDC_WIDTH\nkey left\nkey right\nfocused\n", {IDC_WIDTH}, "0", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioRun run =
            Keys(std::string("arrows_") + c.name, std::string(c.lines) + "click DID_OK\n");
        EXPECT_EQ(FocusTrail(run), c.trail);
        const std::vector<std::string> stored = SetSetups(run);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_FALSE(HasKey(stored[0], "AUTOSCALE"));
        EXPECT_FALSE(HasKey(stored[0], "BLMODE"));
        EXPECT_EQ(KeyValue(stored[0], "FILLED"), c.filled);
        EXPECT_EQ(KeyValue(stored[0], "SIZEABLE"), c.sizeable);
    }
}

// ---- What the emphasis looks like --------------------------------------------------------

struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;
};

Rect RectOf(const ScenarioRun &run, int id) {
    const std::vector<Event> shown = Shown(run, id);
    if (shown.empty())
        return Rect{};
    const Event &e = shown[0];
    return Rect{std::stoi(e["x"]), std::stoi(e["y"]), std::stoi(e["cx"]), std::stoi(e["cy"])};
}

// A push button has the default emphasis when its border is two pels of the frame colour
// (the second ring is the raised edge's light colour otherwise), at the middle of its left side.
bool ThickBorder(const Picture &p, const Rect &r) {
    const int mid = r.y + r.cy / 2;
    return p.at(r.x, mid) == 0x000000 && p.at(r.x + 1, mid) == 0x000000;
}

// Text-coloured pels inside a rectangle, `inset` pels in from its edges.
int DarkPels(const Picture &p, const Rect &r, int inset) {
    int n = 0;
    for (int y = r.y + inset; y < r.y + r.cy - inset; ++y)
        for (int x = r.x + inset; x < r.x + r.cx - inset; ++x)
            n += p.at(x, y) == 0x000000;
    return n;
}

TEST(QuavletDialogKeys, TheDefaultEmphasisFollowsAFocusedPushButtonAndTheFocusIsMarked) {
    const int buttons[] = {DID_OK, IDC_APPLY, IDC_RESET, DID_CANCEL, IDC_HELP};
    std::string show;
    for (int id : buttons)
        show += "show " + std::to_string(id) + "\n";
    ScenarioRun run = Keys("emphasis", show + "show IDC_AUTOSCALE\n"
                                              "focus IDC_REFRESH\nsnapshot entry.png\n"
                                              "focus IDC_BASELINE\nkey tab\nkey tab\nkey tab\n"
                                              "focused\nsnapshot apply.png\n"
                                              "focus IDC_AUTOSCALE\nsnapshot check.png\n");
    EXPECT_EQ(FocusTrail(run), std::vector<int>{IDC_APPLY});
    const Picture entry = SnapshotPicture(run, "entry.png");
    const Picture apply = SnapshotPicture(run, "apply.png");
    const Picture check = SnapshotPicture(run, "check.png");
    ASSERT_GT(entry.cx, 0);
    ASSERT_GT(apply.cx, 0);
    ASSERT_GT(check.cx, 0);
    for (int id : buttons) {
        SCOPED_TRACE(id);
        const Rect r = RectOf(run, id);
        ASSERT_GT(r.cx, 6);
        ASSERT_LE(r.x + r.cx, entry.cx);
        EXPECT_EQ(ThickBorder(entry, r), id == 1) << "focus in an entry field: OK is the default";
        EXPECT_EQ(ThickBorder(apply, r), id == IDC_APPLY) << "the focused Apply takes the emphasis";
        EXPECT_EQ(ThickBorder(check, r), id == 1) << "back on OK once the focus leaves the buttons";
        // The focus mark: a dotted ring around the text, inside the border and the raised edge.
        const int gained = DarkPels(apply, r, 4) - DarkPels(entry, r, 4);
        if (id == IDC_APPLY)
            EXPECT_GE(gained, r.cx / 2) << "no focus mark on the focused button";
        else
            EXPECT_EQ(gained, 0) << "a mark on a button without the focus";
    }
    const Rect box = RectOf(run, IDC_AUTOSCALE);
    ASSERT_GT(box.cx, 0);
    EXPECT_GE(DarkPels(check, box, 0) - DarkPels(entry, box, 0), box.cx / 2)
        << "no focus mark on the focused check box";
}

} // namespace
