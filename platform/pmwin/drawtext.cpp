// drawtext.cpp: WinDrawText, one line of text laid out in a rectangle (drawn by libpmgpi).
#include <os2.h>

#include "internal/gpisurface.h"

extern "C" {

// Returns the number of bytes taken from the text (the whole line; with DT_MNEMONIC the
// '~' marks count too), 0 on error. DT_WORDBREAK, DT_HALFTONE and DT_EXTERNALLEADING are
// accepted and have no effect: the text is one line, drawn as it comes.
OS2_API LONG APIENTRY WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore,
                                  LONG clrBack, ULONG flCmd) {
    if (!lpchText || !prcl)
        return 0;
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
    return gpi::DrawTextLine(hps, cchText, lpchText, prcl, clrFore, clrBack, format);
}

} // extern "C"
