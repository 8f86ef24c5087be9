/* pmwin.h: declarations of libpmwin: anchor blocks and queues, classes, windows and window
 * words, messages, geometry, painting, timers, presentation parameters, system colours, hooks,
 * string and dialog resources, message boxes, dialogs and controls.
 *
 * Sections: types and records · window styles and classes · handles and window relations ·
 * messages · keyboard and mouse · positions (SWP) · presentation parameters · system colours
 * and values · hooks and help · message boxes · text and bitmap drawing · dialogs, frames and
 * controls · functions.
 *
 * Style and flag constants are plain integer literals (no casts), so that a resource script can
 * use them after preprocessing. */
#ifndef KYMO_PMWIN_H
#define KYMO_PMWIN_H
#include "os2def.h"

/* ==== Types and records ====================================================================== */
#ifndef RC_INVOKED
#ifndef PCCH_TYPEDEFED
#define PCCH_TYPEDEFED
typedef const CHAR *PCCH;
#endif
typedef ULONG ERRORID;
typedef LHANDLE HENUM;
typedef LONG IPT; /* insertion point of a multi-line editor */
typedef IPT *PIPT;

typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time; /* milliseconds of the window manager's clock */
    POINTL ptl; /* pointer position (desktop coordinates) when the message was posted */
    ULONG reserved;
} QMSG, *PQMSG;

/* Window position record: WinSetWindowPos, WinQueryWindowPos, WM_WINDOWPOSCHANGED. */
typedef struct _SWP {
    ULONG fl; /* SWP_* */
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

/* WM_QUERYTRACKINFO mp2: what a window allows while it is moved or sized; TRUE when filled */
typedef struct _TRACKINFO {
    LONG cxBorder, cyBorder;
    LONG cxGrid, cyGrid;
    LONG cxKeyboard, cyKeyboard;
    RECTL rclTrack;
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs;
} TRACKINFO, *PTRACKINFO;

/* Second parameter of WM_CREATE. */
typedef struct _CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PSZ pszText;
    PSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

typedef struct _CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
} CLASSINFO, *PCLASSINFO;

/* WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS. */
typedef struct _WNDPARAMS {
    ULONG fsStatus; /* WPM_* */
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
} WNDPARAMS, *PWNDPARAMS;
#define WPM_TEXT 0x0001
#define WPM_CTLDATA 0x0002
#define WPM_PRESPARAMS 0x0004
#define WPM_CCHTEXT 0x0008
#define WPM_CBCTLDATA 0x0010
#define WPM_CBPRESPARAMS 0x0020

/* Help hook procedure (HK_HELP): TRUE when the request was handled. */
typedef BOOL(EXPENTRY HELPHOOKPROC)(HAB hab, SHORT sMode, USHORT idTopic, USHORT idSubTopic,
                                    PRECTL prcPosition);
typedef HELPHOOKPROC *PFNHELPHOOK;
#endif /* RC_INVOKED */

/* ==== Window styles and class styles ========================================================= */
#define WS_VISIBLE 0x80000000L
#define WS_DISABLED 0x40000000L
#define WS_CLIPCHILDREN 0x20000000L
#define WS_CLIPSIBLINGS 0x10000000L
#define WS_PARENTCLIP 0x08000000L
#define WS_SAVEBITS 0x04000000L
#define WS_SYNCPAINT 0x02000000L
#define WS_MINIMIZED 0x01000000L
#define WS_MAXIMIZED 0x00800000L
#define WS_ANIMATE 0x00400000L
#define WS_GROUP 0x00010000L
#define WS_TABSTOP 0x00020000L
#define WS_MULTISELECT 0x00040000L

/* Class styles; the last five are copied into the style of every window of the class. */
#define CS_MOVENOTIFY 0x00000001L
#define CS_SIZEREDRAW 0x00000004L
#define CS_HITTEST 0x00000008L
#define CS_PUBLIC 0x00000010L
#define CS_FRAME 0x00000020L
#define CS_CLIPCHILDREN 0x20000000L
#define CS_CLIPSIBLINGS 0x10000000L
#define CS_PARENTCLIP 0x08000000L
#define CS_SAVEBITS 0x04000000L
#define CS_SYNCPAINT 0x02000000L

/* ==== Handles and window relations =========================================================== */
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)
#define HWND_THREADCAPTURE ((HWND)5)
#define HMQ_CURRENT ((HMQ)1)

/* WinQueryWindow */
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_NEXTTOP 6
#define QW_PREVTOP 7
#define QW_FRAMEOWNER 8

/* Window-word indexes: 0 and up are the class's window words (QWL_USER is the first);
 * negative indexes are the reserved words of every window. */
#define QWS_USER 0
#define QWL_USER 0
#define QWS_ID (-1)
#define QWS_MIN (-1)
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWL_HMQ (-4)
#define QWL_RESERVED (-5)
#define QWL_MIN (-6)

/* WinBeginEnumWindows / WinGetNextWindow */
#define BMSG_POST 0x0000
#define BMSG_SEND 0x0001
#define BMSG_POSTQUEUE 0x0002
#define BMSG_DESCENDANTS 0x0004
#define BMSG_FRAMEONLY 0x0008

