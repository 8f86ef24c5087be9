// faults.h: code that faults on purpose, for the exception tests, and a registration record
// with a resume buffer like the host's.
#ifndef KYMO_DOSCALLS_TESTS_FAULTS_H
#define KYMO_DOSCALLS_TESTS_FAULTS_H

#include <os2.h>

#include <csetjmp>
#include <vector>

namespace doscalls_test {

void ReadNull();
void WriteNull();
void DivideByZero();
void IllegalInstruction();
void BusError();      // touches a mapped page beyond the end of its file
void OverflowStack(); // recurses until the stack runs out

// A registration record extended by a jump buffer, as the host's excHandlerLoud uses it.
struct TestRecord {
    EXCEPTIONREGISTRATIONRECORD reg;
    jmp_buf jump;
    int id = 0;
    ULONG disposition = XCPT_CONTINUE_SEARCH; // what the handler answers unless it jumps
    bool jumps = false;                       // the handler leaves with longjmp(jump, 1)
    int calls = 0;
    EXCEPTIONREPORTRECORD report{};
    CONTEXTRECORD context{};
};

// The handler of TestRecord: notes the call (and in CallOrder()), then jumps or answers.
ULONG APIENTRY TestHandler(PEXCEPTIONREPORTRECORD, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD,
                           PVOID);
std::vector<int> &CallOrder();

inline void InitRecord(TestRecord &r, int id, bool jumps) {
    r.reg.prev_structure = nullptr;
    r.reg.ExceptionHandler = TestHandler;
    r.id = id;
    r.jumps = jumps;
}

} // namespace doscalls_test

#endif
