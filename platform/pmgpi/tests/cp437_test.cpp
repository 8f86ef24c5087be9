// cp437_test.cpp: typed Unicode characters to code page 437 and back.
#include <internal/gpisurface.h>

#include <gtest/gtest.h>

namespace {

TEST(PmgpiCp437, TypedCharactersMapToTheCodePage) {
    struct Case {
        uint32_t unicode;
        uint8_t cp437;
    };
    const Case cases[] = {
        {'A', 'A'},     {' ', ' '},     {0x00E4, 0x84}, // a with diaeresis
        {0x00DF, 0xE1}, // sharp s
        {0x00A3, 0x9C}, // pound sign
        {0x00A0, 0xFF}, // no-break space
        {0x20AC, 0},    // the euro sign is not in the code page
        {0x0100, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gpi::Cp437Of(c.unicode), c.cp437) << std::hex << c.unicode;
}

} // namespace