/* ==== Messages =============================================================================== */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001 /* mp1 pCtlData, mp2 PCREATESTRUCT; TRUE refuses creation */
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004 /* mp1 BOOL enabled */
#define WM_SHOW 0x0005   /* mp1 BOOL shown */
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007            /* mp1 old (cx, cy), mp2 new (cx, cy) */
#define WM_ADJUSTWINDOWPOS 0x0008 /* mp1 PSWP the proposed position (may be changed) */
#define WM_CALCVALIDRECTS 0x0009
#define WM_SETWINDOWPARAMS 0x000a   /* mp1 PWNDPARAMS */
#define WM_QUERYWINDOWPARAMS 0x000b /* mp1 PWNDPARAMS */
#define WM_HITTEST 0x000c
#define WM_ACTIVATE 0x000d
#define WM_SETFOCUS 0x000f /* mp1 the other window, mp2 BOOL receiving the focus */
#define WM_SETSELECTION 0x0010
#define WM_PPAINT 0x0011
#define WM_PSETFOCUS 0x0012
#define WM_PSYSCOLORCHANGE 0x0013
#define WM_PSIZE 0x0014
#define WM_PACTIVATE 0x0015
#define WM_PCONTROL 0x0016
#define WM_COMMAND 0x0020    /* mp1 command id, mp2 (CMDSRC_*, BOOL pointer) */
#define WM_SYSCOMMAND 0x0021 /* mp1 SC_*, mp2 (CMDSRC_*, BOOL pointer) */
#define WM_HELP 0x0022       /* mp1 id, mp2 (CMDSRC_*, BOOL pointer) */
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024 /* mp1 timer id */
#define WM_SEM1 0x0025
#define WM_SEM2 0x0026
#define WM_SEM3 0x0027
#define WM_SEM4 0x0028
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002a
#define WM_SYSCOLORCHANGE 0x002b
#define WM_SYSVALUECHANGED 0x002d
#define WM_APPTERMINATENOTIFY 0x002e
#define WM_PRESPARAMCHANGED 0x002f /* mp1 the attribute id (PP_*) */
#define WM_CONTROL 0x0030          /* mp1 (id, notification code), mp2 control data */
#define WM_VSCROLL 0x0031
#define WM_HSCROLL 0x0032
#define WM_INITMENU 0x0033
#define WM_MENUSELECT 0x0034
#define WM_MENUEND 0x0035
#define WM_DRAWITEM 0x0036
#define WM_MEASUREITEM 0x0037
#define WM_CONTROLPOINTER 0x0038
#define WM_QUERYDLGCODE 0x003a /* result DLGC_* */
#define WM_INITDLG 0x003b      /* mp1 focus window, mp2 creation parameter */
#define WM_SUBSTITUTESTRING 0x003c
#define WM_MATCHMNEMONIC 0x003d /* mp1 the character; TRUE when it is the window's mnemonic */
#define WM_SAVEAPPLICATION 0x003e
#define WM_FLASHWINDOW 0x0040
#define WM_FORMATFRAME 0x0041
#define WM_UPDATEFRAME 0x0042
#define WM_FOCUSCHANGE 0x0043
#define WM_SETBORDERSIZE 0x0044
#define WM_TRACKFRAME 0x0045
#define WM_MINMAXFRAME 0x0046
#define WM_SETICON 0x0047
#define WM_QUERYICON 0x0048
#define WM_SETACCELTABLE 0x0049
#define WM_QUERYACCELTABLE 0x004a
#define WM_TRANSLATEACCEL 0x004b
#define WM_QUERYTRACKINFO 0x004c
/* WM_TRACKFRAME mp1 and WM_QUERYTRACKINFO mp1: which edges follow the pointer (all four: a move) */
#define TF_LEFT 0x0001
#define TF_TOP 0x0002
#define TF_RIGHT 0x0004
#define TF_BOTTOM 0x0008
#define TF_MOVE 0x000F
#define WM_QUERYBORDERSIZE 0x004d
#define WM_NEXTMENU 0x004e
#define WM_ERASEBACKGROUND 0x004f
#define WM_QUERYFRAMEINFO 0x0050
#define WM_QUERYFOCUSCHAIN 0x0051
#define WM_OWNERPOSCHANGE 0x0052
#define WM_CALCFRAMERECT 0x0053
#define WM_WINDOWPOSCHANGED 0x0055 /* mp1 PSWP: two records, new then old; mp2 AWP_* */
#define WM_ADJUSTFRAMEPOS 0x0056
#define WM_QUERYFRAMECTLCOUNT 0x0059
#define WM_QUERYHELPINFO 0x005b
#define WM_SETHELPINFO 0x005c
#define WM_ERROR 0x005d
#define WM_REALIZEPALETTE 0x005e
#define WM_MOUSEFIRST 0x0070
#define WM_MOUSEMOVE 0x0070 /* mp1 (x, y) window coordinates, mp2 (hit test, KC_*) */
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_BUTTON3DOWN 0x0077
#define WM_BUTTON3UP 0x0078
#define WM_BUTTON3DBLCLK 0x0079
#define WM_MOUSELAST 0x0079
#define WM_CHAR 0x007a /* mp1 (KC_*, repeat, scan code), mp2 (character, VK_*) */
#define WM_VIOCHAR 0x007b
#define WM_JOURNALNOTIFY 0x007c
#define WM_MOUSEMAP 0x007d
#define WM_VRNDISABLED 0x007e
#define WM_VRNENABLED 0x007f
#define WM_MSGBOXINIT 0x010e
#define WM_MSGBOXDISMISS 0x010f
#define WM_EXTMOUSEFIRST 0x0410
#define WM_CHORD 0x0410
#define WM_BUTTON1MOTIONSTART 0x0411
#define WM_BUTTON1MOTIONEND 0x0412
#define WM_BUTTON1CLICK 0x0413
#define WM_BUTTON2MOTIONSTART 0x0414
#define WM_BUTTON2MOTIONEND 0x0415
#define WM_BUTTON2CLICK 0x0416
#define WM_BUTTON3MOTIONSTART 0x0417
#define WM_BUTTON3MOTIONEND 0x0418
#define WM_BUTTON3CLICK 0x0419
#define WM_BEGINDRAG 0x0420
#define WM_ENDDRAG 0x0421
#define WM_SINGLESELECT 0x0422
#define WM_OPEN 0x0423
#define WM_CONTEXTMENU 0x0424
#define WM_CONTEXTHELP 0x0425
#define WM_TEXTEDIT 0x0426
#define WM_BEGINSELECT 0x0427
#define WM_ENDSELECT 0x0428
#define WM_PICKUP 0x0429
#define WM_EXTMOUSELAST 0x0429
#define WM_USER 0x1000

/* Sources of WM_COMMAND / WM_SYSCOMMAND / WM_HELP (low word of mp2). */
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_FONTDLG 4
#define CMDSRC_FILEDLG 5
#define CMDSRC_PRINTDLG 6
#define CMDSRC_COLORDLG 7

