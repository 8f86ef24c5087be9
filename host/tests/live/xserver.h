// xserver.h: a virtual X server for the live tests (Xvfb on a display number it picks itself,
// depth 24, ended by its pid), and what the tests ask of it: the windows of kymobar, their
// properties and pels, and input sent through XTEST.
#pragma once

#include "kymotest/wait.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace livetest {

struct XWin {
    xcb_window_t xid = 0;
    std::string name;
    int x = 0, y = 0, cx = 0, cy = 0; // root coordinates
    bool overrideRedirect = false;
};

class VirtualDisplay {
  public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts `server` (Xvfb, or Xephyr inside another display) with the arguments; false with
    // the reason in `why` when it cannot start.
    bool Start(const std::vector<std::string> &args, std::string &why,
               const std::string &server = "Xvfb", const std::string &parentDisplay = "");
    // The live tests' desktop: Xvfb with one 1024 x 768 screen of depth 24, named by DISPLAY
    // for this process and the programs it starts.
    bool StartDesktop(std::string &why);
    void Stop(); // kills the server by its pid and waits for it
    std::string Name() const { return ":" + std::to_string(number_); }
    xcb_connection_t *Conn() const { return conn_; }
    xcb_window_t Root() const { return root_; }
    int Pid() const { return pid_; }

    // Mapped top-level windows whose WM_CLASS is "kymobar", bottom first.
    std::vector<XWin> BarWindows();
    std::vector<uint32_t> Cardinals(xcb_window_t w, const std::string &property);
    std::vector<std::string> AtomNames(xcb_window_t w, const std::string &property);
    // Pels 0x00RRGGBB of a rectangle of the root, top row first.
    std::vector<uint32_t> Pels(int x, int y, int cx, int cy);

    void MoveTo(int x, int y);
    // delayMs: how long the server waits before it takes the event (its time stamps follow).
    void Button(int button, bool down, uint32_t delayMs = 0);
    void Key(uint32_t keysym, bool down);
    void Sync();
    // Whether another client holds the pointer: a grab of our own is tried and, when it is
    // granted, let go at once.
    bool PointerHeldByAnother();
    // The same for the keyboard.
    bool KeyboardHeldByAnother();
    // The window that has the keyboard focus (XCB_NONE, or 1 for PointerRoot, when none has).
    xcb_window_t InputFocus();

  private:
    xcb_atom_t Atom(const std::string &name);
    uint8_t Keycode(uint32_t keysym);

    int pid_ = -1;
    int number_ = -1;
    xcb_connection_t *conn_ = nullptr;
    xcb_window_t root_ = 0;
};

using kymotest::WaitUntil;

// The cursor the server shows now (XFixes), as its width and height followed by its pels; empty
// when the server cannot tell.
std::vector<uint32_t> CursorImage(xcb_connection_t *c);

} // namespace livetest
