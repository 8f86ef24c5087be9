// lookup_test.cpp: DosGetResource, DosQueryResourceSize and DosFreeResource on a module built
// with kymo_add_resources and loaded with DosLoadModule, and on the test program itself.
#include "testutil.h"

#include <os2.h>

#include "data/lookup.h"

using namespace rctest;

namespace {

// Looks resources up through the Dos calls and compares contents, sizes and error codes. The
// fixture loads the test module before each of its tests and frees it afterwards; get() asks for
// address and size separately and joins them into a byte copy that no longer depends on the
// module. The remaining tests need no fixture, because they use the executable itself or a module
// that carries no resources.
class RcLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        char failed[260] = "";
        ASSERT_EQ(DosLoadModule(failed, sizeof failed, RC_TESTMOD, &hmod), NO_ERROR) << failed;
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp has failed, and there may be no module to
        // free then.
        if (hmod)
            DosFreeModule(hmod);
    }
    Bytes get(ULONG type, ULONG id) {
        PVOID pv = nullptr;
        ULONG cb = 0;
        EXPECT_EQ(DosGetResource(hmod, type, id, &pv), NO_ERROR) << type << "/" << id;
        EXPECT_EQ(DosQueryResourceSize(hmod, type, id, &cb), NO_ERROR) << type << "/" << id;
        // The failures above are not fatal, so this keeps a lookup without an address from being
        // read through null.
        if (!pv)
            return {};
        const auto *p = static_cast<const std::uint8_t *>(pv);
        return Bytes(p, p + cb);
    }
    HMODULE hmod = NULLHANDLE;
};

// What the module carries is exactly what kymorc makes of its script.
TEST_F(RcLookup, ModuleCarriesWhatTheScriptCompilesTo) {
    kymorc::Options opts;
    opts.cpp = KYMO_C_COMPILER;
    opts.includeDirs.push_back(KYMO_OS2_INCLUDE);
    kymorc::Result r = kymorc::compileFile(RC_TESTDATA "/lookup.rc", opts);
    ASSERT_TRUE(r.ok) << r.diagnostics;
    ResourceMap expected = readBlob(r.blob);
    // A fixed count keeps the loop below from passing on an empty or incomplete map.
    ASSERT_EQ(expected.size(), 8u);
    for (const auto &[key, bytes] : expected)
        EXPECT_EQ(hex(get(key.first, key.second)), hex(bytes)) << key.first << "/" << key.second;
    // The loop compares the compiler's output with the same compiler's output inside the module,
    // so a mistake common to both would go unseen. These checks use expected values written out by
    // hand or read from the source bitmap.
    EXPECT_EQ(get(RT_STRING, IDS_LOWEST), text("lowest"));
    EXPECT_EQ(get(RT_STRING, IDS_HIGHEST), text("highest"));
    EXPECT_EQ(get(RT_STRING, IDS_CP437), text("Gr\x81\xE1"
                                              "e \x82"));
    EXPECT_EQ(get(RT_STRING, IDS_EMPTY), text(""));
    const std::string bmp = readFile(RC_TESTDATA "/onebit.bmp");
    EXPECT_EQ(get(RT_BITMAP, IDB_ONEBIT), Bytes(bmp.begin(), bmp.end()));
    Bytes dlg = get(RT_DIALOG, IDD_TEST);
    ASSERT_GE(dlg.size(), 14u);
    // The first two bytes hold the template's own size, low byte first: 2C 01 would be 0x2C +
    // 0x100 = 300.
    EXPECT_EQ(dlg[0] | (dlg[1] << 8), static_cast<int>(dlg.size())); // cbTemplate
}

// One lookup tried with both calls, which must return the same code. With nullOut set, each call
// gets a null pointer in place of its output variable.
struct ErrorCase {
    const char *name;
    bool realModule; // else the handle names no module
    ULONG type, id;
    bool nullOut;
    APIRET expected;
};