/* WM_SYSCOMMAND commands. */
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_NEXT 0x8005
#define SC_APPMENU 0x8006
#define SC_SYSMENU 0x8007
#define SC_RESTORE 0x8008
#define SC_NEXTFRAME 0x8009
#define SC_NEXTWINDOW 0x8010
#define SC_TASKMANAGER 0x8011
#define SC_HELPKEYS 0x8012
#define SC_HELPINDEX 0x8013
#define SC_HELPEXTENDED 0x8014

/* WinPeekMsg */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

/* Hit-test results (WM_HITTEST; low word of mp2 of mouse messages). */
#define HT_NORMAL 0
#define HT_TRANSPARENT (-1)
#define HT_DISCARD (-2)
#define HT_ERROR (-3)

/* WM_WINDOWPOSCHANGED mp2 */
#define AWP_MINIMIZED 0x00010000L
#define AWP_MAXIMIZED 0x00020000L
#define AWP_RESTORED 0x00040000L
#define AWP_ACTIVATE 0x00080000L
#define AWP_DEACTIVATE 0x00100000L

/* ==== Keyboard and mouse ===================================================================== */
#define KC_NONE 0x0000
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100
#define KC_DEADKEY 0x0200
#define KC_COMPOSITE 0x0400
#define KC_INVALIDCOMP 0x0800
#define KC_TOGGLE 0x1000
#define KC_INVALIDCHAR 0x2000

#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0a
#define VK_ALT 0x0b
#define VK_ALTGRAF 0x0c
#define VK_PAUSE 0x0d
#define VK_CAPSLOCK 0x0e
#define VK_ESC 0x0f
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1a
#define VK_DELETE 0x1b
#define VK_SCRLLOCK 0x1c
#define VK_NUMLOCK 0x1d
#define VK_ENTER 0x1e
#define VK_SYSRQ 0x1f
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2a
#define VK_F12 0x2b

/* WM_VSCROLL / WM_HSCROLL commands (high word of mp2). The mouse wheel arrives as WM_VSCROLL
 * with SB_LINEUP (away from the user) or SB_LINEDOWN at the window under the pointer. */
#define SB_LINEUP 1
#define SB_LINEDOWN 2
#define SB_LINELEFT 1
#define SB_LINERIGHT 2
#define SB_PAGEUP 3
#define SB_PAGEDOWN 4
#define SB_PAGELEFT 3
#define SB_PAGERIGHT 4
#define SB_SLIDERTRACK 5
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL 7

/* Fields of WM_CHAR's parameters. */
#define CHARMSG_FS(mp1) SHORT1FROMMP(mp1)
#define CHARMSG_REPEAT(mp1) CHAR3FROMMP(mp1)
#define CHARMSG_SCANCODE(mp1) CHAR4FROMMP(mp1)
#define CHARMSG_CHR(mp2) SHORT1FROMMP(mp2)
#define CHARMSG_VKEY(mp2) SHORT2FROMMP(mp2)

/* ==== Positions (WinSetWindowPos) ============================================================ */
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_EXTSTATECHANGE 0x0200
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000
#define SWP_FOCUSACTIVATE 0x2000
#define SWP_FOCUSDEACTIVATE 0x4000
#define SWP_NOAUTOCLOSE 0x8000

/* ==== Presentation parameters ================================================================ */
/* Colour attributes hold a 4-byte RGB value (0x00RRGGBB); the ...INDEX attributes hold a
 * 4-byte colour index (a SYSCLR_* value). PP_FONTNAMESIZE holds "points.Face" with its NUL. */
#define PP_FOREGROUNDCOLOR 1
#define PP_FOREGROUNDCOLORINDEX 2
#define PP_BACKGROUNDCOLOR 3
#define PP_BACKGROUNDCOLORINDEX 4
#define PP_HILITEFOREGROUNDCOLOR 5
#define PP_HILITEFOREGROUNDCOLORINDEX 6
#define PP_HILITEBACKGROUNDCOLOR 7
#define PP_HILITEBACKGROUNDCOLORINDEX 8
#define PP_DISABLEDFOREGROUNDCOLOR 9
#define PP_DISABLEDFOREGROUNDCOLORINDEX 10
#define PP_DISABLEDBACKGROUNDCOLOR 11
#define PP_DISABLEDBACKGROUNDCOLORINDEX 12
#define PP_BORDERCOLOR 13
#define PP_BORDERCOLORINDEX 14
#define PP_FONTNAMESIZE 15
#define PP_FONTHANDLE 16
#define PP_RESERVED 17
#define PP_ACTIVECOLOR 18
#define PP_ACTIVECOLORINDEX 19
#define PP_INACTIVECOLOR 20
#define PP_INACTIVECOLORINDEX 21
#define PP_ACTIVETEXTFGNDCOLOR 22
#define PP_ACTIVETEXTFGNDCOLORINDEX 23
#define PP_ACTIVETEXTBGNDCOLOR 24
#define PP_ACTIVETEXTBGNDCOLORINDEX 25
#define PP_INACTIVETEXTFGNDCOLOR 26
#define PP_INACTIVETEXTFGNDCOLORINDEX 27
#define PP_INACTIVETEXTBGNDCOLOR 28
#define PP_INACTIVETEXTBGNDCOLORINDEX 29
#define PP_SHADOW 30
#define PP_MENUFOREGROUNDCOLOR 31
#define PP_MENUFOREGROUNDCOLORINDEX 32
#define PP_MENUBACKGROUNDCOLOR 33
#define PP_MENUBACKGROUNDCOLORINDEX 34
#define PP_MENUHILITEFGNDCOLOR 35
#define PP_MENUHILITEFGNDCOLORINDEX 36
#define PP_MENUHILITEBGNDCOLOR 37
#define PP_MENUHILITEBGNDCOLORINDEX 38
#define PP_MENUDISABLEDFGNDCOLOR 39
#define PP_MENUDISABLEDFGNDCOLORINDEX 40
#define PP_MENUDISABLEDBGNDCOLOR 41
#define PP_MENUDISABLEDBGNDCOLORINDEX 42
#define PP_USER 0x8000

