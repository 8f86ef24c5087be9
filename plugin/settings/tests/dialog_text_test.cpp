// dialog_text_test.cpp: what the settings dialog's editors make of typed characters under
// UTF-8 and under a single-byte code page.
#include "dialog_run.h"

#include <gtest/gtest.h>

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
