// support.h: what the install and package tests share besides the test-support library:
// scratch folders under the build tree, file checks, and an installed kymobar on the example bar.
#pragma once

#include "kymotest/picture.h"
#include "kymotest/process.h"
#include "kymotest/tempdir.h"

#include <string>
#include <vector>

namespace installtest {

using kymotest::Describe;
using kymotest::ReadFile;
using kymotest::Result;

// Runs argv[0] (searched on PATH when it has no slash) with the extra environment entries
// ("NAME=value") and waits for it; standard input is /dev/null.
inline Result RunProgram(const std::vector<std::string> &argv,
                         const std::vector<std::string> &env = {}, const std::string &cwd = {}) {
    kymotest::Command command;
    command.argv = argv;
    command.env = env;
    command.cwd = cwd;
    return kymotest::RunCommand(command);
}

// A scratch folder under the build tree, removed at the end.
class ScratchDir : public kymotest::TempDir {
  public:
    explicit ScratchDir(const std::string &name);
};

bool IsFile(const std::string &path);
bool IsDir(const std::string &path);
// Every file and symbolic link below root, as paths relative to it, sorted.
std::vector<std::string> ListTree(const std::string &root);

// Checks, with gtest assertions, that an installed tree at `root` (the prefix, moved away from
// where it was installed) runs: its libraries resolve inside it, `kymobar --version` answers,
// and `kymobar --headless` on a copy of the installed example bar writes the bar's picture.
void CheckInstalledTreeRuns(const std::string &root, const std::string &scratch);

// Files of an installed tree (relative to the prefix) that must be there / must not.
void CheckInstalledFileList(const std::vector<std::string> &files);

} // namespace installtest
