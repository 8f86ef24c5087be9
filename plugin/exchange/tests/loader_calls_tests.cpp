// loader_calls_tests.cpp: the Control Program calls of the bitmap file loader, seen through
// DosQueryPathInfo, DosOpen, DosQueryFileInfo, DosRead and DosClose of this program, which
// record each call of the loader and hand it on to doscalls, or fail it with a chosen code:
// their order and arguments, the code of each failed call, and the file closed on every path.
#include "support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace exchange_test;

namespace {

enum class Call { PathInfo, Open, FileInfo, Read, Close };

struct CallSeen {
    Call call;
    ULONG a = 0; // PathInfo/FileInfo: level; Open: open flags; Read: bytes asked for
    ULONG b = 0; // Open: open mode
    bool operator==(const CallSeen &) const = default;
};

struct Injection {
    bool active = false;
    Call failing = Call::Close;
    APIRET code = 0;        // 0: nothing fails
    ULONG pathInfoSize = 0; // when not 0: the size DosQueryPathInfo reports instead
    std::vector<CallSeen> seen;
};

Injection gInjection;

template <typename Fn> Fn Next(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool Fails(Call call) {
    return gInjection.active && gInjection.code != 0 && gInjection.failing == call;
}

void Seen(Call call, ULONG a = 0, ULONG b = 0) {
    if (gInjection.active)
        gInjection.seen.push_back({call, a, b});
}

} // namespace

OS2_EXTERN_C_BEGIN

APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                 ULONG cbInfoBuf) {
    static auto next = Next<APIRET (*)(PCSZ, ULONG, PVOID, ULONG)>("DosQueryPathInfo");
    Seen(Call::PathInfo, ulInfoLevel);
    if (Fails(Call::PathInfo))
        return gInjection.code;
    APIRET rc = next(pszPathName, ulInfoLevel, pInfoBuf, cbInfoBuf);
    if (rc == NO_ERROR && gInjection.active && gInjection.pathInfoSize &&
        ulInfoLevel == FIL_STANDARD)
        static_cast<FILESTATUS3 *>(pInfoBuf)->cbFile = gInjection.pathInfoSize;
    return rc;
}

APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
                        ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
    static auto next =
        Next<APIRET (*)(PCSZ, PHFILE, PULONG, ULONG, ULONG, ULONG, ULONG, PEAOP2)>("DosOpen");
    Seen(Call::Open, fsOpenFlags, fsOpenMode);
    if (Fails(Call::Open))
        return gInjection.code;
    return next(pszFileName, phf, pulAction, cbFile, ulAttribute, fsOpenFlags, fsOpenMode, peaop2);
}

APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    static auto next = Next<APIRET (*)(HFILE, ULONG, PVOID, ULONG)>("DosQueryFileInfo");
    Seen(Call::FileInfo, ulInfoLevel);
    if (Fails(Call::FileInfo))
        return gInjection.code;
    return next(hf, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    static auto next = Next<APIRET (*)(HFILE, PVOID, ULONG, PULONG)>("DosRead");
    Seen(Call::Read, cbRead);
    if (Fails(Call::Read))
        return gInjection.code;
    return next(hFile, pBuffer, cbRead, pcbActual);
}

APIRET APIENTRY DosClose(HFILE hFile) {
    static auto next = Next<APIRET (*)(HFILE)>("DosClose");
    Seen(Call::Close);
    return next(hFile);
}

OS2_EXTERN_C_END

