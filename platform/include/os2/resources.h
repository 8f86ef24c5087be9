/* resources.h: resource types, resource lookup by module and id, dialog templates, and the
 * layout of the resource blob that kymorc puts into a module's .os2res section.
 *
 * Sections: resource types · error codes · lookup calls · the .os2res blob · dialog templates. */
#ifndef KYMO_RESOURCES_H
#define KYMO_RESOURCES_H
#include "bsedos.h"
#include "os2def.h"

/* ---- Resource types ----------------------------------------------------------------------- */
#ifndef RT_POINTER
#define RT_POINTER 1
#define RT_BITMAP 2
#define RT_MENU 3
#define RT_DIALOG 4
#define RT_STRING 5
#define RT_FONTDIR 6
#define RT_FONT 7
#define RT_ACCELTABLE 8
#define RT_RCDATA 9
#define RT_MESSAGE 10
#define RT_DLGINCLUDE 11
#endif

/* ---- Error codes of the resource calls (Control Program values) --------------------------- */
#ifndef NO_ERROR
#define NO_ERROR 0
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6 /* the module handle names no module */
#endif
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8
#endif
#ifndef ERROR_READ_FAULT
#define ERROR_READ_FAULT 30
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87 /* a null output pointer */
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193 /* the module file or its resource section is malformed */
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487 /* DosFreeResource: not the address of a resource */
#endif
#ifndef ERROR_RESOURCE_NOT_FOUND
#define ERROR_RESOURCE_NOT_FOUND 1812 /* the module has no resource of this type and id */
#endif

#ifndef RC_INVOKED
OS2_EXTERN_C_BEGIN

/* ---- Lookup ------------------------------------------------------------------------------- */
/* Finds resource (idType, idName) of hmod (NULLHANDLE: the executable) and stores the address
 * of its bytes in *ppb. The bytes stay valid for the life of the process and must not be
 * written. Errors: ERROR_INVALID_PARAMETER (ppb null), ERROR_INVALID_HANDLE (no such module),
 * ERROR_FILE_NOT_FOUND / ERROR_ACCESS_DENIED / ERROR_READ_FAULT (the module file cannot be
 * read), ERROR_BAD_EXE_FORMAT (malformed module file or resource section),
 * ERROR_NOT_ENOUGH_MEMORY (a section above RESBLOB_MAXSIZE), ERROR_RESOURCE_NOT_FOUND (no such
 * resource; also a module without resources). The module file is read once, at the first
 * lookup in it. */
OS2_API APIRET APIENTRY DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
/* Releases a resource got by DosGetResource: NO_ERROR, or ERROR_INVALID_ADDRESS when pb is
 * not the address of a resource. The bytes are owned by the module's resource table. */
OS2_API APIRET APIENTRY DosFreeResource(PVOID pb);
/* Stores the size in bytes of resource (idType, idName) of hmod; errors as DosGetResource. */
OS2_API APIRET APIENTRY DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName,
                                             PULONG pulSize);

/* Copies string resource id of hmod into pchBuffer: at most cchMax - 1 characters and a NUL.
 * Returns the number of characters copied; 0 when the string is missing (the buffer then holds
 * an empty string when cchMax > 0). Never writes beyond cchMax bytes. (Also in pmwin.h.) */
OS2_API LONG APIENTRY WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);

OS2_EXTERN_C_END

/* ---- The .os2res blob --------------------------------------------------------------------
 * kymorc writes one blob per resource script; the linker places it in the module's allocated
 * section ".os2res" (8-byte aligned; several blobs may follow each other there, separated by
 * zero padding up to the next multiple of 8). All numbers are little-endian.
 *
 *   offset 0   RESBLOBHEADER   magic "OS2RES\x1A\0", entry count, total size of the blob
 *   offset 16  RESBLOBENTRY[cEntries], sorted by (idType, idName), no two alike
 *   then       the bytes of each resource at its offData (4-byte aligned, from the blob's
 *              start), cbData bytes each; padding bytes are zero.
 *
 * Resource bytes: RT_STRING id = the string id, bytes = the text and its NUL (the script's
 * bytes, code page 437, not re-encoded); RT_BITMAP / RT_POINTER = the bytes of the file;
 * RT_DIALOG = a DLGTEMPLATE (below). */
