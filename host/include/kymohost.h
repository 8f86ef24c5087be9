/* kymohost.h: the widget host's interface for plug-ins: its records, the helpers it exports by
 * name from its executable (C linkage) and the messages it exchanges with widgets. Included by
 * the host and by plug-ins; records keep their field order, with natural-size fields. */
#ifndef KYMO_HOST_H
#define KYMO_HOST_H

#include <os2.h>
#include <setjmp.h>

OS2_EXTERN_C_BEGIN

/* ---- Messages and notifications -------------------------------------------------------- */
#define HOST_ID_HOST 7000     /* WM_CONTROL sender id of the host */
#define HOST_ID_TOOLTIP 7001  /* WM_CONTROL sender id of the host's tooltip */
#define HOSTN_QUERYSIZE 1     /* mp2: PSIZEL to fill; result TRUE */
#define HOSTN_SETUPCHANGED 2  /* mp2: the new setup string */
#define HOSTTTN_NEEDTEXT 1000 /* mp2: PHostToolTipText */
#define HOSTTTN_SHOW 1001
#define HOSTTTN_POP 1002
#define HOSTM_RECALC (WM_USER + 1)    /* posted to the bar window: mp1 9, mp2 0 */
#define HOSTM_SAVESETUP (WM_USER + 2) /* sent to the bar window: mp1 widget window, mp2 setup */
#define HOSTM_TOOLTIPUPDATE (WM_USER + 1009) /* sent to the tooltip window: mp1 text, mp2 0 */
#define HOST_TOOLTIP_FORMAT_TEXT 1

/* ---- Extension of this host (not part of the original protocol) ------------------------
 * HOSTN_QUERYSAMPLES: WM_CONTROL from HOST_ID_HOST, mp2 a PHostWidgetSamples whose cb the host
 * has set to its size, plHistory/cHistoryMax to a buffer of its own (or null/0). A widget that
 * knows the query fills the record from its instance data and answers TRUE; one that does not
 * answers 0 (as for any code it does not handle), and the host goes without sample values.
 * The host asks only for what it shows elsewhere (its export for other panels); a widget never
 * depends on being asked. */
#define HOSTN_QUERYSAMPLES 0x7E01
#define HOST_SAMPLE_SERIES 3
#define HOST_SAMPLE_TEXT 100 /* bytes of szText, terminator included */
typedef struct _HostWidgetSamples {
    ULONG cb;                          /* in: sizeof(HostWidgetSamples) as the host knows it */
    ULONG cSeries;                     /* out: series the widget draws (0..HOST_SAMPLE_SERIES) */
    LONG alNewest[HOST_SAMPLE_SERIES]; /* out: newest sample of each series, as drawn */
    LONG lScale;                       /* out: what a full-height graph stands for: 100, or the
                                        * autoscale maximum (0 while every shown sample is 0) */
    CHAR szText[HOST_SAMPLE_TEXT];     /* out: the text drawn on the graph (may be empty) */
    LONG lTextColor;                   /* out: RGB of the text */
    LONG lBackgroundColor;             /* out: RGB of the background */
    LONG alSeriesColor[HOST_SAMPLE_SERIES]; /* out: RGB of each series */
    PLONG plHistory;                        /* in: buffer for series 1, oldest first, or null */
    ULONG cHistoryMax;                      /* in: entries plHistory holds */
    ULONG cHistory;                         /* out: entries written, the newest last */
} HostWidgetSamples, *PHostWidgetSamples;

#define HOST_DISPLAY_3DFRAME                                                                       \
    0x0002 /* display flag: widgets frame themselves in the frame colours */

/* Class flags the host knows. */
#define HOSTCLASSF_ONCE 0x0001
#define HOSTCLASSF_HAVESETTINGS 0x0010
#define HOSTCLASSF_NOTRAY 0x0200

struct _HostWidget;
struct _HostGlobals;
struct _HostWidgetClass;
struct _HostSettingsDlgData;

