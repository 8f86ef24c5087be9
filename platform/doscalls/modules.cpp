// modules.cpp: module handles over the dynamic loader: DosLoadModule, DosFreeModule,
// DosQueryModuleName, DosQueryModuleHandle, DosQueryProcAddr and the Drv*Module* calls.
#include "modules.h"
#include "internal.h"

#include <pmdriver.h>

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>

namespace kymo::doscalls {
namespace {

// One entry per loaded object. The entry holds exactly one loader reference (dl) for as long as
// it exists, so the object cannot be unmapped under a live handle.
struct Module {
    void *dl = nullptr;
    struct link_map *map = nullptr; // identity of the object
    std::string path;
    // Stays 0 for an entry made only by an address or executable lookup; DosFreeModule refuses
    // such a handle.
    unsigned loads = 0; // DosLoadModule calls not yet matched by DosFreeModule
    bool executable = false;
    // Names that DosQueryProcAddr reports as absent. The transparent comparator lets it search
    // with a string_view without building a string.
    std::set<std::string, std::less<>> hidden;
};

// Guards g_modules, the entries in it and g_executable. It is not recursive, so Adopt,
// DrvQueryExecutableModule and DrvModuleFromAddress, which lock it themselves, must be called
// without it.
std::mutex g_mutex;
HandleTable<Module> g_modules;
HMODULE g_executable = 0;

// The loader keeps one link map per loaded object, so repeated dlopen calls for the same object
// give the same pointer here. That is why entries are compared by map and not by path.
struct link_map *MapOf(void *dl) {
    struct link_map *map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

std::string ExecutablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL; the string is built from the returned length instead.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

// Takes over the reference dl: either into a new entry or, when the object already has one,
// by dropping it (and counting a load when counted). Returns the handle; 0 when the table is full.
HMODULE Adopt(void *dl, struct link_map *map, bool counted) {
    // Search and insertion share one lock, so two threads that adopt the same object end up with
    // one entry.
    std::unique_lock lock(g_mutex);
    HMODULE h = g_modules.FindIf([map](const Module &m) { return m.map == map; });
    if (h) {
        if (counted)
            ++g_modules.Find(h)->loads;
        // Unlocked first because dlclose can run an object's destructors, and one that called back
        // into this module would block on g_mutex. The entry's own reference keeps the object
        // mapped.
        lock.unlock();
        dlclose(dl);
        return h;
    }
    Module m;
    m.dl = dl;
    m.map = map;
    m.path = AbsolutePath(map->l_name ? map->l_name : "");
    m.loads = counted ? 1 : 0;
    h = g_modules.Add(std::move(m));
    lock.unlock();
    if (!h)
        dlclose(dl);
    return h;
}

// The OS/2 code for a failed dlopen of candidate, and the name of the object that failed.
APIRET LoadError(const std::string &candidate, const char *message, std::string &failed) {
    // Sorts failures by the loader's message text, which starts with the object concerned. For
    // "libx.so: cannot open shared object file: No such file or directory", failed becomes
    // "libx.so". If that is a dependency and not the candidate, the caller can tell the two cases
    // apart.
    const std::string text = message ? message : "";
    const size_t colon = text.find(": ");
    failed = colon == std::string::npos ? candidate : text.substr(0, colon);
    if (text.find("No such file or directory") != std::string::npos) {
        // Only a candidate with a slash names a directory that can be checked; a bare name was
        // looked up along the loader's search path.
        if (failed == candidate && candidate.find('/') != std::string::npos)
            return ErrorForMissingPath(candidate);
        return ERROR_FILE_NOT_FOUND;
    }
    if (text.find("Permission denied") != std::string::npos)
        return ERROR_ACCESS_DENIED;
    if (text.find("undefined symbol") != std::string::npos) {
        failed = candidate;
        return ERROR_PROC_NOT_FOUND;
    }
    if (text.find("Is a directory") != std::string::npos)
        return ERROR_ACCESS_DENIED;
    return ERROR_BAD_EXE_FORMAT;
}

// Expects path in absolute form. A wanted name with a slash must equal the whole path, case
// included; a bare name is compared with the file name, ignoring case. So "libfoo.so" matches
// "/usr/lib/libfoo.so.0.1.0", as only digits and dots follow the wanted part.
bool NameMatches(const std::string &path, std::string_view wanted) {
    if (wanted.find('/') != std::string_view::npos)
        return path == AbsolutePath(wanted);
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() == wanted.size() &&
        strncasecmp(base.c_str(), wanted.data(), wanted.size()) == 0)
        return true;
    // A versioned shared object (libname.so.0.1.0) answers to its unversioned name too.
    if (base.size() > wanted.size() + 1 && base[wanted.size()] == '.' &&
        strncasecmp(base.c_str(), wanted.data(), wanted.size()) == 0 &&
        base.find_first_not_of("0123456789.", wanted.size()) == std::string::npos &&
        wanted.size() > 3 && strncasecmp(wanted.data() + wanted.size() - 3, ".so", 3) == 0)
        return true;
    // A name without its extension matches too: "foo" fits "FOO.DLL", whose first dot is at index
    // 3, the length of "foo".
    const size_t dot = base.find('.');
    return dot != std::string::npos && dot == wanted.size() &&
           strncasecmp(base.c_str(), wanted.data(), wanted.size()) == 0;
}

// The path of a loaded shared object whose file name matches `wanted`, or "" when none does.
std::string LoadedPathNamed(std::string_view wanted) {
    struct Search {
        std::string_view wanted;
        std::string path;
    } search{wanted, {}};
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *data) -> int {
            auto *s = static_cast<Search *>(data);
            // The main program is listed with an empty name and is skipped. Returning 0 continues
            // the walk; returning 1 ends it at the first match.
            if (!info->dlpi_name || !info->dlpi_name[0])
                return 0;
            const std::string path = AbsolutePath(info->dlpi_name);
            if (!NameMatches(path, s->wanted))
                return 0;
            s->path = path;
            return 1;
        },
        &search);
    return search.path;
}

} // namespace

