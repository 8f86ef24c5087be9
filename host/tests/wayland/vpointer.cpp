// vpointer.cpp: the virtual pointer of the Wayland tests.
#include "vpointer.h"

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <cstring>
#include <string_view>

namespace wltest {

// Acts as a Wayland client that drives the compositor's cursor through a virtual pointer device.
// Open connects, collects the globals through the registry callbacks and creates the device. Each
// later event is followed by a frame and a round trip, so the calls take effect in order. Event
// times come from time_, which moves only when Elapse is called.
struct VirtualPointerGlobals {
    static void Global(void *data, wl_registry *reg, uint32_t name, const char *iface, uint32_t) {
        auto *p = static_cast<VirtualPointer *>(data);
        const std::string_view i = iface;
        // Only the first seat is bound; a later one is ignored.
        if (i == wl_seat_interface.name && !p->seat_)
            p->seat_ = static_cast<wl_seat *>(wl_registry_bind(reg, name, &wl_seat_interface, 1));
        else if (i == zwlr_virtual_pointer_manager_v1_interface.name && !p->manager_)
            p->manager_ = static_cast<zwlr_virtual_pointer_manager_v1 *>(
                wl_registry_bind(reg, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
    static void GlobalRemove(void *, wl_registry *, uint32_t) {}
};

namespace {
const wl_registry_listener registryListener{VirtualPointerGlobals::Global,
                                            VirtualPointerGlobals::GlobalRemove};
}

// Also cleans up after an Open that failed halfway, hence the null checks.
VirtualPointer::~VirtualPointer() {
    if (pointer_)
        zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_)
        zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_) {
        // Lets the compositor process the destroy requests before the connection closes.
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
}

bool VirtualPointer::Open(int cx, int cy, std::string &why) {
    cx_ = cx;
    cy_ = cy;
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        why = "cannot connect to the compositor";
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals are announced during this round trip; before it, manager_ is still null.
    wl_display_roundtrip(display_);
    if (!manager_) {
        why = "the compositor has no zwlr_virtual_pointer_manager_v1";
        return false;
    }
    // Only the manager is required: the protocol accepts a null seat.
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    // The seat gains the pointer capability: clients get their wl_pointer anew.
    wl_display_roundtrip(display_);
    return true;
}

void VirtualPointer::Send() {
    zwlr_virtual_pointer_v1_frame(pointer_);
    wl_display_roundtrip(display_);
}

void VirtualPointer::MoveTo(int x, int y) {
    if (!pointer_)
        return;
    // The position is sent relative to the layout size: x 512 of cx 1024 is halfway across.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, time_, uint32_t(x), uint32_t(y),
                                            uint32_t(cx_), uint32_t(cy_));
    Send();
}

void VirtualPointer::Button(uint32_t button, bool down) {
    if (!pointer_)
        return;
    zwlr_virtual_pointer_v1_button(pointer_, time_, button,
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED
                                        : WL_POINTER_BUTTON_STATE_RELEASED);
    Send();
}

// From time 1000 the press carries 1000 and the release 1020, and the clock ends at 1040. A second
// Click right after it thus presses 40 ms after the first.
void VirtualPointer::Click(uint32_t button, int x, int y) {
    MoveTo(x, y);
    Button(button, true);
    Elapse(20);
    Button(button, false);
    Elapse(20);
}

} // namespace wltest
