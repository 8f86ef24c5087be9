// barfile_fuzzer.cpp: libFuzzer target for the bar file reader: any file content is read
// without reading or writing outside its buffers; a file that reads is written and read back to
// the same bar and the same text; a setup string's escaping decodes what it encoded.
#include "barfile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Same(const host::BarFileData &a, const host::BarFileData &b) {
    if (a.displayFlags != b.displayFlags || a.frameColor1 != b.frameColor1 ||
        a.frameColor2 != b.frameColor2 || a.widgets.size() != b.widgets.size())
        return false;
    for (size_t i = 0; i < a.widgets.size(); ++i) {
        if (a.widgets[i].className != b.widgets[i].className ||
            a.widgets[i].setup != b.widgets[i].setup)
            return false;
    }
    return true;
}

// Files in memory (tmpfs), one pair per fuzzing process.
const std::string &Scratch(int which) {
    static const std::string paths[2] = {
        "/dev/shm/kymo-barfile-fuzz-" + std::to_string(getpid()) + ".in",
        "/dev/shm/kymo-barfile-fuzz-" + std::to_string(getpid()) + ".out"};
    return paths[which];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    // The escaping alone: whatever decodes encodes back to the text it came from.
    std::string setup;
    if (host::DecodeBarSetup(text, setup)) {
        std::string again;
        const std::string encoded = host::EncodeBarSetup(setup);
        for (unsigned char c : encoded) {
            if (c < 0x20 || c == 0x7F)
                std::abort(); // a control character would break the line
        }
        if (!host::DecodeBarSetup(encoded, again) || again != setup)
            std::abort();
    }

    // The whole reader on the bytes as a file.
    FILE *f = std::fopen(Scratch(0).c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    host::BarFileData bar, back;
    std::string error;
    if (!host::ReadBarFile(Scratch(0), bar, error)) {
        if (error.empty())
            std::abort(); // a refused file always says why
        return 0;
    }
    if (!host::WriteBarFile(Scratch(1), bar, error))
        std::abort();
    if (!host::ReadBarFile(Scratch(1), back, error) || !Same(bar, back))
        std::abort();
    if (host::ComposeBarFile(back) != host::ComposeBarFile(bar))
        std::abort(); // a second write changes nothing

    return 0;
}
