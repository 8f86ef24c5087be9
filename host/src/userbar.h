// userbar.h: the user's own bar file, used when kymobar is started without a bar, scripts or
// scenario: $XDG_CONFIG_HOME/kymo/kymo.bar (~/.config/kymo/kymo.bar), made at the first start
// as a copy of the example bar installed beside the executable.
#pragma once

#include <string>

namespace host {

// The user's bar file from the environment (XDG_CONFIG_HOME when it is an absolute path, else
// HOME/.config). False with a message when neither is set, or HOME is used and is no folder.
bool UserBarPath(std::string &path, std::string &error);

// The example bar for an executable in `exeDir`: desktop.bar in the data folder as configured
// for installing (relative to bin/), else in ../share/kymo (the default, and where the build tree
// keeps a copy); empty when there is none.
std::string ExampleBarPath(const std::string &exeDir);

// Makes sure `path` exists: when it is missing, its folder and the one above it are made (0700;
// nothing higher up) and it becomes a copy of
// `example` (an empty bar when `example` is empty). `created` tells whether it was made now.
bool EnsureUserBar(const std::string &path, const std::string &example, bool &created,
                   std::string &error);

// The folder that holds the running executable (empty when unknown).
std::string ExecutableDir();

} // namespace host
