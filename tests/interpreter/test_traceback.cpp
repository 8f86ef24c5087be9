// test_traceback.cpp: an error raised many CALL levels deep, whose traceback the interpreter
// prints line by line. The packaged interpreter 3.6 built each line's printf format in a
// 20-byte field at the end of a heap block: 14 or more levels deep (the pruned "[...]" lines)
// or with a 3-digit indent and a line of 1000 characters or more, it wrote past the block.
// Under AddressSanitizer that ended the bar; here every case must end as the error box of
// REXX error 42 and nothing else, with no report.
#include "interpreter_run.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kymotest;
using namespace interpretertest;

namespace {

struct DeepError {
    const char *name;
    std::string script;
    std::string traceMark; // a piece of the traceback that shows its format was used
};

const std::string kLongComment = "/* " + std::string(1200, 'x') + " */";

const DeepError kDeepErrors[] = {
    // 16 levels: the lines past 13 levels are pruned, "[...]" in place of the indent.
    {"SixteenLevelsPruned",
     "call r 1; exit; r: parse arg n; if n > 15 then x = 1/0; call r n+1; return", "+++ [...] "},
    // 45 levels, unpruned, on a line of more than 1000 characters: indents of 3 digits.
    {"FortyFiveLevelsUnprunedLongLine",
     "options noprune_trace; call r 1; exit; r: parse arg n; if n > 44 then x = 1/0; call r n+1 " +
         kLongComment + "; return",
     "+++" + std::string(120, ' ')},
};

// Names the case in gtest's messages.
void PrintTo(const DeepError &c, std::ostream *os) {
    *os << c.name;
}

class DeepTraceback : public ::testing::TestWithParam<DeepError> {};

TEST_P(DeepTraceback, EndsAsErrorFortyTwoWithoutAReport) {
    const DeepError &c = GetParam();
    TempDir dir;
    const ScenarioRun run =
        RunScenario(dir, KYMO_PLUGIN_DIR,
                    "answer ok\nwidget SCRIPT=" + EscapeSetupText(c.script) + ";REFRESH=60000;\n");
    const std::string record = "exit status " + std::to_string(run.result.status) +
                               "; standard error:\n" + run.result.err.substr(0, 6000);
    ASSERT_EQ(run.result.status, 0) << record;
    EXPECT_EQ(SanitizerReports(run.result.err), std::vector<std::string>{}) << record;
    const std::vector<LogEvent> boxes = Events(run.log, "msgbox");
    ASSERT_EQ(boxes.size(), 1u) << DumpLog(run.log);
    EXPECT_NE(boxes[0]["text"].find("The error code was 42."), std::string::npos)
        << boxes[0]["text"];
    EXPECT_NE(run.result.err.find(c.traceMark), std::string::npos) << record;
}

INSTANTIATE_TEST_SUITE_P(Interpreter, DeepTraceback, ::testing::ValuesIn(kDeepErrors),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
