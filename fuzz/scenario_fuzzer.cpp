// scenario_fuzzer.cpp: libFuzzer target for the scenario parser: any text is parsed without
// reading or writing outside its buffers; a refused text names its line, an accepted one gives
// commands in line order, each naming a line of the text; quoted texts unquote within bounds.
#include "scenario.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    std::vector<host::Command> commands;
    std::string error;
    const bool parsed = host::ParseScenario(text, commands, error);
    if (!parsed && error.rfind("line ", 0) != 0)
        std::abort();
    if (parsed) {
        long lines = 1;
        for (char c : text)
            lines += c == '\n';
        int previous = 0;
        for (const host::Command &c : commands) {
            if (c.line < previous || c.line < 1 || c.line > lines)
                std::abort();
            previous = c.line;
        }
    }

    std::string unquoted;
    if (host::UnquoteText(text, unquoted) && unquoted.size() > text.size())
        std::abort();
    (void)host::IsKeyName(text);
    return 0;
}