/* Bar-wide values every HostWidget points to. */
typedef struct _HostGlobals {
    HAB hab;
    HMQ hmq;
    HWND hwndBar; /* receives HOSTM_RECALC and HOSTM_SAVESETUP */
    HWND hwndFrame;
    ULONG cyBar;
    ULONG cxBar;
    LONG lcol3DDark;      /* first frame colour */
    LONG lcol3DLight;     /* second frame colour */
    ULONG flDisplayStyle; /* HOST_DISPLAY_* */
    ULONG ulPosition;
    ULONG cxBorder;
    ULONG cyBorder;
    ULONG ulReserved1;
    PVOID pvXTimerSet; /* first argument of tmrStartXTimer / tmrStopXTimer */
    ULONG ulReserved2;
    ULONG ulReserved3;
    ULONG ulReserved4;
    HWND hwndTooltip; /* receives HOSTM_TOOLTIPUPDATE */
} HostGlobals, *PHostGlobals;
typedef const HostGlobals *PCHostGlobals;

/* The host's record of one widget: creation parameter of WM_CREATE, kept for the window's life. */
typedef struct _HostWidget {
    HWND hwndWidget;
    HAB habWidget;
    PFNWP pfnwpDefWidgetProc; /* receives what the widget does not handle, and WM_DESTROY */
    PCHostGlobals pGlobals;
    const struct _HostWidgetClass *pWidgetClass;
    PCSZ pcszWidgetClass;
    ULONG ulWidgetIndex;
    PCSZ pcszSetupString; /* the widget's setup string at creation */
    BOOL fSizeable;       /* written by the widget */
    ULONG ulReserved1;
    PCSZ pcszHelpLibrary; /* written by the widget */
    ULONG ulHelpPanelID;  /* written by the widget */
    PVOID pUser;          /* the widget's own instance data */
} HostWidget, *PHostWidget;

/* Text request of the host's tooltip (HOSTTTN_NEEDTEXT). */
typedef struct _HostToolTipText {
    HWND hwndFrom;
    ULONG idFrom;
    ULONG ulFormat; /* set to HOST_TOOLTIP_FORMAT_TEXT */
    PCSZ pszText;
} HostToolTipText, *PHostToolTipText;

/* What the host hands to a class's settings-dialog entry. */
typedef struct _HostSettingsDlgData {
    HWND hwndOwner;
    PCSZ pcszSetupString; /* the widget's current setup string (may be null) */
    LHANDLE hSettings;    /* first argument of ctrSetSetupString */
    PCHostGlobals pGlobals;
    ULONG ulReserved;
    PVOID pUser; /* set by the dialog */
} HostSettingsDlgData, *PHostSettingsDlgData;

typedef ULONG(EXPENTRY HOSTSHOWSETTINGSDLG)(PHostSettingsDlgData);
typedef HOSTSHOWSETTINGSDLG *PHOSTSHOWSETTINGSDLG;

/* A widget class as a plug-in hands it to the host. */
typedef struct _HostWidgetClass {
    PCSZ pcszPMClass;
    ULONG ulExtra;
    PCSZ pcszWidgetClass;
    PCSZ pcszClassTitle;
    ULONG ulClassFlags;
    PHOSTSHOWSETTINGSDLG pShowSettingsDlg;
} HostWidgetClass, *PHostWidgetClass;

/* Growable string. */
typedef struct _HostXString {
    PSZ psz;        /* terminated text, or null when empty */
    ULONG ulLength; /* length without the terminator */
    ULONG cbAllocated;
    ULONG ulDelta;
} HostXString, *PHostXString;

/* Memory bitmap: a memory device context with a presentation space and a selected bitmap. */
typedef struct _HostMemoryBitmap {
    HDC hdcMem;
    HPS hpsMem;
    HBITMAP hbm;
    SIZEL szl;
} HostMemoryBitmap, *PHostMemoryBitmap;

/* Exception registration record for excHandlerLoud: the handler reports the fault and resumes
 * with longjmp(jmpThread, 1). */
typedef struct _HostExceptionRecord {
    EXCEPTIONREGISTRATIONRECORD RegRec2;
    jmp_buf jmpThread;
    ULONG ulReserved[4];
} HostExceptionRecord, *PHostExceptionRecord;