bool QueryModule(HMODULE hmod, ModuleView &view) {
    // Done before the lock is taken, because DrvQueryExecutableModule locks g_mutex itself.
    if (hmod == NULLHANDLE)
        hmod = DrvQueryExecutableModule();
    std::lock_guard lock(g_mutex);
    const Module *m = g_modules.Find(hmod);
    if (!m)
        return false;
    view.path = m->path;
    view.base = m->map->l_addr;
    view.executable = m->executable;
    return true;
}

} // namespace kymo::doscalls

using namespace kymo::doscalls;

extern "C" {

// Tries the candidate names in order and hands the first object that loads to Adopt, which counts
// the load. When no candidate loads, pszName receives the name of the object that failed; on
// success it is left alone.
OS2_API APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod) {
    if (!pszModname || !phmod)
        return ERROR_INVALID_PARAMETER;
    const std::string name(pszModname);
    std::vector<std::string> candidates;
    // An empty name gets no candidates, so the loop is skipped and ERROR_FILE_NOT_FOUND is
    // returned.
    if (name.empty()) {
        candidates.clear();
    } else if (name.find('/') != std::string::npos) {
        candidates.push_back(name);
    } else {
        // For "FOO" the order is "FOO", "FOO.DLL", the path of a loaded match for "libFOO.so",
        // then "libFOO.so" itself. The match among loaded objects ignores case, so a loaded
        // libfoo.so.0 is found as well.
        candidates.push_back(name);
        if (name.find('.') == std::string::npos)
            candidates.push_back(name + ".DLL");
        // A library already loaded under its versioned name (libNAME.so.0, its SONAME) is
        // that module, wherever the loader found it.
        const std::string loaded = LoadedPathNamed("lib" + name + ".so");
        if (!loaded.empty())
            candidates.push_back(loaded);
        candidates.push_back("lib" + name + ".so");
    }

    // The first failure other than "this candidate does not exist" is the one reported.
    std::optional<std::pair<APIRET, std::string>> real;
    APIRET missing = ERROR_FILE_NOT_FOUND;
    for (const std::string &candidate : candidates) {
        // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL
        // keeps the module's symbols out of the lookups of objects loaded later.
        void *dl = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (dl) {
            struct link_map *map = MapOf(dl);
            if (!map) {
                dlclose(dl);
                return ERROR_BAD_EXE_FORMAT;
            }
            // Adopt owns dl from here on, even when it returns 0, so this function must not close
            // it again.
            const HMODULE h = Adopt(dl, map, true);
            if (!h)
                return ERROR_NOT_ENOUGH_MEMORY;
            *phmod = h;
            Trace("DosLoadModule %s -> %08X", candidate.c_str(), static_cast<unsigned>(h));
            return NO_ERROR;
        }
        std::string what;
        const APIRET code = LoadError(candidate, dlerror(), what);
        // A missing dependency gives the same code but a different name in what. It counts as a
        // real failure, since the candidate itself was found.
        const bool notThere =
            (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) && what == candidate;
        if (notThere) {
            // Only the first candidate, the name as the caller gave it, decides which "not found"
            // code is returned.
            if (&candidate == &candidates.front())
                missing = code;
        } else if (!real) {
            real.emplace(code, what);
        }
    }
    const APIRET rc = real ? real->first : missing;
    const std::string failed = real ? real->second : name;
    Trace("DosLoadModule %s failed: %u (%s)", name.c_str(), static_cast<unsigned>(rc),
          failed.c_str());
    if (pszName && cbName > 0) {
        // Cuts the name to fit: with cbName 8, a name of 12 characters is stored as its first 7
        // and a NUL.
        const size_t n = std::min<size_t>(failed.size(), cbName - 1);
        std::memcpy(pszName, failed.data(), n);
        pszName[n] = '\0';
    }
    return rc;
}

