/* bsedos.h: declarations of libdoscalls (modules, files, memory, exceptions, beeps). */
#ifndef KYMO_BSEDOS_H
#define KYMO_BSEDOS_H
#include "os2def.h"

OS2_EXTERN_C_BEGIN

/* ---- Error codes ------------------------------------------------------------------------ */
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DATA 13
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_BAD_LENGTH 24
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_EOF 38
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INTERRUPT 95
#define ERROR_INVALID_FREQUENCY 100
#define ERROR_BROKEN_PIPE 109
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_SEEK_ON_DEVICE 132
#define ERROR_INVALID_ORDINAL 182
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_INVALID_CODE_PAGE 470
#define ERROR_INVALID_ADDRESS 487

/* ---- Modules ---------------------------------------------------------------------------- */
/* Loads a module by full path, or by name through the library search (the name as given, then
 * NAME.DLL, then libNAME.so). On failure the name of the object that could not be loaded is
 * copied into pszName (cbName bytes, NUL-terminated). Loading a loaded module again gives the
 * same handle and counts one more use. */
OS2_API APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod);
OS2_API APIRET APIENTRY DosFreeModule(HMODULE hmod);
/* The full path of the module's file; ERROR_BAD_LENGTH (buffer untouched) when it does not fit. */
OS2_API APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
/* A loaded module by full path, file name or file name without extension. */
OS2_API APIRET APIENTRY DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod);
/* By name only (ulOrdinal 0); finds only what the module itself exports. */
OS2_API APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ulOrdinal, PCSZ pszName, PFN *ppfn);

/* ---- Files ------------------------------------------------------------------------------ */
typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7; /* since 1980 */
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME, *PFTIME;

typedef struct _FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

/* Extended attributes are not supported: DosOpen ignores its EAOP2 argument. */
typedef struct _EAOP2 {
    PVOID fpGEA2List;
    PVOID fpFEA2List;
    ULONG oError;
} EAOP2, *PEAOP2;

#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYFULLNAME 5 /* DosQueryPathInfo: the absolute, normalised path as text */

/* attrFile */
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

/* fsOpenFlags: what to do when the file exists (low nibble) and when it does not. */
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

/* fsOpenMode */
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_NO_LOCALITY 0x0000
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_RANDOMSEQUENTIAL 0x0300
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

/* *pulAction after DosOpen */
#define FILE_EXISTED 0x0001
#define FILE_CREATED 0x0002
#define FILE_TRUNCATED 0x0003

/* DosSetFilePtr methods */
#define FILE_BEGIN 0x0000
#define FILE_CURRENT 0x0001
#define FILE_END 0x0002

/* FIL_STANDARD fills a FILESTATUS3 (local times; a directory has cbFile 0). Errors:
 * ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BUFFER_OVERFLOW (cbInfoBuf too small, buffer
 * untouched), ERROR_INVALID_LEVEL, ERROR_INVALID_DATA (a size beyond 32 bits). */
OS2_API APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                         ULONG cbInfoBuf);
OS2_API APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf,
                                         ULONG cbInfoBuf);
/* Sharing modes are enforced between the opens of this process; other processes are not held
 * back (advisory only). Errors: ERROR_OPEN_FAILED when the open action says fail (the file
 * exists / does not exist), ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (no permission, a
 * directory, creating or replacing without write access), ERROR_SHARING_VIOLATION,
 * ERROR_INVALID_PARAMETER / ERROR_INVALID_ACCESS (bad flags or modes, null pointers). */
OS2_API APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
                                ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode,
                                PEAOP2 peaop2);
OS2_API APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
OS2_API APIRET APIENTRY DosWrite(HFILE hFile, const void *pBuffer, ULONG cbWrite, PULONG pcbActual);
OS2_API APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
OS2_API APIRET APIENTRY DosClose(HFILE hFile);

/* ---- Memory ----------------------------------------------------------------------------- */
#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_GUARD 0x0008
#define PAG_COMMIT 0x0010
#define OBJ_TILE 0x0040
#define PAG_DEFAULT 0x0400
#define fPERM (PAG_EXECUTE | PAG_READ | PAG_WRITE)

/* Blocks are zero-filled and page-aligned; access flags are accepted but not enforced. */
OS2_API APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
/* Releases a block of DosAllocMem or one that the REXX interpreter handed back (a result, a
 * tokenised image, a variable value): they share one heap. */
OS2_API APIRET APIENTRY DosFreeMem(PVOID pb);

/* ---- Code pages ------------------------------------------------------------------------- */
/* The process code page first, then the other code pages the process can switch to, as many
 * as fit in cb bytes; *pcCP is the number of bytes written. The process code page follows the
 * C library's LC_CTYPE (1208 under a UTF-8 codeset, 850 otherwise) unless DosSetProcessCp
 * chose one. */
OS2_API APIRET APIENTRY DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP);
/* Chooses the process code page: 437, 850 or 1208 (UTF-8); 0 follows LC_CTYPE again.
 * ERROR_INVALID_CODE_PAGE for any other. */
OS2_API APIRET APIENTRY DosSetProcessCp(ULONG cp);

/* ---- Beeps ------------------------------------------------------------------------------ */
/* Frequency 37..32767 Hz, duration in milliseconds. Reported to the host (DrvSetBeepProc). */
OS2_API APIRET APIENTRY DosBeep(ULONG ulFrequency, ULONG ulDuration);