/* ---- Helpers exported by the host ------------------------------------------------------ */
typedef PCSZ(EXPENTRY CMNQUERYDEFAULTFONT)(VOID);
typedef VOID(EXPENTRY CMNSETCONTROLSFONT)(HWND hwnd, SHORT usIDMin, SHORT usIDMax);
typedef BOOL(EXPENTRY CTRDISPLAYHELP)(PCHostGlobals pGlobals, PCSZ pcszHelpFile, ULONG ulPanel);
typedef PSZ(EXPENTRY CTRSCANSETUPSTRING)(PCSZ pcszSetupString, PCSZ pcszKeyword);
typedef VOID(EXPENTRY CTRFREESETUPVALUE)(PSZ pszValue);
typedef LONG(EXPENTRY CTRPARSECOLORSTRING)(PCSZ pcszColor);
typedef BOOL(EXPENTRY CTRSETSETUPSTRING)(LHANDLE hSettings, PCSZ pcszNewSetupString);
typedef BOOL(EXPENTRY GPIHSWITCHTORGB)(HPS hps);
typedef VOID(EXPENTRY GPIHDRAW3DFRAME)(HPS hps, PRECTL prcl, USHORT usWidth, LONG lColorLeft,
                                       LONG lColorRight);
typedef PHostMemoryBitmap(EXPENTRY GPIHCREATEXBITMAP)(HAB hab, LONG cx, LONG cy);
typedef LONG(EXPENTRY GPIHBOX)(HPS hps, LONG lControl, PRECTL prcl);
typedef VOID(EXPENTRY GPIHDESTROYXBITMAP)(PHostMemoryBitmap *ppBitmap);
typedef USHORT(EXPENTRY TMRSTARTXTIMER)(PVOID pSet, HWND hwnd, USHORT usTimerID, ULONG ulTimeout);
typedef BOOL(EXPENTRY TMRSTOPXTIMER)(PVOID pSet, HWND hwnd, USHORT usTimerID);
typedef VOID(EXPENTRY WINHFREE)(PVOID p);
/* lDefault: an RGB value, or a SYSCLR_* index (negative) whose system colour is returned. */
typedef LONG(EXPENTRY WINHQUERYPRESCOLOR)(HWND hwnd, ULONG ulPP, BOOL fInherit, LONG lDefault);
typedef PSZ(EXPENTRY WINHQUERYWINDOWFONT)(HWND hwnd);
typedef BOOL(EXPENTRY WINHSETWINDOWFONT)(HWND hwnd, PCSZ pcszFont);
typedef BOOL(EXPENTRY WINHCENTERWINDOW)(HWND hwnd);
typedef VOID(EXPENTRY XSTRINIT)(PHostXString pxstr, ULONG ulPreAllocate);
typedef ULONG(EXPENTRY XSTRCAT)(PHostXString pxstr, PCSZ pcszSource, ULONG ulSourceLength);
typedef VOID(EXPENTRY XSTRCLEAR)(PHostXString pxstr);
typedef ULONG(EXPENTRY XSTRENCODE)(PHostXString pxstr, PCSZ pcszEncode);
typedef ULONG(EXPENTRY XSTRDECODE)(PHostXString pxstr);
typedef ULONG(EXPENTRY EXCHANDLERLOUD)(PEXCEPTIONREPORTRECORD pReport,
                                       PEXCEPTIONREGISTRATIONRECORD pRegRec,
                                       PCONTEXTRECORD pContext, PVOID pv);

