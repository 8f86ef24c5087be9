// modules.cpp: loading the plug-in modules of the plug-in folder, their initialisation and
// termination, and the widget classes they contribute.
#include "hoststate.h"

#include <pmdriver.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

namespace host {

namespace {

// The host's version; a module that needs a later one is not initialised.
const ULONG HostMajor = 0, HostMinor = 9, HostRevision = 20;

// Compares ASCII letters without regard to case, so "clock.dll" and "Clock.Dll" both pass. The
// minimum of five characters demands a name before the extension: a file called just ".dll" is
// refused.
bool EndsWithDll(const std::string &name) {
    if (name.size() < 5)
        return false;
    std::string ext = name.substr(name.size() - 4);
    for (char &c : ext)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ext == ".DLL";
}

// Empty when the query fails; DefaultPluginFolder then finds no slash and works from the current
// directory.
std::string ExecutablePath() {
    char path[4096] = "";
    if (DosQueryModuleName(DrvQueryExecutableModule(), sizeof path, path) != 0)
        return {};
    return path;
}

// Entry points arrive as the generic PFN; call them through their own type.
template <typename T> T As(PFN pfn) {
    // A null entry point stays null through both casts, so callers can still test the result.
    return reinterpret_cast<T>(reinterpret_cast<void *>(pfn));
}

// Writes the same `init` event as a module that ran its initialisation and returned 0, so each
// LoadOne call leaves exactly one `init` event in the log.
void ReportFailure(const std::string &path, const std::string &error) {
    TheHost().log.Write(Event("init").Str("module", path).Num("result", 0).Str("error", error));
    Complain("module " + path + " not used: " + error);
}

// A module enters the host's list only after its initialisation returned a nonzero count. Each
// earlier exit that already holds a handle frees it first, because UnloadModules frees only listed
// modules.
void LoadOne(const std::string &path) {
    Host &h = TheHost();
    char failName[260] = "";
    HMODULE hmod = NULLHANDLE;
    if (DosLoadModule(failName, sizeof failName, path.c_str(), &hmod) != 0) {
        ReportFailure(path, std::string("cannot load the module (") + failName + ")");
        return;
    }
    PFN pfnVersion = nullptr, pfnInit = nullptr, pfnUnInit = nullptr;
    // The return codes are not looked at: an entry is judged by its pointer, which starts as null.
    // Only the init entry is required.
    DosQueryProcAddr(hmod, 0, "RwgtQueryVersion", &pfnVersion);
    DosQueryProcAddr(hmod, 0, "RwgtInitModule", &pfnInit);
    DosQueryProcAddr(hmod, 0, "RwgtUnInitModule", &pfnUnInit);
    if (pfnInit == nullptr) {
        ReportFailure(path, "the module exports no RwgtInitModule");
        DosFreeModule(hmod);
        return;
    }
    if (pfnVersion != nullptr) {
        ULONG major = 0, minor = 0, revision = 0;
        As<PPLUGINQUERYVERSION>(pfnVersion)(&major, &minor, &revision);
        // The first part that differs decides. Against host 0.9.20, a module asking for 0.9.21 or
        // 1.0.0 is refused, while 0.8.99 is accepted because 8 is below 9.
        bool tooNew = major != HostMajor
                          ? major > HostMajor
                          : (minor != HostMinor ? minor > HostMinor : revision > HostRevision);
        if (tooNew) {
            ReportFailure(path, "the module needs host version " + std::to_string(major) + "." +
                                    std::to_string(minor) + "." + std::to_string(revision));
            DosFreeModule(hmod);
            return;
        }
    }
    char error[HOST_ERROR_BUFFER_SIZE];
    std::memset(error, 0, sizeof error);
    PHostWidgetClass classes = nullptr;
    ULONG count =
        As<PPLUGININITMODULE>(pfnInit)(h.hab, hmod, DrvQueryExecutableModule(), &classes, error);
    // Ends the text even if the module filled the whole buffer; it is used as a C string from here
    // on.
    error[sizeof error - 1] = '\0';
    h.log.Write(Event("init").Str("module", path).Num("result", count).Str("error", error));
    if (count == 0) {
        Complain("module " + path + " failed to initialise: " + error);
        DosFreeModule(hmod);
        return;
    }
    LoadedModule m;
    m.path = path;
    m.hmod = hmod;
    // Null when the module exports no such entry; UnloadModules checks before calling.
    m.uninit = As<PPLUGINUNINITMODULE>(pfnUnInit);
    // Stores pointers into the module's own array, not copies, so they must not be used once the
    // module is freed. A null array with a nonzero count leaves the module loaded without classes.
    for (ULONG i = 0; classes != nullptr && i < count; ++i) {
        const HostWidgetClass *c = &classes[i];
        m.classes.push_back(c);
        h.log.Write(Event("class")
                        .Str("pmclass", c->pcszPMClass)
                        .Str("class", c->pcszWidgetClass)
                        .Str("title", c->pcszClassTitle)
                        .Num("flags", c->ulClassFlags)
                        .Bool("settings", c->pShowSettingsDlg != nullptr));
    }
    h.modules.push_back(std::move(m));
}

} // namespace

// The installed layout as seen from the executable's folder (set by the build from the
// configured install folders); the defaults are those of a plain prefix.
#ifndef KYMO_PLUGINS_FROM_BIN
#define KYMO_PLUGINS_FROM_BIN "../lib/kymo/plugins"
#endif
#ifndef KYMO_LIBS_FROM_BIN
#define KYMO_LIBS_FROM_BIN "../lib/kymo"
#endif

// An executable /usr/bin/kymobar gives the base /usr/bin, and with the default macros
// /usr/lib/kymo/plugins if /usr/lib/kymo is a directory, otherwise /usr/plugins. The ".." parts
// are removed textually, without resolving symbolic links.
std::string DefaultPluginFolder() {
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    std::string bin = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    // An executable directly in the root has its only slash at position 0, which leaves an empty
    // folder name.
    if (bin.empty())
        bin = "/";
    // Installed: the private library folder beside bin/ exists (kymobar needs it to start),
    // and the plug-ins are inside it.
    struct stat st;
    std::filesystem::path base(bin);
    if (stat((base / KYMO_LIBS_FROM_BIN).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return (base / KYMO_PLUGINS_FROM_BIN).lexically_normal().string();
    // The build tree: plugins/ beside bin/.
    return (base / ".." / "plugins").lexically_normal().string();
}

bool FindModuleFiles(const std::string &folder, std::vector<std::string> &files,
                     std::string &error) {
    files.clear();
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = "cannot open the plug-in folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (!EndsWithDll(name))
            continue;
        std::string path = folder + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file counts, while a dangling link
        // or a directory named *.dll is passed over.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(path);
    }
    closedir(dir);
    // readdir promises no order. Sorting fixes the load order, and with it which class FindClass
    // and FirstClass pick. The comparison is bytewise: "Zeta.dll" comes before "alpha.dll".
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        error = "the plug-in folder '" + folder + "' holds no module (*.dll)";
        return false;
    }
    return true;
}

// True means only that module files were found; it is still true when every one of them failed in
// LoadOne.
bool LoadModules(const std::string &folder, std::string &error) {
    std::vector<std::string> files;
    if (!FindModuleFiles(folder, files, error))
        return false;
    for (const std::string &path : files)
        LoadOne(path);
    return true;
}

void UnloadModules() {
    Host &h = TheHost();
    // Last loaded goes first. The module's termination entry has to run before DosFreeModule,
    // since its code lies in the module being freed.
    for (auto it = h.modules.rbegin(); it != h.modules.rend(); ++it) {
        if (it->uninit != nullptr)
            it->uninit();
        h.log.Write(Event("uninit").Str("module", it->path));
        DosFreeModule(it->hmod);
    }
    h.modules.clear();
}

// The match is exact, including case. When two modules offer the same class name, the one loaded
// first wins.
const HostWidgetClass *FindClass(const std::string &name) {
    for (const LoadedModule &m : TheHost().modules)
        for (const HostWidgetClass *c : m.classes)
            if (c->pcszWidgetClass != nullptr && name == c->pcszWidgetClass)
                return c;
    return nullptr;
}

// Modules that contributed no class are skipped; null when no loaded module has one.
const HostWidgetClass *FirstClass() {
    for (const LoadedModule &m : TheHost().modules)
        if (!m.classes.empty())
            return m.classes.front();
    return nullptr;
}

} // namespace host
