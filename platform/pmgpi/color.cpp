// color.cpp: colour modes and tables of presentation spaces, and the colour attributes.
#include "gpi.h"

#include <array>

namespace gpi {
namespace {

// The default colour table of index mode (CLR_BACKGROUND .. CLR_PALEGRAY) on the display:
// background white, neutral black.
constexpr std::array<ULONG, 16> kDefaultTable = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC};

// Index tables may be extended by LCOLF_CONSECRGB / LCOLF_INDRGB up to this many entries.
constexpr LONG kMaxIndex = 256;

} // namespace

// A space's index table; an empty table stands for the default one, so that a new space (one
// at every paint) allocates none.
struct IndexTable {
    // Borrowed from kDefaultTable or from the space's own vector. In the second case the pointer
    // holds only until colorTable is changed.
    const ULONG *entries;
    size_t size;
};
// rgbMode plays no part here, so callers that need the distinction test it themselves.
static IndexTable TableOf(const PresentationSpace &ps) {
    if (ps.colorTable.empty())
        return {kDefaultTable.data(), kDefaultTable.size()};
    return {ps.colorTable.data(), ps.colorTable.size()};
}

// Clearing the vector is enough to restore the defaults, because TableOf reads an empty one as
// kDefaultTable.
void ResetColorTable(PresentationSpace &ps) {
    ps.rgbMode = false;
    ps.colorTable.clear();
}

// The named CLR_ values come first and mean the same in both modes; only CLR_DEFAULT depends on
// foreground. Other values depend on the mode: 2 is 0xFF0000 through the default table but
// 0x000002 in RGB mode. When the result is false, *rgb is left as it was.
bool ResolveColorOf(const PresentationSpace &ps, LONG color, bool foreground, uint32_t *rgb) {
    switch (color) {
    case CLR_DEFAULT:
        *rgb = foreground ? 0x000000 : 0xFFFFFF;
        return true;
    case CLR_WHITE:
        *rgb = 0xFFFFFF;
        return true;
    case CLR_BLACK:
        *rgb = 0x000000;
        return true;
    case CLR_FALSE:
        *rgb = 0x000000;
        return true;
    case CLR_TRUE:
        *rgb = 0xFFFFFF;
        return true;
    default:
        break;
    }
    // Negative values that the switch doesn't name are no colours. Leaving here also keeps the
    // casts to unsigned types below from turning them into large numbers.
    if (color < 0)
        return false;
    if (ps.rgbMode) {
        if (ULONG(color) > 0xFFFFFF)
            return false;
        *rgb = ULONG(color);
        return true;
    }
    const IndexTable table = TableOf(ps);
    if (size_t(color) >= table.size)
        return false;
    *rgb = table.entries[size_t(color)];
    return true;
}

// The opposite direction to ResolveColorOf: in RGB mode the low 24 bits are the value, in index
// mode an entry is searched for. With the default table 0xF00000 gives 2, as 0xFF0000 is 225 away
// and 0x800000 is 12544 away.
LONG ColorValueOfPel(const PresentationSpace &ps, uint32_t rgb) {
    if (ps.rgbMode)
        return LONG(rgb & 0xFFFFFF);
    // The nearest entry of the index table (squared distance, first of equals).
    const IndexTable table = TableOf(ps);
    LONG best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < table.size; ++i) {
        int64_t d = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int64_t c =
                int64_t((rgb >> shift) & 0xFF) - int64_t((table.entries[i] >> shift) & 0xFF);
            d += c * c;
        }
        // The strict comparison keeps the lowest index when several entries are equally near.
        if (d < bestDistance)
            bestDistance = d, best = LONG(i);
    }
    return best;
}

} // namespace gpi

using namespace gpi;

