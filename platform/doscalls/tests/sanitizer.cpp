// sanitizer.cpp: AddressSanitizer settings of the test program. The faults the tests raise are
// left to the library's handlers and, when no handler resumes, to the default action, so that
// the death tests see the process die by the signal (with ASan's own handlers instead, such a
// fault ends in ASan's report and exit status 1).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}
#endif