typedef CMNQUERYDEFAULTFONT *PCMNQUERYDEFAULTFONT;
typedef CMNSETCONTROLSFONT *PCMNSETCONTROLSFONT;
typedef CTRDISPLAYHELP *PCTRDISPLAYHELP;
typedef CTRSCANSETUPSTRING *PCTRSCANSETUPSTRING;
typedef CTRFREESETUPVALUE *PCTRFREESETUPVALUE;
typedef CTRPARSECOLORSTRING *PCTRPARSECOLORSTRING;
typedef CTRSETSETUPSTRING *PCTRSETSETUPSTRING;
typedef GPIHSWITCHTORGB *PGPIHSWITCHTORGB;
typedef GPIHDRAW3DFRAME *PGPIHDRAW3DFRAME;
typedef GPIHCREATEXBITMAP *PGPIHCREATEXBITMAP;
typedef GPIHBOX *PGPIHBOX;
typedef GPIHDESTROYXBITMAP *PGPIHDESTROYXBITMAP;
typedef TMRSTARTXTIMER *PTMRSTARTXTIMER;
typedef TMRSTOPXTIMER *PTMRSTOPXTIMER;
typedef WINHFREE *PWINHFREE;
typedef WINHQUERYPRESCOLOR *PWINHQUERYPRESCOLOR;
typedef WINHQUERYWINDOWFONT *PWINHQUERYWINDOWFONT;
typedef WINHSETWINDOWFONT *PWINHSETWINDOWFONT;
typedef WINHCENTERWINDOW *PWINHCENTERWINDOW;
typedef XSTRINIT *PXSTRINIT;
typedef XSTRCAT *PXSTRCAT;
typedef XSTRCLEAR *PXSTRCLEAR;
typedef XSTRENCODE *PXSTRENCODE;
typedef XSTRDECODE *PXSTRDECODE;
typedef EXCHANDLERLOUD *PEXCHANDLERLOUD;

#ifdef KYMO_HOST_IMPLEMENTATION
/* The host's own definitions, exported by name from its executable. */
#define HOST_HELPER OS2_API
HOST_HELPER CMNQUERYDEFAULTFONT cmnQueryDefaultFont;
HOST_HELPER CMNSETCONTROLSFONT cmnSetControlsFont;
HOST_HELPER CTRDISPLAYHELP ctrDisplayHelp;
HOST_HELPER CTRSCANSETUPSTRING ctrScanSetupString;
HOST_HELPER CTRFREESETUPVALUE ctrFreeSetupValue;
HOST_HELPER CTRPARSECOLORSTRING ctrParseColorString;
HOST_HELPER CTRSETSETUPSTRING ctrSetSetupString;
HOST_HELPER GPIHSWITCHTORGB gpihSwitchToRGB;
HOST_HELPER GPIHDRAW3DFRAME gpihDraw3DFrame;
HOST_HELPER GPIHCREATEXBITMAP gpihCreateXBitmap;
HOST_HELPER GPIHBOX gpihBox;
HOST_HELPER GPIHDESTROYXBITMAP gpihDestroyXBitmap;
HOST_HELPER TMRSTARTXTIMER tmrStartXTimer;
HOST_HELPER TMRSTOPXTIMER tmrStopXTimer;
HOST_HELPER WINHFREE winhFree;
HOST_HELPER WINHQUERYPRESCOLOR winhQueryPresColor;
HOST_HELPER WINHQUERYWINDOWFONT winhQueryWindowFont;
HOST_HELPER WINHSETWINDOWFONT winhSetWindowFont;
HOST_HELPER WINHCENTERWINDOW winhCenterWindow;
HOST_HELPER XSTRINIT xstrInit;
HOST_HELPER XSTRCAT xstrcat;
HOST_HELPER XSTRCLEAR xstrClear;
HOST_HELPER XSTRENCODE xstrEncode;
HOST_HELPER XSTRDECODE xstrDecode;
HOST_HELPER EXCHANDLERLOUD excHandlerLoud;
#endif

/* ---- Entry points a plug-in module exports ---------------------------------------------- */
typedef ULONG(EXPENTRY PLUGININITMODULE)(HAB hab, HMODULE hmodPlugin, HMODULE hmodHost,
                                         PHostWidgetClass *ppaClasses, PSZ pszErrorMsg);
typedef VOID(EXPENTRY PLUGINUNINITMODULE)(VOID);
typedef VOID(EXPENTRY PLUGINQUERYVERSION)(PULONG pulMajor, PULONG pulMinor, PULONG pulRevision);
typedef PLUGININITMODULE *PPLUGININITMODULE;
typedef PLUGINUNINITMODULE *PPLUGINUNINITMODULE;
typedef PLUGINQUERYVERSION *PPLUGINQUERYVERSION;
#define HOST_ERROR_BUFFER_SIZE 500

OS2_EXTERN_C_END

#endif
