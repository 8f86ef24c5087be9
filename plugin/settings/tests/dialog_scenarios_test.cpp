// dialog_scenarios_test.cpp: the settings dialog seen from the host: kymobar opens it on a
// widget of the real module, a scenario acts on its controls inside its modal loop, and the
// event log shows what reached the host (set-setup, help, settings) and what the controls
// showed (control).
#include "dialog_run.h"

#include "settings/dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace dialog_test;

namespace {

// The widget of most scenarios, as it composes its settings (the widget adds its font):
// widget SCRIPT=/* sampling */ kymr.1 %3D 50;DBLCLK=/* click */ nop;TITLE=Base;REFRESH=2000;
//        WIDTH=120;COLOR1=112233;SIZEABLE=1;AVERAGE=1;FILLED=0
const std::string kBase = "BGNDCOL=C0C0C0;TEXTCOL=000000;FONT=9.WarpSans;COLOR1=112233;"
                          "COLOR2=FFFF00;COLOR3=FF0000;SCRIPT=/* sampling */ kymr.1 %3D 50;"
                          "DBLCLK=/* click */ nop;TITLE=Base;SIZEABLE=1;FILLED=0;AVERAGE=1;"
                          "HEIGHT=10;WIDTH=120;REFRESH=2000;";

// The setup string with key's item holding another value (the item stays in its place).
std::string With(const std::string &setup, const std::string &key, const std::string &value) {
    size_t at = setup.find(key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return setup;
    at += key.size() + 1;
    return setup.substr(0, at) + value + setup.substr(setup.find(';', at));
}

std::string Without(const std::string &setup, const std::string &key) {
    size_t at = setup.find(key + "=");
    if (at == std::string::npos)
        return setup;
    return setup.substr(0, at) + setup.substr(setup.find(';', at) + 1);
}

std::vector<std::string> SetSetups(const ScenarioRun &run) {
    std::vector<std::string> out;
    for (const Event &e : Events(run, "set-setup"))
        out.push_back(e["setup"]);
    return out;
}

std::vector<std::string> Texts(const ScenarioRun &run, int id) {
    std::vector<std::string> out;
    for (const Event &e : Shown(run, id))
        out.push_back(e["text"]);
    return out;
}

std::vector<std::string> Field(const ScenarioRun &run, int id, const std::string &field) {
    std::vector<std::string> out;
    for (const Event &e : Shown(run, id))
        out.push_back(e[field]);
    return out;
}

// The intervals the widget's timer was started with after the dialog's first set-setup.
std::vector<std::string> TimerStartsAfterDialog(const ScenarioRun &run) {
    std::vector<std::string> out;
    bool after = false;
    for (const Event &e : run.log) {
        if (e["ev"] == "set-setup")
            after = true;
        else if (after && e["ev"] == "timer-start")
            out.push_back(e["ms"]);
    }
    return out;
}

// Runs the scenario and checks the run itself: it ended well and the dialog was closed once.
ScenarioRun Scenario(const std::string &name) {
    ScenarioRun run = RunScenario(name);
    EXPECT_EQ(run.status, 0) << name << ": " << run.output;
    auto settings = Events(run, "settings");
    EXPECT_EQ(settings.size(), 1u) << name;
    if (!settings.empty()) {
        EXPECT_EQ(settings[0]["result"], std::to_string(TRUE))
            << name << ": the entry returns the destruction's result";
    }
    return run;
}

std::string LongTitle() {
    std::string title;
    char part[16];
    for (int i = 0; i < 30; ++i) {
        std::snprintf(part, sizeof part, "Title %03d ", i);
        title += part;
    }
    return title;
}

// 104 lines of 48 characters joined by CR LF: the first 5000 characters are 100 whole lines.
std::string LongScript() {
    std::string script;
    char line[64];
    for (int i = 1; i <= 104; ++i) {
        std::snprintf(line, sizeof line, "/* %04d %s */ nop", i,
                      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
        if (i > 1)
            script += "\r\n";
        script += line;
    }
    return script;
}

} // namespace

TEST(QuavletDialog, OkUnchangedStoresTheSettingsAsTheyWere) {
    ScenarioRun run = Scenario("dialog_ok_unchanged");
    EXPECT_EQ(OpenedSetup(run), kBase);
    EXPECT_EQ(Texts(run, IDC_REFRESH), std::vector<std::string>{"2000"});
    EXPECT_EQ(Texts(run, IDC_WIDTH), std::vector<std::string>{"120"});
    EXPECT_EQ(SetSetups(run), std::vector<std::string>{kBase});
    EXPECT_EQ(TimerStartsAfterDialog(run), std::vector<std::string>{"2000"});
}

TEST(QuavletDialog, ValuesAbove65535AreShownAndStoredModulo65536) {
    ScenarioRun run = Scenario("dialog_above_65535");
    EXPECT_EQ(KeyValue(OpenedSetup(run), "REFRESH"), "70000");
    // The bar cuts the widget's size to 0..32767 before the dialog opens and the widget stores
    // the width it got, so the width the dialog sees is whatever the widget stored last.
    const std::string width = KeyValue(OpenedSetup(run), "WIDTH");
    ASSERT_FALSE(width.empty());
    const std::string shownWidth = std::to_string(std::stol(width) & 0xFFFF);
    EXPECT_EQ(Texts(run, IDC_REFRESH), std::vector<std::string>{"4464"});
    EXPECT_EQ(Texts(run, IDC_WIDTH), std::vector<std::string>{shownWidth});
    auto stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], With(With(OpenedSetup(run), "REFRESH", "4464"), "WIDTH", shownWidth));
    EXPECT_EQ(TimerStartsAfterDialog(run), std::vector<std::string>{"4464"});
}

