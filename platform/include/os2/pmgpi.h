/* pmgpi.h: declarations of libpmgpi: device contexts, presentation spaces, colour, lines, boxes,
 * pels, bitmaps and their file records, character strings and device capabilities. */
#ifndef KYMO_PMGPI_H
#define KYMO_PMGPI_H
#include "os2def.h"

OS2_EXTERN_C_BEGIN

typedef LHANDLE HMF;
typedef LONG *PCOLOR;

/* ---- Results ---------------------------------------------------------------------------- */
#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_HITS 2L
#define GPI_ALTERROR (-1L)

#define HDC_ERROR ((HDC)-1L)
#define HBM_ERROR ((HBITMAP)-1L)
#define DEV_ERROR 0L
#define DEV_OK 1L

/* ---- Device contexts -------------------------------------------------------------------- */
#define OD_QUEUED 2L
#define OD_DIRECT 5L
#define OD_INFO 6L
#define OD_METAFILE 7L
#define OD_MEMORY 8L
#define OD_METAFILE_NOQUERY 9L

typedef struct _DRIVDATA {
    LONG cb;
    LONG lVersion;
    CHAR szDeviceName[32];
    CHAR abGeneralData[1];
} DRIVDATA, *PDRIVDATA;

typedef struct _DEVOPENSTRUC {
    PSZ pszLogAddress;
    PSZ pszDriverName;
    PDRIVDATA pdriv;
    PSZ pszDataType;
    PSZ pszComment;
    PSZ pszQueueProcName;
    PSZ pszQueueProcParams;
    PSZ pszSpoolerParams;
    PSZ pszNetworkParams;
} DEVOPENSTRUC, *PDEVOPENSTRUC;
typedef PSZ *PDEVOPENDATA;

/* Only OD_MEMORY contexts are made; they are compatible with the display. */
OS2_API HDC APIENTRY DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount,
                               PDEVOPENDATA pdopData, HDC hdcComp);
OS2_API HMF APIENTRY DevCloseDC(HDC hdc);

/* Device capabilities (DevQueryCaps items). */
#define CAPS_FAMILY 0L
#define CAPS_IO_CAPS 1L
#define CAPS_TECHNOLOGY 2L
#define CAPS_DRIVER_VERSION 3L
#define CAPS_HEIGHT 4L
#define CAPS_WIDTH 5L
#define CAPS_HEIGHT_IN_CHARS 6L
#define CAPS_WIDTH_IN_CHARS 7L
#define CAPS_VERTICAL_RESOLUTION 8L
#define CAPS_HORIZONTAL_RESOLUTION 9L
#define CAPS_CHAR_HEIGHT 10L
#define CAPS_CHAR_WIDTH 11L
#define CAPS_SMALL_CHAR_HEIGHT 12L
#define CAPS_SMALL_CHAR_WIDTH 13L
#define CAPS_COLORS 14L
#define CAPS_COLOR_PLANES 15L
#define CAPS_COLOR_BITCOUNT 16L
#define CAPS_COLOR_TABLE_SUPPORT 17L
#define CAPS_MOUSE_BUTTONS 18L
#define CAPS_FOREGROUND_MIX_SUPPORT 19L
#define CAPS_BACKGROUND_MIX_SUPPORT 20L
#define CAPS_VIO_LOADABLE_FONTS 21L
#define CAPS_WINDOW_BYTE_ALIGNMENT 22L
#define CAPS_BITMAP_FORMATS 23L
#define CAPS_RASTER_CAPS 24L
#define CAPS_MARKER_HEIGHT 25L
#define CAPS_MARKER_WIDTH 26L
#define CAPS_DEVICE_FONTS 27L
#define CAPS_GRAPHICS_SUBSET 28L
#define CAPS_GRAPHICS_VERSION 29L
#define CAPS_GRAPHICS_VECTOR_SUBSET 30L
#define CAPS_DEVICE_WINDOWING 31L
#define CAPS_ADDITIONAL_GRAPHICS 32L
#define CAPS_PHYS_COLORS 33L
#define CAPS_COLOR_INDEX 34L
#define CAPS_GRAPHICS_CHAR_WIDTH 35L
#define CAPS_GRAPHICS_CHAR_HEIGHT 36L
#define CAPS_HORIZONTAL_FONT_RES 37L
#define CAPS_VERTICAL_FONT_RES 38L
#define CAPS_DEVICE_FONT_SIM 39L
#define CAPS_LINEWIDTH_THICK 40L
#define CAPS_DEVICE_POLYSET_POINTS 41L

