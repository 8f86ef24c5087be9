// test_modules.cpp: module handles: loading (and its error codes), names, procedure lookup,
// hidden names, the executable's handle, handles from addresses.
#include "helpers.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

using doscalls_test::ScratchDir;

// Exported by the test executable (ENABLE_EXPORTS), as a host exports its helpers.
extern "C" OS2_API int DoscallsTestExported(void) {
    // ExecutableHandle expects this value when it calls through the looked-up pointer.
    return 5;
}
extern "C" OS2_API int DoscallsTestHideMe(void) {
    // Kept apart from DoscallsTestExported because ExecutableHandle hides this name and then still
    // has to find the other one.
    return 6;
}

namespace {

// Gives the path of the running program, or an empty string when the link cannot be read. readlink
// adds no NUL, so the string is built from the returned length.
std::string ExePath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Turns a failed query into the text "<error>", so a comparison with a path fails visibly instead
// of reading an unset buffer.
std::string NameOf(HMODULE hmod) {
    char buf[PATH_MAX];
    if (DosQueryModuleName(hmod, sizeof buf, buf) != NO_ERROR)
        return "<error>";
    return buf;
}

// RTLD_NOLOAD yields a handle only if the object is already in the process, but that handle counts
// as a use. Without the dlclose, the probe itself would keep the module loaded and the unload
// check in LoadLookUpAndFree would fail.
bool IsLoaded(const char *path) {
    void *h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST(DoscallsModules, LoadFailuresGiveCodesAndTheFailingName) {
    ScratchDir dir;
    const std::string text = dir.Write("notelf.so", "this is not an ELF object\n");
    // A directory with a module's suffix: it exists, so the expected code is access denied and not
    // file not found.
    mkdir(dir.File("adir.so").c_str(), 0755);
    struct Case {
        const char *what;
        std::string name;
        APIRET rc;
        std::string failed; // expected in the name buffer
    } cases[] = {
        {"missing file", dir.File("missing.so"), ERROR_FILE_NOT_FOUND, dir.File("missing.so")},
        {"missing directory", dir.File("nodir/missing.so"), ERROR_PATH_NOT_FOUND,
         dir.File("nodir/missing.so")},
        {"bare name not on the library path", "kymo_no_such_module", ERROR_FILE_NOT_FOUND,
         "kymo_no_such_module"},
        {"not an ELF object", text, ERROR_BAD_EXE_FORMAT, text},
        {"a directory", dir.File("adir.so"), ERROR_ACCESS_DENIED, dir.File("adir.so")},
        {"unresolved import", DOSCALLS_TESTUNDEF, ERROR_PROC_NOT_FOUND, DOSCALLS_TESTUNDEF},
        {"empty name", "", ERROR_FILE_NOT_FOUND, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char failed[512];
        // The filler shows whether the buffer was written at all. For the empty name the expected
        // "" means that a NUL was stored in the first byte.
        std::memset(failed, 'S', sizeof failed);
        HMODULE hmod = 0xDEADBEEF;
        EXPECT_EQ(DosLoadModule(failed, sizeof failed, c.name.c_str(), &hmod), c.rc);
        EXPECT_EQ(hmod, 0xDEADBEEFu) << "handle written on failure";
        EXPECT_STREQ(failed, c.failed.c_str());
    }
}

TEST(DoscallsModules, FailingNameIsTruncatedToTheBuffer) {
    char failed[8];
    std::memset(failed, 'S', sizeof failed);
    HMODULE hmod = 0;
    // A size of 5 leaves room for four characters and the NUL, hence "/non"; failed[5] is the
    // first byte beyond the stated size.
    EXPECT_EQ(DosLoadModule(failed, 5, "/nonexistent-kymo/abcdefgh.so", &hmod),
              ERROR_PATH_NOT_FOUND);
    EXPECT_STREQ(failed, "/non");
    EXPECT_EQ(failed[5], 'S') << "wrote past cbName";
    std::memset(failed, 'S', sizeof failed);
    // With size 0 not even a terminating NUL may be written. The load error is still the one
    // returned.
    EXPECT_EQ(DosLoadModule(failed, 0, "/nonexistent-kymo/x.so", &hmod), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(failed[0], 'S') << "wrote into a buffer of 0 bytes";
    // A null name buffer is accepted even with a nonzero size, and the caller still gets the
    // reason for the failure.
    EXPECT_EQ(DosLoadModule(nullptr, 100, "/nonexistent-kymo/x.so", &hmod), ERROR_PATH_NOT_FOUND);
}

TEST(DoscallsModules, NullArguments) {
    HMODULE hmod = 0;
    PFN pfn = nullptr;
    char buf[64];
    EXPECT_EQ(DosLoadModule(nullptr, 0, nullptr, &hmod), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosLoadModule(nullptr, 0, DOSCALLS_TESTMOD, nullptr), ERROR_INVALID_PARAMETER);
    // A valid handle, so that the null argument is the only thing wrong in the calls that use it.
    const HMODULE exe = DrvQueryExecutableModule();
    EXPECT_EQ(DosQueryProcAddr(exe, 0, nullptr, &pfn), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryProcAddr(exe, 0, "DoscallsTestExported", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryModuleName(exe, sizeof buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryModuleHandle(nullptr, &hmod), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryModuleHandle("libdoscalls.so", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DrvHideProcName(exe, nullptr));
    EXPECT_EQ(DrvModuleFromAddress(nullptr), 0u);
}

TEST(DoscallsModules, BadHandles) {
    // The test relies on none of these values having been issued as a handle in this process.
    const HMODULE bad[] = {0, 1, 0xFFFFFFFF, 0x12345678};
    for (HMODULE h : bad) {
        SCOPED_TRACE(h);
        char buf[64] = "sentinel";
        PFN pfn = nullptr;
        EXPECT_EQ(DosQueryModuleName(h, sizeof buf, buf), ERROR_INVALID_HANDLE);
        EXPECT_STREQ(buf, "sentinel");
        EXPECT_EQ(DosQueryProcAddr(h, 0, "TestModAnswer", &pfn), ERROR_INVALID_HANDLE);
        EXPECT_EQ(pfn, nullptr);
        EXPECT_EQ(DosFreeModule(h), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(DrvHideProcName(h, "TestModAnswer"));
    }
}

TEST(DoscallsModules, LoadLookUpAndFree) {
    // The unload checks below mean something only if nobody else holds the module, so each test
    // that loads it must also free it.
    ASSERT_FALSE(IsLoaded(DOSCALLS_TESTMOD));
    HMODULE hmod = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, DOSCALLS_TESTMOD, &hmod), NO_ERROR);
    EXPECT_NE(hmod, 0u);
    EXPECT_EQ(NameOf(hmod), DOSCALLS_TESTMOD);

    struct Lookup {
        const char *name;
        APIRET rc;
    } lookups[] = {
        {"TestModAnswer", NO_ERROR},
        {"TestModTwice", NO_ERROR},
        {"TestModInternal", ERROR_PROC_NOT_FOUND}, // not exported
        {"DosBeep", ERROR_PROC_NOT_FOUND},         // exported by a dependency, not by the module
        {"testmodanswer", ERROR_PROC_NOT_FOUND},   // names are case-sensitive
        {"", ERROR_PROC_NOT_FOUND},
    };
    for (const Lookup &l : lookups) {
        SCOPED_TRACE(l.name);
        // A marker that is never called; it only shows whether a failed lookup stored something.
        PFN pfn = reinterpret_cast<PFN>(0x1234);
        EXPECT_EQ(DosQueryProcAddr(hmod, 0, l.name, &pfn), l.rc);
        if (l.rc != NO_ERROR) {
            EXPECT_EQ(pfn, reinterpret_cast<PFN>(0x1234)) << "result written on failure";
        }
    }
    PFN answer = nullptr, twice = nullptr;
    ASSERT_EQ(DosQueryProcAddr(hmod, 0, "TestModAnswer", &answer), NO_ERROR);
    ASSERT_EQ(DosQueryProcAddr(hmod, 0, "TestModTwice", &twice), NO_ERROR);
    EXPECT_EQ(answer(), 42);
    // PFN has another signature than this function, so the pointer is cast to the type it is
    // called with. The step through void (*)() is the generic form that GCC accepts without a
    // function-cast warning. 21 doubled gives 42.
    EXPECT_EQ(reinterpret_cast<int (*)(int)>(reinterpret_cast<void (*)()>(twice))(21), 42);
    PFN pfn = nullptr;
    // A nonzero ordinal is refused even though the name beside it is valid, which is why the other
    // lookups pass 0.
    EXPECT_EQ(DosQueryProcAddr(hmod, 1, "TestModAnswer", &pfn), ERROR_INVALID_ORDINAL);

    // Loading again: the same handle, one more use; the module stays until the last free.
    HMODULE again = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, DOSCALLS_TESTMOD, &again), NO_ERROR);
    EXPECT_EQ(again, hmod);
    EXPECT_EQ(DrvModuleFromAddress(reinterpret_cast<const void *>(answer)), hmod);
    // Two loads were made, so this free leaves one use: the module stays mapped and the handle
    // still works. The next free ends the last use and invalidates the handle.
    EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
    EXPECT_TRUE(IsLoaded(DOSCALLS_TESTMOD));
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, "TestModAnswer", &pfn), NO_ERROR);
    EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
    EXPECT_FALSE(IsLoaded(DOSCALLS_TESTMOD)) << "last free did not unload";
    EXPECT_EQ(DosFreeModule(hmod), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, "TestModAnswer", &pfn), ERROR_INVALID_HANDLE);

    // A new load gets a new handle: the old one stays invalid.
    HMODULE third = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, DOSCALLS_TESTMOD, &third), NO_ERROR);
    // If the number were used again at once, a caller holding the stale handle would silently
    // reach the new load.
    EXPECT_NE(third, hmod);
    char buf[16];
    EXPECT_EQ(DosQueryModuleName(hmod, sizeof buf, buf), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFreeModule(third), NO_ERROR);
}

