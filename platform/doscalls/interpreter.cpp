// interpreter.cpp: keeps each thread's REXX interpreter sound and its memory flat. The
// interpreter's registration calls and RexxStart are defined here under their own names, so
// that every caller in the process (the module, the host, this library, and function packages
// the interpreter loads, such as RexxUtil) passes through; each call goes on to the
// interpreter's own function. Registrations that succeeded are recorded per thread. Every N
// runs, after a run that was halted and after a fault inside a run, the thread's interpreter is
// destroyed (ReginaCleanup gives back everything it kept) and the recorded registrations are
// made again, between runs, so that no caller notices. (DrvRexxStart, scriptrun.cpp, is the
// entry of code built with the platform's rexxsaa.h and ends in RexxStart here.)
#define KYMO_REXXSAA_NO_RUN_WRAPPER
#include "internal.h"

#include <pmdriver.h>

#define INCL_RXSYSEXIT
#define INCL_RXSUBCOM
#define INCL_RXFUNC
#define INCL_RXARI
#include <rexxsaa.h>

#include <dlfcn.h>
#include <malloc.h>
#include <strings.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kymo::doscalls {
namespace {

// Runs between two resets when nothing else asks for one (KYMO_RESET_RUNS overrides; 0 means
// resets only after halts and faults). A reset costs about as much as ten runs of a short
// script and gives back what about a thousand runs kept.
constexpr unsigned long kDefaultResetRuns = 1000;
// The signals whose handlers the interpreter replaces when it starts: a reset keeps the
// handlers in force before it.
constexpr int kKeptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// RexxStart's result for REXX error 4 (halt) and 11 (control stack full).
constexpr long kHaltedResult = -4;
constexpr long kStackFullResult = -11;

// ---- The interpreter's own functions ------------------------------------------------------

using RexxStartFn = REXXULONG (*)(REXXLONG, PRXSTRING, PCSZ, PRXSTRING, PCSZ, REXXLONG, PRXSYSEXIT,
                                  PSHORT, PRXSTRING);
using RegisterExeFn = REXXULONG (*)(PCSZ, void *, PUCHAR);
using RegisterDllFn = REXXULONG (*)(PCSZ, PCSZ, PCSZ, PUCHAR, REXXULONG);
using DeregisterFn = REXXULONG (*)(PCSZ, PCSZ);
using RegisterFunctionExeFn = REXXULONG (*)(PCSZ, void *);
using RegisterFunctionDllFn = REXXULONG (*)(PCSZ, PCSZ, PCSZ);
using DeregisterFunctionFn = REXXULONG (*)(PCSZ);
using CleanupFn = REXXULONG (*)();
using QueryExitFn = REXXULONG (*)(PCSZ, PCSZ, PUSHORT, PUCHAR);

struct Interpreter {
    RexxStartFn start = nullptr;
    RegisterExeFn registerExitExe = nullptr;
    RegisterDllFn registerExitDll = nullptr;
    DeregisterFn deregisterExit = nullptr;
    RegisterExeFn registerSubcomExe = nullptr;
    RegisterDllFn registerSubcomDll = nullptr;
    DeregisterFn deregisterSubcom = nullptr;
    RegisterFunctionExeFn registerFunctionExe = nullptr;
    RegisterFunctionDllFn registerFunctionDll = nullptr;
    DeregisterFunctionFn deregisterFunction = nullptr;
    CleanupFn cleanup = nullptr;
    QueryExitFn queryExit = nullptr;
};

// The definition of name in the interpreter's library, never the one in this file.
template <typename Fn> Fn Resolve(void *library, const char *name, const char *version) {
    void *p = library ? dlvsym(library, name, version) : nullptr;
    if (!p && library)
        p = dlsym(library, name);
    if (!p)
        p = dlsym(RTLD_NEXT, name);
    return reinterpret_cast<Fn>(p);
}

const Interpreter &Real() {
    static const Interpreter real = [] {
        Interpreter r;
        // The library is loaded already (this library needs it); the handle only finds it.
        void *lib = dlopen("libregina.so.3", RTLD_LAZY | RTLD_NOLOAD);
        constexpr const char *api = "REXXSAA_API";
        r.start = Resolve<RexxStartFn>(lib, "RexxStart", api);
        r.registerExitExe = Resolve<RegisterExeFn>(lib, "RexxRegisterExitExe", api);
        r.registerExitDll = Resolve<RegisterDllFn>(lib, "RexxRegisterExitDll", api);
        r.deregisterExit = Resolve<DeregisterFn>(lib, "RexxDeregisterExit", api);
        r.registerSubcomExe = Resolve<RegisterExeFn>(lib, "RexxRegisterSubcomExe", api);
        r.registerSubcomDll = Resolve<RegisterDllFn>(lib, "RexxRegisterSubcomDll", api);
        r.deregisterSubcom = Resolve<DeregisterFn>(lib, "RexxDeregisterSubcom", api);
        r.registerFunctionExe = Resolve<RegisterFunctionExeFn>(lib, "RexxRegisterFunctionExe", api);
        r.registerFunctionDll = Resolve<RegisterFunctionDllFn>(lib, "RexxRegisterFunctionDll", api);
        r.deregisterFunction = Resolve<DeregisterFunctionFn>(lib, "RexxDeregisterFunction", api);
        r.cleanup = Resolve<CleanupFn>(lib, "ReginaCleanup", "regina_3.3");
        r.queryExit = Resolve<QueryExitFn>(lib, "RexxQueryExit", api);
        if (lib)
            dlclose(lib);
        return r;
    }();
    return real;
}

// Resolved before any other constructor of this library calls the interpreter.
__attribute__((constructor(101))) void ResolveEarly() {
    (void)Real();
}

// ---- Recorded registrations ---------------------------------------------------------------

enum class Kind { ExitExe, ExitDll, SubcomExe, SubcomDll, FunctionExe, FunctionDll };

struct Registration {
    Kind kind;
    std::string name;   // as given; the interpreter compares exit and function names in upper case
    std::string module; // Dll kinds: the module string; empty for Exe kinds
    std::string proc;   // Dll kinds: the procedure name
    void *entry = nullptr;
    bool hasUserArea = false;
    std::array<unsigned char, 8> userArea{};
    REXXULONG dropAuth = 0;
    void *holdsLibrary = nullptr; // keeps the library of an Exe entry point loaded
};

bool IsExit(Kind k) {
    return k == Kind::ExitExe || k == Kind::ExitDll;
}
bool IsSubcom(Kind k) {
    return k == Kind::SubcomExe || k == Kind::SubcomDll;
}
bool IsFunction(Kind k) {
    return k == Kind::FunctionExe || k == Kind::FunctionDll;
}

struct ThreadState {
    std::vector<Registration> registrations;
    unsigned long runsSinceReset = 0;
    unsigned long resets = 0;
    int depth = 0;          // RexxStart calls in progress on this thread
    bool replaying = false; // a reset is making the recorded registrations again
};
thread_local ThreadState t_state;
// The interpreter's own RexxStart is in progress on this thread (a copy of depth != 0 that a
// signal handler may read): outside it, during a reset above all, it must not be called.
thread_local volatile sig_atomic_t t_inInterpreter __attribute__((tls_model("initial-exec"))) = 0;

std::atomic<unsigned long> g_resetRuns{[] {
    const char *v = std::getenv("KYMO_RESET_RUNS");
    if (!v || !*v)
        return kDefaultResetRuns;
    char *end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    return (end && *end == '\0') ? n : kDefaultResetRuns;
}()};

bool SameName(const std::string &a, PCSZ b) {
    return b && strcasecmp(a.c_str(), b) == 0;
}

bool Matches(const Registration &r, const Registration &n) {
    return r.kind == n.kind && strcasecmp(r.name.c_str(), n.name.c_str()) == 0 &&
           r.module == n.module && r.proc == n.proc && r.entry == n.entry;
}

// The library that holds an entry point, loaded once more so that it stays mapped when the
// interpreter lets go of it at a reset; null for the executable and unknown addresses.
void *HoldLibraryOf(void *entry) {
    Dl_info info{};
    if (!entry || !dladdr(entry, &info) || !info.dli_fname || !info.dli_fname[0])
        return nullptr;
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

void Record(Registration r) {
    if (t_state.replaying)
        return;
    for (const Registration &old : t_state.registrations) {
        if (Matches(old, r))
            return;
    }
    if (r.entry)
        r.holdsLibrary = HoldLibraryOf(r.entry);
    t_state.registrations.push_back(std::move(r));
}

void Release(Registration &r) {
    if (r.holdsLibrary)
        dlclose(r.holdsLibrary);
    r.holdsLibrary = nullptr;
}

// Drops the records that a successful deregistration removed: the entry of that name and
// module, or with module null the only entry of that name.
void Forget(bool (*ofKind)(Kind), PCSZ name, PCSZ module) {
    auto &regs = t_state.registrations;
    for (auto it = regs.begin(); it != regs.end(); ++it) {
        if (!ofKind(it->kind) || !SameName(it->name, name))
            continue;
        if (module && it->module != module)
            continue;
        Release(*it);
        regs.erase(it);
        return;
    }
}

PUCHAR UserArea(Registration &r) {
    return r.hasUserArea ? r.userArea.data() : nullptr;
}

void Replay(Registration &r) {
    const Interpreter &real = Real();
    switch (r.kind) {
    case Kind::ExitExe:
        real.registerExitExe(r.name.c_str(), r.entry, UserArea(r));
        break;
    case Kind::ExitDll:
        real.registerExitDll(r.name.c_str(), r.module.c_str(), r.proc.c_str(), UserArea(r),
                             r.dropAuth);
        break;
    case Kind::SubcomExe:
        real.registerSubcomExe(r.name.c_str(), r.entry, UserArea(r));
        break;
    case Kind::SubcomDll:
        real.registerSubcomDll(r.name.c_str(), r.module.c_str(), r.proc.c_str(), UserArea(r),
                               r.dropAuth);
        break;
    case Kind::FunctionExe:
        real.registerFunctionExe(r.name.c_str(), r.entry);
        break;
    case Kind::FunctionDll:
        real.registerFunctionDll(r.name.c_str(), r.module.c_str(), r.proc.c_str());
        break;
    }
}

Registration WithUserArea(Registration r, PUCHAR userArea) {
    if (userArea) {
        r.hasUserArea = true;
        std::memcpy(r.userArea.data(), userArea, r.userArea.size());
    }
    return r;
}

} // namespace

bool InterpreterRunning() {
    return t_state.depth > 0;
}

bool InterpreterInCall() {
    return t_inInterpreter != 0;
}

void ResetThreadInterpreter() {
    const Interpreter &real = Real();
    if (!real.cleanup)
        return;
    // While the interpreter's own handlers are in place, the kept signals wait: one that came
    // then would only halt the next script instead of reaching the host's handler.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int sig : kKeptSignals)
        sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    struct sigaction kept[std::size(kKeptSignals)];
    for (size_t i = 0; i < std::size(kKeptSignals); ++i)
        sigaction(kKeptSignals[i], nullptr, &kept[i]);

    real.cleanup();
    t_state.depth = 0;
    t_state.runsSinceReset = 0;
    ++t_state.resets;
    t_state.replaying = true;
    for (Registration &r : t_state.registrations)
        Replay(r);
    // The command environment is this library's own; made again even when the registration
    // went past the record (a caller that binds to the interpreter directly).
    DrvRegisterCommandEnvironment();
    // The interpreter starts at its first call and puts its signal handlers in place then.
    USHORT exists = 0;
    if (real.queryExit)
        real.queryExit("KYMORESET", nullptr, &exists, nullptr);
    t_state.replaying = false;
    for (size_t i = 0; i < std::size(kKeptSignals); ++i)
        sigaction(kKeptSignals[i], &kept[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ReleaseScriptStack();
    // What the destroyed interpreter freed goes back to the system.
    malloc_trim(0);
    Trace("interpreter of this thread reset (%lu so far)", t_state.resets);
}

} // namespace kymo::doscalls

using namespace kymo::doscalls;

extern "C" {

OS2_API REXXULONG APIENTRY RexxStart(REXXLONG ArgCount, PRXSTRING ArgList, PCSZ ProgramName,
                                     PRXSTRING Instore, PCSZ EnvName, REXXLONG CallType,
                                     PRXSYSEXIT Exits, PSHORT ReturnCode, PRXSTRING Result) {
    const Interpreter &real = Real();
    if (!real.start)
        return RX_START_BADP;
    ThreadState &ts = t_state;
    const bool outermost = ts.depth == 0;
    // No signal handler is saved and restored around a run: the interpreter puts its own in
    // place only when it starts in a thread (ResetThreadInterpreter keeps the caller's around
    // that), and the one carried here gives SIGPIPE back as the caller had it after a command
    // of its own shell environments.
    if (outermost)
        ArmScriptStackGuard();
    ++ts.depth;
    t_inInterpreter = 1;
    REXXULONG rc = real.start(ArgCount, ArgList, ProgramName, Instore, EnvName, CallType, Exits,
                              ReturnCode, Result);
    --ts.depth;
    t_inInterpreter = ts.depth > 0;
    if (!outermost)
        return rc;
    const bool tooDeep = ScriptStackGuardFired();
    if (tooDeep && static_cast<REXXLONG>(rc) == kHaltedResult)
        rc = static_cast<REXXULONG>(kStackFullResult);
    const unsigned long every = g_resetRuns.load(std::memory_order_relaxed);
    ++ts.runsSinceReset;
    if (tooDeep || static_cast<REXXLONG>(rc) == kHaltedResult ||
        static_cast<REXXLONG>(rc) == kStackFullResult || (every != 0 && ts.runsSinceReset >= every))
        ResetThreadInterpreter();
    return rc;
}

OS2_API REXXULONG APIENTRY RexxRegisterExitExe(PCSZ EnvName, RexxExitHandler *EntryPoint,
                                               PUCHAR UserArea) {
    const REXXULONG rc =
        Real().registerExitExe(EnvName, reinterpret_cast<void *>(EntryPoint), UserArea);
    if ((rc == RXEXIT_OK || rc == RXEXIT_DUP) && EnvName)
        Record(WithUserArea({Kind::ExitExe, EnvName, "", "", reinterpret_cast<void *>(EntryPoint)},
                            UserArea));
    return rc;
}

OS2_API REXXULONG APIENTRY RexxRegisterExitDll(PCSZ EnvName, PCSZ ModuleName, PCSZ ProcedureName,
                                               PUCHAR UserArea, REXXULONG DropAuth) {
    const REXXULONG rc =
        Real().registerExitDll(EnvName, ModuleName, ProcedureName, UserArea, DropAuth);
    if ((rc == RXEXIT_OK || rc == RXEXIT_DUP) && EnvName && ModuleName && ProcedureName) {
        Registration r =
            WithUserArea({Kind::ExitDll, EnvName, ModuleName, ProcedureName}, UserArea);
        r.dropAuth = DropAuth;
        Record(std::move(r));
    }
    return rc;
}

OS2_API REXXULONG APIENTRY RexxDeregisterExit(PCSZ EnvName, PCSZ ModuleName) {
    const REXXULONG rc = Real().deregisterExit(EnvName, ModuleName);
    if (rc == RXEXIT_OK)
        Forget(IsExit, EnvName, ModuleName);
    return rc;
}

OS2_API REXXULONG APIENTRY RexxRegisterSubcomExe(PCSZ EnvName, RexxSubcomHandler *EntryPoint,
                                                 PUCHAR UserArea) {
    const REXXULONG rc =
        Real().registerSubcomExe(EnvName, reinterpret_cast<void *>(EntryPoint), UserArea);
    if ((rc == RXSUBCOM_OK || rc == RXSUBCOM_DUP) && EnvName)
        Record(WithUserArea(
            {Kind::SubcomExe, EnvName, "", "", reinterpret_cast<void *>(EntryPoint)}, UserArea));
    return rc;
}

OS2_API REXXULONG APIENTRY RexxRegisterSubcomDll(PCSZ EnvName, PCSZ ModuleName, PCSZ ProcedureName,
                                                 PUCHAR UserArea, REXXULONG DropAuth) {
    const REXXULONG rc =
        Real().registerSubcomDll(EnvName, ModuleName, ProcedureName, UserArea, DropAuth);
    if ((rc == RXSUBCOM_OK || rc == RXSUBCOM_DUP) && EnvName && ModuleName && ProcedureName) {
        Registration r =
            WithUserArea({Kind::SubcomDll, EnvName, ModuleName, ProcedureName}, UserArea);
        r.dropAuth = DropAuth;
        Record(std::move(r));
    }
    return rc;
}

OS2_API REXXULONG APIENTRY RexxDeregisterSubcom(PCSZ EnvName, PCSZ ModuleName) {
    const REXXULONG rc = Real().deregisterSubcom(EnvName, ModuleName);
    if (rc == RXSUBCOM_OK)
        Forget(IsSubcom, EnvName, ModuleName);
    return rc;
}

OS2_API REXXULONG APIENTRY RexxRegisterFunctionExe(PCSZ name, RexxFunctionHandler *EntryPoint) {
    const REXXULONG rc = Real().registerFunctionExe(name, reinterpret_cast<void *>(EntryPoint));
    if (rc == RXFUNC_OK && name)
        Record({Kind::FunctionExe, name, "", "", reinterpret_cast<void *>(EntryPoint)});
    return rc;
}

OS2_API REXXULONG APIENTRY RexxRegisterFunctionDll(PCSZ ExternalName, PCSZ LibraryName,
                                                   PCSZ InternalName) {
    const REXXULONG rc = Real().registerFunctionDll(ExternalName, LibraryName, InternalName);
    if (rc == RXFUNC_OK && ExternalName && LibraryName && InternalName)
        Record({Kind::FunctionDll, ExternalName, LibraryName, InternalName});
    return rc;
}

OS2_API REXXULONG APIENTRY RexxDeregisterFunction(PCSZ name) {
    const REXXULONG rc = Real().deregisterFunction(name);
    if (rc == RXFUNC_OK)
        Forget(IsFunction, name, nullptr);
    return rc;
}

OS2_API VOID DrvSetInterpreterResetInterval(ULONG cRuns) {
    g_resetRuns.store(cRuns, std::memory_order_relaxed);
}

OS2_API ULONG DrvQueryInterpreterResets(VOID) {
    return static_cast<ULONG>(t_state.resets);
}

OS2_API BOOL DrvResetInterpreter(VOID) {
    if (InterpreterRunning())
        return FALSE;
    ResetThreadInterpreter();
    return TRUE;
}

} // extern "C"