TEST(QuavletDialog, RefreshTypedAs100IsStoredAsTypedAndRunsEvery500) {
    ScenarioRun run = Scenario("dialog_refresh_100");
    EXPECT_EQ(Texts(run, IDC_REFRESH), (std::vector<std::string>{"", "100", "100x"}));
    EXPECT_EQ(SetSetups(run), std::vector<std::string>{With(kBase, "REFRESH", "100")});
    EXPECT_EQ(TimerStartsAfterDialog(run), std::vector<std::string>{"500"});
}

TEST(QuavletDialog, EditorLinesComeBackWithCrLf) {
    ScenarioRun run = Scenario("dialog_editor_lines");
    EXPECT_EQ(Texts(run, IDC_SCRIPT), std::vector<std::string>{"/* a */ nop\r\n/* b */ nop\r\n"});
    auto stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(KeyValue(stored[0], "SCRIPT"), "/* a */ nop%0D%0A/* b */ nop%0D%0A");
}

TEST(QuavletDialog, ApplyThenCancelHandsBackTheOpenedString) {
    ScenarioRun run = Scenario("dialog_apply_cancel");
    EXPECT_EQ(Texts(run, IDC_TITLE), std::vector<std::string>{"Applied"});
    EXPECT_EQ(SetSetups(run), (std::vector<std::string>{With(kBase, "TITLE", "Applied"), kBase}));
}

TEST(QuavletDialog, ResetAfterTwoAppliesShowsTheSecond) {
    ScenarioRun run = Scenario("dialog_apply_twice_reset");
    const std::string second =
        "BGNDCOL=C0C0C0;TEXTCOL=000000;FONT=9.WarpSans;COLOR1=112233;COLOR2=FFFF00;"
        "COLOR3=FF0000;SCRIPT=/* sampling */ kymr.1 %3D 50;DBLCLK=/* click */ nop;TITLE=Second;"
        "SIZEABLE=1;FILLED=0;AUTOSCALE=1;AVERAGE=1;HEIGHT=10;WIDTH=120;REFRESH=3000;";
    EXPECT_EQ(Texts(run, IDC_TITLE), std::vector<std::string>{"Second"});
    EXPECT_EQ(Field(run, IDC_AUTOSCALE, "checked"), std::vector<std::string>{"1"});
    EXPECT_EQ(Field(run, IDC_AVERAGING, "checked"), std::vector<std::string>{"1"});
    EXPECT_EQ(Field(run, IDC_BASELINE, "checked"), std::vector<std::string>{"0"});
    EXPECT_EQ(Texts(run, IDC_REFRESH), std::vector<std::string>{"3000"});
    // Apply, Apply, then OK of the reset controls: the second applied string again.
    EXPECT_EQ(SetSetups(run),
              (std::vector<std::string>{With(kBase, "TITLE", "First"), second, second}));
}

