// support.cpp: canvases, pel readers and failure snapshots of the graphics tests.
#include "support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pmgpitest {

// Outside a running test there is no test info and the name becomes "none". Parameterised tests
// have slashes in their names, which would otherwise be taken as folders, so they turn into
// underscores.
std::string FailurePng(const std::string &label) {
    std::filesystem::create_directories(PMGPI_FAILURE_DIR);
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    for (char &c : name)
        if (c == '/')
            c = '_';
    return std::string(PMGPI_FAILURE_DIR) + "/" + name + "." + label + ".png";
}

// The set orders points by x, then y, so its first element is the lowest pel of the leftmost
// matching column.
PointSet PelReader::PelsOf(ULONG rgb) const {
    PointSet out;
    for (LONG y = 0; y < Height(); ++y)
        for (LONG x = 0; x < Width(); ++x)
            if (Pel(x, y) == rgb)
                out.insert({x, y});
    return out;
}

PointSet PelReader::PelsNot(ULONG rgb) const {
    PointSet out;
    for (LONG y = 0; y < Height(); ++y)
        for (LONG x = 0; x < Width(); ++x)
            if (Pel(x, y) != rgb)
                out.insert({x, y});
    return out;
}

InkBox PelReader::BoxNot(ULONG background) const {
    InkBox box;
    for (LONG y = 0; y < Height(); ++y)
        for (LONG x = 0; x < Width(); ++x) {
            if (Pel(x, y) == background)
                continue;
            // The first pel found seeds all four edges. Starting from the default zeros would drag
            // left and bottom to 0: a lone pel at (7, 3) must give 7..7 by 3..3.
            if (box.empty) {
                box = InkBox{false, x, y, x, y};
                continue;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
        }
    return box;
}

// HasFailure covers the whole running test, so each canvas destroyed after a failure leaves a
// picture, not just the one that was being checked. The derived destructors call this themselves
// because surface() is pure virtual here and their surface must still exist.
void PelReader::SnapshotIfFailed(const std::string &label) const {
    if (!::testing::Test::HasFailure() || !surface())
        return;
    const std::string path = FailurePng(label);
    if (gpi::WritePng(surface(), RECTL{0, 0, Width(), Height()}, path.c_str()))
        std::fprintf(stderr, "picture of the failure: %s\n", path.c_str());
}

Canvas::Canvas(LONG cx, LONG cy, ULONG fill, bool rgb, std::string label)
    : label_(std::move(label)) {
    hdc_ = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{0, 0};
    hps_ = GpiCreatePS(0, hdc_, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    BITMAPINFOHEADER2 h{};
    // 16 bytes cover just cbFix, cx, cy, cPlanes and cBitCount (4 + 4 + 4 + 2 + 2); the rest of
    // the structure is not part of the header passed.
    h.cbFix = 16;
    h.cx = ULONG(cx);
    h.cy = ULONG(cy);
    h.cPlanes = 1;
    h.cBitCount = 24;
    hbm_ = GpiCreateBitmap(hps_, &h, 0, nullptr, nullptr);
    // Has to come before Fill, which draws through the space and so needs the bitmap selected into
    // it.
    GpiSetBitmap(hps_, hbm_);
    Fill(fill);
    if (rgb)
        GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr);
}

// The snapshot needs the bitmap alive, so it comes first. The bitmap is then deselected before it
// is deleted, and the space goes before the device context it is associated with.
Canvas::~Canvas() {
    SnapshotIfFailed(label_);
    GpiSetBitmap(hps_, 0);
    GpiDeleteBitmap(hbm_);
    GpiDestroyPS(hps_);
    DevCloseDC(hdc_);
}

void Canvas::Fill(ULONG rgb) {
    // In RGB mode for the fill; the space's mode, colour and position are put back.
    LONG data[1] = {};
    // The first element of the colour data is the table's format, which decides below whether RGB
    // mode has to be undone.
    GpiQueryColorData(hps_, 1, data);
    const LONG color = GpiQueryColor(hps_);
    POINTL keep{};
    GpiQueryCurrentPosition(hps_, &keep);
    GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps_, LONG(rgb));
    // GpiBox includes its corner, hence the - 1: a 100 x 20 canvas is filled from (0, 0) to (99,
    // 19).
    POINTL origin{0, 0}, corner{Width() - 1, Height() - 1};
    GpiMove(hps_, &origin);
    GpiBox(hps_, DRO_FILL, &corner, 0, 0);
    if (data[0] != LCOLF_RGB)
        GpiCreateLogColorTable(hps_, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
    // Restored after the table, since the saved value is an index or an RGB value depending on the
    // mode it was read in.
    GpiSetColor(hps_, color);
    GpiMove(hps_, &keep);
}

// The space is always put into RGB mode; a test that wants colour indices has to reset the table
// itself.
WindowCanvas::WindowCanvas(LONG cx, LONG cy, POINTL origin, RECTL clip, ULONG fill, PCSZ font,
                           std::string label)
    : label_(std::move(label)) {
    surface_ = gpi::CreateSurface(cx, cy, fill);
    hps_ = gpi::CreateWindowPS(surface_, origin, clip, font);
    GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr);
}

WindowCanvas::~WindowCanvas() {
    SnapshotIfFailed(label_);
    gpi::DestroyWindowPS(hps_);
    gpi::DestroySurface(surface_);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Hex(ULONG rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(rgb));
    return text;
}

std::string Describe(const PointSet &pels) {
    std::ostringstream out;
    size_t n = 0;
    for (const Point &p : pels) {
        // Prints at most 40 points; on reaching the 41st it writes the total instead and stops,
        // which keeps failure messages readable.
        if (n++ == 40) {
            out << " ... (" << pels.size() << " in all)";
            break;
        }
        out << " (" << p.first << "," << p.second << ")";
    }
    return pels.empty() ? " none" : out.str();
}

} // namespace pmgpitest
