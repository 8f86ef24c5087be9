// helpers.cpp: scratch directories and the REXX runner of the doscalls tests.
#include "helpers.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace doscalls_test {

// Gives each ScratchDir object a directory of its own and runs REXX scripts held in memory. The
// constructor creates the directory, tests fill it through Write, and the destructor takes the
// whole tree away. RunRexx hands source and an optional tokenised image to RexxStart and copies
// the outcome into a RexxRun, so the caller owns no result buffer; only a kept image passes to the
// caller.
ScratchDir::ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "doscalls-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

ScratchDir::~ScratchDir() {
    // With an error_code, file system errors in the clean-up do not throw out of the destructor.
    std::error_code ec;
    // Give back permissions taken away by a test before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Write(const std::string &name, const std::string &bytes) const {
    const std::string p = File(name);
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

RexxRun RunRexx(const std::string &source, RXSTRING *image) {
    RXSTRING instore[2];
    instore[0].strptr = const_cast<char *>(source.data());
    instore[0].strlength = source.size();
    instore[1].strptr = image ? image->strptr : nullptr;
    instore[1].strlength = image ? image->strlength : 0;
    char buffer[250];
    RXSTRING result;
    result.strptr = buffer;
    // On entry this is the capacity. A result longer than 250 bytes comes back in a block of its
    // own, which is why the pointer is compared with buffer before freeing.
    result.strlength = sizeof buffer;
    short returnCode = 0;
    RexxRun run;
    run.rc = static_cast<long>(RexxStart(0, nullptr, "doscalls_test", instore, "CMD", RXCOMMAND,
                                         nullptr, &returnCode, &result));
    if (result.strptr) {
        run.hasResult = true;
        run.result.assign(result.strptr, result.strlength);
        if (result.strptr != buffer)
            DosFreeMem(result.strptr);
    }
    if (image) {
        image->strptr = instore[1].strptr;
        image->strlength = instore[1].strlength;
    } else if (instore[1].strptr) {
        DosFreeMem(instore[1].strptr);
    }
    return run;
}

} // namespace doscalls_test
