// x11_resources.cpp: Xft.dpi read from an X resource text (see x11_resources.h).
#include "x11_resources.h"

#include <cstdlib>
#include <string>

namespace pmwin::x11 {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// How closely a resource name matches Xft's dpi: 3 exact, 2 the class loosely, 1 any
// program's dpi; 0 not at all.
int Rank(std::string_view name) {
    if (name == "Xft.dpi")
        return 3;
    if (name == "Xft*dpi")
        return 2;
    if (name == "*dpi" || name == "*.dpi")
        return 1;
    return 0;
}

// A positive decimal number and nothing after it but blanks; 0 otherwise.
double Number(std::string_view text) {
    const std::string s(text);
    if (s.empty() || !(s[0] == '.' || (s[0] >= '0' && s[0] <= '9')))
        return 0;
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !(v > 0) || v > 1e6)
        return 0;
    return v;
}

} // namespace

double XftDpiOf(std::string_view resources) {
    double best = 0;
    int bestRank = 0;
    while (!resources.empty()) {
        const size_t nl = resources.find('\n');
        std::string_view line = resources.substr(0, nl);
        resources.remove_prefix(nl == std::string_view::npos ? resources.size() : nl + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const int rank = Rank(Trim(line.substr(0, colon)));
        if (rank == 0 || rank < bestRank)
            continue;
        const double v = Number(Trim(line.substr(colon + 1)));
        if (v > 0) {
            best = v;
            bestRank = rank;
        }
    }
    return best;
}

} // namespace pmwin::x11