// Each counted load needs its own free: after two loads of one object, the first call only lowers
// the count and the second removes the entry and closes the reference.
OS2_API APIRET APIENTRY DosFreeModule(HMODULE hmod) {
    std::unique_lock lock(g_mutex);
    Module *m = g_modules.Find(hmod);
    if (!m)
        return ERROR_INVALID_HANDLE;
    if (m->executable || m->loads == 0)
        return ERROR_INVALID_ACCESS; // not loaded by DosLoadModule: nothing to free
    if (--m->loads > 0)
        return NO_ERROR;
    // Removing the entry under the lock makes the handle stale before the object can be unmapped.
    // The reference moves out with the entry and is closed after unlocking, for the same reason as
    // in Adopt.
    std::optional<Module> gone = g_modules.Remove(hmod);
    lock.unlock();
    dlclose(gone->dl);
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
    if (!pch)
        return ERROR_INVALID_PARAMETER;
    // Handle 0 is not taken as the executable here, unlike in QueryModule; it yields
    // ERROR_INVALID_HANDLE.
    std::lock_guard lock(g_mutex);
    const Module *m = g_modules.Find(hmod);
    if (!m)
        return ERROR_INVALID_HANDLE;
    return CopyOut(m->path, pch, cbName) ? NO_ERROR : ERROR_BAD_LENGTH;
}

OS2_API APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ulOrdinal, PCSZ pszName, PFN *ppfn) {
    if (!ppfn)
        return ERROR_INVALID_PARAMETER;
    if (ulOrdinal != 0)
        return ERROR_INVALID_ORDINAL; // lookups by ordinal are not supported
    if (!pszName)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_mutex);
    const Module *m = g_modules.Find(hmod);
    if (!m)
        return ERROR_INVALID_HANDLE;
    // Checked before the symbol lookup, with exact case, so a hidden name looks the same to the
    // caller as one that does not exist.
    if (m->hidden.find(std::string_view(pszName)) != m->hidden.end())
        return ERROR_PROC_NOT_FOUND;
    dlerror();
    void *sym = dlsym(m->dl, pszName);
    if (!sym)
        return ERROR_PROC_NOT_FOUND;
    // dlsym also searches the module's dependencies; only the module's own exports count.
    Dl_info info;
    struct link_map *owner = nullptr;
    // Asking a module for "malloc" finds the C library's definition through its dependencies; the
    // owner's map then differs from the module's and the name is refused.
    if (!dladdr1(sym, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) || owner != m->map)
        return ERROR_PROC_NOT_FOUND;
    *ppfn = reinterpret_cast<PFN>(sym);
    return NO_ERROR;
}