/* WinQueryPresParam options. */
#define QPF_NOINHERIT 0x0001     /* only the window's own parameters, not its parents' */
#define QPF_ID1COLORINDEX 0x0002 /* id1 is a colour index attribute: return its RGB value */
#define QPF_ID2COLORINDEX 0x0004 /* id2 likewise */
#define QPF_PURERGBCOLOR 0x0008
#define QPF_VALIDFLAGS 0x000f

/* ==== System colours and values ============================================================== */
#define SYSCLR_SHADOWHILITEBGND (-50L)
#define SYSCLR_SHADOWHILITEFGND (-49L)
#define SYSCLR_SHADOWTEXT (-48L)
#define SYSCLR_ENTRYFIELD (-47L)
#define SYSCLR_MENUDISABLEDTEXT (-46L)
#define SYSCLR_MENUHILITE (-45L)
#define SYSCLR_MENUHILITEBGND (-44L)
#define SYSCLR_PAGEBACKGROUND (-43L)
#define SYSCLR_FIELDBACKGROUND (-42L)
#define SYSCLR_BUTTONLIGHT (-41L)
#define SYSCLR_BUTTONMIDDLE (-40L)
#define SYSCLR_BUTTONDARK (-39L)
#define SYSCLR_BUTTONDEFAULT (-38L)
#define SYSCLR_TITLEBOTTOM (-37L)
#define SYSCLR_SHADOW (-36L)
#define SYSCLR_ICONTEXT (-35L)
#define SYSCLR_DIALOGBACKGROUND (-34L)
#define SYSCLR_HILITEFOREGROUND (-33L)
#define SYSCLR_HILITEBACKGROUND (-32L)
#define SYSCLR_INACTIVETITLETEXTBGND (-31L)
#define SYSCLR_ACTIVETITLETEXTBGND (-30L)
#define SYSCLR_INACTIVETITLETEXT (-29L)
#define SYSCLR_ACTIVETITLETEXT (-28L)
#define SYSCLR_OUTPUTTEXT (-27L)
#define SYSCLR_WINDOWSTATICTEXT (-26L)
#define SYSCLR_SCROLLBAR (-25L)
#define SYSCLR_BACKGROUND (-24L)
#define SYSCLR_ACTIVETITLE (-23L)
#define SYSCLR_INACTIVETITLE (-22L)
#define SYSCLR_MENU (-21L)
#define SYSCLR_WINDOW (-20L)
#define SYSCLR_WINDOWFRAME (-19L)
#define SYSCLR_MENUTEXT (-18L)
#define SYSCLR_WINDOWTEXT (-17L)
#define SYSCLR_TITLETEXT (-16L)
#define SYSCLR_ACTIVEBORDER (-15L)
#define SYSCLR_INACTIVEBORDER (-14L)
#define SYSCLR_APPWORKSPACE (-13L)
#define SYSCLR_HELPBACKGROUND (-12L)
#define SYSCLR_HELPTEXT (-11L)
#define SYSCLR_HELPHILITE (-10L)
#define SYSCLR_CSYSCOLORS 41L

/* WinSetSysColors takes the LCOL_* options and LCOLF_CONSECRGB of pmgpi.h. */

/* WinQuerySysValue */
#define SV_SWAPBUTTON 0
#define SV_DBLCLKTIME 1
#define SV_CXDBLCLK 2
#define SV_CYDBLCLK 3
#define SV_CXSIZEBORDER 4
#define SV_CYSIZEBORDER 5
#define SV_ALARM 6
#define SV_CURSORRATE 9
#define SV_FIRSTSCROLLRATE 10
#define SV_SCROLLRATE 11
#define SV_NUMBEREDLISTS 12
#define SV_WARNINGFREQ 13
#define SV_NOTEFREQ 14
#define SV_ERRORFREQ 15
#define SV_WARNINGDURATION 16
#define SV_NOTEDURATION 17
#define SV_ERRORDURATION 18
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXVSCROLL 22
#define SV_CYHSCROLL 23
#define SV_CYVSCROLLARROW 24
#define SV_CXHSCROLLARROW 25
#define SV_CXBORDER 26
#define SV_CYBORDER 27
#define SV_CXDLGFRAME 28
#define SV_CYDLGFRAME 29
#define SV_CYTITLEBAR 30
#define SV_CYVSLIDER 31
#define SV_CXHSLIDER 32
#define SV_CXMINMAXBUTTON 33
#define SV_CYMINMAXBUTTON 34
#define SV_CYMENU 35
#define SV_CXFULLSCREEN 36
#define SV_CYFULLSCREEN 37
#define SV_CXICON 38
#define SV_CYICON 39
#define SV_CXPOINTER 40
#define SV_CYPOINTER 41

/* System pointers (WinQuerySysPointer). */
#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_SIZE 4
#define SPTR_MOVE 5
#define SPTR_SIZENWSE 6
#define SPTR_SIZENESW 7
#define SPTR_SIZEWE 8
#define SPTR_SIZENS 9
#define SPTR_APPICON 10
#define SPTR_ICONINFORMATION 11
#define SPTR_ICONQUESTION 12
#define SPTR_ICONERROR 13
#define SPTR_ICONWARNING 14
#define SPTR_CPTR 14 /* number of system pointers */

/* WinAlarm */
#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2

/* Timer ids the system reserves; applications use 1 to TID_USERMAX. */
#define TID_USERMAX 0x7fff
#define TID_CURSOR 0xffff
#define TID_CAPTURE 0xfffe
#define TID_SCROLL 0xfffd
#define TID_FLASHWINDOW 0xfffc

/* WinGetLastError codes (low word). */
#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_HMQ 0x1002
#define PMERR_PARAMETER_OUT_OF_RANGE 0x1003
#define PMERR_RESOURCE_NOT_FOUND 0x100a
#define PMERR_INVALID_STRING_PARM 0x100b
#define PMERR_INVALID_FLAG 0x1019
#define PMERR_NOT_IN_A_PM_SESSION 0x1036
#define PMERR_CALL_FROM_WRONG_THREAD 0x1039
#define ERRORIDERROR(errid) LOUSHORT(errid)
#define ERRORIDSEV(errid) HIUSHORT(errid)

