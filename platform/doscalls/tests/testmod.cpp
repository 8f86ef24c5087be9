// testmod.cpp: a module for the module tests: two exports, one hidden function, and a
// dependency (libdoscalls) whose exports must not be found through this module.
#include <os2.h>

extern "C" {

OS2_API int TestModAnswer(void) {
    return 42;
}
OS2_API int TestModTwice(int x) {
    return 2 * x;
}
int TestModInternal(void) {
    return 7;
} // not exported (hidden visibility)

// Keeps the dependency on libdoscalls.
OS2_API APIRET TestModBeep(void) {
    return DosBeep(440, 1);
}
}
