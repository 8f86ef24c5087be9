// scenario_tests.cpp: the exchange seen from outside: kymobar runs the real module with real
// scripts in a scenario; what the scripts hand back is read off the snapshots' pels and the
// event log (tooltip texts), one scenario per group of cases.
#include "support.h"

#include <gtest/gtest.h>

#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace exchange_test;
using namespace kymotest;

namespace {

// ---- Running kymobar -----------------------------------------------------------------------

// A run in a folder of its own (kept, to be looked at after a failure).
struct ScenarioRun {
    std::filesystem::path dir;
    Result result;
    std::vector<LogEvent> events;

    Picture Snapshot(const std::string &name) const {
        Picture p;
        std::string error;
        if (!ReadPng((dir / name).string(), p, error))
            ADD_FAILURE() << error;
        return p;
    }

    std::vector<std::string> Values(const std::string &ev, const std::string &key) const {
        std::vector<std::string> out;
        for (const LogEvent &e : Events(events, ev))
            if (e.has(key))
                out.push_back(e[key]);
        return out;
    }
};

// Runs the scenario (run.scn in the run's folder, which is the bar's working folder) and reads
// the event log; `args` replace "--scenario run.scn".
ScenarioRun RunScenario(const std::string &name, const std::string &scenario,
                        const std::vector<std::string> &args = {"--scenario", "run.scn"},
                        const std::function<void(const std::filesystem::path &)> &prepare = {}) {
    ScenarioRun run;
    run.dir = FreshDir((ScratchDir() / ("scenario-" + name)).string());
    if (prepare)
        prepare(run.dir);
    WriteFile((run.dir / "run.scn").string(), scenario);
    std::vector<std::string> all{"--headless", "--plugins", KYMO_PLUGIN_DIR, "--log", "log.jsonl"};
    all.insert(all.end(), args.begin(), args.end());
    Command command = BarCommand(all);
    command.cwd = run.dir.string();
    run.result = RunCommand(command);
    run.events = ReadLog((run.dir / "log.jsonl").string());
    return run;
}

// The checks every scenario shares: it ran to its end, no script failed, nothing faulted.
void ExpectCleanRun(const ScenarioRun &run) {
    EXPECT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    EXPECT_TRUE(run.Values("msgbox", "text").empty()) << run.Values("msgbox", "text")[0];
    EXPECT_TRUE(run.Values("fault", "ev").empty());
}

// ---- The graph ---------------------------------------------------------------------------------

// A widget of 22 x 102 pels: a graph area of 20 x 100 at (1, 1), so that a sample v of
// 0..99 fills graph rows 0..v of its column (scale 100), on black. Keys given before these
// win (the first item of a key counts).
const std::string kGraph = "WIDTH=22;HEIGHT=102;BGNDCOL=000000;TEXTCOL=FFFFFF;REFRESH=1000;"
                           "COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;";

std::string WidgetLine(const std::string &script, const std::string &more = "") {
    return "widget SCRIPT=" + EscapeSetupText("/* exchange */ " + script) + ";" + more + kGraph +
           "\n";
}
std::string SetupLine(const std::string &script, const std::string &more = "") {
    return "setup SCRIPT=" + EscapeSetupText("/* exchange */ " + script) + ";" + more + kGraph +
           "\n";
}

// Graph pel (x, y) of the widget at the bar's left end.
uint32_t GraphPel(const Picture &p, int x, int y) {
    return p.at(x + 1, y + 1);
}

// The highest graph row of column x that is not black, -1 when the column is empty.
int ColumnTop(const Picture &p, int x) {
    for (int y = 99; y >= 0; y--)
        if (GraphPel(p, x, y) != 0)
            return y;
    return -1;
}

struct ColumnCase {
    const char *assignment; // REXX expression for kymr.1
    int top;                // highest filled row of its column, -1: none
};

// One column per run, the newest at x = 19.
void ExpectColumns(const char *name, const std::vector<ColumnCase> &cases,
                   const std::string &more) {
    std::string scenario = WidgetLine("kymr.1 = " + std::string(cases[0].assignment), more);
    for (size_t i = 1; i < cases.size(); i++)
        scenario += SetupLine("kymr.1 = " + std::string(cases[i].assignment), more);
    scenario += "snapshot graph.png\n";
    ScenarioRun run = RunScenario(name, scenario);
    ExpectCleanRun(run);
    Picture p = run.Snapshot("graph.png");
    ASSERT_EQ(p.cx, 22);
    for (size_t i = 0; i < cases.size(); i++) {
        int x = 20 - int(cases.size() - i);
        SCOPED_TRACE(std::string("kymr.1 = ") + cases[i].assignment + " in column " +
                     std::to_string(x));
        EXPECT_EQ(ColumnTop(p, x), cases[i].top);
        if (cases[i].top >= 0) {
            EXPECT_EQ(GraphPel(p, x, 0), 0x00FF00u);
        }
    }
}

TEST(ExchangeScenario, SampleTextsAreReadAsDecimalIntegers) {
    ExpectColumns("decimal",
                  {{"12.7", 12},
                   {"' 7 word'", 7},
                   {"'word'", -1},
                   {"'1E3'", 1},
                   {"50", 50},
                   {"-30", 30},
                   {"''", -1},
                   {"'+42'", 42}},
                  "");
}

TEST(ExchangeScenario, SamplesAreLimitedTo100WithoutAutoscale) {
    // The averaged history (the mean with the run before) shows the stored values: 150 was
    // stored as 100, -250 as -100.
    ExpectColumns("limited", {{"0", -1}, {"150", 50}, {"0", 50}, {"-250", 50}, {"0", 50}},
                  "AVERAGE=1;");
}

TEST(ExchangeScenario, AutoscaleKeepsSamplesBeyond100) {
    // 150 stays 150: the graph is scaled to it, so 75 fills half the height.
    ExpectColumns("autoscale", {{"0", -1}, {"150", 99}, {"75", 50}}, "AUTOSCALE=1;");
}

TEST(ExchangeScenario, AnUnsetSampleKeepsItsColour) {
    ScenarioRun run =
        RunScenario("keepcolour", WidgetLine("kymr.2 = 50; kymr.color2 = '0000FF'") +
                                      SetupLine("kymr.color2 = 'FF00FF'") + "snapshot graph.png\n");
    ExpectCleanRun(run);
    Picture p = run.Snapshot("graph.png");
    // The first run's bar, drawn again with the colour series 2 still has.
    EXPECT_EQ(GraphPel(p, 18, 25), 0x0000FFu);
    EXPECT_EQ(ColumnTop(p, 19), -1);
}

TEST(ExchangeScenario, ASampleWithoutAColourReturnsToTheSetting) {
    ScenarioRun run = RunScenario(
        "dropcolour", WidgetLine("kymr.3 = 50; kymr.color3 = '0000FF'") + "snapshot first.png\n" +
                          SetupLine("kymr.3 = 50") + "snapshot second.png\n");
    ExpectCleanRun(run);
    EXPECT_EQ(GraphPel(run.Snapshot("first.png"), 19, 25), 0x0000FFu);
    Picture second = run.Snapshot("second.png");
    EXPECT_EQ(GraphPel(second, 18, 25), 0xFF0000u); // COLOR3
    EXPECT_EQ(GraphPel(second, 19, 25), 0xFF0000u);
}

// ---- Text ---------------------------------------------------------------------------------------

int CountPels(const Picture &p, uint32_t colour, bool equal) {
    int n = 0;
    for (int y = 0; y < p.cy; y++)
        for (int x = 0; x < p.cx; x++)
            n += (p.at(x, y) == colour) == equal;
    return n;
}

TEST(ExchangeScenario, TextsOfUpTo99CharactersAreShown) {
    const std::string wide =
        "WIDTH=300;HEIGHT=20;BGNDCOL=000000;TEXTCOL=FFFFFF;REFRESH=1000;FONT=8.DejaVu Sans";
    auto line = [&](const char *verb, const std::string &script) {
        return std::string(verb) + " SCRIPT=" + EscapeSetupText("/* text */ " + script) + ";" +
               wide + "\n";
    };
    ScenarioRun run = RunScenario(
        "text", line("widget", "kymr.text = copies('W', 99); kymr.foreground = '00FFFF'") +
                    "snapshot t99.png\n" +
                    line("setup", "kymr.text = copies('W', 100); kymr.foreground = 'FF00FF'") +
                    "snapshot t100.png\n" + line("setup", "kymr.text = 'short'") +
                    "snapshot short.png\n" + line("setup", "kymr.text = ''") +
                    "snapshot empty.png\n");
    ExpectCleanRun(run);
    Picture t99 = run.Snapshot("t99.png");
    EXPECT_GT(CountPels(t99, 0x00FFFF, true), 0) << "the text in the script's colour";
    EXPECT_EQ(CountPels(run.Snapshot("t100.png"), 0x000000, false), 0) << "no text at all";
    Picture shortText = run.Snapshot("short.png");
    EXPECT_GT(CountPels(shortText, 0xFFFFFF, true), 0) << "TEXTCOL again";
    EXPECT_EQ(CountPels(run.Snapshot("empty.png"), 0x000000, false), 0);
}

// A script written in UTF-8 shows its text as written: under code page 1208 (chosen, or taken
// from a UTF-8 locale) "45°C" draws the same pels as 850's own degree sign; read as 850 the two
// bytes of the degree sign are two characters.
TEST(ExchangeScenario, Utf8TextsAreShownAsWritten) {
    auto scenario = [](const std::string &text) {
        return "widget SCRIPT=" + EscapeSetupText("/* text */ kymr.text = " + text) +
               ";WIDTH=80;HEIGHT=20;BGNDCOL=000000;TEXTCOL=FFFFFF;REFRESH=1000;"
               "FONT=9.DejaVu Sans\nsnapshot t.png\n";
    };
    ScenarioRun utf8 = RunScenario("utf8",
                                   scenario("'45\xC2\xB0"
                                            "C'"),
                                   {"--codepage", "1208", "--scenario", "run.scn"});
    ScenarioRun cp850 = RunScenario("cp850", scenario("'45' || 'F8'x || 'C'"),
                                    {"--codepage", "850", "--scenario", "run.scn"});
    ScenarioRun misread = RunScenario("misread",
                                      scenario("'45\xC2\xB0"
                                               "C'"),
                                      {"--codepage", "850", "--scenario", "run.scn"});
    const char *saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    ScenarioRun locale = RunScenario("locale", scenario("'45\xC2\xB0"
                                                        "C'"));
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
    for (const ScenarioRun *run : {&utf8, &cp850, &misread, &locale})
        ExpectCleanRun(*run);
    const Picture a = utf8.Snapshot("t.png"), b = cp850.Snapshot("t.png"),
                  c = misread.Snapshot("t.png"), d = locale.Snapshot("t.png");
    ASSERT_GT(CountPels(a, 0x000000, false), 0) << "the text is drawn";
    EXPECT_EQ(a.pels, b.pels) << "one degree sign, as 850's";
    EXPECT_EQ(d.pels, a.pels) << "a UTF-8 locale chooses 1208";
    EXPECT_NE(c.pels, a.pels) << "read as 850, the degree sign's two bytes are two characters";
}

// ---- Background picture
// --------------------------------------------------------------------------

TEST(ExchangeScenario, BackgroundPictureSetDroppedMissingAndUnrecognised) {
    // 2 x 2 pels, 24 bits: red, green (bottom row), blue, white.
    // clang-format off
    constexpr BYTE kQuad[] = {'B', 'M', LE32(42), LE16(0), LE16(0), LE32(26), LE32(12), LE16(2),
                              LE16(2), LE16(1), LE16(24), 0, 0, 255, 0, 255, 0, 0, 0,
                              255, 0, 0, 255, 255, 255, 0, 0};
    // clang-format on
    static_assert(sizeof kQuad == 26 + 2 * 8);
    std::filesystem::path dir = ScratchDir() / "pictures";
    std::filesystem::create_directories(dir);
    std::string quad = (dir / "quad.bmp").string(), late = (dir / "late.bmp").string();
    std::string notes = (dir / "notes.txt").string();
    std::filesystem::remove(late);
    {
        std::ofstream(quad, std::ios::binary)
            .write(reinterpret_cast<const char *>(kQuad), sizeof kQuad);
    }
    { std::ofstream(notes) << "not a picture\n"; }

    const std::string scaled = "BGNDCOL=0000FF;BMPSCALE=1;";
    const std::string copyLate = "data = charin('" + quad + "', 1, chars('" + quad +
                                 "'));"
                                 "call charout '" +
                                 late +
                                 "', data, 1;"
                                 "call stream '" +
                                 late +
                                 "', 'C', 'CLOSE';"
                                 "call stream '" +
                                 quad + "', 'C', 'CLOSE';";
    std::string scenario =
        WidgetLine("kymr.bitmap = '" + quad + "'", scaled) + "snapshot set.png\n" +
        SetupLine("nop", scaled) + "snapshot dropped.png\n" +
        SetupLine("kymr.bitmap = '" + late + "'", scaled) + "snapshot missing.png\n" +
        SetupLine(copyLate + "kymr.bitmap = '" + late + "'", scaled) + "snapshot nottried.png\n" +
        SetupLine("kymr.bitmap = '" + notes + "'", scaled) + "snapshot unknown.png\n" +
        SetupLine("kymr.bitmap = '" + notes + "'", "BGNDCOL=0000FF;") +
        "snapshot unknownclipped.png\n" +
        SetupLine("kymr.bitmap = '" + late + "'", "BGNDCOL=0000FF;") +
        "snapshot laterclipped.png\n";
    ScenarioRun run = RunScenario("pictures", scenario);
    ExpectCleanRun(run);

    Picture set = run.Snapshot("set.png");
    EXPECT_EQ(GraphPel(set, 0, 0), 0xFF0000u);
    EXPECT_EQ(GraphPel(set, 19, 0), 0x00FF00u);
    EXPECT_EQ(GraphPel(set, 0, 99), 0x0000FFu);
    EXPECT_EQ(GraphPel(set, 19, 99), 0xFFFFFFu);
    for (const char *name : {"dropped.png", "missing.png", "nottried.png"}) {
        SCOPED_TRACE(name);
        Picture p = run.Snapshot(name);
        EXPECT_EQ(GraphPel(p, 0, 0), 0x0000FFu);
        EXPECT_EQ(GraphPel(p, 19, 99), 0x0000FFu);
    }
    // The module's own 2 x 2 black picture, stretched and then at its size.
    Picture unknown = run.Snapshot("unknown.png");
    EXPECT_EQ(GraphPel(unknown, 0, 0), 0x000000u);
    EXPECT_EQ(GraphPel(unknown, 19, 99), 0x000000u);
    Picture clipped = run.Snapshot("unknownclipped.png");
    EXPECT_EQ(GraphPel(clipped, 0, 0), 0x000000u);
    EXPECT_EQ(GraphPel(clipped, 1, 1), 0x000000u);
    EXPECT_EQ(GraphPel(clipped, 2, 0), 0x0000FFu);
    EXPECT_EQ(GraphPel(clipped, 0, 2), 0x0000FFu);
    // The file that appeared meanwhile is read once its name comes back.
    Picture later = run.Snapshot("laterclipped.png");
    EXPECT_EQ(GraphPel(later, 0, 0), 0xFF0000u);
    EXPECT_EQ(GraphPel(later, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(GraphPel(later, 2, 2), 0x0000FFu);
}

// ---- KYMR.USER ---------------------------------------------------------------------------------

std::vector<std::string> TooltipUpdates(const ScenarioRun &run) {
    std::vector<std::string> out;
    for (const LogEvent &e : Events(run.events, "tooltip"))
        if (e["source"] == "update")
            out.push_back(e["text"]);
    return out;
}

TEST(ExchangeScenario, AUserValueOf101CharactersIsNotKept) {
    const std::string report = "kymr.tooltip = 'user=' || kymr.user;";
    ScenarioRun run = RunScenario(
        "user", WidgetLine(report + "kymr.user = 'first'") + "tooltip show\n" +
                    SetupLine(report + "kymr.user = copies('x', 101)") +
                    SetupLine(report + "kymr.user = copies('y', 100)") + SetupLine(report));
    ExpectCleanRun(run);
    EXPECT_EQ(TooltipUpdates(run), (std::vector<std::string>{"user=first", "user=first",
                                                             "user=" + std::string(100, 'y')}));
}

TEST(ExchangeScenario, ADoubleClickScriptSetsOnlyTheUserValue) {
    std::string dblclk = "/* click */ kymr.user = 'clicked' arg(1) arg(2) arg(3); kymr.1 = 99;"
                         "kymr.tooltip = 'from the click'; kymr.text = 'click';"
                         "kymr.background = 'FFFFFF'";
    ScenarioRun run = RunScenario(
        "dblclick", WidgetLine("kymr.tooltip = 'user=' || kymr.user; kymr.1 = 10",
                               "DBLCLK=" + EscapeSetupText(dblclk) + ";") +
                        "tooltip show\ndblclick 11 51 shift\nsnapshot clicked.png\ntick\n"
                        "snapshot ticked.png\n");
    ExpectCleanRun(run);
    // 11 of 22 pels and 51 of 102 are 50 percent; Shift is 8.
    EXPECT_EQ(TooltipUpdates(run), (std::vector<std::string>{"user=clicked 50 50 8"}));
    Picture clicked = run.Snapshot("clicked.png");
    EXPECT_EQ(ColumnTop(clicked, 19), 10);
    Picture ticked = run.Snapshot("ticked.png");
    EXPECT_EQ(ColumnTop(ticked, 18), 10);
    EXPECT_EQ(ColumnTop(ticked, 19), 10);
    EXPECT_EQ(GraphPel(ticked, 19, 50), 0x000000u) << "background and text as before";
    EXPECT_EQ(CountPels(ticked, 0xFFFFFF, true), 0);
}

// ---- The example bar
// -----------------------------------------------------------------------------

TEST(ExchangeScenario, TheExampleBarRuns) {
    ScenarioRun run = RunScenario(
        "examples", "", {"--bar", "my.bar", "--duration", "12000", "--snapshot", "bar.png"},
        [](const std::filesystem::path &dir) {
            std::filesystem::copy_file(std::string(KYMO_EXAMPLES_DIR) + "/desktop.bar",
                                       dir / "my.bar");
        });
    ExpectCleanRun(run);
    EXPECT_EQ(run.Values("size", "cx"), (std::vector<std::string>{"120", "120", "120", "120"}));
    Picture bar = run.Snapshot("bar.png");
    ASSERT_EQ(bar.cx, 480);
    ASSERT_EQ(bar.cy, 24);
    // Every widget shows its text (white on the dark background) inside its frame.
    for (int w = 0; w < 4; w++) {
        int white = 0;
        for (int y = 1; y < bar.cy - 1; y++)
            for (int x = w * 120 + 1; x < (w + 1) * 120 - 1; x++)
                white += bar.at(x, y) == 0xFFFFFF;
        EXPECT_GT(white, 0) << "widget " << w;
    }
}

} // namespace