#define RESBLOB_MAGIC "OS2RES\x1A"   /* 7 characters and the string's NUL: 8 bytes */
#define RESBLOB_MAXSIZE 0x04000000UL /* 64 MiB: larger sections are refused */

typedef struct _RESBLOBHEADER {
    CHAR achMagic[8]; /* RESBLOB_MAGIC with its NUL */
    ULONG cEntries;
    ULONG cbBlob; /* header, entries, data and padding: a multiple of 8 */
} RESBLOBHEADER, *PRESBLOBHEADER;

typedef struct _RESBLOBENTRY {
    ULONG idType;
    ULONG idName;
    ULONG offData; /* from the start of the blob */
    ULONG cbData;
} RESBLOBENTRY, *PRESBLOBENTRY;

/* ---- Dialog templates --------------------------------------------------------------------
 * The PM binary layout, packed. A template is a DLGTEMPLATE header whose first DLGTITEM
 * (at offadlgti) is the frame (class WC_FRAME) with cChildren = its controls, which follow it
 * as DLGTITEMs in script order. All offsets count from the start of the template.
 * - Class: cchClassName 0 means a predefined class whose number is offClassName
 *   (1 frame, 2 combobox, 3 button, 4 menu, 5 static, 6 entryfield, 7 listbox, 8 scrollbar,
 *   9 titlebar, 10 MLE, 37 container: the low word of WC_*, i.e. window class "#n");
 *   otherwise offClassName/cchClassName give a class name (NUL-terminated in the template).
 * - Text: offText/cchText, NUL-terminated, cchText not counting the NUL; an empty text has
 *   cchText 0 and offText pointing at a NUL.
 * - offPresParams: a PRESPARAMS record (4-byte aligned), 0xFFFF when none.
 * - offCtlData: control data (4-byte aligned), 0xFFFF when none. A frame with frame flags
 *   carries a FRAMECDATA {cb 10, flCreateFlags = the FCF_* flags, hmodResources 0,
 *   idResources = the dialog's id}; CTLDATA words of a control are stored as given.
 * - iItemFocus: index of the item that gets the focus, 0xFFFF for none (what kymorc writes).
 * - codepage: from the script's CODEPAGE statement (437 when none). */
#define DLGT_NONE 0xFFFF

#pragma pack(push, 1)
typedef struct _DLGTITEM {
    USHORT fsItemStatus;
    USHORT cChildren;
    USHORT cchClassName;
    USHORT offClassName;
    USHORT cchText;
    USHORT offText;
    ULONG flStyle;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    USHORT id;
    USHORT offPresParams;
    USHORT offCtlData;
} DLGTITEM, *PDLGTITEM;

typedef struct _DLGTEMPLATE {
    USHORT cbTemplate;
    USHORT type; /* 0 */
    USHORT codepage;
    USHORT offadlgti;
    USHORT fsTemplateStatus;
    USHORT iItemFocus;
    USHORT coffPresParams;
    DLGTITEM adlgti[1];
} DLGTEMPLATE, *PDLGTEMPLATE;

#ifndef FRAMECDATA_DEFINED
#define FRAMECDATA_DEFINED
typedef struct _FRAMECDATA {
    USHORT cb; /* 10 */
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;
#endif

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(RESBLOBHEADER) == 16, "RESBLOBHEADER is 16 bytes");
static_assert(sizeof(RESBLOBENTRY) == 16, "RESBLOBENTRY is 16 bytes");
static_assert(sizeof(DLGTITEM) == 30, "DLGTITEM is 30 bytes");
static_assert(sizeof(DLGTEMPLATE) == 44, "DLGTEMPLATE is 14 bytes and one DLGTITEM");
static_assert(sizeof(FRAMECDATA) == 10, "FRAMECDATA is 10 bytes");
#endif

#endif /* RC_INVOKED */

#endif
