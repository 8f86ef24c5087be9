// support.h: what the install and package tests share: running programs, scratch folders,
// reading files and PNG pictures, and running an installed kymobar on the example bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace installtest {

struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// Runs argv[0] (searched on PATH when it has no slash) with the extra environment entries
// ("NAME=value") and waits for it; standard input is /dev/null.
Result RunProgram(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
           const std::string &cwd = {});

// Quotes a command line for messages.
std::string Describe(const std::vector<std::string> &argv);

// A scratch folder under the build tree, removed at the end.
class ScratchDir {
public:
    explicit ScratchDir(const std::string &name);
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string &path);
bool IsFile(const std::string &path);
bool IsDir(const std::string &path);
// Every file and symbolic link below root, as paths relative to it, sorted.
std::vector<std::string> ListTree(const std::string &root);

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint32_t> pels; // 0x00RRGGBB, top row first
    uint32_t at(unsigned x, unsigned y) const { return pels[y * width + x]; }
};
// Reads an 8-bit RGB or RGBA PNG; false with a message in `error`.
bool ReadPng(const std::string &path, Picture &picture, std::string &error);

// Checks, with gtest assertions, that an installed tree at `root` (the prefix, moved away from
// where it was installed) runs: its libraries resolve inside it, `kymobar --version` answers,
// and `kymobar --headless` on a copy of the installed example bar writes the bar's picture.
void CheckInstalledTreeRuns(const std::string &root, const std::string &scratch);

// Files of an installed tree (relative to the prefix) that must be there / must not.
void CheckInstalledFileList(const std::vector<std::string> &files);

} // namespace installtest
