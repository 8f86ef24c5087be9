// paint_bench.cpp: what one repaint of a 100 x 20 widget costs (a 1-pel frame, the copy of its
// 98 x 18 graph bitmap, one short text) and what rendering that graph costs (background and
// three series of 98 samples drawn with GpiMove/GpiLine), each part also alone.
#include <os2.h>

#include "internal/gpisurface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr LONG kCx = 100, kCy = 20, kW = kCx - 2, kH = kCy - 2;

// A 1024 x 768 screen with the widget's window space at (200, 0).
struct Screen {
    gpi::Surface *surface = gpi::CreateSurface(1024, 768, 0xC0C0C0);
    HPS hps =
        gpi::CreateWindowPS(surface, POINTL{200, 0}, RECTL{200, 0, 200 + kCx, kCy}, "9.WarpSans");
    Screen() { GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr); }
    ~Screen() {
        gpi::DestroyWindowPS(hps);
        gpi::DestroySurface(surface);
    }
};

// The graph's memory bitmap: a memory context, a space and a 98 x 18 bitmap selected.
struct Graph {
    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    HPS hps = 0;
    HBITMAP hbm = 0;
    Graph() {
        SIZEL size{kW, kH};
        hps = GpiCreatePS(0, hdc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        BITMAPINFOHEADER2 h{};
        h.cbFix = 16, h.cx = kW, h.cy = kH, h.cPlanes = 1, h.cBitCount = 24;
        hbm = GpiCreateBitmap(hps, &h, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    }
    ~Graph() {
        GpiSetBitmap(hps, 0);
        GpiDeleteBitmap(hbm);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
    }
};

// Three series as a sampling script might give them (0..100).
std::vector<LONG> Series(int k) {
    std::vector<LONG> v(kW);
    for (LONG x = 0; x < kW; ++x)
        v[size_t(x)] = LONG(50 + 45 * std::sin(0.13 * x + k * 2.1));
    return v;
}

void Frame(HPS hps) {
    // Left and top in the first colour, right and bottom in the second, corners included.
    POINTL ll{0, 0}, ul{0, kCy - 1}, ur{kCx - 1, kCy - 1}, lr{kCx - 1, 0};
    GpiSetColor(hps, 0x808080);
    GpiMove(hps, &ll);
    GpiLine(hps, &ul);
    GpiLine(hps, &ur);
    GpiSetColor(hps, 0xFFFFFF);
    GpiLine(hps, &lr);
    GpiLine(hps, &ll);
}

void CopyGraph(HPS hps, HBITMAP hbm) {
    gpi::DrawBitmapAt(hps, hbm, nullptr, POINTL{1, 1});
}

void Text(HPS hps) {
    RECTL r{1, 1, kCx - 1, kCy - 1};
    gpi::TextFormat f;
    f.hAlign = gpi::TextHAlign::Center;
    f.vAlign = gpi::TextVAlign::Center;
    gpi::DrawTextLine(hps, -1, "CPU 42%", &r, 0xFFFFFF, 0, f);
}

void Render(HPS hps, const std::vector<LONG> (&series)[3]) {
    GpiSetColor(hps, 0x000000);
    POINTL origin{0, 0}, corner{kW, kH};
    GpiMove(hps, &origin);
    GpiBox(hps, DRO_FILL, &corner, 0, 0);
    const LONG colors[3] = {0x00FF00, 0xFFFF00, 0xFF0000};
    for (int k = 2; k >= 0; --k) {
        POINTL p{0, 0};
        GpiMove(hps, &p);
        for (LONG x = 0; x < kW; ++x) {
            GpiSetColor(hps, colors[k]);
            POINTL to{x, kH * series[k][size_t(x)] / 100};
            GpiLine(hps, &to);
        }
    }
}

void BM_PaintWidget(benchmark::State &state) {
    Screen screen;
    Graph graph;
    for (auto _ : state) {
        Frame(screen.hps);
        CopyGraph(screen.hps, graph.hbm);
        Text(screen.hps);
    }
}
BENCHMARK(BM_PaintWidget);

void BM_PaintFrameOnly(benchmark::State &state) {
    Screen screen;
    for (auto _ : state)
        Frame(screen.hps);
}
BENCHMARK(BM_PaintFrameOnly);

void BM_PaintBitmapCopyOnly(benchmark::State &state) {
    Screen screen;
    Graph graph;
    for (auto _ : state)
        CopyGraph(screen.hps, graph.hbm);
}
BENCHMARK(BM_PaintBitmapCopyOnly);

void BM_PaintTextOnly(benchmark::State &state) {
    Screen screen;
    for (auto _ : state)
        Text(screen.hps);
}
BENCHMARK(BM_PaintTextOnly);

// The text over pels that differ at every paint (the graph moved on): its kept layout blended
// anew each time.
void BM_PaintTextOverChangingPels(benchmark::State &state) {
    Screen screen;
    ULONG fill = 0;
    for (auto _ : state) {
        RECTL r{1, 1, kCx - 1, kCy - 1};
        gpi::TextFormat f;
        f.hAlign = gpi::TextHAlign::Center;
        f.vAlign = gpi::TextVAlign::Center;
        f.eraseRect = true;
        fill = (fill + 0x010203) & 0xFFFFFF;
        gpi::DrawTextLine(screen.hps, -1, "CPU 42%", &r, 0xFFFFFF, LONG(fill), f);
    }
}
BENCHMARK(BM_PaintTextOverChangingPels);

// A new text at every paint (more texts than a font keeps): laid out and blended each time.
void BM_PaintTextChanging(benchmark::State &state) {
    Screen screen;
    char texts[64][16];
    for (int i = 0; i < 64; ++i)
        std::snprintf(texts[i], sizeof texts[i], "CPU %d%%", i + 10);
    int n = 0;
    for (auto _ : state) {
        RECTL r{1, 1, kCx - 1, kCy - 1};
        gpi::TextFormat f;
        f.hAlign = gpi::TextHAlign::Center;
        f.vAlign = gpi::TextVAlign::Center;
        gpi::DrawTextLine(screen.hps, -1, texts[n++ & 63], &r, 0xFFFFFF, 0, f);
    }
}
BENCHMARK(BM_PaintTextChanging);

// The text decoded and drawn character by character with the scalar blend at every paint.
void BM_PaintTextReference(benchmark::State &state) {
    Screen screen;
    gpi::UseReferenceTextDrawing(true);
    for (auto _ : state)
        Text(screen.hps);
    gpi::UseReferenceTextDrawing(false);
}
BENCHMARK(BM_PaintTextReference);

// The same text with every glyph rendered anew, as without the glyph cache.
void BM_PaintTextRasterised(benchmark::State &state) {
    Screen screen;
    for (auto _ : state) {
        gpi::DropRenderedGlyphs();
        Text(screen.hps);
    }
}
BENCHMARK(BM_PaintTextRasterised);

void BM_RenderGraph(benchmark::State &state) {
    Graph graph;
    const std::vector<LONG> series[3] = {Series(0), Series(1), Series(2)};
    for (auto _ : state)
        Render(graph.hps, series);
}
BENCHMARK(BM_RenderGraph);

} // namespace

BENCHMARK_MAIN();
