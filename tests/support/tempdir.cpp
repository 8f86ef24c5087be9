// tempdir.cpp: scratch folders and whole-file reads and writes.
#include "kymotest/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kymotest {

namespace fs = std::filesystem;

namespace {

// Makes uniquely named folders with mkdtemp and clears them away again, beside helpers that read
// and write whole files. An empty path_ marks a folder that could not be made, and the destructor
// then has nothing to do. File system errors go into error codes rather than exceptions, so
// cleaning up cannot throw out of the destructor that way.
std::string MakeTemp(const std::string &pattern) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

} // namespace

TempDir::TempDir() : path_(MakeTemp("/tmp/kymobar-testXXXXXX")) {}

TempDir::TempDir(const std::string &base, const std::string &prefix) {
    std::error_code ec;
    // An error is not looked at here: without the base folder mkdtemp fails too, and path_ stays
    // empty.
    fs::create_directories(base, ec);
    path_ = MakeTemp(base + "/" + prefix + "-XXXXXX");
}

TempDir::~TempDir() {
    if (path_.empty())
        return;
    std::error_code ec;
    // A test may leave folders without write permission behind: give them back first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string &name, const std::string &content) const {
    WriteFile(file(name), content);
}

std::string FreshDir(const std::string &path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
    return path;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // The stream buffers its output; flushing before the state is read lets a failed write, such
    // as on a full disk, show in the result.
    return bool(out.flush());
}

} // namespace kymotest