/* ==== Hooks and help ========================================================================= */
#define HK_SENDMSG 0
#define HK_INPUT 1
#define HK_MSGFILTER 2
#define HK_JOURNALRECORD 3
#define HK_JOURNALPLAYBACK 4
#define HK_HELP 5
#define HK_LOADER 6
#define HK_REGISTERUSERMSG 7
#define HK_MSGCONTROL 8
#define HK_PLIST_ENTRY 9
#define HK_PLIST_EXIT 10
#define HK_FINDWORD 11
#define HK_CODEPAGECHANGED 12
#define HK_WINDOWDC 15
#define HK_DESTROYWINDOW 16
#define HK_CHECKMSGFILTER 20
#define HK_MSGINPUT 21
#define HK_LOCKUP 23
#define HK_FLUSHBUF 24

/* sMode of a help hook call. */
#define HLPM_FRAME (-1)
#define HLPM_WINDOW (-2)
#define HLPM_MENU (-3)

/* ==== Message boxes ========================================================================== */
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_CUANOTIFICATION 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_CUAWARNING 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_CUACRITICAL 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_CUAWARNING
#define MB_INFORMATION MB_ICONASTERISK
#define MB_CRITICAL MB_CUACRITICAL
#define MB_ERROR MB_CRITICAL
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000
#define MB_NONMODAL 0x8000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
#define MBID_ERROR 0xffff

/* ==== Text and bitmap drawing ================================================================ */
#define DT_LEFT 0x0000
#define DT_QUERYEXTENT 0x0002
#define DT_UNDERSCORE 0x0010
#define DT_STRIKEOUT 0x0020
#define DT_TEXTATTRS 0x0040
#define DT_EXTERNALLEADING 0x0080
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_HALFTONE 0x1000
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000
#define DT_ERASERECT 0x8000

#define DBM_NORMAL 0x0000
#define DBM_INVERT 0x0001
#define DBM_HALFTONE 0x0002
#define DBM_STRETCH 0x0004
#define DBM_IMAGEATTRS 0x0008

/* ==== Dialogs, frames and controls =========================================================== */
/* Standard window classes ("#1".."#10"). */
#define WC_FRAME ((PCSZ)0xffff0001L)
#define WC_COMBOBOX ((PCSZ)0xffff0002L)
#define WC_BUTTON ((PCSZ)0xffff0003L)
#define WC_MENU ((PCSZ)0xffff0004L)
#define WC_STATIC ((PCSZ)0xffff0005L)
#define WC_ENTRYFIELD ((PCSZ)0xffff0006L)
#define WC_LISTBOX ((PCSZ)0xffff0007L)
#define WC_SCROLLBAR ((PCSZ)0xffff0008L)
#define WC_TITLEBAR ((PCSZ)0xffff0009L)
#define WC_MLE ((PCSZ)0xffff000AL)

#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xffff

/* Frame styles. */
#define FS_ICON 0x00000001L
#define FS_ACCELTABLE 0x00000002L
#define FS_SHELLPOSITION 0x00000004L
#define FS_TASKLIST 0x00000008L
#define FS_NOBYTEALIGN 0x00000010L
#define FS_NOMOVEWITHOWNER 0x00000020L
#define FS_SYSMODAL 0x00000040L
#define FS_DLGBORDER 0x00000080L
#define FS_BORDER 0x00000100L
#define FS_SCREENALIGN 0x00000200L
#define FS_MOUSEALIGN 0x00000400L
#define FS_SIZEBORDER 0x00000800L
#define FS_AUTOICON 0x00001000L
#define FS_STANDARD 0x0000000FL

/* Frame creation flags (frame control data). */
#define FCF_TITLEBAR 0x00000001L
#define FCF_SYSMENU 0x00000002L
#define FCF_MENU 0x00000004L
#define FCF_SIZEBORDER 0x00000008L
#define FCF_MINBUTTON 0x00000010L
#define FCF_MAXBUTTON 0x00000020L
#define FCF_MINMAX 0x00000030L
#define FCF_VERTSCROLL 0x00000040L
#define FCF_HORZSCROLL 0x00000080L
#define FCF_DLGBORDER 0x00000100L
#define FCF_BORDER 0x00000200L
#define FCF_SHELLPOSITION 0x00000400L
#define FCF_TASKLIST 0x00000800L
#define FCF_NOBYTEALIGN 0x00001000L
#define FCF_NOMOVEWITHOWNER 0x00002000L
#define FCF_ICON 0x00004000L
#define FCF_ACCELTABLE 0x00008000L
#define FCF_SYSMODAL 0x00010000L
#define FCF_SCREENALIGN 0x00020000L
#define FCF_MOUSEALIGN 0x00040000L
#define FCF_HIDEBUTTON 0x01000000L
#define FCF_HIDEMAX 0x01000020L
#define FCF_CLOSEBUTTON 0x04000000L
#define FCF_AUTOICON 0x40000000L
#define FCF_STANDARD 0x0000CC3FL

/* Frame control ids. */
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

/* WM_QUERYDLGCODE results. */
#define DLGC_ENTRYFIELD 0x0001
#define DLGC_BUTTON 0x0002
#define DLGC_RADIOBUTTON 0x0004
#define DLGC_STATIC 0x0008
#define DLGC_DEFAULT 0x0010
#define DLGC_PUSHBUTTON 0x0020
#define DLGC_CHECKBOX 0x0040
#define DLGC_SCROLLBAR 0x0080
#define DLGC_MENU 0x0100
#define DLGC_TABONCLICK 0x0200
#define DLGC_MLE 0x0400

/* WinEnumDlgItem */
#define EDI_FIRSTTABITEM 0
#define EDI_LASTTABITEM 1
#define EDI_NEXTTABITEM 2
#define EDI_PREVTABITEM 3
#define EDI_FIRSTGROUPITEM 4
#define EDI_LASTGROUPITEM 5
#define EDI_NEXTGROUPITEM 6
#define EDI_PREVGROUPITEM 7