#define CAPS_TECH_UNKNOWN 0L
#define CAPS_TECH_VECTOR_PLOTTER 1L
#define CAPS_TECH_RASTER_DISPLAY 2L
#define CAPS_TECH_RASTER_PRINTER 3L
#define CAPS_TECH_RASTER_CAMERA 4L
#define CAPS_TECH_POSTSCRIPT 5L

/* Fills alArray with lCount items from item lStart; items this platform does not know are 0. */
OS2_API BOOL APIENTRY DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);

/* ---- Presentation spaces ---------------------------------------------------------------- */
#define PU_ARBITRARY 0x0004L
#define PU_PELS 0x0008L
#define PU_LOMETRIC 0x000CL
#define PU_HIMETRIC 0x0010L
#define PU_LOENGLISH 0x0014L
#define PU_HIENGLISH 0x0018L
#define PU_TWIPS 0x001CL

#define GPIF_DEFAULT 0L
#define GPIF_SHORT 0x0100L
#define GPIF_LONG 0x0200L

#define GPIT_NORMAL 0L
#define GPIT_MICRO 0x1000L
#define GPIT_INK 0x2000L

#define GPIA_NOASSOC 0L
#define GPIA_ASSOC 0x4000L

/* Only PU_PELS spaces are made; with GPIA_ASSOC the space is associated with hdc at once. */
OS2_API HPS APIENTRY GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
OS2_API BOOL APIENTRY GpiDestroyPS(HPS hps);
/* Associates hps with a memory context hdc, or dissociates it when hdc is 0. */
OS2_API BOOL APIENTRY GpiAssociate(HPS hps, HDC hdc);
OS2_API HDC APIENTRY GpiQueryDevice(HPS hps);
/* Fills the space's drawing area with the reset background colour (white). */
OS2_API BOOL APIENTRY GpiErase(HPS hps);

/* ---- Colour ----------------------------------------------------------------------------- */
#define CLR_ERROR (-255L)
#define CLR_NOINDEX (-254L)
#define CLR_FALSE (-5L)
#define CLR_TRUE (-4L)
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

#define RGB_ERROR (-255L)
#define RGB_BLACK 0x00000000L
#define RGB_BLUE 0x000000FFL
#define RGB_GREEN 0x0000FF00L
#define RGB_CYAN 0x0000FFFFL
#define RGB_RED 0x00FF0000L
#define RGB_PINK 0x00FF00FFL
#define RGB_YELLOW 0x00FFFF00L
#define RGB_WHITE 0x00FFFFFFL

#define LCOL_RESET 0x0001L
#define LCOL_REALIZABLE 0x0002L
#define LCOL_PURECOLOR 0x0004L
#define LCOL_OVERRIDE_DEFAULT_COLORS 0x0008L

#define LCOLF_DEFAULT 0L
#define LCOLF_INDRGB 1L
#define LCOLF_CONSECRGB 2L
#define LCOLF_RGB 3L
#define LCOLF_PALETTE 4L

#define LCOLOPT_REALIZED 0x0001L
#define LCOLOPT_INDEX 0x0002L

/* LCOLF_RGB: colours are 0x00RRGGBB from then on. LCOLF_CONSECRGB: alTable holds lCount
 * RGB values for the indexes from lStart; LCOLF_INDRGB: lCount/2 (index, RGB) pairs.
 * LCOL_RESET first restores the default index table. */
OS2_API BOOL APIENTRY GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart,
                                             LONG lCount, PLONG alTable);
/* LCOLF_RGB or LCOLF_INDRGB (index mode); GPI_ALTERROR on error. */
OS2_API LONG APIENTRY GpiQueryColorData(HPS hps, LONG lCount, PLONG alArray);
/* The RGB value that colour lColorIndex stands for in hps. */
OS2_API LONG APIENTRY GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColorIndex);
OS2_API BOOL APIENTRY GpiSetColor(HPS hps, LONG lColor);
OS2_API LONG APIENTRY GpiQueryColor(HPS hps);
OS2_API BOOL APIENTRY GpiSetBackColor(HPS hps, LONG lColor);
OS2_API LONG APIENTRY GpiQueryBackColor(HPS hps);

/* Mixes: only overpaint foreground and leave-alone background are drawn. */
#define FM_DEFAULT 0L
#define FM_OR 1L
#define FM_OVERPAINT 2L
#define FM_LEAVEALONE 5L
#define BM_DEFAULT 0L
#define BM_OVERPAINT 2L
#define BM_LEAVEALONE 5L
OS2_API BOOL APIENTRY GpiSetMix(HPS hps, LONG lMixMode);
OS2_API LONG APIENTRY GpiQueryMix(HPS hps);
OS2_API BOOL APIENTRY GpiSetBackMix(HPS hps, LONG lMixMode);
OS2_API LONG APIENTRY GpiQueryBackMix(HPS hps);

