/* rexxsaa.h: the interpreter's own SAA interface header (Regina), included with the interpreter's
 * integer widths. The interpreter's ULONG and LONG are the C long types (64 bits here) while
 * os2.h's are 32 bits; while the interpreter's header is read, both names stand for the C types,
 * so that RXSTRING, SHVBLOCK and every prototype keep the library's layout. */
#ifndef KYMO_REXXSAA_WRAPPER_H
#define KYMO_REXXSAA_WRAPPER_H

#include "os2/os2def.h"

#pragma push_macro("ULONG")
#pragma push_macro("LONG")
#pragma push_macro("APIRET")
#undef APIRET
#define ULONG unsigned long
#define LONG long
#define ULONG_TYPEDEFED
#define LONG_TYPEDEFED
#define PLONG_TYPEDEFED
#define APIRET unsigned long
#include_next <rexxsaa.h>
#pragma pop_macro("APIRET")
#pragma pop_macro("LONG")
#pragma pop_macro("ULONG")

/* The interpreter's result and length type, for code that stores what it hands back. */
typedef unsigned long REXXULONG;
typedef long REXXLONG;

/* Script runs pass through the platform (pmdriver.h: DrvSetScriptRunProc, DrvHaltScript), which
 * calls the interpreter's RexxStart with the same arguments. */
OS2_EXTERN_C_BEGIN
OS2_API REXXULONG APIENTRY DrvRexxStart(REXXLONG ArgCount, PRXSTRING ArgList, PCSZ ProgramName,
                                        PRXSTRING Instore, PCSZ EnvName, REXXLONG CallType,
                                        PRXSYSEXIT Exits, PSHORT ReturnCode, PRXSTRING Result);
OS2_EXTERN_C_END
#ifndef KYMO_REXXSAA_NO_RUN_WRAPPER
#define RexxStart DrvRexxStart
#endif

#endif
