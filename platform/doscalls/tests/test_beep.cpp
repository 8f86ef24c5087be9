// test_beep.cpp: DosBeep reported to the host's beep procedure.
#include <os2.h>
#include <pmdriver.h>

#include <gtest/gtest.h>

namespace {

// Checks that DosBeep passes accepted tones to the procedure set with DrvSetBeepProc and refuses
// frequencies outside 37 to 32767. RecordBeep counts the calls and keeps the last tone in the
// Beeps object it gets as context.
struct Beeps {
    int count = 0;
    ULONG hz = 0, ms = 0;
};

VOID EXPENTRY RecordBeep(PVOID ctx, ULONG hz, ULONG ms) {
    auto *b = static_cast<Beeps *>(ctx);
    ++b->count;
    b->hz = hz;
    b->ms = ms;
}

TEST(DoscallsBeep, ReportedToTheBeepProc) {
    EXPECT_EQ(DosBeep(1000, 1000), NO_ERROR) << "without a proc";
    Beeps beeps;
    DrvSetBeepProc(RecordBeep, &beeps);
    struct Case {
        ULONG hz, ms;
        APIRET rc;
        int count;
    } cases[] = {
        {1000, 1000, NO_ERROR, 1},
        {37, 0, NO_ERROR, 2},
        {32767, 5, NO_ERROR, 3},
        {36, 100, ERROR_INVALID_FREQUENCY, 3},
        {32768, 100, ERROR_INVALID_FREQUENCY, 3},
    };
    // The counts are running totals: after three accepted tones, 36 and 32768 must leave the count
    // at 3, so a refused tone never reaches the procedure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(DosBeep(c.hz, c.ms), c.rc);
        EXPECT_EQ(beeps.count, c.count);
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(beeps.hz, c.hz);
            EXPECT_EQ(beeps.ms, c.ms);
        }
    }
    // The context is a local of this test, so the procedure is taken out before beeps goes away.
    DrvSetBeepProc(nullptr, nullptr);
    EXPECT_EQ(DosBeep(440, 10), NO_ERROR);
    EXPECT_EQ(beeps.count, 3);
}

} // namespace