/* Static controls; the DT_* alignment flags combine with SS_TEXT. */
#define SS_TEXT 0x0001L
#define SS_GROUPBOX 0x0002L
#define SS_ICON 0x0003L
#define SS_BITMAP 0x0004L
#define SS_FGNDRECT 0x0005L
#define SS_HALFTONERECT 0x0006L
#define SS_BKGNDRECT 0x0007L
#define SS_FGNDFRAME 0x0008L
#define SS_HALFTONEFRAME 0x0009L
#define SS_BKGNDFRAME 0x000aL
#define SS_SYSICON 0x000bL
#define SS_AUTOSIZE 0x0040L

/* Buttons. */
#define BS_PUSHBUTTON 0L
#define BS_CHECKBOX 1L
#define BS_AUTOCHECKBOX 2L
#define BS_RADIOBUTTON 3L
#define BS_AUTORADIOBUTTON 4L
#define BS_3STATE 5L
#define BS_AUTO3STATE 6L
#define BS_USERBUTTON 7L
#define BS_PRIMARYSTYLES 0x000fL
#define BS_TEXT 0x0010L
#define BS_MINIICON 0x0020L
#define BS_BITMAP 0x0040L
#define BS_ICON 0x0080L
#define BS_HELP 0x0100L
#define BS_SYSCOMMAND 0x0200L
#define BS_DEFAULT 0x0400L
#define BS_NOPOINTERFOCUS 0x0800L
#define BS_NOBORDER 0x1000L
#define BS_NOCURSORSELECT 0x2000L
#define BS_AUTOSIZE 0x4000L

#define BM_CLICK 0x0120           /* mp1 BOOL up (TRUE: as a click that ends) */
#define BM_QUERYCHECKINDEX 0x0121 /* result: 0-based index of the checked radio button, -1 none */
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124 /* result 0 unchecked, 1 checked, 2 indeterminate */
#define BM_SETCHECK 0x0125   /* mp1 new state; result the previous one */
#define BM_SETDEFAULT 0x0126
#define BM_AUTOSIZE 0x0128

#define BN_CLICKED 1
#define BN_DBLCLICKED 2
#define BN_PAINT 3

/* Entry fields. */
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_AUTOSCROLL 0x00000004L
#define ES_MARGIN 0x00000008L
#define ES_AUTOTAB 0x00000010L
#define ES_READONLY 0x00000020L
#define ES_COMMAND 0x00000040L
#define ES_UNREADABLE 0x00000080L
#define ES_AUTOSIZE 0x00000200L
#define ES_ANY 0x00000000L
#define ES_SBCS 0x00001000L
#define ES_DBCS 0x00002000L
#define ES_MIXED 0x00003000L

#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define EN_SCROLL 0x0008
#define EN_MEMERROR 0x0010
#define EN_OVERFLOW 0x0020
#define EN_INSERTMODETOGGLE 0x0040

#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142       /* mp1 (first, last) */
#define EM_SETTEXTLIMIT 0x0143 /* mp1 maximum characters */
#define EM_CUT 0x0144
#define EM_COPY 0x0145
#define EM_CLEAR 0x0146
#define EM_PASTE 0x0147
#define EM_QUERYFIRSTCHAR 0x0148
#define EM_SETFIRSTCHAR 0x0149
#define EM_QUERYREADONLY 0x014a
#define EM_SETREADONLY 0x014b
#define EM_SETINSERTMODE 0x014c

#ifndef RC_INVOKED
typedef struct _ENTRYFDATA {
    USHORT cb;
    USHORT cchEditLimit;
    USHORT ichMinSel;
    USHORT ichMaxSel;
} ENTRYFDATA, *PENTRYFDATA;
#endif

/* Multi-line editor. */
#define MLS_WORDWRAP 0x00000001L
#define MLS_BORDER 0x00000002L
#define MLS_VSCROLL 0x00000004L
#define MLS_HSCROLL 0x00000008L
#define MLS_READONLY 0x00000010L
#define MLS_IGNORETAB 0x00000020L
#define MLS_DISABLEUNDO 0x00000040L

#define MLM_SETTEXTLIMIT 0x01b0 /* mp1 maximum characters */
#define MLM_QUERYTEXTLIMIT 0x01b1
#define MLM_SETFORMATRECT 0x01b2
#define MLM_QUERYFORMATRECT 0x01b3
#define MLM_SETWRAP 0x01b4
#define MLM_QUERYWRAP 0x01b5
#define MLM_SETTABSTOP 0x01b6
#define MLM_QUERYTABSTOP 0x01b7
#define MLM_SETREADONLY 0x01b8
#define MLM_QUERYREADONLY 0x01b9
#define MLM_QUERYCHANGED 0x01ba
#define MLM_SETCHANGED 0x01bb
#define MLM_QUERYLINECOUNT 0x01bc /* result the number of lines */
#define MLM_CHARFROMLINE 0x01bd   /* mp1 line (0-based, -1 the cursor's); result IPT */
#define MLM_LINEFROMCHAR 0x01be   /* mp1 IPT (-1 the cursor); result 0-based line */
#define MLM_QUERYLINELENGTH 0x01bf
#define MLM_QUERYTEXTLENGTH 0x01c0
#define MLM_FORMAT 0x01c1
#define MLM_SETIMPORTEXPORT 0x01c2
#define MLM_IMPORT 0x01c3
#define MLM_EXPORT 0x01c4
#define MLM_DELETE 0x01c6
#define MLM_QUERYFORMATLINELENGTH 0x01c7
#define MLM_QUERYFORMATTEXTLENGTH 0x01c8
#define MLM_INSERT 0x01c9
#define MLM_SETSEL 0x01ca   /* mp1 anchor IPT, mp2 cursor IPT */
#define MLM_QUERYSEL 0x01cb /* mp1 MLFQS_*; result IPT */
#define MLM_QUERYSELTEXT 0x01cc
#define MLM_QUERYUNDO 0x01cd
#define MLM_UNDO 0x01ce
#define MLM_RESETUNDO 0x01cf
#define MLM_QUERYFONT 0x01d0
#define MLM_SETFONT 0x01d1
#define MLM_SETTEXTCOLOR 0x01d2
#define MLM_QUERYTEXTCOLOR 0x01d3
#define MLM_SETBACKCOLOR 0x01d4
#define MLM_QUERYBACKCOLOR 0x01d5
#define MLM_QUERYFIRSTCHAR 0x01d6
#define MLM_SETFIRSTCHAR 0x01d7
#define MLM_CUT 0x01d8
#define MLM_COPY 0x01d9
#define MLM_PASTE 0x01da
#define MLM_CLEAR 0x01db
#define MLM_ENABLEREFRESH 0x01dc
#define MLM_DISABLEREFRESH 0x01dd
#define MLM_SEARCH 0x01de
#define MLM_QUERYIMPORTEXPORT 0x01df