// Loads nothing: it finds a loaded object by name, takes an address inside it and lets
// DrvModuleFromAddress turn that into a handle. The load count does not change, so the caller owes
// no DosFreeModule.
OS2_API APIRET APIENTRY DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod) {
    if (!pszModname || !phmod)
        return ERROR_INVALID_PARAMETER;
    struct Search {
        std::string_view wanted;
        std::string exe;
        const void *address = nullptr;
    } search{pszModname, ExecutablePath()};
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *data) -> int {
            auto *s = static_cast<Search *>(data);
            // The main program's empty name is replaced by its real path so that it can be found
            // by name too.
            const std::string path =
                (info->dlpi_name && info->dlpi_name[0]) ? info->dlpi_name : s->exe;
            if (path.empty() || !NameMatches(AbsolutePath(path), s->wanted))
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    // The load address plus the segment's offset lies inside the object:
                    // 0x7f0000000000 with p_vaddr 0x1000 gives 0x7f0000001000.
                    s->address = reinterpret_cast<const void *>(info->dlpi_addr +
                                                                info->dlpi_phdr[i].p_vaddr);
                    return 1;
                }
            }
            return 0;
        },
        &search);
    if (!search.address)
        return ERROR_MOD_NOT_FOUND;
    const HMODULE h = DrvModuleFromAddress(search.address);
    if (!h)
        return ERROR_MOD_NOT_FOUND;
    *phmod = h;
    return NO_ERROR;
}

OS2_API BOOL DrvHideProcName(HMODULE hmod, PCSZ pszName) {
    if (!pszName)
        return FALSE;
    std::lock_guard lock(g_mutex);
    Module *m = g_modules.Find(hmod);
    if (!m)
        return FALSE;
    // Hiding a name twice has no further effect, and the name need not exist. The set goes away
    // with the entry, so a module freed completely and loaded again starts with nothing hidden.
    m->hidden.emplace(pszName);
    return TRUE;
}

OS2_API HMODULE DrvQueryExecutableModule(VOID) {
    {
        // The inner block releases the lock before Adopt takes it. Threads that both get past this
        // check still share one entry, because Adopt finds the first one's.
        std::lock_guard lock(g_mutex);
        if (g_executable && g_modules.Find(g_executable))
            return g_executable;
    }
    void *dl = dlopen(nullptr, RTLD_NOW);
    struct link_map *map = dl ? MapOf(dl) : nullptr;
    if (!map) {
        if (dl)
            dlclose(dl);
        return 0;
    }
    const HMODULE h = Adopt(dl, map, false);
    std::lock_guard lock(g_mutex);
    // Adopt has filled path from the link map, whose name is empty for the main program, so the
    // real path is set here. If Adopt returned 0, Find gives null and 0 is returned.
    if (Module *m = g_modules.Find(h)) {
        m->executable = true;
        m->path = ExecutablePath();
        g_executable = h;
    }
    return h;
}

OS2_API HMODULE DrvModuleFromAddress(const void *pAddr) {
    if (!pAddr)
        return 0;
    Dl_info info;
    struct link_map *map = nullptr;
    if (!dladdr1(pAddr, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || !map)
        return 0;
    // The executable is settled first: its link map has no name, so the reopening by name further
    // down could not reach it.
    const HMODULE exe = DrvQueryExecutableModule();
    {
        std::lock_guard lock(g_mutex);
        if (const Module *m = g_modules.Find(exe); m && m->map == map)
            return exe;
        if (const HMODULE h = g_modules.FindIf([map](const Module &m) { return m.map == map; }))
            return h;
    }
    if (!map->l_name || !map->l_name[0])
        return 0;
    // RTLD_NOLOAD only finds an object that is already loaded, yet still adds the reference that
    // the new entry needs.
    void *dl = dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    if (!dl)
        return 0;
    // The name could lead to another object than the one holding the address; only the same link
    // map proves the match.
    if (MapOf(dl) != map) {
        dlclose(dl);
        return 0;
    }
    return Adopt(dl, map, false);
}

} // extern "C"
