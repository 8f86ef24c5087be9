// support.cpp: the shared pieces of the module's tests.
#include "support.h"

namespace quavlet_test {

// The static is filled on the first call, and later calls return the same anchor block. The queue
// needs the anchor and so comes second; windows and message boxes on this thread depend on it.
HAB Anchor() {
    static HAB hab = [] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        return h;
    }();
    return hab;
}

std::string ModuleFile() {
    return QUAVLET_MODULE_FILE;
}

std::string ProbeModuleFile() {
    return QUAVLET_PROBE_FILE;
}

// The name quavlet_testhost becomes libquavlet_testhost.so in the test host directory.
std::string HostFile(const char *pszName) {
    return std::string(QUAVLET_TESTHOST_DIR) + "/lib" + pszName + ".so";
}

// A failed load is reported but does not stop the test. The handle then stays null and the
// destructor has nothing to free.
Loaded::Loaded(const std::string &path) : path_(path) {
    CHAR achFailed[260] = "";
    APIRET rc = DosLoadModule(achFailed, sizeof achFailed, path.c_str(), &hmod_);
    EXPECT_EQ(rc, (APIRET)NO_ERROR) << "DosLoadModule " << path << ": " << achFailed;
}

Loaded::~Loaded() {
    if (hmod_ != NULLHANDLE)
        DosFreeModule(hmod_);
}

std::string Loaded::QueriedPath() const {
    CHAR achPath[300] = "";
    if (DosQueryModuleName(hmod_, sizeof achPath, achPath) != NO_ERROR)
        return "";
    return achPath;
}

// Ordinal 0 asks for a lookup by name.
void *Loaded::Address(const char *pszName) const {
    PFN pfn = nullptr;
    if (DosQueryProcAddr(hmod_, 0, pszName, &pfn) != NO_ERROR)
        return nullptr;
    return reinterpret_cast<void *>(pfn);
}

// A missing entry point is recorded as a failure and leaves its pointer null, because a
// constructor cannot use the fatal assertions.
EntryPoints::EntryPoints(const Loaded &module) {
    init = module.Proc<PPLUGININITMODULE>("RwgtInitModule");
    uninit = module.Proc<PPLUGINUNINITMODULE>("RwgtUnInitModule");
    version = module.Proc<PPLUGINQUERYVERSION>("RwgtQueryVersion");
    EXPECT_NE(init, nullptr);
    EXPECT_NE(uninit, nullptr);
    EXPECT_NE(version, nullptr);
}

// The order is significant: tests compare it with the import table by index, and winhCenterWindow
// is expected at index 18.
const char *const HelperNames[25] = {
    "cmnQueryDefaultFont", "cmnSetControlsFont", "ctrDisplayHelp",    "ctrFreeSetupValue",
    "ctrParseColorString", "ctrScanSetupString", "ctrSetSetupString", "gpihDraw3DFrame",
    "gpihSwitchToRGB",     "gpihCreateXBitmap",  "gpihBox",           "gpihDestroyXBitmap",
    "tmrStartXTimer",      "tmrStopXTimer",      "winhFree",          "winhQueryPresColor",
    "winhQueryWindowFont", "winhSetWindowFont",  "winhCenterWindow",  "xstrcat",
    "xstrClear",           "xstrInit",           "xstrEncode",        "xstrDecode",
    "excHandlerLoud",
};

// A null last argument means that the exit's user data is not wanted.
ULONG QueryExit(const char *pszExit, const std::string &module) {
    USHORT usFlag = 0;
    return (ULONG)RexxQueryExit(pszExit, module.c_str(), &usFlag, nullptr);
}

} // namespace quavlet_test
