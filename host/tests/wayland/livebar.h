// livebar.h: what the newer Wayland tests share: waiting with a deadline, a widget line of a
// bar file, keys through wtype and the node of sway's tree that has the keyboard focus.
#pragma once

#include "sway.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "kymotest/bar.h"
#include "kymotest/setuptext.h"

namespace wltest {

inline bool WaitUntil(const std::function<bool()> &done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline std::string Widget(const std::string &script, int refresh, int width) {
    return "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" +
           kymotest::EscapeSetupText(script) + ";TITLE=Test;REFRESH=" + std::to_string(refresh) +
           ";HEIGHT=24;WIDTH=" + std::to_string(width) + ";\n";
}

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
