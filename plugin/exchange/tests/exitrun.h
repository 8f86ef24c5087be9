// exitrun.h: scripts run by the real interpreter with the module's exit list against a real
// window of the widget class, linked to a HostWidget and an RwgtPrivate as the widget links
// them; shared by the exit tests and the example tests.
#pragma once

#include "support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace exchange_test {

constexpr LONG kPresetColor = 0x123456;
constexpr LONG kPresetSample = 77;

struct RunResult {
    long rc = 0;
    std::string result;
};

// Runs a script with the module's exit list as the widget does: a sampling run gets the
// handle text as its one argument, a double-click run x, y, keys and the handle text.
RunResult RunScript(const std::string &script, const std::vector<std::optional<std::string>> &args);

// A window of the class, linked to its records as the widget's creation links them, with
// recognisable values in every field that the exits write.
HWND CreateWidgetWindow(PCSZ pcszClass, HostWidget *pWidget, RwgtPrivate *pPrivate);

class ExitFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    RunResult Sample(const std::string &script) { return RunScript(script, {priv.windowIdText}); }
    RunResult DoubleClick(const std::string &script, const std::string &x = "50",
                          const std::string &y = "50", const std::string &keys = "0") {
        return RunScript(script, {x, y, keys, std::string(priv.windowIdText)});
    }
    std::string UserValue() const { return std::string(priv.userValue, priv.userValueLength); }

    HWND hwnd = NULLHANDLE;
    HostWidget widget{};
    RwgtPrivate priv{};
};

} // namespace exchange_test
