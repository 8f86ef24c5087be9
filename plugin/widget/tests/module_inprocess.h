// module_inprocess.h: the module's state as RwgtInitModule leaves it, for a program that has
// the module's sources and the host's helpers linked in (the unit tests, the benchmark).
#pragma once

#include "../w_rkymr.h"

namespace wt {

// The texts of the string table, as the module loads them.
extern const char *const kScriptErrorText;
extern const char *const kDblClkErrorText;
extern const char *const kAlreadyRunningText;

// The helpers the program supplies itself: the host's timers, exception handler and help need
// the host's own state.
struct HostParts {
    PTMRSTARTXTIMER pfnStartTimer;
    PTMRSTOPXTIMER pfnStopTimer;
    PEXCHANDLERLOUD pfnHandlerLoud;
};

// Resolves the helper pointers (the host's helpers, and `parts`), loads the texts, fills the
// exit list, registers the exits with their handlers in this program, and registers the
// widget's window class. Returns the anchor block of the calling thread.
HAB InstallModuleInProcess(const HostParts &parts);

} // namespace wt
