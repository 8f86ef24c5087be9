// sway.h: a headless sway for the Wayland tests: started as an unprivileged user (sway refuses
// uid 0) with a runtime directory of its own, waited for by polling its IPC socket, ended by
// its pid; what the tests ask of it through swaymsg and grim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wltest {

struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;
};

class HeadlessSway {
  public:
    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway &) = delete;
    HeadlessSway &operator=(const HeadlessSway &) = delete;

    // Starts sway with one 1024 x 768 output (HEADLESS-1) and sets this process's environment
    // for its clients (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK; DISPLAY unset); false with
    // the reason in `why` when it cannot start.
    bool Start(std::string &why);
    void Stop(); // ends it by its pid, waits, removes the runtime directory
    void Kill(); // SIGKILL to sway itself, as a compositor that crashes
    // swaymsg's output for the arguments ("-t get_workspaces", "output HEADLESS-1 ...").
    std::string Msg(const std::string &args);
    // The usable area of the first workspace (its "rect").
    Rect Workspace();
    // The usable area of the workspace shown on `output` ("HEADLESS-2"); all -1 when none is.
    Rect WorkspaceOn(const std::string &output);
    // Pels 0x00RRGGBB of a rectangle of the layout, top row first (grim); empty on failure.
    std::vector<uint32_t> Pels(int x, int y, int cx, int cy);

  private:
    int pid_ = -1; // timeout's, whose child is sway
    std::string run_;
};

} // namespace wltest
