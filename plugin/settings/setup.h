/* setup.h: the settings record of one widget and its setup-string form. */
#ifndef QUAVLET_SETUP_H
#define QUAVLET_SETUP_H

#include "../module/module.h"

OS2_EXTERN_C_BEGIN

typedef struct _RwgtSetup {
    LONG bgndColor; /* BGNDCOL, 0x00RRGGBB */
    LONG textColor; /* TEXTCOL */
    PSZ font;       /* FONT, raw; null: the host's default font */
    PSZ script;     /* SCRIPT, escapes undone */
    PSZ title;      /* TITLE */
    ULONG scriptLength;
    LONG color1;   /* COLOR1 */
    LONG color2;   /* COLOR2 */
    LONG color3;   /* COLOR3 */
    LONG height;   /* HEIGHT */
    LONG width;    /* WIDTH */
    ULONG refresh; /* REFRESH, milliseconds, at least 500 after parsing */
    PSZ dblClk;    /* DBLCLK */
    BOOL sizeable; /* flags: exactly 0 or 1 */
    BOOL filled;
    BOOL average;
    BOOL autoscale;
    BOOL bmpScale;
    BOOL blMode;
} RwgtSetup, *PRwgtSetup;

VOID RwgtParseSetup(PCSZ pcszSetupString, PRwgtSetup pSetup);
VOID RwgtComposeSetup(PHostXString pstrSetup, const RwgtSetup *pSetup);
VOID RwgtFreeSetup(PRwgtSetup pSetup);
PSZ RwgtEncodeSetupValue(PCSZ pcszText);
PSZ RwgtDecodeSetupValue(PCSZ pcszText);

OS2_EXTERN_C_END

#endif
