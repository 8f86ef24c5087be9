// tempdir.h: scratch folders for tests (removed at the end) and whole-file reads and writes.
#pragma once

#include <string>

namespace kymotest {

// A fresh folder, removed with everything in it when the object ends.
class TempDir {
  public:
    // Under /tmp.
    TempDir();
    // Under `base` (made when missing), its name starting with `prefix`.
    TempDir(const std::string &base, const std::string &prefix);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Empty when the folder could not be made.
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &content) const;

  private:
    std::string path_;
};

// A named folder emptied (or made) now and kept afterwards, so that a failed run can be
// looked at; returns `path`.
std::string FreshDir(const std::string &path);

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string &path);
// Writes (replaces) the whole file; false when it cannot.
bool WriteFile(const std::string &path, const std::string &content);

} // namespace kymotest