TEST(DoscallsModules, HiddenNameIsNotFound) {
    HMODULE hmod = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, DOSCALLS_TESTMOD, &hmod), NO_ERROR);
    PFN pfn = nullptr;
    ASSERT_EQ(DosQueryProcAddr(hmod, 0, "TestModTwice", &pfn), NO_ERROR);
    // The name was found just before, so the failed lookup that follows can only come from the
    // hiding.
    EXPECT_TRUE(DrvHideProcName(hmod, "TestModTwice"));
    // Cleared because the successful lookup above filled it; otherwise the null check below would
    // fail.
    pfn = nullptr;
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, "TestModTwice", &pfn), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(pfn, nullptr);
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, "TestModAnswer", &pfn), NO_ERROR) << "other names stay";
    // Drops the only use, so that LoadLookUpAndFree finds the module unloaded whichever test runs
    // first.
    EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
}

TEST(DoscallsModules, ExecutableHandle) {
    const HMODULE exe = DrvQueryExecutableModule();
    ASSERT_NE(exe, 0u);
    EXPECT_EQ(DrvQueryExecutableModule(), exe);
    EXPECT_EQ(NameOf(exe), ExePath());
    // The way back from an address must give the same handle as the direct query, not a second one
    // for the same file.
    EXPECT_EQ(DrvModuleFromAddress(reinterpret_cast<const void *>(&DoscallsTestExported)), exe);

    PFN pfn = nullptr;
    ASSERT_EQ(DosQueryProcAddr(exe, 0, "DoscallsTestExported", &pfn), NO_ERROR);
    EXPECT_EQ(pfn(), 5);
    // A plain dlsym on the main program's handle also searches the libraries it depends on. Here
    // only names defined by the executable itself may be found.
    EXPECT_EQ(DosQueryProcAddr(exe, 0, "DosBeep", &pfn), ERROR_PROC_NOT_FOUND)
        << "found in a library";
    EXPECT_EQ(DosQueryProcAddr(exe, 0, "printf", &pfn), ERROR_PROC_NOT_FOUND) << "found in libc";

    ASSERT_EQ(DosQueryProcAddr(exe, 0, "DoscallsTestHideMe", &pfn), NO_ERROR);
    EXPECT_TRUE(DrvHideProcName(exe, "DoscallsTestHideMe"));
    EXPECT_EQ(DosQueryProcAddr(exe, 0, "DoscallsTestHideMe", &pfn), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(DosQueryProcAddr(exe, 0, "DoscallsTestExported", &pfn), NO_ERROR);

    EXPECT_EQ(DosFreeModule(exe), ERROR_INVALID_ACCESS) << "the executable cannot be freed";
    EXPECT_EQ(DrvQueryExecutableModule(), exe);
}

TEST(DoscallsModules, ModuleNameBufferSizes) {
    const HMODULE exe = DrvQueryExecutableModule();
    const std::string path = ExePath();
    // Eight bytes more than the path: one for the NUL, the rest to show a write beyond the stated
    // size.
    std::string buf(path.size() + 8, 'S');
    // Exactly the path and its NUL fits.
    EXPECT_EQ(DosQueryModuleName(exe, static_cast<ULONG>(path.size() + 1), buf.data()), NO_ERROR);
    EXPECT_STREQ(buf.c_str(), path.c_str());
    // This is the byte just after the NUL. For a path of 4 characters, size 5 fits, index 4 holds
    // the NUL and index 5 must keep its filler.
    EXPECT_EQ(buf[path.size() + 1], 'S');
    // One byte less: an error, and the buffer is left as it was.
    std::fill(buf.begin(), buf.end(), 'S');
    // The size must count the NUL. Unlike the failing name of DosLoadModule, a module name is not
    // cut to fit.
    EXPECT_EQ(DosQueryModuleName(exe, static_cast<ULONG>(path.size()), buf.data()),
              ERROR_BAD_LENGTH);
    EXPECT_EQ(buf, std::string(path.size() + 8, 'S'));
    EXPECT_EQ(DosQueryModuleName(exe, 0, buf.data()), ERROR_BAD_LENGTH);
}

TEST(DoscallsModules, HandlesFromAddressesAndNames) {
    const HMODULE lib = DrvModuleFromAddress(reinterpret_cast<const void *>(&DosBeep));
    ASSERT_NE(lib, 0u);
    // The executable refers to DosBeep too, but the address must lead to the library that defines
    // it.
    EXPECT_NE(lib, DrvQueryExecutableModule());
    const std::string name = NameOf(lib);
    // The file the loader opened: the library's versioned name (its SONAME).
    EXPECT_EQ(name.substr(name.rfind('/') + 1), "libdoscalls.so." DOSCALLS_SOVERSION);
    EXPECT_EQ(name.front(), '/');
    EXPECT_EQ(DrvModuleFromAddress(reinterpret_cast<const void *>(&DosOpen)), lib)
        << "one handle a module";
    EXPECT_EQ(DosFreeModule(lib), ERROR_INVALID_ACCESS) << "not loaded by DosLoadModule";

    int onStack = 0;
    // A stack address lies in no module, and the answer is 0 as for a null pointer.
    EXPECT_EQ(DrvModuleFromAddress(&onStack), 0u);

    // Rows that fail expect 0xBEEF, the value h starts with, so they also check that nothing is
    // stored. A bare name matches without its suffix and in either case, but a cut suffix
    // ("libdoscalls.s") or an added one (".x") does not, and a name with a directory must be the
    // right path.
    struct Case {
        const char *name;
        APIRET rc;
        HMODULE expected;
    } cases[] = {
        {"libdoscalls.so", NO_ERROR, lib},
        {"libdoscalls.so." DOSCALLS_SOVERSION, NO_ERROR, lib},
        {"libdoscalls.so.x", ERROR_MOD_NOT_FOUND, 0xBEEF},
        {"libdoscalls.s", ERROR_MOD_NOT_FOUND, 0xBEEF},
        {"libdoscalls", NO_ERROR, lib},
        {"LIBDOSCALLS", NO_ERROR, lib},
        {name.c_str(), NO_ERROR, lib},
        {"doscalls_tests", NO_ERROR, DrvQueryExecutableModule()},
        {"kymo_not_loaded", ERROR_MOD_NOT_FOUND, 0xBEEF},
        {"/nonexistent/libdoscalls.so", ERROR_MOD_NOT_FOUND, 0xBEEF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HMODULE h = 0xBEEF;
        EXPECT_EQ(DosQueryModuleHandle(c.name, &h), c.rc);
        EXPECT_EQ(h, c.expected);
    }
}

TEST(DoscallsModules, LoadByBareNameFindsLibPrefix) {
    // libdoscalls.so lies on the run path of this executable, so the bare name finds it.
    HMODULE hmod = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, "doscalls", &hmod), NO_ERROR);
    // Loading a library that is already in the process gives the handle its addresses give, not a
    // new one.
    EXPECT_EQ(hmod, DrvModuleFromAddress(reinterpret_cast<const void *>(&DosBeep)));
    // This free succeeds because it pairs with the load above. HandlesFromAddressesAndNames
    // expects the same library to be refused when no such load is open, so a use left over here
    // would disturb that test.
    EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
}

} // namespace