TEST(QuavletDialog, ResetWithoutApplyRestoresTheOpenedSettingsAndWells) {
    ScenarioRun run = Scenario("dialog_reset_no_apply");
    EXPECT_EQ(Texts(run, IDC_REFRESH), std::vector<std::string>{"2000"});
    EXPECT_EQ(Texts(run, IDC_TITLE), std::vector<std::string>{"Base"});
    EXPECT_EQ(Field(run, IDC_RESIZEABLE, "checked"), std::vector<std::string>{"1"});
    EXPECT_EQ(Field(run, IDC_FIXED, "checked"), std::vector<std::string>{"0"});
    // Well IDC_COLOR1 had AABBCC dropped on it before Reset: OK reads the stored colour back.
    EXPECT_EQ(SetSetups(run), std::vector<std::string>{kBase});
}

TEST(QuavletDialog, ResetKeepsTheVisibleEditorAndRefillsBoth) {
    ScenarioRun run = Scenario("dialog_reset_keeps_editor");
    EXPECT_EQ(Field(run, IDC_SCRIPT, "visible"), std::vector<std::string>{"false"});
    EXPECT_EQ(Field(run, IDC_DBLCLK, "visible"), std::vector<std::string>{"true"});
    EXPECT_EQ(Texts(run, IDC_SCRIPT), std::vector<std::string>{"/* sampling */ kymr.1 = 50"});
    EXPECT_EQ(Texts(run, IDC_DBLCLK), std::vector<std::string>{"/* click */ nop"});
    EXPECT_EQ(SetSetups(run), std::vector<std::string>{kBase});
}

TEST(QuavletDialog, EmptyScriptEditorLeavesNoScriptItem) {
    ScenarioRun run = Scenario("dialog_empty_script");
    EXPECT_EQ(Texts(run, IDC_SCRIPT), std::vector<std::string>{""});
    auto stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(HasKey(stored[0], "SCRIPT"));
    EXPECT_EQ(stored[0], Without(kBase, "SCRIPT"));
}

TEST(QuavletDialog, TitleOver250CharactersIsShownAndStoredWhole) {
    ScenarioRun run = Scenario("dialog_long_title");
    const std::string title = LongTitle();
    ASSERT_EQ(title.size(), 300u);
    EXPECT_EQ(Unescape(KeyValue(OpenedSetup(run), "TITLE")), title);
    // Shown whole, and the typed character is refused: the limit of 250 is already passed.
    EXPECT_EQ(Texts(run, IDC_TITLE), (std::vector<std::string>{title, title}));
    auto stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Unescape(KeyValue(stored[0], "TITLE")), title);
}

TEST(QuavletDialog, ScriptOver5000CharactersIsCutByOk) {
    ScenarioRun run = Scenario("dialog_long_script");
    const std::string script = LongScript();
    ASSERT_EQ(script.size(), 5198u);
    EXPECT_EQ(Unescape(KeyValue(OpenedSetup(run), "SCRIPT")), script);
    EXPECT_EQ(Texts(run, IDC_SCRIPT), std::vector<std::string>{script});
    auto stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    const std::string cut = Unescape(KeyValue(stored[0], "SCRIPT"));
    EXPECT_EQ(cut.size(), 5000u);
    EXPECT_EQ(cut, script.substr(0, 5000));
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");
}

TEST(QuavletDialog, CursorLineFollowsTheFocusedEditor) {
    ScenarioRun run = Scenario("dialog_cursor_line");
    // focus + cursor: nothing yet; 100 ms later the line; focus to OK empties it and it stays
    // empty; the focus back writes it again at the first tick; typing moves the column.
    EXPECT_EQ(Texts(run, IDC_SCRIPTPOS),
              (std::vector<std::string>{"", "Line 3 of 10  Column 5", "", "",
                                        "Line 3 of 10  Column 5", "Line 3 of 10  Column 7"}));
    EXPECT_TRUE(SetSetups(run).empty()) << "Escape without Apply";
}

