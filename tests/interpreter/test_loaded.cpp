// test_loaded.cpp: the bar of the build tree maps the interpreter and the RexxUtil of build/lib
// and no other: a widget loads RexxUtil, uses it, and writes down every mapped file whose name
// starts with "libreg" from /proc/self/maps.
#include "interpreter_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

using namespace kymotest;
using namespace interpretertest;

namespace {

TEST(InterpreterLoaded, TheBarMapsItsOwnInterpreterAndRexxUtil) {
    TempDir dir;
    const std::string out = dir.file("maps.txt");
    const std::string script =
        "call RxFuncAdd 'SysLoadFuncs', 'regutil', 'SysLoadFuncs'\n"
        "call SysLoadFuncs\n"
        "s.0 = 3; s.1 = 'c'; s.2 = 'a'; s.3 = 'b'; call SysStemSort 's.'\n"
        "call lineout '" +
        out +
        "', 'sorted' s.1 || s.2 || s.3\n"
        "maps = '/proc/self/maps'\n"
        "do forever\n"
        "    l = linein(maps)\n"
        "    if stream(maps, 'S') \\= 'READY' then leave\n"
        "    file = word(l, 6)\n"
        "    if left(substr(file, lastpos('/', file) + 1), 6) = 'libreg' then call lineout '" +
        out +
        "', file\n"
        "end\n"
        "call lineout '" +
        out + "'\n";
    const BarRun run = RunBarFile(dir, {{script, 60000}}, 1000);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_TRUE(Events(run.log, "msgbox").empty()) << Events(run.log, "msgbox")[0]["text"];

    std::istringstream lines(ReadFile(out));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "sorted abc");
    std::set<std::string> mapped;
    while (std::getline(lines, line))
        mapped.insert(std::filesystem::weakly_canonical(line).string());
    const std::string lib = std::filesystem::weakly_canonical(KYMO_BUILD_LIB_DIR).string();
    EXPECT_EQ(mapped, (std::set<std::string>{lib + "/libregina.so.3", lib + "/libregutil.so"}));
}

} // namespace
