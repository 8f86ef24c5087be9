// faults.cpp: deliberate faults and the recording handler of the exception tests. The faulting
// functions are not instrumented by the sanitizers: the fault itself is what is tested.
#include "faults.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FAULT_FN __attribute__((noinline, no_sanitize("undefined", "address")))

namespace doscalls_test {

namespace {
volatile uintptr_t g_zero = 0;
volatile int g_izero = 0;
volatile int g_sink = 0;
volatile int g_depthLimit = 1 << 30; // never reached: the stack ends first
} // namespace

FAULT_FN void ReadNull() {
    g_sink = *reinterpret_cast<volatile int *>(g_zero);
}

FAULT_FN void WriteNull() {
    *reinterpret_cast<volatile int *>(g_zero) = 1;
}

FAULT_FN void DivideByZero() {
    g_sink = 100 / g_izero;
}

FAULT_FN void IllegalInstruction() {
    __builtin_trap();
}

FAULT_FN void BusError() {
    char name[] = "/tmp/doscalls-bus-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    unlink(name);
    void *p = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0); // the file is empty
    close(fd);
    if (p == MAP_FAILED)
        std::abort();
    g_sink = *static_cast<volatile char *>(p);
}

FAULT_FN static int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth > g_depthLimit)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

FAULT_FN void OverflowStack() {
    g_sink = Recurse(0);
}

std::vector<int> &CallOrder() {
    static std::vector<int> order;
    return order;
}

ULONG APIENTRY TestHandler(PEXCEPTIONREPORTRECORD rep, PEXCEPTIONREGISTRATIONRECORD reg,
                           PCONTEXTRECORD ctx, PVOID) {
    auto *r = reinterpret_cast<TestRecord *>(reg);
    ++r->calls;
    r->report = *rep;
    r->context = *ctx;
    CallOrder().push_back(r->id);
    if (r->jumps)
        longjmp(r->jump, 1);
    return r->disposition;
}

} // namespace doscalls_test