TEST(QuavletDialog, ShowDoubleClickScriptSwitchesTheEditors) {
    ScenarioRun run = Scenario("dialog_switch_editors");
    EXPECT_EQ(Field(run, IDC_SCRIPT, "visible"),
              (std::vector<std::string>{"true", "false", "true"}));
    EXPECT_EQ(Field(run, IDC_DBLCLK, "visible"),
              (std::vector<std::string>{"false", "true", "false"}));
    for (const std::string &t : Texts(run, IDC_SCRIPT))
        EXPECT_EQ(t, "/* sampling */ kymr.1 = 50");
    for (const std::string &t : Texts(run, IDC_DBLCLK))
        EXPECT_EQ(t, "/* click */ nop");
    // The double-click editor's cursor line is IDC_DBLCLKPOS's; the other static stays empty, and
    // the line goes when the editor loses the focus to the button.
    EXPECT_EQ(Texts(run, IDC_DBLCLKPOS), (std::vector<std::string>{"Line 1 of 1  Column 3", ""}));
    EXPECT_EQ(Texts(run, IDC_SCRIPTPOS), std::vector<std::string>{""});
    EXPECT_TRUE(SetSetups(run).empty());
}

TEST(QuavletDialog, HelpShowsPanel1000AndKeepsTheDialogOpen) {
    ScenarioRun run = Scenario("dialog_help");
    auto help = Events(run, "help");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0]["panel"], std::to_string(IDH_SETTINGS));
    EXPECT_EQ(help[0]["title"], "REXX Kymo - Settings");
    EXPECT_NE(help[0]["library"].find("QUAVLET.HLP"), std::string::npos);
    EXPECT_EQ(Texts(run, IDC_TITLE), std::vector<std::string>{"Base"}) << "a line after Help ran";
    EXPECT_TRUE(SetSetups(run).empty());
}

TEST(QuavletDialog, OptionControlsChangeTheWorkingCopy) {
    ScenarioRun run = Scenario("dialog_options");
    EXPECT_EQ(Field(run, IDC_FILLED, "checked"), std::vector<std::string>{"1"});
    EXPECT_EQ(Field(run, IDC_LINE, "checked"), std::vector<std::string>{"0"});
    EXPECT_EQ(Field(run, IDC_RESIZEABLE, "checked"), std::vector<std::string>{"0"});
    EXPECT_EQ(Field(run, IDC_FIXED, "checked"), std::vector<std::string>{"1"});
    // Autoscale and Baseline on, Averaging off, Filled, Scaled, Fixed.
    const std::string expected =
        "BGNDCOL=C0C0C0;TEXTCOL=000000;FONT=9.WarpSans;COLOR1=112233;COLOR2=FFFF00;"
        "COLOR3=FF0000;SCRIPT=/* sampling */ kymr.1 %3D 50;DBLCLK=/* click */ nop;TITLE=Base;"
        "FILLED=1;AUTOSCALE=1;BMPSCALE=1;BLMODE=1;HEIGHT=10;WIDTH=120;REFRESH=2000;";
    EXPECT_EQ(SetSetups(run), std::vector<std::string>{expected});
}

TEST(QuavletDialog, WidgetFollowsTheStoredStringThroughTheHost) {
    ScenarioRun run = Scenario("dialog_widget_follows");
    auto stored = SetSetups(run);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(KeyValue(stored[0], "COLOR1"), "FF00FF");
    EXPECT_EQ(KeyValue(stored[0], "FILLED"), "1");
    EXPECT_EQ(KeyValue(stored[0], "REFRESH"), "1000");
    EXPECT_EQ(TimerStartsAfterDialog(run), std::vector<std::string>{"1000"});
    auto count = [](const std::vector<unsigned> &pels, unsigned rgb) {
        return std::count(pels.begin(), pels.end(), rgb);
    };
    auto before = SnapshotPicture(run, "before.png").pels;
    auto after = SnapshotPicture(run, "after.png").pels;
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_GT(count(before, 0x112233), 0) << "the series in its stored colour";
    EXPECT_EQ(count(before, 0xFF00FF), 0);
    EXPECT_GT(count(after, 0xFF00FF), count(before, 0x112233))
        << "the series filled in the colour dropped on well 1005";
}
