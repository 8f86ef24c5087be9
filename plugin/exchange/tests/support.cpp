// support.cpp: the shared set-up of the exchange tests and the module-wide values that the
// exchange sources use (the tests link those sources, not the whole module).
#include "support.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

// Module-wide state that the exits and the picture loader read. The colour parser stands in
// for the host's: six hexadecimal digits RRGGBB, anything else gives -2.
HMODULE ModuleHandle = NULLHANDLE;
HAB ModuleAnchor = NULLHANDLE;

namespace {
// Accumulates the digits from the left, so "FF8000" gives 0xFF8000 and lower case gives the same
// value. An empty text runs no loop step and ends with -2, because digits is still 0.
LONG EXPENTRY TestParseColor(PCSZ pcszColor) {
    ULONG value = 0;
    int digits = 0;
    for (; *pcszColor; ++pcszColor, ++digits) {
        char c = *pcszColor;
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        // A seventh digit is refused before it is added, so value stays within 24 bits and no
        // colour can turn out negative and be taken for -2.
        if (d < 0 || digits == 6)
            return -2;
        value = value * 16 + ULONG(d);
    }
    return digits == 6 ? LONG(value) : -2;
}
} // namespace

PCTRPARSECOLORSTRING pctrParseColorString = TestParseColor;

namespace exchange_test {

// The static initialiser runs once, on the first call. It also sets ModuleAnchor, which stays
// NULLHANDLE until a test has called this function or MemoryPS.
HAB Anchor() {
    static HAB hab = [] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        ModuleAnchor = h;
        return h;
    }();
    return hab;
}

HPS MemoryPS() {
    static HPS hps = [] {
        HAB hab = Anchor();
        HDC hdc = DevOpenDC(hab, OD_MEMORY, "*", 0, NULL, NULLHANDLE);
        SIZEL sizl = {0, 0};
        return GpiCreatePS(hab, hdc, &sizl, PU_PELS | GPIA_ASSOC);
    }();
    return hps;
}

std::filesystem::path ScratchDir() {
    static std::filesystem::path dir = [] {
        // The process id keeps test programs that run at the same time out of each other's files.
        // A directory left by an earlier process with the same id is emptied first.
        auto d = std::filesystem::temp_directory_path() /
                 ("quavlet_exchange_" + std::to_string(getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string WriteScratchFile(const std::string &name, std::span<const BYTE> bytes) {
    std::string path = (ScratchDir() / name).string();
    // An existing file of that name is replaced. The stream closes on return, so its buffer is
    // flushed before the caller opens the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::string WriteScratchFile(const std::string &name, const std::string &text) {
    return WriteScratchFile(
        name, std::span<const BYTE>(reinterpret_cast<const BYTE *>(text.data()), text.size()));
}

std::vector<BYTE> ReadFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators skip no white space, so each byte arrives unchanged. A file that
    // cannot be opened gives an empty vector.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A null handle or a failed query gives the default shape, which Describe shows as 0x0@0.
BitmapShape ShapeOf(HBITMAP hbm) {
    BITMAPINFOHEADER bmp = {};
    // The query reads cbFix to learn which header layout it is to fill, so it is set before the
    // call.
    bmp.cbFix = sizeof bmp;
    BitmapShape shape;
    if (hbm && GpiQueryBitmapParameters(hbm, &bmp)) {
        shape.cx = bmp.cx;
        shape.cy = bmp.cy;
        shape.bitCount = bmp.cBitCount;
    }
    return shape;
}

std::string Describe(const BitmapShape &shape) {
    std::ostringstream s;
    s << shape.cx << "x" << shape.cy << "@" << shape.bitCount;
    return s.str();
}

std::string CorpusPath(const std::string &relative) {
    return std::string(KYMO_EXCHANGE_CORPUS) + "/" + relative;
}

} // namespace exchange_test
