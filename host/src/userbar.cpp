// userbar.cpp: the user's bar file: where it lives, and its first copy from the example bar.
#include "userbar.h"

#include "barfile.h"
#include "textutil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

// Makes the bar file's folder and the one above it (XDG_CONFIG_HOME or ~/.config, then kymo/)
// when missing, 0700 as the XDG base directory rules ask; folders that exist keep their mode.
// Nothing higher up is made: a missing home folder is an error, not a folder to make.
bool MakeFolders(const std::string &dir, std::string &error) {
    size_t slash = dir.rfind('/');
    std::vector<std::string> parts;
    if (slash != std::string::npos && slash > 0)
        parts.push_back(dir.substr(0, slash));
    parts.push_back(dir);
    for (const std::string &part : parts) {
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder '" + part + "': " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

bool UserBarPath(std::string &path, std::string &error) {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            error =
                "neither XDG_CONFIG_HOME nor HOME names a folder for the bar file; use --bar FILE";
            return false;
        }
        struct stat st;
        const bool exists = stat(home, &st) == 0;
        if (!exists || !S_ISDIR(st.st_mode)) {
            error = std::string("the home folder '") + home + "' (HOME) " +
                    (exists ? "is not a folder" : "does not exist") +
                    ", so there is no bar file of yours to use; use --bar FILE";
            return false;
        }
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    path = base + "/kymo/kymo.bar";
    return true;
}

#ifndef KYMO_DATA_FROM_BIN
#define KYMO_DATA_FROM_BIN "../share/kymo"
#endif

std::string ExampleBarPath(const std::string &exeDir) {
    if (exeDir.empty())
        return {};
    // The installed tree's data folder as configured, then the default layout (the build tree
    // keeps a copy in share/kymo beside bin/).
    for (const std::string &candidate :
         {exeDir + "/" KYMO_DATA_FROM_BIN "/desktop.bar", exeDir + "/../share/kymo/desktop.bar"}) {
        struct stat st;
        if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        char real[PATH_MAX];
        // Resolves the ".." in the candidate; when that fails the unresolved path is returned,
        // which stat has just found to be a regular file.
        return realpath(candidate.c_str(), real) ? std::string(real) : candidate;
    }
    return {};
}

bool EnsureUserBar(const std::string &path, const std::string &example, bool &created,
                   std::string &error) {
    created = false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return true;
    // Only ENOENT means that the file is missing. Any other error, such as a folder that may not
    // be searched, ends here, so a bar file that may well exist is not replaced by the example.
    if (errno != ENOENT) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), error))
        return false;
    std::string content;
    // Read before anything is written, so an unreadable example leaves no empty bar file behind
    // that the next start would take for the user's own. Without an example, content stays empty.
    if (!example.empty() && !ReadWholeFile(example, content, error))
        return false;
    if (!WriteBarFileText(path, content, error))
        return false;
    created = true;
    return true;
}

std::string ExecutableDir() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string exe(buffer, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

} // namespace host
