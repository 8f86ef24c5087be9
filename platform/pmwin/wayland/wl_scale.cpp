// wl_scale.cpp: the size arithmetic of a scaled Wayland display (pure functions).
#include "wl_scale.h"

#include <algorithm>
#include <cmath>

namespace pmwin::wl {

namespace {

double Valid(double scale) {
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

int32_t Clamp(double v) {
    return static_cast<int32_t>(
        std::clamp(std::lround(v), long(INT32_MIN / 2), long(INT32_MAX / 2)));
}

// The whole number `scale` is (within a rounding error of the command line's text), else 0.
int32_t WholeScale(double scale) {
    const double r = std::round(scale);
    return r >= 1 && std::fabs(scale - r) < 1e-9 ? static_cast<int32_t>(r) : 0;
}

} // namespace

int32_t PelsOf(int32_t logical, double scale) {
    return Clamp(double(logical) * Valid(scale));
}

int32_t LogicalPlace(int32_t pels, double scale) {
    return Clamp(double(pels) / Valid(scale));
}

int32_t LogicalSize(int32_t pels, double scale) {
    const int32_t v = LogicalPlace(pels, scale);
    return pels >= 1 ? std::max(v, 1) : v;
}

double FractionalFactor(uint32_t numerator120) {
    return numerator120 / 120.0;
}

int32_t FractionalBuffer(int32_t logical, uint32_t numerator120) {
    // Integers only: (logical * n + 60) / 120 rounds half away from zero for positive sizes.
    const int64_t v = (int64_t(logical) * numerator120 + 60) / 120;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

double ModeScale(int32_t modeCx, int32_t modeCy, int32_t logicalCx, int32_t logicalCy) {
    if (modeCx <= 0 || modeCy <= 0 || logicalCx <= 0 || logicalCy <= 0)
        return 0;
    auto agree = [](double a, double b) {
        // Both sides give the same scale within the rounding of one logical unit, and it is
        // one of the steps a fractional scale takes.
        const double step = std::round(a * 120) / 120;
        return std::fabs(a - b) * 120 < 1 && step >= 1.0 / 120 ? step : 0.0;
    };
    if (const double s = agree(double(modeCx) / logicalCx, double(modeCy) / logicalCy))
        return s;
    return agree(double(modeCy) / logicalCx, double(modeCx) / logicalCy);
}

SurfaceScale ChooseSurfaceScale(int32_t cx, int32_t cy, double scale, bool viewporter,
                                bool fractional) {
    scale = Valid(scale);
    SurfaceScale s;
    s.logicalCx = LogicalSize(cx, scale);
    s.logicalCy = LogicalSize(cy, scale);
    const int32_t whole = WholeScale(scale);
    if (whole && cx % whole == 0 && cy % whole == 0 && !(fractional && viewporter)) {
        s.bufferScale = whole;
        return s;
    }
    if (viewporter) {
        s.viewport = true;
        return s;
    }
    // No viewport: the largest whole scale up to the nearest one that divides both sides.
    for (int32_t b = std::max<int32_t>(1, Clamp(scale)); b >= 1; --b)
        if (cx % b == 0 && cy % b == 0) {
            s.bufferScale = b;
            break;
        }
    s.logicalCx = cx / s.bufferScale;
    s.logicalCy = cy / s.bufferScale;
    return s;
}

} // namespace pmwin::wl
