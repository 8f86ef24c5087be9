// drawtext.cpp: WinDrawText, one line of text laid out in a rectangle (drawn by libpmgpi); with
// DT_WORDBREAK the line ends at the last blank that keeps it within the rectangle's width.
#include <os2.h>

#include "internal/codepage.h"
#include "internal/gpisurface.h"

#include <cstring>
#include <string_view>

namespace {

gpi::TextFormat FormatOf(ULONG flCmd) {
    gpi::TextFormat format;
    format.hAlign = (flCmd & DT_CENTER)  ? gpi::TextHAlign::Center
                    : (flCmd & DT_RIGHT) ? gpi::TextHAlign::Right
                                         : gpi::TextHAlign::Left;
    format.vAlign = (flCmd & DT_VCENTER)  ? gpi::TextVAlign::Center
                    : (flCmd & DT_BOTTOM) ? gpi::TextVAlign::Bottom
                                          : gpi::TextVAlign::Top;
    format.eraseRect = (flCmd & DT_ERASERECT) != 0;
    format.mnemonic = (flCmd & DT_MNEMONIC) != 0;
    format.underscore = (flCmd & DT_UNDERSCORE) != 0;
    format.strikeout = (flCmd & DT_STRIKEOUT) != 0;
    format.queryExtent = (flCmd & DT_QUERYEXTENT) != 0;
    format.useAttrs = (flCmd & DT_TEXTATTRS) != 0;
    return format;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// How many bytes of `text` (one line, no line end in it) fit in `width` pels: the whole line,
// else up to the last blank before the first character that does not fit (the blanks there left
// out), else, for a word longer than the width, as many whole characters as fit (at least one).
size_t FittingBytes(HPS hps, std::string_view text, LONG width, bool mnemonic, bool *ok) {
    gpi::TextFormat query;
    query.queryExtent = true;
    query.mnemonic = mnemonic;
    auto widthOf = [&](size_t bytes) {
        RECTL r{0, 0, width, 1};
        if (gpi::DrawTextLine(hps, LONG(bytes), text.data(), &r, 0, 0, query) == 0 && bytes > 0)
            *ok = false;
        return r.xRight - r.xLeft;
    };
    *ok = true;
    if (text.empty() || widthOf(text.size()) <= width)
        return text.size();
    // Word by word: the end of each word that still fits.
    size_t fit = 0;
    for (size_t at = 0; at < text.size() && *ok;) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end == at || widthOf(end) > width)
            break;
        fit = end;
        at = end;
    }
    if (fit > 0 || !*ok)
        return fit;
    // One word wider than the line: cut between characters.
    const ULONG cp = gpi::ProcessCodePage();
    size_t cut = gpi::NextChar(text, 0, cp);
    for (size_t next = gpi::NextChar(text, cut, cp); next > cut && next <= text.size();
         next = gpi::NextChar(text, cut, cp)) {
        if (widthOf(next) > width)
            break;
        cut = next;
    }
    return cut;
}

// DT_WORDBREAK: draws the part of the first line that fits and returns the bytes taken, the
// blanks after the break and one line end (CR, LF or CR LF) included, so that a caller that
// advances by the result and moves the rectangle down one line draws the whole text.
LONG DrawWrappedLine(HPS hps, std::string_view text, PRECTL prcl, LONG clrFore, LONG clrBack,
                     const gpi::TextFormat &format) {
    size_t lineEnd = 0;
    while (lineEnd < text.size() && text[lineEnd] != '\r' && text[lineEnd] != '\n')
        ++lineEnd;
    bool ok = true;
    const size_t fit = FittingBytes(hps, text.substr(0, lineEnd), prcl->xRight - prcl->xLeft,
                                    format.mnemonic, &ok);
    if (!ok)
        return 0;
    if (fit > 0 || format.eraseRect || format.queryExtent) {
        if (gpi::DrawTextLine(hps, LONG(fit), text.data(), prcl, clrFore, clrBack, format) == 0 &&
            fit > 0)
            return 0;
    }
    size_t taken = fit;
    while (taken < lineEnd && IsBlank(text[taken]))
        ++taken;
    if (taken == lineEnd && taken < text.size()) {
        if (text[taken] == '\r' && taken + 1 < text.size() && text[taken + 1] == '\n')
            taken += 2;
        else
            ++taken;
    }
    return LONG(taken);
}

} // namespace

extern "C" {

// Returns the number of bytes taken from the text, 0 on error. Without DT_WORDBREAK that is
// the whole first line (with DT_MNEMONIC the '~' marks count too), its line end not included;
// with DT_WORDBREAK the part of it that fits the rectangle's width and what follows the break
// (see DrawWrappedLine). DT_HALFTONE and DT_EXTERNALLEADING are accepted and have no effect.
OS2_API LONG APIENTRY WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore,
                                  LONG clrBack, ULONG flCmd) {
    if (!lpchText || !prcl)
        return 0;
    const gpi::TextFormat format = FormatOf(flCmd);
    if (flCmd & DT_WORDBREAK) {
        const size_t length = cchText < 0 ? std::strlen(lpchText) : size_t(cchText);
        return DrawWrappedLine(hps, std::string_view(lpchText, length), prcl, clrFore, clrBack,
                               format);
    }
    return gpi::DrawTextLine(hps, cchText, lpchText, prcl, clrFore, clrBack, format);
}

} // extern "C"