/* ---- Lines, boxes and pels -------------------------------------------------------------- */
OS2_API BOOL APIENTRY GpiMove(HPS hps, PPOINTL pptlPoint);
OS2_API BOOL APIENTRY GpiSetCurrentPosition(HPS hps, PPOINTL pptlPoint);
OS2_API BOOL APIENTRY GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
/* From the current position to pptlEndPoint, both end points drawn; the position moves there. */
OS2_API LONG APIENTRY GpiLine(HPS hps, PPOINTL pptlEndPoint);
/* Lines from the current position through lCount points in turn; the position moves to the
 * last one. */
OS2_API LONG APIENTRY GpiPolyLine(HPS hps, LONG lCount, PPOINTL aptlPoints);
/* Separate lines between points 0 and 1, 2 and 3, ...; the position moves to the last point. */
OS2_API LONG APIENTRY GpiPolyLineDisjoint(HPS hps, LONG lCount, PPOINTL aptlPoints);

#define DRO_FILL 1L
#define DRO_OUTLINE 2L
#define DRO_OUTLINEFILL 3L
/* The box with corners at the current position and pptlPoint, both inclusive. Rounded corners
 * (lHRound, lVRound) are drawn square. */
OS2_API LONG APIENTRY GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG lHRound, LONG lVRound);
OS2_API LONG APIENTRY GpiSetPel(HPS hps, PPOINTL pptlPoint);
/* The colour of the pel (RGB in RGB mode, otherwise the nearest index); GPI_ALTERROR when
 * the pel is outside the drawing area. */
OS2_API LONG APIENTRY GpiQueryPel(HPS hps, PPOINTL pptlPoint);

/* ---- Text ------------------------------------------------------------------------------- */
#define TXTBOX_TOPLEFT 0L
#define TXTBOX_BOTTOMLEFT 1L
#define TXTBOX_TOPRIGHT 2L
#define TXTBOX_BOTTOMRIGHT 3L
#define TXTBOX_CONCAT 4L
#define TXTBOX_COUNT 5L
/* Draws lCount characters (code page 437) in the space's font with the base line at pptlPoint
 * and moves the current position behind them. */
OS2_API LONG APIENTRY GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCH pchString);
OS2_API LONG APIENTRY GpiCharString(HPS hps, LONG lCount, PCH pchString);
/* Corners of the string's box relative to its start on the base line (TXTBOX_* order). */
OS2_API BOOL APIENTRY GpiQueryTextBox(HPS hps, LONG lCount1, PCH pchString, LONG lCount2,
                                      PPOINTL aptlPoints);

/* ---- Bitmaps ---------------------------------------------------------------------------- */
#define BFT_ICON 0x4349
#define BFT_BMAP 0x4d42
#define BFT_POINTER 0x5450
#define BFT_COLORICON 0x4943
#define BFT_COLORPOINTER 0x5043
#define BFT_BITMAPARRAY 0x4142

#define BCA_UNCOMP 0L
#define BCA_RLE8 1L
#define BCA_RLE4 2L
#define BCA_HUFFMAN1D 3L
#define BCA_RLE24 4L

#define BRU_METRIC 0L
#define BRA_BOTTOMUP 0L
#define BRH_NOTHALFTONED 0L
#define BCE_RGB 0L
#define BCE_PALETTE (-1L)

#define CBM_INIT 0x0004L

#define ROP_SRCCOPY 0x00CCL
#define ROP_SRCPAINT 0x00EEL
#define ROP_SRCAND 0x0088L
#define ROP_NOTSRCCOPY 0x0033L
#define ROP_ZERO 0x0000L
#define ROP_ONE 0x00FFL
#define BBO_OR 0L
#define BBO_AND 1L
#define BBO_IGNORE 2L

#pragma pack(push, 1)

/* The old (OS/2 1.x) information header: 12 bytes; colour tables of 3-byte RGB entries. */
typedef struct _BITMAPINFOHEADER {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct _BITMAPINFO {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
    RGB argbColor[1];
} BITMAPINFO, *PBITMAPINFO;

/* The full information header: up to 64 bytes; cbFix gives how many of them are present
 * (16..64, fields past cbFix count as 0); colour tables of 4-byte RGB2 entries. */
typedef struct _BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;

typedef struct _BITMAPINFO2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    RGB2 argbColor[1];
} BITMAPINFO2, *PBITMAPINFO2;

