/* dialog.h: the settings dialog of a widget: its state record, the ids of dialog 1000's
 * controls, and its procedures. */
#ifndef QUAVLET_DIALOG_H
#define QUAVLET_DIALOG_H

#include "setup.h"

OS2_EXTERN_C_BEGIN

/* Controls of dialog 1000. */
#define IDC_SCRIPT 1001  /* sampling-script editor */
#define IDC_DBLCLK 1002  /* double-click-script editor, in the same place */
#define IDC_REFRESH 1003 /* refresh interval, ms */
#define IDC_TITLE 1004   /* default title editor */
#define IDC_COLOR1 1005  /* colour wells of series 1 to 3 */
#define IDC_COLOR2 1006
#define IDC_COLOR3 1007
#define IDC_RESIZEABLE 1008
#define IDC_FIXED 1009
#define IDC_WIDTH 1010
#define IDC_APPLY 1011
#define IDC_RESET 1012
#define IDC_SCRIPTPOS 1013 /* cursor line of the sampling-script editor */
#define IDC_DBLCLKPOS 1014 /* cursor line of the double-click-script editor */
#define IDC_FILLED 1015
#define IDC_LINE 1016
#define IDC_AVERAGING 1017
#define IDC_BASELINE 1018
#define IDC_AUTOSCALE 1019
#define IDC_SHOWSCRIPT 1020
#define IDC_SHOWDBLCLK 1021
#define IDC_SCALED 1022
#define IDC_CLIPPED 1023
#define IDC_HELP 97

/* Window timers of the dialog for the cursor lines (100 ms). */
#define RWGT_TIMER_SCRIPTPOS 1
#define RWGT_TIMER_DBLCLKPOS 2
#define RWGT_CURSOR_INTERVAL 100

/* Text limits of the editors. */
#define RWGT_TITLE_LIMIT 250
#define RWGT_SCRIPT_LIMIT 5000

/* The dialog's own record, allocated zeroed at WM_INITDLG and released at WM_DESTROY; the
 * host's HostSettingsDlgData (the dialog's QWL_USER) points to it with its user field. */
typedef struct _RwgtDlgState {
    PRwgtSetup setup;  /* the working copy */
    PSZ openedSetup;   /* copy of the setup string the dialog was opened with, or null */
    PSZ appliedSetup;  /* the string most recently handed to the host by Apply, or null */
    LONG cursorLine;   /* cursor line last shown (1-based); 0: none since the focus came */
    LONG lineCount;    /* line count last shown */
    LONG cursorColumn; /* cursor column last shown (1-based) */
} RwgtDlgState, *PRwgtDlgState;

MRESULT EXPENTRY RwgtSettingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
VOID RwgtFillSettingsDlg(HWND hwndDlg, PRwgtSetup pSetup);

OS2_EXTERN_C_END

#endif
