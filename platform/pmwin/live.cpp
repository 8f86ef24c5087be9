// live.cpp: the choice of the live display kind (DrvSelectBackend's live values): Wayland when
// $WAYLAND_DISPLAY is set, X11 when only $DISPLAY is, or the kind asked for; on a compositor
// without a layer shell the bar goes to X11 through Xwayland when $DISPLAY is set. Also the
// wake-up pipe of the waits and the calls of pmdriver.h that ask the live display itself.
#include "live.h"
#include "wm.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace pmwin {
namespace {

// Both ends stay -1 while there is no pipe; the reads and writes below test for that first.
int wakePipe[2] = {-1, -1};
// Set by DrvWakeUp, which may run in a signal handler, hence the type. Draining the pipe leaves it
// set; LiveResetWake clears it.
volatile sig_atomic_t wokenUp = 0;
ULONG liveKind = 0; // DRV_BACKEND_X11 or DRV_BACKEND_WAYLAND once connected

// A variable that is set but empty counts as not set.
bool Set(const char *name) {
    const char *v = std::getenv(name);
    return v && *v;
}

bool ConnectX11() {
#if KYMO_HAVE_X11
    if (!x11::Connect())
        return false;
    liveKind = DRV_BACKEND_X11;
    return true;
#else
    std::fprintf(stderr, "pmwin: this build has no X11 display\n");
    return false;
#endif
}

bool ConnectWayland(bool mayFallBack) {
#if KYMO_HAVE_WAYLAND
    bool dockable = false;
    if (!wl::Connect(dockable))
        return false;
    if (!dockable) {
        if (mayFallBack && Set("DISPLAY") && KYMO_HAVE_X11) {
            std::fprintf(stderr, "pmwin: the Wayland compositor has no layer shell "
                                 "(zwlr_layer_shell_v1): the bar uses X11 through Xwayland\n");
            // The Wayland connection is given up before X11 is tried, so when X11 then fails the
            // result is false and no display is left.
            wl::Disconnect();
            return ConnectX11();
        }
        std::fprintf(stderr, "pmwin: the Wayland compositor has no layer shell "
                             "(zwlr_layer_shell_v1): the bar is an ordinary window and cannot "
                             "dock\n");
    }
    liveKind = DRV_BACKEND_WAYLAND;
    return true;
#else
    (void)mayFallBack;
    std::fprintf(stderr, "pmwin: this build has no Wayland display\n");
    return false;
#endif
}

} // namespace

int LiveWakeFd() {
    return wakePipe[0];
}

bool LiveWokenUp() {
    return wokenUp != 0;
}

void LiveMakeWakePipe() {
    // An existing pipe is kept. O_NONBLOCK is needed at both ends: the drain loops read until read
    // fails on an empty pipe, and a signal handler must not block on a full one.
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
}

bool LiveDrainWake() {
    char drained[64];
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], drained, sizeof drained) > 0) {
        }
    // The bytes read say nothing about the cause; the slots filled by NoteSignalPost do.
    return SignalPostsPending();
}

void LiveResetWake() {
    char drained[64];
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], drained, sizeof drained) > 0) {
        }
    wokenUp = 0;
}

bool LiveConnect(ULONG kind) {
    // A live connection is never switched: with X11 connected, DRV_BACKEND_LIVE and
    // DRV_BACKEND_X11 succeed and DRV_BACKEND_WAYLAND fails.
    if (liveKind && LiveBackend())
        return kind == DRV_BACKEND_LIVE || kind == liveKind;
    liveKind = 0;
    switch (kind) {
    case DRV_BACKEND_X11:
        return ConnectX11();
    case DRV_BACKEND_WAYLAND:
        return ConnectWayland(false);
    default:
        // Once $WAYLAND_DISPLAY is set, a failed Wayland connection is final; X11 is tried only
        // for a missing layer shell.
        if (Set("WAYLAND_DISPLAY"))
            return ConnectWayland(true);
        return ConnectX11();
    }
}

const Backend *LiveBackend() {
#if KYMO_HAVE_X11
    if (liveKind == DRV_BACKEND_X11)
        return x11::Table();
#endif
#if KYMO_HAVE_WAYLAND
    if (liveKind == DRV_BACKEND_WAYLAND)
        return wl::Table();
#endif
    return nullptr;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API VOID DrvWakeUp(VOID) {
    // The flag goes first, so a wait woken by the byte already finds it set.
    wokenUp = 1;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        // A handler can interrupt code that is about to read errno, so the write must not change
        // it.
        const int saved = errno;
        ssize_t ignored = write(wakePipe[1], &byte, 1);
        (void)ignored;
        errno = saved;
    }
}

OS2_API BOOL DrvPostFromSignal(HWND hwnd, ULONG msg) {
    // The message is in its slot before the byte is written; with no free slot nothing is written
    // and the caller gets FALSE.
    if (hwnd == NULLHANDLE || !NoteSignalPost(hwnd, msg))
        return FALSE;
    if (wakePipe[1] >= 0) {
        const char byte = 2;
        const int saved = errno;
        ssize_t ignored = write(wakePipe[1], &byte, 1);
        (void)ignored;
        errno = saved;
    }
    return TRUE;
}

OS2_API BOOL DrvFlushWindow(HWND hwnd) {
    if (!Win(hwnd))
        return FALSE;
    // Without a live display there is nothing to flush, which counts as success.
    if (Driver().backend != DRV_BACKEND_LIVE)
        return TRUE;
    if (const Backend *live = LiveBackend(); live && live->flushWindow)
        live->flushWindow(hwnd);
    return TRUE;
}

OS2_API BOOL DrvQueryDisplayLost(VOID) {
    const Backend *live = LiveBackend();
    return live && live->lost && live->lost() ? TRUE : FALSE;
}

OS2_API ULONG DrvQueryDisplayError(PSZ pszReason, ULONG cbReason) {
#if KYMO_HAVE_X11
    const std::string &why = x11::OpenFailure();
#else
    const std::string why;
#endif
    // A short buffer gets a cut, terminated text; the full length is returned, so the caller can
    // tell.
    if (pszReason && cbReason > 0)
        std::snprintf(reinterpret_cast<char *>(pszReason), cbReason, "%s", why.c_str());
    return static_cast<ULONG>(why.size());
}

OS2_API ULONG DrvQueryLiveBackend(VOID) {
    return LiveBackend() ? liveKind : 0;
}

} // extern "C"