extern "C" {

OS2_API BOOL APIENTRY GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart,
                                             LONG lCount, PLONG alTable) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !alTable))
        return FALSE;
    switch (lFormat) {
    case LCOLF_DEFAULT:
        ResetColorTable(*ps);
        break;
    case LCOLF_RGB:
        // The index table is kept though it isn't used in this mode. A later LCOLF_CONSECRGB or
        // LCOLF_INDRGB without LCOL_RESET builds on it.
        ps->rgbMode = true;
        break;
    case LCOLF_CONSECRGB:
    case LCOLF_INDRGB: {
        // LCOLF_INDRGB passes pairs of index and colour, so an odd count has an incomplete last
        // pair.
        if (lStart < 0 || (lFormat == LCOLF_INDRGB && lCount % 2 != 0))
            return FALSE;
        const IndexTable current = TableOf(*ps);
        // The changes are made on a copy. A bad entry halfway through returns FALSE with the
        // space's table, mode and attributes untouched.
        std::vector<ULONG> table(current.entries, current.entries + current.size);
        if (flOptions & LCOL_RESET)
            table.assign(kDefaultTable.begin(), kDefaultTable.end());
        LONG entries = lFormat == LCOLF_CONSECRGB ? lCount : lCount / 2;
        for (LONG i = 0; i < entries; ++i) {
            // With LCOLF_CONSECRGB and lStart 16, two values go to entries 16 and 17. The range
            // check below leaves the loop at the first index past the limit, so lStart + i cannot
            // overflow even for a huge lStart.
            LONG index = lFormat == LCOLF_CONSECRGB ? lStart + i : alTable[2 * i];
            LONG value = lFormat == LCOLF_CONSECRGB ? alTable[i] : alTable[2 * i + 1];
            if (index < 0 || index >= kMaxIndex || value < 0 || ULONG(value) > 0xFFFFFF)
                return FALSE;
            // Entries skipped over become black: setting index 20 in a table of 16 makes it 21
            // long, with 16 to 19 black.
            if (size_t(index) >= table.size())
                table.resize(size_t(index) + 1, 0x000000);
            table[size_t(index)] = ULONG(value);
        }
        // Nothing can fail from here on, so mode and table change together.
        ps->rgbMode = false;
        ps->colorTable.swap(table);
        break;
    }
    default:
        return FALSE;
    }
    // Attributes go back to their defaults, whose meaning the new mode gives.
    ps->color = CLR_DEFAULT;
    ps->backColor = CLR_DEFAULT;
    if (TraceOn())
        Trace("GpiCreateLogColorTable %08x format %d -> %s", unsigned(hps), int(lFormat),
              ps->rgbMode ? "RGB" : "index");
    return TRUE;
}

// Fills at most three elements and leaves further ones of alArray as they were. A space with the
// default table reports LCOLF_INDRGB, 0 and 15.
OS2_API LONG APIENTRY GpiQueryColorData(HPS hps, LONG lCount, PLONG alArray) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !alArray))
        return FALSE;
    // QCD_LCT_FORMAT, QCD_LCT_LOINDEX, QCD_LCT_HIINDEX.
    const LONG values[3] = {LONG(ps->rgbMode ? LCOLF_RGB : LCOLF_INDRGB), 0,
                            ps->rgbMode ? 0xFFFFFF : LONG(TableOf(*ps).size) - 1};
    for (LONG i = 0; i < lCount && i < 3; ++i)
        alArray[i] = values[i];
    return TRUE;
}

// The options are ignored, and CLR_DEFAULT is answered with the foreground default, black.
OS2_API LONG APIENTRY GpiQueryRGBColor(HPS hps, ULONG, LONG lColorIndex) {
    PresentationSpace *ps = LookupPs(hps);
    uint32_t rgb = 0;
    if (!ps || !ResolveColor(*ps, lColorIndex, true, &rgb))
        return GPI_ALTERROR;
    return LONG(rgb);
}

// Resolving serves only as a check here: the value is stored as given, not as RGB, and rgb is
// dropped. A value that doesn't resolve leaves the old colour in place.
OS2_API BOOL APIENTRY GpiSetColor(HPS hps, LONG lColor) {
    PresentationSpace *ps = LookupPs(hps);
    uint32_t rgb = 0;
    if (!ps || !ResolveColor(*ps, lColor, true, &rgb))
        return FALSE;
    ps->color = lColor;
    return TRUE;
}

// Returns the value as it was set, so CLR_DEFAULT comes back as CLR_DEFAULT and not as black.
OS2_API LONG APIENTRY GpiQueryColor(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    return ps ? ps->color : CLR_ERROR;
}

// Checked like the foreground colour, with CLR_DEFAULT standing for white.
OS2_API BOOL APIENTRY GpiSetBackColor(HPS hps, LONG lColor) {
    PresentationSpace *ps = LookupPs(hps);
    uint32_t rgb = 0;
    if (!ps || !ResolveColor(*ps, lColor, false, &rgb))
        return FALSE;
    ps->backColor = lColor;
    return TRUE;
}

OS2_API LONG APIENTRY GpiQueryBackColor(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    return ps ? ps->backColor : CLR_ERROR;
}

// Modes 0 to 17 are accepted and stored as they are; anything else leaves the current mix
// unchanged.
OS2_API BOOL APIENTRY GpiSetMix(HPS hps, LONG lMixMode) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || lMixMode < 0 || lMixMode > 17)
        return FALSE;
    ps->mix = lMixMode;
    return TRUE;
}

OS2_API LONG APIENTRY GpiQueryMix(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    return ps ? ps->mix : GPI_ALTERROR;
}

// Takes the same range as GpiSetMix but keeps its value in a separate field, so the two mixes are
// set independently.
OS2_API BOOL APIENTRY GpiSetBackMix(HPS hps, LONG lMixMode) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || lMixMode < 0 || lMixMode > 17)
        return FALSE;
    ps->backMix = lMixMode;
    return TRUE;
}

OS2_API LONG APIENTRY GpiQueryBackMix(HPS hps) {
    PresentationSpace *ps = LookupPs(hps);
    return ps ? ps->backMix : GPI_ALTERROR;
}

} // extern "C"
