// badmodule.cpp: HOSTBAD, a plug-in module whose initialisation always fails, for the bar's
// tests of failed modules.
#include <kymohost.h>

#include <cstdio>

extern "C" __attribute__((visibility("default"))) ULONG EXPENTRY RwgtInitModule(HAB, HMODULE,
                                                                                HMODULE,
                                                                                PHostWidgetClass *,
                                                                                PSZ error) {
    std::snprintf(error, HOST_ERROR_BUFFER_SIZE, "HOSTBAD refuses to start.");
    return 0;
}