/* ---- Exceptions ------------------------------------------------------------------------- */
#define XCPT_CONTINUE_SEARCH 0x00000000UL
#define XCPT_CONTINUE_EXECUTION 0xFFFFFFFFUL
#define XCPT_CONTINUE_STOP 0x00716668UL

#define EH_NONCONTINUABLE 0x1UL
#define EH_UNWINDING 0x2UL
#define EH_EXIT_UNWIND 0x4UL
#define EH_STACK_INVALID 0x8UL
#define EH_NESTED_CALL 0x10UL

#define XCPT_ACCESS_VIOLATION 0xC0000005UL
#define XCPT_ILLEGAL_INSTRUCTION 0xC000001CUL
#define XCPT_INTEGER_DIVIDE_BY_ZERO 0xC000009BUL
#define XCPT_FLOAT_INVALID_OPERATION 0xC0000093UL
#define XCPT_DATATYPE_MISALIGNMENT 0xC000009EUL
#define XCPT_SIGNAL 0xC0010003UL

#define XCPT_INTEGER_OVERFLOW 0xC000009CUL
#define XCPT_PRIVILEGED_INSTRUCTION 0xC000009DUL
#define XCPT_FLOAT_DENORMAL_OPERAND 0xC0000094UL
#define XCPT_FLOAT_DIVIDE_BY_ZERO 0xC0000095UL
#define XCPT_FLOAT_INEXACT_RESULT 0xC0000096UL
#define XCPT_FLOAT_OVERFLOW 0xC0000098UL
#define XCPT_FLOAT_STACK_CHECK 0xC0000099UL
#define XCPT_FLOAT_UNDERFLOW 0xC000009AUL
#define XCPT_IN_PAGE_ERROR 0xC0000006UL
#define XCPT_BREAKPOINT 0xC000009FUL
#define XCPT_SINGLE_STEP 0xC00000A0UL

/* ExceptionInfo of XCPT_ACCESS_VIOLATION: [0] the kind of access, [1] the faulting address. */
#define XCPT_UNKNOWN_ACCESS 0x00000000UL
#define XCPT_READ_ACCESS 0x00000001UL
#define XCPT_WRITE_ACCESS 0x00000002UL
#define XCPT_EXECUTE_ACCESS 0x00000004UL
#define XCPT_DATA_UNKNOWN 0xFFFFFFFFUL

#define EXCEPTION_MAXIMUM_PARAMETERS 4

typedef struct _EXCEPTIONREPORTRECORD {
    ULONG ExceptionNum;
    ULONG fHandlerFlags;
    struct _EXCEPTIONREPORTRECORD *NestedExceptionReportRecord;
    PVOID ExceptionAddress;
    ULONG cParameters;
    uintptr_t ExceptionInfo[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTIONREPORTRECORD, *PEXCEPTIONREPORTRECORD;

/* ContextFlags: which parts of CONTEXTRECORD are filled in. */
#define CONTEXT_CONTROL 0x00000001UL

/* The machine state at the fault, as far as this platform reports it. */
typedef struct _CONTEXTRECORD {
    ULONG ContextFlags;
    uintptr_t ctx_RegIp;
    uintptr_t ctx_RegSp;
    int ctx_Signal; /* the POSIX signal that raised the exception */
} CONTEXTRECORD, *PCONTEXTRECORD;

struct _EXCEPTIONREGISTRATIONRECORD;
typedef ULONG(APIENTRY _ERR)(PEXCEPTIONREPORTRECORD, struct _EXCEPTIONREGISTRATIONRECORD *,
                             PCONTEXTRECORD, PVOID);
typedef _ERR *ERR;

/* Head of a registration record; callers extend it (a resume buffer behind it, say). */
typedef struct _EXCEPTIONREGISTRATIONRECORD {
    struct _EXCEPTIONREGISTRATIONRECORD *prev_structure;
    ERR ExceptionHandler;
} EXCEPTIONREGISTRATIONRECORD, *PEXCEPTIONREGISTRATIONRECORD;

#define END_OF_CHAIN ((PEXCEPTIONREGISTRATIONRECORD)-1)

/* Registers pERegRec at the head of the calling thread's chain (ERROR_INVALID_PARAMETER for null
 * or for a record already in it). A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) while records are
 * registered calls their handlers, newest first, on an alternate signal stack; a handler may
 * leave with longjmp to a point saved in its record (the signal is unblocked first), answer
 * XCPT_CONTINUE_EXECUTION to retry the instruction, or XCPT_CONTINUE_SEARCH to pass it on. When
 * none resumes, the fault goes to the signal handler installed before, or ends the process. */
OS2_API APIRET APIENTRY DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);
/* Removes the record from wherever it is in the chain; ERROR_INVALID_PARAMETER when it is not
 * there. A handler that resumes with longjmp has taken the newer records out already.
 * When a handler of pERegRec resumed after a fault that hit inside the REXX interpreter (a
 * script ran in the thread at the fault and none when the record was registered), the
 * thread's interpreter is reset here, since it still holds the abandoned run: the thread's
 * registrations (exits, functions) are dropped and the "CMD" environment is registered again. */
OS2_API APIRET APIENTRY DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);

OS2_EXTERN_C_END

#endif