#define MLFQS_MINMAXSEL 0
#define MLFQS_MINSEL 1
#define MLFQS_MAXSEL 2
#define MLFQS_ANCHORSEL 3
#define MLFQS_CURSORSEL 4

/* MLM_FORMAT: how MLM_EXPORT writes line ends (CR LF; as they are, LF). */
#define MLFIE_CFTEXT 0
#define MLFIE_NOTRANS 1
#define MLFIE_WINFMT 2

#define MLN_OVERFLOW 0x0001
#define MLN_PIXHORZOVERFLOW 0x0002
#define MLN_PIXVERTOVERFLOW 0x0003
#define MLN_HSCROLL 0x0004
#define MLN_VSCROLL 0x0005
#define MLN_CHANGE 0x0006
#define MLN_SETFOCUS 0x0007
#define MLN_KILLFOCUS 0x0008
#define MLN_MARGIN 0x0009
#define MLN_SEARCHPAUSE 0x000a
#define MLN_MEMERROR 0x000b
#define MLN_UNDOOVERFLOW 0x000c
#define MLN_CLPBDFAIL 0x000f

/* ==== Functions ============================================================================== */
#ifndef RC_INVOKED
OS2_EXTERN_C_BEGIN

/* Anchor blocks, queues, errors. */
OS2_API HAB APIENTRY WinInitialize(ULONG flOptions);
OS2_API BOOL APIENTRY WinTerminate(HAB hab);
OS2_API HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg);
OS2_API BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq);
OS2_API ERRORID APIENTRY WinGetLastError(HAB hab);
OS2_API HAB APIENTRY WinQueryAnchorBlock(HWND hwnd);
OS2_API ULONG APIENTRY WinGetCurrentTime(HAB hab);

/* Classes. */
OS2_API BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                                       ULONG cbWindowData);
OS2_API BOOL APIENTRY WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);
OS2_API LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch);
OS2_API PFNWP APIENTRY WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

/* Windows. */
OS2_API HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle,
                                      LONG x, LONG y, LONG cx, LONG cy, HWND hwndOwner,
                                      HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                                      PVOID pPresParams);
OS2_API BOOL APIENTRY WinDestroyWindow(HWND hwnd);
OS2_API BOOL APIENTRY WinIsWindow(HAB hab, HWND hwnd);
OS2_API HWND APIENTRY WinQueryWindow(HWND hwnd, LONG lCode);
OS2_API BOOL APIENTRY WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
OS2_API BOOL APIENTRY WinSetOwner(HWND hwnd, HWND hwndNewOwner);
OS2_API BOOL APIENTRY WinIsChild(HWND hwnd, HWND hwndParent);
OS2_API HWND APIENTRY WinQueryDesktopWindow(HAB hab, HDC hdc);
OS2_API HWND APIENTRY WinQueryObjectWindow(HWND hwndDesktop);
OS2_API HENUM APIENTRY WinBeginEnumWindows(HWND hwnd);
OS2_API HWND APIENTRY WinGetNextWindow(HENUM henum);
OS2_API BOOL APIENTRY WinEndEnumWindows(HENUM henum);

/* Window words. */
OS2_API BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
OS2_API PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index);
OS2_API BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
OS2_API ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index);
OS2_API BOOL APIENTRY WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
OS2_API USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index);
OS2_API BOOL APIENTRY WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

/* Messages. */
OS2_API MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                                ULONG msgFilterLast);
OS2_API BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                                 ULONG msgFilterLast, ULONG fl);
OS2_API MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg);
OS2_API MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API BOOL APIENTRY WinInSendMsg(HAB hab);
OS2_API BOOL APIENTRY WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2,
                                      ULONG rgf);

/* Geometry and visibility. */
OS2_API BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
OS2_API BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp);
OS2_API BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx,
                                      LONG cy, ULONG fl);
OS2_API BOOL APIENTRY WinSetMultWindowPos(HAB hab, PSWP pswp, ULONG cswp);
OS2_API BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow);
OS2_API BOOL APIENTRY WinIsWindowVisible(HWND hwnd);
OS2_API BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable);
OS2_API BOOL APIENTRY WinIsWindowEnabled(HWND hwnd);
OS2_API BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
OS2_API HWND APIENTRY WinWindowFromPoint(HWND hwndParent, PPOINTL pptl, BOOL fChildren);
OS2_API BOOL APIENTRY WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);

/* Rectangles. */
OS2_API BOOL APIENTRY WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight,
                                 LONG yTop);
OS2_API BOOL APIENTRY WinSetRectEmpty(HAB hab, PRECTL prcl);
OS2_API BOOL APIENTRY WinIsRectEmpty(HAB hab, PCRECTL prcl);
OS2_API BOOL APIENTRY WinPtInRect(HAB hab, PCRECTL prcl, PPOINTL pptl);
OS2_API BOOL APIENTRY WinOffsetRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
OS2_API BOOL APIENTRY WinInflateRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
OS2_API BOOL APIENTRY WinIntersectRect(HAB hab, PRECTL prclDst, PCRECTL prclSrc1, PCRECTL prclSrc2);
OS2_API BOOL APIENTRY WinUnionRect(HAB hab, PRECTL prclDst, PCRECTL prclSrc1, PCRECTL prclSrc2);
OS2_API BOOL APIENTRY WinCopyRect(HAB hab, PRECTL prclDst, PCRECTL prclSrc);
OS2_API BOOL APIENTRY WinEqualRect(HAB hab, PCRECTL prcl1, PCRECTL prcl2);