/* Bitmap files: all numbers little-endian. */
typedef struct _BITMAPFILEHEADER {
    USHORT usType;
    ULONG cbSize;
    SHORT xHotspot;
    SHORT yHotspot;
    ULONG offBits;
    BITMAPINFOHEADER bmp;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER;

typedef struct _BITMAPARRAYFILEHEADER {
    USHORT usType;
    ULONG cbSize;
    ULONG offNext;
    USHORT cxDisplay;
    USHORT cyDisplay;
    BITMAPFILEHEADER bfh;
} BITMAPARRAYFILEHEADER, *PBITMAPARRAYFILEHEADER;

typedef struct _BITMAPFILEHEADER2 {
    USHORT usType;
    ULONG cbSize;
    SHORT xHotspot;
    SHORT yHotspot;
    ULONG offBits;
    BITMAPINFOHEADER2 bmp2;
} BITMAPFILEHEADER2, *PBITMAPFILEHEADER2;

typedef struct _BITMAPARRAYFILEHEADER2 {
    USHORT usType;
    ULONG cbSize;
    ULONG offNext;
    USHORT cxDisplay;
    USHORT cyDisplay;
    BITMAPFILEHEADER2 bfh2;
} BITMAPARRAYFILEHEADER2, *PBITMAPARRAYFILEHEADER2;

#pragma pack(pop)

#if defined(__cplusplus)
static_assert(sizeof(BITMAPINFOHEADER) == 12, "BITMAPINFOHEADER is 12 bytes");
static_assert(sizeof(BITMAPINFO) == 15, "BITMAPINFO is 12 bytes and one RGB");
static_assert(sizeof(BITMAPINFOHEADER2) == 64, "BITMAPINFOHEADER2 is 64 bytes");
static_assert(sizeof(BITMAPINFO2) == 68, "BITMAPINFO2 is 64 bytes and one RGB2");
static_assert(sizeof(BITMAPFILEHEADER) == 26, "BITMAPFILEHEADER is 14 + 12 bytes");
static_assert(sizeof(BITMAPARRAYFILEHEADER) == 40, "BITMAPARRAYFILEHEADER is 14 + 26 bytes");
static_assert(sizeof(BITMAPFILEHEADER2) == 78, "BITMAPFILEHEADER2 is 14 + 64 bytes");
static_assert(sizeof(BITMAPARRAYFILEHEADER2) == 92, "BITMAPARRAYFILEHEADER2 is 14 + 78 bytes");
#endif

/* Creates a bitmap of the size and depth in pbmpNew (a BITMAPINFOHEADER2 whose cbFix is 16..64,
 * or the 12-byte BITMAPINFOHEADER when cbFix is 12). With CBM_INIT, pbInitData holds the pels
 * (bottom row first, rows padded to 4 bytes) and pbmiInfoTable their header and colour table.
 * The pel data's length is not passed: the caller must supply every row that the header
 * implies. Compressed, unknown or malformed headers give 0. */
OS2_API HBITMAP APIENTRY GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions,
                                         PBYTE pbInitData, PBITMAPINFO2 pbmiInfoTable);
OS2_API BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm);
/* Selects hbm into the memory space hps (0: deselects); returns the previous bitmap, 0 when
 * none was selected, HBM_ERROR on failure. A bitmap is selected into one space at a time. */
OS2_API HBITMAP APIENTRY GpiSetBitmap(HPS hps, HBITMAP hbm);
/* Width, height, planes and bit count as created (cbFix of the record is set to 12). */
OS2_API BOOL APIENTRY GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER pbmpData);
/* Fills pbmpData up to its cbFix (12, or 16..64). */
OS2_API BOOL APIENTRY GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
/* Creates a bitmap from the RT_BITMAP resource idBitmap of hmod (the bytes of a bitmap file,
 * single or array). lWidth/lHeight 0: the picture's own size; otherwise it is stretched. */
OS2_API HBITMAP APIENTRY GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth,
                                       LONG lHeight);

/* Copies between spaces: aptlPoints holds the target's lower-left and upper-right corners and
 * the source's lower-left (lCount 3), or also the source's upper-right (lCount 4: scaled to
 * the nearest pel). Upper-right corners are exclusive. ROP_SRCCOPY, ROP_ZERO, ROP_ONE. */
OS2_API LONG APIENTRY GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints,
                                LONG lRop, ULONG flOptions);
/* As GpiBitBlt with a bitmap as the source, but the target's upper-right corner is
 * inclusive. */
OS2_API LONG APIENTRY GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, PPOINTL aptlPoints,
                                  LONG lRop, ULONG flOptions);

OS2_EXTERN_C_END

#endif