TEST_F(RcLookup, ErrorCodes) {
    // The id 0x10000 + 1000 would turn into the existing id 1000 if it were cut to 16 bits, so it
    // must be refused at full width. The missing type uses id 1000 too, which exists as a string
    // and as a dialog, so type and id have to match together.
    const ErrorCase cases[] = {
        {"found", true, RT_STRING, IDS_TITLE, false, NO_ERROR},
        {"null output", true, RT_STRING, IDS_TITLE, true, ERROR_INVALID_PARAMETER},
        {"missing id", true, RT_STRING, 4711, false, ERROR_RESOURCE_NOT_FOUND},
        {"missing type", true, RT_MENU, IDD_TEST, false, ERROR_RESOURCE_NOT_FOUND},
        {"id above 16 bits", true, RT_STRING, 0x10000 + IDS_TITLE, false, ERROR_RESOURCE_NOT_FOUND},
        {"no such module", false, RT_STRING, IDS_TITLE, false, ERROR_INVALID_HANDLE},
    };
    for (const auto &c : cases) {
        HMODULE h = c.realModule ? hmod : 0x7FFF1234;
        // Both outputs start with values no lookup would deliver, so a failing call that writes to
        // them is noticed.
        int sentinel = 0;
        PVOID pv = &sentinel;
        ULONG cb = 0xA5A5A5A5;
        APIRET got = DosGetResource(h, c.type, c.id, c.nullOut ? nullptr : &pv);
        EXPECT_EQ(got, c.expected) << c.name;
        APIRET gotSize = DosQueryResourceSize(h, c.type, c.id, c.nullOut ? nullptr : &cb);
        EXPECT_EQ(gotSize, c.expected) << c.name << " (size)";
        if (c.expected != NO_ERROR) {
            EXPECT_EQ(pv, &sentinel) << c.name << ": output untouched";
            EXPECT_EQ(cb, 0xA5A5A5A5u) << c.name << ": size untouched";
        }
    }
}

TEST_F(RcLookup, SameAddressEveryTimeAndFreeResource) {
    PVOID a = nullptr, b = nullptr;
    ASSERT_EQ(DosGetResource(hmod, RT_STRING, IDS_TITLE, &a), NO_ERROR);
    ASSERT_EQ(DosGetResource(hmod, RT_STRING, IDS_TITLE, &b), NO_ERROR);
    EXPECT_EQ(a, b);
    // Freeing does not take the memory away: the second pointer to the same resource is still read
    // on the next line.
    EXPECT_EQ(DosFreeResource(a), NO_ERROR);
    EXPECT_STREQ(static_cast<const char *>(b), "REXX Kymo") << "still readable after the free";
    int local = 0;
    EXPECT_EQ(DosFreeResource(&local), ERROR_INVALID_ADDRESS);
    // Only the exact start address of a resource is accepted; one byte into it is already an
    // invalid address.
    EXPECT_EQ(DosFreeResource(static_cast<char *>(a) + 1), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosFreeResource(nullptr), ERROR_INVALID_ADDRESS);
}

TEST(RcLookupModules, NullHandleIsTheExecutable) {
    PVOID pv = nullptr;
    ASSERT_EQ(DosGetResource(NULLHANDLE, RT_STRING, 1, &pv), NO_ERROR);
    EXPECT_STREQ(static_cast<const char *>(pv), "executable");
    ULONG cb = 0;
    EXPECT_EQ(DosQueryResourceSize(NULLHANDLE, RT_STRING, 1, &cb), NO_ERROR);
    // The size includes the NUL: ten letters and one more byte.
    EXPECT_EQ(cb, 11u);
}

TEST(RcLookupModules, ModuleWithoutResources) {
    char failed[260] = "";
    HMODULE h = NULLHANDLE;
    // The module loads normally, so the lookup must answer \"not found\" and not complain about
    // the handle.
    ASSERT_EQ(DosLoadModule(failed, sizeof failed, RC_PLAINMOD, &h), NO_ERROR) << failed;
    PVOID pv = nullptr;
    EXPECT_EQ(DosGetResource(h, RT_STRING, 1, &pv), ERROR_RESOURCE_NOT_FOUND);
    DosFreeModule(h);
}

} // namespace
