/* testhost.h: a widget host's 25 helpers in a shared object for the module's tests, with a
 * record of the calls that tests look at. Built whole, and with single helpers left out
 * (TESTHOST_OMIT_<name>), to stand for hosts that lack them. */
#ifndef QUAVLET_TESTHOST_H
#define QUAVLET_TESTHOST_H

#define KYMO_HOST_IMPLEMENTATION
#include <kymohost.h>

OS2_EXTERN_C_BEGIN

/* The last ctrDisplayHelp call and the number of calls. */
typedef struct _TestHostHelpCall {
    ULONG cCalls;
    PCHostGlobals pGlobals;
    CHAR szHelpLibrary[300];
    ULONG ulPanel;
} TestHostHelpCall;

OS2_API TestHostHelpCall *TestHostLastHelp(VOID);
OS2_API VOID TestHostReset(VOID);

OS2_EXTERN_C_END

#endif
