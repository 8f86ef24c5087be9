// helpers.h: small helpers shared by the doscalls tests: a scratch directory and a REXX runner.
#ifndef KYMO_DOSCALLS_TESTS_HELPERS_H
#define KYMO_DOSCALLS_TESTS_HELPERS_H

#include <os2.h>
#define INCL_REXXSAA
#include <rexxsaa.h>

#include <filesystem>
#include <string>

namespace doscalls_test {

// A fresh directory under the system's temporary directory, removed with its contents.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }
    // Writes bytes into name and returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const;

  private:
    std::string path_;
};

// One RexxStart of an in-store script in the calling thread, environment "CMD".
struct RexxRun {
    long rc = 0;        // RexxStart's result (negative: REXX error)
    std::string result; // the script's result string
    bool hasResult = false;
};

// Runs source; with image non-null, the tokenised image is passed in and the new one kept in it
// (release with DosFreeMem).
RexxRun RunRexx(const std::string &source, RXSTRING *image = nullptr);

} // namespace doscalls_test

#endif
