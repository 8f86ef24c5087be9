/* bsedos.h: declarations of libdoscalls (modules, files, memory, exceptions, beeps). */
#ifndef KYMO_BSEDOS_H
#define KYMO_BSEDOS_H
#include "os2def.h"

OS2_EXTERN_C_BEGIN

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

#define EXCEPTION_MAXIMUM_PARAMETERS 4

typedef struct _EXCEPTIONREPORTRECORD {
    ULONG ExceptionNum;
    ULONG fHandlerFlags;
    struct _EXCEPTIONREPORTRECORD *NestedExceptionReportRecord;
    PVOID ExceptionAddress;
    ULONG cParameters;
    uintptr_t ExceptionInfo[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTIONREPORTRECORD, *PEXCEPTIONREPORTRECORD;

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

/* Registers pERegRec at the head of the calling thread's chain. A fault (SIGSEGV, SIGBUS,
 * SIGFPE, SIGILL) while records are registered calls their handlers, newest first; a handler
 * may leave with longjmp to a point saved in its record. */
OS2_API APIRET APIENTRY DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);
OS2_API APIRET APIENTRY DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);

OS2_EXTERN_C_END

#endif
