// test_bar_fallback.cpp: a widget's CJK text and title drawn headless through fallback faces,
// with fontconfig pointed at named font packages only (fonts-dejavu-core, fonts-wqy-zenhei;
// tools/setup installs both).
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace kymotest;

namespace {

constexpr const char *kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Both pictures come from one run: bar is the whole bar, tip the tooltip window shown after it.
struct Drawn {
    Picture bar, tip;
};

// The real module's widget with `text` as its script's text and its title (which the tooltip
// shows), drawn headless under UTF-8.
Drawn Draw(const TempDir &dir, const std::string &name, const std::string &text) {
    // The text sits in single quotes inside the script, so it must hold no quote itself. Width and
    // height are fixed so that the bars differ in their pels and not in their size.
    dir.write(name + ".bar", "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" +
                                 EscapeSetupText("kymr.text = '" + text + "'\n") + ";TITLE=" +
                                 EscapeSetupText(text) + ";REFRESH=1000;HEIGHT=24;WIDTH=100;\n");
    const std::string bar = dir.file(name + ".png"), tip = dir.file(name + "-tip.png");
    // The clock goes 1500 ms on, past one REFRESH of 1000, so the script has run before the first
    // snapshot.
    const ScenarioRun r = RunScenario(dir, QUAVLET_PLUGIN_DIR,
                                      "advance 1500\nsnapshot " + bar + "\n@0 tooltip show\n" +
                                          "snapshot " + tip + " tooltip\n",
                                      {"--bar", dir.file(name + ".bar"), "--codepage", "1208"});
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    Drawn d;
    EXPECT_TRUE(ReadPng(bar, d.bar)) << name;
    EXPECT_TRUE(ReadPng(tip, d.tip)) << name;
    return d;
}

TEST(HostBarFallback, ACjkTextAndTitleAreDrawn) {
    if (access(kZenHei, R_OK) != 0)
        GTEST_SKIP() << "needs " << kZenHei << " (fonts-wqy-zenhei: tools/setup installs it)";
    TempDir dir;
    // The font cache goes into the test's own folder, so a run neither uses nor changes the user's
    // cache.
    dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                            "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                            "<dir>/usr/share/fonts/truetype/wqy</dir>\n"
                            "<cachedir>" +
                                dir.file("fccache") + "</cachedir>\n</fontconfig>\n");
    // Set in this process because the bars started by Draw inherit it; it has to stay set until
    // the fourth one is drawn.
    setenv("FONTCONFIG_FILE", dir.file("fonts.conf").c_str(), 1);
    const Drawn cjk = Draw(dir, "cjk", "\xE6\xBC\xA2\xE5\xAD\x97"), // 漢字
        hangul = Draw(dir, "hangul", "\xED\x95\x9C\xEA\xB8\x80"),   // 한글
        missing = Draw(dir, "missing", "\xCD\xB8\xCD\xB8\xCD\xB8"), // unassigned
        blank = Draw(dir, "blank", "  ");
    unsetenv("FONTCONFIG_FILE");
    // A picture that was not read would differ from the others too and pass the comparisons below.
    ASSERT_FALSE(cjk.bar.pels.empty());
    ASSERT_FALSE(cjk.tip.pels.empty());
    for (const Drawn *d : {&cjk, &hangul}) {
        EXPECT_NE(d->bar.pels, blank.bar.pels) << "the text is drawn as blanks";
        EXPECT_NE(d->bar.pels, missing.bar.pels) << "the text is drawn as missing characters";
        EXPECT_NE(d->tip.pels, missing.tip.pels) << "the title is drawn as missing characters";
    }
    // Catches one substitute shape drawn for both scripts, which the comparisons with blank and
    // missing would let through.
    EXPECT_NE(cjk.bar.pels, hangul.bar.pels);
    EXPECT_NE(cjk.tip.pels, hangul.tip.pels);
}

} // namespace
