// livebar.h: what the newer Wayland tests share besides the test-support library (bar runs,
// waits, the test widget's line, pictures): the bar file's head, keys through wtype and the
// node of sway's tree that has the keyboard focus.
#pragma once

#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/wait.h"
#include "sway.h"

#include <cstdlib>
#include <string>

namespace wltest {

inline constexpr char kBarHead[] = "barflags 2\nframecolors 808080 FFFFFF\n";

// Runs wtype with the arguments; each run is a new virtual keyboard whose first key would
// come with the keyboard's enter (as a key held already), so it waits 100 ms before each key.
inline bool Wtype(const std::string &args) {
    return std::system(("wtype -s 100 " + args + " 2>/dev/null").c_str()) == 0;
}

// The id of the node of sway's tree that has the keyboard focus (a window or, when it holds
// none, the workspace); -1 when no node has it (a layer surface has taken the keyboard).
inline long FocusedNode(HeadlessSway &sway) {
    const std::string tree = sway.Msg("-t get_tree");
    const size_t at = tree.find("\"focused\": true");
    if (at == std::string::npos)
        return -1;
    const size_t id = tree.rfind("\"id\":", at);
    return id == std::string::npos ? -1 : std::atol(tree.c_str() + id + 5);
}

} // namespace wltest
