// support.h: what the module's tests share: the anchor block and queue of the test thread,
// loading a module build and a test host, and reaching the state of the test build.
#pragma once

#include "testhost.h"

#include "module/module.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <string>

namespace quavlet_test {

// The anchor block and message queue of the test thread (created once per process).
HAB Anchor();

// Path of a module or host file, as the build placed it.
std::string ModuleFile();      // the product module build/plugins/QUAVLET.DLL
std::string ProbeModuleFile(); // the test build: all symbols visible, string 1007 left out
std::string HostFile(const char *pszName); // a test host by target name

// A module or host loaded through DosLoadModule; freed again at the end of the scope.
class Loaded {
  public:
    explicit Loaded(const std::string &path);
    ~Loaded();
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    HMODULE handle() const { return hmod_; }
    const std::string &path() const { return path_; }
    // The full path the module reports of itself (DosQueryModuleName).
    std::string QueriedPath() const;
    // An exported name's address (DosQueryProcAddr), null when absent.
    void *Address(const char *pszName) const;
    template <typename T> T *Data(const char *pszName) const {
        return static_cast<T *>(Address(pszName));
    }
    template <typename F> F Proc(const char *pszName) const {
        return reinterpret_cast<F>(Address(pszName));
    }

  private:
    std::string path_;
    HMODULE hmod_ = NULLHANDLE;
};

// The module's entry points, looked up by name.
struct EntryPoints {
    explicit EntryPoints(const Loaded &module);
    PPLUGININITMODULE init = nullptr;
    PPLUGINUNINITMODULE uninit = nullptr;
    PPLUGINQUERYVERSION version = nullptr;
};

// The 25 helper names in the order in which the module resolves them.
extern const char *const HelperNames[25];

// 0 when the exit is registered with the interpreter under that module name.
ULONG QueryExit(const char *pszExit, const std::string &module);

} // namespace quavlet_test
