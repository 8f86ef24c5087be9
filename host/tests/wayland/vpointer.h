// vpointer.h: a test-only pointer device for the Wayland tests: a client of the compositor
// that makes a virtual pointer (zwlr_virtual_pointer_v1) and moves and clicks it at layout
// coordinates, with event times of its own (exact double-click timing).
#pragma once

#include <cstdint>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace wltest {

class VirtualPointer {
  public:
    VirtualPointer() = default;
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // Connects to $WAYLAND_DISPLAY and makes the device; the layout is cx x cy. False with the
    // reason in `why`.
    bool Open(int cx, int cy, std::string &why);
    // The time the next event carries, in milliseconds; each call moves it on by `ms`.
    void Elapse(uint32_t ms) { time_ += ms; }
    void MoveTo(int x, int y);
    // Linux button codes: 0x110 left, 0x111 right, 0x112 middle.
    void Button(uint32_t button, bool down);
    void Click(uint32_t button, int x, int y);

    static constexpr uint32_t kLeft = 0x110, kRight = 0x111;

  private:
    void Send();
    wl_display *display_ = nullptr;
    wl_registry *registry_ = nullptr;
    wl_seat *seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1 *manager_ = nullptr;
    zwlr_virtual_pointer_v1 *pointer_ = nullptr;
    int cx_ = 0, cy_ = 0;
    uint32_t time_ = 1000;

    friend struct VirtualPointerGlobals;
};

} // namespace wltest
