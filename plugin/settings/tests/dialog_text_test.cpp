// dialog_text_test.cpp: what the settings dialog's editors make of typed characters under
// UTF-8 and under a single-byte code page.
#include "dialog_run.h"

#include "settings/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace dialog_test;

namespace {

std::string StoredTitle(const std::string &codePage) {
    ScenarioRun run = RunScenario("dialog_typed_characters", "--codepage " + codePage);
    EXPECT_EQ(run.status, 0) << run.output;
    auto stored = Events(run, "set-setup");
    EXPECT_EQ(stored.size(), 1u) << run.output;
    return stored.empty() ? "" : Unescape(KeyValue(stored[0]["setup"], "TITLE"));
}

} // namespace

TEST(QuavletDialogText, BackspaceRemovesACharacterUnderUtf8) {
    EXPECT_EQ(StoredTitle("1208"), "\xC2\xB0T") << "one degree sign of two bytes is left";
}

TEST(QuavletDialogText, BackspaceRemovesAByteUnderCodePage850) {
    // The scenario's two UTF-8 bytes are two characters each time in 850.
    EXPECT_EQ(StoredTitle("850"), "\xC2\xB0\xC2T");
}

// "say '45°C'": ten characters, eleven bytes under UTF-8, where the column counts characters;
// under 850 every byte is a character of its own. The code page is chosen or follows the locale.
TEST(QuavletDialogText, CursorColumnCountsCharacters) {
    struct Case {
        const char *locale, *args;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> utf8 = {"Line 1 of 2  Column 11", "Line 1 of 2  Column 9"};
    const std::vector<std::string> cp850 = {"Line 1 of 2  Column 12", "Line 1 of 2  Column 10"};
    const Case cases[] = {
        {"C", "--codepage 1208", utf8},
        {"C.UTF-8", "--codepage 850", cp850},
        {"C.UTF-8", "", utf8},
        {"C", "", cp850},
    };
    const char *saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    for (const Case &c : cases) {
        setenv("LC_ALL", c.locale, 1);
        ScenarioRun run = RunScenario("dialog_cursor_column", c.args);
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> shown;
        for (const Event &e : Shown(run, IDC_SCRIPTPOS))
            shown.push_back(e["text"]);
        EXPECT_EQ(shown, c.shown) << c.locale << " " << c.args;
    }
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
}
