// weston.h: a headless weston for the tests of a compositor without a layer shell: pixman
// rendering (real pels), no idle time-out (frame callbacks never stop), its debug protocols on
// so that weston-screenshooter can take its picture; its own runtime directory and socket,
// waited for by connecting to the socket, ended by its pid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wltest {

class HeadlessWeston {
  public:
    static constexpr char kSocket[] = "kymo-weston"; // WAYLAND_DISPLAY of its clients

    HeadlessWeston() = default;
    ~HeadlessWeston();
    HeadlessWeston(const HeadlessWeston &) = delete;
    HeadlessWeston &operator=(const HeadlessWeston &) = delete;

    // Starts weston with one 1024 x 768 output and sets this process's environment for its
    // clients (WAYLAND_DISPLAY, XDG_RUNTIME_DIR; DISPLAY unset); false with the reason in `why`
    // when it cannot start.
    bool Start(std::string &why);
    void Stop();
    // The whole output's pels 0x00RRGGBB, top row first (weston-screenshooter); empty on
    // failure, with cx and cy 0.
    std::vector<uint32_t> Shot(int &cx, int &cy);

  private:
    int pid_ = -1;
    std::string run_;
};

} // namespace wltest