/* Painting. */
OS2_API BOOL APIENTRY WinInvalidateRect(HWND hwnd, PCRECTL prcl, BOOL fIncludeChildren);
OS2_API BOOL APIENTRY WinValidateRect(HWND hwnd, PCRECTL prcl, BOOL fIncludeChildren);
OS2_API BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
OS2_API BOOL APIENTRY WinUpdateWindow(HWND hwnd);
OS2_API HPS APIENTRY WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
OS2_API BOOL APIENTRY WinEndPaint(HPS hps);
OS2_API HPS APIENTRY WinGetPS(HWND hwnd);
OS2_API BOOL APIENTRY WinReleasePS(HPS hps);
OS2_API BOOL APIENTRY WinFillRect(HPS hps, PCRECTL prcl, LONG lColor);

/* Timers: ids are 16-bit; dtTimeout in milliseconds. */
OS2_API ULONG APIENTRY WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
OS2_API BOOL APIENTRY WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

/* Presentation parameters. */
OS2_API BOOL APIENTRY WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
OS2_API ULONG APIENTRY WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf,
                                         PVOID pbBuf, ULONG fs);
OS2_API BOOL APIENTRY WinRemovePresParam(HWND hwnd, ULONG id);

/* System colours and values. */
OS2_API LONG APIENTRY WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved);
OS2_API BOOL APIENTRY WinSetSysColors(HWND hwndDesktop, ULONG flOptions, ULONG flFormat,
                                      LONG clrFirst, ULONG cclr, PLONG pclr);
OS2_API LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

OS2_API BOOL APIENTRY WinAlarm(HWND hwndDesktop, ULONG rgfType);

/* Focus, capture, activation. */
OS2_API BOOL APIENTRY WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
OS2_API HWND APIENTRY WinQueryFocus(HWND hwndDesktop);
OS2_API BOOL APIENTRY WinSetCapture(HWND hwndDesktop, HWND hwnd);
OS2_API HWND APIENTRY WinQueryCapture(HWND hwndDesktop);
OS2_API BOOL APIENTRY WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
OS2_API HWND APIENTRY WinQueryActiveWindow(HWND hwndDesktop);

/* Mouse pointer shape. A system pointer's handle is its SPTR_* number. */
OS2_API HPOINTER APIENTRY WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
OS2_API BOOL APIENTRY WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
OS2_API HPOINTER APIENTRY WinQueryPointer(HWND hwndDesktop);

/* Hooks. pfnHook for HK_HELP is a PFNHELPHOOK. */
OS2_API BOOL APIENTRY WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);
OS2_API BOOL APIENTRY WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);

/* Message boxes: a modal loop; the result is an MBID_* value (MBID_ERROR on failure). */
OS2_API ULONG APIENTRY WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                                     ULONG idWindow, ULONG flStyle);

/* String resources: the length copied (without the NUL), 0 when the string is missing. */
OS2_API LONG APIENTRY WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);

/* Characters of a NUL-terminated text in code page idcp (0: the process code page): where the
   character after psz starts (psz itself at the NUL), and where the one before psz starts
   (pszStart at the start). idcc, the country, has no effect. */
OS2_API PCHAR APIENTRY WinNextChar(HAB hab, ULONG idcp, ULONG idcc, PCHAR psz);
OS2_API PCHAR APIENTRY WinPrevChar(HAB hab, ULONG idcp, ULONG idcc, PCHAR pszStart, PCHAR psz);

/* Text and bitmaps (drawn in the presentation space's colours and font). */
OS2_API LONG APIENTRY WinDrawText(HPS hps, LONG cchText, PCCH lpchText, PRECTL prcl, LONG clrFore,
                                  LONG clrBack, ULONG flCmd);
/* DBM_STRETCH: pptlDst points to a RECTL, the target rectangle. */
OS2_API BOOL APIENTRY WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst,
                                    LONG clrFore, LONG clrBack, ULONG fl);

/* Window text (kept by the window's class through WM_SETWINDOWPARAMS). */
OS2_API BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText);
OS2_API LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
OS2_API LONG APIENTRY WinQueryWindowTextLength(HWND hwnd);

/* Clipboard. CF_TEXT data is a NUL-terminated text of the process code page in a block of
 * DosAllocMem, given with CFI_POINTER; from WinSetClipbrdData on, the clipboard owns the block
 * and releases it when it is emptied or the format is set again. The data is pointer-sized here
 * (a ULONG on 32-bit OS/2). WinQueryClipbrdData gives the clipboard's block, valid until the
 * clipboard is emptied; 0 when there is none. All but WinOpenClipbrd need the clipboard open by
 * the calling thread; WinOpenClipbrd fails while another thread has it open. */
#define CF_TEXT 1
#define CFI_OWNERFREE 0x0001
#define CFI_OWNERDISPLAY 0x0002
#define CFI_HANDLE 0x0200
#define CFI_POINTER 0x0400
OS2_API BOOL APIENTRY WinOpenClipbrd(HAB hab);
OS2_API BOOL APIENTRY WinCloseClipbrd(HAB hab);
OS2_API BOOL APIENTRY WinEmptyClipbrd(HAB hab);
OS2_API BOOL APIENTRY WinSetClipbrdData(HAB hab, PVOID ulData, ULONG fmt, ULONG rgfFmtInfo);
OS2_API PVOID APIENTRY WinQueryClipbrdData(HAB hab, ULONG fmt);

/* Dialogs. */
OS2_API HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                                 ULONG idDlg, PVOID pCreateParams);
OS2_API ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                                 ULONG idDlg, PVOID pCreateParams);
OS2_API ULONG APIENTRY WinProcessDlg(HWND hwndDlg);
OS2_API BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult);
OS2_API MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
OS2_API HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id);
OS2_API MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1,
                                           MPARAM mp2);
OS2_API BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
OS2_API ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax,
                                           PSZ pchBuffer);
OS2_API LONG APIENTRY WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);
OS2_API BOOL APIENTRY WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);
OS2_API BOOL APIENTRY WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult,
                                           BOOL fSigned);
OS2_API HWND APIENTRY WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);

OS2_EXTERN_C_END
#endif /* RC_INVOKED */

#endif