namespace {

// 2 x 2 pels, 4 bpp, 12-byte header, 16-colour palette, pels at 74: 82 bytes.
// clang-format off
constexpr BYTE kSmall[] = {'B', 'M', LE32(82), LE16(0), LE16(0), LE32(74), LE32(12), LE16(2),
                           LE16(2), LE16(1), LE16(4),
                           0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0,
                           0x12, 0, 0, 0, 0x30, 0, 0, 0};
// clang-format on
static_assert(sizeof kSmall == 82);

constexpr HBITMAP kSentinel = 0x5EB7;
constexpr ULONG kOpenFlags = 0x0001; // open if it exists, fail if new
constexpr ULONG kOpenMode = 0x20A0;  // read-only, deny write, not inherited, fail on error

const std::vector<CallSeen> kAllCalls = {{Call::PathInfo, FIL_STANDARD},
                                         {Call::Open, kOpenFlags, kOpenMode},
                                         {Call::FileInfo, FIL_STANDARD},
                                         {Call::Read, sizeof kSmall},
                                         {Call::Close}};

struct LoadSeen {
    APIRET rc;
    HBITMAP hbm;
    std::vector<CallSeen> calls;
};

LoadSeen LoadWith(const std::string &path, Call failing, APIRET code, ULONG pathInfoSize = 0) {
    HPS hps = MemoryPS();
    gInjection = Injection{true, failing, code, pathInfoSize, {}};
    LoadSeen out = {0, kSentinel, {}};
    out.rc = RwgtLoadBitmapFile(&out.hbm, hps, path.c_str());
    out.calls = gInjection.seen;
    gInjection = Injection{};
    return out;
}

TEST(ExchangeLoaderCalls, ASuccessfulLoadOpensReadsAndClosesOnce) {
    std::string path = WriteScratchFile("calls.bmp", kSmall);
    LoadSeen out = LoadWith(path, Call::Close, 0);
    EXPECT_EQ(out.rc, 0u);
    EXPECT_EQ(out.calls, kAllCalls);
    EXPECT_EQ(ShapeOf(out.hbm), (BitmapShape{2, 2, 4}));
    GpiDeleteBitmap(out.hbm);
}

struct FailureCase {
    const char *name;
    Call failing;
    APIRET code;
    size_t callsMade; // the first calls of kAllCalls that are made, before the close (if any)
    bool closes;
};

const FailureCase kFailureCases[] = {
    {"path query", Call::PathInfo, ERROR_PATH_NOT_FOUND, 1, false},
    {"open", Call::Open, ERROR_SHARING_VIOLATION, 2, false},
    {"open without memory", Call::Open, ERROR_NOT_ENOUGH_MEMORY, 2, false},
    {"file information", Call::FileInfo, ERROR_INVALID_HANDLE, 3, true},
    {"read", Call::Read, ERROR_READ_FAULT, 4, true},
    {"read, access denied", Call::Read, ERROR_ACCESS_DENIED, 4, true},
};

TEST(ExchangeLoaderCalls, AFailedCallEndsTheLoadWithItsCode) {
    std::string path = WriteScratchFile("calls.bmp", kSmall);
    for (const FailureCase &c : kFailureCases) {
        SCOPED_TRACE(c.name);
        LoadSeen out = LoadWith(path, c.failing, c.code);
        EXPECT_EQ(out.rc, c.code);
        EXPECT_EQ(out.hbm, kSentinel);
        std::vector<CallSeen> expected(kAllCalls.begin(), kAllCalls.begin() + c.callsMade);
        if (c.closes)
            expected.push_back({Call::Close});
        EXPECT_EQ(out.calls, expected);
    }
}

TEST(ExchangeLoaderCalls, TheSizeOfTheOpenFileIsTheOneRead) {
    // The path query says 1 byte; the open file has 82, and all of them are read.
    std::string path = WriteScratchFile("calls.bmp", kSmall);
    LoadSeen out = LoadWith(path, Call::Close, 0, 1);
    EXPECT_EQ(out.rc, 0u);
    EXPECT_EQ(out.calls, kAllCalls);
    EXPECT_EQ(ShapeOf(out.hbm), (BitmapShape{2, 2, 4}));
    GpiDeleteBitmap(out.hbm);
}

TEST(ExchangeLoaderCalls, MissingArgumentsCallNothing) {
    std::string path = WriteScratchFile("calls.bmp", kSmall);
    HBITMAP hbm = kSentinel;
    HPS hps = MemoryPS();
    gInjection = Injection{true, Call::Close, 0, 0, {}};
    EXPECT_EQ(RwgtLoadBitmapFile(NULL, hps, path.c_str()), 87u);
    EXPECT_EQ(RwgtLoadBitmapFile(&hbm, NULLHANDLE, path.c_str()), 87u);
    EXPECT_EQ(RwgtLoadBitmapFile(&hbm, hps, NULL), 87u);
    EXPECT_TRUE(gInjection.seen.empty());
    gInjection = Injection{};
    EXPECT_EQ(hbm, kSentinel);
}

// A file longer than 64 MiB is not read, whatever it begins with: a valid bitmap made longer
// with a hole (no disk is used). The path query's size alone keeps it closed; a file that the
// path query calls small but that is long once open is closed unread.
TEST(ExchangeLoaderCalls, AFileLongerThan64MiBIsNotRead) {
    struct Case {
        const char *name;
        off_t size;
        ULONG pathInfoSize; // 0: the file's own size
        std::vector<CallSeen> calls;
        bool bitmap;
    };
    const off_t limit = 64l * 1024 * 1024;
    const std::vector<Case> cases{
        {"2 GiB", 2048l * 1024 * 1024, 0, {{Call::PathInfo, FIL_STANDARD}}, false},
        {"one byte past the limit", limit + 1, 0, {{Call::PathInfo, FIL_STANDARD}}, false},
        {"long once open",
         2048l * 1024 * 1024,
         sizeof kSmall,
         {{Call::PathInfo, FIL_STANDARD},
          {Call::Open, kOpenFlags, kOpenMode},
          {Call::FileInfo, FIL_STANDARD},
          {Call::Close}},
         false},
        {"at the limit",
         limit,
         0,
         {{Call::PathInfo, FIL_STANDARD},
          {Call::Open, kOpenFlags, kOpenMode},
          {Call::FileInfo, FIL_STANDARD},
          {Call::Read, static_cast<ULONG>(limit)},
          {Call::Close}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteScratchFile("long.bmp", kSmall);
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        LoadSeen out = LoadWith(path, Call::Close, 0, c.pathInfoSize);
        EXPECT_EQ(out.rc, 0u);
        EXPECT_EQ(out.calls, c.calls);
        if (c.bitmap) {
            EXPECT_EQ(ShapeOf(out.hbm), (BitmapShape{2, 2, 4}));
            GpiDeleteBitmap(out.hbm);
        } else {
            EXPECT_EQ(out.hbm, kSentinel) << "counts as a file of another kind";
        }
        unlink(path.c_str());
    }
}

} // namespace
